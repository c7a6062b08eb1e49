#include "meshops/puMorphBaseComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "HoleFixtures.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using holefix::MakeRoundSphere;

struct TCellCase {
  int32_t Dimension;
  float Value;
  int32_t Cell;
};

TEST(T7DsearchCube, CellsAlongEachDimensionStayInTheGrid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TCellCase cases[] = {
      {0, 1.0f, 5}, {0, 0.0f, 0}, {3, 0.5f, 2},  {5, 0.999f, 5}, {6, -1.0f, 0}, {6, 1.0f, 5},
      {6, 0.0f, 2}, {2, 1.7f, 5}, {1, -0.3f, 0}, {6, 3.0f, 5},   {6, -4.0f, 0}, {4, nan, 0},
  };
  for (const TCellCase& c : cases)
    EXPECT_EQ(T7DsearchCube::CellAlong(c.Dimension, c.Value), c.Cell) << c.Dimension << " " << c.Value;
  const float all1[7] = {1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(T7DsearchCube::CellIndex(all1), T7DsearchCube::CellCount - 1);
  const float first[7] = {0, 0, 0, 0, 0, 0, -1};
  EXPECT_EQ(T7DsearchCube::CellIndex(first), 0);
  // Dimension 1 weighs most, dimension 7 least.
  const float d1[7] = {0.2f, 0, 0, 0, 0, 0, -1};
  const float d7[7] = {0, 0, 0, 0, 0, 0, -0.5f};
  EXPECT_EQ(T7DsearchCube::CellIndex(d1), 46656);
  EXPECT_EQ(T7DsearchCube::CellIndex(d7), 1);
}

// A model of loose vertices with morph data, descriptors set by hand.
TSysVertex* AddDescribed(TSysModel& m, const TVector3f& p, std::initializer_list<float> d) {
  TSysVertex* v = m.AddVertex(p);
  auto* data = new TvdtMorphData();
  std::copy(d.begin(), d.end(), data->Descriptor);
  data->RestPosition = p;
  v->SetData(data);
  return v;
}

TEST(T7DsearchCube, CollectsNeighbourCellsAndCandidatesNearestFirst) {
  TSysModel other;
  TSysVertex* near = AddDescribed(other, {1, 0, 0}, {0.05f, 0, 0, 0, 0, 0, 0});
  TSysVertex* nearer = AddDescribed(other, {2, 0, 0}, {0.01f, 0, 0, 0, 0, 0, 0});
  AddDescribed(other, {3, 0, 0}, {0.9f, 0, 0, 0, 0, 0, 0});  // three cells away
  for (int i = 0; i < 6; ++i) AddDescribed(other, {4, 0, 0}, {0.3f, 0.1f, 0, 0, 0, 0, 0});
  T7DsearchCube cube(other, -1, 1);
  cube.Fill(other);

  TSysModel self;
  TSysVertex* v = AddDescribed(self, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0});
  TvdtMorphData& data = *MorphDataOf(v);
  TSysVertexPointerList all;
  cube.Collect(data, all);
  EXPECT_EQ(all.Count(), 8);  // the far one is left out
  FindMorphCandidates(data, v, cube);
  ASSERT_EQ(data.Candidates->Count(), 5);
  EXPECT_EQ(data.Candidates->Get(0), nearer);
  EXPECT_EQ(data.Candidates->Get(1), near);
  RegisterReverseCandidates(data, v);
  EXPECT_EQ(MorphDataOf(nearer)->ReverseCandidates->Get(0), v);

  // A descriptor whose neighbourhood holds nothing of the other model: no
  // candidates, and the target stays at the rest position.
  TSysVertex* lonely = AddDescribed(self, {7, 8, 9}, {1, 1, 1, 1, 1, 1, 1});
  TvdtMorphData& lonelyData = *MorphDataOf(lonely);
  FindMorphCandidates(lonelyData, lonely, cube);
  EXPECT_TRUE(lonelyData.Candidates->IsEmpty());
  TVector3f t;
  ComputeMorphTarget(lonelyData, other, t);
  EXPECT_EQ(t.X, 7);
  EXPECT_EQ(t.Y, 8);
  EXPECT_EQ(t.Z, 9);
  EXPECT_EQ(lonelyData.DisplacementLength, 0);
}

