#include "app/window/results_window.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/results_display.h"
#include "analysis/results_export.h"
#include "app/window/artwork.h"
#include "app/window/backtest_view.h"
#include "app/window/chart_readout.h"
#include "app/window/explanation_text.h"
#include "app/window/messages.h"
#include "app/window/results_grid.h"
#include "app/window/results_model.h"
#include "app/window/run_host.h"
#include "app/window/screening_runner.h"
#include "app/window/settings_summary.h"
#include "app/window/stock_chart_view.h"
#include "base/file_io.h"
#include "base/file_pieces.h"
#include "base/text_fold.h"
#include "data/formats.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"
#include "settings/named_screens.h"

namespace korvane {
namespace {

const QString kTitle = QStringLiteral("Korvane 検索結果");
constexpr QSize kPngSize(1200, 800);
constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 2;

const QString kPageSplitter = QStringLiteral("resultsPage");
const QString kChartSplitter = QStringLiteral("chartAndExplanation");

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QAction* Action(QMenu* menu, const QString& caption, const char* name) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

// A row of widgets without margins.
QHBoxLayout* Row(QWidget* parent = nullptr) {
  auto* row = parent ? new QHBoxLayout(parent) : new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  return row;
}

QString Stem(const std::filesystem::path& file) {
  return QString::fromStdString(file.stem().string());
}

// What the run of a named screen uses of the results window: the screen's settings as the inputs,
// the latest date of the market, the window's boxes; the status lines show in one label.
class NamedScreenHost : public RunHost {
 public:
  using Box = std::function<void(const QString& title, const QString& text)>;
  NamedScreenHost(SessionState session, ScreeningSettings settings, QLabel* status, Box box,
                  const bool* closing)
      : session_(std::move(session)),
        settings_(std::move(settings)),
        status_(status),
        box_(std::move(box)),
        closing_(closing) {}

  const SessionState& session() const override { return session_; }
  ScreeningSettings ReadInputs() const override { return settings_; }
  int SelectedDatePosition() const override { return session_.market->default_screen_bar - 1; }
  void SetStatusLine(int, const std::string& text) override {
    if (!text.empty()) status_->setText(QString::fromStdString(text));
  }
  bool Yield() override {
    // Clicks and keys wait: the window's results stay as they are until the run has returned.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !*closing_;
  }
  void ShowUniverseBuildFailure(const std::string& title, const std::string& text) override {
    box_(QString::fromStdString(title), QString::fromStdString(text));
  }
  void ShowError(const std::string& text) override {
    box_(QString(), QString::fromStdString(text));
  }

  SessionState& state() { return session_; }

 private:
  SessionState session_;
  ScreeningSettings settings_;
  QLabel* status_;
  Box box_;
  const bool* closing_;
};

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
  save_path_chooser_ = [this](SaveRequest& request) {
    QString chosen = request.filters.value(request.filter);
    const QString path = QFileDialog::getSaveFileName(this, request.caption, request.suggested,
                                                      request.filters.join(";;"), &chosen);
    request.filter = std::max(0, static_cast<int>(request.filters.indexOf(chosen)));
    return path;
  };
  name_prompt_ = [this](const QString& title, const QString& label) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, title, label, QLineEdit::Normal, QString(), &ok);
    return ok ? text : QString();
  };
  question_ = [this](const QString& title, const QString& text) {
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  open_path_chooser_ = [this](const QString& caption, const QString& folder) {
    return QFileDialog::getOpenFileName(
        this, caption, folder,
        QStringLiteral("検索結果ファイル (*.TXT *.txt);;すべてのファイル (*)"));
  };
  BuildWidgets();
  resize(1280, 820);
  RestorePreferences();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::SetMessageSink(MessageSink sink) { message_sink_ = std::move(sink); }
void ResultsWindow::SetSavePathChooser(SavePathChooser chooser) {
  save_path_chooser_ = std::move(chooser);
}
void ResultsWindow::SetOpenPathChooser(OpenPathChooser chooser) {
  open_path_chooser_ = std::move(chooser);
}
void ResultsWindow::SetNamePrompt(NamePrompt prompt) { name_prompt_ = std::move(prompt); }
void ResultsWindow::SetQuestion(Question question) { question_ = std::move(question); }

void ResultsWindow::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  BuildMenu(menu);
  layout->setMenuBar(menu);
  layout->addWidget(BuildHeader());

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("resultsTabs");
  layout->addWidget(tabs_, 1);
  tabs_->addTab(BuildResultsPage(), QStringLiteral("検索結果"));
  backtest_ = new BacktestView(tabs_);
  backtest_->setObjectName("backtestView");
  tabs_->addTab(backtest_, QStringLiteral("バックテスト"));
  ConnectWidgets();
}

