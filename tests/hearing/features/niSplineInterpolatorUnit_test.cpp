#include "hearing/features/niSplineInterpolatorUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "hearing/features/FeatureFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

using SplinePtr = std::unique_ptr<TSysSpline>;

SplinePtr Line(int n, float length, float y) {
  auto s = std::make_unique<TSysSpline>();
  for (int i = 0; i < n; ++i) s->AddPoint({length * i / (n - 1), y, 0});
  return s;
}

// A closed ring of N points of radius R in the plane z = Z, the first on +x,
// counter-clockwise about +z; Shift moves its centre along x.
SplinePtr Ring(int n, float r, float z = 0, float shift = 0) {
  auto s = std::make_unique<TSysSpline>();
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    s->AddPoint({shift + static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z});
  }
  s->SetClosed(true);
  return s;
}

TSysVertex* PointAt(const TSysSpline& s, int index) {
  TSysVertex* v = s.FirstPoint;
  while (index-- > 0) v = v->Next;
  return v;
}

std::vector<TVector3f> PointsOf(const TSysSpline& s) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : s.Points()) p.push_back(v->Position());
  return p;
}

void ExpectNear(const TVector3f& a, const TVector3f& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.X, b.X, tol) << what;
  EXPECT_NEAR(a.Y, b.Y, tol) << what;
  EXPECT_NEAR(a.Z, b.Z, tol) << what;
}

// One pair as expected: A, B and which of the two are control points (the
// index of the control point, -1 for none).
struct TExpectedPair {
  TVector3f A, B;
  int V1, V2;
};

struct TPairCase {
  std::string Name;
  std::function<SplinePtr()> First, Second;
  // Anchors by control-point index.
  std::vector<std::pair<int, int>> Anchors;
  std::vector<TExpectedPair> Pairs;
};

TEST(SplineInterpolator, PairsFollowBothControlPolygons) {
  const float h = static_cast<float>(M_SQRT1_2);
  const std::vector<TPairCase> cases = {
      // Equal lengths: the fifths of the longer meet the middle of the
      // shorter's segments.
      {"open 3 and 5",
       [] { return Line(3, 2, 0); },
       [] { return Line(5, 2, 1); },
       {},
       {{{0, 0, 0}, {0, 1, 0}, 0, 0},
        {{0.5f, 0, 0}, {0.5f, 1, 0}, -1, 1},
        {{1, 0, 0}, {1, 1, 0}, 1, 2},
        {{1.5f, 0, 0}, {1.5f, 1, 0}, -1, 3},
        {{2, 0, 0}, {2, 1, 0}, 2, 4}}},
      // The octagon's odd points meet the middles of the square's sides; the
      // walk ends before the first pair again.
      {"closed 4 and 8",
       [] { return Ring(4, 1); },
       [] { return Ring(8, 2); },
       {},
       {{{1, 0, 0}, {2, 0, 0}, 0, 0},
        {{0.5f, 0.5f, 0}, {2 * h, 2 * h, 0}, -1, 1},
        {{0, 1, 0}, {0, 2, 0}, 1, 2},
        {{-0.5f, 0.5f, 0}, {-2 * h, 2 * h, 0}, -1, 3},
        {{-1, 0, 0}, {-2, 0, 0}, 2, 4},
        {{-0.5f, -0.5f, 0}, {-2 * h, -2 * h, 0}, -1, 5},
        {{0, -1, 0}, {0, -2, 0}, 3, 6},
        {{0.5f, -0.5f, 0}, {2 * h, -2 * h, 0}, -1, 7}}},
      // Without the anchor the third point of the first would meet x = 3 of
      // the second; tied to the fifth, the walk halves the second's steps
      // before it and matches them after it.
      {"open 5 and 7 anchored at 3 and 5",
       [] { return Line(5, 4, 0); },
       [] { return Line(7, 6, 1); },
       {{2, 4}},
       {{{0, 0, 0}, {0, 1, 0}, 0, 0},
        {{0.5f, 0, 0}, {1, 1, 0}, -1, 1},
        {{1, 0, 0}, {2, 1, 0}, 1, 2},
        {{1.5f, 0, 0}, {3, 1, 0}, -1, 3},
        {{2, 0, 0}, {4, 1, 0}, 2, 4},
        {{3, 0, 0}, {5, 1, 0}, 3, 5},
        {{4, 0, 0}, {6, 1, 0}, 4, 6}}},
      // Two anchors on closed curves: the last section runs back to the
      // first anchor, which starts the list.
      {"closed 4 and 4 anchored twice",
       [] { return Ring(4, 1); },
       [] { return Ring(4, 3); },
       {{1, 1}, {3, 3}},
       {{{0, 1, 0}, {0, 3, 0}, 1, 1},
        {{-1, 0, 0}, {-3, 0, 0}, 2, 2},
        {{0, -1, 0}, {0, -3, 0}, 3, 3},
        {{1, 0, 0}, {3, 0, 0}, 0, 0}}},
  };
  for (const TPairCase& c : cases) {
    SplinePtr s1 = c.First(), s2 = c.Second();
    TniSplineInterpolator ip;
    ip.SetSpline1(s1.get());
    ip.SetSpline2(s2.get());
    for (auto [a, b] : c.Anchors) ip.AddVertexPair(PointAt(*s1, a), PointAt(*s2, b));
    ip.BuildPairs();
    ASSERT_EQ(ip.PointPairCount(), static_cast<int32_t>(c.Pairs.size())) << c.Name;
    for (size_t i = 0; i < c.Pairs.size(); ++i) {
      const TExpectedPair& e = c.Pairs[i];
      const std::string what = c.Name + ", pair " + std::to_string(i);
      ExpectNear(ip.PointPair(int32_t(i)).A, e.A, 1e-5f, what);
      ExpectNear(ip.PointPair(int32_t(i)).B, e.B, 1e-5f, what);
      EXPECT_EQ(ip.PairVertex1(int32_t(i)), e.V1 < 0 ? nullptr : PointAt(*s1, e.V1)) << what;
      EXPECT_EQ(ip.PairVertex2(int32_t(i)), e.V2 < 0 ? nullptr : PointAt(*s2, e.V2)) << what;
    }
  }
}

