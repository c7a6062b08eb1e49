#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberText, FixedRoundsHalvesAwayOnTheDecimalValue) {
  struct Case {
    long double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1.5L, 2, "1.50"},     {0.125L, 2, "0.13"},
      {-0.125L, 2, "-0.13"}, {2.675, 2, "2.67"},
      {-0.001L, 2, "0.00"},  {0.0L, 0, "0"},
      {0.5L, 0, "1"},        {1234567.891L, 1, "1234567.9"},
      {9.995L, 2, "10.00"},  {1e20L, 0, "100000000000000000000"},
      {0.0004L, 3, "0.000"}, {0.0005L, 3, "0.001"},
      {-3.0L, 0, "-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << (double)c.value;
}

TEST(NumberText, GeneralFormSwitchesToScientificAtTheLimits) {
  struct Case {
    long double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1.5L, "1.5"},
      {-2, "-2"},
      {0.0001L, "0.0001"},
      // Fixed down to 0.00001, as files written by the system show them.
      {0.00001L, "0.00001"},
      {-0.000025L, "-0.000025"},
      {9.99999999999999999e-6L, "0.00001"},  // rounds up into the fixed range
      {9.9e-6L, "9.9E-6"},
      {1.5e-7L, "1.5E-7"},
      {1e15L, "1E15"},
      {123456789012345.0L, "123456789012345"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {100, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text);
}

TEST(NumberText, ScientificFormIs23Characters) {
  EXPECT_EQ(FormatScientific(1.5L), " 1.50000000000000E+0000");
  EXPECT_EQ(FormatScientific(-1.5e-10L), "-1.50000000000000E-0010");
  EXPECT_EQ(FormatScientific(0.0L), " 0.00000000000000E+0000");
  EXPECT_EQ(FormatScientific(1.5L).size(), 23u);
  EXPECT_EQ(FormatScientific(9.9999999999999999L), " 1.00000000000000E+0001");
}

TEST(NumberText, ParsingIsLocaleFreeAndStrict) {
  EXPECT_EQ(ParseFloat(" 1.5 "), 1.5);
  EXPECT_EQ(ParseFloat("-2.5e3"), -2500.0);
  EXPECT_EQ(ParseFloat("+.5"), 0.5);
  EXPECT_FALSE(ParseFloat("1,5"));
  EXPECT_EQ(ParseFloat("1,5", true), 1.5);
  for (const char* bad : {"", " ", "abc", "1.5x", "1..5", "e5", "1e", "--1", "1 5"})
    EXPECT_FALSE(ParseFloat(bad)) << bad;
  // Beyond a double's range is no number; below it is zero (or a subnormal).
  for (const char* huge : {"1e400", "-1e400", "1.8e308", "99999e99999"}) {
    EXPECT_FALSE(ParseFloat(huge)) << huge;
    EXPECT_TRUE(IsRealText(huge)) << huge;
  }
  EXPECT_EQ(ParseFloat("1e-400"), 0.0);
  EXPECT_TRUE(std::signbit(*ParseFloat("-1e-400")));
  EXPECT_GT(*ParseFloat("3e-320"), 0.0);
  EXPECT_EQ(ParseFloat("1.7e308"), 1.7e308);
  EXPECT_FALSE(ParseExtended("1e5000"));
  EXPECT_FALSE(IsRealText("1e"));
  auto back = ParseFloat(FormatScientific(0.1L));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, 0.1);
  EXPECT_EQ(ParseInt(" 42"), 42);
  EXPECT_EQ(ParseInt("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseInt("$1F"), 31);
  EXPECT_EQ(ParseInt("0x10"), 16);
  EXPECT_FALSE(ParseInt("9223372036854775808"));
  EXPECT_FALSE(ParseInt("12a"));
  EXPECT_FALSE(ParseInt(""));
}

}  // namespace
