#pragma once
// The window of a 3-D view: a Qt OpenGL widget (compatibility profile, depth
// 24, stencil 8) that hosts the view core, hands it mouse, wheel, size and
// 3-D mouse input and fires its Paint in paintGL. Drawing outside paintGL
// (cross-hair, rubber bands, animation frames) is shown without painting the
// scene again.

#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <functional>
#include <memory>
#include <string>

#include "platform/MouseInput.h"
#include "view/wyOpenGLWindowComponentA.h"

class TSpaceMouseInput;
struct TSpaceBallMotion;
class QMouseEvent;
class QWheelEvent;

class TwyOpenGLWidget : public QOpenGLWidget, public IOpenGLViewHost {
  Q_OBJECT
 public:
  explicit TwyOpenGLWidget(QWidget* parent = nullptr);
  ~TwyOpenGLWidget() override;

  // The format every view asks for.
  static QSurfaceFormat ViewFormat();

  TwyOpenGLWindowComponentA& View() { return *FView; }
  // Why the rendering context could not be created; empty when it was.
  const std::string& ContextError() const { return FContextError; }
  // How often paintGL drew the scene.
  int ScenePaints() const { return FScenePaints; }
  // Why the last frame failed; empty after a frame that was drawn.
  const std::string& PaintError() const { return FPaintError; }

  // Wheel turns go here when set (the document decides), else to the view's
  // wheel zoom.
  std::function<void(int32_t delta)> OnWheel;
  // 3-D mouse motion goes here when set, else to the view.
  std::function<void(const TSpaceBallMotion&)> OnSpaceBallMotion;
  // A motion event of the 3-D mouse in the daemon's raw axes.
  void SpaceNavMotion(int x, int y, int z, int rx, int ry, int rz, unsigned period);
  bool SpaceMouseOpen() const;

  // The host side of the view.
  TGLCanvas* WindowCanvas() override;
  void RepaintNow() override;
  void Invalidate() override;
  void ApplySize(int32_t Width, int32_t Height) override;
  TPoint ClientToScreen(TPoint P) override;
  void SetViewCursor(TViewCursor Cursor) override;

  // Shows what was drawn into the framebuffer outside paintGL.
  void PresentFrame();
  // Whether a hold keeps the views from painting their scenes.
  static bool ScenePaintingHeld();
  bool InPaint() const { return FInPaint; }

  bool hasHeightForWidth() const override;
  int heightForWidth(int w) const override;

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  class TCanvas;
  void DispatchMotion(const TSpaceBallMotion& motion);
  // Draws the scene into the framebuffer through the view's Paint.
  void PaintScene();
  // Under a hold: answers true and paints the scene once the hold ends.
  bool HoldScenePaint();

  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TwyOpenGLWindowComponentA> FView;
  std::string FContextError;
  std::string FPaintError;
  int FScenePaints = 0;
  bool FPaintErrorShown = false;
  bool FInPaint = false;
  bool FPresentOnly = false;
  bool FApplyingSize = false;
};

// While a hold lives, every view shows the picture it drew last instead of
// painting its scene: work that lets the window system's events through
// while it changes a model must not have the half-changed model drawn.
// Views asked to paint meanwhile paint their scene once the last hold ends.
class TScenePaintHold {
 public:
  TScenePaintHold();
  ~TScenePaintHold();
  TScenePaintHold(const TScenePaintHold&) = delete;
  TScenePaintHold& operator=(const TScenePaintHold&) = delete;
};

// The control's shift state of a Qt mouse event.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
