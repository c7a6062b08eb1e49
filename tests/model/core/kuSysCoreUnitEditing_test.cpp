// Editing operations: adding and deleting, splitting and contracting edges,
// normals; and a long random edit run against the consistency check.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

namespace {

// Counts the events a model fires and checks that they come in a sound
// order: a facet is announced as removed only while it is live, and as
// added only while it is not.
struct TEventLog {
  explicit TEventLog(TSysModel& m) {
    for (TSysFacet* f : m.Facets) live.insert(f);
    m.OnFacetRemoving = [this](TSysFacet* f) {
      ++removing;
      if (!live.erase(f)) faults.push_back("removing fired for a facet that is not live");
    };
    m.OnFacetAdded = [this](TSysFacet* f) {
      ++added;
      if (!live.insert(f).second) faults.push_back("added fired for a facet that is live");
    };
    m.OnVertexRemoving = [this](TSysVertex*) { ++verticesRemoved; };
  }
  void ExpectMatches(TSysModel& m) const {
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    std::unordered_set<TSysFacet*> current;
    for (TSysFacet* f : m.Facets) current.insert(f);
    EXPECT_EQ(current, live) << "the events do not account for the facet list";
  }
  std::unordered_set<TSysFacet*> live;
  std::vector<std::string> faults;
  int removing = 0, added = 0, verticesRemoved = 0;
};

TVector3f FacetNormalOf(const TSysFacet* f) {
  TVector3f n;
  CalcFacetNormalPrecise(f, n);
  return n;
}

TEST(ModelEditing, DeletingTheOnlyFacetWithIsolatedVertices) {
  for (bool links : {true, false}) {
    TSysModel m;
    m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
    if (links) m.BuildEdgeList();
    TEventLog log(m);
    m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/true);
    EXPECT_EQ(m.Facets.Count, 0);
    EXPECT_EQ(m.Vertices.Count, links ? 0 : 3) << "orphans go only where links tell them";
    EXPECT_EQ(log.verticesRemoved, links ? 3 : 0);
    if (links) {
      EXPECT_EQ(m.EdgeList->Count, 0);
    }
    log.ExpectMatches(m);
  }
}

TEST(ModelEditing, DeletingTheCentreOfAFanTakesItsOrphansAlong) {
  TSysModel m;
  auto v = meshfix::MakeFan(m, 5, /*closed=*/false);
  TSysVertex* keep = m.AddVertex({5, 5, 5});  // no facets, not a corner of the fan
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TEventLog log(m);
  m.DeleteVertex(v[0], /*DeleteIsolated=*/true);
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Vertices.Count, 1);
  EXPECT_EQ(m.Vertices.First, keep);
  EXPECT_EQ(log.verticesRemoved, 7) << "the centre and the six rim vertices, once each";
  EXPECT_EQ(log.removing, 5);
  log.ExpectMatches(m);

  TSysModel plain;
  auto w = meshfix::MakeFan(plain, 5, /*closed=*/false);
  plain.BuildVertexFacetLinks(/*UsePool=*/false);
  plain.DeleteVertex(w[0], /*DeleteIsolated=*/false);
  EXPECT_EQ(plain.Facets.Count, 0);
  EXPECT_EQ(plain.Vertices.Count, 6) << "without DeleteIsolated the rim stays";
}

TEST(ModelEditing, AddFacetCopyAnnouncesTheNewFacet) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  TSysFacet* announced = nullptr;
  m.OnFacetAdded = [&](TSysFacet* f) { announced = f; };
  TSysFacet* copy = m.AddFacetCopy(*m.Facets.First);
  EXPECT_EQ(announced, copy);
  EXPECT_NE(copy, m.Facets.First);
}

