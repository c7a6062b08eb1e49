// The last feather curve adjust and last measure forms in a real document
// window on the X server: a right click (real X input, xdotool) on a
// control point of feathCrv offers Remove and takes the point out, one on
// the curve between points offers Add and puts one in; the measure form's
// overlay with the extra measures drawn over the transparent last.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <memory>
#include <string>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"
#include "lasts/qt/OLastSplineAdjust2FeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// Drives two last-editing forms inside a live document window and judges them by point counts and
// by pixels. The setup builds a last in memory, writes it to STL and opens that file, so the model
// node the forms are inserted on comes from the file. The in-memory last is kept because the
// opened mesh has no named curves: opening a form copies them into its input model. Each test
// therefore opens its form first, then works it and reads the result after pending events have
// been pumped.
class LastFeatherAdjustWindow : public TEditorWindowTest {
 protected:
  LastFeatherAdjustWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterLastSplineAdjust2Form();
    RegisterLastMeasureForm();
    InitGlobalSymbolTable();
    // Saved before the changes below and put back in TearDown, so these settings do not leak into
    // later tests.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 1;
    TEditorWindowTest::SetUp();
    // A fatal failure in the base setup returns only from that function, so it has to be checked
    // here before the document is used.
    if (HasFatalFailure()) return;
    lastfix::MakeLast(last);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("last.stl"));
    model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  void TearDown() override {
    if (shown && shown->isVisible()) shown->hide();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  template <class Form>
  Form* Open(TAssyFeature kind) {
    auto* form = dynamic_cast<Form*>(Doc().InsertFeature(kind, model, "NONE", false, false, true));
    if (!form) return nullptr;
    Doc().EditItem(form->GetTreeItem());
    // The window is 700 wide, so at 710 the form does not cover the view the mouse has to click
    // in.
    form->move(710, 0);
    TSysModel& in = *form->GetInputModel();
    // Copies are added, so the fixture's last keeps its own curves.
    for (TSysSpline* s : *last.Splines) in.Splines->Add(TSysSpline::CreateCopy(*s, false));
    shown = form;
    return form;
  }
  void RightClickOn(const TVector3f& p) {
    // PixelOf gives a position within the GL widget, while xdotool moves the pointer in screen
    // coordinates.
    const QPoint at = window->GLWin->mapToGlobal(PixelOf(p));
    X("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    X("click 3");
    Pump(200);
  }
  // The menu's item clicked with the mouse.
  void Choose(QMenu& menu, QAction* item) {
    ASSERT_TRUE(menu.isVisible());
    ClickAt(&menu, menu.actionGeometry(item).center());
    Pump(200);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TFeatureTreeItem* model = nullptr;
  // Null until Open succeeds, which is why TearDown tests it first.
  QWidget* shown = nullptr;
};

// The control point of the curve nearest the viewer (greatest Z).
TSysVertex* FeatherAdjustFrontPoint(const TSysSpline& s) {
  // Stays null for a spline without points; on equal Z the earlier point wins, so heights 1, 4, 4
  // give the second.
  TSysVertex* best = nullptr;
  for (TSysVertex* v : s.Points())
    if (!best || v->Z > best->Z) best = v;
  return best;
}

}  // namespace

TEST_F(LastFeatherAdjustWindow, TheRightClickMenuRemovesAndAddsAPoint) {
  auto* form = Open<TOLastSplineAdjust2FeatureForm>(afOLastSplineAdjust2);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(CombineLastFeatherCurves(form->GetInputModel()));
  form->editControlPointSize->SetValue(0.6);
  form->btnResetClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysSpline& curve = form->EditedCurve();
  const int32_t count = curve.PointCount;
  ASSERT_GT(count, 4);
  Pump(200);
  Picture("last-feather-adjust-window");

  TSysVertex* front = FeatherAdjustFrontPoint(curve);
  // Held by value, since the vertex is about to be removed and its place is clicked again
  // afterwards.
  const TVector3f at = front->Position();
  RightClickOn(at);
  QMenu& menu = *form->RightClickMenu().Menu();
  ASSERT_TRUE(menu.isVisible()) << "no menu at the control point";
  EXPECT_TRUE(form->RightClickMenu().RemoveItem()->isEnabled());
  Choose(menu, form->RightClickMenu().RemoveItem());
  EXPECT_EQ(curve.PointCount, count - 1);

  // Where the point was the curve now runs between its neighbours.
  RightClickOn(at);
  ASSERT_TRUE(menu.isVisible()) << "no menu on the curve";
  EXPECT_TRUE(form->RightClickMenu().AddItem()->isEnabled());
  Choose(menu, form->RightClickMenu().AddItem());
  // Only the number of points is compared, not where the new one landed.
  EXPECT_EQ(curve.PointCount, count);
}

TEST_F(LastFeatherAdjustWindow, TheMeasureOverlayDrawsTheExtraMeasures) {
  auto* form = Open<TOLastMeasureFeatureForm>(afOLastMeasure);
  ASSERT_NE(form, nullptr);
  for (QCheckBox* box : form->RowChecks()) box->setChecked(false);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const QImage plain = Picture("last-measure-window-plain");
  for (QCheckBox* box : form->RowChecks()) box->setChecked(true);
  // A click flips the box, unlike setChecked above, so this relies on it starting unchecked.
  form->chboxShowExtra->click();
  form->chboxShowCalculations->click();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const QImage overlay = Picture("last-measure-window-overlay");
  SaveForm(*form, "last-measure-window-form");
  const auto dark = [](const QImage& img) {
    int n = 0;
    // Grey runs from 0 to 255: black counts as dark, while pure red, at 87, does not.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 40 ? 1 : 0;
    return n;
  };
  // Measured against the plain picture, so pixels dark in both cancel out: with 1000 there, the
  // overlay needs at least 1201.
  EXPECT_GT(dark(overlay), dark(plain) + 200) << "the black lines and labels";
}
