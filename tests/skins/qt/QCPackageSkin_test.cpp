// The quality-control package skin: the insertion rules of its buttons
// (sources that exclude each other, folders once, operations placed by the
// selection with their model nodes, inspections into their folders with
// their inputs), the delete key by family, and a "-i" job started and
// saved (its models opened, the job answered, both reports written).

#include "skins/qt/QCPackageSkinUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/OReduceFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "inspection/qt/IBestFitAlignFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/IFlatnessMeasureFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Runs the skin against a recording host and a real document and judges it by the tree it leaves,
// the messages it gives and the files it writes. NewSkin builds the document, which owns the skin,
// and has to come before Insert or CloseEditor. Insertion tests then go through Insert, which also
// closes the editor that opened, and compare node pointers and child kinds. Job tests write a
// macro tree and a job file first, then take the skin through ChooseTreeFile, Start and SaveTree.
// Selection carries over from one insertion to the next, so tests clear it where placement depends
// on it.
constexpr const char* kNoInput = "Unable to find input file or input scan in tree.";

class QCPackageSkinTest : public editfix::TDocumentFormTest {
 protected:
  // The forms are registered before a document exists, since features placed in the tree are
  // created through them. The edition is set before a test builds its skin. Both STL files hold
  // the same sphere.
  void SetUp() override {
    RegisterInspectionFolderForms();
    RegisterDistMeasureForm();
    RegisterFlatnessMeasureForm();
    RegisterBestFitAlignForm();
    RegisterPlaneExtractForm();
    RegisterDecimateForm();
    RegisterReduceForm();
    TDocumentFormTest::SetUp();
    config = std::make_unique<TScopedConfigHome>(dir.File("config"));
    GlobalMordanaProperty().Edition = kQCPackageEdition;
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    ball.SaveToSTLFile(dir.File("in.stl"), nullptr);
    ball.SaveToSTLFile(dir.File("ref.stl"), nullptr);
  }
  // The document goes first, and its skin with it, while the config folder and the base fixture it
  // was built on still stand.
  void TearDown() override {
    job.reset();
    config.reset();
    TDocumentFormTest::TearDown();
  }
  // Replaces the fixture's document, so a skin or tree item from an earlier call is gone
  // afterwards. The arguments are put in the host before the skin exists and can ask for them.
  TQCPackageSkin* NewSkin(std::vector<std::string> args = {}) {
    host.Args = std::move(args);
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    auto owned = std::make_unique<TQCPackageSkin>();
    // The plain pointer is taken before ownership moves to the document; it is good for as long as
    // that document is.
    TQCPackageSkin* skin = owned.get();
    skin->SetHost(&host);
    job->SetSkin(std::move(owned));
    return skin;
  }
  void CloseEditor() {
    if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
  }
  // Each call's new item closed again; null stays null.
  TFeatureTreeItem* Insert(TQCPackageSkin& skin, TAssyFeature kind) {
    // Cleared first, so LastMessage afterwards tells of this insertion alone. The editor is closed
    // after a refusal too, where there may be none and CloseEditor does nothing.
    messages.Clear();
    TFeatureTreeItem* item = skin.InsertByKind(kind);
    CloseEditor();
    return item;
  }
  // The kinds of an item's children, in order.
  static std::vector<TAssyFeature> ChildKinds(const TFeatureTreeItem* item) {
    // Direct children only, without their own descendants, which keeps the expected lists short.
    std::vector<TAssyFeature> kinds;
    for (TFeatureTreeItem* c = item->GetFirstChild(); c; c = c->GetNextSibling()) kinds.push_back(TAssyForm::KindOf(c));
    return kinds;
  }
  std::string LastMessage() const {
    const auto requests = messages.Requests();
    return requests.empty() ? std::string() : requests.back().Text;
  }

  std::unique_ptr<TScopedConfigHome> config;
  TSkinFormsQt forms;
  // Takes the address of forms, so forms has to be declared above it. The job stands last and is
  // therefore destroyed before the host its skin points to.
  TRecordingSkinHost host{&forms};
  std::unique_ptr<TAssyForm> job;
};

