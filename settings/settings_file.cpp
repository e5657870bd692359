#include "settings/settings_file.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/csv_writer.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "screening/criterion_texts.h"

namespace korvane {
namespace {

// The two directions of a criterion as its options read: "上抜いた/下抜いた".
std::string Directions(Criterion criterion) {
  const std::vector<std::string> words = DirectionWords(criterion);
  return words[0] + "/" + words[1];
}

// A settings file holds six short lines; anything this large is not one.
constexpr size_t kMaxSettingsFileSize = size_t{1} << 20;

// One item of the file: a number from 0 to `highest`, or a text.
struct Item {
  int line;
  std::string name;  // what the item is, as the window shows it
  int highest = -1;  // -1: a text item
  std::function<int(const ScreeningSettings&)> get_number;
  std::function<void(ScreeningSettings&, int)> set_number;
  std::function<std::string*(ScreeningSettings&)> text;
};

// Every item of the file in the order written: the one place that says which value sits where.
std::vector<Item> FileItems() {
  std::vector<Item> items;
  const auto number = [&](int line, std::string name, int highest, auto get, auto set) {
    items.push_back({line, std::move(name), highest, get, set, nullptr});
  };
  const auto text = [&](int line, std::string name, auto field) {
    items.push_back({line, std::move(name), -1, nullptr, nullptr, field});
  };
  for (int n = 0; n < kCriterionCount; ++n) {
    const auto criterion = static_cast<Criterion>(n);
    number(
        1, "the tick of " + QuoteText(CriterionCaption(criterion)), 1,
        [criterion](const ScreeningSettings& s) { return s.switches.Ticked(criterion) ? 1 : 0; },
        [criterion](ScreeningSettings& s, int v) { s.switches.Tick(criterion, v == 1); });
  }
  for (int n = 0; n < kParameterCount; ++n) {
    const auto parameter = static_cast<Parameter>(n);
    text(2, ParameterName(parameter),
         [parameter](ScreeningSettings& s) { return &s.parameters[parameter]; });
  }
  const std::string band = QuoteText(CriterionCaption(Criterion::kBandBearish));
  number(
      3, "the test " + QuoteText(TextOf(BandTest::kFellBelowOneSigma).caption) + " of " + band, 1,
      [](const ScreeningSettings& s) { return s.switches.band_fell_below_one_sigma ? 1 : 0; },
      [](ScreeningSettings& s, int v) { s.switches.band_fell_below_one_sigma = v == 1; });
  number(
      3,
      "the test " + QuoteText(TextOf(BandTest::kBetweenOneSigmaAndMiddle).caption) + " of " + band,
      1,
      [](const ScreeningSettings& s) {
        return s.switches.band_between_one_sigma_and_middle ? 1 : 0;
      },
      [](ScreeningSettings& s, int v) { s.switches.band_between_one_sigma_and_middle = v == 1; });
  number(
      4,
      "the direction (" + Directions(Criterion::kPriceCross) + ") of " +
          QuoteText(CriterionCaption(Criterion::kPriceCross)),
      1, [](const ScreeningSettings& s) { return static_cast<int>(s.switches.price_cross); },
      [](ScreeningSettings& s, int v) { s.switches.price_cross = static_cast<CrossDirection>(v); });
  number(
      5,
      "the cross (" + Directions(Criterion::kDipCheck) + ") of " +
          QuoteText(CriterionCaption(Criterion::kDipCheck)),
      1, [](const ScreeningSettings& s) { return static_cast<int>(s.switches.dip_cross); },
      [](ScreeningSettings& s, int v) { s.switches.dip_cross = static_cast<CrossDirection>(v); });
  number(
      6, "the universe choice", kUniverseChoices - 1,
      [](const ScreeningSettings& s) { return s.universe.choice; },
      [](ScreeningSettings& s, int v) { s.universe.choice = v; });
  text(6, "the my-fund number", [](ScreeningSettings& s) { return &s.universe.my_fund_text; });
  return items;
}

// A text as it goes into the file: CP932, without a double quote, which the file has no way to
// write inside a quoted item.
StatusOr<std::string> FileText(const std::string& utf8, const std::string& name) {
  if (utf8.find('"') != std::string::npos) {
    return Status::Error(StatusKind::kInvalidArgument,
                         name + ": a double quote (\") cannot be saved in the settings file");
  }
  StatusOr<std::string> bytes = EncodeCp932(utf8);
  if (!bytes.ok()) return bytes.status().WithMessage(name + ": " + bytes.status().message());
  return bytes;
}

// Reads the items of the file in the order they were written. After the first failure it reads
// nothing more and keeps that failure.
class ItemReader {
 public:
  ItemReader(std::string_view bytes, const std::string& file_name)
      : reader_(bytes), file_name_(file_name) {}

