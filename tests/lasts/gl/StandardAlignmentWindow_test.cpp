// The standard compare form in a real document window on the X server: the
// heel plane's disc on the standard, and the 2-D window at the view's lower
// right with the standard's black section and the last's profile in blue
// (the curves' colour $FF0000) over its grey panel.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/ni2DWindowUnit.h"

namespace {

// Fixture that saves one generated last to an STL file and loads it twice: the first copy becomes
// the model the form works on, the second the standard it is aligned to. SetUp leaves the form
// inserted but not yet open, with the view zoomed to fit; a test opens it with EditItem and then
// links standardItem to it.
class StandardAlignmentWindow : public TEditorWindowTest {
 protected:
  StandardAlignmentWindow() : TEditorWindowTest(700, 600) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterLastStandardAlignmentForm();
    InitGlobalSymbolTable();
    // The settings are global, so they are copied before the lines below change them, and TearDown
    // puts them back for the next test.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    GlobalMordanaProperty().UserLevel = 1;
    TEditorWindowTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it is checked here
    // before anything uses the document.
    if (HasFatalFailure()) return;
    lastfix::MakeLast(last);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    auto* lastFile = Doc().AddFileFeatureForm(dir.File("last.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(lastFile)->GetTreeItem()->GetFirstChild();
    auto* standardFile = Doc().AddFileFeatureForm(dir.File("last.stl"));
    standardItem = GetFeatureInterface(standardFile)->GetTreeItem()->GetFirstChild();
    TSysModel* standard = Doc().GetItemModel(standardItem);
    ASSERT_NE(standard, nullptr);
    // STL holds only triangles, so the curves are lost on the way through the file and are added
    // to the standard by hand. Copies are added because last keeps its own curves.
    for (TSysSpline* s : *last.Splines) standard->Splines->Add(TSysSpline::CreateCopy(*s, false));
    form = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(
        Doc().InsertFeature(afOLastStandardAlignment, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }
  void TearDown() override {
    // form is still null if SetUp stopped early. An open form is cancelled before the base class
    // takes down the window.
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Must stay declared after messages: it refers to that object, and members are built in order of
  // declaration and destroyed in reverse.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel last;
  TFeatureTreeItem* standardItem = nullptr;
  TOLastStandardAlignmentFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(StandardAlignmentWindow, TheTwoDWindowShowsTheSectionAndTheProfileAtTheLowerRight) {
  form->chboxZoom3DView->setChecked(false);
  Doc().EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  form->move(710, 0);
  form->AddFeatureLink(standardItem);
  form->comboboxStandardPlane->setCurrentIndex(0);
  form->btnDefaultPlaneClick();
  // The profile below is copied from these curves, so an empty section would leave nothing to draw
  // or drag.
  ASSERT_GT(form->SectionCurves().SplineCount, 0);
  // The section itself, a little lower, as the last's profile.
  TSysSplineList& input = *form->GetInputModel()->Splines;
  for (const TSysSpline* s : form->SectionCurves()) {
    auto* copy = TSysSpline::CreateCopy(*s, false);
    input.Add(copy);
  }
  // Without this offset the profile would lie exactly on the section, and the two colours would
  // compete for the same pixels.
  form->StandardOffsetY_SAVE = -1;
  form->Rebuild();
  // The window's content zoomed onto the curves.
  Tni2DWindow& w = form->Window2D();
  w.Scale = 0.6f;
  Pump(300);
  const QImage picture = Picture("standard-alignment-window");
  ASSERT_TRUE(w.Visible);
  // Integer arithmetic: a view 700 wide gives a width of 525, and the next check then puts Left at
  // 174.
  EXPECT_EQ(w.Width, View().GetViewWidth() * 3 / 4);
  EXPECT_EQ(w.Left + w.Width + 1, View().GetViewWidth()) << "at the lower right";
  int blue = 0, black = 0;
  // The window may reach past the grabbed picture, so both loops also stop at the picture's edges.
  for (int y = w.Top; y < w.Top + w.Height && y < picture.height(); ++y)
    for (int x = w.Left; x < w.Left + w.Width && x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      // Low red and green keep out the grey panel, whose channels are about equal. No pixel counts
      // twice, as blue must exceed 150 here and stay below 40 for black.
      blue += c.blue() > 150 && c.red() < 80 && c.green() < 80 ? 1 : 0;
      black += c.red() < 40 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
    }
  EXPECT_GT(blue, 50) << "the placed profile";
  EXPECT_GT(black, 50) << "the standard's section";

  // A Shift-drag through the window's pixels turns the curves about the
  // plane origin: a quarter turn counter-clockwise.
  const TVector3f startOffset{form->StandardOffsetX_SAVE, form->StandardOffsetY_SAVE, 0};
  // The drag runs from 8 units right of the placed origin to 8 units above it, which is 90 degrees
  // as seen from that origin.
  const TVector2f from = w.ModelToWindow(VectorAdd3f(startOffset, {8, 0, 0}));
  const TVector2f to = w.ModelToWindow(VectorAdd3f(startOffset, {0, 8, 0}));
  const TShiftState shift{ssLeft, ssShift};
  const auto px = [](float v) { return static_cast<int32_t>(std::lround(v)); };
  form->MouseDown(mbLeft, shift, px(from.X), px(from.Y) + w.Top);
  form->FreeMouseMove(shift, px(to.X), px(to.Y) + w.Top);
  form->MouseUp(mbLeft, shift, px(to.X), px(to.Y) + w.Top);
  // The ends were rounded to whole pixels, so the angle can only come near pi / 2; 0.05 radians is
  // just under 3 degrees.
  EXPECT_NEAR(form->StandardAngle_SAVE, std::numbers::pi_v<float> / 2, 0.05f);
  Pump(200);
  Picture("standard-alignment-window-turned");

  // Hovering within 10 pixels of the placed profile measures it against
  // the section; farther away the measure goes.
  const TVector2f on = w.ModelToWindow(form->PlacedCurves().FirstSpline->FirstPoint->Position());
  form->FreeMouseMove(TShiftState{}, px(on.X) + 3, px(on.Y) + w.Top);
  EXPECT_TRUE(form->Hovering());
  // 40 pixels right and 40 down is about 57 from the profile's first point, well past the limit of
  // 10. The check relies on no other stretch of the profile passing close by.
  form->FreeMouseMove(TShiftState{}, px(on.X) + 40, px(on.Y) + w.Top + 40);
  EXPECT_FALSE(form->Hovering());
}
