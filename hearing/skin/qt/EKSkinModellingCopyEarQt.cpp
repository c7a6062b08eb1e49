// Copying the intersection cut from the other ear: the cut is a form of the
// window side, so the skin's copy of that step is set up from here when the
// library loads.
//
// The top spline follows the electronics, so it goes through the
// electronics mapping J. The bottom spline lies on the impression: while
// both ears cut the same way it goes through the template mapping K moved
// so that the two electronics origins meet, otherwise through J as well.

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/OSplineCutBOperationUnit.h"
#include "hearing/shell/StepVentPlacementUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "view/qt/ValueEdits.h"

namespace {

void CopySplineThrough(const TSysSpline& from, TSysSpline& to, const TMatrix4x4f& m) {
  to.Clear();
  for (TSysVertex* v : from.Points()) to.AddPoint(PointTransform4x4f(v->Position(), m));
}

// The mapped spline has the other ear's sampling on this ear's surface,
// where it can fold and kink; the clean-up runs before the form projects it.
void CleanCopiedSpline(TSysSpline& spline) {
  spline.RemoveLoops(1);
  spline.Simplify(5, 0.2f);
  spline.RemoveSpikes(/*Remove=*/true, 20);
  spline.RemoveKinks(0.2f);
  spline.RemoveSpikes(/*Remove=*/true, 30);
}

void CopyStepVentPlacement(TOSplineCutBFeatureForm& target, TOSplineCutBFeatureForm& source, const TMatrix4x4f& k) {
  const TStepVentPlacement& from = source.StepVentPlacement();
  if (VectorLength3f(from.DownVector) <= 0.9f) return;
  if (target.EditStepVentRotation && source.EditStepVentRotation)
    target.EditStepVentRotation->SetValue(source.EditStepVentRotation->GetValue());
  if (target.EditStepVentDepthScale && source.EditStepVentDepthScale)
    target.EditStepVentDepthScale->SetValue(source.EditStepVentDepthScale->GetValue());
  TStepVentPlacement& to = target.StepVentPlacement();
  to.Position = PointTransform4x4f(from.Position, k);
  to.TopPoint = PointTransform4x4f(from.TopPoint, k);
  to.DownVector = VectorNormalize3f(VectorRotate4x4f(from.DownVector, k));
  // The direction stays in this ear's electronics plane.
  const TVector3f up = VectorNormalize3f(VectorRotate4x4f({0, 1, 0}, to.PlacementTransform));
  to.Direction = VectorNormalize3f(VectorProjectOnPlane3f(VectorNormalize3f(VectorRotate4x4f(from.Direction, k)), up));
  target.UpdateStepVentPlacement();
}

void CopyIntersectionCut(TekSkinModelling& skin, const TekSkinModelling& other, const TMatrix4x4f& j,
                         const TMatrix4x4f& k) {
  auto* target = dynamic_cast<TOSplineCutBFeatureForm*>(skin.FSplineCutFull);
  auto* source = dynamic_cast<TOSplineCutBFeatureForm*>(other.FSplineCutFull);
  if (!target || !source || target == source) return;
  TMatrix4x4f d = j;
  if (target->GetFullConga() == source->GetFullConga()) {
    target->Op.ClearLastSpline();
    target->Op.TopSpline().Clear();
    target->Op.BottomSpline().Clear();
    CopySplineThrough(source->Op.TopSpline(), target->Op.TopSpline(), j);
    const TVector3f here = PointTransform4x4f({0, 0, 0}, skin.FPlacementMatrix);
    const TVector3f there = PointTransform4x4f(PointTransform4x4f({0, 0, 0}, other.FPlacementMatrix), k);
    const TVector3f shift = VectorSub3f(here, there);
    d = MatrixMultiply4x4f(TranslationMatrix4x4f(shift.X, shift.Y, shift.Z), k);
  } else {
    if (!target->GetFullConga()) target->Op.TopSpline().Clear();
    target->Op.BottomSpline().Clear();
  }
  CopySplineThrough(source->Op.BottomSpline(), target->Op.BottomSpline(), d);
  CleanCopiedSpline(target->Op.BottomSpline());

  target->CutSelection().ClearSelections();
  target->StyleCutSplines();
  target->ProjectCutSplines();
  target->SetSplineSet(true);
  target->StepVentID = source->StepVentID;
  target->BtnOstravaStepVentClearClick();
  target->SetupSkinPanel();
  CopyStepVentPlacement(*target, *source, k);
}

const bool kIntersectionCutCopyInstalled = (TekSkinModelling::CopyIntersectionCutFrom() = CopyIntersectionCut, true);

}  // namespace
