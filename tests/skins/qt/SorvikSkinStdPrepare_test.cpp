// The prepare-standard edition over a real document and its forms, without
// the main window: a batch run from the job file opens the standard (its
// model node hidden, the scaled standard made, the front view applied, the
// view's rotation locked and the turning view buttons disabled); Yes at the
// save saves the scaled standard, writes the tree and COMPLETED=YES alone
// and ends the program; No ends it with the batch file as it was; a failed
// save keeps the run and the batch file; the details window shows the
// standard's number alone; a tree that lacks an item warns once; and the
// toolbars.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SorvikSkinStdPrepareUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastNurbsFixture.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LastSkinTestTrees.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

using TStdPrepareItem = lastskintest::TTreeItem;

// The template tree's items.
const std::vector<TStdPrepareItem>& StdPrepareItems() {
  // A function-local static is built at the first call and then shared, so MakeTree gets the same
  // list each time. The texts are also what MakeTree's skip argument names: if "SplineSelect" were
  // renamed here alone, ATreeWithoutAnItemWarnsOnce would get a whole tree.
  static const std::vector<TStdPrepareItem> items = {{0, afSFile, "InputModel"},
                                                     {1, afPModel, "Model 1"},
                                                     {0, afOScale, "Scale"},
                                                     {0, afPModel, "Model scaled"},
                                                     {0, afOSplineSelect, "SplineSelect"},
                                                     {0, afOSaveModel, "SaveModel"},
                                                     {0, afPModel, "Model saved"}};
  return items;
}

