/*
 * Builds the Japanese texts that the window shows for failures: opening market data, starting a
 * screen, writing or reading results, backtests, the settings file and named screens. Most
 * functions take a Status or a problem record and choose a wording by its kind. They name the
 * files involved through Path and end with a one-sentence remedy, often from ReadProblem or
 * WriteProblem. ReadSavedSettings is the only one that reads a file: it calls RestoreSettings and
 * returns either the settings or a message to show.
 */
#include "app/window/messages.h"

#include "app/window/settings_summary.h"
#include "base/cp932.h"
#include "data/formats.h"
#include "screening/criterion_texts.h"
#include "screening/screen_record.h"
#include "settings/settings_file.h"

namespace korvane {
namespace {

// fromStdString takes the path's native bytes as UTF-8.
QString Path(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// "売買指数 の2番目の欄": how a person finds a parameter's box in the window.
QString BoxName(Parameter parameter) {
  const ParameterPlace place = PlaceOf(parameter);
  // The position is inserted as a plain number, so position 2 of a criterion reads "<caption>
  // の2番目の欄".
  return QStringLiteral("%1 の%2番目の欄")
      .arg(FromUtf8(CriterionCaption(place.criterion)))
      .arg(place.position);
}

// `text` followed by the first `listed` of `lines`, one a line, and how many more there are.
QString WithList(QString text, const QStringList& lines, size_t listed) {
  // Stops at whichever comes first, the end of `lines` or `listed` entries. With 5 lines and
  // listed 3, three lines follow the text and then "ほか 2 件"; with listed 0 only "ほか 5 件" is added;
  // with no lines the text is returned unchanged.
  for (qsizetype k = 0; k < lines.size() && static_cast<size_t>(k) < listed; ++k) {
    text += QStringLiteral("\n") + lines[k];
  }
  // The count line appears only when lines remain unlisted; exactly `listed` lines add no count.
  if (static_cast<size_t>(lines.size()) > listed) {
    text += QStringLiteral("\nほか %1 件").arg(static_cast<size_t>(lines.size()) - listed);
  }
  return text;
}

// Why a file could not be read, in one sentence, by the kind of the failure; what to check.
QString ReadProblem(StatusKind kind) {
  // Kinds not handled here, not-found included, get the general advice to check that it is a file
  // and is readable.
  switch (kind) {
    case StatusKind::kNotRegularFile:
      return QStringLiteral(
          "ファイルではなく、フォルダーや特殊なファイル（FIFO、デバイスなど）になっています。"
          "普通のファイルに置き換えて下さい。");
    case StatusKind::kNoPermission:
      return QStringLiteral("読み取りの権限がありません。ファイルの権限を確かめて下さい。");
    case StatusKind::kTooLarge:
      return QStringLiteral(
          "この種類のファイルとしては大きすぎるため、読み込みませんでした。"
          "正しいファイルか確かめて下さい。");
    default:
      return QStringLiteral("ファイルであること、読み取りの権限があることを確かめて下さい。");
  }
}

// Why a file could not be written, in one sentence, by the kind of the failure; `otherwise` when
// the kind tells nothing more.
QString WriteProblem(StatusKind kind, const QString& otherwise) {
  // The default returns the caller's fallback, so each caller words its own advice for kinds this
  // switch does not single out.
  switch (kind) {
    case StatusKind::kNoSpace:
      return QStringLiteral("ディスクの空き容量が足りません。空き容量を確かめて下さい。");
    case StatusKind::kNoPermission:
      return QStringLiteral(
          "書き込みの権限がないか、読み取り専用の場所です。フォルダーの権限を確かめて下さい。");
    case StatusKind::kNotRegularFile:
      return QStringLiteral(
          "同じ名前のフォルダーや特殊なファイル（FIFO など）があります。"
          "それを別の場所に移して下さい。");
    default:
      return otherwise;
  }
}

// Why "driver" gives no data directory.
QString DriverFailureText(const std::filesystem::path& workdir, const Status& failure) {
  const std::filesystem::path driver = workdir / formats::kDriverFile;
  // Not-found names the working folder, since there is no driver file to name. The other cases
  // name the driver file itself.
  switch (failure.kind()) {
    case StatusKind::kNotFound:
      return QStringLiteral(
                 "作業フォルダー「%1」に driver ファイルがありません。\n"
                 "driver は、マーケットデータのフォルダーの場所を1行目に書いたファイルです"
                 "（例: \"/home/me/marketdata/\"）。作業フォルダーに driver を作って下さい。")
          .arg(Path(workdir));
    case StatusKind::kBadContent:
      return QStringLiteral(
                 "driver ファイル「%1」にマーケットデータのフォルダーが書かれていません。\n"
                 "1行目にフォルダーの場所を書いて下さい（例: \"/home/me/marketdata/\"）。")
          .arg(Path(driver));
    default:
      return QStringLiteral(
                 "driver ファイル「%1」を読み込めません。\n"
                 "driver はマーケットデータのフォルダーの場所を書いたファイルです。%2")
          .arg(Path(driver), ReadProblem(failure.kind()));
  }
}

// Why the data directory "driver" names cannot be used.
QString DataDirectoryFailureText(const std::filesystem::path& workdir, const Status& failure) {
  const QString driver = Path(workdir / formats::kDriverFile);
  // The failure's path is shown as the data directory that the driver file named, next to the
  // driver file's own path.
  const QString dir = Path(failure.path());
  switch (failure.kind()) {
    case StatusKind::kNotFound:
      return QStringLiteral(
                 "driver ファイル「%1」に書かれたマーケットデータのフォルダー「%2」がありません。\n"
                 "driver の1行目を、マーケットデータのあるフォルダーの場所に直して下さい。")
          .arg(driver, dir);
    case StatusKind::kNotRegularFile:
      return QStringLiteral(
                 "driver "
                 "ファイル「%1」に書かれたマーケットデータの「%2」はフォルダーではありません。\n"
                 "driver の1行目を、マーケットデータのあるフォルダーの場所に直して下さい。")
          .arg(driver, dir);
    default:
      return QStringLiteral(
                 "driver ファイル「%1」に書かれたマーケットデータのフォルダー「%2」を開けません。\n"
                 "フォルダーとその上のフォルダーの権限を確かめて下さい。")
          .arg(driver, dir);
  }
}

// Why a calendar file cannot be used.
QString CalendarFailureText(const Status& failure) {
  // For a missing calendar the path is split into the folder and the file name, so the text says
  // which file is absent from which folder.
  const std::filesystem::path& file = failure.path();
  switch (failure.kind()) {
    case StatusKind::kNotFound:
      return QStringLiteral(
                 "マーケットデータのフォルダー「%1」にカレンダーのファイル「%2」がありません。\n"
                 "マーケットデータがすべて揃っているか確かめて下さい。")
          .arg(Path(file.parent_path()), Path(file.filename()));
    case StatusKind::kBadContent:
      return QStringLiteral(
                 "カレンダーのファイル「%1」を読み取れません。\n"
                 "このファイルには300日分の日付が数字で書かれている必要があります。"
                 "マーケットデータを入れ直して下さい。")
          .arg(Path(file));
    default:
      return QStringLiteral("カレンダーのファイル「%1」を読み込めません。\n%2")
          .arg(Path(file), ReadProblem(failure.kind()));
  }
}

// The daily series of the reference index 1001 exists but cannot be read, or ends inside a bar.
QString ReferenceSeriesFailureText(const Status& failure) {
  // Bad content here means the file stops partway through one bar, which gets its own remedy;
  // every other kind uses the general read advice.
  const QString problem = failure.kind() == StatusKind::kBadContent
                              ? QStringLiteral(
                                    "ファイルが価格データ1本分の途中で切れています。取り込み直すか"
                                    "（korvane-cli import）、元のファイルに戻して下さい。")
                              : ReadProblem(failure.kind());
  return QStringLiteral(
             "基準の指数 1001 の日足の価格データ「%1」を読み込めません。"
             "検索日付はこのデータで決まるため、マーケットデータを開けませんでした。\n%2")
      .arg(Path(failure.path()), problem);
}

// An import into the data directory was stopped half way: the folder holds old and new files.
QString UnfinishedImportText(const Status& failure) {
  // The parent of the failure's path is shown as the market data folder named in the text.
  return QStringLiteral(
             "マーケットデータのフォルダー「%1」は、取り込み（korvane-cli import）が途中で"
             "止まったため、古いファイルと新しいファイルが混ざっています。\n"
             "もう一度取り込みを実行して（korvane-cli import --update でも構いません）、"
             "取り込みを終わらせて下さい。")
      .arg(Path(failure.path().parent_path()));
}

// An import changed the market's dates after the window read them: what it would screen is no
// longer what the date list shows.
QString MarketChangedText(const Status& failure) {
  return QStringLiteral(
             "マーケットデータのフォルダー「%1」は、日付を読み込んだ後に取り込み"
             "（korvane-cli import）で更新され、日付が変わりました。\n"
             "Korvane を起動し直して、日付を読み込み直して下さい。")
      .arg(Path(failure.path()));
}

}  // namespace

QString MarketFailureText(const std::filesystem::path& workdir, MarketPart part,
                          const Status& failure) {
  // Every case returns, so the fallback after the switch is reached only with a value outside the
  // listed MarketPart cases. It then names just the working folder.
  switch (part) {
    case MarketPart::kDriver:
      return DriverFailureText(workdir, failure);
    case MarketPart::kDataDirectory:
      return DataDirectoryFailureText(workdir, failure);
    case MarketPart::kReferenceSeries:
      return ReferenceSeriesFailureText(failure);
    case MarketPart::kCalendar:
      return CalendarFailureText(failure);
    case MarketPart::kUnfinishedImport:
      return UnfinishedImportText(failure);
    case MarketPart::kChanged:
      return MarketChangedText(failure);
  }
  return QStringLiteral("マーケットデータを開けませんでした。\n作業フォルダー: %1")
      .arg(Path(workdir));
}

QString MarketWarningText(const Market& market) {
  // An empty short_reference means no warning, and the empty QString tells the caller there is
  // nothing to show.
  if (market.short_reference.empty()) return QString();
  return QStringLiteral(
             "基準の指数 1001 の日足の価格データ「%1」は、300 本に足りません。"
             "ファイルが途中で切れているか、空になっています。\n"
             "足りない分は 0 として読むため、検索日付や検索結果が正しくならないことがあります。"
             "取り込み直すか（korvane-cli import）、元のファイルに戻して下さい。")
      .arg(Path(market.short_reference));
}

QString NoMarketText(const QString& load_failure) {
  QString text = QStringLiteral("マーケットデータが読み込まれていないため、検索を実行できません。");
  // A load failure, when given, follows after a blank line; an empty one leaves only the first
  // sentence.
  if (!load_failure.isEmpty()) text += QStringLiteral("\n\n") + load_failure;
  return text;
}

QString ParameterProblemText(const ParameterProblem& problem) {
  const QString box = BoxName(problem.parameter);
  const QString typed = QString::fromStdString(problem.text);
  // Checks run in order: an empty or whitespace-only entry, then not_a_number, and otherwise the
  // entry is a number that cannot be used as a day count.
  if (typed.trimmed().isEmpty()) {
    return QStringLiteral(
               "検索を開始できませんでした。\n%"
               "1が空です。数値を入力してから、もう一度実行して下さい。")
        .arg(box);
  }
  if (problem.not_a_number) {
    return QStringLiteral(
               "検索を開始できませんでした。\n%1「%2」は数値ではありません。"
               "数値を入力してから、もう一度実行して下さい。")
        .arg(box, typed);
  }
  return QStringLiteral(
             "検索を開始できませんでした。\n%1「%2」は日数として使えません。"
             "1～300の整数を入力してから、もう一度実行して下さい。")
      .arg(box, typed);
}

QString UnusableSettingText(const ParameterProblem& problem, const QString& consequence) {
  // `consequence` is a clause that the text ends with, followed by "。", so it should not carry its
  // own full stop.
  return QStringLiteral("設定の %1 の欄「%2」が使えないため、%3。")
      .arg(FromUtf8(CriterionCaption(PlaceOf(problem.parameter).criterion)),
           QString::fromStdString(problem.text), consequence);
}

QString RunRefusedText(const std::string& core_message) {
  // The core message is shown verbatim under a fixed first line.
  return QStringLiteral("検索を開始できませんでした。\n%1")
      .arg(QString::fromStdString(core_message));
}

QString ResultsNotWrittenText(const std::filesystem::path& results_file, const Status& failure) {
  // Write kinds without a specific sentence fall back to advice about permissions, free space and
  // a same-named folder in the working folder.
  return QStringLiteral("検索結果ファイル「%1」を書き込めませんでした。\n%2")
      .arg(Path(results_file),
           WriteProblem(failure.kind(),
                        QStringLiteral("作業フォルダーに書き込めるか（権限、空き容量、同じ名前の"
                                       "フォルダーがないか）確かめて下さい。")));
}

QString ResultsUnreadableText(const std::filesystem::path& results_file, const Status& failure) {
  // A missing results file gets the hint to run a search first, since running one creates the
  // file; other kinds use the general read advice.
  if (failure.kind() == StatusKind::kNotFound) {
    return QStringLiteral(
               "検索結果ファイル「%1」がありません。\n"
               "検索結果ファイルは、検索を実行すると作業フォルダーに作られます。先に 実行 で"
               "検索して下さい。")
        .arg(Path(results_file));
  }
  return QStringLiteral("検索結果ファイル「%1」を読み込めません。\n%2")
      .arg(Path(results_file), ReadProblem(failure.kind()));
}

QString UniverseEmptyText(const UniverseFailure& failure,
                          const std::filesystem::path& results_file) {
  // An empty `file` means no universe file was named, so the wording speaks of the universe in
  // general.
  QString text =
      failure.file.empty()
          ? QStringLiteral("検索対象の銘柄を一つも読み込めなかったため、検索を行いませんでした。")
          : QStringLiteral(
                "検索対象の銘柄ファイル「%1」から銘柄を一つも読み込めなかったため、"
                "検索を行いませんでした。")
                .arg(Path(failure.file));
  // Every variant states that the previous results file was left as it was.
  text += QStringLiteral("前回の検索結果「%1」はそのまま残っています。\n").arg(Path(results_file));
  // Both not-found numbers share one remedy. Without a file name the user is asked to re-enter the
  // fund number in half-width digits; with one, to check the selection or put the file in place.
  if (failure.number == kUniverseErrorFileNotFound ||
      failure.number == kUniverseErrorPathNotFound) {
    text += failure.file.empty()
                ? QStringLiteral(
                      "マイファンドの番号を半角数字で入力し直してから、もう一度実行して下さい。")
                : QStringLiteral(
                      "検索対象（マイファンドの番号）の選択を確かめるか、そのファイルを置いてから、"
                      "もう一度実行して下さい。");
  } else {
    text += QStringLiteral(
        "ファイルを読み取れるか、中身が正しいかを確かめてから、もう一度実行して下さい。");
  }
  return text;
}

// Says the screen still ran on the rebuilt list of `records` issues, even though the universe work
// file could not be written.
QString UniverseFileNotWrittenText(const std::filesystem::path& data_dir, int records) {
  return QStringLiteral(
             "検索銘柄の作業ファイル「%1」を書き込めませんでした。この検索は、作り直した %2 "
             "銘柄の一覧でそのまま行いました。データのフォルダーに書き込めるか確かめて下さい。")
      .arg(Path(data_dir / formats::kUniverseFile))
      .arg(records);
}

QString UnreadableSeriesText(const std::filesystem::path& data_dir,
                             const std::vector<SeriesWarning>& warnings, size_t listed) {
  QString text = QStringLiteral(
      "次の価格データのファイル（またはそのフォルダー）を読み込めなかったか、ファイルが途中で"
      "切れていたため、その銘柄は読み込めた分だけで検索しました。ファイルとフォルダーの読み取りの"
      "権限と、ファイルの大きさを確かめて下さい。");
  QStringList files;
  // Each warning's file is joined to data_dir, so the list shows full paths.
  for (const SeriesWarning& warning : warnings) files << Path(data_dir / warning.file);
  return WithList(text, files, listed);
}

QString BacktestNoMarketText(const QString& market_failure) {
  return QStringLiteral("マーケットデータを開けないため、バックテストはできません。\n") +
         market_failure;
}

QString BacktestNoDatesText() {
  return QStringLiteral(
      "バックテストできる日付がありません。\n"
      "マーケットデータの日付のうち、検索条件に必要な日数の履歴（日足・週足とも52本以上、"
      "条件の日数以上）がある日付がありません。");
}

QString BacktestFailedText(const std::string& core_message) {
  return QStringLiteral("バックテストを実行できませんでした。\n%1")
      .arg(QString::fromStdString(core_message));
}

// Lists the core's messages verbatim rather than paths, with the same cap on count as
// UnreadableSeriesText.
QString BacktestUnreadableSeriesText(const std::vector<std::string>& core_messages, size_t listed) {
  QString text = QStringLiteral(
      "次の価格データのファイル（またはそのフォルダー）を読み込めなかったか、ファイルが途中で"
      "切れていたため、その銘柄は読み込めた分だけでバックテストしました。ファイルとフォルダーの"
      "読み取りの権限と、ファイルの大きさを確かめて下さい。");
  QStringList lines;
  for (const std::string& message : core_messages) lines << QString::fromStdString(message);
  return WithList(text, lines, listed);
}

QString SettingsNotSavedText(const std::filesystem::path& path, const ScreeningSettings& settings,
                             const Status& failure) {
  const QString head =
      QStringLiteral("設定ファイル「%1」に設定を保存できませんでした。\n").arg(Path(path));
  // Returns the first reason a field cannot be saved: a double quote is checked before
  // encodability in CP932. It returns nothing when the text is fine.
  const auto unsavable = [](const std::string& text) -> std::optional<QString> {
    if (text.find('"') != std::string::npos) return QStringLiteral("「\"」");
    if (!EncodeCp932(text).ok()) return QStringLiteral("Shift-JIS で書けない文字");
    return std::nullopt;
  };
  // Only kInvalidArgument is traced back to a field. Other kinds are treated as write failures of
  // the file.
  if (failure.kind() != StatusKind::kInvalidArgument) {
    return head + WriteProblem(failure.kind(), QStringLiteral("作業フォルダーに書き込めるか（権限、"
                                                              "空き容量）確かめて下さい。"));
  }
  // Parameters are scanned in enum order and only the first unsavable one is reported, then the
  // fund number field. If none matches, the general write advice follows.
  for (int n = 0; n < kParameterCount; ++n) {
    const auto parameter = static_cast<Parameter>(n);
    if (std::optional<QString> what = unsavable(settings.parameters[parameter])) {
      return head +
             QStringLiteral("%1に%2は保存できません。その文字を消してから、もう一度押して下さい。")
                 .arg(BoxName(parameter), *what);
    }
  }
  if (std::optional<QString> what = unsavable(settings.universe.my_fund_text)) {
    return head + QStringLiteral(
                      "マイファンド番号の欄に%1は保存できません。その文字を消してから、"
                      "もう一度押して下さい。")
                      .arg(*what);
  }
  return head + QStringLiteral("作業フォルダーに書き込めるか（権限、空き容量）確かめて下さい。");
}

QString NothingSavedText(const std::filesystem::path& path) {
  // The text tells when settings get saved: on running a search or pressing 中止.
  return QStringLiteral(
             "前回の設定はまだ保存されていません（設定ファイル「%1」がありません）。\n"
             "設定は、検索を実行したとき、または 中止 を押したときに保存されます。")
      .arg(Path(path));
}

QString SettingsUnreadableText(const std::filesystem::path& path, StatusKind kind) {
  // Bad content is described as a broken or foreign file; other kinds use the read advice. The
  // text adds that the screen keeps its settings and that 中止 saves over the file.
  const QString what = kind == StatusKind::kBadContent
                           ? QStringLiteral("ファイルが壊れているか、設定ファイルではありません。")
                           : ReadProblem(kind);
  return QStringLiteral(
             "設定ファイル「%1」を読み込めませんでした。%2\n"
             "画面の設定はそのままです。中止 を押すと、画面の設定で保存し直されます。")
      .arg(Path(path), what);
}

SavedSettings ReadSavedSettings(const std::filesystem::path& path) {
  SavedSettings saved;
  StatusOr<ScreeningSettings> restored = RestoreSettings(path);
  // A missing file is reported as information, since nothing has been saved yet; it is not treated
  // as an error.
  if (!restored.ok() && restored.status().kind() == StatusKind::kNotFound) {
    saved.message = NothingSavedText(path);
    saved.information = true;
    return saved;
  }
  // Any other failure sets only the message, and `information` is not set here.
  if (!restored.ok()) {
    saved.message = SettingsUnreadableText(path, restored.status().kind());
    return saved;
  }
  // On success the settings are moved in and no message is set.
  saved.settings = std::move(*restored);
  return saved;
}

QString ScreenNameProblemText(ScreenNameProblem problem) {
  QString why;
  // kNone returns an empty string without the naming hint. Every other case gets its reason
  // followed by the hint about allowed characters.
  switch (problem) {
    case ScreenNameProblem::kNone:
      return QString();
    case ScreenNameProblem::kEmpty:
      why = QStringLiteral("名前が入力されていません。");
      break;
    case ScreenNameProblem::kTooLong:
      // The limit is in bytes, and the text notes that a full-width character counts as 3, so a
      // name of kMaxScreenNameBytes/3 such characters already fills it.
      why = QStringLiteral("名前が長すぎます（%1バイトまで。全角文字は1文字3バイトです）。")
                .arg(kMaxScreenNameBytes);
      break;
    case ScreenNameProblem::kPathSeparator:
      why = QStringLiteral("名前に「/」や「\\」は使えません。");
      break;
    case ScreenNameProblem::kDotDot:
      why = QStringLiteral("名前に「..」は使えません。");
      break;
    case ScreenNameProblem::kLeadingDotOrDash:
      why = QStringLiteral("名前の先頭に「.」や「-」は使えません。");
      break;
    case ScreenNameProblem::kControlCharacter:
      why = QStringLiteral("名前に制御文字は使えません。");
      break;
  }
  return why + QStringLiteral("\n英数字と「-」「_」を使った名前にして下さい（例: momentum-30）。");
}

QString NamedScreenNotSavedText(const std::filesystem::path& path, const Status& failure) {
  // Write kinds without a specific sentence fall back to advice about the screens folder under the
  // working folder.
  return QStringLiteral("検索条件を「%1」に保存できませんでした。\n%2")
      .arg(Path(path), WriteProblem(failure.kind(),
                                    QStringLiteral("作業フォルダーの screens フォルダーに書き込める"
                                                   "か（権限、空き容量）確かめて下さい。")));
}

QString NamedScreenUnreadableText(const std::string& name, const std::filesystem::path& path,
                                  const Status& failure) {
  // A missing named screen asks the user to reopen the list and pick again; other kinds use the
  // read advice.
  if (failure.kind() == StatusKind::kNotFound) {
    return QStringLiteral(
               "保存した条件「%1」（%2）がありません。一覧を開き直して選び直して下さい。")
        .arg(QString::fromStdString(name), Path(path));
  }
  return QStringLiteral("保存した条件「%1」のファイル「%2」を読み込めません。\n%3")
      .arg(QString::fromStdString(name), Path(path), ReadProblem(failure.kind()));
}

QString NoRecordedScreenText(const std::filesystem::path& results_file) {
  // Only the file name of the sidecar path is shown, next to the full results path.
  const std::filesystem::path sidecar = ScreenSidecarPath(results_file);
  return QStringLiteral(
             "検索結果ファイル「%1」には、検索に使った条件の記録（%2）がありません。\n"
             "保存できるのは、記録のある検索結果の条件だけです。検索を実行し直してから保存して"
             "下さい。")
      .arg(Path(results_file), QString::fromStdString(sidecar.filename().string()));
}

QString ReplaceNamedScreenText(const std::string& name) {
  return QStringLiteral("「%1」という名前の条件はすでに保存されています。置き換えますか？")
      .arg(QString::fromStdString(name));
}

}  // namespace korvane
