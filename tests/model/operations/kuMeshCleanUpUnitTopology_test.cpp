// The topological clean-up passes on small meshes with one planted defect
// each: what they count, what they repair, and that a clean mesh passes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "geometry/CleanUpFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

using namespace cleanfix;
using TPass = std::function<bool(TSysModel*, bool, bool, int32_t&, int32_t&)>;

TPassResult RunPass(const TPass& pass, TSysModel& m, bool countOnly, bool continueAfterFirst) {
  TPassResult r{};
  r.Result = pass(&m, countOnly, continueAfterFirst, r.Found, r.Removed);
  return r;
}

struct TDefectCase {
  std::string Name;
  TPass Pass;
  std::function<void(TSysModel&)> Plant;
  int32_t Found;           // with CountOnly and ContinueAfterFirst
  int32_t FoundRepairing;  // when repairing
  int32_t Removed;
  int32_t FacetsAfter;
};

// A sphere with an extra fin hung on one of its sides.
void PlantFin(TSysModel& m) {
  TSysFacet* f = m.Facets.First;
  TSysVertex* tip = m.AddVertex({3, 3, 3});
  m.AddFacet(f->Vertex[0], f->Vertex[1], tip);
}

TEST(TopologicalPasses, EachDefectIsCountedThenRepaired) {
  const TDefectCase cases[] = {
      {"repeated vertex", RemoveFacetsWithRepeatedVertex,
       [](TSysModel& m) {
         TSysVertex* v = m.Vertices.First;
         m.AddFacet(v, v, v->Next);
         m.AddFacet(v->Next, v->Next, v->Next);
       },
       2, 2, 2, 320},
      {"duplicate facets", RemoveNonManifoldEdgeFacets,
       [](TSysModel& m) {
         TSysFacet* f = geomfix::FacetAt(m, 10);
         TSysFacet* g = geomfix::FacetAt(m, 20);
         m.AddFacet(f->Vertex[0], f->Vertex[1], f->Vertex[2]);
         m.AddFacet(g->Vertex[1], g->Vertex[0], g->Vertex[2]);
       },
       // Counting meets each pair, and each side with more than two facets,
       // from every facet on the side.
       36, 2, 2, 320},
      {"fin on a side", RemoveNonManifoldEdgeFacets, PlantFin, 3, 1, 1, 320},
      {"reversed facets", FixFacetOrientation,
       [](TSysModel& m) {
         for (int i : {3, 4, 100}) Reverse(geomfix::FacetAt(m, i));
       },
       3, 3, 3, 320},
      {"two cones on one apex", RemoveNonManifoldVertexFans,
       [](TSysModel& m) {
         TSysVertex* apex = m.Vertices.First;
         TVector3f p = apex->Position();
         TSysVertex* a = m.AddVertex(VectorAdd3f(p, {0.2f, 0.3f, 0.5f}));
         TSysVertex* b = m.AddVertex(VectorAdd3f(p, {-0.3f, 0.1f, 0.5f}));
         TSysVertex* c = m.AddVertex(VectorAdd3f(p, {0.1f, -0.3f, 0.5f}));
         m.AddFacet(apex, a, b);
         m.AddFacet(apex, b, c);
         m.AddFacet(apex, c, a);
         m.AddFacet(a, c, b);
       },
       3, 3, 3, 321},
  };
  for (const TDefectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    MakeLinkedSphere(m);
    int32_t f, r;
    EXPECT_FALSE(c.Pass(&m, true, true, f, r)) << "the sphere itself is clean";
    c.Plant(m);
    TSnapshot planted = Snap(m);

    TPassResult first = RunPass(c.Pass, m, /*countOnly=*/true, /*continueAfterFirst=*/false);
    EXPECT_TRUE(first.Result);
    EXPECT_EQ(first.Found, 1);
    TPassResult all = RunPass(c.Pass, m, /*countOnly=*/true, /*continueAfterFirst=*/true);
    EXPECT_TRUE(all.Result);
    EXPECT_EQ(all.Found, c.Found);
    EXPECT_EQ(all.Removed, 0);
    EXPECT_EQ(Snap(m), planted) << "counting changed the mesh";

    TPassResult repair = RunPass(c.Pass, m, /*countOnly=*/false, /*continueAfterFirst=*/false);
    EXPECT_TRUE(repair.Result);
    EXPECT_EQ(repair.Found, c.FoundRepairing);
    EXPECT_EQ(repair.Removed, c.Removed);
    EXPECT_EQ(m.Facets.Count, c.FacetsAfter);
    meshfix::ExpectConsistent(m);
    EXPECT_FALSE(RunPass(c.Pass, m, true, true).Result) << "a second run still finds something";
    for (TSysFacet* g : m.Facets) EXPECT_EQ(g->Flags & 0xC0, 0u) << "a working mark was left";
  }
}

