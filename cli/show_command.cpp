/*
 * Prints a results file for the `show` command, either as a table for people or as CSV, TSV or
 * JSON for other programs. RunShow first checks and parses --bom, --filter, --sort and --columns,
 * so a usage mistake is reported before any file is read. It then reads the results together with
 * the screen recorded beside them, drops the rows the filter rejects, sorts what remains and
 * writes the chosen format. The options live in a shared ShowOptions that CLI11 fills and the
 * callback reads.
 */
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/results_display.h"
#include "analysis/results_export.h"
#include "analysis/results_query.h"
#include "base/message_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"

namespace korvane::cli {
namespace {

struct ShowOptions {
  std::optional<std::string> file;
  std::optional<std::string> workdir;
  OutputFormat format = OutputFormat::kTable;
  bool bom = false;
  std::optional<std::string> sort;
  std::optional<std::string> filter;
  std::optional<std::string> columns;
};

void Error(const std::string& message) { PrintError("show", message); }

ExitStatus RunShow(const ShowOptions& options, const GlobalOptions& global) {
  // The byte-order mark only fits separated text; with table or json it is refused as a usage
  // error rather than ignored.
  if (options.bom && options.format != OutputFormat::kCsv && options.format != OutputFormat::kTsv) {
    Error("--bom goes with --format csv or tsv");
    return kExitUsage;
  }
  std::optional<RowFilter> filter;
  if (options.filter) {
    auto parsed = ParseRowFilter(*options.filter);
    if (!parsed.ok()) {
      Error("--filter " + QuoteText(*options.filter) + ": " + parsed.status().message());
      return kExitUsage;
    }
    filter = std::move(*parsed);
  }
  std::optional<RowOrder> order;
  if (options.sort) {
    auto parsed = ParseRowOrder(*options.sort);
    if (!parsed.ok()) {
      Error("--sort " + QuoteText(*options.sort) + ": " + parsed.status().message());
      return kExitUsage;
    }
    order = *parsed;
  }

  // With no --columns every index from 0 to kResultsColumns - 1 is shown, in file order.
  std::vector<int> columns;  // the table's columns, 0-based
  if (options.columns) {
    // Only the table narrows its columns; the machine formats always carry full rows, so --columns
    // with csv, tsv or json is refused.
    if (options.format != OutputFormat::kTable) {
      Error("--columns chooses the columns of the table; csv, tsv and json keep all 14");
      return kExitUsage;
    }
    auto parsed = ParseResultsColumns(*options.columns);
    if (!parsed.ok()) {
      Error("--columns " + QuoteText(*options.columns) + ": " + parsed.status().message());
      return kExitUsage;
    }
    columns = std::move(*parsed);
  } else {
    for (int k = 0; k < kResultsColumns; ++k) columns.push_back(k);
  }

  // FILE, when given, wins over the working directory.
  auto read = ReadResultsAndScreen(options.file ? std::filesystem::path(*options.file)
                                                : Workdir(options.workdir, global));
  if (!read.ok()) {
    Error(read.status().message());
    // A results file that cannot be read is reported as usage, like the option mistakes above.
    return kExitUsage;
  }
  ResultsFileView* view = &read->view;
  if (filter) {
    std::vector<std::vector<std::string>> kept;
    // Rows are moved out of the view, so afterwards the view holds only matching rows; filtering
    // comes before sorting so only kept rows are ordered.
    for (auto& row : view->rows) {
      if (filter->Matches(row)) kept.push_back(std::move(row));
    }
    view->rows = std::move(kept);
  }
  if (order) SortRows(view->rows, *order);

  switch (options.format) {
    case OutputFormat::kCsv:
    case OutputFormat::kTsv: {
      const char separator = options.format == OutputFormat::kCsv ? ',' : '\t';
      const std::string text = ExportSeparated(*view, separator, options.bom);
      std::fwrite(text.data(), 1, text.size(), stdout);
      return kExitSuccess;
    }
    case OutputFormat::kJson: {
      // The JSON is assembled by hand; date and count come from the view rather than the rows, so
      // count is not reduced when --filter keeps fewer rows.
      std::string text = "{\"date\": " + std::to_string(view->screen_date) +
                         ", \"count\": " + std::to_string(view->count) +
                         ",\n\"screen\": " + ScreenJsonText(read->screen) + ",\n";
      // Without a recorded screen the note is added as screen_note, quoted and escaped by
      // nlohmann::json's dump.
      if (!read->screen.record) {
        text += "\"screen_note\": " + nlohmann::json(read->screen.note).dump() + ",\n";
      }
      text += "\"rows\": " + ExportJson(*view) + "}\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      return kExitSuccess;
    }
    // The table leaves the switch for the code below, which the other formats never reach because
    // each returns.
    case OutputFormat::kTable:
      break;
  }
  std::printf("%s", ScreenText(read->screen).c_str());
  std::printf("検索日付: %s\n合格銘柄数: %d\n", StatusDateText(view->screen_date).c_str(),
              view->count);
  // The count above is the file's, so with a filter the number of rows actually shown is printed
  // beside it.
  if (filter) {
    std::printf("shown: %zu (--filter %s)\n", view->rows.size(),
                EscapeText(*options.filter).c_str());
  }
  // With no rows left only the header lines are printed, no empty table.
  if (view->rows.empty()) return kExitSuccess;
  // Numbers are right-aligned, texts left-aligned.
  // Each column at its own precision for people; csv, tsv and json keep the file's digits.
  std::vector<std::string> titles;
  // One alignment flag per shown column, kept parallel to titles for FormatTable.
  std::vector<bool> right;
  for (const int k : columns) {
    titles.push_back(view->titles[k]);
    right.push_back(!IsTextColumn(k));
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : view->rows) {
    std::vector<std::string>& shown = rows.emplace_back();
    // Each shown row follows the order of columns, formatting every cell by its column index in
    // the file.
    for (const int k : columns) shown.push_back(DisplayCell(k, row[k]));
  }
  std::printf("\n%s", FormatTable(titles, rows, right).c_str());
  return kExitSuccess;
}

}  // namespace

void AddShowCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "show",
      "Print a results file as a table, or as CSV, TSV or JSON for other programs; the table and "
      "JSON begin with the screen that made the file, when it is recorded beside it");
  auto options = std::make_shared<ShowOptions>();
  command->add_option("FILE", options->file,
                      "Results file, or a directory holding Zarek8.TXT (default: Zarek8.TXT of "
                      "the working directory)");
  AddWorkdirOption(*command, options->workdir);
  AddFormatOption(*command, options->format);
  command->add_flag("--bom", options->bom,
                    "Start CSV or TSV with a UTF-8 byte-order mark, for spreadsheet programs");
  command->add_option("--sort", options->sort,
                      "Sort by a column's title, short name or number (1 to 14); a leading - sorts "
                      "descending, "
                      "e.g. -売買指数 or -9");
  command->add_option("--filter", options->filter,
                      "Keep the rows that match, e.g. \"売買指数<30,出来倍>=1.5\" (see below)");
  command->add_option(
      "--columns", options->columns,
      "The table's columns, in this order: titles, short names or numbers joined "
      "by \",\", e.g. 銘柄コード,name,売買指数 or code,name,trading-index (see below)");
  command->footer(
      "Filter: conditions joined by \",\", all of which must hold. A condition is a column (its\n"
      "title, short name or number), a comparison and a value:\n"
      "  < <= > >=   numbers: 売買指数<30, 出来倍>=1.5, 9<30\n"
      "  = !=        numbers as numbers (銘柄コード=7203), texts as texts (５移平=∨)\n"
      "  ~ !~        contains, does not contain: 銘柄名~トヨタ\n"
      "Titles and texts match with full-width letters and digits read as ASCII, half-width\n"
      "katakana as full-width, and without regard to letter case (No., 5移平, tovin, ｱｲｴｲ).\n"
      "Quote a value holding a comma: 銘柄名=\"A,B\".\n"
      "Columns: Ｎｏ． 銘柄コード 銘柄名 終値 前日比① 前日比② 前日比③ 出来高 売買指数 カイリ\n"
      "         ５移平 ２５移平 出来倍 Tovin (1 to 14)\n"
      "Short names: no code name close change-mark change change-pct volume trading-index\n"
      "         deviation ma5 ma25 volume-ratio tovin");
  // exit_code and global are captured by reference, so both must outlive the parse that runs this
  // callback.
  command->callback([options, &exit_code, &global] { exit_code = RunShow(*options, global); });
}

}  // namespace korvane::cli
