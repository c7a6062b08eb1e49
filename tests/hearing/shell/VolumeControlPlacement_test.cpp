// The volume control's placement without a window: which of the three
// points a pick ray grabs, the tilting point kept 4 mm from D and the
// slide point on the axis through every move, and the cut transform's trim
// of the model to subtract.

#include <gtest/gtest.h>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/VolumeControlPlacementUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SolidChecks.h"

namespace {

TVolumeControlPlacement VolumeControlOnZ() {
  TVolumeControlPlacement vc;
  vc.D = {0, 0, 0};
  vc.T = {0, 0, 4};
  vc.S = {0, 0, 2};
  return vc;
}

}  // namespace

TEST(VolumeControlPlacement, ARayGrabsThePointWithinItsRadiusNearestToItsOrigin) {
  using G = TVolumeControlPlacement::TGrab;
  struct TCase {
    const char* Name;
    TVector3f Origin, Direction;
    bool Fixed;
    G Want;
  };
  const TCase cases[] = {
      {"tilting within 0.3", {-10, 0.25f, 4}, {1, 0, 0}, false, G::vgTilting},
      {"tilting beyond 0.3", {-10, 0.35f, 4}, {1, 0, 0}, false, G::vgNone},
      {"slide within 0.2", {-10, 0.15f, 2}, {1, 0, 0}, false, G::vgSlide},
      {"slide beyond 0.2", {-10, 0.25f, 2}, {1, 0, 0}, false, G::vgNone},
      {"control within 0.5", {-10, 0.45f, 0}, {1, 0, 0}, false, G::vgControl},
      {"control beyond 0.5", {-10, 0.55f, 0}, {1, 0, 0}, false, G::vgNone},
      {"all three from above: T is nearest", {0, 0, 10}, {0, 0, -1}, false, G::vgTilting},
      {"all three from below: D is nearest", {0, 0, -10}, {0, 0, 1}, false, G::vgControl},
      {"S nearest of the three", {0, 0, 2.9f}, {0, 0, -1}, false, G::vgSlide},
      {"a fixed angle grabs only D", {0, 0, 10}, {0, 0, -1}, true, G::vgControl},
      {"a fixed angle: no tilting point", {-10, 0, 4}, {1, 0, 0}, true, G::vgNone},
  };
  for (const TCase& c : cases) {
    TVolumeControlPlacement vc = VolumeControlOnZ();
    vc.Distance = 7;
    EXPECT_EQ(vc.Press(c.Origin, c.Direction, c.Fixed), c.Want) << c.Name;
    EXPECT_FLOAT_EQ(vc.Distance, 2) << "the press takes d = |S - D|";
  }
}

TEST(VolumeControlPlacement, TheMovesKeepTheTiltingPointAtFourAndTheSlidePointOnTheAxis) {
  TVolumeControlPlacement vc = VolumeControlOnZ();
  vc.Press({0, 0, 10}, {0, 0, -1}, false);
  EXPECT_EQ(vc.ComponentPoint().Z, 0) << "d = 2: the component sits at D";
  // Tilted towards a ray at x = 3: the axis (3, 0, 4) / 5.
  vc.MoveTilting({3, -10, 4}, {0, 1, 0});
  EXPECT_NEAR(VectorLength3f(vc.T), 4, 1e-5f);
  EXPECT_NEAR(vc.T.X, 2.4f, 1e-5f);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.S, {1.2f, 0, 1.6f})), 0, 1e-5f);
  EXPECT_NEAR(VectorLength3f(vc.MovedComponentPoint()), 0, 1e-5f) << "D + (S - M) with d = 2";
  // Slid to the ray's nearest point, projected onto the axis: d = 3.
  const TVector3f a = vc.Axis();
  vc.MoveSlide(VectorAdd3f(VectorScale3f(a, 3), {0, -10, 0.5f}), {0, 1, 0});
  EXPECT_NEAR(VectorLength3f(VectorCross3f(vc.S, a)), 0, 1e-5f);
  EXPECT_NEAR(vc.Distance, 3 + 0.5f * a.Z, 1e-4f);
  EXPECT_NEAR(VectorLength3f(vc.T), 4, 1e-5f);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(vc.ComponentPoint(), VectorScale3f(a, vc.Distance - 2))), 0, 1e-5f);
  EXPECT_FALSE(vc.SetAxis({0, 0, 0})) << "no axis: the points stay";
  EXPECT_TRUE(vc.SetAxis({0, 5, 0}));
  EXPECT_NEAR(vc.T.Y, 4, 1e-6f);
  vc.Clear();
  EXPECT_FALSE(vc.IsSet());
  EXPECT_FLOAT_EQ(vc.Distance, 2);
}

TEST(VolumeControlPlacement, TheCutTransformTrimsTheModelAndClosesTheHole) {
  // The plane through M(0, -0.01, 0) with normal -Y: with M a translation
  // to y = 1 the part below y = 0.99 goes.
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[1][3] = 1;
  TSysModel box;
  oshapeboolfix::AddGridBox(box, {-1, -1, -1}, {1, 2, 1}, 0.4f);
  EXPECT_TRUE(VolumeControlTrimModel(box, m));
  float x0, x1, y0, y1, z0, z1;
  box.GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(y0, 0.99f, 1e-4f);
  EXPECT_NEAR(y1, 2, 1e-5f);
  solidfix::ExpectClosedSolid(box, 1, "trimmed and closed");
  // A plane that meets nothing leaves no boundary: no hole is closed.
  TSysModel whole;
  oshapeboolfix::AddGridBox(whole, {-1, 3, -1}, {1, 4, 1}, 0.4f);
  const int32_t facets = whole.Facets.Count;
  EXPECT_FALSE(VolumeControlTrimModel(whole, m));
  EXPECT_EQ(whole.Facets.Count, facets);
}
