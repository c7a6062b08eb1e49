// The motion planner on a real prescan: our scan-server simulator scans a
// cup lying on its side (its opening towards +x) in the eight turntable
// views, the points are thinned and meshed by the planner's triangulation
// (with a selection handler's list replayed onto the mesh),
// and every hole of the mesh gets its motion. Judged by rendering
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

#include "features/SelectionHandlerBox.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

using plantest::Cup;
using plantest::WriteStl;

// A selection handler box that records its replays and marks the facets of
// the cup's outer floor (x below -9) as its list would.
class TFloorSelection : public ISelectionHandlerBox {
 public:
  void SelectionToolbarClick(const std::string&) override {}
  void WriteStreamBlock(TStream&) override {}
  void ReadStreamBlock(TStream&) override {}
  void SetSelectionDocument(TAssemblyForm*) override {}
  TSysModel* GetSelectionIModel() const override { return nullptr; }
  void SetSelectionIModel(TSysModel*) override {}
  TSysModel* GetSelectionOModel() const override { return model; }
  void SetSelectionOModel(TSysModel* m) override { model = m; }
  bool SelectionOutDated() const override { return false; }
  bool SelectionBoxVisible() const override { return false; }
  void SelectionMouseDown(TMouseButton, TShiftState, int32_t, int32_t) override {}
  void SelectionMouseMove(TShiftState, int32_t, int32_t) override {}
  void SelectionMouseUp(TMouseButton, TShiftState, int32_t, int32_t) override {}
  void DrawSelection(bool) override {}
  void ClearInteractiveSelection() override {}
  void SetSelectionBothVerticesAndFacets(bool) override {}
  void ClearSelectionList() override {}
  int32_t RebuildSelection() override {
    ++replays;
    for (TSysFacet* f : model->Facets) {
      markedBefore += (f->Flags & 1) != 0 ? 1 : 0;
      if (f->Vertex[0]->X < -9) f->Flags |= 1;
    }
    return 0;
  }
  TSysModel* model = nullptr;
  int32_t replays = 0, markedBefore = 0;
};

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

  // Thinned and meshed by the planner's own step.
  TSysModel mesh;
  mesh.Assign(scan);
  TkuMotionPlanningComponentA planner;
  planner.Calibration().LoadFromFile(work + "/Calibration.xml");
  planner.OModel = &mesh;
  // With a selection, the handler's list is replayed onto the fresh mesh,
  // whose facets carry no marks of their own then.
  TFloorSelection selection;
  planner.SelectionHandler = &selection;
  planner.Selection = true;
  planner.Triangulate();
  ASSERT_GT(mesh.Facets.Count, 1000);
  EXPECT_EQ(selection.replays, 1);
  EXPECT_EQ(selection.model, &mesh);
  EXPECT_EQ(selection.markedBefore, 0);
  planner.Selection = false;
  planner.SelectionHandler = nullptr;
  mesh.Facets.AndFlags(254);
  plantest::FindLoops(mesh);

  TOffscreenGLView doc(400, 400);
  TRenderer renderer;
  renderer.SetView(&doc.View());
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
