// The milling edition's skin: the tree chosen by the command line or the
// open dialog and its failures, the view switched to perspective, the tree
// prepared with the rough preview and the position correction, the button
// rule, a job for an order from the skin's "Milling" button to the saved
// tree and the program's end with a stand-in runner script, the tree saved
// by hand and at the end, and the skin's texts in the program's language.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "production/qt/OMillingFeatureFormUnit.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKSkinMillingUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/production/MillingFixtures.h"
#include "tests/production/MillingJobEnvironment.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LanguageStoreShell.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

namespace fs = std::filesystem;

class MillingSkinTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterMillingPreviewForm();
    RegisterMillingForm();
    TDocumentFormTest::SetUp();
    env.SetUp(dir);
    data = env.Data;
    GlobalMordanaProperty().Edition = kMillingEditionNumber;
    GlobalMordanaProperty().UserLevel = 0;
  }
  void TearDown() override {
    skin = nullptr;
    job.reset();
    env.TearDown();
    TDocumentFormTest::TearDown();
  }
  // The shipped tree's shape: the shell's file, the fine preview and the
  // milling form, saved as an order's milling tree.
  std::string MakeTree(bool secondPreview = false) {
    TSysModel shell;
    millfix::MakeCylinder(shell, 8, 0, 3);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    TFeatureTreeItem* model = OpenFile(dir.File("shell.stl"));
    model->GetParent()->SetText("File 1");
    auto* fine = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, model);
    EXPECT_NE(fine, nullptr);
    auto* milling = Insert<TOMillingFeatureForm>(afOMilling, fine ? fine->GetTreeItem() : model);
    EXPECT_NE(milling, nullptr);
    if (milling && fine) milling->AddFeatureLink(fine->GetTreeItem());
    if (secondPreview && milling) {
      auto* second = Insert<TOMillingPreviewFeatureForm>(afOMillPreview, milling->GetTreeItem());
      EXPECT_NE(second, nullptr);
      // An older tree's second preview and the model node behind it.
      for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
        if (doc.FeatureTree.GetItem(i)->GetText() == "Model 2") doc.FeatureTree.GetItem(i)->SetText("Model 3");
    }
    const std::string tree = dir.File("shell_MillingTree.qvm");
    EXPECT_TRUE(doc.SaveTreeFile(tree));
    return tree;
  }
  void NewSkin(std::vector<std::string> args) {
    host.Args = std::move(args);
    job = std::make_unique<TAssyForm>();
    auto owned = std::make_unique<TekSkinMilling>();
    skin = owned.get();
    skin->SetHost(&host);
    job->SetSkin(std::move(owned));
  }
  TFeatureTreeItem* Item(const std::string& text) const {
    for (int32_t i = 0; i < job->FeatureTree.Count(); ++i)
      if (job->FeatureTree.GetItem(i)->GetText() == text) return job->FeatureTree.GetItem(i);
    return nullptr;
  }
  bool Enabled(const char* name) const { return skin->Button(name) && skin->Button(name)->GetEnabled(); }
  // A skin started on Tree as the operator opens it (no order), its model
  // loaded through "Open modelled model" and the file form's OK.
  void StartByHand(const std::string& tree) {
    NewSkin({});
    ASSERT_TRUE(skin->ChooseTreeFile(tree));
    ASSERT_TRUE(skin->Start());
    skin->Button("btnEKopen")->Click();
    if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  }

  millfix::TMillingJobEnvironment env;
  std::string data;
  TRecordingSkinHost host;
  std::unique_ptr<TAssyForm> job;
  TekSkinMilling* skin = nullptr;
};

TEST_F(MillingSkinTest, CommandLineFailuresOpenNothing) {
  std::ofstream(dir.File("notes.txt")) << "x";
  struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"-f", dir.File("missing.qvm")}, "File does not exist: " + dir.File("missing.qvm")},
      {{"-f", dir.File("notes.txt")}, "File not in QVM format: " + dir.File("notes.txt")},
      {{"-x", dir.File("notes.txt")}, ""},
  };
  for (const auto& c : cases) {
    messages.Clear();
    NewSkin(c.Args);
    EXPECT_FALSE(skin->ChooseTreeFile(""));
    EXPECT_EQ(messages.LastText(), c.Message);
    EXPECT_FALSE(skin->StartedForOrder());
  }
  // Without arguments and default, a cancelled open dialog opens nothing.
  NewSkin({});
  EXPECT_FALSE(skin->ChooseTreeFile(""));
  EXPECT_EQ(host.Dialogs["OpenDialogModel"].Filter, "Quorin file (*.qvm)|*.qvm");
}

