// Crease chains on a cube, a sphere and a ring crease; rolling-ball
// contacts at a right-angled fold and along a capped cylinder's rim.

#include "geometry/CreaseChainUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/CreaseFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

std::vector<TSysVertex*> ChainVertices(const TSysEdgeVertexPtrList& chain) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* x : chain) v.push_back(x);
  return v;
}

// The owner of point lists the routines fill.
struct TPoints {
  TList List;
  ~TPoints() {
    for (void* p : List) delete static_cast<TVector3fClass*>(p);
  }
  void Add(const TVector3f& p) {
    auto* c = new TVector3fClass();
    c->X = p.X;
    c->Y = p.Y;
    c->Z = p.Z;
    List.Add(c);
  }
  TVector3f At(int i) const {
    auto* c = static_cast<TVector3fClass*>(List.Get(i));
    return {c->X, c->Y, c->Z};
  }
};

// Two half-planes folded at a right angle along the x axis: z = 0 for y >= 0
// and y = 0 for z >= 0, facing away from the quadrant between them. The rows
// are sheared so that the section at x = 0 crosses sides, not vertices.
// FlipOuter turns the first half-plane's facets away from the crease row the
// other way, as a scan with inconsistent orientation has them.
std::vector<TSysVertex*> MakeRightAngleFold(TSysModel& m, float step, int n, bool flipOuter = false) {
  std::vector<std::vector<TSysVertex*>> a(n + 1), b(n + 1);
  std::vector<TSysVertex*> crease;
  for (int i = -n; i <= n; ++i) crease.push_back(m.AddVertex({i * step, 0, 0}));
  for (int j = 0; j <= n; ++j)
    for (int i = -n; i <= n; ++i) {
      const float x = i * step + 0.13f * j;
      a[j].push_back(j == 0 ? crease[i + n] : m.AddVertex({x, j * step, 0}));
      b[j].push_back(j == 0 ? crease[i + n] : m.AddVertex({x, 0, j * step}));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < 2 * n; ++i) {
      // Facing -z on the first half-plane and -y on the second.
      if (flipOuter && j > 0) {
        m.AddFacet(a[j][i], a[j][i + 1], a[j + 1][i + 1]);
        m.AddFacet(a[j][i], a[j + 1][i + 1], a[j + 1][i]);
      } else {
        m.AddFacet(a[j][i], a[j + 1][i + 1], a[j][i + 1]);
        m.AddFacet(a[j][i], a[j + 1][i], a[j + 1][i + 1]);
      }
      m.AddFacet(b[j][i], b[j][i + 1], b[j + 1][i + 1]);
      m.AddFacet(b[j][i], b[j + 1][i + 1], b[j + 1][i]);
    }
  return crease;
}

}  // namespace

TEST(TraceCreaseChain, FollowsACubeEdgeLoopBackToItsStart) {
  TSysModel m;
  creasefix::TLatticeCube cube(m, 4);
  TSysEdgeVertexPtrList chain;
  TraceCreaseChain(m, {0.1f, -0.1f, 0.05f}, {0, 0, 0}, chain, 15);
  std::vector<TSysVertex*> v = ChainVertices(chain);
  ASSERT_GE(v.size(), 13u);
  EXPECT_TRUE(chain.Circular);
  EXPECT_EQ(v.front(), cube.At(0, 0, 0));
  EXPECT_EQ(v.back(), v.front());
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    EXPECT_GE(cube.Boundaries(v[i]), 2);
    EXPECT_NEAR(VertexDistance(v[i], v[i + 1]), 1.0f, 1e-6f);
  }
  EXPECT_FALSE(m.LinksBuilt);

  // A pick ray through a side near a cube edge starts there as well.
  TraceCreaseChain(m, {2, 0.2f, 10}, {2, 0.2f, -10}, chain, 15);
  v = ChainVertices(chain);
  ASSERT_GE(v.size(), 13u);
  EXPECT_EQ(v.back(), v.front());
}

// A crease walk of more than 10000 vertices gives up with an empty chain.
TEST(TraceCreaseChain, WalksOfMoreThanTenThousandVerticesAreDropped) {
  for (int n : {10000, 10001}) {
    SCOPED_TRACE(n);
    TSysModel m;
    std::vector<TSysVertex*> e = creasefix::MakeRingCrease(m, n, [](int) { return 5.0; });
    TSysEdgeVertexPtrList chain;
    TraceCreaseChain(m, e[0]->Position(), {0, 0, 0}, chain, 15);
    EXPECT_EQ(chain.Count, n == 10000 ? 10001 : 0);
  }
}

