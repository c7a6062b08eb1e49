// The IGES export edition over a real document and its forms, without the
// main window: a batch run from the job file (the prepared fixture last
// saved at twice its size, a tree whose "Scale 1" halves it) opens the last,
// converts it to four or nine surfaces, saves them scaled back (OCCT reads
// them on the opened model) and writes COMPLETED=YES alone; a scale factor
// of 0 leaves Scale model off; an interactive start opens no step; a tree
// that lacks an item warns; and the toolbars.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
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
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/qt/ONurbsExtractionFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinIGESExportUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastNurbsFixture.h"
#include "tests/skins/SkinTestSupport.h"
#include "view/qt/ValueEdits.h"

namespace {

// Binary mode keeps "\r\n" as two characters on every platform, which the exact comparisons of the
// job file rely on. A file that can't be opened gives an empty string.
std::string IGESSkinFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One row of the tree to build. Depth 0 is a root item; a deeper row must directly follow its
// parent or that parent's other children, since MakeTree finds the parent from the rows before it.
struct TIGESSkinItem {
  int Depth;
  TAssyFeature Kind;
  const char* Text;
};

// The template tree's items.
const std::vector<TIGESSkinItem>& IGESSkinItems() {
  static const std::vector<TIGESSkinItem> items = {{0, afSFile, "Input model 1"},
                                                   {1, afPModel, "Model input"},
                                                   {0, afOScale, "Scale 1"},
                                                   {0, afPModel, "Model scaled"},
                                                   {0, afONurbsExtraction, "Extract nurbs 1"},
                                                   {0, afPModel, "Model nurbs"},
                                                   {0, afOSaveModel, "Save model 1"},
                                                   {0, afPModel, "Model saved"}};
  return items;
}

struct TIGESSkinOcct {
  int Faces = 0;
  int Valid = 0;
  std::vector<TVector3f> Points;
};

// Reads the tool's output as lines of a key and numbers. A point line "P 0 1 2 3" drops its first
// number and yields (1, 2, 3). Unknown keys or a wrong count of numbers are skipped, so a tool
// that prints nothing leaves zero faces and no points, and the caller's checks fail.
TIGESSkinOcct IGESSkinOcctCheck(const std::string& file) {
  std::istringstream out(
      testsupport::RunCommand(std::string(testsupport::ToolPath("occt_iges")) + " check '" + file + "' 40"));
  TIGESSkinOcct r;
  for (std::string line; std::getline(out, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::vector<double> v;
    // Stops at the first token that isn't a number, so text at the end of a line doesn't lose the
    // numbers before it.
    for (double x; in >> x;) v.push_back(x);
    if (key == "faces" && v.size() == 1) r.Faces = int(v[0]);
    // Summed over the check lines, unlike Faces, which keeps the last value read.
    if (key == "check" && v.size() == 3) r.Valid += int(v[1]);
    if (key == "P" && v.size() == 4) r.Points.push_back({float(v[1]), float(v[2]), float(v[3])});
  }
  return r;
}

class IGESExportSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterScaleForm();
    RegisterNurbsExtractionForm();
    // The settings are global to the process, so they are copied before the edits below; TearDown
    // puts them back for the tests that follow.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = kIGESExportEdition;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document goes first, while the edition's settings still hold and the host is alive. It
    // owns the skin, so the skin pointer dangles from here on.
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }

