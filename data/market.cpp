#include "data/market.h"

#include "data/driver_file.h"
#include "data/formats.h"
#include "data/price_series.h"

namespace korvane {

StatusOr<Market> OpenMarket(const std::filesystem::path& workdir, MarketPart* failed) {
  const auto fail = [failed](MarketPart part, const Status& status) {
    if (failed) *failed = part;
    return status;
  };
  StatusOr<std::filesystem::path> data_path = ReadDriverFile(workdir);
  if (!data_path.ok()) {
    // ReadDriverFile names "driver" itself, or the directory it names.
    const bool driver = data_path.status().path() == workdir / formats::kDriverFile;
    return fail(driver ? MarketPart::kDriver : MarketPart::kDataDirectory, data_path.status());
  }
  DataDir data(*data_path);
  PriceSeries reference;
  if (Status loaded = LoadReferenceSeries(data, formats::kDaily, reference); !loaded.ok()) {
    return fail(MarketPart::kReferenceSeries, loaded);
  }
  StatusOr<CalendarLoad> load = ReadCalendars(data, formats::kDaily, reference.last_bar());
  if (!load.ok()) return fail(MarketPart::kCalendar, load.status());
  return Market{workdir,           std::move(data),
                load->calendar,    std::move(load->list_texts),
                reference.LastBar, load->selected_position + 1};
}

}  // namespace korvane
