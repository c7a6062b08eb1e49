/*
 * Checks conversion between UTF-8 and UTF-16 and the narrowing to a code page, above all what
 * replaces invalid or unsupported characters.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, Utf16RoundTripWithSurrogatesAndReplacement) {
  const std::string texts[] = {"", "plain", "Größe", "日本", "a\U0001F600b"};
  for (const std::string& t : texts) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(t)), t);
  EXPECT_EQ(Utf8ToUtf16("\U0001F600"), std::u16string(u"\xD83D\xDE00"));
  // The literal is split because the hex escape would otherwise take the b as another digit.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            std::u16string(u"a\xFFFD"
                           "b"));
  EXPECT_EQ(Utf8ToUtf16("\xE6\x97"), std::u16string(u"\xFFFD\xFFFD"));  // cut short
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"x\xD800y")), "x\uFFFDy");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\uFFFD");
}

TEST(CodePage, NarrowingKeepsWhatTheCodePageHolds) {
  EXPECT_EQ(NarrowToCodePage("Größe €1"), "Größe €1");
  // Each character that does not fit gives one question mark, not one per byte: these two take six
  // bytes in UTF-8.
  EXPECT_EQ(NarrowToCodePage("日本 ok"), "?? ok");
  EXPECT_EQ(NarrowToCodePage("a\xFF"
                             "b"),
            "a?b");
  EXPECT_EQ(NarrowToCodePage("\U0001F600"), "?");
}

}  // namespace
