#include "app/settings/screening_settings.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/csv_writer.h"
#include "base/file_io.h"
#include "base/number_text.h"

namespace korvane {
namespace {

std::string Indexed(const char* name, size_t index) {
  return std::string(name) + "(" + std::to_string(index) + ")";
}

// A text box's text as it goes into the file: CP932, without a double quote, which the file has no
// way to write inside a quoted item.
StatusOr<std::string> FileText(const std::string& utf8, const std::string& box) {
  if (utf8.find('"') != std::string::npos) {
    return Status::Error(box + ": a double quote (\") cannot be saved in the settings file");
  }
  StatusOr<std::string> bytes = EncodeCp932(utf8);
  if (!bytes.ok()) return Status::Error(box + ": " + bytes.status().message());
  return bytes;
}

Status CheckRange(int value, int highest, const std::string& control) {
  if (value < 0 || value > highest) {
    return Status::Error(control + ": " + std::to_string(value) + " is not one of 0 to " +
                         std::to_string(highest));
  }
  return Status();
}

// Reads the items of the file in the order they were written. After the first failure it reads
// nothing more and keeps that failure.
class ItemReader {
 public:
  ItemReader(std::string_view bytes, const std::string& file_name)
      : reader_(bytes), file_name_(file_name) {}

  const Status& status() const { return status_; }

  // The next item as a 16-bit integer from 0 to `highest`; `line` is where the item belongs.
  void Number(int& target, const std::string& control, int line, int highest) {
    const std::optional<CsvItem> item = Next(control, line);
    if (!item) return;
    const std::optional<double> value = ParseDouble(item->text);
    // A fraction rounds half to even, as any store into a 16-bit integer does.
    const double whole = value ? std::nearbyint(*value) : 0.0;
    if (!value || whole < -32768.0 || whole > 32767.0) {
      Fail(*item, "\"" + DecodeCp932(item->text) + "\" is not a number for " + control);
      return;
    }
    const int number = static_cast<int>(whole);
    if (number < 0 || number > highest) {
      Fail(*item, std::to_string(number) + " is not a value of " + control + " (0 to " +
                      std::to_string(highest) + ")");
      return;
    }
    target = number;
  }

  // The next item as text (UTF-8).
  void Text(std::string& target, const std::string& control, int line) {
    if (const std::optional<CsvItem> item = Next(control, line)) target = DecodeCp932(item->text);
  }

 private:
  std::optional<CsvItem> Next(const std::string& control, int line) {
    if (!status_.ok()) return std::nullopt;
    std::optional<CsvItem> item = reader_.Next();
    if (!item) {
      status_ = Status::Error("\"" + file_name_ + "\" ends too early: no value for " + control +
                              " (line " + std::to_string(line) + ")");
    }
    return item;
  }

  void Fail(const CsvItem& item, const std::string& problem) {
    status_ = Status::Error("\"" + file_name_ + "\" line " + std::to_string(item.line) + ", item " +
                            std::to_string(item.column) + ": " + problem);
  }

  CsvReader reader_;
  const std::string& file_name_;
  Status status_;
};

}  // namespace

StatusOr<std::string> EncodeSettingsFile(const ScreeningSettings& settings) {
  CsvLine checks;
  for (size_t n = 0; n < settings.chkKen.size(); ++n) {
    Status range = CheckRange(settings.chkKen[n], 1, Indexed("chkKen", n));
    if (!range.ok()) return range;
    checks.Integer(settings.chkKen[n]);
  }
  CsvLine params;
  for (size_t n = 0; n < settings.txtShuki.size(); ++n) {
    StatusOr<std::string> text = FileText(settings.txtShuki[n], Indexed("txtShuki", n));
    if (!text.ok()) return text.status();
    params.Text(*text);
  }
  CsvLine bands;
  for (size_t n = 0; n < settings.chkBoll.size(); ++n) {
    Status range = CheckRange(settings.chkBoll[n], 1, Indexed("chkBoll", n));
    if (!range.ok()) return range;
    bands.Integer(settings.chkBoll[n]);
  }
  for (const Status& range :
       {CheckRange(settings.optma, 1, "optma"), CheckRange(settings.optSTC, 1, "optSTC"),
        CheckRange(settings.optKubun, 14, "optKubun")}) {
    if (!range.ok()) return range;
  }
  StatusOr<std::string> my_fund = FileText(settings.txtUserShtNo, "txtUserShtNo");
  if (!my_fund.ok()) return my_fund.status();
  return checks.Finish() + params.Finish() + bands.Finish() +
         CsvLine().Integer(settings.optma).Finish() + CsvLine().Integer(settings.optSTC).Finish() +
         CsvLine().Integer(settings.optKubun).Text(*my_fund).Finish();
}

StatusOr<ScreeningSettings> DecodeSettingsFile(std::string_view bytes,
                                               const std::string& file_name) {
  ItemReader items(bytes, file_name);
  ScreeningSettings s;
  for (size_t n = 0; n < s.chkKen.size(); ++n) {
    items.Number(s.chkKen[n], Indexed("chkKen", n), 1, 1);
  }
  for (size_t n = 0; n < s.txtShuki.size(); ++n) {
    items.Text(s.txtShuki[n], Indexed("txtShuki", n), 2);
  }
  for (size_t n = 0; n < s.chkBoll.size(); ++n) {
    items.Number(s.chkBoll[n], Indexed("chkBoll", n), 3, 1);
  }
  items.Number(s.optma, "optma", 4, 1);
  items.Number(s.optSTC, "optSTC", 5, 1);
  items.Number(s.optKubun, "optKubun", 6, 14);
  items.Text(s.txtUserShtNo, "txtUserShtNo", 6);
  if (!items.status().ok()) return items.status();
  return s;
}

Status SaveSettings(const std::filesystem::path& path, const ScreeningSettings& settings) {
  StatusOr<std::string> bytes = EncodeSettingsFile(settings);
  if (!bytes.ok()) {
    return Status::Error("\"" + path.string() + "\" not saved: " + bytes.status().message());
  }
  return WriteFileAtomically(path, *bytes);
}

StatusOr<ScreeningSettings> RestoreSettings(const std::filesystem::path& path) {
  StatusOr<std::string> bytes = ReadWholeFile(path);
  if (!bytes.ok()) return bytes.status();
  return DecodeSettingsFile(*bytes, path.string());
}

}  // namespace korvane
