#include "app/window/backtest_view.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <string>
#include <vector>

#include "app/window/backtest_chart_view.h"
#include "app/window/backtest_text.h"
#include "app/window/chart_painting.h"
#include "app/window/messages.h"
#include "screening/backtest.h"
#include "screening/criteria_params.h"

namespace korvane {
namespace {

// The holding periods the tab shows; 1 gives the cumulative returns.
const std::vector<int> kHolds = {1, 5, 20};
constexpr int kProgressIntervalMs = 100;

const QString kChartPrompt =
    QStringLiteral("バックテストを実行すると、ここに累積リターンのチャートを表示します。");

QTableWidget* Table(const char* name, QWidget* parent) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(name);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table->verticalHeader()->setVisible(false);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setStretchLastSection(false);
  return table;
}

// A caption over `widget`, in a box of their own.
QWidget* Captioned(const QString& caption, QWidget* widget, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(caption, box));
  widget->setParent(box);
  layout->addWidget(widget, 1);
  return box;
}

}  // namespace

// One backtest: what it runs on, copied for the worker thread, and what it leaves. The worker
// writes the result, failures and warnings; the window reads them once the thread has finished.
// Only the progress and the stop flag are shared while it runs.
struct BacktestView::Job {
  explicit Job(Market copy) : market(std::move(copy)) {}
  Market market;
  ScreeningSettings settings;
  BacktestOptions options;
  std::atomic<bool> stop{false};
  std::atomic<int> done{0}, total{0};
  std::optional<StatusOr<BacktestResult>> result;
  std::vector<UniverseFailure> universe_failures;
  std::vector<std::string> warnings;
  QElapsedTimer clock;
};

BacktestView::BacktestView(QWidget* parent) : QWidget(parent) {
  BuildWidgets();
  Clear();
}

BacktestView::~BacktestView() {
  if (thread_) {
    job_->stop = true;
    thread_->wait();
    delete thread_;
  }
}

