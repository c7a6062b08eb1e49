// Untangling, zigzags, sharp corners and ray crossings of slice contours,
// beside shapely's simplicity and containment tests.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "support/PythonCheck.h"

namespace {

// The new vertices are never deleted in these tests: once appended they belong to the slice.
std::unique_ptr<TvoSlice> NewSlice(const std::vector<TVector3f>& points, bool closed = true) {
  auto s = std::make_unique<TvoSlice>();
  for (const TVector3f& p : points) s->Append(new TvoSliceVertex(p));
  s->Closed = closed;
  return s;
}

// Copies the positions, so a result stays usable after the slice is changed or freed.
std::vector<TVector3f> Positions(const TvoSlice& s) {
  std::vector<TVector3f> out;
  for (const TvoSliceVertex* v : s) out.push_back(v->Position);
  return out;
}

// Checks the links both ways, First and Last and the count.
void ExpectSoundChain(const TvoSlice& s) {
  // prev trails v by one vertex, so after the loop it is the last one reached, which Last must
  // equal. On an empty slice prev stays null, and Last must be null with a count of 0.
  int32_t n = 0;
  const TvoSliceVertex* prev = nullptr;
  for (const TvoSliceVertex* v = s.First; v; prev = v, v = v->Next, ++n) EXPECT_EQ(v->Prev, prev);
  EXPECT_EQ(s.Last, prev);
  EXPECT_EQ(s.Count, n);
}

// Signed shoelace area in XY, positive for counter-clockwise contours. Starting at k = 0 with the
// last point as predecessor includes the closing side, whether or not Closed is set. For the unit
// square from (0, 0) over (1, 0) the terms are 0, 0, 1 and 1, so the area is 2 / 2 = 1. An empty
// slice gives 0.
double Area(const TvoSlice& s) {
  double sum = 0;
  const std::vector<TVector3f> p = Positions(s);
  for (size_t k = 0; k < p.size(); ++k) {
    const TVector3f& u = p[(k + p.size() - 1) % p.size()];
    sum += double(u.X) * p[k].Y - double(u.Y) * p[k].X;
  }
  return sum / 2;
}

// Counts the crossings of the ray from p towards +X. The list and the items in it are the caller's
// to free; the list holds untyped pointers, so each item is cast back before it is deleted.
size_t RayCount(const TVector3f& p, const TvoSlice& s) {
  TList* list = RayCrossingsOfSlice(p, {1, 0, 0}, s);
  const size_t n = size_t(list->Count());
  for (void* item : *list) delete static_cast<TvoSingleClass*>(item);
  delete list;
  return n;
}

TEST(SegmentCrossing2D, ParameterParallelAndApart) {
  // The result is the position along the first segment: x = 1 on a segment from 0 to 4 gives 1 /
  // 4. The Z of 9 has no influence. The value -1 stands for no crossing, as for the parallel pair
  // next.
  EXPECT_FLOAT_EQ(SegmentCrossing2D({0, 0, 0}, {4, 0, 9}, {1, -1, 0}, {1, 1, 0}), 0.25f);
  EXPECT_EQ(SegmentCrossing2D({0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {4, 1, 0}), -1);
  // The lines would meet at x = 5, which is 5 / 4 along the first segment and so beyond its end.
  EXPECT_EQ(SegmentCrossing2D({0, 0, 0}, {4, 0, 0}, {5, -1, 0}, {5, 1, 0}), -1);
}

TEST(UntangleSlice, BowTieBecomesAQuadrilateral) {
  // The sides (0, 0)-(1, 1) and (1, 0)-(0, 1) cross at (0.5, 0.5), and the two lobes cancel to a
  // signed area of 0. Untangled, the same four corners make the unit square. Its direction of
  // travel is left open, hence the absolute value.
  std::unique_ptr<TvoSlice> bowTie = NewSlice({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}});
  UntangleSlice(*bowTie);
  ExpectSoundChain(*bowTie);
  EXPECT_NEAR(std::fabs(Area(*bowTie)), 1, 1e-6);

  // A contour without crossings keeps its vertices and, as the signed areas are compared, its
  // direction too.
  const std::vector<TVector3f> convex{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}};
  std::unique_ptr<TvoSlice> s = NewSlice(convex);
  UntangleSlice(*s);
  EXPECT_EQ(Positions(*s).size(), 4u);
  EXPECT_NEAR(Area(*s), Area(*NewSlice(convex)), 1e-6);

