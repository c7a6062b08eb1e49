/*
 * Checks distances, closest points and intersections for triangles, planes and lines, mostly
 * against a unit right triangle in the xy plane where the answers can be worked by hand. The
 * triangle tests walk through the inside, the edges and the corners, since the nearest feature
 * changes there, and then repeat the foot search on very small triangles. Parallel input is tried
 * for planes and lines, and it is answered differently by each routine: with false, a zero result,
 * a fallback point or NaN.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"

namespace {

// The unit right triangle in the xy plane.
const TVector3f V0{0, 0, 0}, V1{1, 0, 0}, V2{0, 1, 0}, N{0, 0, 1};

TEST(Triangle, PointDistanceInEveryRegionAndOnItsBorders) {
  // The sign tells the side of the plane along N and maxDist caps the magnitude. (-3, -4, -1) is
  // nearest to V0 at sqrt(9 + 16 + 1) and lies below, so the result is -sqrt(26).
  struct Case {
    TVector3f p;
    float maxDist, want;
    const char* what;
  } cases[] = {
      {{0.2f, 0.2f, 3}, 10, 3, "above the inside"},
      {{0.2f, 0.2f, -3}, 10, -3, "below the inside: signed"},
      {{2, 0, 1}, 10, std::sqrt(2.0f), "nearest corner V1"},
      {{0.5f, -1, 0}, 10, 1, "edge V0-V1"},
      {{-1, 0.5f, 0}, 10, 1, "edge V0-V2"},
      {{1, 1, 0}, 10, std::sqrt(0.5f), "edge V1-V2"},
      {{0.2f, 0.2f, 20}, 10, 10, "cap on the plane distance"},
      {{100, 100, 1}, 10, 10, "cap on the corner distance"},
      {{-3, -4, -1}, 10, -std::sqrt(26.0f), "corner V0 below the plane"},
      // Borders between the regions: every side gives the same distance.
      {{0.5f, 0, 3}, 10, 3, "foot on edge V0-V1"},
      {{1, 0, 3}, 10, 3, "foot on corner V1"},
      {{0.5f, 0.5f, -2}, 10, -2, "foot on edge V1-V2"},
      {{1, -1e-6f, 3}, 10, 3, "just beside corner V1"},
      {{0, 0, 0}, 10, 0, "on a corner"},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(PointTriangleDistance3f(c.p, N, V0, c.maxDist, V1, V2), c.want, 1e-5) << c.what;
    // The squared version takes a squared cap and loses the sign: -3 becomes 9. An error in the
    // distance grows by about twice the distance when squared, hence the wider tolerance.
    EXPECT_NEAR(PointTriangleSqrDistance3f(c.p, N, V0, c.maxDist * c.maxDist, V1, V2), c.want * c.want, 1e-4) << c.what;
  }
}

TEST(Triangle, ClosestPoint) {
  struct Case {
    TVector3f p, want;
  } cases[] = {
      {{0.2f, 0.2f, 3}, {0.2f, 0.2f, 0}},
      {{2, 0, 1}, V1},
      {{-1, -1, 0}, V0},
      {{0.5f, -2, 1}, {0.5f, 0, 0}},
      {{1, 1, 5}, {0.5f, 0.5f, 0}},
      {{0.2f, 0.2f, 20}, {0.2f, 0.2f, 20}},  // beyond MaxDist: P itself
  };
  for (const auto& c : cases) {
    TVector3f got;
    // For (1, 1, 5) the foot on the plane lies outside, and the nearest point is the middle of the
    // long side, (0.5, 0.5, 0).
    PointTriangleClosestPoint3f(c.p, N, V0, 10, V1, V2, got);
    EXPECT_TRUE(Near3(got, c.want)) << c.p.X << " " << c.p.Y << " " << c.p.Z;
  }
}

// Fine scans have triangles of a few hundredths of a millimetre, on which
// no projection plane passes the absolute determinant thresholds.
TEST(Triangle, SmallTrianglesStillFindTheFoot) {
  const float s = 0.05f;
  // Near 30 neighbouring floats are about 2e-6 apart, which limits how closely the results below
  // can match.
  const TVector3f a{10, 20, 30}, b{10 + s, 20, 30}, c{10, 20 + s, 30};
  const TVector3f p{10 + 0.01f, 20 + 0.01f, 30.02f};
  TVector3f got;
  PointTriangleClosestPoint3f(p, N, a, 10, b, c, got);
  EXPECT_TRUE(Near3(got, {10 + 0.01f, 20 + 0.01f, 30})) << got.X << " " << got.Y << " " << got.Z;
  EXPECT_NEAR(PointTriangleDistance3f(p, N, a, 10, b, c), 0.02f, 1e-5f);
  const float tiny = 0.005f;  // below the distance routines' threshold too
  const TVector3f tb{10 + tiny, 20, 30}, tc{10, 20 + tiny, 30};
  const TVector3f q{10 + 0.001f, 20 + 0.001f, 30.5f};
  EXPECT_NEAR(PointTriangleDistance3f(q, N, a, 10, tb, tc), 0.5f, 1e-5f);
  // The cap is 10 squared here and the result 0.5 squared.
  EXPECT_NEAR(PointTriangleSqrDistance3f(q, N, a, 100, tb, tc), 0.25f, 1e-5f);
  // Outside a small triangle the nearest edge still wins.
  PointTriangleClosestPoint3f({10 + 0.01f, 20 - 0.01f, 30.02f}, N, a, 10, b, c, got);
  // The foot at y = 19.99 is just outside edge a-b, so only y is moved, to 20.
  EXPECT_TRUE(Near3(got, {10 + 0.01f, 20, 30}));
}

TEST(Triangle, LineIntersection) {
  struct Case {
    TVector3f p, dir;
    bool hits;
    TVector3f hit;
  } cases[] = {
      {{0.2f, 0.2f, 1}, {0, 0, -1}, true, {0.2f, 0.2f, 0}},
      {{0.2f, 0.2f, 1}, {0, 0, 1}, true, {0.2f, 0.2f, 0}},  // t = -1: the line runs both ways
      {{0.2f, 0.2f, 1}, {1, 0, 0}, false, {}},              // parallel
      {{0.2f, 0.2f, 0}, {0, 0, 1}, false, {}},              // P on the triangle
      {{0.8f, 0.8f, 1}, {0, 0, -1}, false, {}},             // beside it
      {{0.1f, 0.1f, 2}, {0.1f, 0.2f, -1}, true, {0.3f, 0.5f, 0}},
      // A line through a side or a corner meets the facet, so that one
      // through a side or vertex shared by neighbours meets them too.
      {{0, 0, 1}, {0, 0, -1}, true, {0, 0, 0}},
      {{1, 0, 1}, {0, 0, -1}, true, {1, 0, 0}},
      {{0, 1, 1}, {0, 0, -1}, true, {0, 1, 0}},
      {{0.5f, 0, 1}, {0, 0, -1}, true, {0.5f, 0, 0}},
      {{0.5f, 0.5f, 1}, {0, 0, -1}, true, {0.5f, 0.5f, 0}},
      {{0, 0.25f, 1}, {0, 0, -1}, true, {0, 0.25f, 0}},
      {{0.5f, 0.501f, 1}, {0, 0, -1}, false, {}},  // just beyond the long side
      {{-0.001f, 0.5f, 1}, {0, 0, -1}, false, {}},
  };
  for (const auto& c : cases) {
    // On a miss the routine must leave hit alone, so the 7s have to survive.
    TVector3f hit{7, 7, 7};
    EXPECT_EQ(LineTriangleIntersect3f(c.p, c.dir, V0, V1, V2, hit), c.hits);
    EXPECT_TRUE(Near3(hit, c.hits ? c.hit : TVector3f{7, 7, 7}));
  }
  // A triangle seen edge-on in xy still tests inside through another plane.
  TVector3f hit;
  // This triangle lies in the plane y = 0 and shrinks to a line when projected on xy, so the
  // inside test has to drop another axis.
  EXPECT_TRUE(LineTriangleIntersect3f({0.2f, -1, 0.2f}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, hit));
  EXPECT_TRUE(Near3(hit, {0.2f, 0, 0.2f}));
}

TEST(Plane, LineAndSegmentCrossings) {
  float t = 42;
  EXPECT_FALSE(LinePlaneIntersectParam3f({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, t));
  EXPECT_EQ(t, 42);
  EXPECT_TRUE(LinePlaneIntersectParam3f({0, 0, 1}, {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, t));
  // t counts in multiples of the direction, not in length: 1 + 2t = 0 gives -0.5. Negative values
  // are valid because the line runs both ways.
  EXPECT_EQ(t, -0.5f);
  TVector3f hit;
  EXPECT_TRUE(LinePlaneIntersect3f({1, 1, 1}, {0, 0, 2}, {0, 0, -3}, {0, 0, 1}, hit));
  EXPECT_TRUE(Near3(hit, {1, 1, -3}));

  struct Case {
    TVector3f a, b;
    bool crosses;
  } cases[] = {
      {{0, 0, -1}, {0, 0, 1}, true},  {{0, 0, -2}, {0, 0, -1}, false},  // the crossing lies beyond B
      {{0, 0, 1}, {0, 0, 2}, false},                                    // and here behind A
      {{-1, 2, -1}, {1, 0, 3}, true}, {{0, 0, 1}, {5, 0, 1}, false},    // parallel
  };
  for (const auto& c : cases) {
    // Only a crossing between a and b counts: from z = -1 to z = 3 it lies a quarter of the way
    // along.
    EXPECT_EQ(SegmentPlaneIntersect3f(c.a, c.b, {0, 0, 0}, {0, 0, 1}, hit), c.crosses) << c.a.Z << " " << c.b.Z;
    if (c.crosses) {
      EXPECT_NEAR(hit.Z, 0, 1e-7);
    }
  }
}

TEST(Plane, PlanesMeeting) {
  TVector3f point, dir;
  PlanePlaneIntersect3f({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, {1, 0, 0}, point, dir);
  // The direction is the cross product of the two normals, (0, 0, 1) x (1, 0, 0).
  EXPECT_TRUE(Near3(dir, {0, 1, 0}));
  EXPECT_TRUE(Near3(point, {2, 0, 0}));
  PlanePlaneIntersect3f({0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, 2}, point, dir);
  // Parallel planes have no common line. The call returns no status, so the zero direction is what
  // tells a caller.
  EXPECT_TRUE(Near3(point, {0, 0, 0}, 0));
  EXPECT_TRUE(Near3(dir, {0, 0, 0}, 0));

  // The normals need not have unit length: (0, 0, 2) still puts the third plane at z = 3.
  ThreePlanesIntersect3f({1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 3}, {0, 0, 2}, point);
  EXPECT_TRUE(Near3(point, {1, 2, 3}));
  // The first and third planes are parallel, and the point is set to zero.
  ThreePlanesIntersect3f({1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 1, 0}, {5, 0, 0}, {1, 0, 0}, point);
  EXPECT_TRUE(Near3(point, {0, 0, 0}, 0));
}

TEST(Line, ClosestApproachOfTwoLines) {
  TVector3d r;
  LineLineMidpoint3d({0, 0, 0}, {1, 0, 0}, {3, 5, 2}, {0, 1, 0}, r);
  EXPECT_TRUE(Near3(r, {3, 0, 1}));
  // The closest points are (3, 0, 0) and (3, 0, 2), so the squared distance is 4 and the midpoint
  // (3, 0, 1).
  EXPECT_DOUBLE_EQ(LineLineSqrDistance3d({0, 0, 0}, {1, 0, 0}, {3, 5, 2}, {0, 1, 0}), 4);
  LineLineMidpoint3d({0, 0, 0}, {1, 0, 0}, {5, 0, 2}, {2, 0, 0}, r);  // parallel
  // Parallel lines have no unique closest pair; the result is halfway between the first line's
  // point and its foot (0, 0, 2) on the second.
  EXPECT_TRUE(Near3(r, {0, 0, 1}));
  // The squared distance has no such fallback and returns NaN, which compares false with any
  // limit.
  EXPECT_TRUE(std::isnan(LineLineSqrDistance3d({0, 0, 0}, {1, 0, 0}, {5, 0, 2}, {2, 0, 0})));
}

TEST(Line, ClosestPointsMidpointOfSkewLines) {
  // Line 1 along x through the origin, line 2 along (1, 1, 0) through
  // (0, 0, 4): the closest points are the origin and (0, 0, 4).
  TVector3d m;
  ClosestPointsMidpoint3d({0, 0, 0}, {1, 0, 0}, {0, 0, 4}, {1, 1, 0}, m);
  EXPECT_TRUE(Near3(m, {0, 0, 2}));
  ClosestPointsMidpoint3d({1, 2, 3}, {0, 0, 2}, {-4, 5, 1}, {3, 0, 0}, m);
  EXPECT_TRUE(Near3(m, {1, 3.5, 1}));
}

TEST(Measures, DistancesAndProjections) {
  EXPECT_FLOAT_EQ(TriangleArea3f(V0, {2, 0, 0}, {0, 3, 0}), 3);
  EXPECT_FLOAT_EQ(PointPlaneDistance3f({1, 2, 3}, {0, 0, 1}, {5, 5, 1}), 2);
  EXPECT_FLOAT_EQ(PointLineDistance3f({1, 3, 4}, {7, 0, 0}, {1, 0, 0}), 5);
  EXPECT_FLOAT_EQ(PointLineSqrDistance3f({1, 3, 4}, {7, 0, 0}, {1, 0, 0}), 25);
  EXPECT_FLOAT_EQ(PointLineDistance2f({0, 2}, {-1, 0}, {3, 0}), 2);
  // Two equal points define no line, and the result is 0, not the distance sqrt(2) to that point.
  EXPECT_EQ(PointLineDistance2f({0, 2}, {1, 1}, {1, 1}), 0);
  EXPECT_TRUE(Near3(PointLinePerpendicular3f({0, 0, 0}, {4, 3, 0}, {1, 0, 0}), {0, 3, 0}));
  EXPECT_TRUE(Near3(VectorProjectOnPlane3f({1, 2, 3}, {0, 0, 1}), {1, 2, 0}));
  // Only the plane's height matters: its point (9, 9, -1) changes z and leaves x and y.
  EXPECT_TRUE(Near3(PointProjectOnPlane3f({1, 2, 3}, {0, 0, 1}, {9, 9, -1}), {1, 2, -1}));
  struct Box {
    TVector3f x;
    bool in;
  } boxes[] = {{{1, 1, 1}, true}, {{0, 1, 1}, true}, {{2, 2, 2}, true}, {{2.001f, 1, 1}, false}};
  for (const auto& b : boxes) {
    EXPECT_EQ(PointInBox3f(b.x, {0, 0, 0}, {2, 2, 2}), b.in);
    // The corners may come in either order, and points on the faces count as inside.
    EXPECT_EQ(PointInBox3f(b.x, {2, 2, 2}, {0, 0, 0}), b.in);
  }
}

}  // namespace
