#include "data/my_fund_file.h"

#include <cstring>
#include <system_error>

#include "base/file_io.h"

namespace korvane {

MyFundList ParseMyFundFile(std::string_view bytes) {
  MyFundList list;
  list.found = true;
  for (size_t k = 1; k <= formats::kMyFundRecords; ++k) {
    const size_t offset = formats::kMyFundRecordSize * k - 1;
    if (offset + sizeof(float) > bytes.size()) break;
    std::memcpy(&list.codes[k - 1], bytes.data() + offset, sizeof(float));
  }
  return list;
}

StatusOr<MyFundList> ReadMyFundFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
    return MyFundList();
  }
  StatusOr<std::string> bytes = ReadFileStart(path, formats::kMyFundFileBytes);
  if (!bytes.ok()) return bytes.status();
  return ParseMyFundFile(*bytes);
}

std::optional<std::string> MyFundFileName(std::string_view number_text) {
  for (char c : number_text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return formats::kMyFundPrefix + std::string(number_text);
}

}  // namespace korvane
