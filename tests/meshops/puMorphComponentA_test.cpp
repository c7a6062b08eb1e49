/*
 * Morphs one mesh onto another and measures how close the moved vertices come to the target
 * surface. Execute matches OModel against TargetModel, stores a rest position and a displacement
 * with each vertex and moves the vertices; ApplyMorph then blends between the two states from that
 * stored data. The source keeps its vertices and facets throughout, so the tests hold pointers and
 * vertex order across a run. A negative result is a failure, while 1 stands for a model without
 * facets or for too many folds left.
 */
#include "meshops/puMorphComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "SmoothFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using holefix::MakeRoundSphere;

// The facets' corner triples by vertex order, to compare the topology of a
// model before and after.
std::vector<std::array<int32_t, 3>> Topology(TSysModel& m) {
  // Numbering the vertices by list position makes the triples independent of coordinates. A change
  // in the order of vertices or facets shows as a difference too, not only a changed connection.
  std::map<const TSysVertex*, int32_t> index;
  int32_t i = 0;
  for (TSysVertex* v : m.Vertices) index[v] = i++;
  std::vector<std::array<int32_t, 3>> t;
  for (TSysFacet* f : m.Facets) t.push_back({index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]});
  return t;
}

// |p| on the ellipsoid's scale: 1 on its surface.
double EllipsoidLevel(const TVector3f& p, const TVector3f& axes) {
  // With axes 12, 10, 8 the point (6, 0, 0) gives 0.5 and (0, 0, 8) gives 1. No axis may be zero.
  const double x = p.X / axes.X, y = p.Y / axes.Y, z = p.Z / axes.Z;
  return std::sqrt(x * x + y * y + z * z);
}

TEST(TpuMorphComponentA, SphereReachesEllipsoidAndKeepsItsTopology) {
  const TVector3f axes{12, 10, 8};
  TSysModel source, target;
  MakeRoundSphere(source, 3, 10.0f);
  MakeRoundSphere(target, 4, 1.0f);
  for (TSysVertex* v : target.Vertices) v->SetPosition({v->X * axes.X, v->Y * axes.Y, v->Z * axes.Z});
  // SetPosition moves only the points, so the facet normals must be computed anew before the
  // target is matched.
  target.RecalcNormals(nullptr, true, false);
  const auto before = Topology(source);

  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  ASSERT_EQ(morph.Execute(), 0) << morph.MessageText;
  EXPECT_TRUE(morph.MorphReady);
  EXPECT_EQ(Topology(source), before);
  double worst = 0, sum = 0;
  for (TSysVertex* v : source.Vertices) {
    // The error is relative to the axes: a vertex at (12.12, 0, 0) has level 1.01 and counts as
    // 0.01, which is 0.12 in length there but only 0.08 along z.
    const double e = std::fabs(EllipsoidLevel(v->Position(), axes) - 1);
    worst = std::max(worst, e);
    sum += e;
  }
  EXPECT_LT(sum / source.Vertices.Count, 0.01);  // about 0.1 of the 8..12 axes
  EXPECT_LT(worst, 0.05);

  // The slider: 0 gives the sphere back, 1 the morph again.
  morph.ApplyMorph(nullptr, 0);
  for (TSysVertex* v : source.Vertices) EXPECT_NEAR(VectorLength3f(v->Position()), 10.0f, 1e-3f);
  morph.ApplyMorph(nullptr, 1);
  double sum1 = 0;
  for (TSysVertex* v : source.Vertices) sum1 += std::fabs(EllipsoidLevel(v->Position(), axes) - 1);
  // The two sums may differ by 0.001 per vertex on average. Going to 0 and back must therefore
  // lose nothing but rounding, as ApplyMorph starts from the rest positions and not from the
  // current ones.
  EXPECT_NEAR(sum1, sum, 1e-3 * source.Vertices.Count);
}

