/*
 * Registers a scan in stages: a coarse fit, a cut at its opening, an optional canal refinement and
 * the placing of the reference's splines. Execute closes a local copy of IModel for the coarse
 * fit, then cuts and moves that stage's output copy before AdjustCanal refines it. The matrices
 * must be final before PlaceSplines inverts their product. OModel serves only as the surface the
 * splines snap to, so it has to lie in the scan's original frame.
 */
#include "scanproc/registration/dovRegisterComponentA.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/GaugeUtils.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/ijRegisterComponentA.h"
#include "scanproc/registration/puICPRegisterComponentA.h"

WB_REGISTER_CLASS(TdovRegisterComponentA);

namespace {

// The axis of the reference ear that the scan's axis may tilt from by at
// most the coarse stage's limit; the reference is a left ear.
constexpr TVector3f kLeftReferenceAxis{0.16f, -0.981f, 0.111f};
// Mirroring in X flips only the X component, so this axis fits the mirrored reference.
constexpr TVector3f kRightReferenceAxis{-0.16f, -0.981f, 0.111f};

void LoadReference(TSysModel& Model, const std::string& FileName, bool Mirrored) {
  Model.LoadFromFile(FileName, nullptr, 0, 100, false);
  if (Mirrored) MirrorModelX(Model);
}

}  // namespace

TdovRegisterComponentA::TdovRegisterComponentA() : SplineList(std::make_unique<TSysSplineList>()) {}
TdovRegisterComponentA::~TdovRegisterComponentA() = default;

TMatrix4x4f TdovRegisterComponentA::TotalMatrix() const { return MatrixMultiply4x4f(CanalMatrix, CoarseMatrix); }

int32_t TdovRegisterComponentA::Fraction(float F) const {
  return SetGaugeFraction(ProgressStart, ProgressEnd, nullptr, F);
}

void TdovRegisterComponentA::CloseOpening(TSysModel& Scan) const {
  if (IsModelClosed(&Scan) || Scan.Vertices.Count == 0) return;
  // New facets about as long as the scan's longer sides.
  double sum = 0, sumSq = 0;
  // An edge shared by two facets is counted twice, a rim edge once.
  int64_t n = 0;
  for (TSysFacet* f : Scan.Facets)
    for (int i = 0; i < 3; ++i) {
      const double d = VectorDistance3f(f->Vertex[i]->Position(), f->Vertex[(i + 1) % 3]->Position());
      sum += d;
      sumSq += d * d;
      ++n;
    }
  const double mean = n > 0 ? sum / n : 0;
  // Rounding can push the variance of nearly equal lengths slightly below zero, which would make
  // the root NaN; hence the floor at 0. Lengths 1, 1 and 4 give mean 2, variance 6 - 4 = 2 and
  // deviation 1.41, so new edges may reach about 4.83.
  const double sd = n > 0 ? std::sqrt(std::max(0.0, sumSq / n - mean * mean)) : 0;
  TkuClosePlanarHoleComponentA close;
  close.OModel = &Scan;
  close.PlanePoint = CutPlanePoint;
  close.PlaneNormal = CutPlaneNormal;
  close.EdgeLengthStatistics = elsConstantValues;
  close.MaxEgdeLength = static_cast<float>(mean + 2 * sd);
  // A scan that stays open is registered all the same.
  close.Execute();
}

