#include "data/market.h"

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

}  // namespace

StatusOr<Market> OpenMarket(const std::filesystem::path& workdir, MarketPart* failed) {
  StatusOr<std::filesystem::path> data_path = ReadDriverFile(workdir);
  if (!data_path.ok()) {
    // ReadDriverFile names "driver" itself, or the directory it names.
    const bool driver = data_path.status().path() == workdir / formats::kDriverFile;
    return Failed(failed, driver ? MarketPart::kDriver : MarketPart::kDataDirectory,
                  data_path.status());
  }
  return OpenMarketAt(workdir, *data_path, failed);
}

StatusOr<Market> OpenMarketAt(const std::filesystem::path& workdir,
                              const std::filesystem::path& data_dir, MarketPart* failed) {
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
                {}};
  if (!warning.empty()) market.warnings.push_back(std::move(warning));
  return market;
}

}  // namespace korvane
