// The annotations editor on a ball shown by a model node, in a document
// whose view shoots rays straight down: Add places an annotation with the
// memo's text and releases itself, hit or miss; the list selects, deletes
// (the last selected item) and clears; a Shift-drag moves the selected
// label; "Display annotations" off with the editor closed draws nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <string>

#include "geometry/niUtilUnitMarker.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/qt/IAnnotationsFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/qt/voGroupControlUnit.h"

using namespace ifeaturefix;

namespace {

// The hook that the display test installs captures nothing, so its counter has to live outside the
// test body. The test zeroes it before installing the hook.
int gMarkerDraws = 0;

class AnnotationsForm : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests use form without checking it
  // for null.
  void SetUp() override {
    // Comes first because ShowForm below creates widgets, which Qt permits only once an
    // application object exists.
    QtTestApp();
    MakeBall(*doc.Node.GetModel(), 3);
    feature.SetAssemblyForm(&doc);
    // The feature makes its registered editor, as the document's Edit does.
    form = dynamic_cast<TIAnnotationsFeatureBaseForm*>(AsFeatureForm(feature.ShowForm()));
    ASSERT_NE(form, nullptr);
  }
  // Detaches the feature while both objects still exist. form is a plain pointer that the fixture
  // does not delete.
  void TearDown() override { feature.SetAssemblyForm(nullptr); }
  // Add with Text at (X, Y) of the ball's top view.
  void Add(const char* text, float x, float y) {
    // The memo is filled before the button is checked, and the press and release share one pixel,
    // so this is a click and not a drag. The button releases itself after each attempt, hence the
    // check on every call.
    form->MemoAnnotationText->setPlainText(QString::fromUtf8(text));
    form->BtnAdd->setChecked(true);
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(x), PixelY(y));
    form->UserMouseUp(mbLeft, {}, PixelX(x), PixelY(y));
  }
  // Replaces the selection with exactly these rows. Each row must exist: QListWidget::item answers
  // null for a row out of range, and the result is used directly.
  void Select(std::initializer_list<int> rows) {
    form->ListBoxAnnotationItems->clearSelection();
    for (int r : rows) form->ListBoxAnnotationItems->item(r)->setSelected(true);
  }

  // Declared before feature, so it is destroyed after it.
  TDownDocument doc;
  TIAnnotationsFeature feature;
  TIAnnotationsFeatureBaseForm* form = nullptr;
};

TEST_F(AnnotationsForm, AddPlacesTheMemoTextAndReleasesOnHitAndMiss) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Annotations");
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed()) << "folded at the first show";
  EXPECT_FALSE(form->btnDelete->isEnabled());
  EXPECT_FALSE(form->btnClear->isEnabled());

  // (8, 8) lies beside the ball, so the ray misses and the count stays 0.
  Add("beside", 8, 8);
  EXPECT_EQ(feature.Count(), 0);
  EXPECT_FALSE(form->BtnAdd->isChecked());
  EXPECT_EQ(form->MemoAnnotationText->toPlainText().toStdString(), "beside") << "the memo is kept for the next try";

  // The line break in the memo splits the label into two entries of Lines. The hit also empties
  // the memo, unlike the miss above.
  Add("first\nsecond line", -1, 0);
  ASSERT_EQ(feature.Count(), 1);
  EXPECT_FALSE(form->BtnAdd->isChecked());
  const TqeAnnotation& a = *feature.GetAnnotation(0);
  EXPECT_EQ(a.Lines, (std::vector<std::string>{"first", "second line"}));
  EXPECT_TRUE(form->MemoAnnotationText->toPlainText().isEmpty());
  EXPECT_TRUE(a.Point->HasBeenSet);
  EXPECT_NEAR(a.Point->Position.X, -1, 1e-3);
  // A new label starts at offset (10, 10), which the drag test below uses as its starting point.
  EXPECT_EQ(a.LabelOffsetX, 10);
  EXPECT_EQ(a.LabelOffsetY, 10);
  EXPECT_EQ(feature.SelectedIndex, 0);
  EXPECT_EQ(form->ListBoxAnnotationItems->count(), 1);
  EXPECT_TRUE(form->ListBoxAnnotationItems->item(0)->isSelected());
  EXPECT_TRUE(form->btnDelete->isEnabled());

  // Without Add a click on the surface places nothing.
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(1), PixelY(0));
  form->UserMouseUp(mbLeft, {}, PixelX(1), PixelY(0));
  EXPECT_EQ(feature.Count(), 1);

  // Nothing shown: Add on the ball's place creates nothing either.
  doc.showNode = false;
  // Gathers the models again after the node was hidden; the click that follows then finds no
  // surface at a place where the ball was.
  feature.GatherModels();
  Add("none", 0, 0);
  EXPECT_EQ(feature.Count(), 1);
  EXPECT_FALSE(form->BtnAdd->isChecked());
}

