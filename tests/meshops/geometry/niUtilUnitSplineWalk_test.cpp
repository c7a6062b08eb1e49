// Measuring and walking along control polygons (beside shapely's length and
// interpolate), chaining pieces, smoothing and moving control points onto a
// model.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"

namespace {

// Checks measuring, walking, chaining, smoothing and projecting of control polygons, mostly on
// unit squares and short chains with results known by hand, and once on random polygons against
// shapely. NewSpline returns a raw pointer that the caller either wraps in a unique_ptr or hands
// to a list. PointAt turns an index into a vertex so that results can be compared by identity, and
// Points with SamePoints compares coordinates. Output arguments are often reused between calls, so
// many checks also show that a call overwrites what was there.
TSysSpline* NewSpline(std::initializer_list<TVector3f> points, bool closed = false) {
  auto* s = new TSysSpline();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

// The index must lie within the spline, because the walk follows Next without testing for the end.
TSysVertex* PointAt(const TSysSpline& s, int index) {
  TSysVertex* v = s.FirstPoint;
  while (index-- > 0) v = v->Next;
  return v;
}

std::vector<TVector3f> Points(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}

::testing::AssertionResult SamePoints(const std::vector<TVector3f>& got, const std::vector<TVector3f>& want,
                                      double tol = 1e-6) {
  // The sizes are compared first, since the loop indexes both lists by the length of the first.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " points, " << want.size() << " wanted";
  for (size_t i = 0; i < got.size(); ++i) {
    ::testing::AssertionResult r = Near3(got[i], want[i], tol);
    if (!r) return r << " at point " << i;
  }
  return ::testing::AssertionSuccess();
}

TEST(SplineLength, ClosingSegmentAndLengthToAVertex) {
  std::unique_ptr<TSysSpline> square(NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true));
  // The closing side counts only while the spline is closed: 4 for the square, 3 once it is
  // opened.
  EXPECT_FLOAT_EQ(SplineLength(*square), 4);
  square->SetClosed(/*Value=*/false);
  EXPECT_FLOAT_EQ(SplineLength(*square), 3);
  EXPECT_FLOAT_EQ(SplineLengthToVertex(*square, PointAt(*square, 2)), 2);
  EXPECT_FLOAT_EQ(SplineLengthToVertex(*square, square->FirstPoint), 0);
  TSysVertex stranger(5.0f, 5.0f, 5.0f);
  // A vertex that is not on the spline is never reached, so the whole open length of 3 comes back.
  EXPECT_FLOAT_EQ(SplineLengthToVertex(*square, &stranger), 3);
  std::unique_ptr<TSysSpline> one(NewSpline({{1, 1, 1}}, /*closed=*/true));
  // The closing segment of a single point runs from the point to itself and adds nothing.
  EXPECT_EQ(SplineLength(*one), 0);
}

TEST(SplinePointAtLength, OpenEndsClosedWrapsAndNoLength) {
  std::unique_ptr<TSysSpline> open(NewSpline({{0, 0, 0}, {10, 0, 0}}));
  std::unique_ptr<TSysSpline> square(NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true));
  struct Case {
    const TSysSpline* s;
    float l;
    // False means that the length lay outside an open spline and the point was clamped to the
    // nearer end. Closed splines wrap round instead and answer true.
    bool ok;
    TVector3f p;
    int v;  // index of the segment start
    const char* what;
  } cases[] = {
      {open.get(), 4, true, {4, 0, 0}, 0, "open, 40 %"},
      {open.get(), 12, false, {10, 0, 0}, 1, "open, beyond the end"},
      {open.get(), 0, true, {0, 0, 0}, 0, "open, at 0"},
      {open.get(), -1, false, {0, 0, 0}, 0, "open, below 0"},
      {square.get(), 3.5f, true, {0, 0.5f, 0}, 3, "closed, on the closing side"},
      {square.get(), 5, true, {1, 0, 0}, 0, "closed, one round and 1"},
      {square.get(), -0.5f, true, {0, 0.5f, 0}, 3, "closed, negative"},
      {square.get(), 8, true, {0, 0, 0}, 3, "closed, two whole rounds"},
      {square.get(), -4, true, {0, 0, 0}, 0, "closed, a whole round back"},
      {square.get(), 1e7f, true, {0, 0, 0}, 3, "closed, very many rounds"},
  };
  // On the square of perimeter 4, length 5 wraps to 1 and gives corner (1, 0, 0) as the end of
  // segment 0, not as the start of segment 1. For the same reason 8 ends on the closing segment,
  // vertex 3, while -4 comes out as 0 and starts segment 0. Length -0.5 wraps to 3.5, halfway down
  // the closing side.
  for (const Case& c : cases) {
    TVector3f p;
    TSysVertex* v = nullptr;
    EXPECT_EQ(SplinePointAtLengthEx(*c.s, p, v, c.l), c.ok) << c.what;
    EXPECT_TRUE(Near3(p, c.p, 1e-5)) << c.what;
    EXPECT_EQ(v, PointAt(*c.s, c.v)) << c.what;
    TVector3f q;
    // The short form has to give the same point and the same result as the one that also reports
    // the vertex.
    EXPECT_EQ(SplinePointAtLength(*c.s, q, c.l), c.ok) << c.what;
    EXPECT_TRUE(Near3(q, p)) << c.what;
  }
  // A closed spline of no length answers its first point in any case.
  std::unique_ptr<TSysSpline> dot(NewSpline({{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, /*closed=*/true));
  TVector3f p;
  TSysVertex* v = nullptr;
  // The polygon has no length to wrap by, so the request for 3 must still end, at the first point.
  EXPECT_TRUE(SplinePointAtLengthEx(*dot, p, v, 3));
  EXPECT_TRUE(Near3(p, {2, 2, 2}));
  EXPECT_EQ(v, dot->FirstPoint);
  TSysSpline empty;
  EXPECT_FALSE(SplinePointAtLengthEx(empty, p, v, 1));
  // v still pointed into dot, so null shows that it is reset when there are no points.
  EXPECT_EQ(v, nullptr);
}

TEST(SplinePointAtLength, AgreesWithShapelyLengthAndInterpolate) {
  // A fixed seed makes the polygons the same in every run.
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> u(-10, 10);
  constexpr int kSplines = 40, kPoints = 6, kLengths = 8;
  std::vector<double> input;
  std::vector<std::unique_ptr<TSysSpline>> splines;
  std::vector<float> lengths;
  for (int s = 0; s < kSplines; ++s) {
    auto spline = std::make_unique<TSysSpline>();
    for (int i = 0; i < kPoints; ++i) {
      spline->AddPoint({u(rng), u(rng), 0});
      // Coordinates are read back from the spline, so shapely gets the stored float values and not
      // differently rounded ones.
      input.push_back(spline->LastPoint->X);
      input.push_back(spline->LastPoint->Y);
    }
    spline->SetClosed(s % 2 == 1);
    // Each row holds 12 coordinates, this flag and 8 lengths, 21 numbers in all. The reshape and
    // the row indices in the script depend on that order.
    input.push_back(s % 2);
    // Lengths inside the polygon's range; shapely clamps beyond it.
    const float total = SplineLength(*spline);
    for (int k = 0; k < kLengths; ++k) {
      // The lengths fall at 1/16, 3/16 up to 15/16 of the total, which keeps them clear of both
      // ends.
      lengths.push_back(total * (k + 0.5f) / kLengths);
      input.push_back(lengths.back());
    }
    splines.push_back(std::move(spline));
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
from shapely.geometry import LineString
d = np.loadtxt(sys.argv[1]).reshape(-1, 6 * 2 + 1 + 8)
for row in d:
    pts = list(row[:12].reshape(-1, 2))
    if row[12]:
        pts.append(pts[0])
    line = LineString(pts)
    print(line.length)
    for l in row[13:]:
        x = line.interpolate(l)
        print(x.x, x.y)
)",
                                                                input);
  // The script prints one length and 8 points for each spline, 40 * 17 = 680 numbers. A short
  // answer must stop the test here, because the loop below indexes ref directly.
  ASSERT_EQ(ref.size(), size_t(kSplines * (1 + 2 * kLengths)));
  for (int s = 0; s < kSplines; ++s) {
    // Each spline takes 17 numbers: r[0] is its length, and the point for length k stands at r[1 +
    // 2k] and r[2 + 2k].
    const double* r = &ref[size_t(s * (1 + 2 * kLengths))];
    // The tolerance is relative, as the lengths of random polygons differ widely.
    EXPECT_NEAR(SplineLength(*splines[size_t(s)]), r[0], 1e-4 * r[0]) << "spline " << s;
    for (int k = 0; k < kLengths; ++k) {
      TVector3f p;
      EXPECT_TRUE(SplinePointAtLength(*splines[size_t(s)], p, lengths[size_t(s * kLengths + k)]));
      EXPECT_NEAR(p.X, r[1 + 2 * k], 1e-3) << "spline " << s << " length " << k;
      EXPECT_NEAR(p.Y, r[2 + 2 * k], 1e-3) << "spline " << s << " length " << k;
      // A whole round more comes to the same place on a closed spline.
      if (s % 2 == 1) {
        // The sum is rounded to float before it is wrapped back, hence a tolerance instead of
        // equality.
        TVector3f q;
        SplinePointAtLength(*splines[size_t(s)], q,
                            lengths[size_t(s * kLengths + k)] + SplineLength(*splines[size_t(s)]));
        EXPECT_TRUE(Near3(q, p, 1e-3));
      }
    }
  }
}

TEST(AdvanceAlongSpline, InsideOverTheEndRoundAndNoLength) {
  std::unique_ptr<TSysSpline> open(NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}));
  TVector3f p{0.5f, 0, 0};
  // On entry v must be the start of the segment that holds p; the walk measures what is left of
  // that segment from p.
  TSysVertex* v = open->FirstPoint;
  TSysVertex* next = nullptr;
  // Of the 1.5, the first 0.5 reaches (1, 0, 0) and the remaining 1 goes up the second segment to
  // (1, 1, 0). p and v are both updated, so the next call goes on from there.
  EXPECT_TRUE(AdvanceAlongSpline(*open, p, v, 1.5f, next));
  EXPECT_TRUE(Near3(p, {1, 1, 0}));
  EXPECT_EQ(v, PointAt(*open, 1));
  EXPECT_EQ(next, open->LastPoint);
  // Only 1 is left before the end, so asking for 5 stops at the last point and returns false.
  EXPECT_FALSE(AdvanceAlongSpline(*open, p, v, 5, next));
  EXPECT_TRUE(Near3(p, {1, 2, 0}));
  EXPECT_EQ(v, open->LastPoint);

  // Round the closing segment of a square past its first point: the walk
  // goes on into the first segment.
  std::unique_ptr<TSysSpline> square(NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true));
  p = {0, 0.5f, 0};
  v = square->LastPoint;
  // Half of the step goes down the closing side to the origin, the other half along the first
  // segment, so v moves from the last point to the first.
  EXPECT_TRUE(AdvanceAlongSpline(*square, p, v, 1, next));
  EXPECT_TRUE(Near3(p, {0.5f, 0, 0}));
  EXPECT_EQ(v, square->FirstPoint);

  // A closed spline of no length ends the walk after one round.
  std::unique_ptr<TSysSpline> dot(NewSpline({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, /*closed=*/true));
  p = {3, 3, 3};
  v = dot->FirstPoint;
  // Unlike SplinePointAtLengthEx, which returns true for such a spline, the walk reports that it
  // could not cover the distance.
  EXPECT_FALSE(AdvanceAlongSpline(*dot, p, v, 1, next));
  EXPECT_TRUE(Near3(p, {3, 3, 3}));
}

