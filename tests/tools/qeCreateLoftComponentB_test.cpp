// The Hermite loft between two rims.
#include "tools/qeCreateLoftComponentB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/LoftChecks.h"
#include "tools/LoftFixtures.h"
#include "tools/qeLoftGridUnit.h"

namespace {

using loftfix::kRadius;
using loftfix::MakeGappedCylinder;

// A loft on the gapped cylinder with the rims taken as they are.
struct LoftRun {
  // Loft keeps a raw pointer to Model, so Model is declared first and destroyed last.
  TSysModel Model;
  TqeCreateLoftComponentB Loft;
  int32_t VerticesBefore = 0, FacetsBefore = 0;
  LoftRun(int N1, int N2) {
    MakeGappedCylinder(Model, N1, N2);
    VerticesBefore = Model.Vertices.Count;
    FacetsBefore = Model.Facets.Count;
    Loft.OModel = &Model;
    Loft.ContractBoundary1 = false;
    Loft.ContractBoundary2 = false;
    Loft.PerformMinLoftEdgeLength = false;
  }
  // Relies on the run appending its vertices behind the old ones: everything from position
  // VerticesBefore on counts as new. A run that deleted or reordered old vertices would make this
  // pick the wrong ones.
  std::vector<TSysVertex*> NewVertices() {
    std::vector<TSysVertex*> v;
    int k = 0;
    for (TSysVertex* V : Model.Vertices)
      if (k++ >= VerticesBefore) v.push_back(V);
    return v;
  }
};

// Cubic Hermite curve from A0 at t = 0 to A1 at t = 1, with U0 and U1 as end tangents used at
// their full length. At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125, so two equal tangents
// cancel and the point is the plain midpoint of A0 and A1.
TVector3f HermitePoint(const TVector3f& A0, const TVector3f& A1, const TVector3f& U0, const TVector3f& U1, double t) {
  const double h00 = 2 * t * t * t - 3 * t * t + 1, h01 = -2 * t * t * t + 3 * t * t;
  const double h10 = t * t * t - 2 * t * t + t, h11 = t * t * t - t * t;
  const auto c = [&](float a, float b, float u, float w) {
    return static_cast<float>(h00 * a + h01 * b + h10 * u + h11 * w);
  };
  return {c(A0.X, A1.X, U0.X, U1.X), c(A0.Y, A1.Y, U0.Y, U1.Y), c(A0.Z, A1.Z, U0.Z, U1.Z)};
}

TEST(qeCreateLoftComponentB, OneBoundaryLoopAddsNothing) {
  loftfix::ExpectOneLoopAddsNothing<TqeCreateLoftComponentB>();
}

TEST(qeCreateLoftComponentB, AUserDefinedClosingIsHandedItsLoopsForEveryRun) {
  LoftRun Run(24, 24);
  Run.Loft.UserDefinedClosing = true;
  ASSERT_EQ(Run.Loft.Execute(), 0) << Run.Loft.MessageText;
  // The run cleared the boundary list and with it the loops it closed.
  EXPECT_EQ(Run.Loft.Boundary1, nullptr);
  EXPECT_EQ(Run.Loft.Boundary2, nullptr);
  // Another model without loops handed over: its own rims are found, never
  // the freed loops of the last run.
  TSysModel Other;
  MakeGappedCylinder(Other, 24, 24);
  const int32_t Facets = Other.Facets.Count;
  Run.Loft.OModel = &Other;
  ASSERT_EQ(Run.Loft.Execute(), 0) << Run.Loft.MessageText;
  EXPECT_GT(Other.Facets.Count, Facets);
  EXPECT_EQ(Other.Boundaries.Count, 0);
}

// Checks the band without knowing which upper point each column was matched to: every lower and
// upper pair gives a candidate curve, and each new vertex must lie on the nearest one.
TEST(qeCreateLoftComponentB, CoaxialRimsGiveHermiteCrossSections) {
  LoftRun Run(24, 24);
  ASSERT_EQ(Run.Loft.Execute(), 0) << Run.Loft.MessageText;
  std::vector<TVector3f> Lower, Upper;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * std::numbers::pi * i / 24;
    const float x = static_cast<float>(kRadius * std::cos(a)), y = static_cast<float>(kRadius * std::sin(a));
    Lower.push_back({x, y, -2.0f});
    Upper.push_back({x, y, 2.0f});
  }
  // Both rims leave the surface straight along z; the tangent length is
  // half the chord over the cosine of half its angle to the chord.
  const int T = 10;
  std::vector<double> Ts{0};
  // Rows crowd towards the rims: j = 1 gives 0.078, j = 5 gives 0.5 and j = 9 gives 0.922. The
  // formula would give about 0.024 for j = 0, so the list starts with a fixed 0, the lower rim.
  for (int j = 1; j < T; ++j) Ts.push_back((std::sin(1.2566371 * (2.0 * j / T - 1)) + 1) / 2);
  const std::vector<TSysVertex*> Band = Run.NewVertices();
  ASSERT_EQ(Band.size(), 24u * (T - 2));
  std::set<std::pair<int, int>> Pairs;
  for (TSysVertex* V : Band) {
    double Best = 1e9;
    std::pair<int, int> Pair;
    for (int a = 0; a < 24; ++a)
      for (int b = 0; b < 24; ++b) {
        const TVector3f C = VectorSub3f(Upper[static_cast<size_t>(b)], Lower[static_cast<size_t>(a)]);
        const double L = VectorLength3f(C) / 2, Angle = std::acos(C.Z / VectorLength3f(C));
        // For a column straight up, C is (0, 0, 4), so L is 2, Angle is 0 and m is 2. A slanted
        // pair has a longer chord and a larger angle, both of which lengthen the tangent, up to
        // the cap of 20.
        const float m = static_cast<float>(std::min(L / std::cos(Angle / 2), 20.0));
        for (int j = 0; j < T; ++j) {
          const TVector3f P = HermitePoint(Lower[static_cast<size_t>(a)], Upper[static_cast<size_t>(b)], {0, 0, m},
                                           {0, 0, m}, Ts[static_cast<size_t>(j)]);
          const double d = VectorDistance3f(P, V->Position());
          // The strict comparison keeps the first of several equally near curves, so Pair tells
          // which columns belong together only where the curves lie apart.
          if (d < Best) {
            Best = d;
            Pair = {a, b};
          }
        }
      }
    EXPECT_LT(Best, 1e-4);
    // Halfway up, crossing curves of neighbouring columns meet.
    if (std::fabs(V->Z) > 1e-3f) Pairs.insert(Pair);
  }
  // One curve per column, each to its own upper point: no gaps.
  EXPECT_EQ(Pairs.size(), 24u);
  // A set of pairs alone would accept two curves ending in the same upper point; that would leave
  // fewer than 24 entries here.
  std::set<int> UpperUsed;
  for (const auto& p : Pairs) UpperUsed.insert(p.second);
  EXPECT_EQ(UpperUsed.size(), 24u);
  meshopsfix::ExpectAdmeshClosed(Run.Model);
  meshopsfix::ExpectOpen3dManifold(Run.Model);
}

