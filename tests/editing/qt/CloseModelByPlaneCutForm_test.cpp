// The close-model-by-plane-cut form in a document: its links to a
// plane-cut-and-offset feature and a transformation, the flat cap after the
// linked cut, its tree-file record with both links restored, and a picture
// of the form.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// Builds a document around a small cup that is written to an STL file and opened again as a
// source. The test chains a plane cut, a transformation and the closing form behind the cup's
// model node, links the first two to the form and rebuilds by hand. It then passes the document
// through tree-file bytes into two further documents, comparing settings, links and bytes. The
// fixture changes process-wide settings, so set-up and tear-down must stay paired.
class CloseModelByPlaneCutForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterCloseModelByPlaneCutForm();
    RegisterPlaneCutAndOffsetFeature();
    RegisterTransformationFeatures();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    // Changed only after the copy above is taken, or TearDown would restore the test's values.
    // With automatic rebuilds off, the test decides when each feature is rebuilt.
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    doc.InitFeatureTree();
    planecutfix::MakeCup(cup);
    cup.SaveToSTLFile(dir.File("cup.stl"), nullptr);
    // The document opens a path, so the cup must be on disk first. The file's own tree item is the
    // parent; its first child is the model node that later inserts follow.
    auto* file = doc.AddFileFeatureForm(dir.File("cup.stl"));
    model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  // Runs before the fixture's members are destroyed, so doc still exists when the settings are
  // restored and the symbol table is freed.
  void TearDown() override {
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // A failed insert is only recorded here, and the null passes through the caller's dynamic_cast
  // to its ASSERT_NE, which ends the test.
  TObject* Insert(TAssyFeature kind, TFeatureTreeItem* after) {
    TObject* made = doc.InsertFeature(kind, after, "NONE", false, false, true);
    EXPECT_NE(made, nullptr);
    return made;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Must follow messages, which it refers to: members are destroyed in reverse order, so this goes
  // first.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
  TSysModel cup;
  TFeatureTreeItem* model = nullptr;
};

}  // namespace

TEST_F(CloseModelByPlaneCutForm, CapsAfterTheLinkedCutAndKeepsItsLinksInTheTree) {
  auto* planeCut = dynamic_cast<TOPlaneCutAndOffsetFeature*>(Insert(afOPlaneCutAndOffset, model));
  ASSERT_NE(planeCut, nullptr);
  TFeatureTreeItem* cutItem = planeCut->GetTreeItem();
  auto* move = dynamic_cast<TOTransformationFeature*>(Insert(afOTransformation, cutItem));
  ASSERT_NE(move, nullptr);
  auto* form = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(Insert(afOCloseModelByPlaneCut, move->GetTreeItem()));
  ASSERT_NE(form, nullptr);
  // Only the two kinds link; a model node is ignored.
  form->AddFeatureLink(model);
  EXPECT_EQ(form->ListBoxPlaneCut->count() + form->ListBoxTransform->count(), 0);
  form->AddFeatureLink(cutItem);
  form->AddFeatureLink(move->GetTreeItem());
  // Asserted rather than expected, because item(0) of an empty list is null and the next line
  // dereferences it.
  ASSERT_EQ(form->ListBoxPlaneCut->count(), 1);
  EXPECT_EQ(form->ListBoxPlaneCut->item(0)->text().toStdString(), cutItem->GetText());
  EXPECT_EQ(form->TransformItem(), move->GetTreeItem());

  planeCut->PlaneCutOnly = true;
  // The linked cut is rebuilt before the form that depends on it, since nothing does so
  // automatically here.
  planeCut->Rebuild();
  ASSERT_TRUE(planeCut->GetRebuildSucceeded());
  form->EditOffset->SetValue(0);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_NE(form->GetOutputModel(), nullptr);
  EXPECT_NEAR(form->PlaneNormal.Z, 1, 1e-3);
  meshopsfix::ExpectClosedEverywhere(*form->GetOutputModel());
  editfix::SaveShot(*form, "close-model-by-plane-cut-form.png");

  form->ChBoxPenalty->setChecked(true);
  form->EditLoftOffset->SetValue(4.5);
  // Taken before Cancel is clicked, so the bytes are built while the two values just entered are
  // still in the form.
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->BtnCancel->click();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOCloseModelByPlaneCutFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->ChBoxPenalty->isChecked());
  EXPECT_NEAR(again->EditLoftOffset->GetValue(), 4.5, 1e-6);
  ASSERT_NE(again->PlaneCutItem(), nullptr);
  // The reread document has its own objects, so a link is checked by the type it leads to, not by
  // comparing pointers with the first document.
  EXPECT_NE(dynamic_cast<TOPlaneCutAndOffsetFeature*>(again->PlaneCutItem()->GetData()), nullptr);
  ASSERT_NE(again->TransformItem(), nullptr);
  EXPECT_NE(dynamic_cast<TOTransformationFeature*>(again->TransformItem()->GetData()), nullptr);
  EXPECT_EQ(again->ListBoxTransform->count(), 1);
  // The file read back writes itself again unchanged (the first file
  // also held the rebuilt state of the items).
  const std::vector<uint8_t> second = BuildTreeFile(back, GlobalMordanaProperty());
  TAssyForm third;
  third.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(third, second, GlobalMordanaProperty(), "test").Complete);
  EXPECT_EQ(BuildTreeFile(third, GlobalMordanaProperty()), second) << "written again byte for byte";
  // Only the sizes are compared with the first file, as its bytes may differ in the rebuilt state.
  EXPECT_EQ(second.size(), file.size());
  // The skin's way: links cleared, the plane written.
  again->ClearLinks();
  EXPECT_EQ(again->PlaneCutItem(), nullptr);
  EXPECT_EQ(again->refPlaneCut_SAVEREF, 0);
  EXPECT_EQ(again->ListBoxPlaneCut->count(), 0);
}
