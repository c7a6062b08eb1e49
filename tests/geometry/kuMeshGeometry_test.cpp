// Facet normals, corner normals by crease angle and the collapse predicates.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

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

// Large fans round one vertex, as files of a valid mesh can hold them: flat
// (one normal), many facets on the same three corners both ways round (two
// normals), a cone and a wavy cone whose normals all differ and partly join.
enum class TFanKind { Flat, ThreeCorners, Cone, WavyCone };

TSysVertex* MakeLargeFan(TSysModel& m, TFanKind Kind, int Count) {
  TSysVertex* apex = m.AddVertex({0, 0, Kind == TFanKind::Flat ? 0.0f : 0.3f});
  if (Kind == TFanKind::ThreeCorners) {
    TSysVertex* b = m.AddVertex({1, 0, 0});
    TSysVertex* c = m.AddVertex({0, 1, 0});
    for (int i = 0; i < Count; ++i) i % 7 == 3 ? m.AddFacet(apex, c, b) : m.AddFacet(apex, b, c);
    return apex;
  }
  std::vector<TSysVertex*> rim;
  for (int i = 0; i <= Count; ++i) {
    const double a = 2 * 3.14159265358979 * i / Count;
    const double z = Kind == TFanKind::WavyCone ? 0.2 * std::sin(37 * a) : 0.0;
    rim.push_back(m.AddVertex({float(std::cos(a)), float(std::sin(a)), float(z)}));
  }
  for (int i = 0; i < Count; ++i) m.AddFacet(apex, rim[size_t(i)], rim[size_t(i) + 1]);
  return apex;
}

// The corner normal at Apex of F as the plain pairwise sum gives it.
TVector3f PairwiseCornerNormal(TSysVertex* Apex, TSysFacet* F, float CosLimit) {
  TVector3f sum = F->Normal;
  for (TSysFacet* g : FacetsOf(Apex)) {
    const double dot =
        double(F->Normal.X) * g->Normal.X + double(F->Normal.Y) * g->Normal.Y + double(F->Normal.Z) * g->Normal.Z;
    if (g != F && float(dot) > CosLimit) sum = VectorAdd3f(sum, g->Normal);
  }
  return VectorNormalize3f(sum);
}

TEST(CornerNormals, LargeFansGiveThePairwiseSums) {
  const struct {
    TFanKind Kind;
    bool BitForBit;  // normals that repeat are summed in the pairwise order
  } cases[] = {
      {TFanKind::Flat, true}, {TFanKind::ThreeCorners, true}, {TFanKind::Cone, false}, {TFanKind::WavyCone, false}};
  for (const auto& c : cases) {
    TSysModel m;
    TSysVertex* apex = MakeLargeFan(m, c.Kind, 3000);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    const float cosLimit = 0.9f;
    CalcVertexCornerNormalsByAngle(apex, cosLimit);
    int checked = 0;
    for (TSysFacet* f : FacetsOf(apex)) {
      if (++checked % 7 != 1) continue;
      const TVector3f expected = PairwiseCornerNormal(apex, f, cosLimit);
      const TVector3f got = f->CornerNormals[0];
      if (c.BitForBit) {
        ASSERT_EQ(got.X, expected.X) << int(c.Kind);
        ASSERT_EQ(got.Y, expected.Y) << int(c.Kind);
        ASSERT_EQ(got.Z, expected.Z) << int(c.Kind);
      } else {
        ASSERT_NEAR(got.X, expected.X, 1e-5f) << int(c.Kind);
        ASSERT_NEAR(got.Y, expected.Y, 1e-5f) << int(c.Kind);
        ASSERT_NEAR(got.Z, expected.Z, 1e-5f) << int(c.Kind);
      }
    }
  }
}

// Loading a fan of 100,000 facets round one vertex takes a small multiple of
// the work of an ordinary mesh of as many facets; tested every pair, it took
// 10,000 times that.
TEST(CornerNormals, WorkGrowsWithTheFacetsNotWithTheirSquare) {
  auto workPerFacet = [](TSysModel& m) {
    const uint64_t before = CornerNormalWorkCount();
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    return double(CornerNormalWorkCount() - before) / m.Facets.Count;
  };
  TSysModel sphere;
  meshfix::MakeSphere(sphere, 6);
  const double ordinary = workPerFacet(sphere);
  for (TFanKind kind : {TFanKind::Flat, TFanKind::ThreeCorners, TFanKind::Cone}) {
    TSysModel m;
    MakeLargeFan(m, kind, 100000);
    EXPECT_LT(workPerFacet(m), 10 * ordinary) << int(kind);
  }
  // Beyond the tree's budget, summed by cells: 165 times before.
  TSysModel wavy;
  MakeLargeFan(wavy, TFanKind::WavyCone, 100000);
  EXPECT_LT(workPerFacet(wavy), 20 * ordinary);
}

