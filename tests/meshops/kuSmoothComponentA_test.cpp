/*
 * Checks the smoothing component against generated spheres: its parameter validation, its numeric
 * results, which vertices it may move, and what it leaves behind after a failure or a cancel. A
 * typical test sets the options, points OModel at a mesh and calls Execute, which returns 0 on
 * success and -1 otherwise. Execute changes that mesh in place, so reference positions or volumes
 * must be taken beforehand. Two tests compare with outside tools, Open3D and admesh, and skip
 * themselves where the tool is absent.
 */
#include "meshops/kuSmoothComponentA.h"

#include <gtest/gtest.h>

#include "SmoothFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "platform/MessageSink.h"

namespace {

using smoothfix::MakeNoisySphere;

TEST(kuSmoothComponentA, PublishesItsDefaults) {
  TkuSmoothComponentA c;
  EXPECT_EQ(c.Iterations, 100);
  EXPECT_EQ(c.Weighting, wInvEdgeLength);
  EXPECT_EQ(c.AntiShrinkage, asBandPass);
  EXPECT_TRUE(c.Selection);
  EXPECT_FALSE(c.CanExecute());
  EXPECT_FLOAT_EQ(c.GetLambda(), 0.6f);
  EXPECT_FLOAT_EQ(c.GetKpb(), 0.1f);
  // The value fits 1/Mu = Kpb - 1/Lambda: 0.1 - 1/0.6 = -1.5667, so Mu = -0.6383.
  EXPECT_NEAR(c.GetMu(), -0.6383f, 1e-4);
  const TClassInfo& info = TkuSmoothComponentA::StaticClassInfo();
  for (const char* name : {"Iterations", "Weighting", "AntiShrinkage", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
}

TEST(kuSmoothComponentA, RejectedLambdaAndKpbLeaveThePreviousValues) {
  struct TCase {
    float Lambda, Kpb;
    // In the fourth row a Kpb of 0 gives 1/Mu = -1/0.6, so Mu only equals -Lambda and is not below
    // it.
    const char* Message;
  } cases[] = {
      {0.6f, 2.0f, "Kpb should be smaller than 2."},
      {1.2f, 0.1f, "Lambda should fullfil 0 < Lambda < 1."},
      {0.0f, 0.1f, "Lambda should fullfil 0 < Lambda < 1."},
      {0.6f, 0.0f, "Mu should be smaller than -Lambda."},
      {0.3f, 1.9995f, "|f(k)| > 1. Cuases instability. Chose smaller values of Lambda or Kpb."},
  };
  for (const TCase& k : cases) {
    TkuSmoothComponentA c;
    // Valid values that differ from the defaults, so that a rejected call falling back to the
    // defaults would also be noticed.
    c.SetLambdaKpb(0.5f, 0.05f);
    const float mu = c.GetMu();
    try {
      c.SetLambdaKpb(k.Lambda, k.Kpb);
      // This records a failure without leaving the test, so the checks of the kept values below
      // still run.
      ADD_FAILURE() << k.Lambda << " " << k.Kpb << " was taken";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), k.Message);
    }
    EXPECT_EQ(c.GetLambda(), 0.5f);
    EXPECT_EQ(c.GetKpb(), 0.05f);
    EXPECT_EQ(c.GetMu(), mu);
  }
}

// Open3D's Taubin filter and its Laplacian filter both weight neighbours by
// their inverse distance, as our default weighting does.
TEST(kuSmoothComponentA, MatchesOpen3dTaubinAndLaplacianFilters) {
  if (!meshopsfix::HaveOpen3d()) GTEST_SKIP() << "needs Debian's python3-open3d (scripts/install-deps)";
  struct TCase {
    TAntiShrinkage Scheme;
    int32_t Iterations;
    const char* Call;
  } cases[] = {
      {asBandPass, 10, "out(m.filter_smooth_taubin(int(rest[0]), rest[1], rest[2]).vertices)"},
      {asNone, 3, "out(m.filter_smooth_laplacian(int(rest[0]), rest[1]).vertices)"},
  };
  for (const TCase& k : cases) {
    TSysModel m;
    MakeNoisySphere(m, 3, 10, 0.05f);
    TkuSmoothComponentA c;
    // Selection starts out true and would limit the smoothing to the selected area, whereas the
    // Open3D filters move the whole mesh.
    c.Selection = false;
    c.AntiShrinkage = k.Scheme;
    c.Iterations = k.Iterations;
    std::vector<double> input = smoothfix::MeshNumbers(m);
    // The script reads these three as rest[0] to rest[2]; the Laplacian call has no use for Mu,
    // the last one.
    input.insert(input.end(), {static_cast<double>(k.Iterations), c.GetLambda(), c.GetMu()});
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    TTempDir dir;
    const std::vector<double> theirs =
        testsupport::RunPythonNumbers(dir, std::string(smoothfix::kOpen3dMesh) + k.Call + "\n", input);
    EXPECT_LT(smoothfix::MaxDeviation(smoothfix::Positions(m), theirs), 2e-5 * 10) << k.Call;
  }
}

TEST(kuSmoothComponentA, DefaultsKeepTheVolumeOfANoisySphere) {
  TSysModel m, input;
  MakeNoisySphere(input, 4, 10, 0.03f);
  m.Assign(input);
  const double before = smoothfix::AdmeshVolume(input);
  if (std::isnan(before)) GTEST_SKIP() << "needs admesh";
  TkuSmoothComponentA c;
  c.Selection = false;
  meshopsfix::ExpectRunsToTheEnd(c, input, m);
  EXPECT_NEAR(smoothfix::AdmeshVolume(m), before, 0.01 * before);
  // And it did smooth: the radii scatter far less than before.
  auto scatter = [](TSysModel& s) {
    // Standard deviation of the distances from the origin, as the root of the mean square less the
    // squared mean: radii 9 and 11 give sqrt(101 - 100) = 1.
    double sum = 0, squares = 0;
    for (TSysVertex* v : s.Vertices) {
      const double r = VectorLength3f(v->Position());
      sum += r, squares += r * r;
    }
    const double n = s.Vertices.Count, mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
  };
  EXPECT_LT(scatter(m), 0.3 * scatter(input));
  EXPECT_EQ(input.Vertices.Count, m.Vertices.Count);
}

TEST(kuSmoothComponentA, WithSelectionOnlyVerticesInsideTheSelectedAreaMove) {
  TSysModel m;
  MakeNoisySphere(m, 2, 10, 0.05f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 0 && f->Vertex[1]->Z > 0 && f->Vertex[2]->Z > 0) f->Flags |= vfSelected;
  // Looked up by running index below, which relies on Execute keeping the number and order of the
  // vertices.
  const std::vector<TVector3f> before = smoothfix::Positions(m);
  TkuSmoothComponentA c;
  c.Iterations = 5;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  int moved = 0, i = 0;
  for (TSysVertex* v : m.Vertices) {
    bool inside = true;
    // One unselected facet is enough to hold a vertex, so the rim of the selected area stays
    // fixed.
    for (TSysFacet* f : FacetsOf(v)) inside &= (f->Flags & vfSelected) != 0;
    EXPECT_EQ((v->Flags & vfSelected) != 0, inside) << "the bits mark the movable vertices";
    const bool same = meshopsfix::Key(v) == std::array<float, 3>{before[i].X, before[i].Y, before[i].Z};
    if (!inside) {
      EXPECT_TRUE(same);
    }
    moved += !same;
    ++i;
  }
  // The loop demands nothing of inside vertices that stay put, so without this a run that moved
  // nothing would pass.
  EXPECT_GT(moved, 10);
}

TEST(kuSmoothComponentA, NeighboursCloserThanAThousandthAreMerged) {
  TSysModel m;
  MakeNoisySphere(m, 2, 10, 0.0f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertex* a = m.Vertices.First;
  TSysFacet* f = FirstFacetOf(a);
  // The next corner of the same facet, hence a neighbour of a along an edge.
  TSysVertex* b = f->Vertex[(f->IndexOfVertex(a) + 1) % 3];
  b->SetPosition(VectorAdd3f(a->Position(), {0.0004f, 0, 0}));
  const int32_t vertices = m.Vertices.Count;
  TkuSmoothComponentA c;
  c.Selection = false;
  c.Iterations = 2;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(m.Vertices.Count, vertices - 1);
  // Merging the ends of an edge removes the two facets that share it: 320 - 2 = 318.
  EXPECT_EQ(m.Facets.Count, 80 * 4 - 2);
  meshfix::ExpectConsistent(m);
  for (TSysVertex* v : m.Vertices) {
    EXPECT_TRUE(std::isfinite(v->X) && std::isfinite(v->Y) && std::isfinite(v->Z));
    EXPECT_EQ(v->LinkTarget, nullptr);
  }
}

TEST(kuSmoothComponentA, FailuresShowTheirMessageButACancelDoesNot) {
  TRecordingMessageSink sink;
  TScopedMessageSink installed(sink);
  {
    TkuSmoothComponentA c;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "The OModel variabe must never be NIL.");
  }
  TSysModel m;
  MakeNoisySphere(m, 2, 10, 0.05f);
  {
    TkuSmoothComponentA c;
    c.AntiShrinkage = asVolumeInvariant;
    c.OModel = &m;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "Unknown or not implemented shrinkage scheme");
  }
  // An assertion, because the lines below index into the recorded requests; each of the two
  // failures above has added one.
  ASSERT_EQ(sink.Count(), 2u);
  EXPECT_EQ(sink.LastText(), "Unknown or not implemented shrinkage scheme");
  EXPECT_EQ(sink.Requests()[0].Buttons, static_cast<TMsgDlgButtons>(mbOK));

  const std::vector<TVector3f> before = smoothfix::Positions(m);
  TkuSmoothComponentA c;
  c.Selection = false;
  c.OModel = &m;
  meshopsfix::TCancellingGauge gauge(50);
  c.ProgressGauge = &gauge;
  // A cancel returns the same -1 as a failure, so the unchanged message count is what tells them
  // apart here.
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(sink.Count(), 2u) << "no box for a cancel";
  EXPECT_NE(smoothfix::Positions(m)[0].X, before[0].X) << "the iterations done so far stay";
  meshfix::ExpectConsistent(m);
  for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

}  // namespace
