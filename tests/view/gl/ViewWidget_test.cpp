// The 3-D view in its real window and off screen, with OpenGL: sizes, point
// conversion, pixels read back, navigation by synthesised mouse and wheel
// events, zoom to fit, animations, the selection tools, the cross-hair and
// the 3-D mouse.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/GLProcAddress.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/drawing/puUtilUnitDraw.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/SpaceMouse.h"
#include "view/qt/wyOpenGLWidget.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kViewWidgetW = 400, kViewWidgetH = 300;

struct RGBA {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The square from -5 to 5 in X and Y at Z = 0.
void DrawSquare() {
  glBegin(GL_QUADS);
  glVertex3f(-5, -5, 0);
  glVertex3f(5, -5, 0);
  glVertex3f(5, 5, 0);
  glVertex3f(-5, 5, 0);
  glEnd();
}

// The widget, shown and with its rendering context ready.
class ShownView {
 public:
  explicit ShownView(int w = kViewWidgetW, int h = kViewWidgetH) {
    widget.resize(w, h);
    widget.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && (View().CurrentRC() == nullptr || View().GetHeight() != h ||
                                  widget.windowHandle() == nullptr || !widget.windowHandle()->isExposed())) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    PinGLDriverModules();
  }
  ~ShownView() { widget.hide(); }
  TwyOpenGLWindowComponentA& View() { return widget.View(); }
  bool Ready() { return View().CurrentRC() != nullptr && widget.ContextError().empty(); }

  // A red square from -5 to 5 in X and Y on a white background.
  void DrawSquareScene() {
    View().OnPaint = [this](TObject*) {
      ++paints;
      TwyOpenGLWindowComponentA& v = View();
      v.MakeCurrent();
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      v.SetupViewMatrices();
      glMatrixMode(GL_MODELVIEW);
      glColor3ub(255, 0, 0);
      DrawSquare();
      v.SwapGLBuffers();
    };
  }

  // The pixel under mouse point (x, y), Y from the top.
  RGBA Pixel(int x, int y) {
    RGBA c;
    View().ReadPickPixel(&c.r, x, y);
    return c;
  }

  // The window pixel (Y down) a model point is drawn at.
  QPointF ScreenOf(const TVector3f& p) {
    TVector3f w;
    View().ConvertPoint(0, p, w);
    return {w.X, View().GetViewHeight() - w.Y};
  }

  void Press(Qt::MouseButton b, QPoint p) { Send(QEvent::MouseButtonPress, b, b, p); }
  void Move(Qt::MouseButtons held, QPoint p) { Send(QEvent::MouseMove, Qt::NoButton, held, p); }
  void Release(Qt::MouseButton b, QPoint p) { Send(QEvent::MouseButtonRelease, b, Qt::NoButton, p); }
  // The mouse comes to the start point, as a real one does, then drags.
  void Drag(Qt::MouseButton b, QPoint from, QPoint to) {
    Move(Qt::NoButton, from);
    Press(b, from);
    Move(b, to);
    Release(b, to);
  }
  void Wheel(int delta) {
    const QPointF pos(kViewWidgetW / 2.0, kViewWidgetH / 2.0);
    QWheelEvent e(pos, widget.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &e);
  }

  struct AppFirst {
    AppFirst() { QtTestApp(); }
  } app_;
  TwyOpenGLWidget widget;
  int paints = 0;

 private:
  void Send(QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint p) {
    QMouseEvent e(type, QPointF(p), widget.mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &e);
  }
};

