// The skins of the small editions: verify DMC, texture projection, BRDF
// visualisation and identify. Each is started on a tree saved by the test,
// with a recording main window, and driven through its buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/OStopFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/OBRDFMaterialFeatureFormUnit.h"
#include "production/qt/OSetTextureFeatureFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKSkinIdentifyUnit.h"
#include "skins/qt/SkinMordanaUnit.h"
#include "skins/qt/VOSkinBRDFVisualizationUnit.h"
#include "skins/qt/VOSkinTextureProjectionUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

namespace fs = std::filesystem;

// Fixture of the small skins: a test saves a tree with MakeTree, puts a skin on a fresh document
// with NewSkin and drives it through its buttons. What the skin asks of the main window goes to
// host, so the checks read host's records and the document's tree.
class SmallEditionSkinTest : public editfix::TDocumentFormTest {
 protected:
  // The stop, texture and BRDF forms are registered before the base fixture's set-up, so they are
  // known by the time a test inserts such items or starts a skin that adds one. The small sphere
  // in scan.stl is the model that each tree's file source reads.
  void SetUp() override {
    RegisterStopForm();
    RegisterSetTextureForm();
    RegisterBRDFMaterialForm();
    TDocumentFormTest::SetUp();
    GlobalMordanaProperty().UserLevel = 0;
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    ball.SaveToSTLFile(dir.File("scan.stl"), nullptr);
  }
  void TearDown() override {
    // The document owns the skin, and the skin works with host, so both go while host, view and
    // the base fixture's state still exist.
    job.reset();
    TDocumentFormTest::TearDown();
  }
  // A tree of a file source Source (its model node NodeText) and the items
  // after it, each a kind and a text, saved as Name.
  std::string MakeTree(const std::string& name, const std::string& source,
                       const std::vector<std::pair<TAssyFeature, std::string>>& items,
                       const std::string& nodeText = "Model 1") {
    // The tree is built in a document of its own that ends with this function; a test gets at it
    // only by opening the saved file, as a user would.
    TAssyForm tree;
    tree.InitFeatureTree();
    IFeatureInterface* file = GetFeatureInterface(tree.AddFileFeatureForm(dir.File("scan.stl")));
    // The file item comes with its model node as first child. The two are renamed here because the
    // skins look their items up by text.
    TFeatureTreeItem* node = file->GetTreeItem()->GetFirstChild();
    file->GetTreeItem()->SetText(source);
    node->SetText(nodeText);
    // Each new item goes after the one before it, beginning at the model node: "Verify DMC" and
    // "Model 2" as items give Model 1, Verify DMC, Model 2.
    TFeatureTreeItem* after = node;
    for (const auto& [kind, text] : items) {
      IFeatureInterface* f = GetFeatureInterface(tree.InsertFeature(kind, after, "NONE", false, false, false));
      EXPECT_NE(f, nullptr) << text;
      if (!f) continue;
      f->GetTreeItem()->SetText(text);
      after = f->GetTreeItem();
    }
    const std::string path = dir.File(name);
    EXPECT_TRUE(tree.SaveTreeFile(path));
    return path;
  }
  // Puts a new T on a new document and returns a borrowed pointer: the document owns the skin, so
  // the pointer is good until the next NewSkin or TearDown. The skin is not started, which leaves
  // a test free to call ChooseTreeFile or set host state first.
  template <class T>
  T* NewSkin(std::vector<std::string> args = {}) {
    host.Args = std::move(args);
    job = std::make_unique<TAssyForm>();
    // The assignment above has just destroyed the previous document, so host is pointed at the new
    // one before anything uses Active.
    host.Active = job.get();
    auto owned = std::make_unique<T>();
    // Taken before the move below, which leaves owned empty.
    T* skin = owned.get();
    skin->SetHost(&host);
    job->SetSkin(std::move(owned));
    return skin;
  }
  int32_t CountOf(const std::string& text) const {
    int32_t n = 0;
    for (int32_t i = 0; i < job->FeatureTree.Count(); ++i) n += job->FeatureTree.GetItem(i)->GetText() == text;
    return n;
  }
  TFeatureTreeItem* Item(const std::string& text) const {
    for (int32_t i = 0; i < job->FeatureTree.Count(); ++i)
      if (job->FeatureTree.GetItem(i)->GetText() == text) return job->FeatureTree.GetItem(i);
    return nullptr;
  }
  // The text of the item whose editor is open; empty when none is.
  std::string OpenEditor() const {
    IFeatureInterface* f =
        job->GetActiveFeatureForm() ? dynamic_cast<IFeatureInterface*>(job->GetActiveFeatureForm()) : nullptr;
    return f && f->GetTreeItem() ? f->GetTreeItem()->GetText() : std::string();
  }
  void CloseEditor() {
    if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  }

