#include "fetch/jquants_api.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "base/message_text.h"
#include "base/number_text.h"
#include "importer/price_csv.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// The history each plan gives, after the API's plan table: the free plan 2 years ending 12 weeks
// ago, light 5 years, standard 10, premium from 2008 (about 20 years).
constexpr JQuantsPlanInfo kPlans[] = {
    {JQuantsPlan::kFree, "free", 5, 2, 12, false, false},
    {JQuantsPlan::kLight, "light", 60, 5, 0, true, false},
    {JQuantsPlan::kStandard, "standard", 120, 10, 0, true, true},
    {JQuantsPlan::kPremium, "premium", 500, 20, 0, true, true},
};

// A field by its name in the version 2 API, or by the long name of the first version, which some
// services still send.
struct FieldName {
  const char* v2;
  const char* v1;
};
constexpr FieldName kDate{"Date", "Date"};
constexpr FieldName kCode{"Code", "Code"};
constexpr FieldName kOpen{"O", "Open"};
constexpr FieldName kHigh{"H", "High"};
constexpr FieldName kLow{"L", "Low"};
constexpr FieldName kClose{"C", "Close"};
constexpr FieldName kVolume{"Vo", "Volume"};
constexpr FieldName kTurnover{"Va", "TurnoverValue"};
constexpr FieldName kAdjustmentFactor{"AdjFactor", "AdjustmentFactor"};
constexpr FieldName kHolidayDivision{"HolDiv", "HolidayDivision"};
constexpr FieldName kCompanyName{"CoName", "CompanyName"};
constexpr FieldName kMarket{"Mkt", "MarketCode"};
constexpr FieldName kMarketName{"MktNm", "MarketCodeName"};
constexpr FieldName kMargin{"Mrgn", "MarginCode"};

std::set<std::string> Names(std::initializer_list<FieldName> fields) {
  std::set<std::string> names;
  for (const FieldName& f : fields) {
    names.insert(f.v2);
    names.insert(f.v1);
  }
  return names;
}

const ApiField* FindField(const ApiRecord& record, const FieldName& name) {
  if (const ApiField* field = record.Find(name.v2)) return field;
  return record.Find(name.v1);
}

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Reads the records of one list, each through `read`, which returns false with a problem.
class RecordReader {
 public:
  RecordReader(const std::string& what) : what_(what) {}

  // The text of a field: nothing for a missing field, null, "" or "-".
  std::optional<std::string> Text(const ApiRecord& record, const FieldName& name) {
    const ApiField* field = FindField(record, name);
    if (!field || field->kind == ApiField::Kind::kNull) return std::nullopt;
    if (field->kind == ApiField::Kind::kBool || field->kind == ApiField::Kind::kOther) {
      Problem(name, "is neither a number nor a text");
      return std::nullopt;
    }
    std::string text = Trimmed(field->text);
    if (text.empty() || text == "-") return std::nullopt;
    return text;
  }
  // A number: a JSON number or a text holding one (thousands separators allowed).
  template <class T>
  std::optional<T> Number(const ApiRecord& record, const FieldName& name) {
    auto text = Text(record, name);
    if (!text) return std::nullopt;
    std::string plain;
    for (char c : *text) {
      if (c != ',') plain += c;
    }
    std::optional<T> value;
    if constexpr (std::is_same_v<T, float>) {
      value = ParseFloat(plain);
    } else {
      value = ParseDouble(plain);
    }
    if (!value || !std::isfinite(*value)) {
      Problem(name, QuoteText(*text) + " is not a number");
      return std::nullopt;
    }
    return value;
  }
  std::optional<int> Date(const ApiRecord& record) {
    auto text = Text(record, kDate);
    if (!text) {
      Problem(kDate, "is missing");
      return std::nullopt;
    }
    auto day = ParseImportDate(*text);
    if (!day) Problem(kDate, QuoteText(*text) + " is not a date");
    return day;
  }
  std::string Required(const ApiRecord& record, const FieldName& name) {
    auto text = Text(record, name);
    if (!text) Problem(name, "is missing");
    return text.value_or("");
  }

  void Start(size_t index) { index_ = index; }
  bool failed() const { return !problem_.empty(); }
  Status Failure() const { return Status::Error(StatusKind::kBadContent, problem_); }

 private:
  void Problem(const FieldName& name, const std::string& what) {
    if (problem_.empty()) {
      problem_ =
          what_ + ": record " + std::to_string(index_ + 1) + ": the field " + name.v2 + " " + what;
    }
  }

  const std::string& what_;
  size_t index_ = 0;
  std::string problem_;
};

template <class T, class Read>
StatusOr<std::vector<T>> ReadAll(const std::vector<ApiRecord>& records, const std::string& what,
                                 Read read) {
  RecordReader reader(what);
  std::vector<T> out;
  out.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    reader.Start(i);
    T value = read(reader, records[i]);
    if (reader.failed()) return reader.Failure();
    out.push_back(std::move(value));
  }
  return out;
}

}  // namespace

const JQuantsPlanInfo& PlanInfo(JQuantsPlan plan) {
  for (const JQuantsPlanInfo& info : kPlans) {
    if (info.plan == plan) return info;
  }
  return kPlans[0];
}

std::optional<JQuantsPlan> PlanOfName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const JQuantsPlanInfo& info : kPlans) {
    if (lower == info.name) return info.plan;
  }
  return std::nullopt;
}

