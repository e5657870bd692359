#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "data/universe_builder.h"
#include "screening/result_table.h"
#include "screening/run_observer.h"
#include "screening/run_stages.h"
#include "screening/screen_record.h"
#include "screening/screening_engine.h"
#include "screening/screening_settings.h"

namespace korvane {

// The settings a run reads while it proceeds. The window answers from its controls as they stand at
// the moment of the call, the command line from fixed settings. The run reads the parameter texts
// once at its start; the universe when it builds the universe; per stock the trading-index tick
// and its bounds; per passing stock the volume-ratio period; and the switches of the daily criteria
// at every evaluation. Settings change only while the window processes events, which it does at
// the yield that starts each record, so the run calls Current() once per screened record, after
// that yield, and every stage of the record reads that answer.
class ScreeningInputs {
 public:
  virtual ~ScreeningInputs() = default;
  virtual ScreeningSettings Current() const = 0;
};

// Inputs that never change during the run.
class FixedScreeningInputs : public ScreeningInputs {
 public:
  explicit FixedScreeningInputs(ScreeningSettings settings) : settings_(std::move(settings)) {}
  ScreeningSettings Current() const override { return settings_; }

 private:
  ScreeningSettings settings_;
};

// What a run is started with, beside the inputs.
struct ScreeningSetup {
  const Market* market = nullptr;
  // Daily bar of the screening date: the selected date-list position + 1; 0 when none is selected.
  int screen_bar = 0;
  // The computations per stock; null: the product's.
  const ScreeningEngine* engine = nullptr;
  // Where the results file goes; empty: "Zarek8.TXT" in the working directory.
  std::filesystem::path results_file;
  // Watches the run stock by stock; null: nothing does.
  RunObserver* observer = nullptr;
  // Whether the run writes its results file at the end.
  bool write_results = true;
  // The screen kept beside the results file (ScreenSidecarPath), from the settings as the run
  // ends; null: none is written (DescribeScreen of settings/ is the one the front ends give).
  std::function<ScreenRecord(const ScreeningSettings& settings, int32_t date, int bar)> describe;
};

// The status lines of the window: 0 the screening date, 1 the counts (of the universe build, then
// of the run), 2 the stock being examined, 4 the passing count and the last stock that passed.
inline constexpr int kStatusDate = 0;
inline constexpr int kStatusCount = 1;
inline constexpr int kStatusStock = 2;
inline constexpr int kStatusPassed = 4;

// A series file that exists but could not be read; its stock was screened as having no bars.
struct SeriesWarning {
  std::string message;  // for a person, in English, naming the file and the system's reason
  // What it names below the data directory, "/"-separated: the file ("w/9/w9984"), or the folder
  // that cannot be read ("w/9").
  std::string file;
};

struct ScreeningCallbacks {
  // A status line changed (UTF-8 text).
  std::function<void(int line, const std::string& text)> status;
  // Called once at the start of every universe record, `record` 1 to `total`: the window processes
  // its pending events here. Returning false abandons the run at once, without a results file.
  std::function<bool(int record, int total)> yield;
  // The universe build reported a failure: it stopped, and the run goes on with the records found
  // before it; or the work file could not be written (error 75), and the run goes on with the
  // universe it built all the same.
  std::function<void(const UniverseFailure&)> universe_failure;
  // A series file, or a series folder, that exists could not be read (its stocks count as having
  // no bars), or a series file was cut short. Each message comes once.
  std::function<void(const SeriesWarning&)> warning;
};

struct ScreeningOutcome {
  bool completed = false;   // false: abandoned at a yield, no results file written
  int32_t screen_date = 0;  // YYYYMMDD of the screening bar
  int screen_week_bar = 0;
  int year_start_bar = 0;
  int records = 0;   // universe records
  int examined = 0;  // records with a code of 1301 or above that were loaded
  bool universe_failed = false;
  // The universe build stopped on a failure before listing any stock: the run screened nothing and
  // wrote nothing, so the results file stays as it was (results_file is empty).
  bool universe_empty = false;
  // Writing the universe work file; when it failed, the run screened the universe it built.
  Status universe_file_status;
  std::vector<ResultRow> rows;
  std::filesystem::path results_file;
  // The screen written beside it, with the results file's size and digest; none without
  // ScreeningSetup::describe.
  std::optional<ScreenRecord> screen;
  Status write_status;  // writing the results file and its screen
};

// A universe build that stopped on a failure before it listed any stock: a run on it writes
// nothing, since a results file of no stock would replace the last good one.
bool UniverseBuildListedNothing(const UniverseResult& universe);

// A YYYYMMDD date as the status line shows it: "2024/01/15"; 0 gives "0000/00/00".
std::string StatusDateText(int32_t yyyymmdd);

// Screens the universe chosen in the inputs on the screening date: builds the universe (and its
// work file in the data directory), walks the universe it built stock by stock through the stages
// of screening/run_stages.h (weekly stage with the trading index and its criterion, daily stage
// with the daily criteria), keeps a row for every passing stock and finally writes the results
// file (setup.results_file, by default "Zarek8.TXT" in the working directory) in one pass, unless
// setup.write_results is false, with the screen beside it when setup.describe is given
// (WriteResultsWithScreen). A build that stopped on a failure before listing any stock ends the
// run there: nothing is written (ScreeningOutcome::universe_empty), so yesterday's results stay.
// Fails without doing anything when a parameter text is unusable or the screening bar lies outside
// 0..300. Saving the settings and what follows a run are the caller's.
StatusOr<ScreeningOutcome> RunScreening(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                        const ScreeningCallbacks& callbacks);

}  // namespace korvane
