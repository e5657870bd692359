#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "analysis/backtest_summary.h"
#include "screening/screening_settings.h"

namespace korvane {

// The texts of the results window's backtest tab, made from the core's summary (no widgets).

// A return as a percentage with two decimals: 0.01234 gives "1.23%", -0.00001 gives "0.00%";
// SignedPercentText writes a plus sign before a positive one ("+1.23%").
QString PercentText(double fraction);
QString SignedPercentText(double fraction);

// The holding periods typed into the tab: whole numbers of daily bars from 1 to 299, each once,
// separated by commas or blanks (full-width digits and "、" read as their ASCII forms); nothing for
// any other text.
std::optional<std::vector<int>> ParseHoldText(const QString& text);

// The criteria the backtest screens by, each with its numbers as the command line's backtest
// summary and a results file's screen record give them ("検索条件　売買指数：0～60 ／
// 出来高増加：5日 平均の1.3倍以上"), and the universe.
QString BacktestCriteriaText(const ScreeningSettings& settings);

// A table as the tab shows it: column captions and rows of cells, each cell's text with the
// number it shows (nothing for captions and empty cells), so that a test can compare the numbers
// with the summary exactly.
struct TextCell {
  QString text;
  std::optional<double> value;
};
struct TextTable {
  QStringList header;
  std::vector<std::vector<TextCell>> rows;
};

// 項目 and 値: the dates screened (their span and count), the hits, the hits per date (mean,
// least, most).
TextTable BacktestOverviewTable(const BacktestSummary& summary);
// Per holding period, one row each for the hits, the baseline and the reference index: how many
// returns, their mean and median, and the share of positive returns.
TextTable BacktestReturnsTable(const BacktestSummary& summary);
// Per month: its dates and hits, and per holding period the mean return of its hits and of the
// baseline.
TextTable BacktestMonthTable(const BacktestSummary& summary);

}  // namespace korvane