TEST(qeCreateLoftComponentB, LargerRimRepeatsAtMostFiveInARow) {
  TSysModel m;
  MakeGappedCylinder(m, 30, 20);
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  ASSERT_EQ(m.Boundaries.Count, 2);
  TSysEdgeVertexPtrList* B1 = m.Boundaries.First;
  TSysEdgeVertexPtrList* B2 = B1->NextLoop;
  if (B1->Count < B2->Count) std::swap(B1, B2);
  const std::vector<TSysVertexPtr*> Nodes1 = qeloft::OrientedLoopNodes(*B1);
  const std::vector<int32_t> Assigned = qeloft::MatchColumns(Nodes1, qeloft::OrientedLoopNodes(*B2));
  int Repeats = 0, Run = 0, LongestRun = 0;
  for (size_t i = 0; i < Assigned.size(); ++i) {
    // The loop is closed, so column 0 is compared with column 29: (0 + 30 - 1) % 30. When the
    // match advances, 7 is followed by 6 and 0 by 19.
    const int32_t Previous = Assigned[(i + Assigned.size() - 1) % Assigned.size()];
    if (Assigned[i] == Previous) {
      ++Repeats;
      // Run counts repeats, not columns: a value of 5 means six neighbouring columns share one
      // point of the smaller rim.
      LongestRun = std::max(LongestRun, ++Run);
    } else {
      Run = 0;
      // Advancing means one step against boundary 1's direction.
      EXPECT_EQ(Assigned[i], (Previous + 19) % 20) << i;
    }
  }
  // Going once round the smaller rim takes 20 advances, which leaves 10 of the 30 columns to
  // repeat their neighbour's point.
  EXPECT_LE(Repeats, 10);
  EXPECT_LE(LongestRun, 5);
  std::set<int32_t> Used(Assigned.begin(), Assigned.end());
  EXPECT_EQ(Used.size(), 20u);

  LoftRun Loft(30, 20);
  ASSERT_EQ(Loft.Loft.Execute(), 0) << Loft.Loft.MessageText;
  meshopsfix::ExpectAdmeshClosed(Loft.Model);
  meshopsfix::ExpectOpen3dManifold(Loft.Model);
}

