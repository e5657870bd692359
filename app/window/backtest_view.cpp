#include "app/window/backtest_view.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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

#include "analysis/backtest.h"
#include "analysis/backtest_export.h"
#include "app/window/backtest_chart_view.h"
#include "app/window/backtest_text.h"
#include "app/window/chart_painting.h"
#include "app/window/messages.h"
#include "screening/criteria_params.h"

namespace korvane {
namespace {

// The holding periods a new tab offers; 1 gives the cumulative returns.
const QString kDefaultHolds = QStringLiteral("1,5,20");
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

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// Selects the item of `box` whose bar is `bar`.
void SelectBar(QComboBox* box, int bar) {
  const int index = box->findData(bar);
  if (index >= 0) box->setCurrentIndex(index);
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
  QString market_failure;  // why the market could not be opened again, in the window's words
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
          "この結果の検索条件と検索銘柄で開始日から終了日までの各日付を検索し、該当した銘柄の"
          "その後のリターンを調べます。リターンは分割調整済みの終値で、検索日の終値から保有期間"
          "（日数）後の終値までの変化率です。ベースラインは同じ日付の検索銘柄すべて、指数1001 は"
          "参照指数です。銘柄コードを入れると、その銘柄が該当した日だけを同じベースラインと"
          "比べます。"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  criteria_ = new QLabel(this);
  criteria_->setObjectName("backtestCriteria");
  criteria_->setWordWrap(true);
  criteria_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(criteria_);
  layout->addLayout(BuildControls());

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
  connect(csv_, &QPushButton::clicked, this, &BacktestView::ExportCsv);
  connect(json_, &QPushButton::clicked, this, &BacktestView::ExportJson);
  connect(stock_, &QLineEdit::returnPressed, this,
          [this] { ShowStock(std::max(ChosenStock(), 0)); });
  connect(progress_timer_, &QTimer::timeout, this, &BacktestView::ShowProgress);
}

QLayout* BacktestView::BuildControls() {
  auto* controls = new QVBoxLayout;
  auto* choices = new QHBoxLayout;
  from_ = new QComboBox(this);
  from_->setObjectName("backtestFrom");
  to_ = new QComboBox(this);
  to_->setObjectName("backtestTo");
  holds_ = new QLineEdit(kDefaultHolds, this);
  holds_->setObjectName("backtestHolds");
  holds_->setToolTip(
      QStringLiteral("保有期間（日数）をカンマで区切って入力します。1 があると"
                     "累積リターンのチャートを描きます。"));
  holds_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000,0000,0000,00")));
  stock_ = new QLineEdit(this);
  stock_->setObjectName("backtestStock");
  stock_->setPlaceholderText(QStringLiteral("空欄: すべて"));
  stock_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("空欄: すべて0000")));
  run_ = Button(QStringLiteral("バックテストを実行"), "btnBacktestRun", this);
  stop_ = Button(QStringLiteral("中止"), "btnBacktestStop", this);
  choices->addWidget(new QLabel(QStringLiteral("開始日"), this));
  choices->addWidget(from_);
  choices->addWidget(new QLabel(QStringLiteral("～ 終了日"), this));
  choices->addWidget(to_);
  choices->addSpacing(12);
  choices->addWidget(new QLabel(QStringLiteral("保有期間"), this));
  choices->addWidget(holds_);
  choices->addWidget(new QLabel(QStringLiteral("日"), this));
  choices->addSpacing(12);
  choices->addWidget(new QLabel(QStringLiteral("銘柄"), this));
  choices->addWidget(stock_);
  choices->addSpacing(12);
  choices->addWidget(run_);
  choices->addWidget(stop_);
  choices->addStretch(1);
  controls->addLayout(choices);

  auto* state = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setObjectName("backtestProgress");
  progress_->setFormat(QStringLiteral("%v / %m 銘柄"));
  // Wide enough for the longest count it shows, whatever the style draws around it.
  progress_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000 / 00000 銘柄")) +
                             60);
  status_ = new QLabel(this);
  status_->setObjectName("lblBacktestStatus");
  status_->setWordWrap(true);
  csv_ = Button(QStringLiteral("CSV に書き出す"), "btnBacktestCsv", this);
  json_ = Button(QStringLiteral("JSON に書き出す"), "btnBacktestJson", this);
  state->addWidget(progress_);
  state->addWidget(status_, 1);
  state->addWidget(csv_);
  state->addWidget(json_);
  controls->addLayout(state);
  return controls;
}

