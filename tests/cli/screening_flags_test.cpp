// The universe and criterion flags of screen and explain: each form sets the settings items it
// names and leaves the others as the settings file had them; a flag that cannot be applied says
// which flag and what to write, and changes nothing.

#include "cli/screening_flags.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvane::cli {
namespace {

using P = Parameter;
using C = Criterion;

// Builds the SettingsFlags for one case: criteria holds --criterion values, no_criteria holds
// --no-criterion values and universe holds the --universe value. The last two default to empty, so
// a case fills in only what it tests.
SettingsFlags Flags(std::vector<std::string> criteria, std::vector<std::string> no_criteria = {},
                    std::optional<std::string> universe = std::nullopt) {
  SettingsFlags flags;
  flags.criteria = std::move(criteria);
  flags.no_criteria = std::move(no_criteria);
  flags.universe = std::move(universe);
  return flags;
}

// Settings as a settings file may hold them: every criterion ticked, every option away from the
// start-up values.
ScreeningSettings FromFile() {
  ScreeningSettings s;
  // Casts each index below kCriterionCount to Criterion and ticks it. A later unticking case can
  // then show that every criterion it does not name stays ticked.
  for (int k = 0; k < kCriterionCount; ++k) s.switches.Tick(static_cast<C>(k));
  s.switches.price_cross = CrossDirection::kDownward;
  s.switches.band_fell_below_one_sigma = true;
  s.switches.band_between_one_sigma_and_middle = true;
  s.switches.dip_cross = CrossDirection::kDownward;
  // The my-fund number "7" differs from the numbers the universe cases write. A case that still
  // expects "7" therefore shows that its flag left the stored number alone.
  s.universe = {kUniverseMyFund, "7"};
  return s;
}

// Each case applies its criteria to start-up settings and compares the result with start-up
// settings edited by expect. Whole-struct equality fails if a flag touches any item that expect
// does not.
TEST(SettingsFlags, EachFormSetsItsItemsOnly) {
  const struct {
    std::vector<std::string> criteria;
    std::function<void(ScreeningSettings&)> expect;  // turns the start-up values into the result
  } cases[] = {
      {{"trading-index=10..40"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kTradingIndex);
         s.parameters[P::kTradingIndexLow] = "10";
         s.parameters[P::kTradingIndexHigh] = "40";
       }},
      {{"trading-index"}, [](ScreeningSettings& s) { s.switches.Tick(C::kTradingIndex); }},
      {{"trading-index=-5.5..0.5"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kTradingIndex);
         s.parameters[P::kTradingIndexLow] = "-5.5";
         s.parameters[P::kTradingIndexHigh] = "0.5";
       }},
      {{"price-cross=25:down"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kPriceCross);
         s.parameters[P::kPriceCrossPeriod] = "25";
         // The period comes before the direction here, and the empty period in the next case keeps
         // the start-up period. The mixed-case "Price-Cross=UP:13" case puts the direction first
         // and accepts any letter case. UP leaves the direction at its start-up value.
         s.switches.price_cross = CrossDirection::kDownward;
       }},
      {{"price-cross=:down"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kPriceCross);
         s.switches.price_cross = CrossDirection::kDownward;
       }},
      {{"Price-Cross=UP:13"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kPriceCross);
         s.parameters[P::kPriceCrossPeriod] = "13";
       }},
      {{"golden-cross=13,26"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kGoldenCross);
         s.parameters[P::kGoldenCrossShort] = "13";
         s.parameters[P::kGoldenCrossLong] = "26";
       }},
      {{"dead-cross=5,75"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kDeadCross);
         s.parameters[P::kDeadCrossShort] = "5";
         s.parameters[P::kDeadCrossLong] = "75";
       }},
      {{"volume=10x2.5"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kVolumeIncrease);
         s.parameters[P::kVolumePeriod] = "10";
         s.parameters[P::kVolumeMultiple] = "2.5";
       }},
      {{"volume=x2"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kVolumeIncrease);
         // With the period before "x" omitted, only the multiple changes and the start-up period
         // stays.
         s.parameters[P::kVolumeMultiple] = "2";
       }},
      {{"bollinger-below-1sigma"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kBandBearish);
         s.switches.band_fell_below_one_sigma = true;
       }},
      {{"bollinger-between-1sigma-mid", "bollinger-below-1sigma"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kBandBearish);
         s.switches.band_fell_below_one_sigma = true;
         // The two Bollinger tests combine under the one kBandBearish criterion, and giving both
         // flags sets both options.
         s.switches.band_between_one_sigma_and_middle = true;
       }},
      {{"bollinger-2-3sigma"}, [](ScreeningSettings& s) { s.switches.Tick(C::kBandUpperZone); }},
      {{"tovin=0..15"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kTovin);
         // After "0..15", only kTovinHigh differs from the start-up values.
         s.parameters[P::kTovinHigh] = "15";
       }},
      {{"year-high"}, [](ScreeningSettings& s) { s.switches.Tick(C::kYearHigh); }},
      {{"dip-check=14,5,5:10..30:dc"},
       [](ScreeningSettings& s) {
         // The value reads as three periods, then a LOW..HIGH range, then the direction. "dc"
         // alone, in the next case, sets only the direction.
         s.switches.Tick(C::kDipCheck);
         s.parameters[P::kDipRangePeriod] = "14";
         s.parameters[P::kDipPercentDPeriod] = "5";
         s.parameters[P::kDipSlowPeriod] = "5";
         s.parameters[P::kDipLow] = "10";
         s.parameters[P::kDipHigh] = "30";
         s.switches.dip_cross = CrossDirection::kDownward;
       }},
      {{"dip-check=dc"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kDipCheck);
         s.switches.dip_cross = CrossDirection::kDownward;
       }},
      {{"trading-index=0..30", "volume=5x1.3", "year-high"},
       [](ScreeningSettings& s) {
         // None of 0..30, 5 and 1.3 change a parameter, so they match the start-up values and only
         // the three ticks differ.
         s.switches.Tick(C::kTradingIndex);
         s.switches.Tick(C::kVolumeIncrease);
         s.switches.Tick(C::kYearHigh);
       }},
  };
  for (const auto& c : cases) {
    ScreeningSettings got, expected;
    const Status applied = ApplySettingsFlags(Flags(c.criteria), got);
    // ASSERT stops at the first case that fails to apply, naming its first criterion and the
    // returned message.
    ASSERT_TRUE(applied.ok()) << c.criteria.front() << ": " << applied.message();
    c.expect(expected);
    EXPECT_EQ(got, expected) << c.criteria.front();
  }
}