void ResultsWindow::BuildMenu(QMenuBar* menu) {
  QMenu* file = menu->addMenu(QStringLiteral("ファイル(&F)"));
  file->setObjectName("menuFile");
  QAction* open = Action(file, QStringLiteral("開く(&O)…"), "actionOpen");
  open->setShortcut(QKeySequence::Open);
  connect(open, &QAction::triggered, this, &ResultsWindow::ChooseAndOpen);
  recent_menu_ = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
  recent_menu_->setObjectName("menuRecent");
  connect(recent_menu_, &QMenu::aboutToShow, this, &ResultsWindow::FillRecentMenu);
  file->addSeparator();
  connect(Action(file, QStringLiteral("CSV に書き出す(&C)…"), "actionExportCsv"),
          &QAction::triggered, this, &ResultsWindow::ExportCsv);
  connect(Action(file, QStringLiteral("JSON に書き出す(&J)…"), "actionExportJson"),
          &QAction::triggered, this, &ResultsWindow::ExportJson);
  connect(Action(file, QStringLiteral("チャートを PNG に保存(&P)…"), "actionExportPng"),
          &QAction::triggered, this, &ResultsWindow::ExportChartPng);
  file->addSeparator();
  QAction* close = Action(file, QStringLiteral("閉じる(&X)"), "actionClose");
  close->setShortcut(QKeySequence::Close);
  connect(close, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menu->addMenu(QStringLiteral("表示(&V)"));
  columns_menu_ = view->addMenu(QStringLiteral("表示する列(&L)"));
  columns_menu_->setObjectName("menuColumns");
  for (int column = 0; column < kResultsColumns; ++column) {
    if (column == kCodeColumn || column == kNameColumn) continue;
    QAction* action = columns_menu_->addAction(FromUtf8(ResultsColumnTitle(column)));
    action->setCheckable(true);
    action->setChecked(true);
    action->setData(column);
    action->setToolTip(FromUtf8(ResultsColumnDescription(column)));
    connect(action, &QAction::toggled, this,
            [this, column](bool shown) { SetColumnShown(column, shown); });
  }
}

QWidget* ResultsWindow::BuildHeader() {
  auto* header = new QWidget(this);
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  summary_ = new QLabel(header);
  summary_->setObjectName("lblResultsSummary");
  QFont bold = summary_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  summary_->setFont(bold);
  criteria_ = new QLabel(header);
  criteria_->setObjectName("lblResultsCriteria");
  criteria_->setWordWrap(true);
  criteria_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Ticks that let stocks through without a test, in red so that the list is not taken for a
  // screen; hidden otherwise.
  tick_warning_ = new QLabel(header);
  tick_warning_->setObjectName("lblTickWarning");
  tick_warning_->setWordWrap(true);
  QPalette warning = tick_warning_->palette();
  warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
  tick_warning_->setPalette(warning);
  tick_warning_->hide();
  origin_ = new QLabel(header);
  origin_->setObjectName("lblSettingsOrigin");
  origin_->setWordWrap(true);
  QPalette muted = origin_->palette();
  muted.setColor(QPalette::WindowText, Qt::darkGray);
  origin_->setPalette(muted);
  layout->addWidget(summary_);
  layout->addWidget(criteria_);
  layout->addWidget(tick_warning_);
  layout->addWidget(origin_);

  // The named screens: run one, or keep the screen of the file shown under a name.
  QHBoxLayout* screens = Row();
  screens->addWidget(new QLabel(QStringLiteral("保存した条件"), header));
  screens_ = new QComboBox(header);
  screens_->setObjectName("namedScreens");
  screens_->setMinimumContentsLength(16);
  screens_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  screens->addWidget(screens_);
  run_screen_ = Button(QStringLiteral("この条件で検索"), "runNamedScreen", header);
  run_screen_->setToolTip(
      QStringLiteral("選んだ条件で最新の日付を検索し、その結果を表示します（前回の設定は変わり"
                     "ません）"));
  connect(run_screen_, &QPushButton::clicked, this,
          [this] { RunNamedScreen(screens_->currentText()); });
  screens->addWidget(run_screen_);
  save_screen_ =
      Button(QStringLiteral("この結果の条件に名前を付けて保存…"), "saveNamedScreen", header);
  connect(save_screen_, &QPushButton::clicked, this, &ResultsWindow::SaveShownScreen);
  screens->addWidget(save_screen_);
  screen_status_ = new QLabel(header);
  screen_status_->setObjectName("lblScreenStatus");
  screen_status_->setPalette(muted);
  screens->addWidget(screen_status_, 1);
  layout->addLayout(screens);
  FillScreens();
  return header;
}

QWidget* ResultsWindow::BuildResultsPage() {
  auto* page = new QWidget(this);
  page->setObjectName("resultsPage");
  auto* layout = new QVBoxLayout(page);

  // The filter, the code search, the columns and the exports of the grid.
  QHBoxLayout* tools = Row();
  tools->addWidget(new QLabel(QStringLiteral("絞り込み（コード・銘柄名）"), page));
  filter_ = new QLineEdit(page);
  filter_->setObjectName("resultsFilter");
  filter_->setClearButtonEnabled(true);
  filter_->setPlaceholderText(QStringLiteral("例: 72 トヨタ"));
  tools->addWidget(filter_, 2);
  tools->addSpacing(12);
  tools->addWidget(new QLabel(QStringLiteral("銘柄コード"), page));
  search_ = new QLineEdit(page);
  search_->setObjectName("codeSearch");
  search_->setPlaceholderText(QStringLiteral("合格していない銘柄も表示できます"));
  tools->addWidget(search_, 2);
  QPushButton* show = Button(QStringLiteral("表示"), "codeSearchButton", page);
  connect(show, &QPushButton::clicked, this, [this] { ShowCode(search_->text()); });
  tools->addWidget(show);
  tools->addStretch(1);
  auto* columns = new QToolButton(page);
  columns->setObjectName("columnsButton");
  columns->setText(QStringLiteral("列…"));
  columns->setToolTip(QStringLiteral("表示する列を選びます"));
  columns->setMenu(columns_menu_);
  columns->setPopupMode(QToolButton::InstantPopup);
  tools->addWidget(columns);
  QPushButton* csv = Button(QStringLiteral("CSV に書き出す"), "exportCsvButton", page);
  QPushButton* json = Button(QStringLiteral("JSON に書き出す"), "exportJsonButton", page);
  connect(csv, &QPushButton::clicked, this, &ResultsWindow::ExportCsv);
  connect(json, &QPushButton::clicked, this, &ResultsWindow::ExportJson);
  tools->addWidget(csv);
  tools->addWidget(json);
  layout->addLayout(tools);

  // The grid over the chart beside the explanation.
  page_splitter_ = new QSplitter(Qt::Vertical, page);
  page_splitter_->setObjectName("resultsSplitter");
  page_splitter_->addWidget(BuildGridPane(page_splitter_));
  chart_splitter_ = new QSplitter(Qt::Horizontal, page_splitter_);
  chart_splitter_->setObjectName("chartSplitter");
  chart_splitter_->addWidget(BuildChartPane(chart_splitter_));
  chart_splitter_->addWidget(BuildExplanationPane(chart_splitter_));
  page_splitter_->addWidget(chart_splitter_);
  page_splitter_->setSizes({260, 420});
  chart_splitter_->setSizes({820, 420});
  page_splitter_->setCollapsible(0, false);
  layout->addWidget(page_splitter_, 1);
  return page;
}

QWidget* ResultsWindow::BuildGridPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  model_ = new ResultsTableModel(this);
  proxy_ = new ResultsFilterModel(this);
  proxy_->setSourceModel(model_);
  grid_ = new ResultsGrid(pane);
  grid_->setObjectName("resultsTable");
  grid_->setModel(proxy_);
  grid_->setSortingEnabled(true);
  grid_->sortByColumn(-1, Qt::AscendingOrder);
  grid_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            columns_menu_->exec(grid_->horizontalHeader()->mapToGlobal(at));
          });
  layout->addWidget(grid_, 1);
  auto* legend = new QLabel(FromUtf8(ResultsSymbolLegend()), pane);
  legend->setObjectName("lblSymbolLegend");
  legend->setWordWrap(true);
  QPalette muted = legend->palette();
  muted.setColor(QPalette::WindowText, Qt::darkGray);
  legend->setPalette(muted);
  layout->addWidget(legend);
  return pane;
}

