#include "importer/price_header.h"

#include <algorithm>
#include <optional>

#include "base/cp932.h"
#include "base/message_text.h"
#include "importer/price_text.h"

namespace korvane {
namespace {

// How many of the names found a refusal lists.
constexpr size_t kNamesShown = 6;
// The start of a title line kept for its code ("7203 東証プライム …").
constexpr size_t kTitleCodeBytes = 16;

// What a column name names.
enum class Name { kOther, kBlank, kDate, kCode, kField, kSplit, kPriceLine, kTickerLine };

struct NameMeaning {
  Name name = Name::kOther;
  PriceField field = PriceField::kOpen;
  SplitKind split = SplitKind::kRatio;
};

NameMeaning MeaningOf(std::string_view item) {
  const std::string key = ColumnKey(IsUtf8(item) ? std::string(item) : DecodeCp932(item));
  NameMeaning m;
  auto field = [&m](PriceField f) {
    m.name = Name::kField;
    m.field = f;
    return m;
  };
  // Besides the plain names: the exchange data API's short names (O, H, L, C, Vo, AdjFactor),
  // a quote site's ASCII files (<DATE>, <VOL>, <TICKER>: the brackets are dropped with the
  // blanks), and the volume columns of Japanese brokers' exports.
  if (key.empty()) {
    m.name = Name::kBlank;
  } else if (key == "date" || key == "日付" || key == "日付け" || key == "年月日" ||
             key == "<date>" || key == "<dtyyyymmdd>") {
    m.name = Name::kDate;
  } else if (key == "code" || key == "コード" || key == "銘柄コード" || key == "symbol") {
    m.name = Name::kCode;
  } else if (key == "open" || key == "始値" || key == "o" || key == "<open>") {
    return field(PriceField::kOpen);
  } else if (key == "high" || key == "高値" || key == "h" || key == "<high>") {
    return field(PriceField::kHigh);
  } else if (key == "low" || key == "安値" || key == "l" || key == "<low>") {
    return field(PriceField::kLow);
  } else if (key == "close" || key == "終値" || key == "c" || key == "<close>") {
    return field(PriceField::kClose);
  } else if (key == "volume" || key == "出来高" || key == "vol." || key == "vol" || key == "vo" ||
             key == "<vol>" || key == "出来高(株)" || key == "出来高（株）" || key == "売買高" ||
             key == "売買高(株)" || key == "売買高（株）") {
    return field(PriceField::kVolume);
  } else if (key == "adjustmentfactor" || key == "adjfactor" || key == "split" ||
             key == "stocksplits") {
    m.name = Name::kSplit;
    m.field = PriceField::kSplit;
    m.split = key == "split"         ? SplitKind::kPercent
              : key == "stocksplits" ? SplitKind::kRatio
                                     : SplitKind::kFactor;
  } else if (key == "price") {
    m.name = Name::kPriceLine;  // the close in a one-line header; the field line in three
  } else if (key == "ticker" || key == "<ticker>") {
    m.name = Name::kTickerLine;  // the code in a one-line header; the ticker line in three
  }
  return m;
}

// The names of a header as a refusal shows them: the first few, and how many more.
class FoundNames {
 public:
  void Add(std::string_view item) {
    if (shown_.size() < kNamesShown) {
      shown_.push_back(QuoteItem(item));
    } else {
      ++more_;
    }
  }
  std::string Text() const {
    std::string text;
    for (const std::string& name : shown_) text += (text.empty() ? "" : ", ") + name;
    if (more_ > 0) text += " and " + std::to_string(more_) + " more";
    return text.empty() ? "nothing" : text;
  }

