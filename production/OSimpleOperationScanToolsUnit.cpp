/*
 * Adjusts and runs scanner calibrations, compares a measured dot plate with a reference, and
 * colours, selects, removes or extracts points by the scan data attached to their vertices. Apart
 * from SimpleOpChangeCalibration, which uses SimpleOpSetSwingAxis, the public functions do not
 * call one another, and none keeps state between calls. The lag and axis calibrations work on
 * copies that replace the caller's object once the result is taken. The dot-plate comparison pairs
 * points by list order, so both models must list their points in the same sequence.
 */
#include "production/OSimpleOperationScanToolsUnit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/StringList.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/calibration/zeRotationLag.h"
#include "scanproc/registration/EvalPointRegisterUnit.h"

namespace {

// Red is the lowest byte of a colour and blue the third, so 0xFF is red and 0xFF0000 is blue.
constexpr uint32_t kScanToolBlue = 0xFF0000;
constexpr uint32_t kScanToolGreen = 0x8000;
constexpr uint32_t kScanToolYellow = 0xFFFF;
constexpr uint32_t kScanToolRed = 0xFF;
constexpr uint32_t kScanToolWhite = 0xFFFFFF;
constexpr uint32_t kScanToolBlack = 0;
constexpr float kScanToolStereo = 30;
// A fixed seed makes the random plane search start alike on each call, so that runs on the same
// points can be compared.
constexpr uint32_t kSwingEstimateSeed = 1000000;

// The successor of V in a walk once round the list, whichever its shape.
TSysVertex* ScanToolRingNext(const TSysVertexList& list, const TSysVertex* v) {
  TSysVertex* n = v->Next;
  return n ? n : list.First;
}

TScanData* ScanToolMutableScanData(TSysVertex* v) {
  // The dynamic cast also accepts classes derived from TScanData; other data, or none, gives null.
  return v && v->Data ? dynamic_cast<TScanData*>(v->Data.Get()) : nullptr;
}

TScanAxisPosition DotplateAxis(const TSysVertex* v) {
  const TExtendedScanData* d = ExtendedScanDataOf(v);
  // A vertex without extended data reads as the default axis position. It is not skipped, so it
  // can look like a change of image to the comparison.
  return d ? d->GetAxisPosition() : TScanAxisPosition{};
}

bool DotplateAtHome(const TSysVertex* v, bool inclusive) {
  const TExtendedScanData* d = ExtendedScanDataOf(v);
  if (!d) return false;
  const TScanAxisPosition a = d->GetAxisPosition();
  // The inclusive limits serve to continue a home image, the strict ones below to find its first
  // point. A point at Linear exactly 1 can therefore belong to the image but not start it.
  if (inclusive) return std::fabs(a.Rotation) <= 0.02f && std::fabs(a.Linear) <= 1 && std::fabs(a.Swing) <= 0.02f;
  return std::fabs(a.Rotation) < 0.02f && std::fabs(a.Linear) < 1 && std::fabs(a.Swing) < 0.02f;
}

TSysVertex* DotplateHome(const TSysModel& m) {
  for (TSysVertex* v : m.Vertices)
    if (DotplateAtHome(v, false)) return v;
  return nullptr;
}

TSysVertex* DotplateNext(const TSysModel& m, const TSysVertex* v) { return v ? m.Vertices.NextOf(v) : nullptr; }

void DotplateTranslate(TSysModel& m, const TVector3f& t) {
  // The translation sits in the W components of the first three rows.
  TMatrix4x4f move = IdentityMatrix4x4f;
  move[0].W = t.X;
  move[1].W = t.Y;
  move[2].W = t.Z;
  m.TransformBy(move, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Calibration tools

void SimpleOpSetSwingAxis(TkuCalibrationComponentA& Calibration, const TVector3f& Offset,
                          const TVector3f& Orientation) {
  const TVector3f d = VectorNormalize3f(Orientation);
  // The direction is stored as slopes per unit of x, which do not exist for an axis without an x
  // component. The check comes before the calibration is touched, so a refused orientation changes
  // nothing.
  if (d.X == 0) throw Exception("The swing axis orientation needs an x component");
  Calibration.LinearAxis->SetOrientation({1, 0, 0});
  Calibration.LinearAxis->BuildTables();
  TijSwingAxisBase& swing = *Calibration.SwingAxis;
  // Offset.X is not used; the stored offset has just the y and z parts.
  swing.Offset = {Offset.Y, Offset.Z};
  // Orientation (2, 1, 0) gives DirectionY 0.5 and DirectionZ 0. The length and sign of the
  // orientation cancel out in the division.
  swing.DirectionY = static_cast<double>(d.Y) / d.X;
  swing.DirectionZ = static_cast<double>(d.Z) / d.X;
  // The axis caches its transforms by angle: angle 0 must not keep the old ones.
  swing.BuildTransforms(0);
}

int32_t SimpleOpChangeCalibration(TSysModel& Model, const TVector3f& Offset, const TVector3f& Orientation) {
  TkuCalibrationComponentA calibration;
  SimpleOpSetSwingAxis(calibration, Offset, Orientation);
  int32_t moved = 0;
  for (TSysVertex* v : Model.Vertices) {
    // The kind is tested before the static cast, which checks nothing itself. Vertices with other
    // data, or none, stay where they are and are not counted.
    const auto* data =
        v->Data && v->Data->Kind() == vdkCalibData ? static_cast<const TCalibData*>(v->Data.Get()) : nullptr;
    if (!data) continue;
    TVector3d q;
    // The present position is taken as scanner coordinates and overwritten with object
    // coordinates, so a second call would map the points again.
    calibration.ScannerToObject(Vector3fTo3d(v->Position()), data->GetAxisPosition(), q);
    v->SetPosition(Vector3dTo3f(q));
    ++moved;
  }
  if (moved > 0) Model.VerticesMoved();
  return moved;
}

std::string SimpleOpJoinLines(const std::vector<std::string>& Lines) {
  std::string text;
  // The break goes between lines, not after the last one; an empty list gives an empty text.
  for (size_t i = 0; i < Lines.size(); ++i) text += (i ? "\n" : "") + Lines[i];
  return text;
}

TSimpleOpTwoScanLagResult SimpleOpCalibrateLagFromTwoScans(TkuCalibrationComponentA& Calibration, bool Rotation,
                                                           TSysVertexList& Scan1, double Velocity1,
                                                           TSysVertexList& Scan2, double Velocity2) {
  TSimpleOpTwoScanLagResult result;
  TzeRotationLag rotation;
  TzeLinearLag linear;
  if (Rotation)
    rotation = *Calibration.RotationLag;
  else
    linear = *Calibration.LinearLag;
  // The reference binds to whichever local copy was loaded above, so the steps below change that
  // copy and the calibration keeps its old lag until the end.
  TzeLagBaseUnit& run = Rotation ? static_cast<TzeLagBaseUnit&>(rotation) : linear;
  run.Points1 = &Scan1;
  run.Points2 = &Scan2;
  run.Velocity1 = Velocity1;
  run.Velocity2 = Velocity2;
  result.Result = run.Calibrate();
  TStringList report;
  // The report is collected before the result is tested, so a failed run delivers it too.
  run.WriteReport(report);
  for (int32_t i = 0; i < report.Count(); ++i) result.Report.push_back(report[i]);
  if (result.Result != 0) {
    result.FailureText = run.MessageText;
    return result;
  }
  result.Lag = run.Lag;
  // The scans are the caller's; the calibration keeps no pointer to them.
  run.Points1 = run.Points2 = nullptr;
  run.Valid = true;
  // Reached on success alone; after a failure the lag in Calibration is as it was.
  if (Rotation)
    *Calibration.RotationLag = rotation;
  else
    *Calibration.LinearLag = linear;
  return result;
}

TSimpleOpAxisCalibrationResult SimpleOpCalibrateAxis(std::unique_ptr<TkuCalibrationComponentA>& Calibration,
                                                     TSysModel& Model, const TSimpleOpAxisCalibration& Settings) {
  TSimpleOpAxisCalibrationResult result;
  if (!Calibration) Calibration = std::make_unique<TkuCalibrationComponentA>();
  // A copy carries the run, so that a calibration the user does not accept
  // is not lost to it (the evaluation applies its fit before the accuracy
  // is judged). The copy has a work model of its own for the planes.
  auto run = std::make_unique<TkuCalibrationComponentA>(*Calibration);
  run->ColourError = Settings.ColourError;
  // Just a model without facets is backed up. Restoring replaces the vertex objects, and facets
  // hold references to theirs, so a mesh is not put back after a refused run.
  const bool cloud = Model.Facets.Count == 0;
  TSysVertexList before;
  if (cloud) before.AddListCopy(Model.Vertices);
  std::string summary;
  TStringList report;
  result.Result = run->CalibrateAxis(Model.Vertices, Settings.Method, Settings.Accuracy, Settings.Passes,
                                     Settings.OutputReferencePoints, Settings.OutputOptimisedPoints,
                                     Settings.MaxDistanceToPlane, summary, report);
  run->PlaneExtraction->FitPlanes();
  result.StdDev = run->StdDev;
  for (int32_t i = 0; i < report.Count(); ++i) result.Report.push_back(report[i]);
  if (result.Result == 0) {
    result.Taken = true;
  } else {
    result.FailureText = run->MessageText;
    // Only a fit judged not accurate enough has changed the calibration.
    const bool changed = result.FailureText.find("not accurate enough") != std::string::npos;
    // Whether the user is asked depends on the wording of MessageText: if the phrase searched for
    // changes there, Accept is no longer called and the fit is dropped. Without an Accept handler
    // the answer is no.
    result.Taken = changed && Settings.Accept && Settings.Accept(result.FailureText);
  }
  if (result.Taken) {
    Model.VerticesMoved();
    Calibration = std::move(run);
    return result;
  }
  // The fit is refused, but its planes are handed over so that the caller can still look at them.
  // The component and its model are swapped together because they belong to the same run.
  std::swap(Calibration->PlaneExtraction, run->PlaneExtraction);
  std::swap(Calibration->PlaneExtractionModel, run->PlaneExtractionModel);
  if (cloud) {
    // The copy taken before the run takes the place of the vertices, so pointers to the former
    // vertices are invalid from here on.
    Model.Vertices.Clear();
    Model.Vertices.AddListCopy(before);
  }
  Model.VerticesMoved();
  return result;
}

std::string SimpleOpEstimateSwingPositions(TkuCalibrationComponentA& Calibration, TSysModel& Model,
                                           const std::string& LogFile, std::vector<TSimpleOpSwingPlane>* Planes) {
  if (!Calibration.PlaneExtraction) Calibration.PlaneExtraction = std::make_unique<TecPlaneExtractionComponentA>();
  TecPlaneExtractionComponentA& extraction = *Calibration.PlaneExtraction;
  extraction.SetRandomSeed(kSwingEstimateSeed);
  extraction.IModel = nullptr;
  extraction.OModel = &Model;
  extraction.ExtractionMethod = emAutomaticRANSAC;
  extraction.MaxAlowedPointPlaneDist = 0.5f;
  // The axis calibrations leave their own plane count and size behind.
  extraction.MaxNumberOfPlanes = 10;
  extraction.SetMinPointsInPlane(20);
  const int32_t executed = extraction.Execute();
  extraction.FitPlanes();
  extraction.OModel = nullptr;
  // The plane points are the model's, which the next rebuild replaces.
  for (auto& points : extraction.PlanePointLists) points.clear();
  extraction.PlanePointList.clear();
  extraction.PlaneFacetLists.clear();
  extraction.PlaneFacetList.clear();
  extraction.Subset.clear();
  // Raised after the lists are emptied, so that a failed extraction leaves no references to the
  // model's points behind either.
  if (executed != 0) throw Exception(extraction.MessageText);

  std::vector<TVector3f> normals;
  for (const TecPlane& p : extraction.Planes) {
    TVector3f n = p.Normal;
    // A plane's normal may point either way; turning all of them to non-negative z makes the sort
    // and the angles comparable.
    if (n.Z < 0) n = VectorScale3f(n, -1);
    normals.push_back(VectorNormalize3f(n));
  }
  // The normal closest to z comes first and becomes the zero position; the rest follow by growing
  // tilt. The sort uses the normals before their projection.
  std::stable_sort(normals.begin(), normals.end(), [](const TVector3f& a, const TVector3f& b) { return a.Z > b.Z; });
  const TijSwingAxisBase& swing = *Calibration.SwingAxis;
  const TVector3f axis =
      VectorNormalize3f({1.0f, static_cast<float>(swing.DirectionY), static_cast<float>(swing.DirectionZ)});
  // Removing the part along the swing axis leaves the turn about that axis, which is the angle
  // measured below.
  for (TVector3f& n : normals) n = VectorNormalize3f(VectorProjectOnPlane3f(n, axis));

  std::string message, log;
  for (size_t k = 0; k < normals.size(); ++k) {
    // Rounding can lift the product of two unit vectors slightly above 1, where acos would return
    // NaN.
    const double dot = std::min(static_cast<double>(VectorDot3f(normals[k], normals[0])), 1.0);
    const double angle = std::acos(dot) * 57.295779513082320877;
    // The planes are expected 10 degrees apart in sorted order. Plane 2 measured at 19.9 degrees
    // gives expected 20 and error 0.1.
    const int32_t expected = static_cast<int32_t>(10 * k);
    const double error = expected - angle;
    const TVector3f& n = normals[k];
    message += Format("Plane %d: n (%4.4f,%4.4f,%4.4f), angle %.3f, error %.3f",
                      {static_cast<int32_t>(k), n.X, n.Y, n.Z, angle, error}) +
               "\n\r";
    std::string line = Format("%d %.3f", {expected, error});
    // The log uses a decimal comma. The line has a single point, since expected is an integer, so
    // replacing the first one is enough.
    if (const size_t dotAt = line.find('.'); dotAt != std::string::npos) line[dotAt] = ',';
    log += line + "\n";
    if (Planes) Planes->push_back({n, angle, error});
  }
  if (!LogFile.empty()) {
    // A failure to create the folder is left to the open below, which then raises. The file is
    // opened for appending, so earlier runs stay in it.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(LogFile).parent_path(), ignored);
    std::ofstream out(LogFile, std::ios::app | std::ios::binary);
    if (!out) throw Exception("Cannot write the swing position log " + LogFile);
    out << log;
  }
  Model.ColorFlags = 4;
  return message;
}

// ---------------------------------------------------------------------------
// Dot-plate comparison

TSimpleOpDotplateComparison SimpleOpCompareDotplates(TSysModel& Output, TSysModel& Reference, int32_t Image,
                                                     std::vector<TSimpleOpArrowPair>& Pairs) {
  TSimpleOpDotplateComparison c;
  Pairs.clear();
  if (Output.Vertices.Count == 0 || Reference.Vertices.Count == 0) return c;
  TSysVertex* homeO = DotplateHome(Output);
  TSysVertex* homeR = DotplateHome(Reference);
  if (!homeO || !homeR) {
    // Without a home image there are no corners to fit.
    c.AxisTextSet = true;
    c.AxisText = homeO ? "No point at home in the reference" : "No point at home in the measured set";
    return c;
  }

  // All slots start at the home point, so each is filled even when the image has few points.
  TSysVertex* slotO[4] = {homeO, homeO, homeO, homeO};
  TSysVertex* slotR[4] = {homeR, homeR, homeR, homeR};
  // Both lists advance together and a corner is chosen by the measured point alone; the reference
  // point at the same step goes with it.
  for (TSysVertex *o = homeO, *r = homeR; o && r;) {
    const float x = o->X, y = o->Y;
    auto take = [&](int k) {
      slotO[k] = o;
      slotR[k] = r;
    };
    // The extremes of x + y and x - y pick the corners. For a square from (0, 0) to (10, 10),
    // slots 0 to 3 become (0, 0), (0, 10), (10, 10) and (10, 0).
    if (x + y < slotO[0]->X + slotO[0]->Y) take(0);
    if (x - y < slotO[1]->X - slotO[1]->Y) take(1);
    if (x + y > slotO[2]->X + slotO[2]->Y) take(2);
    if (x - y > slotO[3]->X - slotO[3]->Y) take(3);
    o = DotplateNext(Output, o);
    r = DotplateNext(Reference, r);
    // Stops at the first point that has left home, so corners come from one image.
    if (!o || !DotplateAtHome(o, true)) break;
  }

  TVector3f centre{};
  for (TSysVertex* r : slotR) centre = VectorAdd3f(centre, VectorScale3f(r->Position(), 0.25f));
  // The corners are fitted about their centre as copies: the reference is
  // another feature's model and stays exactly as it is.
  TSysModel corners;
  TEvalPointRegister eval;
  for (int k = 0; k < 4; ++k) {
    eval.SourcePoints.push_back(corners.AddVertex(VectorSub3f(slotO[k]->Position(), centre)));
    eval.TargetPoints.push_back(corners.AddVertex(VectorSub3f(slotR[k]->Position(), centre)));
  }
  // Four corners with three coordinates each give twelve residuals, all weighted alike.
  eval.DataCount = 12;
  eval.Sigma.assign(12, 1.0);
  TijOptimization fit(&eval, TParameterVector(6, 0.0));
  fit.MaxIterations = 10;
  fit.InitialLambda = 0.1;
  fit.MinRelativeImprovement = 0;
  fit.DerivativeStep = 0.001;
  const TParameterVector a = fit.Optimize();
  // The first three parameters are the rotation angles, the last three the shift.
  TMatrix4x4f m = EulerToMatrix4x4f(a[0], a[1], a[2]);
  m[0].W = static_cast<float>(a[3]);
  m[1].W = static_cast<float>(a[4]);
  m[2].W = static_cast<float>(a[5]);
  // The fit was made about the reference centre, so the model is moved there, transformed and
  // moved back. Applying m directly would turn it about the origin instead. All of Output moves,
  // not just the home image.
  DotplateTranslate(Output, VectorScale3f(centre, -1));
  Output.TransformBy(m, false);
  DotplateTranslate(Output, centre);
  for (int k = 0; k < 6; ++k) c.Parameters[k] = a[size_t(k)];
  c.Ran = true;

  TSysVertex* o = Output.Vertices.First;
  TSysVertex* r = Reference.Vertices.First;
  // Skips Image changes of axis position and paints the passed points white. With Image = 2 the
  // loop stops on the first point of the third position. If there are fewer changes, o ends null
  // and no pairs are made.
  if (Image > 0) {
    int32_t image = 0;
    while (o) {
      o->VertexColor = kScanToolWhite;
      const TScanAxisPosition prev = DotplateAxis(o);
      o = DotplateNext(Output, o);
      r = DotplateNext(Reference, r);
      if (!o) break;
      const TScanAxisPosition now = DotplateAxis(o);
      if (std::fabs(now.Rotation - prev.Rotation) > 0.1f || std::fabs(now.Linear - prev.Linear) > 0.1f ||
          std::fabs(now.Swing - prev.Swing) > 0.1f)
        if (++image == Image) break;
    }
  }
  if (o) {
    const TScanAxisPosition at = DotplateAxis(o);
    c.AxisTextSet = true;
    // The factor 57.296 turns radians into degrees; Linear is printed as it is.
    c.AxisText = Format("Rot %5.3f Lin %5.3f Swing%5.3f",
                        {at.Rotation * 57.296, static_cast<double>(at.Linear), at.Swing * 57.296});
  }
  // Pairs the points of one image, after the fit has moved the measured ones, until the axes move
  // or either list ends.
  while (o && r) {
    Pairs.push_back({o->Position(), r->Position()});
    o->VertexColor = kScanToolBlue;
    const TScanAxisPosition prev = DotplateAxis(o);
    o = DotplateNext(Output, o);
    r = DotplateNext(Reference, r);
    if (!o) break;
    const TScanAxisPosition now = DotplateAxis(o);
    // Rotation and swing end an image at 0.02, a finer limit than the 0.1 used for skipping; the
    // linear limit is the same in both.
    if (std::fabs(now.Rotation - prev.Rotation) > 0.02f || std::fabs(now.Swing - prev.Swing) > 0.02f ||
        std::fabs(now.Linear - prev.Linear) > 0.1f)
      break;
  }
  for (; o; o = DotplateNext(Output, o)) o->VertexColor = kScanToolWhite;
  return c;
}

// ---------------------------------------------------------------------------
// Scan-data tools

void SimpleOpPointQualityColours(TSysModel& Model) {
  if (Model.Facets.Count > 0) Model.BuildVertexFacetLinks(true);
  // The first vertex stands for the whole model in this check; later vertices without scan data
  // are passed over.
  if (Model.Vertices.Count == 0 || !ExtendedScanDataOf(Model.Vertices.First))
    throw Exception("Failed to show points. No extended data present or no vertices.");
  for (TSysVertex* v : Model.Vertices) {
    const TScanData* d = ScanDataOf(v);
    if (!d) continue;
    // A quality other than these four leaves the vertex with the colour it had.
    if (d->ScanQuality == 30) v->VertexColor = kScanToolBlue;
    if (d->ScanQuality == 20) v->VertexColor = kScanToolGreen;
    if (d->ScanQuality == 10) v->VertexColor = kScanToolYellow;
    if (d->ScanQuality == 5) v->VertexColor = kScanToolRed;
  }
  Model.ColorFlags = 4;
}

int32_t SimpleOpSelectNonStereoPoints(TSysModel& Model) {
  int32_t selected = 0;
  for (TSysVertex* v : Model.Vertices) {
    // The kind has to match exactly, so points with another kind of data are not judged. Existing
    // selections stay, and a point already selected is counted again.
    if (!v->Data || v->Data->Kind() != vdkScanData) continue;
    if (static_cast<const TScanData*>(v->Data.Get())->ScanQuality != kScanToolStereo) {
      v->Flags |= 1u;
      ++selected;
    }
  }
  return selected;
}

int32_t SimpleOpUpgradeAllPoints(TSysModel& Model) {
  int32_t upgraded = 0;
  for (TSysVertex* v : Model.Vertices)
    if (TScanData* d = ScanToolMutableScanData(v)) {
      d->ScanQuality = kScanToolStereo;
      ++upgraded;
    }
  return upgraded;
}

int32_t SimpleOpRemoveCameraPoints(TSysModel& Model, int32_t Camera) {
  const uint8_t other = Camera == 1 ? 1 : 2;
  int32_t removed = 0;
  for (TSysVertex* v : Model.Vertices) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    // Camera 1 keeps the points whose mask has bit 1, other values those with bit 2, so a point
    // with both bits stays either way. Points without extended data stay too.
    if (!d || (d->GetCameraMask() & other) != 0) continue;
    Model.DeleteVertex(v, false);
    ++removed;
  }
  Model.ColorFlags = 4;
  return removed;
}

TSimpleOpSubscanView SimpleOpExtractSubscanScanLine(TSysModel& Input, TSysModel& Output, int32_t Subscan,
                                                    int32_t ScanLine, bool ColourByCamera, bool Fast) {
  TSimpleOpSubscanView view;
  // Output is emptied before the input is checked, so it is empty when the exception below is
  // raised.
  Output.Clear();
  TSysVertexList& list = Input.Vertices;
  // The walk starts at the second vertex, whose subscan and scan line become the reference, and
  // reaches the first vertex last.
  TSysVertex* start = list.Count >= 2 ? list.First->Next.Get() : nullptr;
  const TExtendedScanData* first = ExtendedScanDataOf(start);
  if (!first) throw Exception("Failed to show points. No extended data pressent or no vertices.");
  const int32_t l0 = first->GetScanLine(), s0 = first->GetSubscan();

  int32_t previous = s0;
  TSysVertex* v = start;
  // Counts the changes over the whole input, whatever is shown later. Subscans 3, 3, 4, 3 give two
  // changes.
  for (int32_t i = 0; i < list.Count; ++i, v = ScanToolRingNext(list, v))
    if (const TExtendedScanData* d = ExtendedScanDataOf(v)) {
      if (i > 0 && d->GetSubscan() != previous) ++view.SubscanChanges;
      previous = d->GetSubscan();
    }

  int32_t line = 0;
  v = start;
  for (int32_t i = 0; i < list.Count; ++i, v = ScanToolRingNext(list, v)) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (!d) continue;
    // Subscan and ScanLine are distances from the starting point in either direction: from subscan
    // 7, a Subscan of 2 shows 5 and 9. A ScanLine of -1 shows every line.
    const bool shown = std::abs(d->GetSubscan() - s0) == Subscan &&
                       (ScanLine == -1 || std::abs(int32_t(d->GetScanLine()) - l0) == ScanLine);
    if (!shown) {
      // Fast ends at the first unsuitable point after a hit, so matching points further on in the
      // list are left out.
      if (Fast && Output.Vertices.Count > 0) break;
      continue;
    }
    TSysVertex* copy = Output.AddVertexCopy(*v);
    if (ColourByCamera)
      copy->VertexColor = d->ScanQuality == kScanToolStereo ? kScanToolBlue
                          : (d->GetCameraMask() & 1)        ? kScanToolGreen
                                                            : kScanToolRed;
    if (d->GetScanLine() != line) {
      ++view.ScanLineChanges;
      line = d->GetScanLine();
    }
  }
  Output.ColorFlags = 4;
  return view;
}

int32_t SimpleOpShowScanLine42(TSysModel& Input, TSysModel& Output) {
  static constexpr uint32_t kColours[5] = {kScanToolBlue, kScanToolGreen, kScanToolRed, kScanToolYellow,
                                           kScanToolBlack};
  Output.Clear();
  TSysVertexList& list = Input.Vertices;
  int32_t taken = 0;
  TSysVertex* v = list.Count >= 2 ? list.First->Next.Get() : nullptr;
  for (int32_t i = 0; v && i < list.Count && taken < 250; ++i, v = ScanToolRingNext(list, v)) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (!d) continue;
    if (d->GetScanLine() >= 43) break;
    if (d->GetScanLine() != 42) continue;
    ++taken;
    // The count is raised before it picks the colour, so the first point is green and the fifth
    // blue. The input vertex is coloured as well as its copy.
    v->VertexColor = kColours[taken % 5];
    Output.AddVertexCopy(*v);
  }
  Output.ColorFlags = 4;
  return taken;
}