TEST(TpuMorphComponentA, IdenticalTargetAndUnchangedRegionsStay) {
  TSysModel source, target;
  MakeRoundSphere(source, 3, 10.0f);
  MakeRoundSphere(target, 3, 10.0f);
  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  ASSERT_EQ(morph.Execute(), 0) << morph.MessageText;
  float longest = 0;
  for (TSysVertex* v : source.Vertices) longest = std::max(longest, MorphDataOf(v)->DisplacementLength);
  // Matches slide along the surface by a fraction of an edge at most.
  float edge = 0;
  // This length also serves the second half of the test, whose source is a sphere of the same
  // level and radius.
  source.Facets.GetMeanEdgeLength(edge);
  EXPECT_LT(longest, 0.1f * edge);

  // Only the upper half stretched: the lower half stays on its unchanged
  // surface. Its vertices slide along it a little, as the stretched box
  // renormalises the position descriptors.
  TSysModel half, stretched;
  // Stretching the upper half by 1.3 lifts the top from 10 to 13, so the box grows from 20 to 23
  // in height although nothing below z = 0 has moved.
  MakeRoundSphere(half, 3, 10.0f);
  MakeRoundSphere(stretched, 3, 10.0f);
  for (TSysVertex* v : stretched.Vertices)
    if (v->Z > 0) v->SetPosition({v->X, v->Y, v->Z * 1.3f});
  stretched.RecalcNormals(nullptr, true, false);
  TpuMorphComponentA upper;
  upper.OModel = &half;
  upper.TargetModel = &stretched;
  ASSERT_EQ(upper.Execute(), 0) << upper.MessageText;
  int32_t lower = 0;
  for (TSysVertex* v : half.Vertices) {
    const TvdtMorphData& d = *MorphDataOf(v);
    // The rest position decides, because the vertex itself has moved by now. The band between -3
    // and 0 next to the stretched part is not checked.
    if (d.RestPosition.Z >= -3) continue;
    ++lower;
    EXPECT_NEAR(VectorLength3f(v->Position()), 10.0f, 0.05f) << d.RestPosition.Z;
    EXPECT_LT(d.DisplacementLength, 0.5f * edge) << d.RestPosition.Z;
  }
  // Without this count the loop above would also pass if it had skipped every vertex.
  EXPECT_GT(lower, 100);
}

TEST(TpuMorphComponentA, SplinePointOnAFacetFollowsIt) {
  TSysModel source, target;
  MakeRoundSphere(source, 3, 10.0f);
  MakeRoundSphere(target, 3, 12.0f);
  TSysFacet* f = source.Facets.First;
  const TVector3f c = VectorScale3f(
      VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()), 1.0f / 3);
  auto* spline = new TSysSpline();
  spline->AddPoint(c);
  source.Splines->Add(spline);

  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  ASSERT_EQ(morph.Execute(), 0) << morph.MessageText;
  TSysVertex* p = spline->FirstPoint;
  // The point started at the centroid, with weight 1/3 on each corner. If it follows the facet it
  // must be at the centroid of the moved corners, which are read again here.
  const TVector3f centre = VectorScale3f(
      VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()), 1.0f / 3);
  EXPECT_LT(VectorDistance3f(p->Position(), centre), 1e-3f);
  // A facet's centroid lies a little inside the sphere, so its own radius is scaled: one at 9.9
  // should land near 11.88, not at 12.
  EXPECT_NEAR(VectorLength3f(p->Position()), 12.0f * VectorLength3f(c) / 10.0f, 0.1f);
}

TEST(TpuMorphComponentA, Refusals) {
  TpuMorphComponentA morph;
  EXPECT_EQ(morph.Execute(), -1);
  EXPECT_EQ(morph.MessageText, "OModel = nil, OR DModel=nil");
  TSysModel source, empty;
  MakeRoundSphere(source, 1, 10.0f);
  morph.OModel = &source;
  // One model without the other still counts as missing and gives -1. A model that is set but has
  // no facets gives 1, whichever of the two it is.
  EXPECT_EQ(morph.Execute(), -1);
  morph.TargetModel = &empty;
  EXPECT_EQ(morph.Execute(), 1);
  EXPECT_EQ(morph.MessageText, "cannot operate on point clouds");
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  TSysModel sphere;
  MakeRoundSphere(sphere, 1, 10.0f);
  morph.OModel = &cloud;
  morph.TargetModel = &sphere;
  EXPECT_EQ(morph.Execute(), 1);
  EXPECT_EQ(morph.MessageText, "cannot operate on point clouds");
}

TEST(TpuMorphComponentA, MoreThanTwentyFoldEntriesFail) {
  // The limit is inclusive: 20 folds still pass and leave the message as it was, while 21 give 1
  // and replace it.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {20, 0}, {21, 1}, {400, 1}};
  for (const auto& [folds, result] : cases) {
    std::string message = "earlier";
    EXPECT_EQ(MorphFoldOutcome(folds, message), result) << folds;
    const std::string expected =
        result ? "Morph was unable to clean " + std::to_string(folds) + " errors in mesh" : "earlier";
    EXPECT_EQ(message, expected);
  }
}