QWidget* ResultsWindow::BuildChartPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  QHBoxLayout* tools = Row();
  periods_ = new QButtonGroup(pane);
  const std::pair<ChartPeriod, const char*> periods[] = {{ChartPeriod::kDaily, "chartDaily"},
                                                         {ChartPeriod::kWeekly, "chartWeekly"},
                                                         {ChartPeriod::kMonthly, "chartMonthly"}};
  for (const auto& [period, name] : periods) {
    auto* button = new QToolButton(pane);
    button->setObjectName(name);
    button->setText(PeriodName(period));
    button->setCheckable(true);
    button->setChecked(period == ChartPeriod::kDaily);
    periods_->addButton(button, static_cast<int>(period));
    tools->addWidget(button);
  }
  auto* hint = new QLabel(
      QStringLiteral("ホイールで拡大・縮小、ドラッグで移動、ダブルクリックで元の期間"), pane);
  QPalette muted = hint->palette();
  muted.setColor(QPalette::WindowText, Qt::darkGray);
  hint->setPalette(muted);
  tools->addWidget(hint, 1);
  QPushButton* png = Button(QStringLiteral("PNG に保存"), "exportPngButton", pane);
  connect(png, &QPushButton::clicked, this, &ResultsWindow::ExportChartPng);
  tools->addWidget(png);
  layout->addLayout(tools);
  chart_ = new StockChartView(pane);
  chart_->setObjectName("chartView");
  layout->addWidget(chart_, 1);
  chart_note_ = new QLabel(pane);
  chart_note_->setObjectName("chartNote");
  chart_note_->setWordWrap(true);
  chart_note_->setVisible(false);
  layout->addWidget(chart_note_);
  return pane;
}

