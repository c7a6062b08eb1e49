// The die registration's editors offscreen: the settings both ways, and the
// "Select Die" panel whose OK waits for the cast point.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "features/qt/BaseFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "scanproc/qt/OMultiPtRegisterFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanMergeFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanRegisterFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

void Snapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

TEST(TeethScanRegisterEditor, SettingsBothWaysAndTheErrorLabel) {
  QtTestApp();
  TOTeethScanRegisterFeature f;
  f.iICPLoops = 4;
  f.MatchProcentage = 12;
  f.RegisterError = 0.01234f;
  TOTeethScanRegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.PBSuperSpin1->GetValue(), 4);
  EXPECT_EQ(form.TntLabelError->text().toStdString(), "Error: 0.012");
  form.PBSuperSpin1->SetValue(6);
  form.PBSuperSpin2->SetValue(20.4);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.iICPLoops, 6);
  EXPECT_EQ(f.MatchProcentage, 20);  // a whole number
}

TEST(TeethScanRegisterEditor, SelectDieEnablesOkOnceTheCastPointIsPicked) {
  QtTestApp();
  TSysModel die, output;
  dietest::MakeCast(die, true);
  TOTeethScanRegisterFeature f;
  f.SetInputModel(&die);
  f.SetOutputModel(&output);
  f.DestMatchPoint = {3, 3, 3};
  TOTeethScanRegisterFeaturePelvaraForm form;
  form.SetFeature(&f);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Select Die");
  EXPECT_FALSE(form.BtnDieOK->isEnabled());
  EXPECT_EQ(VectorLength3f(f.DestMatchPoint), 0) << "showing resets both points";
  EXPECT_FALSE(form.BtnReset->isVisible());
  EXPECT_TRUE(form.LabelPair1->isVisible());
  // Only the die under the ray, no cast linked: the die point is taken,
  // OK stays off.
  form.PickAlong({0, 50, 0}, {0, -1, 0});
  form.UpdateOkButton();
  EXPECT_GT(VectorLength3f(f.InputMatchPoint), 0);
  EXPECT_FALSE(form.BtnDieOK->isEnabled());
  f.DestMatchPoint = {0, 7, 0};
  form.UpdateOkButton();
  EXPECT_TRUE(form.BtnDieOK->isEnabled());
  Snapshot(form, "select_die.png");
  form.hide();
  EXPECT_FALSE(form.LabelPair1->isVisible());
}

TEST(TeethScanMergeEditor, SettingsBothWays) {
  QtTestApp();
  TOTeethScanMergeFeature f;
  f.fRejectDist = 1.25f;
  TOTeethScanMergeFeatureBaseForm form;
  form.SetFeature(&f);
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.PBNumEdit1->GetValue(), 1.25f);
  EXPECT_FALSE(form.CheckOnlyRemove->isChecked());
  EXPECT_EQ(form.TntLabelError->text().toStdString(), "Error: 0.000");
  form.PBNumEdit1->SetValue(0.5);
  form.CheckOnlyRemove->setChecked(true);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.fRejectDist, 0.5f);
  EXPECT_TRUE(f.OnlyRemoveOverlappingMesh);
}

}  // namespace

namespace {

TEST(MultiPtRegisterEditor, ButtonsFollowTheCurrentPair) {
  QtTestApp();
  TOMultiPtRegisterFeature f;
  TOMultiPtRegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.UpdateButtons();
  EXPECT_FALSE(form.BtnNext->isEnabled());
  EXPECT_FALSE(form.BtnPrev->isEnabled());
  EXPECT_FALSE(form.BtnRegister->isEnabled());
  auto pick = [&](int k) {
    f.InputPoints[static_cast<size_t>(k)] = {1.0f + k, 0, 0};
    f.DestPoints[static_cast<size_t>(k)] = {0, 1.0f + k, 0};
    form.UpdateButtons();
  };
  pick(0);
  EXPECT_TRUE(form.BtnNext->isEnabled());
  EXPECT_FALSE(form.BtnRegister->isEnabled()) << "pair 2 is not picked yet";
  form.BtnNextClick();
  EXPECT_TRUE(form.BtnPrev->isEnabled());
  EXPECT_FALSE(form.BtnNext->isEnabled());
  pick(1);
  form.BtnNextClick();
  EXPECT_EQ(form.CurrentPair, 2);
  pick(2);
  EXPECT_FALSE(form.BtnNext->isEnabled());
  EXPECT_TRUE(form.BtnRegister->isEnabled());
  // Back on a complete pair with pair 2 complete: Register stays on.
  form.BtnPrevClick();
  EXPECT_TRUE(form.BtnRegister->isEnabled());
  EXPECT_EQ(TOMultiPtRegisterFeatureBaseForm::PairColour(1), 0xFF0000u);
  form.BtnResetClick();
  EXPECT_EQ(form.CurrentPair, 0);
  EXPECT_FALSE(f.PairComplete(2));
  EXPECT_FALSE(form.BtnRegister->isEnabled());
}

}  // namespace
