// The plane-cut form in the 3-D view: the left button places the three
// balls, drags a ball over the input model, moves the dummy in the plane by
// its anchor or turns it by its handle; the wheel moves the plane. The
// drawing shows the balls, the plane with its arrows, the dummy with its
// handles, the collisions, the ear and the section, and a see-through copy
// of the input.

#include <GL/gl.h>

#include <QCheckBox>
#include <QListWidget>
#include <algorithm>
#include <cmath>

#include "editing/BallPickingUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Colours as $BBGGRR with an opaque alpha byte on top.
constexpr TColor Opaque(uint32_t bgr) { return static_cast<TColor>(0xFF000000u | bgr); }
// Read as blue, green, red: 0x00FFFF is yellow and 0xFF0000 is pure blue, not the cyan and red
// that RGB order would give. These values carry no alpha, so they go through Opaque before
// drawing.
constexpr uint32_t kSelectedBall = 0x00FFFF;
constexpr uint32_t kBall = 0xFF0000;
constexpr uint32_t kLocalFirstBall = 0x808000;
constexpr uint32_t kOPlaneCutFeatureFormViewGrey = 0x808080;
constexpr uint32_t kDummyClear = 0x008000;
// Decimal 176 is 0x0000B0, which lands in the red byte: a dark red against the dark green of
// kDummyClear.
constexpr uint32_t kDummyColliding = 176;
constexpr uint32_t kSection = 0x008000;
// This one brings its own alpha in the top byte, 0x80 or about half, so it must not pass through
// Opaque, which would force that byte to 0xFF.
constexpr TColor kDisc = static_cast<TColor>(0x80808020u);
constexpr int32_t kShellCollision = 0x3030E0;
constexpr int32_t kEarCollision = 0x30E030;
constexpr int32_t kWholeTwinEarCollision = 0x3090E0;
constexpr uint32_t kWholeTwin = 13142583;
constexpr uint32_t kEar = 0x7392B5;
constexpr float kBallRadius = 0.5f;
constexpr float kOPlaneCutFeatureFormViewGrabRadius = 0.5f;
constexpr uint8_t kSeeThrough = 120;

// A vector shorter than 1e-12 comes back as zero instead of being divided by its length, so
// coinciding or collinear balls yield a zero normal rather than infinities or NaN.
TVector3f UnitOf(const TVector3f& v) {
  const float length = VectorLength3f(v);
  return length < 1e-12f ? TVector3f{0, 0, 0} : VectorScale3f(v, 1.0f / length);
}

}  // namespace

// ---- Mouse

void TOPlaneCutFeatureForm::OrientBallsToSmallerPart() {
  if (FOperation.BallCount() != 3 || !FInputModel) return;
  const TVector3f &h0 = FOperation.Ball(0)->HitPoint, &h1 = FOperation.Ball(1)->HitPoint,
                  &h2 = FOperation.Ball(2)->HitPoint;
  // The order of the three points decides which way n points; exchanging two of them reverses the
  // cross product.
  const TVector3f n = UnitOf(VectorCross3f(VectorSub3f(h2, h0), VectorSub3f(h2, h1)));
  // Integer halving with a strict comparison: of 1001 vertices, 501 above the plane trigger the
  // swap and 500 do not, and an exact half leaves the order alone.
  if (CountVerticesAbovePlane(*FInputModel, h2, n) > FInputModel->Vertices.Count / 2) FOperation.SwapLastBalls();
}

void TOPlaneCutFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (button != mbLeft || !FAssemblyForm) return;
  TSysModel* bound = BallModel();
  if (!bound) return;
  TVector3f o, d;
  FAssemblyForm->ModelPointAt(o, d, bound, x, y);
  d = UnitOf(d);
  // The operation works from its own copy of the settings, so the copy is refreshed before a ball
  // is added or the plane is computed.
  FOperation.Settings = FormSettings();
  if (FOperation.BallCount() < 3) {
    // A click off the model adds no ball.
    if (FOperation.AddBall(*bound, o, d) && FOperation.BallCount() == 3) {
      // The order is settled before the plane is computed, so that ComputeFormPlane already sees
      // the final one.
      if (GlobalMordanaProperty().Edition == 1) OrientBallsToSmallerPart();
      ComputeFormPlane();
      // A missing layer, an empty layer and a first line without points all count as no section.
      // The balls are then swapped once and the plane computed again; the result is not tested a
      // second time.
      const bool noLine = !FOperation.CutLines || FOperation.CutLines->Count == 0 || !FOperation.CutLines->First ||
                          FOperation.CutLines->First->Count == 0;
      if (noLine) {
        FOperation.SwapLastBalls();
        ComputeFormPlane();
      }
    }
    // Placing a ball ends the press here, so the click that sets the third ball cannot also grab
    // it or the dummy.
    Redraw();
    return;
  }
  // The normal, anchor and handle tested below have to match the current controls, so the plane is
  // brought up to date before any of them is read.
  ComputeFormPlane();
  const TVector3f n = FOperation.PlaneNormal;
  const bool dummy = DummyItem() != nullptr;
  // Meets the mouse ray with the plane through the point, square to n, and grabs when the hit is
  // closer than 0.5. The offset from hit to point is kept so nothing jumps under the cursor: an
  // anchor at x = 10 hit at 10.3 stores -0.3, and a later hit at 12.3 puts it at 12.0.
  const auto grab = [&](const TVector3f& at, bool& mark) {
    float t = 0;
    if (!LinePlaneIntersectParam3f(o, d, at, n, t)) return false;
    const TVector3f hit = VectorAdd3f(o, VectorScale3f(d, t));
    if (VectorDistance3f(hit, at) >= kOPlaneCutFeatureFormViewGrabRadius) return false;
    FGrabOffset = VectorSub3f(at, hit);
    mark = true;
    return true;
  };
  // The anchor is tried before the handle, and either one wins over a ball beneath it. The short
  // circuit keeps a successful anchor grab from being overwritten by the handle's offset.
  if (dummy && (grab(FOperation.DummyAnchor, FOperation.DraggingDummy) ||
                grab(FOperation.DummyHandle, FOperation.RotatingDummy))) {
    Redraw();
    return;
  }
  // Kept squared, 0.25, to compare with the squared distances below. It shrinks with each closer
  // ball, so the nearest one to the ray is taken.
  float best = kOPlaneCutFeatureFormViewGrabRadius * kOPlaneCutFeatureFormViewGrabRadius;
  int32_t found = -1;
  for (int32_t i = 0; i < FOperation.BallCount(); ++i) {
    const TssaClosestSelection* ball = FOperation.Ball(i);
    if (!ball || !ball->Found) continue;
    const float distance = PointLineSqrDistance3f(ball->HitPoint, o, d);
    if (distance >= best) continue;
    best = distance;
    found = i;
    TVector3f surface;
    // A ball is dragged over the model's surface, not in the plane, so its offset starts at the
    // ray's first surface hit. If the ray misses the model, the offset is zero.
    FGrabOffset = FInputModel && FirstRayHit(*FInputModel, o, d, surface) ? VectorSub3f(ball->HitPoint, surface)
                                                                          : TVector3f{0, 0, 0};
  }
  if (found >= 0) {
    // The selected row tells FreeMouseMove which ball to move, so list rows must stay in the same
    // order as the operation's balls.
    for (int row = 0; row < ListBoxSelectionItems->count(); ++row)
      ListBoxSelectionItems->item(row)->setSelected(row == found);
    FOperation.DraggingBall = true;
  }
  Redraw();
}

