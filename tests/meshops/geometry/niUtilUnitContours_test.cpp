// Spline and contour helpers: smoothing, index access and ranges, plane
// crossings, offsets, D-shapes, plane projection and cutting along a spline.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/operations/puFacetCutComponentA.h"

namespace {

using sectionfix::kPi;

// Checks spline and contour helpers on small hand-made polygons whose results can be worked out by
// hand. Polyline builds a spline from points, RegularPolygon feeds it a ring, and Positions reads
// the result back by value, so a list taken before a call still holds the old coordinates. Helpers
// that return a new spline or list have the raw pointer wrapped in a unique_ptr at the call, while
// splines put into a list are released to it. Several tests go on using a spline that an earlier
// step has changed, so the order of their statements matters.
std::unique_ptr<TSysSpline> Polyline(const std::vector<TVector3f>& pts, bool closed = false) {
  auto s = std::make_unique<TSysSpline>();
  s->SetClosed(closed);
  for (const TVector3f& p : pts) s->AddPoint(p);
  return s;
}

std::vector<TVector3f> Positions(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}

// Vertex 0 lies at (r, 0, 0) and the rest follow counter-clockwise seen from +z. The first point
// is not repeated at the end, since the closed flag supplies the last side.
std::unique_ptr<TSysSpline> RegularPolygon(int n, float r) {
  std::vector<TVector3f> pts;
  for (int i = 0; i < n; ++i)
    pts.push_back({float(r * std::cos(2 * kPi * i / n)), float(r * std::sin(2 * kPi * i / n)), 0});
  return Polyline(pts, /*closed=*/true);
}

TEST(SmoothSplineMovingAverage, ShrinksARegularPolygonWithoutTurningIt) {
  auto s = RegularPolygon(6, 3);
  const std::vector<TVector3f> before = Positions(*s);
  // A width of 0 averages each point with itself alone, so nothing may move.
  SmoothSplineMovingAverage(*s, 0);
  EXPECT_EQ(Positions(*s).size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Positions(*s)[i].X, before[i].X);
  // Each point and its two neighbours: (1 + 2 cos 60) / 3 of the radius.
  SmoothSplineMovingAverage(*s, 1);
  const std::vector<TVector3f> after = Positions(*s);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(after[i].X, before[i].X * 2 / 3, 1e-5f);
    EXPECT_NEAR(after[i].Y, before[i].Y * 2 / 3, 1e-5f);
  }
}

TEST(NearestSplinePointToRay, SegmentsLonePointsAndTheEmptyList) {
  TSysSplineList list;
  TVector3f p{5, 5, 5};
  // With no points the distance stays at 1e6 and p is still written, which is why it starts at 5,
  // 5, 5.
  EXPECT_EQ(NearestSplinePointToRay(list, {0, 0, 0}, {0, 0, 1}, p), 1e6f);
  EXPECT_EQ(p.X, 0) << "the origin for no points";
  list.Add(Polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}).release());
  list.Add(Polyline({{-5, 3, 7}}).release());
  struct TCase {
    TVector3f RayPoint, RayDir, Point;
    float Distance;
  };
  // Rays along z (any length of direction) and one along the first
  // segment's normal in its plane.
  const TCase cases[] = {
      {{4, 2, 50}, {0, 0, -3}, {4, 0, 0}, 2},          // inside the first segment
      {{-2, -1, 9}, {0, 0, 1}, {0, 0, 0}, 2.236068f},  // before it: clamped to its start
      {{12, 6, -4}, {0, 0, 1}, {10, 6, 0}, 2},         // on the second segment
      {{-5.5f, 3, 0}, {0, 0, 1}, {-5, 3, 7}, 0.5f},    // the lone point
      {{7, -4, 0}, {0, 1, 0}, {7, 0, 0}, 0},           // the ray crosses a segment
  };
  // The distance is measured square to the ray, so depth along it does not count. The ray through
  // (-2, -1) projects before the first segment and is clamped to (0, 0), giving sqrt(4 + 1) =
  // 2.236; the lone point at z = 7 is only 0.5 away.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Distance);
    EXPECT_NEAR(NearestSplinePointToRay(list, c.RayPoint, c.RayDir, p), c.Distance, 1e-5f);
    EXPECT_NEAR(VectorDistance3f(p, c.Point), 0, 1e-5f);
  }
}

