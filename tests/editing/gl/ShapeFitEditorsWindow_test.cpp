// The ear-mould offset and modify-silhouette editors in a real document
// window on the X server, driven by real X input (xdotool): three clicks on
// the impression place the balls and a drag from one moves it; on a sphere
// the outline is hovered, grabbed and dragged (the output follows while the
// button is held, the drag becomes an item on release), and a turn of the
// view during a drag cancels it. Screenshots go to the test output folder.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <string>

#include "editing/OEarMouldOffsetFeatureUnit.h"
#include "editing/OModifySilhouetteFeatureUnit.h"
#include "editing/qt/OEarMouldOffsetFeatureBaseFormUnit.h"
#include "editing/qt/OModifySilhouetteFeatureBaseFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/math/ibQuaternion.h"
#include "meshops/HoleFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "tools/LoftFixtures.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

class ShapeFitEditorsWindow : public TEditorWindowTest {
 protected:
  ShapeFitEditorsWindow() : TEditorWindowTest(900, 600) {}
  void SetUp() override {
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    node = AddNode("Model", RGBColor(200, 200, 190));
  }
  void ZoomAll() {
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  QPoint ScreenOf(const TVector3f& p) { return window->GLWin->mapToGlobal(PixelOf(p)); }
  void MoveTo(QPoint at) { X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())); }
  // The left button pressed at From and moved to To in ten steps, held.
  void DragHeld(QPoint from, QPoint to) {
    MoveTo(from);
    X("mousedown 1");
    for (int step = 1; step <= 10; ++step)
      MoveTo(QPoint(from.x() + (to.x() - from.x()) * step / 10, from.y() + (to.y() - from.y()) * step / 10));
  }
  TVector3f ViewDirection() {
    TVector3f d{};
    Doc().GetViewDirection(d);
    return d;
  }

  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TPModelFeature* node = nullptr;
  TSysModel output;
};

// A point of the capsule's upper cap, seen from above.
TVector3f OnCap(float x, float y) {
  const float r = loftfix::kRadius;
  return {x, y, 6 + std::sqrt(r * r - x * x - y * y)};
}

}  // namespace

TEST_F(ShapeFitEditorsWindow, EarMouldBallsArePlacedAndDraggedWithTheMouse) {
  TSysModel& model = *node->GetModel();
  loftfix::MakeGappedCylinder(model, 24, 24);
  model.RecalcNormals(nullptr, true, true);
  output.Assign(model);
  ZoomAll();
  ASSERT_LT(ViewDirection().Z, -0.99f) << "the view looks down the capsule";
  auto* f = new TOEarMouldOffsetFeature(&Doc());
  f->SetInputModel(&model);
  f->SetOutputModel(&output);
  f->PrepareWorkModel();
  auto* form = Edit<TOEarMouldOffsetFeatureBaseForm>(f, afOEarMouldOffset, "Ear mould offset 1");
  form->move(910, 0);
  Pump(150);
  const TVector3f picks[3] = {OnCap(2, 0.5f), OnCap(-1.5f, 2), OnCap(-1, -2.5f)};
  for (const TVector3f& p : picks) {
    MoveTo(ScreenOf(p));
    X("click 1");
    Pump(100);
  }
  ASSERT_EQ(f->BallCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_LT(VectorDistance3f(f->Ball(i)->HitPoint, picks[i]), 0.2f) << i;
  EXPECT_EQ(form->DraggedBall(), -1) << "released";
  const TVector3f normal = f->PlaneNormal;
  EXPECT_GT(VectorLength3f(normal), 0.99f);
  Picture("ear-mould-balls");
  // A drag from the first ball moves it over the cap; the plane follows.
  const TVector3f to = OnCap(3, -1);
  DragHeld(ScreenOf(picks[0]), ScreenOf(to));
  EXPECT_EQ(form->DraggedBall(), 0);
  X("mouseup 1");
  Pump(100);
  EXPECT_LT(VectorDistance3f(f->Ball(0)->HitPoint, to), 0.2f);
  EXPECT_GT(VectorDistance3f(f->PlaneNormal, normal), 1e-3f);
  // A fourth press beside every ball adds none.
  MoveTo(ScreenOf(OnCap(0, 0)));
  X("click 1");
  EXPECT_EQ(f->BallCount(), 3);
  const QImage img = Picture("ear-mould-balls-dragged");
  int blue = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
    }
  EXPECT_GT(blue, 20) << "the balls in blue";
  SaveForm(*form, "ear-mould-editor-window");
  form->BtnCancel->click();
}

