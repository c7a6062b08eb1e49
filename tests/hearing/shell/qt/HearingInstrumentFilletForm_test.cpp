// The compact canal-tip fillet editor on a tube, without a view: the size
// shown for the stored distances and the table's distances for each size,
// the delayed automatic apply (restarted by each change, nothing without
// "Auto apply" until Apply), "[NONE]" presets, the tilt method driving the
// plane control, and the hearing-shell variant's registry choices.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureUIService.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/shell/qt/OFilletFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/OHearingInstrumentFilletFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/PlaneControl.h"
#include "tools/TubeFixtures.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Runs the event loop for Ms milliseconds.
void HIFilletWait(int ms) {
  QElapsedTimer clock;
  clock.start();
  // Timers fire only while events are processed, so a plain sleep would hold back the automatic
  // apply. The wait can run slightly over, since the time is checked only between rounds.
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}

// The scoped sink refers to the recording one and is declared after it, so it is destroyed first.
// The feature likewise comes after the models it is given by address.
class HearingInstrumentFilletForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // Paired with the release in TearDown. Forms are locals of the test bodies, so they are gone
    // before the table is freed.
    InitGlobalSymbolTable();
    ::setenv("XDG_CONFIG_HOME", dir.File("user").c_str(), 1);
    tubefix::TTube t = tubefix::Straight(20, 3);
    t.Around = 30;
    t.Spacing = 0.6;
    tubefix::MakeTube(input, t);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.PlanePoint = {0, -2, 0};
    feature.PlaneNormal = {0, 1, 0};
    // Counts each change the feature reports. Tests compare with a count taken earlier rather than
    // with a fixed number.
    feature.FOnChanged = [this](TObject*) { ++rebuilds; };
  }
  void TearDown() override { FreeGlobalSymbolTable(); }

  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TSysModel input, output;
  TOFilletFeature feature;
  int rebuilds = 0;
};

}  // namespace

TEST_F(HearingInstrumentFilletForm, SizeFromDistancesAndBack) {
  struct TCase {
    float wall, plateau;
    int size;
  };
  // Plateau and wall can disagree, and these cases fix which one decides. For 1.5 and 1.5 the
  // plateau does, giving 2 where the wall alone would give 0. Near the largest plateau, which
  // several sizes share, the wall does: 4.5 gives 7. A very small wall wins too: 0.3 gives -4
  // although a plateau of 2 belongs to size 4.
  for (const TCase& c : {TCase{1.5f, 1.5f, 2}, TCase{7, 2.5f, 10}, TCase{7, 1.0f, 0}, TCase{0.3f, 2, -4},
                         TCase{0.5f, 2, -3}, TCase{4.5f, 2.4f, 7}})
    EXPECT_EQ(TOHearingInstrumentFilletFeatureBaseForm::SizeFromDistances(c.wall, c.plateau), c.size)
        << c.wall << " " << c.plateau;

  feature.WallDistance = 7;
  feature.PlateauDistance = 1.0f;
  TOHearingInstrumentFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.TrackBarSize->value(), 0) << "shown from the stored distances";
  // isVisibleTo asks whether the control would show if the form did, so the answer doesn't depend
  // on the window being on screen.
  EXPECT_FALSE(form.BtnOK->isVisibleTo(&form));
  EXPECT_FALSE(form.GroupSettings->isVisibleTo(&form));
  EXPECT_FALSE(form.GroupAdvanced->isVisibleTo(&form));
  EXPECT_FALSE(form.GroupTipFitting->isVisibleTo(&form));
  EXPECT_TRUE(form.BtnApply->isVisibleTo(&form));
  EXPECT_TRUE(form.PanelEKSkin->isVisibleTo(&form));
  // Every size gives the table's two distances.
  const float plateau[] = {0.25f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f,
                           2.0f,  2.25f, 2.5f, 2.5f,  2.5f, 2.5f,  2.5f};
  // Both tables are indexed by size + 4, for sizes -4 to 10. The plateau repeats at both ends, but
  // the wall grows at each step, so every pair still belongs to a single size.
  const float wall[] = {0.25f, 0.5f,  0.83f, 1.17f, 1.5f,  1.88f, 2.25f, 2.63f,
                        3.0f,  3.38f, 3.75f, 4.5f,  5.25f, 6.0f,  6.75f};
  // A slider reports only real changes. It stands at 0 here, so starting at 10 makes every step of
  // the loop, the first included, a change that refills the distances.
  for (int position = 10; position >= -4; --position) {
    form.TrackBarSize->setValue(position);
    EXPECT_NEAR(form.PBSpinEditPlateauDistance->GetValue(), plateau[position + 4], 1e-6) << position;
    EXPECT_NEAR(form.PBSpinEditWallDistance->GetValue(), wall[position + 4], 1e-6) << position;
    // The table's distances show their own size again.
    EXPECT_EQ(TOHearingInstrumentFilletFeatureBaseForm::SizeFromDistances(wall[position + 4], plateau[position + 4]),
              position);
  }
  // Stops any apply still waiting from the slider moves before the form closes.
  form.TimerApply->stop();
  form.hide();
}

