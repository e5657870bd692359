#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/window/results_session.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextBrowser;

namespace korvane {

class BacktestView;
class ResultsFilterModel;
class ResultsTableModel;
class StockChartView;

// The results window: the screening date, the number of stocks that passed and the criteria and
// universe used on top; tabs below, the first ("検索結果") holding the grid of the 14 columns
// (sortable, filterable by code or name), the chart of the selected stock and its explanation, a
// search box for any code, and the exports; the second ("バックテスト") the backtest of the same
// settings, run on request. Up and Down step through the rows of the grid. The window draws what
// its ResultsSession returns.
class ResultsWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows a box with one OK button; `critical` false for information.
  using MessageSink = std::function<void(bool critical, const QString& title, const QString& text)>;
  // Asks for the name of a file to save; empty: cancelled.
  using SavePathChooser = std::function<QString(const QString& caption, const QString& suggested,
                                                const QString& filter)>;

  explicit ResultsWindow(QWidget* parent = nullptr);
  ~ResultsWindow() override;

  void SetMessageSink(MessageSink sink);
  void SetSavePathChooser(SavePathChooser chooser);

  // Opens the results of `source`. A results file that cannot be read shows a box naming it and
  // leaves the window empty; returns false then.
  bool Open(ResultsSource source);

  // Shows the stock of row `row` of the grid as it is sorted and filtered now.
  void SelectRow(int row);
  // The code typed into the search box: selects its row when it passed, otherwise shows its chart
  // and explanation with the grid's selection cleared.
  void ShowCode(const QString& text);
  // Moves the selection `step` rows down the grid (negative: up), staying within it.
  void Step(int step);

  // The code whose chart and explanation are shown; 0 when none.
  int shown_code() const { return shown_code_; }
  const ResultsSession& session() const { return session_; }
  ResultsTableModel* model() const { return model_; }
  ResultsFilterModel* proxy() const { return proxy_; }
  QTabWidget* tabs() const { return tabs_; }
  BacktestView* backtest() const { return backtest_; }

  // The exports: the rows of the grid as shown, and the chart shown, into files the chooser names.
  void ExportCsv();
  void ExportJson();
  void ExportChartPng();

 private:
  void BuildWidgets();
  void ShowStock(int code);
  void Export(const QString& caption, const QString& suggested, const QString& filter,
              const std::string& bytes);
  void Message(bool critical, const QString& text);

  ResultsSession session_;
  ResultsTableModel* model_ = nullptr;
  ResultsFilterModel* proxy_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* criteria_ = nullptr;
  QLabel* origin_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* search_ = nullptr;
  StockChartView* chart_ = nullptr;
  QLabel* chart_note_ = nullptr;
  QTextBrowser* explanation_ = nullptr;
  BacktestView* backtest_ = nullptr;
  MessageSink message_sink_;
  SavePathChooser save_path_chooser_;
  int shown_code_ = 0;
};

}  // namespace korvane
