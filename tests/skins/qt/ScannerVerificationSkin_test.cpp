// The scanner verification skin: the tree chosen by the scanner type of the
// self-test settings, the binding rules, one click running the type request
// and every scan (a stand-in for the scan form's runs) or loading a saved
// batch, the analysis with the gauge's formula, the scanner-type check, and
// the batch save with its names.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>
#include "editing/qt/OStopFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/qt/OPointQualityFeatureBaseFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/EKScannerVexilUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The real forms, with the modal windows recorded instead of shown.
class TVerificationForms : public TSkinFormsQt {
 public:
  // Returns mrOk at once without an event loop, so code that waits on a modal window goes on as if
  // the user had confirmed it. The form pointers are just recorded, not owned.
  int32_t ShowModal(TObject* form) override {
    Modal.push_back(form);
    return mrOk;
  }
  std::vector<TObject*> Modal;
};

// Stands for a user who holds the super-user key. Hung on the document as its shell, it makes the
// quality window open modeless instead of application modal.
class TSuperUserShell : public IDocumentShell {
 public:
  bool SuperUserDown() const override { return true; }
};

// One row of a test tree. A row with Child set goes below the nearest earlier row without it, so
// the order of the rows decides the parents.
struct TVerificationItem {
  TAssyFeature Kind;
  std::string Text;
  bool Child = false;
};