TEST(SplineVertices, NearestFarthestBoundsShortestAndEnds) {
  std::unique_ptr<TSysSpline> s(NewSpline({{0, 0, 0}, {4, 0, 0}, {4, 3, -1}}));
  EXPECT_FLOAT_EQ(NearestSplineVertexSqrDistance(*s, {4, 1, 0}), 1);
  EXPECT_EQ(NearestSplineVertex({4, 1, 0}, *s), PointAt(*s, 1));
  // The squared distance, about 1e14, is above the start value of 1e6, so no vertex is ever taken.
  // The first point is returned although the others are slightly nearer.
  EXPECT_EQ(NearestSplineVertex({1e7f, 0, 0}, *s), s->FirstPoint) << "none nearer than the start value";
  EXPECT_EQ(NearestSplineVertexSqrDistance(*s, {1e7f, 0, 0}), 1000000);
  TSysVertex* v = nullptr;
  // The result is a squared distance: 2² + 3² + 1² = 14.
  EXPECT_FLOAT_EQ(FarthestSplineVertex(*s, {2, 0, 0}, v), 14);
  EXPECT_EQ(v, s->LastPoint);
  std::unique_ptr<TSysSpline> pair(NewSpline({{-1, 0, 0}, {1, 0, 0}}));
  FarthestSplineVertex(*pair, {0, 0, 0}, v);
  EXPECT_EQ(v, pair->FirstPoint) << "the first of equal ones";
  TSysSpline empty;
  EXPECT_EQ(FarthestSplineVertex(empty, {0, 0, 0}, v), 0);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(NearestSplineVertex({0, 0, 0}, empty), nullptr);

  float b[6];
  SplineBounds(*s, b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{0, 4, 0, 3, -1, 0}));
  SplineBounds(empty, b[0], b[1], b[2], b[3], b[4], b[5]);
  // Nothing replaces the start values, so each minimum comes back above its maximum. Callers can
  // tell an empty spline by that.
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{10000, -10000, 10000, -10000, 10000, -10000}));
  TSysSplineList list;
  // The list takes the spline over, so s is null from here on and must not be used.
  list.Add(s.release());
  list.Add(NewSpline({{-2, 5, 0}, {0, 0, 0}}));
  SplineListBounds(list, b[0], b[1], b[2], b[3], b[4], b[5]);
  // The box spans both splines: x runs from -2 of the second to 4 of the first, and y up to 5 of
  // the second.
  EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-2, 4, 0, 5, -1, 0}));
  // The origin is the first point of one spline and the last of the other; either end counts.
  EXPECT_EQ(CountSplinesWithEndNear(list, {0, 0, 0}, 0.01f), 2);
  EXPECT_EQ(CountSplinesWithEndNear(list, {4, 3, -1}, 0.01f), 1);
  EXPECT_EQ(CountSplinesWithEndNear(list, {4, 0, 0}, 0.01f), 0) << "inner points are no ends";
  float length = 0;
  // The first spline measures 4 + sqrt(10) = 7.16 and the second sqrt(29) = 5.39.
  EXPECT_EQ(ShortestSpline(list, length), list.LastSpline);
  EXPECT_NEAR(length, list.LastSpline->GetLength(), 1e-6f);
  TSysSplineList none;
  EXPECT_EQ(ShortestSpline(none, length), nullptr);
  // With no spline to measure, the length is left at its start value of 10000, not 0.
  EXPECT_EQ(length, 10000);
}

