#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "importer/import_prices.h"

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
  bool driver = false;
  bool update = false;
  bool strict = false;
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

void PrintSummary(const ImportSummary& s) {
  std::printf("%s \"%s\" from %d file%s:\n",
              s.updated             ? "Added the new days to the import in"
              : s.replaced_previous ? "Wrote over the earlier import in"
                                    : "Imported into",
              EscapePath(s.data_dir).c_str(), s.files_read, s.files_read == 1 ? "" : "s");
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
  if (s.padded_days > 0) {
    std::printf(
        "  calendar         the first %d daily bars lie before the first trading day "
        "and stay empty\n",
        s.padded_days);
  }
  std::printf("  splits found     %d\n", s.splits);
  std::printf("  rows             %lld read, %lld skipped as bad", static_cast<long long>(s.rows),
              static_cast<long long>(s.rows_skipped));
  if (s.rows_skipped > 0) {
    std::string kinds;
    for (int k = 0; k < kRowProblemKinds; ++k) {
      if (s.skipped_by_kind[k] == 0) continue;
      kinds += std::string(kinds.empty() ? "" : ", ") + RowProblemName(static_cast<RowProblem>(k)) +
               " " + std::to_string(s.skipped_by_kind[k]);
    }
    std::printf(" (%s)", kinds.c_str());
  }
  std::printf("\n");
  if (s.rows_without_trade > 0) {
    std::printf("                   %lld without prices, left as days without trading\n",
                static_cast<long long>(s.rows_without_trade));
  }
  if (s.rows_unstorable > 0) {
    std::printf("                   %lld of codes the files cannot hold, passed over\n",
                static_cast<long long>(s.rows_unstorable));
  }
  if (s.rows_already_imported > 0) {
    std::printf("                   %lld dated on or before the last day imported, passed over\n",
                static_cast<long long>(s.rows_already_imported));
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
                   "file named by its code (7203.csv), or a folder of per-code files")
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
  command->add_flag("--driver", args->driver,
                    "Write the file \"driver\" naming the data directory into the current "
                    "directory, making it a working directory");
  command->callback([args, &exit_code] { exit_code = RunImport(*args); });
}

}  // namespace korvane::cli