// Each test writes settings and trees into a temporary program folder, makes a skin with NewSkin,
// lets it choose a tree and starts it. Scans are replaced by the RunScan callback, and dialogs,
// messages and the gauge are recorded by the host and the message sink.
class ScannerVerificationSkinTest : public ::testing::Test {
 protected:
  // The Qt application has to exist before a widget is built, and the feature classes and editors
  // are registered before MakeTree or a skin creates features from them.
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScanForms();
    RegisterStopForm();
    // Both global property objects are copied whole, because the lines below overwrite parts of
    // them and they outlive the test. TearDown puts the copies back.
    savedApp = GlobalMordanaProperty();
    savedBase = GlobalBaseProperty();
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().Edition = 25;
    // The trailing slash matters: the tests append file names directly, as in program +
    // kScannerSelfTestStandardTree.
    program = dir.File("program") + "/";
    fs::create_directories(program);
    ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    GlobalBaseProperty().ProgramFolder = program;
    WriteSettings("standard");
  }
  void TearDown() override {
    // The document goes first, and its skin and forms with it, so that their destructors still run
    // under the test's global settings and not under the restored ones.
    job.reset();
    GlobalMordanaProperty() = savedApp;
    GlobalBaseProperty() = savedBase;
    ::unsetenv("WB_PROGRAM_DIR");
  }
  void WriteSettings(const std::string& type, const std::string& version = "1.1", const std::string& more = "") {
    // A started skin may leave a copy of the settings in the user's folder, where two tests read
    // it back. A copy from an earlier start in the same test must not take the place of the type
    // written here.
    fs::remove(UserProgramFileName(kScannerSelfTestSettings));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and complete when a skin reads it. The text in more lands after the first form, still inside
    // the root element.
    std::ofstream(program + kScannerSelfTestSettings)
        << "<?xml version=\"1.0\"?>\n<SkinDefinitions ver=\"" << version << "\">\n"
        << "  <Form name=\"Scan Preferences 1\" Name=\"Scan Preferences 1\">\n"
        << "    <Component Name=\"Edit_ScannerType\" Value=\"" << type << "\"/>\n"
        << "  </Form>\n"
        << more << "</SkinDefinitions>\n";
  }
  // The test's self-test tree: settings, the type request, two scans with
  // their model nodes, the analysis and the two quality items.
  static std::vector<TVerificationItem> SelfTestItems() {
    // Tests change rows by index, so a new row belongs at the end: index 4 is "Model 1", 7 is
    // "Point analysis 1" and 9 is "Point cloud quality 1". "Model analysis" is a top-level row,
    // not a child of the analysis above it.
    return {{afPSkinScanPref, "Scan Preferences 1"},
            {afSScan, "Scan type request"},
            {afPModel, "Model type request", true},
            {afSScan, "Scan 1"},
            {afPModel, "Model 1", true},
            {afSScan, "Scan 2"},
            {afPModel, "Model 2", true},
            {afOStop, "Point analysis 1"},
            {afPModel, "Model analysis"},
            {afOPointCloudQuality, "Point cloud quality 1"},
            {afOPointCloudQuality, "Model point cloud quality 1"}};
  }
  // Builds the rows in a throwaway document, saves it as a tree file and returns the same path.
  // The names in outputFiles go to the scans in row order: with two names, "Scan 1" gets the first
  // and "Scan 2" the second.
  std::string MakeTree(const std::string& file, const std::vector<TVerificationItem>& items,
                       const std::vector<std::string>& outputFiles = {}) {
    TAssyForm doc;
    doc.InitFeatureTree();
    // Holds the last top-level item. It stays null until the first such row, so a list has to
    // begin with a row that is not a child.
    TFeatureTreeItem* parent = nullptr;
    size_t scan = 0;
    for (const TVerificationItem& item : items) {
      TObject* made = doc.AddFeature(item.Kind, item.Child ? parent : nullptr, item.Text, item.Child, false);
      IFeatureInterface* f = GetFeatureInterface(made);
      EXPECT_NE(f, nullptr) << item.Text;
      if (!f) continue;
      // The skin finds its items by their text, so the row's exact text is set here whatever
      // AddFeature made of the name it was given.
      f->GetTreeItem()->SetText(item.Text);
      if (!item.Child) parent = f->GetTreeItem();
      // The type request is a scan form too. It is left out by its text, as otherwise it would
      // take the first point file and shift the names by one scan.
      if (auto* form = dynamic_cast<TSScanFeatureForm*>(made); form && item.Text != "Scan type request") {
        if (scan < outputFiles.size()) forms.SetControlValue(form, "Edit_OutputFile", outputFiles[scan]);
        ++scan;
      }
    }
    // Without this, a file from an earlier call could hide a save that wrote nothing.
    fs::remove(file);
    EXPECT_TRUE(doc.SaveTreeFile(file));
    return file;
  }
  // Makes a fresh document with a skin of its own. The document owns the skin, so the returned
  // pointer, and pointers to items of the former document, are dead after the next call of
  // NewSkin.
  TekScannerVexilSkin* NewSkin(std::vector<std::string> args = {}) {
    host.Args = std::move(args);
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    auto owned = std::make_unique<TekScannerVexilSkin>();
    // The plain pointer is taken before the unique pointer is moved into the document below, which
    // leaves owned empty.
    TekScannerVexilSkin* skin = owned.get();
    skin->SetHost(&host);
    // With no wait between the steps, the tests need just a few passes of the event loop per
    // action.
    skin->StepWaitMs = 0;
    // A fixed day makes the batch names predictable: 2027-01-01 becomes the 20270101 in
    // ScannerSelfTestTree_20270101.qvm.
    skin->Today = [] { return std::string("2027-01-01"); };
    job->SetSkin(std::move(owned));
    return skin;
  }
  // Lets the skin's timers run until Done or a few seconds passed.
  template <class F>
  bool RunUntil(F done) {
    // The limit is ten seconds on a clock that does not jump when the system time is set. A skin
    // that hangs therefore fails the test instead of blocking the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      // Timers and queued calls are delivered here, on the test's own thread. The short sleep
      // below keeps the loop from using a full processor core.
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The condition is asked once more, so a state reached in the last pass before the limit still
    // counts as success.
    return done();
  }
  // A feature that was not bound gives "(none)", so a failed binding shows up as a readable text
  // mismatch and not as a crash on a null pointer.
  std::string TextOf(TObject* feature) const {
    IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
    return f && f->GetTreeItem() ? f->GetTreeItem()->GetText() : std::string("(none)");
  }
  // Writes a point file with count vertices along x. The tests recognise a reloaded file by its
  // number of points, so each file gets a different count.
  static void WritePoints(const std::string& file, int count) {
    TSysModel cloud;
    for (int i = 0; i < count; ++i) cloud.AddVertex({static_cast<float>(i), 1, 2});
    cloud.Vertices.SaveToFile(file, nullptr, 0, 100);
  }

  // The order of the members matters. The host is built with the address of forms and the message
  // scope refers to messages, so each comes after what it uses and is destroyed before it.
  TTempDir dir;
  // The quality items' log goes below a data root of the test's own.
  pqtest::TDataRoot dataRoot;
  std::string program;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TVerificationForms forms;
  TRecordingSkinHost host{&forms};
  std::unique_ptr<TAssyForm> job;
  TGlobalMordanaProperty savedApp;
  TGlobalBaseProperty savedBase;
};

