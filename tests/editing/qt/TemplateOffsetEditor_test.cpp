// The template-offset feature's editor: made by its feature, its layout,
// and its controls left out of the feature's settings.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSlider>

#include "EditingFormFixtures.h"
#include "editing/OTemplateOffsetFeatureUnit.h"
#include "editing/qt/OTemplateOffsetFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

TEST(TemplateOffsetEditor, ShowsItsLayoutAndLeavesTheFeatureAlone) {
  QtTestApp();
  TOTemplateOffsetFeature feature;
  feature.OffsetValue = 0.4f;
  feature.ReductionValue = 9000;
  auto* form = dynamic_cast<TOTemplateOffsetFeatureBaseForm*>(feature.ShowForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Initialization"));
  ASSERT_EQ(form->ComboBoxCharPoints->count(), 1);
  EXPECT_EQ(form->ComboBoxCharPoints->currentText(), QStringLiteral("[NONE]"));
  EXPECT_EQ(form->TrackBarOffset->value(), 5);
  editfix::SaveShot(*form, "template-offset-editor.png");
  // Moving the controls and copying changes nothing of the feature.
  form->TrackBarOffset->setValue(40);
  form->CopySettingsToFeature();
  form->GetSettingsFromFeature();
  EXPECT_FLOAT_EQ(feature.OffsetValue, 0.4f);
  EXPECT_EQ(feature.ReductionValue, 9000);
  EXPECT_EQ(form->TrackBarOffset->value(), 40);
  form->Hide();
}

}  // namespace
