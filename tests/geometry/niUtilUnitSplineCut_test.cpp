// Cutting control polygons by planes and outlines and the xy polygon tests,
// beside shapely's intersection, contains and area on random shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SplineFixtures.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"

namespace {

// Copies the stored points only. A closed spline does not repeat its first point at the end, so
// closedness cannot be read from the result and the tests check GetClosed apart.
std::vector<TVector3f> Points(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}

// Every piece's points, in list order.
std::vector<std::vector<TVector3f>> Pieces(const TSysSplineList& list) {
  std::vector<std::vector<TVector3f>> out;
  for (const TSysSpline* s : list) out.push_back(Points(*s));
  return out;
}

::testing::AssertionResult SamePieces(const std::vector<std::vector<TVector3f>>& got,
                                      const std::vector<std::vector<TVector3f>>& want) {
  // The counts are compared before anything is indexed, so the loops below stay in range for both
  // lists. Pieces and points are matched by position: the right pieces in another order, or run
  // through backwards, fail.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " pieces, expected " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].size() != want[i].size())
      return ::testing::AssertionFailure()
             << "piece " << i << " has " << got[i].size() << " points, expected " << want[i].size();
    for (size_t k = 0; k < got[i].size(); ++k)
      if (!Near3(got[i][k], want[i][k], 1e-6)) return ::testing::AssertionFailure() << "piece " << i << " point " << k;
  }
  return ::testing::AssertionSuccess();
}

// Together these give the plane y = 0 with its normal along +y, so the kept side in the plane
// tests is y > 0.
const TVector3f kOrigin{0, 0, 0}, kUpY{0, 1, 0};

TEST(CutSplineByPlane, KeepsThePositiveSide) {
  // The spline member is a unique_ptr, which cannot be copied, so the loop below takes each case
  // by reference. An empty want means that nothing may be left of the spline.
  struct Case {
    const char* name;
    std::unique_ptr<TSysSpline> spline;
    std::vector<std::vector<TVector3f>> want;
    bool closedPiece;
  };
  // In "crossings" the segment from (0, -1, 0) to (1, 1, 2) meets y = 0 halfway, at (0.5, 0, 1),
  // so all three coordinates are interpolated. In "on the plane" one point lies 5e-7 above and
  // still no piece comes back: that height counts as on the plane. In the last case both pieces
  // start at (1.5, 0, 0), once from the segment between the second and third points and once from
  // the closing one.
  Case cases[] = {
      {"wholly negative", NewSpline({{0, -1, 0}, {1, -2, 0}, {2, -1, 0}}), {}, false},
      {"on the plane", NewSpline({{0, 0, 0}, {1, 5e-7f, 0}, {2, 0, 0}}, /*closed=*/true), {}, false},
      {"wholly positive", NewSpline({{0, 1, 0}, {1, 2, 0}}), {{{0, 1, 0}, {1, 2, 0}}}, false},
      // Closed again, starting after the first point.
      {"closed positive",
       NewSpline({{0, 1, 0}, {1, 1, 0}, {1, 2, 0}}, /*closed=*/true),
       {{{1, 1, 0}, {1, 2, 0}, {0, 1, 0}}},
       true},
      {"crossings",
       NewSpline({{0, 1, 0}, {0, -1, 0}, {1, 1, 2}}),
       {{{0, 1, 0}, {0, 0, 0}}, {{0.5f, 0, 1}, {1, 1, 2}}},
       false},
      // The point on the plane ends one piece and starts the next.
      {"point on the plane",
       NewSpline({{0, 1, 0}, {1, 0, 0}, {2, 1, 0}}),
       {{{0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 1, 0}}},
       false},
      // The piece through the first point is joined across the start.
      {"closed joined at the start",
       NewSpline({{0, 1, 0}, {1, -1, 0}, {2, 1, 0}, {3, -1, 0}}, /*closed=*/true),
       {{{1.5f, 0, 0}, {2, 1, 0}, {2.5f, 0, 0}}, {{1.5f, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}}},
       false},
  };
  for (Case& c : cases) {
    // The cut hands back a new list that belongs to the caller, hence the unique_ptr round it. The
    // same holds for CutSplineBySpline.
    std::unique_ptr<TSysSplineList> pieces(CutSplineByPlane(*c.spline, kOrigin, kUpY));
    EXPECT_TRUE(SamePieces(Pieces(*pieces), c.want)) << c.name;
    // With no pieces this loop does nothing; the count has already been checked by SamePieces.
    // Just the uncut closed spline stays closed, since a cut leaves two loose ends.
    for (const TSysSpline* s : *pieces) EXPECT_EQ(s->GetClosed(), c.closedPiece) << c.name;
  }
}

