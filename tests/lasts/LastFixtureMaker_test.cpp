// The fixture maker's files read back by the program's own readers: the
// VRML last with every named curve and as many facets as the fixture, and
// the two point clouds (the side one open along the centre plane).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "lasts/LastFixtures.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TEST(LastFixtureMaker, FilesReadBack) {
  TTempDir dir;
  const std::string tool = testsupport::ToolPath("last_fixture_maker");
  ASSERT_FALSE(tool.empty());
  testsupport::RunCommand("'" + tool + "' '" + dir.File("out") + "' --noise 0.05 --seed 3 --flat-top");
  TSysModel expected;
  // FlatTop has to match the --flat-top flag above: with it, topCrv gets no extra points where the
  // rim crosses the leg's front and back, so a mismatch could upset the point counts compared
  // below.
  lastfix::MakeLast(expected, {.FlatTop = true});

  TSysModel last;
  last.LoadFromFile(dir.File("out/last.wrl"), nullptr, 0, 100, false);
  EXPECT_EQ(last.Facets.Count, expected.Facets.Count);
  for (const char* name :
       {"inFeathCrv", "outFeathCrv", "inTopCrv", "outTopCrv", "topCrv", "centreCrv", "heelCrv", "opticalCentreCrv"}) {
    const TSysSpline* read = FindLastCurve(&last, name);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->PointCount, FindLastCurve(&expected, name)->PointCount) << name;
  }
  // The file's last measures as the fixture's.
  TniLastMeasures fromFile(nullptr), fromFixture(nullptr);
  // Both sides get the same size, so any difference in the results comes from the models alone.
  fromFile.ShoeSize = fromFixture.ShoeSize = 40;
  fromFile.SourceModel = &last;
  fromFixture.SourceModel = &expected;
  fromFile.Compute();
  fromFixture.Compute();
  for (int32_t i = 0; i < fromFile.Count(); ++i)
    EXPECT_NEAR(fromFile.GetItem(i)->Value, fromFixture.GetItem(i)->Value, 1e-2) << fromFile.GetItem(i)->Caption;

  TSysModel points, side;
  points.LoadFromFile(dir.File("out/last_points.pta"), nullptr, 0, 100, false);
  side.LoadFromFile(dir.File("out/last_side.asc"), nullptr, 0, 100, false);
  // 72 stations of 48 points make 3456; the heel and toe points that close the mesh are not part
  // of the cloud.
  EXPECT_EQ(points.Vertices.Count, lastfix::kStations * lastfix::kAround);
  // The split is not exactly half, since the inner side is fuller and the sections drift towards
  // positive Z, so anything between 1152 and 2304 points passes.
  EXPECT_GT(side.Vertices.Count, points.Vertices.Count / 3);
  EXPECT_LT(side.Vertices.Count, points.Vertices.Count * 2 / 3);
  // Points are chosen by z >= 0 before the noise is added, so 0.05 of noise can take one down to
  // -0.05; the rest is slack for rounding.
  for (const TSysVertex* v : side.Vertices) ASSERT_GT(v->Z, -0.06f);
}

// Centred, the last, its curves and the clouds lie about X = 0, moved alike.
TEST(LastFixtureMaker, CentredFilesLieAboutTheOrigin) {
  TTempDir dir;
  const std::string tool = testsupport::ToolPath("last_fixture_maker");
  ASSERT_FALSE(tool.empty());
  testsupport::RunCommand("'" + tool + "' '" + dir.File("out") + "' --centred");
  TSysModel expected, last, points;
  lastfix::MakeLast(expected);
  last.LoadFromFile(dir.File("out/last.wrl"), nullptr, 0, 100, false);
  points.LoadFromFile(dir.File("out/last_points.pta"), nullptr, 0, 100, false);
  // Smallest and largest X of a model; one without vertices would give back the reversed start
  // values.
  auto extent = [](const TSysModel& m) {
    float low = 1e9f, high = -1e9f;
    for (const TSysVertex* v : m.Vertices) {
      low = std::min(low, v->X);
      high = std::max(high, v->X);
    }
    return std::pair{low, high};
  };
  const auto [low, high] = extent(last);
  const auto [expectedLow, expectedHigh] = extent(expected);
  EXPECT_NEAR(low + high, 0, 1e-4);
  // An equal length shows the last was shifted, not scaled: 0 to 54 becomes -27 to 27.
  EXPECT_NEAR(high - low, expectedHigh - expectedLow, 1e-4);
  // The shift is taken from the mesh, here about -27, and the heel curve must have moved by the
  // same amount.
  const float dx = low - expectedLow;
  const TSysSpline* heel = FindLastCurve(&last, "heelCrv");
  ASSERT_NE(heel, nullptr);
  EXPECT_NEAR(heel->FirstPoint->X, FindLastCurve(&expected, "heelCrv")->FirstPoint->X + dx, 1e-4);
  const auto [cloudLow, cloudHigh] = extent(points);
  // The cloud lacks the end points, so it may fall short of the mesh but not stick out; left
  // uncentred, it would reach almost to 54 and break the upper bound.
  EXPECT_GT(cloudLow, low - 0.1f);
  EXPECT_LT(cloudHigh, high + 0.1f);
}

}  // namespace