bool TOPlaneCutFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!shift.Contains(ssLeft) || FOperation.BallCount() != 3 || !FAssemblyForm) return false;
  TSysModel* bound = BallModel();
  if (!bound) return false;
  TVector3f o, d;
  FAssemblyForm->ModelPointAt(o, d, bound, x, y);
  d = UnitOf(d);
  const TVector3f n = FOperation.PlaneNormal;
  // The dummy moves in a plane parallel to the cut, lifted by DummyHeight along the normal; q is
  // that plane's reference point.
  const TVector3f q = VectorAdd3f(FOperation.PlanePoint, VectorScale3f(n, FOperation.DummyHeight));
  float t = 0;
  if (FOperation.DraggingDummy) {
    if (LinePlaneIntersectParam3f(o, d, q, n, t)) {
      FOperation.DummyAnchor = VectorAdd3f(VectorAdd3f(o, VectorScale3f(d, t)), FGrabOffset);
      // Kept relative to q rather than as a position. Hit and grab offset both lie in the plane,
      // so the shift has no part along the normal.
      FOperation.DummyShift = VectorSub3f(FOperation.DummyAnchor, q);
    }
  } else if (FOperation.RotatingDummy) {
    if (LinePlaneIntersectParam3f(o, d, q, n, t)) {
      const TVector3f at = VectorAdd3f(VectorAdd3f(o, FGrabOffset), VectorScale3f(d, t));
      const TVector3f a = UnitOf(VectorSub3f(at, FOperation.DummyAnchor));
      const TVector3f b = UnitOf(VectorSub3f(FOperation.Ball(2)->HitPoint, FOperation.PlanePoint));
      // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
      // hence the clamp.
      float angle = std::acos(std::clamp(VectorDot3f(a, b), -1.0f, 1.0f));
      // acos alone gives 0 to pi, so the side comes from the cross product. With n = (0,0,1) and b
      // = (1,0,0), a = (0,1,0) gives +1.5708 and a = (0,-1,0) gives -1.5708.
      if (VectorDot3f(n, VectorCross3f(b, a)) < 0) angle = -angle;
      FOperation.DummyAngle = angle;
    }
  } else {
    // The ball of the first selected line follows; a line picked in the list
    // by hand moves its ball the same way.
    int32_t row = -1;
    for (int i = 0; i < ListBoxSelectionItems->count() && row < 0; ++i)
      if (ListBoxSelectionItems->item(i)->isSelected()) row = i;
    if (TssaClosestSelection* ball = row >= 0 ? FOperation.Ball(row) : nullptr; ball && FInputModel)
      MoveBallAlongRay(*ball, *FInputModel, VectorAdd3f(o, FGrabOffset), d);
  }
  ComputeFormPlane();
  // Reads the plane just computed. While the button is down only the plain rebuild runs; MouseUp
  // follows with the full one.
  if (ChBoxCutPreview->isChecked() && !ChBoxOnlyOnMouseRelease->isChecked()) Rebuild();
  Redraw();
  return false;
}

void TOPlaneCutFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Releases the ball as well as the highlight, since FreeMouseMove picks its ball by selected
  // row. This happens for every button, while the full rebuild below needs the left one.
  ListBoxSelectionItems->clearSelection();
  FOperation.DraggingDummy = FOperation.RotatingDummy = FOperation.DraggingBall = false;
  if (button == mbLeft && ChBoxCutPreview->isChecked() && FOperation.BallCount() == 3) FullRebuild();
  Redraw();
}

// The divisor is a double, so small steps are not lost: a delta of 120 adds 0.5, and one of 30
// adds 0.125.
bool TOPlaneCutFeatureForm::HandleMouseWheel(int32_t delta) {
  // Half a millimetre a notch; the next rebuild takes the new offset.
  EditOffset->SetValue(EditOffset->GetValue() + delta / 240.0);
  MirrorOffset();
  Redraw();
  return true;
}

// ---- Drawing

