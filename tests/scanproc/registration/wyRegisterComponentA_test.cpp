// The compass-search registration: a moved copy found again on facet
// centroids, the gap of Offset, the ratio cost of point models, the
// improvement rule and the step's shrinking seen through the progress
// window, the histogram of the final distances, and the failures.

#include "scanproc/registration/wyRegisterComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RegistrationFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/RegistrationProgressUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tests/scanproc/DieCastFixtures.h"

namespace {

// A square of Size x Size at height Z, N x N quads, normals up; with Points
// only its vertices.
void MakePlane(TSysModel& m, double size, int n, double z, bool points = false) {
  std::vector<TSysVertex*> v;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      v.push_back(m.AddVertex({static_cast<float>(size * (double(i) / n - 0.5)),
                               static_cast<float>(size * (double(j) / n - 0.5)), static_cast<float>(z)}));
  if (points) return;
  auto at = [&](int i, int j) { return v[size_t(i * (n + 1) + j)]; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, true, true);
}

// What a run shows in the progress window.
struct TRecordingProgress : TRegistrationProgress {
  std::vector<int32_t> Gauges;
  std::vector<std::string> Iterations, Steps, MeanDistances;
  std::vector<uint32_t> SegmentColours;
  double YMin = -1, YMax = -1;
  int32_t Shown = 0;
  void SetGauge(int32_t Position) override { Gauges.push_back(Position); }
  void SetLabel(TRegistrationLabel Label, const std::string& Text) override {
    if (Label == TRegistrationLabel::rlIterations) Iterations.push_back(Text);
    if (Label == TRegistrationLabel::rlStepSize) Steps.push_back(Text);
    if (Label == TRegistrationLabel::rlMeanDistance) MeanDistances.push_back(Text);
  }
  void SetStepSizeVisible(bool) override {}
  void SetChartVisible(bool) override {}
  void ClearChart() override { SegmentColours.clear(); }
  void SetChartXRange(double) override {}
  void SetChartYRange(double Min, double Max) override {
    YMin = Min;
    YMax = Max;
  }
  void AddChartSegment(double, double, double, double, uint32_t Colour) override { SegmentColours.push_back(Colour); }
  void ShowWindow() override { ++Shown; }
  void Repaint() override {}
};

struct TRun {
  TSysModel Reference, Input, Output;
  TwyRegisterComponentA Reg;
  TRun() {
    Reg.IModel = &Input;
    Reg.OModel = &Output;
    Reg.InitialStep = 1;
    Reg.StopStep = 0.001f;
    Reg.MaxIterations = 300;
  }
  int32_t Execute() {
    EXPECT_EQ(Reg.BuildReferenceSearch(Reference), 0) << Reg.MessageText;
    return Reg.Execute();
  }
};

TEST(WyRegister, FacetCentroidsFindAMovedCopyAgain) {
  TRun r;
  regtest::MakeBumpySphere(r.Reference, 20, 30);
  r.Input.Assign(r.Reference);
  const auto place = dietest::Positions(r.Reference);
  dietest::Move(r.Input, regtest::RigidTransform({1, 2, -1}, 3, {0.4f, -0.3f, 0.5f}));
  ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
  EXPECT_TRUE(r.Reg.FacetMode);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(r.Output), place), 0.02);
  EXPECT_LT(r.Reg.MeanCost, 0.01);
  // The input stays where it was; the output moved by Matrix.
  EXPECT_GT(dietest::RmsBetween(dietest::Positions(r.Input), place), 0.5);
}

TEST(WyRegister, FacetsSettleAtTheOffsetGap) {
  // A plate 0.8 above the reference plate, to be fitted 0.5 above it.
  TRun r;
  MakePlane(r.Reference, 40, 8, 0);
  MakePlane(r.Input, 20, 4, 0.8);
  r.Reg.Offset = 0.5f;
  ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
  for (TSysVertex* v : r.Output.Vertices) EXPECT_NEAR(v->Position().Z, 0.5, 0.002);
  EXPECT_LT(r.Reg.MeanCost, 0.002);
}