TEST_F(MillingSkinTest, OrderJobFromMillingToTheSavedTree) {
  const std::string tree = MakeTree();
  NewSkin({"-f", tree});
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_TRUE(skin->StartedForOrder());
  EXPECT_EQ(skin->GetBasePath(), dir.File("shell"));
  EXPECT_EQ(skin->FaceplateSystem(), MillingFaceplateSystems().front());
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(host.TreeWidth, 0) << "the normal user sees no tree";

  for (const char* name : {"File 1", "Model 1", "Milling Preview 1", "Milling 1", "Milling Preview Rough", "Model 5",
                           "Transform Correction", "Model 6"})
    EXPECT_NE(Item(name), nullptr) << name;
  ASSERT_NE(skin->Milling1, nullptr);
  ASSERT_NE(skin->MillingPreviewRough, nullptr);
  EXPECT_EQ(skin->Milling1->RoughPreview(), skin->MillingPreviewRough);
  EXPECT_EQ(skin->Milling1->FinePreview(), skin->MillingPreview1);
  EXPECT_FLOAT_EQ(skin->MillingPreviewRough->Component().GetHeadRadius(), 1.7f);
  EXPECT_FLOAT_EQ(skin->MillingPreviewRough->Component().GetAttackAngle(), 135);
  EXPECT_FLOAT_EQ(skin->MillingPreviewRough->Component().MaxHeight, 3.5f);
  EXPECT_TRUE(skin->IsRoughPreview(*skin->MillingPreviewRough));
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);

  EXPECT_EQ(skin->CurrentStep(), 1);
  EXPECT_FALSE(Enabled("btnEKopen")) << "an order opens its model itself";
  EXPECT_TRUE(Enabled("btnEKMillPreviewRough"));
  EXPECT_TRUE(Enabled("btnEKMillPreview"));
  EXPECT_TRUE(Enabled("btnEKfinal"));
  EXPECT_FALSE(Enabled("btnEKSaveModel"));
  EXPECT_FALSE(host.Dialogs.empty());

  // "Milling" from step 1 builds the rough and the fine path first.
  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(skin->CurrentStep(), 4);
  EXPECT_GT(skin->MillingPreviewRough->Component().GetCorrectedSlices()->Count(), 0) << messages.LastText();
  EXPECT_GT(skin->MillingPreview1->Component().GetCorrectedSlices()->Count(), 0) << messages.LastText();
  EXPECT_EQ(skin->Button("btnEKfinal")->GetColour(), kSkinButtonWhite);
  const int32_t step = skin->CurrentStep();
  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(skin->CurrentStep(), step) << "the current step's button again does nothing";

  messages.Clear();
  skin->Milling1->Button1Click();
  EXPECT_TRUE(skin->Milling1->JobMilled()) << messages.LastText();
  EXPECT_TRUE(fs::exists(data + "1.dmc"));
  EXPECT_TRUE(fs::exists(dir.File("shell_MillingTreeOut.qvm")));
  EXPECT_EQ(messages.Count(), 0u) << "no autosave question for an order: " << messages.LastText();
  EXPECT_TRUE(host.Terminated);
  std::ifstream args(env.ArgsFile);
  std::string system, program;
  std::getline(args, system);
  std::getline(args, program);
  EXPECT_EQ(system, MillingFaceplateSystems().front());
  EXPECT_EQ(program, data + "1.dmc");
}

TEST_F(MillingSkinTest, AnOldTreeLosesItsSecondPreview) {
  const std::string tree = MakeTree(true);
  NewSkin({"-f", tree});
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(Item("Milling Preview 2"), nullptr);
  EXPECT_EQ(Item("Model 3"), nullptr);
  EXPECT_EQ(skin->MillingPreview2, nullptr);
  EXPECT_NE(Item("Milling Preview Rough"), nullptr);
}

