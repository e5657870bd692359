#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "app/window/results_session.h"
#include "app/window/window_preferences.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QToolButton;

namespace korvane {

class BacktestView;
class ResultsFilterModel;
class ResultsGrid;
class ResultsTableModel;
class StockChartView;

// The results window: a menu (ファイル: open a results file, the recent ones, the exports), the
// screening date, the number of stocks that passed and the criteria and universe used on top; tabs
// below. The first ("検索結果") holds the grid of the 14 columns (sortable, filterable by code or
// name, code and name frozen, columns to choose), a legend of its symbols, the chart of the
// selected stock (daily, weekly or monthly, with a crosshair readout, zoom and pan) beside its
// explanation, and a search box for any code; the second ("バックテスト") the backtest of the same
// settings, run on request. Up and Down step through the rows of the grid. Above the tabs, the
// named screens of the working directory (screens/NAME.csv): one can be run, and the screen of the
// file shown can be saved under a name. The window draws what its ResultsSession returns; what it
// remembers between sessions is in WindowPreferences.
class ResultsWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows a box with one OK button; `critical` false for information.
  using MessageSink = std::function<void(bool critical, const QString& title, const QString& text)>;
  // What a save dialog asks: its caption, the file suggested, the file types offered and the one
  // chosen (an index into `filters`; the chooser sets it to the type the person chose).
  struct SaveRequest {
    QString caption;
    QString suggested;
    QStringList filters;
    int filter = 0;
  };
  // Asks for the name of a file to save; empty: cancelled.
  using SavePathChooser = std::function<QString(SaveRequest& request)>;
  // Asks for a results file to open, starting in `folder`; empty: cancelled.
  using OpenPathChooser = std::function<QString(const QString& caption, const QString& folder)>;
  // Asks for a name (a line of text); a null QString: cancelled.
  using NamePrompt = std::function<QString(const QString& title, const QString& label)>;
  // Asks a yes-or-no question; true: yes.
  using Question = std::function<bool(const QString& title, const QString& text)>;

  explicit ResultsWindow(QWidget* parent = nullptr);
  ~ResultsWindow() override;

  void SetMessageSink(MessageSink sink);
  void SetSavePathChooser(SavePathChooser chooser);
  void SetOpenPathChooser(OpenPathChooser chooser);
  void SetNamePrompt(NamePrompt prompt);
  void SetQuestion(Question question);

  // Opens the results of `source`. A results file that cannot be read shows a box naming it and
  // leaves the window empty; returns false then.
  bool Open(ResultsSource source);
  // Opens the results file `file` alone: the market and settings of its working directory
  // (ResultsFileWorkdir). ファイル ▸ 開く… and the recent files come here.
  bool OpenFile(const QString& file);

  // Runs the named screen `name` of the working directory as the main window's run button does,
  // on the latest date of the market shown: Zarek8.TXT and its screen record are written, the
  // same boxes tell what went wrong, and the new results are shown. The saved settings
  // (Zarek8Env.csv) stay as they are. A run that wrote nothing leaves the window as it was.
  void RunNamedScreen(const QString& name);
  // Asks for a name and saves the screen recorded with the file shown under it (as
  // `korvane-cli screen --save-screen` does), asking before one of that name is replaced. A file
  // without a recorded screen, or a name the screens folder cannot take, is told in a box.
  void SaveShownScreen();
  // The names of the named screens listed, in order.
  QStringList ScreenNames() const;

  // Shows the stock of row `row` of the grid as it is sorted and filtered now.
  void SelectRow(int row);
  // The code typed into the search box: selects its row when it passed, otherwise shows its chart
  // and explanation with the grid's selection cleared.
  void ShowCode(const QString& text);
  // Moves the selection `step` rows down the grid (negative: up), staying within it.
  void Step(int step);
  // Shows the chart in bars of `period`; the other stocks follow.
  void SetChartPeriod(ChartPeriod period);
  // Gives the explanation most of the page, or gives the chart and grid their room back.
  void SetExplanationEnlarged(bool enlarged);
  bool explanation_enlarged() const { return enlarged_; }
  // Shows or hides a column of the grid (0 to 13; the code and the name always show).
  void SetColumnShown(int column, bool shown);

