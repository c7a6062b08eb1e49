// The fast-decimate, prepare-CAD-model and Gaussian-noise editors bound to
// their features: the controls copy both ways, the fast decimate makes its
// editor itself, and the prepare feature has its editor's texts registered.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <string>

#include "EditingFormFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/ODebugFeatureUnit.h"
#include "editing/OFastDecimateFeatureUnit.h"
#include "editing/OPrepareCADModelFeatureUnit.h"
#include "editing/qt/OSmallFeatureBaseFormsUnit.h"
#include "features/AssyFormUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

namespace {

// A document that notes the forms whose texts are registered with it.
class TTextNotingDocument : public TAssyForm {
 public:
  void RegisterFormTexts(TObject* form, const std::string& filter) override {
    if (dynamic_cast<TOPrepareCADModelFeatureBaseForm*>(form)) ++PrepareForms;
    TAssyForm::RegisterFormTexts(form, filter);
  }
  int PrepareForms = 0;
};

}  // namespace

TEST(SmallFeatureEditors, FastDecimateCopiesBothWaysAndIsMadeByItsFeature) {
  QtTestApp();
  TOFastDecimateFeature feature;
  feature.iFacetCount = 1200;
  feature.fFacetArea = 0.125f;
  // No editor class: showing the feature makes its editor.
  auto* form = dynamic_cast<TOFastDecimateFeatureBaseForm*>(feature.ShowForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(feature.ShowForm(), form) << "the editor is kept";
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Fast Decimate"));
  EXPECT_EQ(form->PBNumEdit1->GetValue(), 1200);
  EXPECT_NEAR(static_cast<double>(form->PBNumEditArea->GetValue()), 0.125, 1e-7);
  EXPECT_EQ(form->PBNumEditArea->text(), QStringLiteral("0.125"));
  EXPECT_FALSE(form->TntCheckBox1->isChecked());
  editfix::SaveShot(*form, "fast-decimate-editor.png");
  editorfix::ExpectFormFollowsFold(*form, *form->GroupSettings, 30);
  form->PBNumEdit1->SetValue(2500.4L);
  form->PBNumEditArea->SetValue(0.5L);
  form->TntCheckBox1->setChecked(true);
  form->CopySettingsToFeature();
  EXPECT_EQ(feature.iFacetCount, 2500);
  EXPECT_FLOAT_EQ(feature.fFacetArea, 0.5f);
  EXPECT_TRUE(feature.bSelected);
  form->Hide();
}

TEST(SmallFeatureEditors, PrepareCADModelsMethodAndItsTexts) {
  QtTestApp();
  TOPrepareCADModelFeature feature;
  feature.Method = pcmm_Refine;
  TOPrepareCADModelFeatureBaseForm form;
  ASSERT_EQ(form.ComboBoxMethod->count(), 2);
  EXPECT_EQ(form.ComboBoxMethod->itemText(0), QStringLiteral("Decimate"));
  EXPECT_EQ(form.ComboBoxMethod->itemText(1), QStringLiteral("Refine"));
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.ComboBoxMethod->currentIndex(), 1);
  editfix::SaveShot(form, "prepare-cad-editor.png");
  form.ComboBoxMethod->setCurrentIndex(0);
  form.CopySettingsToFeature();
  EXPECT_EQ(feature.Method, pcmm_Decimate);
  form.Hide();

  // Without an editor of its own the feature has a passing one register
  // the editor's texts.
  TTextNotingDocument document;
  TOPrepareCADModelFeature inDocument(&document);
  inDocument.RegisterLanguageKeys("");
  EXPECT_EQ(document.PrepareForms, 1);
  EXPECT_EQ(inDocument.GetForm(), nullptr);
  // With an editor of its own, that one registers its texts, once.
  inDocument.ShowForm();
  inDocument.RegisterLanguageKeys("");
  EXPECT_EQ(document.PrepareForms, 2);
  inDocument.GetForm()->Hide();
}

TEST(SmallFeatureEditors, GaussianNoiseCopiesBothWaysOnlyWithAFeature) {
  QtTestApp();
  TODebugFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("ODebugFeatureBaseForm"));
  EXPECT_DOUBLE_EQ(static_cast<double>(form.PBSStdGauss->GetIncrement()), 0.002);
  EXPECT_EQ(form.PBSStdGauss->GetMaxValue(), 100);
  // Unbound, nothing happens.
  form.CopySettingsToFeature();
  form.GetSettingsFromFeature();
  TODebugFeature feature;
  feature.MeanGauss = 0.25L;
  feature.OnlySelected = true;
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.PBSMeanGauss->text(), QStringLiteral("0.2500"));
  EXPECT_EQ(form.PBSStdGauss->text(), QStringLiteral("0.0200"));
  EXPECT_TRUE(form.ChBoxOnlySelected->isChecked());
  editfix::SaveShot(form, "gaussian-noise-editor.png");
  editorfix::ExpectFormFollowsFold(form, *form.GroupGauss, 30);
  form.PBSStdGauss->StepUp();
  form.ChBoxOnlySelected->setChecked(false);
  form.CopySettingsToFeature();
  EXPECT_NEAR(static_cast<double>(feature.StdGauss), 0.022, 1e-9);
  EXPECT_FALSE(feature.OnlySelected);
  form.Hide();
}
