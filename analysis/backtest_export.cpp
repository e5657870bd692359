/*
 * Turns a backtest result into CSV and JSON text that reaches a TextSink in pieces, through
 * Pieces, which buffers about a mebibyte at a time and drops everything once the sink refuses.
 * Both writers take the hits from ForEachHit and format each one when it arrives. The JSON writer
 * first dumps the settings and summary as one indented object and cuts off its closing brace. It
 * then appends the `dates` and `hits` arrays one element a line and closes the object itself. The
 * string-returning forms run the same writers into a sink that gathers every piece into one
 * string.
 */
#include "analysis/backtest_export.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/results_export.h"
#include "base/number_text.h"
#include "data/universe_builder.h"
#include "screening/criterion_texts.h"
#include "screening/result_table.h"
#include "screening/screen_record.h"

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;

// A return or mean in the CSV and JSON: plain decimal text at 15 significant digits, as the
// comma-separated output of the results writes a double.
std::string Decimal(double value) { return FormatDouble(value); }

// The same digits as a JSON number.
Json JsonDecimal(double value) { return Json(ParseDouble(Decimal(value)).value_or(value)); }

// Null where there is no value, so a missing return is not confused with a return of 0.
Json JsonDecimal(const std::optional<double>& value) {
  return value ? JsonDecimal(*value) : Json(nullptr);
}

// A number as the results file writes it, for JSON: whole numbers as integers.
Json JsonNumber(const std::string& text) {
  // Text without a decimal point counts as a whole number; the 1e15 bound keeps the cast within
  // long long and within the integers a double holds exactly. For example, "1234" becomes the
  // integer 1234, while "12.5" falls through to the double 12.5.
  if (text.find('.') == std::string::npos) {
    if (const auto value = ParseDouble(text); value && std::abs(*value) < 1e15) {
      return Json(static_cast<long long>(*value));
    }
  }
  // Text that does not parse is written as 0.
  return Json(ParseDouble(text).value_or(0));
}

// Holding period 5 gives `ret_5`, the name used both for the CSV header and for the keys of each
// JSON hit.
std::string ReturnColumn(int hold) { return "ret_" + std::to_string(hold); }

Json StatsJson(const ReturnStats& stats) {
  // With nothing counted, mean, median and share are written as null instead of whatever the stats
  // hold.
  const bool any = stats.count > 0;
  return {{"count", stats.count},
          {"mean", any ? JsonDecimal(stats.mean) : Json(nullptr)},
          {"median", any ? JsonDecimal(stats.median) : Json(nullptr)},
          {"positive_share", any ? JsonDecimal(stats.positive_share) : Json(nullptr)}};
}

Json PerHold(const std::vector<int>& holds, const std::vector<std::optional<double>>& values) {
  Json j = Json::object();
  // Periods and values are paired by index up to the shorter of the two; holds {1, 5} give {"1":
  // …, "5": …}.
  for (size_t h = 0; h < holds.size() && h < values.size(); ++h) {
    j[std::to_string(holds[h])] = JsonDecimal(values[h]);
  }
  return j;
}

// Text gathered into pieces of about a mebibyte for a sink.
class Pieces {
 public:
  // Only a reference to the sink is kept, so the sink must outlive the Pieces.
  explicit Pieces(const TextSink& sink) : sink_(sink) {}
  // Whatever is still buffered goes to the sink when the writer's Pieces goes out of scope, so the
  // last partial piece is not lost.
  ~Pieces() { Flush(); }
  // False once the sink took no more.
  bool Add(std::string_view text) {
    buffer_ += text;
    // A single Add longer than a mebibyte goes out whole as one oversized piece.
    if (buffer_.size() >= kPieceSize) Flush();
    return open_;
  }
  void Flush() {
    // After a refusal, text is still accepted but thrown away, so later Adds cost little and
    // report false.
    if (open_ && !buffer_.empty()) open_ = sink_(buffer_);
    buffer_.clear();
  }

 private:
  // 2^20 = 1048576 bytes.
  static constexpr size_t kPieceSize = size_t{1} << 20;
  const TextSink& sink_;
  std::string buffer_;
  bool open_ = true;
};

// `  "name": [` and the elements `element(k)`, one a line, as a member of the top-level object.
// Stops when the sink takes no more.
void ArrayLines(const std::string& name, size_t count, const std::function<Json(size_t)>& element,
                Pieces& out) {
  // The name is dumped as JSON so it comes out quoted and escaped.
  out.Add("  " + Json(name).dump() + ": [");
  for (size_t k = 0; k < count; ++k) {
    // The first element opens a new line; each later one is preceded by a comma, so no trailing
    // comma appears. A refusal stops the loop before more elements are formed.
    if (!out.Add((k == 0 ? "\n    " : ",\n    ") + element(k).dump())) return;
  }
  // An empty array closes on its own line, giving `"dates": []`.
  out.Add(count == 0 ? "]" : "\n  ]");
}

Json HitJson(const BacktestHit& hit, const std::vector<int>& holds) {
  Json h;
  h["date"] = hit.date;
  h["bar"] = hit.bar;
  h["code"] = hit.code;
  h["name"] = hit.name;
  // The close passes through the results file's column format and then JsonNumber, so a whole
  // close is written as an integer.
  h["close"] = JsonNumber(FormatFloatColumn(hit.close));
  for (size_t k = 0; k < holds.size() && k < hit.returns.size(); ++k) {
    h[ReturnColumn(holds[k])] = JsonDecimal(hit.returns[k]);
  }
  return h;
}

