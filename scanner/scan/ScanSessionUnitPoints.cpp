// The data side of a scan: the points of each batch, the scan-finished
// message, the end of a scan with its post-processing and point file, and a
// stored point file taken instead of a scan.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"

namespace {

constexpr uint8_t kScanSessionUnitPointsScanningEdition = 4;
constexpr uint8_t kScanSessionUnitPointsQCSampleEdition = 17;
constexpr uint8_t kVerificationEdition = 25;
constexpr uint16_t kNoStep = 65535;

int32_t RoundPercent(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace

int32_t TScanSession::QualityThreshold(int32_t index) const { return PointQualityIndexToValue(index); }

void TScanSession::HandleScanPoints(uint8_t type) {
  TpuScanSocket& m = FMessage;
  m.SetRecordOffset(type == 26 ? TpuScanSocket::ExtendedPointHeader : TpuScanSocket::BasicPointHeader);
  if (!FPointCloud) FPointCloud = FOutputModel;
  if (!FPointCloud) return;
  const float percent = m.GetProgress();
  if (Gauge) Gauge->SetProgress(RoundPercent(percent));
  const int32_t iterations = FPlanner.GetIterations();
  if (iterations == 0 && FPointCloud->Vertices.Count == 0)
    Progress(0);
  else if (!Controls.CheckBoxMotionPlanning)
    Progress(RoundPercent(percent));
  else if (iterations == 0)
    Progress(RoundPercent(percent * 0.4));
  else if (iterations == 1)
    Progress(RoundPercent(percent * 0.6) + 40);
  else
    Progress(100);

  float hx, hy, hz;
  m.GetHeadPosition(hx, hy, hz);
  const TVector3f head{hx, hy, hz};
  const TVector3f axes{m.GetBatchRotation(), m.GetBatchLinear(), m.GetBatchSwing()};
  const bool extended = Controls.ChBoxExtendedScanData;
  const uint16_t counter = type == 26 ? m.GetBatchCounter() : 0;
  const uint16_t step = type == 26 ? m.GetStepIndex() : kNoStep;
  const int32_t threshold = FQualityDisplay ? QualityThreshold(Controls.ComboBoxVisualPtQuality) : 0;
  const int32_t records = m.GetRecordCount();
  // A batch shows the server alive.
  FLastServerLife = std::chrono::steady_clock::now();
  const int64_t room = std::max<int64_t>(0, static_cast<int64_t>(Controls.MaxScanPoints) - ScanPointCount());
  int32_t count = 0;
  int32_t dropped = 0;
  bool full = false;
  for (int32_t i = 0; i < records; ++i) {
    TVector3f p;
    m.GetPoint(i, p.X, p.Y, p.Z);
    // A point that is no finite number cannot be processed or stored (the
    // point files refuse it): it goes here, counted in the log.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) {
      ++dropped;
      continue;
    }
    if (count >= room) {
      full = true;
      break;
    }
    ++count;
    const float quality = m.GetQuality(i);
    TSysVertex* v = FPointCloud->Vertices.Add(p);
    const TVector3f direction = VectorNormalize3f(VectorSub3f(head, p));
    if (extended)
      v->SetExtendedScanData(direction, axes, 0, type == 26 ? m.GetAcquisition(i) : 0, static_cast<int16_t>(step),
                             static_cast<int16_t>(counter), quality);
    else
      v->SetScanData(direction, quality);
    v->Tag = 0;
    if (FQualityDisplay && quality >= static_cast<float>(threshold)) FQualityDisplay->AddVertexCopy(*v);
  }
  if (dropped > 0) {
    if (FNonFiniteDropped == 0)
      LogError(
          Format("A batch of the scan server held %d points whose coordinates were no finite number; they "
                 "were dropped",
                 {static_cast<int64_t>(dropped)}));
    FNonFiniteDropped += dropped;
  }
  // The init time is the time to the first points.
  if (FInitWatch.Running && count > 0) FInitWatch.Pause();
  if (FStepTracking && type == 26 && step > FLastStepIndex) ++FHoleIndex;
  if (!Controls.CheckBoxShowFacetModel) {
    const TSysModel* shown = FQualityDisplay ? FQualityDisplay : FPointCloud;
    Status(Format("Points scanned: %d", {shown->Vertices.Count}));
  } else {
    Status(Format("Points scanned: %d", {FAccumulated->Vertices.Count + FPointCloud->Vertices.Count}));
    if (iterations >= 1 && count > 0 && type == 26 && std::fabs(axes.X - FLastRotation) > 0.001f)
      TrackPlannedView(axes.X, axes.Y);
    if (count > 0) {
      FLastLinear = axes.Y;
      FLastBatchTime = static_cast<int64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
    }
  }
  if (type == 26) FLastStepIndex = step;
  if (full)
    FailScan(Format("The scan reached %d points, the most a scan may hold (setting %s); the scan was stopped",
                    {static_cast<int64_t>(Controls.MaxScanPoints), kMaxScanPointsValue}),
             /*stopServer=*/true);
}

void TScanSession::HandleScanFinished(uint8_t /*type*/) {
  // The server's pass is over; what follows (a selection, a planner pass)
  // is the workbench's.
  ArmWatchdog(/*armed=*/false);
  if (FPrescanWatch.Running) FPrescanWatch.Pause();
  FEndRotation = FMessage.GetEndRotation();
  FEndLinear = FMessage.GetEndLinear();
  for (int32_t i = 0; i < 3; ++i) FFinishedValues[i] = FMessage.GetFinishedValue(i);
  FStartRotation = FMessage.GetStartRotation();
  try {
    if (Controls.ChBoxUserSelection && !FSelectionDone && FState == 4)
      BeginUserSelection();
    else
      ContinueAfterScan();
  } catch (...) {
    RestoreAcceleration();
    throw;
  }
  RestoreAcceleration();
}

void TScanSession::FinishScan(int32_t /*result*/) {
  SendStandby();
  ArmWatchdog(/*armed=*/false);
  LogDroppedPoints();
  if (FTotalWatch.Running) FTotalWatch.Pause();
  if (FMPScanWatch.Running) FMPScanWatch.Pause();
  TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
  if (cloud) {
    if (Controls.CheckBoxShowFacetModel) cloud->AppendModel(*FAccumulated, /*SelectedOnly=*/false);
    cloud->DisplayFlags = 9;
    if (Controls.CheckBoxRemoveFixture)
      RemoveVerticesInCylinder(*cloud, Controls.EditFixtureHeight, Controls.EditFixtureRadius);
    if (Controls.ChBoxRemovePtsWithLowQual)
      RemoveLowQualityPoints(*cloud, QualityThreshold(Controls.ComboBoxThreshRemovePtsWithLowQual));
    if (Controls.ApplicationType == 4 && FSelectionDone) {
      MarkVerticesInSelectionBox(/*inside=*/false);
      if (Controls.ChBoxRemoveSelectedVertices) RemoveSelectedVertices(*cloud);
    }
    if (!Controls.Edit_OutputFile.empty()) cloud->SavePointFile(Controls.Edit_OutputFile, Gauge, 0, 100);
    if (FQualityDisplay && FQualityDisplay != cloud) {
      if (GlobalMordanaProperty().UserLevel == 0 && Workflow) Workflow->CollapseScanNode();
      FQualityDisplay->Assign(*cloud);
    }
  }
  Status("Recievied scan finished command from " + FSocket.Address);
  if (OnRedraw) OnRedraw();
  if (Gauge) Gauge->SetProgress(100);
  Progress(100);
  if (FState == 4) SetScanState(5);
  FSocket.Close();
  Close();
  if (OnCloseForm) OnCloseForm();
  if (Workflow) {
    if (OnActivateDocument) OnActivateDocument();
    switch (Controls.ApplicationType) {
      case 1:
      case 4:
      case 5:
      case 6:
      case 7:
        Workflow->GoToStep(3);
        break;
      case 2:
        Workflow->ContinueWithStep(4);
        break;
      case 3:
        if (FState == 5) Workflow->ContinueAfterScan();
        break;
      default:
        throw Exception("Can not rebuild tree after scanning. Unknown scan type.");
    }
  }
  ShowScanTimes();
}

void TScanSession::ShowScanTimes() {
  const double init = FInitWatch.TotalSeconds(), prescan = FPrescanWatch.TotalSeconds();
  const double mpScan = FMPScanWatch.TotalSeconds(), mpCalc = FMPCalcWatch.TotalSeconds();
  const std::vector<std::string> lines = {
      Format("Init           : %f", {init}),
      Format("Prescan   : %f", {prescan - init}),
      Format("MP scan  : %f (%f)", {mpScan - mpCalc, FAdaptiveScanTime}),
      Format("MP calc.  : %f", {mpCalc}),
      Format("Total        : %f", {FTotalWatch.TotalSeconds()}),
  };
  if (OnScanTimes) OnScanTimes(lines);
}

void TScanSession::ShowBoundingCylinder() {
  if (Workflow && !Workflow->AllowsBoundingCylinder()) return;
  if (!OnZoomTo) return;
  TSysModel cylinder;
  const double r = ScanBoxNumber(Controls.EditDiameter) / 2;
  const double bottom = ScanBoxNumber(Controls.EditBottom);
  const double top = bottom + ScanBoxNumber(Controls.EditHeight);
  for (double y : {bottom, top})
    for (int i = 0; i < 20; ++i) {
      const double a = 2 * std::numbers::pi * i / 20;
      cylinder.AddVertex(
          {static_cast<float>(r * std::cos(a)), static_cast<float>(y), static_cast<float>(r * std::sin(a))});
    }
  OnZoomTo(cylinder);
}

void TScanSession::LoadScanFile(const std::string& fileName) {
  if (ExtractFileExtUpper(fileName) != "PTA") throw Exception("File format not supported");
  if (!FOutputModel) throw Exception("There is no model node below the scan.");
  FPointCloud = FOutputModel;
  FQualityDisplay = nullptr;
  FPointCloud->Clear();
  FPointCloud->Vertices.LoadFromFile(fileName, Gauge, 0, 100);
  if (OnPrepareOutput) OnPrepareOutput();
  const uint8_t edition = GlobalMordanaProperty().Edition;
  if (Workflow) {
    if (edition == kScanSessionUnitPointsScanningEdition) {
      Workflow->GoToStep(3);
      if (!Workflow->ScansIntoOneFile()) Workflow->GoToStep(4);
    } else if (edition == kScanSessionUnitPointsQCSampleEdition) {
      Workflow->ContinueWithStep(4);
    } else if (edition == kVerificationEdition) {
      Workflow->ContinueAfterScan();
    }
  }
  if (Controls.CheckBoxRemoveFixture)
    RemoveVerticesInCylinder(*FPointCloud, Controls.EditFixtureHeight, Controls.EditFixtureRadius);
  SetScanState(5);
}
