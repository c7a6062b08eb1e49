// The walks over the model's lists and rings and the scratch guards: what a
// loop body may change while it walks, and marks that go on every exit.

#include "model/core/SysMeshWalk.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

template <class Range>
auto Collect(const Range& range) {
  std::vector<decltype(*range.begin())> out;
  for (auto* x : range) out.push_back(x);
  return out;
}

std::vector<TSysVertex*> AddPoints(TSysVertexList& list, int n) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i < n; ++i) v.push_back(list.Add({float(i), 0, 0}));
  return v;
}

TEST(SysMeshWalk, VertexListOnceInOrderInEitherShape) {
  for (bool circular : {false, true}) {
    TSysVertexList list;
    list.SetCircular(circular);
    EXPECT_TRUE(Collect(list).empty());
    std::vector<TSysVertex*> v = AddPoints(list, 4);
    EXPECT_EQ(Collect(list), v) << "circular " << circular;
  }
}

TEST(SysMeshWalk, VertexBodyMayDeleteTheVertexItIsGiven) {
  for (bool circular : {false, true}) {
    TSysVertexList list;
    list.SetCircular(circular);
    std::vector<TSysVertex*> v = AddPoints(list, 5);
    std::vector<TSysVertex*> seen;
    for (TSysVertex* x : list) {
      seen.push_back(x);
      if (x == v[0] || x == v[2] || x == v[4]) list.Delete(x);
    }
    EXPECT_EQ(seen, v) << "circular " << circular;
    EXPECT_EQ(Collect(list), (std::vector<TSysVertex*>{v[1], v[3]}));
  }
}

TEST(SysMeshWalk, WhatTheBodyAppendsIsNotVisited) {
  for (bool circular : {false, true}) {
    TSysVertexList list;
    list.SetCircular(circular);
    AddPoints(list, 3);
    list.AddListCopy(list);  // walks itself while it grows
    EXPECT_EQ(list.Count, 6) << "circular " << circular;
  }
}

TEST(SysMeshWalk, FacetEdgeAndLoopListsAreRanges) {
  TSysModel m;
  meshfix::MakeFan(m, 4, /*closed=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f = m.Facets.First; f; f = f->Next) facets.push_back(f);
  EXPECT_EQ(Collect(m.Facets), facets);

  m.BuildEdgeList();
  int32_t edges = 0;
  for (TSysEdge* e : *m.EdgeList) edges += e != nullptr;
  EXPECT_EQ(edges, m.EdgeList->Count);

  m.FindBoundaries();
  ASSERT_EQ(m.Boundaries.Count, 1);
  int32_t loops = 0;
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    ++loops;
    ASSERT_TRUE(loop->Circular);
    std::vector<TSysVertex*> vertices = Collect(*loop);
    EXPECT_EQ(static_cast<int32_t>(vertices.size()), loop->Count) << "once round the ring";
    std::vector<TSysVertexPtr*> nodes = Collect(loop->Nodes());
    ASSERT_EQ(nodes.size(), vertices.size());
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->Vertex, vertices[i]);
    EXPECT_EQ(loop->LastNode(), nodes.back());
  }
  EXPECT_EQ(loops, 1);
}

TEST(SysMeshWalk, FacetBodyMayDeleteTheFacetItIsGiven) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t visited = 0, deleted = 0;
  for (TSysFacet* f : m.Facets) {
    ++visited;
    if (visited % 3 == 0) {
      m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      ++deleted;
    }
  }
  EXPECT_EQ(visited, 80);
  EXPECT_EQ(m.Facets.Count, 80 - deleted);
  meshfix::ExpectConsistent(m);
}

TEST(SysMeshWalk, RingsOfVerticesAndFacets) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 4, /*closed=*/false);
  EXPECT_TRUE(Collect(FacetsOf(v[0])).empty()) << "no links yet";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_EQ(Collect(FacetsOf(v[0])).size(), 4u);

  // The fan's second facet has neighbours across its sides to the first and
  // the third facet only: its rim side is open.
  TSysFacet* second = meshfix::FacetAt(m, 1);
  std::vector<TSysFacet*> across;
  std::vector<int32_t> sides;
  TSysFacetNeighbours neighbours = NeighboursOf(second);
  for (auto it = neighbours.begin(); it != neighbours.end(); ++it) {
    across.push_back(*it);
    sides.push_back(it.Side());
  }
  EXPECT_EQ(across, (std::vector<TSysFacet*>{meshfix::FacetAt(m, 0), meshfix::FacetAt(m, 2)}));
  EXPECT_EQ(sides, (std::vector<int32_t>{0, 2}));

  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  tetra.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : tetra.Facets) {
    std::vector<TSysFacet*> all = Collect(NeighboursOf(f));
    EXPECT_EQ(all.size(), 3u);
    for (TSysFacet* g : all) EXPECT_NE(g, f);
  }
}