void BacktestView::FillDates() {
  for (QComboBox* box : {from_, to_}) box->clear();
  if (!market_ || market_->default_screen_bar < 1) return;
  for (int bar = 1; bar <= market_->default_screen_bar; ++bar) {
    const QString date = ChartDateText(market_->calendar.yyyymmdd[static_cast<size_t>(bar)]);
    from_->addItem(date, bar);
    to_->addItem(date, bar);
  }
  // By default, the dates with enough history for the criteria ticked.
  int from = 1;
  if (const StatusOr<CriteriaParams> params = ConvertCriteriaParams(settings_); params.ok()) {
    from = DefaultBacktestBars(*market_, *params, settings_.switches).from_bar;
  }
  SelectBar(from_, std::min(from, market_->default_screen_bar));
  SelectBar(to_, market_->default_screen_bar);
}

std::optional<BacktestOptions> BacktestView::ChosenOptions(QString* problem) const {
  BacktestOptions options;
  options.from_bar = from_->currentData().toInt();
  options.to_bar = to_->currentData().toInt();
  if (options.to_bar < 1) {
    *problem = BacktestNoDatesText();
    return std::nullopt;
  }
  if (options.from_bar > options.to_bar) {
    *problem = QStringLiteral(
                   "開始日（%1）が終了日（%2）より後です。開始日を終了日以前にして"
                   "下さい。")
                   .arg(from_->currentText(), to_->currentText());
    return std::nullopt;
  }
  const std::optional<std::vector<int>> holds = ParseHoldText(holds_->text());
  if (!holds) {
    *problem = QStringLiteral(
                   "保有期間「%1」が使えません。1～%2 の日数を、同じ日数を繰り返さずに"
                   "カンマで区切って入力して下さい（例: 1,5,20）。")
                   .arg(holds_->text())
                   .arg(kBarCount - 1);
    return std::nullopt;
  }
  options.holds = *holds;
  return options;
}

int BacktestView::ChosenStock() const {
  const QString text = stock_->text().normalized(QString::NormalizationForm_KC).trimmed();
  if (text.isEmpty()) return 0;
  bool number = false;
  const int code = text.toInt(&number);
  return number && code >= 1 && code <= 9999 ? code : -1;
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
  criteria_->setText(BacktestCriteriaText(settings_));
  unavailable_ = market ? QString() : BacktestNoMarketText(market_failure);
  result_.reset();
  FillDates();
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
  QString problem;
  const std::optional<BacktestOptions> options = ChosenOptions(&problem);
  if (!options || ChosenStock() < 0) {
    Message(false, options ? QStringLiteral("銘柄「%1」は銘柄コードではありません。4桁までの"
                                            "数字で入力するか、空欄にして下さい。")
                                 .arg(stock_->text())
                           : problem);
    return;
  }
  auto job = std::make_shared<Job>(*market_);
  // The worker opens the data directory afresh: a DataDir's folder cache serves one thread, and
  // the charts and explanations go on using the window's.
  job->market.data = DataDir(market_->data.root());
  job->settings = settings_;
  job->options = *options;
  // Hits are formed again from the stocks' prices where they are summed, shown and exported, so
  // memory stays the same however many hits and holding periods there are.
  job->options.keep_hits = false;

  Clear();
  result_.reset();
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
    // The market again under the read lock of its data directory, held to the end of the
    // backtest, so that no import puts its files into place while they are read.
    MarketPart failed = MarketPart::kDriver;
    StatusOr<Market> market = ReopenMarket(job->market, &failed);
    if (!market.ok()) {
      job->market_failure = MarketFailureText(job->market.workdir, failed, market.status());
      job->result.emplace(market.status());
      return;
    }
    job->market = std::move(*market);
    job->result.emplace(RunBacktest(job->market, job->settings, job->options, callbacks));
    job->market.reading.reset();
  });
  connect(thread_, &QThread::finished, this, &BacktestView::Finish);
  run_->setEnabled(false);
  stop_->setEnabled(true);
  progress_->setRange(0, 0);
  progress_->setVisible(true);
  status_->setText(QStringLiteral("バックテストを実行しています（%1～%2 の %3 日）…")
                       .arg(from_->currentText(), to_->currentText())
                       .arg(options->to_bar - options->from_bar + 1));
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