// The text a writer hands its sink, gathered.
std::string Gathered(const std::function<void(const TextSink&)>& write) {
  std::string out;
  // This sink always accepts, so the writer runs to the end.
  write([&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

}  // namespace

void WriteBacktestHitsCsv(const BacktestResult& result, const TextSink& sink) {
  Pieces out(sink);
  std::vector<std::string> titles = {"date", "code", "name", "close"};
  for (const int hold : result.holds) titles.push_back(ReturnColumn(hold));
  // The header always goes out, even when there are no hits.
  out.Add(SeparatedLine(titles, ','));
  bool open = true;
  ForEachHit(result, [&](const BacktestHit& hit) {
    // Once the sink refuses, the remaining hits are skipped without being formatted.
    if (!open) return;
    std::vector<std::string> row = {std::to_string(hit.date), std::to_string(hit.code), hit.name,
                                    FormatFloatColumn(hit.close)};
    // An empty field marks a period without a return.
    for (const ForwardReturn& r : hit.returns) row.push_back(r ? Decimal(*r) : "");
    open = out.Add(SeparatedLine(row, ','));
  });
}

std::string BacktestHitsCsv(const BacktestResult& result) {
  return Gathered([&](const TextSink& sink) { WriteBacktestHitsCsv(result, sink); });
}

std::string BacktestJson(const BacktestSummary& summary, const BacktestResult& result,
                         const ScreeningSettings& settings, const BacktestOptions& options) {
  return Gathered(
      [&](const TextSink& sink) { WriteBacktestJson(summary, result, settings, options, sink); });
}

void WriteBacktestJson(const BacktestSummary& s, const BacktestResult& result,
                       const ScreeningSettings& settings, const BacktestOptions& options,
                       const TextSink& sink) {
  Json j;
  j["universe"] = {{"choice", settings.universe.choice},
                   {"name", UniverseName(settings.universe)},
                   {"caption", std::string(UniverseCaption(settings.universe.choice))}};
  // Each ticked criterion with its numbers, as the screen beside a results file records it.
  Json criteria = Json::array();
  // The criteria come from the same screen record a results file carries.
  for (const ScreenCriterionRecord& c : ScreenRecordOf(settings, 0, 0).criteria) {
    Json parameters = Json::object();
    for (const auto& [name, text] : c.parameters) parameters[name] = text;
    criteria.push_back({{"name", c.name},
                        {"caption", c.caption},
                        {"parameters", parameters},
                        {"condition", c.condition},
                        {"condition_ja", c.condition_ja}});
  }
  j["criteria"] = criteria;
  j["holds"] = options.holds;
  j["from_bar"] = options.from_bar;
  j["to_bar"] = options.to_bar;

  Json summary;
  summary["dates"] = s.dates;
  summary["first_date"] = s.first_date;
  summary["last_date"] = s.last_date;
  summary["universe_records"] = result.universe_records;
  summary["hits"] = s.hits;
  summary["hits_per_date"] = {{"mean", JsonDecimal(s.hits_per_date_mean)},
                              {"min", s.hits_per_date_min},
                              {"max", s.hits_per_date_max}};
  Json holds = Json::array();
  for (const HoldSummary& hold : s.holds) {
    holds.push_back({{"hold", hold.hold},
                     {"hits", StatsJson(hold.hits)},
                     {"baseline", StatsJson(hold.baseline)},
                     {"reference", StatsJson(hold.reference)}});
  }
  summary["holds"] = holds;
  Json months = Json::array();
  for (const MonthSummary& month : s.months) {
    months.push_back({{"month", month.month},
                      {"dates", month.dates},
                      {"hits", month.hits},
                      {"hit_mean", PerHold(options.holds, month.hit_mean)},
                      {"baseline_mean", PerHold(options.holds, month.baseline_mean)}});
  }
  summary["months"] = months;
  j["summary"] = summary;

  // The long arrays one element a line, the rest indented.
  std::string head = j.dump(2);
  // j always has members here, so a `}` exists. Erasing from the last one drops the closing brace
  // so that further members can be appended; trailing newlines are then trimmed before the comma.
  head.erase(head.rfind('}'));
  while (!head.empty() && head.back() == '\n') head.pop_back();
  Pieces out(sink);
  out.Add(head + ",\n");
  ArrayLines(
      "dates", result.dates.size(),
      [&](size_t k) {
        const BacktestDate& date = result.dates[k];
        return Json{{"date", date.date},
                    {"bar", date.bar},
                    {"hits", date.hits},
                    {"hit_mean", PerHold(options.holds, date.hit_mean)},
                    {"baseline_mean", PerHold(options.holds, date.baseline_mean)},
                    {"reference", PerHold(options.holds, date.reference)}};
      },
      out);
  // Separates the `dates` member from the `hits` member.
  out.Add(",\n");
  // The hits come one at a time: the array is written as they come.
  out.Add("  " + Json("hits").dump() + ": [");
  size_t count = 0;
  bool open = true;
  ForEachHit(result, [&](const BacktestHit& hit) {
    if (!open) return;
    // `count` is increased on every hit, so only the very first one opens without a comma.
    open = out.Add((count++ == 0 ? "\n    " : ",\n    ") + HitJson(hit, result.holds).dump());
  });
  out.Add(count == 0 ? "]" : "\n  ]");
  // Closes the top-level object whose brace was cut from `head`.
  out.Add("\n}\n");
}

}  // namespace korvane
