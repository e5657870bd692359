#include "samplemarket/sample_market.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"
#include "marketfiles/series_bars.h"
#include "marketfiles/stock_files.h"

namespace korvane {
namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers. Only integer arithmetic and the basic floating-point operations are used, so a
// seed gives the same numbers with every compiler and library (no std:: distributions, whose
// output is not fixed, and no exp or log, whose last bit may differ between libraries).

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// xoshiro256**, seeded through splitmix64 from the seed and a stream number (a stock's code), so
// each stock draws its own numbers whatever else the market holds.
class Rng {
 public:
  Rng(uint64_t seed, uint64_t stream) {
    uint64_t s = seed ^ (stream * 0xD1B54A32D192ED03ull);
    for (uint64_t& word : state_) word = SplitMix64(s);
    normal_scale_ = 1.0 / std::sqrt((65536.0 * 65536.0 - 1.0) / 3.0);
  }

  uint64_t Next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // Uniform in 0 .. n - 1 (n > 0).
  int Below(int n) { return static_cast<int>(((Next() >> 32) * static_cast<uint64_t>(n)) >> 32); }
  bool Chance(double p) { return Uniform() < p; }
  // Bell-shaped with mean 0 and standard deviation 1: the sum of four 16-bit uniforms, centred and
  // scaled. Its tails end at +-3.46; the price paths add rare jumps for fatter ones.
  double Normal() {
    const uint64_t x = Next();
    const double sum = static_cast<double>(x & 0xFFFF) + static_cast<double>((x >> 16) & 0xFFFF) +
                       static_cast<double>((x >> 32) & 0xFFFF) + static_cast<double>(x >> 48);
    return (sum - 131070.0) * normal_scale_;
  }

  template <class T>
  void Shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i) {
      std::swap(items[i - 1], items[static_cast<size_t>(Below(static_cast<int>(i)))]);
    }
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::array<uint64_t, 4> state_{};
  double normal_scale_ = 0;
};

// 2 to the power x from basic operations only (a series for the fraction, then an exact scaling),
// so that it gives the same bits everywhere.
double Exp2(double x) {
  const double whole = std::floor(x);
  const double y = (x - whole) * 0.6931471805599453;  // the fraction times ln 2
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 20; ++k) {
    term = term * y / k;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(whole));
}

// ---------------------------------------------------------------------------------------------
// Dates: day numbers counted from 1970-01-01 (marketfiles/calendar_dates.h).

int NthMonday(int year, int month, int n) {
  const int first = DaysFromCivil(year, month, 1);
  return first + (8 - Weekday(first)) % 7 + 7 * (n - 1);
}

// The days on which the exchange is closed besides weekends: the national holidays with their
// substitute and in-between days, and the year-end closure from 31 December to 3 January. Obon is
// not a holiday.
std::set<int> MarketHolidays(int first_year, int last_year) {
  std::set<int> closed;
  for (int y = first_year; y <= last_year; ++y) {
    std::set<int> national;
    auto add = [&](int month, int day) { national.insert(DaysFromCivil(y, month, day)); };
    const int k = y - 1980;  // equinox days: the usual approximation for 1980 to 2099
    add(1, 1);
    national.insert(NthMonday(y, 1, 2));
    add(2, 11);
    if (y >= 2020) add(2, 23);
    add(3, static_cast<int>(20.8431 + 0.242194 * k) - k / 4);
    add(4, 29);
    add(5, 3);
    add(5, 4);
    add(5, 5);
    if (y == 2020) {
      add(7, 23);
      add(7, 24);
      add(8, 10);
    } else if (y == 2021) {
      add(7, 22);
      add(7, 23);
      add(8, 8);
    } else {
      national.insert(NthMonday(y, 7, 3));
      if (y >= 2016) add(8, 11);
      national.insert(NthMonday(y, 10, 2));
    }
    national.insert(NthMonday(y, 9, 3));
    add(9, static_cast<int>(23.2488 + 0.242194 * k) - k / 4);
    add(11, 3);
    add(11, 23);
    if (y <= 2018) add(12, 23);
    if (y == 2019) {
      add(4, 30);
      add(5, 1);
      add(5, 2);
      add(10, 22);
    }
    std::set<int> extra;
    for (int day : national) {
      // A day between two holidays is a holiday; a holiday on a Sunday moves to the next free day.
      if (national.count(day + 2) && !national.count(day + 1) && Weekday(day + 1) != 0) {
        extra.insert(day + 1);
      }
      if (Weekday(day) == 0) {
        int next = day + 1;
        while (national.count(next)) ++next;
        extra.insert(next);
      }
    }
    closed.insert(national.begin(), national.end());
    closed.insert(extra.begin(), extra.end());
    closed.insert(DaysFromCivil(y, 1, 2));
    closed.insert(DaysFromCivil(y, 1, 3));
    closed.insert(DaysFromCivil(y, 12, 31));
  }
  return closed;
}

// The trading days from January 2002 to the fixed last day, and the 300 bars of each period.
// Weekly bars are dated by the Saturday that ends their week, monthly bars by the last calendar day
// of their month, so every trading day lies before the date of its own weekly bar and after the
// date of the one before.
struct MarketCalendar {
  std::vector<int> days;
  std::vector<PeriodBar> daily, weekly, monthly;

  int DayOfDailyBar(int bar) const { return daily[static_cast<size_t>(bar - 1)].first; }
};

constexpr int kFirstYear = 2002;
constexpr CivilDate kLastDay{2026, 12, 11};  // a Friday

// The bar (1..300) of `bars` that holds trading day `day`, 0 when none does.
int BarOfDay(const std::vector<PeriodBar>& bars, int day) {
  for (size_t i = 0; i < bars.size(); ++i) {
    if (bars[i].first <= day && day <= bars[i].last) return static_cast<int>(i) + 1;
  }
  return 0;
}

MarketCalendar BuildCalendar() {
  MarketCalendar cal;
  const std::set<int> closed = MarketHolidays(kFirstYear, kLastDay.year);
  const int end = DaysFromCivil(kLastDay.year, kLastDay.month, kLastDay.day);
  for (int d = DaysFromCivil(kFirstYear, 1, 1); d <= end; ++d) {
    const int wd = Weekday(d);
    if (wd != 0 && wd != 6 && !closed.count(d)) cal.days.push_back(d);
  }
  const std::vector<PeriodBar> days = GroupTradingDays(cal.days, formats::kDaily);
  const std::vector<PeriodBar> weeks = GroupTradingDays(cal.days, formats::kWeekly);
  const std::vector<PeriodBar> months = GroupTradingDays(cal.days, formats::kMonthly);
  cal.daily.assign(days.end() - kBarCount, days.end());
  cal.weekly.assign(weeks.end() - kBarCount, weeks.end());
  cal.monthly.assign(months.end() - kBarCount, months.end());
  return cal;
}

