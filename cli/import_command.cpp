#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "importer/import_prices.h"
#include "marketfiles/calendar_dates.h"

namespace korvane::cli {
namespace {

// Messages shown one by one before the rest are only counted.
constexpr int kShownBadRows = 100;
constexpr int kShownNotes = 50;

struct ImportArgs {
  std::vector<std::string> sources;
  std::string to;
  std::optional<std::string> stocks;
  std::optional<std::string> index;
  std::string prices = "auto";
  bool driver = false;
  bool update = false;
  bool strict = false;
  bool wait = false;
  bool keep_partial_days = false;
};

// The importer quotes what files hold already; the escapes here keep anything else it passes on
// (an error text of the system, a name) from acting on the terminal.
void Error(const std::string& message) {
  std::fprintf(stderr, "korvane-cli import: %s\n", EscapeLines(message).c_str());
}

std::string DateText(int yyyymmdd) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", yyyymmdd / 10000, yyyymmdd / 100 % 100,
                yyyymmdd % 100);
  return text;
}

// " (first, second, third, ...)": the first few named of a kind passed over.
std::string Named(const PassedOver& passed) {
  std::string text;
  for (const std::string& name : passed.named) text += (text.empty() ? " (" : ", ") + name;
  if (text.empty()) return text;
  return text + (passed.count > static_cast<int64_t>(passed.named.size()) ? ", ...)" : ")");
}

const PassedOver& Passed(const ImportSummary& s, PassOver kind) {
  return s.passed_over[static_cast<size_t>(kind)];
}

int FilesPassedOver(const ImportSummary& s) {
  int64_t files = 0;
  for (PassOver kind : {PassOver::kFileNotNamedByCode, PassOver::kFileUnstorableCode,
                        PassOver::kFileNotRegular, PassOver::kFileEmpty}) {
    files += Passed(s, kind).count;
  }
  return static_cast<int>(files);
}

void PrintHeadline(const ImportSummary& s) {
  const int passed = FilesPassedOver(s);
  std::printf("%s %s from %d file%s%s:\n",
              s.updated             ? "Added the new days to the import in"
              : s.replaced_previous ? "Wrote over the earlier import in"
                                    : "Imported into",
              QuotePath(s.data_dir).c_str(), s.files_read, s.files_read == 1 ? "" : "s",
              passed > 0 ? (" (" + std::to_string(passed) + " passed over)").c_str() : "");
}

void PrintDays(const ImportSummary& s) {
  std::printf("  codes            %d", s.codes);
  if (s.updated) std::printf(" (%d new)", s.codes_new);
  if (s.codes_outside_window > 0) {
    std::printf("; %d more left out, with no bar in the 300-bar windows", s.codes_outside_window);
  }
  std::printf("\n");
  std::printf("  trading days     %d%s", s.days, s.updated ? " new" : "");
  if (s.first_date != 0) {
    std::printf(", data from %s to %s", DateText(s.first_date).c_str(),
                DateText(s.last_date).c_str());
  }
  std::printf("\n");
  if (s.days_before_daily > 0) {
    std::printf(
        "  older days       the oldest %d lie before the 300 daily bars, which start on %s; the "
        "weekly and monthly bars take them in",
        s.days_before_daily, DateText(s.first_daily_date).c_str());
    if (s.days_before_weekly > 0) {
      std::printf(" (%d of them the monthly bars only", s.days_before_weekly);
      if (s.days_before_monthly > 0) {
        std::printf(", %d left out, before the monthly bars too", s.days_before_monthly);
      }
      std::printf(")");
    }
    std::printf("\n");
  }
  for (const HeldBackDay& day : s.held_back) {
    std::printf(
        "  held back        %s: %d code%s a row, %d on the day before; a partial download? "
        "--keep-partial-days imports it\n",
        DateText(Yyyymmdd(day.day)).c_str(), day.codes, day.codes == 1 ? " has" : "s have",
        day.codes_before);
  }
  if (s.no_trading_days > 0) {
    std::printf(
        "  not trading      %d day%s with rows on which no code has a volume above 0, not taken as "
        "trading days\n",
        s.no_trading_days, s.no_trading_days == 1 ? "" : "s");
  }
  if (s.padded_days > 0) {
    std::printf(
        "  calendar         the first %d daily bars lie before the first trading day "
        "and stay empty\n",
        s.padded_days);
  }
}

