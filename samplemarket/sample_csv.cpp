#include "samplemarket/sample_csv.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korvane {
namespace {

std::string DashedDate(int yyyymmdd) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100,
                yyyymmdd % 100);
  return text;
}

}  // namespace

std::string ShortestText(float value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

std::string ShortestText(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

std::string SampleLongPriceCsv(const SampleMarketHistory& history, size_t first_day,
                               size_t last_day, const std::set<int>& leave_out) {
  std::string text = "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n";
  if (history.days.empty()) return text;
  const size_t end = std::min(history.days.size() - 1, last_day) + 1;
  for (size_t d = first_day; d < end; ++d) {
    const std::string date = DashedDate(history.days[d]);
    for (const SampleSeriesHistory& s : history.series) {
      const SeriesBar& bar = s.days[d];
      if (!bar.traded() || leave_out.count(s.code)) continue;
      const std::string factor =
          bar.split == 0 ? "1" : ShortestText(1.0 / (1.0 + bar.split / 100.0));
      text += date + "," + std::to_string(s.code) + "," + ShortestText(bar.open) + "," +
              ShortestText(bar.high) + "," + ShortestText(bar.low) + "," + ShortestText(bar.close) +
              "," + ShortestText(bar.volume) + "," + factor + "\n";
    }
  }
  return text;
}

}  // namespace korvane
