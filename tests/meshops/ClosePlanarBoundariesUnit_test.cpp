/*
 * Checks that ClosePlanarBoundaries caps the rims whose points lie in one plane, returns how many
 * it closed, leaves a bent rim open and returns 0 for a null model.
 */
#include "meshops/ClosePlanarBoundariesUnit.h"

#include <gtest/gtest.h>

#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(ClosePlanarBoundaries, ClosesTheFlatRimsOnly) {
  TSysModel tube;
  sectionfix::MakeCylinder(tube, 2, 5, 6, 24, /*capped=*/false);
  EXPECT_EQ(ClosePlanarBoundaries(&tube), 2);
  EXPECT_TRUE(meshopsfix::ClosedAndWoundAlike(tube));

  // One rim point lifted off its plane: that rim stays open.
  TSysModel bent;
  sectionfix::MakeCylinder(bent, 2, 5, 6, 24, false);
  TSysVertex* top = nullptr;
  for (TSysVertex* v : bent.Vertices)
    if (v->Z == 5) top = v;
  ASSERT_NE(top, nullptr);
  // Lifting one vertex by 0.01 is enough to spoil the top rim, while the bottom rim is still flat.
  top->Z = 5.01f;
  EXPECT_EQ(ClosePlanarBoundaries(&bent), 1);
  EXPECT_FALSE(IsModelClosed(&bent));
  bent.FindBoundaries();
  EXPECT_EQ(bent.Boundaries.Count, 1);

  EXPECT_EQ(ClosePlanarBoundaries(nullptr), 0);
}

}  // namespace
