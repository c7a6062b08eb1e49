// The demonstration edition in the main window over the shipped template
// tree: the input model's own editor reads the model, the add/remove step
// rebuilds the scaled model and its copy, the silhouette and difference-map
// steps preset their forms, and the two view buttons fold and unfold the
// branches of the modified and the original model, which hides and shows
// them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/OSilhouetteMorphFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/OsmarSkinDemoUnit.h"
#include "skins/qt/SFileFeatureForm_OsmarDemoUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

class OsmarDemoEdition : public TMainFormFixture {
 protected:
  // Success is judged by the tree file alone, not by the tool's exit code or output. No tool, or a
  // tool that leaves no file, gives false, and the test is then skipped.
  bool MakeShippedTree() {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    if (maker.empty()) return false;
    testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" +
                            testsupport::SourcePath("skins/trees/OsmarDemo.txt") + "' '" + dir.Path().string() +
                            "' 2>&1");
    return std::filesystem::exists(dir.File("OsmarDemo.qvm"));
  }
  // Walks the items from the root with GetNext and returns the first whose text matches, or null
  // when none does. A document must be active.
  TFeatureTreeItem* Item(const std::string& text) {
    for (TFeatureTreeItem* item = form->ActiveDocument()->Document().GetRootItem(); item; item = item->GetNext())
      if (item->GetText() == text) return item;
    return nullptr;
  }
  // A missing item or an item without a model gives -1, which keeps it apart from a model that has
  // 0 facets. Both fail the "greater than 0" checks below.
  int32_t Facets(const std::string& text) {
    TFeatureTreeItem* item = Item(text);
    TSysModel* model = item ? form->ActiveDocument()->Document().GetItemModel(item) : nullptr;
    return model ? model->Facets.Count : -1;
  }
  // The document draws no model of a folded branch.
  static bool Drawn(const TFeatureTreeItem* item) {
    // The walk starts at the parent, because an item's own fold hides its children and not the
    // item itself. With A > B > C, folding A or B hides C, while folding C leaves C drawn. A null
    // item counts as not drawn.
    for (const TFeatureTreeItem* p = item ? item->GetParent() : nullptr; p; p = p->GetParent())
      if (!p->GetExpanded()) return false;
    return item != nullptr;
  }
  void Shot(const char* name) {
    // The condition is never true, so the wait lasts its full limit of 300 and serves only to let
    // layout and paint events run before the picture is taken.
    WaitUntil([] { return false; }, 300);
    form->grab().save(QString(testsupport::TestOutputDir()) + "/" + name);
  }
};

TEST_F(OsmarDemoEdition, OpensAModelAndItsViewButtonsShowAndHideTheModels) {
  if (!MakeShippedTree()) GTEST_SKIP() << "this build makes no tree maker";
  MakeForm();
  // The edition and the program folder have to be set before OpenDocument, which picks the skin by
  // the one and finds the shipped tree in the other.
  GlobalMordanaProperty().Edition = 27;
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
  form->resize(1000, 700);
  ShowForm();
  form->OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_NE(form->ActiveDocument(), nullptr);
  WaitForView(form->ActiveDocument());
  // The cast gives null both when there is no skin and when the skin belongs to another edition,
  // so the check that follows covers both.
  auto* skin = dynamic_cast<TOsmarSkinDemo*>(form->ActiveDocument()->Document().GetSkin());
  ASSERT_NE(skin, nullptr) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  ASSERT_NE(skin->ModelCopy, nullptr);
  TSkinToolbar& bar = *skin->GetProcessToolbar();
  EXPECT_TRUE(bar.FindButton("btnOsmarOpen")->GetEnabled());
  EXPECT_FALSE(bar.FindButton("btnOsmarDiffMap")->GetEnabled());
  EXPECT_TRUE(skin->btnOsmarViewModified->GetDown());
  EXPECT_FALSE(skin->btnOsmarViewOriginal->GetDown());
  Shot("osmar-demo-edition.png");

  // The editor asks for its file once shown, as a new source does.
  const std::string sphere = WriteSphere("sphere.stl");
  // The file dialog is replaced by a function that answers at once with the sphere's path. It
  // holds the path by reference, so it must be put back while the string still lives.
  const TModelOpenDialog previous =
      SetModelOpenDialog([&sphere](const std::string&, const std::string&, const std::string&, std::string& fileName) {
        fileName = sphere;
        return true;
      });
  skin->ClickStepButton(2);
  auto* input = dynamic_cast<TFeature*>(skin->InputModel);
  ASSERT_NE(input, nullptr);
  auto* editor = dynamic_cast<TSFileFeatureForm_OsmarDemo*>(input->GetForm());
  ASSERT_NE(editor, nullptr) << "the input model has the edition's editor";
  EXPECT_EQ(editor->windowTitle().toStdString(), "Open Model File");
  // The editor asks for its file from the event loop, after ClickStepButton has returned. The
  // former dialog may be restored only once the name has arrived, or the editor would ask the
  // wrong one.
  WaitUntil([&] { return !editor->EditSFile->text().isEmpty(); });
  SetModelOpenDialog(previous);
  EXPECT_EQ(editor->EditFileName->text().toStdString(), sphere) << "the panel's edit follows the source's name";
  editor->grab().save(QString(testsupport::TestOutputDir()) + "/osmar-demo-open-form.png");

  skin->ClickStepButton(3);
  EXPECT_EQ(skin->GetCurrentStep(), 3) << messages.LastText();
  EXPECT_GT(Facets("Model 1"), 0) << "the model was read";
  EXPECT_GT(Facets("Model scaled"), 0);
  EXPECT_GT(Facets("Model original"), 0) << "the copy of the original model was made";
  EXPECT_TRUE(Item("InputModel")->GetExpanded());

  // The view buttons: down shows a branch's models, up hides them.
  const struct {
    TSkinButton* Button;
    const char* Model;
  } toggles[] = {{skin->btnOsmarViewOriginal, "Model original"}, {skin->btnOsmarViewModified, "Model scaled"}};
  for (const auto& t : toggles) {
    // Down, up and down again tests both directions whatever state the button starts in: the
    // original's button starts up, the modified's starts down. Ending on down leaves both branches
    // unfolded for the zoom and the picture below.
    for (bool down : {true, false, true}) {
      // SetDown comes first because the handler is called directly and has to find the button
      // already in its new state.
      t.Button->SetDown(down);
      skin->ViewButtonClick(*t.Button);
      EXPECT_EQ(Drawn(Item(t.Model)), down) << t.Button->Name() << " down=" << down;
    }
  }
  TAssyForm& doc = form->ActiveDocument()->Document();
  TSysModel* scaled = doc.GetItemModel(Item("Model scaled"));
  // The zoom only serves the picture, so a missing view or model skips it instead of failing the
  // test.
  if (doc.GetView() && scaled) doc.GetView()->ZoomToModels({scaled}, 0.0f, 1.0f);
  Shot("osmar-demo-models.png");

  skin->ClickStepButton(4);
  auto* morph = dynamic_cast<TOSilhouetteMorphFeatureForm*>(skin->SilhouetteMorph);
  ASSERT_NE(morph, nullptr);
  EXPECT_TRUE(morph->isVisible());
  // The test writes nothing into this form, so the -1 must come from the step's own preset.
  EXPECT_EQ(morph->editDirectionX->GetValue(), -1);
  EXPECT_FALSE(skin->FirstSilhouette());
  // Goes from step 4 straight to step 6, so step 5 is not needed in between.
  skin->ClickStepButton(6);
  EXPECT_EQ(skin->GetCurrentStep(), 6) << messages.LastText();
}

}  // namespace
