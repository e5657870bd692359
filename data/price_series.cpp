#include "data/price_series.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/number_text.h"
#include "data/formats.h"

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
    for (int i = 8, rest = whole; i >= 5; --i, rest /= 10) path[i] = static_cast<char>('0' + rest % 10);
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

void ParsePriceSeries(std::string_view bytes, PriceSeries& s) {
  const size_t records = std::min(bytes.size() / formats::kPriceBarSize, formats::kPriceBarsPerFile);
  for (size_t k = 1; k <= formats::kPriceBarsPerFile; ++k) {
    if (k <= records) {
      const char* r = bytes.data() + (k - 1) * formats::kPriceBarSize;
      s.Open[k] = Field<float>(r, formats::kPriceBarOpen);
      s.High[k] = Field<float>(r, formats::kPriceBarHigh);
      s.Low[k] = Field<float>(r, formats::kPriceBarLow);
      s.Close[k] = Field<float>(r, formats::kPriceBarClose);
      const double volume = Field<double>(r, formats::kPriceBarVolume);
      // Most volumes are whole and stay as they are; RoundVolume handles the rest.
      s.Volume[k] = volume == std::trunc(volume) && std::fabs(volume) < 1e15 ? volume : RoundVolume(volume);
      s.SplitPct[k] = Field<int16_t>(r, formats::kPriceBarSplit);
    } else {
      s.Open[k] = s.High[k] = s.Low[k] = s.Close[k] = 0.0f;
      s.Volume[k] = 0.0;
      s.SplitPct[k] = 0;
    }
  }

  for (int k = kBarCount; k >= 1; --k) {
    if (s.Open[k] != 0.0f && s.High[k] != 0.0f) {
      s.LastBar = static_cast<float>(k);
      break;
    }
  }
  const int last = std::clamp(s.last_bar(), 0, kBarCount);

  for (int k = 1; k <= last; ++k) {
    if (s.Volume[k] == 0.0) s.Volume[k] = 1.0;
  }
  // Missing bars take the prices of the bar before; run upwards, a gap takes the last real bar's.
  for (int k = 2; k <= last; ++k) {
    if (s.Open[k] == 0.0f) {
      s.Open[k] = s.Open[k - 1];
      s.High[k] = s.High[k - 1];
      s.Low[k] = s.Low[k - 1];
      s.Close[k] = s.Close[k - 1];
    }
  }
  int first = 1;
  while (first <= kBarCount && s.Close[first] == 0.0f) ++first;
  s.FirstBar = static_cast<float>(first);
}

Status LoadPriceSeries(const DataDir& dir, int period, float code, PriceSeries& series) {
  char buffer[formats::kPriceFileSize];
  size_t size = 0;
  Status status;
  const std::string relative = SeriesFilePath(period, code);
  std::string path;
  const int fd = relative.empty() ? -1 : dir.OpenForReading(relative, &path);
  if (fd < 0) {
    // A missing file reads as zeros; one that exists but cannot be opened is worth a word.
    if (!relative.empty() && errno != ENOENT) {
      status = Status::Error("\"" + path + "\": cannot open: " + std::strerror(errno));
    }
  } else {
    while (size < sizeof buffer) {
      const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) {
          status = Status::Error("\"" + path + "\": cannot read: " + std::strerror(errno));
          size = 0;
        }
        break;
      }
      size += static_cast<size_t>(n);
    }
    ::close(fd);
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
