#pragma once
// Locale-free number text. Numbers in files and messages always use '.', and
// the forms below reproduce what stored files and messages of the system show.
// Decimal rounding works on the 18 significant digits of the value and rounds
// halves away from zero, so 0.125 with 2 decimals is "0.13" and a value that
// rounds to zero shows no minus sign.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string IntToStr(int64_t value);

// Fixed notation with exactly Decimals decimals (0 or more): 1.5, 2 -> "1.50".
std::string FormatFixed(long double value, int decimals);

// The shortest general form with at most Precision significant digits: fixed
// notation from 0.00001 up to Precision digits before the point ("0.000025"),
// else scientific like "1E20" or "1.5E-7"; trailing zeros dropped. Precision
// 15 is the default text of a real.
std::string FormatGeneral(long double value, int precision = 15);

// Scientific notation: a sign position (blank or "-" when SignBlank, else
// "-" or nothing), one digit, '.', Precision-1 decimals, 'E', the exponent's
// sign and ExponentDigits digits. With the defaults (15, 4, blank) a real is
// written in 23 characters: 1.5 -> " 1.50000000000000E+0000".
std::string FormatScientific(long double value, int precision = 15, int exponentDigits = 4, bool signBlank = true);

// Parses a real: blanks around it allowed, an optional sign, digits with one
// decimal separator ('.', or ',' as well when AcceptComma), an optional
// exponent. Nothing else is accepted, and neither is a number beyond the
// type's range ("1e400"); one too small for it reads as 0.
std::optional<double> ParseFloat(std::string_view text, bool acceptComma = false);
std::optional<long double> ParseExtended(std::string_view text, bool acceptComma = false);
// True when the text is written like a real, whether or not its value fits a
// type: what tells an out-of-range number from a malformed one.
bool IsRealText(std::string_view text, bool acceptComma = false);

// Parses a decimal integer (blanks around it allowed, optional sign) or a
// hexadecimal one written "$1F" or "0x1F"; nothing when out of range.
std::optional<int64_t> ParseInt(std::string_view text);

// The decimal digits of a value rounded half away from zero to a number of
// significant digits: Digits holds them without leading zeros (empty for
// zero), Exponent is the position of the decimal point (value = 0.Digits *
// 10^Exponent). The building block of the forms above.
struct TDecimalDigits {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};
TDecimalDigits DecimalDigits(long double value, int significantDigits);
// Rounded to a number of decimals instead (digits after the point).
TDecimalDigits DecimalDigitsFixed(long double value, int decimals);
