#include "meshops/ijCloseHolesComponentA.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "meshops/ComponentWrapperUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/ijMeshPatchUnit.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr float kCloseHolesComponentARadius = 10.0f;

void SelectAllLoops(TSysModel& m, TijCloseHolesComponentA& c) {
  for (TSysEdgeVertexPtrList* l : m.Boundaries) c.SelectedBoundaries.AddLoopCopy(*l);
}

}  // namespace

// The selected loops close, and then exactly the new facets are selected;
// the loop left out stays open, no vertex is added and the list is empty
// after the run. Without a swap the fairing does not run either.
TEST(CloseHoles, ClosesTheSelectedLoopsOnly) {
  for (bool swap : {true, false}) {
    SCOPED_TRACE(swap ? "with swap" : "without swap");
    TSysModel m;
    holefix::MakeHoledSphere(m, 3, 0.4f);
    m.Facets.First->Flags |= 1;  // an old selection goes
    TijCloseHolesComponentA c;
    c.OModel = &m;
    c.SelectedBoundaries.AddLoopCopy(*m.Boundaries.First);
    c.SelectedBoundaries.AddLoopCopy(*m.Boundaries.Last);
    c.EdgeSwap = swap;
    c.AddVertices = !swap;
    const int vertices = m.Vertices.Count, facets = m.Facets.Count;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(c.SelectedBoundaries.Count, 0);
    EXPECT_EQ(m.Vertices.Count, vertices);
    const int added = m.Facets.Count - facets;
    EXPECT_GT(added, 0);
    EXPECT_EQ(holefix::CountFlagged(m, 1), added);
    EXPECT_EQ(holefix::CountFlagged(m, 0x41), added);
    EXPECT_EQ(holefix::BoundaryCount(m), 1);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
  }
}

// An empty list only clears the selection; a copy of a loop that was closed
// meanwhile matches no loop and is skipped; the next run starts empty. No
// output model: -1 with its message.
TEST(CloseHoles, EmptyOrStaleSelectionChangesOnlyTheSelection) {
  TSysModel m;
  holefix::MakeHoledSphere(m, 2, 0.4f);
  for (TSysFacet* f : m.Facets) f->Flags |= 1;
  TijCloseHolesComponentA c;
  c.OModel = &m;
  const int facets = m.Facets.Count;
  const TVector3f first = m.Vertices.First->Position();
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_EQ(holefix::CountFlagged(m, 1), 0);
  EXPECT_EQ(m.Vertices.First->X, first.X);

  c.SelectedBoundaries.AddLoopCopy(*m.Boundaries.First);
  ASSERT_EQ(ijMeshPatchUnit::FillHole(&m, m.Boundaries.First, -1, 172, 3.4e38f), 0);
  const int closed = m.Facets.Count;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(m.Facets.Count, closed);
  EXPECT_EQ(c.SelectedBoundaries.Count, 0);
  EXPECT_EQ(holefix::BoundaryCount(m), 1);

  TijCloseHolesComponentA none;
  none.SelectedBoundaries.AddLoopCopy(*m.Boundaries.First);
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
  EXPECT_EQ(none.SelectedBoundaries.Count, 0);
}

// Loops that cannot be built (a side twice in one winding) fail the run,
// which still leaves no facet selected.
TEST(CloseHoles, FailedLoopSearchStillClearsTheSelection) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysVertex* d = m.AddVertex({0, -1, 0.5f});
  m.AddFacet(a, b, c)->Flags |= 1;
  m.AddFacet(a, b, d)->Flags |= 1;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TijCloseHolesComponentA c0;
  c0.OModel = &m;
  c0.AddVertices = true;
  EXPECT_NE(c0.Execute(), 0);
  EXPECT_FALSE(c0.MessageText.empty());
  EXPECT_EQ(holefix::CountFlagged(m, 1), 0);
}

