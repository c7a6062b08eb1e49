// The document's 3-D view: the frame with its two passes over the tree, the
// sort cycle of transparent models, stereo, picking by colour, fitting the
// view to the visible models and the routing of view input to editors.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/RedrawSortingUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The three channels are equal, so this grey reads the same in either byte order. DrawFrame clears
// to it while another document is the active one.
constexpr TColor kInactiveBackground = 0x808080;

// Marks a frame as drawing for as long as it draws, whatever ends it.
class TFrameScope {
 public:
  // The old value is saved rather than assumed false: when DrawIntoOtherView runs inside a frame,
  // its scope ends with the flag still true, and the outer frame stays protected from nested
  // redraws.
  explicit TFrameScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~TFrameScope() { flag_ = saved_; }
  TFrameScope(const TFrameScope&) = delete;
  TFrameScope& operator=(const TFrameScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// TColor keeps red in the low byte and blue in bits 16 to 23, so 0xFF0000 is blue and 0x0000FF is
// red. Each byte is divided by 255 to reach the 0 to 1 range that glClearColor takes.
void ClearColor(TColor c) {
  glClearColor(ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 1.0f);
}

void GLColor(TColor c) {
  glColor4ub(static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)),
             static_cast<GLubyte>((c >> 16) & 0xFF), 255);
}

// The editor form of a feature object, or the feature itself when it is a
// form that is the feature; null for anything else.
IFeatureEditor* EditorOf(TObject* feature) {
  // A TFeature's answer is final even when its form is null; the cast below is tried only for
  // objects that are not a TFeature. Callers must test the result for null.
  if (auto* f = dynamic_cast<TFeature*>(feature)) return f->GetForm();
  return dynamic_cast<IFeatureEditor*>(feature);
}

// "%3.1f" of the frame rate, with '.' whatever the locale.
std::string RateText(double rate) {
  char buffer[32];
  // With one decimal a number has at least three characters, as "0.0" has, and 59.94 gives "59.9".
  // The padding below therefore acts only when the number does not fit the buffer: the text is
  // then empty and becomes three spaces.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::fixed, 1);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  while (text.size() < 3) text.insert(text.begin(), ' ');
  return text;
}

// The selection's first corner or centre is taken where a left button goes
// down.
void PressLeftAt(TwyOpenGLWindowComponentA& view, TPoint point) {
  // The press is made up, not received: Keys holds the left button alone, so modifier keys held at
  // that moment do not reach the view.
  TMouseMessage message;
  message.Keys = TShiftState{ssLeft};
  message.X = point.X;
  message.Y = point.Y;
  view.WMLButtonDown(message);
}

// Feature kinds that PickItemAt draws through IPickGeometry instead of through a model. The span
// from 39 to 42 includes both ends. An item of a listed kind without that interface is skipped
// there.
bool IsPickInspectionKind(int32_t kind) {
  return kind == 31 || kind == 32 || (kind >= 39 && kind <= 42) || kind == 44 || kind == 45;
}

constexpr uint8_t kScanningEdition = 4;

// The scan form's fixed zoom radius in the scanning edition; -1 elsewhere
// and while the form leaves the radius to the models.
double ScanZoomRadius(const TFeatureTree& tree) {
  // The first item in tree order that offers IScanZoomRadius decides, even if it answers -1; later
  // ones are not asked. Callers compare with exactly -1, so the value must be passed on unchanged.
  if (GlobalMordanaProperty().Edition != kScanningEdition) return -1;
  for (int32_t i = 0; i < tree.Count(); ++i)
    if (auto* scan = dynamic_cast<const IScanZoomRadius*>(tree.GetItem(i)->GetData())) return scan->ZoomRadius();
  return -1;
}

}  // namespace

// With 10,000,000 ticks per second and 1500 ms, the whole second gives 10,000,000 ticks and the
// remaining 500 ms give 5,000,000. An elapsed time of exactly 15,000,000 ticks is not enough;
// 15,000,001 is.
bool SortIntervalPassed(int64_t lastSortTime, int64_t now, int64_t ticksPerSecond, int32_t intervalMs) {
  // In the counter's own ticks: scaling the elapsed ticks to milliseconds
  // overflows once a nanosecond counter has run for about 107 days. Whole
  // seconds and the rest are scaled apart, so that the interval itself cannot
  // overflow; rounding it down keeps "more than" exact.
  const int64_t interval =
      intervalMs / 1000 * ticksPerSecond + static_cast<int64_t>(intervalMs % 1000) * ticksPerSecond / 1000;
  return now - lastSortTime > interval;
}

// Lets the rest of the form call the shell without null tests. The fallback is one static object
// shared by every form that has no shell, so state put into it would be seen by all of them.
IDocumentShell& TAssyForm::ShellOrDefault() const {
  static IDocumentShell standalone;
  return Shell != nullptr ? *Shell : standalone;
}

// Without a counter the time stands still at 0. The elapsed time is then 0 too, so DrawFrame
// requests no sort by interval and shows a rate of 0.0.
int64_t TAssyForm::CounterNow() const { return PerformanceCounter ? PerformanceCounter() : 0; }

// Only the ancestors count: the item's own expanded state hides its children, not itself. An item
// without a parent is always visible here.
bool TAssyForm::FullyVisible(const TFeatureTreeItem* item) {
  for (const TFeatureTreeItem* p = item->GetParent(); p != nullptr; p = p->GetParent())
    if (!p->GetExpanded()) return false;
  return true;
}

TVector3f TAssyForm::ViewDirectionIn(const TSysModel& model) const {
  // A placed model is drawn and sorted in its own coordinates.
  if (!model.Transform) return FViewDirection;
  TVector3f d;
  // A scaled model changes the vector's length, so it is brought back to 1: a result of length 0.5
  // is multiplied by 2. If the map flattens the direction to zero, the scene's direction is used,
  // which avoids a division by zero.
  model.WorldToModelVector(FViewDirection, d);
  const float length = VectorLength3f(d);
  return length > 0 ? VectorScale3f(d, 1.0f / length) : FViewDirection;
}

// Picks what the fitting methods measure: model nodes whose ancestors are all expanded, whose
// feature is visible and which have a model. The pointers are non-null, in tree order and not
// owned by the caller, so they should not be kept across changes to the tree.
std::vector<TSysModel*> TAssyForm::VisibleModels() const {
  std::vector<TSysModel*> models;
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    if (!IsModelNodeKind(KindOf(item)) || !FullyVisible(item)) continue;
    IFeatureInterface* f = GetItemFeatureInterface(item);
    TSysModel* model = const_cast<TAssyForm*>(this)->GetItemModel(item);
    if (f && f->GetVisible() && model) models.push_back(model);
  }
  return models;
}