TEST_F(AnnotationsForm, DeleteTakesTheLastSelectedAndClearDisablesItself) {
  Add("a", -1, 0);
  Add("b", 0, 1);
  Add("c", 1, 0);
  ASSERT_EQ(feature.Count(), 3);

  form->ListBoxAnnotationItems->clearSelection();
  form->btnDelete->click();
  EXPECT_EQ(feature.Count(), 3) << "nothing selected, nothing deleted";

  // With rows 0 and 1 both selected, the feature follows the last one: SelectedIndex is 1 and
  // annotation 0 loses its mark. Delete then removes "b" alone, and "c" moves up to index 1.
  Select({0, 1});
  EXPECT_EQ(feature.SelectedIndex, 1);
  EXPECT_TRUE(feature.GetAnnotation(1)->Selected);
  EXPECT_FALSE(feature.GetAnnotation(0)->Selected);
  form->btnDelete->click();
  ASSERT_EQ(feature.Count(), 2);
  EXPECT_EQ(feature.GetAnnotation(0)->Lines.at(0), "a");
  EXPECT_EQ(feature.GetAnnotation(1)->Lines.at(0), "c");
  EXPECT_EQ(form->ListBoxAnnotationItems->count(), 2);

  // Reset by hand so that the true found below can only come from the Clear button.
  feature.Cleared = false;
  form->btnClear->click();
  EXPECT_EQ(feature.Count(), 0);
  EXPECT_TRUE(feature.Cleared);
  EXPECT_FALSE(form->btnDelete->isEnabled());
  EXPECT_FALSE(form->btnClear->isEnabled());
}

TEST_F(AnnotationsForm, ShiftDragMovesOnlyTheSelectedLabel) {
  Add("a", -1, 0);
  Add("b", 1, 0);
  // Copied before the drag, to show that moving the label leaves the anchor where it was.
  const TVector3f anchor = feature.GetAnnotation(1)->Point->Position;
  // "b" was added last and is the selected one. The mouse goes from (50, 50) to (57, 46): 10 + 7 =
  // 17 across, and 4 pixels up the screen raise the Y offset to 10 + 4 = 14.
  form->UserMouseDown(mbLeft, TShiftState{ssLeft, ssShift}, 50, 50);
  EXPECT_TRUE(form->UserMouseMove(TShiftState{ssLeft, ssShift}, 57, 46));
  form->UserMouseUp(mbLeft, {}, 57, 46);
  EXPECT_EQ(feature.GetAnnotation(1)->LabelOffsetX, 17);
  EXPECT_EQ(feature.GetAnnotation(1)->LabelOffsetY, 14);
  EXPECT_FALSE(feature.GetAnnotation(1)->Dragging);
  EXPECT_EQ(feature.GetAnnotation(0)->LabelOffsetX, 10);
  EXPECT_FLOAT_EQ(feature.GetAnnotation(1)->Point->Position.X, anchor.X);

  // A plain drag of the first anchor moves it over the ball.
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(-1), PixelY(0));
  EXPECT_TRUE(form->UserMouseMove(TShiftState{ssLeft}, PixelX(-2), PixelY(0)));
  form->UserMouseUp(mbLeft, {}, PixelX(-2), PixelY(0));
  // The anchor was dragged from X = -1 towards -2; the loose bound proves the move without asking
  // for an exact hit.
  EXPECT_LT(feature.GetAnnotation(0)->Point->Position.X, -1.5f);
}

TEST_F(AnnotationsForm, DisplayOffWithTheEditorClosedDrawsNothing) {
  Add("a", -1, 0);
  // An empty memo still places an annotation, so two markers are drawn per opaque pass.
  Add("", 1, 0);
  gMarkerDraws = 0;
  // The hook is shared by all points, so the old one is put back below. The checks in between are
  // not fatal, so the restoring line is reached even when one fails.
  const auto saved = TniUserControlledPoint::DrawHook;
  TniUserControlledPoint::DrawHook = [](const TniUserControlledPoint&) { ++gMarkerDraws; };
  EXPECT_TRUE(feature.GetVisible()) << "the first show ran the check box's handler";
  feature.OpenGLDraw(0);
  EXPECT_EQ(gMarkerDraws, 2);
  feature.OpenGLDraw(1);
  EXPECT_EQ(gMarkerDraws, 2) << "only in the opaque pass";

  form->ChBoxAlwaysDisplay->click();
  EXPECT_FALSE(feature.GetVisible());
  feature.OpenGLDraw(0);
  EXPECT_EQ(gMarkerDraws, 4) << "the open editor still shows them";
  // Hiding the editor takes away the last reason to draw: the count stays at 4 until the box is
  // checked again, and then grows to 6.
  form->Hide();
  feature.OpenGLDraw(0);
  EXPECT_EQ(gMarkerDraws, 4);
  form->ChBoxAlwaysDisplay->click();
  feature.OpenGLDraw(0);
  EXPECT_EQ(gMarkerDraws, 6);
  TniUserControlledPoint::DrawHook = saved;

  form->Show();
  QDir().mkpath(QString::fromLatin1(testsupport::TestOutputDir()));
  EXPECT_TRUE(
      form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/annotations_form.png")));
}

}  // namespace