  const Status& status() const { return status_; }

  // The next item as a 16-bit integer from 0 to `item.highest`.
  void Number(const Item& item, ScreeningSettings& settings) {
    const std::optional<CsvItem> next = Next(item);
    if (!next) return;
    const std::optional<double> value = ParseDouble(next->text);
    if (!value) {
      Fail(*next, QuoteCp932(next->text) + " is not a number for " + item.name);
      return;
    }
    // A fraction rounds half to even, as any store into a 16-bit integer does.
    const double whole = std::nearbyint(*value);
    if (whole < -32768.0 || whole > 32767.0) {
      Fail(*next, QuoteCp932(next->text) + " is out of range for " + item.name + " (0 to " +
                      std::to_string(item.highest) + ")");
      return;
    }
    const int number = static_cast<int>(whole);
    if (number < 0 || number > item.highest) {
      Fail(*next, std::to_string(number) + " is not a value of " + item.name + " (0 to " +
                      std::to_string(item.highest) + ")");
      return;
    }
    item.set_number(settings, number);
  }

  // The next item as text (UTF-8).
  void Text(const Item& item, ScreeningSettings& settings) {
    if (const std::optional<CsvItem> next = Next(item)) {
      *item.text(settings) = DecodeCp932(next->text);
    }
  }

 private:
  std::optional<CsvItem> Next(const Item& item) {
    if (!status_.ok()) return std::nullopt;
    std::optional<CsvItem> next = reader_.Next();
    if (!next) {
      status_ = Status::Error(StatusKind::kBadContent,
                              QuotePath(file_name_) + " ends too early: no value for " + item.name +
                                  " (line " + std::to_string(item.line) + ")",
                              file_name_);
    }
    return next;
  }

  void Fail(const CsvItem& item, const std::string& problem) {
    status_ = Status::Error(StatusKind::kBadContent,
                            QuotePath(file_name_) + " line " + std::to_string(item.line) +
                                ", item " + std::to_string(item.column) + ": " + problem,
                            file_name_);
  }

  CsvReader reader_;
  const std::string& file_name_;
  Status status_;
};

}  // namespace

StatusOr<std::string> EncodeSettingsFile(const ScreeningSettings& settings) {
  ScreeningSettings copy = settings;  // the text accessors hand out pointers into a settings value
  std::string bytes;
  CsvLine line;
  int line_number = 1;
  for (const Item& item : FileItems()) {
    if (item.line != line_number) {
      bytes += line.Finish();
      line = CsvLine();
      line_number = item.line;
    }
    if (item.highest >= 0) {
      const int value = item.get_number(copy);
      if (value < 0 || value > item.highest) {
        return Status::Error(StatusKind::kInvalidArgument,
                             item.name + ": " + std::to_string(value) + " is not one of 0 to " +
                                 std::to_string(item.highest));
      }
      line.Integer(value);
    } else {
      StatusOr<std::string> text = FileText(*item.text(copy), item.name);
      if (!text.ok()) return text.status();
      line.Text(*text);
    }
  }
  return bytes + line.Finish();
}

StatusOr<ScreeningSettings> DecodeSettingsFile(std::string_view bytes,
                                               const std::string& file_name) {
  ItemReader reader(bytes, file_name);
  ScreeningSettings settings;
  for (const Item& item : FileItems()) {
    if (item.highest >= 0) {
      reader.Number(item, settings);
    } else {
      reader.Text(item, settings);
    }
  }
  if (!reader.status().ok()) return reader.status();
  return settings;
}

Status SaveSettings(const std::filesystem::path& path, const ScreeningSettings& settings) {
  StatusOr<std::string> bytes = EncodeSettingsFile(settings);
  if (!bytes.ok()) {
    return Status::Error(bytes.status().kind(),
                         QuotePath(path) + " not saved: " + bytes.status().message(), path);
  }
  return WriteFileAtomically(path, *bytes);
}

StatusOr<ScreeningSettings> RestoreSettings(const std::filesystem::path& path) {
  StatusOr<std::string> bytes = ReadWholeFile(path, kMaxSettingsFileSize);
  if (!bytes.ok()) return bytes.status();
  return DecodeSettingsFile(*bytes, path.string());
}

}  // namespace korvane