// ---- Binding

void TAssyForm::SetView(TwyOpenGLWindowComponentA* view) {
  // The handlers on the old view capture this form. They are cleared before the view is let go, or
  // it would go on sending paint and mouse events here.
  if (FView != nullptr) {
    FView->OnMouseDown = nullptr;
    FView->OnMouseMove = nullptr;
    FView->OnMouseUp = nullptr;
    FView->OnPaint = nullptr;
  }
  // Both were set up with the old view, so they are released while FView still points to it and
  // before a new view takes its place.
  FOverlayHandler.reset();
  FmyRenderer.reset();
  FView = view;
  // A null view leaves the form detached, with no renderer and no overlay handler. The other
  // methods test FView for this reason.
  if (FView == nullptr) return;
  FBackground = std::make_unique<TKVXBackground>();
  FBackground->LoadLogo("Images\\logo\\QuorinLogo.bmp", "Images\\logo\\QuorinLogoMask.bmp");
  FBackground->LoadCornerPicture("Images\\logo\\BackgroundImage.jpg");
  FView->Perspective = false;
  // The renderer is created and bound with the view's GL context current, because GL calls act on
  // the current context.
  FView->MakeCurrent();
  FmyRenderer = std::make_unique<TRenderer>();
  FmyRenderer->SetView(FView);
  FView->ReleaseCurrent();
  // No repaint is requested here, since OnPaint is attached only further down.
  FView->SetupLighting(0, /*DoRepaint=*/false);
  FView->NavigationMode = 2;
  FRefreshRateVisible = GlobalMordanaProperty().ShowVisualisationStatistics;
  FOverlayHandler = std::make_unique<TdovOverlayHandler>(FView);
  // The lambdas hold a bare pointer to this form. SetView(nullptr) must detach them before the
  // form goes away if the view outlives it.
  FView->OnPaint = [this](TObject*) { Redraw(); };
  FView->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    GLWinMouseDown(b, s, x, y);
  };
  FView->OnMouseMove = [this](TObject*, TShiftState s, int32_t x, int32_t y) { GLWinMouseMove(s, x, y); };
  FView->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    GLWinMouseUp(b, s, x, y);
  };
}

TVector3f TAssyForm::GetRotationCenter() const { return FView ? FView->RotationCenter : TVector3f{}; }

void TAssyForm::SetRotationCenter(const TVector3f& center) {
  if (FView) FView->RotationCenter = center;
}

void TAssyForm::GetMouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) {
  if (FView) FView->GetMouseRay(origin, direction, x, y);
}

void TAssyForm::GetMouseRayInModel(int32_t x, int32_t y, TSysModel* model, TVector3f& origin, TVector3f& direction) {
  if (FView) FView->GetMouseRayInModel(origin, direction, x, y, model);
}

TPoint TAssyForm::ClientToScreen(TPoint point) { return ViewClientToScreen ? ViewClientToScreen(point) : point; }

void TAssyForm::GetViewDirection(TVector3f& direction) {
  if (FView == nullptr) {
    TAssemblyForm::GetViewDirection(direction);
    return;
  }
  TVector3f origin;
  // The ray through the middle pixel stands for the direction of the whole view; its origin is not
  // needed.
  FView->GetMouseRay(origin, direction, FView->GetViewWidth() / 2, FView->GetViewHeight() / 2);
}

// ---- The frame

void TAssyForm::Redraw() {
  // The base's part runs on every call, also for a request made from inside a frame, which goes no
  // further than the test below.
  TAssemblyForm::Redraw();
  // An editor that rebuilds what it draws (the plane cut's dummy during a
  // drag) asks for a redraw from inside a frame: that frame shows the new
  // state already, and a nested one would recurse without end.
  if (FDrawingFrame) return;
  IDocumentShell& shell = ShellOrDefault();
  if (!shell.HasActiveDocument()) return;
  // The shell knows this document as the one being drawn until the call with null below. That call
  // is also reached when drawing is suspended or the context is refused, so the two must stay
  // paired.
  shell.SetDrawingDocument(this);
  // The tests run from left to right: a suspended shell or a missing view stops the chain before
  // any GL context is touched.
  if (!shell.DrawingSuspended() && FView != nullptr && FView->MakeCurrent()) {
    const TFrameScope frame(FDrawingFrame);
    DrawFrame(shell);
  }
  FTimeMeasure.Touch();
  shell.SetDrawingDocument(nullptr);
}

