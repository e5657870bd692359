/*
 * Turns raw results cells into what a screen shows, and explains the columns and their symbols. A
 * column index maps through kKinds to a kind, and DisplayCell uses that kind to choose between
 * passing the cell through and rounding its decimal text with RoundDecimalText, which works on the
 * digits as characters rather than on a parsed double. Tooltips, symbol lookups and the legend all
 * read the fixed tables below, so they share one wording.
 */
#include "analysis/results_display.h"

#include <array>
#include <cstddef>

#include "screening/result_table.h"

namespace korvane {
namespace {

// Zero-based indices of 前日比① and of the two average-direction columns; ResultsSymbolMeaning uses
// them to pick which symbol table to search.
constexpr int kChangeSymbolColumn = 4;
constexpr int kShortDirectionColumn = 10;
constexpr int kLongDirectionColumn = 11;

constexpr std::array<ResultsColumnKind, kResultsColumns> kKinds = {
    ResultsColumnKind::kWhole,       // Ｎｏ．
    ResultsColumnKind::kWhole,       // 銘柄コード
    ResultsColumnKind::kText,        // 銘柄名
    ResultsColumnKind::kPrice,       // 終値
    ResultsColumnKind::kText,        // 前日比①
    ResultsColumnKind::kDifference,  // 前日比②
    ResultsColumnKind::kRatio,       // 前日比③
    ResultsColumnKind::kVolume,      // 出来高
    ResultsColumnKind::kWhole,       // 売買指数
    ResultsColumnKind::kRatio,       // カイリ
    ResultsColumnKind::kText,        // ５移平
    ResultsColumnKind::kText,        // ２５移平
    ResultsColumnKind::kRatio,       // 出来倍
    ResultsColumnKind::kRatio,       // Tovin
};

constexpr std::array<std::string_view, kResultsColumns> kDescriptions = {
    "通し番号（検索銘柄の順）",
    "銘柄コード",
    "銘柄名",
    "検索日の終値（分割調整前、円）",
    "前日の終値と比べた向き: △ 上昇、▼ 下落、＝ 変わらず",
    "前日の終値との差（分割調整済み、円）",
    "前日の終値に対する変化率（％）",
    "検索日の出来高（株）",
    "週足の売買指数（0～100、小数点以下切り捨て）",
    "25日移動平均からの乖離率（％、小数第1位未満切り捨て）",
    "5日移動平均の向き: ∨ 上向きに転じた、∧ 下向きに転じた、↑ 上昇中、↓ 下降中、＝ 横ばい",
    "25日移動平均の向き: ∨ 上向きに転じた、∧ 下向きに転じた、↑ 上昇中、↓ 下降中、＝ 横ばい",
    "出来高倍率: 検索日の出来高が、その前の日々（出来高増加の日数）の平均の何倍か",
    "Tovinライン: RSI(14) と RCI(9) を合わせた 0～100 の指標",
};

struct Symbol {
  std::string_view symbol, meaning;
};
constexpr std::array<Symbol, 3> kChangeSymbols = {
    {{"△", "上昇"}, {"▼", "下落"}, {"＝", "変わらず"}}};
constexpr std::array<Symbol, 5> kDirectionSymbols = {{{"∨", "上向きに転じた"},
                                                      {"∧", "下向きに転じた"},
                                                      {"↑", "上昇中"},
                                                      {"↓", "下降中"},
                                                      {"＝", "横ばい"}}};

}  // namespace

ResultsColumnKind ResultsColumnKindOf(int column) {
  if (column < 0 || column >= kResultsColumns) return ResultsColumnKind::kText;
  return kKinds[static_cast<size_t>(column)];
}

// Works on characters only: the integer digits and the first `decimals` fraction digits (padded
// with '0') form one digit string, a carry runs through it when the first dropped digit is 5 or
// more, and the point is put back `decimals` places from the right.
std::string RoundDecimalText(std::string_view text, int decimals) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
  const size_t point = text.find('.');
  std::string digits(text.substr(0, point));
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (digits.empty()) digits = "0";
  for (int k = 0; k < decimals; ++k) {
    digits += static_cast<size_t>(k) < fraction.size() ? fraction[static_cast<size_t>(k)] : '0';
  }
  // Halves away from zero: the first digit dropped decides.
  const size_t next = static_cast<size_t>(decimals);
  // Example "9.96", 1: digits becomes "99", the dropped '6' carries through both nines to "00", k
  // reaches 0 and a leading '1' gives "100", so the result is "10.0".
  if (next < fraction.size() && fraction[next] >= '5') {
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[k - 1];
    }
  }
  std::string out(digits, 0, digits.size() - static_cast<size_t>(decimals));
  if (decimals > 0) out += "." + digits.substr(digits.size() - static_cast<size_t>(decimals));
  // A result of only zeros and the point drops the sign, which is how "-0.04" at one decimal gives
  // "0.0".
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + out : out;
}

std::string DisplayCell(int column, std::string_view cell) {
  const ResultsColumnKind kind = ResultsColumnKindOf(column);
  if (kind == ResultsColumnKind::kText || kind == ResultsColumnKind::kWhole ||
      kind == ResultsColumnKind::kVolume) {
    return std::string(cell);
  }
  // Tested before the plain-decimal check, so these three words get their symbols whatever that
  // check says of them.
  if (cell == "Infinity") return "∞";
  if (cell == "-Infinity") return "-∞";
  if (cell == "NaN") return "－";
  // Only plain decimals are rounded; anything else is shown as it stands.
  if (!IsPlainDecimal(cell) || cell.find_first_of("eE") != std::string_view::npos) {
    return std::string(cell);
  }
  // A price drops to no decimals only when every digit after its point is 0: "1234.00" shows
  // "1234", "1234.50" shows "1234.5", and "1234.05" rounds to "1234.1".
  int decimals = 1;
  if (kind == ResultsColumnKind::kPrice) {
    const size_t point = cell.find('.');
    const bool whole = point == std::string_view::npos ||
                       cell.find_first_not_of('0', point + 1) == std::string_view::npos;
    decimals = whole ? 0 : 1;
  }
  return RoundDecimalText(cell, decimals);
}

std::string_view ResultsColumnDescription(int column) {
  if (column < 0 || column >= kResultsColumns) return {};
  return kDescriptions[static_cast<size_t>(column)];
}

std::string_view ResultsSymbolMeaning(int column, std::string_view symbol) {
  // Each column family searches its own table, so "＝" resolves per column; any other column, or a
  // symbol not in its table, gives an empty view.
  if (column == kChangeSymbolColumn) {
    for (const Symbol& s : kChangeSymbols) {
      if (s.symbol == symbol) return s.meaning;
    }
  } else if (column == kShortDirectionColumn || column == kLongDirectionColumn) {
    for (const Symbol& s : kDirectionSymbols) {
      if (s.symbol == symbol) return s.meaning;
    }
  }
  return {};
}

std::string ResultsSymbolLegend() {
  std::string text = "前日比①:";
  for (const Symbol& s : kChangeSymbols) {
    text += " " + std::string(s.symbol) + " " + std::string(s.meaning);
  }
  text += "　５移平・２５移平:";
  for (const Symbol& s : kDirectionSymbols) {
    text += " " + std::string(s.symbol) + " " + std::string(s.meaning);
  }
  return text;
}

}  // namespace korvane