bool IsRed(RGBA c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsWhite(RGBA c) { return c.r > 240 && c.g > 240 && c.b > 240; }
bool IsBlue(RGBA c) { return c.r < 60 && c.g < 60 && c.b > 200; }

float Distance(QPointF a, QPointF b) { return static_cast<float>(std::hypot(a.x() - b.x(), a.y() - b.y())); }

// The picture read back from the view's framebuffer as stored, made opaque:
// the view draws colours with alpha 0, which a premultiplied grab would turn
// black.
void SavePicture(TwyOpenGLWidget& w, const char* name) {
  TwyOpenGLWindowComponentA& v = w.View();
  const int width = v.GetWidth(), height = v.GetHeight();
  QImage img(width, height, QImage::Format_RGBX8888);
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  v.ReadPixelBlock(0, 0, width, height, rgba.data(), nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = img.scanLine(height - 1 - y);
    std::memcpy(row, &rgba[size_t(y) * size_t(width) * 4], size_t(width) * 4);
    for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
  }
  QDir().mkpath(testsupport::TestOutputDir());
  img.save(QString(testsupport::TestOutputDir()) + "/" + name);
}

// A frame as the document window starts one: grey-blue background, the
// view's matrices, the plain GL state and lighting on.
void BeginLitFrame(TwyOpenGLWindowComponentA& v) {
  v.MakeCurrent();
  glClearColor(0.85f, 0.88f, 0.92f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  v.SetupViewMatrices();
  glMatrixMode(GL_MODELVIEW);
  v.InitGLState();
  v.EnableLighting();
}

TEST(ViewWidget, ContextSizesAndFieldOfView) {
  ShownView s(kViewWidgetW, 100);
  ASSERT_TRUE(s.Ready()) << s.widget.ContextError();
  EXPECT_EQ(s.View().RedBits, 8);
  EXPECT_EQ(s.View().BlueBits, 8);
  EXPECT_TRUE(s.View().OwnsDC);
  EXPECT_NE(GLGetProcAddress("glGenBuffers"), nullptr) << "entry points beyond 1.1 reach computing code";
  EXPECT_NEAR(s.View().Camera->FieldOfView, 2.5f, 1e-5);
  // Popups go to the view's points on the screen.
  const QPoint global = s.widget.mapToGlobal(QPoint(3, 4));
  const TPoint screen = s.View().ClientToScreen({3, 4});
  EXPECT_EQ(screen.X, global.x());
  EXPECT_EQ(screen.Y, global.y());
  s.widget.resize(kViewWidgetW, 1000);
  QCoreApplication::processEvents();
  EXPECT_EQ(s.View().GetHeight(), 1000);
  EXPECT_NEAR(s.View().Camera->FieldOfView, 25.0f, 1e-5);
  EXPECT_NEAR(s.View().Camera->Aspect, 0.4f, 1e-6);
  // A window shrunk to no height keeps its field of view.
  s.View().SetBounds(kViewWidgetW, 0);
  EXPECT_NEAR(s.View().Camera->FieldOfView, 25.0f, 1e-5);
  EXPECT_EQ(s.View().Camera->Aspect, 1.0f);
  // A fixed view size wins over the control size.
  s.View().FixedViewWidth = 200;
  s.View().FixedViewHeight = 50;
  s.View().Resize();
  EXPECT_NEAR(s.View().Camera->FieldOfView, 1.25f, 1e-5);
  EXPECT_EQ(s.View().Camera->Aspect, 4.0f);
}

TEST(ViewWidget, ConversionsRaysAndReadBack) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();

  // The parallel projection shows the camera's visible height over the view.
  const float half = v.Camera->ParallelViewHeight() / 2;
  TVector3f w;
  v.ConvertPoint(1, {0, half, 0}, w);
  EXPECT_NEAR(w.Y, kViewWidgetH, 0.01);
  EXPECT_NEAR(w.X, kViewWidgetW / 2.0, 0.01);
  v.ConvertPoint(5, {0, 0, 0}, w);
  EXPECT_NEAR(w.Z, -250, 1e-3) << "world to eye";

  // The mouse ray at pixel (0, 0) starts at the top-left corner of the near
  // plane and has unit length.
  TVector3f o, d;
  v.GetMouseRay(o, d, 0, 0);
  v.ConvertPoint(0, o, w);
  EXPECT_NEAR(w.X, 0, 1e-2);
  EXPECT_NEAR(w.Y, kViewWidgetH, 1e-2);
  EXPECT_NEAR(w.Z, 0, 1e-4);
  EXPECT_NEAR(VectorLength3f(d), 1, 1e-5);

  // A point survives model -> window -> model under a turned, scaled and
  // moved view.
  v.ObjectTransform->Rotation = QuaternionFromAxisAngle(VectorNormalize3f({1, 2, 3}), 0.7f);
  v.ObjectTransform->Scale = {1.5f, 1.5f, 1.5f};
  v.ObjectTransform->Translation = {3, -2, 1};
  const TVector3f p{2.5f, -1.25f, 4};
  TVector3f back;
  v.ConvertPoint(0, p, w);
  v.ConvertPoint(2, w, back);
  EXPECT_LT(VectorLength3f(VectorSub3f(back, p)), 1e-3);
  TVector3f world;
  v.ConvertPoint(4, p, world);
  TMatrix4x4f m;
  v.ObjectTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  EXPECT_LT(VectorLength3f(VectorSub3f(world, PointTransform4x4f(p, m))), 1e-4);

  // A square drawn by OnPaint is read back at its projected pixels.
  v.ObjectTransform->Reset();
  s.DrawSquareScene();
  v.Repaint();
  EXPECT_GE(s.paints, 1);
  const QPointF lo = s.ScreenOf({-5, -5, 0}), hi = s.ScreenOf({5, 5, 0});
  const int left = static_cast<int>(std::ceil(lo.x())), right = static_cast<int>(std::floor(hi.x())) - 1;
  const int top = static_cast<int>(std::ceil(hi.y())), bottom = static_cast<int>(std::floor(lo.y())) - 1;
  ASSERT_GT(right - left, 40);
  EXPECT_TRUE(IsRed(s.Pixel(left + 1, top + 1)));
  EXPECT_TRUE(IsRed(s.Pixel(right - 1, bottom - 1)));
  EXPECT_TRUE(IsRed(s.Pixel((left + right) / 2, (top + bottom) / 2)));
  EXPECT_TRUE(IsWhite(s.Pixel(left - 3, top + 5)));
  EXPECT_TRUE(IsWhite(s.Pixel(right + 3, bottom - 5)));
  EXPECT_TRUE(IsWhite(s.Pixel(0, 0))) << "the top row is read, not the row below the window";

  // A picture to look at.
  SavePicture(s.widget, "view_square.png");
}

TEST(ViewWidget, LitSceneWithGlyphs) {
  ShownView s(480, 360);
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  v.ObjectTransform->Rotation = QuaternionFromAxisAngle(VectorNormalize3f({1, 1, 0}), 0.5f);
  v.SetupLighting(0, /*DoRepaint=*/false);
  v.OnPaint = [&](TObject*) {
    BeginLitFrame(v);
    GLUquadric* q = gluNewQuadric();
    glColor3ub(200, 160, 110);
    gluSphere(q, 6, 48, 32);
    gluDeleteQuadric(q);
    DrawVector(TpuVector({0, 0, 0}, {12, 0, 0}), 0x0000FF, 60);
    DrawVector(TpuVector({0, 0, 0}, {0, 12, 0}), 0x00FF00, 60);
    DrawVector(TpuVector({0, 0, 0}, {0, 0, 12}), 0xFF0000, 60);
    glDisable(GL_LIGHTING);
    v.SwapGLBuffers();
  };
  v.Repaint();
  const RGBA centre = s.Pixel(240, 180), corner = s.Pixel(2, 2);
  EXPECT_GT(centre.r, centre.b + 30) << "the sphere is lit in its own colour";
  EXPECT_NEAR(corner.r, 217, 2) << "the background";
  SavePicture(s.widget, "view_scene.png");
  QCoreApplication::processEvents();
  s.widget.screen()
      ->grabWindow(s.widget.winId())
      .save(QString(testsupport::TestOutputDir()) + "/view_scene_screen.png");
}

TEST(ViewWidget, AFailingFrameIsReportedOnceAndLeavesNoPaintState) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TRecordingMessageSink sink;
  const TScopedMessageSink scoped(sink);
  TwyOpenGLWindowComponentA& v = s.View();
  v.OnPaint = [](TObject*) { throw EOpenGLError("out of memory"); };
  v.Repaint();
  s.widget.repaint();
  EXPECT_EQ(s.widget.PaintError(), "out of memory");
  EXPECT_FALSE(s.widget.InPaint());
  QCoreApplication::processEvents();
  ASSERT_EQ(sink.Count(), 1u) << "told once, after the paint";
  EXPECT_NE(sink.LastText().find("out of memory"), std::string::npos);

  s.DrawSquareScene();
  v.Repaint();
  EXPECT_TRUE(s.widget.PaintError().empty());
  EXPECT_TRUE(IsRed(s.Pixel(kViewWidgetW / 2, kViewWidgetH / 2)));
}

