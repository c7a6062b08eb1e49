/*
 * Reads the OpenGL version, moves or zooms a view by working out a new object transform for it,
 * and carries GLU NURBS errors out of a C callback. The pan functions find the window depth of the
 * transform's origin and convert both cursor positions back at that depth, so their difference is
 * a shift of the transform. The box zoom projects the box's corners through a temporary transform
 * and leaves the final fit to the view's ComputeZoomToRect. The NURBS part shares one pending
 * error code per thread.
 */
#include "view/ViewRenderingUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Exceptions.h"
#include "view/ibCamera.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The whole text must be one decimal integer that fits 32 bits: empty text, leading spaces,
// trailing characters as in "4x" and overflow all raise.
int32_t ToInt(std::string_view digits) {
  int32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || ec != std::errc() || ptr != end)
    throw EConvertError("'" + std::string(digits) + "' is not a valid integer value");
  return value;
}

}  // namespace

void ParseGLVersion(std::string_view Version, int32_t& Major, int32_t& Minor) {
  Major = 0;
  Minor = 0;
  const size_t dot = Version.find('.');
  if (dot == std::string_view::npos) return;
  Major = ToInt(Version.substr(0, dot));
  const std::string_view rest = Version.substr(dot + 1);
  // The minor number ends at the next dot or space, or at the end of the text: "4.6.0 Name" gives
  // 4 and 6.
  Minor = ToInt(rest.substr(0, rest.find_first_of(". ")));
}

void GetGLVersion(int32_t& Major, int32_t& Minor) {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // glGetString returns null without a current context; the empty text then leaves both numbers 0.
  ParseGLVersion(text != nullptr ? std::string_view(text) : std::string_view(), Major, Minor);
}

// ---------------------------------------------------------------------------
// Pan and zoom

namespace {

// The callback gets nothing but a code, so the error waits here. Being per thread, it must be
// raised on the thread that made the GLU call.
thread_local GLenum gNurbsError = 0;

}  // namespace

void PanViewByScreenPoints(const TVector2f& From, const TVector2f& To, TwyOpenGLWindowComponentA& View) {
  TVector3f w;
  View.ConvertPoint(1, View.ObjectTransform->Translation, w);
  TVector3f a, b;
  // Both positions take the origin's depth, because in perspective the same number of pixels
  // covers more distance farther away.
  View.ConvertPoint(3, MakeVector3f(From.X, From.Y, w.Z), a);
  View.ConvertPoint(3, MakeVector3f(To.X, To.Y, w.Z), b);
  View.ObjectTransform->Translation = VectorAdd3f(View.ObjectTransform->Translation, VectorSub3f(b, a));
}

void PanAndZoomView(const TVector2f& From, const TVector2f& To, TwyOpenGLWindowComponentA& View, float Scale) {
  TObjectTransform saved;
  saved.Assign(*View.ObjectTransform);
  TVector3f w;
  View.ConvertPoint(1, saved.Translation, w);
  TVector3f a, b;
  View.ConvertPoint(3, MakeVector3f(From.X, From.Y, w.Z), a);
  View.ConvertPoint(3, MakeVector3f(To.X, To.Y, w.Z), b);
  TObjectTransform target;
  target.Assign(saved);
  target.Scale = MakeVector3f(Scale, Scale, Scale);
  // The scale works about the models' origin: the point brought under To
  // keeps its place only when its offset from the origin scales with it
  // (a plain pan before the zoom leaves models far from the origin off the
  // view).
  const float ratio = saved.Scale.X != 0 ? Scale / saved.Scale.X : 1;
  // A point at offset a - T from the old translation T lies at ratio times that offset after the
  // zoom, so the new translation is b minus the scaled offset. On one axis with T = 2, a = 5, b =
  // 6 and ratio 2 it is 6 - 2 * 3 = 0, and the point lands on 0 + 6 = 6.
  target.Translation = VectorSub3f(b, VectorScale3f(VectorSub3f(a, saved.Translation), ratio));
  View.AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
}

void ComputeZoomToBox(TwyOpenGLWindowComponentA& View, TObjectTransform& Out, const TVector3f& P1, const TVector3f& P2,
                      float Margin, const TObjectTransform* Base) {
  const TVector3f mid = VectorScale3f(VectorAdd3f(P1, P2), 0.5f);
  if (VectorLength3f(VectorSub3f(P2, mid)) < 1e-5f) {
    Out.Assign(*View.ObjectTransform);
    return;
  }
  // In perspective the margin can turn negative and shrink the rectangle: 0.2 at scale 1 becomes
  // 0.1 - 0.14 = -0.04. This must read the view's own scale, before Base takes its place below.
  if (View.Camera->Perspective) Margin = Margin / 2 - 0.14f * View.ObjectTransform->Scale.X;
  // The measurement runs on a copy; the view's own transform comes back on
  // every exit.
  auto copy = std::make_unique<TObjectTransform>();
  copy->Assign(Base != nullptr ? *Base : *View.ObjectTransform);
  // Stays in force until the function returns, so ComputeZoomToRect at the end also sees Base.
  const TRestoreOnExit<std::unique_ptr<TObjectTransform>> keep(View.ObjectTransform, std::move(copy));
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (View.MakeCurrent()) {
    View.SetupViewMatrices();
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    for (int i = 0; i < 8; ++i) {
      // The three bits of i choose the corner: i = 5 takes X and Z from P2 and Y from P1.
      const double x = (i & 1) ? P2.X : P1.X, y = (i & 2) ? P2.Y : P1.Y, z = (i & 4) ? P2.Z : P1.Z;
      GLdouble wx, wy, wz;
      if (gluProject(x, y, z, model, projection, viewport, &wx, &wy, &wz) != GL_TRUE) continue;
      minX = std::min(minX, wx);
      maxX = std::max(maxX, wx);
      minY = std::min(minY, wy);
      maxY = std::max(maxY, wy);
    }
    const double width = maxX - minX, height = maxY - minY;
    // Fails when no corner could be projected, as the start values then give a negative extent,
    // and when the box has no width or height on screen; the rectangle stays all zero.
    if (width > 0 && height > 0) {
      minX -= Margin * width;
      maxX += Margin * width;
      minY -= Margin * height;
      maxY += Margin * height;
      const int32_t h = View.GetViewHeight();
      left = static_cast<int32_t>(std::nearbyint(minX));
      right = static_cast<int32_t>(std::nearbyint(maxX));
      // GL counts Y from the bottom, the rectangle from the top: in a view 600 high, maxY 450
      // becomes top 150.
      top = h - static_cast<int32_t>(std::nearbyint(maxY));
      bottom = h - static_cast<int32_t>(std::nearbyint(minY));
    }
  }
  View.ComputeZoomToRect(Out, left, bottom, right, top);
}

void ZoomViewToBox(TwyOpenGLWindowComponentA& View, const TVector3f& P1, const TVector3f& P2, float Margin,
                   const TObjectTransform* Base) {
  TObjectTransform t;
  ComputeZoomToBox(View, t, P1, P2, Margin, Base);
  View.ObjectTransform->Assign(t);
}

void GLUNurbsErrorCallback(unsigned int Code) {
  // The first error is kept; later ones are dropped until it has been raised.
  if (gNurbsError == 0) gNurbsError = Code;
}

void RaiseGLUNurbsError() {
  const GLenum code = gNurbsError;
  if (code == 0) return;
  // Cleared before the throw, so the next check does not report the same error again.
  gNurbsError = 0;
  const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
  throw Exception(std::string("GLUNurbs error: ") + (text != nullptr ? text : std::to_string(code)));
}
