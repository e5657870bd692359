// A weekly and a daily series file through what a screening run computes from them. Byte 0 picks
// the screening bar and byte 1 the screening week (300 back to 237); the rest is split in half,
// the weekly file first. The two series go through the stages of a run (screening/run_stages.h):
// the weekly series gives the trading index where the run would read it; the daily series, parsed
// over the weekly one, meets every daily criterion, ticked with the window's start-up values; and
// where the run would write a row, the row is written as a results file, which the reader of
// `show` must read back.

#include <vector>

#include "data/price_series.h"
#include "data/stock_entry.h"
#include "fuzz/fuzz_support.h"
#include "screening/criteria.h"
#include "screening/criteria_params.h"
#include "screening/fixed_periods.h"
#include "screening/result_columns.h"
#include "screening/result_table.h"
#include "screening/run_stages.h"
#include "screening/screening_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  if (size < 2) return 0;
  static const ScreeningSettings settings = [] {
    ScreeningSettings all;
    all.switches.ticked.fill(true);
    all.switches.band_fell_below_one_sigma = true;
    all.switches.band_between_one_sigma_and_middle = true;
    return all;
  }();
  static const CriteriaParams params = [] {
    const auto converted = ConvertCriteriaParams(settings);
    fuzz::Check(converted.ok(), "the start-up values convert");
    return *converted;
  }();
  const ScreeningEngine& engine = ProductEngine();
  const int bar = kBarCount - data[0] % 64;
  const int week_bar = kBarCount - data[1] % 64;
  const std::string_view files = fuzz::Bytes(data + 2, size - 2);

  static PriceSeries weekly, daily;
  weekly = PriceSeries();
  ParsePriceSeries(files.substr(0, files.size() / 2), weekly);
  AdjustForSplits(weekly);
  // What a run hands its first stock: no trading index written yet.
  RunCarry carry;
  static Series index_work;
  index_work = Series{};
  float index_value = 0;
  if (PassesWeeklyChecks(weekly, week_bar, settings.switches.Ticked(Criterion::kTradingIndex))) {
    index_value = carry.ReadTradingIndex(OwnTradingIndex(engine, weekly, week_bar, index_work));
  }

  // The daily file parses over the weekly series, as a run loads it: a file without a bar keeps
  // the weekly LastBar.
  daily = weekly;
  ParsePriceSeries(files.substr(files.size() / 2), daily);
  AdjustForSplits(daily);
  if (!PassesDailyChecks(daily, bar)) return 0;
  const float year_start_bar = static_cast<float>(bar > 245 ? bar - 245 : 1);
  ComputedIndicators indicators(daily);
  CriteriaEvaluator evaluator(daily, bar, params, year_start_bar, settings.switches, indicators);
  for (const Criterion criterion : kDailyCriteriaOrder) evaluator.Read(criterion);
  engine.criteria(daily, bar, params, year_start_bar, settings.switches);

  static ResultSeries result;
  result = ResultSeries{};
  engine.result_series(daily, bar, params.volume.period, result);
  StockEntry entry;
  entry.code = kFirstStockCode;
  const std::vector<ResultRow> rows = {MakeResultRow(entry, daily, bar, index_value, result)};
  const auto view = ParseResultsFile(EncodeResultsFile(20240115, rows), "Zarek8.TXT");
  fuzz::Check(view.ok() && view->count == 1, "show reads the row that a run writes");
  return 0;
}
