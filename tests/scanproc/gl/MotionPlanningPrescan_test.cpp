// The motion planner on a real prescan: our scan-server simulator scans a
// cup lying on its side (its opening towards +x) in the eight turntable
// views, the points are thinned and meshed as the planner's triangulation
// does it, and every hole of the mesh gets its motion. Judged by rendering
// in an off-screen view, each motion's best configuration must look into
// its hole: more than half of the hole's rim seen and lit by ray casting.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <numeric>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/ijReduceComponentA.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

using TTriangle = std::array<std::array<float, 3>, 3>;

// A thick-walled cup, a solid of revolution about Y (outer radius 12,
// inner 9.5, floor 4 thick), laid on its side with the opening towards +x;
// wound outwards.
std::vector<TTriangle> Cup() {
  // The profile (radius, height) from the outer bottom's centre round to the
  // inner floor's centre, the solid on its left.
  const std::vector<std::array<double, 2>> corners = {{0, -10}, {12, -10}, {12, 8}, {9.5, 8}, {9.5, -6}, {0, -6}};
  std::vector<std::array<double, 2>> profile;
  for (size_t k = 0; k + 1 < corners.size(); ++k) {
    const int pieces = static_cast<int>(
        std::ceil(std::hypot(corners[k + 1][0] - corners[k][0], corners[k + 1][1] - corners[k][1]) / 1.0));
    for (int p = 0; p < pieces; ++p) {
      const double t = static_cast<double>(p) / pieces;
      profile.push_back({corners[k][0] + t * (corners[k + 1][0] - corners[k][0]),
                         corners[k][1] + t * (corners[k + 1][1] - corners[k][1])});
    }
  }
  profile.push_back(corners.back());
  constexpr int kSegments = 72;
  const auto at = [&](size_t i, int j) {
    const double a = 2 * std::numbers::pi * j / kSegments;
    const double r = profile[i][0], y = profile[i][1];
    // About Y, then turned -90 degrees about Z: (x, y, z) -> (y, -x, z).
    const double x = r * std::cos(a), z = r * std::sin(a);
    return std::array<float, 3>{static_cast<float>(y), static_cast<float>(-x), static_cast<float>(z)};
  };
  std::vector<TTriangle> t;
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    for (int j = 0; j < kSegments; ++j) {
      const auto a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
      // On the axis a quad has only one of its triangles.
      if (profile[i + 1][0] > 0) t.push_back({a, b, c});
      if (profile[i][0] > 0) t.push_back({a, c, d});
    }
  return t;
}

void WriteStl(const std::string& name, const std::vector<TTriangle>& triangles) {
  std::ofstream out(name, std::ios::binary);
  const char header[80] = {};
  out.write(header, 80);
  const uint32_t count = static_cast<uint32_t>(triangles.size());
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const TTriangle& t : triangles) {
    const float zero[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(zero), 12);
    for (const auto& p : t) out.write(reinterpret_cast<const char*>(p.data()), 12);
    const uint16_t attribute = 0;
    out.write(reinterpret_cast<const char*>(&attribute), 2);
  }
}