int32_t TdovRegisterComponentA::Execute() {
  int32_t result = -1;
  MessageText = "Component exited for unknown reasons";
  if (ProgressGauge != nullptr) ProgressGauge->SetProgress(ProgressStart);
  if (OffsetReferenceModel.empty()) {
    MessageText = "No reference model has been supplied";
    return -1;
  }
  if (VectorLength3f(ModelOrientation) == 0) {
    MessageText = "No Model Orientation has been supplied";
    return -1;
  }
  ModelOrientation = VectorNormalize3f(ModelOrientation);

  // These two outlive the block below, while the scan copy and the reference are freed at its end.
  TSysModel placed;
  TSysSplineList splines;
  {
    TSysModel scan;
    if (IModel != nullptr) scan.Assign(*IModel);
    CloseOpening(scan);
    // Closing can add facets, so links and boundaries are built after it.
    scan.BuildVertexFacetLinks(true);
    scan.FindBoundaries();

    TSysModel reference;
    LoadReference(reference, OffsetReferenceModel, Mirrored);
    splines.Assign(*reference.Splines, false);

    TijRegisterComponentA coarse;
    coarse.IModel = &scan;
    coarse.OModel = &placed;
    coarse.ReferenceModel = &reference;
    coarse.ReferenceAxis = Mirrored ? kRightReferenceAxis : kLeftReferenceAxis;
    coarse.ModelAxis = ModelOrientation;
    coarse.HighPrecision = false;
    coarse.MaxTilt = 35.0f;
    coarse.ProgressGauge = ProgressGauge;
    // The coarse stage gets 10 to 50 percent of the range, the cut ends at 60 and the canal stage
    // runs from 60 to 90. In a range of 0 to 200 the coarse stage thus covers 20 to 100.
    coarse.ProgressStart = Fraction(0.1f);
    coarse.ProgressEnd = Fraction(0.5f);
    int32_t r = -1;
    std::string message;
    // An exception is treated like a returned -1, so both ways of failing end with the same kind
    // of message.
    try {
      r = coarse.Execute();
      message = coarse.MessageText;
    } catch (const std::exception& e) {
      r = -1;
      message = ExceptionMessage(e);
    }
    CoarseMatrix = coarse.Matrix;
    if (r == -1) {
      MessageText = "Coarse registering failed with the message: " + message;
      return -1;
    }
    if (r == 1)
      MessageText = "Coarse registering completed but came with the following warning: " + message;
    else
      MessageText.clear();
    result = r;
  }

  // The coarse stage leaves its output an unmoved copy of the scan.
  TwyPlaneCutComponentA cut;
  // The cut plane is given in the scan's coordinates, so the cut has to come before the model is
  // moved by CoarseMatrix.
  cut.OModel = &placed;
  cut.PlaneNormal = CutPlaneNormal;
  cut.PlanePoint = CutPlanePoint;
  cut.PlaneCutType = pct_Normal;
  if (cut.Execute() == -1) throw Exception("The scan could not be cut at the plane of its opening: " + cut.MessageText);
  if (ProgressGauge != nullptr) ProgressGauge->SetProgress(Fraction(0.6f));
  placed.TransformBy(CoarseMatrix, true);

  // Without a canal reference the run ends here with result 1, and SplineList is not updated.
  if (CanalAdjustment && !AdjustCanal(placed, result)) return result;

  PlaceSplines(splines);
  // Done after PlaceSplines, which refills SplineList and would discard the point. The position is
  // taken as it is, in the scan's frame, without transform or snapping.
  if (VectorLength3f(CentreLineDotPosition) > 0) {
    if (TSysSpline* dot = SplineList->FindByName("CenterLineDot"); dot != nullptr && dot->FirstPoint != nullptr) {
      dot->FirstPoint->SetPosition(CentreLineDotPosition);
      dot->Invalidate();
    } else {
      // Hidden like the splines it joins: the caller shows none of them.
      auto* s = new TSysSpline();
      s->Name = "CenterLineDot";
      s->Visible = false;
      s->AddPoint(CentreLineDotPosition);
      SplineList->Add(s);
    }
  }
  if (ProgressGauge != nullptr) ProgressGauge->SetProgress(ProgressEnd);
  return result;
}

bool TdovRegisterComponentA::AdjustCanal(TSysModel& Placed, int32_t& Result) {
  if (CanalReference.empty()) {
    Result = 1;
    MessageText = "CanalAdjustment was selected but no corresponding reference model was chosen. " + MessageText;
    return false;
  }
  TSysModel canal;
  LoadReference(canal, CanalReference, Mirrored);
  TpuICPRegisterComponentA icp;
  icp.OModel = &Placed;
  icp.DestinationModel = &canal;
  icp.Iterations = 4;
  icp.SetMaxRotation(35);
  icp.SetMaxTranslation(10);
  icp.ProgressGauge = ProgressGauge;
  icp.ProgressStart = Fraction(0.6f);
  icp.ProgressEnd = Fraction(0.9f);
  const int32_t q = icp.Execute();
  // A failed refinement does not end the run: Result and CanalMatrix stay as they were, the
  // message records the failure, and the splines are still placed.
  if (q == -1) {
    MessageText = "CanalAdjustment failed its operation with the message: " + icp.MessageText + ". " + MessageText;
  } else {
    // Keeps a warning from either stage: a coarse 0 with a canal 1 gives 1, and a coarse 1 stays 1
    // when the canal stage returns 0.
    Result |= q;
    CanalMatrix = icp.Matrix;
    MessageText += icp.MessageText;
  }
  return true;
}

void TdovRegisterComponentA::PlaceSplines(TSysSplineList& Reference) {
  // TotalMatrix leads from the scan to the reference, so the splines need its inverse. Snapping
  // follows the transform because only then do they lie near OModel.
  TMatrix4x4f inverse = TotalMatrix();
  MatrixInvert4x4f(inverse);
  Reference.Transform(inverse, true, false);
  Reference.SnapToModel(OModel, 10);
  SplineList->Assign(Reference, false);
  for (TSysSpline* s : *SplineList) s->Visible = false;
}
