#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/window/first_run.h"

class QLabel;
class QPushButton;

namespace korvane {

// The guide of a first run from the desktop: the working directory has no "driver", and the
// dialog offers, in Japanese, the ways to market data: the data folder of a market-data package,
// CSV files to import, or the sample market. A choice that succeeds has written "driver" and
// emits ready(); 終了 (or closing the dialog) rejects it with nothing written.
class FirstRunDialog : public QDialog {
  Q_OBJECT

 public:
  // What the dialog asks of the person; tests replace them.
  struct Choosers {
    // A folder, or nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(const QString& caption)> folder;
    // Files (none when cancelled).
    std::function<std::vector<std::filesystem::path>(const QString& caption, bool many)> files;
    // A box with one OK button: critical when `error`, else information.
    std::function<void(bool error, const QString& title, const QString& text)> message;
  };

  explicit FirstRunDialog(std::filesystem::path workdir, QWidget* parent = nullptr);
  ~FirstRunDialog() override;

  void SetChoosers(Choosers choosers);
  const std::filesystem::path& workdir() const { return workdir_; }

  // The choices, as their buttons do them.
  void ChooseDataFolder();
  void ImportCsv();
  void MakeSample();

 signals:
  // "driver" has been written: the program goes on with the usual start-up.
  void ready();

 private:
  // Runs one choice with the buttons disabled and `working` in the status line; on success emits
  // ready() and closes.
  void Perform(const QString& working, const std::function<FirstRunResult()>& action);
  void ShowStatus(const QString& text);

  std::filesystem::path workdir_;
  Choosers choosers_;
  QLabel* status_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace korvane