TEST_F(ShapeFitEditorsWindow, SilhouetteDragFollowsTheMouseAndATurnCancelsIt) {
  TSysModel& model = *node->GetModel();
  holefix::MakeRoundSphere(model, 4, 10.0f);
  model.RecalcNormals(nullptr, true, true);
  output.Assign(model);
  ZoomAll();
  auto* f = new TOModifySilhouetteFeature(&Doc());
  f->SetInputModel(&model);
  f->SetOutputModel(&output);
  f->SetState(rsBuilt);
  f->Radius = 10;
  auto* form = Edit<TOModifySilhouetteFeatureBaseForm>(f, afOModifySilhouette, "Modify silhouette 1");
  form->move(910, 0);
  Pump(150);
  ASSERT_NE(form->Silhouettes(), nullptr);
  const TVector3f view = ViewDirection();
  // The outline vertex farthest to the right of the view.
  TVector3f p{-1e9f, 0, 0};
  for (const TSysSpline* s : *form->Silhouettes())
    for (TSysVertex* v : s->Points())
      if (v->X > p.X && std::fabs(v->Y) < 3) p = v->Position();
  ASSERT_GT(p.X, 9.5f);
  int32_t grabbedIndex = 0;
  for (TSysVertex* v : output.Vertices) {
    if (VectorDistance3f(v->Position(), p) == 0) break;
    ++grabbedIndex;
  }
  ASSERT_LT(grabbedIndex, output.Vertices.Count);
  const auto grabbedVertex = [&] {
    auto it = output.Vertices.begin();
    for (int32_t i = 0; i < grabbedIndex; ++i) ++it;
    return (*it)->Position();
  };

  // Far from the outline: no hover, a press starts nothing.
  MoveTo(ScreenOf({0, 0, 10}));
  EXPECT_FALSE(form->Hovering());
  X("click 1");
  EXPECT_FALSE(form->Dragging());
  MoveTo(ScreenOf(p));
  EXPECT_TRUE(form->Hovering()) << "on the outline";
  Picture("silhouette-hover");
  const TVector3f target = VectorAdd3f(p, {4, 1, 0});
  DragHeld(ScreenOf(p), ScreenOf(target));
  ASSERT_TRUE(form->Dragging());
  EXPECT_LT(VectorDistance3f(grabbedVertex(), target), 0.15f) << "the output follows while held";
  Picture("silhouette-drag");
  X("mouseup 1");
  Pump(100);
  ASSERT_EQ(f->Items.size(), 1u);
  EXPECT_FALSE(form->Dragging());
  EXPECT_EQ(f->Items[0]->Radius, 10);
  EXPECT_EQ(VectorDistance3f(f->Items[0]->ViewDir, view), 0);
  const TVector3f moved = grabbedVertex();
  EXPECT_LT(VectorDistance3f(moved, target), 0.15f);

  // A second drag, then the view turns under it: the output goes back.
  const TVector3f top{0, 10, 0};
  MoveTo(ScreenOf(top));
  ASSERT_TRUE(form->Hovering());
  DragHeld(ScreenOf(top), ScreenOf({0, 13, 0}));
  ASSERT_TRUE(form->Dragging());
  View().ObjectTransform->Rotation = QuaternionFromAxisAngle({1, 0, 0}, 0.4f);
  Doc().Redraw();
  MoveTo(ScreenOf({1, 13, 0}));
  EXPECT_FALSE(form->Dragging()) << "a turned view cancels the drag";
  X("mouseup 1");
  Pump(100);
  EXPECT_EQ(f->Items.size(), 1u);
  EXPECT_EQ(VectorDistance3f(grabbedVertex(), moved), 0) << "the first drag's shape restored";
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  SaveForm(*form, "modify-silhouette-editor-window");
  form->BtnCancel->click();
}
