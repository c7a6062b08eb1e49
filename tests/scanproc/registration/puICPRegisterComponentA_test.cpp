/*
 * Checks the ICP registration of a moving model onto a fixed one against meshes whose true pose is
 * known. Some tests go through Execute, which takes the three model pointers, runs Iterations
 * passes and leaves its result in Matrix, LastError and MessageText. The others set
 * DestinationModel, call PrepareModels and then ICPPass directly, which needs that order. A direct
 * pass updates the caller's matrix and leaves its point pairs in Optimizer->Matches, where the
 * tests inspect them.
 */
#include "scanproc/registration/puICPRegisterComponentA.h"

#include <gtest/gtest.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"

namespace {

using regtest::MakeTorus;
using regtest::MoveWithNoise;
using regtest::PoseError;
using regtest::RigidInverse;
using regtest::RigidTransform;

TEST(TpuICPRegisterComponentA, RecoversKnownPoses) {
  TSysModel fixed;
  MakeTorus(fixed, 160, 64, true);
  for (double noise : {0.0, 0.02})
    for (const regtest::TPoseCase& c : regtest::kPoseCases) {
      const TMatrix4x4f pose = RigidTransform(c.Axis, c.Degrees, c.Shift);
      TSysModel moving;
      MakeTorus(moving, 160, 64, true);
      // The moving copy is displaced by the inverse of the pose, so the matrix that brings it back
      // onto the fixed model is the pose itself and can be compared with it directly.
      MoveWithNoise(moving, RigidInverse(pose), noise);
      TSysModel out;
      TpuICPRegisterComponentA icp;
      icp.IModel = &moving;
      icp.OModel = &out;
      icp.DestinationModel = &fixed;
      icp.Iterations = 40;
      ASSERT_EQ(icp.Execute(), 0) << icp.MessageText;
      const regtest::TPoseError e = PoseError(icp.Matrix, pose);
      EXPECT_LT(e.Degrees, regtest::DegreeTolerance(noise)) << c.Degrees << " deg, noise " << noise;
      EXPECT_LT(e.Shift, regtest::ShiftTolerance(noise)) << c.Degrees << " deg, noise " << noise;
    }
}

}  // namespace

namespace {

// Exact comparison is intended: the callers expect an identity that no pass has touched, and a
// tolerance would hide a small unwanted step.
bool SameMatrix(const TMatrix4x4f& a, const TMatrix4x4f& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a[i][j] != b[i][j]) return false;
  return true;
}

TEST(TpuICPRegisterComponentA, NoPassesAndPointCloudDestination) {
  TSysModel fixed, moving, out, cloud;
  regtest::MakeTorus(fixed, 60, 24);
  regtest::MakeTorus(moving, 60, 24);
  // The models really differ by 2 degrees and 1 unit, so an identity result below means that no
  // pass ran, not that there was nothing to correct.
  regtest::MoveWithNoise(moving, regtest::RigidTransform({0, 0, 1}, 2, {1, 0, 0}), 0);
  // The cloud has the torus's vertices but no facets, so it gives the passes no surface to match
  // against.
  for (const TSysVertex* v : fixed.Vertices) cloud.AddVertex(v->Position());
  TpuICPRegisterComponentA icp;
  icp.IModel = &moving;
  icp.OModel = &out;
  icp.DestinationModel = &fixed;
  ASSERT_EQ(icp.Execute(), 0);
  EXPECT_TRUE(SameMatrix(icp.Matrix, IdentityMatrix4x4f));
  EXPECT_EQ(out.Vertices.First->X, moving.Vertices.First->X);

  icp.DestinationModel = &cloud;
  icp.Iterations = 3;
  ASSERT_EQ(icp.Execute(), 0);
  EXPECT_TRUE(SameMatrix(icp.Matrix, IdentityMatrix4x4f));
  EXPECT_EQ(icp.LastError, 1000000.0f);
}