void TOPlaneCutFeatureForm::OpenGLDraw(int32_t mode) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const bool seeThrough = mode != 0;
  const bool ownWindow = document && document->DrawingIntoOtherView();
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  TOPlaneCutOperation& op = FOperation;
  // While a whole twin exists it replaces the normal scene: the twin and its collisions are drawn,
  // and the balls, plane and dummy are skipped.
  if (op.WholeTwin) {
    op.WholeTwin->Color = static_cast<TColor>(kWholeTwin);
    DrawSysModel(op.WholeTwin.get(), viewDirection, static_cast<uint8_t>(seeThrough), false, 1, nullptr, true, 1);
    DrawCollisions(op.Collision(2), kShellCollision, /*AsLines=*/false, 0.05f);
    if (op.PlacementEar) DrawCollisions(op.Collision(3), kWholeTwinEarCollision, false, 0.05f);
    return;
  }
  // Balls, arrows, handles and the dummy are lit in their own colours.
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_CULL_FACE);
  int32_t hits = 0;
  TVector3f h[3];
  for (int32_t i = 0; i < op.BallCount(); ++i) {
    const TssaClosestSelection* ball = op.Ball(i);
    // A ball whose shot missed is not drawn; the rebuild drops it.
    if (!ball || !ball->Found) continue;
    // Collects the found balls without gaps. They are counted before the visibility test below, so
    // the plane and dummy still draw when the balls are hidden.
    if (hits < 3) h[hits] = ball->HitPoint;
    ++hits;
    if (seeThrough || !ChBoxShowBalls->isChecked() || ownWindow) continue;
    const bool selected = i < ListBoxSelectionItems->count() && ListBoxSelectionItems->item(i)->isSelected();
    uint32_t colour = selected ? kSelectedBall : kBall;
    if (!selected && i == 0 && ChBoxLocal->isChecked()) colour = kLocalFirstBall;
    DrawSphere3D(ball->HitPoint, Opaque(colour), 10, kBallRadius);
  }
  const TVector3f n = op.PlaneNormal;
  if (hits == 3) {
    if (seeThrough && ChBoxShowCuttingPlane->isChecked() && !ownWindow) {
      // Blending stays on after this block and is switched off at the end of the see-through pass.
      glEnable(GL_BLEND);
      glDisable(GL_LIGHTING);
      // Sunk 0.01 against the normal so the disc does not share its depth with geometry lying
      // exactly on the plane.
      DrawDisc3D(VectorSub3f(op.PlanePoint, VectorScale3f(n, 0.01f)), n, kDisc, op.CutRadius + 0.2f);
      glEnable(GL_LIGHTING);
    }
    if (!seeThrough && ChBoxShowCuttingPlane->isChecked() && !ownWindow) {
      const float offset = static_cast<float>(EditOffset->GetValue());
      for (const TVector3f& ball : h) {
        // Each arrow starts on the rim of the cut, in its ball's direction. With plane point
        // (0,0,1), n = (0,0,1), offset 1 and CutRadius 10, a ball at (3,4,0) lifts to (3,4,1),
        // giving a start at (6,8,1) and a tip at (6,8,3).
        const TVector3f towards = UnitOf(VectorSub3f(VectorAdd3f(ball, VectorScale3f(n, offset)), op.PlanePoint));
        const TVector3f from = VectorAdd3f(op.PlanePoint, VectorScale3f(towards, op.CutRadius));
        DrawArrow3D(from, VectorAdd3f(from, VectorScale3f(n, 2)), Opaque(kOPlaneCutFeatureFormViewGrey),
                    Opaque(kOPlaneCutFeatureFormViewGrey), 30, 1, 0.2f);
      }
    }
    if (!seeThrough && DummyItem()) DrawDummy(viewDirection, ownWindow);
  }
  if (ChBoxShowIntersectLines->isChecked() && !ownWindow) {
    TpuCollisionDetectionComponentA& a1 = op.Collision(0);
    DrawCollisions(a1, kShellCollision, false, 0.05f);
    // The length is taken from the control at every drawing and must be set before the items are
    // built, so an edit shows without a rebuild.
    a1.SmallCollisionsLength = static_cast<float>(EditSmallCollisions->GetValue());
    a1.BuildSmallCollisionItems();
    DrawSmallCollisionArrow(a1, kShellCollision);
  }
  if (ChBoxShowEarIntersect->isChecked() && op.EarCopy && !ownWindow) {
    TpuCollisionDetectionComponentA& a2 = op.Collision(1);
    DrawCollisions(a2, kEarCollision, false, 0.05f);
    a2.SmallCollisionsLength = static_cast<float>(EditSmallCollisions->GetValue());
    a2.BuildSmallCollisionItems();
    DrawSmallCollisionArrow(a2, kEarCollision);
  }
  if (ChBoxShowEar->isChecked() && op.EarCopy) {
    op.EarCopy->Color = static_cast<TColor>(kEar);
    op.EarCopy->DisplayFlags |= 8;
    DrawSysModel(op.EarCopy.get(), viewDirection, static_cast<uint8_t>(seeThrough), false, 1, nullptr, true, 1);
  }
  if (!seeThrough && ChBoxShowCutLines->isChecked() && op.CutLines) DrawSliceLayer3D(*op.CutLines, Opaque(kSection), 2);
  if (seeThrough && FDisplayModel && FDisplayModel->Facets.Count > 0) {
    FDisplayModel->TransparencyLevel = kSeeThrough;
    // Blended facets have to be drawn in depth order, which changes with the view, so they are
    // sorted anew each time.
    FDisplayModel->SortFacetsByDepth(viewDirection);
    DrawSysModel(FDisplayModel.get(), viewDirection, 1, false, 1, nullptr, true, 1);
  }
  // What comes after draws opaque again, with depth.
  if (seeThrough) {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
}