QWidget* ResultsWindow::BuildExplanationPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  QHBoxLayout* tools = Row();
  tools->addWidget(new QLabel(QStringLiteral("判定の説明"), pane), 1);
  enlarge_ = new QToolButton(pane);
  enlarge_->setObjectName("btnExplanationEnlarge");
  enlarge_->setCheckable(true);
  enlarge_->setText(QStringLiteral("広げる"));
  enlarge_->setToolTip(QStringLiteral("判定の説明を大きく表示します"));
  connect(enlarge_, &QToolButton::toggled, this, &ResultsWindow::SetExplanationEnlarged);
  tools->addWidget(enlarge_);
  layout->addLayout(tools);
  explanation_ = new QTextBrowser(pane);
  explanation_->setObjectName("explanationView");
  layout->addWidget(explanation_, 1);
  return pane;
}

void ResultsWindow::ConnectWidgets() {
  backtest_->SetMessageSink(
      [this](bool critical, const QString& text) { Message(critical, text); });
  backtest_->SetExporter(
      [this](const QString& caption, const QString& name, const QString& filter,
             const std::function<void(const BacktestView::TextWriter& write)>& produce) {
        SaveRequest request{caption, SuggestedPath(name), {filter}, 0};
        ExportInPieces(request,
                       [&produce](int, const BacktestView::TextWriter& write) { produce(write); });
      });
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Rows the filter takes away move the grid's current row by themselves: not a choice.
    following_filter_ = true;
    proxy_->SetFilterText(text);
    FollowFilter();
    following_filter_ = false;
  });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid() || following_filter_) return;
            chosen_code_ = model_->CodeAt(proxy_->mapToSource(current).row());
            ShowStock(chosen_code_);
          });
  connect(grid_, &ResultsGrid::CopyRequested, this, &ResultsWindow::CopySelection);
  connect(grid_, &ResultsGrid::RowActivated, this, [this](int row) {
    SelectRow(row);
    SetExplanationEnlarged(false);
    chart_->setFocus();
  });
  connect(grid_, &ResultsGrid::ContextMenuRequested, this,
          [this](const QPoint& at, int row) { ContextMenu(row)->exec(at); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { ShowCode(search_->text()); });
  connect(periods_, &QButtonGroup::idClicked, this,
          [this](int id) { SetChartPeriod(static_cast<ChartPeriod>(id)); });
  for (QSplitter* splitter : {page_splitter_, chart_splitter_}) {
    connect(splitter, &QSplitter::splitterMoved, this, &ResultsWindow::RememberSplitters);
  }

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

void ResultsWindow::RestorePreferences() {
  for (const auto& [splitter, name] :
       {std::pair{page_splitter_, kPageSplitter}, {chart_splitter_, kChartSplitter}}) {
    const QByteArray state = preferences_.SplitterState(name);
    if (!state.isEmpty()) splitter->restoreState(state);
  }
  ShowColumnsChosen();
  SetChartPeriod(static_cast<ChartPeriod>(preferences_.ChartPeriodChoice()));
}

void ResultsWindow::ShowColumnsChosen() {
  const QList<int> hidden = preferences_.HiddenColumns();
  for (int column = 0; column < kResultsColumns; ++column) {
    const bool key = column == kCodeColumn || column == kNameColumn;
    grid_->SetColumnShown(column, key || !hidden.contains(column));
  }
  for (QAction* action : columns_menu_->actions()) {
    const QSignalBlocker quiet(action);
    action->setChecked(!hidden.contains(action->data().toInt()));
  }
}

void ResultsWindow::RememberSplitters() {
  if (enlarged_) return;  // the enlarged sizes are for now only
  preferences_.SetSplitterState(kPageSplitter, page_splitter_->saveState());
  preferences_.SetSplitterState(kChartSplitter, chart_splitter_->saveState());
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  RememberSplitters();
  QWidget::closeEvent(event);
}

void ResultsWindow::FillRecentMenu() {
  recent_menu_->clear();
  const QStringList files = preferences_.RecentFiles();
  for (const QString& file : files) {
    QAction* action = recent_menu_->addAction(QDir::toNativeSeparators(file));
    connect(action, &QAction::triggered, this, [this, file] { OpenFile(file); });
  }
  if (files.isEmpty())
    recent_menu_->addAction(QStringLiteral("（まだありません）"))->setEnabled(false);
}

void ResultsWindow::ChooseAndOpen() {
  QString folder = preferences_.LastFolder();
  if (folder.isEmpty() && !session_.results_file().empty()) {
    folder = QString::fromStdString(session_.results_file().parent_path().string());
  }
  const QString file = open_path_chooser_
                           ? open_path_chooser_(QStringLiteral("検索結果ファイルを開く"), folder)
                           : QString();
  if (file.isEmpty()) return;
  preferences_.SetLastFolder(QFileInfo(file).absolutePath());
  OpenFile(file);
}

void ResultsWindow::FillScreens(const QString& chosen) {
  const std::filesystem::path& workdir = session_.workdir();
  const std::vector<std::string> names =
      workdir.empty() ? std::vector<std::string>() : ListNamedScreens(workdir);
  const QString current = chosen.isEmpty() ? screens_->currentText() : chosen;
  screens_->clear();
  for (const std::string& name : names) {
    screens_->addItem(QString::fromStdString(name));
    // Each screen's criteria in its tooltip, as the results' own line names them.
    const auto settings = ReadNamedScreen(workdir, name);
    if (settings.ok()) {
      const QStringList lines = CriteriaLines(*settings);
      screens_->setItemData(
          screens_->count() - 1,
          QStringLiteral("検索条件: %1\n検索銘柄: %2")
              .arg(lines.isEmpty() ? QStringLiteral("（なし）") : lines.join(QStringLiteral("\n")),
                   UniverseText(settings->universe)),
          Qt::ToolTipRole);
    }
  }
  if (names.empty()) {
    screens_->setPlaceholderText(QStringLiteral("（まだありません）"));
  } else {
    // With a placeholder set the box chooses nothing by itself.
    screens_->setCurrentIndex(std::max(0, screens_->findText(current)));
  }
  screens_->setEnabled(!names.empty());
  run_screen_->setEnabled(!names.empty() && !screen_running_);
  const bool recorded = session_.origin() == SettingsOrigin::kRun ||
                        session_.origin() == SettingsOrigin::kRecordedScreen;
  save_screen_->setEnabled(!workdir.empty() && !screen_running_);
  save_screen_->setToolTip(
      recorded ? QStringLiteral("表示している検索結果の条件を、名前を付けて作業フォルダーの "
                                "screens フォルダーに保存します")
               : QStringLiteral("この検索結果ファイルには条件の記録がないため、保存できません"));
}

QStringList ResultsWindow::ScreenNames() const {
  QStringList names;
  for (int i = 0; i < screens_->count(); ++i) names.append(screens_->itemText(i));
  return names;
}

void ResultsWindow::RunNamedScreen(const QString& name) {
  if (screen_running_ || name.isEmpty()) return;
  const std::filesystem::path workdir = session_.workdir();
  const std::string screen = name.toStdString();
  const Market* market = session_.market();
  if (!market) {
    Message(true, NoMarketText(session_.market_failure()));
    return;
  }
  auto settings = ReadNamedScreen(workdir, screen);
  if (!settings.ok()) {
    Message(true,
            NamedScreenUnreadableText(screen, NamedScreenPath(workdir, screen), settings.status()));
    FillScreens();
    return;
  }
  NamedScreenHost host(
      SessionState{workdir, *market, {}}, *settings, screen_status_,
      [this](const QString& title, const QString& text) {
        if (message_sink_) message_sink_(true, title.isEmpty() ? kTitle : title, text);
      },
      &closing_);
  screen_running_ = true;
  run_screen_->setEnabled(false);
  save_screen_->setEnabled(false);
  screen_status_->setText(QStringLiteral("「%1」で検索しています…").arg(name));
  const RunOutcome outcome = RunWindowScreening(host);
  screen_running_ = false;
  if (outcome != RunOutcome::kCompleted) {
    screen_status_->setText(outcome == RunOutcome::kRefused
                                ? QStringLiteral("「%1」の検索は行われませんでした。").arg(name)
                                : QString());
    FillScreens();
    return;
  }
  ResultsSource source;
  source.workdir = workdir;
  source.results_file = workdir / formats::kResultsFile;
  source.settings = *settings;
  source.screen_bar = host.SelectedDatePosition() + 1;
  source.market = std::move(host.state().market);
  Open(std::move(source));
  FillScreens(name);
  screen_status_->setText(QStringLiteral("「%1」で検索しました。").arg(name));
}

void ResultsWindow::SaveShownScreen() {
  const std::filesystem::path& workdir = session_.workdir();
  if (screen_running_ || workdir.empty()) return;
  if (session_.origin() != SettingsOrigin::kRun &&
      session_.origin() != SettingsOrigin::kRecordedScreen) {
    Message(true, NoRecordedScreenText(session_.results_file()));
    return;
  }
  const QString title = QStringLiteral("条件に名前を付けて保存");
  const QString name = name_prompt_
                           ? name_prompt_(title, QStringLiteral("保存する名前（英数字と「-」「_」、"
                                                                "%1バイトまで）:")
                                                     .arg(kMaxScreenNameBytes))
                           : QString();
  if (name.isNull()) return;
  const std::string screen = name.toStdString();
  if (const ScreenNameProblem problem = FindScreenNameProblem(screen);
      problem != ScreenNameProblem::kNone) {
    Message(true, ScreenNameProblemText(problem));
    return;
  }
  if (NamedScreenExists(workdir, screen) &&
      !(question_ && question_(title, ReplaceNamedScreenText(screen)))) {
    return;
  }
  const Status saved = SaveNamedScreen(workdir, screen, session_.settings());
  if (!saved.ok()) {
    Message(true, NamedScreenNotSavedText(NamedScreenPath(workdir, screen), saved));
    return;
  }
  FillScreens(name);
  screen_status_->setText(QStringLiteral("この結果の条件を「%1」として保存しました。").arg(name));
}

bool ResultsWindow::OpenFile(const QString& file) {
  ResultsSource source;
  source.results_file = std::filesystem::path(QFile::encodeName(file).toStdString());
  source.workdir = ResultsFileWorkdir(source.results_file);
  return Open(std::move(source));
}

bool ResultsWindow::Open(ResultsSource source) {
  const std::filesystem::path settings_file = source.workdir / formats::kSettingsFile;
  const QString file = QString::fromStdString(source.results_file.string());
  session_ = ResultsSession();
  shown_code_ = chosen_code_ = 0;
  if (!session_.Open(std::move(source))) {
    summary_->setText(QStringLiteral("検索結果を開けませんでした。"));
    criteria_->clear();
    tick_warning_->clear();
    tick_warning_->hide();
    origin_->clear();
    model_->SetView({});
    backtest_->SetSource(nullptr, ScreeningSettings(), session_.load_failure());
    ClearStock(QString());
    Message(true, session_.load_failure());
    if (!QFileInfo::exists(file)) preferences_.RemoveRecentFile(file);
    return false;
  }
  preferences_.AddRecentFile(file);
  FillScreens();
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
  const QStringList warnings = TickWarningLines(session_.settings().switches);
  tick_warning_->setText(warnings.isEmpty() ? QString()
                                            : QStringLiteral("注意: ") + warnings.join(QString()));
  tick_warning_->setVisible(!warnings.isEmpty());
  origin_->setText(SettingsOriginText(session_.origin(), settings_file));
  backtest_->SetSource(session_.market(), session_.settings(), session_.market_failure());
  model_->SetView(view);
  ShowColumnsChosen();  // a new model shows every column again
  if (proxy_->rowCount() > 0) {
    SelectRow(0);
  } else {
    ClearStock(
        QStringLiteral("合格した銘柄はありません。銘柄コードを入力すると、"
                       "その銘柄のチャートと判定を表示します。"));
  }
  grid_->setFocus();
  return true;
}

void ResultsWindow::SelectRow(int row) {
  if (row < 0 || row >= proxy_->rowCount()) return;
  // The column stays where it is, so that the grid does not scroll sideways.
  const QModelIndex current = grid_->selectionModel()->currentIndex();
  const QModelIndex index = proxy_->index(row, current.isValid() ? current.column() : 0);
  grid_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid_->scrollTo(index);
}

void ResultsWindow::Step(int step) {
  const int rows = proxy_->rowCount();
  if (rows == 0) return;
  const QModelIndex current = grid_->selectionModel()->currentIndex();
  const int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
  SelectRow(std::clamp(row, 0, rows - 1));
}

void ResultsWindow::FollowFilter() {
  // A stock shown through the code search is not the grid's: it stays.
  if (shown_code_ != 0 && model_->RowOf(shown_code_) < 0) return;
  const int chosen = model_->RowOf(chosen_code_);
  QModelIndex target =
      chosen >= 0 ? proxy_->mapFromSource(model_->index(chosen, 0)) : QModelIndex();
  if (!target.isValid() && proxy_->rowCount() > 0) target = proxy_->index(0, 0);
  if (!target.isValid()) {
    ClearStock(QStringLiteral("絞り込みに合う銘柄はありません。"));
    return;
  }
  // The stock chosen stays chosen, to come back when the filter shows it again.
  SelectRow(target.row());
  const int code = model_->CodeAt(proxy_->mapToSource(target).row());
  if (shown_code_ != code) ShowStock(code);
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
      chosen_code_ = code;
      filter_->clear();
      index = proxy_->mapFromSource(model_->index(source_row, 0));
    }
    SelectRow(index.row());
    return;
  }
  grid_->selectionModel()->clearSelection();
  grid_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  ShowStock(code);
}

