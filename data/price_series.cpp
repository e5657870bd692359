#include "data/price_series.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/series_record_read.h"

namespace korvane {
namespace {

template <class T>
T Field(const char* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

char PeriodLetter(int period) {
  switch (period) {
    case formats::kWeekly:
      return 'w';
    case formats::kMonthly:
      return 'm';
    default:
      return 'd';
  }
}

}  // namespace

std::string SeriesFilePath(int period, float code) {
  if (!std::isfinite(code)) return "";
  const char letter = PeriodLetter(period);
  if (code >= 1001.0f && code <= 9999.0f && code == std::trunc(code)) {
    // The four-digit codes in use: the folder digit is the thousands digit of code - 1.
    const int whole = static_cast<int>(code);
    std::string path = "x/0/x0000";
    path[0] = path[4] = letter;
    path[2] = static_cast<char>('0' + (whole - 1) / 1000);
    for (int i = 8, rest = whole; i >= 5; --i, rest /= 10)
      path[i] = static_cast<char>('0' + rest % 10);
    return path;
  }
  // Folder k holds codes 1000k + 1 to 1000(k + 1): 7203 -> 7, 7000 -> 6, 1000 -> 0.
  double k = std::trunc(static_cast<double>(code) / 1000.0);
  if (static_cast<double>(code) == 1000.0 * k) k -= 1.0;
  std::string folder = FormatDouble(k);
  if (folder[0] == '-') folder.erase(0, 1);
  std::string stem = FormatFloat(code);
  if (stem[0] == '-') stem.erase(0, 1);
  stem.resize(std::min<size_t>(stem.size(), 4));
  return std::string(1, letter) + "/" + folder[0] + "/" + letter + stem;
}

double RoundVolume(double volume) {
  if (!std::isfinite(volume)) return 0.0;
  // Whole volumes below 10^15 are their own 15-digit text.
  if (std::fabs(volume) < 1e15 && volume == std::trunc(volume)) return volume;
  // Away from a tie, rounding the 15-digit text to one decimal is rounding the value itself: below
  // 10^9 the text differs from the value by under 10^-5, far less than the margin demanded here.
  if (std::fabs(volume) < 1e9) {
    const double tenfold = volume * 10.0;
    const double whole = std::floor(tenfold);
    const double fraction = tenfold - whole;
    if (std::fabs(fraction - 0.5) > 1e-3) {
      return (whole + (fraction > 0.5 ? 1.0 : 0.0)) / 10.0;
    }
  }
  return RoundOneDecimal(volume);
}

namespace {

// A volume the loaders keep as it is: whole and below 10^15. A magnitude below 2^52 plus 2^52
// rounds to a whole number, so it comes back unchanged exactly when it is whole (a NaN never does).
bool WholeVolume(double volume) {
  const double magnitude = std::fabs(volume);
  return magnitude < 1e15 && (magnitude + 0x1p52) - 0x1p52 == magnitude;
}

// Whether every volume of bars 1 to 300 is whole (WholeVolume), and whether any of them is 0.
void ScanVolumes(const VolumeSeries& volume, bool& all_whole, bool& any_zero) {
#if defined(__SSE2__)
  const __m128d big = _mm_set1_pd(0x1p52), limit = _mm_set1_pd(1e15), zero = _mm_setzero_pd();
  const __m128d magnitude_bits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d whole = _mm_castsi128_pd(_mm_set1_epi32(-1)), zeros = zero;
  for (int k = 1; k <= kBarCount; k += 2) {
    const __m128d v = _mm_loadu_pd(&volume[k]);
    const __m128d m = _mm_and_pd(v, magnitude_bits);
    const __m128d same = _mm_cmpeq_pd(_mm_sub_pd(_mm_add_pd(m, big), big), m);
    whole = _mm_and_pd(whole, _mm_and_pd(same, _mm_cmplt_pd(m, limit)));
    zeros = _mm_or_pd(zeros, _mm_cmpeq_pd(v, zero));
  }
  all_whole = _mm_movemask_pd(whole) == 3;
  any_zero = _mm_movemask_pd(zeros) != 0;
#else
  all_whole = true;
  any_zero = false;
  for (int k = 1; k <= kBarCount; ++k) {
    all_whole &= WholeVolume(volume[k]);
    any_zero |= volume[k] == 0.0;
  }
#endif
}

// Records 1 to `records` into the arrays; returns the first bar from 2 on without an open
// (records + 1 when there is none). Four records at a time, their open, high, low and close are
// moved as a 4 x 4 block.
int CopyRecords(const char* r, int records, PriceSeries& s) {
  using Quad = float __attribute__((vector_size(16)));
  using Mask = int32_t __attribute__((vector_size(16)));
  const Quad zero = {0.0f, 0.0f, 0.0f, 0.0f};
  int first_missing = records + 1;
  int k = 1;
  for (; k + 3 <= records; k += 4, r += 4 * formats::kPriceBarSize) {
    Quad a, b, c, d;  // open, high, low, close of one record each
    std::memcpy(&a, r, sizeof a);
    std::memcpy(&b, r + formats::kPriceBarSize, sizeof b);
    std::memcpy(&c, r + 2 * formats::kPriceBarSize, sizeof c);
    std::memcpy(&d, r + 3 * formats::kPriceBarSize, sizeof d);
    const Quad ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Quad ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Quad cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Quad cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const Quad open = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
    const Quad high = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
    const Quad low = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
    const Quad close = __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7);
    std::memcpy(&s.Open[k], &open, sizeof open);
    std::memcpy(&s.High[k], &high, sizeof high);
    std::memcpy(&s.Low[k], &low, sizeof low);
    std::memcpy(&s.Close[k], &close, sizeof close);
    const Mask missing = open == zero;
    if (first_missing > records && (missing[0] | missing[1] | missing[2] | missing[3]) != 0) {
      for (int i = 0; i < 4 && first_missing > records; ++i) {
        if (missing[i] != 0 && k + i >= 2) first_missing = k + i;
      }
    }
    for (int i = 0; i < 4; ++i) {
      const char* record = r + i * formats::kPriceBarSize;
      s.Volume[k + i] = Field<double>(record, formats::kPriceBarVolume);
      s.SplitPct[k + i] = Field<int16_t>(record, formats::kPriceBarSplit);
    }
  }
  for (; k <= records; ++k, r += formats::kPriceBarSize) {
    s.Open[k] = Field<float>(r, formats::kPriceBarOpen);
    s.High[k] = Field<float>(r, formats::kPriceBarHigh);
    s.Low[k] = Field<float>(r, formats::kPriceBarLow);
    s.Close[k] = Field<float>(r, formats::kPriceBarClose);
    s.Volume[k] = Field<double>(r, formats::kPriceBarVolume);
    s.SplitPct[k] = Field<int16_t>(r, formats::kPriceBarSplit);
    if (first_missing > records && k >= 2 && s.Open[k] == 0.0f) first_missing = k;
  }
  return first_missing;
}

// Whether any bar 2 to `last` records a split.
bool AnySplit(const std::array<int16_t, kSeriesSlots>& pct, int last) {
  using Shorts = int16_t __attribute__((vector_size(16)));
  Shorts found = {};
  const Shorts lane = {0, 1, 2, 3, 4, 5, 6, 7};
  const auto top = static_cast<int16_t>(last);
  int k = 0;
  for (; k + 8 <= kSeriesSlots; k += 8) {
    Shorts values;
    std::memcpy(&values, &pct[k], sizeof values);
    const Shorts bar = lane + static_cast<int16_t>(k);
    found |= (values != 0) & (bar >= 2) & (bar <= top);
  }
  bool any = false;
  for (int i = 0; i < 8; ++i) any |= found[i] != 0;
  for (; k < kSeriesSlots; ++k) any |= pct[k] != 0 && k >= 2 && k <= last;
  return any;
}

}  // namespace

void ParsePriceSeries(std::string_view bytes, PriceSeries& s) {
  const int records =
      static_cast<int>(std::min(bytes.size() / formats::kPriceBarSize, formats::kPriceBarsPerFile));
  const int first_missing = CopyRecords(bytes.data(), records, s);
  for (int k = records + 1; k <= kBarCount; ++k) {
    s.Open[k] = s.High[k] = s.Low[k] = s.Close[k] = 0.0f;
    s.Volume[k] = 0.0;
    s.SplitPct[k] = 0;
  }
  // Most volumes are whole and stay as they are; RoundVolume handles the rest.
  bool all_whole = true, any_zero = false;
  ScanVolumes(s.Volume, all_whole, any_zero);
  if (!all_whole) {
    for (int k = 1; k <= records; ++k) {
      if (!WholeVolume(s.Volume[k])) s.Volume[k] = RoundVolume(s.Volume[k]);
    }
    any_zero = true;  // a rounded volume may be 0
  }

  for (int k = kBarCount; k >= 1; --k) {
    if (s.Open[k] != 0.0f && s.High[k] != 0.0f) {
      s.LastBar = static_cast<float>(k);
      break;
    }
  }
  const int last = std::clamp(s.last_bar(), 0, kBarCount);

  if (any_zero) {
    for (int k = 1; k <= last; ++k) {
      if (s.Volume[k] == 0.0) s.Volume[k] = 1.0;
    }
  }
  // Missing bars take the prices of the bar before; run upwards, a gap takes the last real bar's.
  if (first_missing <= last) {
    for (int k = first_missing; k <= last; ++k) {
      if (s.Open[k] == 0.0f) {
        s.Open[k] = s.Open[k - 1];
        s.High[k] = s.High[k - 1];
        s.Low[k] = s.Low[k - 1];
        s.Close[k] = s.Close[k - 1];
      }
    }
  }
  int first = 1;
  while (first <= kBarCount && s.Close[first] == 0.0f) ++first;
  s.FirstBar = static_cast<float>(first);
}

size_t ReadSeriesRecord(int fd, char* buffer, size_t capacity, int& read_error) {
  size_t size = 0;
  read_error = 0;
  while (size < capacity) {
    const ssize_t n = ::read(fd, buffer + size, capacity - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) read_error = errno;
      break;
    }
    size += static_cast<size_t>(n);
  }
  return size;
}

