// Adaptive scanning: after each scan the motion planner plans views of the
// holes left in the points so far, and its sequence is the next scan.

#include <chrono>
#include <cmath>

#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/wyReduceComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "scanner/planning/PlanningScanProcessingUnit.h"
#include "scanner/scan/ScanSessionUnit.h"

namespace {

int64_t NowNanoseconds() {
  return static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// Only the extension of the file name is replaced, so "scan.pta" with iteration 0 gives
// "scanMP0.pta" in the same folder, and passes of one scan do not overwrite each other.
std::string TScanSession::AdaptivePointFileName(const std::string& outputFile, int32_t iteration) {
  // Cut at the file name's extension: a dot in a folder's name (a hidden
  // folder) must not send the files elsewhere.
  return Format("%sMP%d.pta", {RemoveFileExt(outputFile), iteration});
}

// The pointer is borrowed from the planner's list, so it must not be kept once the planner
// replaces its plan. Callers rely on null for an index outside the plan, including the -1 that
// stands before the first view: with 5 views, 0 to 4 are valid.
TkuMotion* TScanSession::PlannedView(int32_t index) {
  auto& views = FPlanner.Motions;
  if (index < 0 || static_cast<size_t>(index) >= views.size()) return nullptr;
  return views[static_cast<size_t>(index)].get();
}

// FHoleIndex must already name the view this batch belongs to. Outside the plan no view is
// touched, but the rotation and the scan time are still recorded.
void TScanSession::TrackPlannedView(float rotation, float linear) {
  if (TkuMotion* view = PlannedView(FHoleIndex)) {
    view->ActualRotation = rotation;
    view->ActualLinearStart = linear;
    // The end of a view is not known until the next one starts; 0 stands here until then.
    view->ActualLinearEnd = 0;
    // The previous view ended at the last linear position recorded before this batch. For view 0
    // the lookup of -1 gives null and nothing is closed.
    if (TkuMotion* previous = PlannedView(FHoleIndex - 1)) previous->ActualLinearEnd = FLastLinear;
    if (view->Loop != nullptr) view->Loop->Highlighted = 1;
    if (OnPlannedView) OnPlannedView(FHoleIndex);
  }
  FLastRotation = rotation;
  // Adds the seconds since the last batch. The -1 set when a new script goes out keeps the
  // planning time and the wait for the first batch out of the sum.
  if (FLastBatchTime > 0) FAdaptiveScanTime += static_cast<double>(NowNanoseconds() - FLastBatchTime) / 1e9;
}

// Result 0 means the session goes on: a new script was sent, or it waits for a selection or a
// calibration. Every other result ends the scan.
void TScanSession::ContinueAfterScan() {
  int32_t result;
  if (OnAdaptiveCalculation) OnAdaptiveCalculation(true);
  // The form must get its closing false event on failure too, or it would stay in its calculating
  // mode; the exception then travels on to the caller.
  try {
    result = RunAdaptiveIteration();
  } catch (...) {
    if (OnAdaptiveCalculation) OnAdaptiveCalculation(false);
    throw;
  }
  if (OnAdaptiveCalculation) OnAdaptiveCalculation(false);
  // Runs after the closing event, so the end of the scan meets a form that is back to normal.
  if (result != 0) FinishScan(result);
}

// Works in both directions: the controls feed the planner, and the scanner type may override
// planner settings and write them back to the controls. Call it before each Execute, since the
// hole limits depend on the pass.
void TScanSession::SetUpPlanner() {
  TkuMotionPlanningComponentA& p = FPlanner;
  TScanControls& c = Controls;
  p.StartPosition[0] = FEndRotation;
  p.StartPosition[1] = FEndLinear;
  p.RotationReference = FStartRotation;
  p.ScanSpeed = static_cast<float>(c.SpinLinearSpeed);
  p.BoundingBoxes = c.CheckBoxImageBoundingBox;
  p.SplitBadHoles = c.ChBoxSplitHoles;
  p.Stereo = c.ChBoxStereo;
  // A negative index, as a list without a choice gives, becomes 0; cast directly, -1 would turn
  // into 255.
  p.GrabMode = static_cast<uint8_t>(std::max(0, c.CameraType));
  // Checked before the narrowing cast below, which could turn an invalid index into a
  // valid-looking one.
  if (c.ComboBoxHandleLargestHole < 0 || c.ComboBoxHandleLargestHole > 2)
    throw Exception("The handling method of the largest boundary is not implemented.");
  p.HandleLargestHole = static_cast<uint8_t>(c.ComboBoxHandleLargestHole);
  // Cameras and lasers the scanner does not have would leave the planner
  // nothing to render with: a box only enables what the calibration holds.
  const auto camera = [&](bool box, int32_t i) {
    // The calibration may hold fewer entries than the index asks for, or empty ones, so size and
    // pointer are tested before Valid is read.
    const auto& models = p.Calibration().CameraModels;
    return box && static_cast<size_t>(i) < models.size() && models[static_cast<size_t>(i)] &&
           models[static_cast<size_t>(i)]->Valid;
  };
  const auto laser = [&](bool box, int32_t i) {
    const auto& models = p.Calibration().LaserModels;
    return box && static_cast<size_t>(i) < models.size() && models[static_cast<size_t>(i)] &&
           models[static_cast<size_t>(i)]->Valid;
  };
  bool changed = false;
  switch (FScannerType) {
    case 0:
      p.CameraEnabled = {camera(c.CheckBoxCamera0, 0), camera(c.CheckBoxCamera1, 1), false,
                         camera(c.CheckBoxCamera3, 3), camera(c.CheckBoxCamera4, 4), false};
      p.LaserEnabled = {laser(c.CheckBoxLaser0, 0), laser(c.CheckBoxLaser1, 1), false};
      p.AxisEnabled = {true, false, false};
      p.AxisCount = 2;
      p.BottomEstimation = 0;
      c.SpinMinBoundaryLength = {5.0, 15.0, 25.0, 9999.0};
      c.SpinMinPlaneBoundaryLength = {5.0, 5.0, 5.0, 5.0};
      c.SpinLinearSpeed = 100.0;
      changed = true;
      break;
    case 1:
      p.CameraEnabled = {camera(c.CheckBoxCamera0, 0), camera(c.CheckBoxCamera1, 1), false, false, false, false};
      p.LaserEnabled = {laser(c.CheckBoxLaser0, 0), false, false};
      p.AxisEnabled = {true, false, true};
      p.AxisCount = 3;
      p.BottomEstimation = 1;
      p.HandleLargestHole = 2;
      break;
    case 4:
    case 5:
      p.CameraEnabled = {camera(c.CheckBoxCamera0, 0), false, false, false, false, false};
      p.LaserEnabled = {laser(c.CheckBoxLaser0, 0), false, false};
      p.AxisEnabled = {true, false, true};
      p.AxisCount = 3;
      p.BottomEstimation = 1;
      p.HandleLargestHole = 0;
      if (FScannerType == 5) p.SkipBottomHoles = p.CheckVisibilityForRotationCentre = true;
      break;
    default:
      break;
  }
  // Types 1, 4 and 5 force their own handling of the largest hole; the list box follows so that
  // the form shows what the planner uses.
  if (c.ComboBoxHandleLargestHole != p.HandleLargestHole) {
    c.ComboBoxHandleLargestHole = p.HandleLargestHole;
    changed = true;
  }
  if (changed && OnControlsChanged) OnControlsChanged();
  // Passes count from 0 and everything from the fourth on shares the last entry: pass 2 takes
  // index 2, pass 6 takes index 3. This is read after the switch because type 0 resets both tables
  // there, giving 25.0 for pass 2.
  const size_t pass = static_cast<size_t>(std::min(std::max(p.GetIterations(), 0), 3));
  p.MinBoundaryLength = static_cast<float>(c.SpinMinBoundaryLength[pass]);
  p.MinPlaneBoundaryLength = static_cast<float>(c.SpinMinPlaneBoundaryLength[pass]);
  // With "Selection" the planner keeps to what is selected in the points.
  p.Selection = c.CheckBoxSelection;
  if (p.QualityReducer)
    PlanningPointProcessing().SetQualitySelection(*p.QualityReducer, c.CheckBoxSelection && c.ApplicationType == 4);
  if (!c.CheckBoxSelection) p.PointReducer->Selection = false;
}

int32_t TScanSession::RunAdaptiveIteration() {
  TkuMotionPlanningComponentA& planner = FPlanner;
  // After the last permitted pass has been scanned, this return of 1 makes ContinueAfterScan
  // finish the scan.
  if (!Controls.CheckBoxMotionPlanning || planner.GetIterations() >= FMaxIterations || FState != 4) return 1;
  // The pass plans within a region the operator chooses first; the
  // selection's Finish goes on.
  if (Controls.CheckBoxSelection && !FSelectionDone) {
    SetSelectionMode(true);
    return 0;
  }
  // Tested first because the return for a calibration below leaves both watches running.
  if (!FMPCalcWatch.Running) FMPCalcWatch.Resume();
  if (!FMPScanWatch.Running) FMPScanWatch.Resume();
  if (!planner.GetValidCalibration()) {
    RequestCalibration(true);
    return 0;
  }
  const int32_t iterations = planner.GetIterations();
  Status(Format("Adaptive scan %d", {iterations}));
  if (OnIterationLabel) OnIterationLabel(Format("AS iterations : %d", {iterations + 1}));
  SetUpPlanner();
  if (Controls.CheckBoxSelection && Controls.ApplicationType == 4) MarkVerticesInSelectionBox(/*inside=*/true);
  TSysModel& facets = *FFacetModel;
  // The planned views' loops go with the working model they were found in;
  // a pass that ends before planning leaves the views without them.
  for (auto& view : planner.Motions) view->Loop = nullptr;
  // With the facet model shown, the cloud is emptied after each pass, so from the second pass on
  // the earlier points must be joined to the new ones before planning.
  if (Controls.CheckBoxShowFacetModel && iterations >= 1) {
    facets.Assign(*FAccumulated);
    facets.AppendModel(*FPointCloud, /*SelectedOnly=*/false);
  } else {
    facets.Assign(*FPointCloud);
  }
  planner.IModel = nullptr;
  planner.OModel = &facets;
  // Saved before the fixture is removed, so the file still holds the fixture's points.
  if (!Controls.Edit_OutputFile.empty())
    facets.SavePointFile(AdaptivePointFileName(Controls.Edit_OutputFile, iterations), Gauge, 0, 100);
  if (Controls.CheckBoxRemoveFixture)
    RemoveVerticesInCylinder(facets, Controls.EditFixtureHeight, Controls.EditFixtureRadius);
  const int32_t result = planner.Execute();
  if (Controls.CheckBoxShowFacetModel) {
    if (planner.GetIterations() == 0) FAccumulated->Clear();
    // The points are kept here before the cloud is cleared for the next scan.
    FAccumulated->AppendModel(*FPointCloud, /*SelectedOnly=*/false);
    FPointCloud->Clear();
  }
  if (result == 0) {
    std::vector<std::string>& sequence = planner.SequenceFile;
    // The count is read again after Execute, not taken from the earlier copy. On the last pass the
    // standby lines go at the end of the same script.
    if (planner.GetIterations() >= FMaxIterations) SendStandby(&sequence);
    // The list is passed by value, so the version line does not enter the planner's own sequence.
    SendScript(sequence);
    FStepTracking = true;
    // The views of the new plan are numbered from its first step on.
    FHoleIndex = -1;
    if (OnRedraw) OnRedraw();
    FLastRotation = -1.0f;
    FLastBatchTime = -1;
  } else if (result == -1) {
    Status("Adaptive scanning failed(" + planner.MessageText + ")");
    ShowMessageWide("Adaptive scanning failed");
  }
  if (FMPCalcWatch.Running) FMPCalcWatch.Pause();
  return result;
}