// A sort request travels in FSortNow: it is set by the settings below or by the timer between
// frames, served once the view direction is known, and cleared at the end. Callers must already
// have a view; FView is used here without a test.
void TAssyForm::DrawFrame(IDocumentShell& shell) {
  const TGlobalMordanaProperty& settings = GlobalMordanaProperty();
  const bool accelerated = GlobalBaseProperty().UseAcceleration && FmyRenderer && FmyRenderer->Usable;
  if (settings.SortFacets && !accelerated) {
    if (settings.RealtimeSorting) {
      FSortNow = true;
    } else {
      const int64_t now = CounterNow();
      if (SortIntervalPassed(FLastSortTime, now, PerformanceFrequency, settings.SortInterval)) {
        FSortNow = true;
        FLastSortTime = now;
      }
      // The timer stays off while this frame draws. The end of the frame switches it on again, so
      // it runs between frames.
      TimerSortTriangles->SetEnabled(/*value=*/false);
    }
  }

  const bool active = shell.IsActiveDocument(*this);
  FView->MakeCurrent();
  FView->SetupViewMatrices();
  ClearColor(active ? GlobalBaseProperty().BackgroundColour : kInactiveBackground);
  // The stencil buffer is cleared as well, because the stereo branch uses it to divide the columns
  // between the two eyes.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  TVector3f origin;
  // Sets FViewDirection, which both the sort and ViewDirectionIn read, so it has to come after the
  // matrices are set up and before any model is sorted or drawn.
  FView->GetMouseRay(origin, FViewDirection, FView->GetViewWidth() / 2, FView->GetViewHeight() / 2);
  // Sorted along this frame's direction, not the one the last frame had.
  if (FSortNow && !RedrawSortingSuppressed) SortTransparentModels();
  const bool stereo = settings.UseSeeReal3DDisplay;
  if (stereo) {
    glViewport(0, 0, FView->GetViewWidth(), FView->GetViewHeight());
    DrawStereoStencil(FView->GetViewWidth(), FView->GetViewHeight());
    DrawEye(0.08f, 0.4f);
    glEnable(GL_STENCIL_TEST);
    // DrawStereoStencil put a 1 in the odd columns, so the first eye draws in columns 0, 2, 4 and
    // so on. The stencil operations below keep the mask unchanged, because the second eye tests
    // against the same one.
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  if (active && FBackground) FBackground->DrawCornerPicture(*FView);
  DrawBackgroundTexts();
  glEnable(GL_COLOR_MATERIAL);
  // Pass 0 draws the opaque models and pass 1 the transparent ones, which can then blend over what
  // already lies behind them. Features that are not models receive the pass number and act on it
  // themselves.
  for (int32_t pass = 0; pass < 2; ++pass) {
    DrawFeatures(pass);
    DrawActiveOverlays(pass);
    if (FSkin) FSkin->OpenGLDraw(pass);
  }
  glDisable(GL_LIGHTING);
  if (active && FOverlayHandler) FOverlayHandler->DrawAll();
  if (FBackground) FBackground->DrawLogo(*FView);
  if (stereo) {
    // Nothing is cleared between the eyes, and nothing needs to be: a fragment refused by the
    // stencil test writes neither colour nor depth, so each column holds the depth of its own eye
    // only.
    DrawEye(-0.08f, -0.4f);
    glStencilFunc(GL_EQUAL, 1, 1);
    for (int32_t pass = 0; pass < 2; ++pass) {
      DrawFeatures(pass);
      DrawActiveOverlays(pass);
    }
    glDisable(GL_LIGHTING);
    if (FBackground) FBackground->DrawLogo(*FView);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_STENCIL_TEST);
  }
  if (IsQCPackageEdition() || shell.DrawPartitionFrame()) PartitionGLWin();
  // One request serves one frame. It is dropped even if RedrawSortingSuppressed kept the sort from
  // running.
  FSortNow = false;
  FView->SwapGLBuffers();
  FView->ReleaseCurrent();

  const int64_t frameTime = CounterNow();
  FRefreshRateVisible = settings.ShowVisualisationStatistics;
  if (FRefreshRateVisible) {
    // Measured from the end of one frame to the end of the next, so idle time between frames
    // lowers the rate. With 10,000,000 ticks per second, a gap of 400,000 ticks shows as 25.0. A
    // gap of zero gives 0.0 instead of a division by zero.
    const int64_t ticks = frameTime - FPrevFrameTime;
    const double rate = ticks > 0 ? static_cast<double>(PerformanceFrequency) / static_cast<double>(ticks) : 0.0;
    FRefreshRateText = std::string(accelerated ? "Acc " : "    ") + RateText(rate) + " fps ";
  }
  // Called with the display switched off too, after FRefreshRateVisible is updated, so the
  // listener can follow the change.
  if (OnRefreshRate) OnRefreshRate();
  FPrevFrameTime = frameTime;
  if (settings.SortFacets && !settings.RealtimeSorting) {
    // Clearing the flag before the timer starts allows it one new sort request after this frame.
    FSortArmed = false;
    TimerSortTriangles->SetEnabled(/*value=*/true);
  }
}

// Lends the form to another view: FView and FViewDirection are replaced for the drawing and put
// back at the end. It neither makes the context current nor swaps the buffers, so both are left to
// the caller.
void TAssyForm::DrawIntoOtherView(TwyOpenGLWindowComponentA& view) {
  TwyOpenGLWindowComponentA* const ownView = FView;
  const TVector3f ownDirection = FViewDirection;
  FView = &view;
  FDrawingOtherView = true;
  // While the scope lives, Redraw returns before it draws, so an editor asking for one cannot
  // start a frame with FView pointing at the borrowed view.
  const TFrameScope frame(FDrawingFrame);
  view.SetupViewMatrices();
  ClearColor(GlobalBaseProperty().BackgroundColour);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  TVector3f origin;
  // The models are drawn along the other view's direction. The form's own one is restored below,
  // since sorting and ViewNormalToSurface rely on it.
  view.GetMouseRay(origin, FViewDirection, view.GetViewWidth() / 2, view.GetViewHeight() / 2);
  glEnable(GL_COLOR_MATERIAL);
  const bool overlay =
      FActiveFeatureForm && (FActiveFeatureFormType == afOTransform || FActiveFeatureFormType == afOPlaneCut);
  for (int32_t pass = 0; pass < 2; ++pass) {
    // DrawFeatures leaves out a feature whose editor is the active one, so the loop below draws
    // it, but only for the two editor kinds tested above.
    DrawFeatures(pass);
    if (!overlay) continue;
    for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
      TObject* data = FeatureTree.GetItem(i)->GetData();
      if (EditorOf(data) == FActiveFeatureForm)
        if (IFeatureInterface* f = GetFeatureInterface(data)) f->OpenGLDraw(pass);
    }
  }
  FViewDirection = ownDirection;
  FView = ownView;
  FDrawingOtherView = false;
}

