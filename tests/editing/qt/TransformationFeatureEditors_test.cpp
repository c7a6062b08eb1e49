// The transformation and scale editors bound to their features: the edits
// copy into the feature and back, Reset rebuilds, and "Group" ties the
// scale factors together.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

// Where a run keeps the editors' pictures for a look, when asked to.
void TransformationFeatureEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

}  // namespace

TEST(TransformationEditors, TransformationEditsCopyBothWaysAndResetRebuilds) {
  QtTestApp();
  TSysModel input, output;
  meshfix::MakeSphere(input, 1);
  TOTransformationFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  feature.SetTransX(2);
  feature.SetRotationAngles(0, 0, 45);
  TOTransformationFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // The show fills the edits and rebuilds at once.
  EXPECT_DOUBLE_EQ(static_cast<double>(form.EditTransX->GetValue()), 2.0);
  EXPECT_NEAR(static_cast<double>(form.editRotZ->GetValue()), 45.0, 1e-3);
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  TransformationFeatureEditorsSnapshot(form, "transformation.png");

  form.editRotX->SetValue(90);
  form.editRotY->SetValue(0);
  form.editRotZ->SetValue(30);
  form.editTransY->SetValue(-1.5L);
  form.CopySettingsToFeature();
  EXPECT_NEAR(feature.GetRotX(), 90, 1e-3);
  EXPECT_NEAR(feature.GetRotZ(), 30, 1e-3);
  EXPECT_FLOAT_EQ(feature.GetTransY(), -1.5f);

  form.ResetRotButton->click();
  EXPECT_NEAR(feature.GetRotX(), 0, 1e-4);
  EXPECT_NEAR(feature.GetRotZ(), 0, 1e-4);
  EXPECT_FLOAT_EQ(feature.GetTransY(), -1.5f);
  form.ResetTransButton->click();
  EXPECT_FLOAT_EQ(feature.GetTransX(), 0);
  EXPECT_FLOAT_EQ(feature.GetTransY(), 0);
  // Reset rebuilt: the output sits where the input is.
  float minX, maxX, minY, maxY, minZ, maxZ, iminX, imaxX, iminY, imaxY, iminZ, imaxZ;
  output.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  input.GetBounds(iminX, imaxX, iminY, imaxY, iminZ, imaxZ);
  EXPECT_NEAR(minX, iminX, 1e-5);
  EXPECT_NEAR(maxY, imaxY, 1e-5);
  form.Hide();
}

TEST(TransformationEditors, ScaleGroupTiesTheFactors) {
  QtTestApp();
  TOScaleFeature feature;
  feature.SetScaleX(2);
  feature.SetScaleY(3);
  feature.SetScaleZ(4);
  feature.SetTransX(9);
  TOScaleFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  EXPECT_DOUBLE_EQ(static_cast<double>(form.PBNumEditScaleY->GetValue()), 3.0);
  TransformationFeatureEditorsSnapshot(form, "scale.png");
  form.TntCheckBoxGroup->click();
  EXPECT_FALSE(form.PBNumEditScaleY->isEnabled());
  EXPECT_FALSE(form.PBNumEditScaleZ->isEnabled());
  form.PBNumEditScaleX->SetValue(1.5L);
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.GetScaleX(), 1.5f);
  EXPECT_FLOAT_EQ(feature.GetScaleY(), 1.5f);
  EXPECT_FLOAT_EQ(feature.GetScaleZ(), 1.5f);
  // Rotation and translation are not this editor's.
  EXPECT_FLOAT_EQ(feature.GetTransX(), 9);
  form.TntCheckBoxGroup->click();
  form.PBNumEditScaleZ->SetValue(-1);
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.GetScaleZ(), -1);
  EXPECT_FLOAT_EQ(feature.GetScaleY(), 1.5f);
  form.Hide();
}