// Flat models have no extent along z and no curvature either way: the
// descriptors' scalings must not divide by zero there, or the matches
// scatter the result off the target.
TEST(TpuMorphComponentA, FlatModelsStayOnTheFlatTarget) {
  TSysModel source, target;
  smoothfix::MakeGrid(source, 12, 1.0f);
  smoothfix::MakeGrid(target, 12, 1.1f);
  source.RecalcNormals(nullptr, true, false);
  target.RecalcNormals(nullptr, true, false);
  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  // A result of 1 is let through, since this test is about where the vertices land and not about
  // folds.
  ASSERT_GE(morph.Execute(), 0) << morph.MessageText;
  for (TSysVertex* v : source.Vertices) {
    // This has to come before the bounds: std::min(X, NaN) returns X, so a NaN in Y would slip
    // through them unnoticed.
    ASSERT_TRUE(std::isfinite(v->X) && std::isfinite(v->Y) && std::isfinite(v->Z));
    EXPECT_NEAR(v->Z, 0, 1e-3f);
    EXPECT_GE(std::min(v->X, v->Y), -0.1f);
    EXPECT_LE(std::max(v->X, v->Y), 13.3f);
  }
}

// A failure inside the work answers -1 with its own text, not an earlier one.
TEST(TpuMorphComponentA, FailuresReplaceTheEarlierText) {
  TSysModel source, target, out;
  MakeRoundSphere(source, 2, 10.0f);
  MakeRoundSphere(target, 2, 11.0f);
  // Cancelled in the middle of the matching.
  meshopsfix::TCancellingGauge cancel(20);
  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  morph.ProgressGauge = &cancel;
  morph.MessageText = "earlier";
  // Set by hand so that the check after the run proves that a cancelled Execute clears it. Left
  // true, it would let ApplyMorph move vertices by half-made data.
  morph.MorphReady = true;  // from an earlier run; its data is now remade
  EXPECT_EQ(morph.Execute(), -1);
  EXPECT_EQ(morph.MessageText, "Operation aborted");
  EXPECT_FALSE(morph.MorphReady);

  TpuCurvatureComponentA colour;
  colour.IModel = &source;
  colour.OModel = &out;
  colour.ProgressGauge = &cancel;
  colour.MessageText = "earlier";
  EXPECT_EQ(colour.Execute(), -1);
  EXPECT_EQ(colour.MessageText, "Operation aborted");
}

TEST(TpuMorphComponentA, BumpySphereOntoADeformedCopy) {
  TSysModel source, target;
  meshopsfix::MakeBumpySphere(source, 4);
  meshopsfix::MakeBumpySphere(target, 4);
  // A smooth known field: a bulge along x and a twist about z.
  double meanShift = 0;
  for (TSysVertex* v : target.Vertices) {
    const TVector3f p = v->Position();
    // The twist grows with height: at z = 10 the angle is 0.3 radians. The bulge below scales x by
    // 1.1 at x = 10 and by 0.9 at x = -10.
    const float a = 0.03f * p.Z;
    const TVector3f q{(p.X * std::cos(a) - p.Y * std::sin(a)) * (1 + 0.01f * p.X),
                      p.X * std::sin(a) + p.Y * std::cos(a), p.Z};
    meanShift += VectorDistance3f(p, q);
    v->SetPosition(q);
  }
  meanShift /= target.Vertices.Count;
  target.RecalcNormals(nullptr, true, false);

  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  const int32_t result = morph.Execute();
  ASSERT_GE(result, 0) << morph.MessageText;
  // Ties the result to the fold limit: 20 remaining folds must give 0 and 21 must give 1.
  EXPECT_EQ(result == 1, morph.RemainingFolds > 20);
  // Starts at -1 so that the 0 expected below can only come from ApplyMorph writing it.
  int32_t crossings = -1;
  const int32_t folds = morph.ApplyMorph(&crossings, 1);
  EXPECT_EQ(crossings, 0);
  EXPECT_LE(folds, 20);
  // CGAL's own verdict on the morphed surface.
  EXPECT_EQ(holefix::CgalSurfaceCheck(source), "0\n");

  TFacetSearchCubeAbstract* cube = target.Facets.GetSearchCube();
  double sum = 0;
  for (TSysVertex* v : source.Vertices) {
    TSysFacet* f = nullptr;
    TVector3f q;
    // Distance is taken to the target's surface, not to the matching vertex of the copy, so
    // sliding along the surface costs nothing. On average it must fall below a fifth of the known
    // shift.
    sum += std::fabs(cube->FindClosest(v->Position(), f, q, 100.0f));
  }
  EXPECT_LT(sum / source.Vertices.Count, meanShift / 5);
}

}  // namespace
