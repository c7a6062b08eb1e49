// The save-model form as the feature in a document: its rebuild through the
// shared cycle, its links, its tree-file record and its edition panels.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/qt/ValueEdits.h"

namespace {

// Returns the whole file as a string, so that two written models can be compared byte for byte
// with one EXPECT_EQ.
std::string OSaveModelFeatureFormReadBytes(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  return {bytes.begin(), bytes.end()};
}

// A transform feature that holds a fixed placement.
class TFixedTransformForm : public TOFeatureForm, public IFeatureMatrix {
 public:
  // The placement starts as the identity and changes only when a test assigns Matrix, so the form
  // under test reads a known transform through IFeatureMatrix.
  explicit TFixedTransformForm(TAssyForm* document) : TOFeatureForm(document) {}
  void GetMatrix(TMatrix4x4f& M) const override { M = Matrix; }
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

// Builds a small document around one save-model form for each test. The global settings, the
// message sink and the feature class registry are shared by the whole process, so what SetUp
// changes there has to be undone afterwards.
class SaveModelForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterSaveModelForm();
    // The fixed-placement class is registered under the transform feature's class name, so asking
    // the document for afOTransform yields it. AddTransform relies on this when it casts the
    // result.
    RegisterFeatureClass("TOTransformFeatureForm",
                         [](TAssyForm* d) { return std::make_unique<TFixedTransformForm>(d); });
    // The copy must be taken before the two assignments below, since TearDown writes it back over
    // the global settings.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    meshfix::MakeSphere(sphere, 2);
    // The ball is written first because the document opens it from disk as a file feature.
    sphere.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    doc.InitFeatureTree();
    // ball.stl 1 > (Model 1, Save Model 1, Model 2)
    auto* file = doc.AddFileFeatureForm(dir.File("ball.stl"));
    model1 = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    // Inserting at the model node makes that model the form's input. If the cast fails, the fatal
    // assertion in SetUp keeps the test body from running with a null form.
    form = dynamic_cast<TOSaveModelFeatureForm*>(doc.InsertFeature(afOSaveModel, model1, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    // Messages from building the document are dropped, so each test counts only its own.
    messages.Clear();
  }
  void TearDown() override {
    UnregisterFeatureClass("TOTransformFeatureForm");
    GlobalMordanaProperty() = savedApp;
  }
  void Rebuild(const std::string& name) {
    // An empty name is passed on as it is. Joined with the directory it would become a path, and
    // the empty-name case could not be tested.
    form->EditFileName->setText(QString::fromStdString(name.empty() ? name : dir.File(name)));
    form->Rebuild();
  }
  // Opens another copy of the sphere under the given file name and returns the first child of its
  // file node, which is the model node that can be linked.
  TFeatureTreeItem* AddModelNode(const std::string& file) {
    sphere.SaveToSTLFile(dir.File(file), nullptr);
    return GetFeatureInterface(doc.AddFileFeatureForm(dir.File(file)))->GetTreeItem()->GetFirstChild();
  }
  TFixedTransformForm* AddTransform(const TMatrix4x4f& m) {
    auto* t = dynamic_cast<TFixedTransformForm*>(doc.AddFeature(afOTransform, nullptr, "NONE", false, false));
    t->Matrix = m;
    return t;
  }
  // Linked items are inputs of the form, which waits for them.
  static void MarkBuilt(TAssyForm& d) {
    // Sets every feature in the tree to built, passing over items that carry no feature interface.
    // Without this a rebuild would be held back by linked items that were never rebuilt.
    for (int32_t i = 0; i < d.FeatureTree.Count(); ++i)
      if (IFeatureInterface* f = GetItemFeatureInterface(d.FeatureTree.GetItem(i))) f->SetState(rsBuilt);
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // The sink must be declared before the object that installs it: members are destroyed in reverse
  // order, so the installation ends while the sink still exists.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TSysModel sphere;
  TAssyForm doc;
  // Both pointers refer to objects held by the document and are not owned here. They are valid
  // only as long as doc is.
  TFeatureTreeItem* model1 = nullptr;
  TOSaveModelFeatureForm* form = nullptr;
};

TEST_F(SaveModelForm, TheControlsCarryTheirNamesAndDefaults) {
  // Looks the controls up by Qt object name, so renaming one fails here even if the C++ member
  // keeps its name.
  for (const char* name : {"EditFileName", "BtnBrowse", "ChBoxOverWrite", "ListBoxVRMLmodels", "btnClear",
                           "chboxScaleModel", "editScalingFactor", "chboxSaveModel", "chboxVRMLforDimensions",
                           "ListBoxVRMLTransforms", "btnClearTransforms", "chboxCompressedVRML", "PanelSorvikSkin",
                           "btnSorvikSkinYes", "btnSorvikSkinNo", "PanelOsmarSkin", "EditOsmarFile"})
    EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(form->TC1->count(), 3);
  EXPECT_EQ(form->TC1->tabText(2), "Advanced");
  EXPECT_FALSE(form->ChBoxOverWrite->isChecked());
  EXPECT_TRUE(form->chboxSaveModel->isChecked());
  EXPECT_EQ(form->editScalingFactor->GetValue(), 5.0L);
  EXPECT_FALSE(form->GetIgnoreRebuildState());
  EXPECT_EQ(GetFeatureCaption(afOSaveModel), "Save Model");
}

TEST_F(SaveModelForm, ARebuildWritesTheModelAtItsPlaceAndLeavesTheOutputEqualToTheInput) {
  // The upper-case extension is deliberate: the file type has to be recognised whatever the case
  // of its letters.
  Rebuild("out.STL");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TSysModel back;
  // Reading the file back shows that a usable model was written, not merely that a file appeared.
  back.LoadFromFile(dir.File("out.STL"), nullptr, 0, 100, false);
  EXPECT_EQ(back.Facets.Count, sphere.Facets.Count);
  ASSERT_NE(form->GetOutputModel(), nullptr);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count);
  // A successful rebuild leaves the gauge at its full value.
  EXPECT_EQ(doc.GetGauge()->GetProgress(), form->GetProgressMax());
}

TEST_F(SaveModelForm, AnUnknownExtensionLeavesTheFeatureBuiltButNotSucceededAndSaysSo) {
  // One name has an extension with no writer, the other has none. Both give the same message, and
  // the state is still rsBuilt, so success has to be read from GetRebuildSucceeded and not from
  // the state.
  for (const char* name : {"out.obj", "out"}) {
    SCOPED_TRACE(name);
    messages.Clear();
    Rebuild(name);
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_EQ(form->GetState(), rsBuilt);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.LastText(), "Unable to perform save model (unknown file extension)");
  }
  // A writer's failure too, with its own text.
  messages.Clear();
  // The extension is known here but the directory does not exist, so the failure comes from
  // writing. Only the start of the message is compared, because the text in brackets is the
  // writer's own.
  Rebuild("missing/out.stl");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText().rfind("Unable to perform save model (", 0), 0u) << messages.LastText();
  // Declining a question or an empty name is no failure.
  Rebuild("");
  // An empty name writes nothing and still counts as success. The message count stays at the one
  // left by the failed write above.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 1u);
}

