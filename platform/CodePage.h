#pragma once
// Conversions between the system's UTF-8 texts and the single-byte code page
// (Windows-1252) or UTF-16, where a file format or a peer stores those.

#include <optional>
#include <string>
#include <string_view>

// Each byte taken as one Windows-1252 character. Bytes that the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same value, so every byte string survives the round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// The Windows-1252 bytes of a UTF-8 text; nothing when the text holds a
// character outside the code page or is not valid UTF-8.
std::optional<std::string> Utf8ToCp1252(std::string_view text);

// What an 8-bit text of the code page keeps of a UTF-8 text, as UTF-8: every
// character that Windows-1252 lacks, and every malformed byte, becomes '?'.
std::string NarrowToCodePage(std::string_view text);

// True when Text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// UTF-16 code units of a UTF-8 text; a malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-8 of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
// The characters (code points) of a UTF-8 text; a malformed byte becomes
// U+FFFD.
std::u32string Utf8ToUtf32(std::string_view text);

// Some files store UTF-8 text with each byte spelled as one Windows-1252
// character. These turn a text into that spelling and back; a text that is
// not such a spelling (plain text, edited by hand) is answered unchanged.
std::string SpellUtf8AsSingleBytes(std::string_view text);
std::string ReadUtf8SpelledAsSingleBytes(std::string_view text);
