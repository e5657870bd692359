#include "screening/result_table.h"

#include <array>
#include <cmath>

#include "base/cp932.h"
#include "base/csv_writer.h"
#include "base/number_text.h"

namespace korvane {
namespace {

// CP932 bytes of a fixed text of this file; every such text is representable.
std::string Cp932(std::string_view utf8) { return EncodeCp932(utf8).value(); }

struct Symbols {
  std::string rise = Cp932("△");
  std::string fall = Cp932("▼");
  std::string flat = Cp932("＝");
  std::string turned_up = Cp932("∨");
  std::string turned_down = Cp932("∧");
  std::string up = Cp932("↑");
  std::string down = Cp932("↓");
};

const Symbols& TheSymbols() {
  static const Symbols symbols;
  return symbols;
}

constexpr std::array<std::string_view, 14> kHeaderTitles = {
    "Ｎｏ．", "銘柄コード", "銘柄名", "終値",   "前日比①", "前日比②", "前日比③",
    "出来高", "売買指数",   "カイリ", "５移平", "２５移平", "出来倍",   "Tovin"};

const std::string& HeaderLine() {
  static const std::string line = [] {
    CsvLine header;
    for (std::string_view title : kHeaderTitles) header.Text(Cp932(title));
    return header.Finish();
  }();
  return line;
}

}  // namespace

std::string TrimmedName(std::string_view name_cp932) {
  const size_t first = name_cp932.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = name_cp932.find_last_not_of(' ');
  return std::string(name_cp932.substr(first, last - first + 1));
}

const std::string& ChangeSymbol(float change) {
  const Symbols& s = TheSymbols();
  if (change > 0) return s.rise;
  if (change < 0) return s.fall;
  return s.flat;
}

const std::string& DirectionSymbol(const Series& m, int b) {
  const Symbols& s = TheSymbols();
  const float before2 = m[b - 2];
  const float before1 = m[b - 1];
  const float now = m[b];
  if (before2 > before1 && before1 < now) return s.turned_up;
  if (before2 < before1 && before1 > now) return s.turned_down;
  if (before1 < now) return s.up;
  if (before1 > now) return s.down;
  return s.flat;
}

float PercentChangeColumn(float change, float previous_close) {
  if (previous_close == 0) return 0;
  const float percent = ToFloat(static_cast<double>(change) / previous_close * 100);
  const float ten_times = 10.0f * percent;
  if (RoundHalfEven(ten_times) == 0) return 0;
  return RoundOneDecimal(percent);
}

float RoundDownOneDecimal(float value) {
  if (!std::isfinite(value)) return value;
  const float ten_times = 10.0f * value;
  return ToFloat(RoundOneDecimal(std::floor(static_cast<double>(ten_times)) / 10));
}

float TradingIndexColumn(float value) { return std::floor(value); }

std::string EncodeResultsFile(int32_t screen_date, const std::vector<ResultRow>& rows) {
  std::string out = PrintForm(screen_date) + "\r\n";
  out += PrintForm(static_cast<long long>(rows.size())) + "\r\n";
  out += HeaderLine();
  long long number = 0;
  for (const ResultRow& row : rows) {
    out += CsvLine()
               .Integer(++number)
               .Integer(row.code)
               .Text(row.name)
               .Number(row.close)
               .Text(row.change_symbol)
               .Number(row.change)
               .Number(row.percent_change)
               .Number(row.volume)
               .Number(row.trading_index)
               .Number(row.deviation)
               .Text(row.ma5_symbol)
               .Text(row.ma25_symbol)
               .Number(row.volume_ratio)
               .Number(row.tovin)
               .Finish();
  }
  return out;
}

}  // namespace korvane
