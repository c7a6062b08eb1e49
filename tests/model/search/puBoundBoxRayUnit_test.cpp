// The box's face-by-face line crossing: entry first along the direction
// whichever side the origin is on; a miss leaves the outputs alone.

#include "model/search/puBoundBoxRayUnit.h"

#include <gtest/gtest.h>

#include "foundation/math/VectorExpect.h"
#include "model/search/puUtilUnit.h"

namespace {

TEST(BoundBoxRay, CrossingsFaceByFace) {
  const TpuBoundBox3f box(-1, 1, -2, 2, -3, 3);
  // The crossings are those of the whole line, not of a ray, so a box behind the origin is still
  // met. The slanted case reaches x = -1 at t = 1, where y = 1, and leaves at y = 2 at t = 2,
  // where x = 0; x = 1 would come only at t = 3.
  struct Case {
    const char* what;
    TVector3f p, d;
    bool meets;
    TVector3f entry, exit;
  } cases[] = {
      {"along +z from outside", {0.5f, 0.5f, -10}, {0, 0, 1}, true, {0.5f, 0.5f, -3}, {0.5f, 0.5f, 3}},
      {"along -z from outside", {0.5f, 0.5f, 10}, {0, 0, -1}, true, {0.5f, 0.5f, 3}, {0.5f, 0.5f, -3}},
      {"origin inside, along +x", {0, 0, 0}, {1, 0, 0}, true, {-1, 0, 0}, {1, 0, 0}},
      {"box behind the origin", {0, 0, 10}, {0, 0, 1}, true, {0, 0, -3}, {0, 0, 3}},
      {"slanted through two side faces", {-2, 0, 0}, {1, 1, 0}, true, {-1, 1, 0}, {0, 2, 0}},
      {"passes beside the box", {5, 0, -10}, {0, 0, 1}, false, {}, {}},
      {"parallel within 1e-6 of every face", {0, 0, -10}, {0, 0, 5e-7f}, false, {}, {}},
  };
  for (const Case& c : cases) {
    // Start values that no expected crossing has, set afresh for each case, so that a write on a
    // miss shows under the zero tolerance below.
    TVector3f entry{7, 7, 7}, exit{8, 8, 8};
    ASSERT_EQ(IntersectRay(box, c.p, c.d, entry, exit), c.meets) << c.what;
    if (!c.meets) {
      EXPECT_TRUE(Near3(entry, {7, 7, 7}, 0)) << c.what;
      EXPECT_TRUE(Near3(exit, {8, 8, 8}, 0)) << c.what;
      continue;
    }
    EXPECT_TRUE(Near3(entry, c.entry, 1e-5)) << c.what;
    EXPECT_TRUE(Near3(exit, c.exit, 1e-5)) << c.what;
  }
}

}  // namespace
