/*
 * Turns a pattern and a value into text in three stages. The pattern is cut into sections, the
 * section that fits the value's sign is parsed into a TSection, and the value's decimal digits are
 * laid out by that section. The digits come as a string D and an exponent E meaning 0.D times ten
 * to the E, so 1234.5 is "12345" with exponent 4. Rounding happens before the zero section is
 * considered, so a small value can end up there.
 */
#include "platform/FormatFloat.h"

#include <cmath>
#include <vector>

#include "platform/NumberText.h"

namespace {

// More integer digits than the 18 significant ones a value has.
constexpr int kMaxIntegerDigits = 18;

// Literals end up around the number, not between its digits: "0-0" gives "05-" for 5, since Suffix
// collects what follows the first placeholder.
struct TSection {
  std::string Prefix, Suffix;
  int IntegerZeros = 0;  // '0's before the point
  int Decimals = 0;      // placeholders after it
  int MinDecimals = 0;   // up to the last '0' after it
  bool Thousands = false;
  bool Placeholders = false;
};

// A ';' inside quotes does not split. The result has at least one section, and "0;;z" keeps its
// empty middle one. The views point into the pattern.
std::vector<std::string_view> Sections(std::string_view pattern) {
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(pattern.substr(start));
  return out;
}

TSection ParseSection(std::string_view text) {
  TSection s;
  bool point = false;
  auto literal = [&s](std::string_view t) { (s.Placeholders ? s.Suffix : s.Prefix).append(t); };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      size_t end = text.find(c, i + 1);
      // An unclosed quote runs to the end of the section.
      if (end == std::string_view::npos) end = text.size();
      literal(text.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0' || c == '#') {
      s.Placeholders = true;
      if (!point) {
        if (c == '0') ++s.IntegerZeros;
      } else {
        ++s.Decimals;
        // "0.0#0#" gives Decimals 4 and MinDecimals 3, so just the fourth decimal may be dropped.
        if (c == '0') s.MinDecimals = s.Decimals;
      }
    } else if (c == '.' && !point) {
      point = true;
      s.Placeholders = true;
    } else if (c == ',' && !point) {
      s.Thousands = true;
    } else {
      literal(text.substr(i, 1));
    }
  }
  return s;
}

std::string Digits(const TSection& s, const TDecimalDigits& d) {
  // Positions outside the digits read as '0': 0.05 is "5" with exponent -1, and its first decimal
  // is position -1.
  auto digitAt = [&d](int i) {  // 0 is the first digit after "0."
    return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(i)] : '0';
  };
  std::string integer;
  for (int i = 0; i < d.Exponent && !d.Digits.empty(); ++i) integer.push_back(digitAt(i));
  if (static_cast<int>(integer.size()) < s.IntegerZeros)
    integer.insert(0, static_cast<size_t>(s.IntegerZeros) - integer.size(), '0');
  // Grouping follows the zero padding, so "0,000" shows 5 as "0,005".
  if (s.Thousands)
    for (int at = static_cast<int>(integer.size()) - 3; at > 0; at -= 3) integer.insert(static_cast<size_t>(at), ",");
  std::string fraction;
  for (int i = 0; i < s.Decimals; ++i) fraction.push_back(d.Digits.empty() ? '0' : digitAt(d.Exponent + i));
  while (static_cast<int>(fraction.size()) > s.MinDecimals && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? integer : integer + "." + fraction;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, long double value) {
  if (pattern.empty() || !std::isfinite(value)) return FormatGeneral(value);
  std::vector<std::string_view> sections = Sections(pattern);
  // An empty second section falls back to the first one, with a '-' put before it.
  const bool ownNegative = value < 0 && sections.size() >= 2 && !sections[1].empty();
  TSection s = ParseSection(ownNegative ? sections[1] : sections[0]);
  TDecimalDigits d = DecimalDigitsFixed(std::fabs(value), s.Decimals);
  if (d.Digits.empty() && sections.size() >= 3 && !sections[2].empty()) {
    s = ParseSection(sections[2]);
    d = TDecimalDigits();
  }
  // A section of literals alone replaces the number, as in "0;0;none" for zero.
  if (!s.Placeholders) return s.Prefix + s.Suffix;
  if (!d.Digits.empty() && d.Exponent > kMaxIntegerDigits) return FormatGeneral(value);
  // A value that rounds to zero shows no sign; a negative section brings its own.
  const bool sign = value < 0 && !ownNegative && !d.Digits.empty();
  return (sign ? "-" : "") + s.Prefix + Digits(s, d) + s.Suffix;
}
