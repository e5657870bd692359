#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "data/data_dir.h"
#include "data/formats.h"

namespace korvane {

// Reads the weekly and daily series files of the stocks a run takes next on a thread of its own,
// so that the run's thread, while it computes one stock, finds the next stocks' bytes in memory
// instead of waiting on open, read and close. Only files read whole and plainly are handed over
// (opened, every byte of the record read, not all zeros); for anything else Take() says no and the
// run reads the file itself, through the one loader that words every problem. What the run sees
// is therefore the same bytes a read of its own would give, at most a few stocks earlier.
//
// The readers keep at most kAhead stocks ahead of the one taken last. Stocks are named by their
// index in `codes`, which the run takes in increasing order; a stock the run reaches before the
// readers have finished it is read by the run, and the readers go on after it.
//
// One reader keeps ahead of the run when the files are in the page cache. From a cold disk a read
// waits on the device, and one read at a time leaves the device idle between them: a read that
// waits longer than kSlowRead starts another reader, up to kMaxReaders, so that several reads are
// in flight together.
class SeriesReadAhead {
 public:
  static constexpr size_t kAhead = 32;
  static constexpr size_t kMaxReaders = 8;
  static constexpr std::chrono::microseconds kSlowRead{500};

  // Starts reading the files of `codes` below `root`. Starts no thread when the machine has a
  // single core or there is nothing to read: Take() then always says no. `max_readers` (at least
  // 1) bounds the readers started, and a read longer than `slow_read` starts another.
  SeriesReadAhead(const std::filesystem::path& root, std::vector<float> codes,
                  size_t max_readers = kMaxReaders,
                  std::chrono::microseconds slow_read = kSlowRead);
  // Stops the readers, waiting for the reads in progress.
  ~SeriesReadAhead();
  SeriesReadAhead(const SeriesReadAhead&) = delete;
  SeriesReadAhead& operator=(const SeriesReadAhead&) = delete;

  // The bytes of the `period` file (formats::kWeekly or kDaily) of stock `index`, which must hold
  // `code`, when the thread has read them whole and plainly; nothing otherwise (also while the
  // thread is still reading that stock: the run does not wait for it). The bytes stay valid until a
  // Take() of a later stock. Taking a stock lets the thread drop every stock before it; a stock
  // before the one taken last gets nothing.
  std::optional<std::string_view> Take(size_t index, int period, float code);

 private:
  enum class SlotState { kEmpty, kReading, kReady };
  struct Slot {
    size_t index = 0;
    SlotState state = SlotState::kEmpty;
    // Per period (weekly, daily): whether the bytes are whole and plain.
    std::array<bool, 2> whole{};
    std::array<std::array<char, formats::kPriceFileSize>, 2> bytes{};
  };

  // The loop of one reader: takes the next stock no reader has taken, reads it, and so on.
  void Read();
  // Takes the stock a reader reads next, waiting while it is too far ahead of the run or its slot
  // is still being read for an earlier stock; nothing when the readers should stop.
  Slot* Claim();
  // The same without waiting, with mutex_ held: nothing when no stock can be taken now, and then
  // `finished` says whether none ever will.
  Slot* ClaimNow(bool& finished);
  // Reads the files of the stock `slot` was claimed for into it; true when that took longer than
  // slow_read_.
  bool Fill(const DataDir& dir, Slot& slot) const;
  // Starts one more reader when the limit allows. Called with mutex_ held.
  void StartReader();

  const std::filesystem::path root_;
  const std::vector<float> codes_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t max_readers_;
  const std::chrono::microseconds slow_read_;
  size_t taken_ = 0;  // the stock the run takes now; the readers keep within kAhead of it
  size_t next_ = 0;   // the first stock no reader has taken
  bool stop_ = false;
  std::vector<std::thread> readers_;
  std::optional<DataDir> run_dir_;  // the folder cache of the run's own reads in Take()
};

}  // namespace korvane
