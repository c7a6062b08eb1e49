// Neighbourhood gathering, connected facets, centroids, the curvature
// measure and the triangle overlap test.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

// No vertex or facet of the model carries a gathering mark.
void ExpectNoMarks(TSysModel& m) {
  // 0x80 marks vertices and 0x40 marks facets. ASSERT returns from this helper alone, so a failure
  // is recorded and the calling test goes on.
  for (TSysVertex* v : m.Vertices) ASSERT_EQ(v->Flags & 0x80, 0u);
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->Flags & 0x40, 0u);
}

TEST(VertexRings, ValenceSixFanRingsAndStopBits) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 4, 4);  // g[12] = (2, 2) is interior
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  auto one = GetVertexRings(g[12], 1, 0);
  ASSERT_EQ(one->Count(), 7);
  EXPECT_EQ(one->First(), g[12]);
  EXPECT_EQ(GetVertexRings(g[12], 2, 0)->Count(), 19) << "the hexagonal second ring adds 12";
  EXPECT_EQ(GetVertexRings(g[12], 0, 0)->Count(), 1);
  EXPECT_EQ(GetVertexRings(g[12], 10, 0)->Count(), 25) << "stops when nothing new comes";

  // A stopping vertex is listed but its own neighbours are not reached
  // through it: stop g[13] and the whole second ring beyond it on x = 4.
  for (int j = 0; j <= 4; ++j) g[static_cast<size_t>(j * 5 + 3)]->Flags |= 0x02;
  // The stop bit sits on the column x = 3, indices 3, 8, 13, 18 and 23. g[13] at (3, 2) is listed,
  // while x = 4 could be reached only through that column.
  auto stopped = GetVertexRings(g[12], 3, 0x02);
  EXPECT_EQ(stopped->IndexOf(g[14]), -1) << "x = 4 lies beyond the stopping column";
  EXPECT_NE(stopped->IndexOf(g[13]), -1);
  g[12]->Flags |= 0x02;
  // The column still carries the bit, yet all 25 vertices come back: the bit on the start switches
  // the stopping off.
  EXPECT_EQ(GetVertexRings(g[12], 4, 0x02)->Count(), 25) << "a stopping start expands everything";
  ExpectNoMarks(m);
}

TEST(VerticesWithinRadius, RadiusStopBitsAndMarksCleared) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 4, 4);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The start is listed without a distance test, which is why a radius of 0 gives 1 and not 0.
  EXPECT_EQ(GetVerticesWithinRadius(g[12], 0, 0.0f)->Count(), 1);
  // Squared distance below 2.1: the 3 x 3 block around (2, 2), reached also
  // across the two diagonals that no facet side joins to the centre.
  EXPECT_EQ(GetVerticesWithinRadius(g[12], 0, std::sqrt(2.1f))->Count(), 9);
  EXPECT_EQ(GetVerticesWithinRadius(g[12], 0, 1.0f)->Count(), 1) << "strictly below the radius";
  g[11]->Flags |= 0x08;  // (1, 2)
  auto list = GetVerticesWithinRadius(g[12], 0x08, 100.0f);
  // The 25 include the stopping vertex itself; the bit bars the way through it but does not keep
  // it out of the list.
  EXPECT_EQ(list->Count(), 25) << "the grid is reached around the stopping vertex";
  ExpectNoMarks(m);
}

TEST(FacetsNearPoint, SpreadsThroughCornersInsideTheRadius) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // Corners closer than 1.2 to (0, 0): (0, 0), (1, 0), (0, 1); their facets
  // are the first cell's and the two of the second cell at (1, 0).
  auto list = GetFacetsNearPoint(m.Facets.First, {0, 0, 0}, 1.2f);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->First(), m.Facets.First);
  // The start facet is listed even when all its corners lie outside the radius.
  EXPECT_EQ(GetFacetsNearPoint(m.Facets.First, {50, 0, 0}, 1.0f)->Count(), 1);
  ExpectNoMarks(m);
}