TEST(TpuICPRegisterComponentA, ClampedPassesArePenalised) {
  TSysModel fixed, moving;
  regtest::MakeTorus(fixed, 120, 48);
  regtest::MakeTorus(moving, 120, 48);
  regtest::MoveWithNoise(moving, regtest::RigidTransform({1, 0, 1}, 8, {0.5f, 0, 0}), 0);
  TpuICPRegisterComponentA icp;
  icp.DestinationModel = &fixed;
  // PrepareModels comes before the first ICPPass; both runs below share this one preparation.
  icp.PrepareModels(moving);
  TMatrix4x4f m = IdentityMatrix4x4f;
  // The unrestricted run must stay below 1000000, which shows that its result carries no penalty
  // and makes the limit of 2000000 below meaningful.
  const double free = icp.ICPPass(moving, 5, m);
  EXPECT_LT(free, 1000000.0);
  icp.SetMaxRotation(0.001f);
  icp.SetMaxTranslation(0.01f);
  // ICPPass changes m, so it is reset to give the clamped run the same start as the free one.
  m = IdentityMatrix4x4f;
  const double clamped = icp.ICPPass(moving, 5, m);
  // At least one halving of the angles and one clamped translation bound.
  EXPECT_GE(clamped, 2000000.0);
  EXPECT_LE(std::fabs(m[0].W), 0.01f);
  // A limit of 35 is cut to pi, half a turn in radians.
  icp.SetMaxRotation(35);
  EXPECT_FLOAT_EQ(icp.Optimizer->MaxRotation, 3.1415927f);
}

TEST(TpuICPRegisterComponentA, BorderVerticesAreNeverSampled) {
  TSysModel fixed, moving;
  regtest::MakeTorus(fixed, 80, 32, true);
  regtest::MakeTorus(moving, 80, 32, true);
  TpuICPRegisterComponentA icp;
  icp.DestinationModel = &fixed;
  icp.NumPoints = 100000;  // every vertex a candidate
  icp.PrepareModels(moving);
  // Without border vertices the comparison loop below would pass without testing anything.
  ASSERT_GT(icp.SourceBoundaryCount, 0);
  std::vector<TVector3f> border;
  for (const TSysVertex* v : moving.Vertices)
    if (v->Flags & 2) border.push_back(v->Position());
  TMatrix4x4f m = IdentityMatrix4x4f;
  icp.ICPPass(moving, 1, m);
  ASSERT_FALSE(icp.Optimizer->Matches.empty());
  for (const auto& match : icp.Optimizer->Matches) {
    const TVector3f p = match->Vertex->Position();
    // Positions are compared instead of pointers, and exactly, which works because a pass keeps
    // its motion in m and leaves the vertex coordinates alone.
    for (const TVector3f& b : border) ASSERT_FALSE(p.X == b.X && p.Y == b.Y && p.Z == b.Z);
  }
}

TEST(TpuICPRegisterComponentA, FailureTexts) {
  TSysModel mesh, cloud, empty;
  regtest::MakeTorus(mesh, 20, 10);
  cloud.AddVertex({1, 2, 3});
  TpuICPRegisterComponentA icp;
  // IModel is never set in this test, so the model to register is whatever OModel holds.
  icp.OModel = &mesh;
  EXPECT_EQ(icp.Execute(), -1);
  EXPECT_EQ(icp.MessageText, "OModel = nil, OR DModel=nil");
  icp.DestinationModel = &mesh;
  icp.OModel = &cloud;
  EXPECT_EQ(icp.Execute(), 1);
  EXPECT_EQ(icp.MessageText, "cannot operate on point clouds");
  icp.OModel = &empty;
  icp.Iterations = 1;
  EXPECT_EQ(icp.Execute(), -1);
  EXPECT_EQ(icp.MessageText, "The model to register has no vertices");
}

}  // namespace

