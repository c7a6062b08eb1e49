// The repair-mesh editor bound to its feature: the ticked boxes stay a
// leading run, the input's counts show when the editor opens and Apply
// shows what the rebuild removed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <string>

#include "../RepairMeshFixtures.h"
#include "EditorFoldCheck.h"
#include "editing/ORepairMeshFeatureUnit.h"
#include "editing/qt/ORepairMeshFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// One character per box in step order, x for ticked, so "xx......." means that steps 1 and 2 are
// on.
std::string Ticked(const TORepairMeshFeatureBaseForm& form) {
  std::string s;
  for (QCheckBox* box : form.chbox) s += box->isChecked() ? 'x' : '.';
  return s;
}

// A space follows each text, the last one too, so expected strings must also end with a space.
std::string Texts(const std::array<QLabel*, 9>& labels) {
  std::string s;
  for (QLabel* l : labels) s += l->text().toStdString() + " ";
  return s;
}

}  // namespace

TEST(RepairMeshEditor, TickedBoxesFormALeadingRun) {
  QtTestApp();
  TORepairMeshFeature feature;
  // The form keeps a pointer to the feature, so the feature is declared first and outlives it.
  feature.RepairSteps = 0;
  TORepairMeshFeatureBaseForm form;
  EXPECT_EQ(Texts(form.lblFound), "--- --- --- --- --- --- --- --- --- ");
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(Ticked(form), ".........");
  // No input: the labels only show that nothing was counted.
  EXPECT_EQ(Texts(form.lblFound), "- - - - - - - - - ");
  // Switched off by hand so that the next check proves that clicking a box enables Apply.
  form.BtnApply->setEnabled(false);
  // Ticking a box ticks those before it: index 4 gives five ticks. Unticking one clears it and
  // those after it, so index 2 then leaves two.
  form.chbox[4]->click();
  EXPECT_EQ(Ticked(form), "xxxxx....");
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.chbox[2]->click();
  EXPECT_EQ(Ticked(form), "xx.......");
  form.chbox[8]->click();
  EXPECT_EQ(Ticked(form), "xxxxxxxxx");
  form.CopySettingsToFeature();
  // The feature stores the length of the run, not a flag per box: nine ticks give 9, and clearing
  // the first box gives 0.
  EXPECT_EQ(feature.RepairSteps, 9);
  form.chbox[0]->click();
  EXPECT_EQ(Ticked(form), ".........");
  form.CopySettingsToFeature();
  EXPECT_EQ(feature.RepairSteps, 0);
  // Cancel brings the feature's own value back.
  feature.RepairSteps = 3;
  // The feature was changed behind the form's back, so the three ticks after the next Show can
  // only come from reading it again.
  form.BtnCancelClick();
  form.Show();
  EXPECT_EQ(Ticked(form), "xxx......");
  form.Hide();
}

TEST(RepairMeshEditor, ShowsTheInputsCountsAndWhatApplyRemoved) {
  QtTestApp();
  TSysModel input;
  repairfix::MakeFaultyScan(input);
  struct TCase {
    int32_t steps;
    const char* removed;
  };
  // With every step the planted faults all go; with none, nothing does.
  for (const TCase c :
       {TCase{9, "All All All All All All All All All "}, TCase{0, "None None None None None None None None None "}}) {
    SCOPED_TRACE(c.steps);
    // Output, feature and form are new for each case while the input is shared, so nothing removed
    // in the first case can show up in the second.
    TSysModel output;
    TORepairMeshFeature feature;
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.RepairSteps = c.steps;
    TORepairMeshFeatureBaseForm form;
    form.SetFeature(&feature);
    form.Show();
    std::string expected;
    // Steps count from 1, though the label array starts at 0. The expected numbers come from the
    // feature's own counter, so this checks what the labels display, not whether the counts are
    // right.
    for (int step = 1; step <= 9; ++step)
      expected += std::to_string(TORepairMeshFeature::CountRepairStep(step, input)) + " ";
    EXPECT_EQ(Texts(form.lblFound), expected);
    EXPECT_EQ(Texts(form.lblRemoved), "- - - - - - - - - ");
    EXPECT_TRUE(form.BtnApply->isEnabled());
    // The picture is written only when the environment variable names a folder, and just for the
    // case with all nine steps.
    if (c.steps == 9)
      if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
        form.grab().save(QString::fromStdString(std::string(dir) + "/repairmesh.png"));
    // Before Apply the removed column holds dashes; afterwards it compares the result with the
    // input, and the button waits for another change.
    form.BtnApplyClick();
    EXPECT_TRUE(feature.GetRebuildSucceeded());
    EXPECT_EQ(Texts(form.lblRemoved), c.removed);
    EXPECT_FALSE(form.BtnApply->isEnabled());
    form.Hide();
  }
}

TEST(RepairMeshEditor, TheFormFollowsItsGroupWhenItFolds) {
  QtTestApp();
  TORepairMeshFeature feature;
  TORepairMeshFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // No input model is set, as folding the group concerns only the form's layout.
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 100);
  form.Hide();
}
