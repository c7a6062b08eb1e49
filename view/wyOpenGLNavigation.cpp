// Navigation, animations, zoom to fit and the interactive tools of the view.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

float Ease(float t) { return static_cast<float>((1.0 - std::cos(std::numbers::pi * t)) / 2.0); }

// The combined projection of model points to window coordinates, taken once
// from the current matrices so that a million vertices are projected fast.
struct TWindowProjection {
  double M[16];  // projection * modelview, column-major
  GLint Viewport[4];

  // Needs a current context whose matrices are already set up. Later matrix changes are not seen,
  // so a new object is needed after each change.
  TWindowProjection() {
    double mv[16], pr[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, Viewport);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        double s = 0;
        // Element (r, c) of the product lies at c * 4 + r: row r of the projection times column c
        // of the modelview matrix. Swapping the two would apply the projection before the
        // placement.
        for (int k = 0; k < 4; ++k) s += pr[k * 4 + r] * mv[c * 4 + k];
        M[c * 4 + r] = s;
      }
  }
  // False when the point lies in the eye plane (no window position).
  bool Project(const TVector3f& p, double& x, double& y) const {
    const double cx = M[0] * p.X + M[4] * p.Y + M[8] * p.Z + M[12];
    const double cy = M[1] * p.X + M[5] * p.Y + M[9] * p.Z + M[13];
    const double cw = M[3] * p.X + M[7] * p.Y + M[11] * p.Z + M[15];
    if (cw == 0) return false;
    // Y counts from the bottom of the window, as OpenGL does. In an 800 x 600 viewport at 0, 0 a
    // point in the middle of the picture gives 400, 300.
    x = Viewport[0] + Viewport[2] * (cx / cw + 1) / 2;
    y = Viewport[1] + Viewport[3] * (cy / cw + 1) / 2;
    return true;
  }
};

struct TExtent {
  // The limits start inverted, so that the first point added within this range replaces all four.
  double MinX = 1000000, MinY = 1000000, MaxX = -1000000, MaxY = -1000000;
  void Add(double x, double y) {
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
  }
  // Also true for a single point or an exactly horizontal or vertical row of points, since an
  // extent without width or height cannot be used to derive a zoom factor.
  bool Empty() const { return !(MinX < MaxX) || !(MinY < MaxY); }
};

// Values outside the int32_t range are held at its ends, because converting them directly is
// undefined. The negated comparison also catches NaN, which gives the minimum. In the default
// rounding mode halves go to the even neighbour, so 2.5 gives 2.
int32_t RoundToInt(double v) {
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::nearbyint(v));
}

bool HoldsNothing(const TSysModel* m) { return m == nullptr || m->Vertices.Count == 0; }

// Flat drawing over the finished picture with identity matrices (or window
// pixels, Y down, when a size is given) and every state the scene may have
// left switched off; all of it is restored afterwards.
class TWindowOverlay {
 public:
  TWindowOverlay(int32_t width = 0, int32_t height = 0) {
    // Pushed before anything is changed, so the saved state includes the caller's matrix mode and
    // enable flags.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom is height and top is 0, which puts pixel 0, 0 in the top-left corner as mouse
    // positions have it. Without a size the coordinates run from -1 to 1 with Y up.
    if (width > 0 && height > 0) glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_COLOR_LOGIC_OP);
  }
  // Undoes the constructor in reverse, so the same context must still be current. The attributes
  // come last because they bring back the matrix mode that the two pops change.
  ~TWindowOverlay() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
  }
  // A copy would pop the matrix and attribute stacks a second time.
  TWindowOverlay(const TWindowOverlay&) = delete;
  TWindowOverlay& operator=(const TWindowOverlay&) = delete;
};

