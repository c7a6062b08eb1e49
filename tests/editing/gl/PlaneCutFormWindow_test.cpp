// The plane-cut operation form in a real document window on the X server,
// driven by real X input (xdotool): three clicks on the sphere place the
// balls, a drag that starts on a ball moves it and rebuilds only on release,
// a press on the dummy's anchor drags the dummy in the plane while one a
// millimetre beside it does not; the last-scan panel's scroll bar dragged to
// its end sets the offset, and the skin's OK with two balls says what is missing.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <memory>
#include <string>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

using Form = TOPlaneCutFeatureForm;

// The sum of the output's heights: it changes with every cut that differs.
double HeightSum(const TSysModel& m) {
  double sum = 0;
  for (const TSysVertex* v : m.Vertices) sum += v->Z;
  return sum;
}

class PlaneCutFormWindow : public TEditorWindowTest {
 protected:
  PlaneCutFormWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterPlaneCutForm();
    RegisterTransformationFeatures();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 0;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TSysModel sphere;
    planecutfix::MakeSphere(sphere);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    model = Open(dir.File("sphere.stl"));
    form = dynamic_cast<Form*>(Doc().InsertFeature(afOPlaneCut, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  TFeatureTreeItem* Open(const std::string& path) {
    auto* file = Doc().AddFileFeatureForm(path);
    return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  // The form opened for editing, beside the window so that it hides
  // nothing of the view.
  void Show() {
    Doc().EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    form->move(710, 0);
    Pump(200);
  }

  // The screen position of the view pixel that shows model point P.
  QPoint ScreenOf(const TVector3f& p) { return window->GLWin->mapToGlobal(PixelOf(p)); }
  void MoveTo(QPoint at) { X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())); }
  void ClickOn(const TVector3f& p) {
    MoveTo(ScreenOf(p));
    X("click 1");
    Pump(150);
  }
  // The left button pressed at From and moved to To in ten steps, held.
  void DragHeld(QPoint from, QPoint to) {
    MoveTo(from);
    X("mousedown 1");
    for (int step = 1; step <= 10; ++step)
      MoveTo(QPoint(from.x() + (to.x() - from.x()) * step / 10, from.y() + (to.y() - from.y()) * step / 10));
  }
  void Release() {
    X("mouseup 1");
    Pump(200);
  }
  // Three points high on the sphere, counter-clockwise seen from the
  // viewer: the cut takes the cap off.
  static TVector3f Top(int i, float radius = 3) {
    const float a = 0.3f + 2 * planecutfix::kPi * static_cast<float>(i) / 3;
    const float x = radius * std::cos(a), y = radius * std::sin(a);
    return {x, y, std::sqrt(100 - x * x - y * y)};
  }
  void PlaceThreeBalls() {
    for (int i = 0; i < 3; ++i) ClickOn(Top(i));
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TFeatureTreeItem* model = nullptr;
  Form* form = nullptr;
};

}  // namespace

TEST_F(PlaneCutFormWindow, ClicksPlaceTheBallsAndADragMovesOneAndRebuildsOnRelease) {
  Show();
  ASSERT_GT(form->GetInputModel()->Facets.Count, 0);
  // Off the model: no ball.
  ClickAt(window->GLWin, QPoint(8, 8));
  EXPECT_EQ(form->Operation().BallCount(), 0);
  PlaceThreeBalls();
  ASSERT_EQ(form->Operation().BallCount(), 3);
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 3);
  // The balls are on the sphere where the clicks were (a pixel's width
  // about 0.05 mm here).
  for (int i = 0; i < 3; ++i) EXPECT_LT(VectorDistance3f(form->Operation().Ball(i)->HitPoint, Top(i)), 0.2f) << i;
  // The third click's release cut the cap off, the part the normal points to.
  TSysModel& output = *form->GetOutputModel();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_GT(output.Facets.Count, 0);
  float highest = -100;
  for (const TSysVertex* v : output.Vertices) highest = std::max(highest, v->Z);
  EXPECT_LT(highest, Top(0).Z + 0.05f);
  EXPECT_GT(VectorDot3f(form->Operation().PlaneNormal, {0, 0, 1}), 0.99f);
  Picture("planecut-window-balls");

  // A drag that starts on ball 0 moves it towards the top; the output waits
  // for the release ("Only on mouse release").
  const double before = HeightSum(output);
  const TVector3f start = form->Operation().Ball(0)->HitPoint;
  DragHeld(ScreenOf(start), ScreenOf(Top(0, 1.5f)));
  EXPECT_TRUE(form->Operation().DraggingBall);
  EXPECT_LT(VectorDistance3f(form->Operation().Ball(0)->HitPoint, Top(0, 1.5f)), 0.2f);
  EXPECT_EQ(HeightSum(output), before) << "no rebuild while the button is held";
  EXPECT_LT(VectorDistance3f(form->Operation().Ball(1)->HitPoint, Top(1)), 0.2f) << "the others stay";
  Release();
  EXPECT_FALSE(form->Operation().DraggingBall);
  EXPECT_NE(HeightSum(output), before) << "the release rebuilt";
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->ListBoxSelectionItems->selectedItems().size(), 0);
  // The plane now tilts towards the moved ball.
  EXPECT_LT(VectorDot3f(form->Operation().PlaneNormal, {0, 0, 1}), 0.999f);
  Picture("planecut-window-dragged");
}

