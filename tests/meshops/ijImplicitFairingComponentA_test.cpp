// Implicit fairing: a model below the curvature limit gets one swap pass,
// the rim and the vertices outside the selection stay, and a noisy sphere
// comes out with less curvature energy.

#include "meshops/ijImplicitFairingComponentA.h"

#include <gtest/gtest.h>

#include <random>

#include "HoleFixtures.h"
#include "SliverFixtures.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshCurvatureUnit.h"

namespace {

using namespace ijMeshCurvatureUnit;

// The curvature data's own energy: the sum of curvature times area.
double CurvatureEnergy(TSysModel& m) {
  // The curvature setup works from the vertex-to-facet links, so they are built first.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  SetUpCurvatureData(&m, vertices, facets, /*SelectedOnly=*/false);
  FitVertexCurvature(vertices);
  AccumulateVertexAreas(vertices, facets);
  // Curvature comes from the fit and Area from the accumulation, and both live in the per-vertex
  // data, so the sum has to be taken before FreeCurvatureData releases it.
  double sum = 0;
  for (TSysVertex* v : vertices) sum += VertexData(v)->Curvature * VertexData(v)->Area;
  FreeCurvatureData(vertices);
  return sum;
}

// One smoothing pass of the edge swap as the fairing runs it.
void OneSwapPass(TSysModel& m) {
  TijEdgeSwapComponentA s;
  s.OModel = &m;
  s.KeepBoundary = true;
  s.OnlyEdgeSwapping = false;
  s.Iterations = 2;
  s.Level = 0.2f;
  ASSERT_EQ(s.Execute(), 0);
}

TEST(ijImplicitFairingComponentA, PublishesItsDefaults) {
  TijImplicitFairingComponentA c;
  EXPECT_EQ(c.Iterations, 2);
  EXPECT_EQ(c.Lambda, 0.1f);
  EXPECT_EQ(c.MaxCurvature, 3.0f);
  EXPECT_EQ(GetAssignablePropertyNames(TijImplicitFairingComponentA::StaticClassInfo()),
            (std::vector<std::string>{"Selection", "Iterations", "Lambda", "MaxCurvature"}));
  EXPECT_TRUE(c.CanExecute());
}

TEST(ijImplicitFairingComponentA, BelowTheLimitOneSwapPassRunsAndTheRunStops) {
  TSysModel in;
  smoothfix::MakeNoisySphere(in, 3, 10.0f, 0.02f);
  TSysModel once;
  once.Assign(in);
  OneSwapPass(once);
  // Limits of 1 and 5 rounds must both give the model of a single swap pass. If the run did not
  // stop after the first round, the case with 5 would differ.
  for (int32_t iterations : {1, 5}) {
    TSysModel out;
    TijImplicitFairingComponentA c;
    c.IModel = &in;
    c.OModel = &out;
    c.Iterations = iterations;
    // A limit this high leaves no vertex over it, so no fairing step is due.
    c.MaxCurvature = 1e6f;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(sliverfix::Snapshot(out), sliverfix::Snapshot(once)) << iterations;
  }
}

TEST(ijImplicitFairingComponentA, SmoothsANoisySphereAndGoesOnWhileVerticesAreFlagged) {
  TSysModel in;
  smoothfix::MakeNoisySphere(in, 3, 10.0f, 0.02f);
  const double before = CurvatureEnergy(in);
  TSysModel once, out;
  once.Assign(in);
  OneSwapPass(once);
  TijImplicitFairingComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.MaxCurvature = 0.05f;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(CurvatureEnergy(out), 0.9 * before);
  // The swap pass alone already changes the energy, so beating it shows that the fairing itself
  // contributes.
  EXPECT_LT(CurvatureEnergy(out), CurvatureEnergy(once));
  EXPECT_TRUE(IsModelClosed(&out));
  meshopsfix::ExpectOpen3dManifold(out);
}

TEST(ijImplicitFairingComponentA, TheRimAndTheVerticesOutsideTheSelectionStay) {
  TSysModel m;
  meshopsfix::MakeBumpyCap(m, 3);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  // The fixed seed makes the bumps repeatable, and the braces guarantee that X, Y and Z draw their
  // numbers in that order.
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {noise(rng), noise(rng), noise(rng)}));
  m.RecalcNormals(nullptr, true, false);
  // A facet is selected only when all three corners have X > 0. One with corners at X = -1, 1 and
  // 2 stays unselected, which also pins its two corners on the positive side.
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->X > 0 && f->Vertex[1]->X > 0 && f->Vertex[2]->X > 0) f->Flags |= 1;
  // Taken after the noise, so these are the positions the run starts from.
  const meshopsfix::TPositionSet rim = meshopsfix::RimPositions(m);
  // Corners of unselected facets.
  meshopsfix::TPositionSet fixed;
  for (TSysFacet* f : m.Facets)
    if (!(f->Flags & 1))
      for (TSysVertex* v : f->Vertex) fixed.insert(meshopsfix::Key(v));
  const std::vector<float> before = sliverfix::Snapshot(m);
  TijImplicitFairingComponentA c;
  c.OModel = &m;
  c.Selection = true;
  c.MaxCurvature = 0.05f;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  // Without this check a run that moved nothing would pass the two loops below.
  EXPECT_NE(sliverfix::Snapshot(m), before);
  meshopsfix::TPositionSet now;
  // Looking vertices up by position rather than by index keeps the check independent of their
  // order after the run.
  for (TSysVertex* v : m.Vertices) now.insert(meshopsfix::Key(v));
  for (const auto& p : rim) EXPECT_TRUE(now.count(p)) << p[0] << ' ' << p[1] << ' ' << p[2];
  for (const auto& p : fixed) EXPECT_TRUE(now.count(p)) << p[0] << ' ' << p[1] << ' ' << p[2];
}

}  // namespace
