/*
 * Checks Format against exact texts for each kind of placeholder, then checks that unfit patterns
 * or arguments raise EConvertError.
 */
#include "platform/FormatText.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace {

TEST(FormatText, PatternsGiveTheSystemsTexts) {
  EXPECT_EQ(Format("Unable to extract plane (%s)", {"no facets"}), "Unable to extract plane (no facets)");
  EXPECT_EQ(Format("%3.5f %3.5f %3.5f", {1.0, -0.5f, 2.123456}), "1.00000 -0.50000 2.12346");
  EXPECT_EQ(Format("%d.%d.%d.%d", {192, 168, 0, 1}), "192.168.0.1");
  EXPECT_EQ(Format("%f|%.0f|%.3f", {1.5, 2.5, 0.0005}), "1.50|3|0.001");
  EXPECT_EQ(Format("%e", {1.5}), "1.50000000000000E+000");
  EXPECT_EQ(Format("%.3e", {-12345.0}), "-1.23E+004");
  EXPECT_EQ(Format("%g %g", {0.1, 1e20}), "0.1 1E20");
  EXPECT_EQ(Format("%n", {1234567.891}), "1,234,567.89");
  EXPECT_EQ(Format("[%5d|%-5d|%.3d|%x|%.4x]", {42, 42, 7, 255, 255}), "[   42|42   |007|FF|00FF]");
  EXPECT_EQ(Format("%.2s|%-4s|%4s", {"abc", "ab", "ab"}), "ab|ab  |  ab");
  // An explicit index also moves the position for what follows: after %0:s the plain %s takes
  // argument 1, so b is printed again.
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
  // A star takes its number from the arguments: 4 is the width for 7, and 1 the decimals for 2.25,
  // which rounds to 2.3.
  EXPECT_EQ(Format("%*d|%.*f|100%%", {4, 7, 1, 2.25}), "   7|2.3|100%");
  EXPECT_EQ(Format("%u %d", {static_cast<uint64_t>(18446744073709551615ull), int64_t{-5}}), "18446744073709551615 -5");
}

TEST(FormatText, BadPatternsAndArgumentsAreConvertErrors) {
  for (const char* pattern : {"%d", "%s %s", "%q", "%", "%5"})
    EXPECT_THROW(Format(pattern, {"x"}), EConvertError) << pattern;
  // An integer is not converted for %f; the argument must be a floating-point value.
  EXPECT_THROW(Format("%f", {3}), EConvertError);
  try {
    Format("%d", {"x"});
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
  }
}

}  // namespace
