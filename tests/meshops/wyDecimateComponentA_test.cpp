#include "meshops/wyDecimateComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "meshops/MeshopsFixtures.h"
#include "platform/Gauge.h"

namespace {

using meshopsfix::MakeBumpySphere;

// The cube [-1, 1]^3 without its top face, each face an N x N grid: a rim
// round the top, creases along the other edges, crease corners at the
// bottom. Facets face outwards.
void MakeOpenBox(TSysModel& m, int n) {
  std::map<std::array<int, 3>, TSysVertex*> at;
  auto vertex = [&](std::array<int, 3> g) {
    auto& v = at[g];
    if (!v) v = m.AddVertex({2.0f * g[0] / n - 1, 2.0f * g[1] / n - 1, 2.0f * g[2] / n - 1});
    return v;
  };
  // Each face: its normal axis and side, and two in-face axes whose cross
  // product points out.
  struct TFace {
    int axis, side, u, v;
  } faces[] = {{0, n, 1, 2}, {0, 0, 2, 1}, {1, n, 2, 0}, {1, 0, 0, 2}, {2, 0, 1, 0}};
  for (const TFace& f : faces)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        auto corner = [&](int a, int b) {
          std::array<int, 3> g{};
          g[f.axis] = f.side, g[f.u] = a, g[f.v] = b;
          return vertex(g);
        };
        TSysVertex *p = corner(i, j), *q = corner(i + 1, j), *r = corner(i + 1, j + 1), *s = corner(i, j + 1);
        m.AddFacet(p, q, r);
        m.AddFacet(p, r, s);
      }
}

TEST(wyDecimateComponentA, DefaultsAndSettings) {
  TwyDecimateComponentA c;
  EXPECT_EQ(c.DecimationType, dt_MaxDistance);
  EXPECT_EQ(c.DistFromOriginalThreshold, 0.02f);
  EXPECT_EQ(c.TrianglesAfter, 10000);
  EXPECT_EQ(c.PercentageOfOriginal, 25);
  EXPECT_EQ(c.SliverThreshold, 0.5f);
  EXPECT_EQ(c.MaxEdgeLength, 10.0f);
  EXPECT_EQ(c.AllowedSurfaceNormalChange, 45.0f);
  EXPECT_EQ(c.SearchMode, sm_Fast);
  EXPECT_EQ(c.NewPointMode, npm_CurvatureBased);
  EXPECT_EQ(c.GetFragileAngle(), 20.0f);
  EXPECT_FALSE(c.Selection);
  EXPECT_FALSE(c.CanExecute());
  c.SetFragileAngle(-5);
  EXPECT_EQ(c.GetFragileAngle(), 0.0f);
  const TClassInfo& info = TwyDecimateComponentA::StaticClassInfo();
  for (const char* name :
       {"DecimationType", "DistFromOriginalThreshold", "TrianglesAfter", "PercentageOfOriginal", "SliverThreshold",
        "MaxEdgeLength", "AllowedSurfaceNormalChange", "SearchMode", "NewPointMode", "FragileAngle", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

// A flat hexagon of rim vertices round one inner side A-B of 0.6, whose
// midpoint lies 1.2 to 1.42 from every rim vertex; the hexagon's top and
// bottom sides are 2 long. Only the sides at the merged vertex change, so
// only they are held to MaxEdgeLength: the long rim sides, which the
// collapse leaves as they are, do not refuse it.
TEST(wyDecimateComponentA, EdgeLengthGuardTestsTheSidesAtTheMergedVertex) {
  struct TCase {
    float MaxEdgeLength;
    int Facets;
  };
  for (const TCase t : {TCase{10, 6}, TCase{1.6f, 6}, TCase{1.3f, 8}}) {
    SCOPED_TRACE(t.MaxEdgeLength);
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, -0.3f, 0});
    TSysVertex* b = m.AddVertex({0, 0.3f, 0});
    TSysVertex* r[6];
    const float ring[6][2] = {{1.2f, 0}, {1, 1}, {-1, 1}, {-1.2f, 0}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 6; ++i) r[i] = m.AddVertex({ring[i][0], ring[i][1], 0});
    m.AddFacet(a, r[0], b);
    m.AddFacet(b, r[3], a);
    for (int i = 0; i < 3; ++i) m.AddFacet(b, r[i], r[i + 1]);
    for (int i = 3; i < 6; ++i) m.AddFacet(a, r[i], r[(i + 1) % 6]);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    TwyDecimateComponentA c;
    c.OModel = &m;
    c.MaxEdgeLength = t.MaxEdgeLength;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(m.Facets.Count, t.Facets);
  }
}

TEST(wyDecimateComponentA, SphereFacetsStayNearTheSphere) {
  TSysModel input, m;
  meshfix::MakeSphere(input, 5);
  for (TSysVertex* v : input.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
  input.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // The input's own facet centroids lie this far inside the sphere.
  float sagitta = 0;
  for (TSysFacet* f : input.Facets) {
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    sagitta = std::max(sagitta, 10 - VectorLength3f(c));
  }
  TwyDecimateComponentA c;
  ASSERT_EQ(c.SetOriginalModel(&input), 0) << c.MessageText;
  meshopsfix::ExpectRunsToTheEnd(c, input, m);
  EXPECT_LT(m.Facets.Count, input.Facets.Count * 3 / 4);
  meshfix::ExpectConsistent(m);
  for (TSysFacet* f : m.Facets) {
    const TVector3f ctr = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    EXPECT_LE(std::fabs(VectorLength3f(ctr) - 10), c.DistFromOriginalThreshold + sagitta + 1e-4f);
  }
  meshopsfix::ExpectAdmeshClosed(m);
}

TEST(wyDecimateComponentA, RimAndCreaseCornersStayAndCreasesStayStraight) {
  TSysModel m;
  MakeOpenBox(m, 8);
  const meshopsfix::TPositionSet rim = meshopsfix::RimPositions(m);
  TwyDecimateComponentA c;
  c.DistFromOriginalThreshold = 0.05f;
  c.OModel = &m;  // no reference given: the box as it starts serves
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(m.Facets.Count, 640 / 2);
  meshfix::ExpectConsistent(m);
  meshopsfix::TPositionSet left;
  for (TSysVertex* v : m.Vertices) left.insert(meshopsfix::Key(v));
  for (const auto& p : rim) EXPECT_TRUE(left.count(p)) << "a rim vertex moved";
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f}) EXPECT_TRUE(left.count({x, y, -1.0f})) << "a crease corner moved";
  // A crease vertex moved off its crease would tilt a facet out of its face.
  for (TSysFacet* f : m.Facets) {
    TVector3f n;
    CalcFacetNormalPrecise(f, n);
    const float axis = std::max({std::fabs(n.X), std::fabs(n.Y), std::fabs(n.Z)});
    EXPECT_NEAR(axis, 1.0f, 1e-5f);
  }
  for (TSysVertex* v : m.Vertices)
    EXPECT_NEAR(std::max({std::fabs(v->X), std::fabs(v->Y), std::fabs(v->Z)}), 1.0f, 1e-5f) << "off the box";
  EXPECT_EQ(c.Search, nullptr) << "the run's own reference goes with it";
}

