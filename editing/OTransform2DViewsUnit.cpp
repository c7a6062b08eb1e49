/*
 * Computes what the three flat section views need: plane frames, section sketches, window places
 * and drag results. FrameOf fixes the axes both for the model's own frame and for a moved pose, so
 * drawing and dragging agree on directions. AddSectionPolylines maps a mesh's cut into 2-D, while
 * DragIn2DView goes the other way and turns 2-D points into a new pose. The functions share no
 * state.
 */
#include "editing/OTransform2DViewsUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

constexpr float kSketchSize = 10000;
constexpr float kGridSpacing = 2;
constexpr TColor kSketchBorder = 0xFF0000;
constexpr TColor kSketchPlane = 0x60A0A0A0;
// The top view cuts a little above the model's origin.
constexpr float kTopLift = 0.05f;
constexpr int32_t kLeastWindow = 160;
constexpr int32_t kGap = 3;

TVector3f Neg(const TVector3f& v) { return {-v.X, -v.Y, -v.Z}; }
TVector3f Translation(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

// The plane's 2-D frame for the axes X, Y, Z of a pose at T.
T2DViewFrame FrameOf(T2DView view, const TVector3f& t, const TVector3f& x, const TVector3f& y, const TVector3f& z) {
  T2DViewFrame f;
  f.Origin = t;
  // In each view U x V gives W, so the frames stay right-handed; for the front, -x by y is -z. A
  // point (3, 2, 5) of an unmoved model lands at (-3, 2) there.
  switch (view) {
    case vwFront:
      f.U = Neg(x), f.V = y, f.W = Neg(z);
      break;
    case vwSide:
      f.U = z, f.V = y, f.W = Neg(x);
      break;
    case vwTop:
      f.U = Neg(x), f.V = z, f.W = y;
      break;
  }
  f.Normal = f.W;
  return f;
}

// Gives 0 up to 2 pi. acos covers just the upper half, so negative Y is mirrored: (0, -1) gives 2
// pi - pi/2 = 3 pi/2. The clamp keeps rounding from pushing the ratio past 1, where acos yields
// NaN.
double AngleAboutOrigin(const TVector3f& p) {
  const double length = std::hypot(double(p.X), double(p.Y));
  if (length <= 0) return 0;
  const double a = std::acos(std::clamp(p.X / length, -1.0, 1.0));
  return p.Y < 0 ? 2 * std::numbers::pi - a : a;
}

}  // namespace

T2DViewFrame ModelViewFrame(T2DView view) {
  T2DViewFrame f = FrameOf(view, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The lift runs along the plane's normal, so it moves the cut but not the 2-D coordinates.
  // PoseViewFrame has no such lift.
  if (view == vwTop) f.Origin = {0, kTopLift, 0};
  return f;
}

T2DViewFrame PoseViewFrame(T2DView view, const TMatrix4x4f& m) {
  const TVector3f t = Translation(m);
  // Subtracting the translation leaves the turned axis. It is not normalised, so a scale in the
  // matrix would carry over into the 2-D coordinates.
  const auto axis = [&](const TVector3f& e) { return VectorSub3f(PointTransform4x4f(e, m), t); };
  return FrameOf(view, t, axis({1, 0, 0}), axis({0, 1, 0}), axis({0, 0, 1}));
}

std::unique_ptr<TSysSketch> NewViewSketch() {
  auto sketch = std::make_unique<TSysSketch>();
  sketch->PlaneOrigin = {0, 0, 0};
  sketch->AxisU = {1, 0, 0};
  sketch->AxisV = {0, 1, 0};
  sketch->SetWidth(kSketchSize);
  sketch->SetHeight(kSketchSize);
  sketch->SetGridSpacing(kGridSpacing);
  sketch->BorderColor = kSketchBorder;
  sketch->GridColor = kSketchPlane;
  return sketch;
}

int32_t AddSectionPolylines(TSysSketch& sketch, TSysModel& model, const T2DViewFrame& frame, TColor colour,
                            float width) {
  // The polylines' own band, area and line kind.
  T2DSectionLineStyle style;
  style.Colour = colour;
  style.DrawLineWidth = width;
  style.BandWidth = 0.25f;
  return AddSectionPolylines(sketch, model, frame, style);
}

std::unique_ptr<TSysSketch> NewViewSketch(const T2DViewSketchStyle& style) {
  std::unique_ptr<TSysSketch> sketch = NewViewSketch();
  sketch->BorderColor = style.Border;
  sketch->BorderWidth = style.BorderWidth;
  sketch->SetGridSpacing(style.GridSpacing);
  sketch->GridColor = style.GridColour;
  sketch->ShowAxes = style.ShowAxes;
  return sketch;
}

int32_t AddSectionPolylines(TSysSketch& sketch, TSysModel& model, const T2DViewFrame& frame,
                            const T2DSectionLineStyle& style) {
  if (model.Facets.Count == 0) return 0;
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&model, frame.Origin, frame.Normal));
  if (!layer) return 0;
  std::unique_ptr<TSysSplineList> loops(SliceLayerToSplineList(*layer));
  if (!loops) return 0;
  int32_t count = 0;
  for (TSysSpline* loop : *loops) {
    auto line = std::make_unique<T2DPrimitivePolyLine>();
    // The area first: points outside it are refused.
    line->SetAreaWidth(style.AreaWidth);
    line->SetAreaHeight(style.AreaHeight);
    line->SetLineWidth(style.BandWidth);
    line->SetThinLine(style.ThinLine);
    line->SetOutlineOnly(style.OutlineOnly);
    for (const TSysVertex* v : loop->Points()) {
      const TVector3f d = VectorSub3f(v->Position(), frame.Origin);
      line->AddPoint({VectorDot3f(d, frame.U), VectorDot3f(d, frame.V), 0});
    }
    line->Colour = style.Colour;
    line->SetDrawLineWidth(style.DrawLineWidth);
    if (style.CloseLoops && loop->GetClosed()) line->SetClosed(true);
    line->UpdateCompleteness(true);
    // The sketch takes over the line here, so its settings and points have to be complete before.
    sketch.SketchPrimitives->Add(std::move(line));
    ++count;
  }
  return count;
}

