// The step-vent handles on the canal: Define by a ray, the handle points,
// picking within 0.4 of the view ray, and the turn, move, tilt and scale
// drags with their limits.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/features/StepVentHandlesUnit.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

struct THandlesScene : stepventfix::TStepVentScene {
  TStepVentHandles Handles;
  THandlesScene() {
    Feature.SetStepVentID("SV-CYL");
    Handles.TakeStepVent(*Feature.GetStepVent());
  }
  bool DefineFromAbove(float x, float z) { return Handles.Define(Feature, &Input, {x, 30, z}, {0, -1, 0}); }
};

void StepVentExpectNear(const TVector3f& a, const TVector3f& b, float tolerance) {
  EXPECT_NEAR(a.X, b.X, tolerance);
  EXPECT_NEAR(a.Y, b.Y, tolerance);
  EXPECT_NEAR(a.Z, b.Z, tolerance);
}

// A ray through P from ten units along Side.
bool HandlesDragThrough(THandlesScene& s, const TVector3f& p, const TVector3f& side) {
  const TVector3f origin = VectorAdd3f(p, VectorScale3f(side, 10));
  return s.Handles.Drag(s.Feature, &s.Input, origin, VectorScale3f(side, -1));
}

}  // namespace

TEST(StepVentHandles, DefineMissesChangeNothingAndAHitPlacesTheStepVent) {
  THandlesScene s;
  s.Feature.YScale = 1.7f;
  s.Feature.Tilt = 5;
  EXPECT_FALSE(s.DefineFromAbove(9, 0));
  EXPECT_FALSE(s.Feature.IsPlaced());
  EXPECT_EQ(s.Feature.YScale, 1.7f);
  EXPECT_EQ(s.Feature.Tilt, 5.0f);
  EXPECT_EQ(s.Feature.GetPlacedModel(), nullptr);

  ASSERT_TRUE(s.DefineFromAbove(1.5f, 0.5f));
  EXPECT_TRUE(s.Feature.IsPlaced());
  EXPECT_EQ(s.Feature.YScale, 1.0f);
  EXPECT_EQ(s.Feature.Tilt, 0.0f);
  StepVentExpectNear(s.Feature.Position, {1.5f, 10.5f, 0.5f}, 1e-4f);
  StepVentExpectNear(s.Feature.ptStepVentSel, {1.5f, 20.5f, 0.5f}, 1e-4f);
  StepVentExpectNear(s.Feature.vnStepVentSel, {0, -1, 0}, 0);
  const float r = std::sqrt(1.5f * 1.5f + 0.5f * 0.5f);
  StepVentExpectNear(s.Feature.Direction, {1.5f / r, 0, 0.5f / r}, 1e-5f);
  // S on the tip below Position; tilt handle 4.1 above it; the scale handle
  // for YScale 1 with limits 0.5 .. 2; the turn handle an arm along
  // Direction from it.
  StepVentExpectNear(s.Handles.SurfacePoint(), {1.5f, 10, 0.5f}, 1e-4f);
  StepVentExpectNear(s.Handles.Handle(3), {1.5f, 14.1f, 0.5f}, 1e-4f);
  const float h4 = 10 + 3.1f - 2 * (1 - 0.5f) / 1.5f;
  StepVentExpectNear(s.Handles.Handle(4), {1.5f, h4, 0.5f}, 1e-4f);
  StepVentExpectNear(s.Handles.Handle(1), VectorAdd3f(s.Handles.Handle(4), VectorScale3f(s.Feature.Direction, 2)),
                     1e-4f);
  ASSERT_NE(s.Feature.GetPlacedModel(), nullptr);
  // The step vent crosses the tip: the collision test found the crossing.
  EXPECT_GT(s.Handles.CollisionCount(), 0);
}

TEST(StepVentHandles, PickWithinFourHandleSizesOfTheRay) {
  THandlesScene s;
  ASSERT_TRUE(s.DefineFromAbove(1.5f, 0.5f));
  const TVector3f across{0, 0, 1};
  struct TPickCase {
    int32_t Handle;
    float Offset;
    uint8_t Expected;
  };
  for (const TPickCase& c : {TPickCase{3, 0.39f, 3}, TPickCase{3, 0.41f, 0}, TPickCase{4, 0.1f, 4},
                             TPickCase{1, 0.0f, 1}, TPickCase{2, 0.3f, 2}}) {
    SCOPED_TRACE(c.Handle);
    // A view ray along X passing Offset beside the handle.
    const TVector3f p = VectorAdd3f(s.Handles.Handle(c.Handle), VectorScale3f(across, c.Offset));
    EXPECT_EQ(s.Handles.PickHandle(VectorAdd3f(p, {-20, 0, 0}), {1, 0, 0}), c.Expected);
    EXPECT_EQ(s.Handles.ActiveHandle, c.Expected);
  }
  s.Handles.ActiveHandle = 0;
  EXPECT_FALSE(s.Handles.Drag(s.Feature, &s.Input, {0, 30, 0}, {0, -1, 0}));
}

