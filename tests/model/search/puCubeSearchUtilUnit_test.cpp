#include <gtest/gtest.h>

#include <vector>

#include "model/search/puCubeSearchUtilUnit.h"

namespace {

std::vector<void*> Chain(const TCubeRefList& list) {
  std::vector<void*> out;
  for (const TCubeRef* r = list.First; r; r = r->Next) out.push_back(r->Item);
  return out;
}

// Removal moves the first item into the removed one's place, with heap and
// pooled references mixed in one chain.
TEST(CubeRefList, RemovalKeepsTheChainShortAndOrdered) {
  TStaticMemoryManager pool(4096, 4096, /*zeroFill=*/false);
  int x, y, z;
  TCubeRefList list;
  list.AddRef(&z);
  {
    TStaticMemoryScope scope(pool);
    EXPECT_TRUE(list.AddStaticRefUnique(&y));
    EXPECT_FALSE(list.AddStaticRefUnique(&y));
    list.AddStaticRef(&x);
  }
  ASSERT_EQ(Chain(list), (std::vector<void*>{&x, &y, &z}));
  EXPECT_EQ(list.Count, 3);
  EXPECT_TRUE(list.RemoveRef(&z));
  EXPECT_EQ(Chain(list), (std::vector<void*>{&y, &x}));
  EXPECT_FALSE(list.RemoveRef(&z));
  list.AddItem(&y, /*AllowDuplicate=*/true);
  EXPECT_EQ(list.Count, 3) << "a duplicate when allowed";
  list.AddItem(&y, /*AllowDuplicate=*/false);
  EXPECT_EQ(list.Count, 3);
  list.Clear();
  EXPECT_EQ(list.First, nullptr);
  EXPECT_EQ(list.Count, 0);
}

}  // namespace