TEST(ViewWidget, PickPassIsReadFromTheBufferDrawn) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  v.BeginPickPass();
  const uint32_t id = v.NextPickColor();
  v.SetupViewMatrices();
  glMatrixMode(GL_MODELVIEW);
  const uint8_t bytes[4] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
  glColor4ubv(bytes);
  DrawSquare();
  RGBA c = s.Pixel(kViewWidgetW / 2, kViewWidgetH / 2);
  EXPECT_EQ(c.b, 1) << "the pass was never swapped, yet it is what is read";
  EXPECT_EQ(c.r, 0);
  c = s.Pixel(2, 2);
  EXPECT_EQ(c.r + c.g + c.b, 0);
}

TEST(ViewWidget, MouseRayInModelUndoesTheWholePlacement) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TSysModel model;
  model.Transform->Scale = {2, 1, 1};
  model.Transform->Translation = {5, 0, 0};
  model.Transform->Rotation = QuaternionFromAxisAngle({0, 0, 1}, 0.3f);
  const TVector3f p{1, 1, 0};
  TVector3f world;
  TMatrix4x4f m;
  model.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  world = PointTransform4x4f(p, m);
  const QPointF at = s.ScreenOf(world);
  TVector3f o, d;
  s.View().GetMouseRayInModel(o, d, static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())),
                              &model);
  EXPECT_NEAR(VectorLength3f(d), 1, 1e-5);
  // The model point lies on the ray (within about a pixel).
  const TVector3f op = VectorSub3f(p, o);
  const TVector3f off = VectorSub3f(op, VectorScale3f(d, VectorDot3f(op, d)));
  EXPECT_LT(VectorLength3f(off), 0.15f);
}