// The candidates must be exactly those of the plain rule: every vertex of
// the neighbouring cells, stably sorted by squared descriptor distance, the
// first five kept. Descriptors on a coarse grid give many equal distances
// (settled by Collect's order), values past 0..1 land in clamped cells.
TEST(T7DsearchCube, NearestCandidatesMatchTheSortedNeighbourCells) {
  std::mt19937 random(7);
  auto coarse = [&](float lo, float hi) {
    std::uniform_int_distribution<int> step(0, 4);
    return lo + (hi - lo) * float(step(random)) / 4.0f;
  };
  auto describe = [&](TSysModel& m, int count) {
    for (int i = 0; i < count; ++i) {
      std::initializer_list<float> d = {coarse(-0.1f, 1.1f), coarse(-0.1f, 1.1f), coarse(0, 1),       coarse(0, 1),
                                        coarse(0.2f, 0.8f),  coarse(0, 1),        coarse(-1.2f, 1.2f)};
      AddDescribed(m, {float(i), 0, 0}, d);
    }
  };
  TSysModel other, self;
  describe(other, 3000);
  describe(self, 400);
  T7DsearchCube cube(other, -1, 1);
  cube.Fill(other);
  auto distance = [](const float* a, const float* b) {
    double sq = 0;
    for (int d = 0; d < 7; ++d) sq += (double(a[d]) - b[d]) * (double(a[d]) - b[d]);
    return float(sq);
  };
  int ties = 0;
  for (TSysVertex* v : self.Vertices) {
    TvdtMorphData& data = *MorphDataOf(v);
    TSysVertexPointerList all;
    cube.Collect(data, all);
    std::vector<TSysVertex*> expected(all.begin(), all.end());
    std::stable_sort(expected.begin(), expected.end(), [&](TSysVertex* a, TSysVertex* b) {
      return distance(MorphDataOf(a)->Descriptor, data.Descriptor) <
             distance(MorphDataOf(b)->Descriptor, data.Descriptor);
    });
    if (expected.size() > 5) {
      if (distance(MorphDataOf(expected[4])->Descriptor, data.Descriptor) ==
          distance(MorphDataOf(expected[5])->Descriptor, data.Descriptor))
        ++ties;
      expected.resize(5);
    }
    FindMorphCandidates(data, v, cube);
    ASSERT_EQ(std::vector<TSysVertex*>(data.Candidates->begin(), data.Candidates->end()), expected);
  }
  EXPECT_GT(ties, 20);  // the fixture does test the tie order at the cut
}

// ComputeCurvature walks a compact copy of the mesh; its values must be
// those of the plain walk bit for bit, crease vertices (bit 4) included,
// which are listed but not walked past.
TEST(TpuMorphBaseComponentA, CurvatureOfTheCompactWalkIsThePlainOne) {
  TSysModel m;
  MakeRoundSphere(m, 3, 10.0f);
  int creases = 0;
  for (TSysVertex* v : m.Vertices) {
    const TVector3f p = v->Position();
    v->SetPosition(VectorScale3f(p, 1 + 0.05f * std::sin(p.X) * std::cos(0.7f * p.Y)));
    if (std::fabs(p.Z) < 1.5f) {
      v->Flags |= 4;
      ++creases;
    }
  }
  m.RecalcNormals(nullptr, true, false);
  ASSERT_GT(creases, 10);
  TpuMorphBaseComponentA::CreateNormalData(m);
  TpuMorphBaseComponentA base;
  float lo = 0, hi = 0, mean = 0;
  base.ComputeCurvature(m, lo, 5.0f, hi, mean, 0, 100);
  for (TSysVertex* v : m.Vertices) {
    const TvdtNormalData& data = *NormalDataOf(v);
    TvdtNormalData plain;
    plain.Normal = data.Normal;
    EstimateVertexCurvature(plain, v, 5.0f);
    ASSERT_EQ(data.Curvature, plain.Curvature);
  }
  EXPECT_LT(lo, hi);
}

TEST(TpuMorphBaseComponentA, CurvatureOnASphereIsMinusHalfInverseRadiusPerNeighbour) {
  const float r = 10.0f;
  TSysModel m;
  MakeRoundSphere(m, 3, r);
  TpuMorphBaseComponentA::CreateNormalData(m);
  TpuMorphBaseComponentA base;
  const float radius = 4.0f;
  float lo = 0, hi = 0, mean = 0;
  base.ComputeCurvature(m, lo, radius, hi, mean, 0, 100);
  for (TSysVertex* v : m.Vertices) {
    const int32_t k = GetVerticesWithinRadius(v, 4, radius)->Count() - 1;
    ASSERT_GT(k, 0);
    const double expected = -double(k) / (2 * r * (k + 1));
    // The estimated normal leans a little off the radius at the icosphere's
    // irregular vertices; with the exact outward normal the formula holds
    // tightly.
    TvdtNormalData& d = *NormalDataOf(v);
    EXPECT_NEAR(d.Curvature, expected, 1e-2 * std::fabs(expected));
    d.Normal = VectorNormalize3f(v->Position());
    EstimateVertexCurvature(d, v, radius);
    EXPECT_NEAR(d.Curvature, expected, 1e-3 * std::fabs(expected));
  }
  EXPECT_LE(lo, hi);
  EXPECT_LT(hi, 0);

  // Within a radius shorter than every edge a vertex is alone: 0.
  TvdtNormalData alone;
  alone.Normal = {0, 0, 1};
  alone.Curvature = 5;
  EstimateVertexCurvature(alone, m.Vertices.First, 1e-3f);
  EXPECT_EQ(alone.Curvature, 0);
}

