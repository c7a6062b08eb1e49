// The remove-self-intersections form in a document ("&Show" in place of
// Apply, disabled by a rebuild of the open form and enabled again when it
// is shown; the count and the debug counter) and the Boolean feature's
// editor (its settings both ways, the link list, Add), with their pictures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "EditingFormFixtures.h"
#include "editing/OBooleanFeatureUnit.h"
#include "editing/qt/OBooleanFeatureBaseFormUnit.h"
#include "editing/qt/ORemoveSelfIntersectFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// One mesh made of two spheres that cross, opened from a file. The radii are 10 and 8 and the
// centres about 9.5 apart, which is more than their difference of 2 and less than their sum of 18,
// so the surfaces must intersect.
class SelfIntersectForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterRemoveSelfIntersectForm();
    TDocumentFormTest::SetUp();
    holefix::MakeRoundSphere(model, 3, 10.0f);
    TSysModel second;
    holefix::MakeRoundSphere(second, 3, 8.0f);
    for (TSysVertex* v : second.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {9.3f, 1.7f, -0.9f}));
    // Appending keeps the facets of both spheres as they are, so the crossing stays in the mesh
    // for the form to find.
    model.AppendModel(second, /*SelectedOnly=*/false);
    model.SaveToSTLFile(dir.File("two.stl"), nullptr);
    node = OpenFile(dir.File("two.stl"));
  }
  TSysModel model;
  TFeatureTreeItem* node = nullptr;
};

}  // namespace

TEST_F(SelfIntersectForm, ShowCountsWithoutRebuildAndIsDisabledByAnOpenRebuild) {
  // One form class serves both kinds, so the same steps run for each on a newly inserted form.
  for (TAssyFeature kind : {afORemSelfInt, afORemoveSelfInt}) {
    auto* form = Insert<TORemoveSelfIntersectFeatureForm>(kind, node);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Remove Self Intersect"));
    EXPECT_EQ(form->BtnApply->text(), QStringLiteral("&Show"));
    EXPECT_TRUE(form->BtnApply->isEnabled());
    ASSERT_NE(form->GetInputModel(), nullptr);
    // The count before Show. It must still hold after Show and must have changed after the
    // rebuild.
    const int32_t facets = form->GetOutputModel()->Facets.Count;
    form->BtnApply->click();
    EXPECT_GT(form->Label_SelfIntCount->text().toInt(), 0);
    EXPECT_EQ(form->GetOutputModel()->Facets.Count, facets) << "Show changes nothing";
    // Counting leaves the state at built, so it does not cause a rebuild.
    EXPECT_EQ(form->GetState(), rsBuilt);

    // Each click adds one to the counter, which reads 1 and then 2.
    form->DebugStep->click();
    EXPECT_EQ(form->PBNumEdit_count->GetValue(), 1);
    form->DebugStep->click();
    EXPECT_EQ(form->PBNumEdit_count->GetValue(), 2);

    // The form is still open here, and that is what disables the button. Closing and editing the
    // item again enables it.
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded());
    EXPECT_FALSE(form->BtnApply->isEnabled()) << "a rebuild of the open form disables Show";
    EXPECT_NE(form->GetOutputModel()->Facets.Count, facets);
    if (kind == afORemSelfInt) editfix::SaveShot(*form, "remove-self-intersect-form.png");
    form->BtnCancel->click();
    doc.EditItem(form->GetTreeItem());
    EXPECT_TRUE(form->BtnApply->isEnabled()) << "shown again";
    form->BtnCancel->click();
  }
  // Checked after both kinds: none of the steps put a question to the user.
  EXPECT_TRUE(messages.Requests().empty());
}