TEST(ViewWidget, Navigation) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  s.DrawSquareScene();
  int moves = 0;
  v.OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++moves; };

  // Mode 0: a right drag only reports the move.
  v.Repaint();
  const int before = s.paints;
  s.Drag(Qt::RightButton, {100, 100}, {140, 120});
  EXPECT_EQ(moves, 2);
  EXPECT_TRUE(v.ObjectTransform->Equals(TObjectTransform()));
  EXPECT_EQ(s.paints, before);

  // Mode 1: the model origin follows the mouse.
  v.NavigationMode = 1;
  const QPointF o0 = s.ScreenOf({0, 0, 0});
  s.Drag(Qt::RightButton, {200, 150}, {230, 110});
  EXPECT_LT(Distance(s.ScreenOf({0, 0, 0}), o0 + QPointF(30, -40)), 0.05f);
  EXPECT_GT(s.paints, before) << "each step repaints";

  // Mode 2: a turn about the axis across the drag, RotationSpeed / 2 degrees
  // per pixel; without a centre the translation stays.
  v.ObjectTransform->Reset();
  v.NavigationMode = 2;
  s.Drag(Qt::RightButton, {200, 150}, {240, 150});
  const TQuaternion q = v.ObjectTransform->Rotation;
  EXPECT_NEAR(2 * std::acos(std::min(1.0f, std::fabs(q.W))), 20 * M_PI / 180, 1e-4);
  EXPECT_NEAR(std::fabs(q.Y), std::sin(10 * M_PI / 180), 1e-4) << "a sideways drag turns about Y";
  EXPECT_EQ(v.ObjectTransform->Translation.X, 0.0f);
  // With a rotation centre the centre stays where it is drawn.
  v.ObjectTransform->Reset();
  v.RotationCenter = {3, 2, 1};
  const QPointF c0 = s.ScreenOf(v.RotationCenter);
  s.Drag(Qt::RightButton, {200, 150}, {230, 170});
  EXPECT_LT(Distance(s.ScreenOf(v.RotationCenter), c0), 0.05f);
  v.RotationCenter = {0, 0, 0};
  // Locked, the turn is dropped.
  v.ObjectTransform->Reset();
  v.RotationLocked = true;
  s.Drag(Qt::RightButton, {200, 150}, {240, 190});
  EXPECT_TRUE(v.ObjectTransform->Equals(TObjectTransform()));
  v.RotationLocked = false;

  // Mode 3: dragging up enlarges about the view centre; the model point under
  // the centre stays there.
  v.ObjectTransform->Translation = {4, -3, 0};
  v.NavigationMode = 3;
  TVector3f under;
  v.ConvertPoint(2, {kViewWidgetW / 2.0f, kViewWidgetH / 2.0f, 0.5f}, under);
  s.Drag(Qt::RightButton, {200, 150}, {200, 130});
  EXPECT_NEAR(v.ObjectTransform->Scale.X, 1.2f, 1e-5);
  EXPECT_LT(Distance(s.ScreenOf(under), QPointF(kViewWidgetW / 2.0, kViewWidgetH / 2.0)), 0.05f);
  // A step of 100 pixels or more is clamped, not turned to zero or below.
  v.ObjectTransform->Reset();
  s.Drag(Qt::RightButton, {200, 20}, {200, 170});
  EXPECT_NEAR(v.ObjectTransform->Scale.X, 0.1f, 1e-6);
  v.ObjectTransform->Reset();
  v.ZoomLocked = true;
  const int lockedBefore = s.paints;
  s.Drag(Qt::RightButton, {200, 150}, {200, 120});
  EXPECT_EQ(v.ObjectTransform->Scale.X, 1.0f);
  EXPECT_GT(s.paints, lockedBefore) << "locked, the picture is still repainted";
  v.ZoomLocked = false;

  // A middle drag pans and leaves the right button at pan.
  v.ObjectTransform->Reset();
  const QPointF m0 = s.ScreenOf({0, 0, 0});
  s.Drag(Qt::MiddleButton, {100, 100}, {90, 125});
  EXPECT_LT(Distance(s.ScreenOf({0, 0, 0}), m0 + QPointF(-10, 25)), 0.05f);
  EXPECT_EQ(v.NavigationMode, 1);
}

TEST(ViewWidget, WheelZoomAndLocks) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  struct Case {
    int delta;
    float scale;
  };
  for (const Case c : {Case{120, 1.15f}, Case{1000, 1.9f}, Case{-1000, 0.1f}}) {
    v.ObjectTransform->Reset();
    s.Wheel(c.delta);
    EXPECT_NEAR(v.ObjectTransform->Scale.X, c.scale, 1e-5) << c.delta;
  }
  v.ObjectTransform->Reset();
  v.ZoomLocked = true;
  s.Wheel(600);
  EXPECT_EQ(v.ObjectTransform->Scale.X, 1.0f);
  v.ZoomLocked = false;
  int routed = 0;
  s.widget.OnWheel = [&](int32_t delta) { routed = delta; };
  s.Wheel(240);
  EXPECT_EQ(routed, 240) << "the document may take the wheel";
  EXPECT_EQ(v.ObjectTransform->Scale.X, 1.0f);
}

TSysModel* SpherePoints(const TVector3f& c, float r) {
  auto* m = new TSysModel();
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 24; ++j) {
      const double th = M_PI * (i + 0.5) / 12, ph = 2 * M_PI * j / 24;
      m->AddVertex({c.X + float(r * std::sin(th) * std::cos(ph)), c.Y + float(r * std::sin(th) * std::sin(ph)),
                    c.Z + float(r * std::cos(th))});
    }
  return m;
}