 private:
  std::vector<std::string> shown_;
  int64_t more_ = 0;
};

// A header the reader cannot use.
Status HeaderError(const std::string& file, std::string message) {
  return Status::Error(StatusKind::kBadContent, std::move(message), file);
}

std::string Where(const std::string& file, int line) {
  return QuoteText(file) + " line " + std::to_string(line);
}

// A column taken by a name: the first column wins when a name is given twice.
void Take(int& column, int at) {
  if (column < 0) column = at;
}

// One header line: the fields and the split column.
struct OneLine {
  PriceHeader header;
  int price_column = -1;  // "Price", the close when there is no Close
  Name first = Name::kOther;
  int known = 0;           // items that name something
  std::string first_item;  // the start of the first item: a title's code
  bool two_splits = false;
  FoundNames found;
};

void ReadOneLineItem(OneLine& line, std::string_view item, int at) {
  line.found.Add(item);
  const NameMeaning m = MeaningOf(item);
  if (at == 0) {
    line.first = m.name;
    line.first_item = std::string(item.substr(0, kTitleCodeBytes));
  }
  if (m.name != Name::kOther && m.name != Name::kBlank) ++line.known;
  PriceColumns& columns = line.header.tickers.front().columns;
  switch (m.name) {
    case Name::kDate:
      Take(line.header.date, at);
      break;
    case Name::kCode:
      Take(line.header.code, at);
      break;
    case Name::kField:
      Take(columns.at[static_cast<size_t>(m.field)], at);
      break;
    case Name::kSplit:
      if (columns[PriceField::kSplit] >= 0) line.two_splits = true;
      Take(columns.at[static_cast<size_t>(PriceField::kSplit)], at);
      if (!line.two_splits) line.header.split_kind = m.split;
      break;
    case Name::kPriceLine:
      Take(line.price_column, at);
      break;
    case Name::kTickerLine:
      Take(line.header.code, at);
      break;
    default:
      break;
  }
}

// The columns a one-line header misses among those needed, as "Date, Close".
std::string Missing(const PriceHeader& header, const PriceColumns& columns) {
  std::string missing;
  auto need = [&missing](int column, const char* name) {
    if (column < 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  need(header.date, "Date");
  need(columns[PriceField::kOpen], "Open");
  need(columns[PriceField::kHigh], "High");
  need(columns[PriceField::kLow], "Low");
  need(columns[PriceField::kClose], "Close");
  need(columns[PriceField::kVolume], "Volume");
  return missing;
}

void SetNeeded(PriceHeader& header) {
  header.needed = std::max(header.date, header.code) + 1;
  for (const TickerColumns& t : header.tickers) {
    for (int c : t.columns.at) header.needed = std::max(header.needed, c + 1);
  }
}

// Reads the items of one line; `item` is called with each and its column.
template <class Visit>
Status ReadLine(CsvStream& stream, const std::string& file, const char* what, Visit visit) {
  std::string_view item;
  bool row_end = false;
  int at = 0;
  while (stream.NextItem(item, row_end)) {
    visit(item, at++);
    if (row_end) return Status();
  }
  if (!stream.status().ok()) return stream.status();
  return HeaderError(file, QuoteText(file) + ": the file ends " + what);
}

// The three-line header: the field of each column from the "Price" line, the ticker of each
// column from the "Ticker" line (the two in either order), then the "Date" line.
StatusOr<PriceHeader> ReadThreeLines(
    CsvStream& stream, const std::string& file, const OneLine& first_line, bool price_first,
    const std::vector<std::pair<int, NameMeaning>>& first_fields,
    const std::vector<std::pair<int, std::string>>& first_tickers) {
  std::vector<std::pair<int, NameMeaning>> fields = first_fields;  // column, meaning
  // Runs of tickers by their first column; a line of tickers read second names single columns.
  std::vector<std::pair<int, std::string>> tickers =
      price_first ? std::vector<std::pair<int, std::string>>() : first_tickers;
  Name second = Name::kOther;  // as older versions write it, the first cell may be empty
  FoundNames found;
  const Status read =
      ReadLine(stream, file, "inside its header", [&](std::string_view item, int at) {
        if (at == 0) {
          second = MeaningOf(item).name;
          return;
        }
        if (price_first) {
          // Keep the tickers of the columns whose field is read.
          auto it = std::lower_bound(fields.begin(), fields.end(), at,
                                     [](const auto& f, int column) { return f.first < column; });
          if (it != fields.end() && it->first == at) tickers.emplace_back(at, std::string(item));
        } else {
          found.Add(item);
          const NameMeaning m = MeaningOf(item);
          if (m.name == Name::kField || m.name == Name::kSplit) fields.emplace_back(at, m);
        }
      });
  if (!read.ok()) return read;
  const int second_line = stream.row_line();
  if (second != (price_first ? Name::kTickerLine : Name::kPriceLine) && second != Name::kBlank) {
    return HeaderError(file, Where(file, second_line) + ": a header whose first line starts with " +
                                 (price_first ? "\"Price\"" : "\"Ticker\"") +
                                 " needs a second line starting with " +
                                 (price_first ? "\"Ticker\"" : "\"Price\"") +
                                 " and a third starting with \"Date\"");
  }
  Name third = Name::kOther;
  const Status date_line =
      ReadLine(stream, file, "inside its header", [&](std::string_view item, int at) {
        if (at == 0) third = MeaningOf(item).name;
      });
  if (!date_line.ok()) return date_line;
  if (third != Name::kDate) {
    return HeaderError(file,
                       Where(file, stream.row_line()) +
                           ": the third line of a header of tickers must start with \"Date\"");
  }

  PriceHeader header;
  header.lines = 3;
  header.date = 0;
  // Each field column goes to its ticker, the tickers in the order first named.
  size_t run = 0;
  std::sort(tickers.begin(), tickers.end());
  for (const auto& [column, meaning] : fields) {
    while (run + 1 < tickers.size() && tickers[run + 1].first <= column) ++run;
    // Tickers read after the fields name single columns; tickers read first name runs.
    if (tickers.empty() || tickers[run].first > column ||
        (price_first && tickers[run].first != column)) {
      continue;
    }
    const std::string& ticker = tickers[run].second;
    auto it = std::find_if(header.tickers.begin(), header.tickers.end(),
                           [&](const TickerColumns& t) { return t.ticker == ticker; });
    if (it == header.tickers.end()) it = header.tickers.insert(header.tickers.end(), {ticker, {}});
    Take(it->columns.at[static_cast<size_t>(meaning.field)], column);
    if (meaning.name == Name::kSplit) header.split_kind = meaning.split;
  }
  for (const TickerColumns& t : header.tickers) {
    const std::string missing = Missing(header, t.columns);
    if (!missing.empty()) {
      return HeaderError(file, Where(file, 1) + ": no column " + missing + " for the ticker " +
                                   QuoteItem(t.ticker) + " in the header of tickers");
    }
  }
  if (header.tickers.empty()) {
    return HeaderError(file, Where(file, 1) + ": the header of tickers names no ticker with the " +
                                 "columns Open, High, Low, Close and Volume (found: " +
                                 (price_first ? first_line.found.Text() : found.Text()) + ")");
  }
  SetNeeded(header);
  return header;
}

// Whether the line after the first starts with a date; the stream is left after the first line.
StatusOr<bool> DateStartsNextLine(CsvStream& stream, const std::string& file) {
  std::string_view item;
  bool row_end = false;
  const bool date = stream.NextItem(item, row_end) &&
                    (HasYearLastDate(item) || ParseImportDate(item).has_value());
  if (!stream.status().ok()) return stream.status();
  if (Status st = stream.Rewind(); !st.ok()) return st;
  const Status skipped = ReadLine(stream, file, "inside its header", [](std::string_view, int) {});
  if (!skipped.ok()) return skipped;
  return date;
}

// The code a title line starts with: its first word of ASCII letters, digits and dots ("7203
// 東証プライム …", "7203.T トヨタ"), whatever blank ends it and whatever encoding follows.
int CodeOfTitle(std::string_view title) {
  size_t end = 0;
  while (end < title.size() &&
         ((title[end] >= '0' && title[end] <= '9') || title[end] == '.' ||
          (title[end] >= 'A' && title[end] <= 'Z') || (title[end] >= 'a' && title[end] <= 'z'))) {
    ++end;
  }
  return ParseImportCode(title.substr(0, end));
}

// The header from the stream's line on; `title_allowed`: the line may be a title before it.
StatusOr<PriceHeader> ReadHeaderFrom(CsvStream& stream, const std::string& file_name,
                                     bool title_allowed) {
  OneLine line;
  line.header.tickers.emplace_back();
  // While the first line may be the first of three, its fields and tickers are kept by column;
  // tickers as runs of equal names, as a header grouped by ticker repeats each name.
  std::vector<std::pair<int, NameMeaning>> fields;
  std::vector<std::pair<int, std::string>> tickers;
  std::string_view item;
  bool row_end = false;
  int at = 0;
  bool any = false;
  while (stream.NextItem(item, row_end)) {
    any = true;
    ReadOneLineItem(line, item, at);
    const bool blank_first = line.first == Name::kBlank;
    if (at > 0 && (line.first == Name::kPriceLine || blank_first)) {
      const NameMeaning m = MeaningOf(item);
      if (m.name == Name::kField || m.name == Name::kSplit) fields.emplace_back(at, m);
    }
    if (at > 0 && (line.first == Name::kTickerLine || (blank_first && fields.empty()))) {
      if (tickers.empty() || tickers.back().second != item) {
        tickers.emplace_back(at, std::string(item));
      }
    }
    ++at;
    if (row_end) break;
  }
  if (!stream.status().ok()) return stream.status();
  const int header_line = stream.row_line();
  if (!any) {
    return HeaderError(
        file_name, QuoteText(file_name) +
                       ": the file is empty; a header line naming the columns Date, Open, High, "
                       "Low, Close and Volume is needed");
  }
  if (title_allowed && line.known == 0 && line.first == Name::kOther) {
    // A title above the header; when the next line is no header either, the first is refused.
    auto after_title = ReadHeaderFrom(stream, file_name, false);
    if (after_title.ok()) {
      after_title->title_lines = 1;
      after_title->title_code = CodeOfTitle(line.first_item);
      return after_title;
    }
    if (after_title.status().kind() != StatusKind::kBadContent) return after_title.status();
  }
  if ((line.first == Name::kPriceLine || line.first == Name::kTickerLine) && line.header.date < 0) {
    return ReadThreeLines(stream, file_name, line, line.first == Name::kPriceLine, fields, tickers);
  }
  if (line.first == Name::kBlank && line.header.date < 0) {
    // An empty first cell: a date index without a name (a date starts the next line), or the
    // three lines of an older download library, whose first two lines start empty.
    auto date_next = DateStartsNextLine(stream, file_name);
    if (!date_next.ok()) return date_next.status();
    if (!*date_next) {
      return ReadThreeLines(stream, file_name, line, !fields.empty(), fields, tickers);
    }
    line.header.date = 0;
  }
  PriceHeader& header = line.header;
  PriceColumns& columns = header.tickers.front().columns;
  if (columns[PriceField::kClose] < 0) Take(columns.at[3], line.price_column);
  if (line.two_splits) {
    return HeaderError(file_name, Where(file_name, header_line) + ": more than one split column (" +
                                      line.found.Text() +
                                      "); keep one of AdjustmentFactor, Split and Stock Splits");
  }
  const std::string missing = Missing(header, columns);
  if (!missing.empty()) {
    return HeaderError(file_name, Where(file_name, header_line) + ": no column " + missing +
                                      " in the header (found: " + line.found.Text() +
                                      "); the first line must name the columns");
  }
  SetNeeded(header);
  return header;
}

}  // namespace

StatusOr<PriceHeader> ReadPriceHeader(CsvStream& stream, const std::string& file_name) {
  return ReadHeaderFrom(stream, file_name, true);
}

}  // namespace korvane
