#include "view/qt/wyOpenGLWidget.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "model/core/SysScratch.h"
#include "platform/MessageSink.h"
#include "view/qt/GLResolverQt.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/SpaceMouse.h"
#include "view/qt/TextMeasurerQt.h"

// The widget's own canvas: its context is the widget's, created by Qt when
// the widget is first shown, and it goes with the widget.
class TwyOpenGLWidget::TCanvas : public TGLCanvas {
 public:
  explicit TCanvas(TwyOpenGLWidget* widget) : FWidget(widget) {}

  std::unique_ptr<TGLContext> CreateContext(const TGLPixelFormat& /*Format*/) override {
    if (FWidget->context() == nullptr || !FWidget->context()->isValid())
      throw EOpenGLError("The view's window has no OpenGL context yet");
    return std::make_unique<TContext>(FWidget);
  }

 private:
  class TContext : public TGLContext {
   public:
    explicit TContext(TwyOpenGLWidget* widget) : FWidget(widget) {}
    bool MakeCurrent() override {
      if (FWidget->context() == nullptr) return false;
      FWidget->makeCurrent();
      return QOpenGLContext::currentContext() == FWidget->context();
    }
    void DoneCurrent() override {
      // Inside paintGL Qt still needs its context for the frame.
      if (!FWidget->InPaint()) FWidget->doneCurrent();
    }
    void SwapBuffers() override {
      if (!FWidget->InPaint()) FWidget->PresentFrame();
    }

   private:
    TwyOpenGLWidget* FWidget;
  };

  TwyOpenGLWidget* FWidget;
};

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s;
  if (modifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (modifiers & Qt::AltModifier) s.Include(ssAlt);
  if (modifiers & Qt::ControlModifier) s.Include(ssCtrl);
  if (buttons & Qt::LeftButton) s.Include(ssLeft);
  if (buttons & Qt::RightButton) s.Include(ssRight);
  if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

namespace {
bool ButtonOf(Qt::MouseButton button, TMouseButton& result) {
  switch (button) {
    case Qt::LeftButton:
      result = mbLeft;
      return true;
    case Qt::RightButton:
      result = mbRight;
      return true;
    case Qt::MiddleButton:
      result = mbMiddle;
      return true;
    default:
      return false;
  }
}

int32_t PixelOf(qreal v) { return static_cast<int32_t>(std::floor(v)); }
}  // namespace

QSurfaceFormat TwyOpenGLWidget::ViewFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  // A legacy request: the driver answers with its highest compatibility
  // profile, which the fixed-function drawing needs.
  format.setVersion(2, 1);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setAlphaBufferSize(8);
  format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return format;
}

TwyOpenGLWidget::TwyOpenGLWidget(QWidget* parent)
    : QOpenGLWidget(parent),
      FCanvas(std::make_unique<TCanvas>(this)),
      FView(std::make_unique<TwyOpenGLWindowComponentA>()) {
  setFormat(ViewFormat());
  // The framebuffer keeps its picture between frames, so a cross-hair or a
  // rubber band can be shown over it without painting the scene again.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  FView->SetHost(this);
  FView->SetBounds(width(), height());
  TSpaceMouseInput::Instance().Attach(this, [this](const TSpaceBallMotion& m) { DispatchMotion(m); });
}

TwyOpenGLWidget::~TwyOpenGLWidget() {
  TSpaceMouseInput::Instance().Detach(this);
  if (context() != nullptr) makeCurrent();
  while (FView->RCHandler->Count() > 0) FView->DestroyRenderingContext();
  if (context() != nullptr) doneCurrent();
  FView->SetHost(nullptr);
  FView.reset();
}

bool TwyOpenGLWidget::SpaceMouseOpen() const { return TSpaceMouseInput::Instance().IsOpen(); }

void TwyOpenGLWidget::SpaceNavMotion(int x, int y, int z, int rx, int ry, int rz, unsigned period) {
  DispatchMotion(SpaceNavToMotion(x, y, z, rx, ry, rz, period));
}

void TwyOpenGLWidget::DispatchMotion(const TSpaceBallMotion& m) {
  if (OnSpaceBallMotion)
    OnSpaceBallMotion(m);
  else
    FView->SpaceBallMotion(m.TX, m.TY, m.TZ, m.RX, m.RY, m.RZ, m.Period);
}

TGLCanvas* TwyOpenGLWidget::WindowCanvas() { return FCanvas.get(); }

void TwyOpenGLWidget::RepaintNow() {
  if (HoldScenePaint()) {
    PresentFrame();
    return;
  }
  const int before = FScenePaints;
  repaint();
  // Qt leaves a repaint that closely follows its last composition of the
  // window to a paint it posts for later; that paint is done now (not from
  // inside a paint). Drawing the frame here and again in Qt's later paint
  // cost a whole second frame for every one shown while the view turns.
  if (FScenePaints == before && !FInPaint) QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
  if (FScenePaints != before || context() == nullptr || FView->CurrentRC() == nullptr) return;
  // Not on screen yet (or hidden): the frame is still drawn now, into the
  // widget's framebuffer, and shown once the window is exposed.
  makeCurrent();
  glViewport(0, 0, FView->GetViewWidth(), FView->GetViewHeight());
  PaintScene();
  update();
}

void TwyOpenGLWidget::PaintScene() {
  const TRestoreOnExit<bool> inPaint(FInPaint, /*Value=*/true);
  ++FScenePaints;
  // A failing frame must not leave Qt's paint event by an exception; the
  // user is told once (after the paint, not inside it) until a frame is
  // drawn again.
  try {
    FView->Paint();
    FPaintError.clear();
    FPaintErrorShown = false;
  } catch (const std::exception& e) {
    FPaintError = e.what();
    if (!FPaintErrorShown) {
      FPaintErrorShown = true;
      QTimer::singleShot(0, this, [text = FPaintError] { ShowError("The 3-D view could not be drawn: " + text); });
    }
  }
}

