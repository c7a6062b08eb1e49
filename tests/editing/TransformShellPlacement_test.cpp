// The hearing-shell placement tools' geometry: handle picking against parts
// behind them, the drags of the three handles, the frame of three points on
// a flat area, the fillet lock and check, and the tube-length read-out.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "editing/OTransformShellPlacementUnit.h"
#include "editing/ShellPlacementFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using shellfix::Axis;
using shellfix::ExpectNear;
using shellfix::Origin;

TEST(ShellPlacementPicking, NearestPartWinsAndANearHandleBeatsAPartBehindIt) {
  // Two cubes along the ray down -z: the one at z = 5 is nearer the eye at
  // z = 20.
  TSysModel far, near;
  offsetfix::MakeGridCube(far, 1, 1, [](const TVector3f& p) { return VectorAdd3f(p, {0, 0, -5}); });
  offsetfix::MakeGridCube(near, 1, 1, [](const TVector3f& p) { return VectorAdd3f(p, {0, 0, 5}); });
  const TVector3f eye{0, 0, 20}, down{0, 0, -1};
  float best = 1000000;
  EXPECT_EQ(NearestModelAlongRay({nullptr, &far, &near}, eye, down, best), 2);
  EXPECT_NEAR(best, 14, 1e-4);

  // The y handle of a part at the origin with MaxY 8 stands at y = 10.
  const TShellHandles handles = ShellHandles(IdentityMatrix4x4f, {1, 8, 1});
  ExpectNear(handles.At[shY], {0, 10, 0});
  ExpectNear(handles.At[shX], {2, 0, 0});
  ExpectNear(handles.At[shZ], {0, 0, 2});
  // A ray from the side at y = 10.6 (squared distance 0.36) catches it even
  // with a part behind it; at 10.75 (0.5625) it does not.
  const TVector3f side{-20, 0, 0}, along{1, 0, 0};
  TSysModel behind;
  offsetfix::MakeGridCube(behind, 1, 1, [](const TVector3f& p) { return VectorAdd3f(p, {5, 10.6f, 0}); });
  best = 1000000;
  ASSERT_EQ(NearestModelAlongRay({&behind}, VectorAdd3f(side, {0, 10.6f, 0}), along, best), 0);
  EXPECT_EQ(PickShellHandle(handles, VectorAdd3f(side, {0, 10.6f, 0}), along, best), shY);
  best = 1000000;
  EXPECT_EQ(PickShellHandle(handles, VectorAdd3f(side, {0, 10.75f, 0}), along, best), shNone);
  // A part in front of the handle keeps the click.
  best = 3;
  EXPECT_EQ(PickShellHandle(handles, VectorAdd3f(side, {0, 10.6f, 0}), along, best), shNone);
}

TEST(ShellPlacementDrag, YHandleMovesInTheViewPlane) {
  const TMatrix4x4f start = TranslationMatrix4x4f(1, 2, 3);
  const TShellHandles handles = ShellHandles(start, {1, 1, 1});
  const TVector3f down{0, 0, -1};
  // Picked a little off the handle: the offset does not jump the part.
  const TVector3f pick = VectorAdd3f(handles.At[shY], {0.2f, 0.1f, 10});
  const TShellHandleDrag drag = StartShellHandleDrag(shY, handles, start, pick, down, false);
  ExpectNear(Origin(DragShellHandle(drag, start, pick, down)), {1, 2, 3});
  const TMatrix4x4f moved = DragShellHandle(drag, start, VectorAdd3f(pick, {2, -1, 0}), down);
  ExpectNear(Origin(moved), {3, 1, 3});
  ExpectNear(Axis(moved, 1), {0, 1, 0});
}

