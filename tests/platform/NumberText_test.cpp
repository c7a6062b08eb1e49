#include "platform/NumberText.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>

#include "support/RunCommand.h"
#include "support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

// Under a numeric locale with a decimal comma, as a window toolkit sets from
// the user's environment, numbers read as they do under "C". The locale is
// compiled into the test's folder, as no machine need have one installed.
TEST(NumberText, ParsingIgnoresADecimalCommaLocale) {
  TTempDir dir;
  const std::string folder = dir.File("locales");
  testsupport::RunCommand("mkdir -p '" + folder +
                          "' && printf 'LC_NUMERIC\\ndecimal_point \",\"\\nthousands_sep \".\"\\ngrouping -1\\n"
                          "END LC_NUMERIC\\n' > '" +
                          folder + "/comma' && localedef -c -f ANSI_X3.4-1968 -i '" + folder + "/comma' '" + folder +
                          "/comma_NUM' >/dev/null");
  ::setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // The C library keeps a copy of LOCPATH's search list per lookup.
  __lsan_disable();
#endif
  const bool switched = std::setlocale(LC_NUMERIC, "comma_NUM") != nullptr;
  std::optional<long double> extended = ParseExtended("1.5");
  std::optional<double> tiny = ParseFloat("1.5e-400"), huge = ParseFloat("1.5e400");
  std::setlocale(LC_NUMERIC, "C");
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(switched);
  ASSERT_TRUE(extended);
  EXPECT_EQ(*extended, 1.5L);
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, 0.0);
  EXPECT_FALSE(huge);
}

}  // namespace
