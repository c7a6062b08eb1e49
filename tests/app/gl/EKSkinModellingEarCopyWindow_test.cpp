// The main window's two ear-copy buttons in the two-ear modelling edition:
// they work only while both ear documents hold a modelling skin, and each
// copies into its target ear from the other one.

#include <gtest/gtest.h>

#include <numbers>

#include <QDir>
#include <QImage>
#include <QMdiSubWindow>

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
#include "model/core/kuSysCoreUnit.h"
#include "support/TestPaths.h"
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
    // New opens the template of the program folder, which the build makes in app/.
    GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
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

TEST_F(ModellingEarCopyWindow, TheEarSlotsActivateTheirEarsDocument) {
  TMordanaMainForm& f = ShowModellingForm();
  f.New1Click();
  f.New1Click();
  ASSERT_NE(f.Documents[kLeftEarSlot], nullptr);
  ASSERT_NE(f.Documents[kRightEarSlot], nullptr);
  for (const int32_t slot : {kLeftEarSlot, kRightEarSlot, kLeftEarSlot}) {
    f.ActivateDocument(slot);
    QApplication::processEvents();
    EXPECT_EQ(f.ActiveDocument(), f.Documents[slot]) << slot;
  }
  // A slot past the ear slots, or one left empty, changes nothing.
  TAssyFormWindow* active = f.ActiveDocument();
  f.ActivateDocument(kRightEarSlot + 1);
  f.ActivateDocument(kMaxDocuments);
  EXPECT_EQ(f.ActiveDocument(), active);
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

// An L of two boxes, or its mirror image in X (facets turned to face out).
std::string WriteEll(TTempDir& dir, const std::string& name, bool mirrored) {
  TSysModel m;
  const float s = mirrored ? -1.0f : 1.0f;
  auto box = [&](TVector3f lo, TVector3f hi) {
    TSysVertex* v[8];
    for (int32_t i = 0; i < 8; ++i)
      v[i] = m.AddVertex({s * (i & 1 ? hi.X : lo.X), i & 2 ? hi.Y : lo.Y, i & 4 ? hi.Z : lo.Z});
    const int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
      if (mirrored) {
        m.AddFacet(v[q[0]], v[q[2]], v[q[1]]);
        m.AddFacet(v[q[0]], v[q[3]], v[q[2]]);
      } else {
        m.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
        m.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
      }
    }
  };
  box({-10, -15, -4}, {-2, 15, 4});
  box({-2, -15, -4}, {12, -7, 4});
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  const std::string file = dir.File(name);
  m.SaveToSTLFile(file, nullptr);
  return file;
}

// The pixels that are not background.
QImage Silhouette(const QImage& picture) {
  QImage mask = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb background = mask.pixel(2, 2);
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) mask.setPixel(x, y, mask.pixel(x, y) == background ? 0xFFFFFF : 0);
  return mask;
}

TEST_F(ModellingEarCopyWindow, LockedRightViewShowsTheMirrorImageOfTheLeftView) {
  TMordanaMainForm& f = ShowModellingForm();
  // A left impression and its mirror image, one per ear document, without
  // templates: the mapping between the ears is then the plain mirror.
  for (int32_t ear : {0, 1}) {
    f.New1Click();
    messages.ScriptAnswer(mrNo);
    f.OpenModelFile(WriteEll(dir, ear == 0 ? "left.stl" : "right.stl", ear == 1));
  }
  TAssyFormWindow* windows[2] = {f.Documents[0], f.Documents[1]};
  f.ActivateDocument(0);
  // The two ears side by side, in windows of one size.
  for (int32_t ear : {0, 1}) {
    auto* sub = qobject_cast<QMdiSubWindow*>(windows[ear]->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showNormal();
    sub->setGeometry(ear * 560, 0, 560, 640);
    WaitForView(windows[ear]);
    windows[ear]->Document().GetView()->ObjectTransform->Translation = {0, 0, 0};
  }
  WaitUntil([] { return false; }, 200);
  TObjectTransform& leftView = *windows[0]->Document().GetView()->ObjectTransform;
  leftView.Scale = {1.3f, 1.3f, 1.3f};
  leftView.Rotation = QuaternionFromVectors(VectorNormalize3f({0.2f, 0.5f, 1}), VectorNormalize3f({-0.6f, 0.3f, 0.7f}));
  f.btnEKSkinFixScaleClick();

  QImage pictures[2];
  for (int32_t ear : {0, 1}) {
    windows[ear]->Document().InvalidateView();
    windows[ear]->GLWin->update();
    WaitUntil([] { return false; }, 200);
    pictures[ear] = windows[ear]->GLWin->grabFramebuffer();
  }
  QDir().mkpath(testsupport::TestOutputDir());
  f.grab().save(QString(testsupport::TestOutputDir()) + "/two-ears-lock-zoom.png");
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  const QImage left = Silhouette(pictures[0]).mirrored(/*horizontal=*/true, /*vertical=*/false);
  const QImage right = Silhouette(pictures[1]);
  int64_t shown = 0;
  int64_t differing = 0;
  // The view's logo sits in its lower right corner in both, and the order's
  // text in the upper left, neither of them mirrored.
  for (int y = left.height() / 4; y < left.height() * 4 / 5; ++y)
    for (int x = 0; x < left.width(); ++x) {
      shown += right.pixel(x, y) != 0xFFFFFFFF;
      differing += left.pixel(x, y) != right.pixel(x, y);
    }
  ASSERT_GT(shown, 5000) << "the right ear is in its view";
  EXPECT_LT(differing, shown / 50) << "the right view is the left one mirrored";
}

}  // namespace