TEST(CollectConnectedFacets, OnePartWithTheCallersBits) {
  TSysModel m;
  std::vector<TSysVertex*> a = geomfix::MakeUnitTetrahedron(m);
  geomfix::MakeUnitTetrahedron(m, {5, 0, 0});
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacetPtrList list;
  // A stale entry: the count of 4 below holds only if the call empties the list first.
  list.Add(nullptr);
  CollectConnectedFacets(a[2], 0x04, list);
  ASSERT_EQ(list.Count, 4);
  for (TSysFacet* f : list) EXPECT_LT(f->Vertex[0]->X, 2.0f);
  EXPECT_EQ(geomfix::FacetAt(m, 4)->Flags, 0u);
  // The caller's bits stay set on what was visited, unlike the marks of the other gatherers. A
  // later walk with the same bits needs them cleared first, or it ends at once with an empty list.
  EXPECT_TRUE(a[0]->Flags & 0x04);
  CollectConnectedFacets(a[2], 0x04, list);
  EXPECT_EQ(list.Count, 0) << "a marked start is not visited again";
}

// A strip far longer than any recursive walk could follow on the stack.
TEST(Gathering, LongStripWithoutRecursion) {
  TSysModel m;
  constexpr int kCells = 100000;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, kCells, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacetPtrList part;
  CollectConnectedFacets(g[0], 0x04, part);
  EXPECT_EQ(part.Count, 2 * kCells);
  auto near = GetVerticesWithinRadius(g[0], 0, 1e7f);
  EXPECT_EQ(near->Count(), 2 * (kCells + 1));
  EXPECT_EQ(GetVertexRings(g[0], kCells + 1, 0)->Count(), 2 * (kCells + 1));
  EXPECT_EQ(GetFacetsNearPoint(m.Facets.First, {0, 0, 0}, 1e7f)->Count(), 2 * kCells);
  // CollectConnectedFacets left its 0x04 on the strip, so the flags are wiped before the split
  // walks the same model.
  m.Facets.AndFlags(0);
  m.Vertices.AndFlags(0);
  TSysModelCoreListOwner parts;
  SplitIntoConnectedParts(&m, &parts);
  ASSERT_EQ(parts.Count(), 1);
  EXPECT_EQ(parts.GetModel(0)->Facets.Count, 2 * kCells);
}