TEST(TpuMorphBaseComponentA, ApplyMorphBlendsBetweenRestAndMorphedWithoutNewSearch) {
  TSysModel m;
  MakeRoundSphere(m, 1, 5.0f);
  TpuMorphBaseComponentA::CreateMorphData(m);
  for (TSysVertex* v : m.Vertices) {
    TvdtMorphData& d = *MorphDataOf(v);
    d.RestPosition = v->Position();
    d.Displacement = VectorScale3f(v->Position(), 0.5f);  // to radius 7.5
  }
  TpuMorphBaseComponentA base;
  base.OModel = &m;
  // Not ready: nothing moves.
  base.ApplyMorph(nullptr, 1);
  EXPECT_NEAR(VectorLength3f(m.Vertices.First->Position()), 5.0f, 1e-5f);
  TVector3f q;
  base.MorphPoint({1, 2, 3}, q, 1);
  EXPECT_EQ(VectorLength3f(q), 0);

  base.MorphReady = true;
  int32_t crossings = -1;
  EXPECT_EQ(base.ApplyMorph(&crossings, 1), 0);
  EXPECT_EQ(crossings, 0);
  for (TSysVertex* v : m.Vertices) EXPECT_NEAR(VectorLength3f(v->Position()), 7.5f, 1e-4f);
  base.ApplyMorph(nullptr, 0.5f);
  for (TSysVertex* v : m.Vertices) EXPECT_NEAR(VectorLength3f(v->Position()), 6.25f, 1e-4f);
  base.ApplyMorph(nullptr, 0);
  for (TSysVertex* v : m.Vertices) {
    const TVector3f rest = MorphDataOf(v)->RestPosition;
    EXPECT_EQ(v->X, rest.X);
    EXPECT_EQ(v->Y, rest.Y);
    EXPECT_EQ(v->Z, rest.Z);
  }

  // A point on a rest facet moves with that facet's interpolated
  // displacement; the whole sphere scales by 1.5 here.
  TSysFacet* f = m.Facets.First;
  const TVector3f c = VectorScale3f(
      VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()), 1.0f / 3);
  TSysFacet* nearest = base.FindNearestRestFacet(c, q);
  EXPECT_EQ(nearest, f);
  base.MorphPoint(c, q, 1);
  EXPECT_NEAR(VectorDistance3f(q, VectorScale3f(c, 1.5f)), 0, 1e-4f);

  // Without facets there is nothing to follow: the point stays.
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  base.OModel = &cloud;
  base.MorphPoint({1, 2, 3}, q, 1);
  EXPECT_EQ(q.X, 1);
  EXPECT_EQ(q.Z, 3);
  q = {};
  EXPECT_EQ(base.FindNearestRestFacet({4, 5, 6}, q), nullptr);
  EXPECT_EQ(q.X, 4);
  EXPECT_EQ(q.Y, 5);
  EXPECT_EQ(q.Z, 6);
}

TEST(TpuCurvatureComponentA, ColoursBySignAndRefusesPointClouds) {
  TpuCurvatureComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil, OR DModel=nil");

  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  cloud.AddVertex({1, 0, 0});
  c.OModel = &cloud;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "cannot operate on point clouds");

  TSysModel sphere, out;
  MakeRoundSphere(sphere, 3, 10.0f);
  TpuCurvatureComponentA colour;
  colour.IModel = &sphere;
  colour.OModel = &out;
  ASSERT_EQ(colour.Execute(), 0) << colour.MessageText;
  EXPECT_EQ(out.ColorFlags, 4);
  EXPECT_EQ(out.Vertices.Count, sphere.Vertices.Count);
  // Every vertex of a round sphere bends the same way (negative with outward
  // normals): no vertex gets the convex colour or the neutral grey, although
  // the largest curvature found is itself negative.
  for (TSysVertex* v : out.Vertices) {
    EXPECT_NE(v->VertexColor, 0x7F7F7Fu);
    EXPECT_NE(v->VertexColor, 0x00004Fu);
  }
  // The most concave vertex sits at the end of the scale.
  int32_t atEnd = 0;
  for (TSysVertex* v : out.Vertices) atEnd += v->VertexColor == 0x5F003Fu;
  EXPECT_GT(atEnd, 0);
}

}  // namespace