// Binding goes by the item's text, and a shortened text that is part of the expected one still
// binds. A scan without a model node counts as a scan but adds no facet model.
TEST_F(ScannerVerificationSkinTest, BindingRulesByItemText) {
  std::vector<TVerificationItem> items = SelfTestItems();
  items[7].Text = "1";                   // part of "point analysis 1"
  items[9].Text = "quality 1";           // part of "point cloud quality 1"
  // The row comes last and without a child, which gives three scans but two facet models. "Model
  // 2" therefore stays at index 1 and the lists still agree for the scans before it.
  items.push_back({afSScan, "Scan 3"});  // no model node behind it
  MakeTree(program + kScannerSelfTestStandardTree, items);
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(TextOf(skin->ScanSettingsItem), "Scan Preferences 1");
  EXPECT_EQ(TextOf(skin->TypeRequestItem), "Scan type request");
  EXPECT_EQ(TextOf(skin->PointAnalysisItem), "1");
  EXPECT_EQ(TextOf(skin->QualityItem), "quality 1");
  EXPECT_EQ(TextOf(skin->ModelQualityItem), "Model point cloud quality 1");
  ASSERT_EQ(skin->Scans.size(), 3u);
  ASSERT_EQ(skin->FacetModels.size(), 2u) << "the last scan has no model node";
  EXPECT_EQ(TextOf(skin->FacetModels[1]), "Model 2");
  EXPECT_EQ(skin->ScannerType(), "standard");
  EXPECT_TRUE(skin->Button("btnPerformScan")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnSaveBatch")->GetEnabled());
  EXPECT_EQ(skin->Button("btnShowQuality")->GetImageIndex(), 5);

  // The settings' scanner address reaches the scans' verification panel.
  auto* settings = dynamic_cast<TPSkinScanPrefFeatureForm*>(skin->ScanSettingsItem);
  ASSERT_NE(settings, nullptr);
  {
    // Changing the combo box would emit its signals and could already update the scans. They are
    // held back until the block ends, so the checks below see the effect of the explicit
    // ChangeTabSheet3 call.
    const QSignalBlocker quiet(settings->ComboBoxScannerName);
    settings->ComboBoxScannerName->addItem(QStringLiteral("Bench scanner"));
    settings->ComboBoxScannerName->setCurrentIndex(settings->ComboBoxScannerName->count() - 1);
  }
  settings->ChangeTabSheet3();
  auto* scan = dynamic_cast<TSScanFeatureForm*>(skin->Scans[0]);
  EXPECT_EQ(scan->LabelVerificationIPaddress->text().toStdString(), settings->GetIPAddress());
  EXPECT_EQ(scan->LabelDentalScanner->text().toStdString(), "Bench scanner");
}

// The scanner type in the settings overrules the tree that was passed in: the standard tree is
// asked for, yet "Swing" leads to the swing tree. An unknown type is reported and the given tree
// stays.
TEST_F(ScannerVerificationSkinTest, TreeChosenByTheScannerTypeInTheProgramFolder) {
  MakeTree(program + kScannerSelfTestStandardTree, SelfTestItems());
  MakeTree(program + kScannerSelfTestSwingTree, SelfTestItems());
  // The current folder is elsewhere: the trees are still found.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back further down. A lookup
  // relative to it would fail here, because the trees lie in the program folder below this one.
  fs::current_path(dir.File(""));
  WriteSettings("Swing");
  auto* skin = NewSkin();
  EXPECT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  EXPECT_TRUE(skin->Start());
  EXPECT_EQ(skin->GetTreeFileName(), program + kScannerSelfTestSwingTree);
  // Two cases in one start: "other" is not a known scanner type, and version 1.0 makes the skin
  // write the settings anew as 1.1 into the user's copy.
  WriteSettings("other", "1.0");
  skin = NewSkin();
  EXPECT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  EXPECT_TRUE(skin->Start());
  // Taking the first message also shows that the earlier start with "Swing" reported nothing.
  EXPECT_EQ(messages.Requests().front().Text, "The scanner type is not defined in the xml file.");
  EXPECT_EQ(skin->GetTreeFileName(), program + kScannerSelfTestStandardTree);
  std::ifstream upgraded(UserProgramFileName(kScannerSelfTestSettings));
  const std::string text((std::istreambuf_iterator<char>(upgraded)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ver=\"1.1\""), std::string::npos) << text;
  fs::current_path(before);

  // A missing tree ends the program; a cancelled dialog opens nothing.
  messages.Clear();
  // The missing file is noticed in ChooseTreeFile already, so Start is not called. The message
  // names both the file and the start folder.
  skin = NewSkin();
  EXPECT_FALSE(skin->ChooseTreeFile(program + "missing.qvm"));
  EXPECT_EQ(messages.LastText(),
            "Feature tree does not exist or is not in QVM format: " + program + "missing.qvm. StartDir:" + program);
  EXPECT_TRUE(host.Terminated);
  host.OpenAnswer = "";
  skin = NewSkin();
  EXPECT_FALSE(skin->ChooseTreeFile(""));
  EXPECT_EQ(messages.LastText(), "Feature tree is not in QVM format: ");
}

// Follows one click from the type request through both scans to the analysis, then saves the batch
// and reads the saved tree back in a second document.
TEST_F(ScannerVerificationSkinTest, OneClickRunsTheRequestAndEveryScanThenSavesTheBatch) {
  MakeTree(program + kScannerSelfTestStandardTree, SelfTestItems());
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  ASSERT_TRUE(skin->Start());
  std::vector<std::string> runs;
  std::vector<int32_t> gauge;
  // The scan form's part: each scan fills its model node and calls back.
  skin->RunScan = [&](TObject* scan) {
    runs.push_back(TextOf(scan));
    // The gauge is read when a scan begins, before NextScan moves on, so entry k belongs to run k.
    // Entry 0 is the type request's and is not checked.
    gauge.push_back(host.Gauge.GetProgress());
    IFeatureInterface* f = GetFeatureInterface(scan);
    // The model node is the first child of the scan's item, as laid out by SelfTestItems. Its
    // points give the batch something to save.
    if (TSysModel* model = job->GetItemModel(f->GetTreeItem()->GetFirstChild()))
      for (int i = 0; i < 3; ++i) model->AddVertex({static_cast<float>(i), 0, 0});
    // The call is queued, so NextScan runs from the event loop after RunScan has returned. A
    // direct call would start the next scan inside the callback of the one before.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [skin] { skin->NextScan(); }, Qt::QueuedConnection);
  };
  GetFeatureInterface(skin->QualityItem)->GetTreeItem();
  skin->Button("btnPerformScan")->Click();
  // Action 3 is the analysis at the end of the chain; when it is reached, the request and both
  // scans have called back.
  ASSERT_TRUE(RunUntil([&] { return skin->CurrentAction() == 3; }));
  EXPECT_EQ(runs, (std::vector<std::string>{"Scan type request", "Scan 1", "Scan 2"}));
  // Scan i of n shows i * 100 / (n + 2).
  EXPECT_EQ(gauge[1], 0);
  // With n = 2 scans, the second one has i = 1 and shows 1 * 100 / 4 = 25. The first has i = 0 and
  // shows 0. The gauge reaches 100 with the analysis, not with the last scan.
  EXPECT_EQ(gauge[2], 25);
  EXPECT_EQ(host.Gauge.GetProgress(), 100);
  // Every action places the progress window by the main window's corner
  // and clears its info line.
  ASSERT_FALSE(host.ProgressPlaces.empty());
  for (const auto& place : host.ProgressPlaces) EXPECT_EQ(place, std::make_pair(100, 100));
  EXPECT_EQ(host.ProgressInfos, std::vector<std::string>(host.ProgressPlaces.size(), ""));
  // The quality item's window is its editor, modal for a normal user.
  auto* qualityWindow = dynamic_cast<QWidget*>(job->GetActiveFeatureForm());
  ASSERT_NE(qualityWindow, nullptr);
  EXPECT_EQ(job->GetActiveFeatureForm(), dynamic_cast<TFeature*>(skin->QualityItem)->GetForm());
  EXPECT_EQ(qualityWindow->windowModality(), Qt::ApplicationModal);
  job->GetActiveFeatureForm()->AcceptForm();
  EXPECT_TRUE(skin->Button("btnSaveBatch")->GetEnabled());

  const std::string out = dir.File("batch") + "/";
  fs::create_directories(out);
  // One answer serves the whole batch: the chosen file gives the folder, while "Model2.pta" and
  // the tree's two files get their names from the model node and the date.
  host.SaveAnswers = {out + "Model1.pta"};
  skin->Button("btnSaveBatch")->Click();
  ASSERT_EQ(host.SaveDialogs.size(), 1u);
  EXPECT_EQ(host.SaveDialogs[0].FileName, "Model1.pta");
  EXPECT_EQ(host.SaveDialogs[0].Filter, "All files|*.*|Model files|*.qvm;*.stl;*.pta");
  for (const char* name :
       {"Model1.pta", "Model2.pta", "ScannerSelfTestTree_20270101.qvm", "ScannerSelfTestTree_20270101.xml"})
    EXPECT_TRUE(fs::exists(out + name)) << name;
  // The saved tree names the point files; the scans' names are empty again.
  EXPECT_EQ(forms.ControlValue(skin->Scans[0], "Edit_OutputFile"), "");
  // Loading the file into a document of its own checks what was written, apart from the running
  // skin, whose scans have their names cleared again.
  TAssyForm saved;
  saved.LoadTreeFile(out + "ScannerSelfTestTree_20270101.qvm");
  std::vector<std::string> named;
  for (int32_t i = 0; i < saved.FeatureTree.Count(); ++i)
    if (dynamic_cast<TSScanFeatureForm*>(saved.FeatureTree.GetItem(i)->GetData()))
      named.push_back(forms.ControlValue(saved.FeatureTree.GetItem(i)->GetData(), "Edit_OutputFile"));
  // The type request is a scan form as well, so it takes the first place, without a point file.
  EXPECT_EQ(named, (std::vector<std::string>{"", "Model1.pta", "Model2.pta"}));
}

// A saved batch runs through the same button and actions as a real test, but its models come from
// the point files beside the tree, and RunScan must not be called.
TEST_F(ScannerVerificationSkinTest, ATreeFromTheDialogReloadsItsPointFilesInsteadOfScanning) {
  const std::string folder = dir.File("saved") + "/";
  fs::create_directories(folder);
  WritePoints(folder + "Model1.pta", 4);
  WritePoints(folder + "Model2.pta", 6);
  // The point files are stored by bare name, so they have to be found in the tree's own folder and
  // not in the program folder.
  const std::string tree =
      MakeTree(folder + "ScannerSelfTestTree_20270101.qvm", SelfTestItems(), {"Model1.pta", "Model2.pta"});
  // The batch's settings name the swing scanner: its code reaches the first
  // scan and the quality item without a scanner's report.
  WriteSettings("swing");
  host.OpenAnswer = tree;
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(""));
  EXPECT_TRUE(skin->LoadExistingMode());
  ASSERT_TRUE(skin->Start());
  EXPECT_EQ(skin->GetTreeFileName(), tree) << "the dialog's tree stays";
  int scans = 0;
  skin->RunScan = [&](TObject*) { ++scans; };
  job->Shell = nullptr;
  TSuperUserShell superUser;
  // The shell is a local object while the document lives on in the fixture, so the pointer is
  // taken off again at the end of the test.
  job->Shell = &superUser;
  // The second round shows that a reload replaces the points: the models must still hold 4 and 6,
  // not 8 and 12.
  for (int round = 0; round < 2; ++round) {
    skin->Button("btnPerformScan")->Click();
    ASSERT_TRUE(RunUntil([&] { return skin->CurrentAction() == 3; }));
    EXPECT_EQ(scans, 0) << "nothing is scanned";
    EXPECT_EQ(job->GetItemModel(GetFeatureInterface(skin->FacetModels[0])->GetTreeItem())->Vertices.Count, 4);
    EXPECT_EQ(job->GetItemModel(GetFeatureInterface(skin->FacetModels[1])->GetTreeItem())->Vertices.Count, 6);
    EXPECT_EQ(skin->FirstScanTypeCode(), 1);
    EXPECT_EQ(skin->QualityTypeCode(), 1);
    EXPECT_EQ(job->GetActiveFeatureForm() ? TextOf(skin->QualityItem) : "", "Point cloud quality 1");
    auto* window = dynamic_cast<QWidget*>(job->GetActiveFeatureForm());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowModality(), Qt::NonModal) << "a super user's quality window is modeless";
    if (IFeatureEditor* editor = job->GetActiveFeatureForm()) editor->AcceptForm();
    // Leaves the analysis again. If action 3 were still current, the wait in the next round would
    // end before the click had done its work.
    skin->RunAction(0);
  }
  job->Shell = nullptr;
}

