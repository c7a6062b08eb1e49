// Mirroring and scaling models with their splines, sizes, line hits and the
// clipping of the surface by a sphere.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/SplineFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/qeModelSizeUnit.h"
#include "platform/Gauge.h"

namespace {

::testing::AssertionResult SameList(const std::vector<TVector3f>& got, const std::vector<TVector3f>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " points, expected " << want.size();
  for (size_t k = 0; k < got.size(); ++k)
    if (!Near3(got[k], want[k], 0)) return ::testing::AssertionFailure() << "point " << k;
  return ::testing::AssertionSuccess();
}

std::vector<TVector3f> Corners(const TSysModel& m) {
  std::vector<TVector3f> out;
  for (const TSysFacet* f : m.Facets)
    for (const TSysVertex* v : f->Vertex) out.push_back(v->Position());
  return out;
}

std::vector<TVector3f> SplinePoints(const TSysModel& m) {
  std::vector<TVector3f> out;
  for (const TSysSpline* s : *m.Splines)
    for (const TSysVertex* v : s->Points()) out.push_back(v->Position());
  return out;
}

// The signed volume: positive while the facets face outward.
double Volume(const TSysModel& m) {
  double vol = 0;
  for (const TSysFacet* f : m.Facets)
    vol += VectorDot3f(f->Vertex[0]->Position(), VectorCross3f(f->Vertex[1]->Position(), f->Vertex[2]->Position())) / 6;
  return vol;
}

TEST(MirrorModelX, KeepsTheOutsideAndTwiceRestores) {
  TSysModel m;
  geomfix::MakeBox(m, {1, 0, 0}, {3, 1, 2});
  m.Splines->Add(NewSpline({{1, 0, 0}, {2, 1, 0}, {3, 1, 1}}).release());
  const std::vector<TVector3f> corners = Corners(m), points = SplinePoints(m);
  MirrorModelX(m);
  EXPECT_TRUE(Near3(m.Vertices.First->Position(), {-1, 0, 0}));
  EXPECT_NEAR(Volume(m), 4, 1e-5);
  EXPECT_TRUE(Near3(m.Splines->FirstSpline->FirstPoint->Position(), {-3, 1, 1}));
  MirrorModelX(m);
  EXPECT_TRUE(SameList(Corners(m), corners));
  EXPECT_TRUE(SameList(SplinePoints(m), points));

  // Splines alone are reversed as well as mirrored.
  TSysModel splinesOnly;
  splinesOnly.Splines->Add(NewSpline({{1, 0, 0}, {2, 1, 0}}).release());
  MirrorModelX(splinesOnly);
  EXPECT_TRUE(SameList(SplinePoints(splinesOnly), {{-2, 1, 0}, {-1, 0, 0}}));
}

TEST(ModelSize, OnePercentFitScaleAndDisplay) {
  TSysModel empty;
  EXPECT_EQ(ModelSizeOnePercent(empty), 0);
  EXPECT_EQ(ModelFitScale(empty), 1);
  EXPECT_EQ(ModelSizeFactor(empty), 1);

  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {10, 5, 2});
  m.Splines->Add(NewSpline({{1, 1, 1}}).release());
  EXPECT_FLOAT_EQ(ModelSizeOnePercent(m), 0.1f);
  TSysSpline s;
  FitSplineDisplayToModel(s, m);
  EXPECT_FLOAT_EQ(s.PointSize, 0.1f);
  EXPECT_FLOAT_EQ(s.GetRadius(), 0.03f);
  EXPECT_FLOAT_EQ(s.GetSplineParameter(), 0.1f);
  EXPECT_FLOAT_EQ(s.GetPrecision(), 0.003f);

  EXPECT_FLOAT_EQ(NormalizeModelSize(m), 2);
  EXPECT_TRUE(Near3(m.Splines->FirstSpline->FirstPoint->Position(), {2, 2, 2}));
  ScaleModelAndSplinesXYZ(m, 1, 2, -1);
  EXPECT_TRUE(Near3(m.Splines->FirstSpline->FirstPoint->Position(), {2, 4, -2}));
  float minX, maxX, minY, maxY, minZ, maxZ;
  m.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_FLOAT_EQ(maxY - minY, 20);
  EXPECT_FLOAT_EQ(minZ, -4);
}

