#include "screening/result_table.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/csv_writer.h"
#include "base/message_text.h"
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

constexpr std::array<std::string_view, kResultsColumns> kHeaderTitles = {
    "Ｎｏ．", "銘柄コード", "銘柄名", "終値",   "前日比①",  "前日比②", "前日比③",
    "出来高", "売買指数",   "カイリ", "５移平", "２５移平", "出来倍",  "Tovin"};

const std::string& HeaderLine() {
  static const std::string line = [] {
    CsvLine header;
    for (std::string_view title : kHeaderTitles) header.Text(Cp932(title));
    return header.Finish();
  }();
  return line;
}

}  // namespace

float RoundOneDecimalExact(float value) {
  // The text is the value's 7 significant digits, N * 10^-k with 10^6 <= N <= 10^7 (the exact
  // product of the float and 10^k, rounded half to even to a whole number, as the decimal text
  // rounds). For 10^-3 <= |value| < 10^6, k is 1 to 9: a float times 10^k needs at most
  // 24 + 21 bits, so the product is exact in double. Rounding N * 10^-k to tenths, halves away
  // from zero, is the whole division of N by 10^(k-1) with a remainder of at least half rounding
  // up. The tenths q (below 2^24, so a float) over 10 in double, then rounded to float, is the
  // float nearest to q / 10: double rounding of a quotient of floats is harmless.
  constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude >= 1e-3 && magnitude < 1e6)) return RoundOneDecimal(value);
  int k = 1;
  while (magnitude * kPowers[k] < 1e6) ++k;
  const auto digits = static_cast<int64_t>(std::nearbyint(magnitude * kPowers[k]));
  const auto unit = static_cast<int64_t>(kPowers[k - 1]);
  int64_t tenths = digits / unit;
  if (2 * (digits % unit) >= unit) ++tenths;
  if (tenths == 0) return 0.0f;
  const float rounded = ToFloat(static_cast<double>(tenths) / 10);
  return value < 0 ? -rounded : rounded;
}

double RoundOneDecimalExact(double value) {
  // A whole number below 10^15 is its own 15-digit text, which has no decimal to round.
  if (value == 0) return 0.0;
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) return value;
  return RoundOneDecimal(value);
}

namespace {

void AppendWhole(long long value, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The text of tenths / 10: "-12.3", "0.5", "7".
void AppendTenths(long long tenths, std::string& out) {
  if (tenths < 0) out += '-';
  const long long magnitude = tenths < 0 ? -tenths : tenths;
  AppendWhole(magnitude / 10, out);
  if (magnitude % 10 != 0) {
    out += '.';
    out += static_cast<char>('0' + magnitude % 10);
  }
}

}  // namespace

void AppendFloatColumn(float value, std::string& out) {
  // A float that is the nearest to tenths / 10, with 0 < |tenths| < 10^7: the decimal tenths / 10
  // has at most 7 significant digits, and from 0.1 to 10^6 the float lies closer to it than half
  // a unit of the 7th digit (a float's half unit is at most 0.98 of that), so the 7-digit text
  // of the float is that decimal. Ten times a float is exact in double.
  const double tenths = std::nearbyint(static_cast<double>(value) * 10);
  if (tenths != 0 && std::fabs(tenths) < 1e7 &&
      std::bit_cast<uint32_t>(ToFloat(tenths / 10)) == std::bit_cast<uint32_t>(value)) {
    AppendTenths(static_cast<long long>(tenths), out);
  } else if (value == 0) {
    out += '0';
  } else {
    out += FormatFloat(value);
  }
}

void AppendDoubleColumn(double value, std::string& out) {
  // The nearest double to tenths / 10 with |tenths| < 10^15: a decimal of at most 15 significant
  // digits, which is the 15-digit text of its nearest double.
  const double tenths = std::nearbyint(value * 10);
  if (std::fabs(tenths) < 1e15 && tenths / 10 == value && value != 0) {
    AppendTenths(static_cast<long long>(tenths), out);
  } else if (value == 0) {
    out += '0';
  } else {
    out += FormatDouble(value);
  }
}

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
  return RoundOneDecimalExact(percent);
}

float RoundDownOneDecimal(float value) {
  if (!std::isfinite(value)) return value;
  const float ten_times = 10.0f * value;
  const double tenths = std::floor(static_cast<double>(ten_times));
  // k / 10 with |k| below 10^14 has at most 15 significant digits: its nearest double reads back
  // from its 15-digit text as itself, which has one decimal already.
  if (std::fabs(tenths) < 1e14) return tenths == 0 ? 0.0f : ToFloat(tenths / 10);
  return ToFloat(RoundOneDecimal(tenths / 10));
}

float TradingIndexColumn(float value) { return std::floor(value); }

std::string FormatFloatColumn(float value) {
  std::string text;
  AppendFloatColumn(value, text);
  return text;
}

std::string FormatDoubleColumn(double value) {
  std::string text;
  AppendDoubleColumn(value, text);
  return text;
}