void ResultsWindow::ClearStock(const QString& message) {
  shown_code_ = 0;
  grid_->selectionModel()->clearSelection();
  grid_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  chart_->SetMessage(message);
  chart_note_->setVisible(false);
  explanation_->setPlainText(message);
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
  ShowChart(code, name);
}

void ResultsWindow::ShowChart(int code, const QString& name) {
  QString chart_failure;
  std::optional<StockChart> chart = session_.Chart(code, period_, &chart_failure);
  if (chart) {
    chart_->SetChart(std::move(*chart), QStringLiteral("%1 %2　%3（分割調整済み）")
                                            .arg(code)
                                            .arg(name, PeriodName(period_))
                                            .simplified());
  } else {
    chart_->SetMessage(chart_failure);
  }
  chart_note_->setText(chart ? chart_failure : QString());
  chart_note_->setVisible(chart && !chart_failure.isEmpty());
}

void ResultsWindow::SetChartPeriod(ChartPeriod period) {
  period_ = period;
  if (QAbstractButton* button = periods_->button(static_cast<int>(period))) {
    button->setChecked(true);
  }
  preferences_.SetChartPeriodChoice(static_cast<int>(period));
  if (shown_code_ == 0) return;
  QString failure;
  const StockExplanation* x = session_.Explain(shown_code_, &failure);
  ShowChart(shown_code_, x ? QString::fromStdString(x->name) : QString());
}

