// Closing an open cup along a plane: the flat cap after the plane of a
// plane-cut-and-offset feature, the loft with a transform's plane, written
// plane fields, and what leaves the model as it came.

#include <gtest/gtest.h>

#include <cmath>

#include "PlaneCutFixtures.h"
#include "editing/FeatureMatrixUnit.h"
#include "editing/OCloseModelByPlaneCutOperationUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// A placement whose y axis runs along z, through (0, 0, Height).
class TUpright : public IFeatureMatrix {
 public:
  explicit TUpright(float height) : Height(height) {}
  void GetMatrix(TMatrix4x4f& m) const override {
    m = IdentityMatrix4x4f;
    m[1] = {0, 0, -1, 0};
    m[2] = {0, 1, 0, Height};
  }
  float Height;
};

float HighestZ(TSysModel& m) {
  float h = -1e30f;
  for (TSysVertex* v : m.Vertices)
    if (FacetCountOf(v) > 0) h = std::max(h, v->Z);
  return h;
}

}  // namespace

TEST(CloseModelByPlaneCutOperation, FlatCapAfterThePlaneCutFeaturesPlane) {
  TSysModel cup, cut;
  planecutfix::MakeCup(cup);
  TOPlaneCutAndOffsetFeature planeCut;
  planeCut.SetInputModel(&cup);
  planeCut.SetOutputModel(&cut);
  planeCut.PlaneCutOnly = true;
  planeCut.Rebuild();
  ASSERT_TRUE(planeCut.GetRebuildSucceeded());
  TOCloseModelByPlaneCutOperation close;
  close.PlaneCut = &planeCut;
  close.Settings.Offset = 0;
  ASSERT_TRUE(close.Run(cut, nullptr));
  meshopsfix::ExpectClosedEverywhere(cut);
  // The cap lies in the cut's plane moved 0.1 beyond the rim.
  EXPECT_NEAR(close.PlaneNormal.Z, 1, 1e-3);
  int onCap = 0;
  for (TSysVertex* v : cut.Vertices) onCap += FacetCountOf(v) > 0 && std::fabs(v->Z - 9.4f) < 1e-3f;
  EXPECT_GE(onCap, 48);
  EXPECT_NEAR(HighestZ(cut), 9.4, 1e-3);
  // The scratch marks are gone.
  for (TSysFacet* f : cut.Facets) {
    EXPECT_EQ(f->Flags & 0xC0u, 0u);
  }
}

TEST(CloseModelByPlaneCutOperation, LoftWithTheTransformsPlaneEndsInACapBeyondIt) {
  TSysModel cup, input;
  planecutfix::MakeCup(cup);
  input.Assign(cup);
  const TUpright upright(7);
  TOCloseModelByPlaneCutOperation close;
  close.Transform = &upright;
  close.Settings.UseTransform = true;
  close.Settings.Offset = 1;
  close.Settings.Penalty = true;
  ASSERT_TRUE(close.Run(cup, &input));
  EXPECT_NEAR(close.PlanePoint.Z, 7, 1e-5);
  EXPECT_NEAR(close.PlaneNormal.Z, 1, 1e-5);
  // Cut at 7 + 1, the cap LoftOffset beyond.
  EXPECT_NEAR(HighestZ(cup), 8 + close.Settings.LoftOffset, 1e-3);
  meshopsfix::ExpectClosedEverywhere(cup);
}

TEST(CloseModelByPlaneCutOperation, WrittenPlaneIsUsedWhenItHasANormal) {
  struct TCase {
    TVector3f point, normal;
    bool closes;
  };
  // A point equal to its normal is a plane like any other; a zero normal is
  // none.
  const TCase cases[] = {{{0, 0, 0}, {0, 0, 0}, false}, {{0, 0, 1}, {0, 0, 1}, true}, {{0, 0, 6}, {0, 0, 1}, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.point.Z);
    TSysModel cup;
    planecutfix::MakeCup(cup);
    const int facets = cup.Facets.Count;
    TOCloseModelByPlaneCutOperation close;
    close.Settings.UseTransform = true;
    close.Settings.Offset = 0;
    close.PlanePoint = c.point;
    close.PlaneNormal = c.normal;
    EXPECT_EQ(close.Run(cup, nullptr), c.closes);
    if (c.closes) {
      meshopsfix::ExpectClosedEverywhere(cup);
    } else {
      EXPECT_EQ(cup.Facets.Count, facets);
    }
  }
}

TEST(CloseModelByPlaneCutOperation, WhatLeavesTheModelAsItCameAndWhatFails) {
  TSysModel cup;
  planecutfix::MakeCup(cup);
  const int facets = cup.Facets.Count;
  TOPlaneCutAndOffsetFeature planeCut;
  const TUpright upright(7);
  TOCloseModelByPlaneCutOperation close;
  // No plane-cut link: nothing to close with.
  EXPECT_FALSE(close.Run(cup, nullptr));
  // "Do nothing", whatever the links.
  close.PlaneCut = &planeCut;
  close.Transform = &upright;
  close.Settings.DoNothing = true;
  EXPECT_FALSE(close.Run(cup, nullptr));
  close.Settings.UseTransform = true;
  EXPECT_FALSE(close.Run(cup, nullptr));
  EXPECT_EQ(cup.Facets.Count, facets);
  // A feature that has not cut hands over its initial plane.
  close.Settings = {};
  close.Transform = nullptr;
  EXPECT_TRUE(close.TakePlane());
  EXPECT_EQ(close.PlaneNormal.X, 1);
  EXPECT_EQ(close.PlanePoint.X, 0);
  // A written normal of length 0.98 is refused by the loft.
  close.Settings.UseTransform = true;
  close.PlanePoint = {0, 0, 5};
  close.PlaneNormal = {0, 0, 0.98f};
  try {
    close.Run(cup, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "wyCloseModelComponentA: Given plane vector is invalid");
  }
}
