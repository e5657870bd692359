/*
 * Turns a sample market history into the CSV files tests import: a long price file built by
 * SampleLongPriceCsv, a folder of per-code price files, and a stock list. The per-code writer
 * walks every series over the history's day list and formats prices with ShortestText. The stock
 * list takes its codes from both the history's tables and its series, so a code found only in
 * tables gets an empty name. Every row ends in CR LF, and each file goes through WriteFile, which
 * creates missing folders.
 */
#include "tests/support/sample_csv.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "base/cp932.h"
#include "samplemarket/sample_csv.h"
#include "tests/support/temp_dir.h"

namespace korvane::testing {
namespace {

// Splits the integer by division: 20240315 gives "2024-03-15" with dashes and "20240315" without.
std::string DateText(int yyyymmdd, bool dashes) {
  char text[16];
  std::snprintf(text, sizeof text, dashes ? "%04d-%02d-%02d" : "%04d%02d%02d", yyyymmdd / 10000,
                yyyymmdd / 100 % 100, yyyymmdd % 100);
  return text;
}

std::string Prices(const SeriesBar& bar) {
  return ShortestText(bar.open) + "," + ShortestText(bar.high) + "," + ShortestText(bar.low) + "," +
         ShortestText(bar.close) + "," + ShortestText(bar.volume);
}

}  // namespace

void WriteLongPriceCsv(const SampleMarketHistory& history, const std::filesystem::path& file,
                       const RowSelection& selection) {
  WriteFile(file, SampleLongPriceCsv(history, selection.first_day, selection.last_day,
                                     selection.leave_out));
}

void WritePerCodePriceCsv(const SampleMarketHistory& history, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  int n = 0;
  for (const SampleSeriesHistory& s : history.series) {
    std::string text = "Date,Open,High,Low,Close,Volume,Split\r\n";
    for (size_t d = 0; d < history.days.size(); ++d) {
      const SeriesBar& bar = s.days[d];
      // Untraded days are left out rather than written as zero rows.
      if (!bar.traded()) continue;
      text += DateText(history.days[d], false) + "," + Prices(bar) + "," +
              (bar.split == 0 ? "" : std::to_string(bar.split)) + "\r\n";
    }
    // n counts series from 1, so the 5th, 10th, 15th ... series get ".T.csv"; code 1301 as the
    // fifth series is written as "1301.T.csv".
    const std::string name = std::to_string(s.code) + (++n % 5 == 0 ? ".T.csv" : ".csv");
    WriteFile(folder / name, text);
  }
}

void WriteStockListCsv(const SampleMarketHistory& history, const std::filesystem::path& file,
                       bool cp932) {
  const char* kColumns[] = {"Tokyo",     "Osaka",  "Osaka2", "Nagoya", "OTC",
                            "Nikkei225", "JPX400", "Margin", "Loan"};
  const char* kFiles[] = {"T0Code.Tbl",  "O0Code.Tbl",  "O2Code.Tbl",  "M0Code.Tbl", "TENCode.Tbl",
                          "225Code.Tbl", "300Code.Tbl", "SHNCode.Tbl", "KARAURI.Tbl"};
  // The merged sets are looked up by table name below; operator[] on a name the history lacks
  // inserts an empty set, so that table's column reads 0 for every code.
  std::map<std::string, std::set<int>> tables;
  std::set<int> codes;
  for (const auto& [name, list] : history.tables) {
    tables[name].insert(list.begin(), list.end());
    codes.insert(list.begin(), list.end());
  }
  std::map<int, std::string> names;
  for (const SampleSeriesHistory& s : history.series) {
    std::string name = DecodeCp932(s.name);
    // Drops trailing blanks; for an all-blank name find_last_not_of gives npos, npos + 1 wraps to
    // 0 and the whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    names[s.code] = name;
    codes.insert(s.code);
  }
  std::string text = "Code,Name,Segment";
  for (const char* column : kColumns) text += std::string(",") + column;
  text += "\r\n";
  for (int code : codes) {
    std::string segment;
    // Later checks overwrite earlier ones, so a code in several section tables ends up Growth over
    // Standard over Prime; a code in none gets an empty segment.
    if (tables["T1Code.Tbl"].count(code)) segment = "Prime";
    if (tables["T2Code.Tbl"].count(code)) segment = "Standard";
    if (tables["T3Code.Tbl"].count(code)) segment = "Growth";
    // For a code that is only in tables, names[code] inserts and writes an empty name.
    text += std::to_string(code) + ",\"" + names[code] + "\"," + segment;
    for (const char* table : kFiles) text += tables[table].count(code) ? ",1" : ",0";
    text += "\r\n";
  }
  if (cp932) {
    // The CP932 form carries no byte-order mark.
    WriteFile(file, *EncodeCp932(text));
  } else {
    // The UTF-8 form starts with the three-byte byte-order mark.
    WriteFile(file, "\xEF\xBB\xBF" + text);
  }
}

}  // namespace korvane::testing