TEST(WyRegister, PointModelsCostTheRatioToTheTypicalDistance) {
  // A point copy of the reference offset 0.5 along its normals, fitted with
  // Offset 0.5: every point starts exactly at the gap, so the typical
  // distance is 0 and the normaliser 1. The ratio cost is least where every
  // point's distance from the gap equals the normaliser: one step up.
  TRun r;
  MakePlane(r.Reference, 40, 8, 0);
  MakePlane(r.Input, 20, 10, 0.5, /*points=*/true);
  r.Reg.Offset = 0.5f;
  r.Reg.StopStep = 0.01f;
  ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
  EXPECT_FALSE(r.Reg.FacetMode);
  EXPECT_NEAR(r.Reg.MeanCost, 1, 0.01);
  for (TSysVertex* v : r.Output.Vertices) EXPECT_NEAR(v->Position().Z, 1.5, 1e-5);

  // Points behind the reference count as at a tenth of the typical distance
  // (h 0.5, so the normaliser is 10) and then at a tenth of the normaliser:
  // each costs 10, and no step out through the surface does better.
  TRun behind;
  MakePlane(behind.Reference, 40, 8, 0);
  MakePlane(behind.Input, 20, 10, -0.5, true);
  behind.Reg.MaxIterations = 10;
  ASSERT_EQ(behind.Execute(), 0) << behind.Reg.MessageText;
  EXPECT_NEAR(behind.Reg.MeanCost, 10, 1e-4);
  for (TSysVertex* v : behind.Output.Vertices) EXPECT_EQ(v->Position().Z, -0.5f);
}

// A followed search moves the output to the search's Matrix every
// UpdatePeriod iterations and calls OnUpdate; its costs are measured from
// where the model started, so it still finds the pose (a point model's cost
// read from the moved points would chase its own display). Not followed, no
// call and the output moved once.
TEST(WyRegister, ContinuousUpdateShowsTheSearchAsItGoes) {
  struct TCase {
    const char* Name;
    bool Points;
    bool Continuous;
    int32_t Period;
  } const cases[] = {
      {"facets, every iteration", false, true, 1}, {"facets, every third", false, true, 3},
      {"facets, period 0 as 1", false, true, 0},   {"points, every iteration", true, true, 1},
      {"facets, not followed", false, false, 1},
  };
  int32_t everyIteration = 0, everyThird = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRun r;
    if (c.Points) {
      MakePlane(r.Reference, 40, 8, 0);
      MakePlane(r.Input, 20, 10, 0.5, /*points=*/true);
      r.Reg.Offset = 0.5f;
      r.Reg.StopStep = 0.01f;
    } else {
      regtest::MakeBumpySphere(r.Reference, 20, 30);
      r.Input.Assign(r.Reference);
      dietest::Move(r.Input, regtest::RigidTransform({1, 2, -1}, 3, {0.4f, -0.3f, 0.5f}));
    }
    r.Reg.ContinuousUpdate = c.Continuous;
    r.Reg.UpdatePeriod = c.Period;
    const std::vector<TVector3f> start = dietest::Positions(r.Input);
    auto movedBy = [&](const TMatrix4x4f& m) {
      std::vector<TVector3f> out;
      for (const TVector3f& p : start) out.push_back(PointTransform4x4f(p, m));
      return out;
    };
    int32_t calls = 0;
    double worstShown = 0;
    r.Reg.OnUpdate = [&] {
      ++calls;
      worstShown = std::max(worstShown, dietest::RmsBetween(dietest::Positions(r.Output), movedBy(r.Reg.Matrix)));
    };
    ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
    EXPECT_LT(worstShown, 1e-4);
    EXPECT_LT(dietest::RmsBetween(dietest::Positions(r.Output), movedBy(r.Reg.Matrix)), 1e-4);
    if (c.Points) {
      EXPECT_NEAR(r.Reg.MeanCost, 1, 0.01);
      for (TSysVertex* v : r.Output.Vertices) EXPECT_NEAR(v->Position().Z, 1.5, 1e-4);
    } else {
      EXPECT_LT(dietest::RmsBetween(dietest::Positions(r.Output), dietest::Positions(r.Reference)), 0.02);
    }
    if (!c.Continuous) {
      EXPECT_EQ(calls, 0);
      continue;
    }
    // The point model needs one step only; the sphere's pose many.
    EXPECT_GE(calls, c.Points ? 1 : 2);
    if (!c.Points && c.Period == 1) everyIteration = calls;
    if (c.Period == 3) everyThird = calls;
  }
  EXPECT_LT(everyThird, everyIteration);
}

