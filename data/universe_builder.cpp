#include "data/universe_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/my_fund_file.h"

namespace korvane {
namespace {

constexpr int kMyFundChoice = 13;
constexpr size_t kMyFundNameChars = 10;

std::string Quote(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// The first `count` characters of UTF-8 text.
std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// One build: the work file, the records written so far and the INDEX files read so far.
class Build {
 public:
  Build(const DataDir& data, const UniverseCallbacks& callbacks)
      : data_(data), callbacks_(callbacks), index_(data) {}
  ~Build() { Close(); }

  UniverseResult Run(const std::filesystem::path& workdir, const UniverseRequest& request);

 private:
  bool OpenWorkFile();
  bool AllSlots();
  bool MyFund(const std::filesystem::path& workdir, const std::string& text);
  bool Table(const char* table_name);

  // Appends `entry` to the work file and reports progress; false after a failure.
  bool Add(const StockEntry& entry, bool short_name);
  bool Flush();
  void Close();
  // Writes out what is buffered, closes the work file and reports the failure.
  bool Fail(int number, std::string detail);

  const DataDir& data_;
  const UniverseCallbacks& callbacks_;
  IndexFiles index_;
  UniverseResult result_;
  int fd_ = -1;
  std::string buffer_;
};

UniverseResult Build::Run(const std::filesystem::path& workdir, const UniverseRequest& request) {
  result_.file = data_.PathForWrite(formats::kUniverseFile);
  if (!OpenWorkFile()) return result_;
  const int choice = request.choice;
  bool done = false;
  if (choice < 0 || choice >= kUniverseChoices) {
    done = Fail(kUniverseErrorBadChoice, "universe choice " + std::to_string(choice) +
                                             " is not one of 0 to " +
                                             std::to_string(kUniverseChoices - 1));
  } else if (choice == 0) {
    done = AllSlots();
  } else if (choice == kMyFundChoice) {
    done = MyFund(workdir, request.my_fund_text);
  } else {
    done = Table(UniverseTableName(choice));
  }
  if (done && Flush()) Close();
  return result_;
}

bool Build::OpenWorkFile() {
  fd_ = ::open(result_.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ >= 0) return true;
  const int error = errno;
  const int number =
      (error == ENOENT || error == ENOTDIR) ? kUniverseErrorPathNotFound : kUniverseErrorFileAccess;
  const std::string detail = error == ENOENT || error == ENOTDIR
                                 ? Quote(data_.root()) + ": data directory not found"
                                 : Quote(result_.file) + ": cannot write: " + std::strerror(error);
  Fail(number, detail);
  return false;
}

bool Build::AllSlots() {
  for (int digit = 1; digit <= 9; ++digit) {
    StatusOr<std::string_view> bytes = index_.Bytes(digit);
    if (!bytes.ok()) return Fail(kUniverseErrorFileAccess, bytes.status().message());
    const int records = static_cast<int>(bytes->size() / formats::kStockEntrySize);
    for (int r = 1; r <= records; ++r) {
      const StockEntry entry = IndexRecord(*bytes, r);
      if (entry.code != 0.0f && !Add(entry, false)) return false;
    }
  }
  return true;
}

bool Build::MyFund(const std::filesystem::path& workdir, const std::string& text) {
  const std::optional<std::string> name = MyFundFileName(text);
  if (!name) {
    return Fail(kUniverseErrorFileNotFound,
                "my-fund number \"" + text + "\" is not made of the digits 0 to 9");
  }
  const std::filesystem::path path = workdir / *name;
  StatusOr<MyFundList> list = ReadMyFundFile(path);
  if (!list.ok()) return Fail(kUniverseErrorFileAccess, list.status().message());
  if (!list->found) return Fail(kUniverseErrorFileNotFound, Quote(path) + ": file not found");
  for (float code : list->codes) {
    StatusOr<StockEntry> entry = LookupStockEntry(index_, code);
    if (!entry.ok()) return Fail(kUniverseErrorFileAccess, entry.status().message());
    if (entry->code != 0.0f && !Add(*entry, true)) return false;
  }
  return true;
}

bool Build::Table(const char* table_name) {
  const std::optional<std::filesystem::path> path = data_.Find(table_name);
  if (!path) {
    return Fail(kUniverseErrorFileNotFound,
                Quote(data_.root() / table_name) + ": code table not found");
  }
  StatusOr<std::string> bytes = ReadWholeFile(*path);
  if (!bytes.ok()) return Fail(kUniverseErrorFileAccess, bytes.status().message());
  std::string_view text = *bytes;
  // Text files of the package may end with a DOS end-of-file mark; nothing after it counts.
  text = text.substr(0, text.find('\x1A'));
  CsvReader reader(text);
  while (std::optional<CsvItem> item = reader.Next()) {
    if (item->text.empty()) continue;
    const std::optional<float> code = ParseFloat(item->text);
    if (!code) {
      return Fail(kUniverseErrorNotANumber, Quote(*path) + " line " + std::to_string(item->line) +
                                                ", item " + std::to_string(item->column) + ": \"" +
                                                DecodeCp932(item->text) + "\" is not a number");
    }
    if (!(*code > 0.0f)) continue;
    StatusOr<StockEntry> entry = LookupStockEntry(index_, *code);
    if (!entry.ok()) return Fail(kUniverseErrorFileAccess, entry.status().message());
    if (entry->code != 0.0f && !Add(*entry, false)) return false;
  }
  return true;
}

bool Build::Add(const StockEntry& entry, bool short_name) {
  buffer_ += entry.ToBytes();
  ++result_.count;
  if (buffer_.size() >= 64 * 1024 && !Flush()) return false;
  if (callbacks_.progress) {
    std::string name = entry.DecodedName();
    if (short_name) name = Utf8Prefix(name, kMyFundNameChars);
    callbacks_.progress("銘柄数:" + Str(static_cast<long long>(result_.count)) + "  銘柄" +
                        Str(static_cast<double>(entry.code)) + " " + name);
  }
  return true;
}

bool Build::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = std::strerror(errno);
      // Keep whole records only: the file holds exactly the records that reached it.
      const off_t kept = ::lseek(fd_, 0, SEEK_END) / static_cast<off_t>(formats::kStockEntrySize);
      if (kept >= 0 && ::ftruncate(fd_, kept * static_cast<off_t>(formats::kStockEntrySize)) == 0) {
        result_.count = static_cast<int>(kept);
      }
      buffer_.clear();
      Fail(kUniverseErrorFileAccess, Quote(result_.file) + ": cannot write: " + error);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return true;
}

void Build::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool Build::Fail(int number, std::string detail) {
  if (!buffer_.empty()) {
    // A failed write reports its own failure; the first failure is the one the user sees.
    if (!Flush()) return false;
  }
  Close();
  result_.failed = true;
  if (callbacks_.failure) callbacks_.failure(MakeUniverseFailure(number, std::move(detail)));
  return false;
}

}  // namespace

namespace {

struct UniverseChoice {
  const char* caption;
  const char* table;
};

constexpr UniverseChoice kChoices[kUniverseChoices] = {
    {"全銘柄", ""},
    {"東証", "T0Code.Tbl"},
    {"東証プライム", "T1Code.Tbl"},
    {"東証スタンダード", "T2Code.Tbl"},
    {"大証", "O0Code.Tbl"},
    {"東証グロース", "T3Code.Tbl"},
    {"大証２部", "O2Code.Tbl"},
    {"名証", "M0Code.Tbl"},
    {"店頭銘柄", "TENCode.Tbl"},
    {"日経平均採用銘柄", "225Code.Tbl"},
    {"JPX400採用銘柄", "300Code.Tbl"},
    {"信用銘柄", "SHNCode.Tbl"},
    {"貸借銘柄", "KARAURI.Tbl"},
    {"マイファンド(1～100)", ""},
    {"表示しない", "T0Code.Tbl"},
};

}  // namespace

const char* UniverseTableName(int choice) {
  if (choice < 0 || choice >= kUniverseChoices) return "";
  return kChoices[choice].table;
}

std::string_view UniverseCaption(int choice) {
  if (choice < 0 || choice >= kUniverseChoices) return "";
  return kChoices[choice].caption;
}

UniverseFailure MakeUniverseFailure(int number, std::string detail) {
  UniverseFailure failure;
  failure.number = number;
  failure.title = "エラー番号　" + Str(static_cast<long long>(number));
  if (number == kUniverseErrorFileNotFound || number == kUniverseErrorPathNotFound) {
    failure.message = "検索対象の銘柄ファイルがありません。\n\rもう一度選択し直して下さい。";
  } else {
    failure.message = "読み込み中にエラーが発生しました。\n\rもう一度読み込みして下さい。";
  }
  failure.detail = std::move(detail);
  return failure;
}

UniverseResult BuildUniverse(const DataDir& data, const std::filesystem::path& workdir,
                             const UniverseRequest& request, const UniverseCallbacks& callbacks) {
  Build build(data, callbacks);
  return build.Run(workdir, request);
}

std::vector<StockEntry> ReadUniverseFile(const std::filesystem::path& path) {
  std::vector<StockEntry> entries;
  StatusOr<std::string> bytes = ReadWholeFile(path);
  if (!bytes.ok()) return entries;
  const size_t count = bytes->size() / formats::kStockEntrySize;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    entries.push_back(StockEntry::FromBytes(bytes->data() + i * formats::kStockEntrySize));
  }
  return entries;
}

}  // namespace korvane
