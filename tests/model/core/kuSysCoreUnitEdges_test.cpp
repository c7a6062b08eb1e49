// Vertex-facet links and the edge list.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

std::string MessageOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(VertexFacetLinks, PooledAndPlainBuildsListFacetsInFacetOrder) {
  for (bool pooled : {true, false}) {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    auto v = m.Vertices.First;
    m.BuildVertexFacetLinks(pooled);
    meshfix::ExpectConsistent(m);
    // The order of a vertex's list is facet-list order.
    const TSysFacet* previous = nullptr;
    for (TSysFacet* f : FacetsOf(v)) {
      if (previous) {
        for (const TSysFacet* g = previous->Next; g != f; g = g->Next) ASSERT_NE(g, nullptr) << "out of order";
      }
      previous = f;
    }
    EXPECT_EQ(pooled, m.LinkPool != nullptr);
    m.FreeVertexFacetLinks();
    EXPECT_FALSE(m.LinksBuilt);
    EXPECT_FALSE(HasFacetLinks(v));
  }
}

TEST(VertexFacetLinks, EditsKeepThemCurrent) {
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* w = m.AddVertex({0, 0, 3});
  ASSERT_TRUE(HasFacetLinks(w));
  TSysFacet* third = m.AddFacet(v[0], w, v[3]);
  meshfix::ExpectConsistent(m);
  TSysFacet *f1, *f2;
  EXPECT_FALSE(m.Facets.GetEdgeFacets(v[0], v[3], f1, f2)) << "a third facet on the side";
  EXPECT_NE(f2, nullptr);
  m.DeleteFacet(third, /*DeleteIsolatedVertices=*/false);
  m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
  meshfix::ExpectConsistent(m);
  EXPECT_TRUE(m.Facets.GetEdgeFacets(v[0], v[3], f1, f2));
  EXPECT_NE(f2, nullptr);
  EXPECT_TRUE(m.Facets.GetEdgeFacets(v[0], v[1], f1, f2));
  EXPECT_EQ(f2, nullptr) << "one facet left on that side";
}

// Links edited after a pooled build mix pooled records with heap ones: the
// pooled ones go with the pool, the heap ones are freed (the address
// sanitizer reports a leak or a double free, the pool's count of live
// objects a pooled record that was missed), and a new build is as the first.
TEST(VertexFacetLinks, FreeingAfterEditsTakesPooledAndHeapRecords) {
  for (bool clear : {false, true}) {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSysVertex* a = m.Vertices.First;
    TSysVertex* b = a->Next;
    TSysVertex* w = m.AddVertex({0, 0, 3});
    m.AddFacet(a, b, w);
    m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
    std::vector<TSysFacet*> reversed;
    for (TSysFacet* f : FacetsOf(b)) reversed.insert(reversed.begin(), f);
    SetFacetLinks(b, reversed.data(), reversed.size() - 1);
    AddFacetLink(b, reversed.back());
    if (clear) {
      m.Clear();
      EXPECT_EQ(m.Vertices.Count, 0);
      continue;
    }
    m.FreeVertexFacetLinks();
    for (TSysVertex* v : m.Vertices) EXPECT_FALSE(HasFacetLinks(v));
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    meshfix::ExpectConsistent(m);
  }
}

// A pooled list holds exactly what the build gave it; what editing adds
// beyond that moves it to the heap with its order, removal takes the first
// entry of a facet and keeps the order of the rest, and a walk over the list
// reaches what is appended on the way.
TEST(VertexFacetLinks, ListsGrowPastTheirPooledRoomInOrder) {
  TSysModel m;
  std::vector<TSysVertex*> v = meshfix::MakeTetrahedron(m);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* a = v[0];
  auto links = [&] { return std::vector<TSysFacet*>(FacetsOf(a).begin(), FacetsOf(a).end()); };
  std::vector<TSysFacet*> expected = links();
  ASSERT_EQ(expected.size(), 3u);
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f : m.Facets) facets.push_back(f);
  for (int i = 0; i < 9; ++i) {
    AddFacetLink(a, facets[i % 4]);
    expected.push_back(facets[i % 4]);
  }
  EXPECT_EQ(links(), expected);
  RemoveFacetLink(a, facets[3]);
  expected.erase(std::find(expected.begin(), expected.end(), facets[3]));
  EXPECT_EQ(links(), expected);
  EXPECT_EQ(FacetCountOf(a), 11);
  size_t walked = 0;
  for (TSysFacet* f : FacetsOf(a))
    if (++walked == 1) AddFacetLink(a, f);
  EXPECT_EQ(walked, expected.size() + 1);
  m.FreeVertexFacetLinks();
  EXPECT_EQ(FacetCountOf(a), 0);
}

