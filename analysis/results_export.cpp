#include "analysis/results_export.h"

#include <nlohmann/json.hpp>

#include "screening/result_table.h"

namespace korvane {
namespace {

std::string Field(const std::string& text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string SeparatedLine(const std::vector<std::string>& cells, char separator) {
  std::string line;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) line += separator;
    line += Field(cells[k], separator);
  }
  return line + "\r\n";
}

std::string ExportSeparated(const ResultsFileView& view, char separator, bool bom) {
  std::string out = bom ? "\xEF\xBB\xBF" : "";
  out += SeparatedLine(view.titles, separator);
  for (const std::vector<std::string>& row : view.rows) out += SeparatedLine(row, separator);
  return out;
}

std::string ExportJsonObject(const std::vector<std::string>& titles,
                             const std::vector<std::string>& row) {
  // Written here rather than through a JSON value, so that a number keeps the very digits of the
  // results file (a JSON library would print 0.00001 as 1e-05). A plain decimal number is valid
  // JSON as it stands.
  std::string out = "{";
  for (size_t k = 0; k < row.size() && k < titles.size(); ++k) {
    if (k > 0) out += ", ";
    out += nlohmann::json(titles[k]).dump() + ": ";
    if (IsTextColumn(static_cast<int>(k))) {
      out += nlohmann::json(row[k]).dump();
    } else {
      // JSON has no infinity and no NaN: such a cell is null.
      out += IsPlainDecimal(row[k]) ? row[k] : "null";
    }
  }
  return out + "}";
}

std::string ExportJson(const ResultsFileView& view) {
  std::string out = "[";
  for (size_t r = 0; r < view.rows.size(); ++r) {
    out += r == 0 ? "\n  " : ",\n  ";
    out += ExportJsonObject(view.titles, view.rows[r]);
  }
  return out + (view.rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace korvane
