#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/status.h"
#include "importer/import_types.h"
#include "importer/price_text.h"

namespace korvane {

// The most memory the rows of an import take before they go to a temporary file.
inline constexpr size_t kRowStoreBytes = size_t{64} << 20;

// The rows read, by code: in memory up to a budget; beyond it the rows held so far are written,
// code by code, to a temporary file that the system removes when the store goes away (it has no
// name), and memory starts empty again. So an import of any size holds at most the budget, and
// one code's rows when they are read back.
class RowStore {
 public:
  // `folder`: where the temporary file goes (the system's temporary folder by default).
  explicit RowStore(size_t budget_bytes = kRowStoreBytes, std::filesystem::path folder = {});
  ~RowStore();
  RowStore(RowStore&& other) noexcept;
  RowStore& operator=(RowStore&&) = delete;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // Adds a row of `code` (kFirstImportCode to kLastImportCode). Fails when the temporary file
  // cannot be written.
  Status Add(int code, const PriceRow& row);

  int64_t rows() const { return rows_; }
  bool has(int code) const { return has_[static_cast<size_t>(code)]; }
  // How many times the rows went to the temporary file.
  int spills() const { return static_cast<int>(spills_.size()); }

  // Calls `visit` for each code with rows, in ascending order, with the code's rows in the order
  // they were added; `visit` may change them. Stops at the first failure, of reading or of visit.
  // The rows are handed over: the store is empty afterwards.
  Status ForEachCode(const std::function<Status(int code, std::vector<PriceRow>& rows)>& visit);

 private:
  Status Spill();

  struct Extent {
    int code = 0;
    uint64_t offset = 0;
    uint64_t rows = 0;
  };

  size_t budget_;
  std::filesystem::path folder_;
  std::vector<std::vector<PriceRow>> by_code_;
  std::vector<bool> has_;
  size_t bytes_ = 0;  // capacity of the lists in memory
  int64_t rows_ = 0;
  int fd_ = -1;
  uint64_t file_end_ = 0;
  std::vector<std::vector<Extent>> spills_;  // per spill, the codes' rows in the file
};

}  // namespace korvane