TEST(WyRegister, AMoveMustImproveByMoreThanOnePartIn100000) {
  // One facet centred on its own origin, 1 above the reference: only a step
  // down lowers the cost, by the step. The first trial (a sideways step,
  // cost 1) always beats the start of 1e12.
  struct TCase {
    float Step;
    float Cost, Z;
  } cases[] = {{2e-5f, 1 - 2e-5f, -2e-5f}, {0.5e-5f, 1, 0}};
  for (const TCase& c : cases) {
    TRun r;
    MakePlane(r.Reference, 40, 4, -1);
    r.Input.AddFacet(r.Input.AddVertex({-1, -1, 0}), r.Input.AddVertex({2, -1, 0}), r.Input.AddVertex({-1, 2, 0}));
    r.Input.RecalcNormals(nullptr, true, true);
    r.Reg.InitialStep = c.Step;
    r.Reg.MaxIterations = 1;
    ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
    EXPECT_NEAR(r.Reg.MeanCost, c.Cost, 1e-7) << c.Step;
    EXPECT_NEAR(r.Reg.Matrix[2].W, c.Z, 1e-9) << c.Step;
  }
  // Nothing that weighs anything: no move ever counts, and the maximum keeps
  // its start of 100.
  TRun r;
  MakePlane(r.Reference, 40, 4, -1);
  r.Input.AddFacet(r.Input.AddVertex({0, 0, 0}), r.Input.AddVertex({1, 0, 0}), r.Input.AddVertex({2, 0, 0}));
  r.Reg.MaxIterations = 3;
  ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
  EXPECT_EQ(r.Reg.MaxDistance, 100);
  EXPECT_EQ(r.Reg.MeanCost, 1e12f);
}

TEST(WyRegister, ProgressWindowFollowsTheIterationsAndTheStep) {
  // The point plate of the ratio test: the first iteration finds the best
  // place, every later one shrinks the step.
  struct TCase {
    float StopStep;
    int32_t MaxIterations;
    std::vector<std::string> Steps;
  } cases[] = {
      {0, 5, {"1.0000", "1.0000", "0.6000", "0.3600", "0.2160"}},
      {0.5f, 10, {"1.0000", "1.0000", "0.6000", "0.3600"}},
  };
  for (const TCase& c : cases) {
    TRecordingProgress window;
    TRun r;
    MakePlane(r.Reference, 40, 8, 0);
    MakePlane(r.Input, 20, 10, 0.5, true);
    r.Reg.Offset = 0.5f;
    r.Reg.StopStep = c.StopStep;
    r.Reg.MaxIterations = c.MaxIterations;
    r.Reg.ProgressWindow = &window;
    ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
    EXPECT_EQ(window.Steps, c.Steps) << c.StopStep;
    const size_t n = c.Steps.size();
    ASSERT_EQ(window.Iterations.size(), n + 1);
    EXPECT_EQ(window.Iterations.front(), "0");
    EXPECT_EQ(window.Iterations.back(), std::to_string(n));
    EXPECT_EQ(window.MeanDistances.back(), "1.000");
    EXPECT_EQ(window.Shown, 1);
    // Two lines, from the second iteration on; the chart's floor is 0.001.
    EXPECT_EQ(window.SegmentColours.size(), 2 * (n - 1));
    EXPECT_EQ(window.SegmentColours.front(), 0x0000FFu);
    EXPECT_EQ(window.SegmentColours.back(), 0x008000u);
    EXPECT_EQ(window.YMin, 0.001);
    EXPECT_EQ(window.YMax, 1.0);
    // A point model has no facets to report.
    EXPECT_TRUE(window.Histogram.Observations(0).empty());
  }
  TRecordingProgress window;
  TRun r;
  MakePlane(r.Reference, 40, 8, 0);
  MakePlane(r.Input, 20, 10, 0.5, true);
  r.Reg.MaxIterations = 5;
  r.Reg.ProgressWindow = &window;
  ASSERT_EQ(r.Execute(), 0);
  EXPECT_EQ(window.Gauges, (std::vector<int32_t>{0, 20, 40, 61, 81, 101}));
}

