/*
 * Checks the geometry of single triangles against values worked out by hand: segment crossings,
 * nearest points and sides, corner weights, clipping in the plane, and the 2x2 solver. Most cases
 * share one right triangle in the plane z = 0, so the expected numbers can be read off its
 * corners. Results come back through output arguments, and several tests fill these beforehand to
 * see what a call writes or leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/VectorExpect.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"

namespace {

// The facet (0,0,0) (2,0,0) (0,2,0), normal +Z.
struct TUnitFacet {
  TSysModel m;
  TSysFacet* f;
  // The corner order fixes the side numbers expected below: side 0 (0-1) lies on y = 0, side 1
  // (1-2) on x + y = 2 and side 2 (2-0) on x = 0.
  TUnitFacet() { f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({2, 0, 0}), m.AddVertex({0, 2, 0})); }
};

TEST(SegmentFacetIntersection, Cases) {
  TUnitFacet u;
  struct Case {
    TVector3f a, b;
    // Widens the triangle, not the segment: a crossing at a corner counts with 1e-5, while a
    // segment that merely ends on the plane still gives 0.
    double tol;
    // 1 is a crossing within the triangle and 0 is none. -1 marks a segment almost parallel to the
    // plane whose ends are still on both sides of it; in the last case z changes by only 2e-7.
    int32_t want;
    const char* what;
  } cases[] = {
      {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, 0, 1, "through the inside"},
      {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, 1e-5, 0, "ends on the plane"},
      {{0.5f, 0.5f, 0}, {0.5f, 0.5f, -1}, 1e-5, 0, "starts on the plane"},
      {{0, 0, 1}, {0, 0, -1}, 1e-5, 1, "through a corner, widened"},
      {{2, 0, 1}, {2, 0, -1}, 1e-5, 1, "through the far corner, widened"},
      {{1.5f, 1.5f, 1}, {1.5f, 1.5f, -1}, 1e-5, 0, "beside the triangle"},
      {{0, 0, 1}, {2, 2, 1}, 1e-5, 0, "parallel at a distance"},
      {{-1, 0.5f, 0}, {3, 0.5f, 0}, 1e-5, 0, "in the plane"},
      {{0.2f, 0.2f, -1e-7f}, {0.8f, 0.2f, 1e-7f}, 1e-5, -1, "parallel within 1e-6, ends on both sides"},
  };
  for (const Case& c : cases) {
    TVector3d x{7, 7, 7};
    EXPECT_EQ(SegmentFacetIntersection(c.a, c.b, u.f, c.tol, x), c.want) << c.what;
  }
  TVector3d x;
  ASSERT_EQ(SegmentFacetIntersection({0.5f, 0.25f, 3}, {0.5f, 0.25f, -1}, u.f, 1e-5, x), 1);
  EXPECT_TRUE(Near3(x, {0.5, 0.25, 0}));
  // The crossing point is written once the plane is crossed between the
  // ends, even outside the triangle.
  x = {7, 7, 7};
  EXPECT_EQ(SegmentFacetIntersection({3, 3, 1}, {3, 3, -1}, u.f, 1e-5, x), 0);
  EXPECT_TRUE(Near3(x, {3, 3, 0}));
}

TEST(PointFacetDistance, NearestPointAndSign) {
  TUnitFacet u;
  struct Case {
    TVector3f p;
    // The full distance to q, negative when P is behind the plane; a point in the plane gets a
    // positive one. For (-1, -1, -1) the nearest point is corner 0, hence -sqrt(3).
    float d;
    TVector3f q;
    const char* what;
  } cases[] = {
      {{0.5f, 0.5f, 2}, 2, {0.5f, 0.5f, 0}, "above the inside"},
      {{0.5f, 0.5f, -2}, -2, {0.5f, 0.5f, 0}, "behind the inside"},
      {{2, 2, 0}, std::sqrt(2.0f), {1, 1, 0}, "outside side 1-2, in the plane"},
      {{1, -1, 1}, std::sqrt(2.0f), {1, 0, 0}, "outside side 0-1"},
      {{-1, -1, -1}, -std::sqrt(3.0f), {0, 0, 0}, "beyond corner 0, behind"},
  };
  for (const Case& c : cases) {
    TVector3f q;
    EXPECT_FLOAT_EQ(PointFacetDistance(c.p, u.f, q), c.d) << c.what;
    EXPECT_TRUE(Near3(q, c.q)) << c.what;
  }
}

TEST(PointFacetDistance, BeyondAnObtuseCornerTheNearerSideWins) {
  // P lies outside sides 0-1 and 1-2 but is nearest to a point inside side
  // 1-2; taking the first side it lies outside of would answer corner 1.
  TSysModel m;
  TSysFacet* f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({4, 0, 0}), m.AddVertex({8, 1, 0}));
  f->Normal = {0, 0, 1};
  // Seen from above, P is below side 0-1 but past its end at x = 4. From corner 1 it is (2.4,
  // -0.2) away; the dot product with (4, 1) is 9.4, and over the squared length 17 that is 0.55,
  // so the foot falls within side 1-2.
  const TVector3f p{6.4f, -0.2f, 1};
  TVector3f q;
  TVector3d qd;
  // The foot on side 1-2 (direction (4, 1)) of P's shadow (6.4, -0.2).
  const TVector3f want{4 + 4 * 9.4f / 17, 9.4f / 17, 0};
  const float d = VectorDistance3f(p, want);
  EXPECT_NEAR(PointFacetDistance(p, f, q), d, 1e-5f);
  EXPECT_TRUE(Near3(q, want, 1e-5f));
  EXPECT_NEAR(PointFacetDistanceD(Vector3fTo3d(p), f, qd), d, 1e-5);
  EXPECT_TRUE(Near3(Vector3dTo3f(qd), want, 1e-5f));
  // P is on the side the normal points to, so the unsigned distance equals the signed ones above.
  EXPECT_NEAR(PointTriangleDistance(p, {0, 0, 0}, {4, 0, 0}, {8, 1, 0}, q), d, 1e-5f);
  EXPECT_TRUE(Near3(q, want, 1e-5f));
}

TEST(PointTriangleDistance, IsUnsignedAndFindsEachRegion) {
  struct Case {
    TVector3f p, q;
    const char* what;
  } cases[] = {
      {{0.5f, 0.5f, -2}, {0.5f, 0.5f, 0}, "behind the inside"},
      {{2, 2, 0}, {1, 1, 0}, "outside side B-C"},
      {{-1, 0.5f, 3}, {0, 0.5f, 0}, "outside side C-A"},
      {{3, -1, 0}, {2, 0, 0}, "beyond corner B"},
  };
  for (const Case& c : cases) {
    TVector3f q;
    EXPECT_FLOAT_EQ(PointTriangleDistance(c.p, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, q), VectorDistance3f(c.p, c.q))
        << c.what;
    EXPECT_TRUE(Near3(q, c.q)) << c.what;
  }
}

TEST(LinePlaneIntersection, PointOnThePlaneOrDivisionByZero) {
  float t = 5;
  TVector3f x;
  // t counts in lengths of the direction vector, which is not normalized: from z = 3 to the plane
  // z = 1 is one step of -2.
  LinePlaneIntersection({1, 2, 3}, {0, 0, -2}, {0, 0, 1}, {0, 0, 1}, t, x);
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_TRUE(Near3(x, {1, 2, 1}));
  t = 5;
  try {
    LinePlaneIntersection({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, t, x);
    ADD_FAILURE() << "a parallel line must raise";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Division by zero in LinePlaneIntersection");
  }
  // The 5 set before the call is gone: t is already 0 when the exception leaves, so a caller that
  // catches it can't count on its old value.
  EXPECT_EQ(t, 0);
}

TEST(NearestFacetSide, NearestSideAndHigherSideOnTies) {
  TUnitFacet u;
  struct Case {
    TVector3f p;
    // On a tie the higher number wins: (-1, -1, 0) is nearest to corner 0, which sides 0 and 2
    // share, and the answer is 2.
    int32_t side;
    float d;
    const char* what;
  } cases[] = {
      {{1, -1, 0}, 0, 1, "below side 0"},
      {{1.5f, 1.5f, 0}, 1, std::sqrt(0.5f), "beyond side 1"},
      {{-0.5f, 1, 0}, 2, 0.5f, "left of side 2"},
      {{-1, -1, 0}, 2, std::sqrt(2.0f), "equidistant from sides 0 and 2"},
  };
  for (const Case& c : cases) {
    TSysVertex v(c.p);
    int32_t side = -1, edge = -1;
    EXPECT_FLOAT_EQ(NearestFacetSide(&v, u.f, side), c.d) << c.what;
    EXPECT_EQ(side, c.side) << c.what;
    EXPECT_FLOAT_EQ(NearestFacetEdgeDistance(&v, u.f, edge), c.d) << c.what;
    EXPECT_EQ(edge, c.side) << c.what;
  }
}

TEST(Barycentric, CornersInsidePointsAndDegenerateTriangles) {
  // A tilted facet: a point lifted off it along its normal keeps the
  // weights of its foot, as the turn maps the normal onto z.
  TSysModel m;
  const TVector3f a{1, 0, 0}, b{0, 2, 0}, c{0, 0, 3};
  TSysFacet* f = m.AddFacet(m.AddVertex(a), m.AddVertex(b), m.AddVertex(c));
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
  f->Normal = n;
  // The weights add up to 1 and all differ, so swapped corners would show; the point is (0.2, 0.6,
  // 1.5).
  const TVector3f inside =
      VectorAdd3f(VectorAdd3f(VectorScale3f(a, 0.2f), VectorScale3f(b, 0.3f)), VectorScale3f(c, 0.5f));
  float w[3];
  FacetBarycentric(f, VectorAdd3f(inside, VectorScale3f(n, 0.7f)), w);
  EXPECT_NEAR(w[0], 0.2f, 1e-5f);
  EXPECT_NEAR(w[1], 0.3f, 1e-5f);
  EXPECT_NEAR(w[2], 0.5f, 1e-5f);
  TriangleBarycentric(a, b, c, b, w);
  EXPECT_NEAR(w[0], 0, 1e-6f);
  EXPECT_NEAR(w[1], 1, 1e-6f);
  EXPECT_NEAR(w[2], 0, 1e-6f);

  // Without area the weights come from side 0-1: P at a quarter of it.
  TSysModel line;
  TSysFacet* g = line.AddFacet(line.AddVertex({0, 0, 0}), line.AddVertex({4, 0, 0}), line.AddVertex({2, 0, 0}));
  // Set by hand because corners on one line define no normal.
  g->Normal = {0, 0, 1};
  // P is 1 along a side of length 4, so corner 1 gets 0.25 and corner 0 the rest. Corner 2 gets
  // nothing, though it lies on the same line.
  FacetBarycentric(g, {1, 0, 0}, w);
  EXPECT_FLOAT_EQ(w[0], 0.75f);
  EXPECT_FLOAT_EQ(w[1], 0.25f);
  EXPECT_FLOAT_EQ(w[2], 0);
  // A facet whose corners 0 and 1 coincide has no side to weigh by.
  TSysModel point;
  TSysVertex* p0 = point.AddVertex({1, 1, 1});
  TSysFacet* h = point.AddFacet(p0, point.AddVertex({1, 1, 1}), point.AddVertex({1, 1, 1}));
  h->Normal = {0, 0, 1};
  FacetBarycentric(h, {3, 1, 1}, w);
  EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]));
  // Corner 0 takes the whole weight even though P is 2 away from it.
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
  // The explicit triangle refuses a zero cross product.
  w[0] = w[1] = w[2] = 9;
  TriangleBarycentric({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1}, w);
  // Usable weights add up to 1, so a sum of 0 tells the caller that there was no triangle to weigh
  // by. The facet form above falls back to a side instead.
  EXPECT_EQ(w[0] + w[1] + w[2], 0);
}

TEST(Solve2x2, BothPivotsAndBothBackSubstitutions) {
  struct Case {
    // Row by row: m00, m01, m10, m11. Each matrix has a nonzero determinant (5, -9, 0.5 and 2), so
    // the solution is unique.
    double m[4];
    const char* what;
  } cases[] = {
      {{2, 1, 1, 3}, "|m10| <= |m11|, |m11| >= |m01|"},
      {{1, 5, 2, 1}, "|m10| > |m11|, |m10| >= |m00|"},
      {{5, 1, 2, 0.5}, "|m10| > |m11|, |m10| < |m00|"},
      {{1, 4, 0, 2}, "|m10| <= |m11|, |m11| < |m01|"},
  };
  const double x[2] = {0.75, -1.5};
  for (const Case& c : cases) {
    // The right side is computed from a known x, so each branch must lead back to the same answer.
    const double r[2] = {c.m[0] * x[0] + c.m[1] * x[1], c.m[2] * x[0] + c.m[3] * x[1]};
    double got[2];
    Solve2x2(c.m, r, got);
    EXPECT_NEAR(got[0], x[0], 1e-12) << c.what;
    EXPECT_NEAR(got[1], x[1], 1e-12) << c.what;
  }
}

TEST(ClipCoplanarSegmentToFacet, PartInsideInSideOrderThenEnds) {
  TUnitFacet u;
  struct Case {
    TVector3f a, b;
    bool want;
    // Crossings come first, in side order, then the ends that lie inside, so p1 to p2 may run
    // against a to b. In the first case a to b runs towards +x, yet p1 is at x = 1.5, because side
    // 1-2 is tried before side 2-0.
    TVector3f p1, p2;
    const char* what;
  } cases[] = {
      {{-1, 0.5f, 0}, {3, 0.5f, 0}, true, {1.5f, 0.5f, 0}, {0, 0.5f, 0}, "across sides 1-2 and 2-0"},
      {{0.5f, 0.5f, 0}, {3, 0.5f, 0}, true, {1.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, "from inside out through side 1-2"},
      {{0.2f, 0.2f, 0}, {0.5f, 1, 0}, true, {0.2f, 0.2f, 0}, {0.5f, 1, 0}, "inside"},
      {{3, 3, 0}, {4, 1, 0}, false, {}, {}, "outside"},
  };
  for (const Case& c : cases) {
    TVector3d p1{7, 7, 7}, p2{7, 7, 7};
    ASSERT_EQ(ClipCoplanarSegmentToFacet(c.a, c.b, u.f, p1, p2), c.want) << c.what;
    if (!c.want) {
      // Without a common part p1 keeps its start value, so the result has to be checked before the
      // points are used.
      EXPECT_TRUE(Near3(p1, {7, 7, 7})) << c.what;
      continue;
    }
    EXPECT_TRUE(Near3(Vector3dTo3f(p1), c.p1, 1e-6)) << c.what;
    EXPECT_TRUE(Near3(Vector3dTo3f(p2), c.p2, 1e-6)) << c.what;
  }
}

}  // namespace
