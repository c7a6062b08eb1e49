// Sliver removal: the three repairs on planted needles, the types and
// iteration counts that repair nothing, and the needle cut on a pair made
// for it and on a sphere with planted pairs.

#include "meshops/wyRemoveSliversComponentA.h"

#include <gtest/gtest.h>

#include "SliverFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"

namespace {

TEST(wyRemoveSliversComponentA, SplitsRaiseTheSmallestAngleAndKeepTheMeshClosed) {
  // A split mends a needle or a sliver with two more facets of middling
  // quality. On the sphere, whose facets are near equilateral, the centroid
  // splits of type 2 so leave the mean lower (0.736 to 0.658); on the
  // scan-like torus, whose right-angled facets are poorer to begin with, both
  // types raise it.
  struct TCase {
    const char* Name;
    void (*Make)(TSysModel&);
    int Type;
    bool MeanRises;
  } const cases[] = {
      {"sphere", [](TSysModel& m) { sliverfix::MakeNeedledSphere(m); }, 2, false},
      {"sphere", [](TSysModel& m) { sliverfix::MakeNeedledSphere(m); }, 3, true},
      {"torus", sliverfix::MakeNeedledTorus, 2, true},
      {"torus", sliverfix::MakeNeedledTorus, 3, true},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Name) + " type " + std::to_string(k.Type));
    TSysModel in, out;
    k.Make(in);
    TwyRemoveSliversComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    c.TypeOfRemoval = k.Type;
    c.MaxNormalChange = 30;
    c.Iterations = 2;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_GT(out.Facets.Count, in.Facets.Count);
    const sliverfix::TQuality before = sliverfix::NumpyQuality(in), after = sliverfix::NumpyQuality(out);
    EXPECT_GT(after.MinAngle, 5 * before.MinAngle);
    if (k.MeanRises) {
      EXPECT_GT(after.MeanQuality, before.MeanQuality);
    }
    sliverfix::ExpectSoundResult(in, out);
    EXPECT_EQ(c.CurrentVertex(), nullptr);
  }
}

TEST(wyRemoveSliversComponentA, RunsThatRepairNothingOnlyRecomputeTheNormals) {
  struct TCase {
    int32_t Type, Iterations;
  } const cases[] = {{4, 1}, {0, 1}, {5, 3}, {-1, 1}, {3, 0}, {1, 0}};
  TSysModel in;
  sliverfix::MakeNeedledSphere(in);
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.Type) + " x " + std::to_string(k.Iterations));
    TSysModel m;
    m.Assign(in);
    m.Facets.First->Normal = {0, 0, 0};
    TwyRemoveSliversComponentA c;
    c.OModel = &m;
    c.TypeOfRemoval = k.Type;
    c.Iterations = k.Iterations;
    c.MaxNormalChange = 30;
    ASSERT_EQ(c.Execute(), 0);
    EXPECT_EQ(sliverfix::Snapshot(m), sliverfix::Snapshot(in));
    TVector3f n;
    CalcFacetNormalPrecise(m.Facets.First, n);
    EXPECT_NEAR(VectorDot3f(n, m.Facets.First->Normal), 1.0f, 1e-5f);
  }
}

// F = (V, W, U) with 2.9 degrees at V, G = (W, V, K) with 5.7 degrees there:
// a needle pair.
struct TNeedlePair {
  TSysModel m;
  TSysVertex* v = m.AddVertex({0, 0, 0});
  TSysVertex* w = m.AddVertex({10, 0, 0});
  TSysVertex* u = m.AddVertex({10, 0.5f, 0});
  TSysVertex* k = m.AddVertex({10, -1, 0});
  TSysFacet* f = m.AddFacet(v, w, u);
  TSysFacet* g = m.AddFacet(w, v, k);
};

