#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/universe_builder.h"

namespace korvane {

// The ten criteria of a screening, numbered as the window lists them. The trading index is tested
// on the weekly series; the other nine on the daily series, in kDailyCriteriaOrder.
enum class Criterion {
  kTradingIndex = 0,    // the trading index within a range
  kPriceCross = 1,      // the close crosses its moving average
  kGoldenCross = 2,     // a short average crosses a long one upwards
  kDeadCross = 3,       // ... downwards
  kVolumeIncrease = 4,  // volume at least a multiple of the mean before it
  kBandBearish = 5,     // a bearish bar at the +1 sigma Bollinger band
  kBandUpperZone = 6,   // the close between the +2 and +3 sigma bands, middle line rising
  kTovin = 7,           // the Tovin line within a range
  kYearHigh = 8,        // the close above every high of the past year
  kDipCheck = 9,        // stochastics within a range and crossing the slow line
};
inline constexpr int kCriterionCount = 10;

// The order in which a stock's daily criteria are tested; the first that fails ends the tests.
inline constexpr std::array<Criterion, 9> kDailyCriteriaOrder = {
    Criterion::kPriceCross,     Criterion::kGoldenCross,   Criterion::kDeadCross,
    Criterion::kVolumeIncrease, Criterion::kBandUpperZone, Criterion::kTovin,
    Criterion::kYearHigh,       Criterion::kDipCheck,      Criterion::kBandBearish};

// The names the command line gives the universe choices, which its JSON outputs (and the
// window's exports of them) also write: "prime" (choice 2); a criterion's is its text's name
// (criterion_texts.h).
inline constexpr const auto& kUniverseNames = kUniverseShortNames;
// The name of a universe request: its choice's name, with ":" and the list number for a my-fund
// list ("myfund:3"); the choice's number outside 0..14.
std::string UniverseName(const UniverseRequest& universe);

enum class CrossDirection { kUpward = 0, kDownward = 1 };

// The numbers typed for the criteria, in the order the window shows their boxes.
enum class Parameter {
  kTradingIndexLow = 0,
  kTradingIndexHigh,
  kPriceCrossPeriod,
  kGoldenCrossShort,
  kGoldenCrossLong,
  kVolumePeriod,  // also the period of the volume-ratio column of the results
  kVolumeMultiple,
  kTovinLow,
  kTovinHigh,
  kDeadCrossShort,
  kDeadCrossLong,
  kDipRangePeriod,     // bars of the high-low range
  kDipPercentDPeriod,  // bars summed into %D
  kDipSlowPeriod,      // values of %D averaged into the slow line
  kDipLow,
  kDipHigh,
};
inline constexpr int kParameterCount = 16;

// Where a parameter is typed: its criterion and its place (1, 2, ...) among that criterion's boxes.
// `period` marks a whole number of bars from 1 to 300.
struct ParameterPlace {
  Criterion criterion;
  int position;
  bool period;
};
ParameterPlace PlaceOf(Parameter parameter);

// The parameters typed for a criterion, in the order of its boxes; none for a criterion without.
std::vector<Parameter> ParametersOf(Criterion criterion);

// How a person finds a parameter: "\"出来高増加\" box 1".
std::string ParameterName(Parameter parameter);

// The parameter texts as typed (UTF-8), indexed by Parameter.
class ParameterTexts {
 public:
  ParameterTexts();  // the window's start-up texts
  const std::string& operator[](Parameter p) const { return texts_[static_cast<int>(p)]; }
  std::string& operator[](Parameter p) { return texts_[static_cast<int>(p)]; }
  bool operator==(const ParameterTexts&) const = default;

 private:
  std::array<std::string, kParameterCount> texts_;
};

// Which criteria are ticked and which options are chosen: what the criteria read at every
// evaluation.
struct CriteriaSwitches {
  std::array<bool, kCriterionCount> ticked{};
  CrossDirection price_cross = CrossDirection::kUpward;  // upwards: "上抜いた"
  // The two tests of the +1 sigma band criterion; it passes when either ticked test holds.
  bool band_fell_below_one_sigma = false;          // "＋１シグマを下抜けた"
  bool band_between_one_sigma_and_middle = false;  // "＋１シグマと中心線の間にある"
  CrossDirection dip_cross = CrossDirection::kUpward;  // upwards: "GC"

  bool Ticked(Criterion c) const { return ticked[static_cast<int>(c)]; }
  void Tick(Criterion c, bool on = true) { ticked[static_cast<int>(c)] = on; }
  bool operator==(const CriteriaSwitches&) const = default;
};

// Ticks that let stocks through without a test, which every front end warns about before or
// after a run: no criterion ticked (every stock with enough history passes), or the +1 sigma band
// criterion ticked without either of its tests (it passes every stock).
struct TickWarnings {
  bool no_criterion = false;
  bool band_without_test = false;

  bool any() const { return no_criterion || band_without_test; }
};
TickWarnings WarningsOf(const CriteriaSwitches& switches);

// Everything a screening is asked to do besides its date: the criteria, their parameter texts and
// the universe. The defaults are the window's start-up values.
struct ScreeningSettings {
  CriteriaSwitches switches;
  ParameterTexts parameters;
  UniverseRequest universe;

  bool operator==(const ScreeningSettings&) const = default;
};

}  // namespace korvane