// The splits, and how the prices of files with splits were read.
void PrintSplits(const ImportSummary& s) {
  std::printf("  splits found     %d\n", s.splits);
  const PriceReadings& p = s.prices;
  if (p.files_adjusted == 0 && p.contradicting.count == 0) return;
  std::printf(
      "  prices           adjusted already in %d file%s (%d split%s not applied); as traded in "
      "%d file%s (%d split%s applied)\n",
      p.files_adjusted, p.files_adjusted == 1 ? "" : "s", p.splits_not_applied,
      p.splits_not_applied == 1 ? "" : "s", p.files_raw, p.files_raw == 1 ? "" : "s",
      p.splits_applied, p.splits_applied == 1 ? "" : "s");
  if (p.contradicting.count > 0) {
    std::printf("                   %lld contradicting itself, read as its majority says%s\n",
                static_cast<long long>(p.contradicting.count), Named(p.contradicting).c_str());
  }
}

void PrintRows(const ImportSummary& s) {
  std::printf("  rows             %lld read, %lld skipped as bad", static_cast<long long>(s.rows),
              static_cast<long long>(s.rows_skipped()));
  if (s.rows_skipped() > 0) {
    std::string kinds;
    for (int k = 0; k < kRowProblemKinds; ++k) {
      if (s.bad_rows[k].count == 0) continue;
      kinds += std::string(kinds.empty() ? "" : ", ") + RowProblemName(static_cast<RowProblem>(k)) +
               " " + std::to_string(s.bad_rows[k].count);
    }
    std::printf(" (%s)", kinds.c_str());
  }
  std::printf("\n");
  for (int k = 0; k < kRowProblemKinds; ++k) {
    if (s.bad_rows[k].count == 0) continue;
    std::printf("                     %s:", RowProblemName(static_cast<RowProblem>(k)));
    for (const std::string& message : s.bad_rows[k].named) std::printf(" %s;", message.c_str());
    std::printf("%s\n", s.bad_rows[k].count > static_cast<int64_t>(s.bad_rows[k].named.size())
                            ? " ..."
                            : "");
  }
  for (PassOver kind :
       {PassOver::kRowWithoutPrices, PassOver::kRowUnstorableCode, PassOver::kRowAlreadyImported,
        PassOver::kRowHeldBackDay, PassOver::kRowNoTradingDay, PassOver::kSplitDropped,
        PassOver::kSplitRepeated}) {
    const PassedOver& passed = Passed(s, kind);
    if (passed.count == 0) continue;
    const bool named = kind != PassOver::kRowWithoutPrices && kind != PassOver::kRowAlreadyImported;
    std::printf("                   %lld %s%s%s\n", static_cast<long long>(passed.count),
                PassOverName(kind),
                kind == PassOver::kRowUnstorableCode || kind == PassOver::kRowAlreadyImported ||
                        kind == PassOver::kRowHeldBackDay || kind == PassOver::kRowNoTradingDay
                    ? ", passed over"
                    : "",
                named ? Named(passed).c_str() : "");
  }
}

void PrintSummary(const ImportSummary& s) {
  PrintHeadline(s);
  PrintDays(s);
  PrintSplits(s);
  PrintRows(s);
  for (PassOver kind : {PassOver::kFileNotNamedByCode, PassOver::kFileUnstorableCode,
                        PassOver::kFileNotRegular, PassOver::kFileEmpty}) {
    const PassedOver& passed = Passed(s, kind);
    if (passed.count == 0) continue;
    std::printf("  files passed over %lld %s%s\n", static_cast<long long>(passed.count),
                PassOverName(kind), Named(passed).c_str());
  }
  std::printf("  reference index  1001 %s\n", EscapeText(s.reference).c_str());
  if (s.stock_list) {
    std::printf("  stock list       %d stocks", s.listed);
    if (s.listed_without_prices > 0) {
      std::printf(", %d without prices (in the code tables, without an INDEX entry)",
                  s.listed_without_prices);
    }
    std::printf("\n");
  } else if (!s.updated) {
    std::printf(
        "  stock list       none: every code is named by its code and only the universe "
        "choice 全銘柄 (all stocks) holds stocks\n");
  }
  std::printf("  files            %d written, %d unchanged", s.files_written, s.files_unchanged);
  if (s.files_removed > 0) std::printf(", %d of the earlier import removed", s.files_removed);
  std::printf("\n");
  if (!s.driver.empty()) std::printf("  driver           %s\n", EscapePath(s.driver).c_str());
}