TEST(ModelEditing, SplittingKeepsTheWindingOfEveryFacet) {
  struct Case {
    const char* name;
    bool interior;
    int facets;
  };
  for (Case k : {Case{"interior side", true, 4}, Case{"boundary side", false, 2}}) {
    SCOPED_TRACE(k.name);
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    TSysVertex* d = m.AddVertex({1, 1, 0});
    TSysFacet* f = m.AddFacet(a, b, c);
    f->Flags = 0x21;
    if (k.interior) m.AddFacet(b, d, c);
    m.BuildEdgeList();
    auto* cube = meshfix::AttachRecordingCube(m);
    TEventLog log(m);
    TSysVertex* n = k.interior ? m.SplitEdge(b, c, {0.5f, 0.5f, 0}, /*UpdateNormals=*/true)
                               : m.SplitEdge(a, b, {0.5f, 0, 0}, /*UpdateNormals=*/true);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(m.Facets.Count, k.facets);
    EXPECT_EQ(m.Vertices.Count, 5);
    for (TSysFacet* g : m.Facets) EXPECT_GT(FacetNormalOf(g).Z, 0.99f) << "turned over";
    EXPECT_EQ(m.Facets.Last->Flags & 0x21u, k.interior ? 0u : 0x21u) << "the new half takes its facet's flags";
    meshfix::ExpectConsistent(m, cube);
    log.ExpectMatches(m);
    for (TSysFacet* g : FacetsOf(n)) EXPECT_FLOAT_EQ(g->CornerNormals[g->IndexOfVertex(n)].Z, 1.0f);
  }
}

TEST(ModelEditing, SplitWithoutLinksOrSharedFacetsDoesNothing) {
  TSysModel m;
  auto v = meshfix::MakeTetrahedron(m);
  EXPECT_EQ(m.SplitEdge(v[0], v[1], {0, 0, 0}, false), nullptr) << "no links";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* lone = m.AddVertex({4, 4, 4});
  EXPECT_EQ(m.SplitEdge(v[0], lone, {0, 0, 0}, false), nullptr);
  EXPECT_EQ(m.Facets.Count, 4);
}

TEST(ModelEditing, SplittingInterpolatesTextureCoordinates) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({4, 0, 0});
  TSysVertex* c = m.AddVertex({0, 4, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  f->SetTexCoords(new TSysTexture(2, {0, 0}, {1, 0}, {0, 1}));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* n = m.SplitEdge(a, b, {1, 0, 0}, /*UpdateNormals=*/false);
  ASSERT_NE(n, nullptr);
  EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[1].X, 0.25f) << "a quarter of the way from a to b";
  TSysFacet* half = m.Facets.Last;
  ASSERT_NE(half->GetTexCoords(), nullptr);
  EXPECT_EQ(half->GetTexCoords()->TextureIndex, 2);
  for (int i = 0; i < 3; ++i) {
    TSysVertex* corner = half->Vertex[i];
    float u = corner == n ? 0.25f : corner == b ? 1.0f : 0.0f;
    EXPECT_FLOAT_EQ(half->GetTexCoords()->UV[i].X, u);
  }
}

TEST(ModelEditing, ContractingKeepsTheWindingAndTheDerivedStructures) {
  TSysModel m;
  meshfix::MakeSphere(m, 2);
  m.BuildEdgeList();
  auto* cube = meshfix::AttachRecordingCube(m);
  TEventLog log(m);
  TSysFacet* f = m.Facets.First;
  TSysVertex* keep = f->Vertex[0];
  TSysVertex* remove = f->Vertex[1];
  int removeValence = FacetCountOf(remove);
  int32_t facetsBefore = m.Facets.Count;
  int32_t result = 7;
  TSysFacet* next = m.ContractEdge(keep, remove, VectorMidpoint3f(keep->Position(), remove->Position()), result, f,
                                   /*DeleteIsolated=*/true, /*Force=*/false);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(m.Facets.Count, facetsBefore - 2);
  EXPECT_NE(next, f) << "the cursor left the deleted facet";
  EXPECT_NE(next, nullptr);
  for (TSysFacet* g : FacetsOf(keep)) EXPECT_GT(VectorDot3f(FacetNormalOf(g), g->Vertex[0]->Position()), 0.0f);
  EXPECT_EQ(log.removing - 2, removeValence - 2) << "every rewired facet announced once";
  EXPECT_EQ(log.added, removeValence - 2);
  meshfix::ExpectConsistent(m, cube);
  log.ExpectMatches(m);
}