TEST(SplineInterpolator, ClosedWalkLeavesTheSplinesAsTheyWere) {
  SplinePtr s1 = Ring(32, 1), s2 = Ring(32, 3);
  const std::vector<TVector3f> p1 = PointsOf(*s1), p2 = PointsOf(*s2);
  TniSplineInterpolator ip;
  ip.SetSpline1(s1.get());
  ip.SetSpline2(s2.get());
  std::unique_ptr<TSysSpline> mid = ip.Interpolate(0.5f);
  ASSERT_NE(mid, nullptr);
  EXPECT_TRUE(mid->GetClosed());
  EXPECT_EQ(mid->PointCount, 32);
  for (TSysVertex* v : mid->Points()) EXPECT_NEAR(VectorLength3f(v->Position()), 2.0f, 1e-5f);
  for (const auto& [s, p] : {std::pair{s1.get(), &p1}, std::pair{s2.get(), &p2}}) {
    EXPECT_TRUE(s->GetClosed());
    const std::vector<TVector3f> now = PointsOf(*s);
    ASSERT_EQ(now.size(), p->size());
    for (size_t i = 0; i < now.size(); ++i) ExpectNear(now[i], (*p)[i], 0, "point " + std::to_string(i));
  }
  // The ends of the blend are the curves themselves.
  std::unique_ptr<TSysSpline> end = ip.Interpolate(1);
  for (TSysVertex* v : end->Points()) EXPECT_NEAR(VectorLength3f(v->Position()), 3.0f, 1e-5f);
}

TEST(SplineInterpolator, SettingASplineOrAnAnchorDiscardsThePairs) {
  SplinePtr s1 = Line(3, 2, 0), s2 = Line(5, 2, 1), s3 = Line(2, 2, 2);
  TniSplineInterpolator ip;
  ip.SetSpline1(s1.get());
  ip.SetSpline2(s2.get());
  ip.BuildPairs();
  EXPECT_EQ(ip.PointPairCount(), 5);
  ip.SetSpline2(s3.get());
  EXPECT_FALSE(ip.PairsBuilt());
  ip.BuildPairs();
  EXPECT_EQ(ip.PointPairCount(), 3);
  ip.AddVertexPair(s1->LastPoint, s3->LastPoint);
  EXPECT_FALSE(ip.PairsBuilt());
  // Anchoring the first points on open curves neither repeats nor skips a
  // pair.
  ip.AutoPairFirst = true;
  ip.BuildPairs();
  ASSERT_EQ(ip.VertexPairCount(), 1);
  EXPECT_EQ(ip.VertexPair(0).Vertex1, s1->FirstPoint);
  EXPECT_EQ(ip.VertexPair(0).Vertex2, s3->FirstPoint);
  EXPECT_EQ(ip.PointPairCount(), 3);
}

