#pragma once

#include <optional>
#include <vector>

#include "data/price_series.h"
#include "data/stock_entry.h"
#include "screening/criteria_params.h"
#include "screening/result_table.h"
#include "screening/run_stages.h"
#include "screening/screening_settings.h"

namespace korvane {

// How the weekly stage of one stock went, as the run saw it.
struct WeeklyStageSeen {
  const PriceSeries& weekly;  // as loaded and adjusted for splits
  RunCarry handed;            // what the stock before handed on
  // The check the stock failed; the trading index was then not read.
  std::optional<StageCheck> failed_check{};
  float trading_index = 0;  // as read, when no check failed
  ValueRange bounds{};      // the trading-index bounds as the run holds them
  bool passed = false;
};

// Watches a screening run stock by stock. Every method does nothing unless overridden, and the run
// goes on the same whatever an observer does; it calls them in this order: RunStarted once, then
// per record StockTaken and, for a screened code, WeeklyStage, DailyStage (when the weekly stage
// passed) and StockScreened; finally StocksAfterTheLast, whose stocks are taken and screened the
// same way. An observer lives only for one run.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // Before the first record: the bars of the screening date and the parameters as converted.
  virtual void RunStarted(const ScreeningDates& /*dates*/, const CriteriaParams& /*params*/) {}
  // The run takes up `entry`: universe record `record` (1-based), or 0 for a stock of
  // StocksAfterTheLast. A code below 1301 is passed over after this call.
  virtual void StockTaken(const StockEntry& /*entry*/, int /*record*/) {}
  // The weekly stage of the stock taken ended; `now`: the settings the stock is screened with.
  virtual void WeeklyStage(const WeeklyStageSeen& /*seen*/, const ScreeningSettings& /*now*/) {}
  // The daily series of a stock whose weekly stage passed, as loaded over the weekly one and
  // adjusted; the daily stage tests it next.
  virtual void DailyStage(const PriceSeries& /*daily*/, const ScreeningSettings& /*now*/) {}
  // The stock taken was screened: its results line when it passed, null when it did not.
  virtual void StockScreened(const ResultRow* /*row*/) {}
  // Asked once after the last record: stocks (codes of 1301 and above) to screen next, as if the
  // universe ended with them. They never enter the results.
  virtual std::vector<StockEntry> StocksAfterTheLast() { return {}; }
};

}  // namespace korvane
