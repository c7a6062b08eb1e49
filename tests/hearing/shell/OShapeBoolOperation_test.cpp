// The shape boolean on a flat plate (top at z = 3, front side at x = 10):
// the transducer exit's bore and the filled tip measured against hand
// numbers through Open3D, the sticker's prism and recess, the logo trough
// beside CGAL's corefinement of the same shapes, a table of what needs a
// control point, the grab distance, and the frames the form places
// transform items and the ID tag's inside ray with.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hearing/shell/OShapeBoolFixtures.h"
#include "hearing/shell/OShapeBoolOperationUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/SupportFixtures.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/qeCreateCylinderComponentA.h"

namespace {

struct TOShapeBoolPlateRun {
  std::unique_ptr<TSysModel> Plate = oshapeboolfix::Plate();
  TOShapeBoolOperation Op;
  TSysModel Output;
  std::string Failure;

  // A control point shot straight down at (x, y) of the top.
  bool PickTop(float x, float y) { return Op.PickControlPoint(*Plate, {x, y, 20}, {0, 0, -1}); }
  void Run() {
    Output.Assign(*Plate);
    try {
      Op.Run(*Plate, Output);
    } catch (const Exception& e) {
      Failure = e.what();
      Output.Assign(*Plate);
    }
  }
  double Removed() { return supportfix::SignedVolume(*Plate) - supportfix::SignedVolume(Output); }
};

// The bore's polygon area for the settings' diameter and accuracy, from
// the cylinder component itself.
double OShapeBoolBoreArea(const TOShapeBoolSettings& s) {
  TSysModel c;
  TqeCreateCylinderComponentA cyl;
  cyl.Model = &c;
  cyl.CylinderDiameterTop = cyl.CylinderDiameterBottom = s.ExitInnerDiameter;
  cyl.CylinderHeight = 1;
  cyl.Precision = s.ExitInnerAccuracy;
  cyl.CylinderSlices = 1;
  EXPECT_EQ(cyl.Execute(), 0);
  return supportfix::SignedVolume(c);
}

TEST(OShapeBoolOperation, TransducerExitBoresToTheInnerHeight) {
  TOShapeBoolPlateRun run;
  ASSERT_TRUE(run.PickTop(0.3f, 0.2f));
  run.Op.Settings.Type = 0;
  run.Run();
  ASSERT_EQ(run.Failure, "");
  meshopsfix::ExpectAdmeshClosed(run.Output);
  // The bore runs from 0.3 above the surface to 0.3 + 1.2 x 2 below the
  // start, 2.4 into the plate; the outer tube lies inside the plate.
  const TOShapeBoolSettings& s = run.Op.Settings;
  const double depth = s.ExitInnerHeightFactor * s.ExitHeight;
  const double expected = OShapeBoolBoreArea(s) * depth;
  const double circle = M_PI * 1.05 * 1.05 * depth;
  EXPECT_NEAR(expected, circle, 0.06 * circle) << "the polygon keeps near the circle";
  const double before = oshapeboolfix::Open3dVolume(*run.Plate);
  const double after = oshapeboolfix::Open3dVolume(run.Output);
  if (before > 0) {
    ASSERT_GT(after, 0) << "Open3D finds the result watertight";
    EXPECT_NEAR(before - after, expected, 0.01 * expected);
  }
  EXPECT_NEAR(run.Removed(), expected, 0.01 * expected);
}

TEST(OShapeBoolOperation, FilledTipCutsAtTheHeightAndBores) {
  TOShapeBoolPlateRun run;
  ASSERT_TRUE(run.PickTop(0.3f, 0.2f));
  run.Op.Settings.Type = 0;
  run.Op.Settings.FilledTip = true;
  run.Run();
  ASSERT_EQ(run.Failure, "");
  meshopsfix::ExpectAdmeshClosed(run.Output);
  float top = -1e9f;
  for (TSysVertex* v : run.Output.Vertices) top = std::max(top, v->Z);
  EXPECT_NEAR(top, oshapeboolfix::kPlateTop - 2.0f, 1e-4f) << "cut at the height below the point";
  // The bore reaches 2.4 below the surface: 0.4 below the cut.
  const double expected = 20.0 * 20.0 * 2.0 + OShapeBoolBoreArea(run.Op.Settings) * 0.4;
  const double after = oshapeboolfix::Open3dVolume(run.Output);
  if (after != -1) {
    EXPECT_NEAR(after, 20.0 * 20.0 * 4.0 - OShapeBoolBoreArea(run.Op.Settings) * 0.4, 0.01 * 1.7);
  }
  EXPECT_NEAR(run.Removed(), expected, 0.01 * expected);
}

TEST(OShapeBoolOperation, StickerCarvesItsRecessAtTheSide) {
  TOShapeBoolPlateRun run;
  TOShapeBoolSettings& s = run.Op.Settings;
  s.Type = 4;
  s.StickerPlacement = sbsFront;
  run.Op.HasStickerBase = true;
  run.Op.StickerBase = IdentityMatrix4x4f;
  run.Run();
  ASSERT_EQ(run.Failure, "");
  ASSERT_NE(run.Op.StickerPrism(), nullptr);
  EXPECT_NEAR(run.Op.StickerSurfacePoint().X, oshapeboolfix::kPlateFront, 1e-4f);
  EXPECT_NEAR(run.Op.StickerSurfacePoint().Y, -2.0f, 1e-4f);
  EXPECT_NEAR(run.Op.StickerNormal().X, 1.0f, 1e-5f);
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : run.Op.StickerPrism()->Vertices) {
    lo = std::min(lo, v->X);
    hi = std::max(hi, v->X);
  }
  EXPECT_NEAR(hi - lo, 13.179521f, 1e-3f);
  EXPECT_NEAR(lo, oshapeboolfix::kPlateFront - 4.0f, 1e-3f) << "starts 4 mm behind the surface point";
  meshopsfix::ExpectAdmeshClosed(run.Output);
  const double recess = s.StickerWidth * s.StickerHeight * s.StickerDepth;
  EXPECT_NEAR(run.Removed(), recess, 0.05 * recess);
  const double before = oshapeboolfix::Open3dVolume(*run.Plate);
  if (before > 0) {
    EXPECT_NEAR(before - oshapeboolfix::Open3dVolume(run.Output), recess, 0.05 * recess);
  }
}