TEST(CutSplineByPlane, KeepsTheSplineAndItsTypeAndCutsAListInOrder) {
  // The spline rises through the plane at (0, 0, 0) and falls through it at (0.5, 0, 0), so one
  // piece is due. The source must still have its three points afterwards, and the piece must carry
  // the source's type.
  std::unique_ptr<TSysSpline> s = NewSpline({{0, -1, 0}, {0, 1, 0}, {1, -1, 0}});
  s->SetSplineType(3);
  std::unique_ptr<TSysSplineList> pieces(CutSplineByPlane(*s, kOrigin, kUpY));
  EXPECT_EQ(s->PointCount, 3);
  ASSERT_EQ(pieces->SplineCount, 1);
  EXPECT_EQ(pieces->FirstSpline->GetSplineType(), 3);

  // The list version changes the list itself. The first spline becomes two pieces in its own
  // place, the second lies wholly below and vanishes, the third passes uncut: 2 + 0 + 1 = 3
  // splines. release() hands each spline over to the list, and nothing here deletes it.
  TSysSplineList list;
  list.Add(NewSpline({{0, 1, 0}, {0, -1, 0}, {1, 1, 0}}).release());
  list.Add(NewSpline({{5, -1, 0}, {5, -2, 0}}).release());
  list.Add(NewSpline({{7, 1, 0}, {8, 1, 0}}).release());
  CutSplineListByPlane(list, kOrigin, kUpY);
  EXPECT_TRUE(SamePieces(Pieces(list), {{{0, 1, 0}, {0, 0, 0}}, {{0.5f, 0, 0}, {1, 1, 0}}, {{7, 1, 0}, {8, 1, 0}}}));
  EXPECT_EQ(list.SplineCount, 3);
}