// Reads from the buffer that is being drawn to, which holds the picture just made. The rows come
// bottom first, four bytes a pixel, in the order DrawBackImage expects.
void ReadDrawnBuffer(int32_t width, int32_t height, std::vector<uint8_t>& pixels) {
  GLint drawn = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  glReadBuffer(static_cast<GLenum>(drawn));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// Draws an RGBA image read from the bottom-left corner back there.
void DrawBackImage(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  // glDrawPixels trusts the size it is given, so a buffer shorter than width * height * 4 bytes
  // would be read past its end. An empty snapshot is also turned away here.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return;
  const TWindowOverlay overlay;
  // With the overlay's identity matrices -1, -1 is the lower-left corner of the viewport, where
  // the first row of the image belongs.
  glRasterPos2f(-1, -1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

double TwyOpenGLWindowComponentA::SecondsSince(std::chrono::steady_clock::time_point Start) const {
  return std::chrono::duration<double>(Now() - Start).count();
}

// ---------------------------------------------------------------------------
// Mouse

void TwyOpenGLWindowComponentA::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Left and right clicks go through the handlers below, where the interactive tools may take a
  // left click. Other buttons go straight to OnMouseDown.
  TMouseMessage message{Shift, X, Y, 0};
  if (Button == mbLeft) {
    WMLButtonDown(message);
  } else if (Button == mbRight) {
    WMRButtonDown(message);
  } else if (OnMouseDown) {
    OnMouseDown(this, Button, Shift, X, Y);
  }
}

void TwyOpenGLWindowComponentA::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TwyOpenGLWindowComponentA::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TMouseMessage message{Shift, X, Y, 0};
  WMMouseMove(message);
}

void TwyOpenGLWindowComponentA::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// A left click goes to the first taker in this order: the armed one-time handler, the rectangle
// selection, the circle selection, OnMouseDown. A selection state is -1 when idle, 0 while waiting
// for the first click and 1 while waiting for the second.
void TwyOpenGLWindowComponentA::WMLButtonDown(TMouseMessage& Message) {
  const int32_t x = Message.X, y = Message.Y;
  if (ClickHandlerArmed) {
    // Disarmed before the call, because clearing the flag afterwards would undo an arming done by
    // the handler itself.
    ClickHandlerArmed = false;
    // The handler may arm itself again; keep the call alive meanwhile.
    auto handler = OnNextClick;
    if (handler) handler(Message);
  } else if (RectSelectState == 0) {
    // The picture is kept before any band is drawn. DrawRubberBand puts it back on each move,
    // which wipes the previous band.
    TakeSnapshot();
    RectFirstX = x;
    RectFirstY = y;
    RectSelectState = 1;
  } else if (RectSelectState == 1) {
    RectSecondX = x;
    RectSecondY = y;
    // The selection is idle before its callback runs, so code called from there finds no selection
    // pending.
    RectSelectState = -1;
    SnapshotBitmap.Clear();
    if (OnRectangleSelected) OnRectangleSelected();
    Repaint();
  } else if (CircleSelectState == 0) {
    TakeSnapshot();
    CircleCenterX = x;
    CircleCenterY = y;
    // No real radius is -1, so the first move draws the circle even when its radius is 0.
    FPrevCircleRadius = -1;
    CircleSelectState = 1;
  } else if (CircleSelectState == 1) {
    const double dx = x - CircleCenterX, dy = y - CircleCenterY;
    CircleRadius = RoundToInt(std::sqrt(dx * dx + dy * dy));
    CircleSelectState = -1;
    SnapshotBitmap.Clear();
    if (OnCircleSelected) OnCircleSelected();
    Repaint();
  } else if (OnMouseDown) {
    OnMouseDown(this, mbLeft, Message.Keys, x, y);
  }
  LastMouseX = x;
  LastMouseY = y;
}

void TwyOpenGLWindowComponentA::WMRButtonDown(TMouseMessage& Message) {
  LastMouseX = Message.X;
  LastMouseY = Message.Y;
  if (OnMouseDown) OnMouseDown(this, mbRight, Message.Keys, Message.X, Message.Y);
}

// Window depth of the model's placement. Callers pair it with a mouse position before converting
// back, so that a drag is measured at the model's distance from the eye.
float TwyOpenGLWindowComponentA::ModelOriginDepth() {
  TVector3f w;
  ConvertPoint(1, ObjectTransform->Translation, w);
  return w.Z;
}

// Ends a step that began with MakeCurrent. Clamping comes first so that the matrices are built
// from the transform that is kept.
void TwyOpenGLWindowComponentA::FinishStep() {
  ClampObjectTransform();
  SetupViewMatrices();
  ReleaseCurrent();
  Repaint();
}

// Turns the model about RotationCenter, which stays where it is in space. Changes ObjectTransform
// alone; the caller has to set up the matrices afterwards. A centre at the origin needs no shift
// of the translation.
void TwyOpenGLWindowComponentA::RotateView(const TQuaternion& Q) {
  TObjectTransform& t = *ObjectTransform;
  if (VectorSqrLength3f(RotationCenter) == 0) {
    t.Rotation = QuaternionMultiply(t.Rotation, Q);
    return;
  }
  // p is the scaled centre negated. Taking off its old rotated position and adding the new one
  // keeps the centre fixed. With scale 1, centre (1, 0, 0), no translation and a quarter turn
  // taking X to Y, the translation becomes (1, 0, 0) and then (1, -1, 0), which puts the centre
  // back at (1, 0, 0).
  const TVector3f p =
      MakeVector3f(-t.Scale.X * RotationCenter.X, -t.Scale.Y * RotationCenter.Y, -t.Scale.Z * RotationCenter.Z);
  TMatrix4x4f before, after;
  QuaternionToMatrix4x4f(t.Rotation, /*transpose=*/true, before);
  t.Translation = VectorSub3f(t.Translation, PointTransform4x4f(p, before));
  t.Rotation = QuaternionMultiply(t.Rotation, Q);
  QuaternionToMatrix4x4f(t.Rotation, /*transpose=*/true, after);
  t.Translation = VectorAdd3f(t.Translation, PointTransform4x4f(p, after));
}

// Scales the model while the point under the middle of the view stays there. That point has to be
// taken before the scale changes; converting it again afterwards tells how far it has moved away
// from the camera's target.
void TwyOpenGLWindowComponentA::ZoomAboutCenter(float Factor) {
  const float d = ModelOriginDepth();
  TVector3f m;
  ConvertPoint(2, MakeVector3f(static_cast<float>(GetViewWidth()) / 2, static_cast<float>(GetViewHeight()) / 2, d), m);
  ObjectTransform->Scale = VectorScale3f(ObjectTransform->Scale, Factor);
  TVector3f w;
  ConvertPoint(4, m, w);
  w = VectorSub3f(w, Camera->Target);
  const TVector3f v = VectorNormalize3f(VectorSub3f(Camera->Target, Camera->Eye));
  // Removes the part along the viewing direction, so the correction is purely sideways. Looking
  // along (0, 0, -1), an offset of (2, 1, 5) leaves (2, 1, 0).
  w = VectorSub3f(w, VectorScale3f(v, VectorDot3f(v, w)));
  ObjectTransform->Translation = VectorSub3f(ObjectTransform->Translation, w);
}

// Shows the band of a running area selection or, failing that, navigates by the pressed button.
// The previous mouse position is replaced near the end, because the deltas and the drag are
// measured from it.
void TwyOpenGLWindowComponentA::HandleMouseMove(TMouseMessage& Message) {
  int32_t x = Message.X, y = Message.Y;
  const TShiftState shift = Message.Keys;
  const bool left = shift.Contains(ssLeft), right = shift.Contains(ssRight), middle = shift.Contains(ssMiddle);
  // Before the move is handed on: whoever takes it reads this move's delta.
  if (left || right) {
    MouseDeltaX = x - LastMouseX;
    MouseDeltaY = y - LastMouseY;
  }
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  if (RectSelectState == 1 || CircleSelectState == 1) {
    // A point outside the view keeps the previous coordinate.
    const int32_t bx = (x < 0 || x > GetViewWidth()) ? LastMouseX : x;
    const int32_t by = (y < 0 || y > GetViewHeight()) ? LastMouseY : y;
    if (RectSelectState == 1) {
      DrawRubberBand(/*Circle=*/false, bx, by);
    } else {
      const double dx = bx - CircleCenterX, dy = by - CircleCenterY;
      CircleRadius = RoundToInt(std::sqrt(dx * dx + dy * dy));
      // The circle depends on its centre and radius alone, so a move that leaves the rounded
      // radius unchanged needs no redraw.
      if (CircleRadius != FPrevCircleRadius) DrawRubberBand(/*Circle=*/true, bx, by);
      FPrevCircleRadius = CircleRadius;
    }
  } else if ((right && NavigationMode != 0) || middle) {
    // The middle button pans whatever mode was set, and the mode stays 1 afterwards. Panning works
    // from the two positions, so it does not need the pixel deltas, which a middle drag alone
    // leaves untouched.
    if (middle) NavigationMode = 1;
    if (MakeCurrent()) {
      const float d = ModelOriginDepth();
      const float h = static_cast<float>(GetViewHeight());
      TVector3f a, b;
      // Mouse Y counts from the top and window Y from the bottom, hence h - Y. Both ends use the
      // same depth, so their difference is the drag in space.
      ConvertPoint(3, MakeVector3f(static_cast<float>(LastMouseX), h - static_cast<float>(LastMouseY), d), a);
      ConvertPoint(3, MakeVector3f(static_cast<float>(x), h - static_cast<float>(y), d), b);
      const TVector3f delta = VectorSub3f(b, a);
      if (NavigationMode == 1) {
        ObjectTransform->Translation = VectorAdd3f(ObjectTransform->Translation, delta);
      } else if (NavigationMode == 2 && !RotationLocked) {
        const TVector3f viewDir = VectorSub3f(Camera->Target, Camera->Eye);
        // The axis is square to both the viewing direction and the drag, so the model turns the
        // way the mouse moves. Without a drag it has no length and the turn is skipped below.
        const TVector3f axis = VectorNormalize3f(VectorCross3f(viewDir, delta));
        const double pixels = std::sqrt(double(MouseDeltaX) * MouseDeltaX + double(MouseDeltaY) * MouseDeltaY);
        // Half a degree per pixel at a RotationSpeed of 1: 40 pixels turn the model by 20 degrees.
        const float angle = static_cast<float>(pixels * RotationSpeed * 0.5 * kDegToRad);
        if (VectorSqrLength3f(axis) > 0) RotateView(QuaternionFromAxisAngle(axis, angle));
      } else if (NavigationMode == 3 && !ZoomLocked) {
        // Clamped as the wheel is: a long step must not turn the factor to
        // zero or below and collapse the view.
        const float step = std::clamp(static_cast<float>(MouseDeltaY) / 100.0f, -0.9f, 0.9f);
        ZoomAboutCenter(1.0f - step);
      }
      FinishStep();
    }
  }
  LastMouseX = x;
  LastMouseY = y;
  if (CrossHair) DrawCrossHair(x, y);
}

void TwyOpenGLWindowComponentA::ZoomByWheel(int32_t Delta) {
  if (!MakeCurrent()) return;
  // A Delta of 120 enlarges by 1.15 and -120 shrinks to 0.85. The clamp takes effect beyond 720 in
  // either direction.
  if (!ZoomLocked) ZoomAboutCenter(1.0f + std::clamp(static_cast<float>(Delta) / 800.0f, -0.9f, 0.9f));
  FinishStep();
}

// ---------------------------------------------------------------------------
// 3-D mouse

void TwyOpenGLWindowComponentA::SpaceBallMotion(float TX, float TY, float TZ, float RX, float RY, float RZ,
                                                float Period) {
  // The locks zero their part of the motion here, before either style sees it, so sideways
  // movement still works in a locked view. Styles other than 0 and 1 ignore the device.
  if (RotationLocked) RX = RY = RZ = 0;
  if (ZoomLocked) TZ = 0;
  if (SpaceBallStyle == 0)
    SpaceBallMoveObject(TX, TY, TZ, RX, RY, RZ, Period);
  else if (SpaceBallStyle == 1)
    SpaceBallMoveCamera(TX, TY, TZ, RX, RY, RZ, Period);
}

// Applies the motion to the view's transform to find the target, then puts the start back and
// animates from there. This lets RotateView and ZoomAboutCenter, which work on ObjectTransform
// itself, be used for the calculation.
void TwyOpenGLWindowComponentA::SpaceBallMoveObject(float TX, float TY, float TZ, float RX, float RY, float RZ,
                                                    float Period) {
  if (!MakeCurrent()) return;
  TObjectTransform start;
  start.Assign(*ObjectTransform);
  TMatrix4x4f c;
  Camera->GetModelViewMatrix(c);
  // The device's axes are turned by the camera's matrix, so that a push follows the screen and not
  // fixed axes in space.
  const TVector3f t = VectorRotate4x4f(MakeVector3f(0.03f * TX, 0.02f * TY, 0), c);
  const TVector3f v = VectorRotate4x4f(MakeVector3f(RX, RY, -RZ), c);
  const float angle = -VectorLength3f(v) * 0.002f;
  ObjectTransform->Translation = VectorAdd3f(ObjectTransform->Translation, t);
  // Without rotation the vector has no direction to normalise, so the turn is left out.
  if (angle != 0) RotateView(QuaternionFromAxisAngle(VectorNormalize3f(v), angle));
  ZoomAboutCenter(1.0f - 0.0002f * TZ);
  ClampObjectTransform();
  TObjectTransform target;
  target.Assign(*ObjectTransform);
  ObjectTransform->Assign(start);
  // Period is in milliseconds, so 40 gives an animation of 0.04 seconds. Without smoothing the
  // duration is so short that at ordinary frame rates the first pass reaches the target.
  AnimateTransformLinear(target, SmoothSpaceBall ? Period / 1000.0f : 0.000001f);
  SetupViewMatrices();
  ReleaseCurrent();
}

// Flies the camera and leaves the model's transform alone. The motion is spread over 0.05 seconds
// in shares that add up to 1, so the distance covered does not depend on the number of frames.
void TwyOpenGLWindowComponentA::SpaceBallMoveCamera(float TX, float TY, float TZ, float RX, float RY, float RZ,
                                                    float /*Period*/) {
  if (!MakeCurrent()) return;
  TMatrix4x4f c;
  Camera->GetModelViewMatrix(c);
  const TVector3f t = VectorRotate4x4f(MakeVector3f(0.01f * TX, 0.005f * TY, -0.01f * TZ), c);
  const TVector3f v = VectorRotate4x4f(MakeVector3f(-RX, -RY, RZ), c);
  const float length = VectorLength3f(v);
  const TVector3f axis = VectorNormalize3f(v);
  if (FrameRate == 0) FrameRate = 1;
  const auto begin = Now();
  float previous = 0;
  for (;;) {
    // Looks one frame ahead, so that the first frame already moves. At 50 frames a second it
    // starts at 0.02 / 0.05 = 0.4; a pass 0.02 seconds later reaches 0.8, a share of 0.4, and the
    // next is cut off at 1 with a share of 0.2.
    const float now = static_cast<float>(std::min(1.0, (SecondsSince(begin) + 1.0 / FrameRate) / 0.05));
    const float dt = now - previous;
    previous = now;
    Camera->Translate(VectorScale3f(t, dt));
    if (length > 0) Camera->Rotate(QuaternionFromAxisAngle(axis, -0.0005f * length * dt));
    SetupViewMatrices();
    Paint();
    if (now >= 1) break;
  }
  ReleaseCurrent();
}

// ---------------------------------------------------------------------------
// Animations

void TwyOpenGLWindowComponentA::AnimateTransformTo(const TObjectTransform& Target, bool Aligned, float Seconds) {
  MakeCurrent();
  TObjectTransform start, end;
  start.Assign(*ObjectTransform);
  end.Assign(Target);
  if (!Aligned) AlignToCamera(end);
  if (Seconds > 0 && !SkipAnimations && !end.Equals(start)) {
    const auto begin = Now();
    for (;;) {
      const float t = static_cast<float>(std::min(1.0, SecondsSince(begin) / Seconds));
      ObjectTransform->Interpolate(start, end, Ease(t));
      MakeCurrent();
      SetupViewMatrices();
      ReleaseCurrent();
      Paint();
      if (t >= 1) break;
    }
  } else {
    // With no time, with animations skipped or when already there, the target is taken over at
    // once and a repaint is requested.
    ObjectTransform->Assign(end);
    if (MakeCurrent()) SetupViewMatrices();
    Invalidate();
  }
  ReleaseCurrent();
}

void TwyOpenGLWindowComponentA::AnimateTransformLinear(const TObjectTransform& Target, float Seconds) {
  MakeCurrent();
  TObjectTransform start, end;
  start.Assign(*ObjectTransform);
  end.Assign(Target);
  // Keeps the 1.0 / FrameRate below from dividing by zero.
  if (FrameRate == 0) FrameRate = 1;
  const auto begin = Now();
  for (;;) {
    const double ahead = SecondsSince(begin) + 1.0 / FrameRate;
    const float t = Seconds > 0 && !SkipAnimations ? static_cast<float>(std::min(1.0, ahead / Seconds)) : 1.0f;
    ObjectTransform->Interpolate(start, end, t);
    MakeCurrent();
    SetupViewMatrices();
    ReleaseCurrent();
    Paint();
    if (t >= 1) break;
  }
  ReleaseCurrent();
}

// Combines the camera's rotation with the given one and shifts the placement by the camera's
// target; the scale stays. When no context can be made current the transform is left as it was.
void TwyOpenGLWindowComponentA::AlignToCamera(TObjectTransform& Transform) {
  if (!MakeCurrent()) return;
  TMatrix4x4f m;
  Camera->GetModelViewMatrix(m);
  TQuaternion qc;
  MatrixToQuaternion4x4f(m, /*transpose=*/true, qc);
  qc = QuaternionNormalize(qc);
  Transform.Rotation = QuaternionMultiply(Transform.Rotation, qc);
  Transform.Translation = VectorAdd3f(Transform.Translation, Camera->Target);
}

// Switches between parallel and perspective projection by moving the field of view between 1
// degree and the camera's own. At 1 degree a perspective picture looks almost parallel, so the
// change of projection itself hardly shows.
void TwyOpenGLWindowComponentA::AnimatePerspective(bool ToPerspective, float Seconds) {
  if (Camera->Perspective == ToPerspective) return;
  {
    // The view's own camera comes back on every exit, also when a paint
    // fails half-way; only a finished switch toggles it.
    const TRestoreOnExit<std::unique_ptr<TCamera>> keep(Camera, std::unique_ptr<TCamera>(Camera->Clone()));
    Camera->Perspective = true;
    const float from = ToPerspective ? 1.0f : keep.Saved()->FieldOfView;
    const float to = ToPerspective ? keep.Saved()->FieldOfView : 1.0f;
    const auto begin = Now();
    for (;;) {
      const float t =
          Seconds > 0 && !SkipAnimations ? static_cast<float>(std::min(1.0, SecondsSince(begin) / Seconds)) : 1.0f;
      // Going to a perspective of 45 degrees, the halfway frame uses 1 + 44 * 0.5 = 23 degrees.
      Camera->SetFieldOfViewKeepScale(from + (to - from) * Ease(t));
      MakeCurrent();
      SetupViewMatrices();
      ReleaseCurrent();
      Paint();
      if (t >= 1) break;
    }
  }
  // Has to stay outside the block above: inside it Camera is the clone, and the toggle would be
  // lost with it.
  Camera->Perspective = !Camera->Perspective;
  if (MakeCurrent()) SetupViewMatrices();
  ReleaseCurrent();
}

// ---------------------------------------------------------------------------
// Zoom to fit

void TwyOpenGLWindowComponentA::ZoomToModels(const TSysModelArray& Models, float Seconds, float Factor) {
  TObjectTransform t;
  ComputeZoomToModels(t, Models, nullptr);
  if (Factor != 1) t.Scale = VectorScale3f(t.Scale, Factor);
  AnimateTransformTo(t, /*Aligned=*/true, Seconds);
}

// Fits in two stages. A first scale from the models' common box brings them to roughly the right
// size; then the vertices are projected and FitTransformToRect corrects scale and position by the
// measured rectangle.
void TwyOpenGLWindowComponentA::ComputeZoomToModels(TObjectTransform& Result, const TSysModelArray& Models,
                                                    const TObjectTransform* Start) {
  // Models that hold nothing have a box of zeros that would pull the fit
  // towards the origin; they are left out.
  bool any = false;
  TVector3f lo{}, hi{};
  for (const TSysModel* m : Models) {
    if (HoldsNothing(m)) continue;
    float minX, maxX, minY, maxY, minZ, maxZ;
    m->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    if (!any) {
      lo = MakeVector3f(minX, minY, minZ);
      hi = MakeVector3f(maxX, maxY, maxZ);
      any = true;
    } else {
      lo = MakeVector3f(std::min(lo.X, minX), std::min(lo.Y, minY), std::min(lo.Z, minZ));
      hi = MakeVector3f(std::max(hi.X, maxX), std::max(hi.Y, maxY), std::max(hi.Z, maxZ));
    }
  }
  const TVector3f center = VectorScale3f(VectorAdd3f(lo, hi), 0.5f);
  const float r = VectorLength3f(VectorSub3f(lo, center));
  // With nothing to show, or everything in practically one point, the current view is returned.
  // The negated comparison also catches a NaN radius, and the division by r below relies on this
  // check.
  if (!any || !(r >= 0.00001f)) {
    Result.Assign(*ObjectTransform);
    return;
  }
  // The measurement runs on a copy; the view's own transform comes back on
  // every exit.
  const TRestoreOnExit<std::unique_ptr<TObjectTransform>> keep(ObjectTransform, std::make_unique<TObjectTransform>());
  // Start supplies the orientation to measure in; its scale and translation are replaced just
  // below.
  ObjectTransform->Assign(Start != nullptr ? *Start : *keep.Saved());
  const double distance = VectorLength3f(VectorSub3f(Camera->Eye, Camera->Target));
  // Makes the sphere around the box fit the viewing cone. At distance 10, a 60 degree field of
  // view and r = 2 the scale is 2 * 10 * 0.5 / 4 = 2.5.
  const float s = static_cast<float>(2.0 * distance * std::sin(Camera->FieldOfView * kDegToRad / 2) / (2.0 * r));
  ObjectTransform->Scale = MakeVector3f(s, s, s);
  ObjectTransform->Translation = MakeVector3f(0, 0, 0);
  if (MakeCurrent()) {
    SetupViewMatrices();
    int32_t left, bottom, right, top;
    ScreenExtentOfModels(left, bottom, right, top, Models);
    FitTransformToRect(Result, left, top, right, bottom);
  } else {
    Result.Assign(*ObjectTransform);
  }
}

// Expects the matrices to be set up already. Without a context or a usable extent all four results
// stay 0, which FitTransformToRect takes as nothing to fit.
void TwyOpenGLWindowComponentA::ScreenExtentOfModels(int32_t& Left, int32_t& Bottom, int32_t& Right, int32_t& Top,
                                                     const TSysModelArray& Models) {
  Left = Bottom = Right = Top = 0;
  if (CurrentRC() == nullptr) return;
  const TWindowProjection projection;
  TExtent e;
  for (const TSysModel* m : Models) {
    if (m == nullptr) continue;
    for (const TSysVertex* v : m->Vertices) {
      double x, y;
      if (projection.Project(v->Position(), x, y)) e.Add(x, y);
    }
  }
  if (e.Empty()) return;
  // Adds 16 percent of the size on each side: 100 .. 300 becomes 68 .. 332.
  const double mx = (e.MaxX - e.MinX) * 0.16, my = (e.MaxY - e.MinY) * 0.16;
  e.MinX -= mx;
  e.MaxX += mx;
  e.MinY -= my;
  e.MaxY += my;
  Left = RoundToInt(e.MinX);
  Right = RoundToInt(e.MaxX);
  // Turns Y to count from the top, so Bottom is the larger number: in a height of 600 a MinY of
  // 100 gives 500.
  Bottom = GetHeight() - RoundToInt(e.MinY);
  Top = GetHeight() - RoundToInt(e.MaxY);
}

namespace {

// The rounded window rectangle of the vertices under the current matrices;
// false when none projects.
template <class Vertices>
bool ProjectedExtent(const Vertices& vertices, int32_t& MinX, int32_t& MinY, int32_t& MaxX, int32_t& MaxY) {
  const TWindowProjection projection;
  TExtent e;
  for (const TSysVertex* v : vertices) {
    double x, y;
    if (v != nullptr && projection.Project(v->Position(), x, y)) e.Add(x, y);
  }
  // The results are not touched in this case, so the zeros that both callers set beforehand
  // remain.
  if (e.Empty()) return false;
  MinX = RoundToInt(e.MinX);
  MinY = RoundToInt(e.MinY);
  MaxX = RoundToInt(e.MaxX);
  MaxY = RoundToInt(e.MaxY);
  return true;
}

}  // namespace

// Sets up the matrices itself, unlike ScreenExtentOfModels, adds no margin and leaves Y counting
// from the bottom.
void TwyOpenGLWindowComponentA::ScreenExtentOfVertices(int32_t& MinX, int32_t& MinY, int32_t& MaxX, int32_t& MaxY,
                                                       const TSysVertexPtrList* Vertices) {
  MinX = MinY = MaxX = MaxY = 0;
  if (Vertices == nullptr || !MakeCurrent()) return;
  SetupViewMatrices();
  ProjectedExtent(*Vertices, MinX, MinY, MaxX, MaxY);
}

void TwyOpenGLWindowComponentA::LoopWindowRect(int32_t& X0, int32_t& Y0, const TSysEdgeVertexPtrList* Loop, int32_t& X1,
                                               int32_t& Y1) {
  X0 = Y0 = X1 = Y1 = 0;
  if (Loop == nullptr || !MakeCurrent()) return;
  SetupViewMatrices();
  ProjectedExtent(*Loop, X0, Y0, X1, Y1);
}

// Finds the placement that makes a rectangle of the current picture fill the view, with Y1 and Y2
// counted from the top. The matrices must match ObjectTransform. A rectangle without width or
// height returns the current placement, which also avoids a division by zero.
void TwyOpenGLWindowComponentA::FitTransformToRect(TObjectTransform& Transform, int32_t X1, int32_t Y1, int32_t X2,
                                                   int32_t Y2) {
  Transform.Assign(*ObjectTransform);
  if (X1 == X2 || Y1 == Y2) return;
  // The smaller ratio keeps the whole rectangle visible: 200 x 100 in a view of 800 x 600 allows 4
  // and 6, so 4 is taken.
  const double factor = std::min(static_cast<double>(GetViewHeight()) / std::abs(double(Y1) - Y2),
                                 static_cast<double>(GetViewWidth()) / std::abs(double(X1) - X2));
  Transform.Scale = VectorScale3f(Transform.Scale, static_cast<float>(factor));
  const float d = ModelOriginDepth();
  TVector3f m;
  ConvertPoint(2,
               MakeVector3f(static_cast<float>((double(X1) + X2) / 2),
                            static_cast<float>(GetViewHeight() - (double(Y1) + Y2) / 2), d),
               m);
  const TVector3f keptScale = ObjectTransform->Scale;
  // The view borrows the new scale for one conversion, which shows where the rectangle's middle
  // would land. Its own scale must come back directly afterwards, because the result belongs in
  // Transform alone.
  ObjectTransform->Scale = Transform.Scale;
  TVector3f w;
  ConvertPoint(4, m, w);
  ObjectTransform->Scale = keptScale;
  Transform.Translation = VectorSub3f(Transform.Translation, VectorSub3f(w, Camera->Target));
  ReleaseCurrent();
}

void TwyOpenGLWindowComponentA::ZoomToRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  TObjectTransform t;
  FitTransformToRect(t, X1, Y1, X2, Y2);
  AnimateTransformTo(t, /*Aligned=*/true, 0.5f);
}