// Closed with AddVertices, the patches gain interior vertices and come much
// closer to the sphere than the flat closing; beside them, CGAL's
// refine-and-fair hole filling on the same holes, all measured with CGAL's
// approximate Hausdorff distance to the sphere before the holes were cut.
TEST(CloseHoles, FairedHolesFollowTheSphereLikeCgal) {
  TTempDir dir;
  const std::string reference = dir.File("sphere.off");
  {
    TSysModel whole;
    holefix::MakeRoundSphere(whole, 4, kCloseHolesComponentARadius);
    holefix::WriteOff(whole, reference);
  }
  double distance[2] = {};  // flat, faired
  std::unique_ptr<TSysModel> faired;
  for (int k = 0; k < 2; ++k) {
    auto m = std::make_unique<TSysModel>();
    holefix::MakeHoledSphere(*m, 4, 0.4f);
    if (k == 1) holefix::WriteOff(*m, dir.File("holed.off"));
    const int vertices = m->Vertices.Count;
    TijCloseHolesComponentA c;
    c.OModel = m.get();
    SelectAllLoops(*m, c);
    c.AddVertices = k == 1;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(holefix::BoundaryCount(*m), 0);
    if (k == 1)
      EXPECT_GT(m->Vertices.Count, vertices + 40);
    else
      EXPECT_EQ(m->Vertices.Count, vertices);
    const std::string tool = holefix::CgalHoles();
    if (!tool.empty()) {
      holefix::WriteOff(*m, dir.File("ours.off"));
      distance[k] = holefix::CgalDistance(tool, dir.File("ours.off"), reference);
    }
    if (k == 1) faired = std::move(m);
  }
  // Admesh's temporary folder is named like this test's: checked last.
  struct TCheckLast {
    TSysModel& M;
    ~TCheckLast() {
      meshfix::ExpectConsistent(M);
      meshopsfix::ExpectAdmeshClosed(M);
    }
  } checkLast{*faired};
  const std::string tool = holefix::CgalHoles();
  if (tool.empty()) GTEST_SKIP() << "no CGAL reference program";
  const std::string answer =
      testsupport::RunCommand("'" + tool + "' fill '" + dir.File("holed.off") + "' '" + dir.File("cgal.off") + "'");
  ASSERT_EQ(answer, "4 4\n");
  const double cgal = holefix::CgalDistance(tool, dir.File("cgal.off"), reference);
  ASSERT_GT(cgal, 0);
  // Observed: flat 0.69, faired 0.26, CGAL 0.046 (its patches are refined
  // to the rim's density and faired to convergence, ours by five passes).
  EXPECT_GT(distance[0], 2 * distance[1]) << "flat " << distance[0] << " faired " << distance[1];
  EXPECT_LT(distance[1], 8 * cgal) << "ours " << distance[1] << " CGAL " << cgal;
  RecordProperty("FairedDistance", std::to_string(distance[1]));
  RecordProperty("CgalDistance", std::to_string(cgal));
  std::printf("flat %.4f  faired %.4f  CGAL %.4f\n", distance[0], distance[1], cgal);
}

namespace {

// The holed sphere beside a small, finely meshed one: the fine island makes
// the mean side length short, so the fairing's splits also reach sides on
// the holes' rims and split the old facets beyond them.
void MakeHoledSphereWithIsland(TSysModel& m) {
  holefix::MakeHoledSphere(m, 3, 0.4f);
  TSysModel island;
  holefix::MakeRoundSphere(island, 5, 0.5f);
  std::unordered_map<const TSysVertex*, TSysVertex*> copy;
  for (TSysVertex* v : island.Vertices) copy[v] = m.AddVertex(VectorAdd3f(v->Position(), {30, 0, 0}));
  for (TSysFacet* f : island.Facets) m.AddFacet(copy[f->Vertex[0]], copy[f->Vertex[1]], copy[f->Vertex[2]]);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  BuildBoundaryLoops(&m, m.Boundaries);
}

bool SameBits(const TVector3f& a, const TVector3f& b) {
  return std::bit_cast<uint32_t>(a.X) == std::bit_cast<uint32_t>(b.X) &&
         std::bit_cast<uint32_t>(a.Y) == std::bit_cast<uint32_t>(b.Y) &&
         std::bit_cast<uint32_t>(a.Z) == std::bit_cast<uint32_t>(b.Z);
}

// How many facets of A differ from B's at the same place in the list: flags,
// normal, corner positions or corner normals, bit for bit. The lists must be
// as long.
int FacetDiffs(const TSysModel& A, const TSysModel& B) {
  int diffs = 0;
  const TSysFacet* g = B.Facets.First;
  for (const TSysFacet* f : A.Facets) {
    bool same = f->Flags == g->Flags && SameBits(f->Normal, g->Normal);
    for (int k = 0; k < 3; ++k)
      same = same && SameBits(f->Vertex[k]->Position(), g->Vertex[k]->Position()) &&
             SameBits(f->CornerNormals[k], g->CornerNormals[k]);
    diffs += same ? 0 : 1;
    g = g->Next;
  }
  return diffs;
}

// The run works on the patches only (the facets and vertices the fills and
// later steps append) instead of the whole model; it ends exactly as the
// steps run on the whole model do: the same facets in the same order, the
// same positions, flags and normals bit for bit, rim splits included, also
// on the vertices of a loop left open.
void ExpectPatchWorkAsTheWholeModelSteps(bool leaveOneOpen) {
  auto selectLoops = [&](TSysModel& m, TijCloseHolesComponentA& c) {
    for (TSysEdgeVertexPtrList* l : m.Boundaries)
      if (!leaveOneOpen || l != m.Boundaries.Last) c.SelectedBoundaries.AddLoopCopy(*l);
  };
  TSysModel whole, patches;
  MakeHoledSphereWithIsland(whole);
  MakeHoledSphereWithIsland(patches);
  // Vertices a caller left selected: the patch work clears them where the
  // whole-model steps clear them, however few it walks.
  for (TSysModel* m : {&whole, &patches}) {
    int k = 0;
    for (TSysVertex* v : m->Vertices)
      if (k++ % 7 == 0) v->Flags |= vfSelected;
  }
  int oldUnselected = 0;
  {
    // The steps one by one, each on the whole model.
    TijCloseHolesComponentA c;
    c.OModel = &whole;
    selectLoops(whole, c);
    whole.Facets.AndFlags(254);
    oldUnselected = whole.Facets.Count;
    BuildBoundaryLoops(&whole, whole.Boundaries);
    while (TSysEdgeVertexPtrList* loop = c.FindNextSelectedLoop())
      ASSERT_EQ(ijMeshPatchUnit::FillHole(&whole, loop, -1, 172, 3.4e38f), 0);
    whole.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    ASSERT_EQ(EdgeSwapModel(nullptr, &whole, nullptr,
                            TEdgeSwapOptions{.Selection = true, .OnlyEdgeSwapping = true, .ExitOnNoProgress = false}),
              0);
    TijMinCurvatureComponentA fair;
    fair.OModel = &whole;
    ASSERT_EQ(fair.Execute(), 0) << fair.MessageText;
  }
  TijCloseHolesComponentA c;
  c.OModel = &patches;
  selectLoops(patches, c);
  c.AddVertices = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;

  // Rim sides were split: old facets beyond them gained unselected halves.
  if (!leaveOneOpen) {
    EXPECT_GT(whole.Facets.Count - holefix::CountFlagged(whole, 1), oldUnselected);
  }
  ASSERT_EQ(whole.Facets.Count, patches.Facets.Count);
  ASSERT_EQ(whole.Vertices.Count, patches.Vertices.Count);
  const int facetDiffs = FacetDiffs(whole, patches);
  int vertexDiffs = 0;
  TSysVertex* w = patches.Vertices.First;
  for (TSysVertex* v : whole.Vertices) {
    vertexDiffs += SameBits(v->Position(), w->Position()) && v->Flags == w->Flags && w->LinkTarget == nullptr ? 0 : 1;
    w = w->Next;
  }
  EXPECT_EQ(facetDiffs, 0);
  EXPECT_EQ(vertexDiffs, 0);
}

}  // namespace