ExitStatus RunImport(const ImportArgs& args) {
  ImportOptions options;
  for (const std::string& source : args.sources) options.sources.emplace_back(source);
  options.data_dir = args.to;
  if (args.stocks) options.stock_list = *args.stocks;
  if (args.index) options.index_file = *args.index;
  if (args.driver) options.driver_workdir = ".";
  options.update = args.update;
  options.strict = args.strict;
  options.wait = args.wait;
  options.keep_partial_days = args.keep_partial_days;
  options.prices = args.prices == "raw"        ? PriceAdjustment::kRaw
                   : args.prices == "adjusted" ? PriceAdjustment::kAdjusted
                                               : PriceAdjustment::kAuto;

  std::optional<Progress> progress;
  std::string stage;
  int bad_rows = 0, notes = 0;
  ImportCallbacks callbacks;
  callbacks.progress = [&](const char* name, const char* unit, int64_t done, int64_t total) {
    if (stage != name) {
      if (progress) progress->Break();
      stage = name;
      progress.emplace(name, unit);
    }
    progress->Record(done, total);
  };
  callbacks.bad_row = [&](const BadRow& row) {
    // Under --strict the failure message names the row.
    if (args.strict || ++bad_rows > kShownBadRows) return;
    if (progress) progress->Break();
    std::fprintf(stderr, "skipped: %s\n", EscapeLines(row.message).c_str());
    if (bad_rows == kShownBadRows) {
      std::fprintf(stderr, "(further bad rows are counted in the summary, not shown)\n");
    }
  };
  callbacks.waiting = [&] {
    if (progress) progress->Break();
    std::fprintf(stderr,
                 "note: waiting for the commands reading the data directory (screens, backtests, "
                 "the window) to end before putting the files into place\n");
  };
  callbacks.note = [&](const std::string& text) {
    if (++notes > kShownNotes) return;
    if (progress) progress->Break();
    std::fprintf(stderr, "note: %s\n", EscapeLines(text).c_str());
    if (notes == kShownNotes) std::fprintf(stderr, "(further notes are not shown)\n");
  };

  const ImportOutcome outcome = ImportPrices(options, callbacks);
  if (progress) progress->Break();
  if (!outcome.status.ok()) {
    Error(outcome.status.message());
    return outcome.writing ? kExitFailure : kExitUsage;
  }
  PrintSummary(outcome.summary);
  return kExitSuccess;
}

}  // namespace

void AddImportCommand(CLI::App& app, ExitStatus& exit_code) {
  auto* command = app.add_subcommand(
      "import",
      "Turn daily prices in CSV files into a data directory that Korvane reads: the series, "
      "calendars, stock master and code tables");
  auto args = std::make_shared<ImportArgs>();
  command
      ->add_option("SOURCE", args->sources,
                   "A long CSV file (Date, Code, Open, High, Low, Close, Volume), a per-code CSV "
                   "file named by its code (7203.csv), a file of tickers side by side (the three "
                   "header lines Price, Ticker, Date), or a folder of per-code files")
      ->required();
  command->add_option("--to", args->to, "The data directory to write (created when missing)")
      ->required();
  command->add_option("--stocks", args->stocks,
                      "Stock list CSV: Code, Name, Segment and the index memberships (see the "
                      "README)");
  command->add_option("--index", args->index,
                      "Daily rows (Date, Open, High, Low, Close, Volume) of the reference index "
                      "1001");
  command->add_flag("--update", args->update,
                    "Add the days after the last one imported to an earlier import in --to");
  command->add_flag("--strict", args->strict, "Stop at the first bad row, writing nothing");
  command->add_flag("--wait", args->wait,
                    "Wait for another import or fetch into --to to end, instead of refusing");
  command
      ->add_option("--prices", args->prices,
                   "Whether the prices take their splits in already: raw (as traded: the "
                   "splits are recorded), adjusted (the splits are not recorded) or auto (per "
                   "file, from the close on each split's day against the day before)")
      ->check(OneOf({"raw", "adjusted", "auto"}, "way to read prices", "ways"))
      ->default_str("auto");
  command->add_flag("--keep-partial-days", args->keep_partial_days,
                    "Import the last days even when fewer than half of the codes have a row on "
                    "them (held back otherwise, as a partial download)");
  command->add_flag("--driver", args->driver,
                    "Write the file \"driver\" naming the data directory into the current "
                    "directory, making it a working directory");
  command->callback([args, &exit_code] { exit_code = RunImport(*args); });
}

}  // namespace korvane::cli