// A test first writes its files with MakeTree, MakeStandardFile and Job, then calls Start with the
// job's path, and where it needs the save form it goes on with OpenSave and clicks a button there.
// GoogleTest makes a new fixture object for each test, so the folder, the messages and the
// standard start afresh.
class StdPrepareSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application comes first, because the forms used here are widgets and Qt aborts when a
    // widget is made without one.
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterScaleForm();
    RegisterSplineSelectForm();
    RegisterLastSkinServices();
    // The settings belong to the whole process, so a full copy is taken before the next lines
    // change them; TearDown puts it back for the tests that follow.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = 22;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document owns the skin, so both go here while the settings they ran under still hold.
    // From this point the raw skin pointer must not be used.
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }

  // The tree with the scale's factor; Skip leaves that item out.
  std::string MakeTree(double scaleFactor, const std::string& skip = "") {
    // This document serves only to write the file. The one under test is made later by Start and
    // shares nothing with it but the tree on disk.
    TAssyForm doc;
    doc.InitFeatureTree();
    // The callback is handed the objects made for the items, and the cast lets only the scale form
    // through, so the factor is set before the tree is saved. If an item cannot be made, the
    // caller gets an empty path.
    if (!lastskintest::AddTreeItems(doc, StdPrepareItems(), skip, [&](TObject* made) {
          if (auto* scale = dynamic_cast<TOScaleFeatureForm*>(made)) scale->EditScaleFactor->SetValue(scaleFactor);
        }))
      return {};
    const std::string file = dir.File("tree.qvm");
    EXPECT_TRUE(lastskintest::SaveTree(doc, file));
    return file;
  }
  // Besides writing the file, this fills the opened member, which the tests later compare facet
  // counts and bounds with. It must therefore run before any such comparison.
  std::string MakeStandardFile() {
    lastfix::MakePreparedLast(opened, false);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(opened, "facetModel", std::string(), false, false);
    const std::string name = dir.File("standard.wrl");
    SaveVRMLFile(file, name, nullptr, false, 0, 100);
    return name;
  }
  // The result is the path to pass after "-i". The LASTID value "S 12" comes back in the tests as
  // the host's caption and as the number in the details window, so a change here must be made
  // there too.
  std::string Job(const std::string& tree, const std::string& input, const std::string& output) {
    const std::string job = dir.File("job.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // whole job is on disk before its path is returned.
    std::ofstream(job) << "TREEPATH=" << tree << "\r\nINPUTMODELPATH=" << input << "\r\nOUTPUTMODELPATH=" << output
                       << "\r\nLASTID=S 12\r\n";
    return job;
  }
  // The wiring has an order: the document gets its view and the host its arguments and active
  // document before the skin starts, since Start on the skin takes no parameters and has to find
  // all of it in place.
  bool Start(std::vector<std::string> arguments) {
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    document->SetView(&view);
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    auto made = std::make_unique<TSorvikSkinStdPrepare>();
    // The pointer is taken before the move below, which leaves made empty. The document then owns
    // the skin, and this pointer is good only as long as the document lives.
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  // A dynamic_cast of null gives null, so a missing node and a node that holds no model both end
  // in nullptr, and callers need only one check.
  TSysModel* NodeModel(TObject* node) {
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }
  TOSaveModelFeatureForm* OpenSave() {
    skin->ClickStepButton(3);
    skin->ClickStepButton(4);
    auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel);
    // ASSERT_ macros return without a value and cannot stand in a function that returns a pointer.
    // The failure is recorded here, and each caller stops itself with its own ASSERT_NE.
    EXPECT_NE(save, nullptr);
    if (save) {
      EXPECT_TRUE(save->isVisible());
    }
    return save;
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlasts everything
  // that may still use files in it. Likewise the host is declared after the forms it points to and
  // before the document that works with it.
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  TwyOpenGLWindowComponentA view;
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinStdPrepare* skin = nullptr;
  TSysModel opened;
  TGlobalMordanaProperty savedApp;
};

TEST_F(StdPrepareSkin, ABatchRunOpensTheStandardAndYesSavesItAndEndsTheJob) {
  const std::string output = dir.File("standard-out.wrl");
  const std::string tree = MakeTree(0.5);
  const std::string job = Job(tree, MakeStandardFile(), output);
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  EXPECT_TRUE(view.RotationLocked);
  // An entry without a button is a separator. MakesItsToolbars shows that the process toolbar has
  // one, between the save and the load tree buttons.
  for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries()) {
    if (!entry.Button) {
      EXPECT_FALSE(entry.SeparatorVisible) << "a batch run hides the separator";
    }
  }
  for (const char* name : {"btnRearView", "btnLeftView", "btnRightView", "btnTopView", "btnBottomView"})
    EXPECT_FALSE(host->ControlEnabled(name)) << name;
  EXPECT_EQ(host->Enabled.count("btnFrontView"), 0u) << "the front view is left as it was";
  EXPECT_EQ(host->Caption, "S 12");
  EXPECT_FALSE(skin->ProcessButtons[2]->GetVisible());

  IFeatureInterface* node = GetFeatureInterface(skin->Model1);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->GetVisible()) << "only the scaled standard is seen";
  ASSERT_NE(ItemOfFeature(skin->InputModel), nullptr);
  EXPECT_TRUE(ItemOfFeature(skin->InputModel)->GetExpanded()) << "the view draws no model below a collapsed item";
  // The scaled model may sit on the scale item itself or on a later one, so the search starts
  // there and walks forward to the first item with a model. In MakeTree's tree "Model scaled"
  // follows "Scale" and comes before "Model saved", so the first hit is the right one.
  TSysModel* scaled = NodeModel(skin->Scale);
  if (!scaled) {
    TFeatureTreeItem* item = ItemOfFeature(skin->Scale);
    for (TFeatureTreeItem* i = item ? item->GetNext() : nullptr; i && !scaled; i = i->GetNext())
      scaled = NodeModel(i->GetData());
  }
  ASSERT_NE(scaled, nullptr);
  // Scaling moves points but neither adds nor removes facets, so equal counts show that the whole
  // standard came through. The factor itself is checked by the bounds further down.
  EXPECT_EQ(scaled->Facets.Count, opened.Facets.Count);
  ASSERT_FALSE(host->Views.empty());
  EXPECT_EQ(host->Views.back(), 0) << "the front view";

  TOSaveModelFeatureForm* save = OpenSave();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(skin->GetCurrentStep(), 4);
  // click() runs the connected handler before it returns, so the checks below see the finished
  // save with no event loop running.
  save->btnSorvikSkinYes->click();
  EXPECT_TRUE(host->Terminated);
  EXPECT_EQ(lastskintest::FileText(job), "COMPLETED=YES\r\n");
  ASSERT_TRUE(std::filesystem::exists(output));
  TSysModel read;
  read.LoadFromFile(output, nullptr, 0, 100, false);
  EXPECT_EQ(read.Facets.Count, opened.Facets.Count) << "the saved standard reads back";
  float b[6] = {}, o[6] = {};
  read.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  opened.GetBounds(o[0], o[1], o[2], o[3], o[4], o[5]);
  // Every bound must be halved, not just the size: a side at 80 has to come out at 40, which holds
  // for scaling about the origin. Scaling about the model's centre would keep the centre in place
  // and fail unless that lay at the origin.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], o[i] * 0.5f, 1e-3f) << "the scaled standard's bounds " << i;
  EXPECT_TRUE(std::filesystem::exists(tree));
}

TEST_F(StdPrepareSkin, NoEndsTheRunAndLeavesTheBatchFileAsItWas) {
  // The order in which the two files are made is unspecified in C++, but it does not matter: they
  // have different names and only MakeStandardFile touches opened.
  const std::string job = Job(MakeTree(0.5), MakeStandardFile(), dir.File("standard-out.wrl"));
  const std::string text = lastskintest::FileText(job);
  ASSERT_TRUE(Start({"-i", job}));
  TOSaveModelFeatureForm* save = OpenSave();
  ASSERT_NE(save, nullptr);
  save->btnSorvikSkinNo->click();
  EXPECT_TRUE(host->Terminated);
  EXPECT_EQ(lastskintest::FileText(job), text);
  EXPECT_FALSE(std::filesystem::exists(dir.File("standard-out.wrl")));
}

