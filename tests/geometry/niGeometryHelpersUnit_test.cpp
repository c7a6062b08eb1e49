// Geometric helpers of features and components; segment crossings and
// mitred offset corners checked against shapely of Debian's python3.

#include "geometry/niGeometryHelpersUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(GeometryHelpers, AnglesAndLineDistances) {
  EXPECT_EQ(AngleBetween({0, 0, 0}, {1, 2, 3}), 0);
  EXPECT_NEAR(AngleBetween({1, 0, 0}, {-1, 0, 0}), kPi, 1e-6);
  EXPECT_NEAR(AngleAt({1, 1, 0}, {2, 1, 0}, {1, 5, 0}), kPi / 2, 1e-6);
  EXPECT_EQ(SqrLength3f({1, 2, 2}), 9);
  EXPECT_EQ(SqrDistance3f({1, 2, 2}, {1, 0, 0}), 8);
  TVector3f m;
  MidPointOf({0, 0, 0}, {2, 4, 6}, m);
  EXPECT_TRUE(Near3(m, {1, 2, 3}));

  // Crossing lines; skew lines 2 apart with both orientations; parallel ones.
  EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}), 0, 1e-6);
  EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0, 0, 2}, {0, 1, 2}), 2, 1e-6);
  EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0, 1, 2}, {0, 0, 2}), -2, 1e-6);
  EXPECT_NEAR(LineLineDistance({0, 0, 0}, {1, 0, 0}, {0, 3, 4}, {2, 3, 4}), 5, 1e-6);

  float dist;
  LinesClosestMidpoint({0, 0, 0}, {1, 0, 0}, {3, 5, 2}, {0, 1, 0}, dist, m);
  EXPECT_NEAR(dist, 2, 1e-6);
  EXPECT_TRUE(Near3(m, {3, 0, 1}, 1e-6));
  LinesClosestMidpoint({0, 0, 0}, {1, 0, 0}, {7, 0, 4}, {2, 0, 0}, dist, m);
  EXPECT_NEAR(dist, 4, 1e-6);
  EXPECT_TRUE(Near3(m, {0, 0, 2}, 1e-6));

  const std::vector<TVector3f> pts = {{1, 2, 3}, {3, 2, 1}, {2, 2, 2}};
  EXPECT_TRUE(Near3(MeanOfPoints(pts), {2, 2, 2}));
  EXPECT_TRUE(Near3(MeanOfPoints({}), {0, 0, 0}));
}

TEST(GeometryHelpers, FeetAndSegmentDistances) {
  TVector3f q;
  FootPointOnSegment({0, 0, 0}, {4, 0, 0}, {1, 3, 0}, q);
  EXPECT_TRUE(Near3(q, {1, 0, 0}));
  FootPointOnSegment({0, 0, 0}, {4, 0, 0}, {6, 3, 0}, q);
  EXPECT_TRUE(Near3(q, {4, 0, 0}));
  FootPointOnSegment({1, 1, 1}, {1, 1, 1}, {6, 3, 0}, q);
  EXPECT_TRUE(Near3(q, {1, 1, 1}));
  EXPECT_NEAR(SegmentToPointDistance({0, 0, 0}, {4, 0, 0}, {2, 3, 4}), 5, 1e-6);
  EXPECT_NEAR(SegmentToPointDistance({0, 0, 0}, {4, 0, 0}, {-3, 4, 0}), 5, 1e-6);

  TSysModel m;
  m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({4, 0, 0}), m.AddVertex({0, 4, 0}));
  const TSysFacet* f = m.Facets.First;
  struct Case {
    TVector3f a, b;
    float want;
  } cases[] = {
      {{1, 1, -1}, {1, 1, 1}, 0},           // through the facet
      {{1, 1, 2}, {2, 1, 3}, 2},            // above the inside: the probe along -N
      {{6, 0, 0}, {8, 0, 0}, 2},            // beyond a corner
      {{-1, 2, 3}, {-1, 2, -3}, 1},         // past a side, crossing the plane outside
      {{3, 3, -5}, {3, 3, 5}, 1.4142136f},  // beyond the hypotenuse
  };
  for (const Case& c : cases) EXPECT_NEAR(SegmentFacetDistance(c.a, c.b, f), c.want, 1e-5) << c.a.X << " " << c.a.Y;
}

