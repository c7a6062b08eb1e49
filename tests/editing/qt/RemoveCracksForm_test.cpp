// The Remove Artefacts form in a document: a closed curve round a planted
// spike is applied only by Apply, cut away and closed; the record keeps
// the items and rebuilds to the same model, and a record whose entry count
// exceeds its length loads the entries that fit and reports the rest;
// Delete in the list, the panels of the hearing-shell, scanning and
// last-scan editions with their radius sliders, and the form's pictures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <cstring>
#include <numbers>

#include "EditingFormFixtures.h"
#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

using RemoveCracksFormForm = TORemoveCracksFeatureForm;

// Puts a sphere of radius 10 with one vertex pulled out to 14 through an STL file into a document,
// then inserts the form on that node. The tests press rays straight into the form's operation
// instead of sending mouse events, so they refresh the list and enable Apply themselves. Success
// is measured on the output model: a largest vertex distance near 14 means the spike is still
// there, below 10.2 means it was cut.
class RemoveCracksForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterRemoveCracksForm();
    TDocumentFormTest::SetUp();
    // An edition without a skin panel unless a test chooses one.
    GlobalMordanaProperty().Edition = 2;
    holefix::MakeRoundSphere(sphere, 4, 10.0f);
    TSysVertex* tip = nullptr;
    for (TSysVertex* v : sphere.Vertices)
      if (!tip || v->X > tip->X) tip = v;
    // Only X changes, so the spike points along the X axis, the axis that RingTheSpike circles.
    // The tip's Y and Z are small enough for its distance from the origin to stay within 0.01 of
    // 14.
    tip->SetPosition({14, tip->Y, tip->Z});
    // The document reads the spike from the file, so the sphere must be changed before it is
    // saved; later edits to it would not reach the node.
    sphere.SaveToSTLFile(dir.File("spike.stl"), nullptr);
    node = OpenFile(dir.File("spike.stl"));
    form = Insert<RemoveCracksFormForm>(afORemoveCracks, node);
  }
  // Eight points round the spike, closed by a double click.
  void RingTheSpike() {
    // Nine presses make eight points: k % 8 sends the last press along the first ray again, and
    // only that one carries the double-click flag. Each direction lies 0.18 rad off the X axis,
    // which on the radius 10 sphere is a ring of about 1.8 round the spike. The rays start at
    // distance 40, outside the tip at 14, and point at the centre.
    const TRemoveCracksSettings s = form->Settings();
    for (int k = 0; k <= 8; ++k) {
      const float t = 2 * std::numbers::pi_v<float> * static_cast<float>(k % 8) / 8;
      const TVector3f u =
          VectorNormalize3f({std::cos(0.18f), std::sin(0.18f) * std::cos(t), std::sin(0.18f) * std::sin(t)});
      form->Operation().Press(TRemoveCracksMode::Spline, VectorScale3f(u, 40), VectorScale3f(u, -1), k == 8, s);
    }
    // The presses went to the operation directly, so the list is filled here; the tests read its
    // count and select its first row.
    form->Operation().Component().RefreshListBox();
  }
  // Distance from the origin to the farthest vertex. The sphere is centred there, so one remaining
  // spike vertex is enough to lift the result from about 10 to 14.
  static float Largest(const TSysModel& m) {
    float r = 0;
    for (const TSysVertex* v : m.Vertices) r = std::max(r, VectorLength3f(v->Position()));
    return r;
  }

  TSysModel sphere;
  TFeatureTreeItem* node = nullptr;
  RemoveCracksFormForm* form = nullptr;
};

}  // namespace