// Neither kind has a file code: each keeps its controls in a record of the
// program's own, in its place, and the tree saves again byte for byte.
TEST_F(SelfIntersectForm, BothKindsKeepTheirSettingsInTheTreeFile) {
  for (TAssyFeature kind : {afORemSelfInt, afORemoveSelfInt}) {
    SCOPED_TRACE(static_cast<int>(kind));
    auto* form = Insert<TORemoveSelfIntersectFeatureForm>(kind, node);
    ASSERT_NE(form, nullptr);
    // Toggled rather than set, so that the stored value differs from the one a new form starts
    // with, whichever that is.
    form->CheckBox_watertight->setChecked(!form->CheckBox_watertight->isChecked());
    form->PBSuperSpin_PipeSize->SetValue(0.75);
    const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    // The form is looked up by its index below, which only works when both trees have the same
    // number of items.
    ASSERT_EQ(back.FeatureTree.Count(), doc.FeatureTree.Count());
    // In the second pass the tree holds a form of each kind, both of this class. The index picks
    // the right one, where a search for the first form of the class could find the other.
    auto* read = dynamic_cast<TORemoveSelfIntersectFeatureForm*>(
        back.FeatureTree.GetItem(form->GetTreeItem()->AbsoluteIndex())->GetData());
    ASSERT_NE(read, nullptr);
    // The class does not tell the two kinds apart, so the kind is checked on its own.
    EXPECT_EQ(TAssyForm::KindOf(read->GetTreeItem()), kind);
    EXPECT_EQ(read->CheckBox_watertight->isChecked(), form->CheckBox_watertight->isChecked());
    EXPECT_NEAR(read->PBSuperSpin_PipeSize->GetValue(), 0.75, 1e-6);
    EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
  }
}

// Works without a document fixture: the tree, one model feature in it and the Boolean feature are
// put together by hand.
TEST(BooleanFeatureEditor, SettingsBothWaysAndTheLink) {
  QtTestApp();
  TAssyForm doc;
  doc.InitFeatureTree();
  TFeatureTreeItem* item = doc.FeatureTree.Add(nullptr, "Work 1");
  auto* node = new TPModelFeature(&doc);
  // The item and its feature must know each other: the item holds the feature as its data, and the
  // feature gets the item back in the next line.
  item->SetData(node);
  node->SetTreeItem(item);
  node->SetState(rsBuilt);
  TSysModel input, output;
  TOBooleanFeature f(&doc);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  // Set before the form gets the feature, so that its controls have to show these values.
  f.ComboBoxIndex = 2;
  f.CleanUp = false;
  TOBooleanFeatureBaseForm form(&doc);
  form.SetFeature(&f);
  form.Show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Boolean"));
  EXPECT_EQ(form.pos(), QPoint(4, 500));
  EXPECT_EQ(form.TntComboBox->count(), 3);
  EXPECT_EQ(form.TntComboBox->itemText(0), QStringLiteral("Add (same as Or)"));
  EXPECT_EQ(form.TntComboBox->currentIndex(), 2);
  EXPECT_FALSE(form.TntCheckBoxCleanUp->isChecked());
  EXPECT_FALSE(form.TntCheckBoxWatertight->isChecked());
  form.FeatureFormShown();
  EXPECT_EQ(form.ListBoxFeatureLinks->count(), 0);
  // Linking is done on the feature, behind the form's back. The list shows it after the next
  // FeatureFormShown, which reads the links again.
  f.LinkFeature(node);
  form.FeatureFormShown();
  ASSERT_EQ(form.ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(form.ListBoxFeatureLinks->item(0)->text(), QStringLiteral("Work 1"));

  // Now the other way. Each control gets a value different from the one it showed (2 to 1, and
  // both boxes from cleared to checked), so a setting that is not copied fails.
  form.TntComboBox->setCurrentIndex(1);
  form.TntCheckBoxWatertight->setChecked(true);
  form.TntCheckBoxCleanUp->setChecked(true);
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.CopySettingsToFeature();
  EXPECT_EQ(f.ComboBoxIndex, 1);
  EXPECT_TRUE(f.Watertight);
  EXPECT_TRUE(f.CleanUp);
  editfix::SaveShot(form, "boolean-editor.png");
  form.Hide();
}
