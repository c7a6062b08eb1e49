// The shape boolean's model subtraction: the volume control placed by its
// control, tilting and slide points, its transform items moved onto that
// axis and the cavity model subtracted from the shell.

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Places the volume control of a shape boolean and keeps the linked transform items on its axis.
// The saved tilting and slide members are the lasting copy; handlers load them into
// FOperation.VolumeControl, change the axis there and store them again. PressVolumeControl must
// come before DragVolumeControl, which acts on the Grab it set and on the points it loaded.
// Changes of axis reach the transform items through PlaceVolumeControl, and PlaceModelSubtract
// repeats that placement when the model to subtract is needed.
bool OShapeBoolItemMatrix(TFeatureTreeItem* item, TMatrix4x4f& m) {
  auto* matrix = item ? dynamic_cast<const IFeatureMatrix*>(item->GetData()) : nullptr;
  if (!matrix) return false;
  matrix->GetMatrix(m);
  return true;
}

}  // namespace

// The check box alone is not enough: the fixed axis comes from the cut transform item, so without
// that item the control behaves as freely tiltable.
bool TOShapeBoolFeatureForm::FixedAngle() const {
  return ChBoxVolumeControlFixedAngle->isChecked() && CutTransformItem() != nullptr;
}

// Restores T and S only. D has no saved copy here; the press and click handlers take it from the
// control point's hit right after this call.
void TOShapeBoolFeatureForm::LoadVolumeControlPoints() {
  TVolumeControlPlacement& vc = FOperation.VolumeControl;
  vc.T = {ptTiltingX_SAVE, ptTiltingY_SAVE, ptTiltingZ_SAVE};
  vc.S = {ptSlideX_SAVE, ptSlideY_SAVE, ptSlideZ_SAVE};
}

void TOShapeBoolFeatureForm::StoreVolumeControlPoints() {
  const TVolumeControlPlacement& vc = FOperation.VolumeControl;
  ptTiltingX_SAVE = vc.T.X;
  ptTiltingY_SAVE = vc.T.Y;
  ptTiltingZ_SAVE = vc.T.Z;
  ptSlideX_SAVE = vc.S.X;
  ptSlideY_SAVE = vc.S.Y;
  ptSlideZ_SAVE = vc.S.Z;
}

// The negated comparison turns away a NaN length as well as a zero one, so the items keep their
// place when there is no usable direction. Either item may be missing and is then skipped.
void TOShapeBoolFeatureForm::PlaceVolumeControl(const TVector3f& q, const TVector3f& direction) {
  if (!(VectorLength3f(direction) > 0)) return;
  for (TFeatureTreeItem* item : {ReferenceTransformItem(), CavityTransformItem()})
    if (item) PlaceTransformItem(q, direction, item);
  // The matrix is read after the move, so the tilting handles follow the reference item's new
  // place. Without a matrix they stay where they were.
  TMatrix4x4f reference{};
  if (OShapeBoolItemMatrix(ReferenceTransformItem(), reference))
    FOperation.VolumeControl.UpdateTiltingHandles(reference);
}

// Does two jobs: it renews the control point's hit and D from the stored ray, then finds the axis.
// A ray that misses keeps the old hit, and a fixed angle can still give an axis then; a free angle
// cannot, as it needs the facet's normal.
bool TOShapeBoolFeatureForm::VolumeControlAxis(TVector3f& axis) {
  TssaClosestSelection* c = FOperation.ControlPoint();
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!c || !model) return false;
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  if (model->Facets.Count > 0 && VectorLength3f(c->Direction) > 0)
    model->Facets.GetSearchCube()->IntersectSegment(c->Point, c->Direction, facet, hit);
  if (facet) {
    c->HitPoint = hit;
    c->Found = true;
    FOperation.VolumeControl.D = hit;
  }
  TMatrix4x4f cut{};
  if (FixedAngle() && OShapeBoolItemMatrix(CutTransformItem(), cut)) {
    // Subtracting the transformed origin removes the translation. A pure shift by (5, 0, 0) gives
    // (5, 1, 0) - (5, 0, 0) = (0, 1, 0). The result is not normalised, so a scale in the matrix
    // shows in its length.
    axis = VectorSub3f(PointTransform4x4f({0, 1, 0}, cut), PointTransform4x4f({0, 0, 0}, cut));
    return VectorLength3f(axis) > 0;
  }
  if (!facet) return false;
  axis = VectorNormalize3f(facet->Normal);
  return true;
}

