/*
 * Checks edge swapping, and the smoothing that can go with it, on meshes whose right outcome is
 * known. Scramble spoils a good triangulation without moving a vertex, BendingEnergy measures how
 * much the surface folds before and after a run, and Sides tells rim edges from inner ones by
 * their facet count. The tests run the component or call the model functions directly, then
 * compare positions, rims, selection bits and leftover work data. Neighbour lookups need the
 * vertex-facet links built first, and facet pointers must not be used once their facets are
 * deleted.
 */
#include "meshops/ijEdgeSwapComponentA.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SmoothFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"

namespace {

using TSide = std::pair<const TSysVertex*, const TSysVertex*>;

// Ordering the two ends by address makes both directions of a side one key, so a rim side lists
// one facet and an inner side two. The pair of references from std::minmax is turned into a key at
// once; kept in an auto variable, it would outlive the converted pointers it refers to.
std::map<TSide, std::vector<TSysFacet*>> Sides(TSysModel& m) {
  std::map<TSide, std::vector<TSysFacet*>> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k)
      sides[std::minmax<const TSysVertex*>(f->Vertex[k], f->Vertex[(k + 1) % 3])].push_back(f);
  return sides;
}

// The sum over inner edges of length times dihedral angle.
double BendingEnergy(TSysModel& m) {
  double sum = 0;
  for (auto& [side, facets] : Sides(m)) {
    if (facets.size() != 2) continue;
    TVector3f a, b;
    CalcFacetNormalPrecise(facets[0], a);
    CalcFacetNormalPrecise(facets[1], b);
    // Rounding can take the dot product of two unit normals just past 1, where acos gives NaN and
    // would spoil the whole sum. Coplanar facets add nothing, since acos(1) is 0.
    sum += VectorDistance3f(side.first->Position(), side.second->Position()) *
           std::acos(std::clamp(VectorDot3f(a, b), -1.0f, 1.0f));
  }
  return sum;
}

