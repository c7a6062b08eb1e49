// The die registration's editors offscreen: the settings both ways, the
// "Select Die" panel whose OK waits for the cast point, "Add" with and
// without the document's link candidate, the form heights that follow a
// folded group, the fixed place and the first-show theme.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/BaseFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "scanproc/qt/EditorHeightsQt.h"
#include "scanproc/qt/OMultiPtRegisterFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanMergeFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanRegisterFeatureBaseFormUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tests/scanner/RecordingWorkflowSkin.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Saves a picture of the form as it stands at the call, and does nothing when the variable is
// unset. The result of save is ignored, so a folder that can't be written to doesn't fail the
// test.
void TeethScanRegisterEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

// The form isn't shown here, so both copies are called by hand. The values show the rounding each
// way: the label cuts 0.01234 to three decimals, and 20.4 in the second spin box reaches the
// feature as 20.
TEST(TeethScanRegisterEditor, SettingsBothWaysAndTheErrorLabel) {
  QtTestApp();
  TOTeethScanRegisterFeature f;
  f.iICPLoops = 4;
  f.MatchProcentage = 12;
  f.RegisterError = 0.01234f;
  TOTeethScanRegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.PBSuperSpin1->GetValue(), 4);
  EXPECT_EQ(form.TntLabelError->text().toStdString(), "Error: 0.012");
  form.PBSuperSpin1->SetValue(6);
  form.PBSuperSpin2->SetValue(20.4);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.iICPLoops, 6);
  EXPECT_EQ(f.MatchProcentage, 20);  // a whole number
}

// OK depends on two points held by the feature, each counting as picked once its length is above
// 0. The test fills them one at a time, with a refresh of the button after each.
TEST(TeethScanRegisterEditor, SelectDieEnablesOkOnceTheCastPointIsPicked) {
  QtTestApp();
  TSysModel die, output;
  dietest::MakeCast(die, true);
  TOTeethScanRegisterFeature f;
  f.SetInputModel(&die);
  f.SetOutputModel(&output);
  // Set to something other than zero before the show, since otherwise the check that showing
  // clears it would pass without any reset.
  f.DestMatchPoint = {3, 3, 3};
  TOTeethScanRegisterFeaturePelvaraForm form;
  form.SetFeature(&f);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Select Die");
  EXPECT_FALSE(form.BtnDieOK->isEnabled());
  EXPECT_EQ(VectorLength3f(f.DestMatchPoint), 0) << "showing resets both points";
  EXPECT_FALSE(form.BtnReset->isVisible());
  EXPECT_TRUE(form.LabelPair1->isVisible());
  // Only the die under the ray, no cast linked: the die point is taken,
  // OK stays off.
  form.PickAlong({0, 50, 0}, {0, -1, 0});
  form.UpdateOkButton();
  EXPECT_GT(VectorLength3f(f.InputMatchPoint), 0);
  EXPECT_FALSE(form.BtnDieOK->isEnabled());
  // With no cast linked a pick can't supply this point, so it is written straight into the
  // feature. The button doesn't watch the feature, hence the UpdateOkButton call that follows.
  f.DestMatchPoint = {0, 7, 0};
  form.UpdateOkButton();
  EXPECT_TRUE(form.BtnDieOK->isEnabled());
  TeethScanRegisterEditorsSnapshot(form, "select_die.png");
  form.hide();
  EXPECT_FALSE(form.LabelPair1->isVisible());
}

// 1.25 and 0.5 are both exact in binary, so comparing for equality holds although the values pass
// between float and double. A value such as 0.1 would need a tolerance here.
TEST(TeethScanMergeEditor, SettingsBothWays) {
  QtTestApp();
  TOTeethScanMergeFeature f;
  f.fRejectDist = 1.25f;
  TOTeethScanMergeFeatureBaseForm form;
  form.SetFeature(&f);
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.PBNumEdit1->GetValue(), 1.25f);
  EXPECT_FALSE(form.CheckOnlyRemove->isChecked());
  EXPECT_EQ(form.TntLabelError->text().toStdString(), "Error: 0.000");
  form.PBNumEdit1->SetValue(0.5);
  form.CheckOnlyRemove->setChecked(true);
  form.CopySettingsToFeature();
  EXPECT_EQ(f.fRejectDist, 0.5f);
  EXPECT_TRUE(f.OnlyRemoveOverlappingMesh);
}

