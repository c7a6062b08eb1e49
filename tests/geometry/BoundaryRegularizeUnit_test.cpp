// Boundary regularisation: spikes, short-edge collapse, long-edge splits,
// and the hole-closing helpers.

#include "geometry/BoundaryRegularizeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/OpenMeshCheck.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/ErrorText.h"

namespace {

// A fan of facets (C, B_i, B_i+1) round a centre at the origin: every rim
// vertex has two facets, so none is a spike; the loop runs B_0, B_1, ...
std::vector<TSysVertex*> MakeFan(TSysModel& m, const std::vector<TVector3f>& rim) {
  TSysVertex* c = m.AddVertex({0, 0, 0});
  std::vector<TSysVertex*> b;
  for (const TVector3f& p : rim) b.push_back(m.AddVertex(p));
  for (size_t i = 0; i < b.size(); ++i) m.AddFacet(c, b[i], b[(i + 1) % b.size()]);
  return b;
}

std::vector<TVector3f> Square(float half) {
  return {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
}

TSysEdgeVertexPtrList& Loops(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(&m, m.Boundaries);
  return *m.Boundaries.First;
}

void StartLoopAt(TSysEdgeVertexPtrList& loop, const TSysVertex* v) {
  for (TSysVertexPtr* n : loop.Nodes())
    if (n->Vertex == v) {
      loop.First = n;
      return;
    }
  FAIL() << "vertex not on the loop";
}

std::vector<float> RimEdgeLengths(const TSysEdgeVertexPtrList& loop) {
  std::vector<float> d;
  for (TSysVertexPtr* n : loop.Nodes())
    d.push_back(VectorDistance3f(n->Vertex->Position(), n->Next->Vertex->Position()));
  return d;
}

using geomfix::FacetsOpenMeshRefuses;

bool AllFinite(TSysModel& m) {
  for (TSysVertex* v : m.Vertices)
    if (!std::isfinite(v->X) || !std::isfinite(v->Y) || !std::isfinite(v->Z)) return false;
  return true;
}

}  // namespace

TEST(BoundaryRegularize, LongRimEdgesEndAsEqualPiecesWithinTheSplitLength) {
  struct TCase {
    float Half, Split;
    int Pieces;
  } cases[] = {{2.5f, 1.5f, 4}, {2.5f, 5.0f, 1}, {2.5f, 2.4f, 4}, {0.5f, 0.3f, 4}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Split);
    TSysModel m;
    MakeFan(m, Square(k.Half));
    TSysEdgeVertexPtrList& loop = Loops(m);
    m.FreeVertexFacetLinks();
    EXPECT_EQ(RegularizeBoundary(m, loop, false, 0.01f, k.Split, false, -1, -1, -1), 0);
    EXPECT_FALSE(m.LinksBuilt);
    EXPECT_EQ(loop.Count, 4 * k.Pieces);
    for (float d : RimEdgeLengths(loop)) EXPECT_NEAR(d, 2 * k.Half / k.Pieces, 1e-5f);
    EXPECT_EQ(m.Facets.Count, 4 * k.Pieces);
    EXPECT_EQ(FacetsOpenMeshRefuses(m), 0);
    // The loop still is the model's rim.
    Loops(m);
    EXPECT_EQ(m.Boundaries.First->Count, 4 * k.Pieces);
  }
}

