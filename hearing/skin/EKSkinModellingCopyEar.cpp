// Copying the current step from the other ear. Labs model both shells of
// one patient together; the settings of one ear are carried into the other
// through the two impressions' template transforms, mirrored in X, so that
// the two shells come out alike without placing everything twice.

#include <cmath>
#include <memory>
#include <numbers>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "skins/SkinHostUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr uint8_t kFilletStep = 4;
constexpr uint8_t kStepVentStep = 5;
constexpr uint8_t kInitialPlacementStep = 7;
constexpr uint8_t kIntersectionCutStep = 9;
constexpr uint8_t kVentStep = 12;
constexpr uint8_t kTransducerExitStep = 13;
constexpr uint8_t kFinalPlacementStep = 14;
// How far above this ear's surface the copied pick ray starts.
constexpr float kExitRayHeight = 5;

TMatrix4x4f Inverted(TMatrix4x4f m) {
  if (!MatrixInvert4x4f(m)) return IdentityMatrix4x4f;
  return m;
}

// A direction of the other ear in this one: turned by K, translation left
// out, and of unit length again (K is a mirror, but the template transforms
// may scale).
TVector3f MapDirection(const TVector3f& v, const TMatrix4x4f& k) { return VectorNormalize3f(VectorRotate4x4f(v, k)); }

void CopyFillet(TOFilletFeature& target, const TOFilletFeature& source, const TMatrix4x4f& k) {
  target.UseCenterLine = false;
  target.SlideDist = source.SlideDist;
  target.WallDistance = source.WallDistance;
  target.PlateauDistance = source.PlateauDistance;
  target.Subdivisions = source.Subdivisions;
  target.PostProcessLoft = source.PostProcessLoft;
  target.Extend = source.Extend;
  target.SwapDirection = source.SwapDirection;
  target.TipPlate = source.TipPlate;
  target.RefineDecimateLoft = source.RefineDecimateLoft;
  target.WeightFactorTop = source.WeightFactorTop;
  target.WeightFactorBottom = source.WeightFactorBottom;
  target.SetLoftMethod(source.GetLoftMethod());
  target.ScaleAlong = source.ScaleAlong;
  target.ScaleAcross = source.ScaleAcross;
  // The fitting's presets would overwrite the settings just copied, so the
  // identifier goes in first and the settings after it.
  if (target.GetTipFitting_ID() != source.GetTipFitting_ID()) {
    target.SetTipFitting_ID(source.GetTipFitting_ID());
    target.SetLoftMethod(source.GetLoftMethod());
    target.RefineDecimateLoft = source.RefineDecimateLoft;
    target.WeightFactorTop = source.WeightFactorTop;
    target.WeightFactorBottom = source.WeightFactorBottom;
    target.TipPlate = source.TipPlate;
  }
  // The plate's offset and turn are in the plane's own 2-D frame, which the
  // mirror flips in its first axis.
  target.TipPlateCenter = {-source.TipPlateCenter.X, source.TipPlateCenter.Y};
  float rotation = std::numbers::pi_v<float> - source.TipPlateRotation;
  const float fullTurn = 2 * std::numbers::pi_v<float>;
  while (rotation < 0) rotation += fullTurn;
  while (rotation >= fullTurn) rotation -= fullTurn;
  target.TipPlateRotation = rotation;
  // The cut plane, when the other fillet has one.
  if (VectorSqrLength3f(source.PlaneNormal) > 0.1f) {
    target.PlanePoint = PointTransform4x4f(source.PlanePoint, k);
    target.PlaneNormal = MapDirection(source.PlaneNormal, k);
    // The two canals are alike, not equal: the plane goes through the
    // centre of this canal's own section nearest to the mapped point.
    TSysModel* input = target.GetInputModel();
    if (input && input->Facets.Count > 0) {
      std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(input, target.PlanePoint, target.PlaneNormal));
      if (TvoSlice* slice = layer ? NearestSliceInLayer(*layer, target.PlanePoint) : nullptr; slice && slice->Count > 0)
        target.PlanePoint = slice->Centroid();
    }
  }
}