  // The code whose chart and explanation are shown; 0 when none.
  int shown_code() const { return shown_code_; }
  ChartPeriod chart_period() const { return period_; }
  const ResultsSession& session() const { return session_; }
  ResultsTableModel* model() const { return model_; }
  ResultsFilterModel* proxy() const { return proxy_; }
  ResultsGrid* grid() const { return grid_; }
  QTabWidget* tabs() const { return tabs_; }
  BacktestView* backtest() const { return backtest_; }

  // The context menu of the grid over row `row` of the grid as shown (-1: over no row): チャート
  // を表示, 判定の説明を表示, コピー, コードをコピー, この銘柄をバックテスト. The caller runs it.
  std::unique_ptr<QMenu> ContextMenu(int row);
  // Copies the selected rows as tab-separated text with their titles, or their codes.
  void CopySelection();
  void CopyCodes();
  // Shows the backtest of the stock of row `row`: its hits against the whole universe.
  void BacktestRow(int row);

  // The exports: the rows of the grid as shown, and the chart shown, into files the chooser names;
  // each suggests a name with the screening date (Zarek8-20261211.csv, 1340-20261211.png) in the
  // folder used last.
  void ExportCsv();
  void ExportJson();
  void ExportChartPng();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWidgets();
  void BuildMenu(QMenuBar* menu);
  QWidget* BuildHeader();
  QWidget* BuildResultsPage();
  QWidget* BuildGridPane(QWidget* parent);
  QWidget* BuildChartPane(QWidget* parent);
  QWidget* BuildExplanationPane(QWidget* parent);
  void ConnectWidgets();
  void RestorePreferences();
  // Hides the columns the preferences hide and shows the others.
  void ShowColumnsChosen();
  void RememberSplitters();
  void FillRecentMenu();
  void ChooseAndOpen();
  // Lists the named screens of the working directory again, choosing `chosen` when it is one.
  void FillScreens(const QString& chosen = QString());

  void ShowStock(int code);
  void ShowChart(int code, const QString& name);
  // Nothing selected: the chart and the explanation say `message`.
  void ClearStock(const QString& message);
  // After the filter changed: the stock chosen last if its row is shown, else the first row shown,
  // else nothing.
  void FollowFilter();
  void Message(bool critical, const QString& text);
  // Asks for a file through the chooser and writes `bytes` into it, remembering its folder.
  // Returns the chosen file; empty when cancelled or not written.
  QString Export(SaveRequest& request, const std::function<std::string(int filter)>& bytes);
  // Export for bytes handed piece by piece to `write` (WriteFileAtomicallyInPieces).
  QString ExportInPieces(
      SaveRequest& request,
      const std::function<void(int filter, const std::function<bool(std::string_view)>& write)>&
          produce);
  // The screening date as YYYYMMDD text, for file names.
  QString DateStamp() const;
  QString SuggestedPath(const QString& name) const;

  ResultsSession session_;
  WindowPreferences preferences_;
  ResultsTableModel* model_ = nullptr;
  ResultsFilterModel* proxy_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* criteria_ = nullptr;
  QLabel* tick_warning_ = nullptr;
  QLabel* origin_ = nullptr;
  QComboBox* screens_ = nullptr;
  QPushButton* run_screen_ = nullptr;
  QPushButton* save_screen_ = nullptr;
  QLabel* screen_status_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QMenu* columns_menu_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* filter_ = nullptr;
  ResultsGrid* grid_ = nullptr;
  QLineEdit* search_ = nullptr;
  QSplitter* page_splitter_ = nullptr;
  QSplitter* chart_splitter_ = nullptr;
  QButtonGroup* periods_ = nullptr;
  StockChartView* chart_ = nullptr;
  QLabel* chart_note_ = nullptr;
  QTextBrowser* explanation_ = nullptr;
  QToolButton* enlarge_ = nullptr;
  BacktestView* backtest_ = nullptr;
  MessageSink message_sink_;
  SavePathChooser save_path_chooser_;
  OpenPathChooser open_path_chooser_;
  NamePrompt name_prompt_;
  Question question_;
  int shown_code_ = 0;
  // The stock chosen last in the grid, selected again when a filter shows it again.
  int chosen_code_ = 0;
  ChartPeriod period_ = ChartPeriod::kDaily;
  bool following_filter_ = false;
  bool enlarged_ = false;
  // A named screen is being run; closing the window stops it.
  bool screen_running_ = false;
  bool closing_ = false;
  // The splitters' sizes before the explanation was enlarged.
  QList<int> page_sizes_, chart_sizes_;
};

}  // namespace korvane
