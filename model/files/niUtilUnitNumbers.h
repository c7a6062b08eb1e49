#pragma once
// Locale-free number conversions for text model files and exchange formats,
// and the control-character filter of report texts.

#include <string>
#include <string_view>

// The number in Text, with "." as the decimal separator whatever the
// locale; EConvertError ("'<Text>' is not a valid floating point value")
// when it is no number.
long double StrToFloat(std::string_view Text);
// The number in Text after every "," became "." (so 1,5 and 1.5 both give
// 1.5); EConvertError ("'<Text>' is not a valid floating point value") when
// the result is no number, as for a text with two commas.
long double StrToFloatCommaAsDot(std::string_view Text);
// The same with every upper-case "D" read as the exponent letter "E", as IGES
// writes reals (1.5D+02 gives 150); a lower-case "d" stays and is refused.
long double IGESStrToFloat(std::string_view Text);

// A copy of the text without the characters whose code is below 32 (tabs,
// line breaks ...). UTF-8 keeps every other character whole.
std::string StripControlChars(std::string_view Text);
