#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <string>

#include "screening/result_table.h"

namespace korvane {

// The rows of a results file as a table of its 14 columns, read-only. Qt::DisplayRole gives the
// cell as a person reads it (DisplayCell: each column at its own precision); kFileTextRole the
// cell as the file writes it; kSortRole a number column's value as a double (so that numbers sort
// as numbers) and a text column's text. Tooltips say what a symbol means and what a column holds.
class ResultsTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kFileTextRole = Qt::UserRole + 1;

  explicit ResultsTableModel(QObject* parent = nullptr);

  void SetView(ResultsFileView view);
  const ResultsFileView& view() const { return view_; }

  // The code in column 2 of `row`.
  int CodeAt(int row) const;
  // The row of `code`, or -1.
  int RowOf(int code) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  ResultsFileView view_;
  std::vector<std::vector<double>> numbers_;  // per row, the number columns' values
};

// Sorts a ResultsTableModel by kSortRole and keeps the rows whose code or name holds the filter
// text (case-insensitive); an empty filter keeps every row.
class ResultsFilterModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ResultsFilterModel(QObject* parent = nullptr);
  // Keeps the rows whose code or name contains `text`, both folded by FoldForMatching (full-width
  // and half-width forms alike, letters without regard to case).
  void SetFilterText(const QString& text);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  std::string filter_;  // folded
};

// The rows of `view` that `proxy` shows, in its order: what the grid exports.
ResultsFileView ShownRows(const ResultsFilterModel& proxy, const ResultsFileView& view);

}  // namespace korvane
