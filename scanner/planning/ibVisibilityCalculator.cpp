/*
 * Judges one hole for one camera and one laser by drawing it in flat colours and counting pixels.
 * Compute checks its inputs, sets both views from the calibration, borrows the 3-D view through
 * TViewLoan and makes the off-screen context current. RenderPass then runs twice, the camera
 * first, because that pass picks the two colours both passes share. Each pass reads the picture
 * back before and after the model is drawn over the hole. CountPixels compares those buffers and
 * carries camera pixels into the laser's picture through the matrices each pass saved. The context
 * and the hole's display list are kept for later judgements and dropped by Release.
 */
#include "scanner/planning/ibVisibilityCalculator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/niRenderingContext.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

using TGLUCallback = void(APIENTRY*)();

// Points the tessellator makes where the loop crosses itself; they must
// live until the polygon is finished.
struct TTessData {
  std::deque<std::array<GLdouble, 3>> Added;
};

void APIENTRY TessBegin(GLenum type) { glBegin(type); }
void APIENTRY TessEnd() { glEnd(); }
void APIENTRY TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void APIENTRY TessCombine(GLdouble coords[3], void* /*vertices*/[4], GLfloat /*weights*/[4], void** out,
                          void* polygon) {
  // A deque does not move its elements when it grows at the end, so pointers already handed out
  // through out stay good; a vector would move them while the tessellator still uses them.
  auto& added = static_cast<TTessData*>(polygon)->Added;
  added.push_back({coords[0], coords[1], coords[2]});
  *out = added.back().data();
}
// A loop the tessellator cannot take draws what it managed; the counts then
// say how much of the hole showed.
void APIENTRY TessError(GLenum /*code*/, void* /*polygon*/) {}

// Contexts are remembered by pointer and looked up again before each use, since a position in the
// handler's list need not last when contexts are added or deleted.
int32_t IndexOfContext(const TRenderingContextHandler& handler, const TRenderingContext* rc) {
  for (int32_t i = 0; i < handler.Count(); ++i)
    if (handler.GetContext(i) == rc) return i;
  return -1;
}

bool Matches(const uint8_t* rgba, uint32_t colour, uint32_t mask) {
  // Red goes into the lowest byte and alpha is left out: the bytes 12 34 56 (hex) give 563412.
  // Only bits in the mask count, so with the mask F0F0F0 that pixel matches the colour 5F3F1F,
  // both being 503010 after masking.
  const uint32_t c = rgba[0] | (uint32_t{rgba[1]} << 8) | (uint32_t{rgba[2]} << 16);
  return (c & mask) == (colour & mask);
}

// What a judgement borrows of the view: its camera, its object transform
// and its current context, all given back however the judgement ends.
class TViewLoan {
 public:
  // Copies are taken rather than pointers because RenderPass overwrites the view's own camera in
  // place. The loan must start before ActivateOffscreen, or the context remembered here would be
  // the off-screen one.
  explicit TViewLoan(TwyOpenGLWindowComponentA& view)
      : view_(view),
        camera_(view.Camera->Clone()),
        transform_(view.ObjectTransform->Clone()),
        context_(view.CurrentRC()) {}
  ~TViewLoan() {
    view_.Camera->Assign(*camera_);
    view_.ObjectTransform->Assign(*transform_);
    TRenderingContextHandler& handler = *view_.GetRCHandler();
    // The remembered context may have left the list in the meantime; then there is nothing to
    // switch back to and the current one stays.
    const int32_t own = IndexOfContext(handler, context_);
    if (own >= 0) {
      handler.SetCurrentIndex(own);
      view_.MakeCurrent();
    }
  }
  TViewLoan(const TViewLoan&) = delete;
  TViewLoan& operator=(const TViewLoan&) = delete;

 private:
  TwyOpenGLWindowComponentA& view_;
  std::unique_ptr<TCamera> camera_;
  std::unique_ptr<TObjectTransform> transform_;
  const TRenderingContext* context_;
};

}  // namespace

// The saved state and the buffers of one view's pass.
struct TibVisibilityCaculator::TPass {
  std::array<int32_t, 4>& Rect;  // x0, y0, x1, y1
  std::array<double, 16>& ModelView;
  std::array<double, 16>& Projection;
  std::array<int32_t, 4>& Viewport;
  std::vector<uint8_t>& HoleColors;
  std::vector<uint8_t>& Colors;
  // Null for the laser pass: only camera pixels are carried back into space, so only they need a
  // depth.
  std::vector<float>* Depths;
  // Both corners belong to the rectangle: x from 100 to 109 is 10 pixels wide. Clamping a loop
  // that lies outside the picture can bring this to zero or below, so callers take the maximum
  // with 0.
  int32_t Width() const { return Rect[2] - Rect[0] + 1; }
  int32_t Height() const { return Rect[3] - Rect[1] + 1; }
};

