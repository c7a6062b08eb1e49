#include "meshops/ijMeshPatchUnit.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/SmoothFixtures.h"

using namespace ijMeshPatchUnit;

namespace {

constexpr float kNoLimit = 3.4e38f;

// An 8 x 8 grid in z = 0 with the listed unit squares taken out (and a
// vertex left without facets with them); the squares' facets are kept where
// Keep lists them (0 or 1 for the square's two facets).
struct TGridHole {
  const char* Name;
  std::vector<std::pair<int, int>> Squares;
  std::vector<std::pair<int, int>> KeptFacets;  // (square index in Squares, facet 0 or 1)
  int LoopVertices;
};

TSysEdgeVertexPtrList* SmallestLoop(TSysModel& m) {
  BuildBoundaryLoops(&m, m.Boundaries);
  TSysEdgeVertexPtrList* best = nullptr;
  for (TSysEdgeVertexPtrList* l : m.Boundaries)
    if (best == nullptr || l->Count < best->Count) best = l;
  return best;
}

void MakeGridHole(TSysModel& m, const TGridHole& h) {
  const int n = 8;
  smoothfix::MakeGrid(m, n);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f : m.Facets) facets.push_back(f);
  for (size_t s = 0; s < h.Squares.size(); ++s)
    for (int k = 0; k < 2; ++k) {
      if (std::find(h.KeptFacets.begin(), h.KeptFacets.end(), std::make_pair(static_cast<int>(s), k)) !=
          h.KeptFacets.end())
        continue;
      const auto [i, j] = h.Squares[s];
      m.DeleteFacet(facets[static_cast<size_t>(2 * (j * n + i) + k)], /*DeleteIsolatedVertices=*/true);
    }
}

}  // namespace

// Every hole of a flat grid closes with loop size - 2 facets in the grid's
// plane and winding, all selected and marked, none new vertex and no facet
// doubled or degenerate, also where a facet with two rim sides sticks into
// the hole or the loop is not convex.
TEST(FillHole, PlanarHolesCloseWithoutNewVertices) {
  const std::vector<TGridHole> holes = {
      {"one square", {{3, 3}}, {}, 4},
      {"strip", {{2, 3}, {3, 3}, {4, 3}}, {}, 8},
      {"block", {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, {}, 8},
      {"L", {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}}, {}, 12},
      {"block with a facet sticking in", {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, {{0, 0}}, 9},
      {"cross", {{3, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}}, {}, 12},
  };
  for (const TGridHole& h : holes) {
    SCOPED_TRACE(h.Name);
    TSysModel m;
    MakeGridHole(m, h);
    TSysEdgeVertexPtrList* loop = SmallestLoop(m);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->Count, h.LoopVertices);
    const int vertices = m.Vertices.Count, facets = m.Facets.Count;
    const int flagged = holefix::CountFlagged(m, 0x41);
    ASSERT_EQ(FillHole(&m, loop, -1, 172, kNoLimit), 0);
    EXPECT_EQ(m.Vertices.Count, vertices);
    EXPECT_EQ(m.Facets.Count, facets + h.LoopVertices - 2);
    EXPECT_EQ(holefix::CountFlagged(m, 0x41) - flagged, h.LoopVertices - 2);
    for (TSysFacet* f : m.Facets) {
      if (f->Flags & 0x40) {
        EXPECT_GT(f->Normal.Z, 0.999f);
      }
    }
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    EXPECT_EQ(holefix::BoundaryCount(m), 1) << "only the grid's rim is left";
    meshfix::ExpectConsistent(m);
  }
}

// The tetrahedron's missing facet: a loop of three becomes one facet wound
// against its neighbours.
TEST(FillHole, ThreeVertexLoopBecomesOneOrientedFacet) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  const TVector3f normal = m.Facets.Last->Normal;
  m.DeleteFacet(m.Facets.Last, /*DeleteIsolatedVertices=*/false);
  BuildBoundaryLoops(&m, m.Boundaries);
  ASSERT_EQ(m.Boundaries.Count, 1);
  ASSERT_EQ(FillHole(&m, m.Boundaries.First, -1, 172, kNoLimit), 0);
  ASSERT_EQ(m.Facets.Count, 4);
  EXPECT_EQ(m.Facets.Last->Flags & 0x41, 0x41u);
  EXPECT_GT(VectorDot3f(m.Facets.Last->Normal, normal), 0.999f);
  meshopsfix::ExpectAdmeshClosed(m);
}