// Each case starts from FromFile(), so an untick is visible against criteria and options that are
// all set. expect turns FromFile() into the result.
TEST(SettingsFlags, UntickingKeepsTheNumbersAndTheOtherCriteria) {
  const struct {
    std::vector<std::string> no_criteria;
    std::function<void(ScreeningSettings&)> expect;  // turns FromFile() into the result
  } cases[] = {
      {{"volume"}, [](ScreeningSettings& s) { s.switches.Tick(C::kVolumeIncrease, false); }},
      {{"year-high", "trading-index"},
       [](ScreeningSettings& s) {
         s.switches.Tick(C::kYearHigh, false);
         s.switches.Tick(C::kTradingIndex, false);
       }},
      {{"all"}, [](ScreeningSettings& s) { s.switches.ticked = {}; }},
      // One test of the +1 sigma criterion off; the other keeps it ticked.
      {{"bollinger-below-1sigma"},
       [](ScreeningSettings& s) { s.switches.band_fell_below_one_sigma = false; }},
      // Both tests off: the criterion would pass every stock, so it is unticked.
      {{"bollinger-below-1sigma", "bollinger-between-1sigma-mid"},
       [](ScreeningSettings& s) {
         s.switches.band_fell_below_one_sigma = false;
         s.switches.band_between_one_sigma_and_middle = false;
         // "bollinger-1sigma", in the next case, unticks kBandBearish and leaves both test options
         // true.
         s.switches.Tick(C::kBandBearish, false);
       }},
      {{"bollinger-1sigma"}, [](ScreeningSettings& s) { s.switches.Tick(C::kBandBearish, false); }},
  };
  for (const auto& c : cases) {
    ScreeningSettings got = FromFile(), expected = FromFile();
    // Only --no-criterion values are given, so ticking and the universe are left out.
    const Status applied = ApplySettingsFlags(Flags({}, c.no_criteria), got);
    ASSERT_TRUE(applied.ok()) << c.no_criteria.front() << ": " << applied.message();
    c.expect(expected);
    EXPECT_EQ(got, expected) << c.no_criteria.front();
  }
  // Unticking comes first, so "all" and a criterion tick the one criterion alone.
  ScreeningSettings s = FromFile();
  // "all" unticks every criterion before "volume=5x2" is applied. Volume therefore ends up the
  // only ticked criterion, with its new multiple.
  ASSERT_TRUE(ApplySettingsFlags(Flags({"volume=5x2"}, {"all"}), s).ok());
  // The expected switches keep FromFile()'s directions and sigma options, so "all" clears the
  // ticks only.
  CriteriaSwitches only_volume = FromFile().switches;
  only_volume.ticked = {};
  only_volume.Tick(C::kVolumeIncrease);
  EXPECT_EQ(s.switches, only_volume);
  // A multiple of "2" rather than the start-up value shows that the criterion flag's numbers were
  // applied after the reset.
  EXPECT_EQ(s.parameters[P::kVolumeMultiple], "2");
}

