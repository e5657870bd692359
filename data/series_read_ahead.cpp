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

SeriesReadAhead::SeriesReadAhead(const std::filesystem::path& root, std::vector<float> codes,
                                 size_t max_readers, std::chrono::microseconds slow_read)
    : root_(root),
      codes_(std::move(codes)),
      max_readers_(std::max<size_t>(1, max_readers)),
      slow_read_(slow_read) {
  if (codes_.empty() || std::thread::hardware_concurrency() < 2) return;
  slots_.resize(std::min(kAhead, codes_.size()));
  readers_.reserve(max_readers_);
  const std::lock_guard lock(mutex_);
  StartReader();
}

SeriesReadAhead::~SeriesReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // No reader starts another once stop_ is set, so the list is final here.
  for (std::thread& reader : readers_) reader.join();
}

void SeriesReadAhead::StartReader() {
  if (stop_ || readers_.size() >= max_readers_) return;
  readers_.emplace_back([this] { Read(); });
}

SeriesReadAhead::Slot* SeriesReadAhead::ClaimNow(bool& finished) {
  finished = stop_;
  if (stop_) return nullptr;
  // The run reads the stock it stands on itself.
  const size_t next = std::max(next_, taken_ + 1);
  finished = next >= codes_.size();
  if (finished) return nullptr;
  Slot& slot = slots_[next % slots_.size()];
  if (next >= taken_ + slots_.size() || slot.state == SlotState::kReading) return nullptr;
  next_ = next + 1;
  slot.index = next;
  slot.state = SlotState::kReading;
  return &slot;
}

SeriesReadAhead::Slot* SeriesReadAhead::Claim() {
  std::unique_lock lock(mutex_);
  for (;;) {
    bool finished = false;
    if (Slot* slot = ClaimNow(finished)) return slot;
    if (finished) return nullptr;
    changed_.wait(lock);
  }
}

bool SeriesReadAhead::Fill(const DataDir& dir, Slot& slot) const {
  const float code = codes_[slot.index];
  const auto start = std::chrono::steady_clock::now();
  for (const int period : {formats::kWeekly, formats::kDaily}) {
    const size_t k = PeriodSlot(period);
    try {
      slot.whole[k] = ReadWhole(dir, SeriesFilePath(period, code), slot.bytes[k]);
    } catch (...) {
      slot.whole[k] = false;  // out of memory for a path: the run reads the file itself
    }
  }
  return std::chrono::steady_clock::now() - start >= slow_read_;
}

void SeriesReadAhead::Read() {
  // A folder cache of the reader's own: a DataDir serves one thread at a time.
  const DataDir dir(root_);
  while (Slot* slot = Claim()) {
    const bool slow = Fill(dir, *slot);
    {
      const std::lock_guard lock(mutex_);
      slot->state = SlotState::kReady;
      if (slow) StartReader();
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
  // A stock no reader has taken the run reads itself: then both cores read while the readers are
  // behind, and they go on after the run's stock. A stock a reader is reading is not read twice:
  // while one reader keeps up with a warm cache, the run reads a later stock meanwhile, so that
  // both cores read; with several readers (a slow disk) it waits.
  const Slot& slot = slots_[index % slots_.size()];
  while (slot.index == index && slot.state == SlotState::kReading) {
    bool finished = false;
    Slot* later = readers_.size() == 1 ? ClaimNow(finished) : nullptr;
    if (!later) {
      changed_.wait(lock);
      continue;
    }
    lock.unlock();
    if (!run_dir_) run_dir_.emplace(root_);
    Fill(*run_dir_, *later);
    lock.lock();
    later->state = SlotState::kReady;
    changed_.notify_all();
  }
  if (slot.index != index || slot.state != SlotState::kReady) return std::nullopt;
  const size_t k = PeriodSlot(period);
  if (!slot.whole[k]) return std::nullopt;
  return std::string_view(slot.bytes[k].data(), slot.bytes[k].size());
}

}  // namespace korvane
