// Models cut along their splines: both halves along a closed curve, the
// kept side of each method, and the mesh left alone when a cut fails.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/core/TraceFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using namespace tracefix;
using testsupport::HaveTool;
using testsupport::NumberAfter;
using testsupport::RunCommand;

// A closed spline of six points around the z axis at height Z.
TSysSpline* Ring(float radius, float z) {
  auto* s = new TSysSpline();
  s->SetClosed(/*Value=*/true);
  s->SetSplineParameter(0.05f);
  for (int k = 0; k < 6; ++k) {
    const float a = static_cast<float>(k) * 3.14159265f / 3;
    s->AddPoint({radius * std::cos(a), radius * std::sin(a), z});
  }
  return s;
}

using TMaker = void (*)(TSysModel&);
void Ball(TSysModel& m) { MakeBall(m, 3); }

struct TRingCase {
  const char* Name;
  TMaker Make;
  float Radius, Z;
};

class SplineCut : public testing::TestWithParam<TRingCase> {};

TEST_P(SplineCut, BothSidesOfAClosedCurveMakeTheClosedWhole) {
  TSysModel original;
  GetParam().Make(original);
  const float area = original.Facets.GetArea();
  TSysSplineList splines;
  splines.Add(Ring(GetParam().Radius, GetParam().Z));

  TSysModel left, right, both;
  for (TSysModel* m : {&left, &right, &both}) m->Assign(original);
  ASSERT_TRUE(splines.CutModel(&left, cmLsideUp, false));
  ASSERT_TRUE(splines.CutModel(&right, cmRsideUp, false));
  ASSERT_TRUE(splines.CutModel(&both, cmSplitFacets, false));
  // The trace's records and marks go with the cut; the pieces of the cut
  // facets do not inherit the mark.
  for (TSysModel* m : {&left, &right, &both})
    for (TSysFacet* f : m->Facets) {
      ASSERT_EQ(f->GetTraceData(), nullptr);
      ASSERT_EQ(f->Flags & wfMark80, 0u);
    }

  // Opposite sides, each with one border loop along the curve.
  // The ring's height where it meets a unit sphere: the cap above, the rest below.
  const float h = GetParam().Z / std::hypot(GetParam().Radius, GetParam().Z);
  for (TSysVertex* v : left.Vertices) EXPECT_GT(v->Z, h - 0.15f) << "the cap lies above the ring";
  for (TSysVertex* v : right.Vertices) EXPECT_LT(v->Z, h + 0.15f) << "the rest lies below it";
  for (TSysModel* half : {&left, &right}) {
    const TBorder b = BorderOf(*half);
    EXPECT_EQ(b.Loops, 1);
    EXPECT_EQ(b.Doubled, 0);
  }
  const int cut = BorderOf(left).Open;
  EXPECT_EQ(BorderOf(right).Open, cut);
  EXPECT_NEAR(left.Facets.GetArea() + right.Facets.GetArea(), area, 1e-4 * area);

  // The split model holds both, sharing the cut vertices: closed and
  // manifold, here and in admesh.
  const TBorder whole = BorderOf(both);
  EXPECT_EQ(whole.Open, 0);
  EXPECT_EQ(whole.Doubled, 0);
  EXPECT_EQ(both.Vertices.Count, left.Vertices.Count + right.Vertices.Count - cut);
  EXPECT_EQ(both.Facets.Count, left.Facets.Count + right.Facets.Count);
  EXPECT_NEAR(both.Facets.GetArea(), area, 1e-4 * area);
  if (!HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  const std::string file = dir.File("split.stl");
  both.SaveToSTLFile(file, nullptr);
  const std::string report = RunCommand("admesh '" + file + "'");
  EXPECT_EQ(NumberAfter(report, "Number of facets"), both.Facets.Count) << report;
  EXPECT_EQ(NumberAfter(report, "Total disconnected facets"), 0) << report;
  EXPECT_EQ(NumberAfter(report, "Number of parts"), 1) << report;
  EXPECT_EQ(NumberAfter(report, "Degenerate facets"), 0) << report;
  EXPECT_EQ(NumberAfter(report, "Edges fixed"), 0) << report;
  EXPECT_EQ(NumberAfter(report, "Facets reversed"), 0) << report;
  EXPECT_EQ(NumberAfter(report, "Backwards edges"), 0) << report;
}

// The grazing rings touch a facet side of the ball from the next facet and
// turn back, or pass a mesh vertex within 1e-4: the cut then meets polygons
// pinched at a vertex.
INSTANTIATE_TEST_SUITE_P(Meshes, SplineCut,
                         testing::Values(TRingCase{"ball", &Ball, 0.6f, 0.8f},
                                         TRingCase{"scan", &MakeScanLikeBody, 0.6f, 0.8f},
                                         TRingCase{"ball_touching_a_side", &Ball, 0.95f, 0.76f},
                                         TRingCase{"ball_grazing_low", &Ball, 1.2f, 0.495f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SplineCutFailure, ATraceOverAnOpenBorderLeavesTheMeshAsItWas) {
  TSysModel holed;
  MakeSquare(holed, 9, 9, /*hole=*/true);
  TSysSplineList splines;
  auto* across = new TSysSpline();
  across->SetSplineType(3);
  across->SetClosed(/*Value=*/true);
  for (const TVector3f& p : {TVector3f{1, 1, 0}, TVector3f{8, 1, 0}, TVector3f{8, 8, 0}, TVector3f{1, 4.5f, 0}})
    across->AddPoint(p);
  splines.Add(across);
  const int32_t facets = holed.Facets.Count, vertices = holed.Vertices.Count;
  for (TCutMethod m : {cmLsideUp, cmRsideUp, cmSplitFacets}) {
    EXPECT_FALSE(splines.CutModel(&holed, m, false));
    EXPECT_EQ(holed.Facets.Count, facets);
    EXPECT_EQ(holed.Vertices.Count, vertices);
    for (TSysFacet* f : holed.Facets) {
      EXPECT_EQ(f->GetTraceData(), nullptr);
      EXPECT_EQ(f->Flags & wfMark80, 0u) << "the trace's marks go with the failed cut";
    }
  }
  EXPECT_FALSE(across->CutModel(&holed));
  EXPECT_EQ(holed.Facets.Count, facets);
  TSysModel empty;
  EXPECT_FALSE(splines.CutModel(&empty, cmLsideUp, false));
  EXPECT_FALSE(splines.CutModel(nullptr, cmLsideUp, false));
}

TEST(SplineCutSingle, TheSplineCutsItsOwnModelAndKeepsItsSplines) {
  TSysModel ball;
  MakeBall(ball, 3);
  ball.Color = 0x123456;
  const float area = ball.Facets.GetArea();
  TSysSpline* ring = Ring(0.5f, 0.9f);
  ball.Splines->Add(ring);
  ASSERT_TRUE(ring->CutModel(&ball));
  EXPECT_EQ(ball.Splines->SplineCount, 1) << "the model's splines stay";
  EXPECT_EQ(ball.Color, 0x123456u);
  EXPECT_EQ(BorderOf(ball).Loops, 1);
  EXPECT_LT(ball.Facets.GetArea(), 0.5f * area) << "the cap above the ring";
  for (TSysVertex* v : ring->Points())
    EXPECT_NEAR(VectorLength3f(v->Position()), 1.0f, 0.02f) << "the points end on the surface";
}

}  // namespace