TEST(ShellPlacementDrag, XHandleTurnsAboutYWhenLookingAlongY) {
  const TMatrix4x4f start = IdentityMatrix4x4f;
  const TVector3f lookDown{0, -1, 0};
  EXPECT_FALSE(HandlesTurnTowardsY(start, lookDown, false));
  EXPECT_TRUE(HandlesTurnTowardsY(start, {0, 0, -1}, false));
  EXPECT_FALSE(HandlesTurnTowardsY(start, {0, 0, -1}, true));
  const TShellHandles handles = ShellHandles(start, {1, 1, 1});
  const TVector3f pick = VectorAdd3f(handles.At[shX], {0, 10, 0});
  const TShellHandleDrag drag = StartShellHandleDrag(shX, handles, start, pick, lookDown, false);
  // The mouse goes round to where z was: the part turns 90 degrees about y.
  const TMatrix4x4f turned = DragShellHandle(drag, start, {0, 10, 2}, lookDown);
  ExpectNear(Axis(turned, 1), {0, 1, 0});
  ExpectNear(Axis(turned, 0), {0, 0, 1});
  ExpectNear(Axis(turned, 2), {-1, 0, 0});
  // Looking along z, the x handle swings x towards y (about z) instead.
  const TVector3f lookAlongZ{0, 0, -1};
  const TShellHandleDrag swing =
      StartShellHandleDrag(shX, handles, start, VectorAdd3f(handles.At[shX], {0, 0, 10}), lookAlongZ, true);
  const TMatrix4x4f up = DragShellHandle(swing, start, {1, 1, 10}, lookAlongZ);
  ExpectNear(Axis(up, 2), {0, 0, 1});
  ExpectNear(Axis(up, 0), VectorNormalize3f({1, 1, 0}));
  // And the z handle about y keeps y.
  const TShellHandleDrag zDrag =
      StartShellHandleDrag(shZ, handles, start, VectorAdd3f(handles.At[shZ], {0, 10, 0}), lookDown, false);
  const TMatrix4x4f zTurned = DragShellHandle(zDrag, start, {2, 10, 0}, lookDown);
  ExpectNear(Axis(zTurned, 2), {1, 0, 0});
  ExpectNear(Axis(zTurned, 0), {0, 0, -1});
}

TEST(ShellPlacementDrag, TheArrowsShowWhichWayEachHandleMoves) {
  // A part turned a quarter about y: its x axis along -z, z along +x.
  const TMatrix4x4f m =
      MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), EulerToMatrix4x4f(0, std::numbers::pi / 2, 0));
  const TShellHandles h = ShellHandles(m, {1, 1, 1});
  const TVector3f x = Axis(m, 0), y = Axis(m, 1);
  const TVector3f down{0, -1, 0}, view{0, 0, -1};
  const auto expectArrows = [&](bool turnAboutY, const TVector3f& atX, const TVector3f& atZ) {
    SCOPED_TRACE(turnAboutY);
    const std::vector<TShellHandleArrow> a = ShellHandleArrows(h, m, turnAboutY, down, view);
    ASSERT_EQ(a.size(), 8u);
    const TVector3f along[8] = {atX,
                                VectorScale3f(atX, -1),
                                atZ,
                                VectorScale3f(atZ, -1),
                                down,
                                VectorScale3f(down, -1),
                                VectorCross3f(down, view),
                                VectorScale3f(VectorCross3f(down, view), -1)};
    const TShellHandle at[8] = {shX, shX, shZ, shZ, shY, shY, shY, shY};
    for (int i = 0; i < 8; ++i) {
      ExpectNear(a[i].From, VectorAdd3f(h.At[at[i]], VectorScale3f(along[i], 0.8f)));
      ExpectNear(a[i].To, VectorAdd3f(h.At[at[i]], VectorScale3f(along[i], 1.6f)));
    }
  };
  expectArrows(true, y, y);
  expectArrows(false, VectorCross3f(y, x), x);
}