TEST(GeometryHelpers, SegmentCrossingSpecialCases) {
  TVector3f p;
  // Overlapping horizontal segments: the first end of C-D inside A-B.
  ASSERT_TRUE(SegmentIntersection2D({0, 1, 0}, {4, 1, 0}, {6, 1, 5}, {3, 1, 7}, p));
  EXPECT_TRUE(Near3(p, {3, 1, 7}));
  ASSERT_TRUE(SegmentIntersection2D({2, 1, 0}, {3, 1, 9}, {0, 1, 5}, {6, 1, 7}, p));
  EXPECT_TRUE(Near3(p, {2, 1, 0}));
  EXPECT_FALSE(SegmentIntersection2D({0, 1, 0}, {4, 1, 0}, {0, 2, 0}, {4, 2, 0}, p));
  EXPECT_FALSE(SegmentIntersection2D({0, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, p));
  // A horizontal C-D: z from C-D.
  ASSERT_TRUE(SegmentIntersection2D({1, 0, 0}, {1, 4, 0}, {0, 2, 10}, {2, 2, 20}, p));
  EXPECT_TRUE(Near3(p, {1, 2, 15}, 1e-5));
  // Otherwise z from A-B; parallel sloped segments never cross.
  ASSERT_TRUE(SegmentIntersection2D({0, 0, 10}, {2, 2, 20}, {0, 2, 0}, {2, 0, 0}, p));
  EXPECT_TRUE(Near3(p, {1, 1, 15}, 1e-5));
  EXPECT_FALSE(SegmentIntersection2D({0, 0, 0}, {2, 2, 0}, {1, 0, 0}, {3, 2, 0}, p));
  EXPECT_FALSE(SegmentIntersection2D({0, 0, 0}, {1, 1, 0}, {0, 3, 0}, {3, 0, 0}, p));
}

TEST(GeometryHelpers, SegmentCrossingsAgreeWithShapely) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> u(-10, 10);
  constexpr int kPairs = 300;
  std::vector<TVector3f> seg;
  std::vector<double> input;
  for (int i = 0; i < 4 * kPairs; ++i) {
    seg.push_back({u(rng), u(rng), 0});
    input.push_back(seg.back().X);
    input.push_back(seg.back().Y);
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from shapely.geometry import LineString
d = np.loadtxt(sys.argv[1]).reshape(-1, 4, 2)
for a, b, c, e in d:
    x = LineString([a, b]).intersection(LineString([c, e]))
    print(*( [1, x.x, x.y] if x.geom_type == 'Point' else [0, 0, 0] ))
)",
                                                                input);
  ASSERT_EQ(ref.size(), size_t(kPairs) * 3);
  int crossings = 0;
  for (int i = 0; i < kPairs; ++i) {
    TVector3f p;
    const bool got = SegmentIntersection2D(seg[4 * i], seg[4 * i + 1], seg[4 * i + 2], seg[4 * i + 3], p);
    const double* r = &ref[size_t(i) * 3];
    ASSERT_EQ(got, r[0] == 1) << "pair " << i;
    if (got) {
      ++crossings;
      EXPECT_NEAR(p.X, r[1], 1e-4);
      EXPECT_NEAR(p.Y, r[2], 1e-4);
    }
  }
  EXPECT_GT(crossings, 30);
}