TEST_F(RemoveCracksForm, ApplyRunsTheItemsAndTheRecordBringsThemBack) {
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Remove Artefacts"));
  EXPECT_FALSE(form->BtnApply->isEnabled());
  RingTheSpike();
  ASSERT_EQ(form->Operation().Component().Count, 1);
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 1);
  EXPECT_EQ(form->ListBoxSelectionItems->item(0)->text(), QStringLiteral("Spline"));
  // Without Apply the output is the input.
  form->Rebuild();
  EXPECT_NEAR(Largest(*form->GetOutputModel()), 14, 0.01);
  // Enabled by hand because the presses did not pass through the form. The check after Apply then
  // shows that Apply itself turned the button off.
  form->BtnApply->setEnabled(true);
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_LT(Largest(*form->GetOutputModel()), 10.2f);
  EXPECT_FALSE(form->BtnApply->isEnabled()) << "Apply waits for the next change";
  editfix::SaveShot(*form, "remove-artefacts-form.png");
  form->BtnOKClick();
  EXPECT_FALSE(form->isVisible());
  // The facet count after OK is the reference for both the hidden rebuild and the reloaded
  // document below.
  const int32_t repaired = form->GetOutputModel()->Facets.Count;
  EXPECT_LT(Largest(*form->GetOutputModel()), 10.2f);

  // A rebuild of the hidden form runs every item again.
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, repaired);

  std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The offset of the form's record in the file; zero counts as not found. The length is read 2
  // bytes into the record and the version 10 bytes in, by memcpy because these offsets need not be
  // aligned.
  const size_t record = editfix::RecordAt(file, 3, 28);
  ASSERT_NE(record, 0u);
  uint16_t version = 0;
  uint32_t length = 0;
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 3);
  // The last term grows with the curve: eight points at 24 bytes are 192, which makes 780 in all.
  // A change to what is stored per point or per item shows up here.
  EXPECT_EQ(length, 512u + 28 + 48 + 24 * 8);
  {
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    auto* again = editfix::FirstFormOf<RemoveCracksFormForm>(back);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Operation().Component().Count, 1);
    EXPECT_TRUE(again->Operation().Component().ItemAt(0)->SplineSel->Closed);
    EXPECT_TRUE(again->BtnClear->isEnabled());
    // Loading alone is not taken as proof: the node is rebuilt from the stored item, and its facet
    // count must equal that of the first document.
    back.RebuildItem(again->GetTreeItem());
    ASSERT_TRUE(again->GetRebuildSucceeded());
    EXPECT_EQ(again->GetOutputModel()->Facets.Count, repaired);
  }

  // The count says three entries; the record holds one.
  const int32_t three = 3;
  // Only the count at the start of the record's data is changed; the stored length still covers
  // one item. The reader therefore loads one entry, and the "2 of 3" in its message counts the two
  // it could not read.
  std::memcpy(&file[record + kTreeFileDataOffset], &three, 4);
  TAssyForm cut;
  cut.InitFeatureTree();
  const TTreeFileReadResult read = ReadTreeFileBytes(cut, file, GlobalMordanaProperty(), "test");
  ASSERT_FALSE(read.Problems.empty());
  EXPECT_NE(read.Problems.front().find("2 of 3 artefact items"), std::string::npos) << read.Problems.front();
  auto* partial = editfix::FirstFormOf<RemoveCracksFormForm>(cut);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->Operation().Component().Count, 1);
}

TEST_F(RemoveCracksForm, DeleteKeyRemovesTheSelectedItemAndTheLastOneRestoresTheStartModel) {
  doc.EditItem(form->GetTreeItem());
  RingTheSpike();
  form->BtnApply->setEnabled(true);
  form->BtnApplyClick();
  ASSERT_LT(Largest(*form->GetOutputModel()), 10.2f);
  // The key handler works on the selected rows, so the row is selected first. Key code 46 is
  // Delete; the same code is sent with Ctrl and then without, and only the second call may remove
  // the item.
  form->ListBoxSelectionItems->item(0)->setSelected(true);
  TShiftState ctrl;
  ctrl.Include(ssCtrl);
  form->ListBoxSelectionItemsKeyDown(46, ctrl);
  EXPECT_EQ(form->Operation().Component().Count, 1) << "Ctrl+Delete does nothing";
  form->ListBoxSelectionItemsKeyDown(46, TShiftState{});
  EXPECT_EQ(form->Operation().Component().Count, 0);
  EXPECT_EQ(form->ListBoxSelectionItems->count(), 0);
  EXPECT_NEAR(Largest(*form->GetOutputModel()), 14, 0.01) << "the model the form started from";
  EXPECT_FALSE(form->BtnApply->isEnabled());
  EXPECT_FALSE(form->BtnClear->isEnabled());
  EXPECT_FALSE(form->EditMode());
}

