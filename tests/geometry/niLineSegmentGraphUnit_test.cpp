// The planar segment graph: splitting at crossings and touching ends, loop
// tracing, the enclosing outline and the even-odd test, by hand and beside
// shapely's noding, polygonize and contains on random drawings.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/SplineFixtures.h"
#include "geometry/niLineSegmentGraphUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/PythonCheck.h"

namespace {

void AddSquare(TniLineSegmentGraph& g, float x0, float y0, float side) {
  g.AddSegment({x0, y0, 0}, {x0 + side, y0, 0});
  g.AddSegment({x0 + side, y0, 0}, {x0 + side, y0 + side, 0});
  g.AddSegment({x0 + side, y0 + side, 0}, {x0, y0 + side, 0});
  g.AddSegment({x0, y0 + side, 0}, {x0, y0, 0});
}

TEST(LineSegmentGraph, SplitsAtCrossingsAndTouchingEnds) {
  TniLineSegmentGraph g;
  g.AddSegment({-1, 0, 0}, {1, 0, 0});
  g.AddSegment({0, -1, 0}, {0, 1, 0});
  EXPECT_EQ(g.Vertices->Count, 5);
  EXPECT_EQ(g.Edges->Count(), 4);
  EXPECT_NE(g.Vertices->FindNear({0, 0, 0}, 1e-6f), nullptr);

  // An end within 1e-5 of an edge splits that edge instead of floating.
  TniLineSegmentGraph t;
  t.AddSegment({0, 0, 0}, {4, 0, 0});
  t.AddSegment({2, 3, 0}, {2, 5e-6f, 0});
  EXPECT_EQ(t.Vertices->Count, 4);
  EXPECT_EQ(t.Edges->Count(), 3);

  // Zero length, or both ends snapping to one vertex, adds nothing.
  t.AddSegment({7, 7, 0}, {7, 7, 0});
  t.AddSegment({4, 0, 0}, {4, 4e-6f, 0});
  EXPECT_EQ(t.Vertices->Count, 4);
  EXPECT_EQ(t.Edges->Count(), 3);

  TniLineSegmentGraph copy;
  copy.Assign(t);
  ASSERT_EQ(copy.Edges->Count(), 3);
  EXPECT_EQ(copy.Edges->Get(2)->V2->X, t.Edges->Get(2)->V2->X);
  EXPECT_EQ(copy.Edges->Get(2)->V2->Y, t.Edges->Get(2)->V2->Y);
  t.Clear();
  EXPECT_EQ(t.Vertices->Count, 0);
  EXPECT_EQ(t.Edges->Count(), 0);
}

TEST(LineSegmentGraph, AddsSplinesAndSketchPolylines) {
  TniLineSegmentGraph g;
  auto triangle = NewSpline({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, /*closed=*/true);
  g.AddSpline(*triangle);
  EXPECT_EQ(g.Edges->Count(), 3);

  TSysSketchList sketches;
  auto* sketch = new TSysSketch();
  sketches.Add(sketch);
  auto two = std::make_unique<T2DPrimitivePolyLine>();
  two->AddPoint2D({10, 0});
  two->AddPoint2D({11, 0});
  auto three = std::make_unique<T2DPrimitivePolyLine>();
  for (TVector2f p : {TVector2f{20, 0}, TVector2f{21, 0}, TVector2f{21, 1}}) three->AddPoint2D(p);
  three->SetClosed(/*Value=*/true);
  sketch->SketchPrimitives->Add(std::move(two));
  sketch->SketchPrimitives->Add(std::move(three));
  TniLineSegmentGraph s;
  s.AddSketchList(sketches);
  EXPECT_EQ(s.Edges->Count(), 3);  // the two-point line adds nothing
  EXPECT_TRUE(s.ContainsPoint({20.8f, 0.3f, 0}));
}

TEST(LineSegmentGraph, EnclosingLoopOfASquareIsClockwise) {
  TniLineSegmentGraph g;
  AddSquare(g, 0, 0, 2);
  float area = -1;
  std::unique_ptr<TSysSpline> loop = g.EnclosingLoop({0.5f, 0.7f, 0}, area, /*SkipInsideTest=*/false);
  ASSERT_NE(loop, nullptr);
  EXPECT_NEAR(area, 4.0f, 1e-5f);
  EXPECT_EQ(loop->PointCount, 4);
  EXPECT_LT(SplineSignedAreaXY(*loop), 0);
  for (const TVector3f& p : SplinePoints(*loop)) EXPECT_TRUE((p.X == 0 || p.X == 2) && (p.Y == 0 || p.Y == 2));

  EXPECT_EQ(g.EnclosingLoop({3, 1, 0}, area, false), nullptr);  // outside every face
  EXPECT_EQ(g.EnclosingLoop({1, 0, 0}, area, false), nullptr);  // on the graph
  TniLineSegmentGraph empty;
  EXPECT_EQ(empty.EnclosingLoop({1, 1, 0}, area, true), nullptr);
  // The work copy leaves the graph itself untouched.
  EXPECT_EQ(g.Vertices->Count, 4);
  EXPECT_EQ(g.Edges->Count(), 4);
}

TEST(LineSegmentGraph, ContainsPointIsEvenOdd) {
  TniLineSegmentGraph g;
  g.AddSegment({0, 0, 0}, {4, 0, 0});
  g.AddSegment({4, 0, 0}, {0, 4, 0});
  g.AddSegment({0, 4, 0}, {0, 0, 0});
  EXPECT_TRUE(g.ContainsPoint({1, 1, 0}));
  EXPECT_FALSE(g.ContainsPoint({3, 3, 0}));
  EXPECT_FALSE(g.ContainsPoint({-1, 1, 0}));
  // At the height of the horizontal edge the ray meets only the two slanted
  // ones' lower ends, counted once each half-open.
  EXPECT_FALSE(g.ContainsPoint({1, 0, 0}));
}

TEST(LineSegmentGraph, TraceLoopOfATreeWalksEveryBranch) {
  TniLineSegmentGraph g;
  g.AddSegment({0, 0, 0}, {2, 0, 0});
  g.AddSegment({2, 0, 0}, {3, 1, 0});
  g.AddSegment({2, 0, 0}, {3, -1, 0});
  std::unique_ptr<TSysSpline> walk = g.TraceLoop(g.Edges->Get(0), /*Reverse=*/false);
  ASSERT_NE(walk, nullptr);
  EXPECT_TRUE(walk->GetClosed());
  // Out along each branch and back: six visits over three edges.
  EXPECT_EQ(walk->PointCount, 6);
  EXPECT_NEAR(std::fabs(SplineSignedAreaXY(*walk)), 0, 1e-6);
  EXPECT_FALSE(g.LinksBuilt);
}

// ---------------------------------------------------------------------------
// Beside shapely

// Input: lines (closed flag, count, xy), then points. Output: the noded
// vertices and segments, then per point the area of the polygonize face
// holding it (-1 none, -2 a face with holes) and the even-odd parity over
// the closed lines.
const char* kShapelyGraph = R"(
from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.ops import unary_union, polygonize
lines = []
for _ in range(int(num())):
    closed, n = num(), int(num())
    lines.append(([(num(), num()) for _ in range(n)], closed))
segs = []
for pts, closed in lines:
    ring = pts + [pts[0]] if closed else pts
    segs += [(ring[i], ring[i + 1]) for i in range(len(ring) - 1)]
noded = unary_union(MultiLineString(segs))
parts = list(getattr(noded, 'geoms', [noded]))
verts, edges = set(), []
for p in parts:
    c = list(p.coords)
    verts.update(c)
    edges += [(c[i], c[i + 1]) for i in range(len(c) - 1)]
print(len(verts), len(edges))
for v in sorted(verts):
    print(*v)
for a, b in edges:
    print(*a, *b)
faces = list(polygonize(parts))
for _ in range(int(num())):
    p = Point(num(), num())
    holding = [f for f in faces if f.contains(p)]
    area = -1 if not holding else (-2 if holding[0].interiors else holding[0].area)
    parity = sum(Polygon(pts).contains(p) for pts, closed in lines if closed) % 2
    print(area, parity)
)";

struct TDrawing {
  std::vector<std::vector<TVector3f>> lines;
  std::vector<bool> closed;
  std::vector<TVector3f> points;
};

std::vector<double> Encode(const TDrawing& d) {
  std::vector<double> in{double(d.lines.size())};
  for (size_t i = 0; i < d.lines.size(); ++i) {
    in.push_back(d.closed[i] ? 1 : 0);
    in.push_back(double(d.lines[i].size()));
    for (const TVector3f& p : d.lines[i]) {
      in.push_back(p.X);
      in.push_back(p.Y);
    }
  }
  in.push_back(double(d.points.size()));
  for (const TVector3f& p : d.points) {
    in.push_back(p.X);
    in.push_back(p.Y);
  }
  return in;
}

void Build(TniLineSegmentGraph& g, const TDrawing& d) {
  for (size_t i = 0; i < d.lines.size(); ++i) {
    auto s = std::make_unique<TSysSpline>();
    for (const TVector3f& p : d.lines[i]) s->AddPoint(p);
    s->SetClosed(d.closed[i]);
    g.AddSpline(*s);
  }
}

TSysVertex* Near(const TniLineSegmentGraph& g, double x, double y) {
  return g.Vertices->FindNear({float(x), float(y), 0}, 1e-5f);
}

void ExpectLikeShapely(const TDrawing& d, bool checkParity) {
  TniLineSegmentGraph g;
  Build(g, d);
  TTempDir dir;
  const std::vector<double> ref =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + kShapelyGraph, Encode(d));
  ASSERT_GE(ref.size(), 2u);
  const size_t nv = size_t(ref[0]), ne = size_t(ref[1]);
  ASSERT_EQ(ref.size(), 2 + 2 * nv + 4 * ne + 2 * d.points.size());
  EXPECT_EQ(size_t(g.Vertices->Count), nv);
  EXPECT_EQ(size_t(g.Edges->Count()), ne);
  size_t pos = 2;
  for (size_t i = 0; i < nv; ++i, pos += 2)
    EXPECT_NE(Near(g, ref[pos], ref[pos + 1]), nullptr) << ref[pos] << " " << ref[pos + 1];
  g.BuildVertexEdgeLinks();
  for (size_t i = 0; i < ne; ++i, pos += 4) {
    TSysVertex* a = Near(g, ref[pos], ref[pos + 1]);
    TSysVertex* b = Near(g, ref[pos + 2], ref[pos + 3]);
    ASSERT_TRUE(a && b) << "segment " << i;
    bool found = false;
    for (const TniEdge* e : *g.VertexEdges(a)) found |= (e->V1 == b || e->V2 == b);
    EXPECT_TRUE(found) << "segment " << i;
  }
  g.FreeVertexEdgeLinks();
  int inFace = 0, outside = 0;
  for (const TVector3f& p : d.points) {
    const double area = ref[pos++], parity = ref[pos++];
    float got = 0;
    std::unique_ptr<TSysSpline> loop = g.EnclosingLoop(p, got, /*SkipInsideTest=*/false);
    if (area == -1) {
      EXPECT_EQ(loop, nullptr) << p.X << " " << p.Y;
      ++outside;
    } else if (area > 0) {
      ++inFace;
      ASSERT_NE(loop, nullptr) << p.X << " " << p.Y;
      EXPECT_NEAR(got, area, 1e-4 * std::max(1.0, area)) << p.X << " " << p.Y;
      EXPECT_LT(SplineSignedAreaXY(*loop), 0);
    }
    if (checkParity) {
      EXPECT_EQ(g.ContainsPoint(p), parity == 1) << p.X << " " << p.Y;
    }
  }
  // Both answers must have been put to the test.
  EXPECT_GT(inFace, 0);
  EXPECT_GT(outside, 0);
}