TEST(SysMeshWalk, LinksChangedByHandStayInOrder) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 4, /*closed=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> f = Collect(m.Facets);
  TSysVertex* hub = v[0];
  EXPECT_TRUE(HasFacetLinks(hub));
  EXPECT_EQ(FacetCountOf(hub), 4);
  EXPECT_EQ(FirstFacetOf(hub), f[0]);

  RemoveFacetLink(hub, f[1]);
  RemoveFacetLink(hub, f[1]);  // absent: nothing
  EXPECT_EQ(Collect(FacetsOf(hub)), (std::vector<TSysFacet*>{f[0], f[2], f[3]}));
  AddFacetLink(hub, f[1]);
  EXPECT_EQ(Collect(FacetsOf(hub)), (std::vector<TSysFacet*>{f[0], f[2], f[3], f[1]}));
  EXPECT_TRUE(IsLinkedFacet(hub, f[1]));

  // Shorter, then longer than the list it replaces.
  const TSysFacet* two[] = {f[3], f[3]};
  SetFacetLinks(hub, two, 2);
  EXPECT_EQ(Collect(FacetsOf(hub)), (std::vector<TSysFacet*>{f[3], f[3]}));
  EXPECT_EQ(FacetCountOf(hub), 2);
  const TSysFacet* five[] = {f[0], f[1], f[2], f[3], f[0]};
  SetFacetLinks(hub, five, 5);
  EXPECT_EQ(Collect(FacetsOf(hub)), (std::vector<TSysFacet*>{f[0], f[1], f[2], f[3], f[0]}));

  // What follows a position of a walk.
  std::vector<size_t> later;
  auto range = FacetsOf(hub);
  for (auto it = range.begin(); it != range.end(); ++it) later.push_back(Collect(range.After(it)).size());
  EXPECT_EQ(later, (std::vector<size_t>{4, 3, 2, 1, 0}));

  // A vertex added while the links are built has an empty list; one of a
  // model without links has none until its first link.
  TSysVertex* lone = m.AddVertex({9, 9, 9});
  EXPECT_TRUE(HasFacetLinks(lone));
  EXPECT_EQ(FacetCountOf(lone), 0);
  EXPECT_EQ(FirstFacetOf(lone), nullptr);
  TSysModel plain;
  TSysVertex* loose = plain.AddVertex({1, 2, 3});
  EXPECT_FALSE(HasFacetLinks(loose));
  AddFacetLink(loose, f[2]);
  EXPECT_EQ(Collect(FacetsOf(loose)), (std::vector<TSysFacet*>{f[2]}));
  RemoveFacetLink(loose, f[2]);
  EXPECT_EQ(FacetCountOf(loose), 0);

  TSysModel fan;
  std::vector<TSysVertex*> w = meshfix::MakeFan(fan, 4, /*closed=*/false);
  EXPECT_EQ(EdgeCountOf(w[0]), 0);
  fan.BuildEdgeList();
  EXPECT_EQ(EdgeCountOf(w[0]), 5) << "one spoke to each of the open fan's five rim vertices";
  EXPECT_EQ(Collect(EdgesOf(w[0])).size(), 5u);
  for (TSysFacet* g : fan.Facets)
    for (int32_t j = 0; j < 3; ++j) {
      TSysEdge* e = EdgeOfSide(g, j);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(e->HasEnds(g->Vertex[(j + 2) % 3], g->Vertex[j]));
    }
  TSysFacet* bare = fan.AddEmptyFacet();
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(EdgeOfSide(bare, j), nullptr);
}

// A bulk build lays the links out in one array, exactly as long as each
// vertex needs: a walk that appends must still reach what it appended once
// the list has moved out of that array, and a vertex with more facets than
// the compact form can count keeps them all, in order.
TEST(SysMeshWalk, BulkBuiltLinksGrowAndHoldAnyCount) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeFan(m, 3, /*closed=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> f = Collect(m.Facets);
  std::vector<TSysFacet*> walked;
  for (TSysFacet* g : FacetsOf(v[0])) {
    walked.push_back(g);
    if (walked.size() == 1) AddFacetLink(v[0], f[0]);
  }
  EXPECT_EQ(walked, (std::vector<TSysFacet*>{f[0], f[1], f[2], f[0]}));
  // The neighbours' lists stayed where the build put them.
  EXPECT_EQ(Collect(FacetsOf(v[1])), (std::vector<TSysFacet*>{f[0], f[2]}));
  const TSysFacet* one[] = {f[1]};
  SetFacetLinks(v[1], one, 1);
  EXPECT_EQ(Collect(FacetsOf(v[1])), (std::vector<TSysFacet*>{f[1]}));
  EXPECT_EQ(Collect(FacetsOf(v[2])), (std::vector<TSysFacet*>{f[0], f[1]}));

  TSysModel hub;
  const int n = 70000;
  std::vector<TSysVertex*> w = meshfix::MakeFan(hub, n, /*closed=*/true);
  hub.BuildVertexFacetLinks(/*UsePool=*/true);
  ASSERT_EQ(FacetCountOf(w[0]), n);
  int k = 0;
  bool inOrder = true;
  for (TSysFacet* g : FacetsOf(w[0])) inOrder = inOrder && g->Vertex[1] == w[1 + k++];
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(FacetCountOf(w[1]), 2);
}

