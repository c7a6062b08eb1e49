/*
 * Converts texts between UTF-8, Windows-1252, UTF-16 and UTF-32, one code point at a time.
 * NextCodePoint is the single strict decoder and AppendUtf8 the encoder, with kHigh serving both
 * directions of the code page. The decoder moves its index only on success, so each caller decides
 * what a malformed byte means: Utf8ToCp1252 and IsValidUtf8 give up, the others put in a
 * substitute and step on by one byte.
 */
#include "platform/CodePage.h"

#include <cstdint>

namespace {

// 0x80..0x9F of Windows-1252; the undefined positions keep their own value.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at I; false for a malformed sequence.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& c) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b = byte(i);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // The index must be inside the text. A lead byte E2 needs two more bytes, so with only two bytes
  // left in all, 2 <= 2 refuses it.
  if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return false;
  c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    uint8_t n = byte(i + static_cast<size_t>(k));
    if ((n & 0xC0) != 0x80) return false;
    c = (c << 6) | (n & 0x3F);
  }
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  // Refuses values spelled longer than necessary, surrogates and anything above U+10FFFF. C0 80
  // decodes to 0, below the minimum of 0x80 for two bytes.
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += static_cast<size_t>(extra) + 1;
  return true;
}

// The Windows-1252 byte of a code point; -1 when the code page lacks it.
int Cp1252Byte(char32_t c) {
  // These ranges have equal values in both sets; the rest must be found in the table. U+20AC is
  // entry 0 and gives 0x80, while U+0080 is not in it and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == c) return 0x80 + k;
  return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b));
  }
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    if (!NextCodePoint(text, i, c)) return std::nullopt;
    int b = Cp1252Byte(c);
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  char32_t c;
  while (i < text.size())
    if (!NextCodePoint(text, i, c)) return false;
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c;
    if (!NextCodePoint(text, i, c)) {
      c = 0xFFFD;
      // Going on by a single byte lets decoding resume at the next valid character. A cut-off E2
      // 82 therefore yields two U+FFFD.
      ++i;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      // Each half carries 10 bits of the reduced value. U+1F600 becomes 0xF600, which splits into
      // 0x3D and 0x200 and gives D83D DE00.
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The ++i consumes the low surrogate too, so the loop does not meet it again as an unpaired
      // one.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string SpellUtf8AsSingleBytes(std::string_view text) { return Cp1252ToUtf8(text); }

std::string ReadUtf8SpelledAsSingleBytes(std::string_view text) {
  std::optional<std::string> bytes = Utf8ToCp1252(text);
  // The two bytes of "é" (C3 A9) are spelled "Ã©" and come back as "é". A plain "é" gives the lone
  // byte E9, which is not valid UTF-8, so the text stays as it was.
  if (!bytes || !IsValidUtf8(*bytes)) return std::string(text);
  return *bytes;
}

std::string NarrowToCodePage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    char32_t c;
    if (!NextCodePoint(text, i, c)) {
      out += '?';
      i = start + 1;
    } else if (Cp1252Byte(c) < 0) {
      out += '?';
    } else {
      // Copies the character's own UTF-8 bytes, not its code page byte, because the result is
      // still UTF-8.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::u32string Utf8ToUtf32(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  std::u32string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // Utf8ToUtf16 writes surrogates only in pairs, so joining them here restores every character
    // above U+FFFF.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}