TEST(RemoveNonManifoldEdgeFacets, DuplicateLaterInTheVertexListGoes) {
  TSysModel m;
  MakeLinkedSphere(m);
  TSysFacet* original = geomfix::FacetAt(m, 7);
  TSysFacet* copy = m.AddFacet(original->Vertex[2], original->Vertex[1], original->Vertex[0]);
  int32_t found, removed;
  ASSERT_TRUE(RemoveNonManifoldEdgeFacets(&m, false, true, found, removed));
  bool originalStays = false, copyStays = false;
  for (TSysFacet* f : m.Facets) {
    originalStays = originalStays || f == original;
    copyStays = copyStays || f == copy;
  }
  EXPECT_TRUE(originalStays);
  EXPECT_FALSE(copyStays);
}

TEST(RemoveNonManifoldEdgeFacets, FinGoesFirstThenTheBestAgreeingPairStays) {
  // A flat grid side a-b with a fin above and a wall below that hangs on to
  // a further facet: four facets on one side.
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 2, 2);
  TSysVertex* a = v[4];  // (1, 1)
  TSysVertex* b = v[5];  // (2, 1)
  TSysVertex* x = m.AddVertex({1.5f, 1, 1});
  TSysVertex* y = m.AddVertex({1.5f, 1, -1});
  TSysVertex* w = m.AddVertex({1, 2, -1});
  TSysFacet* fin = m.AddFacet(a, b, x);
  TSysFacet* wall = m.AddFacet(b, a, y);
  m.AddFacet(a, y, w);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found, removed;
  ASSERT_TRUE(RemoveNonManifoldEdgeFacets(&m, false, true, found, removed));
  EXPECT_EQ(found, 2);
  EXPECT_EQ(removed, 2);
  std::vector<TSysFacet*> onSide;
  CollectEdgeFacets(a, b, onSide);
  ASSERT_EQ(onSide.size(), 2u);
  for (TSysFacet* f : onSide) {
    EXPECT_NE(f, fin);
    EXPECT_NE(f, wall);
    EXPECT_FLOAT_EQ(f->Normal.Z, 1.0f);
  }
  EXPECT_EQ(m.Facets.Count, 9);
  meshfix::ExpectConsistent(m);
}

TEST(FixFacetOrientation, TurnsTheMinorityWithNewNormalsAndDeletesNothing) {
  struct TCase {
    std::string Name;
    std::vector<int> Reversed;
    int32_t Turned;
  };
  // A facet whose two neighbours both disagree (a grid corner) is turned as
  // well; most reversed turns the rest.
  const TCase cases[] = {{"grid corner", {0}, 1}, {"patch", {8, 9, 10, 11}, 4}, {"most", {}, 6}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    geomfix::MakeGrid(m, 4, 2);  // 16 facets
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    std::vector<int> reversed = c.Reversed;
    if (reversed.empty())
      for (int i = 0; i < 10; ++i) reversed.push_back(i);
    for (int i : reversed) Reverse(geomfix::FacetAt(m, i));
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    int32_t found, removed;
    ASSERT_TRUE(FixFacetOrientation(&m, false, true, found, removed));
    EXPECT_EQ(found, c.Turned);
    EXPECT_EQ(removed, c.Turned);
    EXPECT_EQ(m.Facets.Count, 16);
    EXPECT_EQ(DisagreeingSides(m), 0);
    const float up = c.Reversed.empty() ? -1.0f : 1.0f;
    for (TSysFacet* f : m.Facets) {
      TVector3f n;
      CalcFacetNormal(f, n);
      EXPECT_FLOAT_EQ(n.Z, up);
      EXPECT_FLOAT_EQ(f->Normal.Z, up) << "stored normal not recomputed";
      for (const TVector3f& cn : f->CornerNormals) EXPECT_FLOAT_EQ(cn.Z, up) << "corner normal not recomputed";
    }
    meshfix::ExpectConsistent(m);
  }
}

