// The curvature and edge-mark editors bound to their features: the controls
// copy both ways with the lengths rounded, and after Apply the curvature
// editor shows the radius the rebuild chose.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cmath>

#include "EditingFormFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/OCurvatureFeatureUnit.h"
#include "editing/OEdgeMarkFeatureUnit.h"
#include "editing/qt/OAnalysisFeatureBaseFormsUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

// The models and the feature are declared before the form, so they are destroyed after it and its
// pointers stay valid.
TEST(AnalysisFeatureEditors, CurvatureShowsTheAutomaticRadiusAfterApply) {
  QtTestApp();
  TSysModel input, output;
  meshfix::MakeSphere(input, 2);
  TOCurvatureFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOCurvatureFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // The radius before any rebuild. With the automatic box checked, Apply replaces it by a computed
  // one.
  EXPECT_EQ(form.PBNumEditRadius->text(), QStringLiteral("4.00"));
  EXPECT_TRUE(form.TntCheckBoxAuto->isChecked());
  EXPECT_EQ(form.PBNumEditEdgeValue->text(), QStringLiteral("0.02"));
  EXPECT_EQ(form.PBNumEditEdgeLength->text(), QStringLiteral("6"));
  EXPECT_EQ(form.PBNumEditGrayLevel->text(), QStringLiteral("0.0100"));
  editfix::SaveShot(form, "curvature-editor.png");
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 50);
  // 7.6 must arrive as 8; cutting off the decimals would give 7.
  form.PBNumEditEdgeLength->SetValue(7.6L);
  form.BtnApplyClick();
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(feature.EdgeLength, 8);
  // The unit sphere's box diagonal is 2 sqrt(3).
  EXPECT_NEAR(static_cast<double>(form.PBNumEditRadius->GetValue()), 2 * std::sqrt(3.0) / 15, 0.005);
  form.Hide();
}

// No models are attached, since the settings are copied without a rebuild.
TEST(AnalysisFeatureEditors, EdgeMarkCopiesBothWays) {
  QtTestApp();
  TOEdgeMarkFeature feature;
  TOEdgeMarkFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("EdgeMark"));
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.PBNumEditEdgeValue->text(), QStringLiteral("0.05"));
  EXPECT_EQ(form.PBNumEditEdgeLength->text(), QStringLiteral("4"));
  editfix::SaveShot(form, "edge-mark-editor.png");
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 30);
  form.PBNumEditEdgeValue->SetValue(0.2L);
  // 2.4 must become 2, the other side of the rounding: always going up would give 3.
  form.PBNumEditEdgeLength->SetValue(2.4L);
  // Called directly instead of through Apply, so that only the copying is tested.
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.EdgeValue, 0.2f);
  EXPECT_EQ(feature.EdgeLength, 2);
  form.Hide();
}
