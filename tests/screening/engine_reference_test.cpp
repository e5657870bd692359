// The product's engine, which computes only the bars a run reads, against the plain reference over
// whole series: the criteria on random series, and whole runs over a generated market whose
// results files must match byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "data/formats.h"
#include "data/market.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"
#include "reference/screening.h"
#include "samplemarket/sample_market.h"
#include "screening/criteria.h"
#include "screening/screening_run.h"
#include "tests/support/generated_market.h"
#include "tests/support/random_series.h"
#include "tests/support/series_file.h"
#include "tests/support/settings_cases.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::RandomSeries;

CriteriaParams DesignParams() { return *ConvertCriteriaParams(ScreeningSettings{}); }

TEST(EngineAgainstReference, Criteria) {
  RandomSeries random(31);
  for (int draw = 0; draw < 30000; ++draw) {
    const PriceSeries s = random.Next();
    // Screening bars where the run takes them (52 bars after the first) and anywhere else.
    const int t = random.Chance(0.7) ? std::min(kBarCount, s.first_bar() + 52 + random.Int(0, 248))
                                     : random.Int(-1, 302);
    CriteriaParams p = DesignParams();
    if (random.Chance(0.5)) {
      for (float* period :
           {&p.price_cross_period, &p.golden_cross.short_period, &p.golden_cross.long_period,
            &p.volume.period, &p.dead_cross.short_period, &p.dead_cross.long_period,
            &p.dip.range_period, &p.dip.percent_d_period, &p.dip.slow_period}) {
        if (random.Chance(0.4)) *period = random.Period();
      }
    }
    // Wide bounds now and then, so that later criteria are reached and pass.
    if (random.Chance(0.5)) p.volume.multiple = static_cast<float>(random.Int(0, 30)) / 10;
    if (random.Chance(0.5)) p.tovin = {static_cast<float>(random.Int(-10, 60)), 100};
    if (random.Chance(0.5)) p.dip.percent_d = {static_cast<float>(random.Int(-10, 50)), 100};
    CriteriaSwitches sw;
    const double ticked = random.Chance(0.3) ? 0.9 : 0.3;
    for (bool& box : sw.ticked) box = random.Chance(ticked);
    // The price cross alone rejects most stocks; leave it off often so that the others run.
    if (random.Chance(0.6)) sw.Tick(Criterion::kPriceCross, false);
    sw.band_fell_below_one_sigma = random.Chance(0.5);
    sw.band_between_one_sigma_and_middle = random.Chance(0.5);
    sw.price_cross = static_cast<CrossDirection>(random.Int(0, 1));
    sw.dip_cross = static_cast<CrossDirection>(random.Int(0, 1));
    const float year_start = static_cast<float>(random.Int(-1, 302));
    ASSERT_EQ(EvaluateCriteria(s, t, p, year_start, sw),
              reference::EvaluateCriteria(s, t, p, year_start, sw))
        << "draw " << draw << " t " << t << " LastBar " << s.LastBar << " FirstBar " << s.FirstBar;
  }
}

using testing::NamedSettings;