TEST(FixFacetOrientation, CountingColoursAndAOneSidedStrip) {
  TSysModel m;
  MakeLinkedSphere(m);
  TSysFacet* wrong = geomfix::FacetAt(m, 50);
  Reverse(wrong);
  TSnapshot before = Snap(m);
  int32_t found, removed;
  EXPECT_TRUE(FixFacetOrientation(&m, true, true, found, removed));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(Snap(m), before);
  int coloured = 0;
  for (TSysFacet* f : m.Facets) coloured += f->GetColor() == 0x000081;
  EXPECT_EQ(wrong->GetColor(), 0x000081u);
  EXPECT_EQ(coloured, 4) << "the reversed facet and its three neighbours";

  // A strip of six quads joined with a half twist has no consistent
  // winding: one side is left disagreeing, and nothing is deleted.
  TSysModel strip;
  const int n = 6;
  std::vector<TSysVertex*> top, bottom;
  for (int i = 0; i < n; ++i) {
    double a = 2 * 3.14159265358979 * i / n, t = a / 2;
    TVector3f c{static_cast<float>(3 * std::cos(a)), static_cast<float>(3 * std::sin(a)), 0};
    TVector3f d{static_cast<float>(std::cos(t) * std::cos(a)), static_cast<float>(std::cos(t) * std::sin(a)),
                static_cast<float>(std::sin(t))};
    top.push_back(strip.AddVertex(VectorAdd3f(c, d)));
    bottom.push_back(strip.AddVertex(VectorSub3f(c, d)));
  }
  for (int i = 0; i < n; ++i) {
    TSysVertex *p = top[i], *q = bottom[i];
    TSysVertex *r = i + 1 < n ? top[i + 1] : bottom[0], *s = i + 1 < n ? bottom[i + 1] : top[0];
    strip.AddFacet(p, q, s);
    strip.AddFacet(p, s, r);
  }
  strip.BuildVertexFacetLinks(/*UsePool=*/true);
  ASSERT_TRUE(FixFacetOrientation(&strip, false, true, found, removed));
  EXPECT_EQ(strip.Facets.Count, 2 * n);
  EXPECT_EQ(DisagreeingSides(strip), 1);
  EXPECT_EQ(found, removed + 1);
}

// The fan pass as plainly as it can be said: every vertex round the ring,
// fans walked with the facet mark 0x40, deleting as it goes.
int32_t PlainFanPass(TSysModel& m) {
  int32_t removed = 0;
  m.Facets.AndFlags(~0x40u);
  std::vector<TSysVertex*> ring;
  for (TSysVertex* v : m.Vertices) ring.push_back(v);
  for (TSysVertex* w : ring) {
    auto links = FacetsOf(w);
    std::vector<TSysFacet*> list(links.begin(), links.end());
    bool closed = false;
    for (size_t s = 0; s < list.size() && !closed; ++s) {
      if (list[s]->Flags & 0x40) continue;
      list[s]->Flags |= 0x40;
      int k = list[s]->IndexOfVertex(w);
      TSysVertex* b = list[s]->Vertex[(k + 1) % 3];
      TSysVertex* t = list[s]->Vertex[(k + 2) % 3];
      for (bool stepped = true; stepped && !closed;) {
        stepped = false;
        for (size_t i = s + 1; i < list.size() && !stepped; ++i) {
          TSysFacet* g = list[i];
          int j = g->IndexOfVertex(w);
          if ((g->Flags & 0x40) || g->Vertex[(j + 1) % 3] != t) continue;
          g->Flags |= 0x40;
          t = g->Vertex[(j + 2) % 3];
          closed = t == b;
          stepped = true;
        }
      }
    }
    for (TSysFacet* g : list)
      if (closed && !(g->Flags & 0x40)) {
        m.DeleteFacet(g, /*DeleteIsolatedVertices=*/false);
        ++removed;
      }
    for (TSysFacet* g : FacetsOf(w)) g->Flags &= ~0x40u;
  }
  return removed;
}

