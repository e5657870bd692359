#include "app/window/explanation_text.h"

#include <QStringList>

#include "screening/result_table.h"
#include "screening/screening_run.h"

namespace korvane {
namespace {

QString Escaped(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }
QString Escaped(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toHtmlEscaped();
}

QString Number(double value) {
  return QString::fromStdString(FormatFloatColumn(static_cast<float>(value)));
}

QString VerdictColour(StepResult result) {
  switch (result) {
    case StepResult::kPass:
      return QStringLiteral("#1a7f37");
    case StepResult::kFail:
      return QStringLiteral("#c62828");
    default:
      return QStringLiteral("#777777");
  }
}

// The values of a step, one a line. The trading index's nine components come with their scores.
QString ValuesHtml(const ExplainedStep& step) {
  if (step.unusable_period) return QStringLiteral("（日数が使えないため計算していません）");
  QStringList lines;
  const auto& values = step.values;
  const bool scored = step.criterion == Criterion::kTradingIndex && values.size() == 19;
  const size_t shown = scored ? 10 : values.size();
  for (size_t k = 0; k < shown; ++k) {
    QString line = Escaped(values[k].name_ja) + QStringLiteral(" ") + Number(values[k].value);
    if (scored && k >= 1) line += QStringLiteral("（点数 %1）").arg(Number(values[k + 9].value));
    lines << line;
  }
  return lines.join(QStringLiteral("<br>"));
}

// The values of a step on one line, as the verdict quotes them: the trading index alone of its
// nineteen.
QString BriefValues(const ExplainedStep& step) {
  if (step.unusable_period) return QStringLiteral("日数が使えないため計算していません");
  QStringList values;
  const bool scored = step.criterion == Criterion::kTradingIndex && step.values.size() == 19;
  const size_t shown = scored ? 1 : step.values.size();
  for (size_t k = 0; k < shown; ++k) {
    values << QString::fromUtf8(step.values[k].name_ja.data(),
                                static_cast<qsizetype>(step.values[k].name_ja.size())) +
                  QStringLiteral(" ") + Number(step.values[k].value);
  }
  return values.join(QStringLiteral("、"));
}

const ExplainedStep* FirstFailure(const StockExplanation& x) {
  for (const ExplainedStep& step : x.steps) {
    if (step.result == StepResult::kFail) return &step;
  }
  return nullptr;
}

}  // namespace

QString VerdictText(const StockExplanation& x) {
  QString failed = QStringLiteral("不合格");
  if (const ExplainedStep* step = FirstFailure(x)) {
    failed += QStringLiteral(" — %1: %2（条件: %3）")
                  .arg(QString::fromStdString(StepCaption(*step, /*japanese=*/true)),
                       BriefValues(*step), QString::fromStdString(step->threshold_ja));
  }
  switch (x.not_screened) {
    case NotScreened::kCodeBelow1301:
      return QStringLiteral("不合格 — 銘柄コード 1301 未満は検索されません");
    case NotScreened::kNotInUniverse:
      return QStringLiteral("不合格 — 検索銘柄に含まれていません（含まれていれば %1）")
          .arg(x.passed ? QStringLiteral("合格") : failed);
    case NotScreened::kNo:
      break;
  }
  return x.passed ? QStringLiteral("合格") : failed;
}

QString StepVerdictText(StepResult result) {
  switch (result) {
    case StepResult::kPass:
      return QStringLiteral("合格");
    case StepResult::kFail:
      return QStringLiteral("不合格");
    case StepResult::kNotReached:
      return QStringLiteral("未到達");
    case StepResult::kSkipped:
      return QStringLiteral("検索しない");
  }
  return QString();
}

QString ExplanationHtml(const StockExplanation& x, bool listed) {
  QString html;
  html += QStringLiteral("<p style='font-size:large'><b>%1 %2</b></p>")
              .arg(x.code)
              .arg(Escaped(x.name));
  const bool passed = x.passed && x.not_screened == NotScreened::kNo;
  html += QStringLiteral("<p>検索日付 %1（日足 %2本目、週足 %3本目）</p>")
              .arg(QString::fromStdString(StatusDateText(x.date)))
              .arg(x.screen_bar)
              .arg(x.screen_week_bar);
  html += QStringLiteral("<p>判定: <b style='color:%1'>%2</b></p>")
              .arg(VerdictColour(passed ? StepResult::kPass : StepResult::kFail),
                   VerdictText(x).toHtmlEscaped());
  switch (x.not_screened) {
    case NotScreened::kNo:
      break;
    case NotScreened::kNotInUniverse:
      html += QStringLiteral(
          "<p>この銘柄は検索銘柄に含まれていません。下の表は、含まれていた場合の判定です。</p>");
      break;
    case NotScreened::kCodeBelow1301:
      html += QStringLiteral("<p>銘柄コード 1301 未満（指数など）は検索されません。</p>");
      break;
  }
  if (x.no_series_files && x.not_screened != NotScreened::kCodeBelow1301) {
    html += QStringLiteral(
                "<p>データのフォルダーにこの銘柄の価格データのファイル（週足・日足とも）がない"
                "ため、判定の説明はありません。銘柄ファイル（INDEX）には%1。</p>")
                .arg(x.listed ? QStringLiteral("載っています") : QStringLiteral("載っていません"));
    return html;
  }
  if (listed && !x.passed) {
    html += QStringLiteral(
        "<p style='color:#c62828'>この銘柄は結果ファイルにありますが、表示している設定では合格"
        "しません。結果ファイルは別の設定で作られたようです。</p>");
  }
  html += QStringLiteral(
      "<table border='1' cellspacing='0' cellpadding='3' width='100%'>"
      "<tr><th>項目</th><th>値</th><th>条件</th><th>判定</th></tr>");
  for (const ExplainedStep& step : x.steps) {
    html += QStringLiteral(
                "<tr><td>%1</td><td>%2</td><td>%3</td>"
                "<td style='color:%4'><b>%5</b></td></tr>")
                .arg(Escaped(StepCaption(step, /*japanese=*/true)), ValuesHtml(step),
                     Escaped(step.threshold_ja), VerdictColour(step.result),
                     StepVerdictText(step.result));
  }
  html += QStringLiteral("</table>");
  return html;
}

}  // namespace korvane