TEST(GeometryHelpers, OffsetsAreShapelysMitreCorners) {
  const TVector3f n{0, 0, 1};
  TVector3f q;
  OffsetPointLeft({1, 1, 0}, {1, 0, 0}, n, 2, q);
  EXPECT_TRUE(Near3(q, {1, 3, 0}));
  OffsetPointRight({1, 1, 0}, {1, 0, 0}, n, 2, q);
  EXPECT_TRUE(Near3(q, {1, -1, 0}));
  OffsetPointLeft({1, 1, 0}, {0, 0, 3}, n, 2, q);
  EXPECT_TRUE(Near3(q, {1, 1, 0}));
  // A right angle: one off both offset sides; a straight run: sideways.
  OffsetCornerLeft({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, n, 1, q);
  EXPECT_TRUE(Near3(q, {1, 1, 0}, 1e-6));
  EXPECT_NEAR(VectorDistance3f(q, {2, 0, 0}), std::sqrt(2.0f), 1e-6);
  OffsetCornerLeft({0, 0, 0}, {2, 0, 0}, {5, 0, 0}, n, 1, q);
  EXPECT_TRUE(Near3(q, {2, 1, 0}));
  OffsetCornerRight({2, 0, 0}, {2, 0, 0}, {2, 3, 0}, n, 1, q);
  EXPECT_TRUE(Near3(q, {3, 0, 0}));
  OffsetCornerRight({2, 0, 0}, {2, 0, 0}, {2, 0, 0}, n, 1, q);
  EXPECT_TRUE(Near3(q, {2, 0, 0}));

  // Random corners no sharper than 30 degrees, both sides, beside shapely's
  // parallel_offset with mitre joins where its offset keeps the corner (on
  // the inner side short sides can lose it).
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> len(1, 5), turn(-2.6f, 2.6f), dist(0.2f, 1.5f);
  constexpr int kCorners = 80;
  std::vector<double> input;
  std::vector<std::array<TVector3f, 3>> corners;
  std::vector<float> dists;
  for (int i = 0; i < kCorners; ++i) {
    const float a0 = turn(rng) * 1.2f, a1 = a0 + turn(rng);
    const TVector3f a{len(rng), len(rng), 0};
    const TVector3f b = VectorAdd3f(a, {len(rng) * std::cos(a0), len(rng) * std::sin(a0), 0});
    const TVector3f c = VectorAdd3f(b, {len(rng) * std::cos(a1), len(rng) * std::sin(a1), 0});
    corners.push_back({a, b, c});
    dists.push_back(dist(rng));
    for (const TVector3f& p : corners.back()) input.insert(input.end(), {p.X, p.Y});
    input.push_back(dists.back());
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from shapely.geometry import LineString
d = np.loadtxt(sys.argv[1]).reshape(-1, 7)
for r in d:
    line = LineString(r[:6].reshape(3, 2))
    for side in ('left', 'right'):
        c = np.array(line.parallel_offset(r[6], side, join_style=2, mitre_limit=100).coords)
        print(*([1, *c[1]] if len(c) == 3 else [0, 0, 0]))
)",
                                                                input);
  ASSERT_EQ(ref.size(), size_t(kCorners) * 6);
  int compared = 0;
  for (int i = 0; i < kCorners; ++i) {
    const auto& [a, b, c] = corners[size_t(i)];
    for (int side = 0; side < 2; ++side) {
      const double* r = &ref[size_t(i) * 6 + size_t(side) * 3];
      if (r[0] == 0) continue;
      TVector3f q;
      (side ? OffsetCornerRight : OffsetCornerLeft)(a, b, c, n, dists[size_t(i)], q);
      EXPECT_NEAR(q.X, r[1], 1e-4) << "corner " << i << " side " << side;
      EXPECT_NEAR(q.Y, r[2], 1e-4) << "corner " << i << " side " << side;
      ++compared;
    }
  }
  EXPECT_GT(compared, kCorners);
}

TEST(GeometryHelpers, PlaneRangesAndBoxCentre) {
  TSysModel m;
  float lo = 9, hi = 9;
  PlaneDistanceRange(m, {0, 0, 0}, {0, 0, 1}, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  geomfix::MakeBox(m, {1, 2, 3}, {5, 6, 9});
  PlaneDistanceRange(m, {0, 0, 4}, {0, 0, 1}, lo, hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 5);
  EXPECT_EQ(CountVerticesAbovePlane(m, {0, 0, 4}, {0, 0, 1}), 4);
  EXPECT_EQ(CountVerticesAbovePlane(m, {0, 0, 9}, {0, 0, 1}), 0);
  TVector3f c;
  ModelBoxCentre(m, c);
  EXPECT_TRUE(Near3(c, {3, 4, 6}));
}

TEST(GeometryHelpers, LinkedQueries) {
  TSysModel m;
  std::vector<TSysVertex*> v = geomfix::MakeUnitTetrahedron(m);
  TSysVertex* lone = m.AddVertex({5, 5, 5});
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  TSysFacet* f = CommonFacetOfVertices(v[1], v[2]);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->HasVertex(v[1]) && f->HasVertex(v[2]));
  EXPECT_EQ(CommonFacetOfVertices(v[1], lone), nullptr);
  TVector3f n{7, 7, 7};
  VertexCornerNormal(lone, n);
  EXPECT_TRUE(Near3(n, {7, 7, 7}));
  TSysFacet* first = FirstFacetOf(v[0]);
  first->CornerNormals[first->IndexOfVertex(v[0])] = {0, 1, 0};
  VertexCornerNormal(v[0], n);
  EXPECT_TRUE(Near3(n, {0, 1, 0}));

  first->Flags |= vfSelected;
  EXPECT_TRUE(DeleteSelectedFacets(m));
  EXPECT_EQ(m.Facets.Count, 3);
  EXPECT_FALSE(DeleteSelectedFacets(m));
}

