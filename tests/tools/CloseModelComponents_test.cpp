// Closing an open tube along a plane with the shape construction's help:
// the close-off rounded by a fillet, and the loft out to a cap beyond the
// plane.

#include <gtest/gtest.h>

#include "meshops/CloseModelFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/ivCloseModelByPlaneCutComponentA.h"
#include "meshops/wyCloseModelComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using closefix::CountOnPlane;
using closefix::Highest;
using closefix::MakeTube;

}  // namespace

TEST(CloseModelByPlaneCut, AFilletRoundsTheCloseOffWhenItCan) {
  TSysModel tube;
  MakeTube(tube, 0, 0.02f);
  TivCloseModelByPlaneCutComponentA close;
  close.OModel = &tube;
  close.Offset = 2;
  const int32_t result = close.Execute();
  ASSERT_EQ(result, 0) << close.MessageText;
  meshopsfix::ExpectClosedEverywhere(tube);
  // The plateau stands at the extension beyond the plane, not at it as the
  // flat cap would.
  EXPECT_NEAR(Highest(tube, close.PlanePoint, close.PlaneNormal), 2, 0.3);
}

TEST(CloseModelLoft, CutsAtThePlaneAndLoftsToACapBeyondIt) {
  TSysModel tube;
  MakeTube(tube);
  TwyCloseModelComponentA close;
  close.OModel = &tube;
  close.PlanePoint = {0, -15, 0};
  close.PlaneNormal = {0, -1, 0};
  ASSERT_EQ(close.Execute(), 0) << close.MessageText;
  EXPECT_NEAR(Highest(tube, close.PlanePoint, close.PlaneNormal), close.LoftOffset, 1e-3);
  const TVector3f capPlane = VectorAdd3f(close.PlanePoint, VectorScale3f(close.PlaneNormal, close.LoftOffset));
  EXPECT_GT(CountOnPlane(tube, capPlane, close.PlaneNormal), 3);
  meshopsfix::ExpectClosedEverywhere(tube);
}