void BacktestView::ShowStock(int code) {
  stock_->setText(code > 0 ? QString::number(code) : QString());
  QString problem;
  const std::optional<BacktestOptions> options = ChosenOptions(&problem);
  const bool same = result_ && options && options->from_bar == run_options_.from_bar &&
                    options->to_bar == run_options_.to_bar && options->holds == run_options_.holds;
  if (same && !thread_) {
    ShowSummary(-1);
  } else {
    Start();
  }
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
    Message(true, job->market_failure.isEmpty()
                      ? BacktestFailedText(job->result->status().message())
                      : job->market_failure);
  } else {
    result_ = std::move(**job->result);
    run_options_ = job->options;
    ShowSummary(job->clock.elapsed() / 1000.0);
    for (const UniverseFailure& failure : job->universe_failures) {
      Message(true, QStringLiteral("検索銘柄の一覧を作る途中でエラーになりました（%1）。\n%2")
                        .arg(QString::fromStdString(failure.title),
                             QString::fromStdString(failure.message).remove('\r')));
    }
    if (!job->warnings.empty()) Message(true, BacktestUnreadableSeriesText(job->warnings));
  }
  emit finished();
}

void BacktestView::ShowSummary(double seconds) {
  const int code = std::max(ChosenStock(), 0);
  shown_ = code > 0 ? HitsOfStock(*result_, code) : *result_;
  summary_ = SummarizeBacktest(*shown_);
  Fill(overview_, BacktestOverviewTable(*summary_));
  Fill(returns_, BacktestReturnsTable(*summary_));
  Fill(months_, BacktestMonthTable(*summary_));
  std::vector<EquityPoint> points = CumulativeReturns(*shown_);
  if (points.empty()) {
    chart_->SetMessage(QStringLiteral(
        "累積リターンを描ける日付がありません（保有期間に 1 がないか、検索日の翌日の終値がある"
        "日付がありません）。"));
  } else {
    const QString title =
        QStringLiteral(
            "累積リターン %1～%2（各日の該当銘柄に等金額で1日ずつ投資、"
            "該当のない日は現金）%3")
            .arg(ChartDateText(points.front().date), ChartDateText(points.back().date),
                 code > 0 ? QStringLiteral("　銘柄 %1").arg(code) : QString());
    chart_->SetPoints(std::move(points), title);
  }
  QString text =
      code > 0 ? QStringLiteral("%1 日を検索し、銘柄 %2 の該当は %3 件でした。")
                     .arg(summary_->dates)
                     .arg(code)
                     .arg(summary_->hits)
               : QStringLiteral("バックテストが終わりました。%1 日を検索し、該当は %2 件でした")
                         .arg(summary_->dates)
                         .arg(summary_->hits) +
                     (seconds >= 0 ? QStringLiteral("（%1 秒）。").arg(seconds, 0, 'f', 1)
                                   : QStringLiteral("。"));
  if (result_->universe_records == 0) {
    text += QStringLiteral("検索銘柄が1銘柄もありません。検索銘柄の選択を確かめて下さい。");
  }
  status_->setText(text);
  csv_->setEnabled(true);
  json_->setEnabled(true);
}

void BacktestView::ExportCsv() {
  if (!shown_ || !exporter_) return;
  exporter_(QStringLiteral("バックテストの該当銘柄を CSV に書き出す"),
            QStringLiteral("backtest-%1-%2.csv").arg(summary_->first_date).arg(summary_->last_date),
            QStringLiteral("CSV (*.csv)"),
            [this](const TextWriter& write) { WriteBacktestHitsCsv(*shown_, write); });
}

void BacktestView::ExportJson() {
  if (!shown_ || !exporter_) return;
  exporter_(
      QStringLiteral("バックテストを JSON に書き出す"),
      QStringLiteral("backtest-%1-%2.json").arg(summary_->first_date).arg(summary_->last_date),
      QStringLiteral("JSON (*.json)"), [this](const TextWriter& write) {
        WriteBacktestJson(*summary_, *shown_, settings_, run_options_, write);
      });
}

void BacktestView::Clear() {
  summary_.reset();
  shown_.reset();
  for (QTableWidget* table : {overview_, returns_, months_}) {
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
  }
  chart_->SetMessage(kChartPrompt);
  run_->setEnabled(true);
  stop_->setEnabled(false);
  csv_->setEnabled(false);
  json_->setEnabled(false);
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