std::vector<NamedSettings> SettingsToCompare() {
  ScreeningSettings base;
  base.universe.choice = kUniverseAllStocks;
  std::vector<NamedSettings> all;
  all.push_back({"defaults", base});
  ScreeningSettings every = testing::WithEveryCriterion(base);
  all.push_back({"every criterion", every});
  every.parameters[static_cast<Parameter>(1)] = "100";
  all.push_back({"every criterion, any index", every});
  for (int n = 0; n <= 9; ++n) {
    ScreeningSettings alone = base;
    alone.switches.Tick(static_cast<Criterion>(n));
    alone.parameters[static_cast<Parameter>(1)] = "60";
    alone.parameters[static_cast<Parameter>(6)] = "0.8";   // volume increase
    alone.parameters[static_cast<Parameter>(8)] = "90";    // Tovin line 0 to 90
    alone.parameters[static_cast<Parameter>(15)] = "100";  // %D 0 to 100
    all.push_back({"criterion " + std::to_string(n) + " alone", alone});
    if (n == 1) {
      alone.switches.price_cross = CrossDirection::kDownward;
      all.push_back({"criterion 1 downwards", alone});
    }
    if (n == 9) {
      alone.switches.dip_cross = CrossDirection::kDownward;
      all.push_back({"criterion 9 dead cross", alone});
    }
    if (n == 5) {
      for (const auto& boll : {std::array<int, 2>{1, 0}, {0, 1}, {1, 1}}) {
        alone.switches.band_fell_below_one_sigma = boll[0] == 1;
        alone.switches.band_between_one_sigma_and_middle = boll[1] == 1;
        all.push_back(
            {"criterion 5 with band tests " + std::to_string(boll[0]) + std::to_string(boll[1]),
             alone});
      }
    }
  }
  // Odd periods: the shortest, the longest, and pairs the wrong way round.
  const std::vector<std::vector<std::pair<int, std::string>>> periods = {
      {{2, "1"}, {3, "1"}, {4, "300"}, {9, "300"}, {10, "1"}, {5, "1"}},
      {{2, "2"}, {3, "299"}, {4, "2"}, {9, "2"}, {10, "299"}, {5, "299"}},
      {{2, "300"}, {3, "300"}, {4, "299"}, {5, "300"}, {11, "1"}, {12, "1"}, {13, "1"}},
      {{2, "299"}, {11, "150"}, {12, "149"}, {13, "299"}, {5, "2"}},
      {{11, "299"}, {12, "1"}, {13, "300"}, {5, "150"}}};
  for (size_t k = 0; k < periods.size(); ++k) {
    for (const bool ticked : {false, true}) {
      ScreeningSettings odd = base;
      for (const auto& [box, text] : periods[k]) odd.parameters[static_cast<Parameter>(box)] = text;
      if (ticked) {
        for (int n : {2, 3, 4, 9})
          odd.switches.Tick(static_cast<Criterion>(n));  // one at a time would fail at the first
        odd.parameters[static_cast<Parameter>(6)] = "0";
        odd.parameters[static_cast<Parameter>(15)] = "100";
      }
      all.push_back({"odd periods " + std::to_string(k) + (ticked ? " ticked" : ""), odd});
      if (ticked) {
        for (int n : {2, 3, 9}) {
          ScreeningSettings alone = odd;
          alone.switches.ticked = {};
          alone.switches.Tick(static_cast<Criterion>(n));
          all.push_back(
              {"odd periods " + std::to_string(k) + " criterion " + std::to_string(n), alone});
        }
      }
    }
  }
  return all;
}

std::string RunOnce(const testing::GeneratedMarket& generated, const ScreeningSettings& settings,
                    int screen_bar, bool reference, ScreeningOutcome* outcome) {
  auto market = OpenMarket(generated.workdir());
  EXPECT_TRUE(market.ok());
  if (!market.ok()) return "";
  ScreeningSetup setup;
  setup.market = &*market;
  setup.screen_bar = screen_bar;
  setup.engine = reference ? &reference::Engine() : nullptr;
  auto result = RunScreening(setup, FixedScreeningInputs(settings), ScreeningCallbacks{});
  EXPECT_TRUE(result.ok()) << result.status().message();
  if (!result.ok()) return "";
  *outcome = *result;
  return testing::ReadFile(generated.workdir() / formats::kResultsFile);
}

TEST(EngineAgainstReference, WholeRunsWriteTheSameResultsFile) {
  const testing::GeneratedMarket market;
  size_t rows = 0, carried = 0;
  for (const int screen_bar : {300, 291, 150, 53}) {
    for (const NamedSettings& named : SettingsToCompare()) {
      SCOPED_TRACE(named.name + ", screening bar " + std::to_string(screen_bar));
      ScreeningOutcome engine, plain;
      const std::string engine_file = RunOnce(market, named.settings, screen_bar, false, &engine);
      const std::string plain_file = RunOnce(market, named.settings, screen_bar, true, &plain);
      ASSERT_FALSE(plain_file.empty());
      ASSERT_EQ(engine_file, plain_file);
      ASSERT_EQ(engine.rows.size(), plain.rows.size());
      rows += engine.rows.size();
      for (const ResultRow& row : engine.rows) {
        if (std::count(market.carried().begin(), market.carried().end(), row.code)) ++carried;
      }
    }
  }
  // The comparison means something only when rows were written, those of stocks that show values
  // carried over among them.
  EXPECT_GT(rows, 1000u);
  EXPECT_GT(carried, 10u);
}

}  // namespace
}  // namespace korvane
