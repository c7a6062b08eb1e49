// The NURBS extraction form on the prepared fixture last: the methods that
// extract nothing, the four-patch run, a failure that puts the unconverted
// model back, the IGES export edition's panel (Reset, the patch edits'
// rounding and hints, a change after a result shown), and the record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/NurbsExportSkinUnit.h"
#include "lasts/qt/ONurbsExtractionFeatureFormUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "tests/lasts/LastNurbsFixture.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/niPictureComponents.h"

namespace {

int NurbsFormSurfaces(const TSysModel& m) {
  int n = 0;
  for (TSysObject* o : *m.SysObjects) n += dynamic_cast<TSysObjectTrimmedSurface*>(o) ? 1 : 0;
  return n;
}

class NurbsExtractionForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterNurbsExtractionForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TONurbsExtractionFeatureForm>(afONurbsExtraction, model);
    ASSERT_NE(form, nullptr);
  }
  // Shows the form with the prepared last (mesh and curves) as its input.
  void ShowPrepared(bool withHeel = true) {
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    TSysModel prepared;
    lastfix::MakePreparedLast(prepared);
    if (!withHeel) {
      TSysSpline* heel = prepared.Splines->FindByName("heelCrv");
      prepared.Splines->Remove(heel);
      delete heel;
    }
    form->GetInputModel()->Assign(prepared);
    ASSERT_GT(form->GetInputModel()->Facets.Count, 0);
    ASSERT_EQ(lastformfix::CurvesNamed(*form->GetInputModel(), "heelCrv"), withHeel ? 1 : 0);
  }
  void FastFit() {
    form->EditDataPointsU->SetValue(30);
    form->EditDataPointsV->SetValue(60);
    form->EditPatchesU->SetValue(20);
    form->EditPatchesV->SetValue(30);
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TONurbsExtractionFeatureForm* form = nullptr;
};

TEST_F(NurbsExtractionForm, MethodCodesFollowTheItemTexts) {
  EXPECT_EQ(form->GetMethodCode(), 5) << "after creation, whatever the list shows";
  EXPECT_EQ(form->ComboBoxNurbsExtractionMethod->currentText().toStdString(), "Trimmed Last (1)");
  const struct {
    const char* Text;
    uint8_t Code;
  } cases[] = {{"Zozur", 1}, {"Test", 2},        {"Trimmed Last", 3}, {"Trimmed Last (1)", 4}, {"Trimmed Last (2)", 5},
               {"", 0},      {"trimmed last", 0}};
  for (const auto& c : cases) EXPECT_EQ(TONurbsExtractionFeatureForm::MethodCodeOf(c.Text), c.Code) << c.Text;
  EXPECT_FALSE(form->EditControlPointsU->isEnabled());
  EXPECT_FALSE(form->ChBoxUDiscontinuous->isEnabled());
  EXPECT_EQ(form->EditDegreeU->GetValue(), 3);
  EXPECT_EQ(form->EditDataPointsV->GetValue(), 50);
  EXPECT_EQ(form->EditPatchesU->GetValue(), 10);
}

TEST_F(NurbsExtractionForm, MethodsWithoutExtractionSucceedAndLeaveTheOutputAlone) {
  ShowPrepared();
  for (int index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    // What the output holds must stay, even where it is not the input.
    Output().Splines->Clear();
    form->ComboBoxNurbsExtractionMethod->setCurrentIndex(index);
    form->BtnApplyClick();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    EXPECT_EQ(form->GetMethodCode(), index + 1);
    EXPECT_EQ(Output().Splines->SplineCount, 0);
    EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count);
    EXPECT_EQ(NurbsFormSurfaces(Output()), 0);
    EXPECT_FALSE(form->BtnApply->isEnabled());
    EXPECT_FALSE(form->btnLastApply->isEnabled());
  }
}