// The cases show that names ignore case ("PRIME"), numbers 0 to 14 are accepted and surrounding
// spaces are trimmed (" 9 "). A my-fund number follows ":" after either "myfund" or 13. An empty
// number after ":" is stored as "". Every other choice keeps the stored "7".
TEST(SettingsFlags, UniverseByNameOrNumber) {
  const struct {
    const char* text;
    int choice;
    const char* my_fund;
  } cases[] = {
      {"all", 0, "7"},      {"tokyo", 1, "7"},    {"tse", 1, "7"},       {"PRIME", 2, "7"},
      {"standard", 3, "7"}, {"osaka", 4, "7"},    {"growth", 5, "7"},    {"osaka2", 6, "7"},
      {"nagoya", 7, "7"},   {"otc", 8, "7"},      {"nikkei225", 9, "7"}, {"jpx400", 10, "7"},
      {"margin", 11, "7"},  {"lending", 12, "7"}, {"myfund", 13, "7"},   {"myfund:3", 13, "3"},
      {"13:12", 13, "12"},  {"myfund:", 13, ""},  {"hidden", 14, "7"},   {"0", 0, "7"},
      {"14", 14, "7"},      {" 9 ", 9, "7"},
  };
  for (const auto& c : cases) {
    ScreeningSettings s = FromFile();
    const Status applied = ApplySettingsFlags(Flags({}, {}, c.text), s);
    ASSERT_TRUE(applied.ok()) << c.text << ": " << applied.message();
    EXPECT_EQ(s.universe, (UniverseRequest{c.choice, c.my_fund})) << c.text;
    // A --universe flag leaves every criterion switch as the settings file had it.
    EXPECT_EQ(s.switches, FromFile().switches) << c.text;
  }
  // UniverseDescription pairs a display caption with the flag form in parentheses. The myfund
  // choice carries its number, as in myfund:3.
  EXPECT_EQ(UniverseDescription({2, ""}), "東証プライム (prime)");
  EXPECT_EQ(UniverseDescription({13, "3"}), "マイファンド(1～100) (myfund:3)");
}

// The names the JSON outputs write for the universe and the criteria are the flags' own: each
// reads back as the choice or ticks the criterion it names.
TEST(SettingsFlags, NamesReadBackAsTheirFlags) {
  // Every choice index below kUniverseChoices must round-trip through UniverseName. Only myfund is
  // given a number, "4", to check that the number survives too.
  for (int k = 0; k < kUniverseChoices; ++k) {
    const UniverseRequest universe{k, k == kUniverseMyFund ? "4" : ""};
    ScreeningSettings s;
    ASSERT_TRUE(ApplySettingsFlags(Flags({}, {}, UniverseName(universe)), s).ok()) << k;
    EXPECT_EQ(s.universe, universe) << UniverseName(universe);
  }
  for (int k = 0; k < kCriterionCount; ++k) {
    const auto criterion = static_cast<C>(k);
    ScreeningSettings s;
    // "all" clears the ticks first, so the bare CriterionName alone must tick exactly its own
    // criterion. This also proves every name is accepted without a value.
    ASSERT_TRUE(ApplySettingsFlags(Flags({CriterionName(criterion)}, {"all"}), s).ok()) << k;
    for (int other = 0; other < kCriterionCount; ++other) {
      EXPECT_EQ(s.switches.ticked[other], other == k) << CriterionName(criterion);
    }
  }
}