// Computes a placement that shows a sketch plane head-on: Axis1 to the right, Axis2 up, the normal
// towards the eye and Origin on the camera's target. The view itself is not changed.
void TwyOpenGLWindowComponentA::ComputeSketchView(TObjectTransform& Transform, const TVector3f& Axis1,
                                                  const TVector3f& Axis2, const TVector3f& Origin, float Width,
                                                  float Height) {
  MakeCurrent();
  const TVector3f a = VectorNormalize3f(Axis1), b = VectorNormalize3f(Axis2);
  const TVector3f n = VectorNormalize3f(VectorCross3f(Axis1, Axis2));
  const TVector3f u = VectorNormalize3f(Camera->Up);
  const TVector3f d = VectorNormalize3f(VectorSub3f(Camera->Eye, Camera->Target));
  const TVector3f rr = VectorNormalize3f(VectorCross3f(u, d));
  TMatrix4x4f m1 = IdentityMatrix4x4f, m2 = IdentityMatrix4x4f;
  m1[0] = TVector4f{a.X, a.Y, a.Z, 0};
  m1[1] = TVector4f{b.X, b.Y, b.Z, 0};
  m1[2] = TVector4f{n.X, n.Y, n.Z, 0};
  m2[0] = TVector4f{rr.X, rr.Y, rr.Z, 0};
  m2[1] = TVector4f{u.X, u.Y, u.Z, 0};
  m2[2] = TVector4f{d.X, d.Y, d.Z, 0};
  // For rows that are unit vectors square to each other the transpose is the inverse. The product
  // then takes the sketch's axes to the camera's, which needs Axis1 square to Axis2 and Up square
  // to the viewing direction.
  MatrixTranspose4x4f(m2);
  const TMatrix4x4f rotation = MatrixMultiply4x4f(m2, m1);
  MatrixToQuaternion4x4f(rotation, /*transpose=*/true, Transform.Rotation);
  // The height visible at the target's distance: 20 for a distance of 10 and a field of view of 90
  // degrees.
  const double k =
      2.0 * VectorLength3f(VectorSub3f(Camera->Target, Camera->Eye)) * std::tan(Camera->FieldOfView * kDegToRad / 2);
  double s = 0;
  if (Height > 0) s = k / Height;
  if (Width > 0) s = std::max(s, k * Camera->Aspect / Width);
  // When neither size is positive the scale already in Transform is kept, and the translation
  // below uses it as well.
  if (s > 0) Transform.Scale = MakeVector3f(static_cast<float>(s), static_cast<float>(s), static_cast<float>(s));
  // The origin goes through the whole turn, camera part included, so that it
  // lands on the target however the camera has been flown.
  Transform.Translation = VectorSub3f(Camera->Target, VectorScale3f(PointTransform4x4f(Origin, rotation),
                                                                    static_cast<float>(s > 0 ? s : Transform.Scale.X)));
}