TEST_F(QCPackageSkinTest, InsertionRulesPlaceSourcesFoldersAndInspections) {
  TQCPackageSkin& skin = *NewSkin();
  job->InitFeatureTree();
  // Without an input model nothing that needs one is added.
  for (TAssyFeature kind : {afIDistMeasure, afIBestFitAlign, afODecimate}) {
    EXPECT_EQ(Insert(skin, kind), nullptr) << AssyFeatureName(kind);
    EXPECT_EQ(LastMessage(), kNoInput) << AssyFeatureName(kind);
  }
  // The tree is as InitFeatureTree left it: a refused insertion must not leave a folder or a model
  // node behind.
  EXPECT_EQ(job->FeatureTree.Count(), 1);

  TFeatureTreeItem* input = Insert(skin, afSInputFile);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetParent(), nullptr);
  EXPECT_EQ(ChildKinds(input), std::vector<TAssyFeature>{afPModel});
  EXPECT_EQ(host.Dialogs["OpenDialogModel"].FileName, "*.stl;*.pts;*.pta;*.asc;*.wrl;*.ply");
  // The same source again is the one there; a scan is refused beside it.
  EXPECT_EQ(Insert(skin, afSInputFile), input);
  // Counted after the repeated input file. The later total of two more covers the reference file
  // and its model node, so the refused scan in between cannot have added anything.
  const int32_t withInput = job->FeatureTree.Count();
  EXPECT_EQ(Insert(skin, afSScan), nullptr);
  TFeatureTreeItem* reference = Insert(skin, afSReferenceFile);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(job->FeatureTree.Count(), withInput + 2);

  TFeatureTreeItem* measures = Insert(skin, afNMeasures);
  ASSERT_NE(measures, nullptr);
  // Unlike a source, which is handed back when inserted again, a second folder gives null.
  EXPECT_EQ(Insert(skin, afNMeasures), nullptr);
  const int32_t before = job->FeatureTree.Count();
  EXPECT_EQ(Insert(skin, afIFlatnessMeasure), nullptr);
  EXPECT_EQ(Insert(skin, afI3PointsAlign), nullptr);
  EXPECT_EQ(job->FeatureTree.Count(), before);

  TFeatureTreeItem* distance = Insert(skin, afIDistMeasure);
  ASSERT_NE(distance, nullptr);
  EXPECT_EQ(distance->GetParent(), measures);
  // The new item becomes the selection. Later insertions are placed by the selection, hence the
  // DeselectAll calls before some of them.
  EXPECT_TRUE(distance->GetSelected());
  // The alignments folder is made for the first alignment; a best fit reads
  // the reference file's model.
  TFeatureTreeItem* fit = Insert(skin, afIBestFitAlign);
  ASSERT_NE(fit, nullptr);
  ASSERT_NE(fit->GetParent(), nullptr);
  EXPECT_EQ(TAssyForm::KindOf(fit->GetParent()), afNAlignOperations);
  auto* fitForm = dynamic_cast<TIBestFitAlignFeatureForm*>(fit->GetData());
  ASSERT_NE(fitForm, nullptr);
  // The link goes to the model node under the reference file, not to the file's own feature.
  EXPECT_EQ(fitForm->RefFacetModelFeatureForm_SAVELINK, reference->GetFirstChild()->GetData());
  // A plane extraction needs a selected source: none is selected now.
  job->DeselectAll();
  EXPECT_EQ(Insert(skin, afIPlaneExtract), nullptr);
  reference->SetSelected(true);
  TFeatureTreeItem* plane = Insert(skin, afIPlaneExtract);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(plane->GetParent()), afNGeometricFeatures);
}

TEST_F(QCPackageSkinTest, FoldersGoBeforeTheFirstModelSource) {
  TQCPackageSkin& skin = *NewSkin();
  job->InitFeatureTree();
  // Added to the document directly, past the skin's insertion rules, to have a model source in
  // place before the folder comes.
  TFeatureTreeItem* file = GetFeatureInterface(job->AddFeature(afSFile, nullptr, "NONE", false, false))->GetTreeItem();
  TFeatureTreeItem* folder = Insert(skin, afNDifferenceMaps);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->GetNextSibling(), file);
  EXPECT_EQ(folder->GetParent(), nullptr);
}

