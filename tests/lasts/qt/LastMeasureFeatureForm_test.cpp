// The last measure operation form on the fixture last: one row per measure
// of the list (12 with the default definitions, one fewer when a switch is
// off), the values in the rows and by kind, a measure that cannot be taken
// showing "-", Show calculations enabled only with Show extra, the output
// opaque again after OK and Cancel, and the 512-byte record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

// Opens the measure form on the fixture last and checks what it shows against the measures it
// holds. The list of definitions decides which rows exist, Rebuild fills in the values, and the
// labels, the centre construction and the output model are read after that. A negative value
// stands for a measure that is not there, both in the list and from GetMeasureValue. The named
// curves are put on the form's input in SetUp, so a test can remove one before its first Rebuild.
class LastMeasureFeatureForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastMeasureForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastMeasureFeatureForm>(afOLastMeasure, model);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use form without
    // checking it again.
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  // Takes the position in the measure list, not the kind. FindByKind gives the position that
  // belongs to a kind.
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
  // FindByKind returns the measure of kind 1 and writes its position to index, which then selects
  // the row to compare.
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
  // An empty value switches a measure off. The other defaults stay on, so 12 rows become 11, and
  // this already holds after SetDefinitions without another Rebuild.
  definitions.SetValue("LAST_MEASURE_TOEHEIGHT", "");
  form->SetDefinitions(&definitions);
  EXPECT_EQ(form->RowChecks().size(), 11u);
  EXPECT_EQ(form->GetMeasureValue(10), -1) << "no toe height in the list";
}

TEST_F(LastMeasureFeatureForm, AMeasureThatCannotBeTakenShowsADash) {
  TSysModel& in = *form->GetInputModel();
  // Runs until no curve of that name is left, as FindByName then returns null. The curve is taken
  // out of the list before it is deleted, so the list never holds a dangling pointer.
  while (TSysSpline* s = in.Splines->FindByName("centreCrv")) {
    in.Splines->Remove(s);
    delete s;
  }
  form->Rebuild();
  // A measure that cannot be taken is no failure of the rebuild; it only ends up with a negative
  // value.
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  int negative = 0;
  for (int32_t i = 0; i < form->Measures().Count(); ++i)
    if (form->Measures().GetItem(i)->Value < 0) {
      ++negative;
      EXPECT_EQ(Row(i), "-") << form->Measures().GetItem(i)->Caption;
    }
  // Without this count the loop would also pass if no measure had failed.
  EXPECT_GT(negative, 0);
}

TEST_F(LastMeasureFeatureForm, ShowExtraMakesTheOutputTransparentUntilOKOrCancel) {
  EXPECT_FALSE(form->chboxShowCalculations->isEnabled());
  // click() acts as a user would and also emits clicked, which setChecked() does not.
  form->chboxShowExtra->click();
  EXPECT_TRUE(form->chboxShowCalculations->isEnabled());
  form->Rebuild();
  EXPECT_EQ(Output().TransparencyLevel, TOLastMeasureFeatureForm::kExtraTransparency);
  form->BtnOKClick();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 0);

  // The box is still checked when the form is opened again, so the rebuild makes the output
  // transparent once more and Cancel has something to undo.
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, TOLastMeasureFeatureForm::kExtraTransparency);
  form->BtnCancelClick();
  EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, 0);
  form->chboxShowExtra->click();
  EXPECT_FALSE(form->chboxShowCalculations->isEnabled());
}

