// The intersection cut's step vent without a window, on the canal of the
// step-vent tests with a tilted electronics placement: the Define click,
// the handle picking order, the four drags and their limits, the type
// change, the re-seat after the placement moved and the collision lines.

#include "hearing/shell/StepVentPlacementUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/placement/ComponentFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The box step vent: 2 x 3 x 2, its origin in the middle of the face that
// lies on the placement plane, its body along +Y (into the shell once placed).
constexpr float kPlacementPlaneHeight = 2.5f;

TMatrix4x4f PlacementTestTransform(const TVector3f& up, const TVector3f& origin) {
  const TVector3f y = VectorNormalize3f(up);
  const TVector3f x = VectorNormalize3f(VectorCross3f(y, {0, 0, 1}));
  const TVector3f z = VectorCross3f(x, y);
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    m[r][0] = x[r];
    m[r][1] = y[r];
    m[r][2] = z[r];
    m[r][3] = origin[r];
  }
  return m;
}

struct TPlacementScene {
  THearingInstrumentMaterialsFile Materials;
  TSysModel Impression;
  TSysModel InputCopy;
  TOStepVentFeature Feature;
  TStepVentPlacement Placement{Feature};
  TStepVent* Box = nullptr;
  TStepVent* Other = nullptr;
  std::string File;

  TPlacementScene() {
    stepventfix::MakeCanal(Impression);
    InputCopy.Assign(Impression);
    File = (std::filesystem::path(testing::TempDir()) / "step-vent-placement-box.stl").string();
    component_test::WriteBox(File, {-1, 0, -1}, {1, 3, 1});
    Box = stepventfix::AddCadVent(Materials, "SV-BOX", File);
    Box->PlaneHeight = kPlacementPlaneHeight;
    Box->FilletRadius = 0.2f;
    Box->MinTilt = -30;
    Box->MaxTilt = 15;
    Box->MinYScale = 0.5f;
    Box->MaxYScale = 2.0f;
    Other = stepventfix::AddCadVent(Materials, "SV-NARROW", File);
    Other->MinTilt = -5;
    Other->MaxTilt = 5;
    Other->MinYScale = 0.8f;
    Other->MaxYScale = 1.2f;
    Feature.MaterialsFile = &Materials;
    Feature.SetInputModel(&Impression);
    // Up leans 0.2 towards +x; the plane lies about 0.45 above the tip.
    Placement.PlacementTransform = PlacementTestTransform({0.2f, 1, 0}, {0, 8, 0});
    Placement.TakeItem(*Box, &Impression, &InputCopy);
  }
  TStepVentPickResult Click(const TVector3f& origin, const TVector3f& direction, bool define) {
    return Placement.Pick(origin, direction, define, &Impression, &InputCopy);
  }
  bool Drag(const TVector3f& origin, const TVector3f& direction) {
    return Placement.Drag(origin, direction, &Impression, &InputCopy);
  }
  void Define() { ASSERT_EQ(Click({1.5f, 30, 0.5f}, {0, -1, 0}, true), svpDefined); }
};

void PlacementExpectNear(const TVector3f& a, const TVector3f& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.X, b.X, tolerance) << what;
  EXPECT_NEAR(a.Y, b.Y, tolerance) << what;
  EXPECT_NEAR(a.Z, b.Z, tolerance) << what;
}

TVector3f PlacementAdd(const TVector3f& a, const TVector3f& b, float s) { return VectorAdd3f(a, VectorScale3f(b, s)); }

// A ray that passes Offset beside P, across Side.
void PlacementRayBeside(const TVector3f& p, const TVector3f& side, float offset, TVector3f& origin,
                        TVector3f& direction) {
  const TVector3f across = VectorNormalize3f(VectorCross3f(side, {0.3f, 0.4f, 0.5f}));
  origin = PlacementAdd(PlacementAdd(p, across, offset), side, 20);
  direction = VectorScale3f(side, -1);
}

}  // namespace

