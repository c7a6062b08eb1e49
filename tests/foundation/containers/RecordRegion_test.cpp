#include "foundation/containers/RecordRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

TEST(RecordRegion, BlocksAreAlignedWritableAndReadAsZeroWhenTakenAgain) {
  const size_t before = recordregion::BytesInUse();
  auto* big = static_cast<uint8_t*>(recordregion::Take(3 * kMiB, 2 * kMiB));
  auto* small = static_cast<uint8_t*>(recordregion::Take(100, 8));
  ASSERT_NE(big, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(recordregion::Holds(big));
  EXPECT_TRUE(recordregion::Holds(small));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % (2 * kMiB), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 4096, 0u);
  EXPECT_TRUE(small >= big + 3 * kMiB || small + 4096 <= big);
  EXPECT_EQ(recordregion::BytesInUse(), before + 3 * kMiB + 4096);
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[3 * kMiB - 1], 0);
  std::memset(big, 0xAB, 3 * kMiB);
  std::memset(small, 0xCD, 100);

  recordregion::Give(big, 3 * kMiB);
  auto* again = static_cast<uint8_t*>(recordregion::Take(3 * kMiB, 2 * kMiB));
  ASSERT_NE(again, nullptr);
  for (size_t at : {size_t(0), kMiB, 3 * kMiB - 1}) EXPECT_EQ(again[at], 0) << at;
  EXPECT_EQ(small[99], 0xCD);
  recordregion::Give(again, 3 * kMiB);
  recordregion::Give(small, 100);
  EXPECT_EQ(recordregion::BytesInUse(), before);
}

// Pieces given back in any order join again: side by side, they come back
// as one block where they lay.
TEST(RecordRegion, GivenNeighboursJoinAndTooLargeAsksFail) {
  std::vector<uint8_t*> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back(static_cast<uint8_t*>(recordregion::Take(kMiB, 4096)));
  for (uint8_t* p : pieces) ASSERT_NE(p, nullptr);
  for (int i : {1, 3, 0, 2, 5, 7, 4, 6}) recordregion::Give(pieces[i], kMiB);
  const size_t before = recordregion::BytesInUse();
  bool sideBySide = true;
  for (int i = 1; i < 8; ++i) sideBySide = sideBySide && pieces[i] == pieces[i - 1] + kMiB;
  auto* whole = static_cast<uint8_t*>(recordregion::Take(8 * kMiB, 4096));
  ASSERT_NE(whole, nullptr);
  if (sideBySide) {
    EXPECT_EQ(whole, pieces[0]);
  }
  recordregion::Give(whole, 8 * kMiB);
  EXPECT_EQ(recordregion::BytesInUse(), before);

  EXPECT_EQ(recordregion::Take(recordregion::kBytes + 1, 4096), nullptr);
  EXPECT_EQ(recordregion::Take(recordregion::kBytes, 4096), nullptr);
  void* still = recordregion::Take(4096, 4096);
  EXPECT_NE(still, nullptr);
  recordregion::Give(still, 4096);
}

TEST(RecordRegion, AddressesOutsideKeepOneNameEach) {
  int a = 0, b = 0;
  const uint32_t na = recordregion::NameOutside(&a), nb = recordregion::NameOutside(&b);
  EXPECT_NE(na, nb);
  EXPECT_EQ(recordregion::NameOutside(&a), na);
  EXPECT_NE(na & recordregion::kOutside, 0u);
  EXPECT_EQ(recordregion::AtOutside(na), &a);
  EXPECT_EQ(recordregion::AtOutside(nb), &b);
  EXPECT_FALSE(recordregion::Holds(&a));
  EXPECT_FALSE(recordregion::Holds(nullptr));
}

}  // namespace
