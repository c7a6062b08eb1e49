// The net-to-gross edition over a real document and its forms, without the
// main window: the shipped tree binds every item; CUTTOPPART ticks "Do
// nothing" of "Delete top" only when it is exactly "NO"; a batch run opens
// the last, rebuilds the preparation a second time under its captions,
// converts the last and on Yes writes COMPLETED=YES alone; a save that
// fails leaves the run open and the batch file as it was; the toolbars.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPoint>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"
#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "lasts/qt/OLastNettoBruttoFeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinNettoBruttoUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastFixtures.h"
#include "tests/skins/SkinTestSupport.h"
#include "view/qt/ValueEdits.h"

namespace {

// Binary mode keeps the "\r\n" line ends as they stand on disk, so a test can compare the batch
// file byte for byte.
std::string NetGrossSkinFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NetGrossSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterScaleForm();
    RegisterSimpleOperationForm();
    RegisterLastSplineCutForm();
    RegisterCloseModelByPlaneCutForm();
    RegisterLastNettoBruttoForm();
    // The settings are global to the process. The copy is taken before the edition's values go in,
    // so that TearDown can put back what the other tests expect.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = kLastNetGrossEdition;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document owns the skin and goes first, while the edition's settings are still in force
    // and the host and the forms are still alive. From here on `skin` must not be used.
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }
  // A copy of the shipped tree that the build made.
  std::string Tree() {
    const std::string shipped = std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastNetGrossTree.qvm";
    // An ASSERT cannot stand in a function that returns a value. If the tree is missing, the
    // message comes from here and the copy below then throws, which ends the test.
    EXPECT_TRUE(std::filesystem::exists(shipped)) << "made by the build: " << shipped;
    const std::string tree = dir.File("tree.qvm");
    // A test that starts several times calls this once per start with the same target name.
    // Without the overwrite option the second copy would throw.
    std::filesystem::copy_file(shipped, tree, std::filesystem::copy_options::overwrite_existing);
    return tree;
  }
  // The last is built into the member `opened`, which stays as the reference: the batch test
  // compares vertex count and lowest point of the converted model with it. The file is written
  // from that same model.
  std::string LastFile() {
    lastfix::MakeLast(opened);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(opened, "facetModel", std::string(), false, false);
    const std::string name = dir.File("last.wrl");
    SaveVRMLFile(file, name, nullptr, false, 0, 100);
    return name;
  }
  std::string Job(const std::string& lines) {
    const std::string job = dir.File("job.txt");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path goes to the skin. A second call replaces the earlier batch file.
    std::ofstream(job, std::ios::binary) << lines;
    return job;
  }
  bool Start(std::vector<std::string> arguments) {
    // On a repeated start this assignment destroys the old document with its skin while the old
    // host still exists. The host is replaced only afterwards, because the old skin holds a plain
    // pointer to it.
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    auto made = std::make_unique<TSorvikSkinNettoBrutto>();
    // The plain pointer is taken before ownership moves to the document below. It is valid until
    // the next Start or TearDown.
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  TSysModel* NodeModel(TObject* node) {
    // A cast across to the interface: a null node, or one that carries no model, gives null
    // instead of a crash, so callers check the result.
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }

  TTempDir dir;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed before it. For the same reason
  // `forms` stands before `host`, which keeps a pointer to it.
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinNettoBrutto* skin = nullptr;
  TSysModel opened;
  TGlobalMordanaProperty savedApp;
};

TEST_F(NetGrossSkin, OnlyAnExactNOKeepsTheTop) {
  const struct {
    const char* Line;
    bool DoNothing;
  } cases[] = {{"CUTTOPPART=NO\r\n", true}, {"CUTTOPPART=no\r\n", false}, {"", false}, {"CUTTOPPART=YES\r\n", false}};
  // Each case is a complete new start with its own document, skin and host. The lower-case "no",
  // the missing entry and "YES" must all leave the box unticked.
  for (const auto& c : cases) {
    const std::string job = Job("TREEPATH=" + Tree() + "\r\n" + c.Line);
    ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
    EXPECT_EQ(skin->Messages, std::vector<std::string>{}) << "every item bound";
    for (TObject* bound :
         {skin->InputModel, skin->Copy1, skin->Model1, skin->Model2, skin->Scale1, skin->CombineTopBottom,
          skin->DeleteFrontBack, skin->DeleteTop, skin->NettoBrutto1, skin->Save})
      ASSERT_NE(bound, nullptr);
    auto* top = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(skin->DeleteTop);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->ChBoxDoNothing->isChecked(), c.DoNothing) << c.Line;
    EXPECT_EQ(dynamic_cast<QWidget*>(skin->NettoBrutto1)->windowTitle().toStdString(), "Net/gross");
  }
}