bool IsPlainWholeRecord(std::string_view bytes, size_t capacity, int read_error) {
  return read_error == 0 && bytes.size() == capacity &&
         std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != 0; });
}

Status LoadPriceSeries(const DataDir& dir, int period, float code, PriceSeries& series,
                       SeriesLoadNotes* notes) {
  char buffer[formats::kPriceFileSize];
  size_t size = 0;
  Status status;
  const std::string relative = SeriesFilePath(period, code);
  DataDir::Opened file;
  file.error = ENOENT;
  std::string path;
  // Opened without a look at the kind of file: a series file is read for at most its 7,800 bytes,
  // and the kind is checked only when the bytes look wrong.
  if (!relative.empty()) file = dir.OpenForReading(relative, &path, /*confirm_regular=*/false);
  if (file.fd < 0) {
    // A missing file reads as zeros; one that exists but cannot be opened is worth a word.
    if (file.folder) {
      status = Status::Error(KindOfErrno(file.error),
                             "folder " + QuotePath(path) + " cannot be read (" +
                                 std::strerror(file.error) +
                                 "); every series file in it reads as having no bars",
                             path);
      if (notes) notes->failed = std::filesystem::path(path).lexically_relative(dir.root());
    } else if (file.error != ENOENT) {
      status = OpenFailure(path, file.error);
      if (notes) notes->failed = relative;
    }
  } else {
    int read_error = 0;
    size = ReadSeriesRecord(file.fd, buffer, sizeof buffer, read_error);
    // Whole bars of a real file need no look at the kind of file.
    const bool plain =
        IsPlainWholeRecord(std::string_view(buffer, size), sizeof buffer, read_error);
    const int kind = plain ? 0 : RegularFileError(file.fd);
    ::close(file.fd);
    // The open names no path when it succeeds; the path a message names is looked up only then.
    const auto opened_path = [&] { return dir.Find(relative).value_or(dir.root() / relative); };
    if (kind != 0 || read_error != 0) {
      const std::filesystem::path opened = opened_path();
      status = kind != 0
                   ? OpenFailure(opened, kind)
                   : Status::Error(
                         KindOfErrno(read_error),
                         QuotePath(opened) + ": cannot read: " + std::strerror(read_error), opened);
      if (notes) notes->failed = relative;
      size = 0;
    }
    if (notes != nullptr && size % formats::kPriceBarSize != 0) {
      notes->truncated =
          QuotePath(opened_path()) + " ends inside a bar (" + std::to_string(size) +
          " bytes, not a whole number of " + std::to_string(formats::kPriceBarSize) +
          "-byte bars): it was cut short; its bars past the last whole one read as zeros";
    } else if (notes != nullptr && status.ok() && size < sizeof buffer) {
      notes->short_file = QuotePath(opened_path()) + " holds " +
                          std::to_string(size / formats::kPriceBarSize) + " of " +
                          std::to_string(formats::kPriceBarsPerFile) +
                          " bars: it was cut short or emptied; the bars past its end read as zeros";
    }
  }
  ParsePriceSeries(std::string_view(buffer, size), series);
  return status;
}

