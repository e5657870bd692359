#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "data/data_dir.h"
#include "data/formats.h"

namespace korvane {

// One 20-byte record of the INDEX files and of the universe work file: the stock code as a float (a
// whole number; 0 marks an empty slot) and the name as 16 CP932 bytes padded with blanks. Records
// are copied as they are, so the bytes written are the bytes read.
struct StockEntry {
  float code = 0.0f;
  std::array<char, formats::kStockNameSize> name = BlankStockName();

  static constexpr std::array<char, formats::kStockNameSize> BlankStockName() {
    std::array<char, formats::kStockNameSize> blanks{};
    blanks.fill(' ');
    return blanks;
  }

  // The record that starts at `record` (20 bytes are read).
  static StockEntry FromBytes(const char* record);
  // The 20 bytes of the record.
  std::string ToBytes() const;
  // The name decoded to UTF-8, blanks kept.
  std::string DecodedName() const;
};
static_assert(sizeof(StockEntry) == formats::kStockEntrySize);

// Where the INDEX files keep the slot of a code: file "INDEX" + digit, record 1 to 1000.
struct IndexSlot {
  int digit = 0;
  int record = 0;

  bool operator==(const IndexSlot&) const = default;
};

// The slot of `code`: record r = code - 1000 * trunc(code / 1000) (1000 when that is 0), in the
// file named by the first digit of the code's decimal text (of code - 1000 when r was 0). So 7203
// is record 203 of INDEX7, 7000 record 1000 of INDEX6, 7001 record 1 of INDEX7. Nothing when the
// code is not finite or the record falls outside 1..1000 (negative codes).
std::optional<IndexSlot> SlotOfCode(float code);

// "INDEX" + digit.
std::string IndexFileName(int digit);

// The INDEX files of one data directory, each read whole on first use and kept, so that a build
// reads every INDEX file at most once however many codes it looks up. Results are those of opening
// the file anew for every lookup, as long as the files do not change meanwhile. `data` must outlive
// the object.
class IndexFiles {
 public:
  explicit IndexFiles(const DataDir& data) : data_(data) {}

  // The bytes of "INDEX" + digit (digit 0 to 9), at most 1000 records; empty when the file does not
  // exist (it is not created). Fails, naming the file, when it exists but cannot be read.
  StatusOr<std::string_view> Bytes(int digit);

 private:
  const DataDir& data_;
  std::array<std::optional<std::string>, 10> files_;
};

// The entry at `record` (1-based) of INDEX file bytes; the empty entry (code 0, blank name) when
// the record does not lie wholly inside the bytes.
StockEntry IndexRecord(std::string_view index_bytes, int record);

// Looks `code` up in the INDEX files: the record of its slot when that record's code equals `code`
// exactly, otherwise the empty entry (code 0, 16 blanks), so callers test the returned code for 0.
// Code 0 is never found. Fails only when the INDEX file exists and cannot be read.
StatusOr<StockEntry> LookupStockEntry(IndexFiles& index, float code);

}  // namespace korvane