// The settings form named like the quality item supplies its values, but they are applied with the
// analysis and not at the start. The model's quality item has a similar name and must stay
// untouched.
TEST_F(ScannerVerificationSkinTest, TheQualityItemTakesTheScannerTypeAndTheScannerTest) {
  WriteSettings("standard", "1.1",
                "  <Form name=\"Point cloud quality 1\" Name=\"Point cloud quality 1\">\n"
                "    <Component Name=\"ReferenceDistance\" Value=\"10\"/>\n"
                "    <Component Name=\"TestThreshold\" Value=\"0.3\"/>\n"
                "  </Form>\n");
  MakeTree(program + kScannerSelfTestStandardTree, SelfTestItems());
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  ASSERT_TRUE(skin->Start());
  auto* quality = dynamic_cast<TOPointQualityFeature*>(skin->QualityItem);
  auto* modelQuality = dynamic_cast<TOPointQualityFeature*>(skin->ModelQualityItem);
  ASSERT_NE(quality, nullptr);
  ASSERT_NE(modelQuality, nullptr);
  // The result window is the scanner test's, with its pass or fail.
  EXPECT_NE(dynamic_cast<TOPointQualityFeaturePelvaraForm*>(quality->GetForm()), nullptr);
  EXPECT_EQ(quality->ReferenceDistance, -1.0f) << "nothing is set before the analysis";
  // The scanner reports a swing-axis head on the first scan.
  skin->RunScan = [&](TObject* scan) {
    // Just the first scan reports type 1. That is enough, since the code handed to the quality
    // item is the one from the first scan.
    if (scan == skin->Scans.front()) dynamic_cast<TSScanFeatureForm*>(scan)->Session().SetScannerType(1);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [skin] { skin->NextScan(); }, Qt::QueuedConnection);
  };
  skin->Button("btnPerformScan")->Click();
  ASSERT_TRUE(RunUntil([&] { return skin->CurrentAction() == 3; }));
  EXPECT_EQ(skin->FirstScanTypeCode(), 1);
  EXPECT_EQ(quality->ScannerType, 1);
  EXPECT_EQ(quality->ReferenceDistance, 10.0f);
  EXPECT_EQ(quality->TestThreshold, 0.3f);
  EXPECT_EQ(modelQuality->ReferenceDistance, -1.0f) << "only the quality item holds the scanner test";
  EXPECT_EQ(modelQuality->ScannerType, 0);
}