  // The tree with the scale's factor; Skip leaves that item out.
  std::string MakeTree(double scaleFactor, const std::string& skip = "") {
    // A document of its own, gone on return: the run under test gets the tree through the saved
    // file alone.
    TAssyForm doc;
    doc.InitFeatureTree();
    std::vector<TFeatureTreeItem*> parents;
    for (const TIGESSkinItem& item : IGESSkinItems()) {
      // Compares the characters, not the pointers, as skip is a std::string. The default empty
      // skip matches no row.
      if (item.Text == skip) continue;
      // Cuts the path back to the item's ancestors, so back() is its parent. "Model input" at
      // depth 1 keeps the entry of "Input model 1"; "Scale 1" at depth 0 then clears the path. If
      // "Input model 1" were skipped, the resize would add a null entry and "Model input" would
      // become a root.
      parents.resize(item.Depth);
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      TObject* made = doc.AddFeature(item.Kind, parent, item.Text, parent != nullptr, /*ensureOutput=*/false);
      IFeatureInterface* feature = GetFeatureInterface(made);
      EXPECT_NE(feature, nullptr) << item.Text;
      // EXPECT_NE only records the failure and goes on, so this return keeps a null feature from
      // being used below.
      if (!feature) return {};
      feature->GetTreeItem()->SetText(item.Text);
      if (auto* scale = dynamic_cast<TOScaleFeatureForm*>(made)) scale->EditScaleFactor->SetValue(scaleFactor);
      parents.push_back(feature->GetTreeItem());
    }
    doc.UnlinkTree();
    doc.AssignModels();
    doc.LinkTree();
    const std::string file = dir.File("tree.qvm");
    // Clears a tree left by an earlier call in the same directory, so the file returned comes from
    // this save. Removing a file that isn't there is no error.
    std::filesystem::remove(file);
    EXPECT_TRUE(doc.SaveTreeFile(file));
    return file;
  }
  // The prepared fixture last at twice its size, with its curves.
  std::string MakeLastFile(bool heelToRim) {
    // The last is kept in the member opened, not in a local: RunBatch later compares the facet
    // count and the exported points with it.
    lastfix::MakePreparedLast(opened, heelToRim);
    TMatrix4x4f twice = IdentityMatrix4x4f;
    // Only the three axis entries change; the fourth diagonal entry stays 1. A point (10, 0, 5)
    // becomes (20, 0, 10), which a tree factor of 0.5 takes back to (10, 0, 5).
    for (int i = 0; i < 3; ++i) twice[i][i] = 2;
    opened.TransformBy(twice, false);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(opened, "facetModel", std::string(), false, false);
    const std::string name = dir.File("last.wrl");
    SaveVRMLFile(file, name, nullptr, false, 0, 100);
    return name;
  }
  bool Start(std::vector<std::string> arguments) {
    // Replacing the document before the host matters on a second call: the old document and its
    // skin are destroyed while the host they point to still exists.
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    auto made = std::make_unique<TSorvikSkinIGESExport>();
    // Taken before the move below hands the skin to the document; this raw pointer lives only as
    // long as document does.
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  TSysModel* NodeModel(TObject* node) {
    // A null node gives a null cast and so a null model, which lets Surfaces report 0 for a
    // missing node.
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }
  int Surfaces(TObject* node) {
    int n = 0;
    if (TSysModel* m = NodeModel(node))
      for (TSysObject* o : *m->SysObjects) n += dynamic_cast<TSysObjectTrimmedSurface*>(o) ? 1 : 0;
    return n;
  }
  std::string Job(const std::string& tree, const std::string& input, const std::string& output) {
    const std::string job = dir.File("job.txt");
    // The temporary stream is closed at the end of the statement, so the job is wholly on disk
    // before its path is returned.
    std::ofstream(job) << "TREEPATH=" << tree << "\r\nINPUTMODELPATH=" << input << "\r\nOUTPUTMODELPATH=" << output
                       << "\r\nLASTID=L 7\r\n";
    return job;
  }
  // The batch run from the open model to the save's Yes.
  void RunBatch(int layout, int patches, bool heelToRim) {
    const std::string output = dir.File("last.igs");
    // The tree and the last may be made in either order, as C++ leaves that open; they write
    // different files and share no state.
    const std::string job = Job(MakeTree(0.5), MakeLastFile(heelToRim), output);
    ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
    EXPECT_EQ(skin->Messages, std::vector<std::string>{});
    ASSERT_NE(NodeModel(skin->ModelScaled), nullptr);
    // Scaling moves vertices but neither adds nor removes facets, so equal counts show that the
    // whole last came through.
    EXPECT_EQ(NodeModel(skin->ModelScaled)->Facets.Count, opened.Facets.Count) << "the last is open and scaled";
    EXPECT_TRUE(skin->btnSorvikViewInputModel->GetDown());
    EXPECT_FALSE(skin->ProcessButtons[2]->GetVisible());

    skin->ClickStepButton(3);
    auto* nurbs = dynamic_cast<TONurbsExtractionFeatureForm*>(skin->ExtractNurbs1);
    ASSERT_NE(nurbs, nullptr);
    ASSERT_TRUE(nurbs->isVisible());
    nurbs->EditDataPointsU->SetValue(30);
    nurbs->EditDataPointsV->SetValue(60);
    nurbs->EditPatchesU->SetValue(20);
    nurbs->EditPatchesV->SetValue(30);
    nurbs->ComboBoxSorvikSkinNurbsExtractionMethod->setCurrentIndex(layout);
    // click() runs its handlers before it returns, so the conversion's result can be checked on
    // the next line without an event loop. The fields must be filled in first.
    nurbs->btnLastApply->click();
    ASSERT_TRUE(nurbs->GetRebuildSucceeded()) << messages.LastText();
    EXPECT_EQ(Surfaces(skin->ModelNurbs), patches);
    EXPECT_TRUE(skin->btnSorvikViewNurbsModel->GetDown()) << "the NURBS model is shown after Apply";
    EXPECT_FALSE(skin->btnSorvikViewInputModel->GetDown());
    EXPECT_EQ(host->GaugeLabels.back(), "") << "the step's caption cleared after Apply";

    skin->ClickStepButton(4);
    auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel1);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isVisible());
    EXPECT_TRUE(save->chboxScaleModel->isChecked());
    // The reciprocal of the tree's factor: 1 / 0.5 = 2. Both values are exact in binary, so the
    // strict comparison holds even if the field stores a float.
    EXPECT_DOUBLE_EQ(static_cast<double>(save->editScalingFactor->GetValue()), 2.0);
    auto* yes = save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"));
    ASSERT_NE(yes, nullptr);
    yes->click();
    EXPECT_TRUE(host->Terminated);
    // Compares the whole file: the four lines of the job must be gone, not merely followed by the
    // new one.
    EXPECT_EQ(IGESSkinFileText(job), "COMPLETED=YES\r\n");

