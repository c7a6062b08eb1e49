// The register feature's editors offscreen: the registration kinds in the
// combo box and which settings each kind takes, the settings both ways,
// Reset and Escape, the cast forms' gate on CastAligned with their on-close
// callback, and the implant parts dialog's merge choices.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/MergeImplantByLoadingFilesFormUnit.h"
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "tests/scanproc/RegisterSceneFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Writes a picture only when WB_SCREENSHOT_DIR is set, so an ordinary run leaves no files behind.
// The result of the save is ignored: a folder that does not exist loses the picture but fails no
// test.
void RegisterFeatureEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

}  // namespace

TEST(RegisterFeatureEditor, KindsAndTheSettingsEachTakes) {
  QtTestApp();
  TORegisterFeature f;
  TORegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.show();
  RegisterFeatureEditorsSnapshot(form, "register_base.png");
  QComboBox* kinds = form.TntComboBoxTransformType;
  ASSERT_EQ(kinds->count(), 9);
  EXPECT_EQ(kinds->itemText(4).toStdString(), "ICP  Standard");
  EXPECT_EQ(kinds->itemText(6).toStdString(), "Impression registration");
  EXPECT_EQ(form.TntComboBoxRoughRegType->itemText(1).toStdString(), "Cylinder");
  // One row per kind: its index in the combo box, whether the radius and surface edits end up
  // enabled, whether the two drawing boxes do, and the three numbers expected afterwards.
  struct TCase {
    int Kind;
    bool Settings, Boxes;
    double Loops, Radius, Surface;  // what the change leaves
  } cases[] = {
      {4, false, false, 200, 7, 33}, {0, true, true, 40, 7, 33}, {5, true, false, 5, 1, 10},
      {6, true, false, 5, 1, 10},    {8, true, false, 9, 7, 33},  // 7 and 8 change nothing
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    // 9, 7 and 33 are values that no kind in the table writes, so a number still at its start
    // shows that the change left it alone. Kind 4 turns 9 into 200 and keeps 7 and 33, while kind
    // 5 replaces all three with 5, 1 and 10.
    form.PBNumEdit1->SetValue(9);
    form.PBNumEditRadius->SetValue(7);
    form.PBNumEditSurface->SetValue(33);
    // Kind 8 leaves the enabling as it finds it, so the state its row expects is set up by hand.
    // The surface edit and the vectors box are not preset: they keep what the row for kind 6 left,
    // so this row has to follow one that ends with settings on and boxes off.
    if (c.Kind == 8) {
      form.PBNumEditRadius->setEnabled(true);
      form.CheckBoxDrawSteps->setEnabled(false);
    }
    kinds->setCurrentIndex(c.Kind);
    // Called directly because a QComboBox signals an index change only when the index really
    // differs, and the first row could ask for the index already shown.
    form.ComboBoxTransformTypeChange();
    EXPECT_EQ(form.PBNumEditRadius->isEnabled(), c.Settings);
    EXPECT_EQ(form.PBNumEditSurface->isEnabled(), c.Settings);
    EXPECT_EQ(form.CheckBoxDrawSteps->isEnabled(), c.Boxes);
    EXPECT_EQ(form.CheckBoxDrawVectors->isEnabled(), c.Boxes);
    EXPECT_EQ(form.PBNumEdit1->GetValue(), c.Loops);
    EXPECT_EQ(form.PBNumEditRadius->GetValue(), c.Radius);
    EXPECT_EQ(form.PBNumEditSurface->GetValue(), c.Surface);
  }
}

TEST(RegisterFeatureEditor, SettingsBothWaysResetAndEscape) {
  QtTestApp();
  TSysModel input, output;
  dietest::MakeCast(input, true);
  TORegisterFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  // The type and the rough type are read back below as the combo box indexes 8 and 1, which pins
  // how the enum values map to the list.
  f.TransformType = trtymRegistration;
  f.RoughRegType = trrCylinder;
  f.iICPLoops = 12;
  f.Radius = 1.25f;
  f.RegisterError = 0.01234f;
  // Starts away from zero so that the clearing done by show can be seen.
  f.TransformedInputPoint = {1, 1, 1};
  TORegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.show();
  EXPECT_EQ(form.pos(), QPoint(4, 500));
  EXPECT_EQ(VectorLength3f(f.TransformedInputPoint), 0) << "every show starts without a moved point";
  EXPECT_EQ(form.TntComboBoxTransformType->currentIndex(), 8);
  EXPECT_EQ(form.TntComboBoxRoughRegType->currentIndex(), 1);
  // The error is cut to three decimals for display: 0.01234 reads as 0.012.
  EXPECT_EQ(form.TntLabelError->text().toStdString(), "Error: 0.012");
  // 7.6 has to arrive as 8, which tells rounding from truncation, as that would give 7.
  form.PBNumEdit1->SetValue(7.6);
  // Running the kind change for index 5 would write 5 loops. The 8 expected below therefore also
  // shows that setting the index from code does not touch the number entered just before.
  form.TntComboBoxTransformType->setCurrentIndex(5);
  form.CheckBoxOnlySelected->setChecked(true);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.iICPLoops, 8);
  EXPECT_EQ(f.TransformType, trtewRegistration);
  EXPECT_TRUE(f.OnlySelectedFacets);

  // Escape takes the picks back and keeps the editor open.
  f.InputMatchPoint = f.DestMatchPoint = {2, 2, 2};
  PressKey(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  // Lengths cannot be negative, so a sum of zero means that both match points were cleared.
  EXPECT_EQ(VectorLength3f(f.InputMatchPoint) + VectorLength3f(f.DestMatchPoint), 0);
  // The test never fills the output model itself, so equal counts mean that the input's vertices
  // got there through the editor and its feature.
  EXPECT_EQ(output.Vertices.Count, input.Vertices.Count);
}