TEST(BoundaryRegularize, SplitLimitThatIsNotPositiveSplitsNothing) {
  for (float limit : {0.0f, -1.0f, NAN}) {
    TSysModel m;
    MakeFan(m, Square(1));
    TSysEdgeVertexPtrList& loop = Loops(m);
    bool changed = false;
    EXPECT_EQ(SplitLongBoundaryEdges(m, loop, changed, limit), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(m.Facets.Count, 4);
  }
}

// Far from the origin a rim edge can be a few float steps long; halving
// stops at one step instead of splitting for ever at the same point.
TEST(BoundaryRegularize, SplitsEndAtOneFloatStep) {
  const float u = std::nextafter(1000.0f, 2000.0f) - 1000.0f;
  TSysModel m;
  MakeFan(m, {{1000, 1000, 1000}, {1000 + 4 * u, 1000, 1000}, {1000, 1000 + 4 * u, 1000}});
  TSysEdgeVertexPtrList& loop = Loops(m);
  bool changed = false;
  EXPECT_EQ(SplitLongBoundaryEdges(m, loop, changed, 1e-12f), 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(loop.Count, 12);
  for (float d : RimEdgeLengths(loop)) EXPECT_GT(d, 0);
}

TEST(BoundaryRegularize, NothingToDoWithoutLoopsOrFacets) {
  TSysModel closed;
  geomfix::MakeUnitTetrahedron(closed);
  TSysEdgeVertexPtrList stray;
  EXPECT_EQ(RegularizeBoundary(closed, stray, false, 1, 1, false, -1, -1, -1), 1);
  EXPECT_EQ(RegularizeAllBoundaries(closed, false, false, 1, 1, -1, -1, -1), 1);
  EXPECT_FALSE(closed.LinksBuilt);
  EXPECT_EQ(closed.Facets.Count, 4);
  bool changed = false;
  EXPECT_EQ(CleanBoundaryLoop(closed, stray, 10, changed, 1), 1);
  EXPECT_EQ(SplitLongBoundaryEdges(closed, stray, changed, 1), 1);

  // An open chain handed in is no rim: nothing is done to it.
  TSysModel fan;
  std::vector<TSysVertex*> b = MakeFan(fan, Square(2.5f));
  Loops(fan);
  TSysEdgeVertexPtrList open;
  for (TSysVertex* v : b) open.Add(v);
  EXPECT_EQ(RegularizeBoundary(fan, open, false, 1, 1, false, -1, -1, -1), 0);
  EXPECT_EQ(open.Count, 4);
  EXPECT_EQ(fan.Facets.Count, 4);

  // Loops of a model whose facets have gone cannot be split.
  TSysModel bare;
  MakeFan(bare, Square(1));
  TSysEdgeVertexPtrList& loop = Loops(bare);
  while (bare.Facets.First) bare.DeleteFacet(bare.Facets.First, /*DeleteIsolatedVertices=*/false);
  EXPECT_EQ(ErrorOf([&] { SplitLongBoundaryEdges(bare, loop, changed, 1); }),
            "Can not split edges if no triangles exists");
  EXPECT_EQ(ErrorOf([&] { SplitAllLongBoundaryEdges(bare, changed, 1); }),
            "Can not split edges if no triangles exists");
}

TEST(BoundaryRegularize, SmoothingIsRefusedBeforeTheMeshChanges) {
  TSysModel m;
  MakeFan(m, Square(2.5f));
  TSysEdgeVertexPtrList& loop = Loops(m);
  EXPECT_EQ(ErrorOf([&] { RegularizeBoundary(m, loop, true, 0, 1, false, -1, -1, -1); }),
            "not supported in this build");
  EXPECT_EQ(ErrorOf([&] { RegularizeAllBoundaries(m, false, true, 0, 1, -1, -1, -1); }), "not supported in this build");
  EXPECT_EQ(m.Facets.Count, 4);
  EXPECT_EQ(loop.Count, 4);
}

// A triangle hanging on a rim edge is cut off even when nothing may be
// collapsed (CleanLength 0), and the spike's vertex leaves loop and model.
TEST(BoundaryRegularize, SpikesGoEvenWithCleanLengthZero) {
  TSysModel m;
  std::vector<TSysVertex*> b = MakeFan(m, Square(1));
  TSysVertex* spike = m.AddVertex({0, -3, 0});
  m.AddFacet(b[1], b[0], spike);
  TSysEdgeVertexPtrList& loop = Loops(m);
  ASSERT_EQ(loop.Count, 5);
  StartLoopAt(loop, b[2]);
  EXPECT_EQ(RegularizeBoundary(m, loop, false, 0, 100, false, -1, -1, -1), 0);
  EXPECT_EQ(m.Facets.Count, 4);
  EXPECT_EQ(m.Vertices.Count, 5);
  EXPECT_EQ(loop.Count, 4);
  for (TSysVertexPtr* n : loop.Nodes()) EXPECT_NE(n->Vertex->Y, -3.0f);
}

// A short rim edge X-N collapses when N is X's nearest facet neighbour and
// not the loop's first vertex; the survivor sits between them.
TEST(BoundaryRegularize, ShortRimEdgeCollapsesUnlessItWouldTakeTheFirstVertex) {
  struct TCase {
    const char* What;
    int Start;  // rim index the loop starts at
    int Facets, Rim;
  } cases[] = {{"collapsed", 0, 5, 5}, {"first vertex kept", 3, 6, 6}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TSysModel m;
    // Rim 2 and 3 lie 0.1 apart; everything else is 2 or more apart.
    std::vector<TSysVertex*> b =
        MakeFan(m, {{3, 0, 0}, {1.5f, 2.6f, 0}, {-1.5f, 2.6f, 0}, {-1.6f, 2.55f, 0}, {-3, 0, 0}, {0, -3, 0}});
    TSysEdgeVertexPtrList& loop = Loops(m);
    StartLoopAt(loop, b[k.Start]);
    EXPECT_EQ(RegularizeBoundary(m, loop, false, 0.5f, 100, false, -1, -1, -1), 0);
    EXPECT_EQ(m.Facets.Count, k.Facets);
    EXPECT_EQ(loop.Count, k.Rim);
    EXPECT_EQ(loop.First->Vertex, b[k.Start]);
    EXPECT_EQ(FacetsOpenMeshRefuses(m), 0);
    if (k.Facets == 5) {
      EXPECT_LT(b[2]->X, -1.5f);
      EXPECT_GT(b[2]->X, -1.6f);
    }
  }
}

// Rim neighbours that coincide give the weighted position no weight: the
// collapse then takes the midpoint instead of writing NaN into the mesh.
TEST(BoundaryRegularize, CoincidentRimNeighboursCollapseToTheMidpoint) {
  TSysModel m;
  std::vector<TSysVertex*> b =
      MakeFan(m, {{3, 0, 0}, {1.42f, 2.65f, 0}, {1.4f, 2.65f, 0}, {1.4f, 2.65f, 0}, {-3, 0, 0}, {0, -3, 0}});
  // The loop tracer cannot turn at a zero-length edge; the rim is known.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysEdgeVertexPtrList& loop = *m.Boundaries.AddLoop();
  for (int i : {5, 0, 1, 2, 3, 4}) loop.Add(b[i]);
  loop.SetCircular(/*Value=*/true);
  RegularizeBoundary(m, loop, /*SmoothBefore=*/false, 0.5f, 100, /*SmoothAfter=*/false, -1, -1, -1);
  EXPECT_TRUE(AllFinite(m));
  EXPECT_LT(m.Facets.Count, 6);
  EXPECT_EQ(FacetsOpenMeshRefuses(m), 0);
}

// A lone triangle is all spike: its vertices go with it and the loop is
// left without nodes of freed vertices (the sanitizer watches).
TEST(BoundaryRegularize, LoneTriangleLeavesNoDanglingNodes) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  TSysEdgeVertexPtrList& loop = Loops(m);
  EXPECT_EQ(RegularizeBoundary(m, loop, false, 0.5f, 0.1f, false, -1, -1, -1), 0);
  EXPECT_EQ(m.Facets.Count, 0);
  EXPECT_EQ(m.Vertices.Count, 0);
  EXPECT_EQ(loop.Count, 0);
  EXPECT_EQ(loop.First, nullptr);
}

TEST(BoundaryRegularize, AllBoundariesWorksOnEveryLoop) {
  TSysModel m;
  MakeFan(m, Square(2.5f));
  std::vector<TSysVertex*> far = MakeFan(m, {{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {10, 2, 0}});
  (void)far;
  Loops(m);
  ASSERT_EQ(m.Boundaries.Count, 2);
  EXPECT_EQ(RegularizeAllBoundaries(m, false, false, 0.01f, 1.5f, -1, -1, -1), 0);
  int counts[2], i = 0;
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    counts[i++] = loop->Count;
    for (float d : RimEdgeLengths(*loop)) EXPECT_LE(d, 1.5f);
  }
  EXPECT_EQ(counts[0] + counts[1], 16 + 8);
  EXPECT_EQ(FacetsOpenMeshRefuses(m), 0);
}

TEST(CloseModelHoles, KeepingTheOnlyHoleAddsNothingAndClearsTheSelection) {
  TSysModel m;
  MakeFan(m, Square(1));
  m.Facets.SetFlags(1);
  auto* spline = new TSysSpline();
  spline->Name = "rim";
  m.Splines->Add(spline);
  EXPECT_TRUE(CloseModelHoles(&m, true, true));
  EXPECT_EQ(m.Facets.Count, 4);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 1, 0u);
  ASSERT_EQ(m.Splines->SplineCount, 1);
  EXPECT_NE(m.Splines->FindByName("rim"), nullptr);

  EXPECT_TRUE(CloseModelHoles(nullptr, false, false));
  TSysModel closed;
  geomfix::MakeUnitTetrahedron(closed);
  EXPECT_TRUE(CloseModelHoles(&closed, false, false));
}

