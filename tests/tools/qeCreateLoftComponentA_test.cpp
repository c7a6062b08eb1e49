// The spline loft between two rims.
#include "tools/qeCreateLoftComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/LoftChecks.h"
#include "tools/LoftFixtures.h"
#include "tools/qeCreateLoftComponentB.h"
#include "tools/qeLoftGridUnit.h"

namespace {

using loftfix::kRadius;
using loftfix::MakeGappedCylinder;

std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* V : m.Vertices) p.push_back(V->Position());
  return p;
}

TEST(qeCreateLoftComponentA, DefaultsGiveEightSurfaceRowsWithoutSmoothingOrOptimisation) {
  TSysModel m, Reference;
  MakeGappedCylinder(m, 32, 32);
  MakeGappedCylinder(Reference, 32, 32, 0.0f);
  TqeCreateLoftComponentA Loft;
  Loft.OModel = &m;
  Loft.ContractBoundary1 = Loft.ContractBoundary2 = false;
  Loft.PerformMinLoftEdgeLength = false;
  const int32_t Before = m.Vertices.Count;
  ASSERT_EQ(Loft.Execute(), 0) << Loft.MessageText;
  // Rows 1 .. 6 of the 8 surface rows are new vertices.
  EXPECT_EQ(m.Vertices.Count - Before, 6 * 32);
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
  // The reference-ear range 5 .. 2 is empty: optimising moves nothing.
  TSysModel n;
  MakeGappedCylinder(n, 32, 32);
  TqeCreateLoftComponentA Optimising;
  Optimising.OModel = &n;
  Optimising.ContractBoundary1 = Optimising.ContractBoundary2 = false;
  Optimising.PerformMinLoftEdgeLength = false;
  Optimising.OptimizeLoft = true;
  ASSERT_EQ(Optimising.SetReferenceEar(&Reference), 0);
  ASSERT_EQ(Optimising.Execute(), 0) << Optimising.MessageText;
  const std::vector<TVector3f> A = Positions(m), B = Positions(n);
  ASSERT_EQ(A.size(), B.size());
  for (size_t i = 0; i < A.size(); ++i) EXPECT_LT(VectorDistance3f(A[i], B[i]), 1e-6f) << i;
}

TEST(qeCreateLoftComponentA, RefusedSettingsAnswerTheirText) {
  struct Case {
    TqeSplineType Type;
    int32_t Extra;
    const char* Raised;
  };
  const Case Cases[] = {
      {stCatmullRom, 2, "Only one extra layer of control points is supported at present"},
      {stBezier, 1, "Bezier not implemented!"},
  };
  for (const Case& c : Cases) {
    TSysModel m;
    MakeGappedCylinder(m, 16, 16);
    TqeCreateLoftComponentA Loft;
    Loft.OModel = &m;
    Loft.SplineType = c.Type;
    Loft.ExtraControlPoints = c.Extra;
    EXPECT_EQ(Loft.Execute(), -1);
    EXPECT_EQ(Loft.MessageText, std::string("Failed to rebuild loft: Unknown error. (") + c.Raised + ")");
  }
}

TEST(qeCreateLoftComponentA, MatchingRepeatsOnlyWhatTheLargerRimSpares) {
  TSysModel m;
  MakeGappedCylinder(m, 30, 27);
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  TSysEdgeVertexPtrList* B1 = m.Boundaries.First;
  TSysEdgeVertexPtrList* B2 = B1->NextLoop;
  if (B1->Count < B2->Count) std::swap(B1, B2);
  const std::vector<TSysVertexPtr*> Nodes1 = qeloft::OrientedLoopNodes(*B1);
  const std::vector<TSysVertexPtr*> Nodes2 = qeloft::OrientedLoopNodes(*B2);
  const std::vector<int32_t> Assigned = qeloft::MatchColumnsByTrials(Nodes1, Nodes2);
  int Repeats = 0;
  for (size_t i = 1; i < Assigned.size(); ++i) {
    if (Assigned[i] == Assigned[i - 1]) {
      ++Repeats;
    } else {
      EXPECT_EQ(Assigned[i], (Assigned[i - 1] + 26) % 27) << i;
    }
  }
  EXPECT_LE(Repeats, 3);
  EXPECT_EQ(std::set<int32_t>(Assigned.begin(), Assigned.end()).size(), 27u);
}