// A listener hears of each facet that goes with its normal current for the
// moved vertex, and a model without listeners ends every contraction with
// the same normals, bit for bit.
TEST(ModelEditing, ContractionNormalsAreCurrentForListenersAndAlikeWithout) {
  TSysModel heard, quiet;
  for (TSysModel* m : {&heard, &quiet}) {
    meshfix::MakeSphere(*m, 2);
    m->BuildVertexFacetLinks(/*UsePool=*/true);
    m->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  }
  int stale = 0, checked = 0;
  heard.OnFacetRemoving = [&](TSysFacet* f) {
    const TVector3f n = FacetNormalOf(f);
    ++checked;
    if (n.X != f->Normal.X || n.Y != f->Normal.Y || n.Z != f->Normal.Z) ++stale;
  };
  for (int k = 0; k < 40; ++k) {
    int32_t results[2];
    int i = 0;
    for (TSysModel* m : {&heard, &quiet}) {
      TSysFacet* f = meshfix::FacetAt(*m, 7 * k % m->Facets.Count);
      TSysVertex* a = f->Vertex[0];
      TSysVertex* b = f->Vertex[1];
      // Off the side, so that the side's own facets turn as well.
      const TVector3f mid = VectorMidpoint3f(a->Position(), b->Position());
      m->ContractEdge(a, b, {mid.X * 1.05f, mid.Y * 1.05f, mid.Z * 1.05f}, results[i++], nullptr,
                      /*DeleteIsolated=*/true, /*Force=*/false);
    }
    ASSERT_EQ(results[0], results[1]) << k;
    ASSERT_EQ(heard.Facets.Count, quiet.Facets.Count) << k;
    for (TSysFacet *f = heard.Facets.First, *g = quiet.Facets.First; f && g; f = f->Next, g = g->Next) {
      ASSERT_EQ(f->Normal.X, g->Normal.X) << k;
      ASSERT_EQ(f->Normal.Y, g->Normal.Y) << k;
      ASSERT_EQ(f->Normal.Z, g->Normal.Z) << k;
    }
  }
  EXPECT_GT(checked, 40);
  EXPECT_EQ(stale, 0);
}

TEST(ModelEditing, RefusedCollapsesChangeNothing) {
  // The shared side of a tetrahedron: the two remaining facets would lie on
  // one vertex triple.
  TSysModel tetra;
  auto v = meshfix::MakeTetrahedron(tetra);
  tetra.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t result = 0;
  tetra.ContractEdge(v[0], v[1], {1, 0, 0}, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(tetra.Facets.Count, 4);

  // A side whose removed end has no other facet: refused before anything
  // moves, so Keep stays where it was and no event fires.
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, m.AddVertex({-1, 1, 0}));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TEventLog log(m);
  m.ContractEdge(a, b, {0.5f, 0, 0}, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(a->X, 0.0f);
  EXPECT_EQ(log.removing + log.added, 0);

  // Without links nothing happens either.
  TSysModel unlinked;
  auto w = meshfix::MakeTetrahedron(unlinked);
  unlinked.ContractEdge(w[0], w[1], {0, 0, 0}, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/true);
  EXPECT_EQ(result, -1);
}

TEST(ModelEditing, CollapseOfAnIsolatedQuadTakesEverythingAlong) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  m.AddFacet(a, b, m.AddVertex({0, 1, 0}));
  m.AddFacet(b, a, m.AddVertex({0, -1, 0}));
  m.BuildEdgeList();
  int32_t result = -1;
  m.ContractEdge(a, b, {0.5f, 0, 0}, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Vertices.Count, 0);
  meshfix::ExpectConsistent(m);
}

TEST(ModelEditing, RecalcNormalsWithCreaseAngle) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  for (TSysFacet* f : m.Facets) f->Normal = {0, 0, 0};
  m.SmoothAngle = 0;
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  EXPECT_TRUE(m.LinksBuilt);
  for (TSysFacet* f : m.Facets) {
    EXPECT_NEAR(VectorLength3f(f->Normal), 1.0f, 1e-6f);
    for (const TVector3f& c : f->CornerNormals) {
      EXPECT_NEAR(c.X, f->Normal.X, 1e-6f);
      EXPECT_NEAR(c.Y, f->Normal.Y, 1e-6f);
    }
  }
  // A crease wider than the facets' angle smooths them together.
  m.SmoothAngle = 120;
  m.RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
  TSysVertex* v = m.Vertices.First;
  TSysFacet* f = FirstFacetOf(v);
  TVector3f c = f->CornerNormals[f->IndexOfVertex(v)];
  TVector3f towards = VectorNormalize3f(v->Position());
  EXPECT_NEAR(VectorDot3f(c, towards), 1.0f, 1e-5f);
  // The own-facet-twice variant leans towards the facet's own normal.
  m.CalcVertexCornerNormals(v, 0.0f);
  TVector3f twice = f->CornerNormals[f->IndexOfVertex(v)];
  EXPECT_GT(VectorDot3f(twice, f->Normal), VectorDot3f(c, f->Normal));
}