TEST_F(PlaneCutFormWindow, APressOnTheDummysAnchorDragsTheDummyInThePlane) {
  TSysModel box;
  geomfix::MakeBox(box, {-1, -1, -2}, {1, 3, 2});
  box.RecalcNormals(nullptr, true, true);
  box.SaveToSTLFile(dir.File("box.stl"), nullptr);
  auto* move = dynamic_cast<TOTransformationFeature*>(
      Doc().InsertFeature(afOTransformation, Open(dir.File("box.stl")), "NONE", false, false, true));
  ASSERT_NE(move, nullptr);
  Show();
  form->AddFeatureLink(move->GetTreeItem());
  ASSERT_EQ(form->DummyItem(), move->GetTreeItem());
  PlaceThreeBalls();
  ASSERT_EQ(form->Operation().BallCount(), 3);
  TOPlaneCutOperation& op = form->Operation();
  const TVector3f n = op.PlaneNormal, anchor = op.DummyAnchor, shift = op.DummyShift;
  // In the plane, clear of the balls, a millimetre from the anchor: not
  // grabbed (the grip reaches half a millimetre).
  TVector3f aside = VectorNormalize3f(VectorCross3f(n, {0, 1, 0}));
  DragHeld(ScreenOf(VectorAdd3f(anchor, aside)), ScreenOf(VectorAdd3f(anchor, VectorScale3f(aside, 3))));
  EXPECT_FALSE(op.DraggingDummy);
  EXPECT_FALSE(op.DraggingBall);
  Release();
  EXPECT_LT(VectorDistance3f(op.DummyAnchor, anchor), 1e-4f) << "the dummy stayed";

  // On the anchor: the dummy follows the pointer in its plane.
  const TVector3f to = VectorAdd3f(anchor, VectorScale3f(aside, 2));
  DragHeld(ScreenOf(anchor), ScreenOf(to));
  EXPECT_TRUE(op.DraggingDummy);
  EXPECT_LT(VectorDistance3f(op.DummyAnchor, to), 0.15f);
  EXPECT_NEAR(VectorDot3f(VectorSub3f(op.DummyAnchor, op.PlanePoint), n), op.DummyHeight, 1e-3f);
  EXPECT_LT(VectorDistance3f(VectorSub3f(op.DummyShift, shift), VectorSub3f(op.DummyAnchor, anchor)), 1e-3f)
      << "the shift moves with the anchor";
  Release();
  EXPECT_FALSE(op.DraggingDummy);
  // The drawing wrote the pose into the transformation: the dummy stands
  // where it was dragged.
  Picture("planecut-window-dummy");
  const TMatrix4x4f placed = move->GetMatrix();
  EXPECT_LT(VectorDistance3f({placed[0].W, placed[1].W, placed[2].W}, VectorAdd3f(op.PlanePoint, op.DummyShift)),
            1e-3f);
  EXPECT_EQ(op.BallCount(), 3) << "the balls stayed";
  EXPECT_LT(VectorDistance3f(op.Ball(0)->HitPoint, Top(0)), 0.2f);
}

TEST_F(PlaneCutFormWindow, TheLastScanScrollBarAndOkAnswerRealInput) {
  GlobalMordanaProperty().Edition = 7;
  Doc().SetSkin(std::make_unique<TDocumentSkin>());
  Show();
  ASSERT_EQ(form->ShownEditionPanel(), form->PanelLastPlaneCut);
  QScrollBar* bar = form->ScrollBarLastOffset;
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(bar->value(), 50);
  // The handle sits in the middle; dragged past the right end it stops at
  // 100.
  const bool across = bar->orientation() == Qt::Horizontal;
  const QPoint middle = bar->mapToGlobal(bar->rect().center());
  const QPoint past =
      across ? QPoint(middle.x() + bar->width(), middle.y()) : QPoint(middle.x(), middle.y() + bar->height());
  DragHeld(middle, past);
  Release();
  EXPECT_EQ(bar->value(), 100);
  EXPECT_NEAR(form->EditOffset->GetValue(), 5, 1e-9);
  EXPECT_EQ(form->Label16->text().toStdString(), "Plane offset: 25.0 mm");
  SaveForm(*form, "planecut-window-edition-7");
  // Two balls clicked, then the skin accepts the form (the panel has no
  // OK of its own): the message, and the rebuild counts as failed.
  ClickOn(Top(0));
  ClickOn(Top(1));
  ASSERT_EQ(form->Operation().BallCount(), 2);
  messages.Clear();
  form->AcceptForm();
  Pump(200);
  EXPECT_EQ(messages.LastText(), "Please place 3 selection balls defining the cut plane");
  EXPECT_EQ(messages.Count(), 1u);
  EXPECT_FALSE(form->GetRebuildSucceeded());
}