void TAssyForm::DrawStereoStencil(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  // Built again only when the view's size changes, not every frame.
  if (FStencilWidth != width || FStencilHeight != height) {
    // The cast comes before the multiplication, so the size is computed in size_t and not in 32
    // bits. Odd columns are then set to 1: a row four pixels wide reads 0, 1, 0, 1.
    FStencilPattern.assign(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 1; x < width; x += 2) FStencilPattern[static_cast<size_t>(y) * width + x] = 1;
    FStencilWidth = width;
    FStencilHeight = height;
  }
  // With both matrices set to identity, the raster position (-1, -1) is the lower left corner of
  // the viewport. The caller's matrices are pushed first and popped afterwards.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The rows are packed without padding. With GL's default alignment of 4, a width of 1001 would
  // be read as 1004 bytes per row and the columns would shift from row to row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glRasterPos2f(-1, -1);
  glDrawPixels(width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, FStencilPattern.data());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// Sets the matrices for one eye. DrawFrame calls it with opposite signs for the two eyes, and each
// call must come before that eye's drawing.
void TAssyForm::DrawEye(float cameraShift, float eyeOffset) {
  TCamera& camera = *FView->Camera;
  const TVector3f shift{cameraShift, 0, 0};
  // Eye and target move by the same amount, so the camera is displaced sideways without being
  // turned.
  camera.Eye = VectorAdd3f(camera.Eye, shift);
  camera.Target = VectorAdd3f(camera.Target, shift);
  FView->SetupViewMatrices();
  // The camera belongs to the view, so the shift is taken back as soon as the matrices are set.
  // The look-at below therefore uses the unshifted camera.
  camera.Eye = VectorSub3f(camera.Eye, shift);
  camera.Target = VectorSub3f(camera.Target, shift);
  glMatrixMode(GL_MODELVIEW);
  // The model-view matrix is built anew. GL applies the last factor first: a point goes through
  // the object transform, then 5 units back along Z, then the eye offset, and finally the look-at.
  glLoadIdentity();
  camera.ApplyLookAt();
  glTranslatef(eyeOffset, 0, 0);
  glTranslatef(0, 0, -5);
  MultGLMatrix(*FView->ObjectTransform);
}

void TAssyForm::PartitionGLWin() {
  const int32_t w = FView->GetViewWidth(), h = FView->GetViewHeight();
  glDisable(GL_LIGHTING);
  // The pattern has every second bit set and each bit is repeated three times, which gives dashes
  // of three pixels with gaps of three.
  glLineStipple(3, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  glLineWidth(1);
  glColor4ub(0xC0, 0xC0, 0xC0, 255);
  // Squeezes the frame into the farthest thousandth of the depth range, so models drawn in front
  // cover it. The full range is restored after the loop.
  glDepthRange(0.999, 1.0);
  // Converted before the loop starts: no matrix query may run inside it.
  std::vector<TVector3d> corners;
  // The corners lie 10 pixels inside the window and run around it in order, as the line loop
  // needs. For 800 by 600 they are (790, 10), (10, 10), (10, 590) and (790, 590).
  for (const auto& [x, y] : {std::pair{w - 10, 10}, {10, 10}, {10, h - 10}, {w - 10, h - 10}}) {
    TVector3d p;
    FView->ConvertPointEx(2, {static_cast<double>(x), static_cast<double>(y), 0.5125}, /*SkipSetup=*/true, p);
    corners.push_back(p);
  }
  glBegin(GL_LINE_LOOP);
  for (const TVector3d& p : corners) glVertex3d(p.X, p.Y, p.Z);
  glEnd();
  glDepthRange(0.0, 1.0);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_LIGHTING);
}

void TAssyForm::DrawBackgroundTexts() {
  if (FBackground && FView) FBackground->DrawTexts(*FView, ShellOrDefault().LanguageStoreMissing() ? 0 : 1);
}

// Chooses how each tree item is drawn by its kind and leaves out what belongs to the other pass.
// It runs twice per eye, so nothing in it may depend on being called once per frame.
void TAssyForm::DrawFeatures(int32_t pass) {
  const bool shaded = ShellOrDefault().ShadedDown();
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    TObject* data = item->GetData();
    IFeatureInterface* f = GetFeatureInterface(data);
    if (f == nullptr) continue;
    const TAssyFeature kind = KindOf(item);
    TSysModel* model = IsModelNodeKind(kind) ? GetItemModel(item) : nullptr;
    if (item->GetParent() != nullptr && !item->GetParent()->GetExpanded()) {
      // Collapsed branches are neither drawn nor kept on the card.
      if (model) model->FreeRenderData();
      continue;
    }
    // Tested before the general visibility check, because the axes have a visibility of their own,
    // which DrawOriginAxes asks for. The triangulation overlay below likewise decides through
    // ShowResult.
    if (kind == afPOrigin) {
      DrawOriginAxes(data, pass);
    } else if (IsModelNodeKind(kind)) {
      if (model == nullptr) continue;
      // A hidden model gives up its render data just as one in a collapsed branch does.
      if (!f->GetVisible()) {
        model->FreeRenderData();
        continue;
      }
      // A model belongs to exactly one pass. With level 0 the left side is false, which matches
      // pass 0; with level 40 it is true, so the model is skipped in pass 0 and drawn in pass 1.
      if ((model->GetTransparencyLevel() != 0) != (pass == 1)) continue;
      bool wireframe = !shaded;
      // A node can ask for wireframe while the shell shows shaded models, but it cannot force
      // shading when the shell shows wireframe.
      if (auto* node = dynamic_cast<TPModelFeature*>(data)) wireframe = wireframe || node->ShowAsWireframe;
      DrawSysModel(model, ViewDirectionIn(*model), static_cast<uint8_t>(pass), wireframe, 1, FmyRenderer.get(),
                   /*Lighting=*/true, 1.0f);
    } else if (kind == afOTriangulate) {
      DrawTriangulateOverlay(data, pass);
    } else if (f->GetVisible()) {
      // Features being edited draw with the edited overlays.
      IFeatureEditor* editor = EditorOf(data);
      if (editor == nullptr || editor != FActiveFeatureForm) f->OpenGLDraw(pass);
    }
  }
}

void TAssyForm::DrawActiveOverlays(int32_t pass) {
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TObject* data = FeatureTree.GetItem(i)->GetData();
    IFeatureEditor* editor = EditorOf(data);
    if (editor == nullptr) continue;
    // A visible form counts only for a TFeature. A form that is itself the feature is drawn here
    // only while active, since DrawFeatures already draws it otherwise.
    if (editor == FActiveFeatureForm || (dynamic_cast<TFeature*>(data) != nullptr && editor->GetVisible()))
      if (IFeatureInterface* f = GetFeatureInterface(data)) f->OpenGLDraw(pass);
  }
}

void TAssyForm::SortTransparentModels() {
  // Counts the calls, including those that return just below without sorting.
  ++FSortCount;
  // The accelerated renderer draws a transparent model from depth-sorted
  // chains of its own, which the list's order does not change: relinking the
  // tree's models there would only make what the next features compute on
  // follow how the view was turned (and a reopened tree, whose models are in
  // their files' order, rebuild to something else).
  if (DrawsThroughRenderer(FmyRenderer.get())) return;
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    if (!IsModelNodeKind(KindOf(item))) continue;
    IFeatureInterface* f = GetItemFeatureInterface(item);
    TSysModel* model = GetItemModel(item);
    // Opaque models keep their order: the depth test gives the same picture whatever the order of
    // their facets. Each model is sorted along the direction in its own coordinates.
    if (f && f->GetVisible() && model && model->GetTransparencyLevel() != 0)
      model->SortFacetsByDepth(ViewDirectionIn(*model));
  }
}

// Works as a one-shot: it switches itself off each time, and FSortArmed allows one request until a
// frame clears it. The sort itself waits for the next DrawFrame.
void TAssyForm::TimerSortTrianglesTimer() {
  const TGlobalMordanaProperty& settings = GlobalMordanaProperty();
  if (ShellOrDefault().IsActiveDocument(*this) && !settings.RealtimeSorting && settings.SortFacets && !FSortArmed) {
    FSortNow = true;
    FSortArmed = true;
  }
  TimerSortTriangles->SetEnabled(/*value=*/false);
}