TEST_F(SaveModelForm, WithIgnoreRebuildStateTheFileIsWrittenWhileTheInputStillNeedsRebuilding) {
  // With its input waiting for a rebuild, the form must not write, or the file would hold an
  // outdated model.
  GetItemFeatureInterface(model1)->SetState(rsNeedsRebuild);
  Rebuild("waits.stl");
  EXPECT_FALSE(std::filesystem::exists(dir.File("waits.stl")));
  // The same name and the same unbuilt input are used again, so the flag alone makes the
  // difference.
  form->SetIgnoreRebuildState(true);
  form->Rebuild();
  EXPECT_TRUE(std::filesystem::exists(dir.File("waits.stl")));
}

TEST_F(SaveModelForm, LinksAreKeptOnceInOrderUpToTenAndOnlyForModelNodesAndTransforms) {
  std::vector<TFeatureTreeItem*> nodes;
  // Eleven nodes are one more than the list can hold.
  for (int i = 0; i < 11; ++i) nodes.push_back(AddModelNode("m" + std::to_string(i) + ".stl"));
  form->AddFeatureLink(nodes[0]);
  form->AddFeatureLink(nodes[0]);
  EXPECT_EQ(form->ListBoxVRMLmodels->count(), 1);
  // The first node is already linked and is skipped, nodes 1 to 9 fill the list to ten, and node
  // 10 is dropped. Slot 9 therefore holds node 9.
  for (TFeatureTreeItem* node : nodes) form->AddFeatureLink(node);
  EXPECT_EQ(form->ListBoxVRMLmodels->count(), 10);
  EXPECT_EQ(form->LinkedModels()[9].Item, nodes[9]);
  EXPECT_EQ(form->ListBoxVRMLmodels->item(9)->text().toStdString(), nodes[9]->GetText());
  // Anything else is not a link of this form.
  form->AddFeatureLink(nodes[0]->GetParent());
  TFixedTransformForm* t = AddTransform(IdentityMatrix4x4f);
  form->AddFeatureLink(t->GetTreeItem());
  form->AddFeatureLink(t->GetTreeItem());
  // Transforms go into a list of their own, with the same rule against duplicates.
  EXPECT_EQ(form->ListBoxVRMLTransforms->count(), 1);
  // A linked item is an input the form waits for, until the list is cleared.
  MarkBuilt(doc);
  // Everything was marked built just before, so this linked node is the only possible reason for
  // the form to wait.
  GetItemFeatureInterface(nodes[3])->SetState(rsNeedsRebuild);
  EXPECT_TRUE(form->AnInputNeedsRebuild());
  form->btnClear->click();
  EXPECT_FALSE(form->AnInputNeedsRebuild());
  EXPECT_EQ(form->ListBoxVRMLmodels->count(), 0);
  // Clearing has to empty the slots as well as the visible list. A slot left filled would keep the
  // form waiting for an item the user no longer sees.
  EXPECT_EQ(form->LinkedModels()[0].Item, nullptr);
  EXPECT_EQ(form->ListBoxVRMLTransforms->count(), 1);
  form->btnClearTransforms->click();
  EXPECT_EQ(form->ListBoxVRMLTransforms->count(), 0);
}

