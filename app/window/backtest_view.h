#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "analysis/backtest_summary.h"
#include "data/market.h"
#include "screening/screening_settings.h"

class QComboBox;
class QLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace korvane {

class BacktestChartView;
struct TextTable;

// The backtest tab of the results window: on request, screens every date from 開始日 to 終了日
// (by default, from the first date with enough history to the last) under the settings the
// results were made with, follows each date's hits for the holding periods typed (1, 5 and 20
// bars by default), and shows the cumulative return of the one-bar portfolio of each date's hits
// beside the baseline as a chart, and the summary and per-month tables; with a code in 銘柄, only
// that stock's hits against the same baseline. The backtest runs on a worker thread of its own
// (with its own handle on the data directory), shows its progress and can be stopped; it never
// starts by itself. Its hits and summary export as `korvane-cli backtest --csv` and `--json`
// write them.
class BacktestView : public QWidget {
  Q_OBJECT

 public:
  // Shows a box with one OK button; `critical` false for information.
  using MessageSink = std::function<void(bool critical, const QString& text)>;

  explicit BacktestView(QWidget* parent = nullptr);
  // Stops a backtest in progress and waits for it.
  ~BacktestView() override;

  void SetMessageSink(MessageSink sink) { message_sink_ = std::move(sink); }
  // Writes a file the person names: the dialog's caption, the file name suggested, its file type
  // and what hands its bytes, piece by piece, to the writer it is given (a backtest's hits are
  // formed as they are written, never held whole).
  using TextWriter = std::function<bool(std::string_view)>;
  using Exporter =
      std::function<void(const QString& caption, const QString& name, const QString& filter,
                         const std::function<void(const TextWriter& write)>& produce)>;
  void SetExporter(Exporter exporter) { exporter_ = std::move(exporter); }

  // What a backtest runs on: the market (copied at each start; null when it could not be opened,
  // `market_failure` saying why) and the settings. Stops a backtest in progress and clears what
  // was shown.
  void SetSource(const Market* market, ScreeningSettings settings, QString market_failure);

  // The run button: starts a backtest, or shows why it cannot start. Does nothing while one runs.
  void Start();
  // The stop button: the backtest ends at once and shows nothing.
  void Stop();
  // Shows the hits of the stock `code` alone (0: every stock's): at once when the backtest shown
  // ran over the dates and holding periods now chosen, else after running it.
  void ShowStock(int code);
  // The exports of the backtest shown: its hits as CSV, its settings, summary and hits as JSON.
  void ExportCsv();
  void ExportJson();

  bool running() const { return thread_ != nullptr; }
  // The summary shown; nothing before a backtest has completed.
  const std::optional<BacktestSummary>& summary() const { return summary_; }
  // The backtest shown (narrowed to the stock chosen) and the options it ran with.
  const std::optional<BacktestResult>& shown() const { return shown_; }
  const BacktestOptions& options() const { return run_options_; }

 signals:
  // A backtest has ended: completed, stopped or failed.
  void finished();

 private:
  struct Job;

  void BuildWidgets();
  QLayout* BuildControls();
  void FillDates();
  // The options the boxes give, or nothing with `problem` set.
  std::optional<BacktestOptions> ChosenOptions(QString* problem) const;
  // The stock typed into 銘柄: its code, 0 for none, -1 for a text that is not a code.
  int ChosenStock() const;
  void Finish();
  void ShowProgress();
  void ShowSummary(double seconds);
  void Clear();
  void Message(bool critical, const QString& text);
  void Fill(QTableWidget* table, const TextTable& text);

  const Market* market_ = nullptr;
  ScreeningSettings settings_;
  // Why no backtest can run, or empty.
  QString unavailable_ = QStringLiteral("検索結果が開かれていないため、バックテストはできません。");
  MessageSink message_sink_;

  Exporter exporter_;

  std::shared_ptr<Job> job_;
  QThread* thread_ = nullptr;
  // The last backtest completed, whole, and the options it ran with; what is shown of it.
  std::optional<BacktestResult> result_;
  BacktestOptions run_options_;
  std::optional<BacktestResult> shown_;
  std::optional<BacktestSummary> summary_;

  QComboBox* from_ = nullptr;
  QComboBox* to_ = nullptr;
  QLineEdit* holds_ = nullptr;
  QLineEdit* stock_ = nullptr;
  QPushButton* csv_ = nullptr;
  QPushButton* json_ = nullptr;

  QPushButton* run_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* criteria_ = nullptr;
  QTimer* progress_timer_ = nullptr;
  BacktestChartView* chart_ = nullptr;
  QTableWidget* overview_ = nullptr;
  QTableWidget* returns_ = nullptr;
  QTableWidget* months_ = nullptr;
};

}  // namespace korvane