TEST_F(NetGrossSkin, ABatchRunConvertsTheLastAndWritesCompletedAfterTheSave) {
  const std::string output = dir.File("gross.wrl");
  const std::string job = Job("TREEPATH=" + Tree() + "\r\nINPUTMODELPATH=" + LastFile() +
                              "\r\nOUTPUTMODELPATH=" + output + "\r\nCUTTOPPART=NO\r\n");
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  // Index 2 is "Open model". Buttons are counted from 0 without the separator: load tree 0, save
  // tree 1, open 2, net to gross 3, save 4.
  EXPECT_FALSE(skin->ProcessButtons[2]->GetVisible()) << "the open step is hidden";
  for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries())
    if (!entry.Button) {
      EXPECT_FALSE(entry.SeparatorVisible) << "a batch run hides the separator";
    }
  TSysModel* modified = NodeModel(skin->Model2);
  ASSERT_NE(modified, nullptr);
  // The preparation scales and edits curves but must not add or drop vertices, so the count still
  // equals that of the last written to the file.
  EXPECT_EQ(modified->Vertices.Count, opened.Vertices.Count);
  ASSERT_NE(modified->Splines->FindByName("feathCrv"), nullptr) << "the curve halves were combined";
  EXPECT_EQ(modified->Splines->FindByName("centreCrv"), nullptr) << "the front curve was deleted";
  // The second pass of the preparation: "Scaling" for the scale, no
  // caption for the other three.
  const std::vector<std::string> pass = {"Scaling", "", "", "", "", "", "", ""};
  // The search looks for the eight labels as one unbroken run anywhere in the recorded list, so
  // captions shown before or after the second pass do not matter.
  EXPECT_NE(std::search(host->GaugeLabels.begin(), host->GaugeLabels.end(), pass.begin(), pass.end()),
            host->GaugeLabels.end());
  EXPECT_TRUE(skin->btnSorvikViewModified->GetDown());
  // After a batch start there is an original to show, so its button is enabled. Freshly made
  // toolbars have it disabled.
  EXPECT_TRUE(skin->btnSorvikViewOriginal->GetEnabled());

  skin->ClickStepButton(3);
  auto* form = dynamic_cast<TOLastNettoBruttoFeatureForm*>(skin->NettoBrutto1);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(form->panelSorvikNettoBruttoSkin->isHidden()) << "the compact panel for a normal user";
  form->SorvikEditSoleHeight->SetValue(4);
  // The handler is called by hand after the value is set, so the form takes over the new height
  // whether or not SetValue raises the change itself.
  form->SorvikEditSoleHeightChange();
  form->btnLastApply->click();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // Both minima start far above the coordinates of the last, so the first vertex already replaces
  // them.
  float lowest = 1e9f, was = 1e9f;
  for (const TSysVertex* v : modified->Vertices) lowest = std::min(lowest, v->Y);
  for (const TSysVertex* v : opened.Vertices) was = std::min(was, v->Y);
  // The sole grows downwards, so the converted model's lowest Y is the smaller one and the
  // difference is positive: 4 entered in the compact panel moves it down by 0.8.
  EXPECT_NEAR(was - lowest, 0.8f, 1e-4f);

  skin->ClickStepButton(4);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isVisible());
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  EXPECT_TRUE(host->Terminated);
  // The whole file is compared, so TREEPATH, the model paths and CUTTOPPART must be gone, not
  // merely followed by the new entry.
  EXPECT_EQ(NetGrossSkinFileText(job), "COMPLETED=YES\r\n");
  EXPECT_TRUE(std::filesystem::exists(output));
}

TEST_F(NetGrossSkin, AFailedSaveKeepsTheRunOpenAndTheBatchFileAsItWas) {
  // The folder "missing" is not created by the test, so there is nowhere for the output file to go
  // and the save fails.
  const std::string job = Job("TREEPATH=" + Tree() + "\r\nINPUTMODELPATH=" + LastFile() +
                              "\r\nOUTPUTMODELPATH=" + dir.File("missing/gross.wrl") + "\r\n");
  // Read before the start, so a change made to the batch file at any point of the run would show
  // in the last comparison.
  const std::string text = NetGrossSkinFileText(job);
  ASSERT_TRUE(Start({"-i", job}));
  skin->ClickStepButton(3);
  skin->ClickStepButton(4);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->Save);
  ASSERT_NE(save, nullptr);
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  // The finish is also requested directly, past the button. With no successful save behind it, it
  // must neither terminate the host nor touch the batch file.
  skin->FinishJob();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(NetGrossSkinFileText(job), text);
}

