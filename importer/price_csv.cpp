#include "importer/price_csv.h"

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "base/cp932.h"
#include "base/message_text.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// How many dates a file written NN/NN/YYYY is read ahead for when none tells the order.
constexpr int kDatesJudged = 1000;

bool IsBlankText(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string DateText(int day) { return std::to_string(Yyyymmdd(day)); }

// Per code, the last good date of the file and the direction its dates go.
struct CodeOrder {
  int32_t last_day = 0;
  int8_t direction = 0;
};

// True for a date whose text alone may not tell the order of its numbers.
bool OrderUnclear(std::string_view text) {
  return HasYearLastDate(text) || HasTwoDigitYearDate(text);
}

// The order of day and month of a file whose dates are written NN/NN/YYYY: the first date that
// tells it, else the order under which the dates read lie closer together day after day; of
// year, month and day of a file whose dates are written NN/NN/NN the same way, where year, month
// and day wins a tie.
DateOrder JudgeDateOrder(CsvStream& stream, int date_column, std::vector<std::string_view>& items,
                         std::string first_date) {
  std::vector<std::string> dates{std::move(first_date)};
  const bool two_digit_years = HasTwoDigitYearDate(dates.front());
  while (dates.size() < static_cast<size_t>(kDatesJudged) && stream.NextRow(items)) {
    if (static_cast<size_t>(date_column) >= items.size()) continue;
    const std::string_view text = items[static_cast<size_t>(date_column)];
    if (const DateOrder order = DateOrderOf(text); order != DateOrder::kUnknown) return order;
    if (OrderUnclear(text) && text != dates.back()) dates.emplace_back(text);
  }
  if (const DateOrder order = DateOrderOf(dates.front()); order != DateOrder::kUnknown) {
    return order;
  }
  // Days apart under each order; an order under which a date is not a date cannot be.
  const std::vector<DateOrder> orders =
      two_digit_years
          ? std::vector{DateOrder::kYearFirst, DateOrder::kMonthFirst, DateOrder::kDayFirst}
          : std::vector{DateOrder::kMonthFirst, DateOrder::kDayFirst};
  DateOrder best = orders.front();
  double best_apart = std::numeric_limits<double>::infinity();
  for (const DateOrder order : orders) {
    double apart = 0;
    std::optional<int> before;
    for (const std::string& text : dates) {
      const std::optional<int> day = ParseImportDate(text, order);
      if (!day) {
        apart = std::numeric_limits<double>::infinity();
        break;
      }
      if (before) apart += std::abs(*day - *before);
      before = day;
    }
    if (apart < best_apart) {
      best = order;
      best_apart = apart;
    }
  }
  return best;
}

// Skips the header lines after a rewind.
Status SkipHeader(CsvStream& stream, int lines) {
  std::string_view item;
  bool row_end = false;
  for (int line = 0; line < lines;) {
    if (!stream.NextItem(item, row_end)) return stream.status();
    if (row_end) ++line;
  }
  return Status();
}

// Reads the rows of one file after its header.
class RowReader {
 public:
  RowReader(CsvStream& stream, const PriceFileOptions& options, const PriceFileCallbacks& callbacks,
            const PriceHeader& header, PriceFileResult& result)
      : stream_(stream),
        options_(options),
        callbacks_(callbacks),
        header_(header),
        result_(result),
        file_(QuoteText(options.name)) {
    for (const TickerColumns& t : header.tickers) {
      const int code = header.lines == 3 ? ParseImportCode(t.ticker) : 0;
      // A single ticker that is not a code takes the file's code (a file named 7203.T.csv), as
      // the one code of a file of one header line does.
      const int file_code = options.file_code != 0 ? options.file_code : header.title_code;
      ticker_codes_.push_back(code == 0 && header.tickers.size() == 1 ? file_code : code);
    }
    if (options.force_code) ticker_codes_.assign(ticker_codes_.size(), options.file_code);
  }

  // Reads the rows after the header; `first`, when given, is the first of them, read already.
  Status Run(DateOrder order, std::vector<std::string_view>* first);

 private:
  // Reads one row; a failure of the row callback stops the reading with it, a strict stop is
  // result_.stopped.
  Status Row();
  Status CodeDay(int code, const PriceColumns& columns, int32_t day);
  Status Bad(RowProblem problem, const std::string& what);
  std::string_view Item(int column) const {
    return column >= 0 && static_cast<size_t>(column) < items_.size()
               ? items_[static_cast<size_t>(column)]
               : std::string_view();
  }
  std::string Where() const { return file_ + " line " + std::to_string(line_); }
  void ReadSplit(const PriceColumns& columns, SeriesBar& bar);
  bool InOrder(int code, int32_t day);

  CsvStream& stream_;
  const PriceFileOptions& options_;
  const PriceFileCallbacks& callbacks_;
  const PriceHeader& header_;
  PriceFileResult& result_;
  const std::string file_;
  std::vector<int> ticker_codes_;
  std::vector<std::string_view> items_;
  int line_ = 0;
  DateOrder order_ = DateOrder::kUnknown;
  std::unordered_map<int, CodeOrder> order_by_code_;
  // The date text of the row before and its day, when it was a date.
  struct DateOfRow {
    int day = 0;
    int yyyymmdd = 0;
  };
  bool date_read_ = false;
  std::string last_date_text_;
  std::optional<DateOfRow> last_day_;
  std::map<std::string, int64_t> unstorable_;
  SplitWitness witness_;
};

// Reports a bad row; with --strict the reading stops (result_.stopped).
Status RowReader::Bad(RowProblem problem, const std::string& what) {
  BadRow row{problem, options_.name, line_, Where() + ": " + what};
  if (callbacks_.bad_row && !callbacks_.bad_row(row)) result_.stopped = true;
  return Status();
}

bool RowReader::InOrder(int code, int32_t day) {
  auto [it, first] = order_by_code_.try_emplace(code);
  CodeOrder& order = it->second;
  if (!first) {
    if (day == order.last_day) {
      Bad(RowProblem::kDuplicateDate,
          "a second row for code " + std::to_string(code) + " on " + DateText(day));
      return false;
    }
    const int8_t direction = day > order.last_day ? 1 : -1;
    if (order.direction == 0) {
      order.direction = direction;
    } else if (direction != order.direction) {
      Bad(RowProblem::kDateOutOfOrder,
          "the date " + DateText(day) + " of code " + std::to_string(code) +
              " is out of order: the rows " + "before it " +
              (order.direction > 0 ? "rise to " : "fall to ") + DateText(order.last_day));
      return false;
    }
  }
  order.last_day = day;
  return true;
}

void RowReader::ReadSplit(const PriceColumns& columns, SeriesBar& bar) {
  const std::string_view text = Item(columns[PriceField::kSplit]);
  if (columns[PriceField::kSplit] < 0 || IsEmptyCell(text)) return;
  const std::optional<double> value = ParseCellDouble(text);
  const std::optional<int16_t> percent =
      value ? SplitPercent(*value, header_.split_kind) : std::nullopt;
  if (percent) {
    bar.split = *percent;
    return;
  }
  const std::string what =
      "the split " + QuoteItem(text) +
      (value ? " is not a split the series files can hold (a percentage above -100 and up to "
               "32767)"
             : " is not a number");
  if (callbacks_.note) callbacks_.note(Where() + ": " + what + "; the row is kept without it");
  if (callbacks_.passed_over) callbacks_.passed_over(PassOver::kSplitDropped, Where(), 1);
}

Status RowReader::CodeDay(int code, const PriceColumns& columns, int32_t day) {
  static constexpr PriceField kPrices[] = {PriceField::kOpen, PriceField::kHigh, PriceField::kLow,
                                           PriceField::kClose};
  static constexpr const char* kPriceNames[] = {"open", "high", "low", "close"};
  const std::string_view volume_text = Item(columns[PriceField::kVolume]);
  bool no_prices = true;
  for (PriceField f : kPrices) no_prices = no_prices && IsEmptyCell(Item(columns[f]));
  if (no_prices) {
    const std::optional<double> volume = ParseCellDouble(volume_text);
    if (IsEmptyCell(volume_text) || (volume && *volume == 0)) {
      if (callbacks_.passed_over) callbacks_.passed_over(PassOver::kRowWithoutPrices, Where(), 1);
      return Status();
    }
  }
  SeriesBar bar;
  float* prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
  for (int k = 0; k < 4; ++k) {
    const std::string_view text = Item(columns[kPrices[k]]);
    const std::optional<float> value = IsEmptyCell(text) ? std::nullopt : ParseCellFloat(text);
    if (value && *value > 0) {
      *prices[k] = *value;
      continue;
    }
    const std::string what = std::string("the ") + kPriceNames[k] + " " + QuoteItem(text);
    if (!value) {
      return Bad(RowProblem::kBadNumber,
                 what + (IsEmptyCell(text) ? " is empty" : " is not a number"));
    }
    return Bad(RowProblem::kPriceNotAboveZero, what + " is not above 0");
  }
  if (bar.high < bar.low) {
    return Bad(RowProblem::kHighBelowLow, "the high " + QuoteItem(Item(columns[kPrices[1]])) +
                                              " is below the low " +
                                              QuoteItem(Item(columns[kPrices[2]])));
  }
  if (!IsEmptyCell(volume_text)) {
    const std::optional<double> volume = ParseCellDouble(volume_text);
    if (!volume)
      return Bad(RowProblem::kBadNumber,
                 "the volume " + QuoteItem(volume_text) + " is not a number");
    if (*volume < 0) {
      return Bad(RowProblem::kNegativeVolume,
                 "the volume " + QuoteItem(volume_text) + " is below 0");
    }
    bar.volume = *volume == 0 ? 0.0 : *volume;  // -0 is stored as 0
  }
  ReadSplit(columns, bar);
  if (!InOrder(code, day)) return Status();
  witness_.Add(code, day, bar.close, bar.split);
  ++result_.stored;
  if (!callbacks_.row) return Status();
  return callbacks_.row(code, PriceRow{day, options_.source, static_cast<uint32_t>(line_), bar});
}

// One row of the file: the date, then the day of each code it gives.
Status RowReader::Row() {
  bool blank = true;
  for (std::string_view text : items_) blank = blank && IsBlankText(text);
  if (blank) return Status();
  line_ = stream_.row_line();
  // A row of tickers side by side is a row of each.
  result_.rows += header_.lines == 3 ? static_cast<int64_t>(header_.tickers.size()) : 1;
  std::string_view date_text = Item(header_.date);
  std::string decoded;  // a date in Japanese, in CP932
  if (!IsUtf8(date_text)) date_text = decoded = DecodeCp932(date_text);
  // The rows of a long file come a date at a time: a date as the row before wrote it is read
  // once.
  if (!date_read_ || date_text != last_date_text_) {
    last_date_text_.assign(date_text);
    last_day_.reset();
    if (const std::optional<int> day = ParseImportDate(date_text, order_)) {
      last_day_ = DateOfRow{*day, Yyyymmdd(*day)};
    }
    date_read_ = true;
  }
  if (!last_day_) {
    return Bad(RowProblem::kBadDate,
               "the date " + QuoteItem(date_text) +
                   " is not a date written YYYYMMDD, YYYY-MM-DD, YYYY/MM/DD or DD/MM/YYYY");
  }
  const int day = last_day_->day;
  const int yyyymmdd = last_day_->yyyymmdd;
  if (yyyymmdd < kFirstImportDate || yyyymmdd > kLastImportDate) {
    return Bad(RowProblem::kDateOutOfRange,
               "the date " + QuoteItem(date_text) +
                   " lies outside 1980-01-01 to 2079-12-31, the dates the calendar files hold");
  }
  if (header_.code >= 0 && !options_.force_code) {
    const std::string_view text = Item(header_.code);
    if (IsBlankText(text)) return Bad(RowProblem::kBadNumber, "the code is empty");
    const int code = ParseImportCode(text);
    if (code == 0) {
      ++unstorable_[std::string(text)];
      return Status();
    }
    return CodeDay(code, header_.tickers.front().columns, day);
  }
  for (size_t t = 0; t < header_.tickers.size(); ++t) {
    if (ticker_codes_[t] == 0) {
      ++unstorable_[header_.tickers[t].ticker];
      continue;
    }
    Status st = CodeDay(ticker_codes_[t], header_.tickers[t].columns, day);
    if (!st.ok() || result_.stopped) return st;
  }
  return Status();
}

Status RowReader::Run(DateOrder order, std::vector<std::string_view>* first) {
  order_ = order;
  uint64_t next_progress = uint64_t{1} << 22;
  if (first) {
    items_.swap(*first);
    if (Status st = Row(); !st.ok()) return st;
  }
  while (!result_.stopped && stream_.NextRow(items_)) {
    if (callbacks_.progress && stream_.position() >= next_progress) {
      callbacks_.progress(stream_.position());
      next_progress = stream_.position() + (uint64_t{1} << 22);
    }
    if (Status st = Row(); !st.ok()) return st;
  }
  if (!stream_.status().ok()) return stream_.status();
  for (const auto& [code, count] : unstorable_) {
    if (callbacks_.passed_over) {
      callbacks_.passed_over(
          PassOver::kRowUnstorableCode,
          file_ + ": code " + QuoteItem(code) + " (" + std::to_string(count) + " rows)", count);
    }
  }
  result_.splits = witness_.Finish();
  if (callbacks_.progress) callbacks_.progress(stream_.position());
  return Status();
}

}  // namespace

