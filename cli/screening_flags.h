#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "screening/screening_settings.h"

namespace korvane::cli {

// The options that choose what a screening is asked to do: where the settings come from, and the
// universe and criteria given as flags over them, item by item. Every command that screens takes
// them (screen, explain).
struct SettingsFlags {
  std::optional<std::string> settings_file;
  std::optional<std::string> screen;  // --screen NAME: screens/NAME.csv of the working directory
  std::optional<std::string> universe;
  std::vector<std::string> criteria;     // --criterion NAME[=VALUE], in the order given
  std::vector<std::string> no_criteria;  // --no-criterion NAME
};

// Adds --settings, --universe, --criterion and --no-criterion to `command`, with a footer listing
// the universe choices and the criteria with their Japanese captions.
void AddSettingsFlags(CLI::App& command, SettingsFlags& flags);

// The settings of the flags: read from --settings FILE or the named screen of --screen NAME when
// given, else from Zarek8Env.csv in
// `workdir` when it exists, else the window's start-up values; then the flags applied over them.
// Fails, naming the file or the flag and saying what to write, on a settings file that cannot be
// read and on a flag that cannot be applied.
StatusOr<ScreeningSettings> ResolveSettings(const std::filesystem::path& workdir,
                                            const SettingsFlags& flags);

// What a command that screens starts from: the market of `workdir` (OpenMarket) and the settings
// of the flags (ResolveSettings). Fails with the message of whichever cannot be had, the market
// first.
struct MarketAndSettings {
  Market market;
  ScreeningSettings settings;
};
StatusOr<MarketAndSettings> OpenMarketAndSettings(const std::filesystem::path& workdir,
                                                  const SettingsFlags& flags);

// Applies the universe and criterion flags to `settings`: first every --no-criterion, then every
// --criterion, then --universe. Leaves `settings` as it was when a flag fails.
Status ApplySettingsFlags(const SettingsFlags& flags, ScreeningSettings& settings);

// A universe choice with its caption as the window labels it and its name (UniverseName):
// "東証プライム (prime)".
std::string UniverseDescription(const UniverseRequest& universe);

// The flag name of a criterion: "volume", "bollinger-1sigma".
std::string CriterionName(Criterion criterion);

// The captions of the ticked criteria, in the window's order: "売買指数, 出来高増加"; empty when
// none.
std::string TickedCaptions(const CriteriaSwitches& switches);

// The warnings about ticks that let stocks through without a test (WarningsOf), one text each
// after "warning: ", with `when` after what passes (" on every date" for the backtest).
std::vector<std::string> TickWarningTexts(const CriteriaSwitches& switches, std::string_view when);

// Words for shell completion and for "did you mean": the universe names and numbers, the criterion
// names (and "all", which --no-criterion takes).
std::vector<std::string> UniverseWords();
std::vector<std::string> CriterionWords(bool with_all);

}  // namespace korvane::cli