// A step limit of one applies exactly one patch and still answers 0.
TEST(FillHole, OneStepAppliesOnePatch) {
  TSysModel m;
  MakeGridHole(m, {"L", {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}}, {}, 12});
  const int facets = m.Facets.Count;
  ASSERT_EQ(FillHole(&m, SmallestLoop(m), 1, 172, kNoLimit), 0);
  const int added = m.Facets.Count - facets;
  EXPECT_TRUE(added == 1 || added == 2) << added;
  EXPECT_EQ(holefix::BoundaryCount(m), 2);
}

// A loop over an edge with two facets is refused whole; so is a vertex
// without links to facets. Loops of two vertices or fewer are nothing to do.
TEST(FillHole, RefusesLoopsThatAreNotOpenBoundaries) {
  TSysModel m;
  std::vector<TSysVertex*> v = smoothfix::MakeGrid(m, 4);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  const int facets = m.Facets.Count;
  TSysEdgeVertexPtrList inner;
  inner.SetCircular(/*Value=*/true);
  for (int k : {6, 7, 12}) inner.Add(v[k]);
  EXPECT_EQ(FillHole(&m, &inner, -1, 172, kNoLimit), -1);
  TSysEdgeVertexPtrList rimAndLoose;
  rimAndLoose.SetCircular(/*Value=*/true);
  rimAndLoose.Add(v[0]);
  rimAndLoose.Add(v[1]);
  rimAndLoose.Add(m.AddVertex({9, 9, 9}));
  EXPECT_EQ(FillHole(&m, &rimAndLoose, -1, 172, kNoLimit), -1);
  TSysEdgeVertexPtrList two;
  two.SetCircular(/*Value=*/true);
  two.Add(v[0]);
  two.Add(v[1]);
  EXPECT_EQ(FillHole(&m, &two, -1, 172, kNoLimit), 0);
  EXPECT_EQ(m.Facets.Count, facets);
}

// Holes cut into a sphere and into a scan-like bumpy sphere close into one
// closed, consistently wound part (admesh) without new vertices; the filler
// by size leaves the holes above its limit open.
TEST(FillHole, SphereAndScanHolesCloseConsistently) {
  for (bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scan" : "sphere");
    TSysModel m;
    const float radius = scan ? 10.0f : 1.0f;
    if (scan)
      meshopsfix::MakeBumpySphere(m, 5);
    else
      meshfix::MakeSphere(m, 4);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    const std::vector<TVector3f> centres = holefix::SpherePoints(6);
    for (size_t i = 0; i < centres.size(); ++i)
      holefix::CutHole(m, VectorScale3f(centres[i], radius), radius * (0.12f + 0.05f * i));
    ASSERT_EQ(holefix::BoundaryCount(m), 6);
    const int vertices = m.Vertices.Count;

    // The smaller holes first, by size.
    int smallest = m.Boundaries.First->Count, largest = 0;
    for (TSysEdgeVertexPtrList* l : m.Boundaries) {
      smallest = std::min(smallest, l->Count);
      largest = std::max(largest, l->Count);
    }
    ASSERT_LT(smallest, largest);
    FillHolesUpToSize(&m, largest - 1, 172);
    EXPECT_GE(holefix::BoundaryCount(m), 1);
    EXPECT_LT(m.Boundaries.Count, 6);

    for (TSysEdgeVertexPtrList* l : m.Boundaries) EXPECT_EQ(FillHole(&m, l, -1, 172, kNoLimit), 0);
    EXPECT_EQ(holefix::BoundaryCount(m), 0);
    EXPECT_EQ(m.Vertices.Count, vertices);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    meshfix::ExpectConsistent(m);
    meshopsfix::ExpectAdmeshClosed(m);
  }
}

TEST(FillHole, PointInTriangleIsStrictAndNearThePlane) {
  const TVector3f a{0, 0, 0}, b{0, 1, 0}, c{1, 0, 0};  // clockwise seen from +z
  const TVector3d up{0, 0, 1};
  const struct {
    TVector3f P;
    float Tolerance;
    bool Inside;
  } cases[] = {
      {{0.2f, 0.2f, 0}, 0.1f, true},      {{0.2f, 0.2f, 0.05f}, 0.1f, true}, {{0.2f, 0.2f, 0.2f}, 0.1f, false},
      {{0.2f, 0.2f, -0.2f}, 0.1f, false}, {{0, 0.5f, 0}, 0.1f, false},       {{0.6f, 0.6f, 0}, 0.1f, false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(PointInTriangle(k.P, a, b, c, up, k.Tolerance), k.Inside) << k.P.X << " " << k.P.Y << " " << k.P.Z;
  EXPECT_FALSE(PointInTriangle({0.2f, 0.2f, 0}, a, c, b, up, 0.1f)) << "the other winding";
}
