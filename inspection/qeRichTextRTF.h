#pragma once
// The RTF that rich edits write, read into and written from a TRichText:
// groups, the font and colour tables, fonts and sizes, bold, italic,
// underline, colour, paragraphs and their alignment, 8-bit characters in
// Windows-1252 and Unicode characters. Everything else is skipped. Every
// nesting depth and number read is bounded, so damaged text gives an error
// and never more.

#include <string>
#include <string_view>
#include <vector>

#include "inspection/qeRichTextModel.h"

// What an item shows whose stored text cannot be read.
inline constexpr const char* kUnreadableRichText = "The text of this item cannot be read";

// True with Text filled; false with Error saying why, Text untouched.
bool ReadRichTextRTF(std::string_view rtf, TRichText& text, std::string& error);
// RTF of the subset above that ReadRichTextRTF reads back into the same text.
std::string WriteRichTextRTF(const TRichText& text);

// The text without its formatting, paragraphs on lines of their own.
std::string RichTextPlainText(const TRichText& text);
// The stored stream's text, or one paragraph saying it cannot be read.
TRichText RichTextOfStream(std::string_view rtf);
// A title line in Arial 14 bold, the further lines in Arial 10.
TRichText MakeTitledRichText(const std::vector<std::string>& lines);
