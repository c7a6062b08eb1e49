// The offset-surface and decimate editors bound to their features: the
// controls copy both ways, and the decimate edits keep in step from the
// input's facet count.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <string>

#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/ORefineFeatureUnit.h"
#include "editing/qt/OMeshStepFeatureBaseFormsUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// Writes a picture of the form only when WB_SCREENSHOT_DIR is set, so an ordinary run leaves no
// files behind.
void Snapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

}  // namespace

TEST(MeshStepEditors, OffsetSurfaceCopiesBothWays) {
  // The application object has to exist before the first widget is built, because Qt cannot
  // construct a QWidget without one.
  QtTestApp();
  TOOffsetSurfaceFeature feature;
  feature.Offset = 0.35f;
  TOOffsetSurfaceFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // The feature holds a float, and 0.35 has no exact binary form, so the control can only match it
  // within a tolerance.
  EXPECT_NEAR(static_cast<double>(form.PBSpinEditOffset->GetValue()), 0.35, 1e-6);
  EXPECT_FALSE(form.ChBoxCleanMesh->isChecked());
  Snapshot(form, "offset.png");
  form.PBSpinEditOffset->SetValue(-1.25L);
  form.ChBoxCleanMesh->setChecked(true);
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.Offset, -1.25f);
  EXPECT_TRUE(feature.CleanMesh);
  form.Hide();
}

TEST(MeshStepEditors, DecimateEditsKeepInStepWithTheInput) {
  QtTestApp();
  // What the user types is evaluated against the program's table.
  InitGlobalSymbolTable();
  TSysModel input;
  meshfix::MakeSphere(input, 2);
  const int n = input.Facets.Count;
  TODecimateFeature feature;
  feature.SetInputModel(&input);
  // The count is set before SetFeature, since that call is what copies the feature's values into
  // the controls.
  feature.TrianglesAfterCount = n / 4;
  TODecimateFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  EXPECT_TRUE(form.rbTrianglesAfter->isChecked());
  EXPECT_TRUE(form.editTrianglesAfter->isEnabled());
  EXPECT_FALSE(form.editPercentage->isEnabled());
  Snapshot(form, "decimate.png");

  // setText stands in for typing. Half of the input's n facets must show at once as 50 percent,
  // without Apply.
  form.editTrianglesAfter->setText(QString::number(n / 2));
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editPercentage->GetValue()), 50.0);
  // Three times the input would be 300 percent, but decimating can only remove facets, so the
  // percentage stops at 100.
  form.editTrianglesAfter->setText(QString::number(n * 3));
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editPercentage->GetValue()), 100.0);

  form.rbPercentage->click();
  EXPECT_TRUE(form.editPercentage->isEnabled());
  form.editPercentage->setText(QStringLiteral("25"));
  // The link also runs the other way: 25 percent of n fills in the count, compared here with the
  // integer quotient n / 4.
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editTrianglesAfter->GetValue()), n / 4);
  form.CopySettingsToFeature();
  // Only the percentage was typed, yet both figures reach the feature, so the two fields stay
  // consistent whichever type is chosen.
  EXPECT_EQ(feature.DecimateType, dtPercentage);
  EXPECT_EQ(feature.PercentageOfOriginal, 25);
  EXPECT_EQ(feature.TrianglesAfterCount, n / 4);
  form.Hide();
}

TEST(MeshStepEditors, RefineShowsTheTargetEitherWayAndRebuildsOnApply) {
  QtTestApp();
  InitGlobalSymbolTable();
  TSysModel input, output;
  meshfix::MakeSphere(input, 1);
  const int n = input.Facets.Count;
  TORefineFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TORefineFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // Percentage 200 by default, the count in line with it.
  EXPECT_TRUE(form.rbPercentage->isChecked());
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editTrianglesAfter->GetValue()), 2.0 * n);
  // Apply is available before any edit is made, while the output model is still empty.
  EXPECT_TRUE(form.BtnApply->isEnabled());
  Snapshot(form, "refine.png");
  form.rbTrianglesAfter->click();
  form.editTrianglesAfter->setText(QString::number(3 * n));
  // Refining adds facets, so unlike the decimate form the percentage may pass 100: 3n of n facets
  // shows as 300.
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editPercentage->GetValue()), 300.0);
  form.BtnApplyClick();
  EXPECT_TRUE(feature.bTrianglesAfter);
  EXPECT_EQ(feature.TrianglesAfterCount, 3 * n);
  EXPECT_EQ(feature.PercentageOfOriginal, 300);
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  // The handler copied the settings and also rebuilt: the output has exactly the requested number
  // of facets, and Apply is then disabled until something changes.
  EXPECT_EQ(output.Facets.Count, 3 * n);
  EXPECT_FALSE(form.BtnApply->isEnabled());
  form.Hide();
}