void ResultsWindow::SetExplanationEnlarged(bool enlarged) {
  if (enlarged == enlarged_) return;
  if (enlarged) {
    page_sizes_ = page_splitter_->sizes();
    chart_sizes_ = chart_splitter_->sizes();
    const int tall = page_sizes_.value(0) + page_sizes_.value(1);
    const int wide = chart_sizes_.value(0) + chart_sizes_.value(1);
    page_splitter_->setSizes({tall / 5, tall - tall / 5});
    chart_splitter_->setSizes({wide / 4, wide - wide / 4});
  } else {
    page_splitter_->setSizes(page_sizes_);
    chart_splitter_->setSizes(chart_sizes_);
  }
  enlarged_ = enlarged;
  const QSignalBlocker quiet(enlarge_);
  enlarge_->setChecked(enlarged);
  enlarge_->setText(enlarged ? QStringLiteral("元に戻す") : QStringLiteral("広げる"));
}

void ResultsWindow::SetColumnShown(int column, bool shown) {
  if (column == kCodeColumn || column == kNameColumn || column < 0 || column >= kResultsColumns) {
    return;
  }
  QList<int> hidden = preferences_.HiddenColumns();
  hidden.removeAll(column);
  if (!shown) hidden.append(column);
  std::sort(hidden.begin(), hidden.end());
  preferences_.SetHiddenColumns(hidden);
  ShowColumnsChosen();
}

