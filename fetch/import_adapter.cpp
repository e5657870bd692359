#include "fetch/import_adapter.h"

#include <stdlib.h>

#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

#include "fetch/jquants_api.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The shortest text that reads back to the same value: the importer reads prices to the float
// nearest to the text and volumes and factors to the nearest double, so every value arrives as
// the API sent it.
template <class T>
std::string Shortest(T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A name as a quoted item of the importer's comma-separated reader, which ends an item at the next
// quote: quotes and line ends inside the name become blanks.
std::string QuotedName(std::string name) {
  for (char& c : name) {
    if (c == '"' || c == '\r' || c == '\n') c = ' ';
  }
  return "\"" + name + "\"";
}

void AppendBar(std::string& out, const FetchedBar& bar) {
  out += ApiDateText(bar.day);
  for (float price : {bar.open, bar.high, bar.low, bar.close}) out += "," + Shortest(price);
  out += "," + Shortest(bar.volume);
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "korvane-fetch-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

// The rows as one long price file, code by code, each code's days oldest first; written in pieces
// so that the text of the whole market never sits in memory at once.
bool WritePrices(const fs::path& path, const FetchedMarket& market) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk = "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n";
  for (size_t code = 0; code < market.by_code.size(); ++code) {
    for (const FetchedBar& bar : market.by_code[code]) {
      std::string line;
      AppendBar(line, bar);
      // The code goes after the date.
      const size_t comma = line.find(',');
      line.insert(comma, "," + std::to_string(code));
      line += ",";
      if (bar.adjustment_factor != 1) line += Shortest(bar.adjustment_factor);
      chunk += line + "\n";
    }
    if (chunk.size() > (size_t{1} << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string StockListText(const std::vector<ListedStock>& stocks) {
  std::string text = "Code,Name";
  for (int t = 0; t < kImportTables; ++t) text += std::string(",") + ImportTableFile(t);
  text += "\n";
  for (const ListedStock& stock : stocks) {
    text += std::to_string(stock.code) + "," + QuotedName(stock.name);
    for (bool member : stock.tables) text += member ? ",1" : ",0";
    text += "\n";
  }
  return text;
}

std::string ReferenceText(const std::vector<FetchedBar>& rows) {
  std::string text = "Date,Open,High,Low,Close,Volume\n";
  for (const FetchedBar& bar : rows) {
    AppendBar(text, bar);
    text += "\n";
  }
  return text;
}

}  // namespace

ImportOutcome ImportFetchedMarket(const FetchImportRequest& request,
                                  const ImportCallbacks& callbacks) {
  ImportOutcome outcome;
  ScratchFolder scratch;
  if (scratch.path().empty()) {
    outcome.status = Status::Error(
        "cannot make a temporary folder for the downloaded rows (set TMPDIR to a writable "
        "folder)");
    return outcome;
  }
  ImportOptions options;
  options.data_dir = request.data_dir;
  options.update = request.update;
  options.driver_workdir = request.driver_workdir;
  const fs::path prices = scratch.path() / "prices.csv";
  bool written = WritePrices(prices, *request.market);
  options.sources.push_back(prices);
  if (request.stocks) {
    options.stock_list = scratch.path() / "stocks.csv";
    written = written && WriteText(*options.stock_list, StockListText(*request.stocks));
  }
  if (request.reference) {
    options.index_file = scratch.path() / "1001.csv";
    written = written && WriteText(*options.index_file, ReferenceText(*request.reference));
  }
  if (!written) {
    outcome.status = Status::Error("cannot write the downloaded rows to the temporary folder " +
                                   scratch.path().string() + " (is the disk full?)");
    return outcome;
  }
  // The importer's messages name its input files; here those are this folder's, so they are named
  // by what they hold instead.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"\"" + prices.string() + "\"", "the downloaded prices"},
      {"\"" + (scratch.path() / "stocks.csv").string() + "\"", "the stock list of the master"},
      {"\"" + (scratch.path() / "1001.csv").string() + "\"", "the TOPIX rows"}};
  auto renamed = [names](std::string text) {
    for (const auto& [from, to] : names) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  };
  ImportCallbacks wrapped = callbacks;
  wrapped.note = [&](const std::string& text) {
    if (callbacks.note) callbacks.note(renamed(text));
  };
  wrapped.bad_row = [&](const BadRow& row) {
    if (!callbacks.bad_row) return;
    BadRow shown = row;
    shown.message = renamed(row.message);
    callbacks.bad_row(shown);
  };
  ImportOutcome result = ImportPrices(options, wrapped);
  if (!result.status.ok()) result.status = Status::Error(renamed(result.status.message()));
  return result;
}

}  // namespace korvane