TEST(SplineInterpolator, AutoPairFirstAnchorsTheNearestSegmentStart) {
  // The octagon starts at 112.5 degrees: the square's first point (angle 0)
  // lies nearest to its segment from the sixth point (-22.5) to the seventh
  // (22.5), so the walk starts on the sixth.
  SplinePtr s1 = Ring(4, 1), s2 = std::make_unique<TSysSpline>();
  for (int i = 0; i < 8; ++i) {
    const double a = 5 * M_PI / 8 + 2 * M_PI * i / 8;
    s2->AddPoint({static_cast<float>(2 * std::cos(a)), static_cast<float>(2 * std::sin(a)), 0});
  }
  s2->SetClosed(true);
  TniSplineInterpolator ip;
  ip.SetSpline1(s1.get());
  ip.SetSpline2(s2.get());
  ip.AutoPairFirst = true;
  ip.BuildPairs();
  ASSERT_EQ(ip.PointPairCount(), 8);
  EXPECT_EQ(ip.PairVertex1(0), s1->FirstPoint);
  EXPECT_EQ(ip.PairVertex2(0), PointAt(*s2, 5));
  // A quarter of the way round on both.
  EXPECT_EQ(ip.PairVertex1(2), PointAt(*s1, 1));
  EXPECT_EQ(ip.PairVertex2(2), PointAt(*s2, 7));
  EXPECT_EQ(ip.PairVertex2(7), PointAt(*s2, 4));
}

TEST(SplineInterpolator, RefusesMissingAndMixedSplines) {
  SplinePtr open = Line(3, 2, 0), closed = Ring(4, 1), empty = std::make_unique<TSysSpline>();
  struct TCase {
    TSysSpline* S1;
    TSysSpline* S2;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {open.get(), closed.get(), "Cannot interpolate open and closed spline"},
      {closed.get(), open.get(), "Cannot interpolate open and closed spline"},
      {nullptr, open.get(), "No splines specified for interpolation"},
      {open.get(), nullptr, "No splines specified for interpolation"},
  };
  for (const TCase& c : cases) {
    TniSplineInterpolator ip;
    ip.SetSpline1(c.S1);
    ip.SetSpline2(c.S2);
    EXPECT_EQ(ErrorOf([&] { ip.Interpolate(0.5f); }), c.Error);
    EXPECT_FALSE(ip.PairsBuilt());
  }
  // A curve without points has nothing to pair, nor has a closed first
  // curve of one point: no blend.
  SplinePtr dot = Ring(1, 1), emptyRing = std::make_unique<TSysSpline>();
  emptyRing->SetClosed(true);
  for (const auto& [s1, s2] : {std::pair{open.get(), empty.get()}, std::pair{dot.get(), closed.get()},
                               std::pair{closed.get(), emptyRing.get()}}) {
    TniSplineInterpolator ip;
    ip.SetSpline1(s1);
    ip.SetSpline2(s2);
    EXPECT_EQ(ip.Interpolate(0.5f), nullptr);
  }
  // An anchor that is no control point of its curve is passed over.
  SplinePtr other = Ring(4, 2), ring8 = Ring(8, 3);
  TniSplineInterpolator ip;
  ip.SetSpline1(closed.get());
  ip.SetSpline2(ring8.get());
  ip.AddVertexPair(other->FirstPoint, ring8->FirstPoint);
  ip.BuildPairs();
  EXPECT_EQ(ip.PointPairCount(), 8);
  EXPECT_EQ(ip.PairVertex2(0), ring8->FirstPoint);
}

// ---------------------------------------------------------------------------
// Lofts

struct TChain {
  std::vector<SplinePtr> Rings;
  TObjectListOf<TniSplineInterpolator> List{/*ownsObjects=*/true};

  void Link() {
    for (size_t i = 0; i + 1 < Rings.size(); ++i) {
      auto* ip = new TniSplineInterpolator;
      ip->SetSpline1(Rings[i].get());
      ip->SetSpline2(Rings[i + 1].get());
      List.Add(ip);
    }
  }
};

std::set<const TSysVertex*> UsedVertices(const TSysModel& m) {
  std::set<const TSysVertex*> used;
  for (TSysFacet* f : m.Facets) used.insert(f->Vertex, f->Vertex + 3);
  return used;
}

// The steps of a direct loft between a 12-point ring (P) and a 4-point one:
// 'P' for a facet with two corners on the large ring, 'Q' otherwise.
std::string LoftSteps(TChain& c, TSysModel& m) {
  std::set<std::array<float, 3>> large;
  for (TSysVertex* v : c.Rings[0]->Points()) large.insert({v->X, v->Y, v->Z});
  std::string steps;
  for (TSysFacet* f : m.Facets) {
    int onLarge = 0;
    for (TSysVertex* v : f->Vertex) onLarge += large.count({v->X, v->Y, v->Z}) ? 1 : 0;
    steps += onLarge == 2 ? 'P' : 'Q';
  }
  return steps;
}

