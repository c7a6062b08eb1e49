// Edge classes, facet lookups across sides, vertex normals and offsets, and
// the flag chores.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/GeometryFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

namespace {

// Compares component by component with an absolute tolerance, which suits the unit normals and
// small offsets of these tests.
void UtilUnitQueriesExpectVector(const TVector3f& got, const TVector3f& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.X, want.X, tol);
  EXPECT_NEAR(got.Y, want.Y, tol);
  EXPECT_NEAR(got.Z, want.Z, tol);
}

TEST(PrepareOperationModels, InPlaceCopiesAndMissingOutput) {
  TSysModel in, out;
  geomfix::MakeUnitTetrahedron(in);
  TSysModel* input = &in;
  TSysModel* output = nullptr;
  // Both functions must refuse a null output: round 0 tries the first, round 1 the second.
  for (int k = 0; k < 2; ++k) {
    try {
      if (k == 0)
        PrepareOperationModels(input, output);
      else
        PrepareInputModelCopy(input, output);
      // Reached only if the call above returned, since a throw jumps straight to the handler.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      // The text is compared letter by letter, so any change of its wording in the code fails
      // here.
      EXPECT_EQ(e.Message(), "The OModel variabe must never be NIL.");
    }
  }
  output = &out;
  PrepareOperationModels(input, output);
  EXPECT_EQ(out.Facets.Count, 4) << "the output became a copy";
  // Different first vertices show that the output has its own mesh and does not share that of the
  // input.
  EXPECT_NE(out.Vertices.First, in.Vertices.First);
  TSysVertex* first = out.Vertices.First;
  // Input and output are now the same model. Copying it onto itself would rebuild the vertices, so
  // an unchanged first pointer proves that it was left alone.
  input = output;
  PrepareOperationModels(input, output);
  EXPECT_EQ(out.Vertices.First, first) << "one model for both: nothing happens";
  input = nullptr;
  PrepareOperationModels(input, output);
  // A missing input is replaced by the output, and the operation then works on that one model.
  EXPECT_EQ(input, &out) << "in place";

  input = nullptr;
  // Unlike the call above, this one answers a missing input with a new copy of the output. True
  // tells the caller that it now owns a model it must free.
  ASSERT_TRUE(PrepareInputModelCopy(input, output));
  std::unique_ptr<TSysModel> copy(input);
  EXPECT_NE(input, output);
  EXPECT_EQ(input->Facets.Count, 4);
  // The input is set by now, so nothing is created. False also means there is nothing for the
  // caller to free.
  EXPECT_FALSE(PrepareInputModelCopy(input, output)) << "once per missing input";
  EXPECT_EQ(input, copy.get());
}

TEST(ClassifyEdge, ClassesByNumberOfSharedFacets) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  TSysVertex* d = m.AddVertex({5, 0, 0});
  TSysVertex* e = m.AddVertex({6, 0, 0});
  m.AddFacet(d, e, m.AddVertex({5, 1, 0}));
  // Three fins on one side.
  TSysVertex* p = m.AddVertex({0, 0, 5});
  TSysVertex* q = m.AddVertex({1, 0, 5});
  // The three facets share the side p-q and differ in their third corner, at y = 0, 1 and 2.
  for (int i = 0; i < 3; ++i) m.AddFacet(p, q, m.AddVertex({0.5f, static_cast<float>(i), 6}));
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 2);
  // The links are built after the last facet is added, because the shared facets of two vertices
  // are found through them.
  m.BuildVertexFacetLinks(/*UsePool=*/true);

  struct Case {
    TSysVertex *a, *b;
    uint8_t want;
    const char* what;
  } cases[] = {
      {a, b, ecBoundary, "side of an isolated triangle"},
      {a, d, ecNoFacet, "vertices of unconnected triangles"},
      {g[4], g[5], ecInterior, "interior grid side"},
      {p, q, ecNonManifold, "side of three facets"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ClassifyEdge(k.a, k.b), k.want) << k.what;
    // The class must not depend on the order in which the two vertices are given.
    EXPECT_EQ(ClassifyEdge(k.b, k.a), k.want) << k.what << " (reversed)";
  }
}

