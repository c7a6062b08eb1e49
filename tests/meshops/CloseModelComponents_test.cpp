// Closing an open tube along a plane: the flat cap just inside the rim with
// the plane fitted to the rim, the cap beyond the plane that the loft joins
// on, and what both refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meshops/CloseModelFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/ivCloseModelByPlaneCutComponentA.h"
#include "meshops/wyCloseModelComponentA.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using closefix::CountOnPlane;
using closefix::Highest;
using closefix::MakeTube;

// The positions of the open rim's vertices.
std::vector<TVector3f> RimPositions(TSysModel& m) {
  std::vector<TVector3f> rim;
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  for (TSysEdgeVertexPtrList* loop : m.Boundaries)
    for (TSysVertex* v : *loop) rim.push_back(v->Position());
  m.Boundaries.Clear();
  return rim;
}

}  // namespace

TEST(CloseModelByPlaneCut, FitsThePlaneToTheRimAndCapsJustInside) {
  for (const float notch : {0.0f, 1.5f}) {
    SCOPED_TRACE(notch);
    TSysModel tube;
    MakeTube(tube, notch);
    const std::vector<TVector3f> rim = RimPositions(tube);
    TivCloseModelByPlaneCutComponentA close;
    close.OModel = &tube;
    ASSERT_EQ(close.Execute(), 0) << close.MessageText;
    EXPECT_EQ(close.ResultCode(), 0);
    // The rim's plane with the normal turned to -y (the notch tilts it a
    // little), moved so that the innermost rim vertex lies 0.1 beyond it.
    EXPECT_NEAR(close.PlaneNormal.Y, -1, notch > 0 ? 0.02 : 1e-3);
    float innermost = 1e30f;
    for (const TVector3f& p : rim)
      innermost = std::min(innermost, VectorDot3f(VectorSub3f(p, close.PlanePoint), close.PlaneNormal));
    EXPECT_NEAR(innermost, 0.1f, 1e-3);
    EXPECT_LE(Highest(tube, close.PlanePoint, close.PlaneNormal), 1e-3);
    EXPECT_GT(CountOnPlane(tube, close.PlanePoint, close.PlaneNormal), 32);
    meshopsfix::ExpectClosedEverywhere(tube);
  }
}

TEST(CloseModelByPlaneCut, ClosedModelsAndMissingModels) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  const int facets = sphere.Facets.Count;
  TivCloseModelByPlaneCutComponentA close;
  close.OModel = &sphere;
  EXPECT_EQ(close.Execute(), 0);
  EXPECT_EQ(sphere.Facets.Count, facets);
  close.OModel = nullptr;
  EXPECT_EQ(close.Execute(), -1);
  EXPECT_EQ(close.MessageText, "OModel = nil");
}

TEST(CloseModelLoft, RefusesAnInputModelAndANormalOfTheWrongLength) {
  TSysModel tube, other;
  MakeTube(tube);
  TwyCloseModelComponentA close;
  close.OModel = &tube;
  close.PlanePoint = {0, -15, 0};
  close.PlaneNormal = {0, -0.98f, 0};
  EXPECT_EQ(close.Execute(), -1);
  EXPECT_EQ(close.MessageText, "wyCloseModelComponentA: Given plane vector is invalid");
  close.IModel = &other;
  close.PlaneNormal = {0, -1, 0};
  EXPECT_EQ(close.Execute(), -1);
  EXPECT_EQ(close.MessageText,
            "wyCloseModelComponentA: IModel must be set to nil, boundary must be selected on OMoldel");
  // A closed model has no rim for the cap.
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  close.IModel = nullptr;
  close.OModel = &sphere;
  close.PlanePoint = {0, 0, 0};
  EXPECT_EQ(close.Execute(), -1);
  EXPECT_EQ(close.MessageText, "wyCloseModelComponentA: Failed to create flat loft surface");
}

TEST(CloseModelLoft, RimPointsCloserThanTheThresholdAreLeftOutOfTheCap) {
  // The section's 32 points stand about 0.98 apart: a threshold below that
  // keeps them all, one above it every other one.
  const auto capRim = [](float threshold) {
    TSysModel tube, cap;
    MakeTube(tube);
    TwyCloseModelComponentA close;
    close.PlanePoint = {0, -15, 0};
    close.PlaneNormal = {0, -1, 0};
    close.CloseVertexThreshold = threshold;
    tube.BuildVertexFacetLinks(true);
    close.BuildCap(tube, {0, -21, 0}, cap);
    for (TSysVertex* v : cap.Vertices) EXPECT_NEAR(v->Y, -21, 1e-4);
    cap.BuildVertexFacetLinks(true);
    cap.FindBoundaries();
    EXPECT_EQ(cap.Boundaries.Count, 1);
    return cap.Boundaries.Count == 1 ? cap.Boundaries.First->Count : 0;
  };
  const int all = capRim(0.5f), fewer = capRim(1.5f);
  EXPECT_GE(all, 32);
  EXPECT_LE(fewer, all * 2 / 3);
  EXPECT_GE(fewer, 12);
}