SplinePtr ClosedPolygon(const std::vector<TVector3f>& points) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(true);
  return s;
}

TEST(LoftMesh, DirectLoftBoundsRunsAndUsesEveryControlPoint) {
  struct TCase {
    std::string Name;
    std::function<SplinePtr()> Large, Small;
    std::string Steps;
  };
  // Eleven of the large polygon's points lie in a cluster next to the first
  // point of the small one, whose next point is far: the shorter diagonal
  // would walk the whole large round first, and the limit of
  // Round(12 / 4) x 3 = 9 steps makes the small side step at the tenth.
  const auto cluster = [] {
    std::vector<TVector3f> p;
    for (int i = 0; i <= 10; ++i) p.push_back({0.01f * i, 0, 0});
    p.push_back({0.05f, -1, 0});
    return ClosedPolygon(p);
  };
  const auto far = [] { return ClosedPolygon({{0.05f, 0, 0.1f}, {5, 5, 0.1f}, {0, 10, 0.1f}, {-5, 5, 0.1f}}); };
  const std::vector<TCase> cases = {
      {"concentric", [] { return Ring(12, 3); }, [] { return Ring(4, 1, 1); }, "PQPPPQPPPQPPPQPP"},
      {"run limit", cluster, far, "PPPPPPPPPQPPPQQQ"},
      // Off to one side and small, the 4-point ring is walked round before
      // the large one takes a step; the large one then walks its whole round.
      {"small ring off to one side", [] { return Ring(12, 3); }, [] { return Ring(4, 0.3f, 1, 2); },
       "QQQQPPPPPPPPPPPP"},
  };
  for (const TCase& t : cases) {
    // Either order: a longer second spline only turns the facets over.
    for (bool largeFirst : {true, false}) {
      TChain c;
      c.Rings.push_back(t.Large());
      c.Rings.push_back(t.Small());
      if (!largeFirst) std::swap(c.Rings[0], c.Rings[1]);
      c.Link();
      std::unique_ptr<TSysModel> m = BuildLoftMeshDirect(&c.List);
      EXPECT_EQ(m->Vertices.Count, 16) << t.Name;
      EXPECT_EQ(UsedVertices(*m).size(), 16u) << t.Name;
      if (!largeFirst) std::swap(c.Rings[0], c.Rings[1]);
      EXPECT_EQ(LoftSteps(c, *m), t.Steps) << t.Name << (largeFirst ? "" : ", small first");
    }
  }
}

TEST(LoftMesh, DirectLoftOfAStraightTubeIsAClosedPrism) {
  TChain c;
  for (int i = 0; i < 5; ++i) c.Rings.push_back(Ring(16, 2, 1.5f * i));
  c.Link();
  std::unique_ptr<TSysModel> m = BuildLoftMeshDirect(&c.List);
  EXPECT_EQ(m->Vertices.Count, 80);
  ASSERT_EQ(m->Facets.Count, 128);
  ASSERT_TRUE(CapBoundaryLoops(m.get()));
  meshopsfix::ExpectAdmeshClosed(*m);
  EXPECT_TRUE(meshopsfix::ClosedAndWoundAlike(*m));
  const double prism = 0.5 * 16 * 4 * std::sin(2 * M_PI / 16) * 6;
  EXPECT_NEAR(featurefix::NumpyVolume(*m), prism, prism * 0.001);
}

// A longer second ring turns the stitch's facets over, so that rings of
// changing counts still give one consistently wound tube.
TEST(LoftMesh, DirectLoftWindingAgreesAcrossRingCounts) {
  TChain c;
  for (int n : {8, 16, 8, 12}) c.Rings.push_back(Ring(n, 2, float(c.Rings.size())));
  c.Link();
  std::unique_ptr<TSysModel> m = BuildLoftMeshDirect(&c.List);
  EXPECT_EQ(m->Facets.Count, (8 + 16) * 2 + 8 + 12);
  ASSERT_TRUE(CapBoundaryLoops(m.get()));
  meshopsfix::ExpectAdmeshClosed(*m);
  EXPECT_TRUE(meshopsfix::ClosedAndWoundAlike(*m));
}