TEST(qeCreateLoftComponentB, GapCellsAreInterpolated) {
  qeloft::TOwnedGrid G(1, 6);
  G.Grid.SetPoint(0, 0, {0, 0, 0});
  // Tag 1 marks a gap, while SetPoint gives a known point. Columns 1 and 2 lie between x = 0 and x
  // = 3, so filling puts them a third and two thirds of the way, at 1 and 2.
  G.Grid.MarkCell(0, 1, 1);
  G.Grid.MarkCell(0, 2, 1);
  G.Grid.SetPoint(0, 3, {3, 0, 0});
  G.Grid.SetPoint(0, 4, {4, 0, 0});
  G.Grid.MarkCell(0, 5, 1);
  qeloft::FillRowGaps(G.Grid, 0);
  EXPECT_FLOAT_EQ(G.Grid.GetPoint(0, 1).X, 1.0f);
  EXPECT_FLOAT_EQ(G.Grid.GetPoint(0, 2).X, 2.0f);
  // Across the wrap: halfway from column 4 back to column 0.
  EXPECT_FLOAT_EQ(G.Grid.GetPoint(0, 5).X, 2.0f);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(G.Grid.GetTag(0, c), 0);
}

TEST(qeCreateLoftComponentB, WeightFactorScalesTheStartTangentUpToTheCap) {
  struct Case {
    float ChordZ, Weight, Length;
  };
  // Tangent along the chord: the length is the half chord times the weight.
  for (const Case& c : {Case{4, 1, 2}, Case{4, 2, 4}, Case{30, 1, 15}, Case{30, 2, 20}}) {
    qeloft::THermitePatch P{};
    P.A1 = {0, 0, c.ChordZ};
    P.U0 = {0, 0, 1};
    P.U1 = {0, 0, 1};
    qeloft::ScaleCrossTangents(P, c.Weight, 1.0f);
    EXPECT_FLOAT_EQ(P.U0.Z, c.Length) << c.ChordZ << " " << c.Weight;
    // The end tangent has weight 1 in every case: for a chord of 30 it is 15 both times, while the
    // start tangent grows from 15 to 30 and is cut to 20.
    EXPECT_FLOAT_EQ(P.U1.Z, std::min(c.ChordZ / 2, 20.0f));
  }
}

TEST(qeCreateLoftComponentB, RefusedBasisAndExtraLayersAnswerTheirText) {
  struct Case {
    TqeSplineType Type;
    int32_t Extra;
    const char* Raised;
  };
  const Case Cases[] = {
      {stCatmullRom, 0, "CatMull-Rom surface not implemented for qeCreateLoftComponentB (only Hermite)"},
      {stBezier, 0, "Bezier surface not implemented for qeCreateLoftComponentB (only Hermite)"},
      {stHermite, 2, "No extra layers of control points are supported at present"},
  };
  for (const Case& c : Cases) {
    LoftRun Run(16, 16);
    Run.Loft.SplineType = c.Type;
    Run.Loft.ExtraControlPoints = c.Extra;
    EXPECT_EQ(Run.Loft.Execute(), -1);
    // Raised is the inner text only; Execute returns -1 and wraps it into its own message instead
    // of letting the error out.
    EXPECT_EQ(Run.Loft.MessageText, std::string("Failed to rebuild loft: Unknown error. (") + c.Raised + ")");
  }
}

TEST(qeCreateLoftComponentB, PreviewKeepsOnlyTheNewBandUnflagged) {
  LoftRun Run(16, 16);
  Run.Loft.Preview = true;
  ASSERT_EQ(Run.Loft.Execute(), 0) << Run.Loft.MessageText;
  // Two triangles for each of 16 columns in each of 9 strips, 288 in all. The cylinder's own
  // facets are no longer in the model, so they don't count.
  EXPECT_EQ(Run.Model.Facets.Count, 2 * 16 * 9);
  for (TSysFacet* F : Run.Model.Facets) {
    EXPECT_EQ(F->Flags, 0u);
    for (TSysVertex* V : F->Vertex) EXPECT_LE(std::fabs(V->Z), 2.0f + 1e-5f);
  }
}

