#include "foundation/math/NearPointGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

bool NearerByAll(const std::vector<TVector3f>& entered, const TVector3f& p, float spacing) {
  for (const TVector3f& q : entered) {
    const double dx = double(p.X) - q.X, dy = double(p.Y) - q.Y, dz = double(p.Z) - q.Z;
    if (dx * dx + dy * dy + dz * dz < double(spacing) * spacing) return true;
  }
  return false;
}

// Thinning random points (many near cell borders, some at exactly the
// spacing along an axis) keeps what comparing with every kept point keeps,
// for a small and a large spacing and across the origin.
TEST(NearPointGrid, ThinsAsComparingWithEveryPointDoes) {
  for (const float spacing : {0.05f, 3.0f}) {
    SCOPED_TRACE(spacing);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-10 * spacing, 10 * spacing);
    std::uniform_int_distribution<int> axis(0, 2);
    TNearPointGrid grid(spacing, 16);  // grows past its first room
    std::vector<TVector3f> kept;
    for (int i = 0; i < 3000; ++i) {
      TVector3f p{u(rng), u(rng), u(rng)};
      if (i % 3 == 0 && !kept.empty()) {
        // Just at, or just inside, the spacing from a kept point.
        p = kept[size_t(i) % kept.size()];
        p[axis(rng)] += i % 2 ? spacing : std::nextafter(spacing, 0.0f);
      }
      const bool nearer = NearerByAll(kept, p, spacing);
      ASSERT_EQ(grid.AnyNearer(p), nearer) << i;
      if (nearer) continue;
      grid.Enter(p);
      kept.push_back(p);
    }
    EXPECT_GT(kept.size(), 300u);
  }
}

TEST(NearPointGrid, NothingIsNearerThanNoSpacingNorToNaN) {
  TNearPointGrid none(0);
  none.Enter({1, 1, 1});
  EXPECT_FALSE(none.AnyNearer({1, 1, 1}));
  TNearPointGrid grid(1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  grid.Enter({nan, 0, 0});
  grid.Enter({1e30f, 0, 0});
  EXPECT_FALSE(grid.AnyNearer({nan, 0, 0}));
  EXPECT_FALSE(grid.AnyNearer({0, 0, 0}));
  EXPECT_TRUE(grid.AnyNearer({1e30f, 0.5f, 0}));
}

}  // namespace
