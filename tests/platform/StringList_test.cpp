/*
 * Checks the string list in its main uses: sorted with a rule for duplicates, carrying objects, as
 * name=value pairs, and as text or a file. Results are mostly compared as one joined string, which
 * shows order and content together. Index answers and change events are checked beside it.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

// Ends every entry with a semicolon, so an empty entry would still show.
std::string Joined(const TStringList& list) {
  std::string s;
  for (const auto& e : list) s += e.String + ";";
  return s;
}

TEST(StringList, SortedListsPlaceAndFindEntriesIgnoringAsciiCase) {
  TStringList list;
  list.SetSorted(/*sorted=*/true);
  for (const char* s : {"delta", "Alpha", "charlie", "bravo"}) list.Add(s);
  EXPECT_EQ(Joined(list), "Alpha;bravo;charlie;delta;");
  EXPECT_EQ(list.Add("ALPHA"), 0);  // a duplicate is ignored by default
  EXPECT_EQ(list.Count(), 4);
  int32_t index;
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 2);
  // On a miss the index tells where the string would go: "c" sorts after bravo and before charlie,
  // which is 2.
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("Delta"), 3);
  // A sorted list picks the places itself, so inserting at a chosen index throws.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  list.Duplicates = dupError;
  EXPECT_THROW(list.Add("bravo"), EStringListError);
  list.Duplicates = dupAccept;
  list.Add("bravo");
  EXPECT_EQ(Joined(list), "Alpha;bravo;bravo;charlie;delta;");
  list.SetCaseSensitive(/*caseSensitive=*/true);
  EXPECT_EQ(list.IndexOf("alpha"), -1);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  TStringList list;
  TObject a, b, c;
  list.AddObject("c", &c);
  list.AddObject("a", &a);
  list.AddObject("b", &b);
  list.Sort();
  EXPECT_EQ(list.GetObject(0), &a);
  EXPECT_EQ(list.GetObject(2), &c);
  // Swapping the two arguments turns the order round.
  list.CustomSort([](const TStringList& l, int32_t x, int32_t y) { return l.CompareStrings(l[y], l[x]); });
  EXPECT_EQ(Joined(list), "c;b;a;");
  EXPECT_EQ(list.IndexOfObject(&b), 1);
  // The entry is taken out and put in again, so c;b;a becomes b;a;c, whereas Exchange swaps two
  // places.
  list.Move(0, 2);
  EXPECT_EQ(Joined(list), "b;a;c;");
  list.Exchange(0, 1);
  EXPECT_EQ(list.GetObject(0), &a);
  EXPECT_THROW(list.Get(3), EStringListError);
}

TEST(StringList, NamesValuesTextAndFiles) {
  TStringList list;
  // CR LF, a lone LF and a lone CR each end a line, which gives four entries.
  list.SetText("Key=1\r\nother=two=2\nplain\rlast");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Values("key"), "1");
  // Only the first equals sign splits name from value.
  EXPECT_EQ(list.Values("other"), "two=2");
  EXPECT_EQ(list.Names(2), "");
  list.SetValue("new", "v");
  list.SetValue("Key", "");  // an empty value removes the entry
  EXPECT_EQ(Joined(list), "other=two=2;plain;last;new=v;");
  EXPECT_EQ(list.GetText(), "other=two=2\r\nplain\r\nlast\r\nnew=v\r\n");

  TTempDir dir;
  list.SaveToFile(dir.File("list.txt"));
  TStringList back;
  back.LoadFromFile(dir.File("list.txt"));
  EXPECT_EQ(Joined(back), Joined(list));
  EXPECT_THROW(back.LoadFromFile(dir.File("missing.txt")), EFOpenError);
}

TEST(StringList, UpdatesHoldBackTheChangeEvent) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStringList&) { ++changes; };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  // Updates nest: the inner end reports nothing, and the outer one reports both additions as a
  // single change.
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
}

}  // namespace