    const TIGESSkinOcct occt = IGESSkinOcctCheck(output);
    EXPECT_EQ(occt.Faces, patches);
    EXPECT_EQ(occt.Valid, patches);
    // Guards the loop below, which would leave worst at 0 and pass if no points were read. Four
    // surfaces need at least 40 points, nine need 90.
    ASSERT_GE(occt.Points.size(), size_t(patches) * 10);
    // The NURBS fit lies within 0.2 of the last; twice that at twice the size.
    float worst = 0;
    for (const TVector3f& p : occt.Points) {
      TVector3f q{};
      ClosestPointOnModel(p, opened, q);
      worst = std::max(worst, VectorDistance3f(p, q));
    }
    EXPECT_LT(worst, 0.4f);
  }

  TTempDir dir;
  TRecordingMessageSink messages;
  // Declared after messages, which it refers to, so it is destroyed first.
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  // Holds a pointer to forms and is pointed to by the document's skin, so it stands between the
  // two: members are destroyed in reverse order.
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinIGESExport* skin = nullptr;
  TSysModel opened;
  TGlobalMordanaProperty savedApp;
};

TEST_F(IGESExportSkin, ABatchRunSavesFourSurfacesAtTheOpenedSize) { RunBatch(0, 4, false); }

TEST_F(IGESExportSkin, ABatchRunSavesNineSurfacesWithTheSecondLayout) { RunBatch(1, 9, true); }

TEST_F(IGESExportSkin, AScaleFactorOfZeroLeavesScaleModelOffAndSaysSo) {
  const std::string job = Job(MakeTree(0), MakeLastFile(false), dir.File("last.igs"));
  ASSERT_TRUE(Start({"-i", job}));
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel1);
  ASSERT_NE(save, nullptr);
  // Switched on by hand so that the check below proves ScaleSaveBack turns it off, rather than
  // finding it off already. A factor of 0 has no reciprocal to scale back by.
  save->chboxScaleModel->setChecked(true);
  skin->ScaleSaveBack();
  EXPECT_FALSE(save->chboxScaleModel->isChecked());
  EXPECT_EQ(skin->Messages.back(), "Unable to scale the saved model back: the scale factor is 0");
}