TEST(AppendSplineList, MoveOrCopy) {
  TSysSplineList a, b;
  b.Add(NewSpline({{0, 0, 0}, {1, 0, 0}}));
  b.Add(NewSpline({{0, 1, 0}, {1, 1, 0}}));
  TSysSpline* first = b.FirstSpline;
  AppendSplineList(a, b, /*Move=*/false);
  EXPECT_EQ(a.SplineCount, 2);
  EXPECT_EQ(b.SplineCount, 2);
  // Copying must create new splines; sharing the pointer would leave one spline in two lists.
  EXPECT_NE(a.FirstSpline, first);
  EXPECT_TRUE(SamePoints(Points(*a.FirstSpline), Points(*first)));
  AppendSplineList(a, b, /*Move=*/true);
  EXPECT_EQ(a.SplineCount, 4);
  EXPECT_EQ(b.SplineCount, 0);
  // After the two copies comes the very same object that b held, so moving keeps pointers to the
  // splines valid.
  EXPECT_EQ(a.FirstSpline->NextSpline->NextSpline, first);
}

// The end points of each spline of the list, in order.
std::vector<TVector3f> Ends(const TSysSplineList& list) {
  std::vector<TVector3f> out;
  for (const TSysSpline* s : list) {
    // Needs splines with at least one point, since both end pointers are followed unchecked.
    out.push_back(s->FirstPoint->Position());
    out.push_back(s->LastPoint->Position());
  }
  return out;
}

