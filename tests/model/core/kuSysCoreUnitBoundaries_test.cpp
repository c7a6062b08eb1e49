// Boundary vertices and loops from the vertex-facet links, and the step
// from one boundary edge to the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

std::vector<TSysVertex*> LoopVertices(const TSysEdgeVertexPtrList* loop) {
  std::vector<TSysVertex*> out;
  for (TSysVertex* v : *loop) out.push_back(v);
  return out;
}

std::vector<std::vector<TSysVertex*>> Loops(const TSysModel& m) {
  std::vector<std::vector<TSysVertex*>> out;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) {
    EXPECT_TRUE(l->Circular);
    out.push_back(LoopVertices(l));
  }
  return out;
}

// Two triangles in z = 0, counter-clockwise from +z, that share only the
// vertex C, returned first: (C, A1, A2) on the left, (C, B1, B2) on the right.
std::vector<TSysVertex*> MakeBowTie(TSysModel& m) {
  TSysVertex* c = m.AddVertex({0, 0, 0});
  TSysVertex* a1 = m.AddVertex({-1, 1, 0});
  TSysVertex* a2 = m.AddVertex({-1, -1, 0});
  TSysVertex* b1 = m.AddVertex({1, -1, 0});
  TSysVertex* b2 = m.AddVertex({1, 1, 0});
  m.AddFacet(c, a1, a2);
  m.AddFacet(c, b1, b2);
  return {c, a1, a2, b1, b2};
}

// A unit triangle, or a unit square of two triangles, in z = 0,
// counter-clockwise from +z; the vertices in rim order.
std::vector<TSysVertex*> MakePolygon(TSysModel& m, bool square) {
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0})};
  if (square) v.push_back(m.AddVertex({1, 1, 0}));
  v.push_back(m.AddVertex({0, 1, 0}));
  m.AddFacet(v[0], v[1], v.back());
  if (square) m.AddFacet(v[1], v[2], v[3]);
  return v;
}

TEST(BoundaryLoops, AClosedMeshOrAModelWithoutLinksHasNoneToTrace) {
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 1);
  sphere.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysModel unlinked;
  MakePolygon(unlinked, /*square=*/false);
  for (TSysModel* m : {&sphere, &unlinked}) {
    EXPECT_EQ(m->MarkBoundaryVertices(0x40), 0);
    m->FindBoundaries();
    EXPECT_EQ(m->Boundaries.Count, 0);
  }
}

TEST(BoundaryLoops, ATriangleOrASquareGivesOneLoopInCornerOrder) {
  for (bool square : {false, true}) {
    TSysModel m;
    std::vector<TSysVertex*> v = MakePolygon(m, square);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    v[0]->Flags = 0x1 | 0x100;  // bit 0 stays, bits above the low byte go
    EXPECT_EQ(m.MarkBoundaryVertices(0x40), static_cast<int32_t>(v.size()));
    // The scratch bit 0x80 that the marking borrows stays on no vertex.
    for (size_t k = 0; k < v.size(); ++k) EXPECT_EQ(v[k]->Flags, k == 0 ? 0x43u : 0x42u) << "vertex " << k;
    m.FindBoundaries();
    ASSERT_EQ(m.Boundaries.Count, 1);
    EXPECT_EQ(Loops(m)[0], v);
    for (TSysVertex* w : v) EXPECT_EQ(w->VertexColor, 0xFFFFFFu);
  }
}

TEST(BoundaryLoops, AnOpenFanRimIsOneLoopAndItsHubIsOnIt) {
  TSysModel m;
  meshfix::MakeFan(m, 6, /*closed=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  ASSERT_EQ(m.Boundaries.Count, 1);
  EXPECT_EQ(m.Boundaries.First->Count, 8);
  // Round a closed fan only the rim is boundary.
  TSysModel closed;
  meshfix::MakeFan(closed, 6, /*closed=*/true);
  closed.BuildVertexFacetLinks(/*UsePool=*/true);
  closed.FindBoundaries();
  EXPECT_EQ(closed.Boundaries.Count, 1);
  EXPECT_EQ(closed.Boundaries.First->Count, 6);
}