TEST(ViewWidget, ZoomToModelsAndAnimations) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  std::unique_ptr<TSysModel> sphere(SpherePoints({100, 50, -20}, 8)), empty(new TSysModel());

  TObjectTransform withEmpty, alone;
  v.ComputeZoomToModels(withEmpty, {empty.get(), sphere.get(), nullptr}, nullptr);
  v.ComputeZoomToModels(alone, {sphere.get()}, nullptr);
  EXPECT_TRUE(withEmpty.Equals(alone)) << "a model holding nothing does not pull the fit to the origin";

  v.ZoomToModels({sphere.get()}, 0, 1);
  EXPECT_TRUE(v.ObjectTransform->Equals(alone));
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (TSysVertex* p : sphere->Vertices) {
    const QPointF q = s.ScreenOf(p->Position());
    minX = std::min(minX, q.x());
    maxX = std::max(maxX, q.x());
    minY = std::min(minY, q.y());
    maxY = std::max(maxY, q.y());
  }
  // Inside the view with its margin, and filling the tighter side.
  const double h = maxY - minY;
  EXPECT_GT(minY, 0.1 * h);
  EXPECT_LT(maxY, kViewWidgetH - 0.1 * h);
  EXPECT_GT(minX, 0);
  EXPECT_LT(maxX, kViewWidgetW);
  EXPECT_GT(h, 0.5 * kViewWidgetH);
  EXPECT_NEAR((minX + maxX) / 2, kViewWidgetW / 2.0, 2);
  EXPECT_NEAR((minY + maxY) / 2, kViewWidgetH / 2.0, 2);

  // Nothing to fit: the view stays.
  TObjectTransform same;
  v.ComputeZoomToModels(same, {empty.get()}, nullptr);
  EXPECT_TRUE(same.Equals(*v.ObjectTransform));

  // Zero seconds or an equal target set the view at once and paint later.
  int paints = 0;
  v.OnPaint = [&](TObject*) { ++paints; };
  TObjectTransform target;
  target.Translation = {1, 2, 3};
  v.AnimateTransformTo(target, /*Aligned=*/true, 0);
  EXPECT_TRUE(v.ObjectTransform->Equals(target));
  v.AnimateTransformTo(target, /*Aligned=*/true, 1.0f);
  EXPECT_EQ(paints, 0);
  // A real animation paints frames and ends at the target.
  target.Translation = {-4, 0, 0};
  v.AnimateTransformTo(target, /*Aligned=*/true, 0.05f);
  EXPECT_GT(paints, 0);
  EXPECT_NEAR(v.ObjectTransform->Translation.X, -4, 1e-5);
  // Unaligned targets (the standard views) are turned to the camera first;
  // the default camera adds nothing.
  v.AnimateTransformTo(*v.RightView, /*Aligned=*/false, 0);
  EXPECT_NEAR(std::fabs(v.ObjectTransform->Rotation.Y), std::sin(M_PI / 4), 1e-5);

  v.AnimatePerspective(/*ToPerspective=*/false, 0.05f);
  EXPECT_FALSE(v.Camera->Perspective) << "already parallel: nothing";
  const int framesBefore = paints;
  v.AnimatePerspective(/*ToPerspective=*/true, 0.03f);
  EXPECT_TRUE(v.Camera->Perspective);
  EXPECT_GT(paints, framesBefore);
  EXPECT_EQ(v.Camera->FieldOfView, 7.5f);
  EXPECT_EQ(v.Camera->Eye.Z, 250.0f);

  // A paint that fails half-way leaves the view's camera and transform as
  // they were.
  const TCamera* own = v.Camera.get();
  v.OnPaint = [](TObject*) { throw std::runtime_error("paint failed"); };
  EXPECT_THROW(v.AnimatePerspective(false, 0.05f), std::runtime_error);
  EXPECT_EQ(v.Camera.get(), own);
  EXPECT_TRUE(v.Camera->Perspective);
  EXPECT_EQ(v.Camera->Eye.Z, 250.0f);
}

TEST(ViewWidget, ZoomToRectangleSketchViewAndVertexExtent) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  v.ObjectTransform->Scale = {2, 2, 2};

  TObjectTransform fit;
  v.FitTransformToRect(fit, 100, 40, 100, 90);
  EXPECT_TRUE(fit.Equals(*v.ObjectTransform)) << "a rectangle without width changes nothing";

  // The rectangle around a model point comes to the view centre, enlarged by
  // the tighter of the two ratios (300 / 60 against 400 / 80: both 5).
  QPointF p = s.ScreenOf({20, 10, 0});
  const int x = static_cast<int>(std::lround(p.x())), y = static_cast<int>(std::lround(p.y()));
  v.FitTransformToRect(fit, x - 40, y - 30, x + 40, y + 30);
  EXPECT_FLOAT_EQ(fit.Scale.X, 10);
  v.AnimateTransformTo(fit, /*Aligned=*/true, 0);
  p = s.ScreenOf({20, 10, 0});
  EXPECT_NEAR(p.x(), kViewWidgetW / 2.0, 1);
  EXPECT_NEAR(p.y(), kViewWidgetH / 2.0, 1);

  // The vertex extent: Y up, no margin; nothing for an empty list.
  TSysModel m;
  TSysVertexPtrList list;
  int32_t x1 = 9, y1 = 9, x2 = 9, y2 = 9;
  v.ScreenExtentOfVertices(x1, y1, x2, y2, &list);
  EXPECT_EQ(x1 | y1 | x2 | y2, 0);
  list.AddFirst(m.AddVertex({20, 10, 0}));
  list.AddFirst(m.AddVertex({21, 11, 0}));
  v.ScreenExtentOfVertices(x1, y1, x2, y2, &list);
  EXPECT_NEAR(x1, kViewWidgetW / 2.0, 1);
  EXPECT_NEAR(y1, kViewWidgetH / 2.0, 1);
  const QPointF q = s.ScreenOf({21, 11, 0});
  EXPECT_NEAR(x2 - x1, q.x() - p.x(), 1);
  EXPECT_NEAR(y2 - y1, p.y() - q.y(), 1);
  EXPECT_GT(x2 - x1, 50) << "one unit at scale 10";

  // The face-on view of a sketch: its origin on the line of sight, axis 1 to
  // the right, axis 2 up, and its height filling the view. A camera turned
  // about its eye (the flying 3-D mouse) sees the same picture.
  const TVector3f a1{0, 0, 2}, a2{0, 3, 0}, origin{5, 3, 7};
  for (bool turned : {false, true}) {
    if (turned) v.Camera->Rotate(QuaternionFromAxisAngle(VectorNormalize3f({1, 2, 0}), 0.4f));
    TObjectTransform face;
    v.ComputeSketchView(face, a1, a2, origin, 40, 20);
    v.AnimateTransformTo(face, /*Aligned=*/true, 0);
    const QPointF o = s.ScreenOf(origin), right = s.ScreenOf({5, 3, 17}), up = s.ScreenOf({5, 13, 7});
    EXPECT_NEAR(o.x(), kViewWidgetW / 2.0, 1) << turned;
    EXPECT_NEAR(o.y(), kViewWidgetH / 2.0, 1) << turned;
    EXPECT_NEAR(right.x() - o.x(), kViewWidgetH / 2.0, 1) << turned;
    EXPECT_NEAR(right.y(), o.y(), 1) << turned;
    EXPECT_NEAR(o.y() - up.y(), kViewWidgetH / 2.0, 1) << turned;
    EXPECT_NEAR(up.x(), o.x(), 1) << turned;
  }
}