// The cast forms open to OK and Apply only while the cast is not aligned;
// OK and Apply align it; Cancel calls back (the two-sided form only once
// aligned).
TEST(RegisterFeatureEditor, CastFormsFollowCastAligned) {
  QtTestApp();
  for (const bool twoSided : {false, true}) {
    SCOPED_TRACE(twoSided);
    TORegisterFeature f;
    int callbacks = 0;
    f.FOnEditAccepted = [&] { ++callbacks; };
    // Both forms are driven through the base type, so the same steps run on each and the
    // expectations differ only where twoSided is consulted.
    std::unique_ptr<TOCastAutoRegisterForm> form =
        twoSided ? std::make_unique<TOCastTwoSideRegisterForm>() : std::make_unique<TOCastAutoRegisterForm>();
    form->SetFeature(&f);
    form->show();
    RegisterFeatureEditorsSnapshot(*form, twoSided ? "register_cast_two_sided.png" : "register_cast_auto.png");
    // The ampersand marks the keyboard mnemonic in Qt, and the trailing space is part of the
    // expected caption.
    EXPECT_EQ(form->BtnApply->text().toStdString(), "&OK ");
    EXPECT_TRUE(form->BtnApply->isEnabled());
    EXPECT_TRUE(form->BtnApply2->isEnabled());
    EXPECT_FALSE(form->GroupSettings->isVisible());
    form->BtnCancelClick();
    // The cast is still unaligned here: the plain form already reports the close, the two-sided
    // one stays silent.
    EXPECT_EQ(callbacks, twoSided ? 0 : 1);
    // The flag is set on the feature behind the form's back, so the form has to be shown again
    // before its buttons follow it.
    f.CastAligned = true;
    form->show();
    EXPECT_FALSE(form->BtnApply->isEnabled());
    EXPECT_FALSE(form->BtnApply2->isEnabled());
    form->BtnCancelClick();
    // The counter runs on from the first Cancel: the plain form goes from 1 to 2, the two-sided
    // one from 0 to 1.
    EXPECT_EQ(callbacks, twoSided ? 1 : 2);
    if (twoSided) {
      // The cast holds because this branch is reached only when the two-sided type was created
      // above.
      auto* two = static_cast<TOCastTwoSideRegisterForm*>(form.get());
      EXPECT_FALSE(two->GroupMark->isEnabled());
      two->BtnReset2Click();
      EXPECT_FALSE(f.CastAligned);
    }
  }
}

// Every rebuild moves the auxiliary model (the bite or the antagonist) on
// from where it is: OK right after Apply must not rebuild once more, or it
// ends moved twice. A change after Apply (here Reset, which puts the model
// back) has OK rebuild again.
TEST(RegisterFeatureEditor, CastFormsOKAfterApplyMovesTheAuxiliaryModelOnce) {
  QtTestApp();
  for (const bool twoSided : {false, true}) {
    SCOPED_TRACE(twoSided);
    registerscene::TScene scene;
    dietest::MakeCast(scene.Input, true);
    scene.Dest().Assign(scene.Input);
    regtest::MakeTorus(scene.Aux(), 24, 12);
    TSysModel auxBefore;
    // Keeps the starting position of the auxiliary model as the reference that movedBy measures
    // from.
    auxBefore.Assign(scene.Aux());
    TORegisterFeature f(&scene.Doc);
    scene.Attach(f, /*aux=*/true);
    // The workflow's skip: each rebuild moves the auxiliary model by the
    // last transform and nothing else.
    f.TransformType = trtCastAutoRegistration;
    f.SkipRegistration = true;
    // Any transform that moves the model would do: with an identity, moving it once, twice or not
    // at all would look the same.
    f.LastTransform = regtest::RigidTransform({0, 0, 1}, 10, {2, 0, 0});
    // Returns the largest distance between a vertex of the auxiliary model now and the place where
    // m takes the same vertex of auxBefore. Close to zero means the model was moved by exactly m
    // since the reference was taken; passing the identity asks whether it is back where it
    // started. The two vertex lists are walked in step, so they must have the same length and
    // order.
    auto movedBy = [&](const TMatrix4x4f& m) {
      double worst = 0;
      const TSysVertex* b = auxBefore.Vertices.First;
      for (const TSysVertex* v : scene.Aux().Vertices) {
        worst = std::max<double>(worst, VectorDistance3f(v->Position(), PointTransform4x4f(b->Position(), m)));
        b = auxBefore.Vertices.NextOf(b);
      }
      return worst;
    };
    std::unique_ptr<TOCastAutoRegisterForm> form =
        twoSided ? std::make_unique<TOCastTwoSideRegisterForm>() : std::make_unique<TOCastAutoRegisterForm>();
    form->SetFeature(&f);
    form->show();
    form->BtnApply2->click();
    ASSERT_LT(movedBy(f.LastTransform), 1e-4) << "Apply moves it once";
    // Fatal on purpose: click() does nothing on a disabled button, and the check after it would
    // then pass without OK having run.
    ASSERT_TRUE(form->BtnApply->isEnabled());
    form->BtnApply->click();
    EXPECT_LT(movedBy(f.LastTransform), 1e-4) << "OK after Apply moved it again";

    // The first round left the cast aligned, which would disable OK and Apply at the next show.
    f.CastAligned = false;
    // The model stays where the first round moved it, so the second round needs a new reference;
    // against the old one a correct single move would count as two.
    auxBefore.Assign(scene.Aux());
    form->show();
    form->BtnApply2->click();
    form->BtnResetClick();
    EXPECT_LT(movedBy(IdentityMatrix4x4f), 1e-4) << "Reset puts it back";
    form->BtnApply->click();
    EXPECT_LT(movedBy(f.LastTransform), 1e-4) << "OK after a change rebuilds";
  }
}