// ---------------------------------------------------------------------------------------------
// Stock names: 16 bytes of CP932, filled up with blanks and never cut inside a character.

constexpr std::string_view kKanjiPrefixes[] = {
    "日本",   "東京", "大阪", "名古屋", "北海道", "東洋",   "中央", "三和",   "富士", "昭和",
    "大和",   "関西", "九州", "東北",   "北陸",   "山陽",   "第一", "新日本", "日東", "太平洋",
    "共栄",   "協和", "明和", "大同",   "東邦",   "千代田", "横浜", "神戸",   "京都", "信越",
    "常磐",   "四国", "中国", "旭",     "朝日",   "高砂",   "岡谷", "長野",   "静岡", "福岡",
    "瀬戸内", "湘南", "丸善", "日之出", "武蔵野", "相模",   "明星", "白鳥",   "黒潮", "桜島"};
constexpr std::string_view kKanaPrefixes[] = {
    "サクラ",   "ミライ",     "アサヒ",   "ヤマト",   "サンワ",     "コスモ",
    "ニッコー", "フジ",       "トーワ",   "アルファ", "ユニオン",   "グローバル",
    "ネクスト", "クリエイト", "エコ",     "テクノ",   "メディア",   "ライフ",
    "ソニック", "アイ",       "オリオン", "ペガサス", "ヴィーナス", "リバティ"};
constexpr std::string_view kLatinPrefixes[] = {"ＮＥＸＴ", "ＪＰ",   "ＡＩ", "ＧＬＸ",
                                               "ＶＥＲ",   "ＱＵＯ", "ZRX",  "QTS",
                                               "VLM",      "KRV",    "AXL",  "MJT"};
constexpr std::string_view kHalfWidthPrefixes[] = {"ｱｲｴｲ", "ｺｰﾜ", "ﾆｯｾｲ", "ﾐﾂﾜ", "ﾄｰｶｲ", "ｻﾝﾖｰ"};
constexpr std::string_view kTrailers[] = {"ＨＤ", "ホールディングス", "グループ", "本社"};

std::vector<std::string_view> SectorWords(int code) {
  const int sector = code / 100;
  if (sector <= 13) return {"水産", "農林", "ファーム", "漁業"};
  if (sector <= 19) return {"建設", "工務店", "住建", "組", "建工", "ハウス", "土木"};
  if (sector <= 29) return {"食品", "製菓", "製粉", "乳業", "酒造", "フーズ", "製糖", "ミート"};
  if (sector <= 39) return {"紡績", "繊維", "製紙", "情報", "システム", "ネット", "サービス"};
  if (sector <= 49) return {"化学", "製薬", "化成", "ソフト", "工業", "ファーマ", "テック"};
  if (sector <= 59) return {"石油", "ゴム", "硝子", "鉄鋼", "金属", "製鋼", "窯業"};
  if (sector <= 69) return {"機械", "電機", "精機", "電子", "製作所", "重工", "電工"};
  if (sector <= 79) return {"自動車", "工業", "光学", "精密", "産業", "車体"};
  if (sector <= 89) return {"商事", "物産", "銀行", "証券", "不動産", "興産", "リース"};
  return {"運輸", "海運", "倉庫", "電力", "ガス", "通信", "鉄道", "サービス", "陸運"};
}

// The 16 name bytes of a UTF-8 name.
std::string NameText(std::string_view utf8) {
  const auto bytes = StockNameBytes(utf8);
  return std::string(bytes.data(), bytes.size());
}

template <class T, size_t N>
std::string_view Pick(Rng& rng, const T (&items)[N]) {
  return items[static_cast<size_t>(rng.Below(static_cast<int>(N)))];
}

std::string MakeName(Rng& rng, int code) {
  std::string name;
  const double kind = rng.Uniform();
  if (kind < 0.55) {
    name = Pick(rng, kKanjiPrefixes);
  } else if (kind < 0.80) {
    name = Pick(rng, kKanaPrefixes);
  } else if (kind < 0.93) {
    name = Pick(rng, kLatinPrefixes);
  } else {
    name = Pick(rng, kHalfWidthPrefixes);
  }
  const auto words = SectorWords(code);
  name += words[static_cast<size_t>(rng.Below(static_cast<int>(words.size())))];
  if (rng.Chance(0.12)) name += Pick(rng, kTrailers);
  return name;
}

// ---------------------------------------------------------------------------------------------
// The plan of the market: which codes, which segment, what each path looks like, and the planted
// cases.

enum class Segment { kPrime, kStandard, kGrowth, kOther, kIndex };

enum class TickTable { kNormal, kFine, kIndex };

struct Split {
  int day = 0;  // trading day whose bar carries the split
  int16_t pct = 0;
};

struct SeriesPlan {
  int code = 0;
  std::string name;  // 16 CP932 bytes
  Segment segment = Segment::kOther;
  TickTable ticks = TickTable::kNormal;
  double end_price = 1000;  // last close the path is scaled to (before rounding)
  double sigma = 0.02;      // daily volatility of the stock's own moves
  double beta = 1.0;        // share of the market's move
  double base_volume = 1e5;
  double lot = 100;                            // volumes are whole lots
  int listed_day = 0;                          // first trading day
  int end_day = 0;                             // one past the last trading day
  std::vector<Split> splits;                   // ascending days, at most one per monthly bar
  std::vector<std::pair<int, int>> suspended;  // runs of days without a record
  std::vector<int> zero_volume_days;           // a price but no trade
  std::vector<std::pair<int, double>> volume_fractions;  // day, fraction added to the volume
  int trend_from_day = -1;  // from this day on the drift is `trend_drift`
  double trend_drift = 0;
  double trend_sigma = 1.0;
  bool weekly_file = true;
};

struct Plan {
  MarketCalendar cal;
  std::vector<SeriesPlan> series;  // indices first, then stocks, ascending codes
  std::vector<int> empty_slot_codes;
  std::vector<std::pair<std::string, std::vector<int>>> tables;
  std::vector<std::pair<std::string, std::vector<int>>> my_funds;
  std::vector<std::string> manifest;
  int stocks = 0, indices = 0;
};

constexpr std::string_view kManifestTitle = "# Korvane sample market.";

constexpr int kFirstStockCode = static_cast<int>(formats::kFirstStockCode);
constexpr int kLastStockCode = 9997;

struct MarketIndex {
  int code;
  std::string_view name;
  double end_price, beta, sigma, base_volume;
};