TibVisibilityCaculator::TibVisibilityCaculator()
    : FCameraView(std::make_unique<TCamera>()),
      FLaserView(std::make_unique<TCamera>()),
      FObjectTransform(std::make_unique<TObjectTransform>()) {}

TibVisibilityCaculator::~TibVisibilityCaculator() { Release(); }

void TibVisibilityCaculator::SetOpenGLWindow(TwyOpenGLWindowComponentA* window) {
  if (window == FOpenGLWindow) return;
  // Release works through FOpenGLWindow, so it has to run while that still points at the old view.
  Release();
  FOpenGLWindow = window;
}

bool TibVisibilityCaculator::UsableCamera(int32_t i) const {
  // The range tests stand before the indexing and stop the evaluation when they fail, so a short
  // list or a null entry simply answers false. The limit of 6 is the one SetCameraView throws
  // beyond, which keeps Compute clear of that exception.
  return FCalibration != nullptr && i >= 0 && i < static_cast<int32_t>(FCalibration->CameraModels.size()) && i < 6 &&
         FCalibration->CameraModels[static_cast<size_t>(i)] != nullptr &&
         FCalibration->CameraModels[static_cast<size_t>(i)]->Valid;
}

bool TibVisibilityCaculator::UsableLaser(int32_t i) const {
  return FCalibration != nullptr && i >= 0 && i < static_cast<int32_t>(FCalibration->LaserModels.size()) && i < 3 &&
         FCalibration->LaserModels[static_cast<size_t>(i)] != nullptr &&
         FCalibration->LaserModels[static_cast<size_t>(i)]->Valid;
}

// Expects Compute to have checked the view and its context handler. On success the handler's
// current index stays on the off-screen context; the caller's TViewLoan switches it back.
bool TibVisibilityCaculator::ActivateOffscreen() {
  const int32_t w = FOpenGLWindow->GetViewWidth(), h = FOpenGLWindow->GetViewHeight();
  if (w <= 0 || h <= 0) return false;
  TRenderingContextHandler& handler = *FOpenGLWindow->GetRCHandler();
  int32_t index = FContext != nullptr ? IndexOfContext(handler, FContext) : -1;
  // A view resized from 800 x 600 to 1024 x 768 gets a new canvas here, while an unchanged size
  // reuses the old one with its display list.
  if (index >= 0 && (w != FCanvasWidth || h != FCanvasHeight)) {
    // The counts are those of a picture the size of the view: follow it.
    Release();
    index = -1;
  }
  if (index < 0) {
    // A context the view dropped took its objects along.
    FContext = nullptr;
    FDisplayList = 0;
    FDisplayListHoldsLoop = false;
    // The new context shares with the view's own, which must be current.
    if (!FOpenGLWindow->MakeCurrent()) return false;
    std::unique_ptr<TGLCanvas> canvas = MakeSharedOffscreenCanvas(w, h);
    if (!canvas) return false;
    // On failure the local canvas is freed and FContext is still null, so the next judgement tries
    // again from the start.
    try {
      FContext = handler.Add(canvas.get(), TRenderingContextOptions(), 32, 8, 0, 0, 0);
    } catch (const EOpenGLError&) {
      return false;
    }
    // The members are set only once the context exists, so a stored size always belongs to a
    // stored canvas.
    FCanvas = std::move(canvas);
    FCanvasWidth = w;
    FCanvasHeight = h;
    index = IndexOfContext(handler, FContext);
  }
  handler.SetCurrentIndex(index);
  if (!FOpenGLWindow->MakeCurrent()) return false;
  glViewport(0, 0, w, h);
  return true;
}

void TibVisibilityCaculator::Release() {
  if (FOpenGLWindow != nullptr && FContext != nullptr) {
    TRenderingContextHandler& handler = *FOpenGLWindow->GetRCHandler();
    const int32_t index = IndexOfContext(handler, FContext);
    if (index >= 0) {
      // Remembers which context to select again by pointer, because Delete may shift the
      // positions. It is null when the off-screen context itself is current, as that one is about
      // to go.
      TRenderingContext* own = handler.CurrentContext() != FContext ? handler.CurrentContext() : nullptr;
      // The list lives in the share group of the view's contexts and would outlast this context,
      // so it is deleted explicitly, which needs a current context of that group.
      if (FDisplayList != 0 && FContext->Activate()) glDeleteLists(FDisplayList, 1);
      handler.Delete(index);
      const int32_t back = IndexOfContext(handler, own);
      if (back >= 0) handler.SetCurrentIndex(back);
    }
  }
  FContext = nullptr;
  // The canvas goes after the context that was made on it.
  FCanvas.reset();
  FCanvasWidth = FCanvasHeight = 0;
  FDisplayList = 0;
  FDisplayListHoldsLoop = false;
  FLastLoop = nullptr;
}

