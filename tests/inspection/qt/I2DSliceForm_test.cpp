// The 2-D cross-section editor: the offset scroll bar in steps of
// PlaneOffsetMax / 50 about its middle, the settings copied both ways,
// Clear and Clear meas., the area switch, and clicks in the view placing
// the plane's points.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <memory>
#include <string>

#include "geometry/niUtilUnitMarker.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/qt/I2DSliceFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/ni2DWindowUnit.h"

using namespace ifeaturefix;

namespace {

// The fixture pairs a slice feature with its editor over a unit box held by the document. The
// feature belongs to the fixture and the form only gets its address, so a test can change the
// feature before Open and see what the form takes over. Scroll bar, buttons and simulated clicks
// then act on the form, and the checks read the feature, its window and its sketch.
class SliceForm : public ::testing::Test {
 protected:
  // The application object has to exist before Open creates the first widget.
  void SetUp() override {
    QtTestApp();
    MakeBox(*doc.Node.GetModel(), {0, 0, 0}, {1, 1, 1});
    feature.SetAssemblyForm(&doc);
  }
  // The form goes first because it still refers to the feature, and only then is the feature
  // detached from the document.
  void TearDown() override {
    form.reset();
    feature.SetAssemblyForm(nullptr);
  }
  void Open() {
    form = std::make_unique<TI2DSliceFeatureBaseForm>(&doc);
    form->SetFeature(&feature);
    form->Show();
  }
  // Three clicks on the box's top face.
  void PlacePoints() {
    // The three points lie inside the unit square and not on one line, so they define a plane.
    for (const auto& [x, y] : {std::pair{0.2f, 0.2f}, {0.8f, 0.3f}, {0.5f, 0.9f}}) {
      form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(x), PixelY(y));
      form->UserMouseUp(mbLeft, {}, PixelX(x), PixelY(y));
    }
  }
  int Primitives() const { return feature.Sketch().SketchPrimitives->Count; }
  std::string Label() const { return form->lblOffset->text().toStdString(); }

  TDownDocument doc;
  TI2DSliceFeature feature;
  std::unique_ptr<TI2DSliceFeatureBaseForm> form;
};

TEST_F(SliceForm, OffsetScrollsInStepsOfTheHalfRangeOverFifty) {
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "2D cross section");
  EXPECT_EQ(form->ScrollBarOffset->minimum(), 0);
  EXPECT_EQ(form->ScrollBarOffset->maximum(), 100);
  EXPECT_EQ(form->ScrollBarOffset->value(), 50);
  EXPECT_EQ(form->GetOffset(), 0);

  // 3 mm is between two steps of 2 mm: the bar goes to 52 and the plane to 4.
  form->SetOffset(3);
  EXPECT_EQ(form->ScrollBarOffset->value(), 52);
  EXPECT_FLOAT_EQ(feature.PlaneOffset, 4);
  // The number is padded to four characters, hence two spaces before 4.0 here and one before 100.0
  // below.
  EXPECT_EQ(Label(), "Plane offset:  4.0 mm");

  // With a half range of 100 the step is 2, so the offset is (position - 50) * 2: position 1 gives
  // -98 and position 51 gives 2.
  const struct {
    int Position;
    float Offset;
  } table[] = {{0, -100}, {1, -98}, {50, 0}, {51, 2}, {100, 100}};
  for (const auto& row : table) {
    form->ScrollBarOffset->setValue(row.Position);
    EXPECT_FLOAT_EQ(form->GetOffset(), row.Offset) << row.Position;
    EXPECT_FLOAT_EQ(feature.PlaneOffset, row.Offset) << row.Position;
  }
  EXPECT_EQ(Label(), "Plane offset: 100.0 mm");

  // Another half range changes the step.
  feature.PlaneOffsetMax = 10;
  // The step is now 10 / 50 = 0.2, so -3 is 15 steps below the middle, which is position 35 with
  // nothing rounded away.
  form->SetOffset(-3);
  EXPECT_EQ(form->ScrollBarOffset->value(), 35);
  EXPECT_FLOAT_EQ(feature.PlaneOffset, -3);
}

TEST_F(SliceForm, SettingsGoBothWays) {
  feature.PlaneOffset = 10;
  feature.SetShowArea(true);
  Open();
  // An offset of 10 is five steps of 2 above the middle.
  EXPECT_EQ(form->ScrollBarOffset->value(), 55);
  EXPECT_TRUE(form->btnArea->isChecked());

  form->btnArea->click();
  EXPECT_FALSE(feature.GetShowArea());
  EXPECT_FALSE(feature.Window().AreaEnabled);
  form->btnArea->click();
  EXPECT_TRUE(feature.Window().AreaEnabled);
  form->ScrollBarOffset->setValue(45);
  feature.PlaneOffset = 0;
  feature.SetShowArea(false);
  // The feature was changed behind the form's back, so only the copy can restore it: position 45
  // gives (45 - 50) * 2 = -10, and the area button is still down from the second click.
  form->CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.PlaneOffset, -10);
  EXPECT_TRUE(feature.GetShowArea());
}

TEST_F(SliceForm, ClearResetsOffsetAndPointsAndClearMeasureKeepsTheSection) {
  Open();
  EXPECT_TRUE(feature.WorkModel()->Facets.Count > 0) << "the show gathered the box";
  PlacePoints();
  ASSERT_TRUE(feature.AllPointsSet());
  // The top face itself: the plane lies in it; half a millimetre down cuts
  // the box's sides.
  form->SetOffset(feature.PlaneNormal.Z > 0 ? -0.5f : 0.5f);
  ASSERT_EQ(Primitives(), 1);

  feature.Window().MeasureLine->AddPoint({0.5f, 0, 0});
  form->btnClearMeasure->click();
  EXPECT_EQ(feature.Window().MeasureLine->PointCount, 0);
  EXPECT_EQ(Primitives(), 1);

  // The point is added again because the previous button removed it; this way btnClear has to drop
  // the measurement itself.
  feature.Window().MeasureLine->AddPoint({0.5f, 0, 0});
  form->btnClear->click();
  EXPECT_EQ(form->ScrollBarOffset->value(), 50);
  EXPECT_EQ(feature.PlaneOffset, 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(feature.GetPoint(i)->HasBeenSet);
  EXPECT_EQ(feature.Window().MeasureLine->PointCount, 0);
  EXPECT_EQ(Primitives(), 0);

  form->resize(201, 173);
  // Saving a picture does not create directories, so the path is made first.
  QDir().mkpath(QString::fromLatin1(testsupport::TestOutputDir()));
  EXPECT_TRUE(form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/slice_form.png")));
}

}  // namespace