// A closed, lumpy shell (a shoe-last-like blob) of facets, outward normals.
std::unique_ptr<TSysModel> LumpyShell() {
  auto m = std::make_unique<TSysModel>();
  constexpr int kRings = 40, kSegments = 64;
  auto at = [](double th, double ph) {
    const double r = 1 + 0.12 * std::sin(3 * ph) * std::sin(2 * th) + 0.08 * std::cos(5 * th);
    return TVector3f{float(40 * r * std::sin(th) * std::cos(ph)), float(18 * r * std::sin(th) * std::sin(ph)),
                     float(22 * r * std::cos(th))};
  };
  TSysVertex* top = m->AddVertex(at(0, 0));
  std::vector<TSysVertex*> ring;
  for (int i = 1; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) ring.push_back(m->AddVertex(at(M_PI * i / kRings, 2 * M_PI * j / kSegments)));
  TSysVertex* bottom = m->AddVertex(at(M_PI, 0));
  auto v = [&](int i, int j) { return ring[size_t((i - 1) * kSegments + (j % kSegments))]; };
  for (int j = 0; j < kSegments; ++j) {
    m->AddFacet(top, v(1, j), v(1, j + 1));
    m->AddFacet(bottom, v(kRings - 1, j + 1), v(kRings - 1, j));
  }
  for (int i = 1; i < kRings - 1; ++i)
    for (int j = 0; j < kSegments; ++j) {
      m->AddFacet(v(i, j), v(i + 1, j), v(i + 1, j + 1));
      m->AddFacet(v(i, j), v(i + 1, j + 1), v(i, j + 1));
    }
  return m;
}

// The model's facets, flat-shaded, as the document window's owner draws a
// scene: clear, matrices, lights, facets, end of frame.
void DrawModelScene(TwyOpenGLWindowComponentA& v, const TSysModel& m) {
  BeginLitFrame(v);
  glColor3ub(150, 118, 84);
  glBegin(GL_TRIANGLES);
  for (const TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
    glNormal3f(n.X, n.Y, n.Z);
    for (const TVector3f& p : {a, b, c}) glVertex3f(p.X, p.Y, p.Z);
  }
  glEnd();
  glDisable(GL_LIGHTING);
  v.SwapGLBuffers();
}

TEST(ViewWidget, ModelFittedTurnedAndZoomed) {
  ShownView s(640, 480);
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  const std::unique_ptr<TSysModel> shell = LumpyShell();
  v.SetupLighting(0, /*DoRepaint=*/false);
  v.OnPaint = [&](TObject*) { DrawModelScene(v, *shell); };
  auto isModel = [&](int x, int y) {
    const RGBA c = s.Pixel(x, y);
    return c.r > c.b + 20;  // lit in its own warm colour, not the grey-blue background
  };

  v.ZoomToModels({shell.get()}, 0, 1);
  v.Repaint();
  EXPECT_TRUE(isModel(320, 240));
  EXPECT_FALSE(isModel(320, 20)) << "the fit leaves a margin above";
  EXPECT_FALSE(isModel(5, 240)) << "and beside";
  SavePicture(s.widget, "view-model-fitted.png");

  // The top view, animated as the view buttons do, fitted again, then a turn
  // by the mouse.
  v.AnimateTransformTo(*v.TopView, /*Aligned=*/false, 0.05f);
  v.ZoomToModels({shell.get()}, 0.05f, 1);
  EXPECT_FALSE(isModel(320, 20));
  v.NavigationMode = 2;
  s.Drag(Qt::RightButton, {320, 240}, {380, 200});
  v.Repaint();
  EXPECT_TRUE(isModel(320, 240));
  SavePicture(s.widget, "view-model-turned.png");

  // A perspective camera, zoomed in by two wheel notches.
  v.AnimatePerspective(/*ToPerspective=*/true, 0.05f);
  s.Wheel(240);
  v.Repaint();
  EXPECT_TRUE(isModel(320, 240));
  SavePicture(s.widget, "view-model-zoomed.png");
}

