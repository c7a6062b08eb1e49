// The dental selection: a surface to select on after the prescan, what the
// operator's region becomes (stored selections, the impression's two
// rounds), the selection box, and the second prescan's script.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "features/SelectionHandlerBox.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/lyPCAUnit.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// The linear range keeps this far inside the scanner's limits.
constexpr double kLinearLimitMargin = 0.2;

// Turns P about the vertical axis by the angle of sine S and cosine C, the
// way the table carries an object point into the scanner's frame.
TVector3d TurnAboutY(const TVector3d& p, double s, double c) { return {c * p.X + s * p.Z, p.Y, -s * p.X + c * p.Z}; }

bool HasMarkedVertex(const TSysModel& model) {
  for (const TSysVertex* v : model.Vertices)
    if ((v->Flags & 1) != 0) return true;
  return false;
}

// The base angle of view T in degrees, and the sequence the server runs
// the views with, by scan object kind.
double BaseAngle(uint8_t kind, int32_t t, double phi) {
  static constexpr double kBridge[6] = {240, 270, 300, 420, 450, 480};
  static constexpr double kCast[6] = {0, 120, 240, 60, 180, 300};
  switch (kind) {
    case 3:
    case 5:
      return phi + kBridge[t];
    case 6:
      return t < 5 ? phi + 270 + std::nearbyint(72.0 * t) : phi + 450;
    case 4:
      return kCast[t];
    case 7:
      return std::nearbyint(72.0 * t);
    default:
      return std::nearbyint(60.0 * t);
  }
}

const char* SecondPrescanSequence(uint8_t kind) {
  switch (kind) {
    case 3:
      return "include server\\teeth\\swing\\Second bridge prescan.txt";
    case 4:
      return "include server\\teeth\\swing\\Second cast prescan.txt";
    case 5:
      return "include server\\teeth\\swing\\Second bite prescan.txt";
    case 6:
      return "include server\\teeth\\swing\\Second impression prescan LowRes.txt";
    case 7:
      return "include server\\teeth\\swing\\Second impression prescan.txt";
    default:
      throw Exception("Failed to perform second dental scan. Undefined dental object.");
  }
}

// Runs Done on every way out of a scope.
template <typename F>
class TOnExit {
 public:
  explicit TOnExit(F done) : done_(std::move(done)) {}
  ~TOnExit() { done_(); }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F done_;
};

}  // namespace

int32_t SecondPrescanRotationOffset(float startRotation, float endRotation) {
  const double degrees = (static_cast<double>(endRotation) - static_cast<double>(startRotation)) / kDegree;
  const auto whole = static_cast<int64_t>(std::floor(degrees));
  int64_t offset = whole % 360;
  if (offset < 0) offset += 360;
  return static_cast<int32_t>(offset);
}

double SecondPrescanPhi(uint8_t kind, const TVector3f& axis, const TVector3f& centre) {
  const double ax = axis.X, az = axis.Z;
  if (std::fabs(az) < 0.001) return ax > 0 ? -90 : 90;
  double phi = std::nearbyint(std::atan(-ax / az) / kDegree);
  bool keep = true;
  if (kind == 3 || kind == 5) keep = centre.Z > 0;
  if (kind == 6) keep = az > 0;
  return keep ? phi : phi + 180;
}

uint8_t TScanSession::ScanObjectKind() const { return Workflow ? Workflow->GetScanObjectKind() : 0; }

void TScanSession::RestartScanWatches() {
  for (TpuStopWatch* watch : {&FTotalWatch, &FInitWatch, &FPrescanWatch}) {
    watch->ResetTotal();
    watch->Resume();
  }
}

// ---------------------------------------------------------------------------
// The selection step

