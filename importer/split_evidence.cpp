#include "importer/split_evidence.h"

#include <algorithm>
#include <cmath>

namespace korvane {

bool MovedBySplit(double close_before, double close, int16_t split) {
  if (!(close_before > 0) || !(close > 0) || split == 0) return false;
  const double moved = std::log(close / close_before);
  const double by_split = std::log(100.0 / (100.0 + split));
  return std::fabs(moved - by_split) < std::fabs(moved);
}

// A pair of rows of one code next to each other in the file: the later of the two by date, when
// it has a split, is judged against the earlier. Runs of one split are closed when the split
// changes; the judgement of a run's last row may come with the row after it (falling dates).
void SplitWitness::Add(int code, int32_t day, float close, int16_t split) {
  auto [it, first] = codes_.try_emplace(code);
  Code& c = it->second;
  if (!first) {
    const bool rising = day > c.day;
    const int16_t later_split = rising ? split : c.split;
    const int moved = later_split == 0
                          ? -1
                          : static_cast<int>(rising ? MovedBySplit(c.close, close, split)
                                                    : MovedBySplit(close, c.close, c.split));
    if (!rising && later_split != 0 && !c.run.days.empty()) c.run.days.back().second = moved;
    if (split != c.split) Close(code, c.run);
    if (split != 0) {
      c.run.split = split;
      c.run.days.emplace_back(day, rising ? moved : -1);
    }
  } else if (split != 0) {
    c.run.split = split;
    c.run.days.emplace_back(day, -1);
  }
  c.day = day;
  c.close = close;
  c.split = split;
}

void SplitWitness::Close(int code, Run& run) {
  if (run.days.empty()) return;
  // The earliest day on which the close moved (the run may have come newest first).
  auto moved = run.days.end();
  for (auto it = run.days.begin(); it != run.days.end(); ++it) {
    if (it->second == 1 && (moved == run.days.end() || it->first < moved->first)) moved = it;
  }
  const bool judged =
      std::any_of(run.days.begin(), run.days.end(), [](const auto& d) { return d.second >= 0; });
  if (moved != run.days.end()) {
    ++evidence_.raw;
  } else if (judged) {
    ++evidence_.adjusted;
  } else {
    ++evidence_.unknown;
  }
  // The split stays on the row where the close moved, else on the earliest.
  const int32_t kept = moved != run.days.end()
                           ? moved->first
                           : std::min_element(run.days.begin(), run.days.end())->first;
  for (const auto& [day, judgement] : run.days) {
    if (day == kept) continue;
    ++evidence_.repeated;
    evidence_.repeats.emplace_back(code, day);
  }
  run.days.clear();
  run.split = 0;
}

SplitEvidence SplitWitness::Finish() {
  for (auto& [code, c] : codes_) Close(code, c.run);
  codes_.clear();
  std::sort(evidence_.repeats.begin(), evidence_.repeats.end());
  SplitEvidence evidence = std::move(evidence_);
  evidence_ = SplitEvidence();
  return evidence;
}

PriceReading ReadingOf(PriceAdjustment option, const SplitEvidence& evidence) {
  PriceReading reading;
  switch (option) {
    case PriceAdjustment::kRaw:
      reading.raw = true;
      break;
    case PriceAdjustment::kAdjusted:
      reading.raw = false;
      break;
    case PriceAdjustment::kAuto:
      reading.raw = evidence.raw >= evidence.adjusted;
      reading.contradicts = evidence.raw > 0 && evidence.adjusted > 0;
      break;
  }
  return reading;
}

}  // namespace korvane