// The front centre curve's construction: the crossings lie on their girth
// planes in order along the curve, the distance labels read five times the
// arc differences (the definitions' formulas with Show calculations), the
// tick is 2 long across the summed normals, U sits the offset above J and
// the angle is the one between the two lines at U.
TEST_F(LastMeasureFeatureForm, TheCentreConstructionFollowsTheGirthPlanes) {
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const auto c = form->CentreConstruction(false);
  ASSERT_TRUE(c.Valid);
  int32_t index = -1;
  // Gives null when the kind is not in the list or is not a section measure. The position written
  // to index is not used here.
  const auto plane = [&](int32_t kind) {
    return dynamic_cast<const TniLastSectionMeasure*>(form->Measures().FindByKind(kind, index));
  };
  const struct {
    int32_t Kind;
    TVector3f P;
  } crossings[] = {{1, c.Joint}, {2, c.LowerInstep}};
  for (const auto& x : crossings) {
    const TniLastSectionMeasure* m = plane(x.Kind);
    ASSERT_NE(m, nullptr);
    // The dot product is the signed distance of the point along the normal, 0 for a point on the
    // plane.
    EXPECT_NEAR(VectorDot3f(VectorSub3f(x.P, m->PlanePoint), m->PlaneNormal), 0, 1e-3) << x.Kind;
  }
  EXPECT_LT(c.ArcJoint, c.ArcLowerInstep);
  EXPECT_LT(c.ArcLowerInstep, c.ArcEntrance);
  char expected[64];
  // Model units are 5 mm long: arcs 2.5 units apart read "12.5 mm".
  std::snprintf(expected, sizeof expected, "%3.1f mm", double(5 * (c.ArcLowerInstep - c.ArcJoint)));
  EXPECT_EQ(c.JointLowerText, expected);
  std::snprintf(expected, sizeof expected, "%3.1f mm", double(5 * (c.ArcEntrance - c.ArcLowerInstep)));
  EXPECT_EQ(c.LowerEntranceText, expected);
  const TVector3f sum = VectorAdd3f(plane(5)->PlaneNormal, plane(2)->PlaneNormal);
  EXPECT_NEAR(VectorLength3f(c.Tick), 2, 1e-4);
  EXPECT_NEAR(c.Tick.X * sum.X + c.Tick.Y * sum.Y, 0, 1e-4) << "turned a right angle about Z";

  ASSERT_TRUE(c.HasOffset);
  EXPECT_NEAR(c.U.Y - c.J.Y, 1, 1e-5) << "5 mm above J";
  EXPECT_NEAR(c.U.X, c.J.X, 1e-6);
  EXPECT_EQ(c.OffsetText, "5.0 mm");
  const TVector3f toCrossing = VectorNormalize3f(VectorSub3f(c.Joint, c.U));
  // Compares cosines, as the dot product of two unit vectors is the cosine of the angle between
  // them: 60 degrees must give 0.5. The offset point U is where both directions start.
  EXPECT_NEAR(std::cos(double(c.AngleDegrees) * M_PI / 180), VectorDot3f(c.TowardToe, toCrossing), 1e-4);
  std::snprintf(expected, sizeof expected, "%3.1f", double(c.AngleDegrees));
  EXPECT_EQ(c.AngleText, expected);

  const auto shown = form->CentreConstruction(true);
  // rfind with position 0 can only match at the very start, so a result of 0 means the text begins
  // with this formula.
  EXPECT_EQ(shown.JointLowerText.rfind("(SHOESIZE-1)*1.5/2 = ", 0), 0u) << shown.JointLowerText;

  TniLastMeasurementDefinitions definitions;
  definitions.SetDefaults();
  definitions.SetValue("LAST_MEASURE_JOINTVOLUME", "");
  form->SetDefinitions(&definitions);
  form->Rebuild();
  EXPECT_FALSE(form->CentreConstruction(false).Valid) << "needs the joint volume in the list";
}

// The last-measurement edition for a normal user: the settings page alone,
// without tabs or buttons, the extra panel under the rows, the form the
// page's size.
TEST_F(LastMeasureFeatureForm, TheMeasurementEditionShowsOnlyTheSettingsPage) {
  // The properties are global to the process, so they are copied here and put back at the end. The
  // checks in between are EXPECT, which do not leave the test; an ASSERT here would skip the
  // restoring line when it failed.
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().Edition = 9;
  GlobalMordanaProperty().UserLevel = 0;
  // SetUp opened the form under the former edition. Hiding it and editing the item again opens it
  // with the new values.
  form->hide();
  doc.EditItem(form->GetTreeItem());
  EXPECT_EQ(form->TC1->count(), 1);
  EXPECT_EQ(form->TC1->widget(0), form->PanelSettings);
  // isVisibleTo asks whether the widget would show if the form did, so the answer does not depend
  // on the window being on screen.
  EXPECT_FALSE(form->TC1->tabBar()->isVisibleTo(form));
  for (QWidget* w : std::initializer_list<QWidget*>{form->BtnOK, form->BtnCancel, form->BtnApply})
    EXPECT_FALSE(w->isVisibleTo(form)) << w->objectName().toStdString();
  // QRect::bottom() is top + height - 1, so a group at 0 with height 100 gives 99 and a panel
  // directly under it starts at 100.
  EXPECT_GE(form->panelExtraInfo->y(), form->GroupBox1->geometry().bottom());
  EXPECT_LE(form->height(), form->PanelSettings->height() + 4);
  editfix::SaveShot(*form, "last-measure-edition-9.png");
  GlobalMordanaProperty() = saved;
}

TEST(LastMeasureLeader, TheLabelGoesThirtyPixelsAwayFromTheCentre) {
  // 30 pixels at 0.1 units each are 3 units, added along the direction from the centre: 10 + 3 =
  // 13.
  const TVector3f at = TOLastMeasureFeatureForm::LeaderLabelPoint({10, 0, 0}, {0, 0, 0}, 0.1f);
  EXPECT_NEAR(at.X, 13, 1e-5);
  // With the point on the centre there is no direction to follow, so Y is used: 2 + 30 * 0.5 = 17.
  const TVector3f up = TOLastMeasureFeatureForm::LeaderLabelPoint({1, 2, 3}, {1, 2, 3}, 0.5f);
  EXPECT_NEAR(up.Y, 17, 1e-5) << "straight up on the centre";
}

TEST_F(LastMeasureFeatureForm, TheRecordHoldsTheGeneralBoxesIn512Bytes) {
  form->ChBoxShowGauge->setChecked(false);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 45);
  // Fatal, because the next check indexes into the record, and RecordBytes returns an empty one
  // when nothing is found.
  ASSERT_EQ(record.size(), 512u);
  EXPECT_EQ(record[kTreeFileDataOffset + 1], 0);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastMeasureFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->ChBoxShowGauge->isChecked());
  // Writing the document read back must give the same 512 bytes, which also covers fields that
  // have no check of their own here.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 45), record);
}

}  // namespace
