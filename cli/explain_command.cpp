/*
 * Implements the explain subcommand: it reads stock codes, opens the market data with the current
 * settings or with the screen recorded beside a results file, picks the daily bar to screen on,
 * and asks ExplainStocks for one StockExplanation per code. Each explanation is then printed
 * either as text or as a JSON array built by StockJson and StepJson. The text form is a head line
 * with the verdict, one line per step and, for a passing stock, its results row. With --results,
 * the bar comes from that file's date, and each stock is also looked up in the file's rows.
 * Verdict and FailureText both use the series-file presence found by FindSeriesFiles, so a missing
 * weekly or daily file is named instead of a bare failed history check.
 */
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/explain.h"
#include "analysis/results_export.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "base/text_fold.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/screening_flags.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"
#include "settings/screen_description.h"

namespace korvane::cli {
namespace {

using Json = nlohmann::ordered_json;

// The parsed command-line values, held through a shared pointer so the callback registered in
// AddExplainCommand can read them after parsing.
struct ExplainOptions {
  std::vector<std::string> codes;
  std::optional<std::string> workdir;
  // At most one of bar, date and results chooses the screen bar, because of the option exclusions
  // set up in AddExplainCommand; without any of them the market's default bar is used.
  std::optional<int> bar;
  std::optional<std::string> date;
  SettingsFlags settings;
  bool json = false;
  std::optional<std::string> results;
};

// What `--results FILE` judges by: the file, its rows and the screen recorded beside it.
struct JudgedResults {
  ResultsAndScreen read;
  std::string label;  // the first line printed: what the explanation judges by
};

// True when any flag that would choose settings was given; RunExplain uses it to refuse such flags
// when a recorded screen already stands for the settings.
bool AnySettingsFlag(const SettingsFlags& flags) {
  return flags.settings_file || flags.screen || flags.universe || !flags.criteria.empty() ||
         !flags.no_criteria.empty();
}

// The row number of `code` in the results, or 0 when it is not listed.
int ListedRow(const ResultsFileView& view, int code) {
  // Row cells are text, so the code is compared as its decimal text against the cell at index 1,
  // and rows with fewer than two cells are skipped; the result counts from 1, so code 7203 in the
  // third row gives 3.
  const std::string text = std::to_string(code);
  for (size_t k = 0; k < view.rows.size(); ++k) {
    if (view.rows[k].size() > 1 && view.rows[k][1] == text) return static_cast<int>(k) + 1;
  }
  return 0;
}

void Error(const std::string& message) { PrintError("explain", message); }

// A value as the results file writes a number.
std::string Number(double value) { return FormatFloatColumn(static_cast<float>(value)); }

// A number for JSON: whole numbers as integers, others as the decimal of the results file.
Json JsonNumber(const std::string& text) {
  // Text without a decimal point is tried as a 64-bit integer first; text too large for one throws
  // and falls through to the double path, and text that ParseDouble cannot read becomes 0.
  if (text.find('.') == std::string::npos) {
    try {
      return Json(std::stoll(text));
    } catch (const std::exception&) {
    }
  }
  return Json(ParseDouble(text).value_or(0));
}

// What the run had of a stock's series files.
struct SeriesFiles {
  bool weekly = false;
  bool daily = false;
};

SeriesFiles FindSeriesFiles(const Market& market, int code) {
  // Both paths are built from the code given as a float. Only whether market.data finds each path
  // sets the flags; the files' contents play no part.
  const float c = static_cast<float>(code);
  return {market.data.Find(SeriesFilePath(formats::kWeekly, c)).has_value(),
          market.data.Find(SeriesFilePath(formats::kDaily, c)).has_value()};
}

// The step's caption: the criterion's Japanese caption, or the check's name in English.
std::string Caption(const ExplainedStep& step) {
  return StepCaption(step, /*japanese=*/step.criterion.has_value());
}

// "close 1005, average 1001.2"; unless `brief`, the trading index's components with their scores
// after it.
std::string ValuesText(const ExplainedStep& step, bool brief = false) {
  if (step.unusable_period) return "a period is not a whole number from 1 to 300: nothing computed";
  std::string text;
  // A trading-index step with 19 values holds the index at 0, nine components at 1 to 9 and their
  // scores at 10 to 18, so component k is paired with value k + 9; with any other count, all
  // values are listed plainly.
  const bool index = step.criterion == Criterion::kTradingIndex && step.values.size() == 19;
  const size_t shown = index ? 1 : step.values.size();
  for (size_t k = 0; k < shown; ++k) {
    if (k > 0) text += ", ";
    text += std::string(step.values[k].name) + " " + Number(step.values[k].value);
  }
  // Brief text, used inside failure phrases, keeps only the index value and drops the component
  // list.
  if (index && !brief) {
    text += "; components (score):";
    for (size_t k = 1; k <= 9; ++k) {
      text += std::string(k == 1 ? " " : ", ") + std::string(step.values[k].name) + " " +
              Number(step.values[k].value) + " (" + Number(step.values[k + 9].value) + ")";
    }
  }
  return text;
}

// Only a step without a criterion is a screening check, so a criterion step never matches here,
// whatever its check field holds.
bool ScreeningCheckOf(const ExplainedStep& step, StageCheck check) {
  return !step.criterion && step.check == check;
}

// Why a step failed, in one phrase.
std::string FailureText(const ExplainedStep& step, const SeriesFiles& files) {
  // When the history check failed for lack of the series file, the phrase names the file instead
  // of quoting the check's values.
  if (ScreeningCheckOf(step, StageCheck::kWeeklyHistory) && !files.weekly) {
    return "no weekly series file, so no weekly history";
  }
  if (ScreeningCheckOf(step, StageCheck::kDailyHistory) && !files.daily) {
    return "no daily series file, so no daily history";
  }
  return Caption(step) + " failed: " + ValuesText(step, /*brief=*/true) + "; needs " +
         step.threshold;
}

// Only the first failing step feeds the verdict; later steps may fail as well but are shown only
// in the step lines.
const ExplainedStep* FirstFailure(const StockExplanation& x) {
  for (const ExplainedStep& step : x.steps) {
    if (step.result == StepResult::kFail) return &step;
  }
  return nullptr;
}

// passed alone is not enough: a stock outside the universe can carry passed for the steps computed
// as if it were in it, so passing also requires that it was screened.
bool Passed(const StockExplanation& x) { return x.passed && x.not_screened == NotScreened::kNo; }

// The first line's verdict: passed, or why not.
std::string Verdict(const StockExplanation& x, const ScreeningSettings& settings,
                    const SeriesFiles& files) {
  // When no step is marked failed, the failure phrase is just "it fails".
  const ExplainedStep* failure = FirstFailure(x);
  const std::string failed = failure ? FailureText(*failure, files) : "it fails";
  // Missing series files take precedence over the universe reason, except for codes below 1301,
  // which the switch below reports as never screened.
  if (x.no_series_files && x.not_screened != NotScreened::kCodeBelow1301) {
    const std::string none =
        "the data directory has no series files for it (neither weekly nor "
        "daily), so there is nothing to explain; the stock list " +
        std::string(x.listed ? "names it" : "does not name it either");
    if (x.not_screened == NotScreened::kNotInUniverse) {
      return "not in the universe " + UniverseDescription(settings.universe) + ", and " + none;
    }
    return "not passed: " + none;
  }
  switch (x.not_screened) {
    case NotScreened::kCodeBelow1301:
      return "code below 1301 is never screened";
    case NotScreened::kNotInUniverse:
      // For a code below 1301 that is also outside the universe, both reasons are given and no
      // outcome of the steps, since such a code is never screened.
      if (x.code < formats::kFirstStockCode) {
        return "not in the universe " + UniverseDescription(settings.universe) +
               ", and a code below 1301 is never screened";
      }
      // An empty name adds that the INDEX files do not list the stock; the would-have outcome
      // comes from the steps computed as if it were in the universe.
      return "not in the universe " + UniverseDescription(settings.universe) +
             (x.name.empty() ? " (the INDEX files do not list it)" : "") + "; had it been, " +
             (x.passed ? "it would have passed" : "it would have failed: " + failed);
    case NotScreened::kNo:
      break;
  }
  return x.passed ? "passed" : "not passed: " + failed;
}

// The results row of a passing stock, as the results file shows it; its running number (column 1)
// is left out where it is shown.
std::optional<ResultsFileView> RowView(const StockExplanation& x) {
  // The row is encoded as a one-row results file and parsed back, so each cell reads exactly as in
  // a results file; if parsing fails or gives anything but one row, no row is shown.
  if (!x.row) return std::nullopt;
  auto view = ParseResultsFile(EncodeResultsFile(x.date, {*x.row}), "row");
  if (!view.ok() || view->rows.size() != 1) return std::nullopt;
  return std::move(*view);
}

std::string Head(const StockExplanation& x) {
  std::string head = std::to_string(x.code);
  if (!x.name.empty()) head += " " + EscapeText(x.name);
  return head + " on " + StatusDateText(x.date) + " (bar " + std::to_string(x.screen_bar) + ")";
}

void PrintText(const StockExplanation& x, const ScreeningSettings& settings,
               const SeriesFiles& files) {
  std::printf("%s: %s\n", Head(x).c_str(), Verdict(x, settings, files).c_str());
  // The second line gives the universe and the record when it is positive; the screening week and
  // the year's first daily bar are added only when steps were computed.
  std::string where = "  universe " + UniverseDescription(settings.universe);
  if (x.record > 0) where += ", record " + std::to_string(x.record);
  if (!x.steps.empty()) {
    where += "; screening week: weekly bar " + std::to_string(x.screen_week_bar) +
             "; the year from daily bar " + std::to_string(x.year_start_bar);
  }
  std::printf("%s\n", where.c_str());
  if (!x.steps.empty() && x.not_screened == NotScreened::kNotInUniverse) {
    std::printf("  the steps, had it been in the universe:\n");
  }
  // The result text is padded to 11 columns so that the captions of all step lines start in the
  // same column.
  for (const ExplainedStep& step : x.steps) {
    std::printf("  %-11s  %s: %s; threshold: %s\n",
                std::string(StepResultText(step.result)).c_str(), Caption(step).c_str(),
                ValuesText(step).c_str(), step.threshold.c_str());
  }
  // The row is printed only for a stock that passed and was screened; starting k at 1 leaves out
  // column 0, the running number.
  if (const auto row = RowView(x); row && Passed(x)) {
    std::string text;
    for (size_t k = 1; k < row->titles.size(); ++k) {
      text += (k > 1 ? ", " : "") + row->titles[k] + " " + EscapeText(row->rows[0][k]);
    }
    std::printf("  results row: %s\n", text.c_str());
  }
}

Json StepJson(const ExplainedStep& step) {
  Json j;
  j["criterion"] = StepCaption(step, /*japanese=*/true);
  // name is the criterion's name, or the English caption for a screening check, while criterion
  // always holds the Japanese caption.
  j["name"] = step.criterion ? CriterionName(*step.criterion) : StepCaption(step, false);
  Json values = Json::object(), labels = Json::object();
  for (const ExplainedValue& value : step.values) {
    // Each value goes through the results file's number text and back, so JSON numbers carry the
    // same rounding as the file; if two values share a name, the later one wins.
    values[std::string(value.name)] = JsonNumber(Number(value.value));
    labels[std::string(value.name)] = std::string(value.name_ja);
  }
  j["values"] = values;
  j["labels"] = labels;
  j["threshold"] = step.threshold;
  j["threshold_ja"] = step.threshold_ja;
  j["result"] = std::string(StepResultText(step.result));
  if (step.unusable_period) j["unusable_period"] = true;
  return j;
}

Json StockJson(const StockExplanation& x, const ScreeningSettings& settings,
               const SeriesFiles& files) {
  Json j;
  j["code"] = x.code;
  j["name"] = x.name;
  j["date"] = x.date;
  j["bar"] = x.screen_bar;
  j["week_bar"] = x.screen_week_bar;
  j["year_start_bar"] = x.year_start_bar;
  j["passed"] = Passed(x);
  j["reason"] = Verdict(x, settings, files);
  j["universe"] = {{"choice", settings.universe.choice},
                   {"name", UniverseName(settings.universe)},
                   {"caption", std::string(UniverseCaption(settings.universe.choice))}};
  j["in_universe"] = x.not_screened != NotScreened::kNotInUniverse;
  // A record of 0 or less is written as null.
  j["record"] = x.record > 0 ? Json(x.record) : Json(nullptr);
  j["screened"] = x.not_screened == NotScreened::kNo;
  // would_pass appears only for a stock that the universe left out and whose code is high enough
  // to be screened at all.
  if (x.not_screened == NotScreened::kNotInUniverse && x.code >= formats::kFirstStockCode) {
    j["would_pass"] = x.passed;
  }
  j["listed"] = x.listed;
  j["series_files"] = {{"weekly", files.weekly}, {"daily", files.daily}};
  Json steps = Json::array();
  for (const ExplainedStep& step : x.steps) steps.push_back(StepJson(step));
  j["steps"] = steps;
  // The row object comes from ExportJsonObject, and its first column, the running number, is
  // erased by its title.
  if (const auto row = RowView(x); row && Passed(x)) {
    Json cells = Json::parse(ExportJsonObject(row->titles, row->rows[0]));
    cells.erase(row->titles[0]);
    j["row"] = cells;
  }
  return j;
}

ExitStatus RunExplain(const ExplainOptions& options, const GlobalOptions& global) {
  std::vector<int> codes;
  // Every code is checked before any data is opened, and the first bad one ends the run with the
  // usage status.
  for (const std::string& text : options.codes) {
    // A code typed in full-width digits reads as the same code.
    const std::optional<double> value = ParseDouble(FoldForMatching(text));
    // Rejects text that ParseDouble cannot read, fractions such as 7203.5, and values outside 1 to
    // 9999.
    if (!value || *value != static_cast<int>(*value) || *value < 1 || *value > 9999) {
      Error(QuoteText(text) + " is not a stock code; a code is a whole number from 1 to 9999");
      return kExitUsage;
    }
    codes.push_back(static_cast<int>(*value));
  }
  const std::filesystem::path workdir = Workdir(options.workdir, global);
  std::optional<JudgedResults> judged;
  if (options.results) {
    auto read = ReadResultsAndScreen(*options.results);
    if (!read.ok()) {
      Error("--results: " + read.status().message());
      return kExitUsage;
    }
    // The label stays empty until the screen bar has been found from the file's date.
    judged = JudgedResults{std::move(*read), ""};
  }
  // Only a results file with a recorded screen is judged by that screen; otherwise the current
  // settings are used, and the label says so.
  const bool by_screen = judged && judged->read.screen.record;
  if (by_screen && AnySettingsFlag(options.settings)) {
    Error("--results " + *options.results +
          ": judged by the screen recorded beside it; leave out --settings, --screen, "
          "--universe, --criterion and --no-criterion");
    return kExitUsage;
  }
  // A recorded screen stands for the settings, so the working directory's settings file is not
  // read then.
  auto opened = by_screen ? [&]() -> StatusOr<MarketAndSettings> {
    auto market = OpenMarketSayingWaits(workdir);
    if (!market.ok()) return market.status();
    const ScreenRecord& record = *judged->read.screen.record;
    auto settings = SettingsOfScreen(record, ScreenSidecarPath(judged->read.file).string());
    if (!settings.ok()) return settings.status();
    return MarketAndSettings{std::move(*market), std::move(*settings)};
  }()
      : OpenMarketAndSettings(workdir, options.settings);
  if (!opened.ok()) {
    Error(opened.status().message());
    return kExitUsage;
  }
  const Market* market = &opened->market;
  const ScreeningSettings* settings = &opened->settings;
  PrintMarketWarnings("explain", opened->market);
  ScreeningSetup setup;
  setup.market = &*market;
  // The bar is set by --bar or the market's default, then replaced by --date, then by the results
  // file's date; each later source overrides the earlier ones.
  setup.screen_bar = options.bar ? *options.bar : market->default_screen_bar;
  if (options.date) {
    auto bar = DailyBarOfDateText(market->calendar, *options.date);
    if (!bar.ok()) {
      Error("--date " + EscapeText(*options.date) + ": " + bar.status().message());
      return kExitUsage;
    }
    setup.screen_bar = *bar;
  }
  if (judged) {
    const std::string file = judged->read.file.string();
    // The results file's screen date must still be a daily bar of the current calendar; otherwise
    // the run stops with the usage status.
    auto bar = DailyBarOfDate(market->calendar, judged->read.view.screen_date);
    if (!bar.ok()) {
      Error("--results " + file + ": its date " + std::to_string(judged->read.view.screen_date) +
            " is not in the daily calendar of the data any more: " + bar.status().message());
      return kExitUsage;
    }
    setup.screen_bar = *bar;
    judged->label = by_screen ? "judged by the screen recorded beside " + file + ":\n" +
                                    ScreenText(judged->read.screen)
                              : "judged by the current settings (the working directory's or the "
                                "flags), not by the screen that made " +
                                    file + ": " + judged->read.screen.note + "\n";
  }

  // A universe failure is reported and turns the final status into failure, but the explanations
  // are still printed.
  ExitStatus exit_code = kExitSuccess;
  ScreeningCallbacks callbacks;
  callbacks.universe_failure = [&exit_code](const UniverseFailure& failure) {
    exit_code = kExitFailure;
    Error(UniverseFailureText(failure));
  };
  callbacks.warning = [](const SeriesWarning& warning) { Error("warning: " + warning.message); };
  auto explained = ExplainStocks(setup, FixedScreeningInputs(*settings), codes, callbacks);
  if (!explained.ok()) {
    Error(explained.status().message());
    return kExitUsage;
  }
  if (options.json) {
    Json all = Json::array();
    for (const StockExplanation& x : *explained) {
      // Series-file presence is looked up for each stock at print time, from the opened market.
      Json j = StockJson(x, *settings, FindSeriesFiles(*market, x.code));
      if (judged) {
        const int row = ListedRow(judged->read.view, x.code);
        j["results"] = {{"file", judged->read.file.string()},
                        {"judged_by", by_screen ? "screen" : "settings"},
                        {"note", judged->read.screen.note},
                        {"listed", row > 0},
                        {"row", row > 0 ? Json(row) : Json(nullptr)}};
      }
      all.push_back(std::move(j));
    }
    // The array holds one object per explained stock, indented by two spaces.
    std::printf("%s\n", all.dump(2).c_str());
  } else {
    // The label comes first, once, before any stock.
    if (judged) std::printf("%s\n", judged->label.c_str());
    for (size_t k = 0; k < explained->size(); ++k) {
      // A blank line separates consecutive stocks.
      if (k > 0) std::printf("\n");
      const StockExplanation& x = (*explained)[k];
      PrintText(x, *settings, FindSeriesFiles(*market, x.code));
      if (judged) {
        const int row = ListedRow(judged->read.view, x.code);
        std::printf("  %s\n", row > 0
                                  ? ("listed in the results, row " + std::to_string(row)).c_str()
                                  : "not listed in the results");
      }
    }
  }
  return exit_code;
}

}  // namespace

void AddExplainCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "explain",
      "Say why stocks pass or not: each step the run takes with them, with the values compared");
  // The shared pointer is captured by value in the callback, so the options outlive this function;
  // CLI11 writes the parsed values into its members.
  auto options = std::make_shared<ExplainOptions>();
  command->add_option("CODE", options->codes, "Stock codes, e.g. 7203 6758")->required();
  AddWorkdirOption(*command, options->workdir);
  // CLI11 limits --bar to 1 through kBarCount; --date is checked later against the calendar.
  auto* bar = command->add_option("--bar", options->bar, "Explain on daily bar N (1 to 300)")
                  ->check(CLI::Range(1, kBarCount));
  command
      ->add_option("--date", options->date,
                   "Explain on the daily bar of this date: 20261211, 2026-12-11, 2026/12/11 or "
                   "26/12/11")
      ->excludes(bar);
  AddSettingsFlags(*command, options->settings);
  command->add_flag("--json", options->json, "Print a JSON array with one object per code");
  // --results excludes --bar and --date because the file's own date chooses the bar.
  command
      ->add_option("--results", options->results,
                   "Judge as the screen that made this results file did (the screen recorded "
                   "beside it, on its date), and say whether it lists each stock")
      ->excludes(bar)
      ->excludes("--date");
  // exit_code is captured by reference and set when the subcommand runs.
  command->callback([options, &exit_code, &global] { exit_code = RunExplain(*options, global); });
}

}  // namespace korvane::cli