TEST_F(RemoveCracksForm, TheSkinPanelsOfTheHearingShellScanningAndLastScanEditions) {
  // The blocks share one form and run in order. Edition and user level are set before each
  // EditItem, and each block ends with Cancel so that the next EditItem opens the form again under
  // the new values.
  GlobalMordanaProperty().UserLevel = 0;
  {
    SCOPED_TRACE("hearing shell");
    GlobalMordanaProperty().Edition = 1;
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->PanelEKSkin->isVisible());
    EXPECT_TRUE(form->BtnSplineOstrava->isChecked());
    EXPECT_FALSE(form->EKSkinTrackBarSize->isEnabled()) << "no radius for a closed curve";
    // The panel's buttons drive the form's main ones: a click here must check BtnPaint, and the
    // slider must write to PBSpinEditRadius.
    form->BtnPaintOstrava->click();
    EXPECT_TRUE(form->BtnPaint->isChecked());
    EXPECT_TRUE(form->EKSkinTrackBarSize->isEnabled());
    form->EKSkinTrackBarSize->setValue(0);
    EXPECT_NEAR(form->PBSpinEditRadius->GetValue(), 0.8, 1e-6);
    // Works although Paint is now the chosen tool, because the helper passes the Spline mode to
    // Press itself.
    RingTheSpike();
    form->BtnApply->setEnabled(true);
    form->BtnApplyEKSkin->click();
    EXPECT_EQ(form->ListBoxSelectionItemsOstrava->count(), 1);
    editfix::SaveShot(*form, "remove-artefacts-hearing-shell.png");
    form->BtnCancelClick();
  }
  {
    SCOPED_TRACE("scanning");
    GlobalMordanaProperty().Edition = 4;
    GlobalMordanaProperty().UserLevel = 1;
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->PanelEKSkin->isVisible()) << "whatever the user level";
    // The hearing-shell block left one item behind, so a zero here shows that it did not survive
    // the cancel and reopening.
    EXPECT_EQ(form->Operation().Component().Count, 0) << "the items are cleared";
    EXPECT_FALSE(form->BtnClearOstrava->isEnabled());
    EXPECT_TRUE(form->BtnPaint->isChecked());
    EXPECT_FALSE(form->BtnSplineOstrava->isVisible());
    EXPECT_TRUE(form->BtnOKEKSkin->isVisible());
    // Each edition has its own slider scale: position 6 gives 0.7 here, while position 0 gave 0.8
    // in the hearing-shell panel.
    form->EKSkinTrackBarSize->setValue(6);
    EXPECT_NEAR(form->PBSpinEditRadius->GetValue(), 0.7, 1e-6);
    editfix::SaveShot(*form, "remove-artefacts-scanning.png");
    form->BtnCancelClick();
  }
  {
    SCOPED_TRACE("last scan");
    GlobalMordanaProperty().Edition = 7;
    GlobalMordanaProperty().UserLevel = 0;
    int placed = 0;
    // The placer is shared by the whole program and the replacement captures a local counter by
    // reference. It is put back right after EditItem, before the first ASSERT that could leave the
    // test early.
    const TLastScanPanelPlacer savedPlacer = LastScanPanelPlacer();
    LastScanPanelPlacer() = [&](QWidget& placedForm, TAssemblyForm*) {
      ++placed;
      placedForm.move(60, 70);
    };
    doc.EditItem(form->GetTreeItem());
    LastScanPanelPlacer() = savedPlacer;
    ASSERT_TRUE(form->PanelLast->isVisible());
    EXPECT_EQ(placed, 1) << "placed like the other last forms";
    EXPECT_EQ(form->pos(), QPoint(60, 70));
    EXPECT_EQ(form->TC1->currentWidget(), form->PanelSettings) << "the settings page alone";
    EXPECT_FALSE(form->TC1->tabBar()->isVisible());
    for (QPushButton* button : {form->BtnOK, form->BtnCancel, form->BtnApply}) EXPECT_FALSE(button->isVisible());
    EXPECT_LE(form->height(), form->TC1->height() + 30) << "the form no larger than its settings";
    EXPECT_FALSE(form->PanelEKSkin->isVisible());
    EXPECT_EQ(form->EditExtendSelection->GetValue(), 0) << "no grown selection in this edition";
    // Tube needs a radius and no direction, Spline the reverse box, so the two tools swap the
    // panels. The small controls must also pass their values on to the form's full ones.
    form->BtnTube->click();
    EXPECT_TRUE(form->PanelLastPaintSelection->isVisible());
    EXPECT_FALSE(form->PanelLastReverse->isVisible());
    EXPECT_EQ(form->TrackBarLastRadius->value(), 1);
    form->TrackBarLastRadius->setValue(2);
    EXPECT_NEAR(form->PBSpinEditRadius->GetValue(), 1.7, 1e-6);
    form->BtnSpline->click();
    EXPECT_TRUE(form->PanelLastReverse->isVisible());
    form->CheckBoxLastReverse->setChecked(true);
    EXPECT_TRUE(form->ChBoxReverseDirection->isChecked());
    editfix::SaveShot(*form, "remove-artefacts-last-scan.png");
    form->BtnCancelClick();
  }
  {
    SCOPED_TRACE("last scan, administrator");
    // The edition stays 7 and only the user level changes, so the tabs and OK hidden in the
    // previous block have to come back on the same form.
    GlobalMordanaProperty().UserLevel = 1;
    doc.EditItem(form->GetTreeItem());
    EXPECT_FALSE(form->PanelLast->isVisible());
    EXPECT_TRUE(form->TC1->tabBar()->isVisible());
    EXPECT_TRUE(form->BtnOK->isVisible());
    form->BtnCancelClick();
  }
}
