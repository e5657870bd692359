#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace korvane {

// What the results window remembers from one session to the next, in the INI file
// PreferencesFile(): the splitters' positions, the columns hidden, the chart's period, whether
// CSV exports start with a byte-order mark, the last folder a file was saved in or opened from,
// and the results files opened last. A preference never written reads as its default.
class WindowPreferences {
 public:
  WindowPreferences();
  ~WindowPreferences();
  WindowPreferences(const WindowPreferences&) = delete;
  WindowPreferences& operator=(const WindowPreferences&) = delete;

  // The file: korvane/korvane.conf under $XDG_CONFIG_HOME, or under ~/.config when it is not set
  // (tests point XDG_CONFIG_HOME at a folder of their own).
  static QString PreferencesFile();

  QByteArray SplitterState(const QString& name) const;
  void SetSplitterState(const QString& name, const QByteArray& state);

  // The results columns (0 to 13) hidden in the grid.
  QList<int> HiddenColumns() const;
  void SetHiddenColumns(const QList<int>& columns);

  // 0 daily, 1 weekly, 2 monthly.
  int ChartPeriodChoice() const;
  void SetChartPeriodChoice(int period);

  bool CsvByteOrderMark() const;
  void SetCsvByteOrderMark(bool bom);

  // Empty when none yet.
  QString LastFolder() const;
  void SetLastFolder(const QString& folder);

  // The results files opened, the last first; at most kRecentFiles.
  static constexpr int kRecentFiles = 8;
  QStringList RecentFiles() const;
  void AddRecentFile(const QString& file);
  void RemoveRecentFile(const QString& file);

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace korvane
