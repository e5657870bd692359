#include "cli/screening_flags.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/blank_text.h"
#include "base/message_text.h"
#include "cli/cli_support.h"
#include "data/formats.h"
#include "data/universe_builder.h"
#include "screening/criteria_params.h"
#include "screening/criterion_texts.h"
#include "settings/named_screens.h"
#include "settings/settings_file.h"

namespace korvane::cli {
namespace {

constexpr const char* kTokyoAlias = "tse";

// What a criterion flag name sets.
enum class Target {
  kCriterion,    // the criterion itself
  kBandBelow,    // the +1 sigma criterion's test "fell below +1 sigma"
  kBandBetween,  // its test "between +1 sigma and the middle line"
};

struct CriterionFlag {
  std::string_view name;
  Criterion criterion;
  Target target;
  std::string_view form;     // how it is written, for the help
  std::string what;          // what it tests, in English
  std::string_view caption;  // the Japanese caption: the criterion's, or the test's
};

using C = Criterion;

// The flags in the window's order of the criteria, the tests of the +1 sigma criterion after it.
std::vector<CriterionFlag> MakeCriterionFlags() {
  std::vector<CriterionFlag> flags;
  for (int k = 0; k < kCriterionCount; ++k) {
    const auto criterion = static_cast<Criterion>(k);
    const CriterionText& text = TextOf(criterion);
    flags.push_back(
        {text.name, criterion, Target::kCriterion, text.form, HelpText(criterion), text.caption});
    if (criterion != C::kBandBearish) continue;
    for (const BandTest test : kBandTests) {
      const BandTestText& t = TextOf(test);
      const Target target =
          test == BandTest::kFellBelowOneSigma ? Target::kBandBelow : Target::kBandBetween;
      flags.push_back(
          {t.name, criterion, target, t.name, "... " + std::string(t.condition), t.caption});
    }
  }
  return flags;
}

const std::vector<CriterionFlag>& CriterionFlags() {
  static const std::vector<CriterionFlag> flags = MakeCriterionFlags();
  return flags;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(separator, at);
    if (next == std::string_view::npos) {
      parts.push_back(text.substr(at));
      return parts;
    }
    parts.push_back(text.substr(at, next - at));
    at = next + separator.size();
  }
}

const CriterionFlag* FindCriterionFlag(std::string_view name) {
  const std::string lower = Lower(TrimBlanks(name));
  for (const CriterionFlag& flag : CriterionFlags()) {
    if (lower == flag.name) return &flag;
  }
  return nullptr;
}

std::string CriterionNameList() {
  std::string list;
  for (const CriterionFlag& flag : CriterionFlags())
    list += std::string(list.empty() ? "" : ", ") + std::string(flag.name);
  return list;
}

// Applies the value of one --criterion flag; `where` names the flag for messages.
class CriterionValue {
 public:
  CriterionValue(std::string where, ScreeningSettings& settings)
      : where_(std::move(where)), settings_(settings) {}

  // A whole number of bars from 1 to 300 into `parameter`.
  Status Period(std::string_view text, Parameter parameter) {
    const std::string_view t = TrimBlanks(text);
    if (!ParamPeriod(t)) {
      return Fail(QuoteText(t) +
                  " is not a period; a period is a whole number of days from 1 to 300");
    }
    settings_.parameters[parameter] = std::string(t);
    return {};
  }

  Status Number(std::string_view text, Parameter parameter) {
    const std::string_view t = TrimBlanks(text);
    if (!ParamNumber(t)) return Fail(QuoteText(t) + " is not a number");
    settings_.parameters[parameter] = std::string(t);
    return {};
  }