// Thousands of random edits on a closed sphere, with links, edges, events
// and a facet search cube watched all the way.
// Links laid out from the facets' ring positions are the lists the bulk
// build makes, also for a corner held twice and a vertex without facets,
// and replace the lists editing left; a bad layout changes nothing.
TEST(ModelEditing, LinksLaidOutFromRingPositionsMatchTheBulkBuild) {
  TSysModel m;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < 6; ++i) v.push_back(m.AddVertex({float(i % 3), float(i / 3), 0}));
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  for (const auto& c : std::vector<std::array<int, 3>>{{0, 1, 4}, {0, 4, 3}, {1, 2, 4}, {4, 2, 4}, {3, 4, 1}})
    m.AddFacet(v[c[0]], v[c[1]], v[c[2]]);  // v[5] stays without a facet
  std::unordered_map<const TSysVertex*, uint32_t> ring;
  for (TSysVertex* x : m.Vertices) ring.emplace(x, static_cast<uint32_t>(ring.size()));
  std::vector<uint32_t> corners;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex) corners.push_back(ring.at(c));
  const auto lists = [&] {
    std::vector<std::vector<const TSysFacet*>> all;
    for (TSysVertex* x : m.Vertices) all.emplace_back(x->Facets.begin(), x->Facets.end());
    return all;
  };
  m.FreeVertexFacetLinks();
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  const auto expected = lists();
  EXPECT_EQ(expected[4].size(), 6u) << "the facet that holds v4 twice is listed twice";
  // Lists that editing made on the heap are replaced too.
  m.FreeVertexFacetLinks();
  m.BuildVertexFacetLinks(/*UsePool=*/false);
  m.LayOutVertexFacetLinks(corners.data(), corners.size() / 3);
  EXPECT_TRUE(m.LinksBuilt);
  EXPECT_EQ(lists(), expected);
  EXPECT_TRUE(static_cast<bool>(v[5]->Facets)) << "a vertex without facets has an empty list";
  std::vector<uint32_t> outside = corners;
  outside[7] = 6;
  EXPECT_THROW(m.LayOutVertexFacetLinks(outside.data(), outside.size() / 3), EInvalidOperation);
  EXPECT_THROW(m.LayOutVertexFacetLinks(corners.data(), corners.size() / 3 - 1), EInvalidOperation);
  EXPECT_EQ(lists(), expected) << "a refused layout leaves the links";
}

TEST(ModelEditing, RandomEditsKeepLinksEdgesCubeAndEventsConsistent) {
  TSysModel m;
  meshfix::MakeSphere(m, 3);
  m.BuildEdgeList();
  auto* cube = meshfix::AttachRecordingCube(m);
  TEventLog log(m);
  std::mt19937 rng(12345);
  int splits = 0, collapses = 0, deletions = 0, refills = 0;
  for (int step = 0; step < 3000 && m.Facets.Count > 50; ++step) {
    TSysFacet* f = meshfix::FacetAt(m, static_cast<int>(rng() % static_cast<unsigned>(m.Facets.Count)));
    int side = static_cast<int>(rng() % 3);
    TSysVertex* a = f->Vertex[side];
    TSysVertex* b = f->Vertex[(side + 1) % 3];
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        splits += m.SplitEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), rng() % 2 == 0) != nullptr;
        break;
      case 3:
      case 4:
      case 5: {
        int32_t result;
        m.ContractEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), result, nullptr, /*DeleteIsolated=*/true,
                       rng() % 4 == 0);
        collapses += result == 0;
        break;
      }
      case 6: {
        TSysVertex* c = f->Vertex[(side + 2) % 3];
        m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
        ++deletions;
        if (rng() % 2 == 0 && m.CanAddFacet(a, b, c)) {
          m.AddFacet(a, b, c);
          ++refills;
        }
        break;
      }
      default:
        m.MoveVertex(a, VectorScale3f(a->Position(), 1.01f));
        break;
    }
    if (step % 250 == 0) {
      meshfix::ExpectConsistent(m, cube);
      if (HasFailure()) return;
    }
  }
  meshfix::ExpectConsistent(m, cube);
  log.ExpectMatches(m);
  EXPECT_GT(splits, 300);
  EXPECT_GT(collapses, 300);
  EXPECT_GT(deletions, 100);
  EXPECT_GT(refills, 20);
}

}  // namespace