void TAssyForm::DrawOriginAxes(TObject* origin, int32_t pass) {
  auto* axes = dynamic_cast<IOriginAxes*>(origin);
  if (pass != 0 || axes == nullptr || !axes->OriginVisible() || FView == nullptr) return;
  // One factor scales all the sizes: a divisor of 6 leaves them as given, and 12 halves them.
  const float k = 6.0f / FView->AxisGlyphDivisor;
  // The tip radius t is tiny but not zero, which turns the cylinder below into a cone for
  // practical purposes.
  const float l = axes->ArrowLength() * k, h = axes->HeadLength() * k, w = axes->HeadWidth() * k, t = 0.001f * k;
  const bool coloured = axes->ColouredArrows();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_CULL_FACE);
  GLColor(0x808080);
  glEnable(GL_LIGHTING);
  glPushMatrix();
  GLUquadric* quadric = gluNewQuadric();
  // Cones start at the end of each axis: +Z blue, +Y green, +X red.
  const struct {
    float angle, x, y;
    TColor colour;
  } cones[] = {{0, 0, 0, 0xFF0000}, {-90, 1, 0, 0x00AA00}, {90, 0, 1, 0x0000FF}};
  for (const auto& c : cones) {
    glPushMatrix();
    if (c.angle != 0) glRotatef(c.angle, c.x, c.y, 0);
    glTranslatef(0, 0, l);
    GLColor(coloured ? c.colour : 0x808080);
    gluCylinder(quadric, w, t, h, 20, 1);
    glPopMatrix();
  }
  gluDeleteQuadric(quadric);
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glLineWidth(1);
  GLColor(0x000000);
  glBegin(GL_LINES);
  // The lines start a little behind the origin, so they cross there, and end halfway into the
  // cones, which leaves no gap at the arrow heads.
  const float from = -l / 50, to = l + h / 2;
  glVertex3f(from, 0, 0);
  glVertex3f(to, 0, 0);
  glVertex3f(0, from, 0);
  glVertex3f(0, to, 0);
  glVertex3f(0, 0, from);
  glVertex3f(0, 0, to);
  glEnd();
  if (axes->ShowText()) {
    // Places the letters just past the tips: with l = 10 and h = 2 the tip is at 12 and the letter
    // at 12.5.
    const float at = 1.05f * l + h;
    DrawText3D({at, 0, 0}, "X");
    DrawText3D({0, at, 0}, "Y");
    DrawText3D({0, 0, at}, "Z");
  }
}

void TAssyForm::DrawTriangulateOverlay(TObject* form, int32_t pass) {
  auto* overlay = dynamic_cast<ITriangulateOverlay*>(form);
  if (pass != 0 || overlay == nullptr || !overlay->ShowResult()) return;
  TSysModel* mesh = overlay->ResultMesh();
  if (mesh == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  GLColor(0x808080);
  glEnable(GL_LIGHTING);
  glBegin(GL_TRIANGLES);
  for (TSysFacet* facet : mesh->Facets) {
    glNormal3f(facet->Normal.X, facet->Normal.Y, facet->Normal.Z);
    for (TSysVertex* v : facet->Vertex)
      if (v != nullptr) glVertex3f(v->X, v->Y, v->Z);
  }
  glEnd();
  if (overlay->ShowEdges()) {
    glDisable(GL_LIGHTING);
    glLineWidth(2);
    // In front of the facets they border.
    glDepthRange(0.0, 0.9999);
    glBegin(GL_LINES);
    for (TSysFacet* facet : mesh->Facets) {
      // The edges run from corner 0 to 1, 1 to 2 and 2 to 0. An edge shared by two facets is
      // visited once for each of them, and EdgeKind is asked each time.
      for (int32_t e = 0; e < 3; ++e) {
        const TSysVertex* a = facet->Vertex[e];
        const TSysVertex* b = facet->Vertex[(e + 1) % 3];
        if (a == nullptr || b == nullptr) continue;
        // With red in the low byte, marked edges are black, the current front is red, the second
        // one is yellow and the others are blue.
        switch (overlay->EdgeKind(*facet, e)) {
          case TTriangulateEdge::Marked:
            GLColor(0x000000);
            break;
          case TTriangulateEdge::CurrentFront:
            GLColor(0x0000FF);
            break;
          case TTriangulateEdge::SecondCurrent:
            GLColor(0x00FFFF);
            break;
          default:
            GLColor(0xFF0000);
        }
        glVertex3f(a->X, a->Y, a->Z);
        glVertex3f(b->X, b->Y, b->Z);
      }
    }
    glEnd();
    glDepthRange(0.0001, 1.0);
  }
  if (overlay->HasCurrentFrontEdge()) {
    glDisable(GL_LIGHTING);
    glPointSize(5);
    const std::vector<TVector3f>& first = overlay->FrontPoints(0);
    const std::vector<TVector3f>& second = overlay->FrontPoints(1);
    glBegin(GL_POINTS);
    // The lists may differ in length, so the loop runs to the longer one and each access is
    // guarded. Points at the same index with equal positions become one yellow point; otherwise
    // the first list is green and the second cyan.
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
      const bool both = i < first.size() && i < second.size();
      if (both && VectorLength3f(VectorSub3f(first[i], second[i])) == 0) {
        GLColor(0x00FFFF);
        glVertex3f(first[i].X, first[i].Y, first[i].Z);
        continue;
      }
      if (i < first.size()) {
        GLColor(0x00FF00);
        glVertex3f(first[i].X, first[i].Y, first[i].Z);
      }
      if (i < second.size()) {
        GLColor(0xFFFF00);
        glVertex3f(second[i].X, second[i].Y, second[i].Z);
      }
    }
    glEnd();
    glPointSize(1);
  }
}

// ---- Picking

TFeatureTreeItem* TAssyForm::PickItemAt(int32_t x, int32_t y) {
  if (FView == nullptr || !FView->MakeCurrent()) return nullptr;
  // Runs parallel to the tree: entry i is the colour item i was drawn with, and 0 means it was not
  // drawn. The tree must not change before the lookup at the end.
  std::vector<uint32_t> colours(static_cast<size_t>(FeatureTree.Count()), 0);
  FView->BeginPickPass();
  FView->SetupViewMatrices();
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    IFeatureInterface* f = GetItemFeatureInterface(item);
    if (f == nullptr || (item->GetParent() != nullptr && !item->GetParent()->GetExpanded())) continue;
    const TAssyFeature kind = KindOf(item);
    if (IsModelNodeKind(kind)) {
      TSysModel* model = GetItemModel(item);
      if (!f->GetVisible() || model == nullptr || !FmyRenderer) continue;
      colours[static_cast<size_t>(i)] = FView->NextPickColor();
      // Each item gets one flat colour of its own, and the depth test leaves the nearest item's
      // colour in the pixel. That colour alone identifies the item.
      FmyRenderer->DrawModelSolidColor(model, static_cast<TColor>(colours[static_cast<size_t>(i)]));
    } else if (IsPickInspectionKind(kind)) {
      auto* geometry = dynamic_cast<IPickGeometry*>(item->GetData());
      if (geometry == nullptr || !geometry->PickVisible()) continue;
      colours[static_cast<size_t>(i)] = FView->NextPickColor();
      FView->InitGLState();
      const uint32_t c = colours[static_cast<size_t>(i)];
      // Red comes from the low byte, the same order in which the pixel is put together again
      // below.
      glColor4ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
      geometry->DrawPickGeometry();
    }
    glEnable(GL_LIGHTING);
  }
  uint8_t rgba[4] = {0, 0, 0, 0};
  FView->ReadPickPixel(rgba, x, y);
  const uint32_t mask = FView->PickColorMask();
  // Bytes 1, 2, 0 give 1 + 2 * 256 = 513. The mask is applied to this value and to the stored
  // colours alike, so bits outside it cannot spoil a match.
  const uint32_t picked = (rgba[0] | (rgba[1] << 8) | (static_cast<uint32_t>(rgba[2]) << 16)) & mask;
  // Zero means that no item was hit. Leaving here also keeps the lookup from matching items that
  // were never drawn, whose entry is 0.
  if (picked == 0) return nullptr;
  for (size_t i = 0; i < colours.size(); ++i)
    if ((colours[i] & mask) == picked) return FeatureTree.GetItem(static_cast<int32_t>(i));
  return nullptr;
}

