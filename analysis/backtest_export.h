#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "analysis/backtest.h"
#include "analysis/backtest_summary.h"
#include "screening/screening_settings.h"

namespace korvane {

// A backtest written for other programs, as `korvane-cli backtest --csv` and `--json` write it and
// the results window exports it: UTF-8 with CR LF.

// One line per hit under the header `date,code,name,close,ret_N...` (one ret_N per holding period
// of the result, in its order): the date as YYYYMMDD, the raw close as the results file writes it,
// each return a plain decimal at 15 significant digits, empty where there is none; a name holding a
// comma or a quote is quoted.
std::string BacktestHitsCsv(const BacktestResult& result);

// Receives a file's text piece by piece, in order; returns false once it takes no more, and the
// writer then stops.
using TextSink = std::function<bool(std::string_view)>;

// The same text handed to `sink` a piece at a time, the hits formed one by one, so that memory does
// not grow with the hits.
void WriteBacktestHitsCsv(const BacktestResult& result, const TextSink& sink);

// The settings (`universe`, `criteria`, `holds`, `from_bar`, `to_bar`), the `summary` of
// `summary`, the `dates` with their hits and mean returns, and the `hits` with the CSV's columns;
// returns as fractions at 15 significant digits, null where there is none. The long arrays hold
// one element a line.
std::string BacktestJson(const BacktestSummary& summary, const BacktestResult& result,
                         const ScreeningSettings& settings, const BacktestOptions& options);
void WriteBacktestJson(const BacktestSummary& summary, const BacktestResult& result,
                       const ScreeningSettings& settings, const BacktestOptions& options,
                       const TextSink& sink);

}  // namespace korvane