TEST(wyRemoveSliversComponentA, TheNeedleCutJoinsTheMidpointsOfTheLongEdges) {
  TNeedlePair p;
  TwyRemoveSliversComponentA c;
  c.OModel = &p.m;
  c.TypeOfRemoval = 1;
  c.Prepare();
  EXPECT_EQ(TwyRemoveSliversComponentA::FindEdgeNeighbour(p.v, p.f), p.g);
  EXPECT_TRUE(c.IsNeedlePair(p.f, p.g, p.v));
  // G's angle at V is above the needle limit of F: the pair the other way
  // round is none.
  EXPECT_FALSE(c.IsNeedlePair(p.g, p.f, p.v));
  TSysModel before;
  before.Assign(p.m);
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_EQ(p.m.Facets.Count, 4);
  // The joined needle at V keeps the sum of the two angles there; the rest
  // are half as long as the pair was: 2.9 to 5.7 degrees, 0.13 to 0.25 mean.
  sliverfix::ExpectBetter(before, p.m);
  EXPECT_FALSE(VerticesShareFacet(p.w, p.v));
  TSysVertex *m1 = nullptr, *m2 = nullptr;
  for (TSysVertex* x : p.m.Vertices) {
    if (x->X == 5 && x->Y == 0.25f) m1 = x;
    if (x->X == 5 && x->Y == -0.5f) m2 = x;
  }
  ASSERT_TRUE(m1 && m2);
  EXPECT_TRUE(VerticesShareFacet(m2, m1));
  meshopsfix::ExpectOpen3dManifold(p.m);
}

TEST(wyRemoveSliversComponentA, StepsVisitTheVerticesOfThePassAndEnd) {
  TNeedlePair p;
  TwyRemoveSliversComponentA c;
  c.OModel = &p.m;
  c.TypeOfRemoval = 1;
  c.Iterations = 2;
  c.Prepare();
  ASSERT_EQ(c.StartIteration(), 0);
  EXPECT_EQ(c.CurrentVertex(), p.v);
  EXPECT_EQ(c.CurrentFacet(), p.f);
  EXPECT_EQ(c.NeighbourFacet(), p.g);
  // The cut at V ends the work at V: the next step goes on to W.
  EXPECT_EQ(c.Step(), 0);
  EXPECT_EQ(c.CurrentFacet(), nullptr);
  EXPECT_EQ(p.m.Vertices.Count, 6);
  int steps = 0;
  while (c.Step() == 0) ++steps;
  EXPECT_LT(steps, 40);
  // The midpoints wait for the second pass.
  EXPECT_EQ(c.StartIteration(), 0);
  while (c.Step() == 0) {
  }
  EXPECT_EQ(c.StartIteration(), -1);
}

// The pairs the needle cut takes at the sliver removal's default limits.
int32_t NeedlePairs(TSysModel& m) {
  TwyRemoveSliversComponentA c;
  c.OModel = &m;
  c.MaxNormalChange = 30;
  c.Prepare();
  int32_t n = 0;
  for (TSysVertex* v : m.Vertices)
    for (TSysFacet* f : FacetsOf(v))
      if (c.IsNeedlePair(f, TwyRemoveSliversComponentA::FindEdgeNeighbour(v, f), v)) ++n;
  return n;
}

TEST(wyRemoveSliversComponentA, TheNeedleCutTakesEveryPlantedPairAndKeepsTheMeshClosed) {
  TSysModel in, out;
  meshopsfix::MakeBumpySphere(in, 3);
  sliverfix::PlantNeedlePairs(in, 13);
  ASSERT_GT(NeedlePairs(in), 50);
  TwyRemoveSliversComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.TypeOfRemoval = 1;
  c.MaxNormalChange = 30;
  // The first pass leaves the pairs whose cut at one vertex ended the work
  // there before the next pair at it was reached.
  c.Iterations = 2;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_GT(out.Facets.Count, in.Facets.Count);
  EXPECT_EQ(NeedlePairs(out), 0);
  sliverfix::ExpectSoundResult(in, out);
}

}  // namespace
