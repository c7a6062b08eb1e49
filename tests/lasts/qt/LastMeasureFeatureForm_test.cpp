// The last measure operation form on the fixture last: one row per measure
// of the list (12 with the default definitions, one fewer when a switch is
// off), the values in the rows and by kind, a measure that cannot be taken
// showing "-", Show calculations enabled only with Show extra, the output
// opaque again after OK and Cancel, and the 512-byte record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

class LastMeasureFeatureForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastMeasureForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastMeasureFeatureForm>(afOLastMeasure, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  std::string Row(int i) { return form->RowLabels()[size_t(i)]->text().toStdString(); }
  TOLastMeasureFeatureForm* form = nullptr;
};

TEST_F(LastMeasureFeatureForm, TheRowsFollowTheListAndShowTheValues) {
  ASSERT_EQ(form->RowChecks().size(), 12u);
  EXPECT_EQ(form->RowChecks()[1]->text().toStdString(), "Shank length (B)");
  EXPECT_EQ(Row(0), "-") << "before the first rebuild";
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  int32_t index = -1;
  const TniLastMeasure* joint = form->Measures().FindByKind(1, index);
  ASSERT_NE(joint, nullptr);
  EXPECT_GT(joint->Value, 0);
  EXPECT_FLOAT_EQ(form->GetMeasureValue(1), joint->Value);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f mm", double(joint->Value));
  EXPECT_EQ(Row(index), expected);
  EXPECT_NE(Output().Splines->FindByName("jointgirthCrv"), nullptr) << "the measures' curves on the output";

  TniLastMeasurementDefinitions definitions;
  definitions.SetDefaults();
  definitions.SetValue("LAST_MEASURE_TOEHEIGHT", "");
  form->SetDefinitions(&definitions);
  EXPECT_EQ(form->RowChecks().size(), 11u);
  EXPECT_EQ(form->GetMeasureValue(10), -1) << "no toe height in the list";
}

TEST_F(LastMeasureFeatureForm, AMeasureThatCannotBeTakenShowsADash) {
  TSysModel& in = *form->GetInputModel();
  while (TSysSpline* s = in.Splines->FindByName("centreCrv")) {
    in.Splines->Remove(s);
    delete s;
  }
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  int negative = 0;
  for (int32_t i = 0; i < form->Measures().Count(); ++i)
    if (form->Measures().GetItem(i)->Value < 0) {
      ++negative;
      EXPECT_EQ(Row(i), "-") << form->Measures().GetItem(i)->Caption;
    }
  EXPECT_GT(negative, 0);
}

TEST_F(LastMeasureFeatureForm, ShowExtraMakesTheOutputTransparentUntilOKOrCancel) {
  EXPECT_FALSE(form->chboxShowCalculations->isEnabled());
  form->chboxShowExtra->click();
  EXPECT_TRUE(form->chboxShowCalculations->isEnabled());
  form->Rebuild();
  EXPECT_EQ(Output().TransparencyLevel, TOLastMeasureFeatureForm::kExtraTransparency);
  form->BtnOKClick();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 0);

  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, TOLastMeasureFeatureForm::kExtraTransparency);
  form->BtnCancelClick();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 0);
  form->chboxShowExtra->click();
  EXPECT_FALSE(form->chboxShowCalculations->isEnabled());
}

TEST(LastMeasureLeader, TheLabelGoesThirtyPixelsAwayFromTheCentre) {
  const TVector3f at = TOLastMeasureFeatureForm::LeaderLabelPoint({10, 0, 0}, {0, 0, 0}, 0.1f);
  EXPECT_NEAR(at.X, 13, 1e-5);
  const TVector3f up = TOLastMeasureFeatureForm::LeaderLabelPoint({1, 2, 3}, {1, 2, 3}, 0.5f);
  EXPECT_NEAR(up.Y, 17, 1e-5) << "straight up on the centre";
}

TEST_F(LastMeasureFeatureForm, TheRecordHoldsTheGeneralBoxesIn512Bytes) {
  form->ChBoxShowGauge->setChecked(false);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 45);
  ASSERT_EQ(record.size(), 512u);
  EXPECT_EQ(record[kTreeFileDataOffset + 1], 0);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastMeasureFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->ChBoxShowGauge->isChecked());
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 45), record);
}

}  // namespace
