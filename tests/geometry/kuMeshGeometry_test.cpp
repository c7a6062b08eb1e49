// Facet normals, corner normals by crease angle and the collapse predicates.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/kuMeshCleanUpUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(FacetNormals, PreciseAndSingleVariantsOnDegenerateFacets) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({2, 0, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  TVector3f n;
  CalcFacetNormalPrecise(f, n);
  EXPECT_EQ(n.Z, 1.0f) << "collinear corners";
  CalcFacetNormal(f, n);
  EXPECT_EQ(n.X, 1.0f);
  c->SetPosition({0, 0, 2});
  CalcFacetNormalPrecise(f, n);
  EXPECT_FLOAT_EQ(n.Y, -1.0f);
}

// A square pyramid without base: the apex has four facets around it.
struct Pyramid {
  TSysModel m;
  TSysVertex* apex;
  TSysVertex* rim[4];
  explicit Pyramid(float height) {
    apex = m.AddVertex({0, 0, height});
    const float p[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) rim[i] = m.AddVertex({p[i][0], p[i][1], 0});
    for (int i = 0; i < 4; ++i) m.AddFacet(apex, rim[i], rim[(i + 1) % 4]);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  }
};

TEST(CornerNormals, CreaseAngleDecidesWhichNeighboursJoin) {
  Pyramid flat(0.1f);  // facets nearly coplanar: all join
  CalcVertexCornerNormalsByAngle(flat.apex, 0.5f);
  for (TSysFacet* f : FacetsOf(flat.apex)) EXPECT_NEAR(f->CornerNormals[0].Z, 1.0f, 1e-6f);
  Pyramid steep(10.0f);  // neighbours about 90 degrees apart: none joins
  CalcVertexCornerNormalsByAngle(steep.apex, 0.5f);
  for (TSysFacet* f : FacetsOf(steep.apex)) {
    EXPECT_NEAR(f->CornerNormals[0].X, f->Normal.X, 1e-6f);
    EXPECT_NEAR(f->CornerNormals[0].Z, f->Normal.Z, 1e-6f);
  }
}

// Fans of a bumpy rim, so that some neighbours join and some do not, small
// and past 32 facets, one facet holding the apex twice: every corner normal
// is bit for bit the plain sum over the joining neighbours in list order.
TEST(CornerNormals, MatchThePlainSumOverJoiningNeighbours) {
  for (int count : {5, 32, 33, 40}) {
    TSysModel m;
    TSysVertex* apex = m.AddVertex({0, 0, 1});
    std::vector<TSysVertex*> rim;
    for (int i = 0; i < count; ++i) {
      double a = 2 * 3.14159265358979 * i / count;
      rim.push_back(m.AddVertex({float(std::cos(a)), float(std::sin(a)), float((i * 7 % 5) * 0.3)}));
    }
    m.AddFacet(apex, apex, rim[0]);
    for (int i = 0; i < count; ++i) m.AddFacet(apex, rim[i], rim[(i + 1) % count]);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    const float cosLimit = 0.95f;
    CalcVertexCornerNormalsByAngle(apex, cosLimit);
    for (TSysFacet* f : FacetsOf(apex)) {
      TVector3f sum = f->Normal;
      for (TSysFacet* g : FacetsOf(apex))
        if (g != f && VectorDot3f(f->Normal, g->Normal) > cosLimit) sum = VectorAdd3f(sum, g->Normal);
      const TVector3f expected = VectorNormalize3f(sum);
      for (int k = 0; k < 3; ++k)
        if (f->Vertex[k] == apex) {
          EXPECT_EQ(f->CornerNormals[k].X, expected.X) << count << " facets";
          EXPECT_EQ(f->CornerNormals[k].Y, expected.Y) << count << " facets";
          EXPECT_EQ(f->CornerNormals[k].Z, expected.Z) << count << " facets";
        }
    }
  }
}

TEST(CollapsePredicates, TurnedNormalsAndPinchedSurfaces) {
  Pyramid p(1.0f);
  // Moving the apex far through the base turns its facets over.
  EXPECT_TRUE(CollapseTurnsNormals(p.apex, p.rim[0], {0, 0, -5}, 0.0f));
  EXPECT_FALSE(CollapseTurnsNormals(p.apex, p.rim[0], {0.5f, 0, 0.5f}, 0.0f));
  // Apex and rim vertex share only the apexes of their common facets.
  EXPECT_FALSE(EdgeCollapseBreaksTopology(p.apex, p.rim[0]));
  // Opposite rim vertices share the apex, which is no apex of a common facet.
  EXPECT_TRUE(EdgeCollapseBreaksTopology(p.rim[0], p.rim[2]));
  TSysFacet *f1, *f2;
  EXPECT_TRUE(GetCommonFacets(p.apex, p.rim[1], f1, f2));
  EXPECT_NE(f2, nullptr);
  EXPECT_FALSE(GetCommonFacets(p.rim[0], p.rim[2], f1, f2));
}

}  // namespace