void TibVisibilityCaculator::DeleteDisplayList() {
  if (FDisplayList != 0) glDeleteLists(FDisplayList, 1);
  FDisplayList = 0;
  FDisplayListHoldsLoop = false;
}

void TibVisibilityCaculator::DrawHole(const TSysEdgeVertexPtrList& loop) {
  FOpenGLWindow->SetColor(FHoleColor);
  // The list is reused when the same loop is drawn again, as in the laser pass right after the
  // camera pass. The colour is set outside the list, so a list compiled earlier also serves when
  // the hole's colour has changed.
  if (!(FDisplayListHoldsLoop && FLastLoop == &loop && FDisplayList != 0)) {
    DeleteDisplayList();
    // The tessellator keeps pointers into this array until the polygon ends, so all points are
    // stored before the first is passed on and none are added later.
    std::vector<std::array<GLdouble, 3>> points;
    points.reserve(static_cast<size_t>(loop.Count));
    for (const TSysVertex* v : loop) points.push_back({v->X, v->Y, v->Z});
    FDisplayList = glGenLists(1);
    // Vertex values are copied into the list while it compiles, so points and data may go once
    // glEndList has run.
    glNewList(FDisplayList, GL_COMPILE);
    if (GLUtesselator* tess = gluNewTess()) {
      TTessData data;
      gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TGLUCallback>(&TessBegin));
      gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TGLUCallback>(&TessVertex));
      gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TGLUCallback>(&TessEnd));
      gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TGLUCallback>(&TessCombine));
      gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TGLUCallback>(&TessError));
      gluTessBeginPolygon(tess, &data);
      gluTessBeginContour(tess);
      for (auto& p : points) gluTessVertex(tess, p.data(), p.data());
      gluTessEndContour(tess);
      gluTessEndPolygon(tess);
      gluDeleteTess(tess);
    }
    glEndList();
    FLastLoop = &loop;
    FDisplayListHoldsLoop = true;
  }
  // A boundary loop runs with the winding of the facets beside it, so in
  // loop order the hole turns clockwise seen from the side the surface
  // faces: that side is the front one here.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glCallList(FDisplayList);
  // Puts back OpenGL's default winding so that the clockwise rule holds for the hole only.
  glFrontFace(GL_CCW);
}

void TibVisibilityCaculator::RenderPass(TCamera& view, const TSysEdgeVertexPtrList& loop, TPass& pass, bool first) {
  FOpenGLWindow->Camera->Assign(view);
  FOpenGLWindow->SetupViewMatrices();
  glMatrixMode(GL_MODELVIEW);
  // Kept for CountPixels, which runs after both passes, when the view already holds the laser's
  // matrices.
  glGetDoublev(GL_MODELVIEW_MATRIX, pass.ModelView.data());
  glGetDoublev(GL_PROJECTION_MATRIX, pass.Projection.data());
  glGetIntegerv(GL_VIEWPORT, pass.Viewport.data());
  FOpenGLWindow->InitGLState();
  FOpenGLWindow->BeginPickPass();
  // The colours are drawn from the pick pass once per judgement; the laser pass must use the same
  // ones, since CountPixels tests the buffers of both against a single hole colour.
  if (first) {
    FModelColor = FOpenGLWindow->NextPickColor();
    FHoleColor = FOpenGLWindow->NextPickColor();
    FColorMask = FOpenGLWindow->PickColorMask();
  }
  auto& r = pass.Rect;
  FOpenGLWindow->LoopWindowRect(r[0], r[1], &loop, r[2], r[3]);
  glMatrixMode(GL_MODELVIEW);
  // Read-backs stay inside the picture.
  r[0] = std::max(r[0], 0);
  r[1] = std::max(r[1], 0);
  r[2] = std::min(r[2], FCanvasWidth - 1);
  r[3] = std::min(r[3], FCanvasHeight - 1);
  // A loop wholly outside the picture gives no pixels: the buffers stay empty, the read-backs are
  // skipped and its counts come out as 0.
  const int32_t w = std::max(pass.Width(), 0), h = std::max(pass.Height(), 0);
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  pass.HoleColors.assign(pixels * 4, 0);
  pass.Colors.assign(pixels * 4, 0);
  // 1.0 is the far end of the depth range.
  if (pass.Depths != nullptr) pass.Depths->assign(pixels, 1.0f);
  DrawHole(loop);
  // This read must come before the model is drawn: it gives the hole's full size in the picture,
  // against which the visible part can be measured.
  if (pixels > 0) FOpenGLWindow->ReadPixelBlock(r[0], r[1], w, h, pass.HoleColors.data(), nullptr);
  // Whatever way a facet faces, it hides what lies behind it.
  glDisable(GL_CULL_FACE);
  FRenderer->DrawModelSolidColor(FModel, static_cast<TColor>(FModelColor));
  if (pixels > 0)
    FOpenGLWindow->ReadPixelBlock(r[0], r[1], w, h, pass.Colors.data(),
                                  pass.Depths != nullptr ? pass.Depths->data() : nullptr);
}