// ---------------------------------------------------------------------------
// Area selection, clicks, cross-hair

void TwyOpenGLWindowComponentA::StartRectangleSelection(std::function<void()> Callback) {
  // While either selection is under way the request is ignored and its callback is not stored.
  if (RectSelectState != -1 || CircleSelectState != -1) return;
  RectSelectState = 0;
  OnRectangleSelected = std::move(Callback);
}

void TwyOpenGLWindowComponentA::StartCircleSelection(std::function<void()> Callback) {
  if (RectSelectState != -1 || CircleSelectState != -1) return;
  CircleSelectState = 0;
  OnCircleSelected = std::move(Callback);
}

// Ends either selection without running its callback.
void TwyOpenGLWindowComponentA::CancelAreaSelection() {
  RectSelectState = -1;
  CircleSelectState = -1;
}

// Takes the next left click ahead of the area selections and OnMouseDown. It serves for one click,
// and a second call before that click replaces the first handler.
void TwyOpenGLWindowComponentA::SetClickHandler(std::function<void(TMouseMessage&)> Handler) {
  OnNextClick = std::move(Handler);
  ClickHandlerArmed = true;
}

void TwyOpenGLWindowComponentA::ClearClickHandler() { ClickHandlerArmed = false; }

void TwyOpenGLWindowComponentA::TakeSnapshot() {
  SnapshotBitmap.Clear();
  // When this fails the snapshot stays empty and RestoreSnapshot draws nothing.
  if (!MakeCurrent()) return;
  SnapshotBitmap.Width = std::max(0, GetViewWidth());
  SnapshotBitmap.Height = std::max(0, GetViewHeight());
  ReadDrawnBuffer(SnapshotBitmap.Width, SnapshotBitmap.Height, SnapshotBitmap.Pixels);
}