constexpr MarketIndex kIndices[] = {
    {1001, "日経平均", 49500, 1.0, 0.0, 1.2e6},
    {1002, "ＴＯＰＩＸ", 3350, 0.9, 0.002, 1.6e6},
    {1003, "グロース２５０", 720, 1.2, 0.006, 2.0e5},
    {1004, "ＪＰＸ日経４００", 30100, 0.95, 0.002, 9.0e5},
    {1005, "スタンダード指数", 1480, 0.7, 0.004, 4.0e5},
    {1101, "日経平均先物", 49480, 1.0, 0.001, 4.0e4},
    {1102, "ＴＯＰＩＸ先物", 3348, 0.9, 0.002, 3.0e4},
    {1201, "ＮＹダウ", 47200, 0.4, 0.009, 3.0e5},
};

int Scaled(int stocks, int count_in_whole_market) {
  return (stocks * count_in_whole_market + 1950) / 3900;
}

std::string Range(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// The kinds of planted stocks, each given to one stock.
enum Planted {
  kSplit100,
  kSplit10,
  kSplit200,
  kSplitMinus50,
  kTwoSplits,
  kSuspended,
  kSuspendedWeek,
  kZeroVolume,
  kLateListing,
  kDelisted,
  kNoWeeklyFile,
  kFractionalVolume,
  kFineTick,
  kUptrend,
  kDowntrend,
  kPlantedCount
};
static_assert(kPlantedCount <= kSampleMinStocks);

// The codes of a market of n stocks, drawn from the whole range.
struct DrawnCodes {
  std::vector<int> stocks;       // n distinct codes, ascending
  std::vector<int> empty_slots;  // two codes no stock has, ascending, for the empty-slot cases
  int boundary = 0;              // a code at a thousand boundary, always among the stocks
};

DrawnCodes DrawCodes(Rng& rng, int n) {
  std::vector<int> candidates;
  for (int c = kFirstStockCode; c <= kLastStockCode; ++c) candidates.push_back(c);
  rng.Shuffle(candidates);
  DrawnCodes drawn;
  // A code at a thousand boundary is always there: its files lie in the folder and INDEX file of
  // the digit below (7000 in d/6 and record 1000 of INDEX6).
  drawn.boundary = 1000 * (2 + rng.Below(8));
  const auto at = std::find(candidates.begin(), candidates.end(), drawn.boundary);
  if (at - candidates.begin() >= n) std::iter_swap(at, candidates.begin() + rng.Below(n));
  drawn.stocks.assign(candidates.begin(), candidates.begin() + n);
  std::sort(drawn.stocks.begin(), drawn.stocks.end());
  drawn.empty_slots = {candidates[static_cast<size_t>(n)], candidates[static_cast<size_t>(n) + 1]};
  std::sort(drawn.empty_slots.begin(), drawn.empty_slots.end());
  return drawn;
}

// The segment of each of n stocks, in the proportions of the whole market: 1,650 Prime, 1,600
// Standard, 550 Growth and 100 listed elsewhere only, per 3,900; dealt at random.
std::vector<Segment> DealSegments(Rng& rng, int n) {
  std::vector<Segment> segments;
  segments.insert(segments.end(), static_cast<size_t>(Scaled(n, 1650)), Segment::kPrime);
  segments.insert(segments.end(), static_cast<size_t>(Scaled(n, 1600)), Segment::kStandard);
  segments.insert(segments.end(), static_cast<size_t>(Scaled(n, 550)), Segment::kGrowth);
  segments.resize(static_cast<size_t>(n), Segment::kOther);
  rng.Shuffle(segments);
  return segments;
}

// The stocks (indices into the codes) given the planted cases, by kind, chosen at random. They sit
// in Prime (the default universe) as far as it has room, the late listing in Growth: their
// segments are swapped with those of stocks that are not planted.
std::array<int, kPlantedCount> ChoosePlanted(Rng& rng, std::vector<Segment>& segments) {
  const size_t n = segments.size();
  std::vector<int> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  rng.Shuffle(order);
  std::array<int, kPlantedCount> planted{};
  std::vector<bool> is_planted(n, false);
  for (int k = 0; k < kPlantedCount; ++k) {
    planted[static_cast<size_t>(k)] = order[static_cast<size_t>(k)];
    is_planted[static_cast<size_t>(order[static_cast<size_t>(k)])] = true;
  }
  for (int k = 0; k < kPlantedCount; ++k) {
    const size_t i = static_cast<size_t>(planted[static_cast<size_t>(k)]);
    const Segment want = k == kLateListing ? Segment::kGrowth : Segment::kPrime;
    if (segments[i] == want) continue;
    for (size_t j = 0; j < n; ++j) {
      if (segments[j] == want && !is_planted[j]) {
        std::swap(segments[i], segments[j]);
        break;
      }
    }
  }
  return planted;
}

// A market index: every bar of every period.
SeriesPlan IndexPlan(const MarketIndex& index, int days) {
  SeriesPlan s;
  s.code = index.code;
  s.name = NameText(index.name);
  s.segment = Segment::kIndex;
  s.ticks = TickTable::kIndex;
  s.end_price = index.end_price;
  s.beta = index.beta;
  s.sigma = index.sigma;
  s.base_volume = index.base_volume;
  s.lot = 1000;
  s.end_day = days;
  return s;
}

// A stock's plan, drawn from numbers of its own, so it does not depend on the rest of the market:
// its name, price, volatility, volume and listing day and, for some stocks that are not planted,
// a split in their weekly or monthly history.
SeriesPlan StockPlan(uint64_t seed, int code, Segment segment, bool planted, int days) {
  SeriesPlan s;
  s.code = code;
  s.segment = segment;
  Rng stock_rng(seed, static_cast<uint64_t>(s.code) << 8);
  s.name = NameText(MakeName(stock_rng, s.code));
  // Today's price: about 1,600 yen in the middle of Prime, rarely below 100 or above 40,000.
  const double level = stock_rng.Normal();
  s.beta = stock_rng.Uniform(0.3, 1.4);
  const double u = stock_rng.Uniform();
  s.base_volume = 2000 + 3e6 * u * u * stock_rng.Uniform();
  double old_share = 0.9;  // share of stocks listed before the first calendar day
  switch (s.segment) {
    case Segment::kPrime:
      s.end_price = 100 * Exp2(4.0 + 1.3 * level);
      s.sigma = stock_rng.Uniform(0.011, 0.024);
      s.base_volume *= 1.5;
      if (stock_rng.Chance(0.08)) s.ticks = TickTable::kFine;
      old_share = 0.92;
      break;
    case Segment::kStandard:
      s.end_price = 100 * Exp2(3.4 + 1.2 * level);
      s.sigma = stock_rng.Uniform(0.01, 0.03);
      s.base_volume *= 0.4;
      old_share = 0.85;
      break;
    case Segment::kGrowth:
      s.end_price = 100 * Exp2(3.1 + 1.3 * level);
      s.sigma = stock_rng.Uniform(0.025, 0.05);
      old_share = 0.25;
      break;
    default:
      s.end_price = 100 * Exp2(3.1 + 1.0 * level);
      s.sigma = stock_rng.Uniform(0.01, 0.02);
      s.base_volume *= 0.1;
      break;
  }
  s.base_volume = std::max(s.base_volume, 10 * s.lot);
  s.listed_day = stock_rng.Chance(old_share) ? 0 : 1 + stock_rng.Below(days - 1);
  if (planted) s.listed_day = 0;
  s.end_day = days;
  if (!planted && stock_rng.Chance(0.03)) {
    constexpr int16_t kPcts[] = {100, 100, 100, 400, 200, 50};
    const int first = s.listed_day + 20;
    const int last = days - kBarCount - 20;  // before the daily window
    if (first < last) {
      s.splits.push_back(
          {first + stock_rng.Below(last - first), kPcts[static_cast<size_t>(stock_rng.Below(6))]});
    }
  }
  return s;
}

// The manifest's first lines: the options, the calendars and the special codes.
std::vector<std::string> ManifestHead(const Plan& plan, uint64_t seed, int boundary) {
  const MarketCalendar& cal = plan.cal;
  std::vector<std::string> m;
  m.push_back(std::string(kManifestTitle) +
              " Each line: what, then a code or a value, then details.");
  m.push_back("seed " + std::to_string(seed));
  m.push_back("stocks " + std::to_string(plan.stocks));
  m.push_back("indices " + std::to_string(plan.indices));
  m.push_back("data-directory data/");
  m.push_back("daily-dates " + std::to_string(cal.daily.front().date) + " " +
              std::to_string(cal.daily.back().date));
  m.push_back("weekly-dates " + std::to_string(cal.weekly.front().date) + " " +
              std::to_string(cal.weekly.back().date));
  m.push_back("monthly-dates " + std::to_string(cal.monthly.front().date) + " " +
              std::to_string(cal.monthly.back().date));
  m.push_back("reference-index 1001 all 300 bars in every period");
  m.push_back("boundary-code " + std::to_string(boundary) + " series in folder " +
              std::to_string(boundary / 1000 - 1) + ", record 1000 of INDEX" +
              std::to_string(boundary / 1000 - 1));
  for (size_t k = 1; k < std::size(kIndices); ++k) {
    m.push_back("index " + std::to_string(kIndices[k].code));
  }
  return m;
}

// Plants the special cases into the stocks chosen for them and describes each in the manifest
// with its bars.
class Planter {
 public:
  Planter(Plan& plan, const std::array<int, kPlantedCount>& planted)
      : plan_(plan), planted_(planted) {}

  SeriesPlan& Stock(int kind) {
    return plan_.series[static_cast<size_t>(plan_.indices + planted_[static_cast<size_t>(kind)])];
  }
  int DayOf(int bar) const { return plan_.cal.DayOfDailyBar(bar); }
  // The weekly and monthly bars of a day: "weekly-bar 279 monthly-bar 295".
  std::string BarsText(int day, const std::string& prefix = "") const {
    return prefix + "weekly-bar " + std::to_string(BarOfDay(plan_.cal.weekly, day)) + " " + prefix +
           "monthly-bar " + std::to_string(BarOfDay(plan_.cal.monthly, day));
  }
  void Note(std::string line) { plan_.manifest.push_back(std::move(line)); }

  void Split(SeriesPlan& s, int bar, int16_t pct) {
    s.splits.push_back({DayOf(bar), pct});
    Note("split " + std::to_string(s.code) + " pct " + std::to_string(pct) + " date " +
         std::to_string(plan_.cal.daily[static_cast<size_t>(bar - 1)].date) + " daily-bar " +
         std::to_string(bar) + " " + BarsText(DayOf(bar)));
  }

  void Suspension(SeriesPlan& s, int first_bar, int last_bar) {
    s.suspended.push_back({DayOf(first_bar), DayOf(last_bar)});
    std::string weeks;
    for (int w = 1; w <= kBarCount; ++w) {
      const PeriodBar& b = plan_.cal.weekly[static_cast<size_t>(w - 1)];
      if (b.first >= DayOf(first_bar) && b.last <= DayOf(last_bar)) {
        weeks += " " + std::to_string(w);
      }
    }
    Note("suspended " + std::to_string(s.code) + " daily-bars " + Range(first_bar, last_bar) +
         " empty-weekly-bars" + (weeks.empty() ? " none" : weeks));
  }

 private:
  Plan& plan_;
  const std::array<int, kPlantedCount>& planted_;
};

void PlantSplits(Planter& p) {
  p.Split(p.Stock(kSplit100), 200, 100);
  p.Split(p.Stock(kSplit10), 150, 10);
  p.Split(p.Stock(kSplit200), 100, 200);
  p.Stock(kSplitMinus50).end_price = std::max(p.Stock(kSplitMinus50).end_price, 1200.0);
  p.Split(p.Stock(kSplitMinus50), 230, -50);
  p.Split(p.Stock(kTwoSplits), 120, 100);
  p.Split(p.Stock(kTwoSplits), 260, 10);
}

// Days and files a stock lacks: suspensions, days without a trade, a late listing, a delisting and
// a missing weekly file.
void PlantGaps(Planter& p) {
  p.Suspension(p.Stock(kSuspended), 150, 152);
  p.Suspension(p.Stock(kSuspendedWeek), 101, 112);
  {
    SeriesPlan& s = p.Stock(kZeroVolume);
    s.base_volume = 20 * s.lot;  // a thinly traded stock
    std::string bars;
    for (int bar : {50, 51, 180, 299}) {
      s.zero_volume_days.push_back(p.DayOf(bar));
      bars += " " + std::to_string(bar);
    }
    p.Note("zero-volume " + std::to_string(s.code) + " daily-bars" + bars);
  }
  {
    SeriesPlan& s = p.Stock(kLateListing);
    s.listed_day = p.DayOf(241);
    p.Note("late-listing " + std::to_string(s.code) + " first-daily-bar 241 " +
           p.BarsText(s.listed_day, "first-"));
  }
  {
    SeriesPlan& s = p.Stock(kDelisted);
    s.end_day = p.DayOf(270) + 1;
    p.Note("delisted " + std::to_string(s.code) + " last-daily-bar 270 " +
           p.BarsText(p.DayOf(270), "last-"));
  }
  p.Stock(kNoWeeklyFile).weekly_file = false;
  p.Note("no-weekly-file " + std::to_string(p.Stock(kNoWeeklyFile).code));
}

// Paths with something particular: fractional volumes, fine price steps, a steady rise and fall.
void PlantPaths(Planter& p, Rng& rng) {
  {
    // Volumes with fractions on the last ten bars; .25 and .75 are exact binary ties, .05, .15,
    // .45 and .55 ties of their decimal text.
    SeriesPlan& s = p.Stock(kFractionalVolume);
    constexpr double kFractions[] = {0.25, 0.75, 0.05, 0.15, 0.45, 0.55, 0.5, 0.3, 0.96, 0.04};
    for (int k = 0; k < 10; ++k) {
      s.volume_fractions.push_back({p.DayOf(291 + k), kFractions[k]});
    }
    p.Note("fractional-volume " + std::to_string(s.code) +
           " daily-bars 291-300 fractions .25 .75 .05 .15 .45 .55 .5 .3 .96 .04");
  }
  {
    SeriesPlan& s = p.Stock(kFineTick);
    s.ticks = TickTable::kFine;
    s.end_price = 300 + 400 * rng.Uniform();
    p.Note("fine-tick " + std::to_string(s.code) + " prices in steps of 0.1 below 1000");
  }
  SeriesPlan& up = p.Stock(kUptrend);
  up.trend_from_day = p.DayOf(241);
  up.trend_drift = 0.004;
  up.trend_sigma = 0.6;
  p.Note("uptrend " + std::to_string(up.code) + " daily-bars 241-300");
  SeriesPlan& down = p.Stock(kDowntrend);
  down.trend_from_day = p.DayOf(151);
  down.trend_drift = -0.003;
  down.trend_sigma = 0.8;
  p.Note("downtrend " + std::to_string(down.code) + " daily-bars 151-300");
}

// The lists of the exchange each stock belongs to, drawn stock by stock in code order.
struct Memberships {
  std::vector<int> tokyo, prime, standard, growth, margin, loan, osaka, osaka2, nagoya, otc;
};

Memberships DrawMemberships(const Plan& plan, Rng& rng) {
  Memberships m;
  for (int i = 0; i < plan.stocks; ++i) {
    const SeriesPlan& s = plan.series[static_cast<size_t>(plan.indices + i)];
    switch (s.segment) {
      case Segment::kPrime:
        m.prime.push_back(s.code);
        break;
      case Segment::kStandard:
        m.standard.push_back(s.code);
        break;
      case Segment::kGrowth:
        m.growth.push_back(s.code);
        break;
      default:
        break;
    }
    const bool in_tokyo = s.segment != Segment::kOther;
    if (in_tokyo) m.tokyo.push_back(s.code);
    if (in_tokyo && rng.Chance(0.9)) {
      m.margin.push_back(s.code);
      if (rng.Chance(0.62)) m.loan.push_back(s.code);
    }
    if (s.segment != Segment::kGrowth && rng.Chance(0.08)) m.osaka.push_back(s.code);
    if (s.segment == Segment::kStandard && rng.Chance(0.05)) m.osaka2.push_back(s.code);
    if (s.segment == Segment::kOther || (s.segment == Segment::kPrime && rng.Chance(0.16))) {
      m.nagoya.push_back(s.code);
    }
    if (s.segment == Segment::kGrowth && rng.Chance(0.07)) m.otc.push_back(s.code);
  }
  // A small market still gets a stock in every table.
  for (auto [table, source] : {std::pair{&m.osaka, &m.prime}, std::pair{&m.osaka2, &m.standard},
                               std::pair{&m.nagoya, &m.prime}, std::pair{&m.otc, &m.growth},
                               std::pair{&m.margin, &m.prime}, std::pair{&m.loan, &m.prime}}) {
    if (table->empty() && !source->empty()) table->push_back(source->front());
  }
  return m;
}

// `count` codes of `from` at random (all of them when it holds fewer), ascending.
std::vector<int> Choose(Rng& rng, std::vector<int> from, int count) {
  rng.Shuffle(from);
  from.resize(static_cast<size_t>(std::min<int>(count, static_cast<int>(from.size()))));
  std::sort(from.begin(), from.end());
  return from;
}

// The twelve code tables, the index lists drawn from Prime; the first empty slot goes into the
// default universe and the Nikkei list, in code order. Returns the Nikkei list without it.
std::vector<int> AddCodeTables(Plan& plan, const Memberships& m, Rng& rng) {
  std::vector<int> nikkei = Choose(rng, m.prime, Scaled(plan.stocks, 225));
  std::vector<int> jpx = Choose(rng, m.prime, Scaled(plan.stocks, 400));
  auto with_empty = [&](std::vector<int> codes_in) {
    codes_in.push_back(plan.empty_slot_codes[0]);
    std::sort(codes_in.begin(), codes_in.end());
    return codes_in;
  };
  plan.tables = {{"T0Code.Tbl", m.tokyo},
                 {"T1Code.Tbl", with_empty(m.prime)},
                 {"T2Code.Tbl", m.standard},
                 {"T3Code.Tbl", m.growth},
                 {"O0Code.Tbl", m.osaka},
                 {"O2Code.Tbl", m.osaka2},
                 {"M0Code.Tbl", m.nagoya},
                 {"TENCode.Tbl", m.otc},
                 {"225Code.Tbl", with_empty(nikkei)},
                 {"300Code.Tbl", jpx},
                 {"SHNCode.Tbl", m.margin},
                 {"KARAURI.Tbl", m.loan}};
  plan.manifest.push_back("empty-slot " + std::to_string(plan.empty_slot_codes[0]) +
                          " listed in T1Code.Tbl 225Code.Tbl, no INDEX entry and no series");
  plan.manifest.push_back("empty-slot " + std::to_string(plan.empty_slot_codes[1]) +
                          " listed in INPTMP1, no INDEX entry and no series");
  for (const auto& [name, list] : plan.tables) {
    plan.manifest.push_back("table " + name + " " + std::to_string(list.size()) + " codes");
  }
  return nikkei;
}

// My-fund lists: a short one with an empty record, an index, the second empty slot and the stock
// split at daily bar 200; one of Nikkei stocks; one of 1000 records, the last past the 999 that
// are read.
void AddMyFunds(Plan& plan, const std::vector<int>& prime, const std::vector<int>& nikkei,
                const std::vector<int>& codes, int split_code, Rng& rng) {
  std::vector<int> first = Choose(rng, prime, 9);
  first.insert(first.begin() + 3, 0);
  first.push_back(1001);
  first.push_back(plan.empty_slot_codes[1]);
  first.push_back(split_code);
  plan.my_funds.push_back({"INPTMP1", first});
  plan.my_funds.push_back({"INPTMP2", Choose(rng, nikkei, 50)});
  std::vector<int> all;
  for (size_t k = 0; k < 1000; ++k) all.push_back(codes[k % codes.size()]);
  plan.my_funds.push_back({"INPTMP3", all});
  plan.manifest.push_back("my-fund INPTMP1 " + std::to_string(first.size()) +
                          " records: record 4 empty (code 0), then 1001, " +
                          std::to_string(plan.empty_slot_codes[1]) + " (empty slot) and " +
                          std::to_string(split_code));
  plan.manifest.push_back("my-fund INPTMP2 50 records from 225Code.Tbl");
  plan.manifest.push_back(
      "my-fund INPTMP3 1000 records, the stocks in code order over and over; "
      "record 1000 lies past the 999 that are read");
}

// The plan of a market: the calendar, each series' plan with the planted cases, the code tables,
// the my-fund lists and the manifest. The generator's own numbers are drawn in this order.
Plan MakePlan(const SampleMarketOptions& options) {
  Plan plan;
  plan.cal = BuildCalendar();
  const int days = static_cast<int>(plan.cal.days.size());
  const int n = options.stocks;
  Rng rng(options.seed, 0x504C414Eull);
  const DrawnCodes codes = DrawCodes(rng, n);
  plan.empty_slot_codes = codes.empty_slots;
  std::vector<Segment> segments = DealSegments(rng, n);
  const std::array<int, kPlantedCount> planted = ChoosePlanted(rng, segments);

  // Indices first, then the stocks in code order.
  for (const MarketIndex& index : kIndices) plan.series.push_back(IndexPlan(index, days));
  plan.indices = static_cast<int>(plan.series.size());
  for (int i = 0; i < n; ++i) {
    const bool is_planted = std::find(planted.begin(), planted.end(), i) != planted.end();
    plan.series.push_back(StockPlan(options.seed, codes.stocks[static_cast<size_t>(i)],
                                    segments[static_cast<size_t>(i)], is_planted, days));
  }
  plan.stocks = n;

  plan.manifest = ManifestHead(plan, options.seed, codes.boundary);
  Planter planter(plan, planted);
  PlantSplits(planter);
  PlantGaps(planter);
  PlantPaths(planter, rng);
  const Memberships lists = DrawMemberships(plan, rng);
  const std::vector<int> nikkei = AddCodeTables(plan, lists, rng);
  AddMyFunds(plan, lists.prime, nikkei, codes.stocks, planter.Stock(kSplit100).code, rng);
  return plan;
}

// ---------------------------------------------------------------------------------------------
// Price paths.

// Price step in hundredths of a yen at a price level.
int TickHundredths(double price, TickTable table) {
  switch (table) {
    case TickTable::kIndex:
      return 1;
    case TickTable::kFine:
      return price <= 1000    ? 10
             : price <= 3000  ? 50
             : price <= 10000 ? 100
             : price <= 30000 ? 500
                              : 1000;
    default:
      return price <= 3000     ? 100
             : price <= 5000   ? 500
             : price <= 30000  ? 1000
             : price <= 50000  ? 5000
             : price <= 300000 ? 10000
                               : 50000;
  }
}

// Rounds to a whole number of steps, at least one.
double RoundToTick(double price, int hundredths) {
  const double steps = std::round(price * 100.0 / hundredths);
  return std::max(steps, 1.0) * hundredths / 100.0;
}

// One trading day of a series, in the share basis of that day (before later splits).
struct DayRecord {
  double open = 0, high = 0, low = 0, close = 0, volume = 0;
  bool traded = false;
};

// Daily moves of the whole market, shared by every stock through its beta.
std::vector<double> MarketMoves(uint64_t seed, int days) {
  Rng rng(seed, 0x4D41524B4554ull);
  std::vector<double> moves(static_cast<size_t>(days));
  double drift = 0, vol = 1, level = 1;
  int regime_end = 0;
  for (int d = 0; d < days; ++d) {
    if (d >= regime_end) {
      // Bull and bear runs around a rise to about four times the first level.
      const double target = 1.0 + 3.0 * d / days;
      drift = std::clamp(0.0004 * rng.Normal() + 0.001 * (target / level - 1.0), -0.002, 0.002);
      vol = rng.Uniform(0.7, 1.5);
      regime_end = d + 40 + rng.Below(200);
    }
    double z = rng.Normal();
    if (rng.Chance(0.003)) z *= 2.5;
    const double move = drift + 0.011 * vol * z;
    moves[static_cast<size_t>(d)] = move;
    level *= 1.0 + move;
  }
  return moves;
}

bool InRuns(const std::vector<std::pair<int, int>>& runs, int day) {
  for (const auto& [first, last] : runs) {
    if (first <= day && day <= last) return true;
  }
  return false;
}

// Product of (1 + pct / 100) over the splits on days after `after` up to `through`.
double SplitFactor(const std::vector<Split>& splits, int after, int through) {
  double factor = 1.0;
  for (const Split& s : splits) {
    if (s.day > after && s.day <= through) factor *= 1.0 + s.pct / 100.0;
  }
  return factor;
}

// Walks the stock's price day by day and writes the raw records: a drifting random walk whose
// drift and volatility change in regimes, pulled along by the market, with a gap at the open, a
// range around the body and a volume that grows with the size of the move. The walk starts at 1
// and is scaled so that its last close is the planned price, then rounded to the price steps.
void SimulateDays(const SeriesPlan& s, const std::vector<double>& market, uint64_t seed,
                  std::vector<DayRecord>& out) {
  const int days = static_cast<int>(market.size());
  out.assign(static_cast<size_t>(days), DayRecord{});
  Rng rng(seed, static_cast<uint64_t>(s.code));
  double price = 1.0;
  double drift = 0, vol = 1, volume_level = 1;
  int regime_end = 0;
  const bool is_index = s.segment == Segment::kIndex;
  for (int d = s.listed_day; d < s.end_day; ++d) {
    if (d >= regime_end) {
      drift = 0.0012 * rng.Normal();
      if (rng.Chance(0.12)) drift = (rng.Chance(0.5) ? 1 : -1) * rng.Uniform(0.002, 0.005);
      if (is_index) drift = 0;
      vol = rng.Uniform(0.7, 1.4);
      volume_level = rng.Uniform(0.7, 1.4);
      regime_end = d + 20 + rng.Below(180);
    }
    // Keep the price within a band around where it started.
    if ((price > 5.0 && drift >= 0) || (price < 0.25 && drift <= 0)) {
      drift = (price > 5.0 ? -1 : 1) * (std::fabs(drift) + 0.001);
    }
    double day_drift = drift, day_vol = vol;
    if (s.trend_from_day >= 0 && d >= s.trend_from_day) {
      day_drift = s.trend_drift;
      day_vol = s.trend_sigma;
    }
    if (InRuns(s.suspended, d)) continue;

    const double sigma = s.sigma * day_vol;
    double z = rng.Normal();
    if (rng.Chance(0.004)) z *= 2.5;
    // sigma^2 / 2 offsets the drag of compounding, so a drift of 0 means no trend.
    const double move = std::clamp(
        day_drift + sigma * sigma / 2 + s.beta * market[static_cast<size_t>(d)] + sigma * z, -0.3,
        0.3);
    const double spread = std::max(sigma, 0.004);
    DayRecord& r = out[static_cast<size_t>(d)];
    r.close = price * (1 + move);
    r.open = price * (1 + 0.35 * spread * rng.Normal());
    r.high = std::max(r.open, r.close) * (1 + 0.45 * spread * std::fabs(rng.Normal()));
    r.low = std::min(r.open, r.close) * (1 - 0.45 * spread * std::fabs(rng.Normal()));
    const double size = std::min(std::fabs(move) / std::max(s.sigma, 0.006), 6.0);
    const double noise = std::max(0.25, 1 + 0.3 * rng.Normal());
    const double spike = rng.Chance(0.03) ? rng.Uniform(1.6, 4.0) : 1.0;
    r.volume = s.base_volume * volume_level * (0.6 + 0.5 * size) * noise * spike;
    if (std::find(s.zero_volume_days.begin(), s.zero_volume_days.end(), d) !=
        s.zero_volume_days.end()) {
      r.open = r.high = r.low = r.close = price;
      r.volume = 0;
    }
    r.traded = true;
    price = r.close;
  }

  // Raw values: scaled to the planned price, prices before a split in the old shares.
  const double scale = s.end_price / price;
  const int last_split_day = s.splits.empty() ? -1 : s.splits.back().day;
  for (int d = s.listed_day; d < s.end_day; ++d) {
    DayRecord& r = out[static_cast<size_t>(d)];
    if (!r.traded) continue;
    const double factor = scale * (d < last_split_day ? SplitFactor(s.splits, d, days) : 1.0);
    const int tick = TickHundredths(r.open * factor, s.ticks);
    r.open = RoundToTick(r.open * factor, tick);
    r.high = RoundToTick(r.high * factor, tick);
    r.low = RoundToTick(r.low * factor, tick);
    r.close = RoundToTick(r.close * factor, tick);
    if (r.volume != 0) {
      r.volume = std::max(1.0, std::round(r.volume * scale / factor / s.lot)) * s.lot;
    }
    for (const auto& [day, fraction] : s.volume_fractions) {
      if (day == d) r.volume += fraction;
    }
  }
}

template <class T>
void Append(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// The days of a series as its daily file holds them: each traded day's prices as floats and its
// volume, with the split percentage on the day the split takes effect; a day without trading is
// the zero bar.
std::vector<SeriesBar> DailyBars(const SeriesPlan& s, const std::vector<DayRecord>& days) {
  std::vector<SeriesBar> bars(days.size());
  for (size_t d = 0; d < days.size(); ++d) {
    const DayRecord& r = days[d];
    if (!r.traded) continue;
    SeriesBar& b = bars[d];
    b.open = static_cast<float>(r.open);
    b.high = static_cast<float>(r.high);
    b.low = static_cast<float>(r.low);
    b.close = static_cast<float>(r.close);
    b.volume = r.volume;
    for (const Split& split : s.splits) {
      if (split.day == static_cast<int>(d)) b.split = CombineSplits(b.split, split.pct);
    }
  }
  return bars;
}

// The 300 records of one period: each bar gathers its days by the period rules (AddDayToBar), so
// weekly and monthly bars come out as the importer forms them from daily rows.
void EncodeSeries(const std::vector<PeriodBar>& bars, const std::vector<SeriesBar>& days,
                  std::string& out) {
  out.clear();
  out.reserve(formats::kPriceFileSize);
  for (const PeriodBar& bar : bars) {
    SeriesBar record;
    for (int d = bar.first; d <= bar.last; ++d) AddDayToBar(record, days[static_cast<size_t>(d)]);
    AppendSeriesRecord(out, record);
  }
}

// ---------------------------------------------------------------------------------------------
// Files.

// A manifest lists the planted cases in a few KB; a larger file is not one.
constexpr size_t kMaxManifestSize = size_t{1} << 20;

// Writes a new file in one piece. The data folder is written afresh, so no temporary file is
// needed there.
Status WriteNewFile(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error(QuotePath(path) + ": cannot write: " + std::strerror(errno));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const std::string error = std::strerror(errno);
      ::close(fd);
      return Status::Error(QuotePath(path) + ": cannot write: " + error);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  if (::close(fd) != 0) {
    return Status::Error(QuotePath(path) + ": cannot write: " + std::strerror(errno));
  }
  return Status();
}

std::vector<int> PeriodDates(const std::vector<PeriodBar>& bars) {
  std::vector<int> dates;
  for (const PeriodBar& bar : bars) dates.push_back(bar.date);
  return dates;
}

std::string MyFundBytes(const std::string& title, const std::vector<int>& codes,
                        const std::vector<SeriesPlan>& series) {
  // 39 bytes before record 1, which readers pass over: the list's title.
  auto header = EncodeCp932(title);
  std::string out = header.ok() ? *header : title;
  out.resize(formats::kMyFundRecordSize - 1, ' ');
  for (int code : codes) {
    std::string record;
    Append(record, static_cast<float>(code));
    std::string name(formats::kStockNameSize, ' ');
    for (const SeriesPlan& s : series) {
      if (s.code == code) name = s.name;
    }
    record += name;
    record.resize(formats::kMyFundRecordSize, '\0');
    out += record;
  }
  return out;
}

bool IsNonEmptyFolder(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  if (!std::filesystem::is_directory(path, ec)) return true;
  return std::filesystem::directory_iterator(path, ec) != std::filesystem::directory_iterator();
}

Status CheckStockCount(const SampleMarketOptions& options) {
  if (options.stocks < kSampleMinStocks || options.stocks > kSampleMaxStocks) {
    return Status::Error(
        "the number of stocks must lie between " + std::to_string(kSampleMinStocks) + " and " +
        std::to_string(kSampleMaxStocks) + ", not " + std::to_string(options.stocks));
  }
  return Status();
}

// Never writes over somebody's own data: refuses a working directory whose data folder is not
// empty, or that holds a driver or my-fund file, unless its manifest marks an earlier sample.
// True when it does.
StatusOr<bool> HoldsEarlierSample(const std::filesystem::path& workdir,
                                  const std::filesystem::path& data_dir) {
  const auto old_manifest = ReadWholeFile(workdir / kSampleManifestFile, kMaxManifestSize);
  if (old_manifest.ok() && old_manifest->starts_with(kManifestTitle)) return true;
  if (IsNonEmptyFolder(data_dir)) {
    return Status::Error(QuotePath(data_dir) +
                         " already holds data that is not a sample market; choose an empty "
                         "folder");
  }
  std::error_code ec;
  for (const char* name :
       {formats::kDriverFile, "INPTMP1", "INPTMP2", "INPTMP3", kSampleManifestFile}) {
    if (std::filesystem::exists(workdir / name, ec)) {
      return Status::Error(QuotePath(workdir / name) +
                           " already exists and is not part of a sample market; choose an "
                           "empty folder");
    }
  }
  return false;
}

// The data folder with the ten digit folders of each period, for the series files.
Status CreateSeriesFolders(const std::filesystem::path& data) {
  std::error_code ec;
  for (const char* period : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      std::filesystem::create_directories(data / period / std::string(1, digit), ec);
      if (ec) return Status::Error(QuotePath(data / period) + ": cannot create: " + ec.message());
    }
  }
  return Status();
}

// The three series files of every index and stock (a stock without a weekly file, two); returns
// how many were written.
StatusOr<int> WriteSeriesFiles(const Plan& plan, uint64_t seed, const std::filesystem::path& data) {
  const std::vector<double> market = MarketMoves(seed, static_cast<int>(plan.cal.days.size()));
  std::vector<DayRecord> days;
  std::string bytes;
  int files = 0;
  for (const SeriesPlan& s : plan.series) {
    SimulateDays(s, market, seed, days);
    const std::vector<SeriesBar> daily = DailyBars(s, days);
    const std::pair<int, const std::vector<PeriodBar>*> periods[] = {
        {formats::kDaily, &plan.cal.daily},
        {formats::kWeekly, &plan.cal.weekly},
        {formats::kMonthly, &plan.cal.monthly}};
    for (const auto& [period, bars] : periods) {
      if (period == formats::kWeekly && !s.weekly_file) continue;
      EncodeSeries(*bars, daily, bytes);
      const std::filesystem::path path = data / SeriesFilePath(period, static_cast<float>(s.code));
      if (Status st = WriteNewFile(path, bytes); !st.ok()) return st;
      ++files;
    }
  }
  return files;
}

// The stock master INDEX1 to INDEX9, the code tables and the three calendars; returns how many
// files were written.
StatusOr<int> WriteMarketLists(const Plan& plan, const std::filesystem::path& data) {
  std::vector<std::pair<std::string, std::string>> files;
  // Record r of INDEXd is the slot of code 1000 d + r, r = 1 to 1000, so 7000 is record 1000 of
  // INDEX6.
  std::vector<StockEntry> entries;
  for (const SeriesPlan& s : plan.series) {
    StockEntry entry;
    entry.code = static_cast<float>(s.code);
    std::memcpy(entry.name.data(), s.name.data(), formats::kStockNameSize);
    entries.push_back(entry);
  }
  const std::array<std::string, 10> index_files = EncodeIndexFiles(entries);
  for (int digit = 1; digit <= 9; ++digit)
    files.push_back({IndexFileName(digit), index_files[digit]});
  for (const auto& [name, codes] : plan.tables) files.push_back({name, CodeTableText(codes)});
  files.push_back({formats::kDailyCalendar, CalendarText(PeriodDates(plan.cal.daily), false)});
  files.push_back({formats::kWeekDatesFile, CalendarText(PeriodDates(plan.cal.weekly), true)});
  files.push_back({formats::kMonthlyCalendar, CalendarText(PeriodDates(plan.cal.monthly), false)});
  for (const auto& [name, bytes] : files) {
    if (Status st = WriteNewFile(data / name, bytes); !st.ok()) return st;
  }
  return static_cast<int>(files.size());
}

// The files of the working directory besides the manifest: "driver" and the my-fund lists.
Status WriteWorkdirFiles(const Plan& plan, const std::filesystem::path& workdir) {
  if (Status st = WriteFileAtomically(workdir / formats::kDriverFile, "\"data/\"\r\n"); !st.ok()) {
    return st;
  }
  for (const auto& [name, codes] : plan.my_funds) {
    const std::string title = "マイファンド" + name.substr(6);
    if (Status st = WriteFileAtomically(workdir / name, MyFundBytes(title, codes, plan.series));
        !st.ok()) {
      return st;
    }
  }
  return Status();
}

}  // namespace

