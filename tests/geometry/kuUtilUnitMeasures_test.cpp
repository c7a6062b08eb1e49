// Whole-model measures, closedness, boxes, facet copies and the topology
// queries (sharp edges, fold vertices, unused vertices).

#include <gtest/gtest.h>

#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "model/search/puUtilUnit.h"

namespace {

TEST(ModelMeasures, UnitTetrahedronVolumeClosednessAndOpenSide) {
  TSysModel m;
  geomfix::MakeUnitTetrahedron(m);
  // Edges of length 1 along the axes give 1 * 1 * 1 / 6. The volume is signed, which the check
  // after FlipNormals relies on.
  EXPECT_NEAR(ModelVolume(&m), 1.0f / 6.0f, 1e-7f);
  // Nothing here has built the vertex-facet links yet. IsModelClosed has to do it itself, and the
  // next check sees that they stay built.
  EXPECT_TRUE(IsModelClosed(&m));
  EXPECT_TRUE(m.LinksBuilt);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags, 0u);

  m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/false);
  EXPECT_FALSE(IsModelClosed(&m));
  EXPECT_EQ(geomfix::FacetAt(m, 0)->Flags, 1u) << "the first facet with an open side is marked";
  EXPECT_EQ(geomfix::FacetAt(m, 1)->Flags, 0u) << "and only that one";

  m.FlipNormals();
  EXPECT_NEAR(ModelVolume(&m), -1.0f / 6.0f, 1e-7f) << "the open side adds nothing: it passes the origin";
}

TEST(ModelMeasures, MeanNormalCentroidAndPreciseNormals) {
  TSysModel m;
  TSysVertex* v = m.AddVertex({0, 0, 0});
  // The two areas are equal, so the X parts cancel: (1, 0, 1) + (-1, 0, 1) = (0, 0, 2), which
  // normalizes to Z = 1.
  m.AddFacet(v, m.AddVertex({1, 0, -1}), m.AddVertex({0, 2, 0}));   // normal (1, 0, 1)/sqrt 2, area sqrt 2
  m.AddFacet(v, m.AddVertex({0, 1, 0}), m.AddVertex({-2, 0, -2}));  // normal (-1, 0, 1)/sqrt 2, area sqrt 2
  TVector3f n;
  ModelMeanNormal(&m, n);
  EXPECT_NEAR(n.Z, 1.0f, 1e-6f);
  TSysFacet* bad = m.AddFacet(v, m.AddVertex({5, 0, 0}), m.AddVertex({0, 5, 0}));
  // NaN would spread through any sum it entered, and EXPECT_NEAR fails on NaN, so a pass proves
  // the facet was left out.
  bad->Normal = {NAN, 0, 0};
  ModelMeanNormal(&m, n);
  EXPECT_NEAR(n.Z, 1.0f, 1e-6f) << "a facet with a NaN normal is skipped";
  TVector3f c;
  FacetCentroid(bad, c);
  EXPECT_NEAR(c.X, 5.0f / 3, 1e-6f);
  EXPECT_NEAR(c.Y, 5.0f / 3, 1e-6f);
  // The normal comes from the corners again, replacing the planted NaN: (5, 0, 0) x (0, 5, 0) =
  // (0, 0, 25), so Z = 1.
  RecalcFacetNormalsPrecise(&m);
  EXPECT_FLOAT_EQ(bad->Normal.Z, 1.0f);
  // With no facets there is nothing to average. The result is the X axis, not a zero vector or the
  // Z = 1 still held in n.
  TSysModel empty;
  ModelMeanNormal(&empty, n);
  EXPECT_EQ(n.X, 1.0f);
}

TEST(BoundBoxes, ResetExtendAndPointClouds) {
  TSysModel cloud;
  cloud.AddVertex({1, 2, 3});
  TpuBoundBox3f box;
  CalcModelBoundBox(&cloud, box, /*Extend=*/false);
  // The reset box is inside out, minimum above maximum, so the first point added sets both ends.
  // Callers must expect this state from a model without facets.
  EXPECT_EQ(box.MinX, 1000000.0f) << "a point cloud leaves the reset box";
  EXPECT_EQ(box.MaxZ, -1000000.0f);
  CalcVertexListBoundBox(cloud.Vertices, box, /*Extend=*/false);
  EXPECT_EQ(box.MinY, 2.0f);
  EXPECT_EQ(box.MaxY, 2.0f);
  const TVector3f pts[] = {{-1, 5, 0}, {4, 0, 0}};
  // X grows from 1..1 to -1..4 and the Y maximum from 2 to 5. Both points have Z = 0, so a Z
  // maximum of 3 can only come from the earlier box.
  CalcPointArrayBoundBox(pts, box, /*Extend=*/true);
  EXPECT_EQ(box.MinX, -1.0f);
  EXPECT_EQ(box.MaxX, 4.0f);
  EXPECT_EQ(box.MaxY, 5.0f);
  EXPECT_EQ(box.MaxZ, 3.0f) << "extended from the vertex box";

  TSysModel m;
  geomfix::MakeUnitTetrahedron(m);
  EXPECT_NEAR(ModelBoundBoxDiagonal(&m), std::sqrt(3.0f), 1e-6f);
}