TEST(RemoveNonManifoldVertexFans, SameAsThePlainPassWhereRepairsMeet) {
  // Three closed tetrahedra: A on u, B over u and w, D on w, in that order
  // in the facet list, with w first in the ring. Repairing u first leaves w
  // with one fan; repairing w first (the ring order) takes D's facets at w.
  auto build = [](TSysModel& m) {
    TSysVertex* w = m.AddVertex({5, 0, 0});
    TSysVertex* u = m.AddVertex({0, 0, 0});
    AddTetrahedron(m, u, m.AddVertex({-1, 1, 0}), m.AddVertex({-1, -1, 1}), m.AddVertex({-1, -1, -1}));
    AddTetrahedron(m, u, w, m.AddVertex({2, 2, 0}), m.AddVertex({2, 0, 2}));
    AddTetrahedron(m, w, m.AddVertex({6, 1, 0}), m.AddVertex({6, -1, 1}), m.AddVertex({6, -1, -1}));
    m.BuildVertexFacetLinks(/*UsePool=*/true);
  };
  TSysModel ours, plain;
  build(ours);
  build(plain);
  int32_t found, removed;
  RemoveNonManifoldVertexFans(&ours, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  const int32_t plainRemoved = PlainFanPass(plain);
  EXPECT_EQ(plainRemoved, 6);
  EXPECT_EQ(removed, plainRemoved);
  EXPECT_EQ(Snap(ours), Snap(plain));
}

TEST(RemoveNonManifoldVertexFans, OpenFansAtAVertexAreLeftAlone) {
  // Two triangles touching at one corner: no closed fan, nothing to do.
  TSysModel m;
  TSysVertex* c = m.AddVertex({0, 0, 0});
  m.AddFacet(c, m.AddVertex({1, 0, 0}), m.AddVertex({1, 1, 0}));
  m.AddFacet(c, m.AddVertex({-1, 0, 0}), m.AddVertex({-1, -1, 0}));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found, removed;
  EXPECT_FALSE(RemoveNonManifoldVertexFans(&m, false, true, found, removed));
  EXPECT_EQ(m.Facets.Count, 2);
}

TEST(RemoveNonManifoldVertexFans, TheConeMetSecondLosesItsApexFacets) {
  TSysModel m;
  auto first = meshfix::MakeTetrahedron(m);
  // A second tetrahedron on the first one's vertex 0.
  TSysVertex* apex = first[0];
  TSysVertex* a = m.AddVertex({2, 2, 1});
  TSysVertex* b = m.AddVertex({1, 2, 2});
  TSysVertex* c = m.AddVertex({2, 1, 2});
  TSysFacet* base = AddTetrahedron(m, apex, a, b, c);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found, removed;
  ASSERT_TRUE(RemoveNonManifoldVertexFans(&m, false, true, found, removed));
  EXPECT_EQ(found, 3);
  EXPECT_EQ(removed, 3);
  ASSERT_EQ(m.Facets.Count, 5);
  EXPECT_EQ(m.Facets.Last, base);
  EXPECT_EQ(FacetCountOf(apex), 3);
  EXPECT_EQ(m.Vertices.Count, 7);
  meshfix::ExpectConsistent(m);
}

}  // namespace