void CopyStepVent(TOStepVentFeature& target, TOStepVentFeature& source, const TMatrix4x4f& k) {
  // A new identifier drops the cached models; the same one keeps them, so
  // they are dropped here by hand.
  target.SetStepVentID("");
  target.SetStepVentID(source.GetStepVentID());
  if (!source.IsPlaced()) return;
  target.SetTilt(source.GetTilt());
  target.SetYScale(source.GetYScale());
  target.Position = PointTransform4x4f(source.Position, k);
  target.ptStepVentSel = PointTransform4x4f(source.ptStepVentSel, k);
  target.vnStepVentSel = MapDirection(source.vnStepVentSel, k);
  // The direction stays across this step vent's own up axis.
  target.ComputeFilletFrame();
  const TVector3f up = VectorNormalize3f(target.FrameNormal());
  target.Direction = VectorNormalize3f(VectorProjectOnPlane3f(MapDirection(source.Direction, k), up));
}

void CopyVentSpline(TOVentFeature& target, const TOVentFeature& source, const TMatrix4x4f& k) {
  TSysSpline* from = source.GetSpline();
  TSysSpline* to = target.GetSpline();
  if (!from || !to) return;
  target.ClearSpline();
  for (TSysVertex* v : from->Points()) to->AddPoint(PointTransform4x4f(v->Position(), k));
  to->AllSet = to->PointCount > 1;
}

// The exit is found again on this ear's own surface, since the mirrored
// point of the other ear lies near it but not on it; without a hit on the
// other ear the pick ray is carried over as it is.
void CopyTransducerExit(TOTipFittingsFeature& target, const TOTipFittingsFeature& source, const TMatrix4x4f& k) {
  if (!source.HasFittingRay()) return;
  TVector3f hit{};
  TVector3f normal{};
  TSysModel* input = target.GetInputModel();
  if (source.IntersectFittingRay(hit, normal) && input && input->Facets.Count > 0) {
    TSysFacet* facet = nullptr;
    TVector3f nearest{};
    input->Facets.GetSearchCube()->FindClosest(PointTransform4x4f(hit, k), facet, nearest, 1e20f);
    if (facet) {
      const TVector3f n = VectorNormalize3f(facet->Normal);
      target.FittingRayOrigin = VectorAdd3f(nearest, VectorScale3f(n, kExitRayHeight));
      target.FittingRayDirection = VectorNegate3f(n);
      return;
    }
  }
  target.FittingRayOrigin = PointTransform4x4f(source.FittingRayOrigin, k);
  target.FittingRayDirection = VectorRotate4x4f(source.FittingRayDirection, k);
}

// The other view's rotation: a direction of the other ear is carried into
// this ear by K, turned as this view turns it and mirrored across the
// screen's vertical. Both mirrors together leave a rotation, which is made
// orthonormal again because the template transforms may scale.
void MirroredViewRotation(const TObjectTransform& active, const TMatrix4x4f& k, TObjectTransform& other) {
  TMatrix4x4f turn;
  QuaternionToMatrix4x4f(active.Rotation, /*transpose=*/true, turn);
  TMatrix4x4f kRotation = k;
  for (int i = 0; i < 3; ++i) kRotation[i].W = 0;
  TMatrix4x4f mirrorX = IdentityMatrix4x4f;
  mirrorX[0].X = -1;
  TMatrix4x4f m = MatrixMultiply4x4f(mirrorX, MatrixMultiply4x4f(turn, kRotation));
  OrthonormalizeMatrix(m, 1);
  MatrixToQuaternion4x4f(m, /*transpose=*/true, other.Rotation);
}

}  // namespace

bool TekSkinModelling::IsRightEar() const {
  return FPlaneCutAndOffset && FPlaneCutAndOffset->HearingAidSide == haSide_Right;
}

TekSkinModelling* TekSkinModelling::OtherEarSkin() const {
  ISkinHost* host = GetHost();
  if (!host) return nullptr;
  TAssyForm* document = host->EarDocument(IsRightEar() ? 0 : 1);
  auto* other = document ? dynamic_cast<TekSkinModelling*>(document->GetSkin()) : nullptr;
  return other == this ? nullptr : other;
}

TMatrix4x4f TekSkinModelling::EarMappingFrom(const TekSkinModelling& other) const {
  const TMatrix4x4f thisTemplate = FPlaneCutAndOffset ? FPlaneCutAndOffset->GetTemplateTransform() : IdentityMatrix4x4f;
  const TMatrix4x4f otherTemplate =
      other.FPlaneCutAndOffset ? other.FPlaneCutAndOffset->GetTemplateTransform() : IdentityMatrix4x4f;
  TMatrix4x4f mirrorX = IdentityMatrix4x4f;
  mirrorX[0].X = -1;
  return MatrixMultiply4x4f(Inverted(thisTemplate), MatrixMultiply4x4f(mirrorX, otherTemplate));
}

