#pragma once
// How the transform form's interactive tools change the pose: a drag in the
// 3-D view with Shift pushes the model along the line of sight, with Alt
// moves it with the mouse and with Ctrl turns it about the screen axis
// across the drag; the 3-D mouse moves and turns it in view coordinates.
// The step size scales every motion by its square root. The view's part
// (window-to-model conversion, the line of sight, its rotation) comes in
// through TFreeMotionView, so the motions are computed without a window.

#include <cstdint>
#include <functional>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/MouseInput.h"

// What the 3-D view gives a free motion.
struct TFreeMotionView {
  // The client height in pixels.
  int32_t Height = 0;
  // A window point (y up, depth 0) in model coordinates.
  std::function<TVector3f(const TVector3f& window)> WindowToModel;
  // The unit direction of the pick ray through the view's centre pixel.
  TVector3f SightDirection{0, 0, -1};
};

enum class TFreeMotion : uint8_t { fmNone, fmPush, fmTranslate, fmRotate };

// What a move with these keys and buttons does: Shift pushes, Alt
// translates, Ctrl turns (Shift wins over both, Alt over Ctrl); nothing
// without the left or the right button.
TFreeMotion FreeMotionOf(TShiftState shift);
// Shift, Ctrl or Alt: the free type takes the move from the view.
bool HasMotionModifier(TShiftState shift);

// The pose after one mouse move of (DX, DY) pixels at window point (X, Y)
// (y down).
TMatrix4x4f FreeMotionStep(const TMatrix4x4f& current, TFreeMotion motion, int32_t x, int32_t y, int32_t dX, int32_t dY,
                           float stepSize, const TFreeMotionView& view);

// The pose after one 3-D mouse event of raw device values. EyeToModel
// turns view directions into model directions (the view's rotation and the
// camera's, as OpenGL holds them). Without ZMotion the push along the view
// axis is dropped; Damped takes a tenth of it.
TMatrix4x4f SpaceMouseStep(const TMatrix4x4f& current, const TMatrix3x3f& eyeToModel, float tx, float ty, float tz,
                           float rx, float ry, float rz, bool zMotion, bool damped);