  // LOW..HIGH into two parameters.
  Status Range(std::string_view text, Parameter low, Parameter high) {
    const std::vector<std::string_view> ends = Split(text, "..");
    if (ends.size() != 2) {
      return Fail(QuoteText(text) + " is not a range; write LOW..HIGH, e.g. 0..30");
    }
    if (Status s = Number(ends[0], low); !s.ok()) return s;
    if (Status s = Number(ends[1], high); !s.ok()) return s;
    if (*ParamNumber(TrimBlanks(ends[0])) > *ParamNumber(TrimBlanks(ends[1]))) {
      return Fail("the range " + EscapeText(text) + " is empty; write LOW..HIGH with LOW <= HIGH");
    }
    return {};
  }

  // SHORT,LONG into two period parameters.
  Status Pair(std::string_view text, Parameter first, Parameter second, const char* form) {
    const std::vector<std::string_view> periods = Split(text, ",");
    if (periods.size() != 2) return Fail("write " + std::string(form));
    if (Status s = Period(periods[0], first); !s.ok()) return s;
    return Period(periods[1], second);
  }

  Status Fail(const std::string& what) const { return Status::Error(where_ + ": " + what); }

 private:
  std::string where_;
  ScreeningSettings& settings_;
};

Status ApplyCriterionValue(const CriterionFlag& flag, std::string_view value, CriterionValue& apply,
                           ScreeningSettings& s) {
  using P = Parameter;
  switch (flag.criterion) {
    case C::kTradingIndex:
      return apply.Range(value, P::kTradingIndexLow, P::kTradingIndexHigh);
    case C::kTovin:
      return apply.Range(value, P::kTovinLow, P::kTovinHigh);
    case C::kGoldenCross:
      return apply.Pair(value, P::kGoldenCrossShort, P::kGoldenCrossLong, "golden-cross=5,25");
    case C::kDeadCross:
      return apply.Pair(value, P::kDeadCrossShort, P::kDeadCrossLong, "dead-cross=5,25");
    case C::kVolumeIncrease: {
      const std::string lower = Lower(value);
      const std::vector<std::string_view> parts = Split(lower, "x");
      if (parts.size() != 2 || (TrimBlanks(parts[0]).empty() && TrimBlanks(parts[1]).empty())) {
        return apply.Fail("write volume=NxM, e.g. volume=5x1.3 (N days, M times)");
      }
      // Either side may be left out to keep the settings' value.
      const std::string period(TrimBlanks(value.substr(0, parts[0].size())));
      const std::string multiple(TrimBlanks(value.substr(parts[0].size() + 1)));
      if (!period.empty()) {
        if (Status st = apply.Period(period, P::kVolumePeriod); !st.ok()) return st;
      }
      if (!multiple.empty()) return apply.Number(multiple, P::kVolumeMultiple);
      return {};
    }
    case C::kPriceCross:
    case C::kDipCheck: {
      // Parts separated by ":", each known by its form, in any order.
      const bool price = flag.criterion == C::kPriceCross;
      for (const std::string_view raw : Split(value, ":")) {
        const std::string_view part = TrimBlanks(raw);
        const std::string lower = Lower(part);
        if (part.empty()) continue;
        if (price && (lower == "up" || lower == "down")) {
          s.switches.price_cross =
              lower == "up" ? CrossDirection::kUpward : CrossDirection::kDownward;
        } else if (!price && (lower == "gc" || lower == "dc")) {
          s.switches.dip_cross =
              lower == "gc" ? CrossDirection::kUpward : CrossDirection::kDownward;
        } else if (price) {
          if (Status st = apply.Period(part, P::kPriceCrossPeriod); !st.ok()) return st;
        } else if (part.find("..") != std::string_view::npos) {
          if (Status st = apply.Range(part, P::kDipLow, P::kDipHigh); !st.ok()) return st;
        } else {
          const std::vector<std::string_view> windows = Split(part, ",");
          if (windows.size() != 3) {
            return apply.Fail(QuoteText(part) +
                              " is none of R,D,S (three periods), LOW..HIGH, gc or dc; e.g. "
                              "dip-check=9,3,3:0..20:gc");
          }
          const Parameter ps[] = {P::kDipRangePeriod, P::kDipPercentDPeriod, P::kDipSlowPeriod};
          for (int k = 0; k < 3; ++k) {
            if (Status st = apply.Period(windows[k], ps[k]); !st.ok()) return st;
          }
        }
      }
      return {};
    }
    default:
      return apply.Fail(std::string(flag.name) + " takes no value");
  }
}

Status ApplyCriterion(const std::string& text, ScreeningSettings& s) {
  const std::string where = "--criterion " + EscapeText(text);
  const size_t equals = text.find('=');
  const CriterionFlag* flag = FindCriterionFlag(std::string_view(text).substr(0, equals));
  if (flag == nullptr) {
    return Status::Error(where + ": not a criterion" +
                         DidYouMean(std::string(TrimBlanks(text.substr(0, equals))),
                                    CriterionWords(/*with_all=*/false)) +
                         "; the criteria are " + CriterionNameList() +
                         " (korvane-cli screen --help shows what each takes)");
  }
  if (equals != std::string::npos) {
    if (flag->target != Target::kCriterion) {
      return Status::Error(where + ": " + std::string(flag->name) + " takes no value");
    }
    CriterionValue apply(where, s);
    const std::string_view value = std::string_view(text).substr(equals + 1);
    if (TrimBlanks(value).empty())
      return apply.Fail("no value after \"=\"; write " + std::string(flag->form));
    if (Status st = ApplyCriterionValue(*flag, value, apply, s); !st.ok()) return st;
  }
  s.switches.Tick(flag->criterion);
  if (flag->target == Target::kBandBelow) s.switches.band_fell_below_one_sigma = true;
  if (flag->target == Target::kBandBetween) s.switches.band_between_one_sigma_and_middle = true;
  return {};
}

Status UntickCriterion(const std::string& text, ScreeningSettings& s) {
  if (Lower(TrimBlanks(text)) == "all") {
    s.switches.ticked = {};
    return {};
  }
  const CriterionFlag* flag = FindCriterionFlag(text);
  if (flag == nullptr || text.find('=') != std::string::npos) {
    return Status::Error("--no-criterion " + EscapeText(text) + ": not a criterion" +
                         DidYouMean(std::string(TrimBlanks(text)), CriterionWords(true)) +
                         "; write one of " + CriterionNameList() + ", or all");
  }
  switch (flag->target) {
    case Target::kCriterion:
      s.switches.Tick(flag->criterion, false);
      break;
    case Target::kBandBelow:
    case Target::kBandBetween: {
      (flag->target == Target::kBandBelow ? s.switches.band_fell_below_one_sigma
                                          : s.switches.band_between_one_sigma_and_middle) = false;
      // Without either test the criterion passes every stock: untick it.
      if (!s.switches.band_fell_below_one_sigma && !s.switches.band_between_one_sigma_and_middle) {
        s.switches.Tick(flag->criterion, false);
      }
      break;
    }
  }
  return {};
}

StatusOr<UniverseRequest> ParseUniverse(const std::string& text, const UniverseRequest& before) {
  const std::string lower = Lower(TrimBlanks(text));
  UniverseRequest universe = before;
  const size_t colon = lower.find(':');
  const std::string head = lower.substr(0, colon);
  if (head == "myfund" || head == "13") {
    universe.choice = kUniverseMyFund;
    if (colon != std::string::npos) {
      const std::string number = lower.substr(colon + 1);
      if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return Status::Error("--universe " + EscapeText(text) +
                             ": the my-fund number is written in digits, e.g. myfund:3");
      }
      universe.my_fund_text = number;
    }
    return universe;
  }
  if (colon == std::string::npos) {
    for (int k = 0; k < kUniverseChoices; ++k) {
      if (lower == kUniverseNames[k] || lower == std::to_string(k)) {
        universe.choice = k;
        return universe;
      }
    }
    if (lower == kTokyoAlias) {
      universe.choice = 1;
      return universe;
    }
  }
  std::string choices;
  for (int k = 0; k < kUniverseChoices; ++k) {
    choices += std::string(k ? ", " : "") + kUniverseNames[k] +
               (k == kUniverseMyFund ? "[:N]" : "") + " (" + std::to_string(k) + ")";
  }
  std::vector<std::string> names(kUniverseNames.begin(), kUniverseNames.end());
  names.push_back(kTokyoAlias);
  return Status::Error("--universe " + EscapeText(text) + ": not a universe" +
                       DidYouMean(lower, names) + "; the choices are " + choices);
}