// ---- Fitting

bool TAssyForm::GetVisibleModelsBounds(TVector3f& min, TVector3f& max) {
  // Without any visible vertices both corners stay at zero and the result is false, so callers
  // must check it before using the box.
  min = max = TVector3f{};
  bool any = false;
  for (TSysModel* m : VisibleModels()) {
    if (m->Vertices.Count == 0) continue;
    float x0, x1, y0, y1, z0, z1;
    m->GetBounds(x0, x1, y0, y1, z0, z1);
    // The first model with vertices sets the box instead of extending the zero one. Otherwise a
    // model from 10 to 20 would give a box from 0 to 20.
    if (!any) {
      min = {x0, y0, z0};
      max = {x1, y1, z1};
      any = true;
    } else {
      min = {std::min(min.X, x0), std::min(min.Y, y0), std::min(min.Z, z0)};
      max = {std::max(max.X, x1), std::max(max.Y, y1), std::max(max.Z, z1)};
    }
  }
  return any;
}

// Gives the models' rectangle in window pixels with y counted downwards, including a margin. All
// four values stay 0 if there is no view, no context or no point that could be projected.
void TAssyForm::GetModelsScreenRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  x1 = y1 = x2 = y2 = 0;
  if (FView == nullptr || !FView->MakeCurrent()) return;
  FView->SetupViewMatrices();
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The limits start inside out, so the first projected point sets all four. If none is projected,
  // the minimum stays above the maximum, which the test after the loop detects.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  const auto project = [&](double px, double py, double pz) {
    GLdouble x, y, z;
    // A point that cannot be projected is left out of the rectangle, though add still counts it in
    // the box lo to hi.
    if (gluProject(px, py, pz, modelView, projection, viewport, &x, &y, &z) != GL_TRUE) return;
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  };
  // The vertices' own bounds, for a fixed zoom radius.
  TVector3f lo{}, hi{};
  bool any = false;
  const auto add = [&](const TSysVertex* v) {
    project(v->X, v->Y, v->Z);
    lo =
        any ? TVector3f{std::min(lo.X, v->X), std::min(lo.Y, v->Y), std::min(lo.Z, v->Z)} : TVector3f{v->X, v->Y, v->Z};
    hi =
        any ? TVector3f{std::max(hi.X, v->X), std::max(hi.Y, v->Y), std::max(hi.Z, v->Z)} : TVector3f{v->X, v->Y, v->Z};
    any = true;
  };
  const bool splines = GlobalBaseProperty().ShowSplines;
  for (TSysModel* m : VisibleModels()) {
    for (const TSysVertex* v : m->Vertices) add(v);
    if (splines && m->Splines && m->Splines->Visible)
      for (const TSysSpline* s : *m->Splines)
        for (const TSysVertex* v : s->Points()) add(v);
  }
  if (!(minX <= maxX)) return;
  if (const double r = ScanZoomRadius(FeatureTree); r != -1) {
    // The rectangle of a sphere of that radius about the vertices' centre:
    // its ends along their box's diagonal.
    const TVector3f c = VectorScale3f(VectorAdd3f(lo, hi), 0.5f);
    const TVector3f d = VectorNormalize3f(VectorSub3f(hi, lo));
    // The limits start over, because the sphere's two ends replace the vertices' rectangle instead
    // of extending it.
    minX = minY = std::numeric_limits<double>::infinity();
    maxX = maxY = -minX;
    for (const double side : {-r, r}) project(c.X + side * d.X, c.Y + side * d.Y, c.Z + side * d.Z);
    if (!(minX <= maxX)) return;
  }
  // The margin is 16 percent of the size on each side: an extent from 100 to 200 becomes 84 to
  // 216.
  const double mx = (maxX - minX) * 0.16, my = (maxY - minY) * 0.16;
  const int32_t h = FView->GetViewHeight();
  x1 = static_cast<int32_t>(std::nearbyint(minX - mx));
  x2 = static_cast<int32_t>(std::nearbyint(maxX + mx));
  // GL counts y from the bottom, so the values are flipped and the highest point becomes the upper
  // edge. In a view 600 high, 184 to 316 turns into y1 = 284 and y2 = 416.
  y1 = h - static_cast<int32_t>(std::nearbyint(maxY + my));
  y2 = h - static_cast<int32_t>(std::nearbyint(minY - my));
}

// Tries out a fitted transform on the view, measures the result on screen and lets the view derive
// the final one. Without a view, result is left as it was.
void TAssyForm::GetZoomAllTransform(TObjectTransform& result, const TObjectTransform* start) {
  if (FView == nullptr) return;
  TVector3f lo, hi;
  const bool any = GetVisibleModelsBounds(lo, hi);
  const TVector3f c = VectorScale3f(VectorAdd3f(lo, hi), 0.5f);
  const double radius = ScanZoomRadius(FeatureTree);
  const float a = radius != -1 ? static_cast<float>(radius) : VectorLength3f(VectorSub3f(hi, c));
  // With nothing to fit, or an extent near zero that the scale would divide by, the answer is the
  // current transform, even if start was given.
  if (!any || a < 1e-5f) {
    result.Assign(*FView->ObjectTransform);
    return;
  }
  // The conversions and GetModelsScreenRect read the view's own transform, so a trial one takes
  // its place. The real one is parked in own and must be put back before returning.
  std::unique_ptr<TObjectTransform> own = std::move(FView->ObjectTransform);
  FView->ObjectTransform = std::make_unique<TObjectTransform>();
  // Only the rotation of the starting transform has a lasting effect among scale, rotation and
  // translation, since the other two are overwritten below.
  FView->ObjectTransform->Assign(start != nullptr ? *start : *own);
  const TCamera& camera = *FView->Camera;
  const float d = VectorLength3f(VectorSub3f(camera.Eye, camera.Target));
  // Dividing by 360 gives half the field of view in radians. With 90 degrees, d = 5 and a = 2.5,
  // the scale is 1 * 5 / 2.5 = 2, which makes the radius 5, half of what the camera sees at its
  // target.
  const float s = static_cast<float>(std::tan(camera.FieldOfView * M_PI / 360.0) * d / a);
  FView->ObjectTransform->Scale = {s, s, s};
  // The translation is zero while the centre is converted, so w is where rotation and scale alone
  // put it. Its negative then brings the centre to the origin: a w of (3, 0, 0) gives (-3, 0, 0).
  FView->ObjectTransform->Translation = {0, 0, 0};
  TVector3f w;
  FView->ConvertPoint(4, c, w);
  FView->ObjectTransform->Translation = VectorScale3f(w, -1.0f);
  int32_t x1, y1, x2, y2;
  GetModelsScreenRect(x1, y1, x2, y2);
  FView->FitTransformToRect(result, x1, y1, x2, y2);
  FView->ObjectTransform = std::move(own);
}

