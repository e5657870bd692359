#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Plain decimal text of a float at 7 significant digits ("1234.5", "0.5", "-3", never E-notation;
// trailing zeros and a trailing point dropped; -0 written "0").
std::string FormatFloat(float value);
// The same at 15 significant digits for a double.
std::string FormatDouble(double value);

// The one-decimal format patterns ("###0.0", "##0.0", "########.#"): the value's decimal text at
// its own precision (7 or 15 significant digits) rounded to one decimal, halves away from zero,
// then read back as a number of the same type. 1.15f gives 1.2f; 1234.55 gives 1234.6.
float RoundOneDecimal(float value);
double RoundOneDecimal(double value);

// Print form of a whole number: one blank before and one after (" 20240115 "); a negative number
// has no leading blank ("-5 ").
std::string PrintForm(long long value);

// Str(x): the number with one leading blank when it is not negative (" 12", "-3").
std::string Str(long long value);
std::string Str(double value);

// Strict decimal number: optional blanks, optional sign, digits with an optional "." and fraction,
// optional exponent, optional blanks. Nothing else is accepted.
std::optional<double> ParseDouble(std::string_view text);
// The same, to the float nearest to the decimal value (not via double).
std::optional<float> ParseFloat(std::string_view text);

}  // namespace korvane