TSysModel* TOShapeBoolFeatureForm::PlaceModelSubtract() {
  TFeatureTreeItem* reference = ReferenceTransformItem();
  if (!reference || !FAssemblyForm) return nullptr;
  TVolumeControlPlacement& vc = FOperation.VolumeControl;
  LoadVolumeControlPoints();
  // A control point set without its axis (a first pick, a stored ray)
  // takes the surface normal as the axis at the start distance.
  if (!vc.IsSet()) {
    const TssaClosestSelection* c = FOperation.ControlPoint();
    if (!c || !c->HitFacet) return nullptr;
    vc.Distance = TVolumeControlPlacement::kStartDistance;
    vc.SetAxis(c->HitFacet->Normal);
    StoreVolumeControlPoints();
  }
  HandOverVolumeControl();
  // The distance is measured again from the points themselves: S at (0, 0, 12) and D at (0, 0, 2)
  // give 10.
  vc.Distance = VectorLength3f(VectorSub3f(vc.S, vc.D));
  PlaceVolumeControl(vc.ComponentPoint(), vc.ComponentDirection());
  TFeatureTreeItem* cavity = CavityTransformItem();
  TSysModel* model = ModelAfterItem(FAssemblyForm, cavity ? cavity : reference);
  // An empty model is reported as null, so the caller has one case to test for.
  return model && model->Facets.Count > 0 ? model : nullptr;
}

// Needs a control point that has already met the surface. D is refreshed before the hit test,
// because the saved points do not include it; the result tells whether a handle was grabbed.
bool TOShapeBoolFeatureForm::PressVolumeControl(const TVector3f& origin, const TVector3f& direction) {
  TssaClosestSelection* c = FOperation.ControlPoint();
  TVolumeControlPlacement& vc = FOperation.VolumeControl;
  if (!c || !c->Found) return false;
  LoadVolumeControlPoints();
  vc.D = c->HitPoint;
  if (vc.Press(origin, direction, FixedAngle()) == TVolumeControlPlacement::vgControl) {
    TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
    // Starts as the old hit. The drag begins at the surface under the ray when a facet is met
    // there, else at the control point itself.
    TVector3f under = c->HitPoint;
    TSysFacet* facet = nullptr;
    if (model && model->Facets.Count > 0)
      model->Facets.GetSearchCube()->IntersectSegment(origin, direction, facet, under);
    FOperation.StartDrag(facet ? under : c->HitPoint);
  }
  return vc.Grab != TVolumeControlPlacement::vgNone;
}

void TOShapeBoolFeatureForm::DragVolumeControl(const TVector3f& origin, const TVector3f& direction) {
  TVolumeControlPlacement& vc = FOperation.VolumeControl;
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  if (!model) return;
  switch (vc.Grab) {
    case TVolumeControlPlacement::vgControl: {
      // A failed move returns before anything is stored, so the last good placement stays.
      if (!FOperation.DragControlPoint(*model, origin, direction)) return;
      FDragMoved = true;
      const TssaClosestSelection* c = FOperation.ControlPoint();
      vc.D = c->HitPoint;
      TVector3f axis = VectorNormalize3f(c->HitFacet->Normal);
      TMatrix4x4f cut{};
      // With a fixed angle the control still follows the surface, but its axis is the cut
      // transform's Y direction instead of the facet's normal.
      if (FixedAngle() && OShapeBoolItemMatrix(CutTransformItem(), cut))
        axis = VectorSub3f(PointTransform4x4f({0, 1, 0}, cut), PointTransform4x4f({0, 0, 0}, cut));
      if (vc.SetAxis(axis)) PlaceVolumeControl(vc.ComponentPoint(), vc.ComponentDirection());
      break;
    }
    case TVolumeControlPlacement::vgTilting:
    case TVolumeControlPlacement::vgSlide: {
      const TVector3f before = vc.Axis();
      if (vc.Grab == TVolumeControlPlacement::vgTilting)
        vc.MoveTilting(origin, direction);
      else
        vc.MoveSlide(origin, direction);
      FDragMoved = true;
      PlaceVolumeControl(vc.MovedComponentPoint(), VectorNegate3f(before));
      break;
    }
    default:
      return;
  }
  // Reached only when a grabbed point was handled; with no grab the saved points are left alone.
  StoreVolumeControlPoints();
}