TEST(SplineRanges, IndexAccessSubSplinesAndDeletion) {
  auto s = Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  TSysVertex* p1 = SplineVertexAt(s.get(), 1);
  TSysVertex* p3 = SplineVertexAt(s.get(), 3);
  // The two ends are treated differently: a negative index gives the first point, one past the
  // last gives null.
  EXPECT_EQ(SplineVertexAt(s.get(), -2), s->FirstPoint);
  EXPECT_EQ(SplineVertexAt(s.get(), 5), nullptr);
  EXPECT_EQ(SplineVertexAt(nullptr, 0), nullptr);
  EXPECT_EQ(SplineVertexIndex(*s, p3), 3);
  TSysVertex stranger;
  // A vertex that is not on the spline yields the point count, 5, and not a negative value.
  EXPECT_EQ(SplineVertexIndex(*s, &stranger), 5);

  // Both ends belong to the range. When the end vertex does not come after the start, as in p3 to
  // p1 or with the stranger, the copy runs on to the last point: 3, 4 in the second case.
  struct Case {
    TSysVertex *from, *to;
    std::vector<float> xs;
  } cases[] = {{p1, p3, {1, 2, 3}}, {p3, p1, {3, 4}}, {p1, &stranger, {1, 2, 3, 4}}, {p1, p1, {1}}};
  for (const Case& c : cases) {
    std::unique_ptr<TSysSpline> sub(SubSpline(*s, c.from, c.to));
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->GetClosed());
    std::vector<float> xs;
    for (const TVector3f& p : Positions(*sub)) xs.push_back(p.X);
    EXPECT_EQ(xs, c.xs);
  }
  // An unknown start gives null, whereas an unknown end above only lengthened the range.
  EXPECT_EQ(SubSpline(*s, &stranger, p3), nullptr);

  // An unknown start deletes nothing, even though the end vertex is on the spline.
  DeleteSplineRange(*s, &stranger, p3);
  EXPECT_EQ(s->PointCount, 5);
  // The range includes both ends, so 1, 2 and 3 go and 0 and 4 remain. p1 and p3 must not be used
  // from here on.
  DeleteSplineRange(*s, p1, p3);
  std::vector<float> xs;
  for (const TVector3f& p : Positions(*s)) xs.push_back(p.X);
  EXPECT_EQ(xs, (std::vector<float>{0, 4}));

  auto dest = Polyline({{9, 9, 9}});
  // Points are appended to those already there: 1 + 2 = 3, and a null source adds none.
  CopySplinePointsInto(dest.get(), s.get());
  CopySplinePointsInto(dest.get(), nullptr);
  EXPECT_EQ(dest->PointCount, 3);
}