TEST(SplitIntoConnectedParts, PartsKeepOrderSelectionAndSharedContent) {
  TSysModel src;
  src.Color = 0x123456;
  std::vector<TSysVertex*> a = geomfix::MakeUnitTetrahedron(src);
  TSysVertex* stray = src.AddVertex({9, 9, 9});
  std::vector<TSysVertex*> b = geomfix::MakeUnitTetrahedron(src, {5, 0, 0});
  // Two lone triangles: parts too small to keep.
  src.AddFacet(src.AddVertex({0, 9, 0}), src.AddVertex({1, 9, 0}), src.AddVertex({0, 10, 0}));
  src.AddFacet(src.AddVertex({0, 20, 0}), src.AddVertex({1, 20, 0}), src.AddVertex({0, 21, 0}));
  a[1]->SetScanData({0, 0, 1}, 0.5f);
  // SetScanData has to come first, as the cast relies on Data holding a TScanData. One link stays
  // inside the tetrahedron, the other leads to the second one, so the copy can keep just the
  // first.
  static_cast<TScanData*>(a[1]->Data.Get())->AddLink(a[2]);
  static_cast<TScanData*>(a[1]->Data.Get())->AddLink(b[0]);
  a[2]->Flags = 0x10;

  TSysModelCoreListOwner owner;
  // A one-facet model already in the owner shows that the size filter applies to the new parts
  // alone; it also shifts them to indices 1 and 2.
  TSysModel* before = owner.AddNew();
  before->AddFacet(before->AddVertex({0, 0, 0}), before->AddVertex({1, 0, 0}), before->AddVertex({0, 1, 0}));
  SplitIntoConnectedParts(&src, &owner);

  ASSERT_EQ(owner.Count(), 3) << "the caller's one-facet model stays, the two tetrahedra come after it";
  EXPECT_EQ(owner.GetModel(0), before);
  for (int i = 1; i <= 2; ++i) {
    TSysModel* part = owner.GetModel(i);
    EXPECT_EQ(part->Facets.Count, 4);
    // Four corners plus the stray vertex, which is copied into both parts. The six corners of the
    // dropped triangles belong to facets, so they are in neither.
    EXPECT_EQ(part->Vertices.Count, 5) << "its corners and the vertex of no facet";
    EXPECT_EQ(part->Color, 0x123456u);
    EXPECT_TRUE(part->LinksBuilt);
    meshfix::ExpectConsistent(*part);
    EXPECT_NEAR(ModelVolume(part), 1.0f / 6, 1e-6f);
    for (TSysFacet* f : part->Facets) EXPECT_EQ(f->Flags & 1, 0u);
  }
  // Ring order as in the source: the first tetrahedron's corners, then the
  // stray vertex; the stray vertex comes first in the second part.
  TSysModel* first = owner.GetModel(1);
  TSysVertex* v = first->Vertices.First;
  for (TSysVertex* s : {a[0], a[1], a[2], a[3], stray}) {
    EXPECT_EQ(v->Position().X, s->Position().X);
    EXPECT_EQ(v->Position().Y, s->Position().Y);
    EXPECT_EQ(v->Flags & 1, s == stray ? 0u : 1u) << "a part's own vertices end selected";
    v = v->Next;
  }
  EXPECT_EQ(first->Vertices.First->Next->Next->Flags, 0x11u);
  EXPECT_EQ(owner.GetModel(2)->Vertices.First->X, 9.0f);
  auto* scan = dynamic_cast<TScanData*>(first->Vertices.First->Next->Data.Get());
  ASSERT_TRUE(scan && scan->LinkedVertices);
  ASSERT_EQ(scan->LinkedVertices->Count, 1) << "links into other parts are dropped";
  // The link must lead to the copy of a[2] inside this part; one to the source vertex would tie
  // the part to another model's lifetime.
  EXPECT_EQ(scan->LinkedVertices->First->Vertex, first->Vertices.First->Next->Next);
  // The facet order of the source.
  EXPECT_EQ(first->Facets.First->Vertex[1]->Y, 1.0f);

  EXPECT_FALSE(src.LinksBuilt) << "the source is not changed";
  EXPECT_EQ(a[2]->Flags, 0x10u);
}

TEST(SplitIntoConnectedParts, TwoLoneTrianglesGiveNothing) {
  TSysModel src;
  src.AddFacet(src.AddVertex({0, 0, 0}), src.AddVertex({1, 0, 0}), src.AddVertex({0, 1, 0}));
  src.AddFacet(src.AddVertex({5, 0, 0}), src.AddVertex({6, 0, 0}), src.AddVertex({5, 1, 0}));
  TSysModelCoreListOwner owner;
  SplitIntoConnectedParts(&src, &owner);
  EXPECT_EQ(owner.Count(), 0);
}

TEST(Centroids, ChainsAndLoops) {
  TSysModel m;
  TSysVertex* sq[4] = {m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({1, 1, 0}), m.AddVertex({0, 1, 0})};
  TSysEdgeVertexPtrList loop;
  for (TSysVertex* v : sq) loop.Add(v);
  loop.SetCircular(/*Value=*/true);
  TVector3f c = {7, 7, 7};
  LoopCentroid(loop, c);
  EXPECT_FLOAT_EQ(c.X, 0.5f);
  EXPECT_FLOAT_EQ(c.Y, 0.5f);
  EXPECT_FLOAT_EQ(c.Z, 0.0f);

  TSysVertexCoreList chain;
  for (TSysVertex* v : {sq[0], sq[1], sq[2], sq[0]}) chain.Add(v);
  VertexChainCentroid(chain, c);
  // (0 + 1 + 1) / 3 = 2 / 3; with the repeated corner counted it would be 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(c.X, 2.0f / 3) << "the repeated last entry is left out";
  chain.Clear();
  chain.Add(sq[2]);
  VertexChainCentroid(chain, c);
  EXPECT_FLOAT_EQ(c.Y, 1.0f);
}