  // Kept for the whole test while NewSkin changes documents, so its records pile up from skin to
  // skin unless a test clears them. Declared before job, it also outlives the document.
  TRecordingSkinHost host;
  TwyOpenGLWindowComponentA view;
  std::unique_ptr<TAssyForm> job;
};

TEST_F(SmallEditionSkinTest, VerifyDMCChoosesItsTreeAndOpensItsEditor) {
  const std::string tree =
      MakeTree("VerifyDMCTree.qvm", "File Geometry", {{afOStop, "Verify DMC"}, {afPModel, "Model 2"}});
  // One row holds the command line, the name passed in, the dialog's answer and the expected
  // result. The first row has a dialog answer that would be taken if the skin asked, so false
  // there shows that it did not.
  struct {
    std::vector<std::string> Args;
    std::string Name;
    std::string Dialog;
    bool Chosen;
  } cases[] = {
      {{"-s"}, "", tree, false},  // arguments without a name: nothing asked
      {{}, dir.File("missing.qvm"), "", false},
      {{}, dir.File("scan.stl"), "", false},
      {{}, "", "", false},  // the dialog cancelled
      {{}, "", tree, true},
      {{}, tree, "", true},
  };
  for (const auto& c : cases) {
    host.OpenDialogs.clear();
    host.OpenAnswer = c.Dialog;
    auto* skin = NewSkin<TSkinMordana>(c.Args);
    EXPECT_EQ(skin->ChooseTreeFile(c.Name), c.Chosen) << c.Name;
    // Only the fourth and fifth rows have neither arguments nor a name, so only they open the
    // dialog, once each.
    EXPECT_EQ(host.OpenDialogs.size(), c.Args.empty() && c.Name.empty() ? 1u : 0u);
    // Checked in the first row too, where no dialog opens: the filter is set whether or not the
    // user is asked.
    EXPECT_EQ(host.Dialogs["OpenDialogModel"].Filter, "Quorin file (*.qvm)|*.qvm");
  }
  auto* skin = NewSkin<TSkinMordana>();
  job->SetView(&view);
  host.Clicked.clear();
  // Set to up by hand so that the check after Start sees the skin press it, not a state left by
  // the skins made above.
  host.Down["PerspectiveBtn"] = false;
  ASSERT_TRUE(skin->ChooseTreeFile(tree));
  ASSERT_FALSE(view.Camera->Perspective);
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(host.Caption, tree);
  EXPECT_EQ(host.TreeWidth, 0);
  EXPECT_TRUE(host.Down["PerspectiveBtn"]) << "the view starts in perspective";
  // The button was down already from the skin's creation: the window's own
  // view still takes it.
  EXPECT_TRUE(view.Camera->Perspective);
  EXPECT_FALSE(host.Visible["File1"]);
  EXPECT_FALSE(host.Visible["Insert1"]);
  EXPECT_TRUE(Item("File Geometry")->GetExpanded());
  EXPECT_NE(skin->FileGeometry, nullptr);
  EXPECT_NE(skin->Model2, nullptr);
  EXPECT_EQ(OpenEditor(), "Verify DMC");
  CloseEditor();

  // A tree without the editor's item opens as it is.
  const std::string bare = MakeTree("bare.qvm", "Other", {});
  skin = NewSkin<TSkinMordana>();
  ASSERT_TRUE(skin->ChooseTreeFile(bare));
  EXPECT_TRUE(skin->Start());
  EXPECT_EQ(skin->VerifyDMC, nullptr);
  EXPECT_EQ(OpenEditor(), "");
}