void TScanSession::BeginUserSelection() {
  const uint8_t kind = ScanObjectKind();
  const bool impression = kind == 6 || kind == 7;
  if (OnSelectionPrompt)
    OnSelectionPrompt(!impression           ? TSelectionPrompt::Area
                      : FLowResolutionPhase ? TSelectionPrompt::LowResolution
                                            : TSelectionPrompt::HighResolution);
  TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
  if (!cloud) return;
  FPrescanPoints = std::make_unique<TSysModel>();
  FPrescanPoints->Assign(*cloud);
  // A surface to select on: the thinned points triangulated, with the
  // thinned points themselves shown where the triangulation did not reach.
  {
    TSysModel copy;
    copy.Assign(*cloud);
    TSysModel thinned;
    TwyReduceComponentA reduce;
    reduce.PointDistance = 0.6f;
    reduce.MinClusterSize = 0;
    reduce.IVertexList = &copy.Vertices;
    reduce.OVertexList = &thinned.Vertices;
    if (reduce.Execute() != 0) throw Exception(reduce.GetMessageString());
    TwyTriangulateComponentA triangulate;
    triangulate.IVertexList = &thinned.Vertices;
    triangulate.OModel = cloud;
    triangulate.NeighbourRadius = 3;
    triangulate.MaxDistToVertex = 3;
    triangulate.PlanarFactor = 10.0f;
    triangulate.Execute();
    // Seeds from other sides when the first front died early.
    const TVector3f retries[] = {{0, -1, 5}, {5, -1, 0}, {-5, -1, 0}};
    for (const TVector3f& direction : retries) {
      if (thinned.Vertices.Count <= 2LL * cloud->Facets.Count) break;
      triangulate.StartDirection = direction;
      triangulate.Execute();
    }
    for (const TSysVertex* v : thinned.Vertices) cloud->AddVertexCopy(*v);
    cloud->DisplayFlags = 13;
  }
  if (FQualityDisplay && FQualityDisplay != cloud) FQualityDisplay->Assign(*cloud);
  if (OnTopView) OnTopView();
  if (SelectionHandler) {
    SelectionHandler->ClearInteractiveSelection();
    SelectionHandler->SetSelectionBothVerticesAndFacets(true);
  }
  SetSelectionMode(true);
}

void TScanSession::SetSelectionMode(bool visible) {
  if (!FOutputModel) return;
  FOutputModel->Facets.AndFlags(~1u);
  FOutputModel->Vertices.AndFlags(~1u);
  if (SelectionHandler) {
    auto input = std::make_unique<TSysModel>();
    input->Assign(*FOutputModel);
    SelectionHandler->SetSelectionIModel(input.get());
    FSelectionInput = std::move(input);
    SelectionHandler->SetSelectionOModel(FOutputModel);
    SelectionHandler->ClearInteractiveSelection();
    SelectionHandler->RebuildSelection();
  }
  if (OnSelectionTools) OnSelectionTools(visible);
}

void TScanSession::BeginLowResolutionPhase() {
  FHighResSelection = std::make_unique<TSysModel>();
  FHighResSelection->Assign(*FPointCloud);
  FLowResolutionPhase = true;
  if (SelectionHandler) SelectionHandler->ClearSelectionList();
  if (OnSelectionPrompt) OnSelectionPrompt(TSelectionPrompt::LowResolution);
  SetSelectionMode(true);
}

void TScanSession::ScanSelectionFinishCallback() {
  if (!FPointCloud) FPointCloud = FOutputModel;
  if (!FPointCloud) return;
  TSysModel& cloud = *FPointCloud;
  if (FQualityDisplay && FQualityDisplay != &cloud) {
    cloud.Assign(*FQualityDisplay);
    FQualityDisplay->Clear();
  }
  SetSelectionMode(false);
  FSelectionDone = true;
  FPlanner.SelectionHandler = SelectionHandler;
  if (10LL * cloud.Facets.Count > cloud.Vertices.Count)
    for (TSysFacet* f : cloud.Facets)
      if ((f->Flags & 1) != 0)
        for (TSysVertex* v : f->Vertex) v->Flags |= 1;
  const bool marked = HasMarkedVertex(cloud);
  const uint8_t kind = ScanObjectKind();
  const bool impression = kind == 6 || kind == 7;
  // Either way out of an impression's second round, its first selection
  // has served and the round is over.
  const auto endPhase = [this] {
    FHighResSelection.reset();
    FLowResolutionPhase = false;
  };

  if (!marked) {
    if (impression && !FLowResolutionPhase) {
      BeginLowResolutionPhase();
      return;
    }
    TOnExit done(endPhase);
    if (FHighResSelection && HasMarkedVertex(*FHighResSelection)) {
      cloud.Assign(*FHighResSelection);
      SendSecondPrescan();
    } else {
      SetSelectionMode(true);
      ShowMessageWide("Failed to start scan. No part of the model is selected");
    }
    return;
  }

  if (Controls.ApplicationType != 4) {
    ContinueAfterScan();
    return;
  }
  switch (kind) {
    case 3: {
      auto bridge = std::make_unique<TSysModel>();
      bridge->Assign(cloud);
      FBridgeSelection = std::move(bridge);
      SendSecondPrescan();
      break;
    }
    case 6:
    case 7:
      if (!FLowResolutionPhase) {
        BeginLowResolutionPhase();
      } else {
        TOnExit done(endPhase);
        auto low = std::make_unique<TSysModel>();
        low->Assign(cloud);
        FLowResSelection = std::move(low);
        if (FHighResSelection && HasMarkedVertex(*FHighResSelection)) {
          cloud.Assign(*FHighResSelection);
          SendSecondPrescan();
        } else {
          // Only the low-resolution region: the impression is scanned as a
          // low-resolution one at once, which uses up its selection.
          cloud.Assign(*FLowResSelection);
          if (Workflow) {
            Workflow->SetCurrentSubTree(3);
            Workflow->SetScanObjectKind(6);
            Workflow->SetImpressionObject();
          }
          SendSecondPrescan();
          FLowResSelection.reset();
        }
      }
      break;
    default:
      SendSecondPrescan();
      break;
  }
}