void TOShapeBoolFeatureForm::ChBoxVolumeControlFixedAngleClick() {
  if (ComboBoxType->currentIndex() != 5 || !ReferenceTransformItem() || !FOperation.ControlPoint()) return;
  TVolumeControlPlacement& vc = FOperation.VolumeControl;
  LoadVolumeControlPoints();
  vc.D = FOperation.ControlPoint()->HitPoint;
  // Measured before VolumeControlAxis, which may move D to a new hit. The control thus keeps the
  // distance it had, rather than one to the renewed point.
  vc.Distance = VectorLength3f(VectorSub3f(vc.S, vc.D));
  TVector3f axis{};
  // No axis (the ray misses and no cut transform): the points stay.
  if (!VolumeControlAxis(axis) || !vc.SetAxis(axis)) return;
  PlaceVolumeControl(vc.ComponentPoint(), vc.ComponentDirection());
  StoreVolumeControlPoints();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOShapeBoolFeatureForm::BtnOstravaVolumeControClearClick() {
  FOperation.ClearControlPoint();
  FOperation.VolumeControl.Clear();
  // Stores the cleared points too; otherwise the next load would bring the old ones back.
  StoreVolumeControlPoints();
  Rebuild();
}

void TOShapeBoolFeatureForm::BtnClearClick() {
  ClearModelSubtractLinks();
  BtnApply->setEnabled(true);
}

void TOShapeBoolFeatureForm::DrawVolumeControl() {
  const TVolumeControlPlacement& vc = FOperation.VolumeControl;
  TFeatureTreeItem* reference = ReferenceTransformItem();
  if (!reference || !FOperation.ControlPoint()) return;
  // While the control point itself is dragged, neither handles nor arrows are drawn; the
  // transparency below is still applied.
  if (!(FDragging && vc.Grab == TVolumeControlPlacement::vgControl)) {
    if (!FixedAngle()) {
      const bool tilting = FDragging && vc.Grab == TVolumeControlPlacement::vgTilting;
      DrawSphere3D(vc.T, TColor(tilting ? 0xFFFF : 0x800080), 10, 0.3f);
      // Joins the handles in pairs 0-2, 1-3, 4-6 and 5-7, so the array must hold at least eight.
      for (int32_t i : {0, 1, 4, 5}) DrawLine3D(vc.Handles[i], vc.Handles[i + 2], TColor(0x808080), 3.0f);
      DrawLine3D(vc.T, vc.D, TColor(0), 1.0f);
    }
    const bool slide = FDragging && vc.Grab == TVolumeControlPlacement::vgSlide;
    DrawSphere3D(vc.S, TColor(slide ? 0xFFFF : 255), 10, 0.2f);
    // Three tenths of the way from T to D: with 10 between them each arrow is 3 long. The two
    // arrows from S point both ways along the slide.
    const TVector3f down = VectorScale3f(VectorSub3f(vc.D, vc.T), 0.3f);
    DrawArrow3D(vc.S, VectorAdd3f(vc.S, down), TColor(0x8000), TColor(0x8000), 20, 0.3f, 0.05f);
    DrawArrow3D(vc.S, VectorSub3f(vc.S, down), TColor(0x8000), TColor(0x8000), 20, 0.3f, 0.05f);
  }
  if (TSysModel* placed = ModelAfterItem(FAssemblyForm, reference))
    placed->TransparencyLevel = TransparencyOf(TBTransparency->value());
}