TEST(LocalMeasures, SmoothingCurvatureAndFarthestVertex) {
  TSysModel m;
  std::vector<TSysVertex*> fan = meshfix::MakeFan(m, 6, /*closed=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  fan[0]->SetPosition({0.2f, 0, 1.1f});
  SmoothVertexTowardNeighbours(fan[0]);
  EXPECT_NEAR(fan[0]->X, 0.1f, 1e-6f);
  EXPECT_NEAR(fan[0]->Z, 0.6f, 1e-6f) << "halfway to the rim's mean at height 0.1";
  ExpectNoMarks(m);
  EXPECT_EQ(FarthestVertexAlongDirection(&m, {0, 0, 1}), fan[0]);
  // The direction is not normalised: heights of about 0.1 to 0.6 give products near -1e11 and
  // below, under the value the search starts from, so no vertex is picked.
  EXPECT_EQ(FarthestVertexAlongDirection(&m, {0, 0, -1e12f}), nullptr) << "nothing above the start value";

  TSysModel sphere;
  meshfix::MakeSphere(sphere, 3);
  sphere.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* v = sphere.Vertices.First;
  // The ring holds the centre too, and the expected value divides by that full count: with 6
  // neighbours it is about -0.5 * 6 / 7 = -0.43.
  auto ring = GetVertexRings(v, 1, 0);
  // On a unit sphere each neighbour gives about -1/2.
  EXPECT_NEAR(VertexCurvatureMeasure(*ring), -0.5f * (ring->Count() - 1) / ring->Count(), 0.02f);

  TSysModel open;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(open, 2, 2);
  open.BuildVertexFacetLinks(/*UsePool=*/true);
  // g[1] = (1, 0) lies on the rim, where 1000000 stands in for the measure, so a caller comparing
  // or summing values has to expect it.
  EXPECT_EQ(VertexCurvatureMeasure(*GetVertexRings(g[1], 1, 0)), 1000000.0f) << "a rim vertex";
  EXPECT_TRUE(EdgeNotInterior(g[0], g[1]));
  EXPECT_FALSE(EdgeNotInterior(g[0], g[4]));
  EXPECT_TRUE(EdgeNotInterior(nullptr, g[4]));
}

TEST(Regions, GrowFromPointOnADome) {
  TSysModel m;
  std::vector<TSysVertex*> g =
      geomfix::MakeGrid(m, 6, 6, [](float x, float y) { return 5 - 0.5f * ((x - 3) * (x - 3) + (y - 3) * (y - 3)); });
  TVector3f ctr{7, 7, 7};
  TSysModel empty;
  EXPECT_EQ(GrowRegionFromPoint(&empty, {0, 0, 0}, {0, 0, 1}, ctr, 0), nullptr);
  EXPECT_EQ(ctr.X, 7.0f) << "unchanged without vertices";
  // Everything higher than 3.8: the 3 x 3 block around the top.
  TSysVertex* top = GrowRegionFromPoint(&m, {3, 3, 5}, {0, 0, 1}, ctr, -1.2f);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Z, 4.5f) << "the highest corner met (the start is not among them)";
  EXPECT_NEAR(ctr.X, 3.0f, 1e-6f);
  EXPECT_NEAR(ctr.Y, 3.0f, 1e-6f);
  // The limit is 5 - 1.2 = 3.8. One vertex at 5, four at 4.5 and four at 4 give 39 / 9; the next
  // ones out lie at 3 or lower.
  EXPECT_NEAR(ctr.Z, 39.0f / 9, 1e-5f);
  EXPECT_EQ(m.Facets.First->Flags & 1, 0u) << "a facet away from the region";
  // Two facets per cell and six cells per row: index 42 is the first facet of cell (3, 3), at the
  // top. The region's facets keep bit 1 as part of the result.
  EXPECT_EQ(geomfix::FacetAt(m, 2 * (3 * 6 + 3))->Flags & 1, 1u) << "a facet of the region";
  ExpectNoMarks(m);
}