TEST(CutSplineBySpline, KeepsTheInsideAndFollowsTheSplinesHeight) {
  // The cutter spans -1 to 1 in x and y at height 0. Splines at other heights are cut by it all
  // the same, since inside and outside are judged in xy.
  const std::unique_ptr<TSysSpline> square =
      NewSpline({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, /*closed=*/true);
  struct Case {
    const char* name;
    std::unique_ptr<TSysSpline> spline;
    const TSysSpline* cutter;
    std::vector<std::vector<TVector3f>> want;
  };
  // The same four corners as the square but left open. It bounds no region, so even a spline
  // between its corners gives no piece; the closed two-point cutter is treated likewise.
  const std::unique_ptr<TSysSpline> open = NewSpline({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
  const std::unique_ptr<TSysSpline> twoPoints = NewSpline({{-1, -1, 0}, {1, 1, 0}}, /*closed=*/true);
  const std::unique_ptr<TSysSpline> diamond =
      NewSpline({{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}}, /*closed=*/true);
  // In "through, rising" the height along the segment is x + 2, so the crossings at x = -1 and x =
  // 1 lie at 1 and 3 although the cutter is at 0. In "in and out twice" the spline leaves at (0,
  // 1), comes back at (0.5, 1) and leaves for good at (1, 0), which makes two pieces.
  Case cases[] = {
      // A crossing takes its height from the cut spline's segment.
      {"through, rising", NewSpline({{-2, 0, 0}, {2, 0, 4}}), square.get(), {{{-1, 0, 1}, {1, 0, 3}}}},
      {"wholly inside",
       NewSpline({{-0.5f, 0, 1}, {0.5f, 0, 2}, {0, 0.5f, 3}}, /*closed=*/true),
       square.get(),
       {{{-0.5f, 0, 1}, {0.5f, 0, 2}, {0, 0.5f, 3}}}},
      {"in and out twice",
       NewSpline({{0, 0, 0}, {0, 2, 0}, {0.5f, 2, 0}, {0.5f, 0, 0}, {3, 0, 0}}),
       square.get(),
       {{{0, 0, 0}, {0, 1, 0}}, {{0.5f, 1, 0}, {0.5f, 0, 0}, {1, 0, 0}}}},
      {"wholly outside", NewSpline({{2, 2, 0}, {3, 3, 0}}), square.get(), {}},
      // In and out through the cutter's corners, where the segment test sees
      // only touching boxes.
      {"through corners",
       NewSpline({{-2, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {2, 0, 0}}),
       diamond.get(),
       {{{-1, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}}},
      {"open cutter", NewSpline({{0, 0, 0}, {0.5f, 0, 0}}), open.get(), {}},
      {"two-point cutter", NewSpline({{0, 0, 0}, {0.5f, 0, 0}}), twoPoints.get(), {}},
  };
  for (Case& c : cases) {
    std::unique_ptr<TSysSplineList> pieces(CutSplineBySpline(*c.spline, *c.cutter));
    EXPECT_TRUE(SamePieces(Pieces(*pieces), c.want)) << c.name;
    // Unlike the plane cut, this one returns open pieces even for the closed triangle that lies
    // wholly inside.
    for (const TSysSpline* s : *pieces) EXPECT_FALSE(s->GetClosed()) << c.name;
  }

  // The second spline lies outside and drops out, and the pieces of the first and third keep their
  // order in the list.
  TSysSplineList list;
  list.Add(NewSpline({{-2, 0, 0}, {2, 0, 0}}).release());
  list.Add(NewSpline({{5, 5, 0}, {6, 6, 0}}).release());
  list.Add(NewSpline({{0, -2, 0}, {0, 2, 0}}).release());
  CutSplineListBySpline(list, *square);
  EXPECT_TRUE(SamePieces(Pieces(list), {{{-1, 0, 0}, {1, 0, 0}}, {{0, -1, 0}, {0, 1, 0}}}));
}

TEST(InsertSplineCrossings, SkipsCrossingsAtPointsAndKeepsClosedSplinesClosed) {
  // The vertical segment crosses the spline at a distance of offset from its first point. At 1e-8
  // and 5e-8 the crossing counts as that point and nothing is added; at 1e-6 a third point
  // appears.
  for (float offset : {1e-8f, 5e-8f, 1e-6f}) {
    std::unique_ptr<TSysSpline> s = NewSpline({{0, 0, 0}, {1, 0, 0}});
    InsertSplineCrossings(*s, {offset, -1, 0}, {offset, 1, 0});
    EXPECT_EQ(s->PointCount, offset > 1e-7f ? 3 : 2) << offset;
  }
  // The crossing on the closing segment goes after the last point.
  std::unique_ptr<TSysSpline> closed = NewSpline({{0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}}, /*closed=*/true);
  // The segment at y = 1 meets the edge from (2, 0) to (2, 2) and the closing edge from (0, 2)
  // back to (0, 0). The new points take the spline's height 2, not the segment's 0.
  InsertSplineCrossings(*closed, {-1, 1, 0}, {3, 1, 0});
  EXPECT_TRUE(closed->GetClosed());
  const std::vector<TVector3f> want{{0, 0, 2}, {2, 0, 2}, {2, 1, 2}, {2, 2, 2}, {0, 2, 2}, {0, 1, 2}};
  // The assertion ends the test on a wrong count, so the loop below cannot read past the end of
  // the points.
  ASSERT_EQ(Points(*closed).size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(Near3(Points(*closed)[k], want[k])) << k;

  // A curve of the parameter plane stays in it.
  std::unique_ptr<TSysSpline> trim = NewSpline({{0, 0, 0}, {1, 1, 0}});
  // The spline is changed in place and stays one spline: the crossing at (0.5, 0.5) becomes a
  // point between its two ends.
  SplitSplineAtSegment(*trim, {0.5f, 0}, {0.5f, 1});
  ASSERT_EQ(trim->PointCount, 3);
  EXPECT_TRUE(Near3(trim->FirstPoint->Next->Position(), {0.5f, 0.5f, 0}));
}

TEST(PointInSplinePolygon, HalfOpenEdgesIslandsAndRefusedPolygons) {
  const std::unique_ptr<TSysSpline> square = NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true);
  const std::unique_ptr<TSysSpline> cup = NewSpline({{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, /*closed=*/true);
  const std::unique_ptr<TSysSpline> diamond =
      NewSpline({{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, /*closed=*/true);
  struct Case {
    TVector3f p;
    const TSysSpline* polygon;
    bool inside;
  };
  // The first point has height 7 over a square at height 0 and is still inside, as z plays no
  // part. For the diamond's centre just one of the vertices (-1, 0) and (1, 0) lies to either
  // side. Were it counted for both of its edges, the count would be 2, which is even, and the
  // centre would come out as outside.
  const Case cases[] = {
      {{0.5f, 0.5f, 7}, square.get(), true},
      {{1.5f, 0.5f, 0}, square.get(), false},
      {{-0.5f, 0.5f, 0}, square.get(), false},
      // A horizontal edge never counts: the bottom belongs in, the top out.
      {{0.5f, 0, 0}, square.get(), true},
      {{0.5f, 1, 0}, square.get(), false},
      {{-1, 0, 0}, square.get(), false},
      // The vertices at P's height count once each.
      {{0, 0, 0}, diamond.get(), true},
      {{0.5f, 0, 0}, diamond.get(), true},
      {{-2, 0, 0}, diamond.get(), false},
      {{2, 0, 0}, diamond.get(), false},
      // The lowest vertex at P's height: both of its edges or none.
      {{-2, 0, 0}, cup.get(), false},
      {{-2, 1, 0}, cup.get(), false},
      {{0, 0.5f, 0}, cup.get(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInSplinePolygon(c.p, *c.polygon), c.inside) << c.p.X << " " << c.p.Y;

  // The same point lies within the square's corners, but an open polygon is refused, and so is a
  // closed one of two points. Each temporary spline lives until the end of its statement, long
  // enough for the call.
  EXPECT_FALSE(PointInSplinePolygon({0.5f, 0.5f, 0}, *NewSpline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})));
  EXPECT_FALSE(PointInSplinePolygon({0.5f, 0.5f, 0}, *NewSpline({{0, 0, 0}, {1, 1, 0}}, true)));

  // The inner square acts as a hole. (0.5, 0.5) is inside one outline and so in the region, (2, 2)
  // is inside both and so out, and (5, 5) is inside none.
  TSysSplineList region;
  region.Add(NewSpline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, /*closed=*/true).release());
  region.Add(NewSpline({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, /*closed=*/true).release());
  EXPECT_TRUE(PointInSplineRegion({0.5f, 0.5f, 0}, region));
  EXPECT_FALSE(PointInSplineRegion({2, 2, 0}, region));
  EXPECT_FALSE(PointInSplineRegion({5, 5, 0}, region));
}

TEST(SegmentIntersectionXY, CrossingsParallelAndTouching) {
  TVector2f x;
  // The four different heights show that z is ignored. The diagonals of the 2 by 2 square meet at
  // (1, 1), which is returned through the last argument.
  EXPECT_TRUE(SegmentIntersectionXY({0, 0, 5}, {2, 2, 1}, {0, 2, 0}, {2, 0, 3}, x));
  EXPECT_TRUE(Near2(x, {1, 1}));
  struct Case {
    const char* name;
    TVector3f a, b, c, d;
  };
  // In "touching at an end" the first segment ends at (1, 0), in the middle of the second, and
  // that is no crossing. In "apart" the two lines do meet, at (1, 1), but that point lies before
  // the second segment's start, so meeting lines are not enough. The overlapping collinear pair
  // has no single crossing point and is refused too.
  const Case apart[] = {
      {"parallel", {0, 0, 0}, {2, 2, 0}, {1, 0, 0}, {3, 2, 0}},
      {"collinear overlapping", {0, 0, 0}, {2, 2, 0}, {1, 1, 0}, {3, 3, 0}},
      {"touching at an end", {0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {1, 1, 0}},
      {"apart", {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, -1, 0}},
  };
  // Both functions must give the same answer for each pair. After a false result x is not looked
  // at.
  for (const Case& c : apart) {
    EXPECT_FALSE(SegmentIntersectionXY(c.a, c.b, c.c, c.d, x)) << c.name;
    EXPECT_FALSE(SegmentsCrossXY(c.a, c.b, c.c, c.d)) << c.name;
  }
}

TEST(SplinesCrossXY, ClosingSegmentsAndOverlappingLists) {
  const std::unique_ptr<TSysSpline> square = NewSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, /*closed=*/true);
  // Only the closing segment of the hook crosses the square.
  std::unique_ptr<TSysSpline> hook = NewSpline({{1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
  // While open, the hook runs along y = 3 and then x = 3, clear of the square, whose edges end at
  // 2.
  EXPECT_FALSE(SplinesCrossXY(*hook, *square));
  hook->SetClosed(/*Value=*/true);
  EXPECT_TRUE(SplinesCrossXY(*hook, *square));
  EXPECT_TRUE(SplinesCrossXY(*square, *hook));
  // A single point has no segment that could cross anything.
  EXPECT_FALSE(SplinesCrossXY(*NewSpline({{1, 1, 0}}), *square));

  // Wraps one spline in a list of its own, handing it over with release(). Lists made within a
  // call below live until that statement ends.
  auto list = [](std::unique_ptr<TSysSpline> s) {
    auto l = std::make_unique<TSysSplineList>();
    l->Add(s.release());
    return l;
  };
  const auto outline = list(NewSpline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, /*closed=*/true));
  // The triangle lies wholly inside the outline and no edges cross, so overlap has to be found by
  // containment. The next line enters through x = 0 at (0, 1), and the last one lies beyond x = 4.
  EXPECT_TRUE(SplineListsOverlapXY(*list(NewSpline({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, true)), *outline));
  EXPECT_TRUE(SplineListsOverlapXY(*list(NewSpline({{-1, 1, 0}, {2, 1, 0}})), *outline));
  EXPECT_FALSE(SplineListsOverlapXY(*list(NewSpline({{5, 1, 0}, {6, 1, 0}})), *outline));
}

TEST(SplineSignedAreaXY, SignFollowsTheTurn) {
  // The shoelace sum over the corners is (0 + 4 + 4 + 0) / 2 = 4. The first point's height of 3
  // must not enter it. Reversing the order of the points turns the sign and nothing else, and a
  // spline without points has area 0.
  std::unique_ptr<TSysSpline> square = NewSpline({{0, 0, 3}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  EXPECT_FLOAT_EQ(SplineSignedAreaXY(*square), 4);
  EXPECT_TRUE(IsSplineCounterClockwiseXY(*square));
  square->Reverse();
  EXPECT_FLOAT_EQ(SplineSignedAreaXY(*square), -4);
  EXPECT_FALSE(IsSplineCounterClockwiseXY(*square));
  EXPECT_EQ(SplineSignedAreaXY(TSysSpline()), 0);
}

// ---------------------------------------------------------------------------
// Beside shapely

// A closed star-shaped outline round C: simple, with random radii.
std::unique_ptr<TSysSpline> RandomStar(std::mt19937& rng, TVector2f c, int n, float rMin, float rMax) {
  std::uniform_real_distribution<float> r(rMin, rMax), jitter(-0.3f, 0.3f);
  auto s = std::make_unique<TSysSpline>();
  for (int k = 0; k < n; ++k) {
    // Each corner gets an angular slot of 1/n turn and stays between 0.2 and 0.8 of it, so the
    // angles rise strictly. Neighbours are at most 1.6 slots apart: 144 degrees for n = 4, below a
    // half turn. From n = 4 on, C therefore lies inside and the outline runs counterclockwise
    // without crossing itself.
    const float a = 2 * float(M_PI) * (k + 0.5f + jitter(rng)) / n;
    const float radius = r(rng);
    s->AddPoint({c.X + radius * std::cos(a), c.Y + radius * std::sin(a), 0});
  }
  s->SetClosed(/*Value=*/true);
  return s;
}

// An open polyline rising in x: it never crosses itself.
std::unique_ptr<TSysSpline> RandomMonotone(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> step(0.1f, 1.2f), y(-3, 3);
  auto s = std::make_unique<TSysSpline>();
  float x = -4;
  // Each step is at least 0.1, which keeps x rising. The start at x = -4 lies outside the cutters
  // of radius up to 3.5 round the origin, so those cuts begin with a point that is outside.
  for (int k = 0; k < n; ++k, x += step(rng)) s->AddPoint({x, y(rng), 0});
  return s;
}

// Writes the point count, the closed flag and then x and y for each point, leaving the height out.
// polygon() in the script below reads the numbers in just this order, so the two must change
// together.
void PushPolygon(std::vector<double>& input, const TSysSpline& s) {
  input.push_back(s.PointCount);
  input.push_back(s.GetClosed() ? 1 : 0);
  for (const TSysVertex* v : s.Points()) {
    input.push_back(v->X);
    input.push_back(v->Y);
  }
}

// Reads the polygons PushPolygon wrote; the shared part of the scripts.
const std::string kReadPolygons = std::string(testsupport::kPythonNumberReader) + R"(
from shapely.geometry import LineString, Polygon, Point, LinearRing
from shapely.ops import linemerge
def polygon():
    n, closed = int(num()), num()
    pts = [(num(), num()) for _ in range(n)]
    return pts, closed
def line_lengths(g):
    parts = [p for p in getattr(g, 'geoms', [g]) if p.geom_type == 'LineString' and not p.is_empty]
    if not parts:
        return []
    merged = linemerge(parts)
    return sorted(p.length for p in getattr(merged, 'geoms', [merged]))
def print_lengths(ls):
    print(len(ls), *ls)
)";

// The pieces may come in another order or direction than shapely's, and sorted lengths do not
// depend on either.
std::vector<double> SortedLengths(const TSysSplineList& list) {
  std::vector<double> out;
  for (const TSysSpline* s : list) out.push_back(SplineLength(*s));
  std::sort(out.begin(), out.end());
  return out;
}

// Runs Body after kReadPolygons on Input; each case's pieces must have the
// lengths (sorted) that the script prints for it.
void ExpectShapelyLengths(const std::string& body, const std::vector<double>& input,
                          const std::vector<std::vector<double>>& got) {
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, std::string(kReadPolygons) + body, input);
  // The output is one flat row of numbers: for each case a count, then that many lengths. A case
  // printed as "2 0.5 1.5" moves pos on by three.
  size_t pos = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_LT(pos, ref.size());
    const size_t n = size_t(ref[pos++]);
    EXPECT_EQ(got[i].size(), n) << "case " << i;
    // The loop runs over the script's count, not over the pieces found. That keeps pos in step for
    // the next case when the counts differ, and the check inside then guards the index into got.
    for (size_t k = 0; k < n; ++k, ++pos) {
      if (k < got[i].size()) {
        EXPECT_NEAR(got[i][k], ref[pos], 1e-5) << "case " << i << " piece " << k;
      }
    }
  }
}

TEST(CutSplineBySpline, SamePiecesAsShapelysIntersection) {
  // The fixed seed repeats the same engine sequence on each run. Adding, removing or reordering a
  // draw changes all shapes that follow it.
  std::mt19937 rng(36);
  constexpr int kCases = 40;
  std::vector<double> input;
  std::vector<std::vector<double>> got;
  for (int i = 0; i < kCases; ++i) {
    // The corner counts repeat every 7 cases and the point counts below every 9, so no pair of
    // counts comes twice within the 40 cases.
    const std::unique_ptr<TSysSpline> cutter = RandomStar(rng, {0, 0}, 5 + i % 7, 1, 3.5f);
    const std::unique_ptr<TSysSpline> spline = RandomMonotone(rng, 6 + i % 9);
    PushPolygon(input, *spline);
    PushPolygon(input, *cutter);
    got.push_back(SortedLengths(*std::unique_ptr<TSysSplineList>(CutSplineBySpline(*spline, *cutter))));
  }
  // The number of cases is not sent: the script reads until the data runs out. line_lengths drops
  // mere touching points and merges parts that meet at their ends before it measures them.
  ExpectShapelyLengths(R"(
while pos < len(data):
    line, _ = polygon()
    ring, _ = polygon()
    print_lengths(line_lengths(LineString(line).intersection(Polygon(ring))))
)",
                       input, got);
}

TEST(CutSplineByPlane, SamePiecesAsShapelysHalfPlaneClip) {
  std::mt19937 rng(162);
  std::uniform_real_distribution<float> angle(0, 2 * float(M_PI)), offset(-1.5f, 1.5f);
  constexpr int kCases = 40;
  std::vector<double> input;
  std::vector<std::vector<double>> got;
  for (int i = 0; i < kCases; ++i) {
    // Closed outlines check the join across the start as well.
    const std::unique_ptr<TSysSpline> spline =
        i % 2 ? RandomStar(rng, {0, 0}, 5 + i % 8, 0.5f, 3) : RandomMonotone(rng, 6 + i % 9);
    const float a = angle(rng);
    // The normal has length 1, so the drawn offset is the plane's signed distance from the origin,
    // between -1.5 and 1.5.
    const TVector3f n{std::cos(a), std::sin(a), 0};
    const TVector3f q = VectorScale3f(n, offset(rng));
    PushPolygon(input, *spline);
    // Follows the polygon in the order in which the script reads qx, qy, nx and ny.
    for (float v : {q.X, q.Y, n.X, n.Y}) input.push_back(v);
    got.push_back(SortedLengths(*std::unique_ptr<TSysSplineList>(CutSplineByPlane(*spline, q, n))));
  }
  // The kept half plane is stood in for by a rectangle 2000 long and 1000 deep on the normal's
  // side, far larger than the shapes. The script repeats a closed outline's first point to get its
  // closing segment, and the merge joins the two parts that meet there.
  ExpectShapelyLengths(R"(
while pos < len(data):
    pts, closed = polygon()
    if closed:
        pts.append(pts[0])
    qx, qy, nx, ny = num(), num(), num(), num()
    tx, ty = -ny, nx
    big = 1000
    half = Polygon([(qx - big * tx, qy - big * ty), (qx + big * tx, qy + big * ty),
                    (qx + big * tx + big * nx, qy + big * ty + big * ny),
                    (qx - big * tx + big * nx, qy - big * ty + big * ny)])
    print_lengths(line_lengths(LineString(pts).intersection(half)))
)",
                       input, got);
}

TEST(PointInSplinePolygon, AgreesWithShapelysTests) {
  std::mt19937 rng(3162);
  std::uniform_real_distribution<float> coord(-4, 4);
  // The script's inner loop has the 30 written into it, so kPoints must stay equal to it or the
  // reading loses step.
  constexpr int kPolygons = 12, kPoints = 30;
  std::vector<double> input;
  std::vector<double> got;
  for (int i = 0; i < kPolygons; ++i) {
    std::unique_ptr<TSysSpline> poly = RandomStar(rng, {0.5f, -0.5f}, 4 + i, 1, 3.5f);
    // Every second outline runs clockwise, so both signs of the area occur. The reversal has to
    // come before PushPolygon, because the script takes its first edge from the points as sent.
    if (i % 2) poly->Reverse();
    const std::unique_ptr<TSysSpline> other = RandomStar(rng, {coord(rng), coord(rng)}, 5, 0.5f, 2);
    PushPolygon(input, *poly);
    PushPolygon(input, *other);
    // Each polygon yields its area and its crossing flag, then four values per point: inside,
    // crosses, x and y. That makes 2 + 30 * 4 = 122 values, in the order in which the script
    // prints them.
    got.push_back(SplineSignedAreaXY(*poly));
    got.push_back(SplinesCrossXY(*poly, *other) ? 1 : 0);
    for (int k = 0; k < kPoints; ++k) {
      const TVector3f p{coord(rng), coord(rng), 0}, p2{coord(rng), coord(rng), 0};
      for (float v : {p.X, p.Y, p2.X, p2.Y}) input.push_back(v);
      got.push_back(PointInSplinePolygon(p, *poly) ? 1 : 0);
      // The segment from P to P2 against the outline's first edge.
      TVector2f x{};
      const bool crosses =
          SegmentIntersectionXY(p, p2, poly->FirstPoint->Position(), poly->FirstPoint->Next->Position(), x);
      got.push_back(crosses ? 1 : 0);
      // Without a crossing both coordinates are entered as 0, to match the script's "0, 0, 0" line
      // whatever x holds.
      got.push_back(crosses ? x.X : 0);
      got.push_back(crosses ? x.Y : 0);
    }
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, std::string(kReadPolygons) + R"(
while pos < len(data):
    pts, _ = polygon()
    other, _ = polygon()
    ring = LinearRing(pts)
    poly = Polygon(pts)
    print(poly.area if ring.is_ccw else -poly.area)
    print(1 if LineString(pts + [pts[0]]).crosses(LineString(other + [other[0]])) else 0)
    edge = LineString(pts[:2])
    for _ in range(30):
        px, py, qx, qy = num(), num(), num(), num()
        print(1 if poly.contains(Point(px, py)) else 0)
        seg = LineString([(px, py), (qx, qy)])
        x = seg.intersection(edge)
        if seg.crosses(edge) and x.geom_type == 'Point':
            print(1, x.x, x.y)
        else:
            print(0, 0, 0)
)",
                                                                input);
  ASSERT_EQ(ref.size(), got.size());
  // Flags and measured values share one tolerance: a wrong flag is off by 1 and fails clearly. For
  // a failing k, k / 122 gives the polygon and k % 122 the place within it.
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], ref[k], 1e-4) << "value " << k;
}

}  // namespace