// The tilt follows the ray's point about S, held within MinTilt .. MaxTilt.
TEST(StepVentHandles, TiltDragStaysWithinItsLimits) {
  THandlesScene s;
  ASSERT_TRUE(s.DefineFromAbove(1.5f, 0.5f));
  const TVector3f n{0, 1, 0};
  const TVector3f d = s.Feature.Direction;
  const TVector3f k = VectorNormalize3f(VectorCross3f(n, d));
  for (const auto& [degrees, expected] :
       {std::pair{10.0f, 10.0f}, std::pair{60.0f, 20.0f}, std::pair{-25.0f, -25.0f}, std::pair{-70.0f, -40.0f}}) {
    SCOPED_TRACE(degrees);
    s.Handles.ActiveHandle = 3;
    const float a = degrees * 3.14159265f / 180;
    const TVector3f u = VectorAdd3f(VectorScale3f(n, std::cos(a)), VectorScale3f(d, std::sin(a)));
    ASSERT_TRUE(HandlesDragThrough(s, VectorAdd3f(s.Handles.SurfacePoint(), VectorScale3f(u, 4)), k));
    EXPECT_NEAR(s.Feature.Tilt, expected, 0.05f);
    // The tilt handle sits on the new axis.
    const TVector3f t = s.Feature.AxisT();
    StepVentExpectNear(s.Handles.Handle(3), VectorAdd3f(s.Handles.SurfacePoint(), VectorScale3f(t, 4.1f)), 1e-3f);
  }
}

// Along the axis from S: t = 3.1 gives MinYScale, t = 1.1 MaxYScale, and
// beyond either end the limit holds.
TEST(StepVentHandles, ScaleDragMapsTheAxisToTheLimits) {
  THandlesScene s;
  ASSERT_TRUE(s.DefineFromAbove(1.5f, 0.5f));
  const TVector3f a{0, 1, 0};
  for (const auto& [t, expected] : {std::pair{3.1f, 0.5f}, std::pair{1.1f, 2.0f}, std::pair{2.1f, 1.25f},
                                    std::pair{0.2f, 2.0f}, std::pair{5.0f, 0.5f}}) {
    SCOPED_TRACE(t);
    s.Handles.ActiveHandle = 4;
    const TVector3f p = VectorAdd3f(s.Handles.SurfacePoint(), VectorScale3f(a, t));
    ASSERT_TRUE(HandlesDragThrough(s, p, {0, 0, 1}));
    EXPECT_NEAR(s.Feature.YScale, expected, 1e-4f);
  }
}

// Turning swings Direction about N through handle 4; moving follows the
// ray's hit on the shell, PlaneHeight above it; a move off the shell does
// nothing.
TEST(StepVentHandles, TurnAndMoveDrags) {
  THandlesScene s;
  ASSERT_TRUE(s.DefineFromAbove(1.5f, 0.5f));
  s.Handles.ActiveHandle = 1;
  const TVector3f h4 = s.Handles.Handle(4);
  ASSERT_TRUE(s.Handles.Drag(s.Feature, &s.Input, VectorAdd3f(h4, {0, 10, 3}), {0, -1, 0}));
  StepVentExpectNear(s.Feature.Direction, {0, 0, 1}, 1e-5f);
  StepVentExpectNear(s.Handles.Handle(1), VectorAdd3f(s.Handles.Handle(4), {0, 0, 2}), 1e-4f);

  s.Handles.ActiveHandle = 2;
  ASSERT_TRUE(s.Handles.Drag(s.Feature, &s.Input, {-1, 30, 1}, {0, -1, 0}));
  StepVentExpectNear(s.Feature.Position, {-1, 10.5f, 1}, 1e-4f);
  StepVentExpectNear(s.Feature.ptStepVentSel, {-1, 20.5f, 1}, 1e-4f);
  EXPECT_FALSE(s.Handles.Drag(s.Feature, &s.Input, {9, 30, 9}, {0, -1, 0}));
  StepVentExpectNear(s.Feature.Position, {-1, 10.5f, 1}, 1e-4f);

  // Reseating finds the shell again under a Position that drifted.
  s.Feature.Position = {-1, 11.5f, 1};
  s.Handles.Reseat(s.Feature, &s.Input);
  StepVentExpectNear(s.Feature.Position, {-1, 10.5f, 1}, 1e-3f);
}
