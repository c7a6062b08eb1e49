// The geometric clean-up passes and the clean-up driver: short sides,
// slivers, folds and long sides on small fixtures, true repair counts, and
// a repaired mesh that admesh finds closed and consistently wound.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "geometry/CleanUpFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using namespace cleanfix;
using testsupport::HaveTool;
using testsupport::RunCommand;

constexpr float kNoAngleTest = 180;

TPassResult Slivers(TSysModel& m, bool countOnly = false) {
  TPassResult r{};
  r.Result = RemoveSliverFacets(&m, countOnly, /*ContinueAfterFirst=*/true, 0.001f, r.Found, r.Removed,
                                /*SelectedOnly=*/false, kNoAngleTest);
  return r;
}

TEST(CollapseShortEdges, ShortSideCollapsesAndTheLimitIsStrict) {
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 3, 3);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* a = v[5];  // (1, 1), an interior side to (2, 1)
  m.SplitEdge(a, v[6], {1.001f, 1, 0}, /*UpdateNormals=*/false);
  ASSERT_EQ(m.Facets.Count, 20);
  int32_t found, removed;
  ASSERT_TRUE(CollapseShortEdges(&m, true, true, 0.0015f, found, removed, false, kNoAngleTest));
  EXPECT_EQ(found, 2);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(m.Facets.Count, 20);
  ASSERT_TRUE(CollapseShortEdges(&m, false, true, 0.0015f, found, removed, false, kNoAngleTest));
  EXPECT_EQ(found, 1) << "the second facet of the side went with the first collapse";
  EXPECT_EQ(removed, 2);
  EXPECT_EQ(m.Facets.Count, 18);
  int atMidpoint = 0;
  for (TSysVertex* w : m.Vertices) atMidpoint += w->X == 1.0005f && w->Y == 1.0f;
  EXPECT_EQ(atMidpoint, 1) << "collapsed to the midpoint";
  EXPECT_EQ(m.Vertices.Count, 16);
  meshfix::ExpectConsistent(m);

  for (float side : {0.0015f, 0.0014f}) {
    TSysModel t;
    TSysVertex* p = t.AddVertex({0, 0, 0});
    t.AddFacet(p, t.AddVertex({side, 0, 0}), t.AddVertex({0, 0.01f, 0}));
    t.BuildVertexFacetLinks(/*UsePool=*/true);
    EXPECT_EQ(CollapseShortEdges(&t, true, false, 0.0015f, found, removed, false, kNoAngleTest), side < 0.0015f);
  }
}

TEST(CollapseShortEdges, FailuresDuringTheWalkReachTheCaller) {
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 3, 3);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.SplitEdge(v[5], v[6], {1.001f, 1, 0}, /*UpdateNormals=*/false);
  m.OnFacetRemoving = [](TSysFacet*) { throw std::runtime_error("listener failed"); };
  int32_t found, removed;
  EXPECT_THROW(CollapseShortEdges(&m, false, true, 0.0015f, found, removed, false, kNoAngleTest), std::runtime_error);
}

TEST(RemoveSliverFacets, DeleteFlipOrCollapse) {
  int32_t found, removed;
  {
    // The apex exactly at the height is no sliver.
    TSysModel m;
    TSideQuad q(m, 0.001f);
    EXPECT_FALSE(Slivers(m, true).Result);
  }
  {
    // On an open side the sliver is deleted.
    TSysModel m;
    TSideQuad q(m, 0.0005f, /*open=*/true);
    m.AddFacet(q.t, q.b, m.AddVertex({1, 1, 0}));
    TPassResult r = Slivers(m);
    EXPECT_EQ(r.Found, 1);
    EXPECT_EQ(r.Removed, 1);
    EXPECT_EQ(m.Facets.Count, 1);
    EXPECT_EQ(m.Vertices.Count, 3);
  }
  {
    // Across the quad the diagonal turns.
    TSysModel m;
    TSideQuad q(m, 0.0005f);
    TPassResult r = Slivers(m);
    EXPECT_EQ(r.Found, 1);
    EXPECT_EQ(r.Removed, 1);
    EXPECT_EQ(m.Facets.Count, 2);
    EXPECT_EQ(q.f->GetColor(), 0x808080u);
    EXPECT_TRUE(q.f->HasVertex(q.u) && q.f->HasVertex(q.t) && q.g->HasVertex(q.u) && q.g->HasVertex(q.t));
    EXPECT_EQ(DisagreeingSides(m), 0);
    EXPECT_FALSE(Slivers(m, true).Result);
    meshfix::ExpectConsistent(m);
  }
  {
    // The far corner is joined to the apex already: collapsed, not flipped.
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 1});
    TSysVertex* b = m.AddVertex({2, 0, 0});
    TSysVertex* t = m.AddVertex({1, 0.0005f, 0.5f});
    TSysVertex* u = m.AddVertex({1, -1, 0.5f});
    TSysFacet* f = m.AddFacet(a, b, t);
    TSysFacet* g = m.AddFacet(b, a, u);
    m.AddFacet(a, t, u);
    TPassResult r = Slivers(m);
    EXPECT_EQ(r.Found, 1);
    EXPECT_EQ(r.Removed, 1);
    ASSERT_EQ(m.Facets.Count, 1);
    EXPECT_EQ(m.Facets.First, g);
    EXPECT_TRUE(g->HasVertex(b) && g->HasVertex(t) && g->HasVertex(u));
    EXPECT_NE(f, m.Facets.First);
    meshfix::ExpectConsistent(m);
  }
  {
    // Counting changes nothing.
    TSysModel m;
    TSideQuad q(m, 0.0005f);
    TSnapshot before = Snap(m);
    ASSERT_TRUE(RemoveSliverFacets(&m, true, true, 0.001f, found, removed, false, kNoAngleTest));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(Snap(m), before);
    EXPECT_EQ(q.f->GetColor(), 0x000080u);
  }
}