TEST(OShapeBoolOperation, LogoTroughRemovesWhatCgalRemoves) {
  TOShapeBoolPlateRun run;
  ASSERT_TRUE(run.PickTop(0.33f, 0.27f));
  run.Op.Settings.Type = 1;
  run.Op.Settings.LogoMode = TOShapeBoolLogoMode::lmTrough;
  run.Op.LogoSource = oshapeboolfix::BoxLogo();
  run.Run();
  ASSERT_EQ(run.Failure, "");
  meshopsfix::ExpectAdmeshClosed(run.Output);
  // Local y (the logo's thickness) along the surface normal, half of it in.
  // The point keeps the logo's grid off the plate's, whose shared lines
  // would give the booleans identical edges.
  TSysModel placed;
  placed.Assign(*run.Op.LogoSource);
  placed.TransformBy(OShapeBoolLogoFrame(run.Op.LogoAxisX, run.Op.LogoAxisY, {0.33f, 0.27f, 3.0f}), true);
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : placed.Vertices) {
    lo = std::min(lo, v->Z);
    hi = std::max(hi, v->Z);
  }
  EXPECT_NEAR(lo, 2.5f, 1e-5f);
  EXPECT_NEAR(hi, 3.5f, 1e-5f);
  EXPECT_NEAR(run.Removed(), 4.0, 0.01 * 4.0);
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(*run.Plate, placed);
  ASSERT_FALSE(std::isnan(cgal.Difference)) << "cgal_boolean gave no answer";
  const double cgalRemoved = supportfix::SignedVolume(*run.Plate) - cgal.Difference;
  EXPECT_NEAR(run.Removed(), cgalRemoved, 0.01 * cgalRemoved);
}