std::string Footer() {
  std::string text =
      "Criteria (--criterion NAME[=VALUE], repeatable; --no-criterion NAME or all "
      "unticks; a value left out keeps the settings' numbers):\n";
  for (const CriterionFlag& flag : CriterionFlags()) {
    char line[512];
    std::snprintf(line, sizeof line, "  %-40s %s\n  %-40s   %s\n", std::string(flag.form).c_str(),
                  std::string(flag.caption).c_str(), "", flag.what.c_str());
    text += line;
  }
  text += "\nUniverses (--universe NAME or NUMBER):\n";
  for (int k = 0; k < kUniverseChoices; ++k) {
    char line[256];
    std::string name = kUniverseNames[k];
    if (k == 1) name += ", " + std::string(kTokyoAlias);
    if (k == kUniverseMyFund) name += "[:N], 13[:N]";
    std::snprintf(line, sizeof line, "  %2d  %-22s %s\n", k, name.c_str(),
                  std::string(UniverseCaption(k)).c_str());
    text += line;
  }
  return text;
}

}  // namespace

void AddSettingsFlags(CLI::App& command, SettingsFlags& flags) {
  auto* file = command.add_option("--settings", flags.settings_file,
                                  "Settings file to start from (default: Zarek8Env.csv of the "
                                  "working directory when it exists, else the window's start-up "
                                  "values)");
  command
      .add_option("--screen", flags.screen,
                  "Start from the saved screen NAME (screens/NAME.csv of the working directory; "
                  "`korvane-cli screens` lists them)")
      ->excludes(file);
  command.add_option("--universe", flags.universe,
                     "Universe by name or number, e.g. prime, nikkei225, myfund:3 (listed below)");
  command
      .add_option("--criterion", flags.criteria,
                  "Tick a criterion, with its numbers: e.g. trading-index=0..30, volume=5x1.3 "
                  "(repeatable; listed below)")
      ->allow_extra_args(false);
  command
      .add_option("--no-criterion", flags.no_criteria,
                  "Untick a criterion of the settings file, or all of them (repeatable)")
      ->allow_extra_args(false);
  command.footer(Footer());
}

