#include "settings/screen_description.h"

#include "base/cp932.h"
#include "settings/settings_file.h"

namespace korvane {

ScreenRecord DescribeScreen(const ScreeningSettings& settings, int32_t date, int bar) {
  ScreenRecord record = ScreenRecordOf(settings, date, bar);
  // Settings a run used always encode: the run refuses texts that do not.
  StatusOr<std::string> bytes = EncodeSettingsFile(settings);
  if (!bytes.ok()) return record;
  const std::string text = DecodeCp932(*bytes);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    record.settings_lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return record;
}

StatusOr<ScreeningSettings> SettingsOfScreen(const ScreenRecord& record,
                                             const std::string& file_name) {
  std::string text;
  for (const std::string& line : record.settings_lines) text += line + "\r\n";
  StatusOr<std::string> bytes = EncodeCp932(text);
  if (!bytes.ok()) return bytes.status().WithMessage(file_name + ": " + bytes.status().message());
  return DecodeSettingsFile(*bytes, file_name);
}

}  // namespace korvane