int32_t SimpleOpExtractTriangulatedSubscan(TSysModel& Model, int32_t K) {
  TSysModel copy;
  copy.Assign(Model);
  // Old selections are cleared in the copy, since its selected facets are what is handed back.
  copy.Facets.AndFlags(~1u);
  int32_t smin = 0, smax = -1;
  bool any = false;
  // The first corner decides a facet's subscan, here and in the selection below.
  for (TSysFacet* f : Model.Facets)
    if (const TExtendedScanData* d = ExtendedScanDataOf(f->Vertex[0])) {
      smin = any ? std::min(smin, d->GetSubscan()) : d->GetSubscan();
      smax = any ? std::max(smax, d->GetSubscan()) : d->GetSubscan();
      any = true;
    }
  int32_t selected = 0;
  for (TSysFacet* f : copy.Facets) {
    const TExtendedScanData* d = ExtendedScanDataOf(f->Vertex[0]);
    // K counts from the lowest subscan present. With subscans 4 to 7, K = 1 picks 5 and the
    // function returns 4, the width of the range with any gaps included.
    if (any && d && d->GetSubscan() == smin + K) {
      f->Flags |= 1u;
      ++selected;
    }
  }
  // The model is cleared whether or not something was selected, so a K outside the range leaves it
  // empty.
  Model.Clear();
  // With no facet selected the copy would hand over its marked vertices.
  if (selected > 0) Model.AssignSelected(copy, 0, true);
  // The facets taken over were marked for the copying; the model is returned without a selection.
  Model.Facets.AndFlags(~1u);
  return any ? smax - smin + 1 : 0;
}
