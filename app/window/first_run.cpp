#include "app/window/first_run.h"

#include <QFile>
#include <QStandardPaths>
#include <cstring>
#include <system_error>

#include "app/window/settings_summary.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/market.h"
#include "importer/import_prices.h"
#include "samplemarket/sample_market.h"

namespace korvane {
namespace {

// The folder below the working directory that an import of CSV files writes.
constexpr char kImportFolder[] = "data";

QString Path(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QString Detail(const std::string& core_message) {
  return QStringLiteral("\n詳細: ") + FromUtf8(core_message);
}

// YYYYMMDD as "2024/01/04".
QString DateText(int yyyymmdd) {
  return QStringLiteral("%1/%2/%3")
      .arg(yyyymmdd / 10000)
      .arg(yyyymmdd / 100 % 100, 2, 10, QLatin1Char('0'))
      .arg(yyyymmdd % 100, 2, 10, QLatin1Char('0'));
}

QString ImportSummaryText(const ImportSummary& summary) {
  QString text = QStringLiteral("CSV ファイルを取り込みました。\n銘柄 %1、取引日 %2 日（%3～%4）。")
                     .arg(summary.codes)
                     .arg(summary.days)
                     .arg(DateText(summary.first_date), DateText(summary.last_date));
  if (summary.rows_skipped() > 0) {
    text += QStringLiteral("\n使えない行 %1 行は読み飛ばしました。").arg(summary.rows_skipped());
  }
  if (!summary.stock_list) {
    text += QStringLiteral(
        "\n銘柄リストがないため、銘柄名は銘柄コードのままです。検索銘柄選択では「全銘柄」を選んで"
        "下さい。");
  }
  return text;
}

}  // namespace

std::filesystem::path DesktopWorkdir() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return std::filesystem::path(QFile::encodeName(base).toStdString()) / "korvane";
}

bool HasDriverFile(const std::filesystem::path& workdir) {
  std::error_code ec;
  return std::filesystem::symlink_status(workdir / formats::kDriverFile, ec).type() !=
         std::filesystem::file_type::not_found;
}

FirstRunResult MakeWorkdir(const std::filesystem::path& workdir) {
  std::error_code ec;
  std::filesystem::create_directories(workdir, ec);
  if (ec || !std::filesystem::is_directory(workdir, ec)) {
    return {false, QStringLiteral("作業フォルダー「%1」を作れません。\n"
                                  "書き込みの権限と空き容量を確かめて下さい。%2")
                       .arg(Path(workdir), Detail(ec ? ec.message() : std::strerror(ENOTDIR)))};
  }
  return {true, {}};
}

FirstRunResult UseDataFolder(const std::filesystem::path& workdir,
                             const std::filesystem::path& data_dir) {
  const StatusOr<Market> market = OpenMarketAt(workdir, data_dir);
  if (!market.ok()) {
    return {false,
            QStringLiteral("フォルダー「%1」はマーケットデータのフォルダーとして読めません。\n"
                           "日足のカレンダー（date.day）や銘柄ごとの株価ファイルのある"
                           "フォルダーを選んで下さい。%2")
                .arg(Path(data_dir), Detail(market.status().message()))};
  }
  if (Status st = WriteDriverFile(workdir, data_dir); !st.ok()) {
    return {false, QStringLiteral("作業フォルダー「%1」に driver ファイルを書けません。%2")
                       .arg(Path(workdir), Detail(st.message()))};
  }
  return {true, {}};
}

FirstRunResult ImportCsvFiles(const std::filesystem::path& workdir,
                              const std::vector<std::filesystem::path>& sources,
                              const std::optional<std::filesystem::path>& stock_list,
                              const std::function<void(const QString&)>& progress) {
  ImportOptions options;
  options.sources = sources;
  options.data_dir = workdir / kImportFolder;
  options.stock_list = stock_list;
  ImportCallbacks callbacks;
  int shown = -1;
  callbacks.progress = [&](const char* stage, const char*, int64_t done, int64_t total) {
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    if (percent == shown || !progress) return;
    shown = percent;
    const QString what = std::strcmp(stage, "reading") == 0 ? QStringLiteral("読み込み中")
                                                            : QStringLiteral("書き込み中");
    progress(QStringLiteral("%1… %2%").arg(what).arg(percent));
  };
  const ImportOutcome outcome = ImportPrices(options, callbacks);
  if (!outcome.status.ok()) {
    return {false, QStringLiteral("CSV ファイルを取り込めません。作業フォルダーは元のままです。%1")
                       .arg(Detail(outcome.status.message()))};
  }
  // "driver" names the folder relative to the working directory, which can then move.
  if (Status st = WriteDriverFile(workdir, kImportFolder); !st.ok()) {
    return {false, QStringLiteral("株価は「%1」に取り込みましたが、driver ファイルを書けません。%2")
                       .arg(Path(options.data_dir), Detail(st.message()))};
  }
  return {true, ImportSummaryText(outcome.summary)};
}

FirstRunResult MakeSampleMarket(const std::filesystem::path& workdir) {
  const StatusOr<SampleMarketSummary> summary = WriteSampleMarket(workdir, SampleMarketOptions{});
  if (!summary.ok()) {
    return {false,
            QStringLiteral("サンプル市場を作れません。%1").arg(Detail(summary.status().message()))};
  }
  return {true, {}};
}

}  // namespace korvane
