#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "data/formats.h"

namespace korvane {

// Reads the weekly and daily series files of the stocks a run takes next on a thread of its own,
// so that the run's thread, while it computes one stock, finds the next stocks' bytes in memory
// instead of waiting on open, read and close. Only files read whole and plainly are handed over
// (opened, every byte of the record read, not all zeros); for anything else Take() says no and the
// run reads the file itself, through the one loader that words every problem. What the run sees
// is therefore the same bytes a read of its own would give, at most a few stocks earlier.
//
// The thread keeps at most kAhead stocks ahead of the one taken last. Stocks are named by their
// index in `codes`, which the run takes in increasing order; a stock the run reaches before the
// thread has finished it is read by the run, and the thread goes on after it.
class SeriesReadAhead {
 public:
  static constexpr size_t kAhead = 32;

  // Starts reading the files of `codes` below `root`. Starts no thread when the machine has a
  // single core or there is nothing to read: Take() then always says no.
  SeriesReadAhead(const std::filesystem::path& root, std::vector<float> codes);
  // Stops the thread, waiting for the read in progress.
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

  void Read();

  const std::filesystem::path root_;
  const std::vector<float> codes_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t taken_ = 0;  // the stock the run takes now; the thread keeps within kAhead of it
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace korvane