Status ApplySettingsFlags(const SettingsFlags& flags, ScreeningSettings& settings) {
  ScreeningSettings s = settings;
  for (const std::string& name : flags.no_criteria) {
    for (const std::string& ticked : flags.criteria) {
      const std::string_view ticked_name = std::string_view(ticked).substr(0, ticked.find('='));
      if (Lower(TrimBlanks(ticked_name)) == Lower(TrimBlanks(name))) {
        return Status::Error("--criterion " + EscapeText(ticked) + " and --no-criterion " +
                             EscapeText(name) + " contradict each other");
      }
    }
    if (Status st = UntickCriterion(name, s); !st.ok()) return st;
  }
  for (size_t k = 0; k < flags.criteria.size(); ++k) {
    const std::string& text = flags.criteria[k];
    const std::string name = Lower(TrimBlanks(std::string_view(text).substr(0, text.find('='))));
    for (size_t j = 0; j < k; ++j) {
      const std::string& other = flags.criteria[j];
      if (Lower(TrimBlanks(std::string_view(other).substr(0, other.find('=')))) == name) {
        return Status::Error("--criterion " + EscapeText(name) + " is given twice (" +
                             EscapeText(other) + ", " + EscapeText(text) + ")");
      }
    }
    if (Status st = ApplyCriterion(text, s); !st.ok()) return st;
  }
  if (flags.universe) {
    StatusOr<UniverseRequest> universe = ParseUniverse(*flags.universe, s.universe);
    if (!universe.ok()) return universe.status();
    s.universe = *universe;
  }
  settings = s;
  return {};
}

