#include "data/market.h"

#include <sys/stat.h>

#include <cstring>

#include "base/file_io.h"
#include "base/message_text.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/price_series.h"

namespace korvane {
namespace {

// Says which part of the market failed, where the caller asked, and hands the failure on.
Status Failed(MarketPart* failed, MarketPart part, const Status& status) {
  if (failed) *failed = part;
  return status;
}

// A data directory whose import was killed while its files were put into place holds old and new
// files mixed: the journal of the import is still there (or, from an import that kept none, the
// manifest says "incomplete"). Reading it would give results of neither state.
Status CheckWholeImport(const std::filesystem::path& dir) {
  const std::filesystem::path journal = dir / formats::kImportJournalFile;
  struct stat info;
  if (::lstat(journal.c_str(), &info) == 0) {
    return Status::Error(StatusKind::kInterrupted,
                         QuotePath(dir) +
                             ": an import into this folder was stopped before its files were all "
                             "in place, so it holds old and new files mixed; run the import "
                             "again (\"korvane-cli import --update\" will do) to finish it",
                         journal);
  }
  const std::filesystem::path manifest = dir / formats::kImportManifestFile;
  if (auto text = ReadFileStart(manifest, 4096); text.ok()) {
    const std::string marker = std::string("\r\n") + formats::kManifestIncomplete + "\r\n";
    if (text->find(marker) != std::string::npos) {
      return Status::Error(StatusKind::kInterrupted,
                           QuotePath(dir) +
                               ": an import into this folder was stopped while its files were "
                               "replaced, so it holds old and new files mixed; import afresh "
                               "without --update to repair it",
                           manifest);
    }
  }
  return Status();
}

// Whether `a` and `b` give the same dates for every bar.
bool SameCalendar(const Market& a, const Market& b) {
  return std::memcmp(&a.calendar, &b.calendar, sizeof(TradingCalendar)) == 0 &&
         a.date_texts == b.date_texts &&
         std::memcmp(&a.reference_last_bar, &b.reference_last_bar, sizeof(float)) == 0 &&
         a.default_screen_bar == b.default_screen_bar;
}

}  // namespace

StatusOr<Market> OpenMarket(const std::filesystem::path& workdir, MarketPart* failed,
                            const std::function<void()>& waiting) {
  StatusOr<std::filesystem::path> data_path = ReadDriverFile(workdir);
  if (!data_path.ok()) {
    // ReadDriverFile names "driver" itself, or the directory it names.
    const bool driver = data_path.status().path() == workdir / formats::kDriverFile;
    return Failed(failed, driver ? MarketPart::kDriver : MarketPart::kDataDirectory,
                  data_path.status());
  }
  return OpenMarketAt(workdir, *data_path, failed, waiting);
}

StatusOr<Market> OpenMarketAt(const std::filesystem::path& workdir,
                              const std::filesystem::path& data_dir, MarketPart* failed,
                              const std::function<void()>& waiting) {
  // Taken before the first file is read: a commit in progress ends first, and one killed left
  // its journal, which the check below finds.
  auto reading = std::make_shared<const SeriesLock>(
      SeriesLock::Take(data_dir, SeriesLock::Mode::kRead, waiting));
  if (Status whole = CheckWholeImport(data_dir); !whole.ok()) {
    return Failed(failed, MarketPart::kUnfinishedImport, whole);
  }
  DataDir data(data_dir);
  PriceSeries reference;
  std::string warning;
  if (Status loaded = LoadReferenceSeries(data, formats::kDaily, reference, &warning);
      !loaded.ok()) {
    return Failed(failed, MarketPart::kReferenceSeries, loaded);
  }
  StatusOr<CalendarLoad> load = ReadCalendars(data, formats::kDaily, reference.last_bar());
  if (!load.ok()) return Failed(failed, MarketPart::kCalendar, load.status());
  Market market{workdir,
                std::move(data),
                load->calendar,
                std::move(load->list_texts),
                reference.LastBar,
                load->selected_position + 1,
                {},
                std::move(reading),
                {}};
  if (!warning.empty()) {
    const std::string file = SeriesFilePath(formats::kDaily, formats::kReferenceCode);
    market.short_reference = market.data.Find(file).value_or(market.data.root() / file);
    market.warnings.push_back(std::move(warning));
  }
  return market;
}

StatusOr<Market> ReopenMarket(const Market& market, MarketPart* failed,
                              const std::function<void()>& waiting) {
  StatusOr<Market> reopened = OpenMarketAt(market.workdir, market.data.root(), failed, waiting);
  if (!reopened.ok() || SameCalendar(market, *reopened)) return reopened;
  const std::filesystem::path& dir = market.data.root();
  return Failed(
      failed, MarketPart::kChanged,
      Status::Error(StatusKind::kInterrupted,
                    QuotePath(dir) + ": an import has changed the market's dates since they were "
                                     "read; read them again before screening",
                    dir));
}

}  // namespace korvane
