// Locale-free number conversions.

#include "model/files/niUtilUnitNumbers.h"

#include <optional>
#include <string>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// The number in Text read as Parsed, which may be Text with letters
// replaced; the error names Text as given.
long double NumberOrRaise(std::string_view Text, std::string_view Parsed) {
  std::optional<long double> value = ParseExtended(Parsed);
  if (!value) throw EConvertError("'" + TextExcerpt(Text) + "' is not a valid floating point value");
  return *value;
}

long double ConvertReplacing(std::string_view Text, char From, char To) {
  std::string text(Text);
  for (char& c : text)
    if (c == From) c = To;
  return NumberOrRaise(Text, text);
}

}  // namespace

long double StrToFloat(std::string_view Text) { return NumberOrRaise(Text, Text); }

long double StrToFloatCommaAsDot(std::string_view Text) { return ConvertReplacing(Text, ',', '.'); }

long double IGESStrToFloat(std::string_view Text) { return ConvertReplacing(Text, 'D', 'E'); }

std::string StripControlChars(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text)
    if (static_cast<unsigned char>(c) >= 32) out.push_back(c);
  return out;
}