TEST_F(MillingSkinTest, ButtonRuleAndSystemsSetting) {
  const std::string tree = MakeTree();
  NewSkin({});
  ASSERT_TRUE(skin->ChooseTreeFile(tree)) << "the default tree";
  EXPECT_FALSE(skin->StartedForOrder());
  ASSERT_TRUE(skin->Start());
  EXPECT_TRUE(Enabled("btnEKSaveTree"));
  EXPECT_TRUE(Enabled("btnEKopen"));
  EXPECT_FALSE(Enabled("btnEKMillPreviewRough"));
  EXPECT_FALSE(Enabled("btnEKfinal"));
  EXPECT_TRUE(skin->StepFlag(4));
  EXPECT_FALSE(skin->StepFlag(5));
  ASSERT_FALSE(host.Placed.empty());
  EXPECT_EQ(host.Placed.back(), (std::pair<std::string, std::string>{"ProcessToolBar", "DockLeft"}))
      << "the process buttons sit in the document window";
  EXPECT_EQ(skin->IconModule().ImageList1(5), GetApplicationDir() + "Images/Fresko/Image05.png");
  EXPECT_EQ(skin->IconModule().ImageList1(-1), "");
  skin->EnableButtons(0);
  EXPECT_TRUE(Enabled("btnEKMillPreviewRough")) << "a step reached before stays enabled";
  EXPECT_TRUE(Enabled("btnEKfinal"));
  EXPECT_FALSE(Enabled("btnEKSaveTree"));
  skin->EnableButtons(4);
  EXPECT_TRUE(Enabled("btnEKSaveModel"));
  EXPECT_TRUE(skin->StepFlag(5));
  skin->DestroyToolbars();
  EXPECT_EQ(skin->CurrentStep(), 0);
  EXPECT_FALSE(skin->StepFlag(0));

  EXPECT_FLOAT_EQ(MillingSystemYTranslation(1), -0.3f);
  EXPECT_FLOAT_EQ(MillingSystemYTranslation(3), 0.2f);
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  reg.OpenKey("SOFTWARE\\Quorin", true);
  reg.WriteString("FaceplateSystems", "P1;P2;P3;P4");
  EXPECT_EQ(MillingFaceplateSystems(), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
  reg.WriteString("FaceplateSystems", "P1;P2");
  EXPECT_EQ(MillingFaceplateSystems().size(), 4u);
  EXPECT_EQ(MillingFaceplateSystems().front(), "Faceplate 1") << "an incomplete list is not used";
}

TEST_F(MillingSkinTest, TheOpenDialogChoosesAnExistingTreeAndTheViewTurnsToPerspective) {
  const std::string tree = MakeTree();
  std::ofstream(dir.File("shell_MillingTree.stl")) << "solid x\nendsolid x\n";
  struct {
    std::string Answer;
    bool Chosen;
  } cases[] = {
      {tree, true},
      {dir.File("missing_MillingTree.qvm"), false},
      {dir.File("shell_MillingTree.stl"), false},
      {"", false},  // cancelled
  };
  for (const auto& c : cases) {
    NewSkin({});
    host.OpenAnswer = c.Answer;
    host.OpenDialogs.clear();
    EXPECT_EQ(skin->ChooseTreeFile(""), c.Chosen) << c.Answer;
    ASSERT_EQ(host.OpenDialogs.size(), 1u);
    EXPECT_EQ(host.OpenDialogs[0].second, "Quorin file (*.qvm)|*.qvm");
    EXPECT_EQ(skin->GetTreeFile(), c.Chosen ? c.Answer : "");
    EXPECT_FALSE(skin->StartedForOrder()) << "a tree chosen by hand is no order";
  }

  // The skin clicks the perspective button once when it meets the main
  // window; its start presses it when that click released it, and the new
  // window's own view follows.
  NewSkin({});
  TwyOpenGLWindowComponentA view;
  job->SetView(&view);
  host.OpenAnswer = tree;
  host.Down["PerspectiveBtn"] = true;
  host.Clicked.clear();
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_EQ(host.Clicked, (std::vector<std::pair<std::string, bool>>{{"PerspectiveBtn", false}}));
  ASSERT_FALSE(view.Camera->Perspective);
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(host.Clicked.size(), 2u) << "no further click of its own at the start";
  EXPECT_TRUE(host.Down["PerspectiveBtn"]);
  EXPECT_TRUE(view.Camera->Perspective);
  EXPECT_EQ(host.Caption, tree);
  EXPECT_NE(Item("Milling Preview Rough"), nullptr);
  job->SetView(nullptr);
}

TEST_F(MillingSkinTest, SaveTreeSavesWhereTheOperatorSays) {
  const std::string tree = MakeTree();
  StartByHand(tree);
  const std::string saved = dir.File("by_hand.qvm");
  for (const bool confirmed : {false, true}) {
    host.SaveDialogs.clear();
    if (confirmed) host.SaveAnswers = {saved};
    skin->Button("btnEKSaveTree")->Click();
    ASSERT_EQ(host.SaveDialogs.size(), 1u);
    EXPECT_EQ(host.SaveDialogs[0].Filter, "Quorin file|*.qvm");
    EXPECT_EQ(host.SaveDialogs[0].DefaultExt, "*.qvm");
    EXPECT_EQ(host.SaveDialogs[0].InitialDir, ExtractFilePath(tree));
    EXPECT_EQ(fs::exists(saved), confirmed);
  }
  EXPECT_FALSE(host.Terminated) << "saving the tree is no end";
  // The saved tree is the prepared one: opened again it holds the rough
  // preview and the correction, and needs no preparing.
  TAssyForm again;
  again.LoadTreeFile(saved);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < again.FeatureTree.Count(); ++i) texts.push_back(again.FeatureTree.GetItem(i)->GetText());
  for (const char* name : {"File 1", "Milling Preview 1", "Milling 1", "Milling Preview Rough", "Transform Correction"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
}

TEST_F(MillingSkinTest, SaveModelAsksWhetherToAutosave) {
  const std::string tree = MakeTree();
  const std::string out = dir.File("shell_MillingTreeOut.qvm");
  const std::string chosen = dir.File("chosen.qvm");
  struct {
    int32_t Answer;
    std::vector<std::string> SaveAnswers;
    std::string Saved;  // empty: nothing saved
    size_t Dialogs;
  } cases[] = {
      {mrYes, {}, out, 0}, {mrNo, {chosen}, chosen, 1}, {mrNo, {}, "", 1},  // the save dialog cancelled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer == mrYes ? "yes" : c.SaveAnswers.empty() ? "no, cancelled" : "no");
    fs::remove(out);
    fs::remove(chosen);
    StartByHand(tree);
    host.Terminated = false;
    host.SaveDialogs.clear();
    host.SaveAnswers = c.SaveAnswers;
    messages.Clear();
    messages.ScriptAnswer(c.Answer);
    skin->SaveAndQuit();
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Requests()[0].Text, "Autosave files?");
    EXPECT_EQ(messages.Requests()[0].Buttons, mbYes | mbNo);
    ASSERT_EQ(host.SaveDialogs.size(), c.Dialogs);
    if (c.Dialogs) {
      EXPECT_EQ(host.SaveDialogs[0].FileName, dir.File("shell_MillingTree.qvm"));
      EXPECT_EQ(host.SaveDialogs[0].Filter, "Quorin file (*.qvm)|*.qvm");
      EXPECT_EQ(host.SaveDialogs[0].DefaultExt, "*.qvm");
      EXPECT_EQ(host.SaveDialogs[0].InitialDir, ExtractFilePath(tree));
    }
    EXPECT_EQ(fs::exists(out), c.Saved == out);
    EXPECT_EQ(fs::exists(chosen), c.Saved == chosen);
    EXPECT_TRUE(host.Terminated) << "the program ends also when nothing was saved";
    EXPECT_FALSE(Enabled("btnEKSaveTree"));
    EXPECT_FALSE(Enabled("btnEKopen"));
  }
}

TEST_F(MillingSkinTest, ReachingMillingOffersSaveModel) {
  StartByHand(MakeTree());
  EXPECT_FALSE(Enabled("btnEKSaveModel"));
  skin->Button("btnEKfinal")->Click();
  ASSERT_EQ(skin->CurrentStep(), 4);
  EXPECT_EQ(host.GaugeLabels,
            (std::vector<std::string>{"Building...", "Building milling tracks", "Building milling tracks", ""}));
  EXPECT_TRUE(Enabled("btnEKSaveModel"));
  EXPECT_TRUE(Enabled("btnEKopen")) << "the operator may still open another model";
  messages.Clear();
  messages.ScriptAnswer(mrYes);
  skin->Button("btnEKSaveModel")->Click();
  EXPECT_EQ(skin->CurrentStep(), 5);
  EXPECT_TRUE(fs::exists(dir.File("shell_MillingTreeOut.qvm")));
  EXPECT_TRUE(host.Terminated);
}

TEST_F(MillingSkinTest, ItemsDeletedByAnAdministratorAreLetGo) {
  GlobalMordanaProperty().UserLevel = 1;
  StartByHand(MakeTree());
  ASSERT_NE(skin->MillingPreviewRough, nullptr);
  ASSERT_NE(skin->TransformCorrection, nullptr);
  for (const char* name : {"Model 5", "Milling Preview Rough", "Model 6", "Transform Correction"})
    job->DeleteItem(Item(name));
  EXPECT_EQ(skin->MillingPreviewRough, nullptr);
  EXPECT_EQ(skin->TransformCorrection, nullptr);
  EXPECT_EQ(skin->RoughPreview(), nullptr);
  // The steps go on without them, and the skin is freed without touching
  // what was deleted.
  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(skin->CurrentStep(), 4);
  EXPECT_GT(skin->MillingPreview1->Component().GetCorrectedSlices()->Count(), 0) << messages.LastText();
  job->DeleteItem(Item("Milling 1"));
  EXPECT_EQ(skin->Milling1, nullptr);
  skin = nullptr;
  job.reset();
}

TEST_F(MillingSkinTest, TheSkinsTextsFollowTheLanguage) {
  StartByHand(MakeTree());
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Fresko_strSaveTree", "Save tree"},
      {"Fresko_strOpenModelledModel", "Open modelled model"},
      {"Fresko_strMillingPreviewRough", "Milling Preview Rough"},
      {"Fresko_strMillingPreview", "Milling Preview"},
      {"Fresko_strMilling", "Milling"},
      {"Fresko_strSaveModel", "Save model"},
      {"Fresko_strAutosaveFiles", "Autosave files?"},
      {"Fresko_strBuilding", "Building..."},
      {"Fresko_strBuildingMillingTracks", "Building milling tracks"},
  };
  // A new language file gets the keys that contain the filter, with their
  // English texts, after the base's.
  struct {
    const char* Filter;
    std::vector<std::string> Keys;
  } cases[] = {
      {"Fresko_str", {}},
      {"Fresko_strMilling", {"Fresko_strMillingPreviewRough", "Fresko_strMillingPreview", "Fresko_strMilling"}},
      {"Skin_ProcessToolBar", {"Mordana_Skin_ProcessToolBar"}},
  };
  for (const auto& [key, text] : keys) cases[0].Keys.push_back(key);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Filter);
    TLanguageStoreShell shell;
    job->Shell = &shell;
    skin->RegisterLanguageKeys(c.Filter);
    job->Shell = nullptr;
    EXPECT_EQ(shell.Keys(), c.Keys);
  }
  TLanguageStoreShell shell;
  job->Shell = &shell;
  skin->RegisterLanguageKeys("");
  for (const auto& [key, text] : keys) {
    ASSERT_NE(shell.Store.FindKey(key), nullptr) << key;
    EXPECT_EQ(shell.Store.FindKey(key)->GetText(voLanguage_English), text);
    shell.Store.FindKey(key)->SetText(voLanguage_German, "de " + text);
  }
  shell.Store.SetDisplayLanguage(voLanguage_German);
  skin->UpdateLanguage();
  for (const char* name :
       {"btnEKSaveTree", "btnEKopen", "btnEKMillPreviewRough", "btnEKMillPreview", "btnEKfinal", "btnEKSaveModel"})
    EXPECT_EQ(skin->Button(name)->GetHint().rfind("de ", 0), 0u) << name << ": " << skin->Button(name)->GetHint();
  EXPECT_EQ(skin->Button("btnEKfinal")->GetHint(), "de Milling");
  host.GaugeLabels.clear();
  skin->Button("btnEKMillPreview")->Click();
  EXPECT_EQ(host.GaugeLabels, (std::vector<std::string>{"de Building...", "de Building milling tracks", ""}));
  messages.Clear();
  messages.ScriptAnswer(mrNo);
  skin->SaveAndQuit();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Requests()[0].Text, "de Autosave files?");
  // Toolbars made while the language is set show it at once.
  skin->DestroyToolbars();
  skin->CreateToolbars();
  EXPECT_EQ(skin->Button("btnEKSaveModel")->GetHint(), "de Save model");
  job->Shell = nullptr;
}

}  // namespace