void TAssyForm::ZoomAll() {
  if (FView == nullptr) return;
  TObjectTransform target;
  GetZoomAllTransform(target, nullptr);
  FView->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
}

// Sends a ray from the last mouse position through the visible models, keeps the normal of the
// nearest facet hit, turns the view to face it and fits the models again.
void TAssyForm::ViewNormalToSurface() {
  if (FView == nullptr) return;
  TObjectTransform t;
  t.Assign(*FView->ObjectTransform);
  float nearest = std::numeric_limits<float>::infinity();
  TVector3f normal{}, rayDir{};
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = FeatureTree.GetItem(i);
    if (!IsModelNodeKind(KindOf(item)) || !FullyVisible(item)) continue;
    IFeatureInterface* f = GetItemFeatureInterface(item);
    TSysModel* model = GetItemModel(item);
    if (!f || !f->GetVisible() || !model || model->Facets.Count == 0) continue;
    TVector3f origin, dir;
    FView->GetMouseRayInModel(origin, dir, FView->LastMouseX, FView->LastMouseY, model);
    // A search cube that already exists is used and left alone. One made here is freed after the
    // query. Its size is three times the mean edge length, so 0.2 gives 0.6, with a floor that
    // keeps it above zero.
    const bool ownCube = model->Facets.GetSearchCube() == nullptr;
    if (ownCube) {
      float mean = 0;
      model->Facets.GetMeanEdgeLength(mean);
      model->Facets.CreateSearchCube(nullptr, std::max(mean * 3.0f, 1e-3f));
    }
    float x0, x1, y0, y1, z0, z1;
    model->GetBounds(x0, x1, y0, y1, z0, z1);
    const TVector3f centre{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
    // The distance to the box's centre plus the full diagonal reaches past the far side of the box
    // from any starting point.
    const float reach = VectorLength3f(VectorSub3f(origin, centre)) + VectorLength3f({x1 - x0, y1 - y0, z1 - z0});
    TSysFacet* facet = nullptr;
    TVector3f hit;
    // The nearest crossing along the ray, not the facet whose first corner
    // happens to be nearest.
    const float distance =
        model->Facets.GetSearchCube()->IntersectLineNearest(origin, origin, dir, 0.0f, reach, facet, hit);
    if (ownCube) model->Facets.FreeSearchCube();
    // The comparison is written negated so that a distance that is not a number is refused too. On
    // a tie the earlier model stays.
    if (facet == nullptr || !(distance < nearest)) continue;
    nearest = distance;
    normal = facet->Normal;
    if (model->Transform) {
      // Normals go back into the scene by the transpose of the scene-to-model
      // map, which also holds for a model scaled unevenly.
      TVector3f ex, ey, ez;
      model->WorldToModelVector({1, 0, 0}, ex);
      model->WorldToModelVector({0, 1, 0}, ey);
      model->WorldToModelVector({0, 0, 1}, ez);
      normal = {VectorDot3f(ex, normal), VectorDot3f(ey, normal), VectorDot3f(ez, normal)};
    }
    // The query above used the ray in the model's coordinates. The normal is now in the scene's,
    // so the side test below needs the scene's ray.
    FView->GetMouseRay(origin, rayDir, FView->LastMouseX, FView->LastMouseY);
  }
  if (std::isfinite(nearest)) {
    // A normal that points along the ray faces away from the viewer. It is reversed so that the
    // view turns to the side that was pointed at.
    if (VectorDot3f(normal, rayDir) > 0) normal = VectorScale3f(normal, -1.0f);
    t.Rotation = QuaternionMultiply(QuaternionFromVectors(VectorScale3f(FViewDirection, -1.0f), normal), t.Rotation);
    TObjectTransform target;
    GetZoomAllTransform(target, &t);
    FView->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
  }
  // Called even when the ray hit nothing and the view did not move.
  if (OnViewPointReleased) OnViewPointReleased();
}

void TAssyForm::ZoomToRectangleSelection() {
  if (FView) FView->ZoomToRect(FView->RectFirstX, FView->RectFirstY, FView->RectSecondX, FView->RectSecondY);
}

// ---- View selections and matrices

void TAssyForm::BeginViewDragA(TPoint point, std::function<void()> callback, TObject*) {
  if (FView == nullptr) return;
  // The selection is started first, so that it is already running when the press made below
  // arrives with its first point.
  FView->StartRectangleSelection(std::move(callback));
  PressLeftAt(*FView, point);
}

void TAssyForm::BeginViewDragB(TPoint point, std::function<void()> callback, TObject*) {
  if (FView == nullptr) return;
  FView->StartCircleSelection(std::move(callback));
  PressLeftAt(*FView, point);
}

// The buffer is left untouched without a view or a context, so callers should initialise it. The
// matrices are set up first, since the context may hold others from earlier drawing.
void TAssyForm::GetGLMatrices(TGLMatrices& buffer) {
  if (FView == nullptr || !FView->MakeCurrent()) return;
  FView->SetupViewMatrices();
  glGetDoublev(GL_MODELVIEW_MATRIX, buffer.ModelView);
  glGetDoublev(GL_PROJECTION_MATRIX, buffer.Projection);
  glGetIntegerv(GL_VIEWPORT, buffer.Viewport);
  FView->ReleaseCurrent();
}