void TibVisibilityCaculator::CountPixels(const TPass& camera, const TPass& laser) {
  const auto count = [this](const std::vector<uint8_t>& buffer) {
    int32_t n = 0;
    // Four bytes per pixel; an empty buffer counts 0.
    for (size_t i = 0; i + 3 < buffer.size(); i += 4) n += Matches(&buffer[i], FHoleColor, FColorMask) ? 1 : 0;
    return n;
  };
  CameraHolePixels = count(camera.HoleColors);
  LaserHolePixels = count(laser.HoleColors);
  CameraVisiblePixels = count(camera.Colors);
  LaserVisiblePixels = count(laser.Colors);
  const int32_t cw = std::max(camera.Width(), 0), ch = std::max(camera.Height(), 0);
  const int32_t lw = std::max(laser.Width(), 0), lh = std::max(laser.Height(), 0);
  for (int32_t j = 0; j < ch; ++j)
    for (int32_t i = 0; i < cw; ++i) {
      // Rows follow one another without gaps, in window order from the rectangle's lower edge: in
      // a 10 pixel wide rectangle, i = 4 and j = 2 is pixel 24, whose colour starts at byte 96.
      const size_t k = static_cast<size_t>(j) * static_cast<size_t>(cw) + static_cast<size_t>(i);
      if (!Matches(&camera.Colors[4 * k], FHoleColor, FColorMask)) continue;
      // The point the pixel's centre shows, and the laser pixel it falls in.
      GLdouble x, y, z, lx, ly, lz;
      // With the rectangle starting at x = 100, i = 4 stands for window x 104.5. The depth belongs
      // to the hole here, as the pixel still shows its colour after the model was drawn.
      if (gluUnProject(camera.Rect[0] + i + 0.5, camera.Rect[1] + j + 0.5, (*camera.Depths)[k], camera.ModelView.data(),
                       camera.Projection.data(), camera.Viewport.data(), &x, &y, &z) != GL_TRUE)
        continue;
      if (gluProject(x, y, z, laser.ModelView.data(), laser.Projection.data(), laser.Viewport.data(), &lx, &ly, &lz) !=
          GL_TRUE)
        continue;
      // Taking the floor before the conversion matters at the lower edges: -0.3 becomes -1 and is
      // rejected, where a plain cast would give column 0. The test below is written so that a
      // result that is not a number is rejected too.
      const double column = std::floor(lx - laser.Rect[0]), row = std::floor(ly - laser.Rect[1]);
      if (!(column >= 0 && column < lw && row >= 0 && row < lh)) continue;
      const size_t m = static_cast<size_t>(row) * static_cast<size_t>(lw) + static_cast<size_t>(column);
      // Counts camera pixels, not laser pixels, so the result never exceeds CameraVisiblePixels;
      // several camera pixels may fall into one laser pixel.
      if (Matches(&laser.Colors[4 * m], FHoleColor, FColorMask)) ++LitAndSeenPixels;
    }
}