TEST(RegisterFeatureEditor, ImpressionFormShowsOnlyItsInstructions) {
  QtTestApp();
  TORegisterFeature f;
  TOFeatureRegistrerImpressionForm form;
  form.SetFeature(&f);
  form.show();
  RegisterFeatureEditorsSnapshot(form, "register_impression.png");
  EXPECT_EQ(form.windowTitle().toStdString(), "Align impression");
  // A widget reports itself invisible until its window is shown, so these checks mean something
  // only after show.
  EXPECT_FALSE(form.BtnApply->isVisible());
  EXPECT_FALSE(form.GroupAdvanced->isVisible());
  EXPECT_TRUE(form.GroupInfo->isVisible());
  // The label is looked up by its object name, so the name is part of what this test relies on.
  const QString text = form.GroupInfo->findChild<QLabel*>("LabelInfo3")->text();
  EXPECT_EQ(text.toStdString(), "and the lower impression.");
}

TEST(MergeImplantDialog, MergesAreOfferedInTurnAndBrowsingFillsTheRow) {
  QtTestApp();
  // Casts open once the cylinders are merged, and the superstructure once both are. The third row
  // has casts merged without cylinders, and that opens nothing.
  struct TCase {
    bool Cylinders, Casts, CastsOn, SuperOn;
  } cases[] = {
      {false, false, false, false}, {true, false, true, false}, {false, true, false, false}, {true, true, true, true}};
  for (const TCase& c : cases) {
    TMergeImplantByLoadingFilesForm form;
    // Both flags are set before show, so the radio buttons are checked against them as the dialog
    // opens.
    form.CylindersMerged = c.Cylinders;
    form.CastsMerged = c.Casts;
    form.show();
    EXPECT_TRUE(form.RadioMergeCylinders->isEnabled());
    EXPECT_EQ(form.RadioMergeCasts->isEnabled(), c.CastsOn) << c.Cylinders << c.Casts;
    EXPECT_EQ(form.RadioMergeSuperstructure->isEnabled(), c.SuperOn) << c.Cylinders << c.Casts;
    if (c.Casts && c.Cylinders) RegisterFeatureEditorsSnapshot(form, "merge_implant_dialog.png");
  }
  // The scanning workflow serves the cylinders' merge alone.
  {
    TMergeImplantByLoadingFilesForm form;
    // Both merge flags alone would open every choice, as in the last row above, so the two
    // disabled buttons here are due to CylindersOnly.
    form.CylindersMerged = form.CastsMerged = form.CylindersOnly = true;
    // Checked beforehand to make the dialog move the choice: a button that ends up disabled must
    // not stay selected.
    form.RadioMergeSuperstructure->setChecked(true);
    form.show();
    EXPECT_FALSE(form.RadioMergeCasts->isEnabled());
    EXPECT_FALSE(form.RadioMergeSuperstructure->isEnabled());
    EXPECT_TRUE(form.RadioMergeCylinders->isChecked());
  }
  TMergeImplantByLoadingFilesForm form;
  QString asked;
  // Stands in for the file dialog, which would otherwise wait for a user, and records the filter
  // it was asked with.
  form.OpenDialog = [&](const QString& filter) {
    asked = filter;
    return std::string("/scans/cast with posts.stl");
  };
  form.BtnCastSuperstructure->click();
  EXPECT_EQ(asked.toStdString(), "Stl files (*.stl)|*.stl|All files (*.*)|*.*");
  EXPECT_EQ(form.EditCastSuperstructure->text().toStdString(), "/scans/cast with posts.stl");
  // The browse button fills the edit of its own row and leaves the others alone.
  EXPECT_TRUE(form.EditCastCylinders->text().isEmpty());
}