// A closed tetrahedron whose facet over a, b, t is a sliver that can be
// neither flipped (t and u are joined) nor collapsed (each collapse would
// pinch the tetrahedron).
void AddStuckSliver(TSysModel& m, float x) {
  TSysVertex* a = m.AddVertex({x, 0, 0});
  TSysVertex* b = m.AddVertex({x + 2, 0, 0});
  TSysVertex* t = m.AddVertex({x + 1, 0.0005f, 0});
  TSysVertex* u = m.AddVertex({x + 1, -0.5f, 1});
  m.AddFacet(a, b, t);
  m.AddFacet(b, a, u);
  m.AddFacet(a, t, u);
  m.AddFacet(b, u, t);
}

TEST(RemoveSliverFacets, RemovedCountsOnlyTheRepairsMade) {
  TSysModel m;
  AddStuckSliver(m, 10);
  TSideQuad q(m, 0.0005f);
  TPassResult r = Slivers(m);
  EXPECT_EQ(r.Found, 2);
  EXPECT_EQ(r.Removed, 1) << "the stuck sliver is no repair";
  EXPECT_EQ(m.Facets.Count, 6);
  TPassResult again = Slivers(m, /*countOnly=*/true);
  EXPECT_EQ(again.Found, 1);
}

TEST(RemoveSliverFacets, TheModelsListenerIsBackAndHeardEveryRemoval) {
  TSysModel m;
  TSideQuad q(m, 0.0005f, /*open=*/true);
  m.AddFacet(q.t, q.b, m.AddVertex({1, 1, 0}));
  int heard = 0;
  m.OnFacetRemoving = [&](TSysFacet*) { ++heard; };
  EXPECT_EQ(Slivers(m).Removed, 1);
  EXPECT_EQ(heard, 1);
  ASSERT_TRUE(m.OnFacetRemoving);
  m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/true);
  EXPECT_EQ(heard, 2);
}

TEST(RemoveSliverFacets, MarksAndListenerAreBackWhenARepairFails) {
  TSysModel m;
  AddStuckSliver(m, 10);  // marked for another look, then
  TSideQuad q(m, 0.0005f, /*open=*/true);
  m.AddFacet(q.t, q.b, m.AddVertex({1, 1, 0}));
  m.OnFacetRemoving = [](TSysFacet*) { throw std::runtime_error("listener failed"); };
  int32_t found, removed;
  EXPECT_THROW(RemoveSliverFacets(&m, false, true, 0.001f, found, removed, false, kNoAngleTest), std::runtime_error);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0xC0u, 0u);
  EXPECT_THROW(m.OnFacetRemoving(nullptr), std::runtime_error) << "the caller's listener is back";
}