TEST(IntersectLineWithModel, FindsHitsBehindAndMisses) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 4);
  TVector3f hit;
  EXPECT_TRUE(IntersectLineWithModel(m, {1.5f, 1.25f, 2}, {0, 0, 1}, hit));
  EXPECT_TRUE(Near3(hit, {1.5f, 1.25f, 0}));
  EXPECT_FALSE(IntersectLineWithModel(m, {5, 1, 2}, {0, 0, 1}, hit));
  TVector3f v;
  OffsetToRayHit(m, {0, 0, 5}, {1.25f, 1.5f, 1}, {0, 0, -1}, v);
  EXPECT_TRUE(Near3(v, {-1.25f, -1.5f, 5}));
  OffsetToRayHit(m, {0, 0, 5}, {9, 1, 1}, {0, 0, -1}, v);
  EXPECT_TRUE(Near3(v, {0, 0, 0}));

  geomfix::FacetAt(m, 3)->Flags |= 1;
  OrSelectedFacetFlags(m, 0x20);
  EXPECT_EQ(geomfix::FacetAt(m, 3)->Flags, 0x21u);
  EXPECT_EQ(geomfix::FacetAt(m, 2)->Flags, 0u);
}

// A ray that meets the upper of two grids inside a facet, on a side two
// facets share, or on a vertex six share, stops there and does not fall
// through to the grid below; straight down and tilted.
TEST(IntersectRayWithModel, StopsOnTheSidesAndCornersOfTheNearestSurface) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 4);
  geomfix::MakeGrid(m, 4, 4, [](float, float) { return -2.0f; });
  const struct {
    const char* Name;
    TVector3f Target;
  } cases[] = {{"inside a facet", {1.3f, 0.4f, 0}},
               {"on a side", {1.5f, 1, 0}},
               {"on a diagonal side", {2.5f, 2.5f, 0}},
               {"on a vertex", {2, 2, 0}},
               {"on a border vertex", {4, 1, 0}}};
  for (const auto& c : cases)
    for (const TVector3f dir : {TVector3f{0, 0, -1}, VectorNormalize3f({0.3f, -0.2f, -1})}) {
      SCOPED_TRACE(testing::Message() << c.Name << ", direction z " << dir.Z);
      const TVector3f from = VectorSub3f(c.Target, VectorScale3f(dir, 5));
      TVector3f hit;
      ASSERT_TRUE(IntersectRayWithModel(m, from, dir, hit));
      EXPECT_TRUE(Near3(hit, c.Target, 1e-5)) << hit.X << " " << hit.Y << " " << hit.Z;
      EXPECT_FALSE(IntersectRayWithModel(m, VectorAdd3f(c.Target, {0, 0, 1}), {0, 0, 1}, hit)) << "nothing ahead";
    }
}

TEST(ForEachFacetInSphere, CoversTheDiscAndTracesTheCircle) {
  TSysModel m;
  geomfix::MakeGrid(m, 40, 40);
  ScaleVertexList(m.Vertices, 0.1f);
  const TVector3f centre{2.03f, 1.98f, 0};
  double area = 0;
  double worst = 0;
  int segments = 0;
  ForEachFacetInSphere(
      centre, m, 1,
      [&](const TVector3f& a, const TVector3f& b, const TVector3f& c) { area += TriangleArea3f(a, b, c); },
      [&](const TVector3f& a, const TVector3f& b) {
        ++segments;
        for (const TVector3f& p : {a, b}) worst = std::max(worst, std::fabs(VectorDistance3f(p, centre) - 1.0));
      });
  EXPECT_NEAR(area, M_PI, 0.01 * M_PI);
  EXPECT_GT(segments, 50);
  // Distances interpolated along an edge of length h miss the circle by
  // about h^2 / 8r: 2.5e-3 for the grid's diagonals.
  EXPECT_LT(worst, 3e-3);

  // One corner inside: the corner's triangle up to the crossings; without
  // a triangle event only the segment is reported.
  TSysModel one;
  one.AddFacet(one.AddVertex({0, 0, 0}), one.AddVertex({2, 0, 0}), one.AddVertex({0, 2, 0}));
  std::vector<TVector3f> seg;
  ForEachFacetInSphere({0, 0, 0}, one, 1, nullptr, [&](const TVector3f& a, const TVector3f& b) { seg = {a, b}; });
  ASSERT_EQ(seg.size(), 2u);
  EXPECT_TRUE(Near3(seg[0], {1, 0, 0}));
  EXPECT_TRUE(Near3(seg[1], {0, 1, 0}));
}