// The settings say "standard", but the type request finds a swing-axis scanner. The new type is
// stored before the program ends, so that the next start picks the matching tree.
TEST_F(ScannerVerificationSkinTest, AnotherScannerTypeIsStoredAndEndsTheProgram) {
  MakeTree(program + kScannerSelfTestStandardTree, SelfTestItems());
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  ASSERT_TRUE(skin->Start());
  std::vector<std::string> runs;
  skin->RunScan = [&](TObject* scan) {
    runs.push_back(TextOf(scan));
    // The scan form shows the long name, whereas the settings keep the short word: "Swing-axis
    // scanner" is stored as "swing", which the checks below expect in the form and in the file.
    forms.SetControlValue(scan, "Edit_ScannerType", "Swing-axis scanner");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [skin] { skin->NextScan(); }, Qt::QueuedConnection);
  };
  skin->Button("btnPerformScan")->Click();
  // This run ends early, so the wait is for the host's termination and not for action 3.
  ASSERT_TRUE(RunUntil([&] { return host.Terminated; }));
  EXPECT_EQ(runs, std::vector<std::string>{"Scan type request"}) << "no scan runs after the check";
  EXPECT_EQ(messages.LastText(), "The scanner type has been changed. The application is terminated, please restart.");
  EXPECT_EQ(forms.ControlValue(skin->ScanSettingsItem, "Edit_ScannerType"), "swing");
  std::ifstream stored(UserProgramFileName(kScannerSelfTestSettings));
  const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Value=\"swing\""), std::string::npos) << text;
}