// A grid with one interior vertex pushed across its neighbours, so that the
// facets around it fold back onto the rest.
void MakeFoldedGrid(TSysModel& m) {
  auto v = geomfix::MakeGrid(m, 4, 4);
  v[12]->SetPosition({2.0f, 3.5f, 0});  // (2, 2) pushed past the row above
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

TEST(RemoveFoldedFacets, FoldsAreCollapsedAndCountedTruly) {
  TSysModel m;
  MakeFoldedGrid(m);
  int32_t found, removed;
  ASSERT_TRUE(RemoveFoldedFacets(&m, true, true, 30, found, removed, false));
  EXPECT_GT(found, 0);
  EXPECT_EQ(removed, 0);
  // A flat tetrahedron folds on every side and cannot be collapsed at all;
  // before it in the list, it must not count as repaired.
  TSysModel both;
  geomfix::MakeUnitTetrahedron(both, {10, 0, 0})[3]->SetPosition({10.3f, 0.3f, 0.0001f});
  both.AppendModel(m, /*SelectedOnly=*/false);
  both.BuildVertexFacetLinks(/*UsePool=*/true);
  both.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  const int32_t before = both.Facets.Count;
  ASSERT_TRUE(RemoveFoldedFacets(&both, false, true, 30, found, removed, false));
  EXPECT_GT(removed, 0);
  EXPECT_EQ(before - both.Facets.Count, 2 * removed) << "each interior collapse takes two facets";
  EXPECT_GE(found, removed + 4);
  // Only the tetrahedron is still folded.
  int32_t left, none;
  ASSERT_TRUE(RemoveFoldedFacets(&both, true, true, 30, left, none, false));
  EXPECT_EQ(left, 4);
  meshfix::ExpectConsistent(both);
}

TEST(RemoveFoldedFacets, TinyFacetsAreIgnored) {
  TSysModel m;
  // Two facets folded onto each other, one of area 5e-5.
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({0.01f, 0, 0});
  m.AddFacet(a, b, m.AddVertex({0.005f, 0.01f, 0}));
  m.AddFacet(b, a, m.AddVertex({0.005f, 0.02f, 0}));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found, removed;
  EXPECT_FALSE(RemoveFoldedFacets(&m, true, true, 30, found, removed, false));
}

TEST(SplitLongEdges, SplitsUntilNoSideIsLongerAndMarksWhatItTouched) {
  float mean, longest;
  {
    TSysModel m;
    geomfix::MakeGrid(m, 2, 2);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TSnapshot before = Snap(m);
    SplitLongEdges(&m, 0.05f);
    EXPECT_EQ(Snap(m), before);
    ScaleModelXYZ(&m, 0.5f, 0.5f, 1);
    TSnapshot half = Snap(m);
    SplitLongEdges(&m, 1.0f);
    EXPECT_EQ(Snap(m), half);
    for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 1u, 0u);
  }
  {
    TSysModel m;
    geomfix::MakeGrid(m, 2, 2);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    SplitLongEdges(&m, 1.0f);
    EXPECT_EQ(m.Facets.Count, 16);
    EXPECT_EQ(m.Vertices.Count, 13);
    m.Facets.GetMeanMaxEdgeLength(mean, longest);
    EXPECT_LE(longest, 1.0f);
    for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0x41u, 1u);
    meshfix::ExpectConsistent(m);
  }
  {
    // One long sliver of a strip needs many rounds.
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({16, 0, 0});
    m.AddFacet(a, b, m.AddVertex({0, 1, 0}));
    m.AddFacet(b, a, m.AddVertex({16, -1, 0}));
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    SplitLongEdges(&m, 1.5f);
    m.Facets.GetMeanMaxEdgeLength(mean, longest);
    EXPECT_LE(longest, 1.5f);
    EXPECT_EQ(DisagreeingSides(m), 0);
    meshfix::ExpectConsistent(m);
  }
}

TEST(SplitLongFlaggedEdges, OneSweepOverFlaggedFacetsWithMeanValues) {
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 2, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  v[0]->Value = 1;
  v[4]->Value = 3;
  v[0]->Tag = 2;
  v[4]->Tag = 5;
  v[4]->VertexColor = 0x123456;
  geomfix::FacetAt(m, 0)->Flags = 0x10;  // (0, 0), (1, 0), (1, 1): longest side 2-0
  SplitLongFlaggedEdges(&m, 0x10, 1.2f);
  ASSERT_EQ(m.Vertices.Count, 7);
  TSysVertex* n = m.Vertices.LastVertex();
  EXPECT_FLOAT_EQ(n->X, 0.5f);
  EXPECT_FLOAT_EQ(n->Y, 0.5f);
  EXPECT_EQ(n->VertexColor, 0x123456u);
  EXPECT_FLOAT_EQ(n->Value, 2);
  EXPECT_EQ(n->Tag, 4) << "3.5 rounds to even";
  for (TSysFacet* f : FacetsOf(n)) {
    EXPECT_EQ(f->Flags & 0x10u, 0x10u);
    for (TSysVertex* c : f->Vertex) EXPECT_EQ(c->Flags & 0x10u, 0x10u);
  }
  EXPECT_EQ(m.Facets.Count, 6) << "the unflagged facets keep their long sides";
}

