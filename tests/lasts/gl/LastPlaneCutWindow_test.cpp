// The last plane cut form in a real document window on the X server,
// driven by real X input (xdotool): three clicks on the side of the last
// place the balls and give three sections across X, a drag that starts on a
// ball moves it and its section, and OK keeps the sections in the output.

#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

// Writes the fixture last to an STL file, opens that file in a document and puts the plane cut
// form on the loaded model, while the test keeps its own copy of the mesh. Side casts a ray at
// that copy for a model point, ScreenOf turns the point into a screen pixel and MoveTo or ClickOn
// sends the real pointer there. What the form reports is then compared with the same ray hits.
// TearDown undoes the global state in the reverse order of SetUp.
class LastPlaneCutWindow : public TEditorWindowTest {
 protected:
  LastPlaneCutWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterLastPlaneCutForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 1;
    TEditorWindowTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so this one has to stop
    // by itself before it touches the document.
    if (HasFatalFailure()) return;
    lastfix::MakeLast(last);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("last.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form = dynamic_cast<TOLastPlaneCutFeatureForm*>(
        Doc().InsertFeature(afOLastPlaneCut, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  void TearDown() override {
    // A test ended early by a failed ASSERT can leave the form open. The pointer is null when
    // SetUp stopped before the form was inserted.
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // The point of the last's inner side (facing the viewer) at X, Y.
  TVector3f Side(float x, float y) {
    TVector3f hit{};
    EXPECT_TRUE(LastRayHit(&last, {x, y, 100}, {0, 0, -1}, hit)) << x << "," << y;
    return hit;
  }
  // The pointer is moved in screen coordinates, so the view's own pixel has to be mapped out of
  // the widget.
  QPoint ScreenOf(const TVector3f& p) { return window->GLWin->mapToGlobal(PixelOf(p)); }
  void MoveTo(QPoint at) { X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())); }
  void ClickOn(const TVector3f& p) {
    MoveTo(ScreenOf(p));
    X("click 1");
    Pump(150);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed first.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TOLastPlaneCutFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(LastPlaneCutWindow, ClicksPlaceTheBallsADragMovesOneAndOKKeepsTheSections) {
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  Pump(200);
  const TVector3f points[3] = {Side(12, 6), Side(25, 5), Side(40, 2.5f)};
  for (const TVector3f& p : points) ClickOn(p);
  ASSERT_EQ(form->Balls().Count, 3);
  // Ball indices start at 0 and section names at 1: PlanePoint(1) goes with "planecut2".
  for (int i = 0; i < 3; ++i)
    EXPECT_LT(VectorLength3f(VectorSub3f(form->PlanePoint(i), points[i])), 0.2f) << "ball " << i;
  TSysModel& output = *form->GetOutputModel();
  for (int i = 1; i <= 3; ++i) EXPECT_NE(output.Splines->FindByName("planecut" + std::to_string(i)), nullptr) << i;
  Picture("last-plane-cut-window-balls");

  // Ball 2 dragged from x = 25 to x = 30: its plane follows.
  const TVector3f to = Side(30, 5);
  MoveTo(ScreenOf(points[1]));
  X("mousedown 1");
  const QPoint a = ScreenOf(points[1]), b = ScreenOf(to);
  // Multiplying before dividing makes the last step land exactly on the target: over 47 pixels,
  // step 1 moves 4, step 5 moves 23 and step 10 all 47, where dividing first would stop at 40.
  for (int step = 1; step <= 10; ++step)
    MoveTo(QPoint(a.x() + (b.x() - a.x()) * step / 10, a.y() + (b.y() - a.y()) * step / 10));
  EXPECT_EQ(form->DraggedBall(), 1);
  X("mouseup 1");
  Pump(200);
  EXPECT_EQ(form->DraggedBall(), -1);
  EXPECT_NEAR(form->PlanePoint(1).X, 30.0f, 0.2f);
  const TSysSpline* second = output.Splines->FindByName("planecut2");
  ASSERT_NE(second, nullptr);
  // Much tighter than the 0.2 allowed above, because the section is compared with the form's own
  // plane and not with a position rounded to a pixel.
  for (const TSysVertex* v : second->Points()) EXPECT_NEAR(v->X, form->PlanePoint(1).X, 1e-3f);
  Picture("last-plane-cut-window-dragged");
  SaveForm(*form, "last-plane-cut-window-form");

  ClickAt(form->BtnOK, form->BtnOK->rect().center());
  Pump(200);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(form->GetOutputModel()->Splines->FindByName("planecut" + std::to_string(i)), nullptr) << i;
}