void TekSkinModelling::CopyStepFromOtherEar() {
  if (TekSkinModelling* other = OtherEarSkin()) CopyStepFrom(*other);
}

TMatrix4x4f TekSkinModelling::ElectronicsMappingFrom(const TekSkinModelling& other) const {
  TMatrix4x4f mirrorZ = IdentityMatrix4x4f;
  mirrorZ[2].Z = -1;
  return MatrixMultiply4x4f(FPlacementMatrix, MatrixMultiply4x4f(mirrorZ, Inverted(other.FPlacementMatrix)));
}

TekSkinModelling::TIntersectionCutCopy& TekSkinModelling::CopyIntersectionCutFrom() {
  static TIntersectionCutCopy copy;
  return copy;
}

void TekSkinModelling::CancelEditorOf(TObject* feature) {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  if (feature && editor && editor->GetVisible() && editor->GetFeature() == feature) editor->CancelForm();
}

void TekSkinModelling::RefreshEditorOf(TObject* feature) {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  if (feature && editor && editor->GetFeature() == feature) editor->GetSettingsFromFeature();
}

void TekSkinModelling::LockViewOf(TekSkinModelling& other) const {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  auto* otherDocument = dynamic_cast<TAssyForm*>(other.GetDocument());
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  TwyOpenGLWindowComponentA* otherView = otherDocument ? otherDocument->GetView() : nullptr;
  if (!view || !otherView || view == otherView || !view->ObjectTransform || !otherView->ObjectTransform) return;
  otherView->ObjectTransform->Scale = view->ObjectTransform->Scale;
  MirroredViewRotation(*view->ObjectTransform, EarMappingFrom(other), *otherView->ObjectTransform);
  otherView->ClampObjectTransform();
  otherDocument->Redraw();
}

void TekSkinModelling::CopyStepFrom(const TekSkinModelling& other) {
  const TMatrix4x4f k = EarMappingFrom(other);
  auto redraw = [this] {
    if (GetDocument()) GetDocument()->Redraw();
  };
  switch (FCurrentStep) {
    case kFilletStep: {
      auto* target = dynamic_cast<TOFilletFeature*>(FNewFilletTip);
      auto* source = dynamic_cast<const TOFilletFeature*>(other.FNewFilletTip);
      if (!target || !source || target == source) break;
      // The open editor would write its own values back over the copy.
      CancelEditorOf(FNewFilletTip);
      CopyFillet(*target, *source, k);
      EditField(FNewFilletTip);
      break;
    }
    case kStepVentStep: {
      auto* target = dynamic_cast<TOStepVentFeature*>(FStepVent1);
      auto* source = dynamic_cast<TOStepVentFeature*>(other.FStepVent1);
      if (!target || !source || target == source) break;
      CancelEditorOf(FStepVent1);
      CopyStepVent(*target, *source, k);
      if (source->IsPlaced()) RebuildFeature(FStepVent1, /*busy=*/true);
      EditField(FStepVent1);
      break;
    }
    case kInitialPlacementStep:
      CopyInitialPlacementFrom(other, k);
      redraw();
      break;
    case kIntersectionCutStep:
      if (CopyIntersectionCutFrom() && FSplineCutFull && other.FSplineCutFull && FSplineCutFull != other.FSplineCutFull)
        CopyIntersectionCutFrom()(*this, other, ElectronicsMappingFrom(other), k);
      redraw();
      break;
    case kVentStep:
      // Always the other ear's spline: this ear's own points are already in
      // this ear and mapping them by K would throw them to the mirrored side.
      if (!FVentFeature || !other.FVentFeature || FVentFeature == other.FVentFeature) break;
      CopyVentSpline(*FVentFeature, *other.FVentFeature, k);
      RebuildFeature(FVentFeature, /*busy=*/true);
      RefreshEditorOf(FVentFeature);
      break;
    case kTransducerExitStep:
      if (!FNewTransducerExit || !other.FNewTransducerExit || FNewTransducerExit == other.FNewTransducerExit) break;
      CopyTransducerExit(*FNewTransducerExit, *other.FNewTransducerExit, k);
      RebuildFeature(FNewTransducerExit, /*busy=*/true);
      RefreshEditorOf(FNewTransducerExit);
      break;
    case kFinalPlacementStep:
      CopyFinalPlacementFrom(other, k);
      redraw();
      break;
    default:
      break;
  }
}
