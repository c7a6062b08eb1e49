// The offset-surface operation form in a document: a rebuild through the
// form, the colour scale of the template type, a failure (input back, the
// gauge hidden), its tree records, the compact panels of the shell editions
// and when the shell workflow's automatic template registration runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EditingFormFixtures.h"
#include "editing/qt/OOffsetSurfaceFeatureFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Gauge.h"
#include "scanproc/registration/EarReferenceFixtures.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr float kOffsetSurfaceFormRadius = editfix::TBallDocumentTest::kBallRadius;

class OffsetSurfaceForm : public editfix::TBallDocumentTest {
 protected:
  // Only the offset-surface form is registered here; the document, the ball and the message sink
  // come from the base fixture.
  void RegisterForms() override { RegisterOffsetSurfaceForm(); }
};

TEST_F(OffsetSurfaceForm, RebuildOffsetsAndTheTemplateTypeShowsTheColourScale) {
  // A view for the scale to dock into.
  TwyOpenGLWindowComponentA view;
  // The size is fixed so that the docking position checked below can be calculated.
  view.FixedViewWidth = 600;
  view.FixedViewHeight = 400;
  doc.SetView(&view);
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
  EXPECT_EQ(form->ComboBoxType->currentIndex(), 1);
  EXPECT_FALSE(form->EditReductionRadius->isEnabled()) << "auto radius is on";
  doc.EditItem(form->GetTreeItem());
  ASSERT_NE(form->ColorScale(), nullptr);
  // Apply is switched off first, so that finding it enabled afterwards can only be due to the
  // changed offset.
  form->BtnApply->setEnabled(false);
  form->EditOffset->SetValue(0.5);
  form->EditOffset->ChangeValue();
  EXPECT_TRUE(form->BtnApply->isEnabled()) << "a changed offset enables Apply";
  form->Rebuild();
  EXPECT_FALSE(form->BtnApply->isEnabled()) << "applied while shown";
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysModel& out = *form->GetOutputModel();
  ASSERT_GT(out.Facets.Count, 0);
  // Each vertex of a ball offset by 0.5 should lie 0.5 beyond the ball's radius. The 0.15 allows
  // for the faceted surface and its new triangulation.
  for (const TSysVertex* v : out.Vertices) EXPECT_NEAR(Radius(v), kOffsetSurfaceFormRadius + 0.5f, 0.15f);
  EXPECT_FALSE(doc.GetGauge()->GetVisible());
  // The normal type has no colours to explain, so its scale stays hidden although the object
  // already exists.
  EXPECT_FALSE(form->ColorScaleShown());

  // Changing the type swaps the group boxes at once, but the scale appears only after the rebuild
  // that produces the colours.
  form->ComboBoxType->setCurrentIndex(2);
  EXPECT_TRUE(form->GroupBoxTemplate->isVisible());
  EXPECT_FALSE(form->GroupBoxNormal->isVisible());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Docked in the view at its right edge, not in a window of its own.
  EXPECT_TRUE(form->ColorScaleShown());
  EXPECT_FALSE(form->ColorScale()->isVisible());
  // The scale takes the rightmost 140 of 600 pixels and so starts at 460.
  EXPECT_EQ(form->ColorScale()->ViewWindow().Left, 600 - 140);
  EXPECT_EQ(form->GetOutputModel()->ColorFlags, 4);
  // A drag on the scale's bar through the view's mouse changes the range.
  {
    const Tni2DWindow& w = form->ColorScale()->ViewWindow();
    const float range = form->ColorScale()->Range;
    // The press falls on the docked scale, and the pointer is then dragged 30 pixels down. The
    // events go through the form, as they do when they arrive from the view.
    const int32_t x = w.Left + w.Width - 50, y = w.Top + 60;
    form->MouseDown(mbLeft, {ssLeft}, x, y);
    // The false result tells the view that the move was not consumed.
    EXPECT_FALSE(form->FreeMouseMove({ssLeft}, x, y + 30)) << "the view keeps navigating";
    form->MouseUp(mbLeft, {}, x, y + 30);
    EXPECT_NE(form->ColorScale()->Range, range);
    // The form's range and the maximum drawn in the view are separate values and must change
    // together.
    EXPECT_FLOAT_EQ(form->ColorScale()->ViewWindow().ColorScale_Max, form->ColorScale()->Range);
  }
  // Pending layout and paint events are handled first, so that the picture shows the finished
  // form.
  QApplication::processEvents();
  editfix::SaveShot(*form, "offset-surface-form.png");
  form->TC1->setCurrentIndex(2);
  QApplication::processEvents();
  editfix::SaveShot(*form, "offset-surface-advanced.png");
  form->BtnCancel->click();
  // Hiding the form frees the scale, so a pointer or reference to it must not be kept beyond this
  // point.
  EXPECT_EQ(form->ColorScale(), nullptr) << "freed when the form hides";
  // The view is local to this test while the document belongs to the fixture and lives longer. It
  // has to be detached before the view is destroyed.
  doc.SetView(nullptr);
}

