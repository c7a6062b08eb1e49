// The spline-cut operation on a sphere of 20 mm across: balls around a cap,
// the rules for closing the loop (two balls, a first ball facing the
// viewer), the cut leaving one open loop with the kept and removed areas
// adding up to the sphere's, "Swap Direction" removing the other side,
// missed clicks, clearing, and the skin's unapplied curve.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editing/OSplineCutOperationUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "support/RunCommand.h"

namespace {

// The ray from far outside straight at the sphere's point in direction U.
void RayAt(const TVector3f& u, TVector3f& origin, TVector3f& direction) {
  const TVector3f n = VectorNormalize3f(u);
  origin = VectorScale3f(n, 30.0f);
  direction = VectorScale3f(n, -1.0f);
}

// Rays at Count points around the cap above z = 7 (counter-clockwise seen
// from +z).
std::vector<std::pair<TVector3f, TVector3f>> CapRays(int count) {
  std::vector<std::pair<TVector3f, TVector3f>> rays;
  const float r = std::sqrt(100.0f - 49.0f);
  for (int i = 0; i < count; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count) + 0.1f;
    TVector3f o, d;
    RayAt({r * std::cos(a), r * std::sin(a), 7.0f}, o, d);
    rays.emplace_back(o, d);
  }
  return rays;
}

struct TCutScene {
  TSysModel Input, Output;
  TOSplineCutOperation Op;
  TCutScene() {
    holefix::MakeRoundSphere(Input, 4, 10.0f);
    Output.Assign(Input);
    Op.BindSelectionModels(&Input, &Output);
    Op.ApplySelections(&Output);
  }
  void PlaceBalls(int count) {
    for (const auto& [o, d] : CapRays(count)) ASSERT_TRUE(Op.AddBall(o, d));
  }
  // What the hidden form's rebuild does.
  void Cut() {
    ASSERT_EQ(Op.ApplySelections(&Output), 0);
    TOSplineCutOperation::DeleteMarkedFacets(Output);
  }
};

int OpenLoops(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  return m.Boundaries.Count;
}

int32_t MisorientedFacets(TSysModel& m) {
  int32_t found = 0, removed = 0;
  FixFacetOrientation(&m, /*CountOnly=*/true, /*ContinueAfterFirst=*/true, found, removed);
  return found;
}

}  // namespace

TEST(SplineCut, FiveBallsAroundACapCutOneSideAndSwapTheOther) {
  TCutScene s;
  const float sphere = s.Input.Facets.GetArea();
  s.PlaceBalls(5);
  ASSERT_EQ(s.Op.BallCount(), 5);
  ASSERT_TRUE(s.Op.CloseLoop(0.5f));
  ASSERT_NE(s.Op.CutSpline(), nullptr);
  EXPECT_GE(s.Op.BallCount(), 5) << "the balls become the curve's control points";
  s.Cut();
  const float first = s.Output.Facets.GetArea();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, sphere);
  EXPECT_EQ(OpenLoops(s.Output), 1);
  EXPECT_EQ(MisorientedFacets(s.Output), 0) << "the cut facets keep the winding";
  const std::string r = meshopsfix::AdmeshReport(s.Output);
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
  }

  s.Op.Swap(s.Input, s.Output);
  ASSERT_NE(s.Op.CutSpline(), nullptr);
  s.Cut();
  const float second = s.Output.Facets.GetArea();
  EXPECT_EQ(OpenLoops(s.Output), 1);
  EXPECT_NEAR(first + second, sphere, 0.01f * sphere) << "the two sides make up the sphere";
  // The cap above z = 7 is the smaller side, about 15 % of the sphere.
  EXPECT_NEAR(std::min(first, second), 0.15f * sphere, 0.03f * sphere);
}