TEST(SplinePlaneCrossings, NextAndNearestSkipTheReferencePoint) {
  // Crossings of x = 0 at y = -1, 0 and 2.
  auto s = Polyline({{-1, -1, 0}, {1, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {-1, 2, 0}, {1, 2, 0}});
  TVector3f x;
  // The reference point is itself the crossing at y = 0 and must not be found again, so the search
  // along +y gives y = 2. Starting from y = 2 there is nothing further that way.
  ASSERT_TRUE(NextSplinePlaneIntersection(*s, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, x));
  EXPECT_NEAR(x.Y, 2.0f, 1e-6f);
  EXPECT_FALSE(NextSplinePlaneIntersection(*s, {0, 2, 0}, {1, 0, 0}, {0, 1, 0}, x));
  // Without a direction both sides count: y = -1 is 1 away and y = 2 is 2 away, so the lower one
  // wins.
  ASSERT_TRUE(NearestSplinePlaneIntersection(*s, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, x));
  EXPECT_NEAR(x.Y, -1.0f, 1e-6f);
  EXPECT_FALSE(NearestSplinePlaneIntersection(*s, {0, 0, 5}, {0, 0, 1}, {0, 0, 0}, x));
}

TEST(OffsetContour, SquareCornersMoveAlongTheirBisectorsGradedByX) {
  TSysSplineList list;
  list.Add(Polyline({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, /*closed=*/true).release());  // counter-clockwise
  // The offset is multiplied by 1 + (scale - 1) * x / largest x. With scale 3 and largest x 3 this
  // gives 1.667 at x = 1 and 3 at x = 3, so the corner (1, 1) moves to 0.167 and (3, 3) to 4.5.
  struct Case {
    float scale;
    float gradeAt1, gradeAt3;
  } cases[] = {{1, 1, 1}, {3, 1 + 2.0f / 3, 3}};
  for (const Case& c : cases) {
    std::unique_ptr<TSysSplineList> out(OffsetContour(list, 1, c.scale));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->SplineCount, 1);
    EXPECT_TRUE(out->FirstSpline->GetClosed());
    const std::vector<TVector3f> p = Positions(*out->FirstSpline);
    ASSERT_EQ(p.size(), 4u);
    // Offset x cos 45 along the diagonal: each side moves by Offset / 2.
    EXPECT_NEAR(p[0].X, 1 - 0.5f * c.gradeAt1, 1e-5f);
    EXPECT_NEAR(p[0].Y, 1 - 0.5f * c.gradeAt1, 1e-5f);
    EXPECT_NEAR(p[2].X, 3 + 0.5f * c.gradeAt3, 1e-5f);
    EXPECT_NEAR(p[2].Y, 3 + 0.5f * c.gradeAt3, 1e-5f);
  }
  TSysSplineList two;
  two.Add(Polyline({{1, 1, 0}}).release());
  two.Add(Polyline({{1, 1, 0}}).release());
  // Exactly one contour is expected; a list of two gives null.
  EXPECT_EQ(OffsetContour(two, 1, 1), nullptr);
  // A contour with no positive x keeps the plain offset.
  TSysSplineList left;
  left.Add(Polyline({{-3, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-3, 1, 0}}, /*closed=*/true).release());
  std::unique_ptr<TSysSplineList> out(OffsetContour(left, 1, 5));
  // The largest x here is 0, so a grade taken relative to it would divide by zero. The scale of 5
  // has no effect and the corner at x = 0 moves by the plain 0.5.
  for (const TVector3f& q : Positions(*out->FirstSpline)) EXPECT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
  EXPECT_NEAR(Positions(*out->FirstSpline)[2].X, 0.5f, 1e-5f);
}

TEST(ContourQueries, LargestContourAroundAPointAndTheExtentAlongAnAxis) {
  TSysSplineList list;
  list.Add(RegularPolygon(8, 1).release());
  list.Add(RegularPolygon(8, 3).release());
  TSysSpline* aside = RegularPolygon(8, 5).release();
  // The translation sits in the fourth column, which moves this ring to x = 15 to 25.
  aside->Transform(TMatrix4x4f{{{1, 0, 0, 20}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, false, false);
  list.Add(aside);
  // An open chain round the point does not count.
  auto* open = RegularPolygon(8, 4).release();
  open->SetClosed(false);
  list.Add(open);
  // The rings of radius 1 and 3 both enclose the point, and the larger is chosen. The open chain
  // of radius 4 would win if it counted.
  EXPECT_EQ(LargestContourAround(list, {0.5f, 0, 0}), list.FirstSpline->NextSpline);
  EXPECT_EQ(LargestContourAround(list, {2, 0, 0}), list.FirstSpline->NextSpline);
  EXPECT_EQ(LargestContourAround(list, {10, 0, 0}), nullptr);

  float hi = 0, lo = 0;
  // Extents are relative to the reference point at x = 1: the shifted ring reaches 25 - 1 = 24,
  // and the open chain, which does count here, reaches -4 - 1 = -5.
  SplineListExtent(list, {1, 0, 0}, {1, 0, 0}, 0, hi, lo);
  EXPECT_FLOAT_EQ(hi, 24);
  EXPECT_FLOAT_EQ(lo, -5);
  TSysSplineList empty;
  // hi and lo still hold 24 and -5, so the zeros show that an empty list overwrites them.
  SplineListExtent(empty, {0, 0, 0}, {1, 0, 0}, 0, hi, lo);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 0);
}

TEST(DShapes, PointCountsAndHalves) {
  T2DPrimitivePolyLine poly;
  struct Case {
    float tolerance;
    int points;
  } cases[] = {{0.1f, 23}, {1, 9}, {0, 0}, {20, 0}, {-1, 0}};
  // One polyline serves all cases, so a count of 0 straight after 9 also shows that old points are
  // dropped. Tolerances of zero, below zero or above the radius of 10 give no points.
  for (const Case& c : cases) {
    MakeDShapePolyline(poly, /*Flat=*/false, c.tolerance, 10, 0.5f);
    EXPECT_EQ(poly.PointCount(), c.points) << c.tolerance;
  }
  std::unique_ptr<TSysSpline> circle(MakeDShapeSpline(12, /*Flat=*/false, 5, 1));
  EXPECT_TRUE(circle->GetClosed());
  float r = 0;
  EXPECT_TRUE(IsCircleLike(circle.get(), r, 1e-4f));
  EXPECT_NEAR(r, 5, 1e-4f);
  EXPECT_NEAR(circle->FirstPoint->X, 5, 1e-6f);
  // The factor 2 stretches only one half of the radius 4 circle, to 8. Flat chooses the side: +x
  // when set, -x when not.
  for (bool flat : {false, true}) {
    std::unique_ptr<TSysSpline> d(MakeDShapeSpline(16, flat, 4, 2));
    float lo = 0, hi = 0;
    for (const TVector3f& p : Positions(*d)) lo = std::fmin(lo, p.X), hi = std::fmax(hi, p.X);
    EXPECT_NEAR(flat ? lo : hi, flat ? -4 : 4, 1e-5f);
    EXPECT_NEAR(flat ? hi : lo, flat ? 8 : -8, 1e-5f);
    EXPECT_FALSE(IsCircleLike(d.get(), r, 0.1f));
  }
  TSysSpline ellipse;
  // The second size, 3, becomes the half axis along x and the first, 2, the one along y.
  MakeEllipseSpline(&ellipse, 4, 2, 3);
  const std::vector<TVector3f> e = Positions(ellipse);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_NEAR(e[0].X, 3, 1e-6f);
  EXPECT_NEAR(e[1].Y, 2, 1e-6f);
}

TEST(SplineShapeQueries, OrientationDeviationCentreAndPlaneProjection) {
  auto s = Polyline({{0, 0, 1}, {2, 0, -3}, {2, 2, 1}, {0, 2, 2}}, /*closed=*/true);
  // The spline is turned when its last point is nearer than its first. From (-1, -1, 0) the
  // squared distances are 3 and 14, so it stays; from (-1, 3, 2) they are 11 and 2, so it is
  // reversed and the call returns true.
  EXPECT_FALSE(OrientSplineFromPoint({-1, -1, 0}, s.get()));
  EXPECT_TRUE(OrientSplineFromPoint({-1, 3, 2}, s.get()));
  EXPECT_NEAR(s->FirstPoint->Y, 2, 0);
  EXPECT_FALSE(OrientSplineFromPoint({0, 0, 0}, nullptr));

  float lo, hi;
  // lo and hi are the signed heights before flattening, while the points themselves are moved onto
  // the plane.
  ProjectSplineOntoPlane(*s, {0, 0, 0}, {0, 0, 1}, lo, hi, /*RemoveLoops=*/false);
  EXPECT_FLOAT_EQ(lo, -3);
  EXPECT_FLOAT_EQ(hi, 2);
  for (const TVector3f& p : Positions(*s)) EXPECT_FLOAT_EQ(p.Z, 0);
  TVector3f c, n;
  SplineCentreAndNormal(s.get(), c, n);
  EXPECT_NEAR(c.X, 1, 1e-6f);
  EXPECT_NEAR(n.Z, -1, 1e-5f);  // reversed: clockwise seen from +z

  auto a = Polyline({{0, 1, 0}, {1, 1, 0}, {2, 3, 0}});
  auto b = Polyline({{0, 0, 0}, {2, 0, 0}});
  EXPECT_NEAR(SplineDeviationSum(a.get(), b.get()), 1 + 1 + 3, 1e-5f);
  TSysVertex* seg = nullptr;
  EXPECT_NEAR(MinSplineDistance(a.get(), b.get(), seg), 1, 1e-6f);
  // The vertex handed back is the start of the nearest segment on the second spline.
  EXPECT_EQ(seg, b->FirstPoint);
  TSysSpline empty;
  // -1 marks a missing or empty spline, which no real distance can equal.
  EXPECT_EQ(SplineDeviationSum(a.get(), &empty), -1);
  EXPECT_EQ(MinSplineDistance(nullptr, b.get(), seg), -1);
}

TEST(CutModelAlongSpline, RingOnASphereCutsWithinTheLoopLimit) {
  TSysModel sphere;
  sectionfix::MakeSphere(sphere, 1, 16, 24);
  auto ring = RegularPolygon(8, 0.8f);
  // Puts the ring's points on the unit sphere: 0.8² + 0.6² = 1.
  for (TSysVertex* v : ring->Points()) v->Z = 0.6f;
  ring->SetSplineParameter(0.05f);
  const int32_t facets = sphere.Facets.Count;
  EXPECT_TRUE(CutModelAlongSpline(ring.get(), false, cmLsideUp, &sphere, 0, true, false));
  // One side of the cut is removed, which leaves fewer facets and a single open rim.
  EXPECT_LT(sphere.Facets.Count, facets);
  EXPECT_EQ(sphere.Boundaries.Count, 1);
  EXPECT_EQ(ring->PointCount, 8) << "the caller's spline is left alone";
  EXPECT_FALSE(CutModelAlongSpline(nullptr, false, cmSplitFacets, &sphere, 0, true, false));
  EXPECT_FALSE(CutModelAlongSpline(ring.get(), false, cmSplitFacets, nullptr, 0, true, false));
}

}  // namespace