TEST_F(OffsetSurfaceForm, AFailedOffsetPutsTheInputBackAndHidesTheGauge) {
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
  doc.EditItem(form->GetTreeItem());
  // Far inside the ball no offset point lies at its distance.
  form->EditOffset->SetValue(-30.0);
  form->BtnApply->setEnabled(true);
  messages.Clear();
  // Left over from an earlier step: the failed rebuild must still hide it.
  doc.GetGauge()->SetVisible(true);
  doc.GetGauge()->SetProgress(50);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  // A failed rebuild leaves the input's facets in the output, so later features still receive a
  // complete model.
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count) << "the input again";
  EXPECT_EQ(messages.LastText(), "Unable to perform surface offset (cannot rebuild kuOffsetComponentA1)");
  EXPECT_FALSE(doc.GetGauge()->GetVisible());
  // The progress is reset as well as hidden, or the next step would start at the old 50.
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 0);
  form->BtnCancel->click();
}

TEST_F(OffsetSurfaceForm, RecordKeepsSettingsAndRegistrationAndReadsTheSecondVersion) {
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
  form->ComboBoxType->setCurrentIndex(3);
  form->EditOffset->SetValue(0.75);
  form->ChBoxReduce->setChecked(true);
  form->EditReduce->SetValue(8000);
  // These values have no control of their own, so the record must take them from the form's
  // fields.
  form->EKSkinFileName_SAVE = "impression";
  form->EKSkinFacets_SAVE = 1234;
  form->ManualReg_SAVE = true;
  // The two elements lie in different rows and columns and differ in sign, so a transposed or
  // shifted matrix would not pass.
  form->CurrentRegistration[0][3] = 2.5f;
  form->CurrentRegistration[2][1] = -0.25f;
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  const size_t at = editfix::RecordAt(file, 3, 31);
  ASSERT_GT(at, 0u);
  EXPECT_EQ(file[at + 10], 4);
  {
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    auto* f = editfix::FirstFormOf<TOOffsetSurfaceFeatureForm>(back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(f->EditOffset->GetValue(), 0.75);
    EXPECT_TRUE(f->ChBoxReduce->isChecked());
    EXPECT_DOUBLE_EQ(f->EditReduce->GetValue(), 8000);
    EXPECT_EQ(f->EKSkinFileName_SAVE, "impression");
    EXPECT_EQ(f->EKSkinFacets_SAVE, 1234);
    EXPECT_TRUE(f->ManualReg_SAVE);
    EXPECT_FLOAT_EQ(f->CurrentRegistration[0][3], 2.5f);
    EXPECT_FLOAT_EQ(f->CurrentRegistration[2][1], -0.25f);
    // An element the test never touched must come back as in the identity.
    EXPECT_FLOAT_EQ(f->CurrentRegistration[3][3], 1.0f);
    // Saving the reopened document must give the same bytes, which also covers settings not
    // compared one by one above.
    EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
  }

  // The second version: a fixed 24-byte block.
  TFixedRecordLayout old;
  // This layout exists to produce a file of the second version, which the form's own registration
  // no longer writes. Offsets and size must match that version exactly: the last four-byte value
  // starts at 20 and so ends the block at 24.
  old.Kind = afOOffsetFa;
  old.WriteVersion = 2;
  old.FirstReadVersion = old.LastReadVersion = 2;
  old.BlockSize = 24;
  using T = TFixedFieldType;
  old.Fields = {ControlField(0, T::Int32, "ComboBoxType", 2),
                ControlField(4, T::Single, "EditOffset", 2),
                ControlField(8, T::Bool, "ChBoxKeyFeature", 2),
                ControlField(11, T::Bool, "ChBoxAutoCalcReductionRadius", 2),
                ControlField(12, T::Single, "EditReductionRadius", 2),
                ControlField(16, T::Bool, "ChBoxPostSmoothing", 2),
                ControlField(20, T::Single, "EditPostSmoothingAccuracy", 2)};
  // The controls now differ from the first half of the test, except for the offset, which is still
  // 0.75.
  form->ComboBoxType->setCurrentIndex(0);
  form->ChBoxKeyFeature->setChecked(true);
  form->ChBoxAutoCalcReductionRadius->setChecked(false);
  form->EditReductionRadius->SetValue(0.8);
  form->ChBoxPostSmoothing->setChecked(false);
  form->EditPostSmoothingAccuracy->SetValue(0.05);
  // The old layout replaces the form's registration only while the file is written. The real one
  // has to be back before reading, because its handling of the old version is what is being
  // tested.
  RegisterTreeFileKind(afOOffsetFa, FixedRecord(old));
  const std::vector<uint8_t> version2 = BuildTreeFile(doc, GlobalMordanaProperty());
  RegisterOffsetSurfaceForm();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, version2, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<TOOffsetSurfaceFeatureForm>(back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ComboBoxType->currentIndex(), 0);
  // 0.75 is exact in single precision, while 0.8 and 0.05 are not and are therefore compared with
  // a tolerance.
  EXPECT_DOUBLE_EQ(f->EditOffset->GetValue(), 0.75);
  EXPECT_TRUE(f->GetKeyFeature());
  EXPECT_FALSE(f->ChBoxAutoCalcReductionRadius->isChecked());
  EXPECT_TRUE(f->EditReductionRadius->isEnabled()) << "the handlers tidy the controls";
  EXPECT_NEAR(f->EditReductionRadius->GetValue(), 0.8, 1e-6);
  EXPECT_FALSE(f->ChBoxPostSmoothing->isChecked());
  EXPECT_NEAR(f->EditPostSmoothingAccuracy->GetValue(), 0.05, 1e-6);
  // The flag was still set on the form that was saved, so false shows that the old record does not
  // carry it and the default applies.
  EXPECT_FALSE(f->ManualReg_SAVE) << "not in the second version";
}

TEST(OffsetSurfaceReductionEntry, FollowsTheTriangleTarget) {
  // The cases sit on both sides of each limit: 7499 still gives entry 1 and 7500 gives entry 2,
  // 14999 gives 2 and 15000 gives 3. Without reduction the target is ignored and the entry is 0.
  struct {
    bool reduce;
    double target;
    int entry;
  } const cases[] = {{false, 5000, 0}, {true, 1000, 1},  {true, 7499, 1},  {true, 7500, 2},
                     {true, 14999, 2}, {true, 15000, 3}, {true, 500000, 3}};
  for (const auto& c : cases) EXPECT_EQ(ReductionEntryOf(c.reduce, c.target), c.entry) << c.target;
}

TEST_F(OffsetSurfaceForm, CompactPanelsDriveTheOffsetAndTheTarget) {
  // The compact panels are shown at user level 0; the end of the test returns to level 1.
  GlobalMordanaProperty().UserLevel = 0;
  struct {
    uint8_t edition;
    const char* shot;
  } const editions[] = {{1, "offset-surface-panel-ekskin.png"}, {15, "offset-surface-panel-kestrel.png"}};
  for (const auto& e : editions) {
    SCOPED_TRACE(e.edition);
    GlobalMordanaProperty().Edition = e.edition;
    auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
    form->ChBoxReduce->setChecked(true);
    form->EditReduce->SetValue(12000);
    doc.EditItem(form->GetTreeItem());
    const bool skin = e.edition == 1;
    // Both panels have the same set of controls under different names. Choosing them here lets one
    // sequence of checks serve both.
    QWidget* panel = skin ? form->PanelEKSkin : form->PanelKestrelSkin;
    QSlider* bar = skin ? form->EKModelSkinTrackBar : form->KestrelSkinTrackBar;
    QComboBox* reduction = skin ? form->ComboBoxEKSkinReduction : form->ComboBoxKestrelSkinReduction;
    QLabel* distance = skin ? form->LabelDistance : form->LabelKestrelDistance;
    QProgressBar* gauge = skin ? form->ProgressBarEKSkin : form->ProgressBarKestrelSkin;
    ASSERT_EQ(form->ShownEditionPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(form->TC1->isVisible()) << "the panel is the whole client";
    EXPECT_EQ(form->ComboBoxType->currentIndex(), 1) << "the only template entry leaves the re-triangulated type";
    // The bars differ in resolution: 0.1 mm is 20 steps of 0.005 mm on the first and 2 steps of
    // 0.05 mm on the second.
    EXPECT_EQ(bar->value(), skin ? 20 : 2) << "the offset of 0.1 mm";
    // The list has only a few fixed targets, so a value between them shows as an entry. 12000 lies
    // between the limits 7500 and 15000, which selects entry 2.
    EXPECT_EQ(reduction->currentIndex(), 2) << "12000 shows as 10000";
    EXPECT_EQ(distance->text(), QStringLiteral("0.10"));

    bar->setValue(0);
    EXPECT_FALSE(reduction->isEnabled()) << "nothing to reduce without an offset";
    // Half the bar is 0.5 mm on either panel, whatever its number of steps.
    bar->setValue(bar->maximum() / 2);
    EXPECT_DOUBLE_EQ(form->EditOffset->GetValue(), 0.5);
    EXPECT_EQ(distance->text(), QStringLiteral("0.50"));
    EXPECT_TRUE(reduction->isEnabled());
    reduction->setCurrentIndex(1);
    // QComboBox emits activated only when the user chooses an entry. Setting the index in code
    // does not, so the signal is sent by hand to run the handler.
    emit reduction->activated(1);
    EXPECT_TRUE(form->ChBoxReduce->isChecked());
    EXPECT_DOUBLE_EQ(form->EditReduce->GetValue(), 5000);
    QApplication::processEvents();
    editfix::SaveShot(*form, e.shot);

    // The panel's Apply offsets through the panel's own gauge.
    ASSERT_TRUE((skin ? form->BtnEKSkinApply : form->BtnKestrelSkinApply)->isEnabled());
    ASSERT_TRUE(form->BtnApply->isEnabled());
    (skin ? form->BtnEKSkinApply : form->BtnKestrelSkinApply)->click();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    // The target is an upper limit, and the reduced surface must still keep the offset distance
    // checked next.
    EXPECT_LE(form->GetOutputModel()->Facets.Count, 5000);
    for (const TSysVertex* v : form->GetOutputModel()->Vertices)
      EXPECT_NEAR(Radius(v), kOffsetSurfaceFormRadius + 0.5f, 0.15f);
    EXPECT_FALSE(gauge->isVisible());
    // The list is hidden during the run while the panel's gauge shows the progress, and both must
    // be restored afterwards.
    EXPECT_TRUE(reduction->isVisible()) << "shown again after the run";
    reduction->setCurrentIndex(0);
    emit reduction->activated(0);
    // Entry 0 means no reduction and clears the check box on the hidden tab.
    EXPECT_FALSE(form->ChBoxReduce->isChecked());
    // Closes this form before the next edition inserts its own.
    form->BtnOK->click();
  }
  // An administrator gets the tabs.
  GlobalMordanaProperty().UserLevel = 1;
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
  doc.EditItem(form->GetTreeItem());
  // The edition is still 15 from the last round, so the user level alone brings the tabs back.
  EXPECT_EQ(form->ShownEditionPanel(), nullptr);
  EXPECT_TRUE(form->TC1->isVisible());
  form->BtnCancel->click();
}

// The shell workflow's offset step: the automatic registration needs the
// program folder's templates, and a manual registration holds only for the
// impression it was made on.
class OffsetSkinStep : public OffsetSurfaceForm {
 protected:
  // The base is set up first, because the temporary directory and document come from it. That
  // directory then serves as the program folder and has no templates until a test writes them.
  void SetUp() override {
    OffsetSurfaceForm::SetUp();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().UserLevel = 1;
    ::setenv("WB_PROGRAM_DIR", dir.Path().c_str(), 1);
    // The function reads the member at each call, so a change to step takes effect at once. It
    // captures this fixture and must be removed before the fixture is destroyed.
    OffsetSkinStepQuery() = [this](const TOOffsetSurfaceFeatureForm&) { return step; };
  }
  // Undone in reverse order, with the base last, because it owns the directory the environment
  // variable names.
  void TearDown() override {
    OffsetSkinStepQuery() = nullptr;
    ::unsetenv("WB_PROGRAM_DIR");
    OffsetSurfaceForm::TearDown();
  }
  // The impression the workflow reports: its name and its facet count are what a stored manual
  // registration is compared with.
  TOffsetSkinStep step{nullptr, "impression", 1280};
};

TEST_F(OffsetSkinStep, MissingTemplatesFailClearlyAndAManualRegistrationSkipsThem) {
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, model);
  form->EditOffset->SetValue(0.5);
  form->ManualReg_SAVE = true;
  // The facet count agrees and only the name differs, which is enough to make the registration
  // invalid.
  form->EKSkinFileName_SAVE = "another impression";
  form->EKSkinFacets_SAVE = step.ImpressionFacets;
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->ManualReg_SAVE) << "made for another impression";
  form->BtnApply->setEnabled(true);
  // With the manual registration dropped, the rebuild has to register automatically and so needs
  // the template file, which is not there.
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform surface offset (Template file \"OffsetTemplate.wrl\" was not found in the program "
            "folder)");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count) << "the input again";
  form->BtnCancel->click();

  // Kept for this impression, the registration is not redone.
  form->ManualReg_SAVE = true;
  form->EKSkinFileName_SAVE = step.ImpressionFileName;
  // The value is a marker: an automatic registration would overwrite it, so finding 4 after the
  // rebuild shows that none ran. The templates are still missing, which would also have made it
  // fail.
  form->CurrentRegistration[0][3] = 4.0f;
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->ManualReg_SAVE);
  form->BtnApply->setEnabled(true);
  // Removes the message of the failed rebuild, so that the count of 0 below speaks for this one
  // alone.
  messages.Clear();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_FLOAT_EQ(form->CurrentRegistration[0][3], 4.0f);
  EXPECT_EQ(messages.Count(), 0u);
  form->BtnCancel->click();

  // Without the workflow the form is no offset step at all.
  OffsetSkinStepQuery() = nullptr;
  // No manual registration and no templates failed earlier in this test. The rebuild now succeeds
  // because, with no step reported, registration is not attempted.
  form->ManualReg_SAVE = false;
  doc.EditItem(form->GetTreeItem());
  form->BtnApply->setEnabled(true);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  form->BtnCancel->click();
}