TEST(ShellPlaceByPlane, ThreePointsOnAFlatAreaGiveItsNormalAndKeepTheSide) {
  // A plane tilted about x, normal n.
  const TVector3f n = VectorNormalize3f({0, 1, 1});
  const TVector3f u{1, 0, 0}, w = VectorCross3f(n, u);
  const TVector3f c{2, 3, 4};
  const auto on = [&](float a, float b) {
    return VectorAdd3f(c, VectorAdd3f(VectorScale3f(u, a), VectorScale3f(w, b)));
  };
  const TMatrix4x4f before = IdentityMatrix4x4f;
  for (std::array<TVector3f, 3> p : {std::array<TVector3f, 3>{on(1, 0), on(-1, 1), on(0, -2)},
                                     std::array<TVector3f, 3>{on(1, 0), on(0, -2), on(-1, 1)}}) {
    OrientPlanePoints(p, before);
    const TMatrix4x4f m = PlaneFrameOfPoints(p, nullptr, before);
    ExpectNear(Axis(m, 1), n);
    EXPECT_GE(VectorDot3f(Axis(m, 0), Axis(before, 0)), 0);
    ExpectNear(Origin(m), VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 1.0f / 3));
    ExpectNear(VectorCross3f(Axis(m, 0), Axis(m, 1)), Axis(m, 2));
    EXPECT_NEAR(VectorDot3f(Axis(m, 0), n), 0, 1e-6);
  }
  // A part placed upside down keeps its side.
  TMatrix4x4f flipped = IdentityMatrix4x4f;
  flipped[1][1] = -1;
  flipped[2][2] = -1;
  std::array<TVector3f, 3> p{on(1, 0), on(-1, 1), on(0, -2)};
  OrientPlanePoints(p, flipped);
  ExpectNear(Axis(PlaneFrameOfPoints(p, nullptr, flipped), 1), VectorNegate3f(n));
}

TEST(ShellFillet, LockNeedsThreePointsAndTheCheckHasItsLimits) {
  const std::vector<TVector3f> points{{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
  TVector3f lockPoint{9, 9, 9}, lockNormal{9, 9, 9};
  EXPECT_FALSE(FilletLockPlane({{0, 0, 0}, {1, 0, 0}}, 2, lockPoint, lockNormal));
  ExpectNear(lockPoint, {9, 9, 9});
  ASSERT_TRUE(FilletLockPlane(points, 2, lockPoint, lockNormal));
  ExpectNear(lockNormal, {0, 1, 0});
  ExpectNear(lockPoint, {0, -2, 0});

  TVector3f normal;
  ASSERT_TRUE(FilletNormal(points, true, normal));
  ExpectNear(normal, {0, -1, 0});
  struct TCase {
    double Degrees;
    bool Simplified;
    TFilletCheck Result;
  };
  const TCase cases[] = {
      {0, false, TFilletCheck::fcAligned}, {1.4, false, TFilletCheck::fcAligned}, {1.6, false, TFilletCheck::fcNear},
      {17.4, false, TFilletCheck::fcNear}, {17.6, false, TFilletCheck::fcOff},    {90, false, TFilletCheck::fcOff},
      {10, true, TFilletCheck::fcOff},     {1.4, true, TFilletCheck::fcAligned},
  };
  const TVector3f filletNormal{0, 1, 0};
  for (const TCase& c : cases) {
    const double a = c.Degrees * std::numbers::pi / 180;
    const TVector3f axis{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0};
    EXPECT_EQ(EvaluateFilletCheck(filletNormal, axis, c.Simplified), c.Result) << c.Degrees;
  }
}

TEST(ShellTubeLength, ReadOutFromTheFilletCentre) {
  // Three points around (0, 10, 0) with normal +y; the tube port of the
  // identity pose is (0, 3, 0).
  const std::vector<TVector3f> points{{1, 10, 0}, {-1, 10, 1}, {0, 10, -1}};
  const float depth = 2;
  // The points' winding gives the normal -y here: Extend moves the centre
  // down towards the port, SwapDirection up.
  EXPECT_NEAR(TubeLengthReadOut(points, 0, false, IdentityMatrix4x4f, depth), 7 - 2 - 1.65f, 1e-5);
  EXPECT_NEAR(TubeLengthReadOut(points, 1, false, IdentityMatrix4x4f, depth), 6 - 2 - 1.65f, 1e-5);
  EXPECT_NEAR(TubeLengthReadOut(points, 1, true, IdentityMatrix4x4f, depth), 8 - 2 - 1.65f, 1e-5);
  EXPECT_EQ(TubeLengthReadOut({points[0], points[1]}, 1, false, IdentityMatrix4x4f, depth), 0);
  EXPECT_EQ(TubeLengthReadOut({}, 0, false, IdentityMatrix4x4f, depth), 0);
}

}  // namespace