void TScanSession::RestorePrescanPoints() {
  const std::unique_ptr<TSysModel> points = std::move(FPrescanPoints);
  TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
  if (!points || !cloud) return;
  // The surface was thinned and triangulated only to select on: its points
  // have lost their scan data and its facets miss whatever stands out of
  // it. The scan's result is the prescan's points and the second prescan's.
  cloud->Assign(*points);
  if (FQualityDisplay && FQualityDisplay != cloud) {
    FQualityDisplay->Assign(*cloud);
    RemoveLowQualityPoints(*FQualityDisplay, QualityThreshold(Controls.ComboBoxVisualPtQuality));
  }
}

// ---------------------------------------------------------------------------
// The selection box

void TScanSession::SetSelectionBox(const std::array<TVector3f, 4>& corners) {
  FSelectionBox = corners;
  FSelectionBoxSet = true;
}

void TScanSession::MarkVerticesInSelectionBox(bool inside) {
  TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
  if (!cloud || !FSelectionBoxSet) return;
  const TVector3f& c0 = FSelectionBox[0];
  const double e1x = FSelectionBox[1].X - c0.X, e1z = FSelectionBox[1].Z - c0.Z;
  const double e2x = FSelectionBox[3].X - c0.X, e2z = FSelectionBox[3].Z - c0.Z;
  const double l1 = std::hypot(e1x, e1z), l2 = std::hypot(e2x, e2z);
  for (TSysVertex* v : cloud->Vertices) {
    const double dx = v->X - c0.X, dz = v->Z - c0.Z;
    const double u = (e1x / l1 * dx + e1z / l1 * dz) / l1;
    const double w = (e2x / l2 * dx + e2z / l2 * dz) / l2;
    const bool in = u > 0 && u < 1 && w > 0 && w < 1;
    if (in == inside)
      v->Flags |= 1;
    else
      v->Flags &= ~1u;
  }
}

// ---------------------------------------------------------------------------
// The second prescan