TEST(HoleHelpers, AppendVertexOnceAndRemoveSelectedFacets) {
  TSysModel m;
  auto* v = new TSysVertex(1, 2, 3);
  EXPECT_EQ(AppendVertexOnce(m, v), 0);
  EXPECT_EQ(v->Tag, 11);
  EXPECT_EQ(AppendVertexOnce(m, v), -1);
  EXPECT_EQ(m.Vertices.Count, 1);

  TSysModel g;
  geomfix::MakeGrid(g, 2, 1);
  geomfix::FacetAt(g, 0)->Flags |= 1;
  geomfix::FacetAt(g, 1)->Flags |= 1;
  RemoveSelectedFacets(g);
  EXPECT_EQ(g.Facets.Count, 2);
  EXPECT_EQ(g.Vertices.Count, 4);

  TSysModel h;
  geomfix::MakeGrid(h, 2, 1);
  geomfix::FacetAt(h, 0)->Flags |= 1;
  geomfix::FacetAt(h, 1)->Flags |= 1;
  RemoveSelectedFacetsLinked(h, /*DeleteIsolated=*/false);
  EXPECT_EQ(h.Facets.Count, 2);
  EXPECT_EQ(h.Vertices.Count, 6);
  EXPECT_TRUE(h.LinksBuilt);
}