TEST(qeCreateLoftComponentB, DefaultsAndPostProcessingLeaveAClosedManifold) {
  struct Case {
    bool RefineDecimate, Smooth, Optimize;
  };
  for (const Case& c :
       {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
    TSysModel m;
    MakeGappedCylinder(m, 64, 48);
    TSysModel Reference;
    MakeGappedCylinder(Reference, 64, 64, 0.0f);
    const int32_t Before = m.Vertices.Count;
    TqeCreateLoftComponentB Loft;
    Loft.OModel = &m;
    Loft.RefineDecimate = c.RefineDecimate;
    Loft.Smooth = c.Smooth;
    Loft.OptimizeLoft = c.Optimize;
    if (c.Optimize) {
      ASSERT_EQ(Loft.SetReferenceEar(&Reference), 0);
    }
    ASSERT_EQ(Loft.Execute(), 0) << Loft.MessageText;
    EXPECT_GT(m.Vertices.Count, Before);
    loftfix::ExpectClosedManifold(m);
    // The band stays on the cylinder it bridges; decimating it to a quarter
    // and refining it, or smoothing it, shrinks it a little.
    const double Tolerance = c.RefineDecimate || c.Smooth ? 0.1 : 0.05;
    for (TSysVertex* V : m.Vertices) {
      if (std::fabs(V->Z) < 2.0f && std::hypot(V->X, V->Y) > 1.0f) {
        EXPECT_NEAR(std::hypot(V->X, V->Y), kRadius, Tolerance) << c.RefineDecimate << c.Smooth << c.Optimize;
      }
    }
  }
}

TEST(qeCreateLoftComponentB, ReferenceAndFacePlateStates) {
  TSysModel Empty, Ear;
  MakeGappedCylinder(Ear, 12, 12);
  struct Case {
    const char* Name;
    TqeLoftOptimizationResult Before;
    bool Ear, Plate;  // which setter gets the empty model
    TqeLoftOptimizationResult After;
  };
  // An empty ear and an empty plate combine into one shared result in either order, while a result
  // from an earlier face-plate check is simply replaced.
  const Case Cases[] = {
      {"empty ear", stOK, true, false, stEmptyRefEar},
      {"empty ear after empty plate", stEmptyFaceplate, true, false, stEmptyFaceplate_RefEar},
      {"empty plate", stOK, false, true, stEmptyFaceplate},
      {"empty plate after empty ear", stEmptyRefEar, false, true, stEmptyFaceplate_RefEar},
      {"empty ear after a face-plate check", stBoundaryPointsAboveFaceplate, true, false, stEmptyRefEar},
  };
  for (const Case& c : Cases) {
    TqeCreateLoftComponentB Loft;
    Loft.OptimizeLoft = Loft.OptimizeLoftFacePlate = true;
    Loft.LoftOptimizationResult = c.Before;
    // The ear cases pass a model without geometry, the plate cases a null pointer. Both are
    // accepted with 0; the problem shows only in LoftOptimizationResult and the switch.
    EXPECT_EQ(c.Ear ? Loft.SetReferenceEar(&Empty) : Loft.SetFacePlate(nullptr), 0);
    EXPECT_EQ(Loft.LoftOptimizationResult, c.After) << c.Name;
    // Each setter turns off its own option and leaves the other on.
    EXPECT_EQ(Loft.OptimizeLoft, !c.Ear) << c.Name;
    EXPECT_EQ(Loft.OptimizeLoftFacePlate, !c.Plate) << c.Name;
  }
  TqeCreateLoftComponentB Loft;
  Loft.OptimizeLoft = true;
  EXPECT_EQ(Loft.SetReferenceEar(&Ear), 0);
  EXPECT_EQ(Loft.SetFacePlate(&Ear), 0);
  EXPECT_TRUE(Loft.OptimizeLoft);
  EXPECT_EQ(Loft.LoftOptimizationResult, stOK);
}

}  // namespace

namespace {

// The reference search is freed after every run; a second optimising run
// without a new SetReferenceEar works on one built again from the copy.
TEST(qeCreateLoftComponentB, SecondOptimisingRunRebuildsTheReferenceSearch) {
  TSysModel Reference;
  MakeGappedCylinder(Reference, 32, 32, 0.0f);
  TqeCreateLoftComponentB Loft;
  Loft.OptimizeLoft = true;
  ASSERT_EQ(Loft.SetReferenceEar(&Reference), 0);
  for (int run = 0; run < 2; ++run) {
    TSysModel m;
    MakeGappedCylinder(m, 32, 32);
    // m is destroyed at the end of each pass, so OModel has to be set again before Execute.
    Loft.OModel = &m;
    ASSERT_EQ(Loft.Execute(), 0) << run << " " << Loft.MessageText;
    // If the run switched the option off, the second pass would succeed without using the
    // reference at all.
    EXPECT_TRUE(Loft.OptimizeLoft);
    meshopsfix::ExpectAdmeshClosed(m);
  }
}

}  // namespace
