// The scanning edition's die selection on a ball shown by a model node, in
// a document whose view shoots rays straight down: plain clicks on the cast
// place numbered dies, clicks beside it or on a die place none, a
// Shift-drag moves the current die's label, "C&lear" empties the list and
// disables itself, and the insert request takes the mouse away.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanproc/qt/IAnnotationsPelvaraFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Window pixel (x, y) looks straight down at (x / 10 - 10, 10 - y / 10);
// the shown features are the one model node.
class TCastDocument : public TAssyForm {
 public:
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {x / 10.0f - 10, 10 - y / 10.0f, 100};
    direction = {0, 0, -1};
  }
  std::unique_ptr<TFeatureLinkList> GetFeatureList(bool /*onlyVisible*/, TObject* /*feature*/) override {
    auto list = std::make_unique<TFeatureLinkList>();
    list->Add(&Node);
    return list;
  }
  TPModelFeature Node;
};

int32_t DieSelectionPixelX(float x) { return static_cast<int32_t>(std::lround((x + 10) * 10)); }
int32_t DieSelectionPixelY(float y) { return static_cast<int32_t>(std::lround((10 - y) * 10)); }

class DieSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    TSysModel& cast = *doc.Node.GetModel();
    meshfix::MakeSphere(cast, 3);
    for (TSysVertex* v : cast.Vertices) v->X *= 3, v->Y *= 3, v->Z *= 3;
    cast.RecalcNormals(nullptr, true, true);
    feature.SetAssemblyForm(&doc);
    form = std::make_unique<TIAnnotationsPelvaraFeatureBaseForm>(&doc);
    form->SetFeature(&feature);
    form->Show();
  }
  void Click(TShiftState s, float x, float y) {
    form->UserMouseDown(mbLeft, s, DieSelectionPixelX(x), DieSelectionPixelY(y));
    form->UserMouseUp(mbLeft, {}, DieSelectionPixelX(x), DieSelectionPixelY(y));
  }
  std::string Text(int i) { return feature.GetAnnotation(i)->Lines.at(0); }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TCastDocument doc;
  TIAnnotationsFeature feature;
  std::unique_ptr<TIAnnotationsPelvaraFeatureBaseForm> form;
};

TEST_F(DieSelection, ClicksPlaceNumberedDiesAndClearDisablesItself) {
  // The show gathered the cast and sized the markers to a hundredth of it.
  ASSERT_EQ(feature.WorkModel()->Facets.Count, doc.Node.GetModel()->Facets.Count);
  EXPECT_TRUE(feature.GetVisible());
  EXPECT_FALSE(form->BtnClear->isEnabled());

  Click(TShiftState{ssLeft}, 8, 8);  // beside the cast
  EXPECT_EQ(feature.Count(), 0);
  Click(TShiftState{ssLeft}, -1, 0);
  Click(TShiftState{ssLeft}, 0, 1);
  Click(TShiftState{ssLeft}, 1, 0);
  ASSERT_EQ(feature.Count(), 3);
  EXPECT_EQ(Text(0), "Die 1");
  EXPECT_EQ(Text(2), "Die 3");
  EXPECT_EQ(feature.SelectedIndex, 2);
  const TniUserControlledPoint& third = *feature.GetAnnotation(2)->Point;
  EXPECT_TRUE(third.HasBeenSet);
  EXPECT_NEAR(third.Position.X, 1, 1e-3);
  EXPECT_NEAR(third.Position.Z, std::sqrt(8.0f), 0.1);
  EXPECT_NEAR(third.Radius, 0.06f, 1e-3);
  EXPECT_TRUE(form->BtnClear->isEnabled());

  // A plain click on a die places none.
  Click(TShiftState{ssLeft}, 0, 1);
  EXPECT_EQ(feature.Count(), 3);

  // Shift-drag from the first die: the current (third) die's label moves,
  // x to the right and y upwards; no anchor moves.
  const TVector3f first = feature.GetAnnotation(0)->Point->Position;
  form->UserMouseDown(mbLeft, TShiftState{ssLeft, ssShift}, DieSelectionPixelX(-1), DieSelectionPixelY(0));
  EXPECT_TRUE(feature.GetAnnotation(2)->Dragging);
  EXPECT_TRUE(form->UserMouseMove(TShiftState{ssLeft, ssShift}, DieSelectionPixelX(-1) + 7, DieSelectionPixelY(0) - 4));
  form->UserMouseUp(mbLeft, {}, DieSelectionPixelX(-1) + 7, DieSelectionPixelY(0) - 4);
  EXPECT_FALSE(feature.GetAnnotation(2)->Dragging);
  EXPECT_EQ(feature.GetAnnotation(2)->LabelOffsetX, 17);
  EXPECT_EQ(feature.GetAnnotation(2)->LabelOffsetY, 14);
  EXPECT_EQ(feature.GetAnnotation(0)->LabelOffsetX, 10);
  EXPECT_FLOAT_EQ(feature.GetAnnotation(0)->Point->Position.X, first.X);
  EXPECT_FLOAT_EQ(feature.GetAnnotation(2)->Point->Position.X, third.Position.X);

  form->BtnClear->click();
  EXPECT_EQ(feature.Count(), 0);
  EXPECT_TRUE(feature.Cleared);
  EXPECT_FALSE(form->BtnClear->isEnabled());
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST_F(DieSelection, InsertRequestTakesTheMouseAwayAndCancelTellsTheWorkflow) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Annotation");
  EXPECT_FALSE(form->BtnApply->isVisibleTo(form.get()));
  form->ShowDieSelection(false);
  EXPECT_TRUE(form->GroupSelectDie->isHidden());
  EXPECT_FALSE(form->GroupInsertDie->isHidden());
  EXPECT_EQ(form->LabelInsert1->text().toStdString(), "Please insert the next die.");
  // A folder named by WB_SCREENSHOT_DIR gets the pictures, to be looked at.
  const char* shots = std::getenv("WB_SCREENSHOT_DIR");
  if (shots) form->grab().save(QString::fromStdString(std::string(shots) + "/die_insert.png"));
  Click(TShiftState{ssLeft}, 0.3f, 0.2f);
  EXPECT_EQ(feature.Count(), 0);
  form->ShowDieSelection(true);
  Click(TShiftState{ssLeft}, 0.3f, 0.2f);
  EXPECT_EQ(feature.Count(), 1);
  if (shots) form->grab().save(QString::fromStdString(std::string(shots) + "/die_selection.png"));

  int cancelled = 0;
  form->OnCancel = [&cancelled] { ++cancelled; };
  form->BtnCancel->click();
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(feature.GetVisible()) << "hiding the form hides the feature";
}