TEST(VertexHasBoundaryEdge, ClosedFanApexAndOpenRim) {
  TSysModel closed;
  std::vector<TSysVertex*> fan = meshfix::MakeFan(closed, 6, /*closed=*/true);
  closed.BuildVertexFacetLinks(/*UsePool=*/true);
  // fan[0] is the apex with facets all the way round; fan[1] sits on the outer rim, where each
  // side has one facet.
  EXPECT_FALSE(VertexHasBoundaryEdge(fan[0]));
  EXPECT_TRUE(VertexHasBoundaryEdge(fan[1]));

  TSysModel grid;
  // A strip one cell high has two rows of four vertices and none inside.
  std::vector<TSysVertex*> g = geomfix::MakeGrid(grid, 3, 1);
  grid.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : g) EXPECT_TRUE(VertexHasBoundaryEdge(v)) << "every vertex of a strip is on its rim";
}

// Two facets meeting at a 90-degree ridge through V along y, corner angles
// of 90 degrees at V on both sides.
struct Ridge {
  // The vertices and facets below belong to this model and live no longer than it does.
  TSysModel m;
  TSysVertex *v, *b, *l, *r;
  TSysFacet *left, *right;
  Ridge() {
    v = m.AddVertex({0, 0, 0});
    b = m.AddVertex({0, 1, 0});
    l = m.AddVertex({-1, 0, -1});
    r = m.AddVertex({1, 0, -1});
    // The two facets run along v-b in opposite directions, so both normals point up: (-1, 0, 1)
    // and (1, 0, 1) before normalising. Their dot product is 0.
    left = m.AddFacet(v, b, l);
    right = m.AddFacet(v, r, b);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
  }
};

TEST(FacetLookups, FacetsAcrossASideAndTheirNormals) {
  Ridge k;
  TNeighbourFacetRef first, second;
  // The answers come in the order in which the facets were added, left before right.
  FindEdgeFacets(k.v, k.b, first, second);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Facet, k.left);
  EXPECT_EQ(second->Facet, k.right);
  EXPECT_TRUE(IsLinkedFacet(k.b, second->Facet)) << "the nodes belong to B's list";
  EXPECT_EQ(FindNeighbourFacet(k.right, k.b, k.v)->Facet, k.left);
  EXPECT_NEAR(EdgeFacetNormalDot(k.v, k.b), 0.0f, 1e-6f);

  FindEdgeFacets(k.v, k.l, first, second);
  EXPECT_EQ(first->Facet, k.left);
  EXPECT_EQ(second, nullptr);
  // A border side has no second normal to compare and answers exactly 1, the same as two facets in
  // one plane.
  EXPECT_EQ(EdgeFacetNormalDot(k.v, k.l), 1.0f) << "a side with one facet";
  // Both vertices are joined to v and b, but no facet holds the two of them.
  EXPECT_EQ(FindCommonFacet(k.l, k.r), nullptr);
  EXPECT_TRUE(VerticesShareFacet(k.l, k.v));
  EXPECT_FALSE(VerticesShareFacet(k.l, k.r));
}

TEST(NeighbourVertices, OneRingOnceEachAndFacetNeighbourhood) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList list;
  // A vertex put in beforehand shows whether the call empties the list. It is also a true
  // neighbour of g[4], so the count is what tells.
  list.Add(g[0]);
  GetNeighbourVertices(g[4], list);
  // The middle vertex has four neighbours along the grid lines and two along the cell diagonals,
  // g[0] and g[8]. Each belongs to two of the six facets, so repeats must be dropped.
  EXPECT_EQ(list.Count, 6) << "the list is cleared first; six distinct neighbours";
  EXPECT_FALSE(list.Contains(g[4]));

  TSysVertexPtrList around;
  // g[8] is also a neighbour of g[4], so the call meets it again and must not add it twice.
  around.Add(g[8]);
  GetFacetNeighbourhoodVertices(geomfix::FacetAt(m, 0), around);  // corners g0, g1, g4
  EXPECT_EQ(around.First->Vertex, g[8]) << "not cleared";
  // Everything around g0, g1 and g4: the grid but its corner g6, which the
  // cell diagonals keep apart from g4.
  EXPECT_EQ(around.Count, 8);
  EXPECT_FALSE(around.Contains(g[6]));
}