// Loops the caller has just built need no second search, and normals that
// are current need only the patches' share recomputed: each promise, and
// both, end the run as one without them, corner normals included (also
// without the later steps, which recompute the patches' normals again), and
// neither outlives the run.
TEST(CloseHoles, PromisedLoopsAndNormalsEndAsTheFullRun) {
  struct TCase {
    bool Loops, Normals, EdgeSwap, AddVertices;
  };
  for (const TCase& promise :
       {TCase{true, false, true, true}, TCase{false, true, true, true}, TCase{true, true, true, true},
        TCase{false, true, true, false}, TCase{false, true, false, false}}) {
    SCOPED_TRACE(std::string(promise.Loops ? "loops" : "") + (promise.Normals ? " normals" : "") +
                 (promise.EdgeSwap ? " swap" : "") + (promise.AddVertices ? " fair" : ""));
    TSysModel searched, trusted;
    MakeHoledSphereWithIsland(searched);
    MakeHoledSphereWithIsland(trusted);
    if (promise.Normals) trusted.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    for (TSysModel* m : {&searched, &trusted}) {
      TijCloseHolesComponentA c;
      c.OModel = m;
      c.EdgeSwap = promise.EdgeSwap;
      c.AddVertices = promise.AddVertices;
      SelectAllLoops(*m, c);
      c.LoopsCurrent = m == &trusted && promise.Loops;
      c.NormalsCurrent = m == &trusted && promise.Normals;
      ASSERT_EQ(c.Execute(), 0) << c.MessageText;
      EXPECT_FALSE(c.LoopsCurrent);
      EXPECT_FALSE(c.NormalsCurrent);
    }
    ASSERT_EQ(searched.Facets.Count, trusted.Facets.Count);
    ASSERT_EQ(searched.Vertices.Count, trusted.Vertices.Count);
    EXPECT_EQ(FacetDiffs(searched, trusted), 0);
  }
}

TEST(CloseHoles, PatchWorkEndsAsTheWholeModelSteps) {
  for (bool leaveOneOpen : {false, true}) {
    SCOPED_TRACE(leaveOneOpen ? "one loop left open" : "all loops closed");
    ExpectPatchWorkAsTheWholeModelSteps(leaveOneOpen);
  }
}
