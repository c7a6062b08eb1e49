// The main window's two ear-copy buttons in the two-ear modelling edition:
// they work only while both ear documents hold a modelling skin, and each
// copies into its target ear from the other one.

#include <gtest/gtest.h>

#include <numbers>

#include "app/MordanaEditionUnit.h"
#include "app/gl/MainFormFixture.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ibObjectTransform.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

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
    GlobalMordanaProperty().AutoRebuild = autoRebuild;
  }
  // The main window on screen; the template's models are empty until an
  // impression comes, so nothing rebuilds on its own.
  TMordanaMainForm& ShowModellingForm() {
    GlobalMordanaProperty().AutoRebuild = false;
    TMordanaMainForm& f = MakeForm();
    f.resize(1400, 900);
    ShowForm();
    return f;
  }
  // The skins' own start is not run here: an ear gets the shipped template.
  static void LoadTemplate(TMordanaMainForm& f, int32_t ear) {
    f.DocumentAt(ear)->LoadTreeFile(GetApplicationDir() + "app/ModellingTree.qvm");
    f.EarModellingSkin(ear)->BindTreeItems();
  }
  const int32_t edition = ProgramEdition();
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
};

TEST_F(ModellingEarCopyWindow, CopyButtonsNeedBothEarsAndCopyIntoTheirTarget) {
  TMordanaMainForm& f = ShowModellingForm();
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

  for (int32_t ear : {0, 1}) LoadTemplate(f, ear);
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
}

TVector3f Mirrored(const TVector3f& v) { return {-v.X, v.Y, v.Z}; }

TEST_F(ModellingEarCopyWindow, LockZoomGivesTheOtherEarTheScaleAndTheMirroredTurn) {
  TMordanaMainForm& f = ShowModellingForm();
  f.New1Click();
  LoadTemplate(f, 0);
  f.EarModellingSkin(0)->UpdateFixScaleButton();
  EXPECT_FALSE(f.btnEKSkinFixScale->isEnabled()) << "one ear open";

  f.New1Click();
  LoadTemplate(f, 1);
  TekSkinModelling* left = f.EarModellingSkin(0);
  TekSkinModelling* right = f.EarModellingSkin(1);
  ASSERT_TRUE(left && right && left->FPlaneCutAndOffset && right->FPlaneCutAndOffset);
  // Registered impressions that are mirror images of each other: a point of
  // the right ear is the left ear's point with X negated.
  const TMatrix4x4f leftTemplate = MatrixMultiply4x4f(TranslationMatrix4x4f(4, -7, 12),
                                                      AxisAngleMatrix4x4f(VectorNormalize3f({0.3f, 1, 0.2f}), 0.7f));
  TMatrix4x4f mirror = IdentityMatrix4x4f;
  mirror[0].X = -1;
  left->FPlaneCutAndOffset->TemplateRegistration[0] = leftTemplate;
  right->FPlaneCutAndOffset->TemplateRegistration[0] =
      MatrixMultiply4x4f(mirror, MatrixMultiply4x4f(leftTemplate, mirror));
  left->UpdateFixScaleButton();
  ASSERT_TRUE(f.btnEKSkinFixScale->isEnabled());

  // A zoom and a turn in the left view, the left ear active.
  f.ActivateDocument(0);
  ASSERT_EQ(f.ActiveModellingSkin(), left);
  TObjectTransform& leftView = *f.DocumentAt(0)->GetView()->ObjectTransform;
  TObjectTransform& rightView = *f.DocumentAt(1)->GetView()->ObjectTransform;
  leftView.Scale = {2.5f, 2.5f, 2.5f};
  leftView.Rotation = QuaternionFromVectors(VectorNormalize3f({0.2f, 0.5f, 1}), VectorNormalize3f({-0.6f, 0.3f, 0.7f}));
  rightView.Translation = {3, 4, 5};
  f.btnEKSkinFixScale->click();
  ASSERT_TRUE(f.btnEKSkinFixScale->isChecked());

  EXPECT_FLOAT_EQ(rightView.Scale.X, 2.5f);
  EXPECT_FLOAT_EQ(rightView.Scale.Y, 2.5f);
  EXPECT_FLOAT_EQ(rightView.Scale.Z, 2.5f);
  EXPECT_FLOAT_EQ(rightView.Translation.X, 3);
  // On the screen the right ear is the left one mirrored across the
  // vertical: a right-ear direction lands where the left-ear direction it
  // mirrors lands, with the screen X negated.
  TMatrix4x4f leftPlacement;
  TMatrix4x4f rightPlacement;
  leftView.GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, leftPlacement);
  rightView.GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, rightPlacement);
  for (const TVector3f d : {TVector3f{1, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 0, 1}, TVector3f{0.3f, -0.5f, 0.8f}}) {
    const TVector3f seenLeft = VectorRotate4x4f(d, leftPlacement);
    const TVector3f seenRight = VectorRotate4x4f(Mirrored(d), rightPlacement);
    EXPECT_NEAR(seenRight.X, -seenLeft.X, 1e-4f);
    EXPECT_NEAR(seenRight.Y, seenLeft.Y, 1e-4f);
    EXPECT_NEAR(seenRight.Z, seenLeft.Z, 1e-4f);
  }

  // While it is down, a navigation in the left view is followed.
  leftView.Scale = {1.5f, 1.5f, 1.5f};
  f.SyncLockedZoom(*f.DocumentAt(0));
  EXPECT_FLOAT_EQ(rightView.Scale.Y, 1.5f);
  EXPECT_TRUE(f.LockZoomDown());

  // An ear that goes releases the lock.
  f.DocumentClosed(f.Documents[1]->Document());
  EXPECT_FALSE(f.btnEKSkinFixScale->isEnabled());
  EXPECT_FALSE(f.LockZoomDown());
}

}  // namespace
