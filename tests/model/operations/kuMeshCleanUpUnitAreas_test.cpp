// Patches cut out and welded back, selected areas, flagged normals and the
// opposite-wall distances.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/CleanUpFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace {

using namespace cleanfix;

void SelectFan(TSysVertex* v) {
  for (TSysFacet* f : FacetsOf(v)) f->Flags |= 1;
}

TEST(ExtractAndWeld, APatchCutOutAndWeldedBackClosesTheSphere) {
  TSysModel m;
  MakeLinkedSphere(m);
  TSysModel patch;
  TSnapshot before = Snap(m);
  ExtractSelectedFacets(&m, &patch);
  EXPECT_EQ(Snap(m), before) << "nothing selected, nothing cut";
  EXPECT_EQ(patch.Facets.Count, 0);
  EXPECT_EQ(patch.Vertices.Count, 0);

  SelectFan(m.Vertices.First);
  SelectFan(m.Vertices.First->Next->Next);
  ExtractSelectedFacets(&m, &patch);
  const int32_t cut = patch.Facets.Count;
  EXPECT_GE(cut, 10);
  EXPECT_EQ(m.Facets.Count, 320 - cut);
  EXPECT_EQ(m.Vertices.Count, 160) << "the two fan centres went with their facets";
  meshfix::ExpectConsistent(m);

  patch.Facets.AndFlags(~1u);
  WeldBoundaryVertices(&m, &patch);
  EXPECT_EQ(m.Facets.Count, 320);
  EXPECT_EQ(m.Vertices.Count, 162);
  EXPECT_EQ(m.Boundaries.Count, 0);
  EXPECT_TRUE(ClosedAndConsistent(m));
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 0x40u, 0u);
  meshfix::ExpectConsistent(m);
}

// Two strips of unit squares side by side, the seam at x = SeamLeft in the
// first and x = SeamRight in the second.
void MakeSeam(TSysModel& left, TSysModel& right, float seamLeft, float seamRight) {
  auto strip = [](TSysModel& m, float x0, float x1) {
    std::vector<TSysVertex*> a, b;
    for (int j = 0; j <= 3; ++j) {
      a.push_back(m.AddVertex({x0, static_cast<float>(j), 0}));
      b.push_back(m.AddVertex({x1, static_cast<float>(j), 0}));
    }
    for (int j = 0; j < 3; ++j) {
      m.AddFacet(a[j], b[j], b[j + 1]);
      m.AddFacet(a[j], b[j + 1], a[j + 1]);
    }
  };
  strip(left, seamLeft - 1, seamLeft);
  strip(right, seamRight, seamRight + 1);
}

TEST(WeldBoundaryVertices, MergesAcrossCellBordersAndFarApart) {
  {
    // Either side of a rounding border, 2e-6 apart.
    TSysModel left, right;
    MakeSeam(left, right, 0.499999f, 0.500001f);
    WeldBoundaryVertices(&left, &right);
    EXPECT_EQ(left.Vertices.Count, 12) << "the four seam vertices of the right strip merged";
    EXPECT_EQ(left.Facets.Count, 12);
    EXPECT_EQ(DisagreeingSides(left), 0);
    for (auto& [side, count] : SideUse(left)) EXPECT_LE(count, 2);
    meshfix::ExpectConsistent(left);
  }
  {
    // Just beyond the tolerance nothing merges.
    TSysModel left, right;
    MakeSeam(left, right, 2.0f, 2.00002f);
    WeldBoundaryVertices(&left, &right);
    EXPECT_EQ(left.Vertices.Count, 16);
  }
  {
    // Pieces millions of units apart need no grid between them.
    TSysModel near, far;
    MakeSeam(near, far, 0, 3e6f);
    ScaleModelXYZ(&far, 1, 1e6f, 1e6f);
    WeldBoundaryVertices(&near, &far);
    EXPECT_EQ(near.Vertices.Count, 16);
    EXPECT_EQ(near.Facets.Count, 12);
  }
}

TEST(CollectSelectedAreas, AreasConnectThroughCorners) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  auto selectCell = [&](int i, int j) {
    geomfix::FacetAt(m, 2 * (j * 4 + i))->Flags |= 1;
    geomfix::FacetAt(m, 2 * (j * 4 + i) + 1)->Flags |= 1;
  };
  selectCell(0, 0);
  selectCell(1, 1);  // touches cell (0, 0) at one corner
  selectCell(3, 0);
  std::vector<TwySelectedArea*> areas;
  CollectSelectedAreas(&m, areas);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[0]->FirstFacet, m.Facets.First);
  EXPECT_EQ(areas[0]->FacetCount, 4);
  EXPECT_FLOAT_EQ(areas[0]->Area, 2);
  EXPECT_FLOAT_EQ(areas[0]->Centre.X, 1);
  EXPECT_FLOAT_EQ(areas[0]->Centre.Y, 1);
  EXPECT_EQ(areas[1]->FacetCount, 2);
  EXPECT_FLOAT_EQ(areas[1]->Centre.X, 3.5f);
  for (TwySelectedArea* a : areas) delete a;

  UnselectConnected(geomfix::FacetAt(m, 0));
  int selected = 0;
  for (TSysFacet* f : m.Facets) selected += f->Flags & 1;
  EXPECT_EQ(selected, 2) << "only the separate cell stays selected";
  EXPECT_EQ(geomfix::FacetAt(m, 0)->Vertex[2]->Flags & 0x81u, 0u);
}

