/*
 * Smooths a noisy flat grid, a cube and a noisy sphere and measures how far the vertices move. The
 * grid and cube tests set just OModel and work in place, so they record the positions before
 * Execute overwrites them; the sphere test reads from a separate IModel. Random noise comes from a
 * fixed seed in the grid test, and the limits there are relative to the starting height or
 * generous enough not to hang on single values.
 */
#include "meshops/wySmoothComponentA.h"

#include <gtest/gtest.h>

#include <random>

#include "SmoothFixtures.h"
#include "model/core/MeshFixtures.h"

namespace {

TEST(wySmoothComponentA, PublishesItsDefaults) {
  TwySmoothComponentA c;
  EXPECT_EQ(c.Iterations, 1);
  EXPECT_EQ(c.Level, 0.625f);
  EXPECT_FALSE(c.Weighted);
  EXPECT_EQ(c.MaxNormalChange, 180.0f);
  EXPECT_FALSE(c.MeshOptimize);
  EXPECT_FALSE(c.CanExecute());
  const TClassInfo& info = TwySmoothComponentA::StaticClassInfo();
  for (const char* name : {"Iterations", "Level", "Weighted", "MaxNormalChange", "MeshOptimize", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
}

TEST(wySmoothComponentA, ANoisyFlatPatchFlattensAndItsRimStays) {
  TSysModel m;
  std::vector<TSysVertex*> v = smoothfix::MakeGrid(m, 10);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  auto height = [&] {
    float h = 0;
    for (TSysVertex* p : m.Vertices) h = std::max(h, std::fabs(p->Z));
    return h;
  };
  for (TSysVertex* p : v) {
    const bool rim = p->X == 0 || p->Y == 0 || p->X == 10 || p->Y == 10;
    // Selecting exactly the inner vertices lets Selection hold the rim, which stays at its
    // starting height because it gets no noise.
    if (!rim) p->Z = noise(rng), p->Flags |= vfSelected;
  }
  // The positions are taken after the noise is added, since the checks below measure the smoothing
  // and not the noise.
  const std::vector<TVector3f> before = smoothfix::Positions(m);
  const float start = height();
  TwySmoothComponentA c;
  c.Selection = true;
  c.Iterations = 5;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(height(), 0.3f * start);
  size_t i = 0;
  // The index pairs vertices with recorded positions by list order, so the run must not add,
  // remove or reorder vertices.
  for (TSysVertex* p : m.Vertices) {
    if (!(p->Flags & vfSelected)) {
      EXPECT_EQ(p->Position().Z, before[i].Z);
    }
    EXPECT_NEAR(p->X, before[i].X, 0.3f);
    ++i;
  }
  // 0.8 allows a tilt of about 37 degrees from straight up.
  for (TSysFacet* f : m.Facets) EXPECT_GT(f->Normal.Z, 0.8f) << "normals follow the moves";
}

// The bend of 54.7 degrees lies between the limits 30 and 60, so the first holds the corners and
// the second lets them go. The first three rows have Value 0 with Weighted off, which shows that
// Value counts only when Weighted is on.
TEST(wySmoothComponentA, NormalLimitAndValueWeightingHoldVerticesBack) {
  struct TCase {
    const char* What;
    float MaxNormalChange;
    bool Weighted;
    float Value;
    bool Moves;
  } cases[] = {
      {"no limit", 180, false, 0, true},
      {"cube corners are 54.7 degrees off their mean normal", 30, false, 0, false},
      {"a limit beyond the corner's bend", 60, false, 0, true},
      {"value 0 with Weighted", 180, true, 0, false},
      {"value 1 with Weighted", 180, true, 1, true},
  };
  for (const TCase& k : cases) {
    TSysModel m;
    smoothfix::MakeCube(m);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    for (TSysVertex* p : m.Vertices) p->Value = k.Value;
    const std::vector<TVector3f> before = smoothfix::Positions(m);
    TwySmoothComponentA c;
    c.MaxNormalChange = k.MaxNormalChange;
    c.Weighted = k.Weighted;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    // The lambda flattens the current positions to x, y, z triples in vertex order. The largest
    // deviation decides, so one vertex moving by more than 0.01 counts as movement.
    EXPECT_EQ(smoothfix::MaxDeviation(before,
                                      [&] {
                                        std::vector<double> d;
                                        for (TSysVertex* p : m.Vertices) d.insert(d.end(), {p->X, p->Y, p->Z});
                                        return d;
                                      }()) > 0.01,
              k.Moves)
        << k.What;
  }
}

TEST(wySmoothComponentA, MeshOptimizeShrinksASphereLess) {
  auto meanRadius = [](bool optimize) {
    TSysModel m, input;
    smoothfix::MakeNoisySphere(input, 3, 10, 0.02f);
    TwySmoothComponentA c;
    c.MeshOptimize = optimize;
    c.Iterations = 3;
    c.IModel = &input;
    c.OModel = &m;
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    double sum = 0;
    for (TSysVertex* v : m.Vertices) sum += VectorLength3f(v->Position());
    return sum / m.Vertices.Count;
  };
  const double plain = meanRadius(false), optimized = meanRadius(true);
  EXPECT_LT(plain, 9.97);
  // Optimizing must win back more than half of the lost radius: if plain smoothing ended at 9.9,
  // the optimized mean would have to exceed 9.95. The check before it makes sure there is a loss
  // to win back.
  EXPECT_GT(optimized, plain + 0.5 * (10 - plain));
}

}  // namespace