std::string EncodeResultsFile(int32_t screen_date, const std::vector<ResultRow>& rows) {
  std::string out;
  out.reserve(256 + 96 * rows.size());  // a row is rarely longer
  out += PrintForm(screen_date) + "\r\n";
  out += PrintForm(static_cast<long long>(rows.size())) + "\r\n";
  out += HeaderLine();
  // Each line as CsvLine writes it: texts in double quotes, numbers plain, CR LF at the end.
  const auto text = [&out](std::string_view t) {
    out += '"';
    out += t;
    out += "\",";
  };
  long long number = 0;
  for (const ResultRow& row : rows) {
    AppendWhole(++number, out);
    out += ',';
    AppendWhole(row.code, out);
    out += ',';
    text(row.name);
    AppendFloatColumn(row.close, out);
    out += ',';
    text(row.change_symbol);
    AppendFloatColumn(row.change, out);
    out += ',';
    AppendFloatColumn(row.percent_change, out);
    out += ',';
    AppendDoubleColumn(row.volume, out);
    out += ',';
    AppendFloatColumn(row.trading_index, out);
    out += ',';
    AppendFloatColumn(row.deviation, out);
    out += ',';
    text(row.ma5_symbol);
    text(row.ma25_symbol);
    AppendFloatColumn(row.volume_ratio, out);
    out += ',';
    AppendFloatColumn(row.tovin, out);
    out += "\r\n";
  }
  return out;
}

}  // namespace korvane

namespace korvane {
namespace {

// Splits text into lines at CR LF (a lone LF also ends a line); a last line without its end counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<long long> PrintFormNumber(std::string_view line) {
  auto value = ParseDouble(line);
  if (!value || std::floor(*value) != *value || std::fabs(*value) > 2147483647.0)
    return std::nullopt;
  return static_cast<long long>(*value);
}

}  // namespace

// A number as the results file writes it: an optional minus, whole digits without a leading zero
// (or a single 0), and an optional point with digits after it.
bool IsPlainDecimal(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits || (text[digits] == '0' && at - digits > 1)) return false;
  if (at == text.size()) return true;
  if (text[at] != '.') return false;
  const size_t fraction = ++at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at == text.size() && at > fraction;
}

bool IsResultsNumber(std::string_view text) {
  return IsPlainDecimal(text) || text == "Infinity" || text == "-Infinity" || text == "NaN";
}

bool IsTextColumn(int column) { return column == 2 || column == 4 || column == 10 || column == 11; }

std::optional<double> ResultsNumber(std::string_view text) {
  if (text == "Infinity") return std::numeric_limits<double>::infinity();
  if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
  if (!IsPlainDecimal(text)) return std::nullopt;
  return ParseDouble(text);
}

std::string_view ResultsColumnTitle(int column) {
  if (column < 0 || column >= kResultsColumns) return {};
  return kHeaderTitles[column];
}

StatusOr<ResultsFileView> ParseResultsFile(std::string_view bytes, const std::string& file_name) {
  const std::string text = DecodeCp932(bytes);
  const std::vector<std::string_view> lines = SplitLines(text);
  const auto error = [&](int line, const std::string& what) {
    return Status::Error(
        StatusKind::kBadContent,
        "results file " + QuotePath(file_name) + ", line " + std::to_string(line) + ": " + what,
        file_name);
  };
  if (lines.size() < 3) {
    return Status::Error(StatusKind::kBadContent,
                         "results file " + QuotePath(file_name) + " holds " +
                             std::to_string(lines.size()) +
                             " lines; the date, count and header lines are needed",
                         file_name);
  }
  ResultsFileView view;
  auto date = PrintFormNumber(lines[0]);
  if (!date) return error(1, QuoteText(lines[0]) + " is not a date");
  view.screen_date = static_cast<int32_t>(*date);
  auto count = PrintFormNumber(lines[1]);
  if (!count || *count < 0) return error(2, QuoteText(lines[1]) + " is not a count");
  view.count = static_cast<int>(*count);

  const auto items = [](std::string_view line) {
    std::vector<CsvItem> out;
    CsvReader reader(line);
    while (auto item = reader.Next()) out.push_back(*item);
    return out;
  };
  const auto header = items(lines[2]);
  if (header.size() != kHeaderTitles.size()) {
    return error(3,
                 "the header holds " + std::to_string(header.size()) + " titles; 14 are expected");
  }
  for (size_t k = 0; k < header.size(); ++k) {
    if (header[k].text != kHeaderTitles[k]) {
      return error(3, "title " + std::to_string(k + 1) + " is " + QuoteText(header[k].text) +
                          ", not \"" + std::string(kHeaderTitles[k]) + "\"");
    }
    view.titles.push_back(header[k].text);
  }
  for (size_t n = 3; n < lines.size(); ++n) {
    if (lines[n].empty() && n + 1 == lines.size()) break;
    const auto cells = items(lines[n]);
    if (cells.size() != kHeaderTitles.size()) {
      return error(static_cast<int>(n + 1),
                   "the row holds " + std::to_string(cells.size()) + " items; 14 are expected");
    }
    std::vector<std::string> row;
    for (size_t k = 0; k < cells.size(); ++k) {
      if (!IsTextColumn(static_cast<int>(k)) && !IsResultsNumber(cells[k].text)) {
        return error(static_cast<int>(n + 1), "item " + std::to_string(k + 1) + " (" +
                                                  std::string(kHeaderTitles[k]) + ") " +
                                                  QuoteText(cells[k].text) + " is not a number");
      }
      row.push_back(cells[k].text);
    }
    if (view.rows.empty()) {
      for (const CsvItem& cell : cells) view.quoted.push_back(cell.quoted);
    }
    view.rows.push_back(std::move(row));
  }
  if (static_cast<int>(view.rows.size()) != view.count) {
    return error(2, "the count is " + std::to_string(view.count) + " but the file holds " +
                        std::to_string(view.rows.size()) + " rows");
  }
  return view;
}

}  // namespace korvane