void TwyOpenGLWindowComponentA::RestoreSnapshot() {
  DrawBackImage(SnapshotBitmap.Width, SnapshotBitmap.Height, SnapshotBitmap.Pixels);
}

// Draws the band over the stored picture, not over the last one shown, so earlier bands vanish
// without the scene being drawn again. X and Y matter for the rectangle; the circle uses
// CircleRadius.
void TwyOpenGLWindowComponentA::DrawRubberBand(bool Circle, int32_t X, int32_t Y) {
  if (!MakeCurrent()) return;
  RestoreSnapshot();
  {
    const TWindowOverlay overlay(GetViewWidth(), GetViewHeight());
    const TColor color = Circle ? CircleColor : RectangleColor;
    glColor3ub(static_cast<GLubyte>(ColorRed(color)), static_cast<GLubyte>(ColorGreen(color)),
               static_cast<GLubyte>(ColorBlue(color)));
    glLineWidth(2);
    glBegin(GL_LINE_LOOP);
    if (Circle) {
      // One segment per pixel of radius within limits: radius 3 still gets 8 segments, 100 gets
      // 100 and 1000 stops at 256.
      const int segments = std::clamp(CircleRadius, 8, 256);
      for (int i = 0; i < segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        glVertex2d(CircleCenterX + CircleRadius * std::cos(a), CircleCenterY + CircleRadius * std::sin(a));
      }
    } else {
      glVertex2d(RectFirstX, RectFirstY);
      glVertex2d(X, RectFirstY);
      glVertex2d(X, Y);
      glVertex2d(RectFirstX, Y);
    }
    glEnd();
  }
  if (TRenderingContext* rc = CurrentRC()) rc->RC->SwapBuffers();
}

