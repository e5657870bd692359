#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/data_dir.h"
#include "data/trading_calendar.h"

namespace korvane {

// What a working directory gives every screening: the data directory named by its "driver" file,
// the daily calendars with the date list, and the LastBar of the daily reference series 1001.
struct Market {
  std::filesystem::path workdir;  // holds "driver", the settings, the results and my-fund files
  DataDir data;
  TradingCalendar calendar;
  std::vector<std::string> date_texts;  // the 300 dates as the date list shows them, oldest first
  // LastBar as the calendar load left it: the last bar of the daily reference series 1001. It
  // bounds the one-year-back search, and a stock whose first file has no bar keeps it.
  float reference_last_bar = 0;
  // The daily bar selected at start-up: the last bar of the reference series; 0 when that lies
  // outside the calendar (no date selected).
  int default_screen_bar = 0;
  // Things to say about the market that do not stop it opening: the reference series shorter
  // than its 300 bars, naming the file. Each front end shows them.
  std::vector<std::string> warnings;
};

// The part of a market that could not be opened, for a front end that words its own message.
enum class MarketPart {
  kDriver,            // the file "driver": missing, unreadable, or naming no directory
  kDataDirectory,     // the directory "driver" names: missing or not a folder
  kReferenceSeries,   // the daily series of the reference index 1001: there but unreadable
  kCalendar,          // a calendar file: missing, unreadable or malformed
  kUnfinishedImport,  // an import into the data directory was killed before its files were all
                      // in place: old and new files mixed, until an import finishes it
};

// Reads "driver" in `workdir`, opens the data directory it names and loads the daily calendars
// (learning the reference series' LastBar on the way). Fails with a message naming the file when
// "driver" is missing or names no existing directory, the directory holds the journal of an
// unfinished import (or a manifest marked incomplete), or a calendar file cannot be read; the
// failure's kind and path say why and which, and `failed` (when given) receives the part.
StatusOr<Market> OpenMarket(const std::filesystem::path& workdir, MarketPart* failed = nullptr);

// Opens `data_dir` for the working directory `workdir` as OpenMarket does with the directory its
// "driver" names, without reading "driver": tells whether a folder is a usable data directory.
StatusOr<Market> OpenMarketAt(const std::filesystem::path& workdir,
                              const std::filesystem::path& data_dir, MarketPart* failed = nullptr);

}  // namespace korvane