// EXTRACTMULTILANGUAGE "yes" in any case, with MULTILANGUAGEFILE, has the
// skin's and the documents' keys written once the tree is loaded.
TEST_F(NetGrossSkin, ABatchRunExtractsItsLanguageKeysOnlyWhenAsked) {
  const std::string file = dir.File("lang.xml");
  const struct {
    std::string Lines;
    bool Extracts;
  } cases[] = {{"MULTILANGUAGEFILE=" + file + "\r\nEXTRACTMULTILANGUAGE=yes\r\n", true},
               {"MULTILANGUAGEFILE=" + file + "\r\nEXTRACTMULTILANGUAGE=YES\r\n", true},
               {"MULTILANGUAGEFILE=" + file + "\r\nEXTRACTMULTILANGUAGE=NO\r\n", false},
               {"MULTILANGUAGEFILE=" + file + "\r\n", false},
               {"EXTRACTMULTILANGUAGE=YES\r\n", false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + Tree() + "\r\n" + c.Lines)})) << messages.LastText();
    // Start makes a new host for each case, so the list holds the requests of this run alone. The
    // assertion also guards the access to the first element below.
    ASSERT_EQ(host->LanguageFiles.size(), c.Extracts ? 1u : 0u) << c.Lines;
    if (!c.Extracts) continue;
    EXPECT_EQ(host->LanguageFiles[0].FileName, file);
    EXPECT_EQ(host->LanguageFiles[0].DocumentFilters,
              (std::vector<std::string>{"Mordana", "LastNetGross", "Brenmark"}));
  }
}

TEST_F(NetGrossSkin, MakesItsToolbars) {
  // Declared before the skin that points to it, so it outlives it. No document and no tree are
  // needed to make the toolbars.
  TRecordingSkinHost bare;
  TSorvikSkinNettoBrutto made;
  made.SetHost(&bare);
  made.CreateToolbars();
  std::vector<std::string> names;
  // An entry without a button is a separator and is written as "|" with its size, so "|40" checks
  // place and width in the same list as name, image and hint.
  for (const TSkinToolbarEntry& e : made.GetProcessToolbar()->Entries())
    names.push_back(e.Button
                        ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint()
                        : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names,
            (std::vector<std::string>{"btnSorvikLoadTree/0/Load tree", "btnSorvikSaveTree/1/Save tree", "|40",
                                      "btnSorvikOpen/2/Open model", "btnSorvikNettoBrutto/3/Change last net to gross",
                                      "btnSorvikSave/5/Save model"}));
  // One column serves two checks, because each view button uses the same number as group index and
  // image index. With nothing loaded, "modified" is down yet disabled.
  const struct {
    TSkinButton* Button;
    int Group;
    bool Down, Enabled;
  } views[] = {{made.btnSorvikViewModified, 9, true, false},
               {made.btnSorvikViewOriginal, 8, false, false},
               {made.btnSorvikViewSplines, 6, true, false},
               {made.btnSorvikViewDetails, 7, false, true}};
  for (const auto& v : views) {
    EXPECT_EQ(v.Button->GetGroupIndex(), v.Group) << v.Button->Name();
    EXPECT_EQ(v.Button->GetImageIndex(), v.Group) << v.Button->Name();
    EXPECT_EQ(v.Button->GetDown(), v.Down) << v.Button->Name();
    EXPECT_EQ(v.Button->GetEnabled(), v.Enabled) << v.Button->Name();
  }
}

// The details window stands 20 pixels right of the process toolbar and 74
// below the document window's top, as the windows stand when the toolbars
// are made.
TEST_F(NetGrossSkin, TheDetailsWindowStandsBesideTheProcessToolbar) {
  RegisterLastSkinServices();
  TRecordingSkinHost bare;
  bare.Geometry = {100, 50, 10, 20, 34};
  TSorvikSkinNettoBrutto made;
  made.SetHost(&bare);
  made.CreateToolbars();
  auto* details = dynamic_cast<TLastDetailsForm*>(made.LastDetailsForm.get());
  ASSERT_NE(details, nullptr);
  // With the geometry above, the window must stand at x = 100 + 10 + 34 + 20 = 164 and y = 50 + 20
  // + 74 = 144.
  EXPECT_EQ(details->pos(), QPoint(100 + 10 + 34 + 20, 50 + 20 + 74));
}

}  // namespace