TEST(BoundBoxes, FacetsAndVerticesIntoAnOlderCube) {
  TSysModel m;
  std::vector<TSysVertex*> v = geomfix::MakeUnitTetrahedron(m);
  TpuSearchCube3D vertices(-1, -1, -1, 2, 2, 2, 0.25f), facets(-1, -1, -1, 2, 2, 2, 0.25f);
  InsertModelVerticesIntoCube(&m, &vertices);
  InsertModelFacetsIntoCube(&m, &facets);
  TList found;
  vertices.CollectPointCell({1, 0, 0}, found, /*Dedupe=*/true);
  ASSERT_EQ(found.Count(), 1);
  EXPECT_EQ(found.First(), v[1]);
  found.Clear();
  // The cell of the origin meets the three facets at the origin.
  facets.CollectPointCell({0.01f, 0.01f, 0.01f}, found, /*Dedupe=*/true);
  // The fourth facet lies on x + y + z = 1, beyond this cell, although its bounding box covers the
  // cell. Filing facets by box alone would give 4.
  EXPECT_EQ(found.Count(), 3);
}

TEST(CopyFacetsIntoModel, ReverseSkipSharedCopiesAndTexturePairs) {
  TSysModel src;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(src, 2, 1);  // 4 facets
  g[0]->Flags = 0x21;
  TSysFacet* f0 = geomfix::FacetAt(src, 0);
  f0->SetTexCoords(new TSysTexture(3, {0, 0}, {1, 0}, {1, 1}));
  f0->Flags = 0x10;
  // Bit 0x04 matches the skip mask passed below and 0x02 does not, so 0x02 must survive the call.
  geomfix::FacetAt(src, 3)->Flags = 0x06;
  TSysModel dst;
  // True means no vertex held a pointer. LinkTarget is where the copy records each source vertex's
  // counterpart, so it has to start out empty.
  ASSERT_TRUE(ResetVertexTempPointers(&src));
  EXPECT_EQ(CopyFacetsIntoModel(&dst, &src, 0x04, true), 3);
  EXPECT_EQ(geomfix::FacetAt(src, 3)->Flags, 0x02u) << "the skip bits are cleared on the skipped facet";
  EXPECT_EQ(dst.Facets.Count, 3);
  // Three facets have nine corners but touch only six different grid vertices.
  EXPECT_EQ(dst.Vertices.Count, 6) << "shared corners share their copy";

  TSysFacet* c0 = dst.Facets.First;
  EXPECT_EQ(c0->Vertex[0], g[1]->LinkTarget);
  EXPECT_EQ(c0->Vertex[1], g[0]->LinkTarget);
  EXPECT_FLOAT_EQ(c0->Normal.Z, -1.0f) << "reversed copies face the other way";
  EXPECT_EQ(c0->Flags, 0x10u);
  EXPECT_EQ(static_cast<TSysVertex*>(g[0]->LinkTarget)->Flags, 0x21u);
  ASSERT_NE(c0->GetTexCoords(), nullptr);
  // The source's texture index 3 is not carried over, only its coordinate pairs.
  EXPECT_EQ(c0->GetTexCoords()->TextureIndex, 0);
  EXPECT_EQ(c0->GetTexCoords()->UV[0].X, 1.0f) << "pairs of corners 0 and 1 follow the corners";
  EXPECT_EQ(c0->GetTexCoords()->UV[1].X, 0.0f);
  EXPECT_EQ(c0->GetTexCoords()->UV[2].Y, 1.0f);

  EXPECT_FALSE(ResetVertexTempPointers(&src));
  EXPECT_TRUE(ResetVertexTempPointers(&src)) << "cleared by the call before";
  // Any non-null pointer will do here; it only gives the reset something to clear.
  dst.Facets.First->SetTraceData(&dst);
  EXPECT_FALSE(ResetFacetTempPointers(&dst));
  EXPECT_TRUE(ResetFacetTempPointers(&dst));

  // Selection by ring position.
  src.Vertices.AndFlags(0);
  // The LinkTarget pointers were cleared above, so the selection cannot follow them and goes by
  // position instead. Bits are only added: the source's g[0] is now unselected, yet its copy stays
  // selected.
  g[2]->Flags = vfSelected;
  CopyVertexSelection(&src, &dst);
  EXPECT_EQ(CountVerticesWithFlags(&dst, vfSelected), 2) << "the copy of g[0] kept its bit, the third copy got one";
}