TEST_F(HearingInstrumentFilletForm, AutoApplyWaitsForTheLastChange) {
  TOHearingInstrumentFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.TimerApply->interval(), 400);
  // Taken after Show, so a rebuild caused by opening the editor isn't counted as an automatic
  // apply.
  const int shown = rebuilds;
  // Without "Auto apply" nothing applies by itself.
  EXPECT_FALSE(form.ChBoxAutoApply->isChecked());
  form.TrackBarSize->setValue(5);
  // Longer than the 400 ms interval, so an apply wrongly scheduled would have run by now.
  HIFilletWait(600);
  EXPECT_EQ(rebuilds, shown);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.BtnApply->click();
  EXPECT_EQ(rebuilds, shown + 1);
  // Size 5 stands for a wall distance of 3.38, so Apply carried the slider's change into the
  // feature.
  EXPECT_FLOAT_EQ(feature.WallDistance, 3.38f);

  // With it, two changes 200 ms apart apply once, 400 ms after the second.
  form.ChBoxAutoApply->setChecked(true);
  const int before = rebuilds;
  form.TrackBarSize->setValue(6);
  HIFilletWait(200);
  form.TrackBarSize->setValue(7);
  // Now 500 ms after the first change but 300 ms after the second: a timer that wasn't restarted
  // would already have fired.
  HIFilletWait(300);
  EXPECT_EQ(rebuilds, before) << "the second change restarted the wait";
  HIFilletWait(300);
  EXPECT_EQ(rebuilds, before + 1);
  // The single apply uses the last size, 7, with its wall of 4.5, and not the 3.75 of size 6.
  EXPECT_FLOAT_EQ(feature.WallDistance, 4.5f);
  // Another full interval with no change: the timer must fire once and not repeat.
  HIFilletWait(500);
  EXPECT_EQ(rebuilds, before + 1);
  form.hide();
}