TEST(VertexNormals, WeightingsOnCurvedAndPlanarFans) {
  TSysModel m;
  TSysVertex* v = m.AddVertex({0, 0, 0});
  // Normal +z, area 2, angle 90 degrees; normal +y, area 0.5, angle 45.
  m.AddFacet(v, m.AddVertex({2, 0, 0}), m.AddVertex({0, 2, 0}));
  m.AddFacet(v, m.AddVertex({0, 0, 1}), m.AddVertex({1, 0, 1}));
  TSysVertex* loose = m.AddVertex({9, 9, 9});
  EXPECT_THROW(
      {
        TVector3f n;
        EstimateVertexNormalWeighted(v, vnwPlain, n);
      },
      Exception)
      << "no links";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TVector3f n;
  EstimateVertexNormalWeighted(v, vnwPlain, n);
  // Without weights the two unit normals add up to (0, 1, 1).
  UtilUnitQueriesExpectVector(n, VectorNormalize3f({0, 1, 1}));
  EstimateVertexNormal(v, /*AreaWeighted=*/true, n);
  // The areas 0.5 and 2 scale the y and z normals, which gives (0, 0.5, 2).
  UtilUnitQueriesExpectVector(n, VectorNormalize3f({0, 0.5f, 2}));
  EstimateVertexNormalWeighted(v, vnwAngle, n);
  // Corner angles of 45 and 90 degrees weigh the normals 1 to 2.
  UtilUnitQueriesExpectVector(n, VectorNormalize3f({0, 1, 2}));
  EstimateVertexNormalWeighted(v, 7, n);
  // An unknown weighting sums nothing and gives the fixed direction +x. The loose vertex below,
  // which has no facets, gets the same answer.
  UtilUnitQueriesExpectVector(n, {1, 0, 0});
  EstimateVertexNormalWeighted(loose, vnwAngle, n);
  UtilUnitQueriesExpectVector(n, {1, 0, 0});

  TSysModel flat;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(flat, 2, 2, [](float x, float y) { return 0.3f * x - 0.2f * y; });
  flat.BuildVertexFacetLinks(/*UsePool=*/true);
  // The plane z = 0.3x - 0.2y has the normal (-0.3, 0.2, 1). All facets share it, so the three
  // weightings must agree.
  TVector3f plane = VectorNormalize3f({-0.3f, 0.2f, 1});
  for (uint8_t w : {vnwPlain, vnwArea, vnwAngle}) {
    EstimateVertexNormalWeighted(g[4], w, n);
    UtilUnitQueriesExpectVector(n, plane);
  }
}

