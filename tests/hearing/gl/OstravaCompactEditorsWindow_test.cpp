// The hearing-shell edition's compact editors in a document window under a
// real OpenGL context: a cross section and a distance over a cylinder, each
// with its compact editor attached. The cross section's window goes to the
// view's lower right at the editor's first show only; a window moved since
// stays where it is at the next show. Pictures of the view and of each
// compact editor are saved.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <memory>

#include "features/FeatureEditor.h"
#include "geometry/SectionFixtures.h"
#include "hearing/shell/qt/I2DSliceFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/I3DDistanceFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/OInitialPlacementOstravaFormUnit.h"
#include "hearing/shell/qt/OPlaceComponentsOstravaFormUnit.h"
#include "hearing/shell/qt/OShellFeatureOstravaFormUnit.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "view/ExpressionEval.h"
#include "view/ni2DWindowUnit.h"

namespace {

class OstravaFormsWindow : public TEditorWindowTest {
 protected:
  OstravaFormsWindow() : TEditorWindowTest(900, 600) {}
  void SetUp() override {
    InitGlobalSymbolTable();
    TEditorWindowTest::SetUp();
    TPModelFeature* node = AddNode("cylinder", 0xB0B0B0);
    sectionfix::MakeCylinder(*node->GetModel(), 5, 20, 4, 128, /*capped=*/true);
    node->GetModel()->RecalcNormals(nullptr, true, true);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
  }
  void TearDown() override {
    if (slice && slice->GetForm()) slice->GetForm()->Hide();
    if (distance && distance->GetForm()) distance->GetForm()->Hide();
    TEditorWindowTest::TearDown();
    FreeGlobalSymbolTable();
  }

  TI2DSliceFeature* slice = nullptr;
  TI3DDistanceFeature* distance = nullptr;
};

TEST_F(OstravaFormsWindow, CrossSectionWindowIsPlacedAtTheFirstShowOnly) {
  slice = new TI2DSliceFeature(&Doc());
  auto* form = Edit<TI2DSliceFeatureOstravaForm>(slice, afI2DSlice, "Cross Section");
  ASSERT_NE(form, nullptr);
  Tni2DWindow& w = slice->Window();
  const int width = View().GetViewWidth(), height = View().GetViewHeight();
  EXPECT_NEAR(w.Width, 0.35 * width, 1);
  EXPECT_NEAR(w.Height, 0.8 * height, 1);
  EXPECT_EQ(w.Left + w.Width + 2, width);
  EXPECT_EQ(w.Top + w.Height + 2, height);
  EXPECT_FLOAT_EQ(w.Scale, 1.0f);
  EXPECT_FLOAT_EQ(slice->Sketch().GetGridSpacing(), 1.0f);
  EXPECT_EQ(w.GetCaption(), "2D Cross Section");
  EXPECT_EQ(form->windowTitle().toStdString(), "Cross Section");
  EXPECT_EQ(form->height(), 78);

  form->ScrollBar1->setValue(60);
  const QImage img = Picture("ostrava-cross-section-view");
  // The window's panel shows over the background at the lower right; the
  // upper left corner of the view keeps the background.
  EXPECT_NE(img.pixelColor(w.Left + w.Width / 2, w.Top + w.Height - 10).rgb(), img.pixelColor(5, 5).rgb());
  SaveForm(*form, "ostrava-cross-section-form");

  // Moved by the user, the window stays at the next show of the editor.
  form->Hide();
  w.Anchors = TAnchors{akLeft, akTop};
  w.SetLeft(10);
  w.SetTop(12);
  form->Show();
  Pump();
  EXPECT_EQ(w.Left, 10);
  EXPECT_EQ(w.Top, 12);
  Picture("ostrava-cross-section-moved");
}

TEST_F(OstravaFormsWindow, DistanceAndTheOtherCompactEditorsShow) {
  distance = new TI3DDistanceFeature(&Doc());
  auto* form = Edit<TI3DDistanceFeatureOstravaForm>(distance, afI3DDistance, "Distance");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->LabelOstravaDistance->text().toStdString(), "Please define two points.");
  EXPECT_EQ(form->height(), 55);
  SaveForm(*form, "ostrava-distance-form");
  Picture("ostrava-distance-view");

  TOShellFeatureOstravaForm shell(&Doc());
  shell.show();
  Pump();
  SaveForm(shell, "ostrava-shell-thickness-form");
  shell.hide();
  TOInitialPlacementOstravaForm initial(&Doc());
  SaveForm(initial, "ostrava-initial-placement-form");
  TOPlaceComponentsOstravaForm place(&Doc());
  SaveForm(place, "ostrava-place-components-form");
}

// One document holding both a cross section and a distance: each takes its
// compact editor in turn, and the cross section's window keeps its place
// while the distance is edited.
TEST_F(OstravaFormsWindow, ACrossSectionAndADistanceInOneDocumentTakeTheirEditorsInTurn) {
  slice = new TI2DSliceFeature(&Doc());
  auto* sliceForm = Edit<TI2DSliceFeatureOstravaForm>(slice, afI2DSlice, "Cross Section");
  ASSERT_NE(sliceForm, nullptr);
  const Tni2DWindow& w = slice->Window();
  const int left = w.Left, top = w.Top;
  sliceForm->Hide();
  distance = new TI3DDistanceFeature(&Doc());
  auto* distanceForm = Edit<TI3DDistanceFeatureOstravaForm>(distance, afI3DDistance, "Distance");
  ASSERT_NE(distanceForm, nullptr);
  EXPECT_EQ(distanceForm->LabelOstravaDistance->text().toStdString(), "Please define two points.");
  Picture("ostrava-both-features-distance");
  distanceForm->Hide();
  Doc().SetActiveFeatureForm(sliceForm);
  sliceForm->Show();
  Pump();
  EXPECT_EQ(w.Left, left);
  EXPECT_EQ(w.Top, top);
  Picture("ostrava-both-features-cross-section");
}

}  // namespace
