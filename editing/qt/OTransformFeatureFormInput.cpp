// The transform form's interactive side: mouse and 3-D mouse motion in the
// 3-D view, the plane lock, the end-of-drag timer and the undo track bar.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "editing/OTransformMotionUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Null when there is no document or it is not a TAssyForm, so callers test the result before using
// it.
TwyOpenGLWindowComponentA* ViewOf(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->GetView() : nullptr;
}

}  // namespace

// Offers the move to the possible users in a fixed order: the section views, a running alignment
// drag, a shell or placing drag, and last the free motion. The first that applies ends the search,
// and the result tells the caller whether the move was used.
bool TOTransformFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y, int32_t dX, int32_t dY) {
  if (ChBox2DViewsEnabled->isChecked())
    for (int32_t v = 0; v < k2DViewCount; ++v)
      if (View2D(static_cast<T2DView>(v)).MouseMove(shift, x, y)) {
        if (FAssemblyForm) FAssemblyForm->Redraw();
        return true;
      }
  if (FAlignmentDrag != 0 && FOutputModel)
    if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
      TVector3f origin{}, direction{};
      // Alignment drags take the ray in the output model's coordinates, whereas the shell branch
      // below takes the document's own mouse ray.
      document->GetMouseRayInModel(x, y, FOutputModel, origin, direction);
      return AlignmentMouseMove(origin, direction);
    }
  if (ShellDrag().Handle != shNone || PlaceByPlaneDraggedPoint() >= 0)
    if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
      TVector3f origin{}, direction{};
      document->GetMouseRay(x, y, origin, direction);
      return ShellMouseMove(origin, direction);
    }
  if (ComboBoxType->currentIndex() != ttFree || !HasMotionModifier(shift)) return false;
  TwyOpenGLWindowComponentA* view = ViewOf(FAssemblyForm);
  // Remembered so that ReleaseCurrent is called just when MakeCurrent succeeded.
  const bool current = view && view->MakeCurrent();
  if (view) view->NavigationMode = 0;
  FOperation.PreviousMatrix = FOperation.CurrentMatrix;
  const TFreeMotion motion = FreeMotionOf(shift);
  if (motion != TFreeMotion::fmNone) {
    TFreeMotionView sight;
    sight.Height = view ? view->GetViewHeight() : 0;
    sight.WindowToModel = [view](const TVector3f& w) {
      // Starting from the input point means that without a view the point comes back unchanged.
      TVector3f r = w;
      if (view) view->ConvertPoint(2, w, r);
      return r;
    };
    if (view && motion == TFreeMotion::fmPush) {
      TVector3f origin{};
      // A push follows the line of sight through the middle of the view, not through the cursor:
      // in a view of 800 by 600 that is the ray at 400, 300.
      view->GetMouseRay(origin, sight.SightDirection, view->GetViewWidth() / 2, view->GetViewHeight() / 2);
    }
    FOperation.CurrentMatrix =
        FreeMotionStep(FOperation.CurrentMatrix, motion, x, y, dX, dY, FOperation.StepSize, sight);
    // Starting a running QTimer begins its interval anew, so the end-of-motion work waits until
    // the mouse has rested for a whole interval.
    TimerEndTransform->start();
  }
  if (current) view->ReleaseCurrent();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  ShowPoseInEdits();
  Rebuild();
  return true;
}

bool TOTransformFeatureForm::SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz,
                                             float /*period*/) {
  // With FRightMouseBtnDown set, the 3-D mouse is meant for the view, so the motion is reported as
  // unused and the model stays put.
  if (!ChBoxEnableSpaceBall->isChecked() || ComboBoxType->currentIndex() != ttFree || FRightMouseBtnDown) return false;
  FOperation.PreviousMatrix = FOperation.CurrentMatrix;
  // Stopped for the length of this step and started again below, so that the interval counts from
  // the latest motion.
  TimerEndTransform->stop();
  TwyOpenGLWindowComponentA* view = ViewOf(FAssemblyForm);
  const bool current = view && view->MakeCurrent();
  // View directions into model directions: the view's rotation and the
  // camera's, both undone.
  TMatrix3x3f eyeToModel{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (current) eyeToModel = view->EyeToModelRotation();
  FOperation.CurrentMatrix = SpaceMouseStep(FOperation.CurrentMatrix, eyeToModel, tx, ty, tz, rx, ry, rz,
                                            ChBoxEnableZMotion->isChecked(), ChBoxZMotionDamped->isChecked());
  if (current) view->ReleaseCurrent();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  ShowPoseInEdits();
  TimerEndTransform->start();
  return true;
}

// A press goes to the section views first, and one that they use goes no further. After that the
// right button switches what the 3-D mouse moves, and the left button tries the shell, an armed
// point pick and the alignment points.
void TOTransformFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (ChBox2DViewsEnabled->isChecked())
    for (int32_t v = 0; v < k2DViewCount; ++v)
      if (View2D(static_cast<T2DView>(v)).MouseDown(button, shift, x, y)) {
        if (FAssemblyForm) FAssemblyForm->Redraw();
        return;
      }
  if (button == mbRight) {
    if (Dragging2D()) return;
    // The right button works as a switch, not as a key to hold: one press sets the flag, the next
    // clears it, and MouseUp leaves it alone.
    SetRightMouseBtnDown(!FRightMouseBtnDown);
    // The alignment panels show which way the 3-D mouse works now.
    const int32_t edition = GlobalMordanaProperty().Edition;
    QRadioButton* shown = nullptr;
    if (edition == 6) shown = FRightMouseBtnDown ? RadioEKSkinMoveView : RadioEKSkinMoveModel;
    if (edition == 12) shown = FRightMouseBtnDown ? RadioSorvikSkinMoveView : RadioSorvikSkinMoveModel;
    if (shown) shown->setChecked(true);
    ShellModeToggled();
    return;
  }
  if (button == mbLeft && shift.Contains(ssLeft) && FArmedPick == 0 && ShellRole() != TShellRole::srNone)
    if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
      TVector3f origin{}, direction{};
      document->GetMouseRay(x, y, origin, direction);
      if (ShellMouseDown(origin, direction)) return;
    }
  if (button == mbLeft && FArmedPick != 0 && shift.Contains(ssLeft)) PickPointToPoint(x, y);
  if (button == mbLeft && FArmedPick == 0 && FOutputModel)
    if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
      TVector3f origin{}, direction{};
      document->GetMouseRayInModel(x, y, FOutputModel, origin, direction);
      AlignmentMouseDown(origin, direction);
    }
}

void TOTransformFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (ChBox2DViewsEnabled->isChecked()) {
    bool used = false;
    // The |= operator evaluates its right side even when used is already true, so each view hears
    // of the release and can end its own drag.
    for (int32_t v = 0; v < k2DViewCount; ++v) used |= View2D(static_cast<T2DView>(v)).MouseUp(button, shift, x, y);
    if (used && FAssemblyForm) FAssemblyForm->Redraw();
  }
  // A release anywhere ends a drag begun in a section view.
  if (button == mbLeft) Form2DMouseUpFront(button, shift, x, y);
  if (button == mbLeft) AlignmentMouseUp();
  if (button == mbLeft) ShellMouseUp();
}

void TOTransformFeatureForm::SetRightMouseBtnDown(bool value) {
  // An unchanged value costs no rebuild, and the switch is refused during a drag in a section
  // view.
  if (value == FRightMouseBtnDown || Dragging2D()) return;
  FRightMouseBtnDown = value;
  Rebuild();
}

void TOTransformFeatureForm::ChBoxLockXZPlaneClick() {
  if (isVisible()) FOperation.TakeLockPlane();
  if (isVisible() && ChBox2DViewsEnabled->isChecked()) ChBox2DViewsEnabledClick();
}

void TOTransformFeatureForm::TimerEndTransformTimer() {
  // The timer is stopped by hand, so the work below runs once per rest and not at each interval.
  TimerEndTransform->stop();
  EvaluateFilletCheck();
  if (FAssemblyForm) FAssemblyForm->IncTreeStateCounter();
  // With the plane lock checked, the special drawing is not refreshed and the redraw is skipped.
  if (ChBoxLockXZPlane->isChecked()) return;
  RefreshSpecialDraw();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Undo

void TOTransformFeatureForm::UndoSnapshot() {
  const int type = ComboBoxType->currentIndex();
  if (!isVisible() || (type != ttFixed && type != ttFree)) return;
  // When the list takes no new entry, the track bar keeps its position and range.
  if (!FUndoList.Snapshot(FOperation.CurrentMatrix, TrackBarUndo->value())) return;
  // Moving the slider from code also raises its change signal; the guard keeps TrackBarUndoChange
  // from applying the pose that was just recorded. Positions count from zero, so four entries give
  // a maximum of 3.
  FUndoGuard = true;
  TrackBarUndo->setMaximum(FUndoList.Count() - 1);
  TrackBarUndo->setValue(TrackBarUndo->maximum());
  FUndoGuard = false;
}

void TOTransformFeatureForm::TrackBarUndoChange() {
  if (FUndoGuard) return;
  const int position = TrackBarUndo->value();
  if (position < 0 || position >= FUndoList.Count()) return;
  FOperation.CurrentMatrix = FUndoList.Item(position).Matrix;
  // "Fixed" rebuilds from its edits: they show the recorded pose, and this
  // rebuild keeps the recorded matrix itself.
  ShowPoseInEdits();
  FApplyingUndo = true;
  Rebuild();
  FApplyingUndo = false;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::MoveUndoPosition(int32_t position) {
  // A negative position stands for "nowhere to go". Setting the slider is enough to apply the
  // pose, because the work is done in TrackBarUndoChange.
  if (position >= 0) TrackBarUndo->setValue(position);
}

void TOTransformFeatureForm::BtnUdoRWClick() {
  if (TrackBarUndo->value() > 0) MoveUndoPosition(TrackBarUndo->value() - 1);
}

void TOTransformFeatureForm::BtnUndoFWClick() {
  if (TrackBarUndo->value() < TrackBarUndo->maximum()) MoveUndoPosition(TrackBarUndo->value() + 1);
}

void TOTransformFeatureForm::BtnUndoFRWClick() {
  const int32_t position = FUndoList.BackToRestingPoint(TrackBarUndo->value());
  if (position < 0) return;
  MoveUndoPosition(position);
  // A jump back is followed by the same end-of-motion work as a drag.
  TimerEndTransform->start();
}

void TOTransformFeatureForm::BtnUndoFFWClick() {
  MoveUndoPosition(FUndoList.ForwardToRestingPoint(TrackBarUndo->value(), TrackBarUndo->maximum()));
}