TEST_F(IGESExportSkin, AFailedSaveKeepsTheRunOpenAndTheBatchFileAsItWas) {
  // The directory "missing" is never created, so the output file can't be opened for writing.
  const std::string job = Job(MakeTree(0.5), MakeLastFile(false), dir.File("missing/last.igs"));
  const std::string text = IGESSkinFileText(job);
  ASSERT_TRUE(Start({"-i", job}));
  skin->ClickStepButton(3);
  skin->ClickStepButton(4);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->SaveModel1);
  ASSERT_NE(save, nullptr);
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  // Called directly after the failed save: even then the run must neither terminate nor mark the
  // job as completed.
  skin->FinishJob();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(IGESSkinFileText(job), text);
}

TEST_F(IGESExportSkin, AnInteractiveStartLoadsTheTreeAndOpensNoStep) {
  const std::string tree = MakeTree(0.5);
  host = nullptr;
  document = std::make_unique<TAssyForm>();
  document->InitFeatureTree();
  host = std::make_unique<TRecordingSkinHost>(&forms);
  host->Active = document.get();
  // The answer must be in place before Start, which asks for the tree when there are no arguments.
  // The fixture's own Start leaves no room for this, hence the set-up by hand.
  host->ModelOpenAnswers = {{tree}};
  auto made = std::make_unique<TSorvikSkinIGESExport>();
  skin = made.get();
  skin->SetHost(host.get());
  document->SetSkin(std::move(made));
  ASSERT_TRUE(skin->Start()) << messages.LastText();
  EXPECT_EQ(skin->GetCurrentStep(), 1);
  // Passes both with no active form and with one that is hidden.
  EXPECT_FALSE(document->GetActiveFeatureForm() && document->GetActiveFeatureForm()->GetVisible());
  EXPECT_NE(skin->SaveModel1, nullptr);
  for (TSkinButton* b : skin->ViewButtons) EXPECT_TRUE(b->GetEnabled()) << b->Name();
  EXPECT_TRUE(skin->ProcessButtons[2]->GetVisible());
}

TEST_F(IGESExportSkin, ATreeWithoutAnItemWarnsOnce) {
  // "Model saved" is the last row and has no children, so the rest of the tree is unchanged by its
  // absence.
  const std::string job = Job(MakeTree(0.5, "Model saved"), dir.File("none.wrl"), dir.File("last.igs"));
  Start({"-i", job});
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
}

TEST_F(IGESExportSkin, MakesItsToolbars) {
  // Declared before the skin that points to it, so it outlives the skin. There is no document
  // here: the toolbars are made without a tree.
  TRecordingSkinHost bare;
  TSorvikSkinIGESExport made;
  made.SetHost(&bare);
  made.CreateToolbars();
  std::vector<std::string> names;
  for (const TSkinToolbarEntry& e : made.GetProcessToolbar()->Entries())
    names.push_back(e.Button
                        ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint()
                        : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names, (std::vector<std::string>{"btnSorvikLoadTree/0/Load tree", "btnSorvikSaveTree/1/Save tree",
                                             "btnSorvikOpen/2/Open model", "btnSorvikNurbsConvert/7/Convert to nurbs",
                                             "btnSorvikSave/4/Save model", "|40"}));
  EXPECT_FALSE(made.ProcessButtons[0]->GetVisible());
  EXPECT_TRUE(made.ProcessButtons[0]->GetEnabled());
  const struct {
    TSkinButton* Button;
    int Group, Picture;
    bool Enabled;
  } views[] = {{made.btnSorvikViewInputModel, 1, 6, false},
               {made.btnSorvikViewNurbsModel, 2, 7, false},
               {made.btnSorvikViewDetails, 6, 5, true}};
  // Each message names the button, since the loop gives every row the same line number in a
  // failure.
  for (const auto& v : views) {
    EXPECT_EQ(v.Button->GetGroupIndex(), v.Group) << v.Button->Name();
    EXPECT_EQ(v.Button->GetImageIndex(), v.Picture) << v.Button->Name();
    EXPECT_EQ(v.Button->GetEnabled(), v.Enabled) << v.Button->Name();
    EXPECT_FALSE(v.Button->GetDown());
  }
}

}  // namespace