TEST(LoftMesh, ResampledLoftRows) {
  for (const auto& [step, rowsPerInterpolator] : {std::pair{1e6f, 1}, std::pair{0.5f, 5}}) {
    TChain c;
    for (int i = 0; i < 3; ++i) c.Rings.push_back(Ring(8, 1, 2.0f * i));
    c.Link();
    std::unique_ptr<TSysModel> m = BuildLoftMeshResampled(&c.List, step);
    EXPECT_EQ(m->Vertices.Count, 8 * (1 + 2 * rowsPerInterpolator)) << step;
    EXPECT_EQ(m->Facets.Count, 2 * 8 * 2 * rowsPerInterpolator) << step;
    if (rowsPerInterpolator == 1) {
      // Only the control polygons: every vertex sits on a control point.
      std::set<std::array<float, 3>> points;
      for (const SplinePtr& r : c.Rings)
        for (TSysVertex* v : r->Points()) points.insert({v->X, v->Y, v->Z});
      for (TSysVertex* v : m->Vertices) EXPECT_EQ(points.count({v->X, v->Y, v->Z}), 1u);
    }
    // The two ends are the only open rims.
    m->BuildVertexFacetLinks(true);
    m->FindBoundaries();
    EXPECT_EQ(m->Boundaries.Count, 2) << step;
  }
}

TEST(LoftMesh, ResampledLoftCollapsesInsertedPairsOntoControlPoints) {
  // A square to an octagon: the pairs between the square's corners take the
  // corner before them, so the rings stay the two control polygons.
  TChain c;
  c.Rings.push_back(Ring(4, 1));
  c.Rings.push_back(Ring(8, 1, 1));
  c.Link();
  std::unique_ptr<TSysModel> m = BuildLoftMeshResampled(&c.List, 1e6f);
  EXPECT_EQ(m->Vertices.Count, 12);
  EXPECT_EQ(m->Facets.Count, 16);
  int degenerate = 0;
  for (TSysFacet* f : m->Facets)
    if (f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[0] == f->Vertex[2]) ++degenerate;
  EXPECT_EQ(degenerate, 4);
}

TEST(LoftMesh, BadListsMakeNoModel) {
  SplinePtr a = Ring(8, 1), b = Ring(8, 1, 1), d = Ring(8, 1, 2), open = Line(8, 2, 0),
            empty = std::make_unique<TSysSpline>();
  empty->SetClosed(true);
  const auto pair = [](TSysSpline* s1, TSysSpline* s2) {
    auto* ip = new TniSplineInterpolator;
    ip->SetSpline1(s1);
    ip->SetSpline2(s2);
    return ip;
  };
  struct TCase {
    std::string Name;
    std::function<void(TObjectListOf<TObject>&)> Fill;
    std::string Direct, Resampled;
  };
  const std::string invalid = "Invalid spline interpolation list";
  const std::vector<TCase> cases = {
      {"not chained",
       [&](auto& l) {
         l.Add(pair(a.get(), b.get()));
         l.Add(pair(a.get(), d.get()));
       },
       invalid, invalid},
      {"another class", [&](auto& l) { l.Add(new TObject); }, invalid, invalid},
      {"missing spline", [&](auto& l) { l.Add(pair(a.get(), nullptr)); }, "No splines specified for interpolation",
       "No splines specified for interpolation"},
      {"open and closed", [&](auto& l) { l.Add(pair(a.get(), open.get())); }, invalid,
       "Cannot interpolate open and closed spline"},
      {"no points", [&](auto& l) { l.Add(pair(a.get(), empty.get())); }, invalid, invalid},
  };
  for (const TCase& c : cases) {
    TObjectListOf<TObject> list(/*ownsObjects=*/true);
    c.Fill(list);
    EXPECT_EQ(ErrorOf([&] { BuildLoftMeshDirect(&list); }), c.Direct) << c.Name;
    EXPECT_EQ(ErrorOf([&] { BuildLoftMeshResampled(&list, 1e6f); }), c.Resampled) << c.Name;
  }
  EXPECT_EQ(ErrorOf([] { BuildLoftMeshDirect(nullptr); }), invalid);
  EXPECT_EQ(ErrorOf([] { BuildLoftMeshResampled(nullptr, 1); }), invalid);
  TObjectListOf<TObject> list(/*ownsObjects=*/true);
  list.Add(pair(a.get(), b.get()));
  EXPECT_EQ(ErrorOf([&] { BuildLoftMeshResampled(&list, 0); }), "The loft step must be positive");
  // Nothing of a loft stays on the control points.
  std::unique_ptr<TSysModel> m = BuildLoftMeshDirect(&list);
  for (TSysVertex* v : a->Points()) {
    EXPECT_EQ(v->Tag, 0);
    EXPECT_EQ(v->LinkTarget, nullptr);
  }
  EXPECT_EQ(m->Facets.Count, 16);
}

}  // namespace