void TScanSession::SendSecondPrescan() {
  const int32_t offset = SecondPrescanRotationOffset(FStartRotation, FEndRotation);
  TkuCalibrationComponentA& calibration = FPlanner.Calibration();
  TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
  if (!FPlanner.GetValidCalibration()) {
    // The calibration's arrival sends it, from the points marked now: the
    // start of a scan may empty the cloud meanwhile.
    if (cloud && !FSecondPrescanWaiting) {
      auto waiting = std::make_unique<TSysModel>();
      waiting->Assign(*cloud);
      FWaitingSelection = std::move(waiting);
    }
    FSecondPrescanWaiting = true;
    RequestCalibration(true);
    return;
  }
  FSecondPrescanWaiting = false;
  const std::unique_ptr<TSysModel> waiting = std::move(FWaitingSelection);
  if (waiting) cloud = waiting.get();
  if (!cloud) return;
  // An object this scan cannot lay views out for fails before the box the
  // later scans keep to is changed.
  const uint8_t kind = ScanObjectKind();
  const char* sequence = SecondPrescanSequence(kind);
  TSysModel selected;
  for (const TSysVertex* v : cloud->Vertices)
    if ((v->Flags & 1) != 0) selected.AddVertexCopy(*v);
  if (selected.Vertices.Count == 0) return;

  // The selection's own frame: turned about Y until the horizontal part of
  // its first principal axis points along +Z.
  TVector3f centre;
  TPCAAxes axes;
  TVector3f eigenValues;
  CalcPCA(selected, centre, axes, eigenValues);
  const double ax = axes[0].X, az = axes[0].Z;
  const double g = std::hypot(ax, az);
  // An axis straight up has no horizontal part to turn: the model's frame
  // serves.
  const double s = g > 0 ? -ax / g : 0, c = g > 0 ? az / g : 1;
  double lo[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity()};
  double hi[3] = {-lo[0], -lo[0], -lo[0]};
  for (const TSysVertex* v : selected.Vertices) {
    const TVector3d q = TurnAboutY({v->X, v->Y, v->Z}, s, c);
    const double p[3] = {q.X, q.Y, q.Z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  const TVector3d frame[4] = {
      {lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, {lo[0], lo[1], hi[2]}};
  std::array<TVector3f, 4> corners;
  double radius = 0;
  for (size_t i = 0; i < 4; ++i) {
    const TVector3d q = TurnAboutY(frame[i], -s, c);
    corners[i] = {static_cast<float>(q.X), static_cast<float>(q.Y), static_cast<float>(q.Z)};
    radius = std::max(radius, std::hypot(static_cast<double>(corners[i].X), static_cast<double>(corners[i].Z)));
  }
  SetSelectionBox(corners);

  std::vector<std::string> lines = {"// Second prescan, linear axis limits are based on user selections",
                                    Format("CylinderDiameter = %4.2f", {2 * radius + 2})};
  const double phi = SecondPrescanPhi(kind, axes[0], centre);
  const double lowerY = corners[0].Y, upperY = corners[2].Y;
  const TVector3d along = calibration.LinearAxis->Orientation;
  const TScanAxisPosition atZero{};
  const double linearMin = FPlanner.AxisMin[1] + kLinearLimitMargin;
  const double linearMax = FPlanner.AxisMax[1] - kLinearLimitMargin;
  for (int32_t t = 0; t < 6; ++t) {
    const double angle = BaseAngle(kind, t, phi);
    const double vs = std::sin(angle * kDegree), vc = std::cos(angle * kDegree);
    double start = std::numeric_limits<double>::infinity(), end = -start;
    TVector3d nearest{}, farthest{};
    for (size_t i = 0; i < 4; ++i) {
      const TVector3d p = TurnAboutY(Vector3fTo3d(corners[i]), vs, vc);
      const double at = calibration.LinearPositionForPoint(p, 0, atZero);
      start = std::min(start, at);
      end = std::max(end, at);
      // Where the corner stands when the laser reaches it.
      const TVector3d shifted = VectorAdd3d(p, VectorScale3d(along, at));
      if (i == 0 || shifted.Z < nearest.Z) nearest = shifted;
      if (i == 0 || shifted.Z > farthest.Z) farthest = shifted;
    }
    end = std::min(end, linearMax);
    start = std::max(start, linearMin);
    std::string window = Format("DEFINE BOUNDINGBOX0%d", {t});
    const TVector3d picture[4] = {{nearest.X, lowerY, nearest.Z},
                                  {nearest.X, upperY, nearest.Z},
                                  {farthest.X, upperY, farthest.Z},
                                  {farthest.X, lowerY, farthest.Z}};
    for (const TVector3d& p : picture) {
      TVector2d q;
      calibration.ScannerPointToImage(p, 0, q);
      window += Format(" %f %f", {q.X, q.Y});
    }
    if (t == 0) lines.push_back(Format("DEFINE LASERADJUSTPOSITION %f", {(start + end) / 2}));
    lines.push_back(Format("DEFINE ROTATEAXISBEFORE%d %f", {t, angle - 3 + offset}));
    lines.push_back(Format("DEFINE ROTATEAXISSTART%d %f", {t, angle + offset}));
    lines.push_back(Format("DEFINE LINEARAXISSTART%d %f", {t, start}));
    lines.push_back(Format("DEFINE LINEARAXISEND%d %f", {t, end}));
    lines.push_back(window);
  }
  FSelectionDone = true;
  lines.push_back(Format("define LINEAR_SPEED %s", {Controls.EditLinearAxisSpeed}));
  lines.push_back(sequence);
  SendScript(std::move(lines));
  RestorePrescanPoints();
  Controls.CheckBoxSelection = true;
  if (OnSecondPrescanSent) OnSecondPrescanSent();
  RestartScanWatches();
}
