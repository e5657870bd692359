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

Status WriteDriverFile(const std::filesystem::path& workdir,
                       const std::filesystem::path& data_dir) {
  std::string named = data_dir.string();
  if (named.empty() || named.back() != '/') named += '/';
  StatusOr<std::string> cp932 = EncodeCp932(named);
  if (!cp932.ok()) {
    return Status::Error("the data directory " + QuotePath(data_dir) +
                         " cannot be written into \"driver\": " + cp932.status().message());
  }
  // The item is read up to the next quote: a quote cannot be part of it.
  if (named.find('"') != std::string::npos) {
    return Status::Error("the data directory " + QuotePath(data_dir) +
                         " cannot be written into \"driver\": its path holds a double quote");
  }
  return WriteFileAtomically(workdir / formats::kDriverFile, "\"" + *cp932 + "\"\r\n");
}

}  // namespace korvane
