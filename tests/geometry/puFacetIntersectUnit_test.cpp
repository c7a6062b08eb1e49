/*
 * Checks the crossing of a segment with a facet and the signed distance of a point from it,
 * against answers worked out by hand. Each test builds its own model with one right triangle in
 * the plane z = 0, then runs a table of cases through the routine. The return value and the point
 * written to the last argument are separate results, so a case can return 0 and still have written
 * a point.
 */
#include <gtest/gtest.h>

#include "foundation/math/VectorExpect.h"
#include "geometry/puFacetIntersectUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The facet (0,0,0) (2,0,0) (0,2,0), normal +Z.
struct TUnitFacet {
  TSysModel m;
  TSysFacet* f;
  // The corner order fixes the sign of distances: (2,0,0) x (0,2,0) = (0,0,4), so points with z <
  // 0 count as behind the facet.
  TUnitFacet() { f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({2, 0, 0}), m.AddVertex({0, 2, 0})); }
};

TEST(SegmentFacetIntersection, Cases) {
  TUnitFacet u;
  // The result is 1 for a crossing inside the facet, 0 for none and -1 for a segment almost in the
  // plane whose ends lie on opposite sides. An end on the plane is not a crossing.
  struct Case {
    TVector3f a, b;
    double tol;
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
  // From z = 3 to z = -1 the plane is reached after 3/4 of the segment.
  ASSERT_EQ(SegmentFacetIntersection({0.5f, 0.25f, 3}, {0.5f, 0.25f, -1}, u.f, 1e-5, x), 1);
  EXPECT_TRUE(Near3(x, {0.5, 0.25, 0}));
  // The crossing point is written once the plane is crossed between the
  // ends, even outside the triangle.
  x = {7, 7, 7};
  // Outside, since x + y = 6 is more than 2. The 7s would show if x were left alone, so callers
  // must go by the return value.
  EXPECT_EQ(SegmentFacetIntersection({3, 3, 1}, {3, 3, -1}, u.f, 1e-5, x), 0);
  EXPECT_TRUE(Near3(x, {3, 3, 0}));
}

TEST(PointFacetDistance, NearestPointAndSign) {
  TUnitFacet u;
  struct Case {
    TVector3f p;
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
  // For (2,2,0) the foot on the side x + y = 2 is (1,1,0), at sqrt(1 + 1). A point in the plane
  // itself gets the positive sign.
  for (const Case& c : cases) {
    TVector3f q;
    EXPECT_FLOAT_EQ(PointFacetDistance(c.p, u.f, q), c.d) << c.what;
    EXPECT_TRUE(Near3(q, c.q)) << c.what;
  }
}

}  // namespace
