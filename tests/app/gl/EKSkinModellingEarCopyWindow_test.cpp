// The main window's two ear-copy buttons in the two-ear modelling edition:
// they work only while both ear documents hold a modelling skin, and each
// copies into its target ear from the other one.

#include <gtest/gtest.h>

#include <numbers>

#include "app/MordanaEditionUnit.h"
#include "app/gl/MainFormFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/voToolbar97.h"

namespace {

// The program runs as the two-ear modelling edition while the test runs.
class ModellingEarCopyWindow : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    SetProgramEdition(1);
  }
  void TearDown() override {
    TMainFormFixture::TearDown();
    SetProgramEdition(edition);
  }
  const int32_t edition = ProgramEdition();
};

TEST_F(ModellingEarCopyWindow, CopyButtonsNeedBothEarsAndCopyIntoTheirTarget) {
  // The template's models are empty until an impression comes.
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  GlobalMordanaProperty().AutoRebuild = false;
  TMordanaMainForm& f = MakeForm();
  // New opens the template of the program folder, which the build makes in app/.
  GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
  f.resize(1400, 900);
  ShowForm();
  f.New1Click();
  ASSERT_NE(f.EarModellingSkin(0), nullptr);
  EXPECT_FALSE(f.BtnEKCopyToRight->isEnabled());
  EXPECT_FALSE(f.BtnEKCopyToLeft->isEnabled());

  f.New1Click();
  TekSkinModelling* left = f.EarModellingSkin(0);
  TekSkinModelling* right = f.EarModellingSkin(1);
  ASSERT_NE(right, nullptr);
  EXPECT_TRUE(f.BtnEKCopyToRight->isEnabled());
  EXPECT_TRUE(f.BtnEKCopyToLeft->isEnabled());

  // The skins' own start is not run here: each ear gets the shipped template.
  for (int32_t ear : {0, 1}) {
    f.DocumentAt(ear)->LoadTreeFile(GetApplicationDir() + "app/ModellingTree.qvm");
    f.EarModellingSkin(ear)->BindTreeItems();
  }
  auto* leftFillet = dynamic_cast<TOFilletFeature*>(left->FNewFilletTip);
  auto* rightFillet = dynamic_cast<TOFilletFeature*>(right->FNewFilletTip);
  if (leftFillet && rightFillet) {
    left->FCurrentStep = right->FCurrentStep = 4;
    leftFillet->TipPlateRotation = 0.5f;
    f.BtnEKCopyToRight->click();
    EXPECT_NEAR(rightFillet->TipPlateRotation, std::numbers::pi_v<float> - 0.5f, 1e-5f);
    // The other direction leaves the right ear's value and mirrors it back.
    rightFillet->TipPlateRotation = 1.0f;
    f.BtnEKCopyToLeft->click();
    EXPECT_NEAR(leftFillet->TipPlateRotation, std::numbers::pi_v<float> - 1.0f, 1e-5f);
  } else {
    ADD_FAILURE() << "the new documents hold no bound modelling tree";
  }

  // An ear that goes takes the copy buttons with it.
  f.DocumentClosed(f.Documents[1]->Document());
  EXPECT_FALSE(f.BtnEKCopyToRight->isEnabled());
  EXPECT_FALSE(f.BtnEKCopyToLeft->isEnabled());
  GlobalMordanaProperty().AutoRebuild = autoRebuild;
}

}  // namespace
