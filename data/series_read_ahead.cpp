#include "data/series_read_ahead.h"

#include <unistd.h>

#include <algorithm>

#include "data/data_dir.h"
#include "data/price_series.h"
#include "data/series_record_read.h"

namespace korvane {
namespace {

// Reads the file at `relative` into `bytes`; true only when its record was read whole and plainly
// (IsPlainWholeRecord). Anything else is left to the run's own loader.
bool ReadWhole(const DataDir& dir, const std::string& relative,
               std::array<char, formats::kPriceFileSize>& bytes) {
  if (relative.empty()) return false;
  const DataDir::Opened file = dir.OpenForReading(relative, nullptr, /*confirm_regular=*/false);
  if (file.fd < 0) return false;
  int read_error = 0;
  const size_t size = ReadSeriesRecord(file.fd, bytes.data(), bytes.size(), read_error);
  ::close(file.fd);
  return IsPlainWholeRecord(std::string_view(bytes.data(), size), bytes.size(), read_error);
}

size_t PeriodSlot(int period) { return period == formats::kWeekly ? 0 : 1; }

}  // namespace

SeriesReadAhead::SeriesReadAhead(const std::filesystem::path& root, std::vector<float> codes)
    : root_(root), codes_(std::move(codes)) {
  if (codes_.empty() || std::thread::hardware_concurrency() < 2) return;
  slots_.resize(std::min(kAhead, codes_.size()));
  thread_ = std::thread([this] { Read(); });
}

SeriesReadAhead::~SeriesReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SeriesReadAhead::Read() {
  // A folder cache of the thread's own: a DataDir serves one thread at a time.
  const DataDir dir(root_);
  for (size_t next = 0; next < codes_.size(); ++next) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      // Wait until the stock kAhead before this one has been passed, so its slot is free.
      changed_.wait(lock, [&] { return stop_ || next < taken_ + slots_.size(); });
      if (stop_) return;
      next = std::max(next, taken_ + 1);  // the run reads the stock it stands on itself
      if (next >= codes_.size()) return;
      slot = &slots_[next % slots_.size()];
      slot->index = next;
      slot->state = SlotState::kReading;
    }
    for (const int period : {formats::kWeekly, formats::kDaily}) {
      const size_t k = PeriodSlot(period);
      try {
        slot->whole[k] = ReadWhole(dir, SeriesFilePath(period, codes_[next]), slot->bytes[k]);
      } catch (...) {
        slot->whole[k] = false;  // out of memory for a path: the run reads the file itself
      }
    }
    {
      const std::lock_guard lock(mutex_);
      slot->state = SlotState::kReady;
    }
    changed_.notify_all();
  }
}

std::optional<std::string_view> SeriesReadAhead::Take(size_t index, int period, float code) {
  if (slots_.empty() || index >= codes_.size() || codes_[index] != code) return std::nullopt;
  std::unique_lock lock(mutex_);
  if (index < taken_) return std::nullopt;  // passed already: its slot may hold a later stock
  if (index > taken_) {
    taken_ = index;
    changed_.notify_all();
  }
  // A stock the thread has not finished the run reads itself rather than wait: then both cores
  // read while the thread is behind, and the thread goes on after the run's stock.
  const Slot& slot = slots_[index % slots_.size()];
  if (slot.index != index || slot.state != SlotState::kReady) return std::nullopt;
  const size_t k = PeriodSlot(period);
  if (!slot.whole[k]) return std::nullopt;
  return std::string_view(slot.bytes[k].data(), slot.bytes[k].size());
}

}  // namespace korvane
