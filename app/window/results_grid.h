#pragma once

#include <QList>
#include <QString>
#include <QTableView>

namespace korvane {

// The grid of the results window over a ResultsFilterModel. Its first kFrozenColumns columns (the
// running number, the code and the name) stay in place while the others scroll beneath them: a
// second view over the same model and selection lies on top of them. Keys are a spreadsheet's:
// Home and End go to the first and last column of the row, Ctrl+Home and Ctrl+End to the first
// and last row. Rows are selected whole; Ctrl+C copies them. Sort arrows point up for ascending.
class ResultsGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kFrozenColumns = 3;

  explicit ResultsGrid(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  // Scrolls `index` into view, never beneath the frozen columns; a frozen column's index scrolls
  // only the rows.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // The view over the frozen columns.
  QTableView* frozen() const { return frozen_; }

  // Hides or shows column `column` in both views.
  void SetColumnShown(int column, bool shown);

  // The selected rows as the grid shows them, as tab-separated text (CR LF lines) headed by the
  // titles of the columns shown, in the order shown; empty when nothing is selected.
  QString SelectionText() const;
  // The codes of the selected rows, one a line.
  QString SelectedCodesText() const;
  // The rows selected, top to bottom, in the view's order.
  QList<int> SelectedRows() const;

 signals:
  // Ctrl+C.
  void CopyRequested();
  // A row was double-clicked or Enter was pressed on it.
  void RowActivated(int row);
  // The context menu was asked for at `global` over row `row` (-1 over no row).
  void ContextMenuRequested(const QPoint& global, int row);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void updateGeometries() override;

 private:
  // The width the frozen columns take.
  int FrozenWidth() const;
  void PlaceFrozenView();
  void AskForContextMenu(QTableView* view, const QPoint& position);

  QTableView* frozen_ = nullptr;
};

}  // namespace korvane
