/*
 * Checks the text helpers, largely through tables of inputs and expected results that print the
 * input when a row fails. Besides conversions it covers version comparison, wildcard matching, a
 * string list with an integer for each entry, host lookup, and finding model files by name in a
 * TTempDir. Bad number text raises EConvertError, while lookups without a result report it through
 * their return value.
 */
#include "foundation/util/StringUtils.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

TEST(StringUtils, IntToStrThousandsGroupsByThreeFromTheRight) {
  struct Case {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1.000"},
               {12345, "12.345"},
               {999999, "999.999"},
               {1000000, "1.000.000"},
               {1234567, "1.234.567"},
               {1234567890, "1.234.567.890"},
               {INT32_MAX, "2.147.483.647"},
               {-5000, "-5000"},
               {INT32_MIN, "-2147483648"}};
  // Grouping starts at 1000 and applies to positive numbers; negative ones come out plain.
  // INT32_MIN is in the table because its positive counterpart does not fit into 32 bits.
  for (const Case& c : cases) EXPECT_EQ(IntToStrThousands(c.n), c.text) << c.n;
}

TEST(StringUtils, FloatToStrDigitsIsLocaleFreeFixedOrScientific) {
  EXPECT_EQ(FloatToStrDigits(2, 1.5L), "1.50");
  // Halves round away from zero: -2.5 gives -3, where printf in glibc would give -2.
  EXPECT_EQ(FloatToStrDigits(0, -2.5L), "-3");
  EXPECT_EQ(FloatToStrDigits(3, 1234567.0L), "1234567.000");
  // A negative digit count selects the scientific form: a blank in the place of the sign, 15
  // significant digits and a four-digit exponent, 1 + 16 + 6 = 23 characters.
  EXPECT_EQ(FloatToStrDigits(-1, 1.5L), " 1.50000000000000E+0000");
  EXPECT_EQ(FloatToStrDigits(-1, 1.5L).size(), 23u);
}

TEST(StringUtils, StrToFloatAnySeparatorTakesPointOrComma) {
  EXPECT_DOUBLE_EQ(StrToFloatAnySeparator("3,25"), 3.25);
  EXPECT_DOUBLE_EQ(StrToFloatAnySeparator("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(StrToFloatAnySeparator("-1e3"), -1000);
  // One separator is allowed, point or comma; a second one of either kind, text behind the number
  // or an empty string raises.
  for (const char* bad : {"", "abc", "1,2,3", "1.5,2", "3.25x"}) {
    EXPECT_THROW(StrToFloatAnySeparator(bad), EConvertError) << bad;
  }
  try {
    StrToFloatAnySeparator("x1");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
  }
  // A damaged file's 10 MB token is quoted, not copied into the message.
  try {
    StrToFloatAnySeparator(std::string(10'000'000, '7') + "x");  // NOLINT(bugprone-string-constructor)
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    // The quote stops after 64 characters and three dots, so the message stays short however long
    // the token is.
    EXPECT_EQ(e.Message(), "'" + std::string(64, '7') + "...' is not a valid floating point value");
  }
}

TEST(StringUtils, SmallTextRoutines) {
  EXPECT_TRUE(StrIsTrue("tRuE"));
  // Nothing is trimmed, so the trailing blank makes this a different word.
  EXPECT_FALSE(StrIsTrue("TRUE "));
  EXPECT_TRUE(StartsWithW("ab", "abc"));
  EXPECT_FALSE(StartsWithW("abcd", "abc"));
  EXPECT_TRUE(StartsWithW("", "abc"));
  // The cut is made at the first separator; without one the whole text comes back.
  EXPECT_EQ(TextBefore("key=value=x", "="), "key");
  EXPECT_EQ(TextBefore("plain", "="), "plain");
  struct Case {
    const char *s, *sub, *result;
  } removals[] = {{"aabb", "ab", ""},     {"xabyabz", "ab", "xyz"}, {"abc", "", "abc"},    {"aaa", "aa", "a"},
                  {"ababa", "aba", "ba"}, {"xaabby", "ab", "xy"},   {"abcabc", "abc", ""}, {"a", "ab", "a"}};
  // Removal goes on until no occurrence is left, including those formed when the rest closes up:
  // "aabb" loses its middle "ab", and the "ab" that remains goes too. It works from the left, so
  // "ababa" without "aba" leaves "ba". An empty substring removes nothing.
  for (const Case& c : removals) EXPECT_EQ(RemoveAllSubstrings(c.s, c.sub), c.result) << c.s << " - " << c.sub;
}

TEST(StringUtils, StampsHaveTheirFixedForms) {
  std::string date = DateStamp(), time = TimeStamp();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], '.');
  EXPECT_EQ(time[5], '.');
  EXPECT_LE(time.substr(0, 2), "23");
}

