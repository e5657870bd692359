#include "app/window/results_window.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/window/artwork.h"
#include "app/window/backtest_view.h"
#include "app/window/explanation_text.h"
#include "app/window/results_model.h"
#include "app/window/settings_summary.h"
#include "app/window/stock_chart_view.h"
#include "base/file_io.h"
#include "base/text_fold.h"
#include "data/formats.h"
#include "screening/results_export.h"
#include "screening/screening_run.h"

namespace korvane {
namespace {

const QString kTitle = QStringLiteral("Korvane 検索結果");
constexpr QSize kPngSize(1200, 800);

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

ResultsWindow::ResultsWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("frmResults");
  setWindowTitle(kTitle);
  setWindowIcon(DrawWindowIcon());
  message_sink_ = [this](bool critical, const QString& title, const QString& text) {
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
  };
  save_path_chooser_ = [this](const QString& caption, const QString& suggested,
                              const QString& filter) {
    return QFileDialog::getSaveFileName(this, caption, suggested, filter);
  };
  BuildWidgets();
  resize(1280, 820);
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::SetMessageSink(MessageSink sink) { message_sink_ = std::move(sink); }
void ResultsWindow::SetSavePathChooser(SavePathChooser chooser) {
  save_path_chooser_ = std::move(chooser);
}

void ResultsWindow::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);

  summary_ = new QLabel(this);
  summary_->setObjectName("lblResultsSummary");
  QFont bold = summary_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  summary_->setFont(bold);
  criteria_ = new QLabel(this);
  criteria_->setObjectName("lblResultsCriteria");
  criteria_->setWordWrap(true);
  criteria_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  origin_ = new QLabel(this);
  origin_->setObjectName("lblSettingsOrigin");
  origin_->setWordWrap(true);
  QPalette muted = origin_->palette();
  muted.setColor(QPalette::WindowText, Qt::darkGray);
  origin_->setPalette(muted);
  layout->addWidget(summary_);
  layout->addWidget(criteria_);
  layout->addWidget(origin_);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("resultsTabs");
  layout->addWidget(tabs_, 1);

  auto* page = new QWidget(tabs_);
  page->setObjectName("resultsPage");
  tabs_->addTab(page, QStringLiteral("検索結果"));
  auto* page_layout = new QHBoxLayout(page);
  auto* splitter = new QSplitter(Qt::Horizontal, page);
  page_layout->addWidget(splitter);

  // The grid, its filter, the code search and the exports.
  auto* left = new QWidget(splitter);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(new QLabel(QStringLiteral("絞り込み（コード・銘柄名）"), left));
  filter_ = new QLineEdit(left);
  filter_->setObjectName("resultsFilter");
  filter_->setClearButtonEnabled(true);
  filter_->setPlaceholderText(QStringLiteral("例: 72 トヨタ"));
  filter_row->addWidget(filter_, 1);
  left_layout->addLayout(filter_row);

  model_ = new ResultsTableModel(this);
  proxy_ = new ResultsFilterModel(this);
  proxy_->setSourceModel(model_);
  table_ = new QTableView(left);
  table_->setObjectName("resultsTable");
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(-1, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  left_layout->addWidget(table_, 1);

  auto* search_row = new QHBoxLayout;
  search_row->addWidget(new QLabel(QStringLiteral("銘柄コード"), left));
  search_ = new QLineEdit(left);
  search_->setObjectName("codeSearch");
  search_->setPlaceholderText(QStringLiteral("合格していない銘柄も表示できます"));
  search_row->addWidget(search_, 1);
  QPushButton* show = Button(QStringLiteral("表示"), "codeSearchButton", left);
  search_row->addWidget(show);
  left_layout->addLayout(search_row);

  auto* export_row = new QHBoxLayout;
  QPushButton* csv = Button(QStringLiteral("CSV に書き出す"), "exportCsvButton", left);
  QPushButton* json = Button(QStringLiteral("JSON に書き出す"), "exportJsonButton", left);
  QPushButton* png = Button(QStringLiteral("チャートを PNG に保存"), "exportPngButton", left);
  export_row->addWidget(csv);
  export_row->addWidget(json);
  export_row->addWidget(png);
  left_layout->addLayout(export_row);

  // The chart over the explanation.
  auto* right = new QSplitter(Qt::Vertical, splitter);
  auto* chart_box = new QWidget(right);
  auto* chart_layout = new QVBoxLayout(chart_box);
  chart_layout->setContentsMargins(0, 0, 0, 0);
  chart_ = new StockChartView(chart_box);
  chart_->setObjectName("chartView");
  chart_layout->addWidget(chart_, 1);
  chart_note_ = new QLabel(chart_box);
  chart_note_->setObjectName("chartNote");
  chart_note_->setWordWrap(true);
  chart_note_->setVisible(false);
  chart_layout->addWidget(chart_note_);
  explanation_ = new QTextBrowser(right);
  explanation_->setObjectName("explanationView");
  right->addWidget(chart_box);
  right->addWidget(explanation_);
  right->setStretchFactor(0, 3);
  right->setStretchFactor(1, 2);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);