// Flips the diagonal of every Nth facet with its neighbour across side 0,
// where that keeps the mesh manifold: a badly triangulated copy.
void Scramble(TSysModel& m, int every) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The facets are picked before the first flip because the flips delete from and add to the list
  // being walked.
  std::vector<TSysFacet*> picks;
  int i = 0;
  for (TSysFacet* f : m.Facets)
    if (i++ % every == 0) picks.push_back(f);
  // Deleted facets must not be touched again through the picks; the new ones are entered as well,
  // so that no facet is flipped twice.
  std::set<TSysFacet*> gone;
  for (TSysFacet* f : picks) {
    if (gone.count(f)) continue;
    TSysVertex *a = f->Vertex[0], *b = f->Vertex[1], *p = f->Vertex[2];
    auto* n = FindNeighbourFacet(f, a, b);
    if (!n || gone.count(n->Facet)) continue;
    TSysFacet* g = n->Facet;
    TSysVertex* q = g->Vertex[0] != a && g->Vertex[0] != b   ? g->Vertex[0]
                    : g->Vertex[1] != a && g->Vertex[1] != b ? g->Vertex[1]
                                                             : g->Vertex[2];
    // A flip takes one facet from a and one from b, so five leave four. If p and q already share a
    // facet, the new diagonal would be a second edge between them.
    if (FacetCountOf(a) < 5 || FacetCountOf(b) < 5 || VerticesShareFacet(p, q)) continue;
    gone.insert(f), gone.insert(g);
    m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
    m.DeleteFacet(g, /*DeleteIsolatedVertices=*/false);
    // With f wound as (a, b, p) and g running from b to a, the new pair keeps the four outer sides
    // in their old direction and runs the diagonal between p and q once each way, so the winding
    // stays consistent.
    gone.insert(m.AddFacet(p, a, q)), gone.insert(m.AddFacet(q, b, p));
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

std::vector<double> Flat(TSysModel& m) {
  std::vector<double> d;
  for (TSysVertex* v : m.Vertices) d.insert(d.end(), {v->X, v->Y, v->Z});
  return d;
}

// The names are also looked up in the class info, so a property missing from the published list
// fails with its name.
TEST(ijEdgeSwapComponentA, PublishesItsDefaults) {
  TijEdgeSwapComponentA c;
  EXPECT_TRUE(c.OnlyEdgeSwapping);
  EXPECT_EQ(c.Iterations, 2);
  EXPECT_EQ(c.Level, 0.625f);
  EXPECT_EQ(c.MaxAngle, 0.5235988f);
  EXPECT_FALSE(c.KeepBoundary);
  EXPECT_FALSE(c.MeshOptimize);
  EXPECT_FALSE(c.NotEdgeSwapping);
  EXPECT_FALSE(c.ExitOnNoProgress);
  EXPECT_TRUE(c.CanExecute());
  const TClassInfo& info = TijEdgeSwapComponentA::StaticClassInfo();
  for (const char* name : {"OnlyEdgeSwapping", "Iterations", "Level", "MaxAngle", "KeepBoundary", "MeshOptimize",
                           "NotEdgeSwapping", "ExitOnNoProgress", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

TEST(ijEdgeSwapComponentA, SwappingLowersTheBendingEnergyAndKeepsTheMeshClosed) {
  for (bool exitOnNoProgress : {false, true}) {
    TSysModel input, out;
    meshopsfix::MakeBumpySphere(input, 3);
    const double clean = BendingEnergy(input);
    Scramble(input, 5);
    const double scrambled = BendingEnergy(input);
    ASSERT_GT(scrambled, clean * 1.05);
    TijEdgeSwapComponentA c;
    c.ExitOnNoProgress = exitOnNoProgress;
    meshopsfix::ExpectRunsToTheEnd(c, input, out);
    // At least 80 percent of the added bending must go: with 100 before and 150 after scrambling,
    // the result has to be below 110.
    EXPECT_LT(BendingEnergy(out), clean + 0.2 * (scrambled - clean));
    EXPECT_EQ(out.Facets.Count, input.Facets.Count);
    EXPECT_EQ(smoothfix::MaxDeviation(smoothfix::Positions(out), Flat(input)), 0.0) << "no vertex moves";
    meshfix::ExpectConsistent(out);
    meshopsfix::ExpectAdmeshClosed(out);
    meshopsfix::ExpectOpen3dManifold(out, "swapped sphere");
    for (TSysFacet* f : out.Facets) ASSERT_EQ(f->GetOwnedObject(), nullptr);
    for (TSysVertex* v : out.Vertices) ASSERT_EQ(v->Flags & wfMark40, 0u);
  }
}

// A vertex raised out of a facet has three facets: however much a swap at
// it would gain, its edges stay. Rim sides and sides between two rim
// vertices stay too.
TEST(ijEdgeSwapComponentA, NeverSwapsAtValenceThreeVerticesOrOnTheRim) {
  TSysModel m;
  meshopsfix::MakeBumpyCap(m, 3);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* f = m.Facets.First->Next->Next;
  while (f->Vertex[0]->Z < -5) f = f->Next;
  TSysVertex* c[3] = {f->Vertex[0], f->Vertex[1], f->Vertex[2]};
  TVector3f centre =
      VectorScale3f(VectorAdd3f(VectorAdd3f(c[0]->Position(), c[1]->Position()), c[2]->Position()), 1.0f / 3);
  TSysVertex* tip = m.AddVertex(VectorAdd3f(centre, VectorScale3f(f->Normal, 3)));
  m.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
  for (int k = 0; k < 3; ++k) m.AddFacet(c[k], c[(k + 1) % 3], tip);
  Scramble(m, 4);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::set<TSide> rimBefore, rimInner;
  std::set<const TSysVertex*> rimVertices;
  for (auto& [side, facets] : Sides(m))
    if (facets.size() == 1) rimBefore.insert(side), rimVertices.insert(side.first), rimVertices.insert(side.second);
  for (auto& [side, facets] : Sides(m))
    if (facets.size() == 2 && rimVertices.count(side.first) && rimVertices.count(side.second)) rimInner.insert(side);
  std::set<const TSysVertex*> ring;
  for (TSysFacet* g : FacetsOf(tip))
    for (TSysVertex* v : g->Vertex) ring.insert(v);
  // A drop in energy shows that swaps did happen elsewhere; otherwise an unchanged tip and rim
  // would prove nothing.
  const double before = BendingEnergy(m);
  TijEdgeSwapComponentA swap;
  swap.OModel = &m;
  ASSERT_EQ(swap.Execute(), 0) << swap.MessageText;
  EXPECT_LT(BendingEnergy(m), before);
  EXPECT_EQ(FacetCountOf(tip), 3);
  std::set<const TSysVertex*> ringAfter;
  for (TSysFacet* g : FacetsOf(tip))
    for (TSysVertex* v : g->Vertex) ringAfter.insert(v);
  EXPECT_EQ(ringAfter, ring);
  std::set<TSide> rimAfter;
  auto after = Sides(m);
  for (auto& [side, facets] : after)
    if (facets.size() == 1) rimAfter.insert(side);
  EXPECT_EQ(rimAfter, rimBefore);
  for (const TSide& s : rimInner) EXPECT_EQ(after.count(s), 1u) << "an edge between rim vertices went";
  meshfix::ExpectConsistent(m);
}

TEST(ijEdgeSwapComponentA, SmoothingRoundsMoveOnlyTheMovableVertices) {
  // Unselected: every end of a swappable edge moves and ends selected.
  {
    TSysModel m;
    meshopsfix::MakeBumpySphere(m, 2);
    Scramble(m, 6);
    const std::vector<double> before = Flat(m);
    TijEdgeSwapComponentA c;
    c.OnlyEdgeSwapping = false;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_GT(smoothfix::MaxDeviation(smoothfix::Positions(m), before), 0.01);
    for (TSysVertex* v : m.Vertices) EXPECT_TRUE(v->Flags & vfSelected);
    meshopsfix::ExpectAdmeshClosed(m);
  }
  // KeepBoundary with Selection: the vertices on the selection's border stay
  // put, and the bits end on the vertices inside it.
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 0 && f->Vertex[1]->Z > 0 && f->Vertex[2]->Z > 0) f->Flags |= vfSelected;
  std::map<const TSysVertex*, std::array<float, 3>> fixed;
  std::set<const TSysVertex*> inside;
  // A vertex counts as inside when all its facets are selected. One unselected facet puts it on
  // the border or beyond, and its position is then recorded to be compared exactly after the run.
  for (TSysVertex* v : m.Vertices) {
    bool all = true;
    for (TSysFacet* f : FacetsOf(v)) all = all && (f->Flags & vfSelected);
    if (all) inside.insert(v);
  }
  for (TSysVertex* v : m.Vertices)
    if (!inside.count(v)) fixed[v] = meshopsfix::Key(v);
  EdgeSwapSmoothModel(&m, nullptr, TEdgeSwapSmoothOptions{.Selection = true, .KeepBoundary = true}, 2, 0.625f);
  int moved = 0;
  for (TSysVertex* v : m.Vertices) {
    if (fixed.count(v)) {
      EXPECT_EQ(meshopsfix::Key(v), fixed[v]);
    }
    EXPECT_EQ((v->Flags & vfSelected) != 0, inside.count(v) == 1);
    moved += !fixed.count(v);
  }
  EXPECT_GT(moved, 5);
  meshopsfix::ExpectAdmeshClosed(m);
}

// A flat fan whose rim is not convex, with one rim vertex far out: the
// first step towards the rim's mean keeps every facet facing up, the second
// would carry the centre past the rim's two inner dents and turn the facets
// there over. No step turns a facet over; the first one is taken.
TEST(ijEdgeSwapComponentA, SmoothingTurnsNoFacetOver) {
  TSysModel m;
  TSysVertex* centre = m.AddVertex({0, 0, 0});
  std::vector<TSysVertex*> rim;
  for (const TVector3f& p : {TVector3f{10, 0, 0}, {0.3f, 0.15f, 0}, {-1, 0.4f, 0}, {-1, -0.4f, 0}, {0.3f, -0.15f, 0}})
    rim.push_back(m.AddVertex(p));
  for (size_t i = 0; i < rim.size(); ++i) m.AddFacet(centre, rim[i], rim[(i + 1) % rim.size()]);
  TijEdgeSwapComponentA c;
  c.OnlyEdgeSwapping = false;
  c.NotEdgeSwapping = true;
  // A fixed rim keeps its mean at x = (10 + 0.3 - 1 - 1 + 0.3) / 5 = 1.72, on which the position
  // expected at the end rests.
  c.KeepBoundary = true;
  c.Iterations = 1;  // two smoothing steps
  c.Level = 0.625f;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  // The facets at the dents decide. With the centre at (x, 0), the one from (0.3, 0.15) to (-1,
  // 0.4) has n.Z = 0.27 - 0.25x, which is zero at x = 1.08. The first step ends at 1.075, just
  // short of it; a second would reach about 1.478 and turn the facet over.
  for (TSysFacet* f : m.Facets) {
    const TVector3f n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                      VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
    EXPECT_GT(n.Z, 0) << "a facet turned over";
  }
  EXPECT_NEAR(centre->X, 1.075f, 1e-5) << "the first step, towards the mean 1.72 by 0.625";
  EXPECT_EQ(centre->Y, 0);
}

TEST(ijEdgeSwapComponentA, WithoutSmoothingTheSelectionBitsStay) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 2);
  Scramble(m, 5);
  int i = 0;
  for (TSysVertex* v : m.Vertices)
    if (i++ % 3 == 0) v->Flags |= vfSelected;
  // The bits are kept in list order, so the comparison relies on the run leaving the vertices in
  // their order.
  std::vector<uint32_t> bits;
  for (TSysVertex* v : m.Vertices) bits.push_back(v->Flags & vfSelected);
  EXPECT_EQ(EdgeSwapModel(nullptr, &m, nullptr, TEdgeSwapOptions{}), 0);
  i = 0;
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & vfSelected, bits[i++]);
  EXPECT_EQ(EdgeSwapModel(nullptr, nullptr, nullptr, false, true, false), -1);
}

}  // namespace

namespace {

// A cancel between the passes leaves a whole mesh without work data.
TEST(ijEdgeSwapComponentA, ACancelLeavesAClosedMesh) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 2);
  Scramble(m, 5);
  TijEdgeSwapComponentA c;
  c.OnlyEdgeSwapping = false;
  c.OModel = &m;
  // With no input model set, the run edits m itself, so what the cancel leaves behind is the
  // caller's mesh: the marks on its vertices and the objects owned by its facets must be gone on
  // this path too.
  meshopsfix::TCancellingGauge gauge(40);
  c.ProgressGauge = &gauge;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Operation aborted");
  meshfix::ExpectConsistent(m);
  meshopsfix::ExpectAdmeshClosed(m);
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->GetOwnedObject(), nullptr);
  for (TSysVertex* v : m.Vertices) ASSERT_EQ(v->Flags & wfMark40, 0u);
}

}  // namespace
