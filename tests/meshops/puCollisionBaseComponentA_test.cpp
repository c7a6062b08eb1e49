// The facet-collision base: the exact triangle-triangle test and its
// orientation, the neighbour rules of the search, clustering into small
// collisions, chaining, and the per-facet record lists freed once.

#include "meshops/puCollisionBaseComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TSysFacet* Tri(TSysModel& m, const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  return m.AddFacet(m.AddVertex(a), m.AddVertex(b), m.AddVertex(c));
}

bool NearD(const TVector3d& a, const TVector3d& b, double tol = 1e-6) { return VectorDistance3d(a, b) < tol; }

// A in z = 0, B in x = 2: A's side 0-1 pierces B at (2, 0, 0), B's side 0-1
// pierces A at (2, 1, 0); nA x nB = +Y.
struct TChainLink {
  TSysModel m;
  TSysFacet* a = Tri(m, {0, 0, 0}, {4, 0, 0}, {2, 4, 0});
  TSysFacet* b = Tri(m, {2, 1, -1}, {2, 1, 1}, {2, -3, 0});
};

TEST(FacetIntersectCompute, ChainLinkGivesTheSegmentBetweenThePiercings) {
  TChainLink c;
  for (bool swapped : {false, true}) {
    TpuFacetIntersect r;
    r.FacetA = swapped ? c.b : c.a;
    r.FacetB = swapped ? c.a : c.b;
    ASSERT_TRUE(r.MayIntersect());
    ASSERT_TRUE(r.Compute());
    // Oriented along nA x nB, which turns with the order of the facets.
    const TVector3d first{2, 0, 0}, second{2, 1, 0};
    EXPECT_TRUE(NearD(r.StartPoint, swapped ? second : first)) << swapped;
    EXPECT_TRUE(NearD(r.EndPoint, swapped ? first : second)) << swapped;
    // Side 0-1 of the first facet and side 0-1 of the second.
    EXPECT_EQ(r.StartEdge, 0) << swapped;
    EXPECT_EQ(r.EndEdge, 3) << swapped;
  }
}

TEST(FacetIntersectCompute, Cases) {
  struct Case {
    std::array<TVector3f, 3> a, b;
    bool may, found;
    const char* what;
  } cases[] = {
      {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}}, false, false, "B wholly above A"},
      {{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}, {{{5, 5, -1}, {6, 5, 1}, {5, 6, 1}}}, true, false, "planes cross beside"},
      {{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}, {{{1, 1, -1}, {2, 1, 1}, {1, 2, 1}}}, true, true, "B pierces A"},
      {{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}},
       {{{1, 1, -1e-7f}, {3, 1, 1e-7f}, {1, 3, 1e-7f}}},
       true,
       false,
       "nearly coplanar, more than one side in the plane"},
      // Facets meeting at one corner: a side out of it crosses the other
      // plane only at that corner, so a segment needs the far side.
      {{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}},
       {{{0, 0, 0}, {1, 1, 1}, {2, 0, 1}}},
       true,
       false,
       "one corner in common, B above A"},
      {{{{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}},
       {{{0, 0, 0}, {3, 1, -4e-7f}, {1, 3, 4e-7f}}},
       true,
       true,
       "one corner in common, B's far side in A's plane"},
  };
  for (const Case& k : cases) {
    TSysModel m;
    TpuFacetIntersect r;
    r.FacetA = Tri(m, k.a[0], k.a[1], k.a[2]);
    r.FacetB = Tri(m, k.b[0], k.b[1], k.b[2]);
    EXPECT_EQ(r.MayIntersect(), k.may) << k.what;
    EXPECT_EQ(r.Compute(), k.found) << k.what;
  }
}

TEST(FacetIntersectCompute, OrientationNeverAgainstNormalsCross) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int found = 0;
  for (int i = 0; i < 2000; ++i) {
    TSysModel m;
    TpuFacetIntersect r;
    r.FacetA = Tri(m, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)});
    r.FacetB = Tri(m, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)});
    if (!r.Compute()) continue;
    ++found;
    const TVector3d n = VectorCross3d(Vector3fTo3d(r.FacetA->Normal), Vector3fTo3d(r.FacetB->Normal));
    EXPECT_GE(VectorDot3d(n, VectorSub3d(r.EndPoint, r.StartPoint)), 0) << i;
    EXPECT_GE(r.StartEdge, 0);
    EXPECT_LE(r.EndEdge, 5);
  }
  EXPECT_GT(found, 100);
}

