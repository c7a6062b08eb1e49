// Copying the component placements from the other ear: the initial
// placement and the final one. Both features of an ear hold the same
// components in the same order, so the component that this ear's initial
// placement works on is matched once in the other ear's list and its index
// serves both steps.

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"

namespace {

TdovComponent* ComponentAt(TdovComponentList& list, int32_t index) {
  return index >= 0 && index < list.Count() ? list.GetComponent(index) : nullptr;
}

// The other ear's placement of a floating component in this ear. The mirror
// in K makes the frame left-handed, so it is made a rotation again; an extra
// electronics module is drawn facing the other way on the other side and
// gets half a turn about its own Z axis through its model's box centre.
TMatrix4x4f MappedFloatingMatrix(TdovComponent& target, const TdovComponent& source, const TMatrix4x4f& k) {
  TMatrix4x4f m = MatrixMultiply4x4f(k, source.GetMatrix());
  OrthonormalizeMatrix(m, 2);
  if (dynamic_cast<THearingInstrumentExtraElectronicsComponent*>(&target)) {
    if (TSysModel* model = target.GetVisualSysModel()) {
      float x0, x1, y0, y1, z0, z1;
      model->GetBounds(x0, x1, y0, y1, z0, z1);
      const TVector3f c{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
      const TMatrix4x4f turn =
          MatrixMultiply4x4f(TranslationMatrix4x4f(c.X, c.Y, c.Z),
                             MatrixMultiply4x4f(RotationMatrixZ4x4f(0, -1), TranslationMatrix4x4f(-c.X, -c.Y, -c.Z)));
      m = MatrixMultiply4x4f(m, turn);
    }
  }
  return m;
}

// The other ear's vent spline, point by point through K, into the initial
// vent component; then the vent feature takes the same curve.
void CopyInitialVent(THearingInstrumentInitialVentComponent& target,
                     const THearingInstrumentInitialVentComponent& source, const TMatrix4x4f& k, TSysModel* surface,
                     TOVentFeature* vent) {
  TSysSpline& spline = *target.Spline;
  spline.Clear();
  for (TSysVertex* v : source.Spline->Points()) spline.AddPoint(PointTransform4x4f(v->Position(), k));
  spline.AllSet = spline.PointCount > 1;
  target.UpdateSpline(/*Highlight=*/false, surface);
  if (!vent || !vent->GetSpline()) return;
  vent->ClearSpline();
  TSysSpline* to = vent->GetSpline();
  for (TSysVertex* v : spline.Points()) to->AddPoint(v->Position());
  to->AllSet = spline.AllSet;
}

// A surface component carried over: the other's placement on its surface
// and its pick, moved by K. The component's own fields are this ear's
// already, so they are replaced first; moving them would throw them to the
// mirrored side.
void CopySurfacePlacement(TdovGenericSurfaceComponent& target, const TdovGenericSurfaceComponent& source,
                          const TMatrix4x4f& k) {
  target.Point = source.Point;
  target.Normal = source.Normal;
  target.IntersectionPoint = source.IntersectionPoint;
  target.TiltDirection = source.TiltDirection;
  target.Selection->Assign(*source.Selection);
  TransformSurfaceComponent(&target, k);
}

TSysModel* OutputOf(TOFeature& feature) { return dynamic_cast<TSysModel*>(feature.GetOutputModel()); }

}  // namespace

int32_t TekSkinModelling::OtherEarComponentIndex(const TekSkinModelling& other) const {
  auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement);
  auto* otherInitial = dynamic_cast<TOInitialPlacementFeature*>(other.FInitialPlacement);
  if (!initial || !otherInitial || initial == otherInitial) return -1;
  TdovComponent* current = initial->CurrentComponentItem();
  return current ? otherInitial->GetComponents().IndexOfComponent(current) : -1;
}

