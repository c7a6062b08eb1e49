/*
 * Checks the geometry, rounding, colour, pointer list, text and timing helpers of the search units
 * by feeding them small inputs with known answers. Many tests run a table of cases through one
 * loop, where a text or the input itself names the failing case. Results of calculation are
 * compared with a tolerance, while copied, swapped or packed values must match exactly. Outputs
 * are often preset to an impossible value first, so that a function that returns success without
 * writing them fails the comparison. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "model/search/puAxisPositionUnit.h"
#include "model/search/puSignUnit.h"
#include "model/search/puUtilUnit.h"

namespace {

TEST(BoundBox, ContainmentSizesAndCellIndex) {
  // The arguments come in pairs, minimum then maximum for each axis. The sides are 2, 2 and 1, so
  // the diagonal is sqrt(4 + 4 + 1) = 3.
  TpuBoundBox3f box(0, 2, -1, 1, 5, 6);
  EXPECT_TRUE(box.Contains({2, 0, 5.5f}));  // on a face
  EXPECT_TRUE(box.Contains({0, -1, 5}));    // on a corner
  EXPECT_FALSE(box.Contains({1, 1.0001f, 5.5f}));
  EXPECT_FLOAT_EQ(box.SizeY(), 2);
  EXPECT_FLOAT_EQ(box.DiagonalLength(), 3);
  // The corners may come in any order: the larger X is in the first and the smaller Z in the
  // second, and each axis is sorted on its own.
  TpuBoundBox3f corners = TpuBoundBox3f::CreateFromCorners({2, 1, 6}, {0, -1, 5});
  EXPECT_EQ(corners.MaxX, 2);
  EXPECT_EQ(corners.MinZ, 5);
  // The smallest X is 1 and the largest 0, so no X satisfies both limits and the box contains
  // nothing.
  TpuBoundBox3f inverted(1, 0, 0, 1, 0, 1);
  EXPECT_FALSE(inverted.Contains({0.5f, 0.5f, 0.5f}));

  // Integer boxes count cells, both ends included, so a side is Max - Min + 1: X from -2 to 1
  // gives 4 cells and Y from 3 to 5 gives 3.
  TpuBoundBox3i cells(-2, 1, 3, 5, 0, 0);
  EXPECT_TRUE(cells.Contains(-2, 3, 0));
  EXPECT_TRUE(cells.Contains(1, 5, 0));
  EXPECT_FALSE(cells.Contains(2, 5, 0));
  EXPECT_EQ(cells.SizeX(), 4);
  EXPECT_EQ(cells.CellIndex(-2, 3, 0), 0);
  EXPECT_EQ(cells.CellIndex(-1, 3, 0), 1);  // X varies fastest
  EXPECT_EQ(cells.CellIndex(-2, 4, 0), 4);
  // The last cell lies 3 along X and 2 rows of 4 along Y, so its index is 3 + 2 * 4 = 11, one less
  // than the 12 cells. A caller can therefore size an array by the product of the sides.
  EXPECT_EQ(cells.CellIndex(1, 5, 0), cells.SizeX() * cells.SizeY() * cells.SizeZ() - 1);
  // Limits of 3 and 2 give 2 - 3 + 1 = 0, so an inverted box shows itself by a size that is not
  // positive.
  EXPECT_LE(TpuBoundBox3i(3, 2, 0, 0, 0, 0).SizeX(), 0);

  // The box fills the first three components, the next three run from -1 to 1, and the last takes
  // the two given limits. The squared diagonal below ends with (4 + 0.5)^2 = 20.25 for that last
  // side.
  TpuBoundBox7f seven(box, -0.5f, 4);
  EXPECT_EQ(seven.Max, (TVector7f{2, 1, 6, 1, 1, 1, 4}));
  EXPECT_EQ(seven.Min, (TVector7f{0, -1, 5, -1, -1, -1, -0.5f}));
  EXPECT_FLOAT_EQ(DistanceSqr7f(seven.Max, seven.Min), 4 + 4 + 1 + 4 + 4 + 4 + 20.25f);
}

// The unit cube, met through faces, edges and corners.
TEST(BoundBox, LineClippingThroughFacesEdgesAndCorners) {
  const TpuBoundBox3f cube(0, 1, 0, 1, 0, 1);
  struct Case {
    // A point and a direction, not two points. The line is endless both ways: the case that starts
    // inside at Z 0.4 and points down still enters at Z 1, behind its start.
    TVector3f p, d;
    bool meets;
    TVector3f entry, exit;
    const char* what;
  } cases[] = {
      {{-1, 0.5f, 0.5f}, {1, 0, 0}, true, {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, "through two faces"},
      {{0.2f, 0.3f, 0.4f}, {0, 0, -2}, true, {0.2f, 0.3f, 1}, {0.2f, 0.3f, 0}, "from inside, downwards"},
      {{-1, -1, 0.5f}, {1, 1, 0}, true, {0, 0, 0.5f}, {1, 1, 0.5f}, "through two edges"},
      {{-1, -1, -1}, {1, 1, 1}, true, {0, 0, 0}, {1, 1, 1}, "through two corners"},
      {{-1, 0.5f, -1}, {1, 0, 1}, true, {0, 0.5f, 0}, {1, 0.5f, 1}, "edge to edge on a diagonal plane"},
      {{0, 0.5f, -1}, {0, 0, 1}, true, {0, 0.5f, 0}, {0, 0.5f, 1}, "along a face"},
      {{-1, 1, 0.5f}, {1, -1, 0}, true, {0, 0, 0.5f}, {0, 0, 0.5f}, "touching an edge only"},
      {{0, -1, 1}, {1, 1, -1}, true, {1, 0, 0}, {1, 0, 0}, "touching a corner only"},
      {{-1, 2, 0.5f}, {1, 0, 0}, false, {}, {}, "passing beside"},
      {{-1, 0.5f, 1.0001f}, {1, 0, 0}, false, {}, {}, "parallel, just above"},
      {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, false, {}, {}, "no direction"},
  };
  for (const auto& c : cases) {
    // 9 lies outside the cube, so a point left unwritten on success fails the checks below.
    TVector3f entry{9, 9, 9}, exit{9, 9, 9};
    ASSERT_EQ(cube.ClipLine(c.p, c.d, entry, exit), c.meets) << c.what;
    if (!c.meets) continue;
    EXPECT_TRUE(Near3(entry, c.entry)) << c.what;
    EXPECT_TRUE(Near3(exit, c.exit)) << c.what;
    EXPECT_TRUE(cube.Contains(entry) && cube.Contains(exit)) << c.what;
    TVector3f back1, back2;
    // Turning the direction round must swap entry and exit without changing a bit, hence the
    // tolerance of 0. Rounding that depended on the direction would show here.
    ASSERT_TRUE(cube.ClipLine(c.p, VectorNegate3f(c.d), back1, back2)) << c.what;
    EXPECT_TRUE(Near3(back1, exit, 0)) << c.what;  // reversed: the same points exchanged
    EXPECT_TRUE(Near3(back2, entry, 0)) << c.what;
  }
  TVector3f e, x;
  // An inverted box is met by no line, just as it contains no point.
  EXPECT_FALSE(TpuBoundBox3f(1, 0, 0, 1, 0, 1).ClipLine({-1, 0.5f, 0.5f}, {1, 0, 0}, e, x));
}

TEST(BoundBox, SegmentClippingStaysOnTheSegment) {
  const TpuBoundBox2f square(0, 2, 0, 2);
  struct Case {
    // End points here, unlike the point and direction that ClipLine takes. The result must also
    // stay between them: the segment from X -3 to -1 lies on a line that crosses the square but
    // ends before reaching it.
    TVector2f p1, p2;
    bool meets;
    TVector2f a, b;
    const char* what;
  } cases[] = {
      {{0.5f, 0.5f}, {1.5f, 1}, true, {0.5f, 0.5f}, {1.5f, 1}, "inside"},
      {{1, 1}, {3, 1}, true, {1, 1}, {2, 1}, "leaving"},
      {{-1, 1}, {1, 1}, true, {0, 1}, {1, 1}, "entering"},
      {{-1, -1}, {3, 3}, true, {0, 0}, {2, 2}, "through two corners"},
      {{-1, 1}, {3, 1}, true, {0, 1}, {2, 1}, "through"},
      {{-3, 1}, {-1, 1}, false, {}, {}, "ends before the square on a crossing line"},
      {{3, 1}, {5, 1}, false, {}, {}, "starts after it"},
      {{-1, 3}, {3, 3}, false, {}, {}, "beside it"},
      {{3, 3}, {3, 3}, false, {}, {}, "a point outside"},
      {{1, 1}, {1, 1}, true, {1, 1}, {1, 1}, "a point inside"},
  };
  for (const auto& c : cases) {
    TVector2f a{9, 9}, b{9, 9};
    ASSERT_EQ(square.ClipSegment(c.p1, c.p2, a, b), c.meets) << c.what;
    if (!c.meets) continue;
    EXPECT_TRUE(Near2(a, c.a)) << c.what;
    EXPECT_TRUE(Near2(b, c.b)) << c.what;
  }
  TVector2f entry, exit;
  // The second argument is a direction, so the line runs on past (0, 0) and leaves at (2, 2). Read
  // as a segment, it would end at (1, 1).
  ASSERT_TRUE(square.ClipLine({-1, -1}, {1, 1}, entry, exit));
  EXPECT_TRUE(Near2(entry, {0, 0}));
  EXPECT_TRUE(Near2(exit, {2, 2}));
  EXPECT_FALSE(square.ClipLine({-1, 3}, {1, 0}, entry, exit));
}

// Replaces the clock reading with a number the test sets, so time stands still between calls and
// the expected texts and totals are exact.
class TFakeClockWatch : public TpuStopWatch {
 public:
  int64_t Now = 0;

 protected:
  int64_t ReadCounter() const override { return Now; }
};

TEST(StopWatch, IntervalsTotalsAndTexts) {
  TFakeClockWatch w;
  // 1000 ticks a second make each tick a millisecond. The frequency has to match the counter,
  // since seconds are ticks divided by it.
  w.Frequency = 1000;
  w.Now = 5000;
  w.Start();
  EXPECT_TRUE(w.Running);
  EXPECT_LT(w.Stop(), 0);  // the overhead of 5.8 ticks is subtracted
  EXPECT_FALSE(w.Running);

  w.Start();
  w.Now += 2505;
  std::string text;
  // 2505 ticks less the overhead of 5.8 are 2499.2, which at 1000 a second is 2.4992 seconds,
  // written with six decimals and a space at the end.
  w.StopText(text);
  EXPECT_EQ(text, "Time 2.499200 ");

  w.Start();
  w.Now += 75506;  // 75.5 s after the overhead: 15.5 seconds round up
  // The text still holds the earlier result, so the exact match below also shows that it is
  // replaced and not appended to. Reading the elapsed time leaves the watch running.
  w.ElapsedText(text);
  EXPECT_EQ(text, "Min. 1\r\nSec. 16");
  EXPECT_TRUE(w.Running);

  // The total must hold just the two intervals that follow, not those timed above.
  w.ResetTotal();
  w.Start();
  w.Now += 1000;
  // Pause returns the raw ticks of the interval. The overhead is taken off in the total instead,
  // once for each interval: 1500 - 11.6 = 1488.4 ticks, or 1.4884 seconds.
  EXPECT_EQ(w.Pause(), 1000);
  w.Resume();
  w.Now += 500;
  w.Pause();
  EXPECT_DOUBLE_EQ(w.TotalSeconds(), (1500 - 2 * 5.8) / 1000);

  TpuStopWatch real;  // the monotonic clock, in nanoseconds
  EXPECT_EQ(real.Frequency, 1000000000);
  // With the overhead of 5.8 ticks taken off, an interval of no length gives -5.8e-9 seconds, so
  // the bound lies just below zero and not at it.
  EXPECT_GE(real.Stop(), -1e-8);
}

TEST(Rounding, HalvesAwayFromZeroClamped) {
  // The limits are symmetric: -3e9 and minus infinity stop at -2147483647, one above the smallest
  // int32_t, and NaN gives that value too. Adding 0.5 and cutting off in float would fail here:
  // 0.49999997 would become 1, and 8388609 would become 8388610, because the sum is no longer
  // exact. 2147483520 is the largest float below 2^31 and must pass unclamped.
  struct Case {
    float x;
    int32_t want;
  } cases[] = {
      {2.5f, 3},
      {-2.5f, -3},
      {0.5f, 1},
      {-0.5f, -1},
      {1.4999999f, 1},
      {0.49999997f, 0},
      {0, 0},
      {3e9f, 2147483647},
      {-3e9f, -2147483647},
      {2147483520.0f, 2147483520},
      {std::numeric_limits<float>::quiet_NaN(), -2147483647},
      // The last halves and the first whole floats, tiny and signed zeros.
      {8388607.5f, 8388608},
      {-8388607.5f, -8388608},
      {8388609.0f, 8388609},
      {-16777215.0f, -16777215},
      {1e-45f, 0},
      {-0.0f, 0},
      {-std::numeric_limits<float>::infinity(), -2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToIntClamped(c.x), c.want) << c.x;
  TVector3i r;
  RoundVector3i({-1.5f, 2.5f, 0.4f}, r);
  EXPECT_EQ(r.X, -2);
  EXPECT_EQ(r.Y, 3);
  EXPECT_EQ(r.Z, 0);
}

TEST(Colour, PackingRoundTripsWithRedInTheThirdByte) {
  // Red is X and sits highest, 255 << 16 = 16711680, while blue is Z in the lowest byte.
  EXPECT_EQ(Vector3fToColor({1, 0, 0}), 16711680);
  EXPECT_TRUE(Near3(ColorToVector3f(16711680), {1, 0, 0}, 0));
  EXPECT_TRUE(Near3(ColorToVector3f(255), {0, 0, 1}, 0));
  for (int32_t c : {0, 0x123456, 0xFFFFFF, 0x00FF80, 0x7F0001}) EXPECT_EQ(Vector3fToColor(ColorToVector3f(c)), c);
  // 2 * 255 = 510 = 256 + 254, so blue keeps 254 and green gains 1. Callers have to keep
  // components within 0 to 1 themselves.
  EXPECT_EQ(Vector3fToColor({0, 0, 2}), 510);          // no clamping: carries into green
  EXPECT_EQ(Vector3fToColor({0, 0, 1.5f}), 382);       // 382.5 goes to the even neighbour
  EXPECT_EQ(Vector3fToColor({0, 0.5f, 0}), 128 << 8);  // 127.5 as well
  EXPECT_EQ(Vector3fToColor({0.2f, 0.4f, 0.6f}), (51 << 16) + (102 << 8) + 153);
  // As an int32_t this value is negative, so a plain right shift without a mask would make red
  // negative.
  EXPECT_EQ(ColorToVector3f(static_cast<int32_t>(0xFF000000u)).X, 0);  // the fourth byte is ignored
}

TEST(PointerList, SortUniquePointers) {
  int cells[4];
  // Pointers into one array have a known order, p < q < s. The list starts with s, so sorting by
  // address would put p first and fail the check below.
  void *p = &cells[0], *q = &cells[1], *s = &cells[3];
  TList empty;
  SortUniquePointers(empty);
  EXPECT_EQ(empty.Count(), 0);
  TList one;
  one.Add(q);
  SortUniquePointers(one);
  ASSERT_EQ(one.Count(), 1);
  TList list;
  for (void* item : {s, p, q, p, s, s}) list.Add(item);
  SortUniquePointers(list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), s) << "where first met, not by address";
  EXPECT_EQ(list.Get(1), p);
  EXPECT_EQ(list.Get(2), q);
}

// Long lists take another path; both must give the order first met, so that
// the same items at other addresses come back in the same order.
TEST(PointerList, SortUniquePointersIgnoresAddresses) {
  // The numbers stored are not used, just their addresses.
  std::vector<int> store(64);
  for (bool reversed : {false, true}) {
    // When reversed, item k lies at place 63 - k, so the same items have the opposite order in
    // memory while the expected result stays the same.
    auto item = [&](int k) -> void* { return &store[size_t(reversed ? 63 - k : k)]; };
    for (int n : {5, 31, 40, 64}) {
      TList list;
      // 7 shares no factor with any of these n, so each run of n steps meets every item once and
      // the list holds each three times. For n = 5 the order is 0, 2, 4, 1, 3.
      for (int i = 0; i < 3 * n; ++i) list.Add(item((i * 7) % n));
      SortUniquePointers(list);
      ASSERT_EQ(list.Count(), n) << n;
      std::vector<int> want;
      // The expected order is worked out on item numbers, so addresses cannot influence it.
      for (int i = 0; i < 3 * n && int(want.size()) < n; ++i)
        if (std::find(want.begin(), want.end(), (i * 7) % n) == want.end()) want.push_back((i * 7) % n);
      for (int i = 0; i < n; ++i) EXPECT_EQ(list.Get(i), item(want[size_t(i)])) << n << " at " << i;
    }
  }
}

TEST(Strings, NextToken) {
  struct Case {
    std::string s, sep, token, rest;
  } cases[] = {
      {"  a;b", ";", "a", "b"}, {"ab", ";", "ab", ""},  {"", ";", "", ""}, {"\t\r\n x=>y=>z", "=>", "x", "y=>z"},
      {";b", ";", "", "b"},     {"a b", "", "a b", ""},
  };
  // Each case is copied because NextToken cuts the token and the separator off the string it is
  // given. Blanks and control characters before the token are dropped, and just the first
  // separator counts: "x=>y=>z" leaves "y=>z".
  for (auto c : cases) {
    // The old text must go even when the token found is empty.
    std::string token = "old";
    NextToken(c.s, c.sep, token);
    EXPECT_EQ(token, c.token);
    EXPECT_EQ(c.s, c.rest);
  }
}

TEST(Distances, PointsSegmentsLinesAndPlanes) {
  // Two equal points define no line, and -1, which no distance can be, reports that.
  EXPECT_EQ(PointLineDistance({1, 1, 1}, {2, 2, 2}, {2, 2, 2}), -1);
  EXPECT_FLOAT_EQ(PointLineDistance({0, 3, 4}, {-1, 0, 0}, {5, 0, 0}), 5);
  // One point before the start, one past the end and one beside the middle, so both ends clamp and
  // the inner projection is used.
  struct Case {
    TVector3f p, want;
  } cases[] = {{{-1, 1, 0}, {0, 0, 0}}, {{5, -1, 0}, {2, 0, 0}}, {{1, 3, 0}, {1, 0, 0}}};
  for (const auto& c : cases) {
    TVector3f r;
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(c.p, {0, 0, 0}, {2, 0, 0}, r), VectorDistance3f(c.p, c.want));
    EXPECT_TRUE(Near3(r, c.want));
    EXPECT_FLOAT_EQ(PointSegmentDistance(c.p, {0, 0, 0}, {2, 0, 0}), VectorDistance3f(c.p, c.want));
    TVector3d rd;
    ClosestPointOnSegmentD(Vector3fTo3d(c.p), {0, 0, 0}, {2, 0, 0}, rd);
    EXPECT_TRUE(Near3(rd, Vector3fTo3d(c.want)));
  }
  TVector3f r;
  // Below that length the segment counts as its first point: the answer is (0, 0, 0) and the
  // distance 5, although the nearest point would be the far end.
  EXPECT_FLOAT_EQ(ClosestPointOnSegment({3, 4, 0}, {0, 0, 0}, {0.001f, 0, 0}, r), 5);  // shorter than sqrt(1e-5)
  EXPECT_TRUE(Near3(r, {0, 0, 0}, 0));

  // The distance is signed by the side the normal points to, and the normal need not have unit
  // length: (3 - 1) * 10 / 10 = 2. Below, a normal pointing down turns the same height into -2.
  EXPECT_FLOAT_EQ(PointPlaneDistance({0, 0, 3}, {5, 5, 1}, {0, 0, 10}), 2);
  EXPECT_FLOAT_EQ(PointPlaneDistance({0, 0, -3}, {5, 5, 1}, {0, 0, 10}), -4);
  EXPECT_DOUBLE_EQ(PointPlaneDistanceD({0, 0, 3}, {5, 5, 1}, {0, 0, -2}), -2);
  EXPECT_DOUBLE_EQ(DistanceSqrD({1, 2, 3}, {1, 4, 3}), 4);
  EXPECT_DOUBLE_EQ(DistanceSqrFD({1, 2, 3}, {1, 2, 3.5}), 0.25);
  EXPECT_DOUBLE_EQ(DistanceSqr3d({0, 0, 0}, {1, 1, 1}), 3);
}

TEST(Triangles, AnglesFramesAndOffsets) {
  // The angle is taken at the second point. Here the first point coincides with it, so one arm has
  // no length, and the result is 0 instead of a division by zero.
  EXPECT_EQ(CosAngleAt({1, 1, 1}, {1, 1, 1}, {2, 0, 0}), 0);
  EXPECT_NEAR(CosAngleAt({1, 0, 0}, {0, 0, 0}, {1, 1.7320508f, 0}), 0.5, 1e-6);

  TVector3f n;
  // A vector along Z has no part in the XY plane to turn, so it gets the X axis. The one below
  // gets a horizontal perpendicular, (-3, 0, 0) made unit length.
  AnyPerpendicular({0, 0, 2}, n);
  EXPECT_TRUE(Near3(n, {1, 0, 0}));
  AnyPerpendicular({0, 3, 1}, n);
  EXPECT_TRUE(Near3(n, VectorNormalize3f({-3, 0, 0})));

  const TVector3f t0{1, 1, 1}, t1{3, 1, 1}, t2{2, 4, 1};
  EXPECT_FLOAT_EQ(TriangleArea(t0, t1, t2), 3);
  TVector3f raw;
  // The cross product of the edges (2, 0, 0) and (1, 3, 0) is left unnormalised, so its length of
  // 6 is twice the area of 3.
  TriangleNormalRaw(t0, t1, t2, raw);
  EXPECT_TRUE(Near3(raw, {0, 0, 6}, 0));
  TVector3f off;
  // The offset runs from the plane to the point, Z 1 to Z 4. The foot at (5, -2) lies outside the
  // triangle, which makes no difference.
  PlaneOffsetVector({5, -2, 4}, t0, t1, t2, off);
  EXPECT_TRUE(Near3(off, {0, 0, 3}));

  TMatrix4x4f frame;
  // The first corner goes to the origin, the second onto +X and the third into the XY plane with Y
  // above zero. Distances are kept, so the second corner lands at X 2.
  TriangleFrameMatrix({1, 1, 1}, {1, 3, 1}, {0, 2, 1}, frame);
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 1, 1}, frame), {0, 0, 0}));
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 3, 1}, frame), {2, 0, 0}));
  TVector3f third = PointTransform4x4f({0, 2, 1}, frame);
  EXPECT_NEAR(third.Z, 0, 1e-6);
  EXPECT_GT(third.Y, 0);
  TVector2f q;
  TransformPointTo2D({0, 2, 1}, frame, q);
  EXPECT_TRUE(Near2(q, {third.X, third.Y}));
  EXPECT_TRUE(Near3(PointTransform4x4f({1, 1, 2}, frame), {0, 0, 1}));  // the normal onto +Z

  // The axis-angle sense: a column vector turns by minus the angle.
  TVector3f turned;
  RotateAroundAxis({1, 0, 0}, {0, 0, 1}, turned, static_cast<float>(std::numbers::pi / 2));
  EXPECT_TRUE(Near3(turned, {0, -1, 0}));
  TVector3d turnedD;
  RotateAroundAxisD({1, 0, 0}, {0, 0, 1}, turnedD, std::numbers::pi / 2);
  EXPECT_TRUE(Near3(turnedD, {0, -1, 0}));
}

TEST(Triangles, SegmentTriangleIntersection) {
  const TVector3f t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0};
  struct Case {
    TVector3f p, q;
    // The tolerance widens the triangle, so edges and corners count as hits with 0.01 but not with
    // 0. Results are 1 for a hit, 0 for none, and -1 when the ends lie on both sides but the
    // segment is too nearly parallel to give a point.
    double tol;
    int32_t want;
    const char* what;
  } cases[] = {
      {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, 0, 1, "through the inside"},
      {{0.2f, 0.2f, 1}, {0.3f, 0.1f, -3}, 0, 1, "slanted"},
      {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 2}, 0, 0, "before the plane"},
      {{0.2f, 0.2f, 0}, {0.2f, 0.2f, 2}, 0, 0, "starting on the plane"},
      {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 0}, 0, 0, "ending on the plane"},
      {{0.1f, 0.1f, 0}, {0.3f, 0.3f, 0}, 0, 0, "lying in the plane"},
      {{0.1f, 0.1f, -1e-8f}, {0.3f, 0.3f, 1e-8f}, 0, -1, "all but parallel, ends on both sides"},
      {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, 0, 0, "on the long edge, no tolerance"},
      {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, 0.01, 1, "on the long edge, with tolerance"},
      {{0.5f, 0, -1}, {0.5f, 0, 1}, 0, 0, "on a short edge, no tolerance"},
      {{0.5f, -0.005f, -1}, {0.5f, -0.005f, 1}, 0.01, 1, "beside an edge within the tolerance"},
      {{0, 0, -1}, {0, 0, 1}, 0, 0, "through a corner, no tolerance"},
      {{0, 0, -1}, {0, 0, 1}, 0.01, 1, "through a corner, with tolerance"},
      {{0.8f, 0.8f, -1}, {0.8f, 0.8f, 1}, 0.01, 0, "outside"},
  };
  for (const auto& c : cases) {
    TVector3f x{9, 9, 9};
    EXPECT_EQ(IntersectSegmentTriangle(c.p, c.q, t0, t1, t2, x, c.tol), c.want) << c.what;
    if (c.want == 1) {
      // The triangle lies in the plane Z = 0, so any true crossing has Z 0.
      EXPECT_NEAR(x.Z, 0, 1e-7) << c.what;
    }
  }
}

TEST(Triangles, TwoDimensionalTests) {
  struct Case {
    TVector2f p1, p2, q1, q2;
    // Unlike in the test above, a tolerance does not widen here. The case with 0.2 crosses at (2,
    // 2), the very end of the first segment, and is still refused.
    double tol;
    bool want;
    TVector2f x;
    const char* what;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 0, true, {1, 1}, "crossing"},
      {{1, -1}, {1, 3}, {0, 0}, {2, 2}, 0, true, {1, 1}, "the first vertical"},
      {{0, 0}, {2, 2}, {1, -1}, {1, 3}, 0, true, {1, 1}, "the second vertical"},
      {{1, 5}, {1, 6}, {0, 0}, {2, 0}, 0, false, {}, "vertical, above the other"},
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, 0, false, {}, "meeting at an end point"},
      {{0, 0}, {2, 2}, {1.9f, 2.1f}, {3, 1}, 0.2, false, {}, "crossing inside the shrunk margin"},
      {{0, 0}, {1, 1}, {0, 1}, {1, 2}, 0, false, {}, "parallel"},
      {{1, 0}, {1, 1}, {2, 0}, {2, 1}, 0, false, {}, "both vertical"},
  };
  for (const auto& c : cases) {
    TVector2f x;
    EXPECT_EQ(IntersectSegments2D(c.p1, c.p2, c.q1, c.q2, x, c.tol), c.want) << c.what;
    if (c.want) {
      EXPECT_TRUE(Near2(x, c.x)) << c.what;
    }
  }
  EXPECT_TRUE(PointInTriangle2D({0, 0}, {0, 0}, {1, 0}, {0, 1}));
  EXPECT_TRUE(PointInTriangle2D({0.2f, 0.2f}, {0, 0}, {1, 0}, {0, 1}));
  EXPECT_FALSE(PointInTriangle2D({0.6f, 0.6f}, {0, 0}, {1, 0}, {0, 1}));
  // The corners must run counterclockwise. The same triangle turned round contains nothing, not
  // even its own corner or the inner point (0.2, 0.2).
  for (TVector2f p : {TVector2f{0.2f, 0.2f}, TVector2f{0, 0}, TVector2f{5, 5}})
    EXPECT_FALSE(PointInTriangle2D(p, {0, 0}, {0, 1}, {1, 0}));  // clockwise
}

TEST(SmallUnits, SignPointAndAxisReset) {
  // Zero counts as positive, so the result can serve as a factor without wiping out a product.
  EXPECT_EQ(SignNonZero(0), 1);
  EXPECT_EQ(SignNonZero(-0.001f), -1);
  TPoint pt = MakeIntPoint(3, -4);
  EXPECT_EQ(pt.X, 3);
  EXPECT_EQ(pt.Y, -4);
  TScanAxisPosition pos{1, 2, 3, 4};
  // The positions are cleared in place and the same object comes back, so calls can be chained.
  // The axis set is reset along with the three positions.
  TScanAxisPosition& same = ClearAxisPositions(pos);
  EXPECT_EQ(&same, &pos);
  EXPECT_EQ(pos.Rotation + pos.Linear + pos.Swing, 0);
  EXPECT_EQ(pos.AxisSet, 0);
}

TEST(Vectors, ArrowKeepsItsPoints) {
  TpuVector a({1, 2, 3}, {4, 5, 6});
  TpuVector b(a);
  EXPECT_TRUE(Near3(b.FromPoint, {1, 2, 3}, 0));
  EXPECT_TRUE(Near3(b.ToPoint, {4, 5, 6}, 0));
}

TEST(LineSphereIntersection, NearerCrossingOrMiss) {
  TVector3f x;
  // The line cuts the unit sphere at X -1 and X 1, and the crossing nearer the start point wins.
  // Below, at height 0.5, it starts from the other side, so X is +sqrt(1 - 0.25).
  LineSphereIntersection({-5, 0, 0}, {1, 0, 0}, {0, 0, 0}, x, 1);
  EXPECT_FLOAT_EQ(x.X, -1);
  LineSphereIntersection({5, 0.5f, 0}, {-1, 0, 0}, {0, 0, 0}, x, 1);
  EXPECT_NEAR(x.X, std::sqrt(0.75), 1e-6);
  // At height 2 the line passes a sphere of radius 1. The miss is told through the point itself,
  // with -1000 in all three coordinates.
  LineSphereIntersection({-5, 2, 0}, {1, 0, 0}, {0, 0, 0}, x, 1);
  EXPECT_FLOAT_EQ(x.X, -1000);
  EXPECT_FLOAT_EQ(x.Y, -1000);
  EXPECT_FLOAT_EQ(x.Z, -1000);
}

}  // namespace