void BacktestView::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);

  auto* intro = new QLabel(
      QStringLiteral(
          "この結果の検索条件と検索銘柄で過去の各日付を検索し（十分な履歴がある最初の日付から"
          "最新の日付まで）、該当した銘柄のその後のリターンを調べます。リターンは分割調整済みの"
          "終値で、検索日の終値から1日後・5日後・20日後の終値までの変化率です。ベースラインは"
          "同じ日付の検索銘柄すべて、指数1001 は参照指数です。"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* controls = new QHBoxLayout;
  run_ = new QPushButton(QStringLiteral("バックテストを実行"), this);
  run_->setObjectName("btnBacktestRun");
  stop_ = new QPushButton(QStringLiteral("中止"), this);
  stop_->setObjectName("btnBacktestStop");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("backtestProgress");
  progress_->setFormat(QStringLiteral("%v / %m 銘柄"));
  progress_->setMaximumWidth(260);
  status_ = new QLabel(this);
  status_->setObjectName("lblBacktestStatus");
  status_->setWordWrap(true);
  controls->addWidget(run_);
  controls->addWidget(stop_);
  controls->addWidget(progress_);
  controls->addWidget(status_, 1);
  layout->addLayout(controls);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  chart_ = new BacktestChartView(splitter);
  chart_->setObjectName("backtestChart");
  auto* tables = new QWidget(splitter);
  auto* tables_layout = new QHBoxLayout(tables);
  tables_layout->setContentsMargins(0, 0, 0, 0);
  overview_ = Table("backtestOverview", tables);
  returns_ = Table("backtestReturns", tables);
  months_ = Table("backtestMonths", tables);
  // The overview and the returns as wide as their columns, the months in the rest.
  for (QWidget* box : {Captioned(QStringLiteral("概要"), overview_, tables),
                       Captioned(QStringLiteral("保有期間ごとのリターン"), returns_, tables)}) {
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    tables_layout->addWidget(box);
  }
  tables_layout->addWidget(Captioned(QStringLiteral("月別"), months_, tables), 1);
  splitter->addWidget(chart_);
  splitter->addWidget(tables);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  progress_timer_ = new QTimer(this);
  progress_timer_->setInterval(kProgressIntervalMs);

  connect(run_, &QPushButton::clicked, this, &BacktestView::Start);
  connect(stop_, &QPushButton::clicked, this, &BacktestView::Stop);
  connect(progress_timer_, &QTimer::timeout, this, &BacktestView::ShowProgress);
}

void BacktestView::SetSource(const Market* market, ScreeningSettings settings,
                             QString market_failure) {
  if (thread_) {
    Stop();
    thread_->wait();
    Finish();
  }
  market_ = market;
  settings_ = std::move(settings);
  unavailable_ = market ? QString() : BacktestNoMarketText(market_failure);
  Clear();
  status_->setText(unavailable_);
}

void BacktestView::Start() {
  if (thread_) return;
  if (!market_) {
    Message(true, unavailable_);
    return;
  }
  const StatusOr<CriteriaParams> params = ConvertCriteriaParams(settings_);
  if (!params.ok()) {
    const std::optional<ParameterProblem> problem = FindParameterProblem(settings_);
    Message(true,
            problem ? UnusableSettingText(*problem, QStringLiteral("バックテストを実行できません"))
                    : BacktestFailedText(params.status().message()));
    return;
  }
  BacktestOptions options = DefaultBacktestBars(*market_, *params, settings_.switches);
  options.holds = kHolds;
  if (options.to_bar < 1 || options.from_bar > options.to_bar) {
    Message(false, BacktestNoDatesText());
    return;
  }
  auto job = std::make_shared<Job>(*market_);
  // The worker opens the data directory afresh: a DataDir's folder cache serves one thread, and
  // the charts and explanations go on using the window's.
  job->market.data = DataDir(market_->data.root());
  job->settings = settings_;
  job->options = options;

  Clear();
  job_ = job;
  thread_ = QThread::create([job] {
    BacktestCallbacks callbacks;
    callbacks.progress = [&job](int done, int total) {
      job->total = total;
      job->done = done;
    };
    callbacks.stop = &job->stop;
    callbacks.universe_failure = [&job](const UniverseFailure& failure) {
      job->universe_failures.push_back(failure);
    };
    callbacks.warning = [&job](const std::string& message) { job->warnings.push_back(message); };
    job->result.emplace(RunBacktest(job->market, job->settings, job->options, callbacks));
  });
  connect(thread_, &QThread::finished, this, &BacktestView::Finish);
  run_->setEnabled(false);
  stop_->setEnabled(true);
  progress_->setRange(0, 0);
  progress_->setVisible(true);
  const auto date = [this](int bar) {
    return ChartDateText(market_->calendar.yyyymmdd[static_cast<size_t>(bar)]);
  };
  status_->setText(QStringLiteral("バックテストを実行しています（%1～%2 の %3 日）…")
                       .arg(date(job->options.from_bar), date(job->options.to_bar))
                       .arg(job->options.to_bar - job->options.from_bar + 1));
  job->clock.start();
  progress_timer_->start();
  thread_->start();
}

void BacktestView::Stop() {
  if (!thread_) return;
  job_->stop = true;
  stop_->setEnabled(false);
  status_->setText(QStringLiteral("バックテストを中止しています…"));
}

void BacktestView::ShowProgress() {
  if (!job_) return;
  const int total = job_->total;
  if (total <= 0) return;
  progress_->setRange(0, total);
  progress_->setValue(job_->done);
}

void BacktestView::Finish() {
  // Also reached from SetSource, before the thread's own signal arrives.
  if (!thread_) return;
  thread_->wait();
  thread_->deleteLater();
  thread_ = nullptr;
  progress_timer_->stop();
  const std::shared_ptr<Job> job = std::move(job_);
  run_->setEnabled(true);
  stop_->setEnabled(false);
  progress_->setVisible(false);

  if (job->stop) {
    status_->setText(QStringLiteral("バックテストを中止しました。"));
  } else if (!job->result->ok()) {
    status_->setText(QStringLiteral("バックテストを実行できませんでした。"));
    Message(true, BacktestFailedText(job->result->status().message()));
  } else {
    ShowSummary(**job->result, job->clock.elapsed() / 1000.0);
    for (const UniverseFailure& failure : job->universe_failures) {
      Message(true, QStringLiteral("検索銘柄の一覧を作る途中でエラーになりました（%1）。\n%2")
                        .arg(QString::fromStdString(failure.title),
                             QString::fromStdString(failure.message).remove('\r')));
    }
    if (!job->warnings.empty()) Message(true, BacktestUnreadableSeriesText(job->warnings));
  }
  emit finished();
}

void BacktestView::ShowSummary(const BacktestResult& result, double seconds) {
  summary_ = SummarizeBacktest(result);
  Fill(overview_, BacktestOverviewTable(*summary_));
  Fill(returns_, BacktestReturnsTable(*summary_));
  Fill(months_, BacktestMonthTable(*summary_));
  std::vector<EquityPoint> points = CumulativeReturns(result);
  if (points.empty()) {
    chart_->SetMessage(QStringLiteral(
        "累積リターンを描ける日付がありません（検索日の翌日の終値がある日付がありません）。"));
  } else {
    const QString title =
        QStringLiteral(
            "累積リターン %1～%2（各日の該当銘柄に等金額で1日ずつ投資、"
            "該当のない日は現金）")
            .arg(ChartDateText(points.front().date), ChartDateText(points.back().date));
    chart_->SetPoints(std::move(points), title);
  }
  QString text =
      QStringLiteral("バックテストが終わりました。%1 日を検索し、該当は %2 件でした（%3 秒）。")
          .arg(summary_->dates)
          .arg(summary_->hits)
          .arg(seconds, 0, 'f', 1);
  if (result.universe_records == 0) {
    text += QStringLiteral("検索銘柄が1銘柄もありません。検索銘柄の選択を確かめて下さい。");
  }
  status_->setText(text);
}

void BacktestView::Clear() {
  summary_.reset();
  for (QTableWidget* table : {overview_, returns_, months_}) {
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
  }
  chart_->SetMessage(kChartPrompt);
  run_->setEnabled(true);
  stop_->setEnabled(false);
  progress_->setVisible(false);
}

void BacktestView::Fill(QTableWidget* table, const TextTable& text) {
  table->clear();
  table->setColumnCount(static_cast<int>(text.header.size()));
  table->setRowCount(static_cast<int>(text.rows.size()));
  table->setHorizontalHeaderLabels(text.header);
  for (size_t r = 0; r < text.rows.size(); ++r) {
    for (size_t c = 0; c < text.rows[r].size(); ++c) {
      const TextCell& cell = text.rows[r][c];
      auto* item = new QTableWidgetItem(cell.text);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (cell.value) {
        item->setData(Qt::UserRole, *cell.value);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      table->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  table->resizeColumnsToContents();
  // The overview's six rows fit without a scroll bar; the returns' nine may not.
  if (table == overview_) {
    table->setFixedWidth(table->horizontalHeader()->length() + 2 * table->frameWidth());
  } else if (table == returns_) {
    table->setFixedWidth(table->horizontalHeader()->length() + 2 * table->frameWidth() +
                         table->verticalScrollBar()->sizeHint().width());
  }
}

void BacktestView::Message(bool critical, const QString& text) {
  if (message_sink_) message_sink_(critical, text);
}

}  // namespace korvane