namespace {

TEST(TpuICPRegisterComponentA, FirstPassWalksOneLap) {
  // The destination covers only the half x > 0 of the moving copy, so one
  // lap at step 2 finds fewer matches than wanted; later laps (step 1)
  // take vertices again until the count is reached.
  TSysModel moving, half;
  regtest::MakeTorus(moving, 60, 24);
  regtest::MakeTorus(half, 60, 24);
  std::vector<TSysFacet*> drop;
  for (TSysFacet* f : half.Facets)
    if (f->Vertex[0]->X < 0) drop.push_back(f);
  // Facets are collected first and deleted afterwards, because deleting one while walking the list
  // would break the iteration.
  for (TSysFacet* f : drop) half.DeleteFacet(f, true);
  for (bool firstPass : {true, false}) {
    TpuICPRegisterComponentA icp;
    icp.DestinationModel = &half;
    icp.MatchPercentage = 100;
    // Asking for a third of the vertices puts the target above what one lap over the half-covered
    // model can match, yet within reach of repeated laps.
    icp.NumPoints = moving.Vertices.Count / 3;
    icp.BorderDistance = 0;
    icp.PrepareModels(moving);
    icp.FirstPass = firstPass;
    TMatrix4x4f m = IdentityMatrix4x4f;
    icp.ICPPass(moving, 1, m);
    const size_t found = icp.Optimizer->Matches.size();
    if (firstPass) {
      EXPECT_GT(found, 4u);
      EXPECT_LT(found, static_cast<size_t>(icp.NumPoints));
    } else {
      EXPECT_EQ(found, static_cast<size_t>(icp.NumPoints));
    }
  }
}

}  // namespace

namespace {

TEST(TpuICPOptimize, AnalyticDerivativesMatchDifferencesAndMatchesBecomeArrows) {
  TSysModel fixed, moving;
  regtest::MakeTorus(fixed, 60, 24);
  regtest::MakeTorus(moving, 60, 24);
  regtest::MoveWithNoise(moving, regtest::RigidTransform({0, 1, 0}, 3, {0.2f, 0, 0}), 0);
  TpuICPRegisterComponentA icp;
  icp.DestinationModel = &fixed;
  icp.NumPoints = 50;
  icp.PrepareModels(moving);
  TMatrix4x4f m = IdentityMatrix4x4f;
  icp.ICPPass(moving, 2, m);
  TpuICPOptimize& opt = *icp.Optimizer;
  ASSERT_GE(opt.Matches.size(), 4u);
  const TParameterVector q = {0.1, -0.2, 0.3, 1, 2, 3};
  TResiduals r;
  TdResid_da d;
  opt.ComputeResidualsAndDerivatives(q, r, d);
  for (int k = 0; k < 6; ++k) {
    TParameterVector lo = q, hi = q;
    // Central difference per parameter: for k = 0 the residuals are taken at 0.099 and 0.101 and
    // their difference divided by 0.002, then compared with column k of the analytic derivatives.
    lo[k] -= 1e-3;
    hi[k] += 1e-3;
    TResiduals rl, rh;
    opt.ComputeResiduals(lo, rl);
    opt.ComputeResiduals(hi, rh);
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(d[i][k], (rh[i] - rl[i]) / 2e-3, 2e-2) << k << " " << i;
  }
  std::vector<std::unique_ptr<TpuVector>> arrows;
  // One stale arrow is put in beforehand; the size check then proves that old entries do not add
  // to the result.
  arrows.push_back(std::make_unique<TpuVector>(TVector3f{}, TVector3f{}));
  // The direct ICPPass call wrote its pose to the local m, so it is handed over here for
  // MatchesToVectors to place the arrow starts.
  icp.Matrix = m;
  icp.MatchesToVectors(arrows);
  ASSERT_EQ(arrows.size(), opt.Matches.size());
  const TVector3f from = PointTransform4x4f(opt.Matches[0]->Vertex->Position(), m);
  EXPECT_EQ(arrows[0]->FromPoint.X, from.X);
  EXPECT_EQ(arrows[0]->ToPoint.X, opt.Matches[0]->HitPoint.X);
}

}  // namespace
