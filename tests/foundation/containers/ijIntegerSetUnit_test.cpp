#include "foundation/containers/ijIntegerSetUnit.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

TEST(IntegerSet, SortsAndDropsDuplicatesOnRead) {
  TijIntegerSet set;
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.IndexOf(0), -1);
  for (int32_t v : {5, 3, 5, 1}) set.Add(v);
  EXPECT_EQ(set.Count(), 3);
  TijSetList list;
  set.ToArray(list);
  EXPECT_EQ(list, (TijSetList{1, 3, 5}));
  EXPECT_EQ(set.IndexOf(5), 2);
  EXPECT_EQ(set.IndexOf(4), -1);
  set.Add(4);  // after a read: sorted again on the next one
  set.Add(-7);
  EXPECT_EQ(set.IndexOf(4), 3);
  set.ToArray(list);
  EXPECT_EQ(list, (TijSetList{-7, 1, 3, 4, 5}));
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.IndexOf(5), -1);
}

TEST(IntegerSet, GrowsByHalfWhenFull) {
  TijIntegerSet set;
  EXPECT_EQ(set.Capacity(), 100);
  for (int32_t i = 0; i < 100; ++i) set.Add(i);
  EXPECT_EQ(set.Capacity(), 100);
  set.Add(100);
  EXPECT_EQ(set.Capacity(), 150);
  for (int32_t i = 0; i < 76; ++i) set.Add(i);
  EXPECT_EQ(set.Capacity(), 225);
  for (int32_t i = 0; i < 50; ++i) set.Add(i);
  EXPECT_EQ(set.Capacity(), 338);  // 337.5 rounds to the even neighbour
  EXPECT_EQ(set.Count(), 101);
}

TEST(IntegerSet, MatchesASetUnderRandomBatches) {
  std::mt19937 random(5);
  TijIntegerSet set;
  std::set<int32_t> expected;
  for (int batch = 0; batch < 50; ++batch) {
    for (int i = 0; i < 300; ++i) {
      int32_t v = static_cast<int32_t>(random() % 2001) - 1000;
      set.Add(v);
      expected.insert(v);
    }
    ASSERT_EQ(set.Count(), static_cast<int32_t>(expected.size()));
    TijSetList list;
    set.ToArray(list);
    ASSERT_EQ(list, TijSetList(expected.begin(), expected.end()));
    for (int32_t probe = -1002; probe <= 1002; probe += 7) {
      auto it = expected.find(probe);
      ASSERT_EQ(set.IndexOf(probe),
                it == expected.end() ? -1 : static_cast<int32_t>(std::distance(expected.begin(), it)));
    }
  }
}

}  // namespace