std::vector<TVector3f> RandomPoints(std::mt19937& rng, int n, float half) {
  std::uniform_real_distribution<float> u(-half, half);
  std::vector<TVector3f> out;
  for (int i = 0; i < n; ++i) out.push_back({u(rng), u(rng), 0});
  return out;
}

TEST(LineSegmentGraph, RandomSegmentsMatchShapely) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Chords across the box, some from left to right, some from bottom to
    // top, cross often enough to close faces; their ends dangle outside.
    std::uniform_real_distribution<float> u(-5, 5);
    TDrawing d;
    for (int i = 0; i < 12; ++i) {
      const float a = u(rng), b = u(rng);
      d.lines.push_back(i % 2 ? std::vector<TVector3f>{{-5, a, 0}, {5, b, 0}}
                              : std::vector<TVector3f>{{a, -5, 0}, {b, 5, 0}});
      d.closed.push_back(false);
    }
    d.points = RandomPoints(rng, 30, 5);
    ExpectLikeShapely(d, /*checkParity=*/false);
  }
}

TEST(LineSegmentGraph, OverlappingOutlinesMatchShapely) {
  for (unsigned seed : {4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> centre(-1.5f, 1.5f), radius(1.5f, 3.0f), jitter(-0.3f, 0.3f);
    TDrawing d;
    for (int k = 0; k < 3; ++k) {
      const float cx = centre(rng), cy = centre(rng);
      std::vector<TVector3f> star;
      for (int i = 0; i < 7; ++i) {
        const float a = 2 * float(M_PI) * (i + 0.5f + jitter(rng)) / 7, r = radius(rng);
        star.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
      }
      d.lines.push_back(star);
      d.closed.push_back(true);
    }
    d.points = RandomPoints(rng, 40, 5);
    ExpectLikeShapely(d, /*checkParity=*/true);
  }
}

}  // namespace
