#include "meshops/ijMinCurvatureComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/ijMeshPatchUnit.h"

namespace {

constexpr float kMinCurvatureComponentARadius = 10.0f;

// A sphere of radius 10 with one hole closed flat by the patch filler; the
// patch is the selection.
void MakeFilledSphere(TSysModel& m) {
  meshfix::MakeSphere(m, 4);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), kMinCurvatureComponentARadius));
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0, 0, kMinCurvatureComponentARadius}, 3.5f);
  ASSERT_EQ(holefix::BoundaryCount(m), 1);
  ASSERT_EQ(ijMeshPatchUnit::FillHole(&m, m.Boundaries.First, -1, 172, 3.4e38f), 0);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

double WorstSphereDeviation(TSysModel& m) {
  double worst = 0;
  for (TSysFacet* f : m.Facets) {
    if (!(f->Flags & 1)) continue;
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    worst = std::max(worst, std::fabs(double(VectorLength3f(c)) - kMinCurvatureComponentARadius));
    for (TSysVertex* v : f->Vertex)
      worst = std::max(worst, std::fabs(double(VectorLength3f(v->Position())) - kMinCurvatureComponentARadius));
  }
  return worst;
}

}  // namespace

// A flat patch over a hole in a sphere gains interior vertices and bulges
// out to follow the sphere; the mesh stays closed and consistently wound.
TEST(MinCurvature, FairsAFilledHoleOntoTheSphere) {
  TSysModel m;
  MakeFilledSphere(m);
  const int vertices = m.Vertices.Count;
  const double flat = WorstSphereDeviation(m);
  ASSERT_GT(flat, 0.3);
  TijMinCurvatureComponentA c;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_TRUE(c.MessageText.empty());
  EXPECT_GT(m.Vertices.Count, vertices + 20);
  const double faired = WorstSphereDeviation(m);
  EXPECT_LT(faired, 0.25 * flat) << "flat " << flat << " faired " << faired;
  EXPECT_EQ(holefix::CountBadFacets(m), 0);
  meshfix::ExpectConsistent(m);
  meshopsfix::ExpectAdmeshClosed(m);
}

// The reference length sets the split threshold: a long one splits nothing
// (and a patch without interior vertices then has nothing to move), a short
// one more than the model's mean.
TEST(MinCurvature, EdgeLengthSetsTheRefinement) {
  int counts[3];
  const float lengths[3] = {1000.0f, -1.0f, 0.25f};
  for (int k = 0; k < 3; ++k) {
    TSysModel m;
    MakeFilledSphere(m);
    const int vertices = m.Vertices.Count;
    TijMinCurvatureComponentA c;
    c.OModel = &m;
    c.EdgeLength = lengths[k];
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    counts[k] = m.Vertices.Count - vertices;
  }
  EXPECT_EQ(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], counts[1]);
}

// Nothing selected: nothing moves or is split, and the run succeeds. No
// output model: -1 with its message.
TEST(MinCurvature, NoSelectionChangesNothingAndNoModelFails) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 3);
  std::vector<TVector3f> before;
  for (TSysVertex* v : m.Vertices) before.push_back(v->Position());
  TijMinCurvatureComponentA c;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(m.Vertices.Count, static_cast<int>(before.size()));
  size_t i = 0;
  for (TSysVertex* v : m.Vertices) {
    EXPECT_EQ(v->X, before[i].X);
    EXPECT_EQ(v->Z, before[i].Z);
    ++i;
  }
  TijMinCurvatureComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
}