TEST_F(DieSelection, GatheringAgainPlacesDiesOnTheNewCastOrUnsetsThem) {
  Click(TShiftState{ssLeft}, 0.3f, 0.2f);
  Click(TShiftState{ssLeft}, 2.5f, 0);
  ASSERT_EQ(feature.Count(), 2);
  // A smaller cast: the die on top follows it down, the one near the old
  // rim has nothing under it any more.
  TSysModel& cast = *doc.Node.GetModel();
  for (TSysVertex* v : cast.Vertices) v->X *= 0.5f, v->Y *= 0.5f, v->Z *= 0.5f;
  cast.RecalcNormals(nullptr, true, true);
  // Apply rebuilds through the editor; an inspection changes no model, so
  // the tree does not count a change.
  const int64_t changes = doc.GetTreeStateCounter();
  form->BtnApplyClick();
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(doc.GetTreeStateCounter(), changes);
  EXPECT_NEAR(feature.GetAnnotation(0)->Point->Position.Z, std::sqrt(1.5f * 1.5f - 0.13f), 0.05);
  EXPECT_TRUE(feature.GetAnnotation(0)->Point->HasBeenSet);
  EXPECT_FALSE(feature.GetAnnotation(1)->Point->HasBeenSet);
  EXPECT_NEAR(feature.GetAnnotation(0)->Point->Radius, 0.03f, 1e-3);
}

// Both groups show their help pictures as the program folder ships them:
// a point placed on each die, and a die going into the holder.
TEST_F(DieSelection, BothGroupsShowTheProgramsPictures) {
  ::setenv("WB_PROGRAM_DIR", testsupport::SourceDir(), 1);
  TIAnnotationsPelvaraFeatureBaseForm shipped(&doc);
  ::unsetenv("WB_PROGRAM_DIR");
  for (const QLabel* picture : {shipped.ImageSelectDie, shipped.ImageInsertDie}) {
    SCOPED_TRACE(picture->objectName().toStdString());
    const QImage image = picture->pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(160, 120));
    // Not a blank page: the picture's middle holds a drawing.
    int drawn = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 50);
  }
  if (const char* shots = std::getenv("WB_SCREENSHOT_DIR")) {
    shipped.ShowDieSelection(false);
    shipped.adjustSize();
    shipped.grab().save(QString::fromStdString(std::string(shots) + "/die_insert_picture.png"));
  }
}

}  // namespace
