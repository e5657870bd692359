#include "data/market.h"

#include "data/driver_file.h"
#include "data/formats.h"
#include "data/price_series.h"

namespace korvane {

StatusOr<Market> OpenMarket(const std::filesystem::path& workdir) {
  StatusOr<std::filesystem::path> data_path = ReadDriverFile(workdir);
  if (!data_path.ok()) return data_path.status();
  return OpenMarketAt(workdir, *data_path);
}

StatusOr<Market> OpenMarketAt(const std::filesystem::path& workdir,
                              const std::filesystem::path& data_dir) {
  DataDir data(data_dir);
  PriceSeries reference;
  StatusOr<CalendarLoad> load = LoadTradingCalendar(data, formats::kDaily, reference);
  if (!load.ok()) return load.status();
  return Market{workdir,           std::move(data),
                load->calendar,    std::move(load->list_texts),
                reference.LastBar, load->selected_position + 1};
}

}  // namespace korvane