// Short side, sliver, duplicate, fin, repeated corner and reversed facets
// planted in a sphere.
void PlantDefects(TSysModel& m) {
  TSysFacet* s = geomfix::FacetAt(m, 30);
  TVector3f p =
      VectorAdd3f(VectorScale3f(s->Vertex[0]->Position(), 0.997f), VectorScale3f(s->Vertex[1]->Position(), 0.003f));
  m.SplitEdge(s->Vertex[0], s->Vertex[1], p, /*UpdateNormals=*/false);
  TSysFacet* f = geomfix::FacetAt(m, 200);
  TVector3f mid = VectorMidpoint3f(f->Vertex[0]->Position(), f->Vertex[1]->Position());
  TVector3f c;
  FacetCentroid(f, c);
  SplitFacetAtPoint(&m, f, VectorAdd3f(mid, VectorScale3f(DirectionFromTo3f(mid, c), 0.0004f)));
  TSysFacet* d = geomfix::FacetAt(m, 100);
  m.AddFacet(d->Vertex[0], d->Vertex[1], d->Vertex[2]);
  TSysFacet* e = geomfix::FacetAt(m, 150);
  m.AddFacet(e->Vertex[0], e->Vertex[1], m.AddVertex({5, 5, 5}));
  TSysVertex* v = m.Vertices.First;
  m.AddFacet(v, v->Next, v);
  Reverse(geomfix::FacetAt(m, 250));
  Reverse(geomfix::FacetAt(m, 251));
}

TEST(CleanMesh, CleanMeshesPassUnchanged) {
  TSysModel m;
  MakeLinkedSphere(m);
  TSnapshot before = Snap(m);
  EXPECT_FALSE(MeshNeedsCleaning(&m));
  CleanMesh(&m);
  EXPECT_EQ(Snap(m), before);
  // Exactly at the limits is still clean.
  TSysModel t;
  TSysVertex* x = geomfix::MakeUnitTetrahedron(t)[1];
  x->X = 0.0015f;
  t.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_FALSE(MeshNeedsCleaning(&t));
  x->X = 0.0014f;
  EXPECT_TRUE(MeshNeedsCleaning(&t));
}

TEST(CleanMesh, OrientationSeesTheSidesAsTheNonManifoldRepairLeftThem) {
  // A wall below a grid side goes for the pair that agrees best; a facet
  // that hung on the wall by a side (wound against it) and a reversed grid
  // facet are oriented after it.
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 2, 2);
  TSysVertex* a = v[4];
  TSysVertex* b = v[5];  // on the border
  TSysVertex* y = m.AddVertex({1.5f, 1, -1});
  m.AddFacet(b, a, y);
  m.AddFacet(y, b, m.AddVertex({2, 0.5f, -1}));
  Reverse(geomfix::FacetAt(m, 0));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  CleanMesh(&m);
  EXPECT_EQ(m.Facets.Count, 9);
  EXPECT_EQ(DisagreeingSides(m), 0);
  for (auto& [side, count] : SideUse(m)) EXPECT_LE(count, 2);
  EXPECT_FALSE(MeshNeedsCleaning(&m));
  meshfix::ExpectConsistent(m);
}

TEST(CleanMesh, PlantedDefectsGiveAClosedConsistentSurface) {
  TSysModel m;
  MakeLinkedSphere(m);
  PlantDefects(m);
  // Every pass of the driver has something to do.
  int32_t found, removed;
  EXPECT_TRUE(RemoveFacetsWithRepeatedVertex(&m, true, false, found, removed));
  EXPECT_TRUE(RemoveNonManifoldEdgeFacets(&m, true, false, found, removed));
  EXPECT_TRUE(FixFacetOrientation(&m, true, false, found, removed));
  EXPECT_TRUE(CollapseShortEdges(&m, true, false, 0.0015f, found, removed, false, kNoAngleTest));
  EXPECT_TRUE(RemoveSliverFacets(&m, true, false, 0.001f, found, removed, false, kNoAngleTest));
  ASSERT_TRUE(MeshNeedsCleaning(&m));
  m.Vertices.FreeSearchCube();
  CleanMesh(&m);
  EXPECT_TRUE(m.LinksBuilt);
  EXPECT_FALSE(MeshNeedsCleaning(&m));
  EXPECT_TRUE(ClosedAndConsistent(m));
  EXPECT_GT(ModelVolume(&m), 3.5f) << "wound outward";
  meshfix::ExpectConsistent(m);
  TSnapshot cleaned = Snap(m);
  CleanMesh(&m);
  EXPECT_EQ(Snap(m), cleaned);

  if (!HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  std::string file = dir.File("cleaned.stl");
  m.SaveToSTLFile(file, nullptr);
  std::string report = RunCommand("admesh -e '" + file + "'");
  ASSERT_NE(testsupport::AdmeshFigure(report, "Number of facets", false), -1) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", true), m.Facets.Count) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Total disconnected facets", true), 0) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Edges fixed", true), 0) << report;
}

}  // namespace