TEST(qeCreateLoftComponentA, CapsuleBandsStayClosedAndOnTheSurface) {
  // Three samples per patch make 12 surface rows, whose middle rows get the
  // cyclic 5 x 5 smoothing: on a rim of 96 points that pulls them in by
  // about 0.05, as decimating a quarter of the band does.
  struct Case {
    bool RefineDecimate, Optimize, Unb;
    int32_t T;
    double Tolerance;
  };
  for (const Case& c : {Case{false, false, false, 2, 0.05}, Case{false, false, false, 3, 0.1},
                        Case{true, false, false, 2, 0.1}, Case{false, true, true, 3, 0.1}}) {
    TSysModel m, Reference;
    MakeGappedCylinder(m, 96, 72);
    MakeGappedCylinder(Reference, 96, 96, 0.0f);
    TqeCreateLoftComponentA Loft;
    Loft.OModel = &m;
    Loft.RefineDecimate = c.RefineDecimate;
    Loft.OptimizeLoft = c.Optimize;
    Loft.SplinePointT = c.T;
    if (c.Unb) Loft.SplineType = stUNB;
    if (c.Optimize) {
      ASSERT_EQ(Loft.SetReferenceEar(&Reference), 0);
    }
    // Twice: the second run has no reference search and skips optimising.
    for (int run = 0; run < (c.Optimize ? 2 : 1); ++run) {
      if (run == 1) {
        m.Clear();
        MakeGappedCylinder(m, 96, 72);
      }
      ASSERT_EQ(Loft.Execute(), 0) << Loft.MessageText;
      {
        SCOPED_TRACE(testing::Message() << c.RefineDecimate << c.Optimize << c.Unb << c.T << run);
        loftfix::ExpectClosedManifold(m, false);
      }
      double Worst = 0;
      for (TSysVertex* V : m.Vertices)
        if (std::fabs(V->Z) < 2.0f)
          Worst = std::max(Worst, std::fabs(std::hypot(double(V->X), double(V->Y)) - kRadius));
      EXPECT_LT(Worst, c.Tolerance) << c.RefineDecimate << c.Optimize << c.Unb << c.T;
    }
  }
}

TEST(qeCreateLoftComponentA, EmptyReferencesSetTheirStates) {
  TSysModel Empty;
  TqeCreateLoftComponentA Loft;
  Loft.OptimizeLoft = Loft.OptimizeLoftFacePlate = true;
  EXPECT_EQ(Loft.SetFacePlate(&Empty), 0);
  EXPECT_EQ(Loft.LoftOptimizationResult, stEmptyFaceplate);
  EXPECT_EQ(Loft.SetReferenceEar(nullptr), 0);
  EXPECT_EQ(Loft.LoftOptimizationResult, stEmptyFaceplate_RefEar);
  EXPECT_FALSE(Loft.OptimizeLoft);
  EXPECT_FALSE(Loft.OptimizeLoftFacePlate);
}

}  // namespace

namespace {

TEST(qeLoftComponent, DefaultsOfBothLofts) {
  const TqeCreateLoftComponentA A;
  const TqeCreateLoftComponentB B;
  EXPECT_EQ(A.SplineType, stCatmullRom);
  EXPECT_EQ(A.ExtraControlPoints, 1);
  EXPECT_EQ(A.SplinePointT, 2);
  EXPECT_EQ(A.OptimizationSearchDistance, 10);
  EXPECT_EQ(B.SplineType, stHermite);
  EXPECT_EQ(B.ExtraControlPoints, 0);
  EXPECT_EQ(B.SplinePointT, 10);
  EXPECT_EQ(B.SmoothIterations, 2);
  EXPECT_FLOAT_EQ(B.SmoothLevel, 0.625f);
  for (const TqeLoftComponent* L :
       {static_cast<const TqeLoftComponent*>(&A), static_cast<const TqeLoftComponent*>(&B)}) {
    EXPECT_EQ(L->SplinePointS, 1);
    EXPECT_FLOAT_EQ(L->DecimatePercentage, 25.0f);
    EXPECT_FLOAT_EQ(L->OffSetMin, 0.05f);
    EXPECT_FLOAT_EQ(L->OffSetFactorBoundary, 0.3f);
    EXPECT_FLOAT_EQ(L->SliverThreshold, 0.2f);
    EXPECT_FLOAT_EQ(L->MinLoftEdgeLength, 0.3f);
    EXPECT_TRUE(L->ContractBoundary1 && L->ContractBoundary2 && L->PerformMinLoftEdgeLength);
    EXPECT_FALSE(L->OptimizeLoft || L->OptimizeLoftFacePlate || L->UserDefinedClosing || L->RefineDecimate);
    EXPECT_EQ(L->LoftOptimizationResult, stOK);
    EXPECT_TRUE(L->CanExecute());
  }
}

}  // namespace