TEST_F(HearingInstrumentFilletForm, TiltMethodAndNonePresets) {
  TOHearingInstrumentFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  ASSERT_EQ(form.ComboBoxTiltMethod->count(), 3);
  EXPECT_EQ(form.ComboBoxTiltMethod->itemText(0), "Three Points");
  EXPECT_EQ(form.ComboBoxTiltMethod->currentIndex(), 2);
  form.ComboBoxTiltMethod->setCurrentIndex(1);
  // Setting the index from code sends no activated signal, which Qt keeps for the user's own
  // choice, so the test calls the handler itself.
  form.ComboBoxTiltMethodChange();
  EXPECT_EQ(form.MainPlane().GetOrientationMode(), 1);
  // "[NONE]" gives the loft its plain settings back.
  form.EditWeightFactorTop->SetValue(3);
  // These are moved off their plain values first, so that the checks after "[NONE]" can tell a
  // reset from settings nobody touched.
  form.EditMethod->SetValue(2);
  form.ChBoxRefineDecimate->setChecked(false);
  form.ComboBoxTipFittingOstrava->setCurrentIndex(0);
  form.ComboBoxTipFittingOstravaChange();
  EXPECT_EQ(form.EditWeightFactorTop->GetValue(), 1);
  EXPECT_EQ(form.EditWeightFactorBottom->GetValue(), 1);
  EXPECT_EQ(form.EditMethod->GetValue(), 1);
  EXPECT_TRUE(form.ChBoxRefineDecimate->isChecked());
  // Autoscale holds the scale bars.
  form.CheckBoxAutoscale->click();
  EXPECT_FALSE(form.TBEKSkinScaleAlong->isEnabled());
  // The two automatic-scale boxes follow each other, and the feature takes the setting without
  // Apply being pressed.
  EXPECT_TRUE(form.ChboxAutomaticScale->isChecked());
  EXPECT_TRUE(feature.AutomaticScaling);
  form.hide();
}

TEST_F(HearingInstrumentFilletForm, OpenTipFittingListLetsOtherWindowsUpAndHelpShowsTheSlot) {
  TRecordingFeatureUIService ui;
  // Declared after the recorder it refers to, so it is taken down before the recorder is
  // destroyed.
  TScopedFeatureUIService scopedUi(ui);
  TOHearingInstrumentFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  form.ComboBoxTipFittingOstrava->showPopup();
  // The suspension lasts just as long as the list is open; closing it has to restore the form's
  // place on top.
  EXPECT_TRUE(form.TopMostSuspended());
  form.ComboBoxTipFittingOstrava->hidePopup();
  EXPECT_FALSE(form.TopMostSuspended());
  // Help shows the slot asked for, and nothing for an empty one.
  feature.SetHelpHeader("Canal tip", 1);
  form.BtnHelpClick(0);
  EXPECT_TRUE(ui.Requests().empty());
  form.BtnHelpClick(1);
  // An assertion, not an expectation, because the next lines read the first request and must not
  // run on an empty list.
  ASSERT_EQ(ui.Requests().size(), 1u);
  EXPECT_EQ(ui.Requests()[0].Kind, TRecordingFeatureUIService::TRequestKind::ShowHelp);
  EXPECT_EQ(ui.Requests()[0].Header, "Canal tip");
  form.hide();
}

TEST_F(HearingInstrumentFilletForm, OstravaVariantRemembersItsChoices) {
  {
    TOFilletFeatureOstravaForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    EXPECT_EQ(form.ComboBoxTiltMethod->currentIndex(), 2) << "Disc without a stored choice";
    EXPECT_EQ(form.MainPlane().GetOrientationMode(), 2);
    EXPECT_FALSE(form.ChBoxAutoApply->isChecked());
    EXPECT_TRUE(form.GroupOstrava->GetCollapsed()) << "outside the hearing-shell skin";
    form.ComboBoxTiltMethod->setCurrentIndex(0);
    form.ComboBoxTiltMethodChange();
    form.ChBoxAutoApply->click();
    // The choices have to be stored by the time this form is gone, since the registry is read
    // right after the block.
    form.hide();
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava"));
  EXPECT_EQ(registry.ReadInteger("FilletTiltMethod"), 0);
  EXPECT_TRUE(registry.ReadBool("AutoApplyFillet"));
  TOFilletFeatureOstravaForm again(&doc);
  again.SetFeature(&feature);
  again.Show();
  EXPECT_EQ(again.ComboBoxTiltMethod->currentIndex(), 0);
  // The restored choice must reach the plane control as well; a check of the combo box alone would
  // miss a plane left in another mode.
  EXPECT_EQ(again.MainPlane().GetOrientationMode(), 0);
  EXPECT_TRUE(again.ChBoxAutoApply->isChecked());
  again.hide();
}