// The facet normals end as a full recompute gives them, whichever passes
// found work (the recomputes after passes that moved nothing are left out);
// without corner normals the run does not work those out (only split
// facets take their old facet's), and working them out afterwards gives the
// full run's.
TEST(BoundaryRegularize, NormalsEndCurrentWithOrWithoutCornerNormals) {
  struct TCase {
    const char* Name;
    std::vector<TVector3f> Rim;
    float Clean, Split;
    int32_t Facets;
  } cases[] = {
      {"nothing to do", Square(1), 0.01f, 100, 4},
      {"collapse only", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0.95f, 1, 0.1f}, {-1, 1, 0}}, 0.2f, 100, 4},
      {"split only", Square(2.5f), 0.01f, 1.5f, 16},
      {"both", {{-2, -2, 0}, {2, -2, 0.3f}, {2, 2, 0}, {1.9f, 2, 0.1f}, {-2, 2, 0}}, 0.3f, 1.5f, 16},
  };
  const TVector3f stale{0.25f, -0.5f, 2};
  const auto make = [&](TSysModel& m, const TCase& k) -> TSysEdgeVertexPtrList& {
    MakeFan(m, k.Rim);
    TSysEdgeVertexPtrList& loop = Loops(m);
    for (TSysFacet* f : m.Facets) {
      f->Normal = stale;
      for (TVector3f& c : f->CornerNormals) c = stale;
    }
    return loop;
  };
  const auto same = [](const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSysModel full, facetsOnly;
    ASSERT_EQ(RegularizeBoundary(full, make(full, k), false, k.Clean, k.Split, false, -1, -1, -1), 0);
    ASSERT_EQ(RegularizeBoundary(facetsOnly, make(facetsOnly, k), false, k.Clean, k.Split, false, -1, -1, -1,
                                 /*CornerNormals=*/false),
              0);
    ASSERT_EQ(full.Facets.Count, k.Facets);
    ASSERT_EQ(facetsOnly.Facets.Count, k.Facets);
    const bool split = k.Facets > static_cast<int32_t>(k.Rim.size());
    std::vector<TVector3f> normals, corners;
    for (TSysFacet* f : full.Facets) {
      normals.push_back(f->Normal);
      for (const TVector3f& c : f->CornerNormals) corners.push_back(c);
    }
    size_t i = 0, j = 0;
    for (TSysFacet* f : facetsOnly.Facets) {
      EXPECT_TRUE(same(f->Normal, normals[i++]));
      if (!split) {
        for (const TVector3f& c : f->CornerNormals) EXPECT_TRUE(same(c, stale));
      }
    }
    full.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    i = 0;
    for (TSysFacet* f : full.Facets) EXPECT_TRUE(same(f->Normal, normals[i++])) << "a facet normal was stale";
    facetsOnly.RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
    for (TSysFacet* f : facetsOnly.Facets)
      for (const TVector3f& c : f->CornerNormals) EXPECT_TRUE(same(c, corners[j++]));
  }
}
