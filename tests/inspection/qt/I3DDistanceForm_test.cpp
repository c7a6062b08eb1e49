// The 3-D distance editor: its label until both points are set, the
// distance with two decimals between the translated word and unit, Clear,
// and clicks in the view that place the points through the editor.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "geometry/niUtilUnitMarker.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/qt/I3DDistanceFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

using namespace ifeaturefix;

namespace {

// The fixture joins a distance feature to its editor over a ball of radius 3 held by the document.
// Points reach the feature in two ways: Put writes them straight into it, after which the test has
// to call UpdateDistanceLabel, while simulated clicks go through the form, which brings the label
// up to date itself. Label reads the text as shown, so most checks compare what a user would see.
class DistanceForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    MakeBall(*doc.Node.GetModel(), 3);
    feature.SetAssemblyForm(&doc);
  }
  // The form refers to the feature and is destroyed before the feature leaves the document.
  void TearDown() override {
    form.reset();
    feature.SetAssemblyForm(nullptr);
  }
  void Open() {
    form = std::make_unique<TI3DDistanceFeatureBaseForm>(&doc);
    form->SetFeature(&feature);
    form->Show();
  }
  void Put(int32_t index, const TVector3f& at) {
    TniUserControlledPoint& p = *feature.GetPoint(index);
    p.HasBeenSet = true;
    p.Position = at;
  }
  std::string Label() const { return form->LabelDistance->text().toStdString(); }

  TDownDocument doc;
  TI3DDistanceFeature feature;
  std::unique_ptr<TI3DDistanceFeatureBaseForm> form;
};

TEST_F(DistanceForm, LabelShowsTheDistanceOnlyWithBothPoints) {
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "Distance");
  EXPECT_EQ(Label(), "Please define two points.");
  // The show gathered the ball.
  EXPECT_EQ(feature.WorkModel()->Facets.Count, doc.Node.GetModel()->Facets.Count);

  struct TCase {
    bool First, Second;
    TVector3f P0, P1;
    const char* Text;
  };
  // The first two rows have a distance of 1 but only one point set, and the third has a distance
  // of 0 with both set, so the flags and not the distance decide which text appears. The float
  // nearest to 12.345 lies just above it and therefore rounds up to 12.35.
  const TCase cases[] = {
      {true, false, {0, 0, 0}, {1, 0, 0}, "Please define two points."},
      {false, true, {0, 0, 0}, {1, 0, 0}, "Please define two points."},
      {true, true, {1, 2, 3}, {1, 2, 3}, "Distance 0.00 mm"},
      {true, true, {0, 0, 0}, {12.345f, 0, 0}, "Distance 12.35 mm"},
      {true, true, {0, 0, 0}, {0, 3, 4}, "Distance 5.00 mm"},
      {true, true, {0, 0, 0}, {0, 0, 123.4567f}, "Distance 123.46 mm"},
  };
  for (const TCase& c : cases) {
    // Without this, the first point of row one would still be set in row two and the label would
    // show a distance.
    feature.ClearPoints();
    if (c.First) Put(0, c.P0);
    if (c.Second) Put(1, c.P1);
    // The count is taken right before the update, so redraws caused by clearing or placing points
    // do not enter the comparison.
    const int redraws = doc.redraws;
    form->UpdateDistanceLabel();
    EXPECT_EQ(Label(), c.Text);
    EXPECT_EQ(doc.redraws, redraws + 1);
    if (c.First && c.Second) {
      EXPECT_EQ(Label(), "Distance " + feature.DistanceText() + " mm");
    }
  }

  // The last row left both points set, so the button has something to clear.
  form->BtnClear->click();
  EXPECT_FALSE(feature.GetPoint(0)->HasBeenSet);
  EXPECT_FALSE(feature.GetPoint(1)->HasBeenSet);
  EXPECT_EQ(Label(), "Please define two points.");
}

TEST_F(DistanceForm, TextsAreTranslatedThroughTheDocument) {
  // The texts are in place before Open because the title and the first label are checked straight
  // after it.
  doc.texts["Mordana_3DDistanceFeature_NoDistance"] = "Zwei Punkte setzen.";
  doc.texts["Mordana_3DDistanceFeature_Distance"] = "Abstand";
  doc.texts["Mordana_3DDistanceFeature_MM"] = "Millimeter";
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "Abstand");
  EXPECT_EQ(Label(), "Zwei Punkte setzen.");
  Put(0, {0, 0, 0});
  Put(1, {2, 0, 0});
  form->UpdateDistanceLabel();
  EXPECT_EQ(Label(), "Abstand 2.00 Millimeter");

  // Keys registered up to now are dropped, so the ones found below come from the call that
  // follows.
  doc.registered.clear();
  form->RegisterLanguageKeys("");
  for (const char* key : {"Mordana_3DDistanceFeature_NoDistance", "Mordana_3DDistanceFeature_Distance",
                          "Mordana_3DDistanceFeature_MM", "Mordana_OFeatureBaseForm_TC1_Settings"})
    EXPECT_NE(std::find(doc.registered.begin(), doc.registered.end(), key), doc.registered.end()) << key;
}

TEST_F(DistanceForm, ClicksInTheViewPlaceBothPointsAndDragOne) {
  Open();
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(-1), PixelY(0));
  form->UserMouseUp(mbLeft, {}, PixelX(-1), PixelY(0));
  EXPECT_EQ(Label(), "Please define two points.");
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(1), PixelY(0));
  form->UserMouseUp(mbLeft, {}, PixelX(1), PixelY(0));
  // Both clicks hit the ball at the same height, sqrt(9 - 1), so the distance is just the 2
  // between x = -1 and x = 1.
  EXPECT_EQ(Label(), "Distance 2.00 mm");
  // Dragging the second point to x = 2 follows the ball's surface.
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(1), PixelY(0));
  EXPECT_TRUE(form->UserMouseMove(TShiftState{ssLeft}, PixelX(2), PixelY(0)));
  form->UserMouseUp(mbLeft, {}, PixelX(2), PixelY(0));
  EXPECT_EQ(Label(), "Distance " + feature.DistanceText() + " mm");
  // The first point stays at height sqrt(8) and the dragged one drops to sqrt(9 - 4) = sqrt(5),
  // which gives hypot(3, -0.59), about 3.06. The tolerance leaves room for the ball being made of
  // flat facets.
  EXPECT_NEAR(feature.Distance(), std::hypot(3.0f, std::sqrt(5.0f) - std::sqrt(8.0f)), 0.1);
  // A move with no point dragged is not the editor's.
  EXPECT_FALSE(form->UserMouseMove({}, PixelX(0), PixelY(0)));

  form->resize(200, 126);
  QDir().mkpath(QString::fromLatin1(testsupport::TestOutputDir()));
  EXPECT_TRUE(
      form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/distance_form.png")));
}

}  // namespace
