#pragma once

#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "analysis/explain.h"
#include "analysis/stock_chart.h"
#include "data/market.h"
#include "screening/result_table.h"
#include "screening/screening_settings.h"

namespace korvane {

// Where the criteria shown with a results file come from.
enum class SettingsOrigin {
  kRun,             // the run that has just written the file
  kRecordedScreen,  // the screen recorded beside the file (<stem>.screen.json), read with it
  kSavedFile,       // the working directory's settings file, read when the file was opened alone
  kDesignValues,    // no settings file: the window's start-up values
  kUnreadableFile,  // the settings file could not be read: the start-up values
};

// What the results window is opened with. After a run everything is given; for a results file
// opened alone only the paths are: the settings are the screen recorded beside the file, or, when
// none is, the working directory's; the market is the working directory's.
struct ResultsSource {
  std::filesystem::path workdir;
  std::filesystem::path results_file;
  std::optional<Market> market;               // the run's market
  std::optional<ScreeningSettings> settings;  // the run's settings
  int screen_bar = -1;                        // the run's screening bar; -1: the file's date
};

// The data behind the results window, without widgets: the results file, the market and settings
// used to explain and chart its stocks, and the explanations made so far (one run explains every
// stock of the file at the first request; other codes are explained one run each, and kept).
class ResultsSession {
 public:
  // Reads the results file, and the market and settings when they are not given. Fails (with
  // load_failure() set) only when the results file cannot be read; a market that cannot be opened
  // leaves the charts and explanations unavailable, with the reason in market_failure().
  bool Open(ResultsSource source);

  const QString& load_failure() const { return load_failure_; }
  const QString& market_failure() const { return market_failure_; }
  const ResultsFileView& view() const { return view_; }
  const std::filesystem::path& results_file() const { return source_.results_file; }
  // The working directory: where the settings, "driver" and the named screens lie.
  const std::filesystem::path& workdir() const { return source_.workdir; }
  const ScreeningSettings& settings() const { return settings_; }
  // The market the charts, explanations and backtests read; null when it could not be opened.
  const Market* market() const { return market_ ? &*market_ : nullptr; }
  SettingsOrigin origin() const { return origin_; }
  // The daily bar of the screening date; 0 when it is not in the calendar (or no market).
  int screen_bar() const { return screen_bar_; }
  // The periods of the two moving averages drawn: the golden-cross pair of the settings, or 5
  // and 25 where a text is not a usable period.
  AveragePair averages() const;

  // True when `code` is one of the file's rows.
  bool IsHit(int code) const;

  // The explanation of `code` under settings(), or nothing with `failure` set.
  const StockExplanation* Explain(int code, QString* failure);
  // The chart of `code` in bars of `period` up to the screening date, or nothing with `failure`
  // set. Daily charts draw the averages(); weekly ones 13 and 26 weeks, monthly ones 12 and 24
  // months.
  std::optional<StockChart> Chart(int code, ChartPeriod period, QString* failure) const;

  // How many screening runs the explanations have taken so far.
  int explanation_runs() const { return explanation_runs_; }

 private:
  // The settings of the screen recorded beside the results file whose bytes are `bytes`; nothing
  // when none is recorded for these bytes or it cannot be read.
  std::optional<ScreeningSettings> RecordedSettings(std::string_view bytes) const;
  // Explains `codes` in one run and keeps the explanations.
  bool ExplainAll(const std::vector<int>& codes, QString* failure);
  // Why nothing can be charted or explained, or nothing when both can.
  std::optional<QString> Unavailable() const;

  ResultsSource source_;
  ResultsFileView view_;
  QString load_failure_;
  std::optional<Market> market_;
  QString market_failure_;
  ScreeningSettings settings_;
  SettingsOrigin origin_ = SettingsOrigin::kDesignValues;
  int screen_bar_ = 0;
  bool hits_explained_ = false;
  std::map<int, StockExplanation> explained_;
  int explanation_runs_ = 0;
};

// The working directory of a results file opened alone: the file's folder, which holds "driver" and
// the settings; for a file kept in the history folder of `korvane-cli screen --keep-history`
// (a folder named "history" without a driver of its own), the folder above it.
std::filesystem::path ResultsFileWorkdir(const std::filesystem::path& results_file);

// One line about where the criteria shown come from ("この検索の設定" ...).
QString SettingsOriginText(SettingsOrigin origin, const std::filesystem::path& settings_file);

}  // namespace korvane