// The search with neighbours ignored: facets sharing a side, and facets
// touching at a shared corner with a segment under 1e-5, are not reported;
// a probe among its own candidates is not reported either.
TEST(FindFacetIntersections, NeighbourRules) {
  struct Case {
    const char* what;
    int shape;
    bool ignore;
    int32_t want;
  } cases[] = {
      {"shared corner, short segment, neighbours ignored", 0, true, 0},
      {"shared corner, short segment, neighbours kept", 0, false, 1},
      {"chain link, no shared corner", 1, true, 1},
      {"fan of facets sharing sides", 2, true, 0},
  };
  for (const Case& k : cases) {
    TSysModel m;
    TSysFacet* probe = nullptr;
    if (k.shape == 0) {
      // B's far side crosses A just inside A's side 1-2; A's side 1-2 meets
      // B's plane just outside B, within the crossing tolerance.
      TSysVertex* v0 = m.AddVertex({0, 0, 0});
      m.AddFacet(v0, m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
      const float c = 0.49999997f;
      probe = m.AddFacet(v0, m.AddVertex({c, c, 1}), m.AddVertex({c, c, -1}));
    } else if (k.shape == 1) {
      Tri(m, {0, 0, 0}, {4, 0, 0}, {2, 4, 0});
      probe = Tri(m, {2, 1, -1}, {2, 1, 1}, {2, -3, 0});
    } else {
      meshfix::MakeFan(m, 6, true);
      probe = meshfix::FacetAt(m, 2);
    }
    m.BuildVertexFacetLinks(true);
    TpuCollisionBaseComponentA c;
    c.IModel = &m;
    c.FindFacetIntersections(probe, k.ignore);
    EXPECT_EQ(c.GetIntersections().Count(), k.want) << k.what;
    if (k.shape == 0 && c.GetIntersections().Count() == 1) {
      const TpuFacetIntersect* r = c.GetIntersections().GetItem(0);
      EXPECT_LT(r->GetLength(), 1e-5f);
      EXPECT_TRUE(r->SharesVertex());
      EXPECT_FALSE(r->SharesEdge());
    }
  }
}

// Two long thin facets of a spike's fan that touch only at their shared tip,
// their other corners on one side of each other's plane (from a scan-like
// mesh). The plane through a far corner, rounded, passes the tip at 1.7e-7,
// so the sides out of the tip seem to cross it some 1e-5 beyond the tip.
TEST(FindFacetIntersections, LongThinFacetsTouchingAtTheirTipAreNotReported) {
  TSysModel m;
  TSysVertex* tip = m.AddVertex({0.0677154586f, 25.0918388f, -11.3385878f});
  m.AddFacet(m.AddVertex({0.319124401f, 52.365963f, 9.47775841f}), tip,
             m.AddVertex({7.08149746e-05f, 52.2849083f, 9.66803837f}));
  TSysFacet* probe = m.AddFacet(m.AddVertex({-0.00516025582f, 52.4942932f, 9.31016445f}),
                                m.AddVertex({-0.335354418f, 52.4289246f, 9.51878452f}), tip);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  m.BuildVertexFacetLinks(true);
  TpuCollisionBaseComponentA c;
  c.IModel = &m;
  c.FindFacetIntersections(probe, /*IgnoreNeighbours=*/true);
  EXPECT_EQ(c.GetIntersections().Count(), 0);
  // Kept as neighbours, what they share is the tip alone.
  c.ClearIntersections();
  c.FindFacetIntersections(probe, /*IgnoreNeighbours=*/false);
  for (int32_t i = 0; i < c.GetIntersections().Count(); ++i)
    EXPECT_LT(c.GetIntersections().GetItem(i)->GetLength(), 1e-5f);
}

TEST(FindFacetIntersections, EmptyModelAndCollisionSpeed) {
  TSysModel empty, probes;
  TSysFacet* p = Tri(probes, {1, 1, -1}, {2, 1, 1}, {1, 2, 1});
  TpuCollisionBaseComponentA c;
  c.IModel = &empty;
  EXPECT_FALSE(c.FindFacetIntersections(p, true));
  // Two stacked plates both crossed by the probe: one record when the
  // search stops at the first.
  TSysModel plates;
  Tri(plates, {0, 0, 0}, {4, 0, 0}, {0, 4, 0});
  Tri(plates, {0, 0, 0.5f}, {4, 0, 0.5f}, {0, 4, 0.5f});
  plates.BuildVertexFacetLinks(true);
  c.IModel = &plates;
  for (bool speed : {false, true}) {
    c.ClearIntersections();
    c.CollisionSpeed = speed;
    EXPECT_TRUE(c.FindFacetIntersections(p, true));
    EXPECT_EQ(c.GetIntersections().Count(), speed ? 1 : 2);
  }
}

TpuFacetIntersect* Segment(TSysFacet* a, const TVector3d& s, const TVector3d& e) {
  auto* r = new TpuFacetIntersect;
  r->FacetA = r->FacetB = a;
  r->StartPoint = s;
  r->EndPoint = e;
  return r;
}

TEST(SmallCollisions, ClustersApartAreNumberedApart) {
  TSysModel m;
  TSysFacet* f = Tri(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  TpuCollisionBaseComponentA c;
  // Two chains of short segments 1e5 apart (a dense grid of unit cells over
  // them would not fit in memory), and a lone segment 1.5 from the first.
  auto& list = c.GetIntersections();
  for (int i = 0; i < 5; ++i) list.Add(Segment(f, {0.3 * i, 0, 0}, {0.3 * (i + 1), 0, 0}));
  for (int i = 0; i < 3; ++i) list.Add(Segment(f, {1e5 + 0.4 * i, 1e5, 1e5}, {1e5 + 0.4 * (i + 1), 1e5, 1e5}));
  list.Add(Segment(f, {3.0, 0, 0}, {3.2, 0, 0}));
  c.BuildSmallCollisionItems();
  std::vector<int32_t> got;
  for (int i = 0; i < list.Count(); ++i) got.push_back(list.GetItem(i)->Cluster);
  EXPECT_EQ(got, (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 3}));
  ASSERT_NE(c.GetSmallCollisionItems(), nullptr);
  ASSERT_EQ(c.GetSmallCollisionItems()->Count(), 3);
  const TpuSmallCollisionItem* first = c.GetSmallCollisionItems()->GetItem(0);
  // Mean of the start points; facet A's normal (+Z) times the summed length.
  EXPECT_NEAR(first->MeanPoint.X, 0.6f, 1e-5f);
  EXPECT_NEAR(first->Direction.Z, 1.5f, 1e-5f);
  // Rebuilt from scratch.
  c.BuildSmallCollisionItems();
  EXPECT_EQ(c.GetSmallCollisionItems()->Count(), 3);
  c.ClearSmallCollisionItems();
  EXPECT_EQ(c.GetSmallCollisionItems(), nullptr);
}

TEST(SmallCollisions, LargeClusterFloodsWithoutRecursion) {
  TSysModel m;
  TSysFacet* f = Tri(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  TpuCollisionBaseComponentA c;
  const int n = 200000;
  for (int i = 0; i < n; ++i) c.GetIntersections().Add(Segment(f, {0.2 * i, 0, 0}, {0.2 * (i + 1), 0, 0}));
  c.BuildSmallCollisionItems();
  ASSERT_EQ(c.GetSmallCollisionItems()->Count(), 1);
  EXPECT_EQ(c.GetIntersections().GetItem(n - 1)->Cluster, 1);
}

TEST(SortIntoChains, ClosedLoopInRandomOrderComesBackInLoopOrder) {
  TSysModel m;
  TSysFacet* f = Tri(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const int n = 24;
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin() + 1, order.end(), std::mt19937(5));
  auto at = [&](int i) {
    const double t = 2 * M_PI * (i % n) / n;
    return TVector3d{5 * std::cos(t), 5 * std::sin(t), 0};
  };
  TpuCollisionBaseComponentA c;
  for (int i : order) {
    TpuFacetIntersect* r = Segment(f, at(i), at(i + 1));
    r->Cluster = i;
    c.GetIntersections().Add(r);
  }
  c.SortIntersectionsIntoChains();
  for (int i = 0; i < n; ++i) EXPECT_EQ(c.GetIntersections().GetItem(i)->Cluster, i);
}

TEST(FacetIntersectLists, RecordsInBothFacetsListsAreFreedOnce) {
  TChainLink c;
  auto* r = new TpuFacetIntersect;
  r->FacetA = c.a;
  r->FacetB = c.b;
  for (TSysFacet* f : {c.a, c.b}) {
    auto* list = new TpuFacetIntersectList(false);
    list->Add(r);
    f->SetTraceData(list);
  }
  FreeFacetIntersectLists(c.m);
  EXPECT_EQ(c.a->GetTraceData(), nullptr);
  EXPECT_EQ(c.b->GetTraceData(), nullptr);
}

}  // namespace