TEST(SplineCut, ClosingTheLoopNeedsTwoBallsAndAFacingFirstBall) {
  TCutScene s;
  const auto rays = CapRays(5);
  // A double click with one ball adds a ball instead.
  ASSERT_TRUE(s.Op.Click(rays[0].first, rays[0].second, /*doubleClick=*/false, 0));
  ASSERT_TRUE(s.Op.Click(rays[1].first, rays[1].second, /*doubleClick=*/true, 0));
  EXPECT_EQ(s.Op.BallCount(), 2);
  EXPECT_EQ(s.Op.CutSpline(), nullptr);
  s.Op.Click(rays[2].first, rays[2].second, false, 0);
  // The first ball seen from the front is hovered; from behind (its facet
  // turned away from the ray) it is not.
  EXPECT_TRUE(s.Op.UpdateHover(rays[0].first, rays[0].second));
  EXPECT_TRUE(s.Op.Hover());
  const TVector3f behind = VectorScale3f(rays[0].first, -1.0f);
  s.Op.UpdateHover(behind, rays[0].first);
  EXPECT_FALSE(s.Op.Hover());
  // A click while hovered closes the loop.
  s.Op.UpdateHover(rays[0].first, rays[0].second);
  EXPECT_TRUE(s.Op.Click(rays[0].first, rays[0].second, false, 0));
  EXPECT_NE(s.Op.CutSpline(), nullptr);
  EXPECT_FALSE(s.Op.Hover());

  // A click that misses the model leaves no ball.
  TCutScene t;
  EXPECT_FALSE(t.Op.AddBall({40, 40, 40}, {1, 0, 0}));
  EXPECT_EQ(t.Op.BallCount(), 0);
}

TEST(SplineCut, ClearAndNothingPlacedLeaveTheInputAndTheSkinsCurveCutsOnReplay) {
  TCutScene s;
  const int32_t facets = s.Input.Facets.Count;
  s.Cut();
  EXPECT_EQ(s.Output.Facets.Count, facets) << "no balls, no curve: nothing is cut";
  s.PlaceBalls(4);
  s.Op.CloseLoop(0);
  s.Op.Clear(s.Input, s.Output);
  EXPECT_EQ(s.Op.BallCount(), 0);
  EXPECT_EQ(s.Op.CutSpline(), nullptr);
  s.Cut();
  EXPECT_EQ(s.Output.Facets.Count, facets);

  // The skin's way: balls, an unapplied curve, and the next replay cuts.
  s.Op.ClearBalls();
  s.PlaceBalls(5);
  s.Op.MakeCutSpline();
  ASSERT_NE(s.Op.CutSpline(), nullptr);
  EXPECT_EQ(s.Output.Facets.Count, facets) << "not applied at once";
  s.Cut();
  EXPECT_EQ(OpenLoops(s.Output), 1);
}

// A drag moves the grabbed control point over the model and shows a copy
// of the dragged curve; the output follows only with the next replay.
TEST(SplineCut, DragChangesTheDisplayCopyAndTheBallsButNotTheOutput) {
  TCutScene s;
  s.PlaceBalls(5);
  ASSERT_TRUE(s.Op.CloseLoop(0));
  ASSERT_EQ(s.Op.ApplySelections(&s.Output), 0);
  const int32_t facets = s.Output.Facets.Count;
  TSysVertex* grabbed = s.Op.CutSpline()->Spline->FirstPoint;
  ASSERT_NE(grabbed, nullptr);
  const TVector3f before = grabbed->Position();
  TVector3f o, d;
  RayAt(before, o, d);
  ASSERT_TRUE(s.Op.BeginDrag(mbLeft, TShiftState{ssLeft}, o, d, &s.Input));
  // The mouse ray now points at the cap's centre side of the grabbed point.
  const TVector3f target = VectorAdd3f(VectorScale3f(before, 0.9f), {0, 0, 1.5f});
  const auto unproject = [&](int32_t, int32_t, TVector3f& origin, TVector3f& direction) {
    RayAt(target, origin, direction);
  };
  s.Op.Drag(TShiftState{ssLeft}, 0, 0, &s.Input, unproject);
  s.Op.EndDrag(mbLeft, TShiftState{}, 0, 0, &s.Input);
  ASSERT_NE(s.Op.DisplaySpline(), nullptr);
  ASSERT_NE(s.Op.DisplaySpline()->FirstPoint, nullptr);
  EXPECT_GT(VectorDistance3f(s.Op.DisplaySpline()->FirstPoint->Position(), before), 0.5f);
  EXPECT_EQ(s.Output.Facets.Count, facets) << "the cut follows only after Apply";
  ASSERT_GT(s.Op.BallCount(), 0);
  EXPECT_GT(VectorDistance3f(s.Op.Ball(0)->Point, o), 0.5f) << "the balls follow the dragged curve";
  s.Cut();
  EXPECT_EQ(OpenLoops(s.Output), 1);
}
