#include "data/universe_builder.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/my_fund_file.h"

namespace korvane {
namespace {

constexpr int kMyFundChoice = 13;
constexpr size_t kMyFundNameChars = 10;
// The work file read back by ReadUniverseFile: far more records than any universe holds.
constexpr size_t kMaxUniverseFileSize = size_t{256} << 20;

// The first `count` characters of UTF-8 text.
std::string Utf8Prefix(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// One build: the records found so far and the INDEX files read so far.
class Build {
 public:
  Build(const DataDir& data, const UniverseCallbacks& callbacks)
      : data_(data), callbacks_(callbacks), index_(data) {}

  UniverseResult Run(const std::filesystem::path& workdir, const UniverseRequest& request);

 private:
  bool DataDirectoryExists() const;
  bool AllSlots();
  bool MyFund(const std::filesystem::path& workdir, const std::string& text);
  bool Table(const char* table_name);
  // Writes the records found to the work file in one piece.
  void Publish();

  // Adds `entry` to the universe and reports progress.
  void Add(const StockEntry& entry, bool short_name);
  // Reports the failure; returns false, so that a step can return Fail(...).
  bool Fail(int number, std::string detail, std::filesystem::path file = {});

  const DataDir& data_;
  const UniverseCallbacks& callbacks_;
  IndexFiles index_;
  UniverseResult result_;
};

UniverseResult Build::Run(const std::filesystem::path& workdir, const UniverseRequest& request) {
  result_.file = data_.PathForWrite(formats::kUniverseFile);
  if (!DataDirectoryExists()) {
    Fail(kUniverseErrorPathNotFound, QuotePath(data_.root()) + ": data directory not found",
         data_.root());
    result_.stopped = true;
    return result_;
  }
  const int choice = request.choice;
  bool listed = false;
  if (choice < 0 || choice >= kUniverseChoices) {
    listed = Fail(kUniverseErrorBadChoice, "universe choice " + std::to_string(choice) +
                                               " is not one of 0 to " +
                                               std::to_string(kUniverseChoices - 1));
  } else if (choice == 0) {
    listed = AllSlots();
  } else if (choice == kMyFundChoice) {
    listed = MyFund(workdir, request.my_fund_text);
  } else {
    listed = Table(UniverseTableName(choice));
  }
  result_.stopped = !listed;
  Publish();
  return result_;
}

bool Build::DataDirectoryExists() const {
  struct stat info;
  if (::stat(data_.root().c_str(), &info) != 0) return errno != ENOENT && errno != ENOTDIR;
  return S_ISDIR(info.st_mode);
}

bool Build::AllSlots() {
  for (int digit = 1; digit <= 9; ++digit) {
    StatusOr<std::string_view> bytes = index_.Bytes(digit);
    if (!bytes.ok()) {
      return Fail(kUniverseErrorFileAccess, bytes.status().message(), bytes.status().path());
    }
    const int records = static_cast<int>(bytes->size() / formats::kStockEntrySize);
    for (int r = 1; r <= records; ++r) {
      const StockEntry entry = IndexRecord(*bytes, r);
      if (entry.code != 0.0f) Add(entry, false);
    }
  }
  return true;
}

bool Build::MyFund(const std::filesystem::path& workdir, const std::string& text) {
  const std::optional<std::string> name = MyFundFileName(text);
  if (!name) {
    return Fail(kUniverseErrorFileNotFound,
                "my-fund number " + QuoteText(text) + " is not made of the digits 0 to 9");
  }
  const std::filesystem::path path = workdir / *name;
  StatusOr<MyFundList> list = ReadMyFundFile(path);
  if (!list.ok()) return Fail(kUniverseErrorFileAccess, list.status().message(), path);
  if (!list->found) {
    return Fail(kUniverseErrorFileNotFound, QuotePath(path) + ": file not found", path);
  }
  for (float code : list->codes) {
    StatusOr<StockEntry> entry = LookupStockEntry(index_, code);
    if (!entry.ok()) {
      return Fail(kUniverseErrorFileAccess, entry.status().message(), entry.status().path());
    }
    if (entry->code != 0.0f) Add(*entry, true);
  }
  return true;
}

bool Build::Table(const char* table_name) {
  const std::optional<std::filesystem::path> path = data_.Find(table_name);
  if (!path) {
    return Fail(kUniverseErrorFileNotFound,
                QuotePath(data_.root() / table_name) + ": code table not found",
                data_.root() / table_name);
  }
  StatusOr<std::string> bytes = ReadWholeFile(*path, formats::kMaxCodeTableSize);
  if (!bytes.ok()) return Fail(kUniverseErrorFileAccess, bytes.status().message(), *path);
  std::string_view text = *bytes;
  // Text files of the package may end with a DOS end-of-file mark; nothing after it counts.
  text = text.substr(0, text.find('\x1A'));
  CsvReader reader(text);
  while (std::optional<CsvItem> item = reader.Next()) {
    if (item->text.empty()) continue;
    const std::optional<float> code = ParseFloat(item->text);
    if (!code) {
      return Fail(kUniverseErrorNotANumber,
                  QuotePath(*path) + " line " + std::to_string(item->line) + ", item " +
                      std::to_string(item->column) + ": " + QuoteCp932(item->text) +
                      " is not a number",
                  *path);
    }
    if (!(*code > 0.0f)) continue;
    StatusOr<StockEntry> entry = LookupStockEntry(index_, *code);
    if (!entry.ok()) {
      return Fail(kUniverseErrorFileAccess, entry.status().message(), entry.status().path());
    }
    if (entry->code != 0.0f) Add(*entry, false);
  }
  return true;
}

void Build::Add(const StockEntry& entry, bool short_name) {
  result_.entries.push_back(entry);
  ++result_.count;
  if (callbacks_.progress) {
    std::string name = entry.DecodedName();
    if (short_name) name = Utf8Prefix(name, kMyFundNameChars);
    callbacks_.progress("銘柄数:" + Str(static_cast<long long>(result_.count)) + "  銘柄" +
                        Str(static_cast<double>(entry.code)) + " " + name);
  }
}

void Build::Publish() {
  std::string bytes;
  bytes.reserve(result_.entries.size() * formats::kStockEntrySize);
  for (const StockEntry& entry : result_.entries) bytes += entry.ToBytes();
  result_.file_status = WriteFileAtomically(result_.file, bytes);
  if (!result_.file_status.ok()) {
    Fail(kUniverseErrorFileAccess,
         result_.file_status.message() + "; this run screens the " + std::to_string(result_.count) +
             " stocks it listed all the same",
         result_.file);
  }
}

bool Build::Fail(int number, std::string detail, std::filesystem::path file) {
  result_.failed = true;
  if (callbacks_.failure) {
    callbacks_.failure(MakeUniverseFailure(number, std::move(detail), std::move(file)));
  }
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

UniverseFailure MakeUniverseFailure(int number, std::string detail, std::filesystem::path file) {
  UniverseFailure failure;
  failure.file = std::move(file);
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
  StatusOr<std::string> bytes = ReadWholeFile(path, kMaxUniverseFileSize);
  if (!bytes.ok()) return entries;
  const size_t count = bytes->size() / formats::kStockEntrySize;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    entries.push_back(StockEntry::FromBytes(bytes->data() + i * formats::kStockEntrySize));
  }
  return entries;
}

}  // namespace korvane
