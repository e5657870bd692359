#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "screening/criteria_params.h"
#include "screening/screening_run.h"
#include "screening/screening_settings.h"
#include "settings/named_screens.h"

namespace korvane {

// The window's messages, in Japanese, in the polite tone of its own captions. Each names the file
// or the box in question, says what it is and what to do. The core's failures come with English
// texts for the command line; these functions word their own from the kind and the path of the
// failure, never from its text (nothing here is a widget).

// Why the market of `workdir` could not be opened: OpenMarket's failure and the part it names
// ("driver", the data directory it names, the reference series, a calendar file).
QString MarketFailureText(const std::filesystem::path& workdir, MarketPart part,
                          const Status& failure);

// What the window says about a market that opened with something wrong (Market::warnings): the
// daily series of the reference index 1001 holds fewer than its 300 bars. Empty when all is well.
QString MarketWarningText(const Market& market);

// The run button pressed while no market is open; `load_failure` is what start-up showed.
QString NoMarketText(const QString& load_failure);

// A parameter text a run cannot use, named by its criterion's caption and its place.
QString ParameterProblemText(const ParameterProblem& problem);

// A parameter text of the settings a results window works with that cannot be used, named by its
// criterion's caption, and what therefore cannot be done ("判定を説明できません").
QString UnusableSettingText(const ParameterProblem& problem, const QString& consequence);

// The run refused for another reason than a parameter (`core_message` in English).
QString RunRefusedText(const std::string& core_message);

// The results file could not be written: why, by the kind of `failure`.
QString ResultsNotWrittenText(const std::filesystem::path& results_file, const Status& failure);

// The results file could not be read (ReadWholeFile's `failure`): missing, or why not.
QString ResultsUnreadableText(const std::filesystem::path& results_file, const Status& failure);

// The universe build stopped on `failure` before listing any stock: the run wrote nothing, and
// `results_file` holds the last results still. Names the file the build stopped on and what to do.
QString UniverseEmptyText(const UniverseFailure& failure,
                          const std::filesystem::path& results_file);

// The universe work file KENKUBUN.TBL in `data_dir` could not be written: the run screened the
// `records` records it built all the same.
QString UniverseFileNotWrittenText(const std::filesystem::path& data_dir, int records);

// Series files that exist but could not be read during a run: at most `listed` are named.
QString UnreadableSeriesText(const std::filesystem::path& data_dir,
                             const std::vector<SeriesWarning>& warnings, size_t listed = 10);

// The backtest of the results window: no market to run it on (`market_failure` says why); no
// date with enough history for the criteria; refused for another reason (`core_message` in
// English); price files that could not be read (`core_messages` in English, naming the files; at
// most `listed` are shown).
QString BacktestNoMarketText(const QString& market_failure);
QString BacktestNoDatesText();
QString BacktestFailedText(const std::string& core_message);
QString BacktestUnreadableSeriesText(const std::vector<std::string>& core_messages,
                                     size_t listed = 10);

// The settings could not be saved to `path` (SaveSettings's `failure`): a text the file cannot hold
// (named by its box), or the file could not be written (why, by the kind).
QString SettingsNotSavedText(const std::filesystem::path& path, const ScreeningSettings& settings,
                             const Status& failure);

// 前回の設定 with no settings file: nothing has been saved yet (information, not an error).
QString NothingSavedText(const std::filesystem::path& path);

// The settings file exists but could not be read (why, by `kind`) or holds something else than
// settings (kBadContent).
QString SettingsUnreadableText(const std::filesystem::path& path,
                               StatusKind kind = StatusKind::kBadContent);

// The settings file as the restore button reads it: the settings, or the message to show and
// whether it is only information (nothing saved yet).
struct SavedSettings {
  std::optional<ScreeningSettings> settings;
  QString message;
  bool information = false;
};
SavedSettings ReadSavedSettings(const std::filesystem::path& path);

// The named screens of the results window: a name the screens folder cannot take (what to
// change); a screen that could not be saved or read (why, by the kind of `failure`); a results file
// without a recorded screen, so there is nothing to save under a name.
QString ScreenNameProblemText(ScreenNameProblem problem);
QString NamedScreenNotSavedText(const std::filesystem::path& path, const Status& failure);
QString NamedScreenUnreadableText(const std::string& name, const std::filesystem::path& path,
                                  const Status& failure);
QString NoRecordedScreenText(const std::filesystem::path& results_file);
// Asks before a saved screen of that name is replaced.
QString ReplaceNamedScreenText(const std::string& name);

}  // namespace korvane