// A document that offers a model node for "Add" and records what it themes.
class TCandidateDocument : public TAssyForm, public ILinkCandidateSource {
 public:
  // The model node hung in the tree. It is kept apart from Offer, so a test decides when "Add"
  // gets to see it.
  TPModelFeature* Node = nullptr;
  // What GetLinkCandidate hands out; null until a test sets it, which stands for nothing offered.
  TObject* Offer = nullptr;
  // One entry per ApplyTheme call, repeats included, so its size counts the calls.
  std::vector<TObject*> Themed;
  TCandidateDocument() {
    InitFeatureTree();  // the root item holds index 0
    TFeatureTreeItem* item = FeatureTree.Add(nullptr, "Cast 1");
    Node = new TPModelFeature(this);
    // Item and node are tied in both directions: the item's data leads to the node, and
    // SetTreeItem leads back. The item's text, "Cast 1", is what the editor's link list later
    // shows.
    item->SetData(Node);
    Node->SetTreeItem(item);
    dietest::MakeCast(*Node->GetModel(), false, 3, 0.5);
  }
  TObject* GetLinkCandidate() override { return Offer; }
  // Records the control without calling the base, so no theme is applied in these tests.
  void ApplyTheme(TObject* control) override { Themed.push_back(control); }
};

TEST(TeethScanEditors, AddLinksTheDocumentsCandidateOnly) {
  QtTestApp();
  // Declared first and so destroyed last: each form goes before its feature, and the document
  // outlives them all.
  TCandidateDocument doc;
  TOTeethScanRegisterFeature reg(&doc);
  TOTeethScanRegisterFeatureBaseForm regForm(&doc);
  regForm.SetFeature(&reg);
  TOTeethScanMergeFeature merge(&doc);
  TOTeethScanMergeFeatureBaseForm mergeForm(&doc);
  mergeForm.SetFeature(&merge);
  // Nothing offered, or something that is no feature: nothing is linked.
  for (TObject* offer : {static_cast<TObject*>(nullptr), regForm.AsObject()}) {
    doc.Offer = offer;
    regForm.BtnAddClick();
    mergeForm.BtnAddClick();
    EXPECT_EQ(reg.GetDestinationFeature(), nullptr);
    EXPECT_EQ(reg.DestinationModel, nullptr);
    EXPECT_EQ(merge.GetDestinationFeature(), nullptr);
    EXPECT_EQ(regForm.ListBoxFeatureLinks->count(), 0);
  }
  // Both editors are given the same node, so taking a candidate in one doesn't use it up for the
  // other. The registration must also pick up the node's model as its DestinationModel.
  doc.Offer = doc.Node;
  regForm.BtnAddClick();
  mergeForm.BtnAddClick();
  EXPECT_EQ(reg.GetDestinationFeature(), doc.Node);
  EXPECT_EQ(reg.DestinationModel, doc.Node->GetModel());
  EXPECT_EQ(merge.GetDestinationFeature(), doc.Node);
  ASSERT_EQ(regForm.ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(regForm.ListBoxFeatureLinks->item(0)->text().toStdString(), "Cast 1");
  ASSERT_EQ(mergeForm.ListBoxFeatureLinks->count(), 1);
  // The program's own document offers nothing while nothing is selected.
  TAssyForm plain;
  EXPECT_EQ(GetLinkCandidate(&plain), nullptr);
}

// Folding and unfolding a group sets the form's height by the editor's own
// rule (no window frame offscreen), and the buttons below stay inside.
TEST(TeethScanEditors, FoldedGroupsSetTheFormHeight) {
  QtTestApp();
  TOTeethScanRegisterFeature reg;
  TOTeethScanRegisterFeatureBaseForm regForm;
  regForm.SetFeature(&reg);
  regForm.show();
  TvoGroup* advanced = regForm.GroupAdvanced;
  const int expanded = advanced->height();
  // The group has to be taller than its folded height of 32, or folding would change nothing and
  // the height checks would prove little.
  ASSERT_GT(expanded, 32);
  // Folds first and then unfolds, so the second pass also shows that the form returns to its
  // earlier height.
  for (const bool fold : {true, false}) {
    advanced->SetCollapsed(fold);
    const int h = fold ? 32 : expanded;
    EXPECT_EQ(advanced->height(), h);
    // The rule is the group's top in the form, plus its height, plus 72. Folded, that makes the
    // top + 32 + 72 = top + 104.
    EXPECT_EQ(regForm.frameGeometry().height(), TopInForm(advanced, &regForm) + h + 72)
        << "folded " << fold << " min " << regForm.minimumHeight() << " frame " << FrameHeight(&regForm);
    EXPECT_LE(regForm.BtnOK->geometry().bottom(), regForm.height());
    EXPECT_GT(regForm.BtnOK->y(), TopInForm(advanced, &regForm) + h) << "OK below the group";
  }
  EXPECT_EQ(regForm.BtnReset->parentWidget(), &regForm) << "Reset sits in the button row";

  TOTeethScanMergeFeature merge;
  TOTeethScanMergeFeatureBaseForm mergeForm;
  mergeForm.SetFeature(&merge);
  mergeForm.show();
  // Read before folding, because afterwards height() would give the folded value.
  const int full = mergeForm.GroupSettings->height();
  mergeForm.GroupSettings->SetCollapsed(true);
  // This editor's rule has no term for the group's top: folded, the frame is 32 + 72 = 104 high.
  EXPECT_EQ(mergeForm.frameGeometry().height(), 32 + 72);
  mergeForm.GroupSettings->SetCollapsed(false);
  EXPECT_EQ(mergeForm.frameGeometry().height(), full + 72);
  EXPECT_LE(mergeForm.BtnOK->geometry().bottom(), mergeForm.height());

  TOTeethScanRegisterFeaturePelvaraForm die;
  die.SetFeature(&reg);
  die.show();
  TvoGroup* info = die.GroupInfo;
  const int infoFull = info->height();
  for (const bool fold : {true, false}) {
    info->SetCollapsed(fold);
    const int h = fold ? 32 : infoFull;
    // A different rule from the other two editors: the height of the OK button plus 10 takes the
    // place of the fixed 72, and the form's own height is compared, not its frame.
    EXPECT_EQ(die.height(), TopInForm(info, &die) + h + die.BtnDieOK->height() + 10) << "folded " << fold;
    // The button's top is taken through TopInForm because a widget's geometry() is relative to its
    // parent, which need not be the form.
    EXPECT_LE(TopInForm(die.BtnDieOK, &die) + die.BtnDieOK->height(), die.height());
    EXPECT_GT(TopInForm(die.BtnDieOK, &die), TopInForm(info, &die) + h);
  }
  // The loops ended with fold == false, so the pictures show the groups unfolded.
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR")) {
    die.grab().save(QString::fromStdString(std::string(dir) + "/select_die_unfolded.png"));
    regForm.grab().save(QString::fromStdString(std::string(dir) + "/teeth_scan_register.png"));
    mergeForm.grab().save(QString::fromStdString(std::string(dir) + "/teeth_scan_merge.png"));
  }
}