TEST(BoundaryLoops, TwoTrianglesMeetingAtAVertexGiveOneLoopEach) {
  TSysModel m;
  std::vector<TSysVertex*> v = MakeBowTie(m);  // c, a1, a2, b1, b2
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  EXPECT_EQ(Loops(m), (std::vector<std::vector<TSysVertex*>>{{v[1], v[2], v[0]}, {v[3], v[4], v[0]}}));
}

TEST(BoundaryLoops, TwoHolesTouchingAtAVertexAreTracedApart) {
  // A 4 x 4 grid of cells in z = 0 without the cells (1, 1) and (2, 2): two
  // square holes that share the grid point (2, 2).
  TSysModel m;
  TSysVertex* p[5][5];
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) p[y][x] = m.AddVertex({float(x), float(y), 0});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      if ((x == 1 && y == 1) || (x == 2 && y == 2)) continue;
      m.AddFacet(p[y][x], p[y][x + 1], p[y + 1][x + 1]);
      m.AddFacet(p[y][x], p[y + 1][x + 1], p[y + 1][x]);
    }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_EQ(m.MarkBoundaryVertices(0x40), 16 + 7);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 0x80u, 0u) << "scratch left at " << v->X << ' ' << v->Y;
  m.FindBoundaries();
  std::vector<std::vector<TSysVertex*>> loops = Loops(m);
  ASSERT_EQ(loops.size(), 3u);
  std::vector<size_t> sizes;
  for (auto& l : loops) sizes.push_back(l.size());
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{4, 4, 16}));
  for (auto& l : loops) {
    if (l.size() != 4) continue;
    // Each hole is one square cell with the shared point on it.
    EXPECT_NE(std::find(l.begin(), l.end(), p[2][2]), l.end());
    float minX = 9, maxX = -9;
    for (TSysVertex* v : l) minX = std::min(minX, v->X), maxX = std::max(maxX, v->X);
    EXPECT_EQ(maxX - minX, 1.0f);
  }
}

TEST(BoundaryLoops, MarkedNeighboursMetTwiceCancelOut) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 3, /*closed=*/false);  // hub, r0..r3
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* w : v) w->Flags = 0x6;
  TSysVertexPtrList list;
  m.GetMarkedNeighbours(0x6, v[0], list);
  // r1 and r2 lie in two facets each; r0 and r3 in one.
  std::vector<TSysVertex*> got(list.begin(), list.end());
  EXPECT_EQ(got, (std::vector<TSysVertex*>{v[1], v[4]}));
  v[4]->Flags = 0x2;
  list.Clear();
  m.GetMarkedNeighbours(0x6, v[0], list);
  EXPECT_EQ(list.Count, 1);
}

TEST(BoundaryLoops, AHubOfManyFacetsListsItsNeighboursAsTogglingOneByOneDoes) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 40, /*closed=*/false);  // hub, r0..r40
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (size_t i = 0; i < v.size(); ++i) v[i]->Flags = i % 7 == 3 ? 0x2 : 0x6;
  TSysVertex* outsider = m.AddVertex({5, 5, 5});
  for (bool prefilled : {false, true}) {
    TSysVertexPtrList expected, list;
    if (prefilled)
      for (TSysVertex* w : {v[5], outsider, v[0]}) expected.Add(w), list.Add(w);
    for (TSysFacet* f : FacetsOf(v[0]))
      for (TSysVertex* q : f->Vertex) {
        if (q == v[0] || (q->Flags & 0x6) != 0x6) continue;
        if (expected.Contains(q))
          expected.Remove(q);
        else
          expected.Add(q);
      }
    m.GetMarkedNeighbours(0x6, v[0], list);
    EXPECT_EQ(std::vector<TSysVertex*>(list.begin(), list.end()),
              std::vector<TSysVertex*>(expected.begin(), expected.end()))
        << "prefilled " << prefilled;
  }
}