void TekSkinModelling::CopyInitialPlacementFrom(const TekSkinModelling& other, const TMatrix4x4f& k) {
  const int32_t index = OtherEarComponentIndex(other);
  if (index < 0) return;
  auto& initial = *dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement);
  auto& otherInitial = *dynamic_cast<TOInitialPlacementFeature*>(other.FInitialPlacement);
  TdovComponent* target = initial.CurrentComponentItem();
  TdovComponent* source = ComponentAt(otherInitial.GetComponents(), index);
  if (!target || !source || target == source) return;

  if (dynamic_cast<TdovFloatingComponent*>(target) && dynamic_cast<TdovFloatingComponent*>(source)) {
    initial.SetCurrentMatrix(MappedFloatingMatrix(*target, *source, k));
    initial.UpdateCurrentComponent();
  } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(target)) {
    auto* from = dynamic_cast<THearingInstrumentInitialVentComponent*>(source);
    if (!from) return;
    CopyInitialVent(*vent, *from, k, OutputOf(initial), FVentFeature);
    FLegacyVentPoints.reset();
  } else if (auto* faceplate = dynamic_cast<THearingInstrumentFaceplateComponent*>(target)) {
    auto* from = dynamic_cast<THearingInstrumentFaceplateComponent*>(source);
    if (!from) return;
    CopySurfacePlacement(*faceplate, *from, k);
    faceplate->Offset = from->Offset;
    faceplate->Rotation = from->Rotation;
    initial.UpdateCurrentComponent();
  }
}

void TekSkinModelling::CopyFinalPlacementFrom(const TekSkinModelling& other, const TMatrix4x4f& k) {
  const int32_t index = OtherEarComponentIndex(other);
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  auto* otherPlace = dynamic_cast<TOPlaceComponentsFeature*>(other.FPlaceComponents);
  if (index < 0 || !place || !otherPlace || place == otherPlace) return;
  TdovComponent* target = place->CurrentComponentObject();
  TdovComponent* source = ComponentAt(otherPlace->Components(), index);
  if (!target || !source || target == source) return;

  if (dynamic_cast<TdovFloatingComponent*>(target) && dynamic_cast<TdovFloatingComponent*>(source)) {
    place->SetCurrentMatrix(MappedFloatingMatrix(*target, *source, k));
    place->PlaceCurrentComponent();
  } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(target)) {
    auto* from = dynamic_cast<THearingInstrumentInitialVentComponent*>(source);
    if (!from) return;
    auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement);
    CopyInitialVent(*vent, *from, k, initial ? OutputOf(*initial) : nullptr, FVentFeature);
    FLegacyVentPoints.reset();
  } else if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(target)) {
    // A surface component that was never placed has nothing to keep across.
    auto* from = dynamic_cast<TdovGenericSurfaceComponent*>(source);
    if (!from || VectorLength3f(surface->Normal) <= 0.1f) return;
    surface->Point = PointTransform4x4f(from->Point, k);
    surface->IntersectionPoint = PointTransform4x4f(from->IntersectionPoint, k);
    surface->SetNormal(VectorNormalize3f(VectorSub3f(surface->IntersectionPoint, surface->Point)));
    const TVector3f tilt = PointTransform4x4f(VectorAdd3f(from->IntersectionPoint, from->TiltDirection), k);
    surface->TiltDirection = VectorNormalize3f(VectorSub3f(tilt, surface->IntersectionPoint));
    TvoSelectionComponentA& selection = *surface->Selection;
    selection.Assign(*from->Selection);
    for (int32_t i = 0; i < selection.Count; ++i)
      if (auto* pick = selection.GetSelection(i)->DataAs<TssaClosestSelection>()) {
        pick->Point = PointTransform4x4f(pick->Point, k);
        pick->HitPoint = PointTransform4x4f(pick->HitPoint, k);
        pick->Direction = VectorNormalize3f(VectorSub3f(pick->HitPoint, pick->Point));
        break;
      }
    selection.Execute();
  }
}
