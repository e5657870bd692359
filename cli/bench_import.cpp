#include "cli/bench_import.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "importer/import_prices.h"
#include "samplemarket/sample_csv.h"
#include "samplemarket/sample_market.h"

namespace korvane::cli {
namespace {

// Appends `text` to `file`, created when missing.
Status Append(const std::filesystem::path& file, std::string_view text) {
  std::FILE* out = std::fopen(file.c_str(), "ab");
  if (out == nullptr) return Status::Error("cannot write " + file.string());
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) return Status::Error("cannot write " + file.string());
  return Status();
}

// The default sample market's daily prices as one long CSV `whole`, and the same without its last
// day (`before`) beside the last day alone (`day`); the size of `whole`. Written a slice of days
// at a time: the whole history is close to a gigabyte of text.
StatusOr<size_t> WriteSampleCsvs(const std::filesystem::path& whole,
                                 const std::filesystem::path& before,
                                 const std::filesystem::path& day) {
  constexpr size_t kSliceDays = 100;
  const auto history = SampleDailyHistory(SampleMarketOptions{});
  if (!history.ok()) return history.status();
  if (history->days.size() < 2) return Status::Error("the sample market has too few days");
  const size_t last = history->days.size() - 1;
  // Rows without their header line: every slice but the first.
  auto rows = [](const std::string& text) {
    return std::string_view(text).substr(text.find('\n') + 1);
  };
  size_t bytes = 0;
  for (size_t first = 0; first < last; first += kSliceDays) {
    const std::string text =
        SampleLongPriceCsv(*history, first, std::min(first + kSliceDays, last) - 1);
    const std::string_view part = first == 0 ? std::string_view(text) : rows(text);
    for (const auto& file : {whole, before}) {
      if (Status written = Append(file, part); !written.ok()) return written;
    }
    bytes += part.size();
  }
  const std::string last_day = SampleLongPriceCsv(*history, last, last);
  for (const auto& [file, part] :
       {std::pair{whole, rows(last_day)}, std::pair{day, std::string_view(last_day)}}) {
    if (Status written = Append(file, part); !written.ok()) return written;
  }
  bytes += rows(last_day).size();
  return bytes;
}

}  // namespace

// A fresh import of the sample's long CSV into an empty folder below `workdir`, and an --update
// adding its last day to an import of the days before.
ImportFigures BenchImport(const std::filesystem::path& workdir, int rounds) {
  ImportFigures figures;
  const std::filesystem::path whole = workdir / "prices.csv", before = workdir / "before.csv",
                              day = workdir / "last-day.csv", data = workdir / "imported";
  const auto bytes = WriteSampleCsvs(whole, before, day);
  if (!bytes.ok()) {
    figures.status = bytes.status();
    return figures;
  }
  figures.bytes = *bytes;
  auto import = [&](const std::filesystem::path& source, bool update) {
    ImportOptions options;
    options.sources = {source};
    options.data_dir = data;
    options.update = update;
    const double start = Now();
    const ImportOutcome outcome = ImportPrices(options, {});
    if (!outcome.status.ok()) figures.status = outcome.status;
    return Now() - start;
  };
  std::vector<double> read, fresh, update;
  for (int r = 0; r < rounds && figures.status.ok(); ++r) {
    const double start = Now();
    if (const auto text = ReadWholeFile(whole, size_t{2} << 30); !text.ok()) {
      figures.status = text.status();  // read as the import reads a source
    }
    read.push_back(Now() - start);
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    fresh.push_back(import(whole, false));
    std::filesystem::remove_all(data, ec);
    import(before, false);
    update.push_back(import(day, true));
  }
  if (!figures.status.ok()) return figures;
  figures.read = Median(read);
  figures.fresh = Median(fresh);
  figures.update = Median(update);
  return figures;
}

}  // namespace korvane::cli
