// Spline paths and bands on a mesh: the closest-approach routines, a spline
// draped over a flat plate, and the band of facets along a spline.

#include "meshops/SplinePathUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puFacetIntersectUnit.h"

namespace {

// An n x n plate of unit squares in z = 0, each cut along its rising
// diagonal.
void MakePlate(TSysModel& m, int n) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({float(i), float(j), 0}));
  auto at = [&](int i, int j) { return v[size_t(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

bool Near3f(const TVector3f& a, const TVector3f& b, float tol = 1e-5f) { return VectorDistance3f(a, b) < tol; }

TEST(LineLineClosestParameters, CrossingAndParallelLines) {
  float s = 7, t = 7;
  // P + s U meets Q + t V at (2, 3, 0): s = 2, t = 1.5.
  LineLineClosestParameters({0, 3, 0}, {1, 0, 0}, {2, 0, 0}, {0, 2, 0}, s, t);
  EXPECT_NEAR(s, 2, 1e-6);
  EXPECT_NEAR(t, 1.5, 1e-6);
  // Skew lines: the closest points' parameters.
  LineLineClosestParameters({0, 0, 0}, {1, 0, 0}, {3, -1, 2}, {0, 1, 0}, s, t);
  EXPECT_NEAR(s, 3, 1e-6);
  EXPECT_NEAR(t, 1, 1e-6);
  // Parallel: t = 0, s the projection parameter of Q.
  LineLineClosestParameters({0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 0, 0}, s, t);
  EXPECT_EQ(t, 0);
  EXPECT_NEAR(s, 1.5, 1e-6);
  // A degenerate first line.
  LineLineClosestParameters({0, 0, 0}, {0, 0, 0}, {3, 1, 0}, {2, 0, 0}, s, t);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(t, -1.5, 1e-6);
}

TEST(SegmentSegmentClosestPoints, Cases) {
  struct Case {
    TVector3f a0, a1, b0, b1, onA, onB;
    float d;
    const char* what;
  } cases[] = {
      {{0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}, 0, "crossing"},
      {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {5, 3, 0}, {4, 0, 0}, {4, 0, 0}, 0, "meeting at an end"},
      {{0, 0, 0}, {4, 0, 0}, {6, -1, 1}, {6, 1, 1}, {4, 0, 0}, {6, 0, 1}, std::sqrt(5.0f), "beyond A's end"},
      {{0, 0, 0}, {4, 0, 0}, {2, 2, 1}, {2, 5, 1}, {2, 0, 0}, {2, 2, 1}, std::sqrt(5.0f), "beyond B's end"},
  };
  for (const Case& c : cases) {
    TVector3f onA, onB;
    EXPECT_NEAR(SegmentSegmentClosestPoints(c.a0, c.a1, c.b0, c.b1, onA, onB), c.d, 1e-5f) << c.what;
    EXPECT_TRUE(Near3f(onA, c.onA)) << c.what;
    EXPECT_TRUE(Near3f(onB, c.onB)) << c.what;
  }
  TVector3f f;
  EXPECT_NEAR(PointSegmentFoot({-2, 1, 0}, {0, 0, 0}, {4, 0, 0}, f), std::sqrt(5.0f), 1e-6f);
  EXPECT_TRUE(Near3f(f, {0, 0, 0}));
}

TEST(SplineSegmentDistance, NearestPolygonSegmentAndItsStart) {
  TSysSpline s;
  s.AddPoint({0, 0, 0});
  TSysVertex* second = s.AddPoint({4, 0, 0});
  s.AddPoint({4, 4, 0});
  TVector3f onS, onPQ;
  TSysVertex* node = nullptr;
  EXPECT_NEAR(SplineSegmentDistance(s, {5, 2, 0}, {7, 2, 0}, onS, onPQ, node), 1, 1e-6f);
  EXPECT_EQ(node, second);
  EXPECT_TRUE(Near3f(onS, {4, 2, 0}));
  EXPECT_TRUE(Near3f(onPQ, {5, 2, 0}));
}

// The grid edges that the segment P-Q crosses between their corners.
int CrossedEdges(TSysModel& m, const TVector3f& p, const TVector3f& q) {
  std::set<std::pair<const TSysVertex*, const TSysVertex*>> seen;
  int n = 0;
  for (TSysFacet* f : m.Facets)
    for (int i = 0; i < 3; ++i) {
      const TSysVertex *a = f->Vertex[i], *b = f->Vertex[(i + 1) % 3];
      if (!seen.insert(std::minmax(a, b)).second) continue;
      TVector3f onE, onPQ;
      if (SegmentSegmentClosestPoints(a->Position(), b->Position(), p, q, onE, onPQ) < 1e-6f) ++n;
    }
  return n;
}

TEST(DrapeSplineOnModel, StraightSplineOverAFlatPlateStopsOnEveryCrossedEdge) {
  TSysModel plate;
  MakePlate(plate, 6);
  const TVector3f p{0.3f, 0.45f, 0.2f}, q{5.6f, 2.35f, -0.1f};
  TSysSpline s;
  s.AddPoint(p);
  s.AddPoint(q);
  DrapeSplineOnModel(s, plate, 0.05f);
  const TVector3f pf{p.X, p.Y, 0}, qf{q.X, q.Y, 0};
  int onEdges = 0, i = 0;
  for (TSysVertex* v : s.Points()) {
    EXPECT_NEAR(v->Z, 0, 1e-6f);
    const bool last = v == s.LastPoint, first = i++ == 0;
    if (!first && !last) {
      EXPECT_EQ(v->Tag, 2) << i;
      ++onEdges;
      TVector3f f;
      EXPECT_LT(PointSegmentFoot(v->Position(), pf, qf, f), 1e-4f) << "on the line";
    }
  }
  EXPECT_EQ(s.LastPoint->Tag, 0);
  EXPECT_EQ(onEdges, CrossedEdges(plate, pf, qf));
  for (TSysFacet* f : plate.Facets) EXPECT_EQ(f->Flags & 0x40u, 0u) << "left marked";
}

// With a coarse step the samples skip facets and snap to mesh vertices: the
// traces between them still leave every two consecutive points on one
// facet.
TEST(DrapeSplineOnModel, CoarseStepStillStepsFromFacetToFacet) {
  TSysModel plate;
  MakePlate(plate, 8);
  TSysSpline s;
  s.AddPoint({0.3f, 0.6f, 0.3f});
  s.AddPoint({4.1f, 7.3f, 0.3f});
  s.AddPoint({7.6f, 1.2f, 0.3f});
  DrapeSplineOnModel(s, plate, 0.6f);
  ASSERT_GT(s.PointCount, 10);
  auto onFacet = [](const TVector3f& p, const TSysFacet* f) {
    TVector3f q;
    return std::fabs(PointTriangleDistance(p, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                           f->Vertex[2]->Position(), q)) < 1e-4f;
  };
  for (TSysVertex* v : s.Points()) {
    TSysVertex* next = v->Next;
    if (!next) break;
    bool shared = false;
    for (TSysFacet* f : plate.Facets) shared = shared || (onFacet(v->Position(), f) && onFacet(next->Position(), f));
    EXPECT_TRUE(shared) << v->X << ' ' << v->Y << " to " << next->X << ' ' << next->Y;
  }
}

// A closed square spline on a plate: the band holds the facets along the
// spline and those it encloses, grown from a facet in the middle, and
// nothing well outside.
TEST(SelectSplineBand, ClosedSplineSelectsTheEnclosedRegionAndTheBand) {
  for (bool split : {false, true}) {
    TSysModel plate;
    MakePlate(plate, 12);
    TSysSpline s;
    s.SetClosed(true);
    for (const TVector3f& c : {TVector3f{3.3f, 3.4f, 0}, {8.6f, 3.4f, 0}, {8.6f, 8.7f, 0}, {3.3f, 8.7f, 0}})
      s.AddPoint(c);
    s.ConvertToPolyline();
    EXPECT_EQ(SelectSplineBand(plate, s, split, nullptr, 0.4f), 1);
    int inside = 0, insideMarked = 0, farMarked = 0;
    for (TSysFacet* f : plate.Facets) {
      const TVector3f c = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3);
      const bool in = c.X > 3.8f && c.X < 8.1f && c.Y > 3.9f && c.Y < 8.2f;
      const bool far = c.X < 1.8f || c.X > 10.1f || c.Y < 1.9f || c.Y > 10.2f;
      if (in) ++inside;
      if (in && (f->Flags & 1)) ++insideMarked;
      if (far && (f->Flags & 1)) ++farMarked;
    }
    EXPECT_GT(inside, 30) << split;
    EXPECT_EQ(insideMarked, inside) << split;
    EXPECT_EQ(farMarked, 0) << split;
    if (split) {
      EXPECT_GT(plate.Vertices.Count, 13 * 13) << "the border's edges split";
    }
  }
}

TEST(DeleteFlaggedFacets, DeletesFlaggedFacetsAndTheirLooseCorners) {
  TSysModel plate;
  MakePlate(plate, 2);
  plate.Facets.First->Flags |= 0x10;
  plate.Facets.Last->Flags |= 0x10;
  DeleteFlaggedFacets(plate, 0x30);
  EXPECT_EQ(plate.Facets.Count, 6);
  EXPECT_EQ(plate.Vertices.Count, 9);
  EXPECT_NEAR(ModelVertexDiagonal(plate), std::sqrt(8.0f), 1e-6f);
  TSysModel empty;
  EXPECT_EQ(ModelVertexDiagonal(empty), 0);
}

// Without a width nothing lies near the spline: the band is the start facet,
// never the whole connected plate, for an open or a closed spline.
TEST(SelectSplineBand, WidthZeroIsTheStartFacet) {
  for (bool closed : {false, true}) {
    for (float width : {0.0f, -1.0f}) {
      TSysModel plate;
      MakePlate(plate, 8);
      TSysSpline s;
      s.SetClosed(closed);
      for (const TVector3f& c : {TVector3f{2.3f, 2.4f, 0}, {5.6f, 2.4f, 0}, {5.6f, 5.7f, 0}}) s.AddPoint(c);
      s.ConvertToPolyline();
      TSysFacet* start = plate.Facets.First;
      for (int i = 0; i < 40; ++i) start = start->Next;
      EXPECT_EQ(SelectSplineBand(plate, s, /*SplitEdges=*/true, start, width), 1);
      int marked = 0;
      for (TSysFacet* f : plate.Facets) marked += (f->Flags & 1) ? 1 : 0;
      EXPECT_EQ(marked, 1) << closed << ' ' << width;
      EXPECT_TRUE(start->Flags & 1) << closed << ' ' << width;
      EXPECT_EQ(plate.Vertices.Count, 81) << "nothing split";
    }
  }
}

}  // namespace