TEST_F(QCPackageSkinTest, OperationsArePlacedByTheSelectionAndDeletedWithTheirInputNode) {
  TQCPackageSkin& skin = *NewSkin();
  job->InitFeatureTree();
  TFeatureTreeItem* input = Insert(skin, afSInputFile);
  ASSERT_NE(input, nullptr);
  // Nothing selected: before the input file's model node, with a node of
  // its own to read.
  job->DeselectAll();
  TFeatureTreeItem* decimate = Insert(skin, afODecimate);
  ASSERT_NE(decimate, nullptr);
  // An operation sits between the node it reads and the node it fills. The first model node here
  // is the new one; the input file's own node has become the output.
  EXPECT_EQ(ChildKinds(input), (std::vector<TAssyFeature>{afPModel, afODecimate, afPModel}));
  // After a selected operation.
  TFeatureTreeItem* reduce = Insert(skin, afOReduce);
  ASSERT_NE(reduce, nullptr);
  // The decimation is still selected from its insertion, so the reduction goes behind the
  // decimation's output, reads that node and gets a new one after it.
  EXPECT_EQ(ChildKinds(input), (std::vector<TAssyFeature>{afPModel, afODecimate, afPModel, afOReduce, afPModel}));
  EXPECT_EQ(reduce->GetPrevSibling()->GetPrevSibling(), decimate);

  // Delete takes the operation and the node it read; the node after it
  // keeps that node's state.
  GetFeatureInterface(input->GetFirstChild()->GetData())->SetState(rsBuilt);
  // The two nodes get different states to show whose survives. The remaining node was
  // rsNeedsRebuild and has to read rsBuilt after the deletion, the state of the node that was
  // taken out.
  GetFeatureInterface(decimate->GetNextSibling()->GetData())->SetState(rsNeedsRebuild);
  job->DeselectAll();
  decimate->SetSelected(true);
  // Passed by reference: the handler sets it to 0 once it has used the key, so it has to be filled
  // again before the second deletion.
  int32_t key = kVKDelete;
  skin.FeatureTreeKeyDown(job.get(), key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(ChildKinds(input), (std::vector<TAssyFeature>{afPModel, afOReduce, afPModel}));
  EXPECT_EQ(GetFeatureInterface(input->GetFirstChild()->GetData())->GetState(), rsBuilt);

  // A folder goes with everything in it.
  TFeatureTreeItem* distance = Insert(skin, afIDistMeasure);
  ASSERT_NE(distance, nullptr);
  // No measures folder was inserted here; the distance brought its own. Deleting that folder takes
  // two items, itself and the distance.
  const int32_t count = job->FeatureTree.Count();
  job->DeselectAll();
  distance->GetParent()->SetSelected(true);
  key = kVKDelete;
  skin.FeatureTreeKeyDown(job.get(), key, {});
  EXPECT_EQ(job->FeatureTree.Count(), count - 2);
  EXPECT_EQ(job->FindItemOfKind(afNMeasures), nullptr);
}

TEST_F(QCPackageSkinTest, JobStartsOnItsModelsAndSaveAnswersIt) {
  {
    // This document only serves to write the macro and is gone before the skin loads the file.
    // Each source has a model node beneath it for the job's models to go into.
    TAssyForm tree;
    tree.InitFeatureTree();
    tree.AddFeature(afSInputFile, nullptr, "NONE", false, false);
    tree.AddFeature(afPModel, tree.FindItemOfKind(afSInputFile), "NONE", true, false);
    tree.AddFeature(afSReferenceFile, nullptr, "NONE", false, false);
    tree.AddFeature(afPModel, tree.FindItemOfKind(afSReferenceFile), "NONE", true, false);
    ASSERT_TRUE(tree.SaveTreeFile(dir.File("macro.qvm")));
  }
  const std::string jobFile = dir.File("job.txt");
  // One key=value pair a line, with CRLF ends. The model paths carry no extension: "in" must be
  // found as in.stl. The stream is a temporary, so the file is flushed and closed at the end of
  // this statement, before the skin reads it.
  std::ofstream(jobFile) << "TREEPATH=" << dir.File("macro.qvm") << "\r\nSELECTEDINPUTMODELPATH=" << dir.File("in")
                         << "\r\nSELECTEDREFERENCEMODELPATH=" << dir.File("ref")
                         << "\r\nXMLINSTANT=" << dir.File("instant.xml") << "\r\nXMLTREND=" << dir.File("trend.xml")
                         << "\r\n";
  // Arguments that are no job open nothing.
  EXPECT_FALSE(NewSkin({"-s", jobFile})->ChooseTreeFile(""));
  TQCPackageSkin& skin = *NewSkin({"-i", jobFile});
  ASSERT_TRUE(skin.ChooseTreeFile(""));
  // The tree comes from the job's TREEPATH line. Choosing it already hides the skin toolbar; the
  // package's own menu and toolbars are checked after Start().
  EXPECT_EQ(skin.GetTreeFile(), dir.File("macro.qvm"));
  EXPECT_FALSE(host.Visible["ToolbarSkin"]);
  ASSERT_TRUE(skin.Start());
  EXPECT_TRUE(host.Visible["QCPackageMainMenu"]);
  EXPECT_TRUE(host.Visible["ToolBarQCPackageTools1"]);
  EXPECT_TRUE(host.Visible["ToolbarQCPackageFile"]);
  EXPECT_EQ(host.Dialogs["SaveDialogFeatureTree"].FileName, dir.File("macro.qvm"));
  auto* input = dynamic_cast<TSFileFeatureForm*>(job->FindItemOfKind(afSInputFile)->GetData());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetFileName(), dir.File("in.stl"));

  ASSERT_TRUE(skin.SaveTree(dir.File("saved.qvm")));
  // The answer replaces the job's text in the same file. The whole content is compared, so a
  // request line left over would fail.
  EXPECT_EQ(testsupport::RunCommand("cat '" + jobFile + "'"), "COMPLETED=YES\r\nSCANINCLUDEDINMACRO=NO\r\n");
  for (const char* report : {"instant.xml", "trend.xml"})
    EXPECT_EQ(std::system(("xmllint --noout '" + dir.File(report) + "'").c_str()), 0) << report;
  EXPECT_NE(testsupport::RunCommand("cat '" + dir.File("trend.xml") + "'").find("type=\"trend\""), std::string::npos);
}

