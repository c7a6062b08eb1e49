/*
 * Runs number patterns through FormatFloat and compares the exact texts.
 */
#include "platform/FormatFloat.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FormatFloat, Patterns) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding comes before the sign and
  // section are settled, so -0.001 prints 0 without a minus, and 0.01 under "0.0;(0.0);'zero'"
  // becomes zero. An empty negative section falls back to the first.
  const struct {
    const char* Pattern;
    long double Value;
    const char* Text;
  } cases[] = {
      {"0.##", 2, "2"},
      {"0.##", 2.5L, "2.5"},
      {"0.##", 1.005L, "1.01"},
      {"0.##", -1.234L, "-1.23"},
      {"0.##", -0.001L, "0"},
      {"0.##", 0.125L, "0.13"},
      {"0.00", 3, "3.00"},
      {"0.00", 0.005L, "0.01"},
      {"0", 2.5L, "3"},
      {"0", -2.5L, "-3"},
      {"000", 7, "007"},
      {"#.##", 0.5L, ".5"},
      {"#", 0, ""},
      {"0.0#", 1.2L, "1.2"},
      {"0.0#", 1.234L, "1.23"},
      {"#,##0.0", 1234567.891L, "1,234,567.9"},
      {"#,##0", 999, "999"},
      {"0.00 'mm'", 1.5L, "1.50 mm"},
      {"\"x=\"0.0", 2, "x=2.0"},
      {"0.0;(0.0)", -2, "(2.0)"},
      {"0.0;(0.0);'zero'", 0.01L, "zero"},
      {"0.0;;'zero'", -3, "-3.0"},
      {"", 0.1L, "0.1"},
      {"0.##", 1e25L, "1E25"},
      {"0.##", std::numeric_limits<long double>::infinity(), "INF"},
      {"0.##", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.Pattern, c.Value), c.Text) << c.Pattern << " " << static_cast<double>(c.Value);
}
