// The text/logo stamp: a logo cube's trough and positive stamp on a box
// shell, against CGAL's corefinement and the slab volume the logo depth
// gives, its negative stamp on a block, each result closed; a text stamped
// into the wall.

#include "hearing/shell/TextLogoStampUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "geometry/GeometryFixtures.h"
#include "meshops/HoleFixtures.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "tools/SolidChecks.h"

namespace {

void MakeStampShell(TSysModel& m) {
  geomfix::MakeBox(m, {-7, -4, -4}, {7, 4, 4});
  geomfix::MakeBox(m, {-6, -3, -3}, {6, 3, 3}, /*inward=*/true);
  m.RecalcNormals(nullptr, true, true);
}

// The stamp on the shell's top at (2, 1, 4), read against the view's
// screen-up (0, 1, 0): its depth along +z.
struct TStampFrame {
  TVector3d P{2, 1, 4}, X, Y, Z;
  TStampFrame() {
    TVector3d a, b;
    TextLogoSurfaceFrame({0, 0, 1}, {0, 1, 0}, a, b);
    X = {-a.X, -a.Y, -a.Z};
    Y = VectorCross3d(a, b);
    Z = b;
  }
};

}  // namespace

TEST(TextLogoStamp, SurfaceFrameAndStampPoint) {
  TVector3d a, b;
  TextLogoSurfaceFrame({0, 0, 1}, {0, 2, 0}, a, b);
  EXPECT_DOUBLE_EQ(a.X, 1);
  EXPECT_DOUBLE_EQ(a.Y, 0);
  EXPECT_DOUBLE_EQ(b.Y, 1);
  TSysModel plate;
  TSysVertex* p = plate.AddVertex({0, 0, 1});
  TSysVertex* q = plate.AddVertex({4, 0, 1});
  TSysVertex* r = plate.AddVertex({0, 4, 1});
  TSysFacet* f = plate.AddFacet(p, q, r);
  TVector3f hit;
  ASSERT_TRUE(TextLogoStampPoint({1, 1, 5}, {0, 0, -1}, *f, hit));
  EXPECT_FLOAT_EQ(hit.Z, 1);
  EXPECT_FALSE(TextLogoStampPoint({5, 5, 5}, {0, 0, -1}, *f, hit));
}

TEST(TextLogoStamp, LogoCubeStampsAgainstCgalAndTheLogoDepth) {
  TSysModel shell;
  MakeStampShell(shell);
  const double shellVolume = solidfix::Volume(shell);
  TSysModel cube;
  geomfix::MakeBox(cube, {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f});
  cube.RecalcNormals(nullptr, true, true);
  const TStampFrame f;
  const double depth = 0.2;

  TSysModel trough;
  StampTextLogo(shell, cube, f.P, f.X, f.Y, f.Z, TIDTagTextKind::Trough, depth, trough);
  solidfix::ExpectClosedSolid(trough, 2, "trough");
  EXPECT_NEAR(solidfix::Volume(trough), shellVolume - 1.6 * 1.6 * 0.8, 1e-3);
  if (std::filesystem::exists(testsupport::ToolPath("cgal_boolean"))) {
    TSysModel placed;
    placed.Assign(cube);
    placed.TransformBy(MakeTranslationMatrix(2, 1, 4), true);
    const holefix::TCgalVolumes cgal = holefix::CgalVolumes(shell, placed);
    EXPECT_NEAR(solidfix::Volume(trough), cgal.Difference, 0.01 * cgal.Difference);
  }

  // The part inside moved out by the depth adds a slab of it.
  TSysModel positive;
  StampTextLogo(shell, cube, f.P, f.X, f.Y, f.Z, TIDTagTextKind::PositiveStamp, depth, positive);
  solidfix::ExpectClosedSolid(positive, 2, "positive");
  EXPECT_NEAR(solidfix::Volume(positive), shellVolume + 1.6 * 1.6 * depth, 0.01 * 1.6 * 1.6 * depth);
}

TEST(TextLogoStamp, TextTroughInTheWall) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TFileStream file(font, TFileMode::fmOpenRead);
  TIDTagGeometrySettings s;
  s.TextDepth = 1.0;
  s.TextSubdivisions = 1;
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(file, "AB", s.TextDepth, s.TextSubdivisions, w, h));
  TSysModel text;
  ASSERT_TRUE(BuildShellTextModel(file, "AB", TextLogoTextHeight(w, h, 2, 2), s, false, text));
  TSysModel shell;
  MakeStampShell(shell);
  const TStampFrame f;
  TSysModel out;
  StampTextLogo(shell, text, f.P, f.X, f.Y, f.Z, TIDTagTextKind::Trough, 0.2, out);
  solidfix::ExpectClosedSolid(out, 2, "text");
  EXPECT_LT(solidfix::Volume(out), solidfix::Volume(shell) - 0.01);
}

// The negative stamp on a solid block: the part of the cube above the top,
// sunk by the depth and cut away, leaves a trough of that depth. (On the
// hollow box the first cut keeps the uncrossed inner wall with the part
// outside, and the sunk wall then lies in the planes of the shell's own.)
TEST(TextLogoStamp, LogoCubeNegativeStampSinksByTheLogoDepth) {
  TSysModel block;
  geomfix::MakeBox(block, {-7, -4, -4}, {7, 4, 4});
  block.RecalcNormals(nullptr, true, true);
  TSysModel cube;
  geomfix::MakeBox(cube, {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f});
  cube.RecalcNormals(nullptr, true, true);
  const TStampFrame f;
  for (const double depth : {0.2, 0.5}) {
    TSysModel negative;
    StampTextLogo(block, cube, f.P, f.X, f.Y, f.Z, TIDTagTextKind::NegativeStamp, depth, negative);
    solidfix::ExpectClosedSolid(negative, 1, "negative");
    EXPECT_NEAR(solidfix::Volume(negative), solidfix::Volume(block) - 1.6 * 1.6 * depth, 0.01 * 1.6 * 1.6 * depth)
        << depth;
    float top = -1e9f, floor = 1e9f;
    for (TSysVertex* v : negative.Vertices) {
      top = std::max(top, v->Position().Z);
      if (std::fabs(v->Position().X - 2) < 0.81f && std::fabs(v->Position().Y - 1) < 0.81f)
        floor = std::min(floor, v->Position().Z);
    }
    EXPECT_NEAR(top, 4, 1e-5);
    EXPECT_NEAR(floor, 4 - depth, 1e-4) << depth;
  }
}
