/*
 * Builds the bytes of stock index files and code tables. Names are converted to CP932 in a fixed,
 * blank-filled field, and entries are copied into the record their code maps to across nine INDEX
 * files. Code tables are written as comma-separated text. StockNameBytes converts character by
 * character only when the whole name fails to encode or does not fit.
 */
#include "marketfiles/stock_files.h"

#include <cstring>
#include <optional>

#include "base/cp932.h"
#include "data/formats.h"

namespace korvane {
namespace {

// Length of the UTF-8 character that starts at `text[at]`; 1 for a byte that starts none.
size_t CharacterLength(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut short by the end of the text counts as a single byte.
  return at + length <= text.size() ? length : 1;
}

}  // namespace

std::array<char, formats::kStockNameSize> StockNameBytes(std::string_view utf8, bool* replaced) {
  std::array<char, formats::kStockNameSize> name = StockEntry::BlankStockName();
  if (replaced) *replaced = false;
  // Most names encode whole and fit; the others go character by character.
  if (auto whole = EncodeCp932(utf8); whole.ok() && whole->size() <= name.size()) {
    std::memcpy(name.data(), whole->data(), whole->size());
    return name;
  }
  size_t used = 0;
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = CharacterLength(utf8, at);
    auto encoded = EncodeCp932(utf8.substr(at, length));
    // A character CP932 cannot hold takes one byte, "?", in place of its encoding.
    std::string bytes = encoded.ok() ? *encoded : "?";
    if (!encoded.ok() && replaced) *replaced = true;
    // Stops before the first character that does not fit, so a two-byte character is never split.
    // Example: with 15 bytes used, a two-byte character is dropped and byte 16 stays blank.
    if (used + bytes.size() > name.size()) break;
    std::memcpy(name.data() + used, bytes.data(), bytes.size());
    used += bytes.size();
    at += length;
  }
  return name;
}

std::array<std::string, 10> EncodeIndexFiles(const std::vector<StockEntry>& entries) {
  std::array<std::string, 10> files;
  const std::string empty = StockEntry().ToBytes();
  for (int digit = 1; digit <= 9; ++digit) {
    std::string& file = files[static_cast<size_t>(digit)];
    file.reserve(formats::kIndexSlotsPerFile * formats::kStockEntrySize);
    // Every record starts blank so that any slot can be overwritten in place.
    for (size_t r = 0; r < formats::kIndexSlotsPerFile; ++r) file += empty;
  }
  for (const StockEntry& entry : entries) {
    const std::optional<IndexSlot> slot = SlotOfCode(entry.code);
    // When two entries share a slot, the later one overwrites the earlier.
    if (!slot || slot->digit < 1 || slot->digit > 9) continue;
    const std::string bytes = entry.ToBytes();
    // Records are numbered from 1, so record 1 starts at offset 0.
    std::memcpy(files[static_cast<size_t>(slot->digit)].data() +
                    static_cast<size_t>(slot->record - 1) * formats::kStockEntrySize,
                bytes.data(), bytes.size());
  }
  return files;
}

std::string CodeTableText(const std::vector<int>& codes) {
  std::string text;
  for (size_t i = 0; i < codes.size(); ++i) {
    text += std::to_string(codes[i]);
    // Every tenth code and the last end a line with CR LF.
    text += (i % 10 == 9 || i + 1 == codes.size()) ? "\r\n" : ",";
  }
  return text;
}

}  // namespace korvane