TEST(ViewWidget, SelectionToolsAndClickHandler) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  s.DrawSquareScene();
  v.Repaint();
  int downs = 0, rects = 0, circles = 0, clicks = 0;
  v.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };

  v.StartRectangleSelection([&] { ++rects; });
  EXPECT_EQ(v.RectSelectState, 0);
  v.StartCircleSelection([&] { ++circles; });
  EXPECT_EQ(v.CircleSelectState, -1) << "ignored while a rectangle is armed";
  s.Press(Qt::LeftButton, {20, 30});
  EXPECT_EQ(v.RectSelectState, 1);
  EXPECT_EQ(v.SnapshotBitmap.Width, kViewWidgetW);
  s.Move(Qt::LeftButton, {120, 90});
  EXPECT_TRUE(IsBlue(s.Pixel(60, 30))) << "the band's top edge";
  EXPECT_TRUE(IsWhite(s.Pixel(60, 60)));
  s.Move(Qt::LeftButton, {100, 80});
  EXPECT_TRUE(IsWhite(s.Pixel(110, 60))) << "the band's former edge is restored";
  s.Press(Qt::LeftButton, {100, 80});
  EXPECT_EQ(rects, 1);
  EXPECT_EQ(v.RectSelectState, -1);
  EXPECT_TRUE(v.SnapshotBitmap.Empty());
  EXPECT_EQ(v.RectFirstX, 20);
  EXPECT_EQ(v.RectSecondY, 80);
  EXPECT_EQ(downs, 0);

  v.StartCircleSelection([&] { ++circles; });
  s.Press(Qt::LeftButton, {200, 150});
  s.Move(Qt::LeftButton, {230, 150});
  EXPECT_EQ(v.CircleRadius, 30);
  s.Press(Qt::LeftButton, {203, 154});
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(v.CircleRadius, 5);
  EXPECT_EQ(v.CircleCenterX, 200);

  v.StartRectangleSelection([&] { ++rects; });
  v.CancelAreaSelection();
  EXPECT_EQ(v.RectSelectState, -1);

  v.StartRectangleSelection([&] { ++rects; });
  v.SetClickHandler([&](TMouseMessage& m) {
    ++clicks;
    EXPECT_EQ(m.X, 7);
  });
  s.Press(Qt::LeftButton, {7, 8});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(v.RectSelectState, 0) << "the click went to the handler only";
  v.CancelAreaSelection();
  s.Press(Qt::LeftButton, {7, 8});
  EXPECT_EQ(clicks, 1) << "one shot";
  EXPECT_EQ(downs, 1);
  v.SetClickHandler([&](TMouseMessage&) { ++clicks; });
  v.ClearClickHandler();
  s.Press(Qt::LeftButton, {7, 8});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 2);
}

// Qt leaves a repaint that closely follows its last composition of a window
// for later; each of a quick run of repaints (a drag) of a view inside a
// window, as in the program, still draws the scene exactly once, at once,
// and nothing is drawn again afterwards.
TEST(ViewWidget, QuickRepaintsDrawTheSceneOnceEach) {
  QtTestApp();
  QWidget window;
  auto* widget = new TwyOpenGLWidget(&window);
  widget->setGeometry(10, 10, kViewWidgetW, kViewWidgetH);
  window.resize(kViewWidgetW + 20, kViewWidgetH + 20);
  window.show();
  TwyOpenGLWindowComponentA& v = widget->View();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && (v.CurrentRC() == nullptr || window.windowHandle() == nullptr ||
                                !window.windowHandle()->isExposed() || widget->ScenePaints() == 0))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  PinGLDriverModules();
  ASSERT_NE(v.CurrentRC(), nullptr);
  v.OnPaint = [&v](TObject*) {
    v.MakeCurrent();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v.SetupViewMatrices();
    glColor3ub(255, 0, 0);
    DrawSquare();
    v.SwapGLBuffers();
  };
  v.Repaint();
  const int scenes = widget->ScenePaints();
  for (int i = 1; i <= 4; ++i) {
    v.ObjectTransform->Translation = {static_cast<float>(2 * i), 0, 0};
    v.Repaint();
    EXPECT_EQ(widget->ScenePaints(), scenes + i);
    // Inside this frame's square only, not the one before.
    TVector3f edge;
    v.ConvertPoint(0, {4.5f, 0, 0}, edge);
    RGBA c;
    v.ReadPickPixel(&c.r, static_cast<int>(edge.X), v.GetViewHeight() - static_cast<int>(edge.Y));
    EXPECT_TRUE(IsRed(c)) << "the frame of repaint " << i << " is drawn when it returns";
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(widget->ScenePaints(), scenes + 4) << "no frame drawn twice";
}

TEST(ViewWidget, CrossHairMovesWithoutPaintingTheScene) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  s.DrawSquareScene();
  v.CrossHair = true;
  s.Move(Qt::NoButton, {50, 60});
  v.Repaint();
  const int scenes = s.widget.ScenePaints();
  s.Move(Qt::NoButton, {120, 80});
  EXPECT_TRUE(IsBlue(s.Pixel(10, 80)));
  EXPECT_TRUE(IsBlue(s.Pixel(120, 10)));
  EXPECT_TRUE(IsWhite(s.Pixel(10, 60))) << "the former line is gone";
  EXPECT_TRUE(IsRed(s.Pixel(kViewWidgetW / 2 + 5, kViewWidgetH / 2 + 5)));
  s.Move(Qt::NoButton, {300, 250});
  EXPECT_TRUE(IsBlue(s.Pixel(10, 250)));
  EXPECT_TRUE(IsWhite(s.Pixel(10, 80)));
  EXPECT_EQ(s.widget.ScenePaints(), scenes);
  SavePicture(s.widget, "view_crosshair.png");
}