// Converts the selection circle's centre and the point one radius to its right, and returns the
// distance between them: the radius of the circle in scene units. Without a view it is 0.
float TAssyForm::GetPixelSize() {
  if (FView == nullptr) return 0;
  TVector3f a, b;
  FView->ConvertPoint(2, {static_cast<float>(FView->CircleCenterX), static_cast<float>(FView->CircleCenterY), 0}, a);
  FView->ConvertPoint(
      2, {static_cast<float>(FView->CircleCenterX + FView->CircleRadius), static_cast<float>(FView->CircleCenterY), 0},
      b);
  return VectorLength3f(VectorSub3f(b, a));
}

// Hands out the centre of the selection circle, in window pixels. Without a view the point stays
// as passed in.
void TAssyForm::GetViewportSize(TPoint& point) {
  if (FView) point = {FView->CircleCenterX, FView->CircleCenterY};
}

void TAssyForm::GetViewCorners(TVector3f& p1, TVector3f& p2, TVector3f& p3, TSysModel* model) {
  if (FView == nullptr) return;
  const float h = static_cast<float>(FView->GetViewHeight());
  const auto corner = [&](int32_t x, int32_t y, TVector3f& p) {
    // Mouse coordinates count y downwards, the conversion upwards: in a view 600 high, y = 100
    // becomes 500.
    FView->ConvertPoint(2, {static_cast<float>(x), h - static_cast<float>(y), 0}, p);
    if (model) {
      TVector3f q;
      model->WorldToModel(p, q);
      p = q;
    }
  };
  corner(FView->RectFirstX, FView->RectFirstY, p1);
  corner(FView->RectSecondX, FView->RectSecondY, p2);
  // The third corner takes x from the first and y from the second. Together the three fix the
  // rectangle's origin and both its sides.
  corner(FView->RectFirstX, FView->RectSecondY, p3);
}

// ---- Input

void TAssyForm::GLWinMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The skin is asked first. If it takes the press, neither the editors nor the picking see it.
  if (FSkin && FSkin->ViewMouseDown(button, shift, x, y)) return;
  if (FActiveFeatureForm) FActiveFeatureForm->UserMouseDown(button, shift, x, y);
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    auto* f = dynamic_cast<TFeature*>(FeatureTree.GetItem(i)->GetData());
    IFeatureEditor* editor = f ? f->GetForm() : nullptr;
    // The active editor has had the event already, so it is skipped here. A press has no "handled"
    // answer, and every other visible editor receives it.
    if (editor && editor != FActiveFeatureForm && editor->GetVisible()) editor->UserMouseDown(button, shift, x, y);
  }
  if (IsQCPackageEdition() && !FActiveFeatureForm) {
    TFeatureTreeItem* item = PickItemAt(x, y);
    if (item == nullptr) return;
    // Focus moves before the menu opens, so the menu belongs to the item that is now selected.
    FeatureTree.SetFocused(item);
    if (OnScrollIntoView) OnScrollIntoView(item);
    if (button == mbRight)
      if (IFeatureInterface* f = GetItemFeatureInterface(item)) {
        const TPoint screen = ClientToScreen({x, y});
        f->PopupMenu(screen.X, screen.Y);
      }
  }
}

void TAssyForm::GLWinMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Unlike a press, a move stops at the first editor that handles it. The active one comes first,
  // then the visible ones in tree order, and last the view's navigation.
  bool handled = false;
  if (FActiveFeatureForm) {
    auto* input = dynamic_cast<IViewInputEditor*>(FActiveFeatureForm);
    if (FActiveFeatureFormType == afOTransform && input && FView)
      handled = input->MouseDeltaMove(shift, x, y, FView->MouseDeltaX, FView->MouseDeltaY);
    else
      handled = FActiveFeatureForm->UserMouseMove(shift, x, y);
  }
  for (int32_t i = 0; i < FeatureTree.Count() && !handled; ++i) {
    auto* f = dynamic_cast<TFeature*>(FeatureTree.GetItem(i)->GetData());
    IFeatureEditor* editor = f ? f->GetForm() : nullptr;
    if (editor && editor != FActiveFeatureForm && editor->GetVisible()) handled = editor->UserMouseMove(shift, x, y);
  }
  if (!handled && FView) {
    if (shift.Contains(ssRight)) {
      // Ctrl wins over Alt, and Alt over Shift. With the right button alone the mode stays as it
      // is; without the right button the shell restores the modes.
      if (shift.Contains(ssCtrl))
        FView->NavigationMode = 2;
      else if (shift.Contains(ssAlt))
        FView->NavigationMode = 1;
      else if (shift.Contains(ssShift))
        FView->NavigationMode = 3;
    } else {
      ShellOrDefault().RestoreNavigationModes();
    }
  }
  if (FView && FView->NavigationMode != 0 && ShellOrDefault().LockZoomDown()) ShellOrDefault().SyncLockedZoom(*this);
}

void TAssyForm::GLWinMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (FActiveFeatureForm) {
    FActiveFeatureForm->UserMouseUp(button, shift, x, y);
    ShellOrDefault().RepaintSeparateView();
  }
  // As with a press, the release goes to every visible editor, so that each can end a drag it
  // began.
  for (int32_t i = 0; i < FeatureTree.Count(); ++i) {
    auto* f = dynamic_cast<TFeature*>(FeatureTree.GetItem(i)->GetData());
    IFeatureEditor* editor = f ? f->GetForm() : nullptr;
    if (editor && editor != FActiveFeatureForm && editor->GetVisible()) editor->UserMouseUp(button, shift, x, y);
  }
}

bool TAssyForm::FormMouseWheel(int32_t delta) {
  bool handled = false;
  if (FActiveFeatureForm && FActiveFeatureFormType == afOPlaneCut)
    if (auto* input = dynamic_cast<IViewInputEditor*>(FActiveFeatureForm)) handled = input->HandleMouseWheel(delta);
  // The wheel zooms unless the plane cut's editor took it. The result is true in both cases, even
  // without a view.
  if (!handled && FView) FView->ZoomByWheel(delta);
  return true;
}

void TAssyForm::SpaceBall1Motion(float tx, float ty, float tz, float rx, float ry, float rz, float period) {
  bool handled = false;
  const int32_t kind = FActiveFeatureFormType;
  // Only these four kinds of editor may take the motion; with any other one active it moves the
  // view.
  if (FActiveFeatureForm && (kind == afIFreeAlign || kind == afOTransform || kind == afOPlaceComponentsFeature ||
                             kind == afOInitialPlacementFeature))
    handled = FActiveFeatureForm->SpaceBallMotion(tx, ty, tz, rx, ry, rz, period);
  if (!handled && FView) FView->SpaceBallMotion(tx, ty, tz, rx, ry, rz, period);
  // The locked zoom is synchronised whether an editor or the view used the motion.
  if (ShellOrDefault().LockZoomDown()) ShellOrDefault().SyncLockedZoom(*this);
}