// The spread keeps its own record of the vertices it reached: a working
// mark the caller left on the one corner joining two cells neither stops it
// nor is cleared by it.
TEST(CollectSelectedAreas, UnselectConnectedPassesMarkedCorners) {
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 4, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (int index : {0, 1, 10, 11, 6, 7}) geomfix::FacetAt(m, index)->Flags |= 1;  // cells (0, 0), (1, 1), (3, 0)
  TSysVertex* joint = v[6];  // corner (1, 1), the only one the first two cells share
  joint->Flags |= 0x80;
  UnselectConnected(geomfix::FacetAt(m, 0));
  int selected = 0;
  for (TSysFacet* f : m.Facets) selected += f->Flags & 1;
  EXPECT_EQ(selected, 2) << "only the separate cell stays selected";
  EXPECT_EQ(joint->Flags & 0x81u, 0x80u);
}

// Every facet of a dense area counts, also one whose corners other facets
// of the area reached first.
TEST(CollectSelectedAreas, EveryFacetOfADenseAreaCounts) {
  TSysModel m;
  geomfix::MakeGrid(m, 10, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.Facets.OrFlags(1);
  std::vector<TwySelectedArea*> areas;
  CollectSelectedAreas(&m, areas);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->FacetCount, 200);
  EXPECT_FLOAT_EQ(areas[0]->Area, 100);
  EXPECT_NEAR(areas[0]->Centre.X, 5, 1e-5);
  EXPECT_NEAR(areas[0]->Centre.Y, 5, 1e-5);
  delete areas[0];
}

TEST(CollectSelectedAreas, LongStripsNeedNoRecursion) {
  TSysModel m;
  constexpr int kCells = 100000;
  geomfix::MakeGrid(m, kCells, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.Facets.OrFlags(1);
  std::vector<TwySelectedArea*> areas;
  CollectSelectedAreas(&m, areas);
  ASSERT_EQ(areas.size(), 1u);
  delete areas[0];
  int reached = 0;
  for (TSysVertex* v : m.Vertices) reached += v->Flags & 1;
  EXPECT_EQ(reached, m.Vertices.Count) << "the area grew to the far end";
  UnselectConnected(m.Facets.Last);
  int selected = 0;
  for (TSysFacet* f : m.Facets) selected += f->Flags & 1;
  EXPECT_EQ(selected, 0);
}

TEST(RecalcFlaggedNormals, OnlyFlaggedFacetsAndVertices) {
  TSysModel m;
  auto v = geomfix::MakeGrid(m, 2, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets) {
    f->Normal = {1, 0, 0};
    for (TVector3f& c : f->CornerNormals) c = {1, 0, 0};
  }
  geomfix::FacetAt(m, 0)->Flags |= 0x20;
  RecalcFlaggedNormals(&m, 0x20, /*FacetNormals=*/true, /*CornerNormals=*/false);
  EXPECT_FLOAT_EQ(geomfix::FacetAt(m, 0)->Normal.Z, 1);
  EXPECT_FLOAT_EQ(geomfix::FacetAt(m, 1)->Normal.X, 1);
  for (TSysFacet* f : m.Facets) f->Normal = {0, 0, 1};
  v[4]->Flags |= 0x20;
  RecalcFlaggedNormals(&m, 0x20, /*FacetNormals=*/false, /*CornerNormals=*/true);
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(f->CornerNormals[k].Z, f->Vertex[k] == v[4] ? 1.0f : 0.0f);
}

// The distances the routine promises, found the slow way.
std::vector<float> OppositeWallsByHand(TSysModel& m, float angle) {
  const float cosLimit = static_cast<float>(std::cos(angle * 3.14159265358979323846 / 180.0));
  std::vector<float> out;
  for (TSysVertex* v : m.Vertices) {
    TVector3f sum{};
    for (TSysFacet* f : FacetsOf(v)) sum = VectorAdd3f(sum, f->Normal);
    TVector3f n = VectorNormalize3f(sum);
    float best = 1000000;
    for (TSysFacet* f : m.Facets) {
      TVector3f c;
      FacetCentroid(f, c);
      if (VectorDot3f(n, f->Normal) < cosLimit) best = std::min(best, VectorDistance3f(v->Position(), c));
    }
    out.push_back(best);
  }
  return out;
}

TEST(ComputeOppositeWallDistances, AgreesWithTheFullSearch) {
  // A thick shell: a sphere inside a larger one, wound inward, with a bump.
  TSysModel m;
  meshfix::MakeSphere(m, 2);
  TSysModel inner;
  meshfix::MakeSphere(inner, 2);
  ScaleModelXYZ(&inner, 0.7f, 0.6f, 0.8f);
  inner.FlipNormals();
  m.AppendModel(inner, /*SelectedOnly=*/false);
  m.Vertices.First->SetPosition({1.3f, 0.2f, 0.1f});
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  for (float angle : {30.0f, 90.0f, 150.0f}) {
    SCOPED_TRACE(angle);
    std::vector<float> expected = OppositeWallsByHand(m, angle);
    ComputeOppositeWallDistances(&m, angle);
    TSysVertex* v = m.Vertices.First;
    for (size_t i = 0; i < expected.size(); ++i, v = v->Next) ASSERT_EQ(v->Value, expected[i]) << "vertex " << i;
  }
  TVector3f c;
  FacetCentroid(m.Facets.Last, c);
  EXPECT_EQ(m.Facets.Last->GetCentroid().X, c.X);

  TSysModel flat;
  geomfix::MakeGrid(flat, 3, 3);
  flat.BuildVertexFacetLinks(/*UsePool=*/true);
  ComputeOppositeWallDistances(&flat, 45);
  EXPECT_EQ(flat.Vertices.First->Value, 1000000.0f);
}

}  // namespace
