#include "app/window/window_preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace korvane {
namespace {

const QString kHiddenColumns = QStringLiteral("results/hiddenColumns");
const QString kChartPeriod = QStringLiteral("results/chartPeriod");
const QString kCsvBom = QStringLiteral("export/csvByteOrderMark");
const QString kLastFolder = QStringLiteral("export/lastFolder");
const QString kRecentFilesKey = QStringLiteral("results/recentFiles");

}  // namespace

WindowPreferences::WindowPreferences()
    : settings_(std::make_unique<QSettings>(PreferencesFile(), QSettings::IniFormat)) {}

WindowPreferences::~WindowPreferences() = default;

QString WindowPreferences::PreferencesFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/korvane/korvane.conf");
}

QByteArray WindowPreferences::SplitterState(const QString& name) const {
  return settings_->value(QStringLiteral("splitters/") + name).toByteArray();
}

void WindowPreferences::SetSplitterState(const QString& name, const QByteArray& state) {
  settings_->setValue(QStringLiteral("splitters/") + name, state);
}

QList<int> WindowPreferences::HiddenColumns() const {
  QList<int> columns;
  for (const QVariant& column : settings_->value(kHiddenColumns).toList()) {
    columns.append(column.toInt());
  }
  return columns;
}

void WindowPreferences::SetHiddenColumns(const QList<int>& columns) {
  QVariantList list;
  for (const int column : columns) list.append(column);
  settings_->setValue(kHiddenColumns, list);
}

int WindowPreferences::ChartPeriodChoice() const {
  return std::clamp(settings_->value(kChartPeriod, 0).toInt(), 0, 2);
}

void WindowPreferences::SetChartPeriodChoice(int period) {
  settings_->setValue(kChartPeriod, period);
}

bool WindowPreferences::CsvByteOrderMark() const {
  return settings_->value(kCsvBom, false).toBool();
}

void WindowPreferences::SetCsvByteOrderMark(bool bom) { settings_->setValue(kCsvBom, bom); }

QString WindowPreferences::LastFolder() const { return settings_->value(kLastFolder).toString(); }

void WindowPreferences::SetLastFolder(const QString& folder) {
  settings_->setValue(kLastFolder, folder);
}

QStringList WindowPreferences::RecentFiles() const {
  return settings_->value(kRecentFilesKey).toStringList();
}

void WindowPreferences::AddRecentFile(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kRecentFiles) files.removeLast();
  settings_->setValue(kRecentFilesKey, files);
}

void WindowPreferences::RemoveRecentFile(const QString& file) {
  QStringList files = RecentFiles();
  files.removeAll(QFileInfo(file).absoluteFilePath());
  settings_->setValue(kRecentFilesKey, files);
}

}  // namespace korvane