TEST(EdgeList, TetrahedronHasSixEdgesOfTwoFacetsAndFlagsSurvive) {
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  for (int i = 0; i < 4; ++i) v[i]->Flags = 0x100u * (i + 1) + 1;
  m.BuildEdgeList();
  ASSERT_NE(m.EdgeList, nullptr);
  EXPECT_EQ(m.EdgeList->Count, 6);
  for (TSysEdge* e : *m.EdgeList) EXPECT_EQ(e->FacetCount(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i]->Flags, 0x100u * (i + 1) + 1);
  EXPECT_TRUE(m.LinksBuilt);
  meshfix::ExpectConsistent(m);
  EXPECT_EQ(m.FindEdge(v[2], v[3]), m.FindEdge(v[3], v[2]));
  m.FreeVertexFacetLinks();
  EXPECT_EQ(m.EdgeList, nullptr) << "freeing the links frees the edges first";
}

TEST(EdgeList, SingleTriangleHasThreeBoundaryEdges) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  m.BuildEdgeList();
  ASSERT_EQ(m.EdgeList->Count, 3);
  struct Side {
    TSysVertex *from, *to;
  };
  for (Side s : {Side{a, b}, Side{b, c}, Side{c, a}}) {
    TSysEdge* e = m.FindEdge(s.from, s.to);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FacetCount(), 1);
    EXPECT_EQ(e->GetBoundaryVertex(), s.to) << "the end vertex of the facet's side";
    EXPECT_EQ(e->GetFacet(0), f);
    EXPECT_EQ(e->GetFacet(1), nullptr);
    EXPECT_EQ(e->GetVertexOfFacet(f), s.to);
    EXPECT_EQ(e->OtherVertex(s.to), s.from);
  }
  EXPECT_EQ(f->GetEdge(1), m.FindEdge(a, b)) << "Edge[j] runs from corner j-1 to corner j";
}

TEST(EdgeList, FacetAdditionsAndDeletionsKeepItCurrent) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysVertex* d = m.AddVertex({1, 1, 0});
  m.AddFacet(a, b, c);
  m.BuildEdgeList();
  EXPECT_TRUE(m.CanAddFacet(b, d, c));
  EXPECT_FALSE(m.CanAddFacet(a, b, d)) << "repeats the orientation of side a-b";
  EXPECT_FALSE(m.CanAddFacet(a, a, d));
  TSysFacet* g = m.AddFacet(b, d, c);
  EXPECT_EQ(m.EdgeList->Count, 5);
  EXPECT_EQ(m.FindEdge(b, c)->FacetCount(), 2);
  meshfix::ExpectConsistent(m);
  m.DeleteFacet(g, /*DeleteIsolatedVertices=*/false);
  EXPECT_EQ(m.EdgeList->Count, 3);
  meshfix::ExpectConsistent(m);
  EXPECT_EQ(m.FindEdge(b, d), nullptr);
  // Facets added without edges get none.
  TSysFacet* empty = m.AddEmptyFacet();
  for (TSysEdge* e : empty->Edge) EXPECT_EQ(e, nullptr);
}

