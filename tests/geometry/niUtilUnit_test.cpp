// Locale-free number conversions of the text model files.

#include <gtest/gtest.h>

#include "geometry/niUtilUnit.h"
#include "platform/Exceptions.h"

namespace {

TEST(NumberParsing, CommasReadAsDotsAndIGESExponentLetters) {
  EXPECT_EQ(StrToFloatCommaAsDot("1,5"), 1.5L);
  EXPECT_EQ(StrToFloatCommaAsDot("1.5"), 1.5L);
  EXPECT_EQ(StrToFloatCommaAsDot(" -2,25e1 "), -22.5L);
  EXPECT_EQ(IGESStrToFloat("1.5D+02"), 150.0L);
  EXPECT_NEAR(static_cast<double>(IGESStrToFloat("-2.5D-3")), -0.0025, 1e-18);
  // With its commas read as dots, "1,000,5" becomes 1.000.5, which is no number, so digit grouping
  // is refused rather than skipped.
  for (const char* bad : {"1,000,5", "", "x"}) EXPECT_THROW(StrToFloatCommaAsDot(bad), EConvertError) << bad;
  // A small d is not taken as an exponent letter.
  EXPECT_THROW(IGESStrToFloat("1.5d+02"), EConvertError);
  try {
    StrToFloatCommaAsDot("1,2,3");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    // The message quotes the text as passed in, commas still in place.
    EXPECT_EQ(e.Message(), "'1,2,3' is not a valid floating point value");
  }
}

}  // namespace
