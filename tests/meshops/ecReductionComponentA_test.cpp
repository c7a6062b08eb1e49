// Plane-based point reduction: centroid clusters, a flat patch thinned on
// its plane, the edge of two perpendicular patches kept on the line where
// their planes meet, and the methods that need an input model.

#include "meshops/ecReductionComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meshops/PlaneFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

namespace {

int32_t Reduce(TecReductionComponentA& c, TSysModel* input, TSysModel* output) {
  c.IModel = input;
  c.OModel = output;
  return c.Execute();
}

TEST(PlaneReduction, CentroidClusters) {
  struct TCase {
    float Radius;
    int32_t Expected;
  } cases[] = {{0, 400}, {0.15f, 100}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Radius);
    TSysModel in, out;
    planefix::MakePatch(in, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 20, 0.1f);
    TecReductionComponentA c;
    c.ReductionMethod = rmCentroid;
    c.MinPointDistance = t.Radius;
    ASSERT_EQ(Reduce(c, &in, &out), 0) << c.MessageText;
    EXPECT_EQ(out.Vertices.Count, t.Expected);
    for (TSysVertex* v : in.Vertices) EXPECT_EQ(v->Flags & 0x40, 0u);
  }
}

TEST(PlaneReduction, MethodsThatNeedAnInputModelSaySo) {
  struct TCase {
    TReductionMethod Method;
    bool Output;
    const char* Message;
  } cases[] = {
      {rmCentroid, true, "The centroid reduction needs an input model: IModel = nil"},
      {rmSurfaceFitting, true, "The surface-fitting reduction needs an input model: IModel = nil"},
      {rmPlaneExtraction, false, "OModel = nil"},
  };
  for (const TCase& t : cases) {
    TSysModel out;
    out.AddVertex({1, 2, 3});
    TecReductionComponentA c;
    c.ReductionMethod = t.Method;
    EXPECT_EQ(Reduce(c, nullptr, t.Output ? &out : nullptr), -1);
    EXPECT_EQ(c.MessageText, t.Message);
    EXPECT_EQ(out.Vertices.Count, 1);
  }
}

TEST(PlaneReduction, FlatPatchIsThinnedOnItsPlane) {
  TSysModel m;
  planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 61, 0.1f);
  TecReductionComponentA c;
  c.ReductionMethod = rmPlaneExtraction;
  c.MinPointDistance = 0.2f;
  c.MaxPointDistance = 1.0f;
  TGauge gauge;
  c.ProgressGauge = &gauge;
  ASSERT_EQ(Reduce(c, nullptr, &m), 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 100);
  ASSERT_EQ(c.Planes.size(), 1u);
  // About one point per square of MaxPointDistance.
  EXPECT_GT(m.Vertices.Count, 20);
  EXPECT_LT(m.Vertices.Count, 80);
  for (TSysVertex* v : m.Vertices) EXPECT_NEAR(v->Z, 0, 1e-5);
}

TEST(PlaneReduction, EdgeOfPerpendicularPatchesStaysOnTheirLine) {
  TSysModel m;
  planefix::MakeFloorAndWall(m, 61, 0.1f);
  TecReductionComponentA c;
  c.ReductionMethod = rmPlaneExtraction;
  c.MinPointDistance = 0.2f;
  c.MaxPointDistance = 0.3f;
  ASSERT_EQ(Reduce(c, nullptr, &m), 0) << c.MessageText;
  ASSERT_EQ(c.Planes.size(), 2u);
  int32_t onLine = 0;
  float minY = 1e9f, maxY = -1e9f;
  for (TSysVertex* v : m.Vertices) {
    // Every point is on one of the two planes; the junction points are on
    // both, that is on the line.
    EXPECT_LT(std::min(std::fabs(v->X), std::fabs(v->Z)), 0.01f) << v->X << ' ' << v->Y << ' ' << v->Z;
    if (std::fabs(v->X) < 0.01f && std::fabs(v->Z) < 0.01f) {
      ++onLine;
      minY = std::min(minY, v->Y);
      maxY = std::max(maxY, v->Y);
    }
  }
  EXPECT_GE(onLine, 10);
  // All along the edge.
  EXPECT_LT(minY, 1);
  EXPECT_GT(maxY, 5);
}

}  // namespace
