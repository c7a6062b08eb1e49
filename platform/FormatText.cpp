/*
 * Expands the pattern in one pass from left to right, copying plain text and converting one
 * argument per specification. The cursor into the arguments is shared by values, '*' widths and
 * explicit indexes, so the order in which a specification's parts are read decides which argument
 * each part gets. Conversion yields the bare text first, and padding to the width comes last.
 * Errors leave through Invalid, which throws, so a caller gets the whole text or none.
 */
#include "platform/FormatText.h"

#include <vector>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// Being noreturn, it lets the branches that call it leave their variables unset.
[[noreturn]] void Invalid(std::string_view pattern) {
  throw EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// A comma goes in wherever a multiple of three digits is still to come: "-1234567.80" has seven
// integer digits, so commas precede the second and the fifth, giving "-1,234,567.80".
std::string WithThousands(const std::string& fixed) {
  size_t start = fixed[0] == '-' ? 1 : 0;
  size_t point = fixed.find('.');
  size_t intEnd = point == std::string::npos ? fixed.size() : point;
  std::string out = fixed.substr(0, start);
  size_t digits = intEnd - start;
  for (size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out.push_back(',');
    out.push_back(fixed[start + i]);
  }
  out.append(fixed, intEnd, std::string::npos);
  return out;
}

std::string Hex(uint64_t v) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The body runs once even for 0, which gives "0". Digits come lowest first and so are put in
  // front.
  do {
    out.insert(out.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return out;
}

// Precision is a minimum count of digits without the sign: "-5" with precision 3 becomes "-005".
// Zero and the -1 for "not given" change nothing.
std::string PadDigits(std::string text, int precision) {
  bool negative = !text.empty() && text[0] == '-';
  size_t digits = text.size() - (negative ? 1 : 0);
  if (precision > 0 && digits < static_cast<size_t>(precision))
    text.insert(negative ? 1 : 0, static_cast<size_t>(precision) - digits, '0');
  return text;
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> list) {
  std::vector<const TFormatArg*> args;
  for (const auto& a : list) args.push_back(&a);
  std::string out;
  size_t next = 0;
  size_t i = 0;
  // Reads a width or precision and tells whether one was there. A '*' takes its argument before
  // the value does: "%*s" with 5 and "ab" gives "ab" behind three blanks.
  auto number = [&](int& value) {
    if (i < pattern.size() && pattern[i] == '*') {
      ++i;
      if (next >= args.size() || args[next]->Kind() != TFormatArg::TKind::Integer) Invalid(pattern);
      value = static_cast<int>(args[next++]->Integer());
      return true;
    }
    bool any = false;
    value = 0;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
      value = value * 10 + (pattern[i++] - '0');
      // Tested after each digit, so the value cannot overflow an int.
      if (value > 100000) Invalid(pattern);
      any = true;
    }
    return any;
  };
  while (i < pattern.size()) {
    char c = pattern[i++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i >= pattern.size()) Invalid(pattern);
    if (pattern[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Optional argument index "n:".
    size_t save = i;
    int index = 0;
    bool digits = false;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && index < 100000) {
      index = index * 10 + (pattern[i++] - '0');
      digits = true;
    }
    if (digits && i < pattern.size() && pattern[i] == ':') {
      ++i;
      // Later specifications go on from here: "%1:s %s" shows arguments 1 and 2, counted from 0.
      next = static_cast<size_t>(index);
    } else {
      // Without a ':' the digits were a width, as in "%5d", and are read again as such.
      i = save;
    }
    bool left = false;
    if (i < pattern.size() && pattern[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0, precision = -1;
    number(width);
    if (i < pattern.size() && pattern[i] == '.') {
      ++i;
      // A '.' without digits means precision 0, which differs from the -1 of no '.' at all.
      if (!number(precision)) precision = 0;
    }
    if (i >= pattern.size() || next >= args.size()) Invalid(pattern);
    // Setting this bit makes an ASCII letter lower case, so "%D" works like "%d".
    char type = static_cast<char>(pattern[i++] | 0x20);
    const TFormatArg& a = *args[next++];
    using K = TFormatArg::TKind;
    std::string text;
    switch (type) {
      case 'd':
        if (a.Kind() == K::Integer) {
          text = IntToStr(a.Integer());
        } else if (a.Kind() == K::Unsigned) {
          text = std::to_string(a.Unsigned());
        } else {
          Invalid(pattern);
        }
        text = PadDigits(text, precision);
        break;
      case 'u':
        if (a.Kind() == K::Unsigned) {
          text = std::to_string(a.Unsigned());
        } else if (a.Kind() == K::Integer) {
          // A negative number is shown as its 32-bit pattern: -1 gives 4294967295.
          text = std::to_string(static_cast<uint32_t>(a.Integer()));
        } else {
          Invalid(pattern);
        }
        text = PadDigits(text, precision);
        break;
      case 'x':
        if (a.Kind() == K::Unsigned) {
          text = Hex(a.Unsigned());
        } else if (a.Kind() == K::Integer) {
          // Negative numbers show 32 bits, so -1 is FFFFFFFF, while others keep their full 64-bit
          // value.
          text = Hex(a.Integer() < 0 ? static_cast<uint32_t>(a.Integer()) : static_cast<uint64_t>(a.Integer()));
        } else {
          Invalid(pattern);
        }
        text = PadDigits(text, precision);
        break;
      case 'e':
      case 'f':
      case 'g':
      case 'n': {
        long double v;
        if (a.Kind() == K::Real) {
          v = a.Real();
        } else {
          Invalid(pattern);
        }
        if (type == 'e') {
          text = FormatScientific(v, precision < 0 ? 15 : std::max(1, precision), 3, /*signBlank=*/false);
        } else if (type == 'g') {
          text = FormatGeneral(v, precision < 0 ? 15 : std::max(1, precision));
        } else {
          text = FormatFixed(v, precision < 0 ? 2 : precision);
          if (type == 'n') text = WithThousands(text);
        }
        break;
      }
      case 's':
        if (a.Kind() != K::Text) Invalid(pattern);
        text = std::string(a.Text());
        // For text the precision is a maximum in bytes: "%.3s" cuts "abcdef" to "abc".
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(static_cast<size_t>(precision));
        break;
      default:
        Invalid(pattern);
    }
    // The width is a minimum, so longer text is not cut.
    if (static_cast<int>(text.size()) < width) {
      std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}