TEST(GeometryHelpers, RegionsByNormalDirection) {
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {1, 1, 1});
  TSysFacet* start = m.Facets.First;
  m.Facets.OrFlags(0x40);  // stale marks are cleared first
  MarkRegionFromFacet(m, start, 0x40, 0.9f, /*CompareWithStart=*/true);
  int marked = 0;
  for (TSysFacet* f : m.Facets)
    if (f->Flags & 0x40) {
      ++marked;
      EXPECT_TRUE(Near3(f->Normal, start->Normal));
    }
  EXPECT_EQ(marked, 2);
  // Any turn allowed: the whole closed box, also across a long strip grown
  // from one end.
  MarkRegionFromFacet(m, start, 0x80, -2, /*CompareWithStart=*/false);
  for (TSysFacet* f : m.Facets) EXPECT_TRUE(f->Flags & 0x80);
  TSysModel strip;
  geomfix::MakeGrid(strip, 20000, 1);
  MarkRegionFromFacet(strip, strip.Facets.First, 0x40, 0.5f, /*CompareWithStart=*/false);
  for (TSysFacet* f : strip.Facets) ASSERT_TRUE(f->Flags & 0x40);
}

TEST(GeometryHelpers, RaysAndEnclosedVertices) {
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {10, 10, 10});
  // Inside the box every direction meets a wall; a corner of the box meets
  // only walls it is no corner of.
  TSysVertex* inside = m.AddVertex({4, 3, 6});
  TSysVertex* outside = m.AddVertex({4, 3, 20});
  EXPECT_TRUE(VertexEnclosedOnFiveSides(m, inside));
  EXPECT_TRUE(RayHitsModelAhead(m, outside, {0, 0, -1}));
  EXPECT_FALSE(RayHitsModelAhead(m, outside, {0, 0, 1}));
  EXPECT_FALSE(VertexEnclosedOnFiveSides(m, outside));
  EXPECT_FALSE(RayHitsModelAhead(m, inside, {0, 0, 0}));
  EXPECT_FALSE(RayHitsModelAhead(m, m.Vertices.First, {-1, 0, 0}));
}

TEST(GeometryHelpers, FixInsideOutModel) {
  struct Case {
    TVector3f lo, hi;
    bool inward;
  } cases[] = {
      {{0.3f, 0.2f, 0.1f}, {2, 3, 4}, false},
      {{0.3f, 0.2f, 0.1f}, {2, 3, 4}, true},
      // Reaching past 1000 from the origin: judged from outside all the same.
      {{-1500, -1200, -1800}, {1500, 1300, 1600}, false},
      {{-1500, -1200, -1800}, {1500, 1300, 1600}, true},
      {{3000, 10, 10}, {3010, 20, 20}, true},
  };
  for (const Case& c : cases) {
    TSysModel m;
    geomfix::MakeBox(m, c.lo, c.hi, c.inward);
    FixInsideOutModel(m);
    const TVector3f centre = VectorMidpoint3f(c.lo, c.hi);
    for (TSysFacet* f : m.Facets) {
      const TVector3f out = VectorSub3f(f->Vertex[0]->Position(), centre);
      ASSERT_GT(VectorDot3f(f->Normal, out), 0) << c.lo.X << (c.inward ? " inward" : " outward");
    }
  }
  TSysModel empty;
  FixInsideOutModel(empty);
}

}  // namespace
