// The last top cut form in a real document window on the X server, driven
// by real X input (xdotool): three clicks round the leg place the balls and
// the form the fourth, a drag moves the first ball, and OK cuts the top off
// with one closed "topCrv".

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
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

// Runs the top cut form on a last loaded from STL and checks its state at three stages: after the
// clicks, after the drag, and after OK has produced the output. The test's own mesh is never cut,
// so Side gives points on the whole last at every stage. Those points drive the pointer and are
// also the expected ball positions. The settings and the symbol table are global, so SetUp and
// TearDown have to stay paired.
class LastTopCutWindow : public TEditorWindowTest {
 protected:
  LastTopCutWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterLastTopCutForm();
    InitGlobalSymbolTable();
    // Has to be copied before the assignments below, since TearDown writes the whole copy back.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 1;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    lastfix::MakeLast(last);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("last.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form =
        dynamic_cast<TOLastTopCutFeatureForm*>(Doc().InsertFeature(afOLastTopCut, model, "NONE", false, false, true));
    // When this fails, the test body is skipped but TearDown still runs, which is why it checks
    // the pointer for null.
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
  // The point of the last's inner side (facing the viewer) at X, Y.
  TVector3f Side(float x, float y) {
    TVector3f hit{};
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; a
    // miss is recorded and the test goes on.
    EXPECT_TRUE(LastRayHit(&last, {x, y, 100}, {0, 0, -1}, hit)) << x << "," << y;
    return hit;
  }
  QPoint ScreenOf(const TVector3f& p) { return window->GLWin->mapToGlobal(PixelOf(p)); }
  void MoveTo(QPoint at) { X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y())); }
  void ClickOn(const TVector3f& p) {
    MoveTo(ScreenOf(p));
    X("click 1");
    Pump(150);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TOLastTopCutFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(LastTopCutWindow, ClicksPlaceFourBallsADragMovesOneAndOKCutsTheTop) {
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  Pump(200);
  const TVector3f points[3] = {Side(4, 13), Side(12, 12), Side(1.5f, 13)};
  for (const TVector3f& p : points) ClickOn(p);
  ASSERT_EQ(form->Balls().Count, 4) << "the fourth placed by the form";
  // For a unit normal this means less than 60 degrees from the Y axis, and it also fixes the sign:
  // a normal pointing down the leg fails.
  EXPECT_GT(form->PlaneNormal().Y, 0.5f);
  EXPECT_EQ(form->CutLines().SplineCount, 2) << "a piece in each plane";
  Picture("last-top-cut-window-balls");

  // The first ball dragged a little down the leg.
  const TVector3f from = LastBall(form->Balls(), 0)->HitPoint, to = Side(5, 12.5f);
  const QPoint a = ScreenOf(from), b = ScreenOf(to);
  MoveTo(a);
  X("mousedown 1");
  // Moving in small steps gives the form a series of mouse moves with the button held. The
  // division truncates towards zero, so for a distance of -25 pixels step 1 moves -2 and step 10
  // the full -25.
  for (int step = 1; step <= 10; ++step)
    MoveTo(QPoint(a.x() + (b.x() - a.x()) * step / 10, a.y() + (b.y() - a.y()) * step / 10));
  // Checked before the button is let up, as the index goes back to -1 afterwards.
  EXPECT_EQ(form->DraggedBall(), 0);
  X("mouseup 1");
  Pump(200);
  EXPECT_EQ(form->DraggedBall(), -1);
  EXPECT_LT(VectorLength3f(VectorSub3f(LastBall(form->Balls(), 0)->HitPoint, to)), 0.2f);
  Picture("last-top-cut-window-dragged");
  SaveForm(*form, "last-top-cut-window-form");

  // Taken from the input before OK; the check at the end asks only that the output's count
  // differs, not that it is smaller.
  const int32_t facets = form->GetInputModel()->Facets.Count;
  ClickAt(form->BtnOK, form->BtnOK->rect().center());
  Pump(300);
  EXPECT_FALSE(form->isVisible());
  // Fatal, unlike the visibility check before it, because the lines below read the output of this
  // rebuild.
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& output = *form->GetOutputModel();
  const TSysSpline* top = output.Splines->FindByName("topCrv");
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->GetClosed());
  EXPECT_NE(output.Facets.Count, facets);
  Picture("last-top-cut-window-cut");
}