TEST_F(NurbsExtractionForm, TrimmedLastOneLeavesFourSurfacesAndCallsTheHook) {
  ShowPrepared();
  FastFit();
  int hooked = 0;
  ASSERT_TRUE(NurbsExportServices().SetAfterApply(form, [&hooked] { ++hooked; }));
  form->ComboBoxNurbsExtractionMethod->setCurrentIndex(3);
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(NurbsFormSurfaces(Output()), 4);
  EXPECT_EQ(Output().Facets.Count, 0);
  EXPECT_EQ(Output().Splines->SplineCount, 0);
  EXPECT_GT(form->GetInputModel()->Facets.Count, 0) << "the input stays the last";
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(NurbsExtractionForm, AFailedExtractionShowsTheErrorAndPutsTheUnconvertedLastBack) {
  ShowPrepared(/*withHeel=*/false);
  FastFit();
  form->ComboBoxNurbsExtractionMethod->setCurrentIndex(3);
  form->BtnApplyClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to extract Nurbs (Rebuild failed: specified spline (heelCrv) is not available in model)");
  // No half-converted model for a later save to write.
  EXPECT_EQ(NurbsFormSurfaces(Output()), 0);
  EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count);
  EXPECT_EQ(Output().Splines->SplineCount, form->GetInputModel()->Splines->SplineCount);
}

TEST_F(NurbsExtractionForm, ResetInTheExportEditionRestoresThePanelsFourValues) {
  GlobalMordanaProperty().Edition = kIGESExportEdition;
  GlobalMordanaProperty().UserLevel = 1;
  ShowPrepared();
  form->ScrollBarSorvikSkinDegree->setValue(7);
  form->ScrollBarSorvikSkinSampleRate->setValue(5);
  form->EditSorvikSkinPatchesU->SetValue(9);
  form->EditSorvikSkinPatchesUChange();
  form->EditSorvikSkinPatchesV->SetValue(11);
  form->EditSorvikSkinPatchesVChange();
  EXPECT_EQ(form->EditDataPointsU->GetValue(), 45);
  EXPECT_EQ(form->EditDegreeV->GetValue(), 7);
  EXPECT_EQ(form->ScrollBarSorvikSkinDegree->toolTip().toStdString(), "Degree (both directions): 7");
  form->Button1Click();
  EXPECT_EQ(form->EditPatchesU->GetValue(), 15);
  EXPECT_EQ(form->EditPatchesV->GetValue(), 30);
  EXPECT_EQ(form->EditDataPointsU->GetValue(), 45);
  EXPECT_EQ(form->EditDataPointsV->GetValue(), 90);
  EXPECT_EQ(form->EditDegreeU->GetValue(), 5);
  EXPECT_EQ(form->EditDegreeV->GetValue(), 5);
  EXPECT_EQ(form->ScrollBarSorvikSkinSampleRate->toolTip().toStdString(), "Data sampling rate: 3");
  EXPECT_TRUE(form->panelSorvikIGESExportSkin->isVisible());
  EXPECT_FALSE(form->GroupBoxSorvikSkinGeneralSettings->isVisible());

  // Outside the edition Reset does nothing.
  GlobalMordanaProperty().Edition = 8;
  form->ScrollBarSorvikSkinDegree->setValue(4);
  form->Button1Click();
  EXPECT_EQ(form->EditDegreeU->GetValue(), 4);
}

