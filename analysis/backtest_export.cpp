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

Json JsonDecimal(const std::optional<double>& value) {
  return value ? JsonDecimal(*value) : Json(nullptr);
}

// A number as the results file writes it, for JSON: whole numbers as integers.
Json JsonNumber(const std::string& text) {
  if (text.find('.') == std::string::npos) {
    if (const auto value = ParseDouble(text); value && std::abs(*value) < 1e15) {
      return Json(static_cast<long long>(*value));
    }
  }
  return Json(ParseDouble(text).value_or(0));
}

std::string ReturnColumn(int hold) { return "ret_" + std::to_string(hold); }

Json StatsJson(const ReturnStats& stats) {
  const bool any = stats.count > 0;
  return {{"count", stats.count},
          {"mean", any ? JsonDecimal(stats.mean) : Json(nullptr)},
          {"median", any ? JsonDecimal(stats.median) : Json(nullptr)},
          {"positive_share", any ? JsonDecimal(stats.positive_share) : Json(nullptr)}};
}

Json PerHold(const std::vector<int>& holds, const std::vector<std::optional<double>>& values) {
  Json j = Json::object();
  for (size_t h = 0; h < holds.size() && h < values.size(); ++h) {
    j[std::to_string(holds[h])] = JsonDecimal(values[h]);
  }
  return j;
}

// `  "name": [` and the elements, one a line, as a member of the top-level object.
std::string ArrayLines(const std::string& name, const std::vector<Json>& elements) {
  std::string out = "  " + Json(name).dump() + ": [";
  for (size_t k = 0; k < elements.size(); ++k) {
    out += (k == 0 ? "\n    " : ",\n    ") + elements[k].dump();
  }
  return out + (elements.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string BacktestHitsCsv(const BacktestResult& result) {
  ResultsFileView table;
  table.titles = {"date", "code", "name", "close"};
  for (const int hold : result.holds) table.titles.push_back(ReturnColumn(hold));
  for (const BacktestHit& hit : result.hits) {
    std::vector<std::string> row = {std::to_string(hit.date), std::to_string(hit.code), hit.name,
                                    FormatFloatColumn(hit.close)};
    for (const ForwardReturn& r : hit.returns) row.push_back(r ? Decimal(*r) : "");
    table.rows.push_back(std::move(row));
  }
  return ExportSeparated(table, ',', /*bom=*/false);
}

std::string BacktestJson(const BacktestSummary& s, const BacktestResult& result,
                         const ScreeningSettings& settings, const BacktestOptions& options) {
  Json j;
  j["universe"] = {{"choice", settings.universe.choice},
                   {"name", UniverseName(settings.universe)},
                   {"caption", std::string(UniverseCaption(settings.universe.choice))}};
  // Each ticked criterion with its numbers, as the screen beside a results file records it.
  Json criteria = Json::array();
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

  std::vector<Json> dates;
  for (const BacktestDate& date : result.dates) {
    dates.push_back({{"date", date.date},
                     {"bar", date.bar},
                     {"hits", date.hits},
                     {"hit_mean", PerHold(options.holds, date.hit_mean)},
                     {"baseline_mean", PerHold(options.holds, date.baseline_mean)},
                     {"reference", PerHold(options.holds, date.reference)}});
  }

  std::vector<Json> hits;
  for (const BacktestHit& hit : result.hits) {
    Json h;
    h["date"] = hit.date;
    h["bar"] = hit.bar;
    h["code"] = hit.code;
    h["name"] = hit.name;
    h["close"] = JsonNumber(FormatFloatColumn(hit.close));
    for (size_t k = 0; k < result.holds.size() && k < hit.returns.size(); ++k) {
      h[ReturnColumn(result.holds[k])] = JsonDecimal(hit.returns[k]);
    }
    hits.push_back(std::move(h));
  }
  // The long arrays one element a line, the rest indented.
  std::string out = j.dump(2);
  out.erase(out.rfind('}'));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  out += ",\n" + ArrayLines("dates", dates) + ",\n" + ArrayLines("hits", hits) + "\n}\n";
  return out;
}

}  // namespace korvane