void TwyOpenGLWidget::Invalidate() { update(); }

void TwyOpenGLWidget::ApplySize(int32_t Width, int32_t Height) {
  if (FApplyingSize) return;
  FApplyingSize = true;
  updateGeometry();
  if (Width != width() || Height != height()) resize(Width, Height);
  FApplyingSize = false;
}

TPoint TwyOpenGLWidget::ClientToScreen(TPoint P) {
  const QPoint g = mapToGlobal(QPoint(P.X, P.Y));
  return {g.x(), g.y()};
}

void TwyOpenGLWidget::SetViewCursor(TViewCursor Cursor) {
  switch (Cursor) {
    case TViewCursor::SizeAll:
      setCursor(Qt::SizeAllCursor);
      break;
    case TViewCursor::SizeNWSE:
      setCursor(Qt::SizeFDiagCursor);
      break;
    case TViewCursor::SizeNESW:
      setCursor(Qt::SizeBDiagCursor);
      break;
    case TViewCursor::SizeWE:
      setCursor(Qt::SizeHorCursor);
      break;
    case TViewCursor::SizeNS:
      setCursor(Qt::SizeVerCursor);
      break;
    case TViewCursor::VSplit:
      setCursor(Qt::SplitVCursor);
      break;
    case TViewCursor::Default:
      unsetCursor();
      break;
  }
}

namespace {

int& SceneHolds() {
  static int holds = 0;
  return holds;
}

std::vector<QPointer<TwyOpenGLWidget>>& HeldPaints() {
  static std::vector<QPointer<TwyOpenGLWidget>> views;
  return views;
}

}  // namespace

TScenePaintHold::TScenePaintHold() { ++SceneHolds(); }

TScenePaintHold::~TScenePaintHold() {
  if (--SceneHolds() > 0) return;
  std::vector<QPointer<TwyOpenGLWidget>> views;
  views.swap(HeldPaints());
  for (const QPointer<TwyOpenGLWidget>& view : views)
    if (view) view->update();
}

bool TwyOpenGLWidget::ScenePaintingHeld() { return SceneHolds() > 0; }

void TwyOpenGLWidget::PresentFrame() {
  FPresentOnly = true;
  repaint();
  FPresentOnly = false;
}

bool TwyOpenGLWidget::hasHeightForWidth() const { return FView->GetRatio() > 0; }

int TwyOpenGLWidget::heightForWidth(int w) const { return FView->GetRequiredHeight(w); }

void TwyOpenGLWidget::initializeGL() {
  InstallQtGLProcResolver();
  InstallQtSharedOffscreenCanvasMaker();
  InstallQtTextMeasurer();
  if (FView->CurrentRC() != nullptr) return;
  try {
    FView->CreateRenderingContext(nullptr, /*DoubleBuffered=*/true);
    FView->InitGLState();
    FContextError.clear();
  } catch (const Exception& e) {
    FContextError = e.Message();
  }
}

void TwyOpenGLWidget::resizeGL(int w, int h) {
  if (FApplyingSize) return;
  FApplyingSize = true;
  if (w == FView->GetWidth() && h == FView->GetHeight())
    FView->Resize();
  else
    FView->SetBounds(w, h);
  FApplyingSize = false;
}

namespace {

// Qt composes the widget's picture into the window by its alpha: what
// translucent overlays and texels blended into it must not leave the view
// see-through.
void MakeFrameOpaque() {
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

bool TwyOpenGLWidget::HoldScenePaint() {
  if (!ScenePaintingHeld()) return false;
  auto& held = HeldPaints();
  if (std::find(held.begin(), held.end(), this) == held.end()) held.emplace_back(this);
  return true;
}

void TwyOpenGLWidget::paintGL() {
  // While held, the framebuffer still holds the last frame (partial
  // updates), which is what is shown.
  if (!FPresentOnly && !HoldScenePaint()) {
    // Qt sets the viewport to the widget; a fixed view size overrides it.
    if (FView->CurrentRC() != nullptr && FView->MakeCurrent())
      glViewport(0, 0, FView->GetViewWidth(), FView->GetViewHeight());
    PaintScene();
  }
  MakeFrameOpaque();
}

void TwyOpenGLWidget::mousePressEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  FView->MouseDown(button, ShiftStateOf(event->modifiers(), event->buttons()), PixelOf(event->position().x()),
                   PixelOf(event->position().y()));
}

void TwyOpenGLWidget::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  FView->MouseUp(button, ShiftStateOf(event->modifiers(), event->buttons()), PixelOf(event->position().x()),
                 PixelOf(event->position().y()));
}

void TwyOpenGLWidget::mouseMoveEvent(QMouseEvent* event) {
  FView->MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), PixelOf(event->position().x()),
                   PixelOf(event->position().y()));
}

void TwyOpenGLWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
  shift.Include(ssDouble);
  TMouseButton button;
  if (ButtonOf(event->button(), button))
    FView->MouseDown(button, shift, PixelOf(event->position().x()), PixelOf(event->position().y()));
  FView->DblClick();
}

void TwyOpenGLWidget::wheelEvent(QWheelEvent* event) {
  const int32_t delta = event->angleDelta().y();
  if (delta == 0) return;
  if (OnWheel)
    OnWheel(delta);
  else
    FView->ZoomByWheel(delta);
  event->accept();
}

void TwyOpenGLWidget::focusInEvent(QFocusEvent* event) {
  TSpaceMouseInput::Instance().Prefer(this);
  QOpenGLWidget::focusInEvent(event);
}