TEST_F(StdPrepareSkin, AFailedSaveKeepsTheRunOpenAndTheBatchFileAsItWas) {
  // The folder "missing" is never created by the test, so the output path leads nowhere and the
  // save behind Yes has to fail.
  const std::string job = Job(MakeTree(0.5), MakeStandardFile(), dir.File("missing/standard-out.wrl"));
  const std::string text = lastskintest::FileText(job);
  ASSERT_TRUE(Start({"-i", job}));
  TOSaveModelFeatureForm* save = OpenSave();
  ASSERT_NE(save, nullptr);
  save->btnSorvikSkinYes->click();
  // The end of the job is asked for directly as well, so the test shows that the run stays open
  // even then, and not merely because the click stopped short of it.
  skin->FinishJob();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(lastskintest::FileText(job), text);
}

TEST_F(StdPrepareSkin, TheDetailsWindowShowsTheStandardNumberAlone) {
  const std::string job = Job(MakeTree(0.5), MakeStandardFile(), dir.File("standard-out.wrl"));
  ASSERT_TRUE(Start({"-i", job}));
  auto* details = dynamic_cast<TLastDetailsForm*>(skin->LastDetailsForm.get());
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->windowTitle().toStdString(), "Standard details");
  EXPECT_EQ(details->Label1->text().toStdString(), "Standard number");
  EXPECT_EQ(details->lblLastNumber->text().toStdString(), "S 12");
  // The window has not been shown yet, so isVisible() would be false for all its labels.
  // isHidden() is true only for those hidden explicitly, which is what is meant here.
  for (QLabel* hidden : {details->Label2, details->Label22, details->Label23, details->lblLastSize})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // The handler is called directly, so the test sets the button's state first, as a real click
  // would. Down shows the window and up hides it.
  skin->btnSorvikViewDetails->SetDown(true);
  skin->ViewButtonClick(*skin->btnSorvikViewDetails);
  EXPECT_TRUE(details->Visible());
  skin->btnSorvikViewDetails->SetDown(false);
  skin->ViewButtonClick(*skin->btnSorvikViewDetails);
  EXPECT_FALSE(details->Visible());
}

TEST_F(StdPrepareSkin, TheShippedTemplateTreeRunsTheBatchJob) {
  const std::string tree = std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastStdPrepareTree.qvm";
  ASSERT_TRUE(std::filesystem::exists(tree)) << "made by the build: " << tree;
  // Yes writes the tree back, so the run gets a copy and the tree made by the build stays
  // unchanged for other runs.
  const std::string copy = dir.File("shipped.qvm");
  std::filesystem::copy_file(tree, copy);
  const std::string output = dir.File("standard-out.wrl");
  const std::string job = Job(copy, MakeStandardFile(), output);
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  TOSaveModelFeatureForm* save = OpenSave();
  ASSERT_NE(save, nullptr);
  save->btnSorvikSkinYes->click();
  EXPECT_TRUE(host->Terminated);
  EXPECT_EQ(lastskintest::FileText(job), "COMPLETED=YES\r\n");
  TSysModel read;
  read.LoadFromFile(output, nullptr, 0, 100, false);
  // Only the count is compared, because the scale factor comes from the shipped tree and is not
  // set by this test.
  EXPECT_EQ(read.Facets.Count, opened.Facets.Count);
}

TEST_F(StdPrepareSkin, ATreeWithoutAnItemWarnsOnce) {
  const std::string job = Job(MakeTree(0.5, "SplineSelect"), dir.File("none.wrl"), dir.File("out.wrl"));
  // The result of Start is left aside. The comparison with a list of exactly one text proves both
  // that the warning came and that it came once.
  Start({"-i", job});
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
}

TEST_F(StdPrepareSkin, MakesItsToolbars) {
  // Neither a document nor Start is involved: a host is enough to make the toolbars. It is
  // declared before the skin so that it outlives it.
  TRecordingSkinHost bare;
  TSorvikSkinStdPrepare made;
  made.SetHost(&bare);
  made.CreateToolbars();
  // Each entry becomes one text, a button as name/image/hint and a separator as a bar with its
  // size, such as "|40". One comparison then covers order, pictures and hints together.
  std::vector<std::string> names;
  for (const TSkinToolbarEntry& e : made.GetProcessToolbar()->Entries())
    names.push_back(e.Button
                        ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint()
                        : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names, (std::vector<std::string>{"btnSorvikOpen/2/Open standard", "btnSorvikSplineSelect/3/Select area",
                                             "btnSorvikSave/4/Save standard", "|40", "btnSorvikLoadTree/0/Load tree",
                                             "btnSorvikSaveTree/1/Save tree"}));
  // Visible and enabled are separate states: this button is hidden and yet enabled.
  EXPECT_FALSE(made.ProcessButtons[0]->GetVisible());
  EXPECT_TRUE(made.ProcessButtons[0]->GetEnabled());
  ASSERT_NE(made.btnSorvikViewDetails, nullptr);
  EXPECT_EQ(made.btnSorvikViewDetails->GetImageIndex(), 5);
  EXPECT_EQ(made.btnSorvikViewDetails->GetHint(), "View standard details");
  EXPECT_TRUE(made.btnSorvikViewDetails->GetEnabled());
  EXPECT_FALSE(made.btnSorvikViewDetails->GetDown());
}

}  // namespace
