// The model-convert edition in the main window over the shipped template
// tree: the tree comes from the program folder, or from "-s" even when the
// shipped one is there; Save model clicked before Open model runs the open
// step (the model read), then the converting steps, and opens the save
// step for VRML, whose file tovrmlx3d reads.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/qt/MordanaMainFormUnit.h"
#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/OsmarSkinConvertUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"

namespace {

class OsmarConvertEdition : public TMainFormFixture {
 protected:
  // The shipped tree made into the test's program folder; false when this
  // build makes no tree maker.
  bool MakeShippedTree() {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    if (maker.empty()) return false;
    testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" +
                            testsupport::SourcePath("skins/trees/OsmarConvert.txt") + "' '" + dir.Path().string() +
                            "' 2>&1");
    return std::filesystem::exists(dir.File("OsmarConvert.qvm"));
  }
  TOsmarSkinConvert* Open(std::vector<std::string> arguments) {
    MakeForm(std::move(arguments));
    GlobalMordanaProperty().Edition = 26;
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
    form->resize(1000, 700);
    ShowForm();
    form->OpenDocument(/*loadDefaultTree=*/false);
    if (!form->ActiveDocument()) return nullptr;
    WaitForView(form->ActiveDocument());
    return dynamic_cast<TOsmarSkinConvert*>(form->ActiveDocument()->Document().GetSkin());
  }
  TSysModel* ItemModel(const std::string& text) {
    for (TFeatureTreeItem* item = form->ActiveDocument()->Document().GetRootItem(); item; item = item->GetNext())
      if (item->GetText() == text) return NodeModel(item->GetData());
    return nullptr;
  }
  TSysModel* NodeModel(TObject* node) {
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }
};

TEST_F(OsmarConvertEdition, SaveBeforeOpenRunsTheOpenStepAndWritesVRML) {
  if (!MakeShippedTree()) GTEST_SKIP() << "this build makes no tree maker";
  TOsmarSkinConvert* skin = Open({});
  ASSERT_NE(skin, nullptr) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  ASSERT_NE(skin->SaveModel, nullptr);
  EXPECT_EQ(skin->GetCurrentStep(), 1);
  TSkinToolbar& bar = *skin->GetProcessToolbar();
  EXPECT_TRUE(bar.FindButton("btnOsmarOpen")->GetEnabled());
  EXPECT_FALSE(bar.FindButton("btnOsmarSave")->GetEnabled());
  // The toolbars lay their new buttons out once events run.
  WaitUntil([] { return false; }, 300);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/osmar-convert-edition.png");
  // The open step asks for the model at once, so that the save step that
  // follows finds it read.
  const std::string sphere = WriteSphere("sphere.stl");
  const TModelOpenDialog previous =
      SetModelOpenDialog([&sphere](const std::string&, const std::string&, const std::string&, std::string& fileName) {
        fileName = sphere;
        return true;
      });
  skin->ClickStepButton(3);
  SetModelOpenDialog(previous);
  EXPECT_EQ(skin->GetCurrentStep(), 3) << messages.LastText();
  ASSERT_NE(NodeModel(skin->Model1), nullptr);
  EXPECT_GT(NodeModel(skin->Model1)->Facets.Count, 0) << "the open step read the model";
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel);
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->isVisible()) << "the save step is open";
  EXPECT_EQ(save->SaveDialogFilter, "VRML (*.wrl)|*.wrl");
  EXPECT_EQ(save->SaveDialogDefaultExt, "wrl");
  WaitUntil([] { return false; }, 300);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/osmar-convert-save.png");
  TSysModel* textured = ItemModel("Model textured");
  ASSERT_NE(textured, nullptr);
  EXPECT_GT(textured->Facets.Count, 0) << "the converting steps made a model";

  const std::string output = dir.File("out.wrl");
  // The edition's own panel of the save form takes the name.
  ASSERT_TRUE(save->EditOsmarFile->isVisible());
  save->EditOsmarFile->setText(QString::fromStdString(output));
  save->BtnOsmarOK->click();
  ASSERT_TRUE(std::filesystem::exists(output)) << messages.LastText();
  if (testsupport::HaveTool("tovrmlx3d")) {
    const std::string out =
        testsupport::RunCommand("tovrmlx3d '" + output + "' --encoding classic 2>&1 >/dev/null; echo rc=$?");
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  }
}

TEST_F(OsmarConvertEdition, AStartWithATreeFileLoadsThatTree) {
  if (!MakeShippedTree()) GTEST_SKIP() << "this build makes no tree maker";
  // A tree of another name whose "Scale" is missing: loading it, not the
  // shipped one, warns.
  TAssyForm other;
  other.InitFeatureTree();
  other.AddFeature(afOScale, nullptr, "InputModel", false, false);
  const std::string tree = dir.File("other.qvm");
  ASSERT_TRUE(other.SaveTreeFile(tree));
  TOsmarSkinConvert* skin = Open({"-s", tree});
  ASSERT_NE(skin, nullptr) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
  EXPECT_EQ(skin->SaveModel, nullptr);
}

}  // namespace