StatusOr<ScreeningSettings> ResolveSettings(const std::filesystem::path& workdir,
                                            const SettingsFlags& flags) {
  const std::filesystem::path own = workdir / formats::kSettingsFile;
  ScreeningSettings settings;
  if (flags.screen) {
    auto named = ReadNamedScreen(workdir, *flags.screen);
    if (!named.ok())
      return Status::Error("--screen " + *flags.screen + ": " + named.status().message());
    settings = *named;
  } else if (flags.settings_file || std::filesystem::exists(own)) {
    auto restored =
        RestoreSettings(flags.settings_file ? std::filesystem::path(*flags.settings_file) : own);
    if (!restored.ok()) {
      // The messages start with the file's name; say which file it is and who named it.
      return restored.status().WithMessage(std::string(flags.settings_file ? "--settings: " : "") +
                                           "settings file " + restored.status().message());
    }
    settings = *restored;
  }
  if (Status st = ApplySettingsFlags(flags, settings); !st.ok()) return st;
  return settings;
}

StatusOr<MarketAndSettings> OpenMarketAndSettings(const std::filesystem::path& workdir,
                                                  const SettingsFlags& flags) {
  auto market = OpenMarketSayingWaits(workdir);
  if (!market.ok()) return market.status();
  auto settings = ResolveSettings(workdir, flags);
  if (!settings.ok()) return settings.status();
  return MarketAndSettings{std::move(*market), std::move(*settings)};
}

std::string UniverseDescription(const UniverseRequest& universe) {
  // The my-fund number comes from the settings file.
  return std::string(UniverseCaption(universe.choice)) + " (" + EscapeText(UniverseName(universe)) +
         ")";
}

std::string CriterionName(Criterion criterion) { return std::string(TextOf(criterion).name); }

std::string TickedCaptions(const CriteriaSwitches& switches) {
  std::string text;
  for (int k = 0; k < kCriterionCount; ++k) {
    if (!switches.ticked[k]) continue;
    text += (text.empty() ? "" : ", ") + std::string(CriterionCaption(static_cast<Criterion>(k)));
  }
  return text;
}

std::vector<std::string> TickWarningTexts(const CriteriaSwitches& switches, std::string_view when) {
  const TickWarnings warnings = WarningsOf(switches);
  std::vector<std::string> texts;
  if (warnings.no_criterion) {
    texts.push_back("no criterion is ticked: every stock with enough history passes" +
                    std::string(when));
  }
  if (warnings.band_without_test) {
    texts.push_back(std::string(CriterionCaption(Criterion::kBandBearish)) +
                    " is ticked without either of its tests (" +
                    std::string(TextOf(BandTest::kFellBelowOneSigma).caption) + ", " +
                    std::string(TextOf(BandTest::kBetweenOneSigmaAndMiddle).caption) +
                    "): it lets every stock pass" + std::string(when) + "; tick --criterion " +
                    std::string(TextOf(BandTest::kFellBelowOneSigma).name) + " or " +
                    std::string(TextOf(BandTest::kBetweenOneSigmaAndMiddle).name));
  }
  return texts;
}

std::vector<std::string> UniverseWords() {
  std::vector<std::string> words(kUniverseNames.begin(), kUniverseNames.end());
  words.push_back(kTokyoAlias);
  words.push_back("myfund:");
  for (int k = 0; k < kUniverseChoices; ++k) words.push_back(std::to_string(k));
  return words;
}

std::vector<std::string> CriterionWords(bool with_all) {
  std::vector<std::string> words;
  for (const CriterionFlag& flag : CriterionFlags()) words.emplace_back(flag.name);
  if (with_all) words.push_back("all");
  return words;
}

}  // namespace korvane::cli