TEST(WyRegister, HistogramOfFacetDistancesAndTheMarkedShare) {
  // A plate 0.5 above the reference, at its gap wherever it slides: every
  // facet reports 0.5, weighted by its area.
  TRecordingProgress window;
  TRun r;
  MakePlane(r.Reference, 40, 8, 0);
  MakePlane(r.Input, 10, 2, 0.5);
  int32_t k = 0;
  for (TSysFacet* f : r.Input.Facets)
    if (k++ % 2 == 0) f->Flags |= 1;
  r.Reg.Offset = 0.5f;
  r.Reg.MaxIterations = 5;
  r.Reg.ProgressWindow = &window;
  ASSERT_EQ(r.Execute(), 0) << r.Reg.MessageText;
  const auto& all = window.Histogram.Observations(0);
  const auto& marked = window.Histogram.Observations(1);
  ASSERT_EQ(all.size(), 8u);
  ASSERT_EQ(marked.size(), 4u);
  for (const TwyObs& o : all) {
    EXPECT_NEAR(o.Value, 0.5, 1e-6);
    EXPECT_NEAR(o.Weight, 12.5, 1e-4);
  }
  EXPECT_TRUE(window.Histogram.NeedsRecompute(1));
  EXPECT_FALSE(TwyRegisterComponentA::AddObservation(window.Histogram, 10, 1, 1));
  // The marks stay on the output's facets; the unmarked ones got none.
  k = 0;
  for (TSysFacet* f : r.Output.Facets) EXPECT_EQ(f->Flags & 1, k++ % 2 == 0 ? 1u : 0u);
}

TEST(WyRegister, Failures) {
  TSysModel plate, points;
  MakePlane(plate, 10, 2, 0);
  MakePlane(points, 10, 2, 0, true);
  TwyRegisterComponentA reg;
  reg.IModel = &plate;
  reg.OModel = &points;
  EXPECT_EQ(reg.Execute(), -1);
  EXPECT_EQ(reg.MessageText, "The reference search is not built.");
  EXPECT_EQ(reg.BuildReferenceSearch(points), -1);
  EXPECT_EQ(reg.MessageText, "The reference model has no facets.");
  ASSERT_EQ(reg.BuildReferenceSearch(plate), 0);
  reg.IModel = nullptr;
  EXPECT_EQ(reg.Execute(), -1);
  EXPECT_EQ(reg.MessageText, "IModel = nil");
  reg.IModel = &plate;
  reg.OModel = nullptr;
  EXPECT_EQ(reg.Execute(), -1);
  EXPECT_EQ(reg.MessageText, "OModel = nil");
  TSysModel empty, output;
  reg.IModel = &empty;
  reg.OModel = &output;
  EXPECT_EQ(reg.Execute(), -1);
  EXPECT_EQ(reg.MessageText, "The model to register has no vertices");
}

}  // namespace
