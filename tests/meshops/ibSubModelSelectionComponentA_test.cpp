// Keeping pieces of a mesh: spheres of several sizes side by side are the
// pieces; the modes keep the right ones, and loops capped with fans close
// an open cylinder the way its wall faces.

#include "meshops/ibSubModelSelectionComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

struct TBall {
  TVector3f Centre;
  float Radius;
};

// Separate spheres, in order, as one model.
void MakeBalls(TSysModel& m, const std::vector<TBall>& balls) {
  for (const TBall& b : balls) {
    TSysModel s;
    meshfix::MakeSphere(s, 2);
    for (TSysVertex* v : s.Vertices) v->SetPosition(VectorAdd3f(VectorScale3f(v->Position(), b.Radius), b.Centre));
    s.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    m.AppendModel(s, /*SelectedOnly=*/false);
  }
}

// The centre of the output's vertices, to tell the kept sphere.
TVector3f Centre(TSysModel& m) { return m.Vertices.GetCenter(); }

int32_t RunOn(TibSubModelSelectionComponentA& c, TSysModel& m) {
  c.OModel = &m;
  return c.Execute();
}

TEST(SubModelSelection, LargestPieceAndItsTies) {
  struct TCase {
    const char* Name;
    std::vector<TBall> Balls;
    TVector3f Kept;
  };
  const TCase cases[] = {
      {"one piece", {{{1, 2, 3}, 2}}, {1, 2, 3}},
      {"largest in the middle", {{{0, 0, 0}, 1}, {{10, 0, 0}, 3}, {{20, 0, 0}, 2}}, {10, 0, 0}},
      {"equal areas keep the first", {{{0, 0, 0}, 2}, {{10, 0, 0}, 2}}, {0, 0, 0}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    MakeBalls(m, t.Balls);
    m.Facets.OrFlags(1);
    m.Vertices.OrFlags(1);
    TibSubModelSelectionComponentA c;
    ASSERT_EQ(RunOn(c, m), 0);
    EXPECT_TRUE(c.InputCopyMade);
    EXPECT_EQ(m.Facets.Count, 320);
    EXPECT_LT(VectorDistance3f(Centre(m), t.Kept), 1e-3f);
    EXPECT_EQ(CountVerticesWithFlags(&m, 1), 0);
    for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 1, 0u);
    EXPECT_TRUE(IsModelClosed(&m));
  }
}

TEST(SubModelSelection, NearestPieceByPointOrCurve) {
  TSysModel m;
  MakeBalls(m, {{{0, 0, 0}, 3}, {{10, 0, 0}, 1}, {{0, 10, 0}, 1}});
  TibSubModelSelectionComponentA c;
  c.Mode = 1;
  c.ReferencePoint = {12, 0, 0};
  ASSERT_EQ(RunOn(c, m), 0);
  EXPECT_LT(VectorDistance3f(Centre(m), {10, 0, 0}), 1e-3f);

  // The curve's points together lie nearer to the big sphere than to the
  // piece next to the reference point, which is then ignored.
  TSysModel n;
  MakeBalls(n, {{{0, 0, 0}, 3}, {{10, 0, 0}, 1}, {{0, 10, 0}, 1}});
  TSysSpline curve;
  curve.AddPoint({-4, 0, 0});
  curve.AddPoint({0, -4, 0});
  c.ReferenceCurve = &curve;
  ASSERT_EQ(RunOn(c, n), 0);
  EXPECT_LT(VectorDistance3f(Centre(n), {0, 0, 0}), 1e-3f);
}

TEST(SubModelSelection, PiecesHiddenByTheSecondModelAreDropped) {
  TSysModel m, input, wall;
  MakeBalls(input, {{{10, 0, 0}, 1}, {{-10, 0, 0}, 1}, {{0, 10, 0}, 1}});
  // The wall sits between the origin and the sphere at -10 only.
  MakeBalls(wall, {{{-5, 0, 0}, 2}});
  TibSubModelSelectionComponentA c;
  c.Mode = 2;
  c.SecondModel = &wall;
  c.IModel = &input;
  ASSERT_EQ(RunOn(c, m), 0);
  EXPECT_FALSE(c.InputCopyMade);
  EXPECT_EQ(m.Facets.Count, 640);
  for (TSysVertex* v : m.Vertices) EXPECT_GT(v->X, -8.0f);
  EXPECT_EQ(input.Facets.Count, 960);
}

TEST(SubModelSelection, PiecesAboveTheAreaThreshold) {
  // Sphere areas about 12.4, 49.7 and 111.8.
  struct TCase {
    float Threshold;
    int Facets;
  };
  for (const TCase t : {TCase{5, 960}, TCase{20, 640}, TCase{60, 320}, TCase{200, 0}}) {
    SCOPED_TRACE(t.Threshold);
    TSysModel m;
    MakeBalls(m, {{{0, 0, 0}, 1}, {{10, 0, 0}, 2}, {{20, 0, 0}, 3}});
    TibSubModelSelectionComponentA c;
    c.Mode = 3;
    c.AreaThreshold = t.Threshold;
    ASSERT_EQ(RunOn(c, m), 0);
    EXPECT_EQ(m.Facets.Count, t.Facets);
    if (t.Facets == 0) {
      EXPECT_EQ(m.Vertices.Count, 0);
    }
  }
}

TEST(SubModelSelection, NoOutputModelFailsSilently) {
  TibSubModelSelectionComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_TRUE(c.MessageText.empty());
}

TEST(CapBoundaryLoops, ClosesAnOpenCylinderFacingLikeItsWall) {
  for (bool inward : {false, true}) {
    SCOPED_TRACE(inward);
    TSysModel m;
    const int n = 24;
    std::vector<TSysVertex*> low, high;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      const float x = static_cast<float>(2 * std::cos(a)), y = static_cast<float>(2 * std::sin(a));
      low.push_back(m.AddVertex({x, y, 0}));
      high.push_back(m.AddVertex({x, y, 5}));
    }
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      m.AddFacet(low[i], low[j], high[j]);
      m.AddFacet(low[i], high[j], high[i]);
    }
    if (inward) m.Facets.FlipFacets();
    ASSERT_TRUE(CapBoundaryLoops(&m));
    EXPECT_EQ(m.Facets.Count, 4 * n);
    EXPECT_TRUE(IsModelClosed(&m));
    // Positive for outward facets: the caps wind like the wall.
    const double v = ModelVolume(&m), full = std::numbers::pi * 4 * 5;
    EXPECT_NEAR(std::fabs(v), full * n / (2 * std::numbers::pi) * std::sin(2 * std::numbers::pi / n), 0.05);
    EXPECT_EQ(v > 0, !inward);
    meshopsfix::ExpectAdmeshClosed(m);
  }
  EXPECT_TRUE(CapBoundaryLoops(nullptr));
}

}  // namespace
