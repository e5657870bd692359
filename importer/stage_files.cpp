#include "importer/stage_files.h"

#include <algorithm>

#include "base/message_text.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"
#include "marketfiles/series_bars.h"
#include "marketfiles/stock_files.h"

namespace korvane {
namespace {

constexpr int kPeriods[] = {formats::kDaily, formats::kWeekly, formats::kMonthly};

}  // namespace

std::string SeriesFileOf(int code, int period) {
  return SeriesFilePath(period, static_cast<float>(code));
}

std::array<StagedFile, 3> SeriesFiles(int code, const CodeBars& bars) {
  std::array<StagedFile, 3> files;
  for (size_t p = 0; p < 3; ++p) {
    files[p] = {SeriesFileOf(code, kPeriods[p]), EncodeSeriesFile(bars[p])};
  }
  return files;
}

std::vector<StagedFile> CalendarFiles(const ImportPlan& plan) {
  const std::pair<const char*, bool> names[] = {{formats::kDailyCalendar, false},
                                                {formats::kWeekDatesFile, true},
                                                {formats::kMonthlyCalendar, false}};
  std::vector<StagedFile> files;
  for (size_t p = 0; p < 3; ++p) {
    std::vector<int> dates;
    for (int day : plan.calendars[p].dates) dates.push_back(Yyyymmdd(day));
    files.push_back({names[p].first, CalendarText(dates, names[p].second)});
  }
  return files;
}

std::vector<StagedFile> StockMasterFiles(
    const std::vector<int>& codes, const std::vector<ListedStock>* listed,
    const std::map<int, std::array<char, formats::kStockNameSize>>& earlier_names,
    const std::string& list_name, const std::function<void(const std::string&)>& note) {
  std::map<int, std::array<char, formats::kStockNameSize>> names = earlier_names;
  if (listed) {
    for (const ListedStock& stock : *listed) {
      if (stock.name.empty() || !std::binary_search(codes.begin(), codes.end(), stock.code)) {
        continue;
      }
      bool replaced = false;
      names[stock.code] = StockNameBytes(stock.name, &replaced);
      if (replaced && note) {
        note(QuoteText(list_name) + " line " + std::to_string(stock.line) + ": the name " +
             QuoteText(stock.name) + " holds characters Shift-JIS cannot, written as \"?\"");
      }
    }
  }
  std::vector<StockEntry> entries;
  for (int code : codes) {
    StockEntry entry;
    entry.code = static_cast<float>(code);
    auto it = names.find(code);
    entry.name = it != names.end() ? it->second : StockNameBytes(std::to_string(code));
    entries.push_back(entry);
  }
  const std::array<std::string, 10> bytes = EncodeIndexFiles(entries);
  std::vector<StagedFile> files;
  for (int digit = 1; digit <= 9; ++digit) {
    files.push_back({IndexFileName(digit), bytes[static_cast<size_t>(digit)]});
  }
  return files;
}

std::vector<StagedFile> CodeTableFiles(const std::vector<ListedStock>& listed) {
  std::vector<StagedFile> files;
  for (int t = 0; t < kImportTables; ++t) {
    std::vector<int> codes;
    for (const ListedStock& stock : listed) {
      if (stock.tables[static_cast<size_t>(t)]) codes.push_back(stock.code);
    }
    std::sort(codes.begin(), codes.end());
    files.push_back({ImportTableFile(t), CodeTableText(codes)});
  }
  return files;
}

std::string ManifestText(const ManifestFacts& facts, bool incomplete) {
  std::string text(kManifestTitle);
  text +=
      " Written by \"korvane-cli import\"; an import may write over this folder, and "
      "--update adds the days after the last one.\r\n";
  if (incomplete) text += std::string(kManifestIncomplete) + "\r\n";
  text += "first-date " + std::to_string(facts.first_date) + "\r\n";
  text += "last-date " + std::to_string(facts.last_date) + "\r\n";
  text += std::string("reference-index ") +
          (facts.equal_weighted_index ? "equal-weighted" : "given") + "\r\n";
  text += "codes " + std::to_string(facts.codes) + "\r\n";
  text += std::string("stock-list ") + (facts.stock_list ? "yes" : "no") + "\r\n";
  for (const std::string& file : facts.files)
    text += std::string(kManifestFile) + " " + file + "\r\n";
  return text;
}

}  // namespace korvane