TEST_F(SmallEditionSkinTest, TextureSkinOpensTheScannedFileThenTheProjection) {
  const std::string tree =
      MakeTree("texture.qvm", "Scanned File", {{afOSetTexture, "Texture Projection"}, {afPModel, "Model 2"}});
  host.OpenAnswer = "";
  EXPECT_FALSE(NewSkin<TVOSkinTextureProjection>()->Start()) << "no tree chosen";
  host.OpenAnswer = tree;
  auto* skin = NewSkin<TVOSkinTextureProjection>();
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(skin->CurrentStep(), 1);
  TSkinButton* open = skin->Button("btnOpen");
  TSkinButton* project = skin->Button("btnProject");
  ASSERT_TRUE(open && project);
  EXPECT_EQ(open->GetHint(), "Open Scanned Model");
  EXPECT_EQ(project->GetHint(), "Texture Projection");
  EXPECT_TRUE(open->GetEnabled());
  EXPECT_FALSE(project->GetEnabled());
  EXPECT_FALSE(skin->GetViewToolbar()->GetVisible());
  EXPECT_EQ(host.Placed.back(), (std::pair<std::string, std::string>{"ProcessToolBar", "DockLeft"}));

  open->Click();
  EXPECT_EQ(OpenEditor(), "Scanned File");
  EXPECT_EQ(host.Dialogs["OpenDialogModel"].Filter, "STL binary file (*.stl)|*.stl");
  EXPECT_TRUE(project->GetEnabled());
  EXPECT_FALSE(Item("Scanned File")->GetExpanded()) << "only the BRDF skin shows the scanned model";
  project->Click();
  EXPECT_EQ(OpenEditor(), "Texture Projection") << "the scanned file's editor finished first";
  // Closed by hand, so the empty result of the next click can only mean that the click opened
  // nothing.
  CloseEditor();
  project->Click();
  EXPECT_EQ(OpenEditor(), "") << "a second click in a row does nothing";
  open->Click();
  CloseEditor();
  open->Click();
  EXPECT_EQ(OpenEditor(), "Scanned File") << "the open button reopens its editor every time";
  CloseEditor();
}

TEST_F(SmallEditionSkinTest, BRDFSkinAddsItsItemOnceAndShowsTheScannedModel) {
  // The saved tree has the file source and Model 1 alone; BRDF and Model 2 both come from the
  // skin.
  const std::string tree = MakeTree("brdf.qvm", "Scanned File", {});
  host.OpenAnswer = tree;
  auto* skin = NewSkin<TVOSkinBRDFVisualization>();
  ASSERT_TRUE(skin->Start());
  ASSERT_NE(skin->BRDF, nullptr);
  ASSERT_NE(Item("BRDF"), nullptr);
  EXPECT_EQ(Item("Model 1")->GetNext(), Item("BRDF"));
  EXPECT_EQ(Item("BRDF")->GetNext(), Item("Model 2"));
  // The saved copy already holds both items, so the next start has to find them by text instead of
  // adding a second pair.
  const std::string saved = dir.File("brdf_saved.qvm");
  ASSERT_TRUE(job->SaveTreeFile(saved));

  host.OpenAnswer = saved;
  skin = NewSkin<TVOSkinBRDFVisualization>();
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(CountOf("BRDF"), 1) << "a saved tree gets nothing new";
  EXPECT_EQ(CountOf("Model 2"), 1);
  skin->Button("btnOpen")->Click();
  EXPECT_TRUE(Item("Scanned File")->GetExpanded());
  skin->Button("btnProject")->Click();
  EXPECT_EQ(OpenEditor(), "BRDF");
  CloseEditor();

  // Without "Model 1" nothing is added.
  host.OpenAnswer = MakeTree("other.qvm", "Other File", {}, "Model A");
  skin = NewSkin<TVOSkinBRDFVisualization>();
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(skin->BRDF, nullptr);
  // The file source has another name too, so both buttons are without an item and their clicks
  // must open nothing.
  skin->Button("btnOpen")->Click();
  skin->Button("btnProject")->Click();
  EXPECT_EQ(OpenEditor(), "");
}