TEST_F(NurbsExtractionForm, PatchEditsRoundHalvesToEvenAndNameTheValueInTheirHint) {
  const struct {
    double Value;
    int32_t Patches;
  } cases[] = {{7.6, 8}, {7.5, 8}, {8.5, 8}, {8.51, 9}, {2.4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    form->EditSorvikSkinPatchesU->SetValue(c.Value);
    form->EditSorvikSkinPatchesUChange();
    EXPECT_EQ(form->EditPatchesU->GetValue(), c.Patches);
    EXPECT_EQ(form->EditSorvikSkinPatchesU->toolTip().toStdString(),
              "Number of patches (U): " + std::to_string(c.Patches));
    form->EditSorvikSkinPatchesV->SetValue(c.Value);
    form->EditSorvikSkinPatchesVChange();
    EXPECT_EQ(form->EditPatchesV->GetValue(), c.Patches);
    EXPECT_EQ(form->EditSorvikSkinPatchesV->toolTip().toStdString(),
              "Number of patches (V): " + std::to_string(c.Patches));
  }
}

TEST_F(NurbsExtractionForm, APanelChangeAfterAResultShowsTheUnconvertedLastOnce) {
  GlobalMordanaProperty().Edition = kIGESExportEdition;
  GlobalMordanaProperty().UserLevel = 1;
  ShowPrepared();
  FastFit();
  form->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(0);
  EXPECT_EQ(form->GetMethodCode(), 4);
  form->btnLastApply->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(NurbsFormSurfaces(Output()), 4);
  ASSERT_FALSE(form->btnLastApply->isEnabled());

  form->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(1);
  EXPECT_EQ(form->GetMethodCode(), 5);
  EXPECT_EQ(form->ComboBoxNurbsExtractionMethod->currentIndex(), 4);
  EXPECT_EQ(form->ComboBoxSorvikSkinNurbsExtractionMethod->toolTip().toStdString(), "Layout: 9 entities");
  EXPECT_EQ(NurbsFormSurfaces(Output()), 0);
  EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count);
  EXPECT_TRUE(form->BtnApply->isEnabled());
  EXPECT_TRUE(form->btnLastApply->isEnabled());
  // A second change copies nothing: what the output holds now stays.
  Output().Splines->Clear();
  form->ScrollBarSorvikSkinDegree->setValue(6);
  EXPECT_EQ(Output().Splines->SplineCount, 0);
  EXPECT_EQ(form->EditDegreeU->GetValue(), 6);
}

TEST_F(NurbsExtractionForm, TheRecordRoundTripsAndItsReadingChangesNothingElse) {
  form->ComboBoxNurbsExtractionMethod->setCurrentIndex(4);
  form->EditDegreeU->SetValue(4);
  form->EditDataPointsV->SetValue(77);
  form->EditPatchesV->SetValue(12);
  form->EditMiddleEndPct->SetValue(80.5);
  form->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(1);
  form->EditSorvikSkinPatchesU->SetValue(21);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 68);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 1) << "version 1";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TONurbsExtractionFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ComboBoxNurbsExtractionMethod->currentIndex(), 4);
  EXPECT_EQ(read->EditDegreeU->GetValue(), 4);
  EXPECT_EQ(read->EditDataPointsV->GetValue(), 77);
  EXPECT_EQ(read->EditPatchesV->GetValue(), 12);
  EXPECT_DOUBLE_EQ(static_cast<double>(read->EditMiddleEndPct->GetValue()), 80.5);
  EXPECT_EQ(read->ComboBoxSorvikSkinNurbsExtractionMethod->currentIndex(), 1);
  // The panel's handlers kept quiet: the parameter edits are the stored
  // ones, not recomputed from the panel, and nothing was rebuilt.
  EXPECT_EQ(read->EditPatchesU->GetValue(), 10);
  EXPECT_FALSE(read->GetRebuildSucceeded());
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 68), record);
}

}  // namespace

namespace {

TEST_F(NurbsExtractionForm, ANormalUserOfTheExportEditionSeesThePanelAlone) {
  GlobalMordanaProperty().Edition = kIGESExportEdition;
  GlobalMordanaProperty().UserLevel = 0;
  ShowPrepared();
  EXPECT_TRUE(form->panelSorvikIGESExportSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_FALSE(form->BtnOK->isVisible());
  EXPECT_EQ(form->size(), QSize(234, 195));
  EXPECT_EQ(form->GetMethodCode(), 4) << "the panel's layout decides at show";
  EXPECT_TRUE(form->btnLastApply->isEnabled());
  // The layout's picture, found under the program's Images folder whatever
  // the case of the name the form gives, changes with the layout.
  ASSERT_FALSE(form->Image1->pixmap().isNull());
  const qint64 fourSurfaces = form->Image1->pixmap().cacheKey();
  form->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(1);
  ASSERT_FALSE(form->Image1->pixmap().isNull());
  EXPECT_NE(form->Image1->pixmap().cacheKey(), fourSurfaces);
  form->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(0);
  editfix::SaveShot(*form, "nurbs-extraction-panel.png");

  // Any other edition hides the panel.
  form->BtnCancelClick();
  GlobalMordanaProperty().Edition = 8;
  GlobalMordanaProperty().UserLevel = 1;
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->panelSorvikIGESExportSkin->isVisible());
}

}  // namespace