// A bulk build gives each vertex's ring exactly its edges, in the order they
// were made; what editing attaches beyond that moves the ring to the heap with
// its order, and freeing takes pooled and heap rings and edge records alike.
TEST(EdgeList, RingsGrowPastTheirPooledRoomInOrder) {
  for (bool clear : {false, true}) {
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    m.BuildEdgeList();
    TSysVertex* a = m.Vertices.First;
    auto ring = [&] { return std::vector<TSysEdge*>(EdgesOf(a).begin(), EdgesOf(a).end()); };
    std::vector<TSysEdge*> expected = ring();
    ASSERT_EQ(expected.size(), 5u);
    for (TSysEdge* e : expected) EXPECT_TRUE(e->Vertex[0] == a || e->Vertex[1] == a);
    TSysVertex* last = m.AddVertex({0, 0, 3});
    for (int i = 0; i < 6; ++i) {
      TSysVertex* w = m.AddVertex({static_cast<float>(i), 1, 3});
      TSysFacet* f = m.AddFacet(a, last, w);
      if (i == 0) expected.push_back(m.FindEdge(a, last));
      expected.push_back(m.FindEdge(a, w));
      for (TSysEdge* e : f->Edge) ASSERT_NE(e, nullptr);
      last = w;
    }
    EXPECT_EQ(ring(), expected);
    EXPECT_EQ(EdgeCountOf(a), 12);
    meshfix::ExpectConsistent(m);
    m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
    meshfix::ExpectConsistent(m);
    if (clear) {
      m.Clear();
      EXPECT_EQ(m.Vertices.Count, 0);
      continue;
    }
    m.FreeEdgeList();
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Edges, nullptr);
    for (TSysFacet* f : m.Facets)
      for (TSysEdge* e : f->Edge) EXPECT_EQ(e, nullptr);
    m.BuildEdgeList();
    meshfix::ExpectConsistent(m);
  }
}

TEST(EdgeList, CanAddFacetNeedsTheEdgeList) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  EXPECT_EQ(MessageOf([&] { m.CanAddFacet(a, a, a); }), "Edge list not created");
  EXPECT_EQ(m.FindEdge(a, a), nullptr);
}

// A mesh that the edge build refuses must come out of it unchanged: flags,
// links state, and no edge structures left behind.
TEST(EdgeList, RefusedBuildLeavesTheModelAsItWas) {
  struct Case {
    const char* name;
    bool linksBefore;
  };
  for (Case k : {Case{"plain", false}, Case{"linked", true}}) {
    SCOPED_TRACE(k.name);
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    TSysVertex* d = m.AddVertex({0, -1, 0});
    m.AddFacet(a, b, c);
    m.AddFacet(a, b, d);  // side a-b in the same direction twice
    a->Flags = 0x11;
    d->Flags = 0x80000001u;
    if (k.linksBefore) m.BuildVertexFacetLinks(/*UsePool=*/false);
    std::string message = MessageOf([&] { m.BuildEdgeList(); });
    EXPECT_TRUE(message == "Edge facet 0 is not nil" || message == "Edge facet 1 is not nil") << message;
    EXPECT_EQ(m.EdgeList, nullptr);
    EXPECT_EQ(m.LinksBuilt, k.linksBefore);
    EXPECT_EQ(a->Flags, 0x11u);
    EXPECT_EQ(b->Flags, 0u);
    EXPECT_EQ(d->Flags, 0x80000001u);
    for (TSysVertex* v : {a, b, c, d}) EXPECT_EQ(v->Edges, nullptr);
    for (TSysFacet* f : m.Facets)
      for (TSysEdge* e : f->Edge) EXPECT_EQ(e, nullptr);
    meshfix::ExpectConsistent(m);
  }
}

TEST(EdgeList, OppositeDirectionsShareOneEdge) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysFacet* f = m.AddFacet(a, b, m.AddVertex({0, 1, 0}));
  TSysFacet* g = m.AddFacet(b, a, m.AddVertex({0, -1, 0}));
  m.BuildEdgeList();
  TSysEdge* e = m.FindEdge(a, b);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetFacetAt(b), f);
  EXPECT_EQ(e->GetFacetAt(a), g);
  EXPECT_EQ(e->OtherFacet(f), g);
}

// An edge class of a component, with a field of its own.
class TTaggedEdge : public TSysEdge {
 public:
  int Tag = 7;
};

TEST(EdgeList, EdgeClassRebuildsOnlyWhenItChanges) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.BuildEdgeList();
  EXPECT_NE(dynamic_cast<TStaticSysEdge*>(m.EdgeList->First), nullptr) << "plain edges come from the pool";
  TSysEdgeList* before = m.EdgeList.get();
  m.SetEdgeClass(SysEdgeClassOf<TSysEdge>());
  EXPECT_EQ(m.EdgeList.get(), before);
  m.SetEdgeClass(SysEdgeClassOf<TTaggedEdge>());
  ASSERT_NE(m.EdgeList, nullptr);
  for (TSysEdge* e : *m.EdgeList) {
    auto* tagged = dynamic_cast<TTaggedEdge*>(e);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->Tag, 7);
  }
  meshfix::ExpectConsistent(m);
  // Later edges are of the class too.
  m.AddFacet(m.Vertices.First, m.AddVertex({3, 3, 3}), m.AddVertex({3, 4, 3}));
  EXPECT_NE(dynamic_cast<TTaggedEdge*>(m.EdgeList->Last), nullptr);
}

