#include "app/window/results_session.h"

#include <algorithm>

#include "app/window/messages.h"
#include "app/window/settings_summary.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "screening/criteria_params.h"
#include "screening/fixed_periods.h"
#include "screening/screen_record.h"
#include "screening/screening_run.h"
#include "settings/screen_description.h"

namespace korvane {
namespace {

QString Path(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The averages of weekly and monthly charts: a quarter and half a year of weeks, a year and two of
// months.
constexpr AveragePair kWeeklyChartAverages{13, 26};
constexpr AveragePair kMonthlyChartAverages{12, 24};

}  // namespace

std::optional<ScreeningSettings> ResultsSession::RecordedSettings(std::string_view bytes) const {
  const ResultsScreen screen = ReadResultsScreen(source_.results_file, bytes);
  if (!screen.record) return std::nullopt;
  StatusOr<ScreeningSettings> settings =
      SettingsOfScreen(*screen.record, ScreenSidecarPath(source_.results_file).string());
  if (!settings.ok()) return std::nullopt;
  return std::move(*settings);
}

bool ResultsSession::Open(ResultsSource source) {
  source_ = std::move(source);
  const StatusOr<std::string> bytes = ReadWholeFile(source_.results_file, kMaxResultsFileSize);
  if (!bytes.ok()) {
    load_failure_ = ResultsUnreadableText(source_.results_file, bytes.status());
    return false;
  }
  StatusOr<ResultsFileView> view = ParseResultsFile(*bytes, source_.results_file.string());
  if (!view.ok()) {
    load_failure_ = QStringLiteral(
                        "検索結果ファイル「%1」を読み取れません。検索結果ファイルではないか、"
                        "壊れています。\nもう一度 実行 で検索して、ファイルを作り直して下さい。")
                        .arg(Path(source_.results_file));
    return false;
  }
  view_ = std::move(*view);

  if (source_.market) {
    market_ = std::move(source_.market);
    source_.market.reset();
  } else {
    MarketPart failed = MarketPart::kDriver;
    StatusOr<Market> opened = OpenMarket(source_.workdir, &failed);
    if (opened.ok()) {
      opened->reading.reset();  // taken again by each run and backtest
      market_ = std::move(*opened);
    } else {
      market_failure_ = MarketFailureText(source_.workdir, failed, opened.status());
    }
  }

  if (source_.settings) {
    settings_ = *source_.settings;
    origin_ = SettingsOrigin::kRun;
  } else if (std::optional<ScreeningSettings> recorded = RecordedSettings(*bytes)) {
    settings_ = std::move(*recorded);
    origin_ = SettingsOrigin::kRecordedScreen;
  } else {
    const SavedSettings saved = ReadSavedSettings(source_.workdir / formats::kSettingsFile);
    if (saved.settings) {
      settings_ = *saved.settings;
      origin_ = SettingsOrigin::kSavedFile;
    } else {
      origin_ = saved.information ? SettingsOrigin::kDesignValues : SettingsOrigin::kUnreadableFile;
    }
  }

  if (source_.screen_bar >= 0) {
    screen_bar_ = source_.screen_bar;
  } else if (market_) {
    for (int bar = 1; bar <= kBarCount; ++bar) {
      if (market_->calendar.yyyymmdd[bar] == view_.screen_date) screen_bar_ = bar;
    }
  }
  return true;
}

AveragePair ResultsSession::averages() const {
  const auto period = [this](Parameter parameter, float fallback) {
    return ParamPeriod(settings_.parameters[parameter]).value_or(fallback);
  };
  return {period(Parameter::kGoldenCrossShort, kShortAveragePeriod),
          period(Parameter::kGoldenCrossLong, kLongAveragePeriod)};
}

bool ResultsSession::IsHit(int code) const {
  for (const auto& row : view_.rows) {
    if (ParseDouble(row[1]).value_or(0) == code) return true;
  }
  return false;
}

std::optional<QString> ResultsSession::Unavailable() const {
  if (!market_) {
    return QStringLiteral(
               "マーケットデータを開けないため、チャートと判定の説明は表示できません。\n") +
           market_failure_;
  }
  if (screen_bar_ < 1) {
    return QStringLiteral(
               "検索日付 %1 がマーケットデータのカレンダーにないため、チャートと判定の説明は"
               "表示できません。")
        .arg(QString::fromStdString(StatusDateText(view_.screen_date)));
  }
  return std::nullopt;
}

bool ResultsSession::ExplainAll(const std::vector<int>& codes, QString* failure) {
  if (const std::optional<QString> why = Unavailable()) {
    *failure = *why;
    return false;
  }
  if (const std::optional<ParameterProblem> problem = FindParameterProblem(settings_)) {
    *failure = UnusableSettingText(*problem, QStringLiteral("判定を説明できません"));
    return false;
  }
  const ScreeningSetup setup{&*market_, screen_bar_, nullptr, {}, nullptr, true, {}};
  ++explanation_runs_;
  StatusOr<std::vector<StockExplanation>> explained =
      ExplainStocks(setup, FixedScreeningInputs(settings_), codes);
  if (!explained.ok()) {
    *failure = QStringLiteral("判定を説明できませんでした。\n%1")
                   .arg(QString::fromStdString(explained.status().message()));
    return false;
  }
  for (size_t k = 0; k < codes.size(); ++k) explained_[codes[k]] = (*explained)[k];
  return true;
}

const StockExplanation* ResultsSession::Explain(int code, QString* failure) {
  if (auto found = explained_.find(code); found != explained_.end()) return &found->second;
  std::vector<int> codes;
  if (IsHit(code) && !hits_explained_) {
    // Every stock of the file in one run: stepping through them costs nothing more.
    hits_explained_ = true;
    for (const auto& row : view_.rows) {
      codes.push_back(static_cast<int>(ParseDouble(row[1]).value_or(0)));
    }
  } else {
    codes.push_back(code);
  }
  if (!ExplainAll(codes, failure)) return nullptr;
  return &explained_.at(code);
}

std::optional<StockChart> ResultsSession::Chart(int code, ChartPeriod period,
                                                QString* failure) const {
  if (const std::optional<QString> why = Unavailable()) {
    *failure = *why;
    return std::nullopt;
  }
  const AveragePair pair = period == ChartPeriod::kWeekly    ? kWeeklyChartAverages
                           : period == ChartPeriod::kMonthly ? kMonthlyChartAverages
                                                             : averages();
  StatusOr<StockChart> chart = LoadPeriodChart(*market_, code, screen_bar_, period, pair);
  if (!chart.ok()) {
    *failure = QStringLiteral("チャートを描けません。\n%1")
                   .arg(QString::fromStdString(chart.status().message()));
    return std::nullopt;
  }
  if (!chart->unreadable_files.empty()) {
    QStringList files;
    for (const std::string& file : chart->unreadable_files) {
      files << Path(market_->data.root() / file);
    }
    *failure = QStringLiteral(
                   "価格データのファイルを読み込めなかったため、データがないものとして表示して"
                   "います。ファイルの読み取りの権限を確かめて下さい。\n%1")
                   .arg(files.join(QStringLiteral("\n")));
  }
  return std::move(*chart);
}

std::filesystem::path ResultsFileWorkdir(const std::filesystem::path& results_file) {
  std::filesystem::path folder = results_file.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (folder.filename() == "history" &&
      !std::filesystem::exists(folder / formats::kDriverFile, ec)) {
    const std::filesystem::path above = folder.parent_path();
    return above.empty() ? std::filesystem::path(".") : above;
  }
  return folder;
}

QString SettingsOriginText(SettingsOrigin origin, const std::filesystem::path& settings_file) {
  switch (origin) {
    case SettingsOrigin::kRun:
      return QStringLiteral("この検索の設定です。");
    case SettingsOrigin::kRecordedScreen:
      return QStringLiteral(
          "この結果ファイルを作った検索の設定です（横に記録された検索条件から）。");
    case SettingsOrigin::kSavedFile:
      return QStringLiteral(
                 "この結果ファイルには検索条件の記録がないため、作業フォルダーに保存された設定（%"
                 "1）"
                 "です。この結果ファイルを作った検索の設定とは違う場合があります。")
          .arg(Path(settings_file));
    case SettingsOrigin::kDesignValues:
      return QStringLiteral(
          "保存された設定がないため、画面の初期値です。この結果ファイルを作った検索の設定"
          "とは違う場合があります。");
    case SettingsOrigin::kUnreadableFile:
      return QStringLiteral(
                 "設定ファイル（%1）を読み込めないため、画面の初期値です。この結果ファイルを作った"
                 "検索の設定とは違う場合があります。")
          .arg(Path(settings_file));
  }
  return QString();
}

}  // namespace korvane