TEST(wyDecimateComponentA, TargetTypesRestoreTheirSettings) {
  TSysModel input;
  MakeBumpySphere(input, 4);
  for (TDecimationType type : {dt_PercentageOfOriginal, dt_TrianglesAfter}) {
    TSysModel m;
    TwyDecimateComponentA c;
    c.DecimationType = type;
    c.PercentageOfOriginal = 10;
    if (type == dt_TrianglesAfter) c.TrianglesAfter = 512;
    ASSERT_EQ(c.SetOriginalModel(&input), 0);
    c.IModel = &input;
    c.OModel = &m;
    TGauge gauge;
    c.ProgressGauge = &gauge;
    const int32_t result = c.Execute();
    // Four passes need not reach the target; a run that ends above it says so.
    const int32_t target = type == dt_TrianglesAfter ? 512 : int32_t(std::nearbyint(0.1 * input.Facets.Count));
    EXPECT_EQ(result, m.Facets.Count > target ? 1 : 0) << c.MessageText;
    EXPECT_EQ(gauge.GetProgress(), 100);
    EXPECT_EQ(c.TrianglesAfter, type == dt_TrianglesAfter ? 512 : 10000);
    EXPECT_EQ(c.DistFromOriginalThreshold, 0.02f);
    EXPECT_LT(m.Facets.Count, input.Facets.Count / 2);
    meshfix::ExpectConsistent(m);
    EXPECT_EQ(meshopsfix::CountTurnedFacets(input, m), 0);
    if (type == dt_PercentageOfOriginal) {
      meshopsfix::ExpectAdmeshClosed(m);
      meshopsfix::ExpectOpen3dManifold(m);
    }
  }
}

TEST(wyDecimateComponentA, ATargetThePassesCannotReachIsReportedWithWhereTheyStopped) {
  // No edge may grow at all, so no collapse passes the guards and the
  // four passes end where they began.
  TSysModel input;
  MakeBumpySphere(input, 3);
  for (TDecimationType type : {dt_TrianglesAfter, dt_PercentageOfOriginal}) {
    TSysModel m;
    TwyDecimateComponentA c;
    c.DecimationType = type;
    c.TrianglesAfter = 10;
    c.MaxEdgeLength = 1e-6f;
    c.IModel = &input;
    c.OModel = &m;
    const int32_t target = type == dt_TrianglesAfter ? 10 : int32_t(std::nearbyint(0.25 * input.Facets.Count));
    EXPECT_EQ(c.Execute(), 1);
    EXPECT_EQ(c.MessageText, "Decimation stopped at " + std::to_string(m.Facets.Count) +
                                 " facets after its last pass; the target of " + std::to_string(target) +
                                 " facets was not reached.");
    EXPECT_EQ(m.Facets.Count, input.Facets.Count);
    EXPECT_EQ(c.TrianglesAfter, 10);
  }
}

TEST(wyDecimateComponentA, CancelLeavesAValidMeshAndNoMarks) {
  TSysModel m;
  MakeBumpySphere(m, 4);
  TwyDecimateComponentA c;
  c.OModel = &m;
  meshopsfix::TCancellingGauge gauge(30, "Cancelled by the operator");
  c.ProgressGauge = &gauge;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Cancelled by the operator");
  meshfix::ExpectConsistent(m);
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->GetTraceData(), nullptr);
  for (TSysVertex* v : m.Vertices) ASSERT_EQ(v->Flags & wfMark40, 0u);
}

}  // namespace