void TOPlaneCutFeatureForm::DrawDummy(const TVector3f& viewDirection, bool ownWindow) {
  TOPlaneCutOperation& op = FOperation;
  const TPlaneCutDummy dummy = Dummy();
  const TMatrix4x4f t = op.ComputeDummyTransform();
  // The dummy follows the balls, its shift and its turn at every drawing.
  if (dummy.SetMatrix) dummy.SetMatrix(t);
  // The matrix is set first so the rebuild works with the new pose. Outside a drag the rebuild is
  // skipped.
  if (op.AnyDrag() && dummy.Rebuild) dummy.Rebuild();
  if (dummy.Output) DrawSysModel(dummy.Output, viewDirection, 0, false, 1, nullptr, true, 1);
  // Hiding the balls hides the anchor, arrows and handle too, but the dummy itself is already
  // drawn.
  if (!ChBoxShowBalls->isChecked() || ownWindow) return;
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glDisable(GL_CULL_FACE);
  const uint32_t c =
      ChBoxEnIntersectTest->isChecked() && op.Collision(0).GetCollisionFound() ? kDummyColliding : kDummyClear;
  DrawSphere3D(op.DummyAnchor, Opaque(op.DraggingDummy ? kSelectedBall : c), 10, kBallRadius);
  // The tips are given in the dummy's own frame, where its height runs along y, and then
  // transformed, so the arrows turn with it. With DummyHeight 3, the arm (2,0,0) becomes (2,3,0)
  // before t is applied.
  for (const TVector3f& arm : {TVector3f{0, 0, 2}, TVector3f{0, 0, -2}, TVector3f{2, 0, 0}, TVector3f{-2, 0, 0}})
    DrawArrow3D(op.DummyAnchor, PointTransform4x4f(VectorAdd3f({0, op.DummyHeight, 0}, arm), t),
                Opaque(kOPlaneCutFeatureFormViewGrey), Opaque(kOPlaneCutFeatureFormViewGrey), 25, 0.6f, 0.1f);
  DrawSphere3D(op.DummyHandle, Opaque(op.RotatingDummy ? kSelectedBall : c), 10, kBallRadius);
}