StatusOr<SampleMarketSummary> WriteSampleMarket(const std::filesystem::path& workdir,
                                                const SampleMarketOptions& options) {
  namespace fs = std::filesystem;
  if (Status st = CheckStockCount(options); !st.ok()) return st;
  SampleMarketSummary summary;
  summary.data_dir = workdir / kSampleDataFolder;
  const StatusOr<bool> previous = HoldsEarlierSample(workdir, summary.data_dir);
  if (!previous.ok()) return previous.status();
  const Plan plan = MakePlan(options);

  std::error_code ec;
  fs::create_directories(workdir, ec);
  if (ec) return Status::Error(QuotePath(workdir) + ": cannot create: " + ec.message());
  // The manifest comes first, so an interrupted run leaves a folder the next run may write over.
  std::string manifest;
  for (const std::string& line : plan.manifest) manifest += line + "\r\n";
  if (Status s = WriteFileAtomically(workdir / kSampleManifestFile, manifest); !s.ok()) return s;
  if (*previous) {
    fs::remove_all(summary.data_dir, ec);
    if (ec) return Status::Error(QuotePath(summary.data_dir) + ": cannot remove: " + ec.message());
    summary.replaced_previous = true;
  }
  if (Status st = CreateSeriesFolders(summary.data_dir); !st.ok()) return st;
  const StatusOr<int> series_files = WriteSeriesFiles(plan, options.seed, summary.data_dir);
  if (!series_files.ok()) return series_files.status();
  const StatusOr<int> list_files = WriteMarketLists(plan, summary.data_dir);
  if (!list_files.ok()) return list_files.status();
  if (Status st = WriteWorkdirFiles(plan, workdir); !st.ok()) return st;

  summary.stocks = plan.stocks;
  summary.indices = plan.indices;
  summary.my_fund_files = static_cast<int>(plan.my_funds.size());
  // The manifest, the series, the lists, the driver and the my-fund lists.
  summary.files = 1 + *series_files + *list_files + 1 + summary.my_fund_files;
  return summary;
}

StatusOr<SampleMarketHistory> SampleDailyHistory(const SampleMarketOptions& options) {
  if (Status st = CheckStockCount(options); !st.ok()) return st;
  const Plan plan = MakePlan(options);
  SampleMarketHistory history;
  for (int day : plan.cal.days) history.days.push_back(Yyyymmdd(day));
  const std::vector<double> market =
      MarketMoves(options.seed, static_cast<int>(plan.cal.days.size()));
  std::vector<DayRecord> days;
  for (const SeriesPlan& s : plan.series) {
    SimulateDays(s, market, options.seed, days);
    history.series.push_back({s.code, s.name, DailyBars(s, days), s.weekly_file});
  }
  history.tables = plan.tables;
  return history;
}

}  // namespace korvane
