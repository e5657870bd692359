#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

#include "base/blank_text.h"

namespace korvane {
namespace {

// Decimal form of a finite value rounded to `digits` significant digits, as printf's "%.*e"
// renders the exact binary value. Conversions here never depend on the C locale.
struct Decimal {
  bool negative = false;
  std::string digits;  // the significant digits, e.g. "12345"
  int exponent = 0;    // digits[0] has the weight 10^exponent
};

Decimal ToDecimal(double value, int digits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, digits - 1);
  Decimal d;
  const char* p = buffer;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p) {
    if (*p != '.') d.digits.push_back(*p);
  }
  ++p;
  const bool negative_exponent = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int exponent = 0;
  std::from_chars(p, result.ptr, exponent);
  d.exponent = negative_exponent ? -exponent : exponent;
  return d;
}

// Reads a decimal text to the nearest value of T; nothing when it is out of T's range.
template <class T>
std::optional<T> FromChars(std::string_view text) {
  T value{};
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Writes a decimal in plain notation without trailing zeros after the point.
std::string PlainText(const Decimal& d) {
  std::string int_part;
  std::string frac_part;
  const int n = static_cast<int>(d.digits.size());
  for (int i = 0; i < n; ++i) {
    const int weight = d.exponent - i;
    if (weight >= 0) {
      int_part.push_back(d.digits[i]);
    } else {
      frac_part.push_back(d.digits[i]);
    }
  }
  // Zeros between the last digit and the point, or between the point and the first digit.
  if (d.exponent - (n - 1) > 0) int_part.append(d.exponent - (n - 1), '0');
  if (d.exponent < -1) frac_part.insert(0, -d.exponent - 1, '0');
  while (!frac_part.empty() && frac_part.back() == '0') frac_part.pop_back();
  size_t first = int_part.find_first_not_of('0');
  int_part = first == std::string::npos ? "0" : int_part.substr(first);
  const bool zero = int_part == "0" && frac_part.empty();
  std::string text = (d.negative && !zero) ? "-" : "";
  text += int_part;
  if (!frac_part.empty()) text += "." + frac_part;
  return text;
}

std::string FormatAtPrecision(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  return PlainText(ToDecimal(value, digits));
}

// Rounds the decimal text of `value` (at `digits` significant digits) to one decimal, halves away
// from zero, and returns it as text.
std::string RoundedOneDecimalText(double value, int digits) {
  Decimal d = ToDecimal(value, digits);
  // Keep the digits down to weight 10^-1; look at the first dropped digit (weight 10^-2).
  const int keep = d.exponent + 2;  // number of digits with weight >= 10^-1
  if (keep <= 0) {
    // Every digit lies below 0.1: 0.0x rounds up to 0.1 only from 0.05 on, which has keep == 0.
    const bool round_up = keep == 0 && d.digits[0] >= '5';
    return round_up ? (d.negative ? "-0.1" : "0.1") : "0";
  }
  if (keep < static_cast<int>(d.digits.size())) {
    const bool round_up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (round_up) {
      int i = keep - 1;
      while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
      if (i >= 0) {
        ++d.digits[i];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  return PlainText(d);
}

}  // namespace

std::string FormatFloat(float value) { return FormatAtPrecision(value, 7); }

std::string FormatDouble(double value) { return FormatAtPrecision(value, 15); }

float RoundOneDecimal(float value) {
  if (!std::isfinite(value)) return value;
  return FromChars<float>(RoundedOneDecimalText(value, 7)).value_or(value);
}

double RoundOneDecimal(double value) {
  if (!std::isfinite(value)) return value;
  return FromChars<double>(RoundedOneDecimalText(value, 15)).value_or(value);
}

std::string PrintForm(long long value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string Str(long long value) { return (value < 0 ? "" : " ") + std::to_string(value); }

std::string Str(double value) {
  const std::string text = FormatDouble(value);
  return value < 0 && text != "0" ? text : " " + text;
}

namespace {

// Checks the strict number syntax and returns the trimmed text, or nothing.
std::optional<std::string_view> NumberSyntax(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return t;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
  auto syntax = NumberSyntax(text);
  if (!syntax) return std::nullopt;
  return FromChars<double>(*syntax);
}

std::optional<float> ParseFloat(std::string_view text) {
  auto syntax = NumberSyntax(text);
  if (!syntax) return std::nullopt;
  return FromChars<float>(*syntax);
}

}  // namespace korvane