void TwyOpenGLWindowComponentA::DrawCrossHair(int32_t X, int32_t Y) {
  if (!MakeCurrent()) return;
  const int32_t w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return;
  // An image of the old size cannot be reused after a resize, so the buffer is made anew and
  // filled from the picture now in place.
  if (CrossHairResized) {
    CrossHairImage.assign(static_cast<size_t>(h) * static_cast<size_t>(w) * 4, 0);
    CrossHairResized = false;
    CrossHairCapture = true;
  }
  // Kept in a local so that the start and the end of the method act on the same decision. A
  // capturing call stores the clean picture before the lines are drawn and does not swap the
  // buffers.
  const bool capture = CrossHairCapture;
  if (capture)
    ReadDrawnBuffer(w, h, CrossHairImage);
  else
    DrawBackImage(w, h, CrossHairImage);
  {
    const TWindowOverlay overlay;
    glColor3f(0, 0, 1);
    // Through the middle of the mouse pixel: a line on a pixel border may
    // land on either neighbour.
    const float yLine = 1.0f - (2.0f * static_cast<float>(Y) + 1.0f) / static_cast<float>(h);
    const float xLine = (2.0f * static_cast<float>(X) + 1.0f) / static_cast<float>(w) - 1.0f;
    glBegin(GL_LINES);
    glVertex2f(-1, yLine);
    glVertex2f(1, yLine);
    glVertex2f(xLine, -1);
    glVertex2f(xLine, 1);
    glEnd();
  }
  // The overlay has brought back the earlier state by now. These two calls then set depth test and
  // logic operation to fixed values, whatever they were before.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_COLOR_LOGIC_OP);
  if (capture) {
    CrossHairCapture = false;
  } else if (TRenderingContext* rc = CurrentRC()) {
    rc->RC->SwapBuffers();
  }
  SetupViewMatrices();
}

TMatrix3x3f TwyOpenGLWindowComponentA::EyeToModelRotation() const {
  TMatrix3x3f objectRotation{};
  ObjectTransform->GetRotationMatrix(/*Invert=*/true, objectRotation);
  TMatrix4x4f camera{};
  Camera->GetModelViewMatrix(camera);
  TMatrix3x3f lookAt{};
  // Takes the rotation part alone, so the result turns directions and does not move points. The
  // camera's part and the inverted object rotation do not commute, so the order of the product
  // below matters.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) lookAt[i][j] = camera[i][j];
  return MatrixMultiply3x3f(objectRotation, lookAt);
}