TEST(StringUtils, VersionPartsAndComparison) {
  // Parts count from 0, and a part that is missing, or empty as in "4..1", is 0.
  EXPECT_EQ(GetVersionPart(2, "4.10"), 0);
  EXPECT_EQ(GetVersionPart(1, "4.10"), 10);
  EXPECT_EQ(GetVersionPart(0, "4.10"), 4);
  EXPECT_EQ(GetVersionPart(1, "4..1"), 0);
  // Both texts saying that no version was found give -1 for the part asked for, which is below the
  // 0 of a missing part; other text that is no number raises.
  EXPECT_EQ(GetVersionPart(0, "No version found"), -1);
  EXPECT_EQ(GetVersionPart(3, "v: No version found!"), -1);
  EXPECT_THROW(GetVersionPart(1, "4.x"), EConvertError);
  struct Case {
    const char *required, *actual;
    bool atLeast;
  } cases[] = {
      {"4.2", "4.10", true},       {"4.2.1", "4.2", false},  {"4.2", "4.2.0.0", true}, {"2.1.0.17", "2.1.0.16", false},
      {"2.1.0.17", "2.1.1", true}, {"1.0.0.0.9", "1", true}, {"3", "2.99", false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsVersionAtLeast(c.required, c.actual), c.atLeast) << c.required << " vs " << c.actual;
}

TEST(StringUtils, WildcardMatching) {
  struct Case {
    const char *s, *mask;
    bool match;
  } cases[] = {
      {"ABC.STL", "*.STL", true},
      {"ABC.STL", "*.stl", false},
      {"AB", "A?", true},
      {"A", "A?", false},
      {"", "*", true},
      {"", "", true},
      {"", "?", false},
      {"ABC", "", false},
      {"ABC", "ABC", true},
      {"ABC", "AB", false},
      {"ABC", "A*C", true},
      {"AC", "A*C", true},
      {"ABCBC", "A*BC", true},
      {"ABCBD", "A*BC", false},
      {"X.STL.BAK", "*.STL", false},
      {"A.B.C", "*.*", true},
      {"ABC", "*?*?*?*", true},
      {"AB", "*?*?*?*", false},
      {"SCAN_01.STL", "SCAN_??.*", true},
      {"SCAN_1.STL", "SCAN_??.*", false},
  };
  // The mask must cover the whole text and case counts, so a caller who wants to ignore case has
  // to bring both to one case first. For "ABCBC" and "A*BC" the first BC leaves text over, and the
  // star must stretch on to the second.
  for (const Case& c : cases) EXPECT_EQ(WildcardMatchW(c.s, c.mask), c.match) << c.s << " ~ " << c.mask;
  // Many stars over a long text that does not match must not backtrack
  // exponentially.
  std::string text(4000, 'A');
  EXPECT_FALSE(WildcardMatchW(text, "*A*A*A*A*A*A*A*A*A*A*B"));
}

TEST(StringUtils, StringIntegerListSortsAndSearchesByValue) {
  TStringIntegerList list;
  list.AddValue("x", 7);
  list.AddValue("y", 3);
  list.AddValue("z", 7);
  EXPECT_FALSE(list.SortedByValue);
  EXPECT_EQ(list.IndexOfValue(7), 0);  // linear: the first entry with 7
  list.SortByValue();
  EXPECT_TRUE(list.SortedByValue);
  EXPECT_EQ(list[0], "y");
  EXPECT_EQ(list.Value(0), 3);
  // The values are now 3, 7, 7, and the first of the equal ones is answered.
  int32_t first = list.IndexOfValue(7);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(list.Value(first), 7);
  int32_t index = -1;
  // When the value is absent, index receives the place where it would belong: 5 goes between 3 and
  // 7 at 1, and 9 behind the last entry at 3.
  EXPECT_FALSE(list.FindValue(5, index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.FindValue(9, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOfValue(4), -1);
  list.Add("w");  // every addition ends the sorted-by-value state
  EXPECT_FALSE(list.SortedByValue);
  list.SortByValue();
  list.Insert(0, "v");
  EXPECT_FALSE(list.SortedByValue);
  // An entry inserted without a value carries 0.
  EXPECT_EQ(list.Value(0), 0);

  TStringIntegerList many;
  // 37 and 101 have no common factor, so the 200 entries run through all remainders 0 to 100.
  // After subtracting 50, each value from -50 to 50 occurs once or twice, which gives the search
  // both single and repeated values.
  for (int32_t i = 0; i < 200; ++i) many.AddValue("s", (i * 37) % 101 - 50);
  many.SortByValue();
  // Two values beyond each end test the search outside the stored range.
  for (int32_t v = -52; v <= 52; ++v) {
    int32_t at;
    bool found = many.FindValue(v, at);
    EXPECT_EQ(found, v >= -50 && v <= 50) << v;
    if (found) {
      EXPECT_TRUE(at == 0 || many.Value(at - 1) < v) << v;  // the first with v
    }
  }
}

TEST(StringUtils, HostAddress) {
  std::string address = "unchanged";
  // This label is no host name, yet it must give the loopback address just as localhost does.
  EXPECT_TRUE(ResolveHostAddress("This Computer (local)", address));
  EXPECT_EQ(address, "127.0.0.1");
  address = "unchanged";
  EXPECT_TRUE(ResolveHostAddress("localhost", address));
  EXPECT_EQ(address, "127.0.0.1");
  address = "unchanged";
  // The ending .invalid is reserved and does not resolve; the failure must leave the caller's
  // address alone.
  EXPECT_FALSE(ResolveHostAddress("no-such-host.invalid", address));
  EXPECT_EQ(address, "unchanged");
}

void Touch(const std::string& name) { std::ofstream(name) << "x"; }

TEST(StringUtils, ModelFileNamesAndListingByMask) {
  TTempDir dir;
  Touch(dir.File("part.z3"));
  Touch(dir.File("both.stl"));
  Touch(dir.File("both.z3"));
  // A .stl that is missing gives way to the .z3 beside it, whatever the case of the extension. An
  // existing .stl wins, and with neither file, or with another extension, the name comes back as
  // it was given.
  EXPECT_EQ(ResolveModelFileName(dir.File("part.stl")), dir.File("part.z3"));
  EXPECT_EQ(ResolveModelFileName(dir.File("part.STL")), dir.File("part.z3"));
  EXPECT_EQ(ResolveModelFileName(dir.File("both.stl")), dir.File("both.stl"));
  EXPECT_EQ(ResolveModelFileName(dir.File("none.stl")), dir.File("none.stl"));
  EXPECT_EQ(ResolveModelFileName(dir.File("part.ply")), dir.File("part.ply"));

  Touch(dir.File("scan"));
  Touch(dir.File("scan.hps"));
  Touch(dir.File(".scan.cfg"));
  std::filesystem::create_directory(dir.Path() / "scan.d");
  // Takes the list over and sorts it, since a directory yields its names in no fixed order.
  auto names = [](std::unique_ptr<TStringList> list) {
    list->Sort();
    return list->GetText();
  };
  std::string base = dir.File("scan");
  EXPECT_EQ(names(ListFilesA(base, 0, false)), "scan\r\nscan.hps\r\n");
  // The attribute adds folders to the files and does not replace them; without it scan.d stays
  // out.
  EXPECT_EQ(names(ListFilesA(base, faDirectory, false)), "scan\r\nscan.d\r\nscan.hps\r\n");
  // A leading dot makes a file hidden, so .scan.cfg appears only when hidden files are asked for.
  // The folder scan.d is again left out.
  EXPECT_EQ(names(ListFilesA(dir.File("*"), faHidden, false)),
            ".scan.cfg\r\nboth.stl\r\nboth.z3\r\npart.z3\r\nscan\r\nscan.hps\r\n");
  auto withPath = ListFilesA(dir.File("SCAN"), 0, /*withPath=*/true);  // names compare in any case
  withPath->Sort();
  ASSERT_EQ(withPath->Count(), 2);
  EXPECT_EQ((*withPath)[1], dir.Path().string() + "/scan.hps");
}

}  // namespace
