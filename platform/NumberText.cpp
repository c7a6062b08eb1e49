/*
 * Turns numbers into text and text into numbers, the same under whatever locale the process runs.
 * Formatting goes through a digit string and a decimal exponent: Repr18 extracts them, RoundDigits
 * and StripTrailingZeros trim them, and FormatFixed, FormatGeneral and FormatScientific lay the
 * result out. Parsing of reals first lets NormaliseReal check the syntax and copy the number into
 * a plain form, so that the library readers meet only digits, a '.' and an exponent. The only
 * state kept between calls is the locale object that CNumbers makes once.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kReprDigits = 18;

// The 18 significant digits of |value| and its decimal exponent (0.d * 10^e).
void Repr18(long double value, std::string& digits, int& exponent) {
  // Callers sort out NaN and the infinities first: their text has no digits to take.
  char text[64];
  std::snprintf(text, sizeof text, "%.17Le", std::fabs(value));
  // text: d.ddddddddddddddddde[+-]x
  digits.clear();
  digits.push_back(text[0]);
  // Skips the separator by position, so a decimal comma from the locale does no harm.
  const char* p = text + 2;
  while (*p && *p != 'e') digits.push_back(*p++);
  // The printed form has one digit before the point and the 0.d form none, hence the 1: 1.5 prints
  // with e+00 and gets exponent 1.
  exponent = std::atoi(p + 1) + 1;
}

// Keeps Count leading digits, rounding the rest half away from zero.
void RoundDigits(std::string& digits, int& exponent, int count) {
  if (count >= static_cast<int>(digits.size())) return;
  // The value lies more than a full digit below the last kept place, so nothing is left even after
  // rounding: 0.0004 to 2 decimals has count -3 + 2 = -1.
  if (count < 0) {
    digits.clear();
    return;
  }
  bool up = digits[static_cast<size_t>(count)] >= '5';
  digits.resize(static_cast<size_t>(count));
  if (up) {
    // Carries through the nines from the right: 0.996 kept to 2 digits turns 99 into 00.
    int i = count - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      // The carry ran off the front: a 1 goes there, the last zero leaves to keep the count, and
      // the exponent grows, so 00 becomes 10 and 0.996 becomes 1.0. With count 0 nothing remains
      // after the pop, and a single 1 stands in.
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      if (digits.empty()) digits = "1";
      ++exponent;
    }
  }
}

void StripTrailingZeros(TDecimalDigits& d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  // No digits left means zero, whose sign and exponent are reset, so that -0.001 with 2 decimals
  // prints as 0.00.
  if (d.Digits.empty()) {
    d.Negative = false;
    d.Exponent = 0;
  }
}

std::string NonFinite(long double value) {
  // NaN is tested first because it compares false with 0 and would come out as INF.
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string_view Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// Checks the real syntax and produces a from_chars-ready copy without sign.
bool NormaliseReal(std::string_view text, bool acceptComma, std::string& out, bool& negative) {
  text = Trim(text);
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  out.clear();
  size_t i = 0;
  int mantissaDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++mantissaDigits;
      out.push_back(c);
    } else if ((c == '.' || (acceptComma && c == ',')) && !point) {
      point = true;
      out.push_back('.');
    } else {
      // A second separator ends the mantissa too and is then refused below, as it is no exponent
      // mark.
      break;
    }
  }
  // One digit on either side of the point is enough, so ".5" and "5." pass while a lone point
  // fails.
  if (mantissaDigits == 0) return false;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    out.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.push_back(text[i++]);
    size_t expStart = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) out.push_back(text[i]);
    // An exponent mark needs at least one digit after it and nothing behind that: "1e" and "1e5x"
    // fail.
    if (i == expStart || i != text.size()) return false;
  }
  return true;
}

}  // namespace

std::string IntToStr(int64_t value) {
  // Room for the longest result, the 20 characters of INT64_MIN; to_chars writes no terminator, so
  // its end pointer sets the length.
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

TDecimalDigits DecimalDigits(long double value, int significantDigits) {
  TDecimalDigits d;
  if (value == 0 || !std::isfinite(value)) return d;
  d.Negative = value < 0;
  Repr18(value, d.Digits, d.Exponent);
  RoundDigits(d.Digits, d.Exponent, std::min(significantDigits, kReprDigits));
  StripTrailingZeros(d);
  return d;
}

TDecimalDigits DecimalDigitsFixed(long double value, int decimals) {
  TDecimalDigits d;
  if (value == 0 || !std::isfinite(value)) return d;
  d.Negative = value < 0;
  Repr18(value, d.Digits, d.Exponent);
  // Digits before the point plus decimals after it: 12.345 has exponent 2, so 2 decimals keep 4
  // digits and give 12.35.
  int keep = d.Exponent + decimals;
  if (keep == 0 && d.Digits[0] >= '5') {
    // Rounds up to one unit in the last decimal.
    d.Digits = "1";
    // 0.006 with 2 decimals is 0.6 * 10^-2, so keep is 0 and the result is 0.1 * 10^-1, that is
    // 0.01.
    d.Exponent = -decimals + 1;
  } else {
    RoundDigits(d.Digits, d.Exponent, std::min(keep, kReprDigits));
  }
  StripTrailingZeros(d);
  return d;
}

std::string FormatFixed(long double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (decimals < 0) decimals = 0;
  TDecimalDigits d = DecimalDigitsFixed(value, decimals);
  std::string out;
  if (d.Negative) out.push_back('-');
  auto digitAt = [&](int position) {  // position 0 is the first digit after "0."
    return position >= 0 && position < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(position)]
                                                                         : '0';
  };
  if (d.Digits.empty() || d.Exponent <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < d.Exponent; ++i) out.push_back(digitAt(i));
  }
  if (decimals > 0) {
    out.push_back('.');
    // Below 0.1 the position starts under 0, which digitAt answers with '0': 0.05 has digit 5 and
    // exponent -1, so positions -1 and 0 give "05".
    for (int i = 0; i < decimals; ++i) out.push_back(d.Digits.empty() ? '0' : digitAt(d.Exponent + i));
  }
  return out;
}

std::string FormatGeneral(long double value, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  TDecimalDigits d = DecimalDigits(value, precision);
  if (d.Digits.empty()) return "0";
  std::string out;
  if (d.Negative) out.push_back('-');
  // Fixed notation from 0.00001 up (exponent -4 here), as stored files
  // written by the system have it.
  if (d.Exponent > precision || d.Exponent < -4) {
    out.push_back(d.Digits[0]);
    if (d.Digits.size() > 1) {
      out.push_back('.');
      out.append(d.Digits, 1);
    }
    out.push_back('E');
    // Exponent belongs to the 0.d form, so the printed one is 1 less: 1E15 has 16 here, which
    // exceeds a precision of 15.
    out += IntToStr(d.Exponent - 1);
    return out;
  }
  if (d.Exponent <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.Exponent), '0');
    out += d.Digits;
    return out;
  }
  size_t intDigits = static_cast<size_t>(d.Exponent);
  if (d.Digits.size() <= intDigits) {
    out += d.Digits;
    // Gives a whole number its stripped zeros back: 1200 is held as 12 with exponent 4.
    out.append(intDigits - d.Digits.size(), '0');
  } else {
    out.append(d.Digits, 0, intDigits);
    out.push_back('.');
    out.append(d.Digits, intDigits);
  }
  return out;
}

std::string FormatScientific(long double value, int precision, int exponentDigits, bool signBlank) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 1) precision = 1;
  TDecimalDigits d = DecimalDigits(value, precision);
  std::string out;
  if (d.Negative) {
    out.push_back('-');
  } else if (signBlank) {
    out.push_back(' ');
  }
  std::string digits = d.Digits;
  // Puts the stripped zeros back; zero itself has no digits and gets all of them here.
  digits.resize(static_cast<size_t>(precision), '0');
  out.push_back(digits[0]);
  if (precision > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
  out.push_back('E');
  out.push_back(exponent < 0 ? '-' : '+');
  std::string e = IntToStr(exponent < 0 ? -exponent : exponent);
  // exponentDigits is a minimum: a longer exponent is written in full.
  if (static_cast<int>(e.size()) < exponentDigits) out.append(static_cast<size_t>(exponentDigits) - e.size(), '0');
  out += e;
  return out;
}

namespace {

// The "C" locale for the C library's readers, which otherwise follow
// LC_NUMERIC: a window toolkit sets the user's locale, and a decimal comma
// there would cut "1.5" short at its point.
locale_t CNumbers() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::optional<double> ParseFloat(std::string_view text, bool acceptComma) {
  std::string clean;
  bool negative;
  if (!NormaliseReal(text, acceptComma, clean, negative)) return std::nullopt;
  double value = 0;
  auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc::result_out_of_range && result.ptr == clean.data() + clean.size()) {
    // from_chars leaves the value alone either way; strtod tells a number too
    // large for a double (refused: no stored value may silently become 0)
    // from one too small (a zero or a subnormal, as close as a double gets).
    value = strtod_l(clean.c_str(), nullptr, CNumbers());
    if (std::isinf(value)) return std::nullopt;
    return negative ? -value : value;
  }
  if (result.ec != std::errc() || result.ptr != clean.data() + clean.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<long double> ParseExtended(std::string_view text, bool acceptComma) {
  std::string clean;
  bool negative;
  if (!NormaliseReal(text, acceptComma, clean, negative)) return std::nullopt;
  char* end = nullptr;
  // NormaliseReal gave a '.', which the "C" locale reads whatever LC_NUMERIC says.
  long double value = strtold_l(clean.c_str(), &end, CNumbers());
  if (end != clean.c_str() + clean.size()) return std::nullopt;
  if (std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

bool IsRealText(std::string_view text, bool acceptComma) {
  std::string clean;
  bool negative;
  return NormaliseReal(text, acceptComma, clean, negative);
}

std::optional<int64_t> ParseInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    // The sign was taken before the prefix, so "-$10" reads as -16.
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  // Unsigned, so that 2^63, the magnitude of INT64_MIN, fits; from_chars then also refuses a
  // second sign.
  uint64_t magnitude = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > 9223372036854775808ull) return std::nullopt;
    // INT64_MIN is answered directly, since its magnitude does not fit the int64_t that would be
    // negated.
    return magnitude == 9223372036854775808ull ? INT64_MIN : -static_cast<int64_t>(magnitude);
  }
  // Hexadecimal text without a minus is taken as a 64-bit pattern, so this example gives -1; a
  // decimal number of that size is refused below.
  if (base == 16 && magnitude > INT64_MAX) return static_cast<int64_t>(magnitude);  // "$FFFFFFFFFFFFFFFF"
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}