TEST_F(OffsetSkinStep, RegistersTheTemplatesAndCarriesTheirCurvesOntoTheOffset) {
  eartest::WriteReferences(dir.File("OffsetTemplate.wrl"), dir.File("canal.stl"));
  // The canal reference is written as STL by the fixture and converted here, because the program
  // folder needs it as VRML.
  TSysModel canal;
  canal.LoadFromFile(dir.File("canal.stl"), nullptr, 0, 100, false);
  canal.SaveToVRML(dir.File("CanelTemplate.wrl"), "Canal", 0, 100, nullptr);
  const TMatrix4x4f pose = regtest::RigidTransform({0.2f, 0.5f, 1}, 8, {2, -1, 1});
  TSysModel scan;
  // The scan is the ear moved by a known pose, which gives the registration an exact answer to be
  // measured against.
  eartest::MakeScan(scan, false, pose);
  scan.SaveToSTLFile(dir.File("ear.stl"), nullptr);
  TFeatureTreeItem* ear = OpenFile(dir.File("ear.stl"));
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, ear);
  form->EditOffset->SetValue(0.3);
  form->BtnApply->setEnabled(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The registration leads from the scan back to the template, so it is compared with the inverse
  // of the pose.
  EXPECT_LT(regtest::PoseError(form->CurrentRegistration, regtest::RigidInverse(pose)).Degrees, 1.5);
  // An automatic result is also stored as the saved registration.
  EXPECT_TRUE(MatrixEquals4x4f(form->SavedRegistration, form->CurrentRegistration));
  const TSysModel& out = *form->GetOutputModel();
  const TSysSpline* ring = out.Splines->FindByName("Ring");
  ASSERT_NE(ring, nullptr) << "the template's curves came along";
  EXPECT_FALSE(out.Splines->Visible);
  // In the impression's frame: the ring lies about the offset surface.
  float farthest = 0;
  // For each point of the ring the nearest surface vertex is found, and the largest of these
  // distances is kept. A single stray point is therefore enough to fail, where an average could
  // hide it.
  for (const TSysVertex* p : ring->Points()) {
    float nearest = 1e9f;
    for (const TSysVertex* v : out.Vertices)
      nearest = std::min(nearest, VectorLength3f(VectorSub3f(p->Position(), v->Position())));
    farthest = std::max(farthest, nearest);
  }
  EXPECT_LT(farthest, 1.0f);
}