// N triangles that share only their first corner, as a fan whose rim did
// not weld: every side is open and the hub has 2N open neighbours.
std::vector<TSysVertex*> MakeUnweldedFan(TSysModel& m, int n) {
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, 0})};
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n, b = 6.283185307179586 * (i + 0.8) / n;
    v.push_back(m.AddVertex({float(std::cos(a)), float(std::sin(a)), 0}));
    v.push_back(m.AddVertex({float(std::cos(b)), float(std::sin(b)), 0}));
    m.AddFacet(v[0], v[v.size() - 2], v.back());
  }
  return v;
}

TEST(BoundaryLoops, TrianglesSharingOnlyAHubGiveOneLoopEach) {
  for (int n : {12, 40}) {
    TSysModel m;
    std::vector<TSysVertex*> v = MakeUnweldedFan(m, n);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    m.FindBoundaries();
    std::vector<std::vector<TSysVertex*>> loops = Loops(m);
    ASSERT_EQ(loops.size(), size_t(n)) << n;
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(loops[i], (std::vector<TSysVertex*>{v[1 + 2 * i], v[2 + 2 * i], v[0]})) << n << " loop " << i;
  }
}

TEST(BoundaryLoops, TracingAHubOfThousandsOfOpenSidesEndsAndLeavesTheRestMarked) {
  // Every look-ahead at such a hub walks its whole ring again; the tracing
  // as a whole has a budget in proportion to the mesh, so it ends, and the
  // vertices it did not reach keep their to-trace mark.
  TSysModel m;
  std::vector<TSysVertex*> v = MakeUnweldedFan(m, 3000);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.FindBoundaries();
  EXPECT_GT(m.Boundaries.Count, 0);
  std::set<TSysVertex*> onLoop;
  for (TSysEdgeVertexPtrList* l : m.Boundaries)
    for (TSysVertex* w : *l) onLoop.insert(w);
  for (size_t i = 1; i < v.size(); ++i)
    ASSERT_TRUE(onLoop.count(v[i]) == 1 || (v[i]->Flags & 0x40u) != 0) << "rim vertex " << i << " lost";
}

TEST(BoundaryLoops, TheNextBoundaryEdgeTurnsByTheSmallestOrLargestAngle) {
  TSysModel m;
  std::vector<TSysVertex*> v = MakeBowTie(m);
  TSysEdge* free = nullptr;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_EQ(m.GetNextBoundaryEdgeMinAngle(free), nullptr);
  m.BuildEdgeList();
  TSysEdge* incoming = m.FindEdge(v[2], v[0]);  // a2 -> c, boundary vertex c
  ASSERT_NE(incoming, nullptr);
  ASSERT_EQ(incoming->GetBoundaryVertex(), v[0]);
  // Seen from +z, turning counter-clockwise from c->a2: c->b1 after 90
  // degrees, c->a1 after 270.
  EXPECT_EQ(m.GetNextBoundaryEdgeMinAngle(incoming), m.FindEdge(v[0], v[3]));
  EXPECT_EQ(m.GetNextBoundaryEdgeMaxAngle(incoming), m.FindEdge(v[0], v[1]));

  TSysModel square;
  std::vector<TSysVertex*> p = MakePolygon(square, /*square=*/true);  // p00, p10, p11, p01
  square.BuildEdgeList();
  EXPECT_EQ(square.GetNextBoundaryEdgeMinAngle(square.FindEdge(p[1], p[3])), nullptr) << "an inner edge";
  TSysEdge* e = square.FindEdge(p[0], p[1]);
  std::vector<TSysVertex*> walked;
  for (int i = 0; i < 4 && e; ++i, e = square.GetNextBoundaryEdgeMinAngle(e)) walked.push_back(e->GetBoundaryVertex());
  EXPECT_EQ(walked, (std::vector<TSysVertex*>{p[1], p[2], p[3], p[0]}));
}

}  // namespace