TEST_F(SaveModelForm, TheTreeKeepsTheSettingsAndBothLinkListsAndTheReopenedTreeWritesTheSameFile) {
  TFeatureTreeItem* other = AddModelNode("other.stl");
  std::vector<TFixedTransformForm*> transforms;
  // Three different angles make the transforms distinguishable, so a mixed-up order could show in
  // the written file.
  for (float angle : {0.2f, 0.4f, 0.6f}) transforms.push_back(AddTransform(AxisAngleMatrix4x4f({0, 0, 1}, angle)));
  form->AddFeatureLink(model1);
  form->AddFeatureLink(other);
  for (TFixedTransformForm* t : transforms) form->AddFeatureLink(t->GetTreeItem());
  form->ChBoxOverWrite->setChecked(true);
  form->chboxScaleModel->setChecked(true);
  form->editScalingFactor->SetValue(2.5L);
  form->chboxVRMLforDimensions->setChecked(true);
  // The nodes and transforms just added are inputs now, and the rebuild would wait for them if
  // they were not marked built.
  MarkBuilt(doc);
  Rebuild("first.stl");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TAssyForm back;
  back.InitFeatureTree();
  // The bytes are read into a second, empty document, so whatever the new form shows can only have
  // come from the record.
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  TOSaveModelFeatureForm* again = editfix::FirstFormOf<TOSaveModelFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->EditFileName->text().toStdString(), dir.File("first.stl"));
  EXPECT_TRUE(again->ChBoxOverWrite->isChecked());
  EXPECT_TRUE(again->chboxScaleModel->isChecked());
  EXPECT_EQ(again->editScalingFactor->GetValue(), 2.5L);
  EXPECT_TRUE(again->chboxVRMLforDimensions->isChecked());
  EXPECT_TRUE(again->chboxSaveModel->isChecked());
  ASSERT_EQ(again->ListBoxVRMLmodels->count(), 2);
  EXPECT_EQ(again->ListBoxVRMLmodels->item(1)->text().toStdString(), other->GetText());
  ASSERT_EQ(again->ListBoxVRMLTransforms->count(), 3);
  // The last of the three links is checked by its item's text, because the reopened tree has items
  // of its own and pointers cannot be compared.
  EXPECT_EQ(again->LinkedTransforms()[2].Item->GetText(), transforms[2]->GetTreeItem()->GetText());

  MarkBuilt(back);
  // A second name keeps the first file in place for the comparison below.
  again->EditFileName->setText(QString::fromStdString(dir.File("second.stl")));
  again->Rebuild();
  ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
  // Equal bytes show that the restored settings and links act as the originals did, beyond what
  // the individual controls display.
  EXPECT_EQ(OSaveModelFeatureFormReadBytes(dir.File("second.stl")),
            OSaveModelFeatureFormReadBytes(dir.File("first.stl")));
}