void TibVisibilityCaculator::Compute(const TSysEdgeVertexPtrList* loop, int32_t camera, double swing, double linear,
                                     double rotation, int32_t laser) {
  Ok = true;
  // CountPixels adds to LitAndSeenPixels, and on a failure it does not run at all, so every count
  // has to start from 0 here.
  CameraHolePixels = CameraVisiblePixels = LitAndSeenPixels = LaserHolePixels = LaserVisiblePixels = 0;
  if (loop == nullptr || FOpenGLWindow == nullptr || FModel == nullptr || FRenderer == nullptr ||
      FOpenGLWindow->GetRCHandler() == nullptr || FRenderer->View != FOpenGLWindow || !UsableCamera(camera) ||
      !UsableLaser(laser)) {
    Ok = false;
    return;
  }
  SetCameraView(camera, *FCalibration, *FCameraView);
  SetLaserView(laser, *FCalibration, *FLaserView);
  TScanAxisPosition position;
  position.Rotation = static_cast<float>(rotation);
  position.Linear = static_cast<float>(linear);
  position.Swing = static_cast<float>(swing);
  TMatrix4x4f m;
  FCalibration->ObjectToScannerMatrix(position, m);
  FObjectTransform->SetFromMatrix(m, /*Transpose=*/true);

  // From here on the view is altered; the returns above leave it untouched, and the loan's
  // destructor restores it on every later way out, exceptions included.
  TViewLoan loan(*FOpenGLWindow);
  if (!ActivateOffscreen()) {
    Ok = false;
    return;
  }
  FOpenGLWindow->ObjectTransform->Assign(*FObjectTransform);
  TPass cameraPass{FCameraRect,       FCameraModelView, FCameraProjection, FCameraViewport,
                   FCameraHoleColors, FCameraColors,    &FCameraDepths};
  TPass laserPass{FLaserRect,       FLaserModelView, FLaserProjection, FLaserViewport,
                  FLaserHoleColors, FLaserColors,    nullptr};
  RenderPass(*FCameraView, *loop, cameraPass, /*first=*/true);
  RenderPass(*FLaserView, *loop, laserPass, /*first=*/false);
  // Colours running out (or a view without colour bits) leave nothing to
  // tell hole from model.
  if (FHoleColor == 0 || FModelColor == 0 || (FHoleColor & FColorMask) == (FModelColor & FColorMask))
    Ok = false;
  else
    CountPixels(cameraPass, laserPass);
  // Runs whether or not the counting took place; swapping nothing but memory for time, it keeps no
  // picture-sized buffers between judgements.
  for (auto* b : {&FCameraHoleColors, &FCameraColors, &FLaserHoleColors, &FLaserColors}) {
    b->clear();
    b->shrink_to_fit();
  }
  FCameraDepths.clear();
  FCameraDepths.shrink_to_fit();
}

void SetCameraView(int32_t i, TkuCalibrationComponentA& calibration, TCamera& view) {
  if (i < 0 || i >= 6) throw EInvalidArgument("There is no camera " + std::to_string(i));
  TVector3d position;
  calibration.GetCameraPosition(i, position);
  TVector3f direction, xAxis, yAxis;
  calibration.GetCameraViewDirection(i, direction);
  calibration.GetCameraXAxis(i, xAxis);
  calibration.GetCameraYAxis(i, yAxis);
  const TVector3f eye = Vector3dTo3f(position);
  view.Eye = eye;
  // The target lies along the view direction as far from the eye as the origin is: an eye at (0,
  // 0, 500) looking along (0, 0, -2) gets the target (0, 0, 0). Normalising first keeps the
  // direction's own length out of it.
  view.Target = VectorAdd3f(eye, VectorScale3f(VectorNormalize3f(direction), VectorLength3f(eye)));
  // The cameras sit in the head at different turns; each view is turned so
  // that the picture stands upright.
  switch (i) {
    case 0:
    case 1:
      view.Up = VectorScale3f(yAxis, -1);
      break;
    case 3:
      view.Up = xAxis;
      break;
    case 4:
      view.Up = VectorScale3f(xAxis, -1);
      break;
    // Cameras 2 and 5 come here, as the range check above lets nothing else through.
    default:
      view.Up = yAxis;
      break;
  }
  view.Perspective = true;
  view.FieldOfView = 25;
  view.NearPlane = 40;
  view.FarPlane = 1000;
  view.Aspect = 1;
}

// Needs an entry for the laser but does not look at its Valid flag; Compute tests that beforehand
// through UsableLaser.
void SetLaserView(int32_t i, TkuCalibrationComponentA& calibration, TCamera& view) {
  if (i < 0 || i >= 3 || static_cast<size_t>(i) >= calibration.LaserModels.size() ||
      calibration.LaserModels[static_cast<size_t>(i)] == nullptr)
    throw EInvalidArgument("There is no laser " + std::to_string(i));
  view.Eye = Vector3dTo3f(calibration.LaserModels[static_cast<size_t>(i)]->GetPositionWorld());
  // Unlike a camera, whose direction comes from the calibration, each laser looks at this one
  // fixed point; only the eye differs between lasers.
  view.Target = {0, 25, 0};
  view.Up = {0, 1, 0};
  // A parallel projection, so a hole's size in the laser's picture does not shrink with distance.
  view.Perspective = false;
  view.FieldOfView = 15;
  view.NearPlane = 40;
  view.FarPlane = 1000;
  view.Aspect = 1;
}