std::array<T2DViewRect, k2DViewCount> Layout2DViews(int32_t width, int32_t height, bool planeLock) {
  // A quarter of the shorter side, but at least 160. For 1920 x 1080 that is 270, which puts the
  // windows at left 1647 and tops 3, 276 and 549.
  const int32_t size = std::max(kLeastWindow, std::min(width / 4, height / 4));
  std::array<T2DViewRect, k2DViewCount> r{};
  for (T2DViewRect& rect : r) {
    rect.Left = width - size - kGap;
    rect.Size = size;
    rect.Visible = !planeLock;
  }
  r[vwFront].Top = kGap;
  r[vwSide].Top = r[vwFront].Top + size + kGap;
  r[vwTop].Top = r[vwSide].Top + size + kGap;
  // A plane-locked model only turns and slides in its plane: seen from
  // above is all there is.
  if (planeLock) r[vwTop].Top = kGap;
  r[vwTop].Visible = true;
  return r;
}

// Works from the pose at the start of the drag, so p is the present point and not a step since the
// last call.
TMatrix4x4f DragIn2DView(T2DView view, const TMatrix4x4f& startMatrix, const TVector3f& start, const TVector3f& p,
                         bool rotate) {
  const T2DViewFrame f = PoseViewFrame(view, startMatrix);
  const TVector3f u = f.U, w = f.V;
  TMatrix4x4f m = startMatrix;
  if (!rotate) {
    const TVector3f shift = VectorAdd3f(VectorScale3f(u, p.X - start.X), VectorScale3f(w, p.Y - start.Y));
    // The view keeps the model still, so the model moves against the drag. In the front view of an
    // unmoved model, a drag from (1, 0) to (3, 0) gives a shift of (-2, 0, 0) and a new origin of
    // (2, 0, 0).
    const TVector3f t = VectorSub3f(f.Origin, shift);
    m[0][3] = t.X;
    m[1][3] = t.Y;
    m[2][3] = t.Z;
    return m;
  }
  // Again against the drag: from (1, 0) to (0, 1) turns by -pi/2. The jump of 2 pi at the positive
  // X axis does no harm, as only sine and cosine are used.
  const double turn = AngleAboutOrigin(start) - AngleAboutOrigin(p);
  const TVector3f n = VectorCross3f(u, w);
  TMatrix4x4f frame = IdentityMatrix4x4f;
  const TVector3f columns[3] = {u, w, n};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) frame[r][c] = columns[c][r];
  frame[0][3] = f.Origin.X;
  frame[1][3] = f.Origin.Y;
  frame[2][3] = f.Origin.Z;
  TMatrix4x4f inverse = frame;
  MatrixInvert4x4f(inverse);
  const TMatrix4x4f rz = RotationMatrixZ4x4f(static_cast<float>(std::sin(turn)), static_cast<float>(std::cos(turn)));
  // Read from the right: the pose goes into view coordinates, turns about the view's normal and
  // comes back. The frame's origin is the pose's own, so the model turns on the spot.
  return MatrixMultiply4x4f(frame, MatrixMultiply4x4f(rz, MatrixMultiply4x4f(inverse, m)));
}