TEST(StepVentPlacement, DefineSeatsTheVentOnThePlaneAboveTheHitAndAMissOrNoTypeLeavesItUnplaced) {
  TPlacementScene s;
  const TVector3f up = VectorNormalize3f({0.2f, 1, 0});
  const TVector3f planeOrigin = PlacementAdd({0, 8, 0}, up, kPlacementPlaneHeight);
  PlacementExpectNear(s.Placement.Up(), up, 1e-6f, "up");
  PlacementExpectNear(s.Placement.PlaneOrigin(), planeOrigin, 1e-5f, "plane origin");

  s.Placement.Tilt = 7;
  EXPECT_EQ(s.Click({30, 30, 0}, {0, -1, 0}, true), svpHandled) << "a miss is taken, Define stays down";
  EXPECT_FALSE(s.Placement.IsPlaced());
  EXPECT_EQ(s.Placement.Tilt, 7.0f);
  EXPECT_EQ(s.Click({30, 30, 0}, {0, -1, 0}, false), svpNotHandled) << "not placed: no handles to take";

  s.Define();
  EXPECT_TRUE(s.Placement.IsPlaced());
  EXPECT_EQ(s.Placement.Tilt, 0.0f);
  // The hit (1.5, 10, 0.5) moved along up onto the plane.
  const TVector3f hit{1.5f, 10, 0.5f};
  const float along = VectorDot3f(VectorSub3f(planeOrigin, hit), up);
  const TVector3f position = PlacementAdd(hit, up, along);
  PlacementExpectNear(s.Placement.Position, position, 1e-5f, "position");
  EXPECT_NEAR(VectorDot3f(VectorSub3f(s.Placement.Position, planeOrigin), up), 0, 1e-5f);
  PlacementExpectNear(s.Placement.Direction, VectorNormalize3f(VectorSub3f(position, planeOrigin)), 1e-5f, "direction");
  PlacementExpectNear(s.Placement.TopPoint, PlacementAdd(position, up, 10), 1e-5f, "top point");
  PlacementExpectNear(s.Placement.DownVector, VectorScale3f(up, -1), 1e-6f, "down vector");
  // The feature got the placement and built the vent's model; the handles:
  // S on the tip along up, the rotation arm 4.1 and the depth handle for
  // scale 1 of 0.5 .. 2 at 3.1 - 2/3, the direction arm 2 from it.
  EXPECT_EQ(s.Feature.Position.X, s.Placement.Position.X);
  ASSERT_NE(s.Feature.GetPlacedModel(), nullptr);
  EXPECT_EQ(s.Feature.GetPlacedModel()->Facets.Count, 12);
  const TVector3f& h2 = s.Placement.Handles[2];
  EXPECT_NEAR(h2.Y, 10, 1e-4f) << "handle 2 on the tip";
  EXPECT_NEAR(VectorLength3f(VectorCross3f(VectorSub3f(h2, position), up)), 0, 1e-4f);
  PlacementExpectNear(s.Placement.Handles[3], PlacementAdd(h2, up, 4.1f), 1e-5f, "handle 3");
  PlacementExpectNear(s.Placement.Handles[4], PlacementAdd(h2, up, 3.1f - 2.0f / 3.0f), 1e-5f, "handle 4");
  PlacementExpectNear(s.Placement.Handles[1], PlacementAdd(s.Placement.Handles[4], s.Placement.Direction, 2), 1e-5f,
                      "handle 1");
  // The box reaches 3 below the plane, through the tip: collision lines.
  EXPECT_GT(s.Placement.CollisionCount(), 0);

  TPlacementScene none;
  none.Placement.ID.clear();
  EXPECT_EQ(none.Click({1.5f, 30, 0.5f}, {0, -1, 0}, true), svpNotHandled) << "no type: nothing taken";
}

TEST(StepVentPlacement, HandlesArePickedWithinFourRadiiInTheOrderOneToFour) {
  TPlacementScene s;
  s.Define();
  const TVector3f side = VectorNormalize3f(VectorCross3f(s.Placement.Up(), s.Placement.Direction));
  for (uint8_t k = 1; k <= 4; ++k) {
    TVector3f o{}, d{};
    PlacementRayBeside(s.Placement.Handles[k], side, 0.39f, o, d);
    EXPECT_EQ(s.Click(o, d, false), svpHandlePicked) << int(k);
    EXPECT_EQ(s.Placement.ActiveHandle, k);
    PlacementRayBeside(s.Placement.Handles[k], side, 0.45f, o, d);
    EXPECT_EQ(s.Click(o, d, false), svpNotHandled) << int(k);
    EXPECT_EQ(s.Placement.ActiveHandle, 0);
  }
  // Along the axis the ray passes 2, 3 and 4: 2 comes first; along the
  // direction arm through 4 and 1: 1 comes first.
  const TVector3f up = s.Placement.Up();
  EXPECT_EQ(s.Click(PlacementAdd(s.Placement.Handles[2], up, 20), VectorScale3f(up, -1), false), svpHandlePicked);
  EXPECT_EQ(s.Placement.ActiveHandle, 2);
  const TVector3f dir = s.Placement.Direction;
  EXPECT_EQ(s.Click(PlacementAdd(s.Placement.Handles[4], dir, 20), VectorScale3f(dir, -1), false), svpHandlePicked);
  EXPECT_EQ(s.Placement.ActiveHandle, 1);
  s.Placement.MouseUp();
  EXPECT_EQ(s.Placement.ActiveHandle, 0);
}