  backtest_ = new BacktestView(tabs_);
  backtest_->setObjectName("backtestView");
  backtest_->SetMessageSink(
      [this](bool critical, const QString& text) { Message(critical, text); });
  tabs_->addTab(backtest_, QStringLiteral("バックテスト"));

  connect(filter_, &QLineEdit::textChanged, this,
          [this](const QString& text) { proxy_->SetFilterText(text); });
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid()) return;
            ShowStock(model_->CodeAt(proxy_->mapToSource(current).row()));
          });
  connect(search_, &QLineEdit::returnPressed, this, [this] { ShowCode(search_->text()); });
  connect(show, &QPushButton::clicked, this, [this] { ShowCode(search_->text()); });
  connect(csv, &QPushButton::clicked, this, &ResultsWindow::ExportCsv);
  connect(json, &QPushButton::clicked, this, &ResultsWindow::ExportJson);
  connect(png, &QPushButton::clicked, this, &ResultsWindow::ExportChartPng);

  auto* up = new QShortcut(QKeySequence(Qt::Key_Up), this);
  auto* down = new QShortcut(QKeySequence(Qt::Key_Down), this);
  connect(up, &QShortcut::activated, this, [this] { Step(-1); });
  connect(down, &QShortcut::activated, this, [this] { Step(1); });
  // Up and Down belong to the grid: on the backtest tab they move within its tables.
  connect(tabs_, &QTabWidget::currentChanged, this, [this, up, down](int index) {
    up->setEnabled(tabs_->widget(index) != backtest_);
    down->setEnabled(tabs_->widget(index) != backtest_);
  });
}

bool ResultsWindow::Open(ResultsSource source) {
  const std::filesystem::path settings_file = source.workdir / formats::kSettingsFile;
  if (!session_.Open(std::move(source))) {
    summary_->setText(QStringLiteral("検索結果を開けませんでした。"));
    Message(true, session_.load_failure());
    return false;
  }
  const ResultsFileView& view = session_.view();
  setWindowTitle(QStringLiteral("%1 - %2").arg(
      kTitle, QString::fromStdString(session_.results_file().filename().string())));
  summary_->setText(QStringLiteral("検索日付: %1　　合格銘柄数: %2")
                        .arg(QString::fromStdString(StatusDateText(view.screen_date)))
                        .arg(view.count));
  const QStringList lines = CriteriaLines(session_.settings());
  criteria_->setText(
      QStringLiteral("検索条件: %1　　検索銘柄: %2")
          .arg(lines.isEmpty() ? QStringLiteral("（なし）") : lines.join(QStringLiteral(" ／ ")),
               UniverseText(session_.settings().universe)));
  origin_->setText(SettingsOriginText(session_.origin(), settings_file));
  backtest_->SetSource(session_.market(), session_.settings(), session_.market_failure());
  model_->SetView(view);
  if (proxy_->rowCount() > 0) {
    SelectRow(0);
  } else {
    chart_->SetMessage(
        QStringLiteral("合格した銘柄はありません。銘柄コードを入力すると、"
                       "その銘柄のチャートと判定を表示します。"));
  }
  table_->setFocus();
  return true;
}