// Normals strung densely along a wavy curve, which the angle limit crosses
// at every wave, are summed by cells of about a degree and a half: each
// corner normal stays within about a cell of the pairwise one.
TEST(CornerNormals, AWavyFanTooDearForTheTreeStaysCloseToThePairwiseSums) {
  TSysModel m;
  TSysVertex* apex = MakeLargeFan(m, TFanKind::WavyCone, 100000);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  const float cosLimit = 0.9f;
  CalcVertexCornerNormalsByAngle(apex, cosLimit);
  double worst = 0;
  int checked = 0;
  for (TSysFacet* f : FacetsOf(apex)) {
    if (++checked % 997 != 1) continue;
    const TVector3f expected = PairwiseCornerNormal(apex, f, cosLimit);
    const double dot = VectorDot3f(f->CornerNormals[0], expected);
    worst = std::max(worst, std::acos(std::min(1.0, dot)) * 180 / 3.14159265358979);
  }
  EXPECT_LT(worst, 2.0) << "cells of about 1.4 degrees";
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

  // A closed tetrahedron: both ends of every side have a further facet over
  // its two apexes. Without the facet opposite v0, the side v0-v1 keeps such
  // a facet only at v0.
  TSysModel tet;
  const std::vector<TSysVertex*> v = geomfix::MakeUnitTetrahedron(tet);
  tet.BuildVertexFacetLinks(/*UsePool=*/true);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_TRUE(EdgeCollapseBreaksTopology(v[i], v[j])) << i << "-" << j;
  for (TSysFacet* f : FacetsOf(v[1]))
    if (!f->HasVertex(v[0])) {
      tet.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
      break;
    }
  EXPECT_FALSE(EdgeCollapseBreaksTopology(v[0], v[1]));
}

// The pinch test asked from both ends of a side whose ends have fans of
// very different sizes (read from the small end's neighbours one way, from
// the large fan the other) gives one answer.
TEST(CollapsePredicates, PinchesAreFoundFromEitherEndOfALargeFan) {
  enum class TExtra { None, SharedNeighbour, ThirdFacetOverTheSide };
  const struct {
    TExtra Extra;
    bool Pinches;
  } cases[] = {{TExtra::None, false}, {TExtra::SharedNeighbour, true}, {TExtra::ThirdFacetOverTheSide, true}};
  for (const auto& c : cases) {
    TSysModel m;
    // v[0] the centre of 40 facets, v[1] a rim vertex with two.
    const std::vector<TSysVertex*> v = meshfix::MakeFan(m, 40, /*closed=*/true);
    if (c.Extra == TExtra::SharedNeighbour) m.AddFacet(v[1], v[21], v[22]);
    if (c.Extra == TExtra::ThirdFacetOverTheSide) m.AddFacet(v[0], v[1], v[20]);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    EXPECT_EQ(EdgeCollapseBreaksTopology(v[0], v[1]), c.Pinches) << int(c.Extra);
    EXPECT_EQ(EdgeCollapseBreaksTopology(v[1], v[0]), c.Pinches) << int(c.Extra);
  }
}

// The turn test told by unit normals, as a collapse is judged.
bool TurnsByUnitNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P) {
  TSysFacet *f1, *f2;
  GetCommonFacets(V1, V2, f1, f2);
  for (TSysVertex* v : {V1, V2})
    for (TSysFacet* f : FacetsOf(v)) {
      if (f == f1 || f == f2) continue;
      TVector3f c[3], n;
      for (int i = 0; i < 3; ++i) c[i] = f->Vertex[i] == v ? P : f->Vertex[i]->Position();
      TriangleNormal(c[0], c[1], c[2], n);
      if (VectorDot3f(f->Normal, n) < 0) return true;
    }
  return false;
}

// The apex moved to where a facet's normal stands almost at a right angle to
// its stored one, a hair to either side, and onto the facet's far side,
// where the facet has no area: the answer is the unit normals' each time.
TEST(CollapsePredicates, NormalsNearARightAngleAreJudgedAsByUnitNormals) {
  Pyramid p(1.0f);
  TSysFacet* far = nullptr;
  for (TSysFacet* f : FacetsOf(p.apex))
    if (f->HasVertex(p.rim[1]) && f->HasVertex(p.rim[2])) far = f;
  ASSERT_NE(far, nullptr);
  const TVector3f r1 = p.rim[1]->Position(), r2 = p.rim[2]->Position(), n = far->Normal;
  const TVector3f w = VectorNormalize3f(VectorCross3f(VectorSub3f(r2, r1), n));
  int turned = 0, kept = 0;
  for (float s : {0.0f, 0.3f, 0.5f, 1.0f, 1.7f})
    for (float t : {0.0f, 1e-6f, 0.01f, -0.5f, 2.0f})
      for (float e : {0.0f, 1e-9f, -1e-9f, 1e-7f, -1e-7f, 1e-5f, -1e-5f, 1e-3f, -1e-3f, 0.1f, -0.1f}) {
        const TVector3f q = VectorAdd3f(VectorAdd3f(r1, VectorScale3f(VectorSub3f(r2, r1), s)),
                                        VectorAdd3f(VectorScale3f(n, t), VectorScale3f(w, e)));
        const bool expected = TurnsByUnitNormals(p.apex, p.rim[0], q);
        EXPECT_EQ(CollapseTurnsNormals(p.apex, p.rim[0], q, 0.0f), expected) << "s " << s << " t " << t << " e " << e;
        ++(expected ? turned : kept);
      }
  EXPECT_GT(turned, 50);
  EXPECT_GT(kept, 50);
}

}  // namespace