TEST(FacetMeasures, AreaAndCornerAngles) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({3, 0, 0});
  TSysVertex* c = m.AddVertex({0, 4, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  EXPECT_FLOAT_EQ(FacetArea(f), 6.0f);
  EXPECT_NEAR(FacetCornerAngle(f, a), 3.14159265f / 2, 1e-6f);
  // The corner at a takes 90 of the 180 degrees, which leaves 90 for the other two together.
  EXPECT_NEAR(FacetCornerAngle(f, b) + FacetCornerAngle(f, c), 3.14159265f / 2, 1e-6f);
  // The second corner has the position of a, so the side between them has no length or direction.
  // The angle must come out as 0, not as NaN.
  TSysFacet* flat = m.AddFacet(a, m.AddVertex({0, 0, 0}), b);
  EXPECT_EQ(FacetCornerAngle(flat, a), 0.0f) << "a corner on top of another";
  EXPECT_FLOAT_EQ(VertexDistance(b, c), 5.0f);
}

TEST(OffsetVertexPosition, TiltOfTheFacetsUpToTheLimit) {
  Ridge k;
  const float s = std::sqrt(2.0f);
  struct Case {
    float maxFactor, distance, wantZ;
  } cases[] = {
      {2.0f, 1.0f, s},     // the tilt asks for 1.414 x Distance, below the limit
      {1.2f, 1.0f, 1.0f},  // above the limit: plain Distance
      {2.0f, -0.5f, -0.5f * s},
      {1.2f, -0.5f, -0.5f},
  };
  for (const Case& c : cases) {
    TVector3f p;
    // Both facets are tilted 45 degrees from the z axis, so moving each by Distance takes Distance
    // / cos 45 along z. Over the limit the factor falls back to 1 and is not clamped: 1.2 yields
    // 1.0.
    OffsetVertexPosition(k.v, p, c.maxFactor, c.distance);
    UtilUnitQueriesExpectVector(p, {0, 0, c.wantZ});
  }
}

TEST(RecalcNormalsOfFlaggedFacets, OnlyFlaggedFacetsAndSelectedVertices) {
  Ridge k;
  // Both normals are set wrong on purpose, so a recalculated one can be told from one that was
  // left alone.
  k.left->Normal = {1, 0, 0};
  k.right->Normal = {1, 0, 0};
  k.left->Flags = 4;
  k.v->Flags = vfSelected;
  k.m.SmoothAngle = 90;  // cos 90 = 0: the two facets stay apart
  RecalcNormalsOfFlaggedFacets(&k.m, 4);
  // The flagged facet gets its normal from its corners; the other keeps the wrong value because
  // its flag is not set.
  UtilUnitQueriesExpectVector(k.left->Normal, VectorNormalize3f({-1, 0, 1}));
  UtilUnitQueriesExpectVector(k.right->Normal, {1, 0, 0});
  // Corner 0 is the selected vertex v. It takes the facet's own normal, since the facet across the
  // ridge is not smoothed in.
  UtilUnitQueriesExpectVector(k.left->CornerNormals[0], VectorNormalize3f({-1, 0, 1}));
  UtilUnitQueriesExpectVector(k.left->CornerNormals[1], {0, 0, 0});  // corner of an unselected vertex
}

TEST(FlagChores, MarkCountSelectAndDelete) {
  TSysModel m;
  std::vector<TSysVertex*> g = geomfix::MakeGrid(m, 2, 1);  // 6 vertices, 4 facets
  geomfix::FacetAt(m, 0)->Flags = 1;                        // the two facets of g[0]
  geomfix::FacetAt(m, 1)->Flags = 1;
  g[5]->Flags = vfSelected;
  // Bit 1 marks a facet as selected. A vertex is marked as soon as one of its facets lacks that
  // bit, so g[1] and g[4], with facets of both kinds, count too.
  MarkVerticesOfUnselectedFacets(&m, 0x10);
  // Nothing here built the links before, so the marking has done it itself.
  EXPECT_TRUE(m.LinksBuilt);
  EXPECT_EQ(CountVerticesWithFlags(&m, 0x10), 4) << "all but g[0] and g[3], whose facets are all selected";
  EXPECT_FALSE(g[3]->Flags & 0x10);

  SelectVerticesOfSelectedFacets(&m, /*ClearFirst=*/true);
  EXPECT_EQ(CountVerticesWithFlags(&m, vfSelected), 4) << "the corners of the two selected facets";
  EXPECT_FALSE(g[5]->Flags & vfSelected) << "cleared first";
  SetColourOfSelectedFacets(&m, 0x8000);
  EXPECT_EQ(geomfix::FacetAt(m, 0)->GetColor(), 0x8000u);
  EXPECT_EQ(geomfix::FacetAt(m, 2)->GetColor(), 0x808080u);

  // The first vertex of the ring and the far corner go with their facets.
  m.Vertices.AndFlags(~vfSelected);
  g[0]->Flags |= vfSelected;
  g[2]->Flags |= vfSelected;
  // g[0] takes two facets with it and g[2] one. The facet of g[1], g[5] and g[4] remains, and g[3]
  // stays without any.
  DeleteSelectedVertices(&m);
  EXPECT_EQ(m.Vertices.Count, 4);
  EXPECT_EQ(m.Facets.Count, 1);
  meshfix::ExpectConsistent(m);

  // Index 0 now means the surviving facet, as the earlier ones are gone.
  geomfix::FacetAt(m, 0)->Flags |= 8;
  DeleteFacetsWithFlags(&m, 8, /*DeleteIsolatedVertices=*/true);
  EXPECT_EQ(m.Facets.Count, 0);
  // The option removes the three corners that this deletion isolates and does not sweep up
  // vertices that were loose already.
  EXPECT_EQ(m.Vertices.Count, 1) << "the vertex that had lost its facets before stays";
}

}  // namespace