TEST_F(OffsetSkinStep, TemplateTypeOffsetsByTheRegisteredTemplate) {
  TSysModel templ, scan;
  templtest::MakeTemplate(templ);
  templ.SaveToVRML(dir.File("TemplateOffsetTemplate.wrl"), "Template", 0, 100, nullptr);
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  templtest::MakeScan(scan, pose);
  scan.SaveToSTLFile(dir.File("scan.stl"), nullptr);
  auto* form = Insert<TOOffsetSurfaceFeatureForm>(afOOffsetFa, OpenFile(dir.File("scan.stl")));
  // The offset control is left alone, as this type takes its distances from the template.
  form->ComboBoxType->setCurrentIndex(2);
  form->ChBoxReduce->setChecked(true);
  form->EditReduce->SetValue(2000);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const regtest::TPoseError e = regtest::PoseError(form->CurrentRegistration, regtest::RigidInverse(pose));
  // The pose turns the scan by 10 degrees and shifts it by 3, so these limits cannot be met by
  // leaving it where it is.
  EXPECT_LT(e.Degrees, 1);
  EXPECT_LT(e.Shift, 0.2);
  EXPECT_TRUE(MatrixEquals4x4f(form->SavedRegistration, form->CurrentRegistration));
  const TSysModel& out = *form->GetOutputModel();
  EXPECT_NE(out.Splines->FindByName("RegisterCutTop"), nullptr) << "the template's cuts came along";
  // The lower limit guards against a surface that is mostly lost, which the reduction target of
  // 2000 alone would accept.
  EXPECT_GT(out.Facets.Count, 1000);
  EXPECT_LE(out.Facets.Count, 2000);
}

}  // namespace
