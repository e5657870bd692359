#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/results_export.h"
#include "base/message_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"

namespace korvane::cli {
namespace {

struct DiffOptions {
  std::string old_file;
  std::optional<std::string> new_file;
  std::optional<std::string> workdir;
  OutputFormat format = OutputFormat::kTable;
  bool bom = false;
};

void Error(const std::string& message) { PrintError("diff", message); }

constexpr int kNumberColumn = 0;  // Ｎｏ．, the running number
constexpr int kCodeColumn = 1;

// The columns whose change is reported: the numbers, apart from the running number and the code.
std::vector<int> ChangeColumns() {
  std::vector<int> columns;
  for (int k = 0; k < kResultsColumns; ++k) {
    if (k != kNumberColumn && k != kCodeColumn && !IsTextColumn(k)) columns.push_back(k);
  }
  return columns;
}

// A plain decimal number ("-12.50") split into its sign, its digits without the point and the
// number of digits after the point.
struct Decimal {
  bool negative = false;
  std::string digits;
  size_t scale = 0;
};

Decimal ReadDecimal(const std::string& text) {
  Decimal d;
  std::string_view t = text;
  if (!t.empty() && t.front() == '-') {
    d.negative = true;
    t.remove_prefix(1);
  }
  const size_t point = t.find('.');
  d.digits = std::string(t.substr(0, point));
  if (point != std::string_view::npos) {
    d.digits += t.substr(point + 1);
    d.scale = t.size() - point - 1;
  }
  return d;
}

// |a| - |b| for digit strings of equal length with |a| >= |b|.
std::string SubtractDigits(const std::string& a, const std::string& b) {
  std::string out(a.size(), '0');
  int borrow = 0;
  for (size_t k = a.size(); k-- > 0;) {
    int digit = (a[k] - '0') - (b[k] - '0') - borrow;
    borrow = digit < 0 ? 1 : 0;
    out[k] = static_cast<char>('0' + digit + 10 * borrow);
  }
  return out;
}

std::string AddDigits(const std::string& a, const std::string& b) {
  std::string out(a.size(), '0');
  int carry = 0;
  for (size_t k = a.size(); k-- > 0;) {
    const int digit = (a[k] - '0') + (b[k] - '0') + carry;
    carry = digit / 10;
    out[k] = static_cast<char>('0' + digit % 10);
  }
  return carry ? "1" + out : out;
}

// new - old of two plain decimal numbers, exactly, written as the results file writes numbers
// (no exponent, no trailing zeros after the point, "0" for zero).
// Empty where either is not a plain decimal (an infinite or NaN cell).
std::string DecimalChange(const std::string& old_text, const std::string& new_text) {
  if (!IsPlainDecimal(old_text) || !IsPlainDecimal(new_text)) return "";
  Decimal a = ReadDecimal(new_text), b = ReadDecimal(old_text);
  const size_t scale = std::max(a.scale, b.scale);
  a.digits.append(scale - a.scale, '0');
  b.digits.append(scale - b.scale, '0');
  const size_t width = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, width - a.digits.size(), '0');
  b.digits.insert(0, width - b.digits.size(), '0');
  std::string digits;
  bool negative = false;
  if (a.negative != b.negative) {  // a - (-b) or -a - b
    digits = AddDigits(a.digits, b.digits);
    negative = a.negative;
  } else if (a.digits >= b.digits) {
    digits = SubtractDigits(a.digits, b.digits);
    negative = a.negative;
  } else {
    digits = SubtractDigits(b.digits, a.digits);
    negative = !a.negative;
  }
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  fraction.erase(fraction.find_last_not_of('0') + 1);
  std::string out = whole + (fraction.empty() ? "" : "." + fraction);
  return negative && out != "0" ? "-" + out : out;
}

struct Stayed {
  const std::vector<std::string>* old_row;
  const std::vector<std::string>* new_row;
  std::vector<std::string> changes;  // by ChangeColumns()
};

struct Comparison {
  std::vector<const std::vector<std::string>*> entered, left;
  std::vector<Stayed> stayed;
};

// Matches the rows by stock code. A code listed more than once in a file (a code table may list
// it twice) pairs its first row in OLD with its first row in NEW, its second with its second, and
// so on.
Comparison Compare(const ResultsFileView& old_view, const ResultsFileView& new_view) {
  std::map<std::string, std::vector<const std::vector<std::string>*>> old_by_code;
  for (const auto& row : old_view.rows) old_by_code[row[kCodeColumn]].push_back(&row);
  std::map<std::string, size_t> taken;
  Comparison c;
  const std::vector<int> columns = ChangeColumns();
  for (const auto& row : new_view.rows) {
    const std::string& code = row[kCodeColumn];
    const auto found = old_by_code.find(code);
    size_t& n = taken[code];
    if (found == old_by_code.end() || n >= found->second.size()) {
      c.entered.push_back(&row);
      continue;
    }
    Stayed s{found->second[n++], &row, {}};
    for (const int k : columns) s.changes.push_back(DecimalChange((*s.old_row)[k], row[k]));
    c.stayed.push_back(std::move(s));
  }
  std::map<std::string, size_t> seen;
  for (const auto& row : old_view.rows) {
    if (seen[row[kCodeColumn]]++ >= taken[row[kCodeColumn]]) c.left.push_back(&row);
  }
  return c;
}

std::string Signed(const std::string& change) {
  if (change.empty()) return "n/a";
  return change == "0" || change.front() == '-' ? change : "+" + change;
}

std::string Described(const std::string& file, const ResultsFileView& view) {
  return EscapePath(file) + " (" + StatusDateText(view.screen_date) + ", " +
         std::to_string(view.count) + " stocks)";
}

// Whether the screens recorded beside the two files choose alike; unknown when either is not
// recorded (`note` says which and why).
struct ScreensCompared {
  std::optional<bool> same;
  std::vector<std::string> differences;
  std::string note;
};

ScreensCompared CompareScreens(const ResultsScreen& old_screen, const ResultsScreen& new_screen) {
  ScreensCompared compared;
  if (!old_screen.record || !new_screen.record) {
    compared.note = "not compared: " + (!old_screen.record ? "old: " + old_screen.note : "") +
                    (!old_screen.record && !new_screen.record ? "; " : "") +
                    (!new_screen.record ? "new: " + new_screen.note : "");
    return compared;
  }
  compared.differences = ScreenDifferences(*old_screen.record, *new_screen.record);
  compared.same = compared.differences.empty();
  return compared;
}

void PrintScreens(const ScreensCompared& screens) {
  if (!screens.same) {
    std::printf("screens: %s\n", screens.note.c_str());
  } else if (*screens.same) {
    std::printf("screens: the same universe and criteria\n");
  } else {
    std::printf("screens differ:\n");
    for (const std::string& difference : screens.differences) {
      std::printf("  %s\n", difference.c_str());
    }
  }
}

void PrintTable(const std::string& old_file, const ResultsFileView& old_view,
                const std::string& new_file, const ResultsFileView& new_view,
                const ScreensCompared& screens, const Comparison& c) {
  std::printf("old: %s\nnew: %s\n", Described(old_file, old_view).c_str(),
              Described(new_file, new_view).c_str());
  PrintScreens(screens);
  std::vector<bool> right;
  for (int k = 0; k < kResultsColumns; ++k) right.push_back(!IsTextColumn(k));
  const auto rows = [](const std::vector<const std::vector<std::string>*>& list) {
    std::vector<std::vector<std::string>> out;
    for (const auto* row : list) out.push_back(*row);
    return out;
  };
  std::printf("\nentered: %zu\n", c.entered.size());
  if (!c.entered.empty()) {
    std::printf("%s", FormatTable(new_view.titles, rows(c.entered), right).c_str());
  }
  std::printf("\nleft: %zu\n", c.left.size());
  if (!c.left.empty()) std::printf("%s", FormatTable(old_view.titles, rows(c.left), right).c_str());
  std::printf("\nstayed: %zu (the new value, and in brackets its change from the old)\n",
              c.stayed.size());
  if (c.stayed.empty()) return;
  std::vector<std::string> titles = {new_view.titles[kCodeColumn], new_view.titles[2]};
  std::vector<bool> stayed_right = {true, false};
  for (const int k : ChangeColumns()) {
    titles.push_back(new_view.titles[k]);
    stayed_right.push_back(true);
  }
  std::vector<std::vector<std::string>> lines;
  for (const Stayed& s : c.stayed) {
    std::vector<std::string> line = {(*s.new_row)[kCodeColumn], (*s.new_row)[2]};
    const std::vector<int> columns = ChangeColumns();
    for (size_t k = 0; k < columns.size(); ++k) {
      line.push_back((*s.new_row)[columns[k]] + " (" + Signed(s.changes[k]) + ")");
    }
    lines.push_back(std::move(line));
  }
  std::printf("%s", FormatTable(titles, lines, stayed_right).c_str());
}

// One table for other programs: a status column (entered, left, stayed), the 14 columns (from NEW,
// from OLD for a stock that left) and the change of each number column for a stock that stayed.
ResultsFileView FlatView(const ResultsFileView& new_view, const Comparison& c) {
  ResultsFileView flat;
  flat.titles = {"status"};
  flat.titles.insert(flat.titles.end(), new_view.titles.begin(), new_view.titles.end());
  const std::vector<int> columns = ChangeColumns();
  for (const int k : columns) flat.titles.push_back("Δ" + new_view.titles[k]);
  const auto add = [&](const char* status, const std::vector<std::string>& row,
                       const std::vector<std::string>* changes) {
    std::vector<std::string> line = {status};
    line.insert(line.end(), row.begin(), row.end());
    for (size_t k = 0; k < columns.size(); ++k) line.push_back(changes ? (*changes)[k] : "");
    flat.rows.push_back(std::move(line));
  };
  for (const auto* row : c.entered) add("entered", *row, nullptr);
  for (const auto* row : c.left) add("left", *row, nullptr);
  for (const Stayed& s : c.stayed) add("stayed", *s.new_row, &s.changes);
  return flat;
}

std::string ScreensJson(const ScreensCompared& screens) {
  nlohmann::ordered_json j;
  j["same"] = screens.same ? nlohmann::ordered_json(*screens.same) : nullptr;
  j["differences"] = screens.differences;
  if (!screens.same) j["note"] = screens.note;
  return j.dump();
}

std::string Json(const std::string& old_file, const ResultsFileView& old_view,
                 const std::string& new_file, const ResultsFileView& new_view,
                 const ScreensCompared& screens, const Comparison& c) {
  // Numbers keep the digits of the results files, as `show --format json` writes them.
  const auto file = [](const std::string& name, const ResultsFileView& view) {
    return "{\"file\": " + nlohmann::json(name).dump() +
           ", \"date\": " + std::to_string(view.screen_date) +
           ", \"count\": " + std::to_string(view.count) + "}";
  };
  const auto list = [](const std::vector<const std::vector<std::string>*>& rows,
                       const std::vector<std::string>& titles) {
    std::string out = "[";
    for (size_t k = 0; k < rows.size(); ++k) {
      out += (k ? ",\n    " : "\n    ") + ExportJsonObject(titles, *rows[k]);
    }
    return out + (rows.empty() ? "]" : "\n  ]");
  };
  std::string out = "{\n  \"old\": " + file(old_file, old_view) +
                    ",\n  \"new\": " + file(new_file, new_view) +
                    ",\n  \"screens\": " + ScreensJson(screens) +
                    ",\n  \"entered\": " + list(c.entered, new_view.titles) +
                    ",\n  \"left\": " + list(c.left, old_view.titles) + ",\n  \"stayed\": [";
  const std::vector<int> columns = ChangeColumns();
  for (size_t n = 0; n < c.stayed.size(); ++n) {
    const Stayed& s = c.stayed[n];
    std::string change = "{";
    for (size_t k = 0; k < columns.size(); ++k) {
      change += (k ? ", " : "") + nlohmann::json(new_view.titles[columns[k]]).dump() + ": " +
                (s.changes[k].empty() ? "null" : s.changes[k]);
    }
    change += "}";
    out += (n ? ",\n    {" : "\n    {");
    out += "\"code\": " + (*s.new_row)[kCodeColumn] +
           ", \"name\": " + nlohmann::json((*s.new_row)[2]).dump() +
           ",\n     \"old\": " + ExportJsonObject(old_view.titles, *s.old_row) +
           ",\n     \"new\": " + ExportJsonObject(new_view.titles, *s.new_row) +
           ",\n     \"change\": " + change + "}";
  }
  out += c.stayed.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

ExitStatus RunDiff(const DiffOptions& options, const GlobalOptions& global) {
  if (options.bom && options.format != OutputFormat::kCsv && options.format != OutputFormat::kTsv) {
    Error("--bom goes with --format csv or tsv");
    return kExitUsage;
  }
  auto old_read = ReadResultsAndScreen(options.old_file);
  if (!old_read.ok()) {
    Error(old_read.status().message());
    return kExitUsage;
  }
  auto new_read = ReadResultsAndScreen(options.new_file ? std::filesystem::path(*options.new_file)
                                                        : Workdir(options.workdir, global));
  if (!new_read.ok()) {
    Error(new_read.status().message());
    return kExitUsage;
  }
  const std::string old_file = old_read->file.string(), new_file = new_read->file.string();
  const ResultsFileView* old_view = &old_read->view;
  const ResultsFileView* new_view = &new_read->view;
  const ScreensCompared screens = CompareScreens(old_read->screen, new_read->screen);
  const Comparison c = Compare(*old_view, *new_view);
  switch (options.format) {
    case OutputFormat::kTable:
      PrintTable(old_file, *old_view, new_file, *new_view, screens, c);
      return kExitSuccess;
    case OutputFormat::kCsv:
    case OutputFormat::kTsv: {
      const std::string text = ExportSeparated(
          FlatView(*new_view, c), options.format == OutputFormat::kCsv ? ',' : '\t', options.bom);
      std::fwrite(text.data(), 1, text.size(), stdout);
      return kExitSuccess;
    }
    case OutputFormat::kJson: {
      const std::string text = Json(old_file, *old_view, new_file, *new_view, screens, c);
      std::fwrite(text.data(), 1, text.size(), stdout);
      return kExitSuccess;
    }
  }
  return kExitSuccess;
}

}  // namespace

void AddDiffCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "diff",
      "Compare two results files: the stocks that entered, left and stayed, with the change of "
      "each number column for those that stayed, and whether the screens recorded beside them "
      "differ");
  auto options = std::make_shared<DiffOptions>();
  command->add_option("OLD", options->old_file, "Older results file, or a directory holding one")
      ->required();
  command->add_option("NEW", options->new_file,
                      "Newer results file, or a directory holding one (default: Zarek8.TXT of "
                      "the working directory)");
  AddWorkdirOption(*command, options->workdir);
  AddFormatOption(*command, options->format);
  command->add_flag("--bom", options->bom,
                    "Start CSV or TSV with a UTF-8 byte-order mark, for spreadsheet programs");
  command->footer(
      "Stocks are matched by stock code. A code listed twice in a file pairs its first row in OLD\n"
      "with its first row in NEW, its second with its second. Changes are NEW minus OLD, exact\n"
      "in decimal. csv and tsv print one table: a status column (entered, left, stayed), the 14\n"
      "columns (of OLD for a stock that left), then Δ and the title of each changed column.");
  command->callback([options, &exit_code, &global] { exit_code = RunDiff(*options, global); });
}

}  // namespace korvane::cli
