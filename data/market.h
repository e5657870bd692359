#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/data_dir.h"
#include "data/series_lock.h"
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
  // The read lock of the data directory (data/series_lock.h), taken before anything was read and
  // held while this market or a copy of it lives, so that no import puts its files into place
  // while the market is read. A front end that keeps a market while idle drops it (reset) and
  // takes it again with ReopenMarket for each run.
  std::shared_ptr<const SeriesLock> reading;
  // The file of the daily reference series when it holds fewer than its 300 bars (cut short at a
  // bar, or emptied; `warnings` says so), for a front end that words its own warning; else empty.
  std::filesystem::path short_reference;
};

// The part of a market that could not be opened, for a front end that words its own message.
enum class MarketPart {
  kDriver,            // the file "driver": missing, unreadable, or naming no directory
  kDataDirectory,     // the directory "driver" names: missing or not a folder
  kReferenceSeries,   // the daily series of the reference index 1001: there but unreadable
  kCalendar,          // a calendar file: missing, unreadable or malformed
  kUnfinishedImport,  // an import into the data directory was killed before its files were all
                      // in place: old and new files mixed, until an import finishes it
  kChanged,           // ReopenMarket: an import changed the calendar since the market was opened
};

// Reads "driver" in `workdir`, takes the read lock of the data directory it names (waiting while
// an import puts its files into place: `waiting`, when given, is called once if that lasts more
// than a moment), and loads the daily calendars (learning the reference series' LastBar on the
// way); the market holds the lock. Fails with a message naming the file when
// "driver" is missing or names no existing directory, the directory holds the journal of an
// unfinished import (or a manifest marked incomplete), or a calendar file cannot be read; the
// failure's kind and path say why and which, and `failed` (when given) receives the part.
StatusOr<Market> OpenMarket(const std::filesystem::path& workdir, MarketPart* failed = nullptr,
                            const std::function<void()>& waiting = {});

// Opens `data_dir` for the working directory `workdir` as OpenMarket does with the directory its
// "driver" names, without reading "driver": tells whether a folder is a usable data directory.
StatusOr<Market> OpenMarketAt(const std::filesystem::path& workdir,
                              const std::filesystem::path& data_dir, MarketPart* failed = nullptr,
                              const std::function<void()>& waiting = {});

// Opens the data directory of `market` again, holding its read lock, for a front end that keeps a
// market open between runs: the new market, when the calendars, the dates and the reference
// series' LastBar are still those of `market`. Fails as OpenMarketAt does, or with kInterrupted
// and the part kChanged, naming the data directory, when an import has changed them since.
StatusOr<Market> ReopenMarket(const Market& market, MarketPart* failed = nullptr,
                              const std::function<void()>& waiting = {});

}  // namespace korvane
