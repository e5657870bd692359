#include "app/window/results_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/results_export.h"
#include "screening/result_table.h"

namespace korvane {
namespace {

constexpr int kCodeColumn = 1;

// Qt's headers ask the style for a down arrow on an ascending sort; spreadsheets and file managers
// show an up arrow there. This style draws the arrow the other way round.
class UpwardSortArrowStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != PE_IndicatorHeaderArrow || !header) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    QStyleOptionHeader flipped = *header;
    if (header->sortIndicator == QStyleOptionHeader::SortDown) {
      flipped.sortIndicator = QStyleOptionHeader::SortUp;
    } else if (header->sortIndicator == QStyleOptionHeader::SortUp) {
      flipped.sortIndicator = QStyleOptionHeader::SortDown;
    }
    QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
  }
};

void SetUpView(QTableView* view) {
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setVisible(false);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
}

}  // namespace

ResultsGrid::ResultsGrid(QWidget* parent) : QTableView(parent) {
  SetUpView(this);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  frozen_ = new QTableView(this);
  frozen_->setObjectName("resultsTableFrozen");
  SetUpView(frozen_);
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->setFrameShape(QFrame::NoFrame);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  frozen_->horizontalHeader()->setSectionsClickable(true);
  frozen_->horizontalHeader()->setSortIndicatorShown(true);
  viewport()->stackUnder(frozen_);

  auto* arrows = new UpwardSortArrowStyle;
  arrows->setParent(this);
  horizontalHeader()->setStyle(arrows);
  frozen_->horizontalHeader()->setStyle(arrows);

  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int size) {
            if (column < kFrozenColumns) frozen_->setColumnWidth(column, size);
            PlaceFrozenView();
          });
  // One sort order for both headers: a click on a frozen title sorts as a click on the grid's.
  connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    const QHeaderView* header = horizontalHeader();
    const bool again = header->sortIndicatorSection() == column;
    sortByColumn(column, again && header->sortIndicatorOrder() == Qt::AscendingOrder
                             ? Qt::DescendingOrder
                             : Qt::AscendingOrder);
  });
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, frozen_->horizontalHeader(),
          &QHeaderView::setSortIndicator);
  for (QTableView* view : {static_cast<QTableView*>(this), frozen_}) {
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit RowActivated(index.row()); });
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& position) { AskForContextMenu(view, position); });
  }
}

void ResultsGrid::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  frozen_->setModel(model);
  frozen_->setSelectionModel(selectionModel());
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    for (int column = kFrozenColumns; column < this->model()->columnCount(); ++column) {
      frozen_->setColumnHidden(column, true);
    }
  });
  for (int column = kFrozenColumns; column < model->columnCount(); ++column) {
    frozen_->setColumnHidden(column, true);
  }
  PlaceFrozenView();
}

void ResultsGrid::SetColumnShown(int column, bool shown) {
  setColumnHidden(column, !shown);
  if (column < kFrozenColumns) frozen_->setColumnHidden(column, !shown);
  PlaceFrozenView();
}

int ResultsGrid::FrozenWidth() const {
  int width = 0;
  for (int column = 0; column < kFrozenColumns; ++column) {
    if (!isColumnHidden(column)) width += columnWidth(column);
  }
  return width;
}

void ResultsGrid::PlaceFrozenView() {
  for (int column = 0; column < kFrozenColumns; ++column) {
    frozen_->setColumnWidth(column, columnWidth(column));
  }
  frozen_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                       viewport()->height() + horizontalHeader()->height());
}

void ResultsGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozenView();
}

void ResultsGrid::updateGeometries() {
  QTableView::updateGeometries();
  if (frozen_) PlaceFrozenView();
}

QModelIndex ResultsGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = QTableView::moveCursor(action, modifiers);
  // Home: back to the first columns, which the frozen ones cover.
  if (action == MoveHome) horizontalScrollBar()->setValue(0);
  return current;
}

void ResultsGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  if (index.column() < kFrozenColumns) {
    // A frozen column is always in view: only the rows scroll.
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(across);
    return;
  }
  QTableView::scrollTo(index, hint);
  // Not beneath the frozen columns either.
  const int left = visualRect(index).left();
  if (left < FrozenWidth()) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - FrozenWidth());
  }
}

void ResultsGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit CopyRequested();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    emit RowActivated(currentIndex().row());
    return;
  }
  QTableView::keyPressEvent(event);
}

void ResultsGrid::AskForContextMenu(QTableView* view, const QPoint& position) {
  const QModelIndex index = view->indexAt(position);
  emit ContextMenuRequested(view->viewport()->mapToGlobal(position),
                            index.isValid() ? index.row() : -1);
}

QList<int> ResultsGrid::SelectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString ResultsGrid::SelectionText() const {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return QString();
  std::vector<int> columns;
  for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
    const int column = horizontalHeader()->logicalIndex(visual);
    if (!isColumnHidden(column)) columns.push_back(column);
  }
  // The grid's cells as a table, written as the exports write tab-separated text.
  ResultsFileView table;
  for (const int column : columns) {
    table.titles.push_back(model()->headerData(column, Qt::Horizontal).toString().toStdString());
  }
  for (const int row : rows) {
    std::vector<std::string> cells;
    for (const int column : columns) {
      cells.push_back(model()->index(row, column).data().toString().toStdString());
    }
    table.rows.push_back(std::move(cells));
  }
  return QString::fromStdString(ExportSeparated(table, '\t', /*bom=*/false));
}

QString ResultsGrid::SelectedCodesText() const {
  QString text;
  for (const int row : SelectedRows()) {
    text += model()->index(row, kCodeColumn).data().toString() + QStringLiteral("\r\n");
  }
  return text;
}

}  // namespace korvane