TEST(ChainSplines, OrdersTurnsClosesAndLosesNothing) {
  const TVector3f p0{0, 0, 0}, p1{1, 0, 0}, p2{1, 1, 0}, p3{0, 1, 0};
  bool closed = true;
  struct Case {
    std::vector<std::vector<TVector3f>> pieces;
    std::vector<TVector3f> ends;
    bool closed;
    const char* what;
  } cases[] = {
      {{{p0, p1}, {p2, p1}, {p2, p3}}, {p0, p1, p1, p2, p2, p3}, false, "A(0-1), B(2-1), C(2-3): A, B turned, C"},
      {{{p0, p1}, {p2, p1}, {p2, p0}}, {p0, p1, p1, p2, p2, p0}, true, "a triangle's sides, one backwards"},
      {{{p2, p3}, {p1, p2}, {p0, p1}}, {p3, p2, p2, p1, p1, p0}, false, "backwards: the open end first"},
  };
  // In the third case the first piece, 2-3, has its free end at p3. The chain therefore starts
  // there and every piece is turned, giving 3-2, 2-1, 1-0. Only the triangle comes back to its
  // start and sets closed.
  for (const Case& c : cases) {
    TSysSplineList list;
    for (const std::vector<TVector3f>& piece : c.pieces) {
      auto* s = new TSysSpline();
      for (const TVector3f& p : piece) s->AddPoint(p);
      list.Add(s);
    }
    ASSERT_TRUE(ChainSplines(list, closed)) << c.what;
    EXPECT_EQ(closed, c.closed) << c.what;
    EXPECT_TRUE(SamePoints(Ends(list), c.ends)) << c.what;
  }
  {
    // Two pieces that do not meet: false, and both are still there.
    TSysSplineList list;
    list.Add(NewSpline({p0, p1}));
    list.Add(NewSpline({p2, p3}));
    TSysSpline* second = list.LastSpline;
    EXPECT_FALSE(ChainSplines(list, closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(list.SplineCount, 2);
    // The piece that could not be joined must stay in the list, or it would be lost to the caller.
    EXPECT_TRUE(list.Contains(second));
  }
  {
    TSysSplineList list;
    EXPECT_FALSE(ChainSplines(list, closed));
    list.Add(NewSpline({p0, p1, p2}, /*closed=*/true));
    // A single closed spline already forms a complete chain, while the empty list above does not
    // count as one.
    ASSERT_TRUE(ChainSplines(list, closed));
    EXPECT_TRUE(closed);
  }
}

TEST(SmoothSpline, StraightStaysSquareShrinksModelHolds) {
  std::unique_ptr<TSysSpline> line(NewSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  // The inner points already lie midway between their neighbours, and the ends of an open spline
  // stay fixed.
  SmoothSpline(*line, 5, nullptr, 0.5f);
  EXPECT_TRUE(SamePoints(Points(*line), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));

  std::unique_ptr<TSysSpline> square(NewSpline({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, /*closed=*/true));
  SmoothSpline(*square, 3, nullptr, 0.5f);
  for (const TVector3f& p : Points(*square)) {
    // The corners start sqrt(2) from the centre and have no fixed ends to hold them, so they must
    // come in by more than 0.1.
    EXPECT_LT(VectorLength3f(p), std::sqrt(2.0f) - 0.1f);
    EXPECT_NEAR(p.Z, 0, 1e-6);
  }
  // With a model each round ends on its surface (lifted by 1e-4).
  TSysModel plane;
  geomfix::MakeGrid(plane, 4, 4);
  std::unique_ptr<TSysSpline> bent(NewSpline({{0.5f, 0.5f, 0}, {2, 2, 3}, {3.5f, 0.5f, 0}}));
  // The middle point starts at z = 3, so only the projection onto the grid can bring it down to
  // 0.0001.
  SmoothSpline(*bent, 2, &plane, 0.5f);
  for (const TVector3f& p : Points(*bent)) EXPECT_NEAR(p.Z, 0.0001f, 1e-6) << p.X;
}

TEST(ModelProjection, SurfacePointsTexturesAndSplines) {
  TSysModel plane;
  geomfix::MakeGrid(plane, 4, 4);
  TVector3f q;
  ClosestPointOnModel({1.3f, 1.2f, 5}, plane, q);
  EXPECT_TRUE(Near3(q, {1.3f, 1.2f, 0}, 1e-5));
  TSysModel nothing;
  ClosestPointOnModel({1, 2, 3}, nothing, q);
  // With no surface to project onto, the query point itself is returned.
  EXPECT_TRUE(Near3(q, {1, 2, 3}));

  std::unique_ptr<TSysSpline> s(NewSpline({{1, 1, 2}, {3, 2, -2}}));
  ProjectSplineOntoModel(*s, plane);
  // The lift of 1e-4 is added to x, y and z alike, whichever side of the grid the point came from.
  EXPECT_TRUE(SamePoints(Points(*s), {{1.0001f, 1.0001f, 0.0001f}, {3.0001f, 2.0001f, 0.0001f}}, 1e-5));

  // One facet with texture coordinates equal to its corners' x and y: the
  // inverse-distance mean at its centre, a corner's own at a corner.
  TSysModel one;
  TSysFacet* f = one.AddFacet(one.AddVertex({0, 0, 0}), one.AddVertex({3, 0, 0}), one.AddVertex({0, 3, 0}));
  f->SetTexCoords(new TSysTexture(0, {0, 0}, {3, 0}, {0, 3}));
  TVector2f uv;
  ClosestTextureCoordinate({1, 1, 4}, one, uv, q);
  EXPECT_TRUE(Near3(q, {1, 1, 0}, 1e-5));
  // From the centre (1, 1) the corner at the origin is sqrt(2) away and the other two sqrt(5).
  // Only one corner has u = 3, so u = (3 / 2.236) / 1.602 = 0.838, and not the 1 that linear
  // interpolation would give.
  const float d0 = std::sqrt(2.0f), d1 = std::sqrt(5.0f);
  const float w = 1 / d0 + 2 / d1;
  EXPECT_NEAR(uv.X, (3 / d1) / w, 1e-5);
  EXPECT_NEAR(uv.Y, (3 / d1) / w, 1e-5);
  ClosestTextureCoordinate({3, 0, 1}, one, uv, q);
  // At a corner the distance is 0 and its inverse has no value, so the corner's own coordinates
  // must come back exactly.
  EXPECT_EQ(uv.X, 3);
  EXPECT_EQ(uv.Y, 0);
  // uv still holds (3, 0) from the call before, so the zeros show that a facet without texture
  // coordinates resets it.
  plane.Facets.First->SetTexCoords(nullptr);
  ClosestTextureCoordinate({0.2f, 0.1f, 1}, plane, uv, q);
  EXPECT_EQ(uv.X, 0);
  EXPECT_EQ(uv.Y, 0);
}

TEST(SnapSplineToPlaneSection, PointsOntoTheSectionFlagsKept) {
  TSysModel m;
  std::vector<TSysVertex*> v = geomfix::MakeGrid(m, 4, 4, [](float x, float y) { return 0.25f * x + 0.1f * y; });
  // A caller's boundary marks and selection must come through unchanged.
  for (size_t i = 0; i < v.size(); i += 3) v[i]->Flags |= 0x40 | 0x01;
  // The flags are recorded after the marking, so that the comparison covers set and unset ones
  // alike.
  std::vector<uint32_t> before;
  for (const TSysVertex* x : v) before.push_back(x->Flags);
  // Off the section (2.5, y, 0.625 + 0.1 y) square to it, and beyond its end.
  std::unique_ptr<TSysSpline> s(NewSpline({{1, 1, 0.725f}, {4, 2.5f, 0.875f}, {2.5f, 9, 0}}));
  // The first two points are off the section only in x, so they keep their y and z. The third lies
  // past the edge at y = 4 and ends there, at z = 0.625 + 0.4 = 1.025.
  SnapSplineToPlaneSection(*s, m, {2.5f, 0, 0}, {1, 0, 0});
  const std::vector<TVector3f> got = Points(*s);
  EXPECT_TRUE(Near3(got[0], {2.5f, 1, 0.725f}, 1e-5));
  EXPECT_TRUE(Near3(got[1], {2.5f, 2.5f, 0.875f}, 1e-5));
  EXPECT_TRUE(Near3(got[2], {2.5f, 4, 1.025f}, 1e-5)) << "clamped to the section's end";
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i]->Flags, before[i]) << "vertex " << i;

  // A plane beside the model: the points stay.
  std::unique_ptr<TSysSpline> t(NewSpline({{1, 1, 0.3f}}));
  SnapSplineToPlaneSection(*t, m, {9, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(Near3(t->FirstPoint->Position(), {1, 1, 0.3f}));
}

}  // namespace