void AdjustForSplits(PriceSeries& s) {
  std::copy(s.Open.begin() + 1, s.Open.begin() + kBarCount + 1, s.AdjOpen.begin() + 1);
  std::copy(s.High.begin() + 1, s.High.begin() + kBarCount + 1, s.AdjHigh.begin() + 1);
  std::copy(s.Low.begin() + 1, s.Low.begin() + kBarCount + 1, s.AdjLow.begin() + 1);
  std::copy(s.Close.begin() + 1, s.Close.begin() + kBarCount + 1, s.AdjClose.begin() + 1);
  const int last = std::clamp(s.last_bar(), 0, kBarCount);
  if (!AnySplit(s.SplitPct, last)) return;
  for (int split = last; split >= 2; --split) {
    const int16_t p = s.SplitPct[split];
    if (p == 0) continue;
    const double divisor = 1.0 + p / 100.0;
    if (!(divisor > 0.0)) continue;
    const double factor = 1.0 / divisor;
    for (int k = split - 1; k >= 1; --k) {
      s.AdjOpen[k] = static_cast<float>(s.AdjOpen[k] * factor);
      s.AdjHigh[k] = static_cast<float>(s.AdjHigh[k] * factor);
      s.AdjLow[k] = static_cast<float>(s.AdjLow[k] * factor);
      s.AdjClose[k] = static_cast<float>(s.AdjClose[k] * factor);
    }
  }
}

}  // namespace korvane
