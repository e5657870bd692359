#include "screening/result_columns.h"

#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "screening/fixed_periods.h"

namespace korvane {

void ComputeResultSeries(const PriceSeries& daily, int b, float volume_period,
                         ResultSeries& series) {
  const Series& close = daily.AdjClose;
  const BarRange bar = {b, b};
  ComputeRsi(daily, kTovinRsiFirstBar, kTovinRsiPeriod, series.rsi, close, bar);
  ComputeRci(daily, kTovinRciFirstBar, series.rci, kTovinRciPeriod, close, bar);
  ComputeTovinLine(series.rsi, series.rci, b, series.tovin, bar);
  // The direction columns read the averages at b - 2 to b.
  ComputeMovingAverages(kShortAveragePeriod, series.short_average, kLongAveragePeriod,
                        series.long_average, close, {b - 2, b});
  ComputeVolumeRatio(daily, volume_period, series.volume_ratio, bar);
  ComputeMaDeviation(daily, kLongAveragePeriod, close, series.long_average, series.deviation, bar);
}

ResultRow MakeResultRow(const StockEntry& entry, const PriceSeries& s, int b, float trading_index,
                        const ResultSeries& series) {
  ResultRow row;
  row.code = RoundHalfEven(entry.code);
  row.name = TrimmedName(std::string_view(entry.name.data(), entry.name.size()));
  row.close = s.Close[b];
  row.change = ToFloat(static_cast<double>(s.AdjClose[b]) - s.AdjClose[b - 1]);
  row.change_symbol = ChangeSymbol(row.change);
  row.percent_change = PercentChangeColumn(row.change, s.Close[b - 1]);
  row.volume = RoundOneDecimalExact(s.Volume[b]);
  row.trading_index = TradingIndexColumn(trading_index);
  row.deviation = RoundDownOneDecimal(series.deviation[b]);
  row.ma5_symbol = DirectionSymbol(series.short_average, b);
  row.ma25_symbol = DirectionSymbol(series.long_average, b);
  row.volume_ratio = RoundDownOneDecimal(series.volume_ratio[b]);
  row.tovin = RoundOneDecimalExact(series.tovin[b]);
  return row;
}

}  // namespace korvane
