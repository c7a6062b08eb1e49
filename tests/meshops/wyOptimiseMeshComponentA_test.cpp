// Mesh optimisation: needles split where the bisectors of their neighbours
// meet the needle's axis, never on the rim, at 10 degrees still; flips
// around each vertex; the whole run on planted needles.

#include "meshops/wyOptimiseMeshComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SliverFixtures.h"
#include "geometry/kuUtilUnit.h"

namespace {

// A flat needle F = (V, V1, V2) along +X with its neighbours S = (V, V2, X)
// and, unless Open, T = (V1, V, Y); V is the first vertex and F its first
// facet.
struct TNeedle {
  TSysModel m;
  TSysVertex *v, *v1, *v2, *x, *y = nullptr;
  TNeedle(float halfAngleDegrees, const TVector3f& px, const TVector3f& py, bool open = false) {
    const double a = halfAngleDegrees * M_PI / 180;
    v = m.AddVertex({0, 0, 0});
    v1 = m.AddVertex({static_cast<float>(10 * std::cos(a)), static_cast<float>(-10 * std::sin(a)), 0});
    v2 = m.AddVertex({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0});
    x = m.AddVertex(px);
    m.AddFacet(v, v1, v2);
    m.AddFacet(v, v2, x);
    if (!open) {
      y = m.AddVertex(py);
      m.AddFacet(v1, v, y);
    }
  }
  int32_t Run() {
    TwyOptimiseMeshComponentA c;
    c.OModel = &m;
    return c.Execute();
  }
};

// Where the bisector at C of the directions to A and B meets y = 0.
TVector3f BisectorOnAxis(const TVector3f& c, const TVector3f& a, const TVector3f& b) {
  const TVector3f s = VectorAdd3f(VectorNormalize3f(VectorSub3f(a, c)), VectorNormalize3f(VectorSub3f(b, c)));
  return VectorAdd3f(c, VectorScale3f(s, -c.Y / s.Y));
}

TEST(wyOptimiseMeshComponentA, ANeedleIsSplitBetweenTheBisectorsOfItsNeighbours) {
  TNeedle n(2.86f, {5, 5, 0}, {5, -5, 0});
  const TVector3f p = VectorScale3f(VectorAdd3f(BisectorOnAxis({5, 5, 0}, n.v2->Position(), n.v->Position()),
                                                BisectorOnAxis({5, -5, 0}, n.v1->Position(), n.v->Position())),
                                    0.5f);
  const float before = MaxCornerCosine(n.v->Position(), n.v1->Position(), n.v2->Position());
  ASSERT_EQ(n.Run(), 0);
  ASSERT_EQ(n.m.Facets.Count, 5);
  ASSERT_EQ(n.m.Vertices.Count, 6);
  TSysVertex* added = n.m.Vertices.LastVertex();
  EXPECT_NEAR(added->X, p.X, 1e-4f);
  EXPECT_NEAR(added->Y, p.Y, 1e-4f);
  EXPECT_FALSE(VerticesShareFacet(n.v1, n.v));
  EXPECT_FALSE(VerticesShareFacet(n.v2, n.v));
  for (TSysFacet* f : n.m.Facets) {
    EXPECT_LT(MaxCornerCosine(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position()), before);
    TVector3f normal;
    CalcFacetNormalPrecise(f, normal);
    EXPECT_NEAR(VectorDot3f(normal, f->Normal), 1.0f, 1e-5f);
    EXPECT_GT(normal.Z, 0.99f);
  }
  meshopsfix::ExpectOpen3dManifold(n.m);
}

TEST(wyOptimiseMeshComponentA, WhichNeedlesAreSplit) {
  struct TCase {
    float HalfAngle;
    bool Open;
    TVector3f X, Y;
    bool Split;
  } const cases[] = {
      {5.0f, false, {5, 5, 0}, {5, -5, 0}, true},    // exactly 10 degrees
      {4.5f, false, {5, 5, 0}, {5, -5, 0}, true},    // 9
      {5.25f, false, {5, 5, 0}, {5, -5, 0}, false},  // 10.5: no needle
      {2.86f, true, {5, 5, 0}, {5, -5, 0}, false},   // T missing: on the rim
      // The bisectors at X and Y run along the needle's axis and never meet
      // the plane across it.
      {2.8624f, false, {-5, 0.125f, 0}, {-5, -0.125f, 0}, false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.HalfAngle);
    TNeedle n(k.HalfAngle, k.X, k.Y, k.Open);
    if (k.HalfAngle == 2.8624f) {
      // Exactly the corners the parallel bisectors need.
      n.v1->SetPosition({10, -0.5f, 0});
      n.v2->SetPosition({10, 0.5f, 0});
      n.m.RecalcNormals(nullptr, true, false);
    }
    const int32_t facets = n.m.Facets.Count;
    ASSERT_EQ(n.Run(), 0);
    EXPECT_EQ(n.m.Facets.Count, facets + (k.Split ? 2 : 0));
    for (TSysVertex* v : n.m.Vertices) EXPECT_TRUE(std::isfinite(v->X) && std::isfinite(v->Y) && std::isfinite(v->Z));
  }
}

TEST(wyOptimiseMeshComponentA, PlantedNeedlesGoAndTheMeshStaysClosed) {
  // A planted needle is one whose short side is a hundredth of its long
  // ones. Each split leaves a shorter needle over that side at the new
  // vertex, which is split in its turn until its angle passes 10 degrees:
  // the needles go, but the mean quality falls with the many middling facets
  // that leaves (0.736 to 0.584). The long fan facets of a closed hole have
  // wide short sides and are split into good ones; caps are flipped away.
  // How far the smallest angle rises there depends on where the fan's apex
  // falls on the rim: from 1.08 times to over 2 times among the first 16 rim
  // vertices; the fixture's apex gives 1.08.
  struct TCase {
    const char* Name;
    void (*Make)(TSysModel&);
    double MinAngleGain;
    bool MeanRises;
  } const cases[] = {
      {"needles and caps", [](TSysModel& m) { sliverfix::MakeNeedledSphere(m); }, 5, false},
      {"caps",
       [](TSysModel& m) {
         meshopsfix::MakeBumpySphere(m, 3);
         sliverfix::PlantSlivers(m, 11);
       },
       5, true},
      {"fan-closed hole and caps",
       [](TSysModel& m) {
         sliverfix::MakeFanClosedSphere(m);
         sliverfix::PlantSlivers(m, 11);
       },
       1.05, true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TSysModel in, out;
    k.Make(in);
    ASSERT_TRUE(IsModelClosed(&in));
    TwyOptimiseMeshComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    const sliverfix::TQuality before = sliverfix::NumpyQuality(in), after = sliverfix::NumpyQuality(out);
    EXPECT_GT(after.MinAngle, k.MinAngleGain * before.MinAngle);
    if (k.MeanRises) {
      EXPECT_GT(after.MeanQuality, before.MeanQuality);
    }
    sliverfix::ExpectSoundResult(in, out);
  }
}

TEST(wyOptimiseMeshComponentA, StepsWalkTheVerticesAndTheirFacets) {
  TNeedle n(2.86f, {5, 5, 0}, {5, -5, 0});
  TwyOptimiseMeshComponentA c;
  c.OModel = &n.m;
  c.Prepare();
  c.Restart();
  EXPECT_EQ(c.CurrentVertex(), n.v);
  EXPECT_EQ(c.CurrentFacet(), n.m.Facets.First);
  EXPECT_EQ(c.Step(1), 0);
  EXPECT_EQ(n.m.Facets.Count, 5);
  // Steps until the added vertex, the last, has had its flip pass.
  int steps = 0;
  while (c.Step(1) == 0) ++steps;
  EXPECT_LT(steps, 30);
  EXPECT_EQ(c.CurrentVertex(), nullptr);
  EXPECT_EQ(c.Step(5), -1);
}

}  // namespace