TEST_F(SaveModelForm, AFileNameTheRecordCannotKeepIsReportedWhenTheTreeIsSaved) {
  // 300 letters and the extension make 304 characters, over the record's limit of 255.
  form->EditFileName->setText(QString::fromStdString(std::string(300, 'a') + ".stl"));
  // The returned bytes are ignored: what matters is that saving the tree reports the name rather
  // than cutting it silently.
  BuildTreeFile(doc, GlobalMordanaProperty());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_NE(messages.LastText().find("longer than 255 characters"), std::string::npos) << messages.LastText();
  messages.Clear();
  form->EditFileName->setText(QString::fromUtf8("/scans/\xe4\xb8\xad.stl"));
  BuildTreeFile(doc, GlobalMordanaProperty());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_NE(messages.LastText().find("cannot keep"), std::string::npos) << messages.LastText();
  messages.Clear();
  // A name outside plain ASCII is not refused as such: this accented letter can be kept, while the
  // Chinese character before it cannot.
  form->EditFileName->setText(QString::fromUtf8("/scans/Kl\xc3\xa4ger.stl"));
  BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(SaveModelForm, TheShoeLastPanelAsksAndItsButtonsActAsOkAndCancel) {
  // The compact panel depends on both values, the edition and a user level of 0. The end of the
  // test raises only the level and gets the full form.
  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 0;
  form->SaveBeforeClose = true;
  int yes = 0, no = 0;
  form->OnSaveYes = [&yes] { ++yes; };
  form->OnSaveNo = [&no] { ++no; };
  form->EditFileName->setText(QString::fromStdString(dir.File("closing.stl")));
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->PanelSorvikSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // The window shrinks to the panel when the tabs are hidden.
  EXPECT_EQ(form->width(), 209);
  EXPECT_EQ(form->height(), 131);
  editfix::SaveShot(*form, "savemodel-edition7.png");
  form->btnSorvikSkinYes->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(yes, 1);
  // Yes acts as OK: the form closes, the file is written and the Yes callback runs once.
  EXPECT_TRUE(std::filesystem::exists(dir.File("closing.stl")));
  doc.EditItem(form->GetTreeItem());
  form->btnSorvikSkinNo->click();
  EXPECT_FALSE(form->isVisible());
  // No closes the form too, but runs only its own callback.
  EXPECT_EQ(no, 1);
  // Yes saves at once, also without a change since the last rebuild; a
  // save that fails keeps the form open and runs no Yes.
  std::filesystem::remove(dir.File("closing.stl"));
  // Nothing has changed since the last save, so a form that skipped unchanged features would leave
  // the removed file missing.
  doc.EditItem(form->GetTreeItem());
  form->btnSorvikSkinYes->click();
  EXPECT_TRUE(std::filesystem::exists(dir.File("closing.stl")));
  EXPECT_EQ(yes, 2);
  form->EditFileName->setText(QString::fromStdString(dir.File("missing/closing.stl")));
  doc.EditItem(form->GetTreeItem());
  form->btnSorvikSkinYes->click();
  // The save fails because the directory is missing. The form stays open for another try, and the
  // count of 2 shows that the callback waits for success.
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(yes, 2);
  form->btnSorvikSkinNo->click();

  // The administrator sees the full form.
  GlobalMordanaProperty().UserLevel = 1;
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->PanelSorvikSkin->isVisible());
  EXPECT_TRUE(form->TC1->isVisible());
  form->BtnCancel->click();
}

TEST_F(SaveModelForm, TheOsmarEditionsTakeTheCompactFileName) {
  GlobalMordanaProperty().Edition = 26;
  GlobalMordanaProperty().UserLevel = 0;
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelOsmarSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  // The name is typed into the compact panel's own field. OK must copy it to EditFileName before
  // saving, since that is the field the tree record keeps.
  form->EditOsmarFile->setText(QString::fromStdString(dir.File("osmar.stl")));
  form->BtnOsmarOK->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->EditFileName->text().toStdString(), dir.File("osmar.stl"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("osmar.stl")));
}

TEST_F(SaveModelForm, BrowseFillsBothNamesAndTheFullFormShowsItsTabs) {
  // A function replaces the file dialog, which would otherwise wait for a user. The previous one
  // is put back right after the click, because the replacement captures this fixture.
  TModelSaveDialog previous = SetModelSaveDialog(
      [this](const std::string&, const std::string& initial, const std::string& filter, std::string& chosen) {
        // The name already in the form is offered as the starting point.
        EXPECT_EQ(initial, "start.stl");
        EXPECT_EQ(filter.rfind("STL (Binary) (*.stl)|*.stl|Points (*.pts)", 0), 0u);
        chosen = dir.File("picked.wrl");
        return true;
      });
  form->EditFileName->setText("start.stl");
  form->BtnBrowse->click();
  SetModelSaveDialog(previous);
  EXPECT_EQ(form->EditFileName->text().toStdString(), dir.File("picked.wrl"));
  // Both name fields receive the choice, so the full form and the compact panel cannot disagree.
  EXPECT_EQ(form->EditOsmarFile->text().toStdString(), dir.File("picked.wrl"));

  AddModelNode("shown.stl");
  form->AddFeatureLink(model1);
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->TC1->isVisible());
  editfix::SaveShot(*form, "savemodel-settings.png");
  form->TC1->setCurrentIndex(2);
  // Page 2 is the Advanced tab. Its panel becomes visible only when that page is selected.
  EXPECT_TRUE(form->PanelAdvanced->isVisible());
  editfix::SaveShot(*form, "savemodel-advanced.png");
  form->BtnCancel->click();
}

}  // namespace