// The editor opens at its own place every time, also on the first show in a
// document (which would place it at the view); "Select Die" themes its panel
// on the first show only.
TEST(TeethScanEditors, FixedPlaceAndFirstShowTheme) {
  QtTestApp();
  TCandidateDocument doc;
  TOTeethScanRegisterFeature reg(&doc);
  TOTeethScanRegisterFeaturePelvaraForm die(&doc);
  die.SetFeature(&reg);
  for (int k = 0; k < 2; ++k) {
    // Moved away before each show, so that finding it at (4, 500) can only come from the show
    // itself.
    die.move(300, 20);
    die.show();
    EXPECT_EQ(die.pos(), QPoint(4, 500)) << "show " << k;
    die.hide();
  }
  ASSERT_EQ(doc.Themed.size(), 1u);
  // The list holds TObject pointers, so a dynamic_cast is needed to get across to the QWidget side
  // before comparing with the panel.
  EXPECT_EQ(dynamic_cast<QWidget*>(doc.Themed[0]), die.PanelDie);
}

// "&Cancel" and the cancel key reset the workflow's buttons, then cancel.
TEST(TeethScanEditors, SelectDieCancelResetsTheWorkflowButtons) {
  QtTestApp();
  TAssyForm doc;
  // The document takes ownership of the skin on the next line. This raw pointer is kept to read
  // Resets and must not be deleted here.
  auto* workflow = new TRecordingWorkflowSkin;
  doc.SetSkin(std::unique_ptr<TDocumentSkin>(workflow));
  TOTeethScanRegisterFeature reg(&doc);
  TOTeethScanRegisterFeaturePelvaraForm die(&doc);
  die.SetFeature(&reg);
  die.show();
  die.BtnDieCancel->click();
  EXPECT_EQ(workflow->Resets, 1);
  EXPECT_FALSE(die.isVisible());
  die.show();
  // The first cancel hid the form, so it was shown again for the key. Resets adds up over both: 1
  // after the button, 2 after the key.
  PressKey(&die, Qt::Key_Escape);
  EXPECT_EQ(workflow->Resets, 2);
  EXPECT_FALSE(die.isVisible());
}
}  // namespace