void ResultsWindow::SelectRow(int row) {
  if (row < 0 || row >= proxy_->rowCount()) return;
  const QModelIndex index = proxy_->index(row, 0);
  table_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(index);
}

void ResultsWindow::Step(int step) {
  const int rows = proxy_->rowCount();
  if (rows == 0) return;
  const QModelIndex current = table_->selectionModel()->currentIndex();
  const int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
  SelectRow(std::clamp(row, 0, rows - 1));
}

void ResultsWindow::ShowCode(const QString& text) {
  bool number = false;
  const int code =
      QString::fromStdString(FoldForMatching(text.trimmed().toStdString())).toInt(&number);
  if (!number || code < 1 || code > 9999) {
    explanation_->setHtml(
        QStringLiteral("<p>銘柄コードは4桁までの数字で入力して下さい（例: 7203）。</p>"));
    return;
  }
  const int source_row = model_->RowOf(code);
  if (source_row >= 0) {
    // A stock of the grid: select its row, showing every row if the filter hides it.
    QModelIndex index = proxy_->mapFromSource(model_->index(source_row, 0));
    if (!index.isValid()) {
      filter_->clear();
      index = proxy_->mapFromSource(model_->index(source_row, 0));
    }
    SelectRow(index.row());
    return;
  }
  table_->selectionModel()->clearSelection();
  table_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  ShowStock(code);
}

void ResultsWindow::ShowStock(int code) {
  shown_code_ = code;
  QString failure;
  const StockExplanation* x = session_.Explain(code, &failure);
  const QString name = x ? QString::fromStdString(x->name) : QString();
  if (x) {
    explanation_->setHtml(ExplanationHtml(*x, session_.IsHit(code)));
  } else {
    explanation_->setPlainText(failure);
  }
  QString chart_failure;
  std::optional<StockChart> chart = session_.Chart(code, &chart_failure);
  if (chart) {
    chart_->SetChart(
        std::move(*chart),
        QStringLiteral("%1 %2　日足（分割調整済み）").arg(code).arg(name).simplified());
  } else {
    chart_->SetMessage(chart_failure);
  }
  chart_note_->setText(chart ? chart_failure : QString());
  chart_note_->setVisible(chart && !chart_failure.isEmpty());
}

void ResultsWindow::Message(bool critical, const QString& text) {
  if (message_sink_) message_sink_(critical, kTitle, text);
}

void ResultsWindow::Export(const QString& caption, const QString& suggested, const QString& filter,
                           const std::string& bytes) {
  const QString path =
      save_path_chooser_ ? save_path_chooser_(caption, suggested, filter) : QString();
  if (path.isEmpty()) return;
  const Status written = WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes);
  if (!written.ok()) {
    Message(true, QStringLiteral("ファイル「%1」を書き込めませんでした。\n"
                                 "書き込めるフォルダーか（権限、空き容量）確かめて下さい。")
                      .arg(path));
  }
}

void ResultsWindow::ExportCsv() {
  Export(QStringLiteral("検索結果を CSV に書き出す"), QStringLiteral("Zarek8.csv"),
         QStringLiteral("CSV (*.csv)"),
         ExportSeparated(ShownRows(*proxy_, session_.view()), ',', /*bom=*/false));
}

void ResultsWindow::ExportJson() {
  Export(QStringLiteral("検索結果を JSON に書き出す"), QStringLiteral("Zarek8.json"),
         QStringLiteral("JSON (*.json)"), korvane::ExportJson(ShownRows(*proxy_, session_.view())));
}

void ResultsWindow::ExportChartPng() {
  if (!chart_->chart()) {
    Message(false, QStringLiteral("保存するチャートがありません。先に銘柄を選んで下さい。"));
    return;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  chart_->Render(kPngSize).save(&buffer, "PNG");
  Export(QStringLiteral("チャートを PNG に保存"),
         QStringLiteral("%1.png").arg(chart_->chart()->code), QStringLiteral("PNG (*.png)"),
         png.toStdString());
}

}  // namespace korvane