std::optional<int16_t> SplitPercent(double value, SplitKind kind) {
  double percent = 0;
  switch (kind) {
    case SplitKind::kFactor:
      if (!(value > 0)) return std::nullopt;
      percent = std::round(100.0 / value - 100.0);
      break;
    case SplitKind::kPercent:
      if (value != std::trunc(value)) return std::nullopt;
      percent = value;
      break;
    case SplitKind::kRatio:
      if (!(value >= 0)) return std::nullopt;
      percent = value == 0 ? 0 : std::round(100.0 * value - 100.0);
      break;
  }
  if (!(percent > -100 && percent <= std::numeric_limits<int16_t>::max())) return std::nullopt;
  return static_cast<int16_t>(percent);
}

StatusOr<PriceFileResult> ReadPriceFile(CsvStream& stream, const PriceFileOptions& options,
                                        const PriceFileCallbacks& callbacks) {
  auto header = ReadPriceHeader(stream, options.name);
  if (!header.ok()) return header.status();
  const bool has_code = (header->code >= 0 && !options.force_code) || options.file_code != 0 ||
                        header->title_code != 0 || header->lines == 3;
  if (!has_code) {
    return Status::Error(StatusKind::kBadContent,
                         QuoteText(options.name) +
                             ": no Code column, and the file name is not a code (such as "
                             "7203.csv); name the file by its code or add a Code column",
                         options.name);
  }
  PriceFileResult result;
  result.header_lines = header->lines;
  result.tickers = header->lines == 3 ? static_cast<int>(header->tickers.size()) : 0;
  // Dates written NN/NN/YYYY: the order of day and month is read ahead, then the file again.
  std::vector<std::string_view> items;
  const bool any = stream.NextRow(items);
  if (!stream.status().ok()) return stream.status();
  const std::string_view first_date = any && static_cast<size_t>(header->date) < items.size()
                                          ? items[static_cast<size_t>(header->date)]
                                          : std::string_view();
  bool read_again = false;
  if (OrderUnclear(first_date)) {
    result.date_order = JudgeDateOrder(stream, header->date, items, std::string(first_date));
    if (!stream.status().ok()) return stream.status();
    if (Status st = stream.Rewind(); !st.ok()) return st;
    if (Status st = SkipHeader(stream, header->title_lines + header->lines); !st.ok()) {
      return st;
    }
    read_again = true;
  }
  RowReader reader(stream, options, callbacks, *header, result);
  if (Status st = reader.Run(result.date_order, any && !read_again ? &items : nullptr); !st.ok()) {
    return st;
  }
  return result;
}

StatusOr<PriceFileResult> ReadPriceBytes(std::string_view bytes, const PriceFileOptions& options,
                                         const PriceFileCallbacks& callbacks) {
  StringSource source(bytes);
  CsvStream stream(source, options.name);
  return ReadPriceFile(stream, options, callbacks);
}

}  // namespace korvane
