#pragma once
// A real as a number-format pattern shows it, the pattern language of the
// class library's float formatting: '0' a digit always shown, '#' a digit
// shown when it is significant, the first '.' the decimal point (always
// '.'), a ',' anywhere before it groups the integer digits by thousands,
// text in '...' or "..." and any other character shown as it stands (before
// the number when it comes before the first digit placeholder, else after
// it), and up to three ';'-separated sections for positive, negative and zero
// values. The value is rounded half away from zero to the decimals the
// pattern has room for: "0.##" makes 2.5 "2.5", 2 "2" and 1.005 "1.01".
// An empty pattern, a value of 18 or more integer digits and infinities or
// not-a-number values give the general form (FormatGeneral).

#include <string>
#include <string_view>

std::string FormatFloat(std::string_view pattern, long double value);