// Point files are named after the model nodes, whose texts come from a tree file. A text that
// would lead out of the chosen folder has to stop the save before a dialog opens.
TEST_F(ScannerVerificationSkinTest, ABatchNameThatLeavesTheFolderIsRefused) {
  // Blanks are dropped from a name, which turns "Model 1" into "Model1". A path separator, a
  // colon, ".." or a name of blanks alone gives an empty result, meaning refused.
  EXPECT_EQ(ScannerVexilPointFileName("Model 1"), "Model1");
  for (const char* bad : {"../up", "a/b", "a\\b", "c:x", "..", " "})
    EXPECT_EQ(ScannerVexilPointFileName(bad), "") << bad;
  std::vector<TVerificationItem> items = SelfTestItems();
  items[4].Text = "../../evil";
  MakeTree(program + kScannerSelfTestStandardTree, items);
  auto* skin = NewSkin();
  ASSERT_TRUE(skin->ChooseTreeFile(program + kScannerSelfTestStandardTree));
  ASSERT_TRUE(skin->Start());
  // An answer is ready, so a dialog opened by mistake would go through and be recorded. The empty
  // list below therefore proves that the refusal comes first.
  host.SaveAnswers = {dir.File("x.pta")};
  // Called directly because the save button is still disabled before an analysis has run.
  skin->SaveBatch();
  EXPECT_TRUE(host.SaveDialogs.empty()) << "nothing is asked or written";
  EXPECT_NE(messages.LastText().find("../../evil"), std::string::npos) << messages.LastText();
}

}  // namespace