TEST(OShapeBoolOperation, StampsRaiseAndSinkTheLogoByTwoTenths) {
  struct TCase {
    TOShapeBoolLogoMode Mode;
    double Change;  // volume added
    float Top;
  };
  // The inside part (4 x 2 x 0.5) raised 0.2 adds 4 x 2 x 0.2 above the top;
  // the outside part sunk 0.2 removes as much.
  const TCase cases[] = {{TOShapeBoolLogoMode::lmPositiveStamp, 1.6, 3.2f},
                         {TOShapeBoolLogoMode::lmNegativeStamp, -1.6, 3.0f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    TOShapeBoolPlateRun run;
    ASSERT_TRUE(run.PickTop(0.33f, 0.27f));
    run.Op.Settings.Type = 1;
    run.Op.Settings.LogoMode = c.Mode;
    run.Op.LogoSource = oshapeboolfix::BoxLogo();
    run.Run();
    ASSERT_EQ(run.Failure, "");
    meshopsfix::ExpectAdmeshClosed(run.Output);
    EXPECT_NEAR(-run.Removed(), c.Change, 0.02);
    float top = -1e9f;
    for (TSysVertex* v : run.Output.Vertices) top = std::max(top, v->Z);
    EXPECT_NEAR(top, c.Top, 1e-4f);
  }
}

// The lock: the outer model (sunk 0.2 along the surface normal) added,
// the inner one subtracted, both placed by the template's matrix.
TEST(OShapeBoolOperation, ElectronicsLockAddsTheOuterAndCutsTheInnerModel) {
  TOShapeBoolPlateRun run;
  ASSERT_TRUE(run.PickTop(0.3f, 0.2f));
  run.Op.Settings.Type = 3;
  run.Op.ELockOuterSource = std::make_unique<TSysModel>();
  oshapeboolfix::AddGridBox(*run.Op.ELockOuterSource, {-1, -1, -1}, {1, 1, 1}, 0.5f);
  run.Op.ELockInnerSource = std::make_unique<TSysModel>();
  oshapeboolfix::AddGridBox(*run.Op.ELockInnerSource, {-0.41f, -0.43f, -0.75f}, {0.39f, 0.41f, 1.25f}, 2.0f);
  run.Op.HasELockTemplate = true;
  // Off the plate's grid lines, which would give the booleans shared edges.
  run.Op.ELockTemplate = MakeTranslationMatrix(0.13f, 0.17f, 3);
  run.Run();
  ASSERT_EQ(run.Failure, "");
  meshopsfix::ExpectAdmeshClosed(run.Output);
  // 2 x 2 x 0.8 stands above the top; the inner box (0.8 x 0.84, from 0.75
  // below the top out through the lock) takes 0.8 x 0.84 x 1.55 of both.
  const double change = 3.2 - 0.8 * 0.84 * 1.55;
  EXPECT_NEAR(-run.Removed(), change, 0.01 * change);
  float top = -1e9f;
  for (TSysVertex* v : run.Output.Vertices) top = std::max(top, v->Z);
  EXPECT_NEAR(top, 3.8f, 1e-4f);
}

// Without a control point only the sticker builds; without a side, or
// with a ray that meets nothing, the sticker leaves the input as it was.
TEST(OShapeBoolOperation, WhatBuildsWithoutAControlPointOrASurface) {
  struct TCase {
    const char* Name;
    int32_t Type;
    int32_t Side;
    float OffsetY;
    bool Changes;
  };
  const TCase cases[] = {{"exit", 0, sbsFront, -2, false},
                         {"logo", 1, sbsFront, -2, false},
                         {"unique id", 2, sbsFront, -2, false},
                         {"lock", 3, sbsFront, -2, false},
                         {"model subtract", 5, sbsFront, -2, false},
                         {"sticker", 4, sbsFront, -2, true},
                         {"sticker, no side", 4, sbsNone, -2, false},
                         {"sticker ray misses", 4, sbsFront, 50, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOShapeBoolPlateRun run;
    TOShapeBoolSettings& s = run.Op.Settings;
    s.Type = c.Type;
    s.StickerPlacement = c.Side;
    s.StickerOffsetY = c.OffsetY;
    s.LogoMode = TOShapeBoolLogoMode::lmTrough;
    run.Op.LogoSource = oshapeboolfix::BoxLogo();
    run.Op.IDSource = oshapeboolfix::BoxLogo();
    run.Op.HasStickerBase = true;
    run.Op.StickerBase = IdentityMatrix4x4f;
    run.Run();
    EXPECT_EQ(run.Failure, "");
    if (c.Changes) {
      EXPECT_GT(run.Removed(), 0.5);
    } else {
      EXPECT_EQ(run.Output.Facets.Count, run.Plate->Facets.Count);
      EXPECT_NEAR(run.Removed(), 0.0, 1e-9);
    }
  }
}

TEST(OShapeBoolOperation, ControlPointIsGrabbedWithinHalfAMillimetre) {
  TOShapeBoolPlateRun run;
  EXPECT_FALSE(run.Op.PickControlPoint(*run.Plate, {30, 0, 20}, {0, 0, -1})) << "a miss adds no point";
  EXPECT_EQ(run.Op.ControlPoints().Count, 0);
  ASSERT_TRUE(run.PickTop(0.3f, 0.2f));
  const struct {
    float Offset;
    bool Grabs;
  } cases[] = {{0.0f, true}, {0.49f, true}, {0.51f, false}, {2.0f, false}};
  for (const auto& c : cases)
    EXPECT_EQ(run.Op.GrabsControlPoint({0.3f + c.Offset, 0.2f, 20}, {0, 0, -1}), c.Grabs) << c.Offset;
  // A drag keeps the offset between the point and where the mouse took it.
  run.Op.StartDrag({0.5f, 0.2f, 3});
  EXPECT_NEAR(run.Op.GrabOffset().X, -0.2f, 1e-6f);
  ASSERT_TRUE(run.Op.DragControlPoint(*run.Plate, {2.5f, 1.0f, 20}, {0, 0, -1}));
  EXPECT_NEAR(run.Op.ControlPoint()->HitPoint.X, 2.3f, 1e-5f);
  EXPECT_NEAR(run.Op.ControlPoint()->HitPoint.Z, 3.0f, 1e-5f);
  EXPECT_FALSE(run.Op.DragControlPoint(*run.Plate, {40, 1.0f, 20}, {0, 0, -1})) << "off the plate: kept";
  EXPECT_NEAR(run.Op.ControlPoint()->HitPoint.X, 2.3f, 1e-5f);
  // A ray set from outside is stored and replayed by the rebuild.
  run.Op.SetControlPointRay({-1, -1, 20}, {0, 0, -1});
  ASSERT_NE(run.Op.ControlPoint(), nullptr);
  run.Op.Settings.Type = 0;
  run.Run();
  ASSERT_EQ(run.Failure, "");
  EXPECT_NEAR(run.Op.ControlPoint()->HitPoint.X, -1.0f, 1e-5f);
  EXPECT_GT(run.Removed(), 5.0);
}

TEST(OShapeBoolOperation, PlacementFramesAndTheInsideRay) {
  const TMatrix4x4f t = OShapeBoolPlacementMatrix({1, 2, 3}, {2, 0, 0});
  EXPECT_FLOAT_EQ(t[0][1], 1);   // Y = (1, 0, 0)
  EXPECT_FLOAT_EQ(t[1][0], -1);  // X = Y x (0, 0, 1) = (0, -1, 0)
  EXPECT_FLOAT_EQ(t[2][2], 1);   // Z = X x Y = (0, 0, 1)
  EXPECT_FLOAT_EQ(t[0][3], 1);
  EXPECT_FLOAT_EQ(t[1][3], 2);
  EXPECT_FLOAT_EQ(t[2][3], 3);
  EXPECT_FLOAT_EQ(t[3][3], 1);
  // A direction along z has no X by that rule; the frame stays a rotation.
  const TMatrix4x4f m = OShapeBoolPlacementMatrix({0, 0, 0}, {0, 0, -2});
  EXPECT_FLOAT_EQ(m[2][1], -1);
  for (int c = 0; c < 3; ++c) {
    const TVector3f axis{m[0][c], m[1][c], m[2][c]};
    EXPECT_NEAR(VectorLength3f(axis), 1, 1e-6f) << "column " << c;
  }
  const TVector3f x{m[0][0], m[1][0], m[2][0]}, y{m[0][1], m[1][1], m[2][1]};
  EXPECT_NEAR(VectorDot3f(x, y), 0, 1e-6f);

  TVector3f o, d, up;
  ASSERT_TRUE(OShapeBoolInsideTagRay(IdentityMatrix4x4f, sbsFront, 0, -2, o, d, up));
  EXPECT_FLOAT_EQ(o.Y, -2);
  EXPECT_NEAR(d.X, 1, 1e-6f);
  EXPECT_NEAR(up.Y, 1, 1e-6f);
  // Ten steps of the offset turn the ray by half a radian about the up axis.
  ASSERT_TRUE(OShapeBoolInsideTagRay(IdentityMatrix4x4f, sbsLeft, 10, 0, o, d, up));
  EXPECT_NEAR(std::atan2(std::fabs(d.X), std::fabs(d.Z)), 0.5, 1e-5);
  EXPECT_FALSE(OShapeBoolInsideTagRay(IdentityMatrix4x4f, sbsNone, 0, 0, o, d, up));
}

// Through the 1 mm wall of a hollow box: a tube that stays in the wall and
// a bore that opens the wall into the cavity.
TEST(OShapeBoolOperation, TransducerExitOpensAThinWall) {
  TOShapeBoolPlateRun run;
  run.Plate = oshapeboolfix::HollowBox();
  ASSERT_TRUE(run.Op.PickControlPoint(*run.Plate, {2, 1.1f, 10}, {0, 0, -1}));
  run.Op.Settings.ExitHeight = 0.9f;
  run.Run();
  ASSERT_EQ(run.Failure, "");
  meshopsfix::ExpectAdmeshClosed(run.Output);
  const double expected = OShapeBoolBoreArea(run.Op.Settings) * 1.0;
  EXPECT_NEAR(run.Removed(), expected, 0.01 * expected);
}

}  // namespace