TEST(CountCommonFacets, SharedFacetsOfTwoVertices) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 2);
  EXPECT_EQ(CountCommonFacets(g[0], g[4]), 0) << "no links";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // g[0] to g[4] is the diagonal of a grid cell, shared by two facets. g[0] to g[1] lies on the
  // border and has one, and g[0] and g[8] are opposite corners of the grid.
  EXPECT_EQ(CountCommonFacets(g[0], g[4]), 2);
  EXPECT_EQ(CountCommonFacets(g[4], g[0]), 2);
  EXPECT_EQ(CountCommonFacets(g[0], g[1]), 1);
  EXPECT_EQ(CountCommonFacets(g[0], g[8]), 0);
}

TEST(FindSharpEdgeFacets, PairsMarksAndAngleLimit) {
  TSysModel tet;
  geomfix::MakeUnitTetrahedron(tet);
  tet.BuildVertexFacetLinks(/*UsePool=*/true);
  auto pairs = FindSharpEdgeFacets(&tet, 0, 0.0f);
  // The first facet pairs with each of its three neighbours, then all are
  // marked.
  ASSERT_EQ(pairs->Count(), 6);
  // The list is flat, two entries to a pair, hence the step of 2.
  for (int i = 0; i < 6; i += 2) EXPECT_EQ(pairs->Get(i), tet.Facets.First);
  for (TSysFacet* f : tet.Facets) EXPECT_EQ(f->Flags, 0u) << "bits 0: marks cleared";

  pairs = FindSharpEdgeFacets(&tet, 0x04, 0.0f);
  for (TSysFacet* f : tet.Facets) EXPECT_EQ(f->Flags, 0x04u) << "the caller's bits stay";
  // Neighbouring normals of this tetrahedron lie 90 or 125 degrees apart.
  EXPECT_EQ(FindSharpEdgeFacets(&tet, 0x04, 130.0f)->Count(), 0);
  for (TSysFacet* f : tet.Facets) EXPECT_EQ(f->Flags, 0u) << "cleared first";
  // The slanted facet's normal (1, 1, 1)/sqrt 3 has a dot product of -0.577 with each of the
  // others, about 125 degrees. The 90-degree pairs fall below the limit.
  EXPECT_EQ(FindSharpEdgeFacets(&tet, 0, 100.0f)->Count(), 2)
      << "the last facet is in every 125-degree pair and goes with the first";

  TSysModel flat;
  geomfix::MakeGrid(flat, 3, 3);
  flat.BuildVertexFacetLinks(/*UsePool=*/true);
  EXPECT_EQ(FindSharpEdgeFacets(&flat, 0, 0.0f)->Count(), 0) << "identical normals are never sharp";
}

TEST(FixFoldVertices, FoldIsFlaggedAndSmoothed) {
  TSysModel m;
  TSysVertex* v = m.AddVertex({0, 0, 0.3f});
  TSysVertex* a = m.AddVertex({1, 0, 0});
  TSysVertex* b = m.AddVertex({0, 1, 0});
  m.AddFacet(v, a, b);
  m.AddFacet(v, b, a);  // folded back onto the first
  // The separate grid is a tilted plane without folds, so its centre g[4] must stay unselected.
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 2, [](float x, float) { return 10 + 0.1f * x; });
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // Without smoothing the vertices are only flagged; v keeps its height of 0.3.
  EXPECT_EQ(FixFoldVertices(&m, false, 0.1f), 3) << "v and both rim vertices of the fold";
  EXPECT_TRUE(v->Flags & vfSelected);
  EXPECT_FALSE(g[4]->Flags & vfSelected);
  EXPECT_FLOAT_EQ(v->Z, 0.3f);

  m.Vertices.AndFlags(0);
  FixFoldVertices(&m, /*Smooth=*/true, 0.1f);
  // v went to the mean of a and b.
  EXPECT_FLOAT_EQ(v->X, 0.5f);
  // The mean of (1, 0, 0) and (0, 1, 0) is (0.5, 0.5, 0), so v drops from 0.3 into the plane of
  // the rim.
  EXPECT_FLOAT_EQ(v->Z, 0.0f);
}

TEST(RemoveUnusedVertices, FirstVertexAndOthersWithoutFacets) {
  TSysModel m;
  // This vertex heads the list, so removing it must also move Vertices.First on to the
  // tetrahedron's first corner.
  m.AddVertex({9, 9, 9});
  geomfix::MakeUnitTetrahedron(m);
  m.AddVertex({8, 8, 8});
  TSysVertex* last = m.AddVertex({7, 7, 7});
  RemoveUnusedVertices(&m);
  EXPECT_EQ(m.Vertices.Count, 4);
  EXPECT_EQ(m.Vertices.First->X, 0.0f);
  // Only the address is compared; last must not be dereferenced after the removal.
  EXPECT_NE(m.Vertices.LastVertex(), last);
  meshfix::ExpectConsistent(m);
}

}  // namespace
