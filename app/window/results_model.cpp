#include "app/window/results_model.h"

#include <utility>

#include "analysis/results_display.h"
#include "analysis/results_export.h"
#include "app/window/settings_summary.h"
#include "base/text_fold.h"
#include "screening/result_table.h"

namespace korvane {
namespace {

constexpr int kCodeColumn = 1;
constexpr int kNameColumn = 2;

}  // namespace

ResultsTableModel::ResultsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultsTableModel::SetView(ResultsFileView view) {
  beginResetModel();
  view_ = std::move(view);
  numbers_.clear();
  for (const auto& row : view_.rows) {
    std::vector<double> values(row.size(), 0);
    for (size_t k = 0; k < row.size(); ++k) {
      if (!IsTextColumn(static_cast<int>(k))) values[k] = ResultsNumber(row[k]).value_or(0);
    }
    numbers_.push_back(std::move(values));
  }
  endResetModel();
}

int ResultsTableModel::CodeAt(int row) const {
  if (row < 0 || row >= static_cast<int>(numbers_.size())) return 0;
  return static_cast<int>(numbers_[row][kCodeColumn]);
}

int ResultsTableModel::RowOf(int code) const {
  for (int row = 0; row < static_cast<int>(numbers_.size()); ++row) {
    if (CodeAt(row) == code) return row;
  }
  return -1;
}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.rows.size());
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.titles.size());
}

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return QVariant();
  }
  const int row = index.row(), column = index.column();
  const bool text = IsTextColumn(column);
  const std::string& cell = view_.rows[row][column];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(DisplayCell(column, cell));
    case kFileTextRole:
      return QString::fromStdString(cell);
    case Qt::ToolTipRole: {
      // A symbol says what it means; a cell shown rounded shows the file's digits too.
      const std::string_view meaning = ResultsSymbolMeaning(column, cell);
      if (!meaning.empty()) return QStringLiteral("%1 %2").arg(FromUtf8(cell), FromUtf8(meaning));
      const std::string shown = DisplayCell(column, cell);
      if (shown != cell) {
        return QStringLiteral("%1（ファイルの値 %2）")
            .arg(QString::fromStdString(shown), QString::fromStdString(cell));
      }
      return QString::fromStdString(cell);
    }
    case kSortRole:
      if (text) return QString::fromStdString(view_.rows[row][column]);
      return numbers_[row][column];
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    default:
      return QVariant();
  }
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical)
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  if (section < 0 || section >= static_cast<int>(view_.titles.size())) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(view_.titles[section]);
    case Qt::ToolTipRole:
      return QStringLiteral("%1: %2").arg(QString::fromStdString(view_.titles[section]),
                                          FromUtf8(ResultsColumnDescription(section)));
    default:
      return QVariant();
  }
}

ResultsFilterModel::ResultsFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(ResultsTableModel::kSortRole);
}

void ResultsFilterModel::SetFilterText(const QString& text) {
  filter_ = FoldForMatching(text.trimmed().toStdString());
  invalidateFilter();
}

bool ResultsFilterModel::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (filter_.empty()) return true;
  for (const int column : {kCodeColumn, kNameColumn}) {
    const QString cell =
        sourceModel()->index(source_row, column, source_parent).data(Qt::DisplayRole).toString();
    if (FoldForMatching(cell.toStdString()).find(filter_) != std::string::npos) return true;
  }
  return false;
}

ResultsFileView ShownRows(const ResultsFilterModel& proxy, const ResultsFileView& view) {
  ResultsFileView shown = view;
  shown.rows.clear();
  for (int row = 0; row < proxy.rowCount(); ++row) {
    const int source = proxy.mapToSource(proxy.index(row, 0)).row();
    shown.rows.push_back(view.rows[source]);
  }
  shown.count = static_cast<int>(shown.rows.size());
  return shown;
}

}  // namespace korvane
