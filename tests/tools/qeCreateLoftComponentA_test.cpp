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

std::vector<TVector3f> CreateLoftComponentAPositions(const TSysModel& m) {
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
  const std::vector<TVector3f> A = CreateLoftComponentAPositions(m), B = CreateLoftComponentAPositions(n);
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
  // The regularised rims leave the surface about a degree off its own
  // direction, which puts the inner rows (0.6 off the rims across this
  // tube) and the middle row between them up to 0.051 inside. Three samples per patch make 12 surface rows, whose
  // middle rows get the cyclic 5 x 5 smoothing: on a rim of 96 points that
  // pulls them in by about 0.05, as decimating a quarter of the band does.
  struct Case {
    bool RefineDecimate, Optimize, Unb;
    int32_t T;
    double Tolerance;
  };
  for (const Case& c : {Case{false, false, false, 2, 0.06}, Case{false, false, false, 3, 0.1},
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
        loftfix::ExpectClosedManifold(m);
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

namespace {

// The two rims of M (links built, loops traced, normals current), oriented,
// the larger first.
struct OrientedRims {
  std::vector<TSysVertexPtr*> Nodes1, Nodes2;
  explicit OrientedRims(TSysModel& M) {
    M.BuildVertexFacetLinks(true);
    M.FindBoundaries();
    M.RecalcNormals(nullptr, true, true);
    TSysEdgeVertexPtrList* B1 = M.Boundaries.First;
    TSysEdgeVertexPtrList* B2 = B1->NextLoop;
    if (B1->Count < B2->Count) std::swap(B1, B2);
    Nodes1 = qeloft::OrientedLoopNodes(*B1);
    Nodes2 = qeloft::OrientedLoopNodes(*B2);
  }
};

TEST(qeCreateLoftComponentA, OffsetRowsTakeTheirDistancesFromTheRims) {
  // Across a band cut out of a sphere (rims at about 20 degrees north and
  // south) the line along one rim's direction meets the other rim's tangent
  // plane at the equator, about 1.8 away: the factors below put the inner
  // offset under OffSetMin and over OffSetMax.
  struct Case {
    const char* Name;
    bool Equidistant;
    float Factor, Inner, Outer;
  };
  const Case Cases[] = {
      {"equidistant", true, 0.3f, 0.4f, 0.4f},
      {"below OffSetMin", false, 1e-3f, 0.05f, 0.05f},
      {"above OffSetMax", false, 100.0f, 1.0f, 0.05f},
  };
  for (const Case& c : Cases) {
    TSysModel m;
    loftfix::MakeGappedSphere(m, 48, 18, 0.3);
    const OrientedRims Rims(m);
    TqeCreateLoftComponentA Loft;
    Loft.EquiDistantBoundary = c.Equidistant;
    Loft.OffSetEquidistant = 0.4f;
    Loft.OffSetFactorBoundary = c.Factor;
    qeloft::TSplineControlNet Net(1, static_cast<int32_t>(Rims.Nodes1.size()));
    qeloft::BuildSplineControlNet(Loft, Rims.Nodes1, Rims.Nodes2, Net);
    const TqeGridClass& G = Net.Control.Grid;
    ASSERT_EQ(Net.P, 5);
    for (int32_t l = 0; l < G.ColCount(); ++l) {
      SCOPED_TRACE(testing::Message() << c.Name << " column " << l);
      const TVector3f Q1 = G.GetPoint(1, l), Q2 = G.ValidPointAtOrBefore(5, l);
      const TVector3f Across = VectorSub3f(Q2, Q1);
      EXPECT_NEAR(VectorDistance3f(G.GetPoint(2, l), Q1), c.Inner, 1e-5);
      EXPECT_NEAR(VectorDistance3f(G.GetPoint(0, l), Q1), c.Outer, 1e-5);
      // Inner rows reach into the gap, outer rows back over the mesh.
      EXPECT_GT(VectorDot3f(VectorSub3f(G.GetPoint(2, l), Q1), Across), 0);
      EXPECT_LT(VectorDot3f(VectorSub3f(G.GetPoint(0, l), Q1), Across), 0);
      if (G.GetTag(5, l) != 0) continue;
      EXPECT_NEAR(VectorDistance3f(G.GetPoint(4, l), Q2), c.Inner, 1e-5);
      EXPECT_NEAR(VectorDistance3f(G.GetPoint(6, l), Q2), c.Outer, 1e-5);
      EXPECT_LT(VectorDot3f(VectorSub3f(G.GetPoint(4, l), Q2), Across), 0);
      EXPECT_GT(VectorDot3f(VectorSub3f(G.GetPoint(6, l), Q2), Across), 0);
    }
  }
}

TEST(qeCreateLoftComponentA, ABoundaryTwoPointSharedByThreeColumns) {
  // 36 points against 12: every point of the smaller rim serves three
  // columns of the larger.
  TSysModel m;
  MakeGappedCylinder(m, 36, 12);
  const OrientedRims Rims(m);
  TqeCreateLoftComponentA Loft;
  Loft.OModel = &m;
  Loft.ContractBoundary1 = Loft.ContractBoundary2 = false;
  Loft.PerformMinLoftEdgeLength = false;
  qeloft::TSplineControlNet Net(1, 36);
  qeloft::BuildSplineControlNet(Loft, Rims.Nodes1, Rims.Nodes2, Net);
  const std::vector<int32_t>& A = Net.Assigned;
  // A run of exactly three equal columns that does not wrap.
  int32_t First = -1;
  for (int32_t c = 1; c + 3 < 36 && First < 0; ++c)
    if (A[c] != A[c - 1] && A[c + 1] == A[c] && A[c + 2] == A[c] && A[c + 3] != A[c]) First = c;
  ASSERT_GE(First, 0);
  TSysVertex* Shared = Rims.Nodes2[static_cast<size_t>(A[static_cast<size_t>(First)])]->Vertex;
  const TVector3f Before = Shared->Position();
  EXPECT_EQ(Net.Bottom2[static_cast<size_t>(First)], Shared);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(VectorDistance3f(Net.Control.Grid.ValidPointAtOrBefore(Net.P, First + k), Before), 0.0f) << k;
    if (k > 0) {
      EXPECT_EQ(Net.Bottom2[static_cast<size_t>(First + k)], nullptr) << k;
    }
  }
  // The vertex ends at the last row's point of the last of its columns
  // (surface column h lies on control column h + 1); the default 8 rows are
  // not smoothed.
  qeloft::TOwnedGrid Surface(8, 36);
  qeloft::EvaluateSplineSurface(Net.Control.Grid, stCatmullRom, 1, 2, 1, Surface.Grid);
  const TVector3f Expected = Surface.Grid.GetPoint(7, First + 1);
  ASSERT_EQ(Loft.Execute(), 0) << Loft.MessageText;
  EXPECT_LT(VectorDistance3f(Shared->Position(), Expected), 1e-5f);
  EXPECT_GT(VectorDistance3f(Shared->Position(), Before), 1e-3f);
}

}  // namespace

namespace {

// Across a tube's band both rims' lines run in the other rim's tangent
// plane: the hit is taken halfway across (2 of the gap of 4), so the inner
// offsets are 0.3 x 2 in every column, not of any size from a ratio of two
// small numbers.
TEST(qeCreateLoftComponentA, LinesAlongTheOtherTangentPlaneMeetItHalfway) {
  TSysModel m;
  MakeGappedCylinder(m, 144, 96);
  const OrientedRims Rims(m);
  TqeCreateLoftComponentA Loft;
  qeloft::TSplineControlNet Net(1, 144);
  qeloft::BuildSplineControlNet(Loft, Rims.Nodes1, Rims.Nodes2, Net);
  const TqeGridClass& G = Net.Control.Grid;
  for (int32_t l = 0; l < 144; ++l) {
    EXPECT_NEAR(VectorDistance3f(G.GetPoint(2, l), G.GetPoint(1, l)), 0.6f, 1e-3) << l;
    if (G.GetTag(5, l) == 0) {
      EXPECT_NEAR(VectorDistance3f(G.GetPoint(4, l), G.GetPoint(5, l)), 0.6f, 1e-3) << l;
    }
  }
}

}  // namespace

namespace {

TEST(qeCreateLoftComponentA, OneBoundaryLoopAddsNothing) {
  loftfix::ExpectOneLoopAddsNothing<TqeCreateLoftComponentA>();
}

// The reference search goes over the caller's model and serves one run: a
// second run without a new SetReferenceEar builds what a run without
// optimising builds, never reading a search that is gone.
TEST(qeCreateLoftComponentA, ARunWithoutANewReferenceEarSkipsTheOptimisation) {
  TSysModel Reference;
  MakeGappedCylinder(Reference, 48, 48, 0.0f);
  // A thinner capsule, so that the band lies outside it and is pulled in.
  for (TSysVertex* V : Reference.Vertices) Reference.MoveVertex(V, {0.9f * V->X, 0.9f * V->Y, V->Z});
  const auto Build = [](TqeCreateLoftComponentA& Loft) {
    TSysModel m;
    MakeGappedCylinder(m, 48, 48);
    Loft.OModel = &m;
    EXPECT_EQ(Loft.Execute(), 0) << Loft.MessageText;
    return CreateLoftComponentAPositions(m);
  };
  TqeCreateLoftComponentA Plain;
  Plain.SplinePointT = 3;
  const std::vector<TVector3f> Unoptimised = Build(Plain);
  TqeCreateLoftComponentA Loft;
  Loft.SplinePointT = 3;
  Loft.OptimizeLoft = true;
  ASSERT_EQ(Loft.SetReferenceEar(&Reference), 0);
  const std::vector<TVector3f> First = Build(Loft), Second = Build(Loft);
  ASSERT_EQ(First.size(), Unoptimised.size());
  ASSERT_EQ(Second.size(), Unoptimised.size());
  float Moved = 0, Differs = 0;
  for (size_t i = 0; i < First.size(); ++i) {
    Moved = std::max(Moved, VectorDistance3f(First[i], Unoptimised[i]));
    Differs = std::max(Differs, VectorDistance3f(Second[i], Unoptimised[i]));
  }
  EXPECT_GT(Moved, 0.1f);
  EXPECT_EQ(Differs, 0.0f);
}

}  // namespace