TEST_F(QCPackageSkinTest, TheShippedNewMacroTakesInspectionsAndOperations) {
  const std::string maker = testsupport::ToolPath("scanning-tree-maker");
  if (maker.empty()) GTEST_SKIP() << "this build makes no tree maker";
  const std::string listing = testsupport::SourcePath("skins/trees/QCPackageTree.txt");
  // The tool's output is not looked at; whether the tree file exists afterwards decides. The
  // offscreen platform lets it run without a display, and leak detection is off so that a leak
  // report cannot fail the tool.
  testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" + listing + "' '" +
                          dir.File("trees") + "' 2>&1");
  const std::string tree = dir.File("trees/QCPackageTree.qvm");
  ASSERT_TRUE(std::filesystem::exists(tree));
  TQCPackageSkin& skin = *NewSkin();
  ASSERT_TRUE(skin.ChooseTreeFile(tree));
  ASSERT_TRUE(skin.Start());
  TFeatureTreeItem* measures = job->FindItemOfKind(afNMeasures);
  TFeatureTreeItem* input = job->FindItemOfKind(afSInputFile);
  ASSERT_NE(measures, nullptr);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(job->FeatureTree.GetTopItem(0), job->GetRootItem());
  job->DeselectAll();
  TFeatureTreeItem* distance = Insert(skin, afIDistMeasure);
  ASSERT_NE(distance, nullptr);
  // The shipped tree already has a measures folder, and the distance must go into that one instead
  // of a new one.
  EXPECT_EQ(distance->GetParent(), measures);
  // The distance is selected by its insertion. With the selection cleared, the decimation goes
  // under the input file.
  job->DeselectAll();
  ASSERT_NE(Insert(skin, afODecimate), nullptr);
  EXPECT_EQ(ChildKinds(input), (std::vector<TAssyFeature>{afPModel, afODecimate, afPModel}));
  EXPECT_EQ(Insert(skin, afSScan), nullptr);
}

TEST_F(QCPackageSkinTest, JobWithAMissingModelEndsTheProgram) {
  {
    TAssyForm tree;
    tree.InitFeatureTree();
    tree.AddFeature(afSInputFile, nullptr, "NONE", false, false);
    ASSERT_TRUE(tree.SaveTreeFile(dir.File("macro.qvm")));
  }
  const std::string jobFile = dir.File("job.txt");
  std::ofstream(jobFile) << "TREEPATH=" << dir.File("macro.qvm") << "\r\nSELECTEDINPUTMODELPATH=" << dir.File("gone")
                         << "\r\n";
  TQCPackageSkin& skin = *NewSkin({"-i", jobFile});
  // Choosing still succeeds, because the macro itself exists. The absent model is noticed in
  // Start(), which reports it, returns false and has the host terminate.
  ASSERT_TRUE(skin.ChooseTreeFile(""));
  messages.Clear();
  EXPECT_FALSE(skin.Start());
  EXPECT_EQ(LastMessage(), "Not possible to extract macro files (File " + dir.File("gone") + ".* does not exist)");
  EXPECT_TRUE(host.Terminated);
}

}  // namespace
