#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "data/market.h"
#include "screening/backtest_summary.h"
#include "screening/screening_settings.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace korvane {

class BacktestChartView;
struct TextTable;

// The backtest tab of the results window: on request, screens every past date with enough history
// under the settings the results were made with, follows each date's hits for 1, 5 and 20 bars,
// and shows the cumulative return of the one-bar portfolio of each date's hits beside the baseline
// as a chart, and the summary and per-month tables. The backtest runs on a worker thread of its own
// (with its own handle on the data directory), shows its progress and can be stopped; it never
// starts by itself.
class BacktestView : public QWidget {
  Q_OBJECT

 public:
  // Shows a box with one OK button; `critical` false for information.
  using MessageSink = std::function<void(bool critical, const QString& text)>;

  explicit BacktestView(QWidget* parent = nullptr);
  // Stops a backtest in progress and waits for it.
  ~BacktestView() override;

  void SetMessageSink(MessageSink sink) { message_sink_ = std::move(sink); }

  // What a backtest runs on: the market (copied at each start; null when it could not be opened,
  // `market_failure` saying why) and the settings. Stops a backtest in progress and clears what
  // was shown.
  void SetSource(const Market* market, ScreeningSettings settings, QString market_failure);

  // The run button: starts a backtest, or shows why it cannot start. Does nothing while one runs.
  void Start();
  // The stop button: the backtest ends at once and shows nothing.
  void Stop();

  bool running() const { return thread_ != nullptr; }
  // The summary shown; nothing before a backtest has completed.
  const std::optional<BacktestSummary>& summary() const { return summary_; }

 signals:
  // A backtest has ended: completed, stopped or failed.
  void finished();

 private:
  struct Job;

  void BuildWidgets();
  void Finish();
  void ShowProgress();
  void ShowSummary(const BacktestResult& result, double seconds);
  void Clear();
  void Message(bool critical, const QString& text);
  void Fill(QTableWidget* table, const TextTable& text);

  const Market* market_ = nullptr;
  ScreeningSettings settings_;
  // Why no backtest can run, or empty.
  QString unavailable_ = QStringLiteral("検索結果が開かれていないため、バックテストはできません。");
  MessageSink message_sink_;

  std::shared_ptr<Job> job_;
  QThread* thread_ = nullptr;
  std::optional<BacktestSummary> summary_;

  QPushButton* run_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* progress_timer_ = nullptr;
  BacktestChartView* chart_ = nullptr;
  QTableWidget* overview_ = nullptr;
  QTableWidget* returns_ = nullptr;
  QTableWidget* months_ = nullptr;
};

}  // namespace korvane