TEST(StepVentPlacement, TheFourDragsKeepTheVentOnThePlaneWithinTheItemsLimits) {
  TPlacementScene s;
  s.Define();
  const TVector3f up = s.Placement.Up();
  const TVector3f planeOrigin = s.Placement.PlaneOrigin();
  auto onPlane = [&] { return VectorDot3f(VectorSub3f(s.Placement.Position, planeOrigin), up); };

  // Tilt: a ray through a point far out along the direction tilts to the
  // upper limit, one far against it to the lower; both land in the feature.
  s.Placement.ActiveHandle = 3;
  const TVector3f dir = s.Placement.Direction;
  const TVector3f side = VectorNormalize3f(VectorCross3f(up, dir));
  const TVector3f far = PlacementAdd(PlacementAdd(s.Placement.Handles[2], up, 2), dir, 20);
  ASSERT_TRUE(s.Drag(PlacementAdd(far, side, 10), VectorScale3f(side, -1)));
  EXPECT_FLOAT_EQ(s.Placement.Tilt, 15);
  EXPECT_FLOAT_EQ(s.Feature.Tilt, 15);
  EXPECT_NEAR(onPlane(), 0, 1e-4f);
  const TVector3f modest = PlacementAdd(PlacementAdd(s.Placement.Handles[2], up, 4), dir, -1);
  ASSERT_TRUE(s.Drag(PlacementAdd(modest, side, 10), VectorScale3f(side, -1)));
  EXPECT_NEAR(s.Placement.Tilt, -std::atan(0.25f) * 180 / 3.14159265f, 0.5f) << "a tilt within the limits";
  const TVector3f against = PlacementAdd(PlacementAdd(s.Placement.Handles[2], up, 1), dir, -20);
  ASSERT_TRUE(s.Drag(PlacementAdd(against, side, 10), VectorScale3f(side, -1)));
  EXPECT_FLOAT_EQ(s.Placement.Tilt, -30);
  // The tilted axis turns away from the direction for a negative tilt, and
  // handle 3 follows it.
  EXPECT_LT(VectorDot3f(s.Placement.TiltedAxis(), dir), 0);
  EXPECT_NEAR(VectorDistance3f(s.Placement.Handles[3], s.Placement.Handles[2]), 4.1f, 1e-4f);

  // Depth: the ray across the axis at t from handle 2 gives
  // 0.5 + (3.1 - t) x 1.5 / 2; beyond the ends it stays at the limits.
  s.Placement.ActiveHandle = 4;
  const TVector3f axis = s.Placement.TiltedAxis();
  for (const auto& [t, want] : {std::pair{2.1f, 1.25f}, std::pair{-5.0f, 2.0f}, std::pair{9.0f, 0.5f}}) {
    const TVector3f p = PlacementAdd(s.Placement.Handles[2], axis, t);
    ASSERT_TRUE(s.Drag(PlacementAdd(p, side, 10), VectorScale3f(side, -1)));
    EXPECT_NEAR(s.Placement.DepthScale, want, 1e-4f) << t;
    EXPECT_NEAR(s.Feature.YScale, want, 1e-4f) << t;
  }

  // Direction: the ray meets the plane through handle 4 at a point across;
  // the direction turns there and stays in the plane.
  s.Placement.ActiveHandle = 1;
  const TVector3f target = PlacementAdd(s.Placement.Handles[4], side, 3);
  ASSERT_TRUE(s.Drag(PlacementAdd(target, up, 10), VectorScale3f(up, -1)));
  PlacementExpectNear(s.Placement.Direction, side, 1e-4f, "turned direction");
  EXPECT_NEAR(onPlane(), 0, 1e-4f);

  // Surface: a hit on the tip moves the vent along the tilted axis onto the
  // plane; a ray that misses changes nothing.
  s.Placement.ActiveHandle = 2;
  ASSERT_TRUE(s.Drag({-1, 30, -1.5f}, {0, -1, 0}));
  TVector3f expected{};
  const TVector3f t = s.Placement.TiltedAxis();
  const float k = VectorDot3f(VectorSub3f(planeOrigin, {-1, 10, -1.5f}), up) / VectorDot3f(t, up);
  expected = PlacementAdd({-1, 10, -1.5f}, t, k);
  PlacementExpectNear(s.Placement.Position, expected, 1e-4f, "moved position");
  PlacementExpectNear(s.Placement.TopPoint, PlacementAdd(expected, up, 10), 1e-4f, "moved top point");
  const TVector3f before = s.Placement.Position;
  EXPECT_FALSE(s.Drag({30, 30, 0}, {0, -1, 0}));
  EXPECT_EQ(s.Placement.Position.X, before.X);
  s.Placement.ActiveHandle = 0;
  EXPECT_FALSE(s.Drag({0, 30, 0}, {0, -1, 0})) << "no active handle";
}