class TOrder : public TSysBaseCompare {
 public:
  explicit TOrder(int key) : Key(key) {}
  int32_t Compare(const TSysBaseCompare& other) const override { return Key - static_cast<const TOrder&>(other).Key; }
  int Key;
};

TEST(SysEdge, SlotOperationsAndTheirErrors) {
  TSysVertex a, b, c;
  TSysFacet f, g;
  EXPECT_EQ(MessageOf([&] { TSysEdge::CreateBetween(nullptr, &a, &a); }), "Edge vertices are not valid");
  EXPECT_EQ(MessageOf([&] { TSysEdge::CreateBetween(nullptr, &a, nullptr); }), "Edge vertices are not valid");
  std::unique_ptr<TSysEdge> e(TSysEdge::CreateBetween(nullptr, &a, &b));
  EXPECT_EQ(e->Color, 0x808080u);
  e->SetFacet(&f, &a);
  EXPECT_EQ(MessageOf([&] { e->SetFacet(&g, &a); }), "Edge facet 0 is not nil");
  e->SetFacet(&g, &b);
  EXPECT_EQ(MessageOf([&] { e->SetFacet(&g, &b); }), "Edge facet 1 is not nil");
  EXPECT_EQ(MessageOf([&] { e->SetFacet(&g, &c); }), "Wrong edge vertex");
  e->RemoveFacet(&f);
  EXPECT_EQ(e->GetFacet(0), &g) << "slot 1 when slot 0 is empty";
  EXPECT_EQ(e->GetFacet(1), nullptr);
  EXPECT_EQ(MessageOf([&] { e->RemoveFacet(&f); }), "Facet not part of edge");
  EXPECT_EQ(e->OtherVertex(&c), nullptr);
}

// Copying an edge must not share its user data: both edges free their own.
TEST(SysEdge, AssignDoesNotShareTheUserData) {
  TSysVertex a, b;
  auto* source = TSysEdge::CreateBetween(nullptr, &a, &b);
  auto* copy = TSysEdge::CreateBetween(nullptr, &b, &a);
  source->SetUserData(new TOrder(3));
  copy->SetUserData(new TOrder(1));
  source->Flags = 9;
  copy->Assign(*source);
  EXPECT_EQ(copy->Vertex[0], &a);
  EXPECT_EQ(copy->Flags, 9u);
  EXPECT_EQ(copy->UserData, nullptr);
  ASSERT_NE(source->UserData, nullptr);
  EXPECT_EQ(copy->Compare(*source), 0) << "no comparer on the copy";
  copy->SetUserData(new TOrder(5));
  EXPECT_GT(copy->Compare(*source), 0);
  auto* bare = TSysEdge::CreateBetween(nullptr, &a, &b);
  bare->SetUserData(new TObject());
  EXPECT_THROW(copy->Compare(*bare), EConvertError);
  SysFreeAndNil(bare);
  SysFreeAndNil(source);
  SysFreeAndNil(copy);  // the sanitizers catch a second free
}

// User data lives beside the edges, keyed by the edge: an edge list freed
// and built again (its edges now where the old ones were) carries none.
TEST(SysEdge, UserDataGoesWithItsEdge) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  m.BuildEdgeList();
  for (TSysEdge* e : *m.EdgeList) e->SetUserData(new TOrder(1));
  m.FreeEdgeList();
  m.BuildEdgeList();
  int32_t carrying = 0;
  for (TSysEdge* e : *m.EdgeList) carrying += e->UserData != nullptr ? 1 : 0;
  EXPECT_EQ(carrying, 0);
  TSysEdge* e = m.EdgeList->First;
  e->SetUserData(new TOrder(2));
  e->SetUserData(e->UserData);  // the same object again: kept, not freed
  EXPECT_EQ(e->Compare(*e), 0);
  ASSERT_NE(e->UserData, nullptr);
  EXPECT_EQ(m.EdgeList->Last->UserData, nullptr);
}

}  // namespace