// The emitted edges as a vertex graph: each end point's number of edges.
std::map<std::vector<float>, int> Degrees(const TSysSplineList& edges) {
  std::map<std::vector<float>, int> degree;
  for (const TSysSpline* s : edges) {
    EXPECT_EQ(s->PointCount, 2);
    for (const TSysVertex* v : s->Points()) ++degree[{v->X, v->Y, v->Z}];
  }
  return degree;
}

TEST(SilhouetteEdges, OneRingOfAConvexMeshAndOpenEdges) {
  TSysModel box;
  geomfix::MakeBox(box, {0, 0, 0}, {2, 3, 1});
  box.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  TGauge gauge;
  const std::unique_ptr<TSysSplineList> ring(
      SilhouetteEdges(box, VectorNormalize3f({0.3f, 0.2f, 1}), /*IncludeOpenEdges=*/false, nullptr, &gauge, 0, 100));
  // Top, +x and +y face the direction, the rest away: a ring of six edges.
  ASSERT_EQ(ring->SplineCount, 6);
  const auto degree = Degrees(*ring);
  EXPECT_EQ(degree.size(), 6u);
  for (const auto& [point, n] : degree) EXPECT_EQ(n, 2);
  EXPECT_EQ(gauge.GetProgress(), 100);
  for (const TSysFacet* f : box.Facets) EXPECT_EQ(f->Flags & 0x40, 0u);

  TSysModel grid;
  geomfix::MakeGrid(grid, 3, 3);
  grid.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  int edges = 0;
  const auto count = [&](const TVector3f&, const TVector3f&) { ++edges; };
  EXPECT_EQ(SilhouetteEdges(grid, {0, 0, -1}, true, count, nullptr, 0, 100), nullptr);
  EXPECT_EQ(edges, 12);
  edges = 0;
  SilhouetteEdges(grid, {0, 0, 1}, /*IncludeOpenEdges=*/true, count, nullptr, 0, 100);
  EXPECT_EQ(edges, 0);
}

}  // namespace

namespace {

TEST(PlaneSectionNearestContour, PicksTheContourWithTheNearestVertex) {
  // Two boxes side by side along x; the plane z = 0.5 cuts both.
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {1, 1, 1});
  geomfix::MakeBox(m, {3, 0, 0}, {5, 2, 1});
  TVector3f centre{}, nearest{};
  ASSERT_TRUE(PlaneSectionNearestContour({6, 3, 0.5f}, {0, 0, 0.5f}, {0, 0, 1}, &m, centre, nearest));
  EXPECT_NEAR(centre.X, 4, 0.6f);
  EXPECT_NEAR(centre.Y, 1, 0.6f);
  EXPECT_NEAR(centre.Z, 0.5f, 1e-5f);
  EXPECT_NEAR(nearest.X, 5, 1e-5f);
  EXPECT_NEAR(nearest.Y, 2, 1e-5f);
  ASSERT_TRUE(PlaneSectionNearestContour({-1, 0, 0.5f}, {0, 0, 0.5f}, {0, 0, 1}, &m, centre, nearest));
  EXPECT_LT(centre.X, 1);
  // A plane that misses, and no model, leave the outputs alone.
  centre = {7, 7, 7};
  EXPECT_FALSE(PlaneSectionNearestContour({0, 0, 0}, {0, 0, 9}, {0, 0, 1}, &m, centre, nearest));
  EXPECT_FALSE(PlaneSectionNearestContour({0, 0, 0}, {0, 0, 0.5f}, {0, 0, 1}, nullptr, centre, nearest));
  EXPECT_EQ(centre.X, 7);
}

}  // namespace