std::unique_ptr<QMenu> ResultsWindow::ContextMenu(int row) {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("resultsContextMenu");
  if (row >= 0 && !grid_->selectionModel()->isRowSelected(row)) SelectRow(row);
  const bool on_row = row >= 0;
  QAction* chart = Action(menu.get(), QStringLiteral("チャートを表示"), "actionShowChart");
  QAction* explain =
      Action(menu.get(), QStringLiteral("判定の説明を表示"), "actionShowExplanation");
  menu->addSeparator();
  QAction* copy = Action(menu.get(), QStringLiteral("コピー"), "actionCopy");
  copy->setShortcut(QKeySequence::Copy);
  QAction* codes = Action(menu.get(), QStringLiteral("コードをコピー"), "actionCopyCodes");
  menu->addSeparator();
  QAction* backtest =
      Action(menu.get(), QStringLiteral("この銘柄をバックテスト"), "actionBacktestStock");
  for (QAction* action : {chart, explain, copy, codes, backtest}) action->setEnabled(on_row);
  connect(chart, &QAction::triggered, this, [this, row] {
    SelectRow(row);
    SetExplanationEnlarged(false);
    chart_->setFocus();
  });
  connect(explain, &QAction::triggered, this, [this, row] {
    SelectRow(row);
    SetExplanationEnlarged(true);
  });
  connect(copy, &QAction::triggered, this, &ResultsWindow::CopySelection);
  connect(codes, &QAction::triggered, this, &ResultsWindow::CopyCodes);
  connect(backtest, &QAction::triggered, this, [this, row] { BacktestRow(row); });
  return menu;
}