// An operation that lets the window system's events through while it
// changes a model holds the scene: a paint then shows the last picture, and
// the scene is drawn once, after the hold, as it stands then.
TEST(ViewWidget, AHeldSceneKeepsItsPictureAndIsDrawnOnceTheHoldEnds) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  s.DrawSquareScene();
  v.Repaint();
  const int scenes = s.widget.ScenePaints();
  const int centre = kViewWidgetW / 2, middle = kViewWidgetH / 2;
  ASSERT_TRUE(IsRed(s.Pixel(centre, middle)));
  {
    const TScenePaintHold hold;
    const TScenePaintHold inner;
    EXPECT_TRUE(TwyOpenGLWidget::ScenePaintingHeld());
    // Half-way through the change: drawn now, the square would be gone.
    v.ObjectTransform->Translation = {1000, 0, 0};
    s.widget.repaint();
    v.Repaint();
    EXPECT_EQ(s.widget.ScenePaints(), scenes);
    EXPECT_TRUE(IsRed(s.Pixel(centre, middle))) << "the picture kept";
    v.ObjectTransform->Translation = {0, 0, 0};
  }
  EXPECT_FALSE(TwyOpenGLWidget::ScenePaintingHeld());
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 2000 && s.widget.ScenePaints() == scenes) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(s.widget.ScenePaints(), scenes + 1) << "one frame once the last hold ended";
  EXPECT_TRUE(IsRed(s.Pixel(centre, middle)));
}

TEST(ViewWidget, SpaceMouseMovesTheView) {
  ShownView s;
  ASSERT_TRUE(s.Ready());
  TwyOpenGLWindowComponentA& v = s.View();
  EXPECT_FALSE(s.widget.SpaceMouseOpen()) << "no daemon here: off, silently";
  // An event as the daemon connection delivers it reaches the newest view.
  TSpaceMouseInput::Instance().Deliver(SpaceNavToMotion(100, 0, 0, 0, 0, 0, 16));
  EXPECT_NEAR(v.ObjectTransform->Translation.X, 3, 1e-4) << "object style pans 0.03 per unit";
  {
    TwyOpenGLWidget other;
    int reached = 0;
    other.OnSpaceBallMotion = [&](const TSpaceBallMotion&) { ++reached; };
    TSpaceMouseInput::Instance().Deliver(SpaceNavToMotion(100, 0, 0, 0, 0, 0, 16));
    EXPECT_EQ(reached, 1) << "the newest view";
    TSpaceMouseInput::Instance().Prefer(&s.widget);
    TSpaceMouseInput::Instance().Deliver(SpaceNavToMotion(100, 0, 0, 0, 0, 0, 16));
    EXPECT_NEAR(v.ObjectTransform->Translation.X, 6, 1e-4) << "the focused view takes the motion";
  }
  // The document may take the motion for its editor.
  int taken = 0;
  s.widget.OnSpaceBallMotion = [&](const TSpaceBallMotion& m) { taken += static_cast<int>(m.TX); };
  s.widget.SpaceNavMotion(5, 0, 0, 0, 0, 0, 16);
  EXPECT_EQ(taken, 5);
  s.widget.OnSpaceBallMotion = nullptr;
  v.ObjectTransform->Reset();
  s.widget.SpaceNavMotion(0, 0, 500, 0, 0, 0, 16);
  EXPECT_NEAR(v.ObjectTransform->Scale.X, 1.1f, 1e-5) << "pushing into the screen enlarges";
  v.ObjectTransform->Reset();
  s.widget.SpaceNavMotion(0, 0, 0, 0, 200, 0, 16);
  EXPECT_NEAR(std::fabs(v.ObjectTransform->Rotation.Y), std::sin(0.2), 1e-4);
  v.ObjectTransform->Reset();
  v.RotationLocked = true;
  s.widget.SpaceNavMotion(0, 0, 0, 0, 200, 0, 16);
  EXPECT_TRUE(v.ObjectTransform->Equals(TObjectTransform()));
  v.RotationLocked = false;
  // The camera style flies the camera instead.
  v.SpaceBallStyle = 1;
  s.widget.SpaceNavMotion(100, 0, 0, 0, 0, 0, 16);
  EXPECT_NEAR(v.Camera->Eye.X, 1, 1e-3);
  EXPECT_TRUE(v.ObjectTransform->Equals(TObjectTransform()));
}

TEST(OffscreenView, DrawsArrowsAndTellsContextFailures) {
  QtTestApp();
  TOffscreenGLView off(200, 100);
  TwyOpenGLWindowComponentA& v = off.View();
  EXPECT_EQ(v.GetWidth(), 200);
  v.ObjectTransform->Scale = {4, 4, 4};
  v.MakeCurrent();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  v.SetupViewMatrices();
  glMatrixMode(GL_MODELVIEW);
  DrawVector(TpuVector({-2, 0, 0}, {2, 0, 0}), 0x0000FF, 20);  // head 1, shaft radius 0.2
  DrawArrow3D({0, 1, 0}, {0, 1, 0}, 0xFF00FF, 0xFF00FF, 30, 1, 1);
  v.SwapGLBuffers();
  const QImage img = off.ToImage();
  ASSERT_EQ(img.width(), 200);
  auto red = [&](float x, float y) {
    TVector3f w;
    v.ConvertPoint(0, {x, y, 0}, w);
    const QColor c = img.pixelColor(int(w.X), 100 - 1 - int(w.Y));
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
  };
  EXPECT_TRUE(red(-1, 0)) << "shaft";
  EXPECT_TRUE(red(1.3f, 0.2f)) << "head wider than the shaft";
  EXPECT_FALSE(red(-1, 0.3f));
  EXPECT_FALSE(red(2.3f, 0));
  EXPECT_FALSE(red(0, 1)) << "a zero-length arrow draws nothing";
  img.save(QString(testsupport::TestOutputDir()) + "/view_arrow.png");

  TOffscreenGLCanvas none(0, 0);
  EXPECT_THROW(TRenderingContext(&none, TGLPixelFormat()), EOpenGLError);
}

}  // namespace
