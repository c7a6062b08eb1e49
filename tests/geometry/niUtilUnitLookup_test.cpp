// The name/value table: the strict reading rules on a five-line file,
// lookups ignoring case, saving, placeholders, the loose reading rules, the
// 8-bit file boundary and the value-with-unit text.

#include "geometry/niUtilUnitLookup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

void WriteBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(TniLookup, StrictFileSkipsCommentsExpandsAndKeepsTheFirstDefinition) {
  TTempDir dir;
  const std::string file = dir.File("measurements.ini");
  WriteBytes(file, "A = 1\r\nB=%A%2\r\n# comment\r\nA=3\r\nx\r\n");
  const auto table = LoadLookupFromFile(file);
  ASSERT_EQ(table->Names.Count(), 2);
  EXPECT_EQ(table->Lookup("A"), "1");
  EXPECT_EQ(table->Lookup("B"), "12");
  EXPECT_EQ(table->Lookup("a"), "1");
  EXPECT_EQ(table->Lookup("C"), "");
  EXPECT_EQ(IndexOfString(table->Names, "A"), 0);
  EXPECT_EQ(IndexOfString(table->Names, "a"), -1);

  const std::string saved = dir.File("saved.ini");
  SaveLookupToFile(saved, *table);
  EXPECT_EQ(ReadBytes(saved), "A=1\r\nB=12\r\n");

  // Loading again clears first; a missing file raises and leaves it empty.
  table->LoadFromFile(saved);
  EXPECT_EQ(table->Names.Count(), 2);
  EXPECT_THROW(table->LoadFromFile(dir.File("none.ini")), EInOutError);
  EXPECT_EQ(table->Names.Count(), 0);
  EXPECT_THROW(SaveLookupToFile(dir.File("no/such/folder/x.ini"), *table), EInOutError);
}

TEST(TniLookup, AddSetValueAndAssign) {
  TniLookup t;
  t.Add("", "x");
  t.SetValue("", "x");
  EXPECT_EQ(t.Names.Count(), 0);
  t.Add("Size", "1");
  t.Add("SIZE", "2");
  EXPECT_EQ(t.Lookup("size"), "1");
  t.SetValue("size", "3");
  t.SetValue("Width", "4");
  EXPECT_EQ(t.Names.Count(), 2);
  EXPECT_EQ(t.Lookup("Size"), "3");
  TniLookup copy;
  copy.Add("old", "gone");
  copy.Assign(t);
  EXPECT_EQ(copy.Names.Count(), 2);
  EXPECT_EQ(copy.Names[1], "Width");
  EXPECT_EQ(copy.Lookup("old"), "");
}

TEST(TniLookup, PlaceholderExpansion) {
  TniLookup t;
  t.Add("A", "1");
  t.Add("Dir", "c:\\data");
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"%Dir%\\%a%.txt", "c:\\data\\1.txt"},
      {"x%A", "x"},         // no closing percent sign: the rest is dropped
      {"50%%", "50"},       // the empty name
      {"%unknown%-", "-"},  // an unknown name gives nothing
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(t, c.text), c.expected) << c.text;
}

TEST(TniLookup, LooseReadingKeepsEveryLineAndCodePageRoundTrips) {
  TTempDir dir;
  const std::string file = dir.File("job.txt");
  // "Größe" in Windows-1252, LF and CR line ends, a value with "=".
  WriteBytes(file,
             "# head\nGr\xF6\xDF"
             "e = 4 mm\rA=1\nA = x=y\nloose\n");
  TniLookup t;
  t.Strict = false;
  t.LoadFromFile(file);
  ASSERT_EQ(t.Names.Count(), 5);
  EXPECT_EQ(t.Names[0], "");
  EXPECT_EQ(t.Values[0], "# head");
  EXPECT_EQ(t.Names[1], "Größe");
  EXPECT_EQ(t.Values[1], "4 mm");
  EXPECT_EQ(t.Values[3], "x=y");
  EXPECT_EQ(t.Values[4], "loose");
  TniLookup strict;
  strict.SetValue("Größe", "5 €");
  strict.SetValue("Pi", "\xCF\x80");  // not in the code page
  SaveLookupToFile(file, strict);
  EXPECT_EQ(ReadBytes(file),
            "Gr\xF6\xDF"
            "e=5 \x80\r\nPi=?\r\n");
  strict.LoadFromFile(file);
  EXPECT_EQ(strict.Lookup("größe"), "5 €");
}

TEST(FormatValueWithUnit, FixedWithSevenDigitsOrADash) {
  EXPECT_EQ(FormatValueWithUnit(2.5L, 1, " mm"), "2.5 mm");
  EXPECT_EQ(FormatValueWithUnit(-0.1L, 2, " mm"), "-");
  EXPECT_EQ(FormatValueWithUnit(0, 2, ""), "0.00");
  EXPECT_EQ(FormatValueWithUnit(12345.6789L, 4, "°"), "12345.6800°");
  EXPECT_EQ(FormatValueWithUnit(1.23456789L, 3, ""), "1.235");
  EXPECT_NE(FormatValueWithUnit(123456789.0L, 1, "").find('E'), std::string::npos);
}