void ResultsWindow::CopySelection() {
  const QString text = grid_->SelectionText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ResultsWindow::CopyCodes() {
  const QString text = grid_->SelectedCodesText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ResultsWindow::BacktestRow(int row) {
  if (row < 0 || row >= proxy_->rowCount()) return;
  const int code = model_->CodeAt(proxy_->mapToSource(proxy_->index(row, 0)).row());
  tabs_->setCurrentWidget(backtest_);
  backtest_->ShowStock(code);
}

void ResultsWindow::Message(bool critical, const QString& text) {
  if (message_sink_) message_sink_(critical, kTitle, text);
}

QString ResultsWindow::DateStamp() const { return QString::number(session_.view().screen_date); }

QString ResultsWindow::SuggestedPath(const QString& name) const {
  QString folder = preferences_.LastFolder();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QString::fromStdString(
        std::filesystem::absolute(session_.results_file()).parent_path().string());
  }
  return QDir(folder).filePath(name);
}

QString ResultsWindow::Export(SaveRequest& request,
                              const std::function<std::string(int filter)>& bytes) {
  return ExportInPieces(request,
                        [&bytes](int filter, const std::function<bool(std::string_view)>& write) {
                          write(bytes(filter));
                        });
}

QString ResultsWindow::ExportInPieces(
    SaveRequest& request,
    const std::function<void(int filter, const std::function<bool(std::string_view)>& write)>&
        produce) {
  const QString path = save_path_chooser_ ? save_path_chooser_(request) : QString();
  if (path.isEmpty()) return QString();
  preferences_.SetLastFolder(QFileInfo(path).absolutePath());
  const int filter = request.filter;
  const Status written = WriteFileAtomicallyInPieces(
      QFile::encodeName(path).toStdString(),
      [&](const std::function<bool(std::string_view)>& write) { produce(filter, write); });
  if (!written.ok()) {
    Message(true, QStringLiteral("ファイル「%1」を書き込めませんでした。\n"
                                 "書き込めるフォルダーか（権限、空き容量）確かめて下さい。")
                      .arg(path));
    return QString();
  }
  return path;
}

void ResultsWindow::ExportCsv() {
  // The byte-order mark is chosen as the file type, and remembered.
  SaveRequest request{
      QStringLiteral("検索結果を CSV に書き出す"),
      SuggestedPath(QStringLiteral("%1-%2.csv").arg(Stem(session_.results_file()), DateStamp())),
      {QStringLiteral("CSV（UTF-8） (*.csv)"),
       QStringLiteral("CSV（UTF-8、BOM 付き・Excel 向け） (*.csv)")},
      preferences_.CsvByteOrderMark() ? 1 : 0};
  const ResultsFileView rows = ShownRows(*proxy_, session_.view());
  const QString path = Export(
      request, [&rows](int filter) { return ExportSeparated(rows, ',', /*bom=*/filter == 1); });
  if (!path.isEmpty()) preferences_.SetCsvByteOrderMark(request.filter == 1);
}

void ResultsWindow::ExportJson() {
  const ResultsFileView rows = ShownRows(*proxy_, session_.view());
  SaveRequest request{
      QStringLiteral("検索結果を JSON に書き出す"),
      SuggestedPath(QStringLiteral("%1-%2.json").arg(Stem(session_.results_file()), DateStamp())),
      {QStringLiteral("JSON (*.json)")},
      0};
  Export(request, [&rows](int) { return korvane::ExportJson(rows); });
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
  const QString period =
      period_ == ChartPeriod::kDaily ? QString() : QStringLiteral("-") + PeriodName(period_);
  SaveRequest request{
      QStringLiteral("チャートを PNG に保存"),
      SuggestedPath(
          QStringLiteral("%1-%2%3.png").arg(chart_->chart()->code).arg(DateStamp(), period)),
      {QStringLiteral("PNG (*.png)")},
      0};
  Export(request, [&png](int) { return png.toStdString(); });
}

}  // namespace korvane