// Here -i and a tree's path start the skin without a dialog; btnEKfinal and btnEKSaveModel then
// take the run to the saved file and the program's end.
TEST_F(SmallEditionSkinTest, IdentifyInIntegrationModeToTheAutosavedTree) {
  const std::string tree = MakeTree("shell_IdentifyTree.qvm", "File 1", {{afOStop, "Identify"}, {afPModel, "Model 2"}});
  auto* skin = NewSkin<TekSkinIdentify>({"-i", tree});
  ASSERT_TRUE(skin->Start());
  EXPECT_TRUE(skin->IsIntegrationMode());
  // The path less its "_IdentifyTree.qvm": shell_IdentifyTree.qvm gives shell.
  EXPECT_EQ(skin->GetBaseName(), dir.File("shell"));
  ASSERT_NE(skin->File1, nullptr);
  ASSERT_NE(skin->Identify, nullptr);
  EXPECT_FALSE(skin->Button("btnEKopen")->GetEnabled()) << "integration mode has no open step";
  EXPECT_TRUE(skin->Button("btnEKfinal")->GetEnabled());
  EXPECT_TRUE(skin->Button("btnEKSaveTree")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnEKSaveModel")->GetEnabled());
  for (const char* bar : {"ToolbarQuorin1", "ToolbarQuorin4"}) EXPECT_FALSE(host.Visible[bar]) << bar;

  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(skin->CurrentStep(), 3);
  EXPECT_EQ(OpenEditor(), "Identify");
  // Step 2 was built on the way, under the progress window.
  EXPECT_EQ(host.ProgressShows, std::vector<std::string>{"Building...||0"});
  EXPECT_EQ(host.ProgressSteps, 1);
  EXPECT_FALSE(host.ProgressVisible);
  EXPECT_EQ(host.MainGauge()->GetProgress(), 0) << "the main gauge is not the progress window";
  CloseEditor();
  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(OpenEditor(), "") << "a second Identify click does nothing";
  EXPECT_TRUE(skin->Button("btnEKSaveModel")->GetEnabled());

  messages.ScriptAnswer(mrYes);
  skin->Button("btnEKSaveModel")->Click();
  EXPECT_EQ(messages.LastText(), "Autosave files?");
  // The autosave puts "Out" before the extension, so the result lies beside the opened tree:
  // shell_IdentifyTree.qvm gives shell_IdentifyTreeOut.qvm.
  EXPECT_TRUE(fs::exists(dir.File("shell_IdentifyTreeOut.qvm")));
  EXPECT_TRUE(host.Terminated);
  EXPECT_FALSE(skin->Button("btnEKopen")->GetEnabled());
}

TEST_F(SmallEditionSkinTest, IdentifyByHandEndsAlsoWhenTheSaveIsCancelled) {
  const std::string tree = MakeTree("ear_IdentifyTree.qvm", "File 1", {{afOStop, "Identify"}, {afPModel, "Model 2"}});
  host.OpenAnswer = tree;
  auto* skin = NewSkin<TekSkinIdentify>();
  ASSERT_TRUE(skin->Start());
  EXPECT_FALSE(skin->IsIntegrationMode());
  EXPECT_TRUE(skin->Button("btnEKopen")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnEKfinal")->GetEnabled());
  skin->Button("btnEKopen")->Click();
  EXPECT_EQ(OpenEditor(), "File 1");
  EXPECT_EQ(skin->CurrentStep(), 2);
  EXPECT_TRUE(skin->Button("btnEKfinal")->GetEnabled());
  skin->Button("btnEKfinal")->Click();
  EXPECT_EQ(OpenEditor(), "Identify") << "the file's editor was finished first";

  // No to the autosave question leads to the save dialog, and the empty answer cancels that.
  messages.ScriptAnswer(mrNo);
  host.SaveAnswers = {""};
  skin->Button("btnEKSaveModel")->Click();
  ASSERT_EQ(host.SaveDialogs.size(), 1u);
  EXPECT_EQ(host.SaveDialogs[0].FileName, dir.File("ear_IdentifyTree.qvm"));
  EXPECT_EQ(host.SaveDialogs[0].Filter, "Quorin file (*.qvm)|*.qvm");
  EXPECT_FALSE(fs::exists(dir.File("ear_IdentifyTreeOut.qvm")));
  EXPECT_TRUE(host.Terminated) << "No and a cancelled dialog still end the program";
}

TEST_F(SmallEditionSkinTest, IdentifyAsksWhereAModelGoes) {
  // Lists file sources by kind instead of text, so a source that was renamed or added shows up in
  // the comparison.
  auto fileSources = [](TAssyForm& document) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
      if (TAssyForm::KindOf(document.FeatureTree.GetItem(i)) == afSFileFeature)
        texts.push_back(document.FeatureTree.GetItem(i)->GetText());
    return texts;
  };
  // A model instead of a tree, which is what makes the skin ask about the window.
  host.OpenAnswer = dir.File("scan.stl");
  // No: into the skin's own window, which gets a tree first.
  messages.ScriptAnswer(mrNo);
  auto* skin = NewSkin<TekSkinIdentify>();
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(messages.LastText(), "Load in a new window?");
  EXPECT_EQ(host.NewDocuments, 0);
  EXPECT_EQ(fileSources(*job), std::vector<std::string>{"scan 1"});

  // Yes: a new window of the edition, whose own skin starts as this one did
  // (there the user opens an identify tree); the model then goes into that
  // window's tree, which keeps its items and their binding.
  const std::string tree = MakeTree("ear_IdentifyTree.qvm", "File 1", {{afOStop, "Identify"}, {afPModel, "Model 2"}});
  messages.Clear();
  std::unique_ptr<TAssyForm> second;
  TekSkinIdentify* secondSkin = nullptr;
  // Plays the main window's part: it makes a document, makes it active and starts a skin of its
  // own on it before returning.
  host.NewDocument = [&]() -> TAssyForm* {
    second = std::make_unique<TAssyForm>();
    host.Active = second.get();
    // The outer skin has had its scan.stl by now; the inner skin's Start asks in turn and gets the
    // tree.
    host.OpenAnswer = tree;
    auto owned = std::make_unique<TekSkinIdentify>();
    secondSkin = owned.get();
    owned->SetHost(&host);
    second->SetSkin(std::move(owned));
    secondSkin->Start();
    EXPECT_NE(secondSkin->File1, nullptr) << "the tree's file source was bound";
    return second.get();
  };
  messages.ScriptAnswer(mrYes);
  skin = NewSkin<TekSkinIdentify>();
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(messages.Count(), 1u);
  EXPECT_EQ(host.NewDocuments, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(job->GetRootItem(), nullptr) << "the first window stays empty";
  // One source, not two: the model went into the place of the tree's own file source.
  EXPECT_EQ(fileSources(*second), std::vector<std::string>{"scan 1"});
  // A second tree made in the same document would show as another root named Assembly.
  int32_t roots = 0;
  for (int32_t i = 0; i < second->FeatureTree.Count(); ++i)
    roots += second->FeatureTree.GetItem(i)->GetText() == "Assembly";
  EXPECT_EQ(roots, 1) << "no second tree beside the opened one";
  EXPECT_EQ(FeatureOfText(*second, "File 1"), secondSkin->File1);
  // host must not keep pointing to the second document once it is gone.
  host.Active = job.get();
  second.reset();
}

TEST_F(SmallEditionSkinTest, IdentifyCommandLineFilesThatAreNoTree) {
  struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"-i", dir.File("missing.qvm")}, "File does not exist: " + dir.File("missing.qvm")},
      {{"-s2", dir.File("scan.stl")}, "File not in QVM format: " + dir.File("scan.stl")},
  };
  for (const auto& c : cases) {
    messages.Clear();
    auto* skin = NewSkin<TekSkinIdentify>(c.Args);
    // A refused file does not stop the skin: Start still succeeds, with integration mode off even
    // for the -i row and nothing bound.
    EXPECT_TRUE(skin->Start());
    EXPECT_EQ(messages.LastText(), c.Message);
    EXPECT_FALSE(skin->IsIntegrationMode());
    EXPECT_EQ(skin->File1, nullptr);
    // The buttons act on no empty binding.
    skin->Button("btnEKopen")->Click();
    skin->Button("btnEKfinal")->Click();
    EXPECT_EQ(OpenEditor(), "");
  }
}

}  // namespace