// Each case starts from FromFile(), must fail, and must leave the settings equal to FromFile().
// The expected text is matched as a substring, so only its distinctive part is fixed. Examples:
// "301" is rejected as a period though 75 was accepted, "1,3" fails as a decimal, and "prime:3"
// fails because only myfund takes a number.
TEST(SettingsFlags, FlagsThatCannotBeAppliedNameTheFlagAndChangeNothing) {
  const struct {
    SettingsFlags flags;
    const char* message;
  } cases[] = {
      {Flags({"volum"}),
       "--criterion volum: not a criterion (did you mean \"volume\"?); the criteria are "
       "trading-index,"},
      {Flags({"trading-index=30"}), "\"30\" is not a range; write LOW..HIGH"},
      {Flags({"trading-index=a..30"}), "\"a\" is not a number"},
      {Flags({"trading-index=30..0"}), "the range 30..0 is empty"},
      {Flags({"tovin=0..1..2"}), "is not a range"},
      {Flags({"price-cross=0"}), "--criterion price-cross=0: \"0\" is not a period"},
      {Flags({"price-cross=2.5:up"}), "\"2.5\" is not a period"},
      {Flags({"price-cross=sideways"}), "\"sideways\" is not a period"},
      {Flags({"golden-cross=5"}), "write golden-cross=5,25"},
      {Flags({"dead-cross=5,301"}), "\"301\" is not a period"},
      {Flags({"volume=5"}), "write volume=NxM"},
      {Flags({"volume=5xx"}), "write volume=NxM"},
      {Flags({"volume=5x1,3"}), "\"1,3\" is not a number"},
      {Flags({"dip-check=9,3"}), "is none of R,D,S (three periods), LOW..HIGH, gc or dc"},
      {Flags({"year-high=1"}), "year-high takes no value"},
      {Flags({"bollinger-below-1sigma=1"}), "bollinger-below-1sigma takes no value"},
      {Flags({"volume="}), "no value after \"=\"; write volume[=NxM]"},
      {Flags({"volume=5x2", "volume=10x2"}), "--criterion volume is given twice"},
      {Flags({"volume"}, {"volume"}), "--criterion volume and --no-criterion volume contradict"},
      {Flags({}, {"volum"}), "--no-criterion volum: not a criterion"},
      {Flags({}, {"volume=5x2"}), "--no-criterion volume=5x2: not a criterion"},
      {Flags({}, {}, "tokio"),
       "--universe tokio: not a universe (did you mean \"tokyo\"?); the choices are all (0),"},
      {Flags({}, {}, "15"), "not a universe"},
      {Flags({}, {}, "myfund:x"), "the my-fund number is written in digits"},
      {Flags({}, {}, "prime:3"), "not a universe"},
      // A good flag before a bad one is not applied either.
      {Flags({"year-high", "tovin=x..1"}), "\"x\" is not a number"},
  };
  for (const auto& c : cases) {
    ScreeningSettings s = FromFile();
    const Status applied = ApplySettingsFlags(c.flags, s);
    ASSERT_FALSE(applied.ok()) << c.message;
    // A missing substring reports the whole message, so the actual wording can be compared with
    // the expected fragment.
    EXPECT_NE(applied.message().find(c.message), std::string::npos) << applied.message();
    // Whole-struct equality also covers the last case, where "year-high" comes before the bad
    // tovin range. The valid flag must not be applied when a later one fails.
    EXPECT_EQ(s, FromFile()) << c.message;
  }
}

// TickedCaptions yields "" when nothing is ticked. Otherwise it lists captions in a fixed order,
// joined by ", ". Here volume is ticked before trading index, yet trading index's caption comes
// first.
TEST(SettingsFlags, TickedCaptionsInTheWindowsOrder) {
  CriteriaSwitches switches;
  EXPECT_EQ(TickedCaptions(switches), "");
  switches.Tick(C::kVolumeIncrease);
  switches.Tick(C::kTradingIndex);
  EXPECT_EQ(TickedCaptions(switches), "売買指数, 出来高増加");
}

}  // namespace
}  // namespace korvane::cli
