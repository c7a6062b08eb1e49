// Locale-free number conversions of the text model files, and the
// control-character filter.

#include <gtest/gtest.h>

#include "model/files/niUtilUnitNumbers.h"
#include "platform/Exceptions.h"

namespace {

TEST(NumberParsing, CommasReadAsDotsAndIGESExponentLetters) {
  EXPECT_EQ(StrToFloat(" -2.5e1 "), -25.0L);
  // Each of the first and last strings is accepted by one of the other two readers below; the
  // plain one refuses both.
  for (const char* bad : {"1,5", "", "1.5D+02"}) EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  EXPECT_EQ(StrToFloatCommaAsDot("1,5"), 1.5L);
  EXPECT_EQ(StrToFloatCommaAsDot("1.5"), 1.5L);
  EXPECT_EQ(StrToFloatCommaAsDot(" -2,25e1 "), -22.5L);
  EXPECT_EQ(IGESStrToFloat("1.5D+02"), 150.0L);
  // -0.0025 has no exact binary form, unlike the other expected values, so it is compared within a
  // tolerance.
  EXPECT_NEAR(static_cast<double>(IGESStrToFloat("-2.5D-3")), -0.0025, 1e-18);
  for (const char* bad : {"1,000,5", "", "x"}) EXPECT_THROW(StrToFloatCommaAsDot(bad), EConvertError) << bad;
  EXPECT_THROW(IGESStrToFloat("1.5d+02"), EConvertError);
  // Caught by hand to see the text: the message quotes the input with its commas, not a converted
  // copy.
  try {
    StrToFloatCommaAsDot("1,2,3");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,2,3' is not a valid floating point value");
  }
}

TEST(StripControlChars, DropsCodesBelow32Only) {
  EXPECT_EQ(StripControlChars("Ear\timpression\r\nleft\x01\x1f"), "Earimpressionleft");
  // UTF-8 bytes from 0x80 up are negative in a signed char, so a signed comparison with 32 would
  // drop them.
  EXPECT_EQ(StripControlChars("Größe ✓ \x7f~"), "Größe ✓ \x7f~") << "space, DEL and UTF-8 stay";
  EXPECT_EQ(StripControlChars(std::string("a\0b", 3)), "ab");
  EXPECT_EQ(StripControlChars(""), "");
}

}  // namespace