TEST(StepVentPlacement, ATypeChangeClampsOnlyAPlacedVent) {
  TPlacementScene s;
  s.Placement.Tilt = 12;
  s.Placement.DepthScale = 1.8f;
  s.Placement.TakeItem(*s.Other, &s.Impression, &s.InputCopy);
  EXPECT_EQ(s.Placement.ID, "SV-NARROW");
  EXPECT_EQ(s.Feature.GetStepVentID(), "SV-NARROW");
  EXPECT_EQ(s.Placement.MaxTilt, 5.0f);
  EXPECT_EQ(s.Placement.Tilt, 12.0f) << "not placed: kept";
  EXPECT_EQ(s.Placement.DepthScale, 1.8f);

  s.Placement.TakeItem(*s.Box, &s.Impression, &s.InputCopy);
  s.Define();
  s.Placement.Tilt = 12;
  s.Placement.DepthScale = 1.8f;
  s.Placement.TakeItem(*s.Other, &s.Impression, &s.InputCopy);
  EXPECT_EQ(s.Placement.Tilt, 5.0f);
  EXPECT_EQ(s.Placement.DepthScale, 1.2f);
  EXPECT_EQ(s.Feature.Tilt, 5.0f) << "and the vent updated";
  EXPECT_NE(s.Feature.GetPlacedModel(), nullptr);

  s.Placement.Clear();
  EXPECT_FALSE(s.Placement.IsPlaced());
  EXPECT_FALSE(s.Feature.IsPlaced());
  EXPECT_EQ(s.Feature.GetPlacedModel(), nullptr) << "the feature's models dropped";
  EXPECT_EQ(s.Feature.GetStepVentID(), "SV-NARROW");
}

TEST(StepVentPlacement, ARecomputeAfterThePlacementMovedKeepsTheVentOnItsOldDownLine) {
  TPlacementScene s;
  s.Define();
  const TVector3f top = s.Placement.TopPoint;
  const TVector3f down = s.Placement.DownVector;
  const TVector3f oldDirection = s.Placement.Direction;
  s.Placement.ActiveHandle = 3;
  const TVector3f newUp = VectorNormalize3f({0, 1, 0.3f});
  s.Placement.PlacementTransform = PlacementTestTransform(newUp, {0.5f, 7.5f, 0});
  s.Placement.Recompute(&s.Impression, &s.InputCopy);
  const TVector3f planeOrigin = PlacementAdd({0.5f, 7.5f, 0}, newUp, kPlacementPlaneHeight);
  EXPECT_NEAR(VectorDot3f(VectorSub3f(s.Placement.Position, planeOrigin), newUp), 0, 1e-4f) << "on the new plane";
  EXPECT_NEAR(VectorLength3f(VectorCross3f(VectorSub3f(s.Placement.Position, top), down)), 0, 1e-3f)
      << "on the old down line";
  const TVector3f projected = VectorNormalize3f(PlacementAdd(oldDirection, newUp, -VectorDot3f(oldDirection, newUp)));
  PlacementExpectNear(s.Placement.Direction, projected, 1e-5f, "direction in the new plane");
  PlacementExpectNear(s.Placement.DownVector, VectorScale3f(newUp, -1), 1e-6f, "new down vector");
  EXPECT_EQ(s.Placement.ActiveHandle, 0);
  PlacementExpectNear(s.Feature.Position, s.Placement.Position, 0, "the feature follows");

  // Unplaced, nothing moves.
  TPlacementScene idle;
  idle.Placement.Position = {1, 2, 3};
  idle.Placement.Recompute(&idle.Impression, &idle.InputCopy);
  EXPECT_EQ(idle.Placement.Position.Y, 2.0f);
}

TEST(StepVentPlacement, EqualScaleLimitsKeepTheDepthHandleAtItsTopAndTheScaleAtTheLimit) {
  TPlacementScene s;
  s.Box->MinYScale = s.Box->MaxYScale = 1.3f;
  s.Placement.TakeItem(*s.Box, &s.Impression, &s.InputCopy);
  s.Define();
  s.Placement.TakeItem(*s.Box, &s.Impression, &s.InputCopy);
  EXPECT_EQ(s.Placement.DepthScale, 1.3f);
  const TVector3f axis = s.Placement.TiltedAxis();
  PlacementExpectNear(s.Placement.Handles[4], PlacementAdd(s.Placement.Handles[2], axis, 3.1f), 1e-5f, "handle 4");
  s.Placement.ActiveHandle = 4;
  const TVector3f side = VectorNormalize3f(VectorCross3f(axis, s.Placement.Direction));
  const TVector3f p = PlacementAdd(s.Placement.Handles[2], axis, 1);
  ASSERT_TRUE(s.Drag(PlacementAdd(p, side, 10), VectorScale3f(side, -1)));
  EXPECT_EQ(s.Placement.DepthScale, 1.3f);
  EXPECT_TRUE(std::isfinite(s.Placement.Handles[4].X));
}