namespace {

// Walks through pairs 0 to 2. Next needs the current pair complete and a further pair to go to,
// Prev needs an earlier one, and Register waits for pair 2.
TEST(MultiPtRegisterEditor, ButtonsFollowTheCurrentPair) {
  QtTestApp();
  TOMultiPtRegisterFeature f;
  TOMultiPtRegisterFeatureBaseForm form;
  form.SetFeature(&f);
  form.UpdateButtons();
  EXPECT_FALSE(form.BtnNext->isEnabled());
  EXPECT_FALSE(form.BtnPrev->isEnabled());
  EXPECT_FALSE(form.BtnRegister->isEnabled());
  // Writes a pair straight into the feature and then refreshes the buttons. The added 1 keeps pair
  // 0 off the origin: k = 0 gives (1, 0, 0) and (0, 1, 0), k = 2 gives (3, 0, 0) and (0, 3, 0).
  auto pick = [&](int k) {
    f.InputPoints[static_cast<size_t>(k)] = {1.0f + k, 0, 0};
    f.DestPoints[static_cast<size_t>(k)] = {0, 1.0f + k, 0};
    form.UpdateButtons();
  };
  pick(0);
  EXPECT_TRUE(form.BtnNext->isEnabled());
  EXPECT_FALSE(form.BtnRegister->isEnabled()) << "pair 2 is not picked yet";
  form.BtnNextClick();
  EXPECT_TRUE(form.BtnPrev->isEnabled());
  EXPECT_FALSE(form.BtnNext->isEnabled());
  pick(1);
  form.BtnNextClick();
  EXPECT_EQ(form.CurrentPair, 2);
  pick(2);
  // Pair 2 is complete, yet Next stays off because it is the last one.
  EXPECT_FALSE(form.BtnNext->isEnabled());
  EXPECT_TRUE(form.BtnRegister->isEnabled());
  // Back on a complete pair with pair 2 complete: Register stays on.
  form.BtnPrevClick();
  EXPECT_TRUE(form.BtnRegister->isEnabled());
  EXPECT_EQ(TOMultiPtRegisterFeatureBaseForm::PairColour(1), 0xFF0000u);
  // Reset clears the picked points as well as going back to pair 0, which is why Register goes off
  // again.
  form.BtnResetClick();
  EXPECT_EQ(form.CurrentPair, 0);
  EXPECT_FALSE(f.PairComplete(2));
  EXPECT_FALSE(form.BtnRegister->isEnabled());
}

// The workflow's instruction picture takes the settings' place when its
// file exists; otherwise the settings show.
TEST(MultiPtRegisterEditor, InstructionPictureReplacesTheSettings) {
  QtTestApp();
  TTempDir dir;
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  // A real image is written, so the first pass has a file that can be loaded; "missing.png" is not
  // created in the folder.
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("info.png"))));
  // Each pass builds a new feature and form, with the file name set before the show, so nothing
  // carries over from the pass with the picture.
  for (const bool exists : {true, false}) {
    TOMultiPtRegisterFeature f;
    f.InfoImageFileName = dir.File(exists ? "info.png" : "missing.png");
    TOMultiPtRegisterFeatureBaseForm form;
    form.SetFeature(&f);
    form.show();
    EXPECT_EQ(form.RegImage->isVisible(), exists);
    EXPECT_EQ(form.GroupBoxSettings->isVisible(), !exists);
  }
}

}  // namespace
