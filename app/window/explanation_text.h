#pragma once

#include <QString>

#include "analysis/explain.h"

namespace korvane {

// The verdict of a step in Japanese: 合格, 不合格, 未到達, 検索しない.
QString StepVerdictText(StepResult result);

// The verdict in one line: "合格", or "不合格" with the step that failed, its values and what they
// are held against ("不合格 — 出来高増加: 出来高 1000、平均 950（条件: 5日平均の1.3倍以上）"); for
// a stock outside the universe, what it would have been.
QString VerdictText(const StockExplanation& x);

// An explanation as HTML for the explanation pane: the stock, the date and the verdict, then one
// row per step with its caption, its values, what they are held against and the verdict, all in
// Japanese. The verdict line names the step that failed (VerdictText). `listed` says whether the
// stock is a row of the results file shown, so that a disagreement (a file made with other
// settings) is pointed out.
QString ExplanationHtml(const StockExplanation& x, bool listed);

}  // namespace korvane