const std::set<std::string>& CalendarFields() {
  static const std::set<std::string> names = Names({kDate, kHolidayDivision});
  return names;
}
const std::set<std::string>& DailyBarFields() {
  static const std::set<std::string> names =
      Names({kDate, kCode, kOpen, kHigh, kLow, kClose, kVolume, kTurnover, kAdjustmentFactor});
  return names;
}
const std::set<std::string>& MasterFields() {
  static const std::set<std::string> names =
      Names({kCode, kCompanyName, kMarket, kMarketName, kMargin});
  return names;
}
const std::set<std::string>& IndexBarFields() {
  static const std::set<std::string> names = Names({kDate, kOpen, kHigh, kLow, kClose});
  return names;
}

std::string ApiDateText(int day) {
  const CivilDate date = CivilFromDays(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

StatusOr<std::vector<CalendarDay>> ReadCalendar(const std::vector<ApiRecord>& records,
                                                const std::string& what) {
  return ReadAll<CalendarDay>(records, what, [](RecordReader& reader, const ApiRecord& record) {
    CalendarDay day;
    day.day = reader.Date(record).value_or(0);
    day.holiday_division = reader.Required(record, kHolidayDivision);
    return day;
  });
}

StatusOr<std::vector<DailyBarRecord>> ReadDailyBars(const std::vector<ApiRecord>& records,
                                                    const std::string& what) {
  return ReadAll<DailyBarRecord>(records, what, [](RecordReader& reader, const ApiRecord& record) {
    DailyBarRecord bar;
    bar.day = reader.Date(record).value_or(0);
    bar.code = reader.Required(record, kCode);
    bar.open = reader.Number<float>(record, kOpen);
    bar.high = reader.Number<float>(record, kHigh);
    bar.low = reader.Number<float>(record, kLow);
    bar.close = reader.Number<float>(record, kClose);
    bar.volume = reader.Number<double>(record, kVolume);
    bar.turnover = reader.Number<double>(record, kTurnover);
    bar.adjustment_factor = reader.Number<double>(record, kAdjustmentFactor).value_or(1.0);
    return bar;
  });
}

StatusOr<std::vector<ListedIssue>> ReadListedIssues(const std::vector<ApiRecord>& records,
                                                    const std::string& what) {
  return ReadAll<ListedIssue>(records, what, [](RecordReader& reader, const ApiRecord& record) {
    ListedIssue issue;
    issue.code = reader.Required(record, kCode);
    issue.name = reader.Text(record, kCompanyName).value_or("");
    issue.market = reader.Text(record, kMarket).value_or("");
    issue.market_name = reader.Text(record, kMarketName).value_or("");
    issue.margin = reader.Text(record, kMargin).value_or("");
    return issue;
  });
}

StatusOr<std::vector<IndexBarRecord>> ReadIndexBars(const std::vector<ApiRecord>& records,
                                                    const std::string& what) {
  return ReadAll<IndexBarRecord>(records, what, [](RecordReader& reader, const ApiRecord& record) {
    IndexBarRecord bar;
    bar.day = reader.Date(record).value_or(0);
    bar.open = reader.Number<float>(record, kOpen);
    bar.high = reader.Number<float>(record, kHigh);
    bar.low = reader.Number<float>(record, kLow);
    bar.close = reader.Number<float>(record, kClose);
    return bar;
  });
}

std::optional<CoveredDates> CoveredDatesOf(std::string_view message) {
  static constexpr std::string_view kLead = "the following dates:";
  std::string lower(message);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const size_t lead = lower.find(kLead);
  if (lead == std::string::npos) return std::nullopt;
  std::string_view rest = message.substr(lead + kLead.size());
  auto skip_blanks = [&] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  // A date: the digits and separators up to the next blank, "~" or the sentence's end.
  auto date = [&]() -> std::optional<int> {
    skip_blanks();
    size_t length = 0;
    while (length < rest.size() && ((rest[length] >= '0' && rest[length] <= '9') ||
                                    rest[length] == '-' || rest[length] == '/')) {
      ++length;
    }
    const std::string_view text = rest.substr(0, length);
    rest.remove_prefix(length);
    return text.empty() ? std::nullopt : ParseImportDate(text);
  };
  CoveredDates covered;
  covered.first = date();
  skip_blanks();
  // "~", or the full-width forms "\u301C" and "\uFF5E".
  bool tilde = false;
  for (std::string_view mark : {"~", "\xE3\x80\x9C", "\xEF\xBD\x9E"}) {
    if (!tilde && rest.starts_with(mark)) {
      rest.remove_prefix(mark.size());
      tilde = true;
    }
  }
  if (!tilde) return std::nullopt;
  covered.last = date();
  if (!covered.first && !covered.last) return std::nullopt;
  return covered;
}

ApiQuery CalendarQuery(int from_day, int to_day) {
  return {kCalendarPath, {{"from", ApiDateText(from_day)}, {"to", ApiDateText(to_day)}}};
}
ApiQuery DailyBarsOfDateQuery(int day) { return {kDailyBarsPath, {{"date", ApiDateText(day)}}}; }
ApiQuery DailyBarsOfCodeQuery(const std::string& code, int from_day, int to_day) {
  return {kDailyBarsPath,
          {{"code", code}, {"from", ApiDateText(from_day)}, {"to", ApiDateText(to_day)}}};
}
ApiQuery MasterQuery(int day) { return {kMasterPath, {{"date", ApiDateText(day)}}}; }
ApiQuery TopixQuery(int from_day, int to_day) {
  return {kTopixPath, {{"from", ApiDateText(from_day)}, {"to", ApiDateText(to_day)}}};
}

}  // namespace korvane