TEST(SysMeshWalk, ListWalkFollowsNextAsTheBodyMovesIt) {
  TSysModel m;
  meshfix::MakeFan(m, 6, /*closed=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // Deleting the facet after the current one: the body moves Next on first.
  TSysListWalk walk(m.Facets);
  std::vector<TSysFacet*> seen;
  for (TSysFacet* f : walk) {
    seen.push_back(f);
    if (TSysFacet* g = walk.Next) {
      walk.Next = g->Next;
      m.DeleteFacet(g, /*DeleteIsolatedVertices=*/true);
    }
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(m.Facets.Count, 3);
  EXPECT_EQ(Collect(m.Facets), seen);
  // A second loop over the same walk starts again at the front, and reaches
  // what the body appends.
  int32_t visited = 0;
  for (TSysFacet* f : walk) {
    if (++visited <= 3) m.AddFacet(f->Vertex[0], f->Vertex[2], f->Vertex[1]);
  }
  EXPECT_EQ(visited, 6);
}

TEST(SysScratch, MarksAreClearedOnEveryExit) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeTetrahedron(m);
  auto markAndThrow = [&] {
    TScopedMarks<TSysVertex> reached(wfMark80);
    EXPECT_TRUE(reached.MarkOnce(v[0]));
    EXPECT_FALSE(reached.MarkOnce(v[0]));
    reached.Mark(v[2]);
    EXPECT_TRUE(reached.Marked(v[2]));
    EXPECT_FALSE(reached.Marked(v[1]));
    TClearMarksOnExit whole(m.Facets, wfMark40);
    m.Facets.OrFlags(wfMark40 | vfSelected);
    throw std::runtime_error("early exit");
  };
  EXPECT_THROW(markAndThrow(), std::runtime_error);
  for (TSysVertex* x : m.Vertices) EXPECT_EQ(x->Flags & wfMark80, 0u);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags, vfSelected) << "only the borrowed bit is given back";
}

// Grants a number of allocations, then runs out of memory.
int gAllocationsLeft = 0;
template <class T>
struct TRationedAllocator {
  using value_type = T;
  TRationedAllocator() = default;
  template <class U>
  TRationedAllocator(const TRationedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (gAllocationsLeft-- <= 0) throw std::bad_alloc();
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <class U>
  bool operator==(const TRationedAllocator<U>&) const {
    return true;
  }
};

TEST(SysScratch, AMarkThatCannotBeRecordedIsNotSet) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeTetrahedron(m);
  gAllocationsLeft = 1;
  {
    TScopedMarks<TSysVertex, TRationedAllocator<TSysVertex*>> reached(wfMark80);
    reached.Mark(v[0]);
    EXPECT_THROW(reached.Mark(v[1]), std::bad_alloc);
    EXPECT_FALSE(reached.Marked(v[1]));
    EXPECT_THROW(reached.MarkOnce(v[2]), std::bad_alloc);
    EXPECT_FALSE(reached.Marked(v[2]));
    EXPECT_TRUE(reached.Marked(v[0]));
  }
  for (TSysVertex* x : m.Vertices) EXPECT_EQ(x->Flags & wfMark80, 0u) << "no mark outlives the guard";
}

TEST(SysScratch, UnarmedAndReleasedListGuardsLeaveTheMarks) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  struct TCase {
    bool Armed, Arm, Release;
    uint32_t Left;
  };
  for (const TCase& c : {TCase{true, false, false, 0}, TCase{false, false, false, wfMark80},
                         TCase{false, true, false, 0}, TCase{true, false, true, wfMark80}}) {
    m.Vertices.OrFlags(wfMark80);
    {
      TClearMarksOnExit guard(m.Vertices, wfMark80, c.Armed);
      if (c.Arm) guard.Arm();
      if (c.Release) guard.Release();
    }
    for (TSysVertex* x : m.Vertices) EXPECT_EQ(x->Flags & wfMark80, c.Left);
    m.Vertices.AndFlags(~wfMark80);
  }
}

TEST(SysScratch, RestoreOnExitGivesTheValueBack) {
  int32_t value = 3;
  auto run = [&] {
    TRestoreOnExit keep(value, 7);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(keep.Saved(), 3);
    value = 9;
    throw std::runtime_error("early exit");
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(value, 3);
  {
    TRestoreOnExit keep(value);
    value = 5;
  }
  EXPECT_EQ(value, 3);
}

}  // namespace