TEST(TraceCreaseChain, StaysEmptyWithoutACreaseOrAPick) {
  TSysModel sphere;
  creasefix::MakeUvSphere(sphere, 5);
  TSysEdgeVertexPtrList chain;
  chain.Add(sphere.Vertices.First);
  TraceCreaseChain(sphere, {5, 0, 0}, {0, 0, 0}, chain, 15);
  EXPECT_EQ(chain.Count, 0);

  TSysModel m;
  creasefix::TLatticeCube cube(m, 2);
  TraceCreaseChain(m, {50, 50, 50}, {0, 0, 0}, chain, 15);
  EXPECT_EQ(chain.Count, 0);
  TraceCreaseChain(m, {10, 10, 10}, {10, 10, 20}, chain, 15);
  EXPECT_EQ(chain.Count, 0);
}

// A ring crease whose edges grow sharper round the ring: the bridge from
// one picked vertex to the next takes the sharper way, forward.
TEST(MapPointsToVertexChain, BridgesGapsOfUpToFourSharpEdges) {
  const int n = 12;
  auto make = [&](TSysModel& m) { return creasefix::MakeRingCrease(m, n, [](int j) { return 5 + 0.3 * j; }); };
  struct TCase {
    std::vector<int> Picks;
    bool Result;
    int Count;
  } cases[] = {{{1, 5, 9}, true, 12}, {{1, 4, 7, 10}, true, 12}, {{1, 6, 11}, false, 0}};
  for (const TCase& k : cases) {
    TSysModel m;
    std::vector<TSysVertex*> e = make(m);
    TPoints points;
    for (int i : k.Picks) points.Add(e[i]->Position());
    TSysEdgeVertexPtrList chain;
    EXPECT_EQ(MapPointsToVertexChain(m, points.List, chain), k.Result);
    EXPECT_EQ(chain.Count, k.Count);
    EXPECT_FALSE(chain.Circular);
    if (k.Result) {
      std::vector<TSysVertex*> v = ChainVertices(chain);
      for (int i = 0; i < n; ++i) EXPECT_EQ(v[i], e[(i + 1) % n]) << i;
    }
  }
}

TEST(MapPointsToVertexChain, PointsOffTheVerticesGiveAnEmptyChain) {
  TSysModel m;
  creasefix::TLatticeCube cube(m, 2);
  TPoints points;
  for (TVector3f p : {TVector3f{0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}}) points.Add(p);
  TSysEdgeVertexPtrList chain;
  chain.SetCircular(/*Value=*/true);
  EXPECT_TRUE(MapPointsToVertexChain(m, points.List, chain));
  EXPECT_EQ(chain.Count, 0);
  EXPECT_TRUE(chain.Circular);
  TPoints two;
  two.Add({0, 0, 0});
  two.Add({1, 0, 0});
  EXPECT_FALSE(MapPointsToVertexChain(m, two.List, chain));
}

// At a right-angled fold the ball of radius r touches both faces r from
// the crease (tan 45 = 1), whatever the facet size.
TEST(RollingBallContacts, RightAngleFoldPutsBothContactsOneRadiusAway) {
  for (float step : {0.4f, 0.7f, 1.5f}) {
    for (float radius : {1.0f, 2.0f}) {
      SCOPED_TRACE(step * 10 + radius);
      TSysModel m;
      const int n = static_cast<int>(std::ceil(4 * radius / step)) + 2;
      std::vector<TSysVertex*> crease = MakeRightAngleFold(m, step, n);
      m.BuildVertexFacetLinks(/*UsePool=*/true);
      TSysVertex* v = crease[n];
      TVector3f side1, side2;
      ASSERT_TRUE(RollingBallContacts(v, side2, side1, radius, {1, 0, 0}));
      for (const TVector3f& s : {side1, side2}) {
        EXPECT_NEAR(VectorDistance3f(s, v->Position()), radius, 1e-4f);
        EXPECT_NEAR(s.X, 0.0f, 1e-5f);
      }
      // One contact on each face.
      EXPECT_NEAR(std::fabs(side1.Y - side2.Y), radius, 1e-4f);
      EXPECT_NEAR(std::fabs(side1.Z - side2.Z), radius, 1e-4f);
    }
  }
}

