#include "data/driver_file.h"

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "data/formats.h"

namespace korvane {

StatusOr<std::filesystem::path> ReadDriverFile(const std::filesystem::path& workdir) {
  const std::filesystem::path driver = workdir / formats::kDriverFile;
  auto contents = ReadWholeFile(driver, formats::kMaxDriverFileSize);
  if (!contents.ok()) return contents.status();
  CsvReader reader(*contents);
  auto item = reader.Next();
  if (!item || item->text.empty()) {
    return Status::Error(StatusKind::kBadContent,
                         QuotePath(driver) + ": names no data directory (its first item is empty)",
                         driver);
  }
  std::filesystem::path dir = DecodeCp932(item->text);
  if (dir.is_relative()) dir = workdir / dir;
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(dir, ec).type();
  if (type != std::filesystem::file_type::directory) {
    const bool missing = type == std::filesystem::file_type::not_found;
    const std::string problem = missing ? "does not exist"
                                : ec    ? "cannot be reached: " + ec.message()
                                        : "is not a folder";
    const StatusKind kind = missing ? StatusKind::kNotFound
                            : ec    ? KindOfErrno(ec.value())
                                    : StatusKind::kNotRegularFile;
    return Status::Error(
        kind, "data directory " + QuotePath(dir) + " named in " + QuotePath(driver) + " " + problem,
        dir);
  }
  return dir;
}

}  // namespace korvane
