// Volumes below a plane and chords of contours: a unit cube cut in half, the
// cavity of a hollow sphere against CGAL's clip of the cavity, and chords
// of a circle.

#include "meshops/ibSubModelCutVolumeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "geometry/GeometryFixtures.h"
#include "geometry/voSliceUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TEST(CutModelVolume, UnitCube) {
  TSysModel cube;
  geomfix::MakeBox(cube, {0, 0, 0}, {1, 1, 1});
  const int32_t facets = cube.Facets.Count;
  EXPECT_NEAR(CutModelVolume(&cube, {0, 0, 0.5f}, {0, 0, 1}), 0.5, 1e-6);
  EXPECT_NEAR(CutModelVolume(&cube, {0, 0, 0.25f}, {0, 0, -1}), 0.75, 1e-6);
  // A plane beside the cube keeps it whole.
  EXPECT_NEAR(CutModelVolume(&cube, {0, 0, 2}, {0, 0, 1}), 1, 1e-6);
  EXPECT_EQ(cube.Facets.Count, facets);
  EXPECT_EQ(CutModelVolume(nullptr, {0, 0, 0}, {0, 0, 1}), -1);
}

TEST(InnerCutVolume, CavityOfAHollowSphereLikeCgal) {
  // Outer sphere of radius 1 facing out, the cavity of radius 0.8 facing in.
  TSysModel shell, cavity;
  meshfix::MakeSphere(shell, 3);
  meshfix::MakeSphere(cavity, 3);
  for (TSysVertex* v : cavity.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.8f));
  TSysModel inward;
  inward.Assign(cavity);
  inward.FlipNormals();
  shell.AppendModel(inward, /*SelectedOnly=*/false);

  const float ours = InnerCutVolume(&shell, {0, 0, 0}, {0, 0, 0.3f}, {0, 0, 1});
  // The cap of a ball of radius 0.8 below z = 0.3, as far as the facets go.
  const double h = 0.8 + 0.3;
  EXPECT_NEAR(ours, std::numbers::pi * h * h * (3 * 0.8 - h) / 3, 0.03);
  EXPECT_EQ(InnerCutVolume(nullptr, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}), -1);
  EXPECT_EQ(InnerCutVolume(&shell, {100, 100, 200}, {0, 0, 0}, {0, 0, 1}), -1);

  const std::string tool = testsupport::ToolPath("cgal_clip");
  if (tool.empty() || !std::filesystem::exists(tool)) return;
  TTempDir dir;
  holefix::WriteOff(cavity, dir.File("cavity.off"));
  const double theirs =
      std::stod("0" + testsupport::RunCommand("'" + tool + "' '" + dir.File("cavity.off") + "' 0 0 1 -0.3"));
  EXPECT_NEAR(ours, theirs, 1e-3 * theirs) << "ours " << ours << " CGAL " << theirs;
}

TEST(SliceChordLength, ChordsOfACircle) {
  TvoSlice circle;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * std::numbers::pi * i / 64;
    circle.Append(new TvoSliceVertex({float(std::cos(a)), float(std::sin(a)), 0}));
  }
  circle.Closed = true;
  EXPECT_NEAR(SliceChordLength(circle, {0, 0, 0}, {1, 0, 0}), 2, 1e-6);
  EXPECT_NEAR(SliceChordLength(circle, {0, 0, 0}, {0, 2, 0}), 2, 1e-6);
  // Off the centre the chord is measured at the nearest contour points.
  EXPECT_NEAR(SliceChordLength(circle, {0, 0.5f, 0}, {1, 0, 0}), 2 * std::sqrt(0.75), 0.1);
  // Without vertices both ends stay at the line point.
  TvoSlice empty;
  EXPECT_EQ(SliceChordLength(empty, {0, 0, 0}, {1, 0, 0}), 0);
}

}  // namespace
