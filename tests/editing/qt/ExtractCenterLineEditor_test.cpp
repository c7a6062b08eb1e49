// The centre-line editor bound to its feature: the settings copy both ways,
// and a left click on the model moves the guess there and traces again,
// while a miss or a click without the left button changes nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "EditingFormFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/OExtractCenterLineFeatureUnit.h"
#include "editing/qt/OExtractCenterLineFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "tools/TubeFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Looking down the y axis: pixel (x, y) is the ray from (x, 50, y) down.
class TTopDownDocument : public TAssyForm {
 public:
  void WindowToWorld(TVector3f& origin, TVector3f& direction, int32_t x, int32_t y) override {
    origin = {static_cast<float>(x), 50, static_cast<float>(y)};
    direction = {0, -1, 0};
  }
};

}  // namespace

TEST(ExtractCenterLineEditor, SettingsCopyBothWays) {
  QtTestApp();
  TOExtractCenterLineFeature feature;
  feature.fStopLength = 12.5f;
  TOExtractCenterLineFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Center Line"));
  form.SetFeature(&feature);
  form.Show();
  EXPECT_TRUE(form.CheckBoxAuto->isChecked());
  EXPECT_DOUBLE_EQ(static_cast<double>(form.SpinEditStopRadius->GetIncrement()), 0.05);
  EXPECT_EQ(form.PBNumEdit1->text(), QStringLiteral("2.00"));
  EXPECT_NEAR(static_cast<double>(form.PBSuperSpin1->GetValue()), 12.5, 1e-6);
  editfix::SaveShot(form, "centre-line-editor.png");
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 30);
  form.CheckBoxAuto->setChecked(false);
  form.SpinEditStopRadius->StepUp();
  form.PBNumEdit1->SetValue(1.5L);
  form.PBSuperSpin1->SetValue(20);
  form.CopySettingsToFeature();
  EXPECT_FALSE(feature.bAuto);
  EXPECT_NEAR(feature.fStopRadiusFactor, 2.55f, 1e-6);
  EXPECT_FLOAT_EQ(feature.fStepLength, 1.5f);
  EXPECT_FLOAT_EQ(feature.fStopLength, 20);
  form.Hide();
}

TEST(ExtractCenterLineEditor, AClickOnTheModelMovesTheGuessAndTracesAgain) {
  QtTestApp();
  TTopDownDocument document;
  TSysModel tube, output;
  tubefix::MakeTube(tube, tubefix::Straight(40, 5));
  TOExtractCenterLineFeature feature;
  feature.SetInputModel(&tube);
  feature.SetOutputModel(&output);
  int rebuilds = 0;
  feature.FOnChanged = [&rebuilds](TObject*) { ++rebuilds; };
  TOExtractCenterLineFeatureBaseForm form(&document);
  form.SetFeature(&feature);
  form.Show();
  TShiftState left;
  left.Include(ssLeft);
  // Beside the tube, or without the left button: nothing.
  form.UserMouseDown(mbLeft, left, 20, 0);
  form.UserMouseDown(mbRight, TShiftState{}, 0, 0);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(feature.ptEndGuess.Y, 15);
  EXPECT_EQ(feature.CentreCount, 0);
  // On the tube's top.
  form.UserMouseDown(mbLeft, left, 1, 1);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_NEAR(feature.ptEndGuess.X, 1, 1e-5);
  EXPECT_NEAR(feature.ptEndGuess.Z, 1, 1e-5);
  EXPECT_GT(feature.ptEndGuess.Y, 4.5f);
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_GT(feature.CentreCount, 5);
  form.Hide();
}