// The walk out along a face crosses into facets turned the other way; it
// must go on across them, not bounce on the side it came over.
TEST(RollingBallContacts, FacetsTurnedTheOtherWayAreWalkedAcross) {
  TSysModel m;
  const float step = 0.4f, radius = 2.0f;
  const int n = static_cast<int>(std::ceil(4 * radius / step)) + 2;
  std::vector<TSysVertex*> crease = MakeRightAngleFold(m, step, n, /*flipOuter=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* v = crease[n];
  TVector3f side1, side2;
  ASSERT_TRUE(RollingBallContacts(v, side2, side1, radius, {1, 0, 0}));
  for (const TVector3f& s : {side1, side2}) EXPECT_NEAR(VectorDistance3f(s, v->Position()), radius, 1e-4f);
  EXPECT_NEAR(std::fabs(side1.Y - side2.Y), radius, 1e-4f);
}

TEST(RollingBallContacts, FailsWithoutAFaceOnEitherSide) {
  TSysModel m;
  std::vector<TSysVertex*> crease = MakeRightAngleFold(m, 0.5f, 4);
  TSysVertex* lone = m.AddVertex({9, 9, 9});
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TVector3f a, b;
  EXPECT_FALSE(RollingBallContacts(lone, a, b, 1, {1, 0, 0}));
  EXPECT_FALSE(RollingBallContacts(nullptr, a, b, 1, {1, 0, 0}));
  // A fold closed to a few degrees would put the contacts far out.
  TSysModel narrow;
  TSysVertex* c0 = narrow.AddVertex({-1, 0, 0});
  TSysVertex* c1 = narrow.AddVertex({0, 0, 0});
  TSysVertex* c2 = narrow.AddVertex({1, 0, 0});
  TSysVertex* u = narrow.AddVertex({0, 3, 0.1f});
  TSysVertex* w = narrow.AddVertex({0, 3, -0.1f});
  narrow.AddFacet(c0, u, c1);
  narrow.AddFacet(c1, u, c2);
  narrow.AddFacet(c1, w, c0);
  narrow.AddFacet(c2, w, c1);
  narrow.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_FALSE(RollingBallContacts(c1, a, b, 1, {1, 0, 0}));
}

TEST(SampleRoundingContacts, SamplesTheFirstVertexThenEveryMaxStep) {
  TSysModel m;
  creasefix::TCappedCylinder cyl = creasefix::MakeCappedCylinder(m, 10, 4, 0.4f, 64);
  TSysEdgeVertexPtrList chain;
  for (TSysVertex* v : cyl.Rim) chain.Add(v);
  TPoints edge, side2, side1;
  EXPECT_TRUE(SampleRoundingContacts(m, chain, edge.List, 1, 3, side2.List, side1.List, 5));
  EXPECT_FALSE(chain.Circular);
  ASSERT_GT(edge.List.Count(), 10);
  ASSERT_EQ(side1.List.Count(), edge.List.Count());
  ASSERT_EQ(side2.List.Count(), edge.List.Count());
  EXPECT_EQ(VectorDistance3f(edge.At(0), cyl.Rim[0]->Position()), 0.0f);
  for (int i = 0; i < edge.List.Count(); ++i) {
    EXPECT_NEAR(VectorDistance3f(edge.At(i), side1.At(i)), 1.0f, 0.05f) << i;
    EXPECT_NEAR(VectorDistance3f(edge.At(i), side2.At(i)), 1.0f, 0.05f) << i;
    // One contact on the cap, one down the side.
    const float capZ = std::max(side1.At(i).Z, side2.At(i).Z), sideZ = std::min(side1.At(i).Z, side2.At(i).Z);
    EXPECT_NEAR(capZ, 4.0f, 1e-4f);
    EXPECT_NEAR(sideZ, 3.0f, 0.05f);
  }

  TSysEdgeVertexPtrList two;
  two.Add(cyl.Rim[0]);
  two.Add(cyl.Rim[1]);
  EXPECT_FALSE(SampleRoundingContacts(m, two, edge.List, 1, 3, side2.List, side1.List, 5));
}