// A grid standing up: its height runs along y, y = 5 + 0.1 x.
void MakeSlope(TSysModel& m) {
  for (TSysVertex* v : geomfix::MakeGrid(m, 4, 4)) v->SetPosition({v->X, 5 + 0.1f * v->X, v->Y});
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

TEST(Regions, DropPointAndTopRegionPoint) {
  TSysModel m;
  MakeSlope(m);
  TSysVertex* top = nullptr;
  TVector3f x{0, 0, 0};
  DropPointOntoModel(&m, {2, 10, 2}, top, -6.0f, x);
  ASSERT_NE(top, nullptr);
  // The height limit is 10 - 6 = 4, below the whole slope, so all 25 vertices form the region. Its
  // centre is at x = 2, while the highest column is x = 4, at 5.4.
  EXPECT_FLOAT_EQ(top->X, 4.0f);
  EXPECT_NEAR(x.X, 2.0f, 1e-5f);
  EXPECT_NEAR(x.Y, 5.2f, 1e-5f) << "on the surface below the centre of the region";
  EXPECT_NEAR(x.Z, 2.0f, 1e-5f);

  // Less than 0.25 below the top: the columns x = 2, 3 and 4.
  x = {9, 9, 9};
  TopRegionPoint(&m, {0, 1, 0}, top, 0.25f, x);
  ASSERT_NE(top, nullptr);
  EXPECT_FLOAT_EQ(top->Y, 5.4f);
  EXPECT_NEAR(x.X, 3.0f, 1e-5f);
  EXPECT_NEAR(x.Y, 5.3f, 1e-5f);
  EXPECT_NEAR(x.Z, 2.0f, 1e-5f);
  ExpectNoMarks(m);

  // From the lowest vertex upwards: the surface is met from below.
  TopRegionPoint(&m, {0, -1, 0}, top, 0.25f, x);
  // Along -y the top is the lowest column, at 5.0, and the limit 5.25 takes in x = 0, 1 and 2, so
  // the centre moves to x = 1.
  EXPECT_NEAR(x.X, 1.0f, 1e-5f);
  EXPECT_NEAR(x.Y, 5.1f, 1e-5f);

  TSysModel cloud;
  cloud.AddVertex({1, 2, 3});
  x = {9, 9, 9};
  TopRegionPoint(&cloud, {0, 1, 0}, top, 0.25f, x);
  EXPECT_EQ(top, cloud.Vertices.First);
  EXPECT_EQ(x.X, 9.0f) << "no facet below: X not written";
}

TEST(Regions, MeanNormalNearPoint) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 4, [](float x, float) { return -std::fabs(x - 2); });
  TVector3f n{0, 0, 0}, q{0, 0, 0};
  MeanNormalNearPoint(&m, {2, 2, 3}, n, q);
  EXPECT_NEAR(q.X, 2.0f, 1e-6f);
  EXPECT_NEAR(q.Z, 0.0f, 1e-6f);
  EXPECT_NEAR(VectorLength3f(n), 1.0f, 1e-6f);
  // The slopes' unit normals are (-0.707, 0, 0.707) and (0.707, 0, 0.707); their x parts work
  // against each other while z adds up.
  EXPECT_GT(n.Z, 0.7f) << "the two roof slopes average out upwards";
  ExpectNoMarks(m);
  TSysModel empty;
  n = {5, 5, 5};
  MeanNormalNearPoint(&empty, {0, 0, 0}, n, q);
  EXPECT_EQ(n.X, 5.0f);
}

TEST(CanAddTriangle, DuplicatesOverlapsAndFreeWedges) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 1, 1);  // facets (g0, g1, g3), (g0, g3, g2)
  TSysVertex* out = m.AddVertex({2, 0, 0});
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // A triangle equal to an existing facet is accepted, so a caller that must not double facets has
  // to check for that itself.
  EXPECT_TRUE(CanAddTriangle(g[0], g[1], g[3])) << "its sides lie exactly on existing sides";
  // At g[0] it spans the full 90 degrees that the two facets fill with 45 each, and its side
  // g[1]-g[2] crosses the diagonal g[0]-g[3].
  EXPECT_FALSE(CanAddTriangle(g[0], g[1], g[2])) << "covers half of each facet";
  EXPECT_TRUE(CanAddTriangle(g[1], out, g[3])) << "beside the square";
}

}  // namespace
