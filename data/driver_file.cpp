#include "data/driver_file.h"

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/file_io.h"
#include "data/formats.h"

namespace korvane {

StatusOr<std::filesystem::path> ReadDriverFile(const std::filesystem::path& workdir) {
  const std::filesystem::path driver = workdir / formats::kDriverFile;
  auto contents = ReadWholeFile(driver);
  if (!contents.ok()) return contents.status();
  CsvReader reader(*contents);
  auto item = reader.Next();
  if (!item || item->text.empty()) {
    return Status::Error("\"" + driver.string() +
                         "\": names no data directory (its first item is empty)");
  }
  std::filesystem::path dir = DecodeCp932(item->text);
  if (dir.is_relative()) dir = workdir / dir;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    return Status::Error("data directory \"" + dir.string() + "\" named in \"" + driver.string() +
                         "\" does not exist");
  }
  return dir;
}

}  // namespace korvane
