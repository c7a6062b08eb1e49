// Widening holes: holes cut into a sphere and a flat grid are widened by
// rings of facets, left alone when flat under the curvature check, and
// small loops touching others are deleted.

#include "meshops/qeExtendHolesComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "geometry/qeUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "platform/MessageSink.h"

namespace {

// An N x N grid of unit cells in z = 0, each cell two facets facing +z,
// without the cells for which Skip is true.
void ExtendHolesComponentAMakeGrid(TSysModel& m, int n, const std::function<bool(int, int)>& skip) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({float(i), float(j), 0}));
  auto at = [&](int i, int j) { return v[j * (n + 1) + i]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (!skip(i, j)) {
        m.AddFacet(at(i, j), at(i + 1, j), at(i, j + 1));
        m.AddFacet(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
      }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // Drop the vertices of skipped cells that no facet uses.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* x : m.Vertices)
    if (FacetCountOf(x) == 0) m.DeleteVertex(x, /*DeleteIsolated=*/false);
  m.FreeVertexFacetLinks();
}

// The least distance of a boundary vertex from P.
float RimDistance(TSysModel& m, const TVector3f& p) {
  BuildBoundaryLoops(&m, m.Boundaries);
  float best = std::numeric_limits<float>::max();
  for (TSysEdgeVertexPtrList* l : m.Boundaries)
    for (TSysVertex* v : *l) best = std::min(best, VectorDistance3f(v->Position(), p));
  m.Boundaries.Clear();
  return best;
}

// A sphere of radius 10 with the facets around its first vertex removed.
TVector3f MakeSphereHole(TSysModel& m) {
  holefix::MakeRoundSphere(m, 3, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* centre = m.Vertices.First;
  const TVector3f p = centre->Position();
  for (TSysFacet* f : m.Facets)
    if (f->HasVertex(centre)) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  m.FreeVertexFacetLinks();
  return p;
}

TEST(ExtendHoles, EachExtensionRemovesOneMoreRing) {
  // Side length of the level-3 sphere of radius 10: about 1.2.
  struct TCase {
    int NumExtension;
    float Low, High;
  };
  for (const TCase t : {TCase{0, 0.8f, 1.6f}, TCase{1, 2.0f, 2.9f}, TCase{2, 3.1f, 4.2f}}) {
    SCOPED_TRACE(t.NumExtension);
    TSysModel m;
    const TVector3f centre = MakeSphereHole(m);
    const int before = m.Facets.Count;
    TqeExtendHolesComponentA c;
    c.NumExtension = t.NumExtension;
    c.MinBoundaryFacets = 10;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    const float d = RimDistance(m, centre);
    EXPECT_GT(d, t.Low);
    EXPECT_LT(d, t.High);
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    if (t.NumExtension == 0) {
      EXPECT_EQ(m.Facets.Count, before);
    }
    EXPECT_EQ(c.ContractSplit, t.NumExtension > 0);
  }
}

// Only the rim of the widened hole is regularised (its sides split to half
// the mean side), whatever place the loops take in the rebuilt list.
TEST(ExtendHoles, TheWidenedRimIsRegularised) {
  TSysModel m;
  const TVector3f small = MakeSphereHole(m);
  const TVector3f large = VectorScale3f(small, -1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, large, 3.5f);
  float mean = 0, deviation = 0;
  m.Facets.GetEdgeLengthStats(mean, deviation);
  m.FreeVertexFacetLinks();
  TqeExtendHolesComponentA c;
  c.NumExtension = 1;
  c.MinBoundaryFacets = 10;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  BuildBoundaryLoops(&m, m.Boundaries);
  ASSERT_EQ(m.Boundaries.Count, 2);
  for (TSysEdgeVertexPtrList* l : m.Boundaries) {
    float longest = 0;
    for (TSysVertexPtr* n : l->Nodes())
      longest = std::max(longest, VectorDistance3f(n->Vertex->Position(), n->Next->Vertex->Position()));
    const bool widened = VectorDistance3f(l->First->Vertex->Position(), small) < 6;
    SCOPED_TRACE(widened);
    if (widened) {
      EXPECT_LE(longest, mean * 0.5f * 1.001f);
    } else {
      EXPECT_GT(longest, mean * 0.5f);
    }
  }
  m.Boundaries.Clear();
}

TEST(ExtendHoles, OnlyTheLargestPieceOrThePiecesAboveTheAreaStay) {
  TSysModel m;
  holefix::MakeRoundSphere(m, 2, 10);
  TSysModel small;
  holefix::MakeRoundSphere(small, 2, 1);
  m.AppendModel(small, /*SelectedOnly=*/false);
  TqeExtendHolesComponentA c;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(m.Facets.Count, 320);
  EXPECT_GT(m.Vertices.GetCenter().X, -1.0f);

  TSysModel both;
  holefix::MakeRoundSphere(both, 2, 10);
  both.AppendModel(small, /*SelectedOnly=*/false);
  c.OModel = &both;
  c.MinPieceArea = 1;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(both.Facets.Count, 640);
}

TEST(ExtendHoles, CurvatureCheckWidensOnlyCurvedHoles) {
  struct TCase {
    const char* Name;
    bool Flat;
    bool Extended;
  };
  for (const TCase& t : {TCase{"flat", true, false}, TCase{"small sphere", false, true}}) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    TVector3f centre{4, 4, 0};
    if (t.Flat) {
      ExtendHolesComponentAMakeGrid(m, 8, [](int i, int j) { return (i == 3 || i == 4) && (j == 3 || j == 4); });
    } else {
      holefix::MakeRoundSphere(m, 1, 0.5f);
      m.BuildVertexFacetLinks(/*UsePool=*/true);
      TSysVertex* v = m.Vertices.First;
      centre = v->Position();
      for (TSysFacet* f : m.Facets)
        if (f->HasVertex(v)) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      m.FreeVertexFacetLinks();
    }
    const int facets = m.Facets.Count, vertices = m.Vertices.Count;
    const float rim = RimDistance(m, centre);
    TqeExtendHolesComponentA c;
    c.CurvatureCheck = true;
    c.MinBoundaryFacets = 10;
    c.NumExtension = 1;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    if (t.Extended) {
      EXPECT_GT(RimDistance(m, centre), rim * 1.5f);
    } else {
      // Nothing of the temporary closing is left, nothing was removed.
      EXPECT_EQ(m.Facets.Count, facets);
      EXPECT_EQ(m.Vertices.Count, vertices);
      EXPECT_EQ(RimDistance(m, centre), rim);
    }
    EXPECT_EQ(holefix::CountFlagged(m, 1), 0);
  }
}

TEST(ExtendHoles, TouchingLoopsLoseTheSmallerOne) {
  TSysModel m;
  // A one-cell hole and a 2 x 2 hole sharing the grid vertex (4, 4).
  ExtendHolesComponentAMakeGrid(
      m, 10, [](int i, int j) { return (i == 3 && j == 3) || ((i == 4 || i == 5) && (j == 4 || j == 5)); });
  TqeExtendHolesComponentA c;
  c.NumExtension = 0;
  c.DeleteLoops = true;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  auto find = [&](float x, float y) -> TSysVertex* {
    for (TSysVertex* v : m.Vertices)
      if (v->X == x && v->Y == y) return v;
    return nullptr;
  };
  // The small hole's other corners went with their facets; the shared
  // vertex stays, and so do the big hole's corners.
  EXPECT_EQ(find(3, 3), nullptr);
  EXPECT_EQ(find(4, 3), nullptr);
  EXPECT_EQ(find(3, 4), nullptr);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  ASSERT_NE(find(4, 4), nullptr);
  EXPECT_TRUE(HasFacetLinks(find(4, 4)));
  EXPECT_NE(find(6, 6), nullptr);
  EXPECT_EQ(m.Facets.Count, 200 - 2 - 8 - 11);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 0xC0, 0u);
}

TEST(ExtendHoles, FailureIsShownAndReported) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TqeExtendHolesComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Unable to extend holes (OModel = nil)");
  EXPECT_EQ(sink.LastText(), c.MessageText);
}

}  // namespace
