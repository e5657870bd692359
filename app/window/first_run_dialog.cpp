#include "app/window/first_run_dialog.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace korvane {
namespace {

const QString kTitle = QStringLiteral("Korvane をはじめる");
const QString kCsvFilter =
    QStringLiteral("CSV ファイル (*.csv *.CSV *.txt *.TXT);;すべてのファイル (*)");

std::filesystem::path LocalPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QCommandLinkButton* AddChoice(QVBoxLayout* layout, const char* name, const QString& text,
                              const QString& description) {
  auto* button = new QCommandLinkButton(text, description);
  button->setObjectName(QString::fromLatin1(name));
  layout->addWidget(button);
  return button;
}

}  // namespace

FirstRunDialog::FirstRunDialog(std::filesystem::path workdir, QWidget* parent)
    : QDialog(parent), workdir_(std::move(workdir)) {
  setObjectName(QStringLiteral("FirstRunDialog"));
  setWindowTitle(kTitle);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("ようこそ。作業フォルダー「%1」には、まだ株価データの場所を書いた driver "
                     "ファイルがありません。\n検索に使う株価データを、次のどれかで用意して下さい。"
                     "用意ができると driver を書いて、いつもの画面を開きます。")
          .arg(QString::fromStdString(workdir_.string())));
  intro->setObjectName(QStringLiteral("lblFirstRunIntro"));
  intro->setWordWrap(true);
  layout->addWidget(intro);

  QCommandLinkButton* folder = AddChoice(
      layout, "cmdUseDataFolder", QStringLiteral("マーケットデータのフォルダーを選ぶ"),
      QStringLiteral("マーケットデータパッケージのデータフォルダー（日足のカレンダー date.day "
                     "のあるフォルダー）を選びます。データはそのまま読むだけです。WSL では "
                     "Windows の C:\\ は /mnt/c/ にあります。"));
  QCommandLinkButton* csv = AddChoice(
      layout, "cmdImportCsv", QStringLiteral("CSV ファイルを取り込む"),
      QStringLiteral("日々の株価の CSV ファイル（多くの銘柄をまとめた1つのファイル、または銘柄"
                     "ごとのファイル）と、あれば銘柄リストを、作業フォルダーの data に"
                     "取り込みます。"));
  QCommandLinkButton* sample = AddChoice(
      layout, "cmdSampleMarket", QStringLiteral("サンプル市場を作る"),
      QStringLiteral("約 3,900 銘柄の架空の市場を作業フォルダーに作って、試しに使ってみます。"));
  buttons_ = {folder, csv, sample};

  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("lblFirstRunStatus"));
  layout->addWidget(status_);
  auto* box = new QDialogButtonBox;
  QPushButton* quit = box->addButton(QStringLiteral("終了"), QDialogButtonBox::RejectRole);
  quit->setObjectName(QStringLiteral("cmdQuit"));
  buttons_.push_back(quit);
  layout->addWidget(box);

  connect(folder, &QPushButton::clicked, this, &FirstRunDialog::ChooseDataFolder);
  connect(csv, &QPushButton::clicked, this, &FirstRunDialog::ImportCsv);
  connect(sample, &QPushButton::clicked, this, &FirstRunDialog::MakeSample);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  choosers_.folder = [this](const QString& caption) -> std::optional<std::filesystem::path> {
    const QString chosen = QFileDialog::getExistingDirectory(this, caption, QDir::homePath());
    if (chosen.isEmpty()) return std::nullopt;
    return LocalPath(chosen);
  };
  choosers_.files = [this](const QString& caption, bool many) {
    std::vector<std::filesystem::path> paths;
    const QStringList chosen =
        many ? QFileDialog::getOpenFileNames(this, caption, QDir::homePath(), kCsvFilter)
             : QStringList{
                   QFileDialog::getOpenFileName(this, caption, QDir::homePath(), kCsvFilter)};
    for (const QString& file : chosen) {
      if (!file.isEmpty()) paths.push_back(LocalPath(file));
    }
    return paths;
  };
  choosers_.message = [this](bool error, const QString& title, const QString& text) {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, this);
    box.exec();
  };
}

FirstRunDialog::~FirstRunDialog() = default;

void FirstRunDialog::SetChoosers(Choosers choosers) { choosers_ = std::move(choosers); }

void FirstRunDialog::ChooseDataFolder() {
  const std::optional<std::filesystem::path> folder =
      choosers_.folder(QStringLiteral("マーケットデータのフォルダーを選んで下さい"));
  if (!folder) return;
  Perform(QStringLiteral("フォルダーを確かめています…"),
          [this, &folder] { return UseDataFolder(workdir_, *folder); });
}

void FirstRunDialog::ImportCsv() {
  const std::vector<std::filesystem::path> sources = choosers_.files(
      QStringLiteral("取り込む株価の CSV ファイルを選んで下さい（複数選べます）"), true);
  if (sources.empty()) return;
  const std::vector<std::filesystem::path> list =
      choosers_.files(QStringLiteral("銘柄リスト（銘柄名と市場区分）の CSV ファイルを選んで下さい。"
                                     "なければ取消を押して下さい"),
                      false);
  std::optional<std::filesystem::path> stock_list;
  if (!list.empty()) stock_list = list.front();
  Perform(QStringLiteral("取り込んでいます…"), [this, &sources, &stock_list] {
    return ImportCsvFiles(workdir_, sources, stock_list,
                          [this](const QString& line) { ShowStatus(line); });
  });
}

void FirstRunDialog::MakeSample() {
  Perform(QStringLiteral("サンプル市場を作っています…"),
          [this] { return MakeSampleMarket(workdir_); });
}

void FirstRunDialog::Perform(const QString& working,
                             const std::function<FirstRunResult()>& action) {
  for (QPushButton* button : buttons_) button->setEnabled(false);
  ShowStatus(working);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const FirstRunResult result = action();
  QApplication::restoreOverrideCursor();
  ShowStatus(QString());
  for (QPushButton* button : buttons_) button->setEnabled(true);
  if (!result.message.isEmpty()) choosers_.message(!result.done, kTitle, result.message);
  if (!result.done) return;
  emit ready();
  accept();
}

void FirstRunDialog::ShowStatus(const QString& text) {
  status_->setText(text);
  status_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace korvane
