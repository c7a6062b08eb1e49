// The one-call hole wrappers and the closing of every hole of a model: which
// holes they close, which they leave, and that what they close is closed.

#include "meshops/HoleCloseWrapperUnit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"

namespace {

constexpr float kRadius = 10.0f;

// A sphere whose top above z = 8 is pressed flat and taken away, leaving a
// rim exactly in the plane z = 8, and with a hole cut into its side.
void MakeCutSphere(TSysModel& m) {
  holefix::MakeRoundSphere(m, 4, kRadius);
  for (TSysVertex* v : m.Vertices)
    if (v->Z > 8) v->Z = 8;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z == 8 && f->Vertex[1]->Z == 8 && f->Vertex[2]->Z == 8)
      m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  holefix::CutHole(m, {kRadius, 0, 0}, 3);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  ASSERT_EQ(holefix::BoundaryCount(m), 2);
}

// The loop whose vertices lie at z = 8.
TSysEdgeVertexPtrList* TopLoop(TSysModel& m) {
  for (TSysEdgeVertexPtrList* l : m.Boundaries)
    if (l->First->Vertex->Z == 8) return l;
  return nullptr;
}

float LongestLength(TSysModel& m) {
  float best = 0;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) best = std::max(best, BoundaryLength(l));
  return best;
}

}  // namespace

// Every hole closed, the result closed for admesh and manifold for Open3D;
// with SkipLargest the largest hole is left, and a single hole is then not
// touched at all.
TEST(HoleWrappers, CloseHolesModelCClosesAllButTheLargestOnRequest) {
  {
    TSysModel m;
    holefix::MakeHoledSphere(m, 3, 0.5f);
    CloseHolesModelC(&m, /*SkipLargest=*/false);
    EXPECT_EQ(holefix::BoundaryCount(m), 0);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    // The region walks mark what they meet; no mark may stay behind.
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 0x40, 0u);
    for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0x40, 0u);
    meshopsfix::ExpectOpen3dManifold(m, "all holes");
    meshopsfix::ExpectAdmeshClosed(m);
  }
  {
    TSysModel m;
    holefix::MakeHoledSphere(m, 3, 0.5f);
    const float largest = LongestLength(m);
    CloseHolesModelC(&m, /*SkipLargest=*/true);
    ASSERT_EQ(holefix::BoundaryCount(m), 1);
    EXPECT_FLOAT_EQ(BoundaryLength(m.Boundaries.First), largest);
  }
  TSysModel m;
  holefix::MakeHoledSphere(m, 1, 0.5f);
  const int facets = m.Facets.Count;
  CloseHolesModelC(&m, /*SkipLargest=*/true);
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_EQ(holefix::BoundaryCount(m), 1);
  CloseHolesModelC(nullptr, /*SkipLargest=*/false);
}

// The flat rim is capped, the hole in the sphere's side stays open; a rim
// with one vertex a little below its plane is not flat either, though every
// other vertex lies within 1e-5 above the plane through its centre.
TEST(HoleWrappers, ClosePlanarHolesModelCapsOnlyFlatRims) {
  {
    TSysModel m;
    MakeCutSphere(m);
    const float side = BoundaryLength(m.Boundaries.First == TopLoop(m) ? m.Boundaries.Last : m.Boundaries.First);
    ClosePlanarHolesModel(&m);
    ASSERT_EQ(holefix::BoundaryCount(m), 1);
    EXPECT_EQ(TopLoop(m), nullptr);
    EXPECT_FLOAT_EQ(BoundaryLength(m.Boundaries.First), side);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
  }
  TSysModel m;
  MakeCutSphere(m);
  TSysEdgeVertexPtrList* top = TopLoop(m);
  ASSERT_NE(top, nullptr);
  ASSERT_GE(top->Count, 50);
  top->First->Vertex->Z -= 1.2e-4f;
  const int facets = m.Facets.Count;
  ClosePlanarHolesModel(&m);
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_EQ(holefix::BoundaryCount(m), 2);
  ClosePlanarHolesModel(nullptr);
}

// A loop of the model closes; a copy that is not one of its loops does not.
TEST(HoleWrappers, CloseHoleLoopClosesTheGivenLoopOnly) {
  TSysModel m;
  holefix::MakeHoledSphere(m, 2, 0.5f);
  TSysEdgeVertexPtrList copy;
  copy.SetCircular(/*Value=*/true);
  copy.AssignList(*m.Boundaries.Last);
  const int facets = m.Facets.Count;
  EXPECT_FALSE(CloseHoleLoop(&m, &copy));
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_TRUE(CloseHoleLoop(&m, m.Boundaries.First));
  EXPECT_GT(m.Facets.Count, facets);
  EXPECT_EQ(holefix::BoundaryCount(m), 1);
}

// Every hole of a model closed in one call; keeping the longest of a single
// hole adds nothing but still clears the selection.
TEST(HoleWrappers, CloseModelHolesClosesEveryHoleOrKeepsTheLongest) {
  {
    TSysModel m;
    holefix::MakeHoledSphere(m, 3, 0.5f);
    EXPECT_TRUE(CloseModelHoles(&m, false, true));
    EXPECT_EQ(holefix::BoundaryCount(m), 0);
    EXPECT_EQ(holefix::CountBadFacets(m), 0);
    meshopsfix::ExpectAdmeshClosed(m);
  }
  TSysModel m;
  holefix::MakeHoledSphere(m, 1, 0.5f);
  m.Facets.SetFlags(1);
  const int facets = m.Facets.Count;
  EXPECT_TRUE(CloseModelHoles(&m, true, false));
  EXPECT_EQ(m.Facets.Count, facets);
  EXPECT_EQ(holefix::CountFlagged(m, 1), 0);
}

// The general hole closing answers whether the model ends closed: keeping
// the longest hole leaves it open.
TEST(HoleWrappers, CloseHolesAnswersWhetherTheModelIsClosed) {
  EXPECT_FALSE(CloseHoles(nullptr, false, true));
  for (const bool keepLongest : {false, true}) {
    TSysModel m;
    holefix::MakeHoledSphere(m, 3, 0.5f);
    EXPECT_EQ(CloseHoles(&m, keepLongest, true), !keepLongest) << keepLongest;
    EXPECT_EQ(holefix::BoundaryCount(m), keepLongest ? 1 : 0) << keepLongest;
  }
}