  // As an open path these points still cross, first segment against third. The second vertex must
  // stay at (1, 1); reversing the stretch between the crossing segments would put (1, 0) there.
  std::unique_ptr<TvoSlice> open = NewSlice({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, /*closed=*/false);
  UntangleSlice(*open);
  EXPECT_FLOAT_EQ(open->First->Next->Position.X, 1);
  EXPECT_FLOAT_EQ(open->First->Next->Position.Y, 1);

  // From the centre of a square the ray crosses once, from its left twice.
  const std::unique_ptr<TvoSlice> square = NewSlice({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  EXPECT_EQ(RayCount({1, 1.5f, 0}, *square), 1u);
  EXPECT_EQ(RayCount({-1, 1.5f, 0}, *square), 2u);
  EXPECT_EQ(RayCount({3, 1.5f, 0}, *square), 0u);
}

// The whole line's crossings keep their sign and their segment order; the
// closing segment counts only on a closed slice, and a segment along the
// line gives nothing.
TEST(IntersectLineWithSlice2D, BothSidesInSegmentOrder) {
  // Runs the list form and the vector form on the same input and requires equal results in equal
  // order, then returns the parameters, measured in lengths of d from p.
  auto params = [](const TVector3f& p, const TVector3f& d, const TvoSlice& s) {
    TList* list = IntersectLineWithSlice2D(p, d, s);
    std::vector<float> out;
    for (void* item : *list) {
      out.push_back(static_cast<TvoSingleClass*>(item)->Value);
      delete static_cast<TvoSingleClass*>(item);
    }
    delete list;
    std::vector<float> viaVector;
    LineCrossingsOfSlice2D(p, d, s, viaVector);
    EXPECT_EQ(out, viaVector);
    return out;
  };
  const std::unique_ptr<TvoSlice> square = NewSlice({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  // The right side at x = 2 comes before the closing left side at x = 0, so 1 precedes -1: the
  // order follows the segments and not the values. The Z of 7 does not matter.
  EXPECT_EQ(params({1, 1.5f, 7}, {1, 0, 0}, *square), (std::vector<float>{1, -1}));
  // Twice as long a direction halves the parameters.
  EXPECT_EQ(params({1, 1.5f, 0}, {2, 0, 0}, *square), (std::vector<float>{0.5f, -0.5f}));
  EXPECT_EQ(params({5, 1, 0}, {-1, 0, 0}, *square), (std::vector<float>{3, 5}));
  EXPECT_TRUE(params({3, 1, 0}, {0, 1, 0}, *square).empty());
  // Along the bottom edge: the edge itself is parallel; the line passes the
  // two corners, each the end of one crossing segment.
  EXPECT_EQ(params({-1, 0, 0}, {1, 0, 0}, *square), (std::vector<float>{3, 1}));
  const std::unique_ptr<TvoSlice> open = NewSlice({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, /*closed=*/false);
  // The left side is the closing segment here, so its -1 is gone.
  EXPECT_EQ(params({1, 1.5f, 0}, {1, 0, 0}, *open), (std::vector<float>{1}));
  const std::unique_ptr<TvoSlice> empty = NewSlice({});
  EXPECT_TRUE(params({0, 0, 0}, {1, 0, 0}, *empty).empty());
}

// Random point sets as contours: after untangling shapely finds them simple,
// and the ray crossings' parity agrees with its containment test.
TEST(UntangleSlice, RandomContoursComeOutSimple) {
  // A fixed seed makes each run test the same contours.
  std::mt19937 rng(150);
  std::uniform_real_distribution<float> coord(0, 10);
  // The Python script below repeats kPoints as range(20). Both must change together, or the script
  // loses its place in the number stream.
  constexpr int kSlices = 15, kPoints = 20;
  std::vector<double> input;
  std::vector<double> parity;
  for (int i = 0; i < kSlices; ++i) {
    // Gives contours of 5 to 12 vertices.
    std::vector<TVector3f> pts(size_t(5 + i % 8));
    for (TVector3f& p : pts) p = {coord(rng), coord(rng), 0};
    std::unique_ptr<TvoSlice> s = NewSlice(pts);
    UntangleSlice(*s);
    ExpectSoundChain(*s);
    ASSERT_EQ(s->Count, int32_t(pts.size()));
    // Each slice is sent as its vertex count, the X and Y of its vertices, then kPoints probe
    // points; the script reads them back in this order.
    input.push_back(s->Count);
    for (const TVector3f& p : Positions(*s)) input.insert(input.end(), {p.X, p.Y});
    for (int k = 0; k < kPoints; ++k) {
      const TVector3f p{coord(rng), coord(rng), 0};
      input.insert(input.end(), {p.X, p.Y});
      // An odd number of crossings means the probe point lies inside.
      parity.push_back(double(RayCount(p, *s) % 2));
    }
  }
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys
import numpy as np
from shapely.geometry import LinearRing, Polygon, Point
d = list(np.loadtxt(sys.argv[1]).reshape(-1))
pos = 0
while pos < len(d):
    n = int(d[pos]); pos += 1
    pts = [(d[pos + 2 * k], d[pos + 2 * k + 1]) for k in range(n)]; pos += 2 * n
    print(1 if LinearRing(pts).is_simple else 0)
    poly = Polygon(pts)
    for _ in range(20):
        print(1 if poly.contains(Point(d[pos], d[pos + 1])) else 0); pos += 2
)",
                                                                input);
  // Each slice yields one simplicity answer and 20 containment answers, 15 * 21 = 315 in all. The
  // size is asserted first because the loops below index into ref.
  ASSERT_EQ(ref.size(), size_t(kSlices * (1 + kPoints)));
  for (int i = 0; i < kSlices; ++i) {
    // Slice 2, for example, has its simplicity answer at index 42 and its containment answers at
    // 43 to 62.
    EXPECT_EQ(ref[size_t(i * (1 + kPoints))], 1) << "slice " << i;
    for (int k = 0; k < kPoints; ++k)
      EXPECT_EQ(parity[size_t(i * kPoints + k)], ref[size_t(i * (1 + kPoints) + 1 + k)]) << i << " " << k;
  }
}

TEST(RemoveZigzags, CollapsesFoldsButKeepsThree) {
  // The path runs to x = 2, back to 1 and on to 3. The fold's two vertices (2, 0) and (1, 0.1)
  // merge into their midpoint (1.5, 0.05), so six vertices become five.
  std::unique_ptr<TvoSlice> s = NewSlice({{0, 0, 0}, {2, 0, 0}, {1, 0.1f, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
  RemoveZigzags(*s);
  ExpectSoundChain(*s);
  ASSERT_EQ(s->Count, 5);
  EXPECT_FLOAT_EQ(s->First->Next->Position.X, 1.5f);
  EXPECT_FLOAT_EQ(s->First->Next->Position.Y, 0.05f);

  // This contour doubles back at one vertex after another, so collapsing has to stop while three
  // vertices remain.
  std::unique_ptr<TvoSlice> folded = NewSlice({{0, 0, 0}, {1, 0, 0}, {0, 0.1f, 0}, {1, 0.1f, 0}, {0, 0.2f, 0}});
  RemoveZigzags(*folded);
  ExpectSoundChain(*folded);
  EXPECT_GE(folded->Count, 3);
}

TEST(SoftenSharpCorners, EndsForAnyCosineAndKeepsSix) {
  // A cosine is at most 1, so 2.0 is a limit that no corner can exceed. The call must still end,
  // with six or more vertices left of the star's 16.
  for (double minCos : {0.9, 1.0, 2.0}) {
    std::vector<TVector3f> star;
    for (int k = 0; k < 16; ++k) {
      const float a = float(M_PI) * k / 8, r = k % 2 ? 1.0f : 5.0f;
      star.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    std::unique_ptr<TvoSlice> s = NewSlice(star);
    SoftenSharpCorners(*s, minCos);
    ExpectSoundChain(*s);
    EXPECT_GE(s->Count, 6) << minCos;
  }
  // Six vertices or fewer are left alone.
  std::unique_ptr<TvoSlice> small = NewSlice({{0, 0, 0}, {5, 0, 0}, {0, 0.1f, 0}, {5, 1, 0}, {0, 2, 0}, {9, 9, 0}});
  SoftenSharpCorners(*small, 0.9);
  EXPECT_FLOAT_EQ(small->First->Next->Position.X, 5);
}

TEST(UntangleSliceInPlane, CutsOutALoopOrReversesInThePlane) {
  // A small loop above the top edge, drawn in the plane x = 7.
  auto yz = [](float a, float b) { return TVector3f{7, a, b}; };
  std::unique_ptr<TvoSlice> s = NewSlice({yz(0, 0), yz(4, 0), yz(4, 4), yz(1, 4), yz(1.5f, 5), yz(2, 3), yz(0, 3)});
  // The edge (4, 4)-(1, 4) meets the edge (1.5, 5)-(2, 3) at (1.75, 4). Without reversing, the two
  // vertices between them are dropped, so seven become five, and no vertex is added at the
  // crossing.
  UntangleSliceInPlane({7, 0, 0}, {1, 0, 0}, *s, /*ReverseStretch=*/false);
  ExpectSoundChain(*s);
  const std::vector<TVector3f> want{yz(0, 0), yz(4, 0), yz(4, 4), yz(2, 3), yz(0, 3)};
  ASSERT_EQ(Positions(*s).size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_FLOAT_EQ(Positions(*s)[k].Y, want[k].Y) << k;

  std::unique_ptr<TvoSlice> bowTie = NewSlice({yz(0, 0), yz(1, 1), yz(1, 0), yz(0, 1)});
  UntangleSliceInPlane({7, 0, 0}, {1, 0, 0}, *bowTie, /*ReverseStretch=*/true);
  ExpectSoundChain(*bowTie);
  EXPECT_EQ(bowTie->Count, 4);
  const std::vector<TVector3f> p = Positions(*bowTie);
  // Neighbouring sides share a corner, so each side is tested against the opposite one.
  // SegmentCrossing2D looks at X and Y, hence the plane's Y and Z are moved there.
  for (size_t k = 0; k < 4; ++k) {
    const TVector3f a{p[k].Y, p[k].Z, 0}, b{p[(k + 1) % 4].Y, p[(k + 1) % 4].Z, 0};
    const TVector3f c{p[(k + 2) % 4].Y, p[(k + 2) % 4].Z, 0}, d{p[(k + 3) % 4].Y, p[(k + 3) % 4].Z, 0};
    EXPECT_EQ(SegmentCrossing2D(a, b, c, d), -1) << k;
  }
}

TEST(OffsetInPlane, PositiveInwardNegativeOutward) {
  for (float distance : {0.1f, -0.1f}) {
    std::unique_ptr<TvoSlice> s = NewSlice({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}});
    s->OffsetInPlane({0, 0, 1}, {0, 0, 1}, distance, /*Untangle=*/true);
    // Each corner moves by the distance along its diagonal, so each coordinate changes by 0.1 *
    // 0.7071 = 0.0707 and not by 0.1. A negative distance flips the sign and the square grows.
    const float d = distance * std::sqrt(0.5f);
    const std::vector<TVector3f> want{{d, d, 1}, {2 - d, d, 1}, {2 - d, 2 - d, 1}, {d, 2 - d, 1}};
    const std::vector<TVector3f> got = Positions(*s);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(got[k].X, want[k].X, 1e-6) << distance << " " << k;
      EXPECT_NEAR(got[k].Y, want[k].Y, 1e-6) << distance << " " << k;
      EXPECT_FLOAT_EQ(got[k].Z, 1);
    }
  }
}

TEST(AddAxisCrossings, CounterClockwiseFromThePlusXAxis) {
  std::vector<TVector3f> circle;
  for (int k = 0; k < 16; ++k) {
    // The 0.1 offset keeps all 16 vertices off the axes, so the four axis crossings are new
    // vertices and the count becomes 20.
    const float a = -0.1f - float(M_PI) * k / 8;  // clockwise
    circle.push_back({std::cos(a), std::sin(a), 3});
  }
  TvoSliceLayer layer;
  layer.Add(NewSlice(circle).release());
  layer.Add(NewSlice({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}).release());
  AddAxisCrossings(layer);
  const TvoSlice& s = *layer.First;
  ExpectSoundChain(s);
  ASSERT_EQ(s.Count, 20);
  EXPECT_GT(Area(s), 0);
  // The comparison with 0 is exact, as in the count below: a crossing's coordinate must be exactly
  // zero and not merely close to it.
  EXPECT_EQ(s.First->Position.Y, 0);
  EXPECT_GT(s.First->Position.X, 0.9f);
  int onAxes = 0;
  for (const TvoSliceVertex* v : s)
    if (v->Position.X == 0 || v->Position.Y == 0) ++onAxes;
  EXPECT_EQ(onAxes, 4);
  // The second slice gains no vertex, though its closing side passes through the origin.
  EXPECT_EQ(layer.Last->Count, 3);
}

}  // namespace
