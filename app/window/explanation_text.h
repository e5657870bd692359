#pragma once

#include <QString>

#include "screening/explain.h"

namespace korvane {

// The verdict of a step in Japanese: 合格, 不合格, 未到達, 検索しない.
QString StepVerdictText(StepResult result);

// An explanation as HTML for the explanation pane: the stock, the date and the verdict, then one
// row per step with its caption, its values, what they are held against and the verdict, all in
// Japanese. `listed` says whether the stock is a row of the results file shown, so that a
// disagreement (a file made with other settings) is pointed out.
QString ExplanationHtml(const StockExplanation& x, bool listed);

}  // namespace korvane
