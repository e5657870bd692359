#include "data/stock_entry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cp932.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "base/series.h"

namespace korvane {

StockEntry StockEntry::FromBytes(const char* record) {
  StockEntry entry;
  std::memcpy(&entry.code, record + formats::kStockEntryCode, sizeof entry.code);
  std::memcpy(entry.name.data(), record + formats::kStockEntryName, entry.name.size());
  return entry;
}

std::string StockEntry::ToBytes() const {
  std::string bytes(formats::kStockEntrySize, '\0');
  std::memcpy(bytes.data() + formats::kStockEntryCode, &code, sizeof code);
  std::memcpy(bytes.data() + formats::kStockEntryName, name.data(), name.size());
  return bytes;
}

std::string StockEntry::DecodedName() const {
  return DecodeCp932(std::string_view(name.data(), name.size()));
}

std::optional<IndexSlot> SlotOfCode(float code) {
  if (!std::isfinite(code)) return std::nullopt;
  const double c = code;
  const double q = std::trunc(c / 1000.0);
  double r = c - 1000.0 * q;
  float digit_source = code;
  if (r == 0.0) {
    r = 1000.0;
    digit_source = ToFloat(c - 1000.0);
  }
  // A whole code gives a whole record; any other is rounded as record numbers are.
  const int record = RoundHalfEven(r);
  if (record < 1 || record > static_cast<int>(formats::kIndexSlotsPerFile)) return std::nullopt;
  const std::string text = FormatFloat(digit_source);
  const size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos) return std::nullopt;
  return IndexSlot{text[first] - '0', record};
}

std::string IndexFileName(int digit) { return "INDEX" + std::to_string(digit); }

StatusOr<std::string_view> IndexFiles::Bytes(int digit) {
  if (digit < 0 || digit > 9) return std::string_view();
  std::optional<std::string>& file = files_[digit];
  if (!file) {
    const auto path = data_.Find(IndexFileName(digit));
    if (!path) {
      file.emplace();
    } else {
      StatusOr<std::string> bytes = ReadFileStart(*path, formats::kIndexFileBytes);
      if (!bytes.ok()) return bytes.status();
      file = std::move(bytes.value());
    }
  }
  return std::string_view(*file);
}

StockEntry IndexRecord(std::string_view index_bytes, int record) {
  if (record < 1) return StockEntry();
  const size_t offset = static_cast<size_t>(record - 1) * formats::kStockEntrySize;
  if (offset + formats::kStockEntrySize > index_bytes.size()) return StockEntry();
  return StockEntry::FromBytes(index_bytes.data() + offset);
}

StatusOr<StockEntry> LookupStockEntry(IndexFiles& index, float code) {
  if (code == 0.0f) return StockEntry();
  const std::optional<IndexSlot> slot = SlotOfCode(code);
  if (!slot) return StockEntry();
  StatusOr<std::string_view> bytes = index.Bytes(slot->digit);
  if (!bytes.ok()) return bytes.status();
  StockEntry entry = IndexRecord(*bytes, slot->record);
  if (entry.code != code) return StockEntry();
  return entry;
}

}  // namespace korvane