TEST(MotionPlanningPrescan, EveryMotionOfACupLooksIntoItsHole) {
  QtTestApp();
  PinGLDriverModules();
  TTempDir dir;
  const std::string work = dir.Path().string();
  WriteStl(dir.File("cup.stl"), Cup());
  const std::string out = testsupport::RunCommand(
      "/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/scan_dump.py") + "' '" +
      testsupport::ToolPath("scanserver-sim") + "' '" + work + "' 0 0.01 --mesh '" + dir.File("cup.stl") + "' 2>&1");
  TSysModel scan;
  ASSERT_TRUE(scantest::LoadScanPoints(work + "/points.txt", scan)) << out;
  ASSERT_GT(scan.Vertices.Count, 5000) << out;

  // Thinned and meshed as the planner does it for a point cloud.
  TSysModel points, mesh;
  TwyReduceComponentA reduce;
  reduce.PointDistance = 0.5f;
  reduce.MinClusterSize = 5;
  reduce.IVertexList = &scan.Vertices;
  reduce.OVertexList = &points.Vertices;
  ASSERT_EQ(reduce.Execute(), 0) << reduce.GetMessageString();
  TwyTriangulateComponentA triangulate;
  triangulate.NeighbourRadius = 2;
  triangulate.PenaltyDistMax = 6;
  triangulate.MaxDistToVertex = 2;
  triangulate.Dot1Dot2Min = 0.1f;
  triangulate.Dot3Max = 0.99f;
  triangulate.ScanNormalDotThreshold = -0.2f;
  triangulate.PlanarFactor = 30;
  triangulate.StartDirection = {0, -1, 0};
  triangulate.UsePointQuality = false;
  triangulate.UseScanNormals = true;
  ASSERT_EQ(TriangulatePoints(0, &points, &mesh, -1, false, 0.3, false, true, triangulate), 0);
  ASSERT_GT(mesh.Facets.Count, 1000);
  plantest::FindLoops(mesh);

  TOffscreenGLView doc(400, 400);
  TRenderer renderer;
  renderer.SetView(&doc.View());
  TkuMotionPlanningComponentA planner;
  planner.Calibration().LoadFromFile(work + "/Calibration.xml");
  planner.OModel = &mesh;
  planner.ResetMotions();
  planner.VisibilityCalculator().SetOpenGLWindow(&doc.View());
  planner.VisibilityCalculator().SetRenderer(&renderer);
  // The simulator's head: cameras 0 and 1, lasers 0 and 1, a swing axis.
  planner.CameraEnabled = {true, true, false, false, false, false};
  planner.AxisEnabled = {true, false, true};
  planner.AxisMin[2] = -std::numbers::pi / 3;
  for (TSysEdgeVertexPtrList* loop : mesh.Boundaries)
    if (planner.AddMotion(loop)->Length < planner.MinBoundaryLength) planner.Motions.pop_back();
  // What the turntable's views miss: the cylinder's top and bottom (facing
  // up and down) and the inside of the cup.
  ASSERT_EQ(planner.Motions.size(), 3u);
  int32_t up = 0, down = 0, inside = 0;
  for (auto& m : planner.Motions) {
    up += m->Normal.Y > 0.9f ? 1 : 0;
    down += m->Normal.Y < -0.9f ? 1 : 0;
    inside += m->Normal.X > 0.9f ? 1 : 0;
  }
  EXPECT_EQ(up + down + inside, 3);
  EXPECT_EQ(up * down * inside, 1);
  planner.PlanConfigurations();
  planner.PlanPath();
  planner.ComputePathTimes();

  int32_t rendered = 0;
  for (auto& motion : planner.Motions) {
    const TkuEvalOcclusion& best = *motion->Configurations.front();
    if (motion->EvaluationMethod == emRendering) ++rendered;
    TkuEvalOcclusion probe(best.FirstCamera(), best.FirstLaser());
    probe.Flags = best.Flags;
    probe.AxisPosition = best.BestAxisPosition;
    const uint8_t method = motion->EvaluationMethod;
    motion->EvaluationMethod = emRayCasting;
    planner.Evaluate(*motion, probe);
    motion->EvaluationMethod = method;
    std::printf("motion %.2f: rotation %.1f swing %.1f visibility %.3f (best %.3f, %s) evaluations %d\n",
                motion->Length, best.BestAxisPosition[0] * 180 / std::numbers::pi,
                best.BestAxisPosition[2] * 180 / std::numbers::pi, probe.Visibility, best.BestVisibility,
                method == emRendering ? "rendering" : "ray casting", best.EvaluationCount);
    EXPECT_GT(probe.Visibility, 0.5) << motion->Length;
  }
  EXPECT_GT(rendered, 0);
  EXPECT_NEAR(planner.TravelTime + planner.ScanTime,
              std::accumulate(planner.PathTime.begin(), planner.PathTime.end(), 0.0), 1e-9);
  EXPECT_GT(planner.ScanTime, 0);
  planner.FreeOcclusionRecords();
  planner.VisibilityCalculator().SetOpenGLWindow(nullptr);
}

}  // namespace
