// The last combine edition over its template tree and real feature forms,
// without the main window: a batch run reads last 1 from INPUTMODELPATH2
// and last 2 from INPUTMODELPATH and opens the selection step with "Align
// shank"; the combine step rebuilds the registration and opens the combine
// form with "Combine toe/body"; Apply and the save's Yes write a closed
// last and COMPLETED=YES alone and end the run. Entering the steps again
// keeps the user's choices; a failed save keeps the run open. The batch
// run's toolbars hide the separator and show every button's picture, and
// the details window shows SHOESIZE.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/LastCombineSkinServicesUnit.h"
#include "lasts/qt/LastScanSkinServicesUnit.h"
#include "lasts/qt/OLastCombineFeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"
#include "lasts/qt/OSplineSelectFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SorvikSkinLastCombineUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "skins/qt/SkinToolbarQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastFixtures.h"
#include "tests/meshops/MeshopsFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Drives the last combine skin through batch runs on real feature forms, with a recording host in
// place of the main window. The fixture writes two made-up lasts and a job file into a temporary
// folder; Start then builds a document, gives it the skin and lets the skin read the job. The
// tests click steps on the skin and read the outcome from the forms, the host, the job file and
// the saved model. The skin pointer is null until Start has run, so a test calls Start before it
// touches the skin.
std::string LastCombineSkinText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The build of the application makes this tree, and the path to it is relative to the test output
// folder, so the build has to run before these tests.
std::string LastCombineSkinTree() {
  return std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastCombineTree.qvm";
}

class LastCombineSkin : public ::testing::Test {
 protected:
  // The forms and services are registered before a document exists, so that the tree's items get
  // the real forms that the tests later cast to.
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterScaleForm();
    RegisterTransformForm();
    RegisterLastSplineCutForm();
    RegisterSplineExtractionForm();
    RegisterSplineSelectForm();
    RegisterLastCombineForm();
    RegisterLastScanSkinServices();
    RegisterLastCombineSkinServices();
    // The settings are shared by the whole process. The copy is taken before the changes below and
    // put back in TearDown, otherwise edition 19 would reach the tests that run afterwards.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = 19;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document goes first, and with it the skin it owns, while the host and the test's
    // settings are still in place.
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }
  // Writes a made-up last as VRML and returns its full path. ToeShape is the one option set, so
  // the two lasts of a job differ in nothing else: 0 for the body, 1 for the toe.
  std::string LastFile(const char* name, int toeShape) {
    TSysModel last;
    lastfix::TLastOptions o;
    o.ToeShape = toeShape;
    lastfix::MakeLast(last, o);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(last, "facetModel", std::string(), false, false);
    const std::string path = dir.File(name);
    SaveVRMLFile(file, path, nullptr, false, 0, 100);
    return path;
  }
  // Writes job.txt and both lasts. The numbers cross over: INPUTMODELPATH2 holds the body, which
  // the skin takes as last 1, and INPUTMODELPATH the toe, its last 2. The text in more is appended
  // as it stands, so it must bring its own line ends.
  std::string Job(const std::string& output, const std::string& more = std::string()) {
    const std::string job = dir.File("job.txt");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is returned.
    std::ofstream(job) << "TREEPATH=" << LastCombineSkinTree() << "\r\nINPUTMODELPATH2=" << LastFile("body.wrl", 0)
                       << "\r\nINPUTMODELPATH=" << LastFile("toe.wrl", 1) << "\r\nOUTPUTMODELPATH=" << output
                       << "\r\nLASTID=C 19\r\n"
                       << more;
    return job;
  }
  // Makes the document, host and skin in the order they need each other, and returns what the
  // skin's own Start returns.
  bool Start(std::vector<std::string> arguments) {
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    // The plain pointer is taken before the move, because made is empty once the document has the
    // skin.
    auto made = std::make_unique<TSorvikSkinLastCombine>();
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  // Gives null for a null node as well as for an object that is no model node, so one check in the
  // test covers both.
  static TSysModel* NodeModel(TObject* node) {
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }

  // Members are destroyed in reverse order: the document goes before the host and forms it works
  // with, and scopedMessages before the sink it refers to.
  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinLastCombine* skin = nullptr;
  TGlobalMordanaProperty savedApp;
};

TEST_F(LastCombineSkin, ABatchRunReadsBothLastsCombinesThemAndEndsAfterTheSave) {
  ASSERT_TRUE(std::filesystem::exists(LastCombineSkinTree())) << "made by the build";
  const std::string output = dir.File("combined.stl");
  const std::string job = Job(output);
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  // These pointers are filled from the tree just loaded. A null here means that the skin's
  // bindings and the template tree no longer match.
  for (TObject* bound :
       {skin->InputModel1,  skin->InputModel2,  skin->Model1,           skin->Model4,         skin->Model15,
        skin->Scale1,       skin->Scale2,       skin->CutSplines1,      skin->CutSplines2,    skin->CopyModel1,
        skin->CopyModel2,   skin->CopyModel1B,  skin->ExtractSpline1,   skin->ExtractSpline2, skin->ToPolyline,
        skin->SplineSelect, skin->Registration, skin->CopyRegistration, skin->Combine,        skin->Save})
    EXPECT_NE(bound, nullptr);
  ASSERT_NE(NodeModel(skin->Model1), nullptr);
  ASSERT_NE(NodeModel(skin->Model4), nullptr);
  // The bound only proves that a real mesh was read; the exact facet count may change with the
  // made-up last.
  EXPECT_GT(NodeModel(skin->Model1)->Facets.Count, 1000) << "last 1 from INPUTMODELPATH2";
  EXPECT_GT(NodeModel(skin->Model4)->Facets.Count, 1000) << "last 2 from INPUTMODELPATH";
  EXPECT_EQ(NodeModel(skin->Model1)->Color, 0x60A000u);
  EXPECT_EQ(NodeModel(skin->Model4)->Color, 0xC08000u);
  // The job already names the tree and both lasts, so the buttons for them are hidden and the run
  // begins at step 4.
  for (int step : {0, 1, 2, 3}) EXPECT_FALSE(skin->ProcessButtons[size_t(step)]->GetVisible()) << step;

  // The start opened the selection with the shank placement.
  EXPECT_EQ(skin->GetCurrentStep(), 4);
  auto* select = dynamic_cast<TOSplineSelectFeatureForm*>(skin->SplineSelect);
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->isVisible());
  // Index 1 is the shank placement. The regions checked next show that the choice was also carried
  // out, not just displayed.
  EXPECT_EQ(select->ComboBox1->currentIndex(), 1);
  EXPECT_GT(select->Regions().Count, 0);

  skin->ClickStepButton(5);
  EXPECT_EQ(skin->GetCurrentStep(), 5);
  auto* combine = dynamic_cast<TOLastCombineFeatureForm*>(skin->Combine);
  ASSERT_NE(combine, nullptr);
  ASSERT_TRUE(combine->isVisible());
  EXPECT_TRUE(skin->btnSorvikViewCombined->GetDown());
  EXPECT_FALSE(skin->btnSorvikViewModel1->GetDown());
  EXPECT_EQ(combine->ComboBoxTemplate->currentIndex(), 0);
  // The toe last and the blend area are checked before Apply, so that a failed rebuild below is
  // not put down to missing input.
  ASSERT_NE(combine->ToeLast(), nullptr);
  EXPECT_TRUE(combine->IsBlendAreaValid());
  combine->btnLastApply->click();
  ASSERT_TRUE(combine->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_GT(combine->GetOutputModel()->Facets.Count, 1000);

  // The steps entered again keep the user's choices.
  select->ComboBox1->setCurrentIndex(0);
  // Both boxes now differ from what the first entry set: the selection went from 1 to 0, the
  // template from 0 to 1. If entering a step applied its defaults again, the checks below would
  // see 1 and 0.
  combine->ComboBoxTemplate->setCurrentIndex(1);
  skin->ClickStepButton(4);
  EXPECT_EQ(select->ComboBox1->currentIndex(), 0);
  skin->ClickStepButton(5);
  EXPECT_EQ(combine->ComboBoxTemplate->currentIndex(), 1);
  combine->ComboBoxTemplate->setCurrentIndex(0);
  // The handler is called directly so that the form has acted on index 0 before Apply, whichever
  // signal it listens to. The model saved below comes from this second Apply.
  combine->ComboBoxTemplateChange(combine->ComboBoxTemplate);
  combine->btnLastApply->click();
  ASSERT_TRUE(combine->GetRebuildSucceeded()) << messages.LastText();

  skin->ClickStepButton(6);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isVisible());
  // The button is found by its object name, so renaming it breaks this test and the failed-save
  // test.
  auto* yes = save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"));
  ASSERT_NE(yes, nullptr);
  yes->click();
  EXPECT_TRUE(host->Terminated);
  // The whole file is compared, which proves that none of the job's entries are left in it.
  EXPECT_EQ(LastCombineSkinText(job), "COMPLETED=YES\r\n");
  TSysModel written;
  // The model is read back from disk, so the checks cover the written file and not the mesh in
  // memory.
  written.LoadFromFile(output, nullptr, 0, 100, false);
  EXPECT_GT(written.Facets.Count, 1000);
  meshopsfix::ExpectAdmeshClosed(written);
}

TEST_F(LastCombineSkin, AFailedSaveKeepsTheRunOpenAndTheBatchFileAsItWas) {
  // A folder that cannot be made: its name is taken by a file.
  std::ofstream(dir.File("taken")) << "x";
  const std::string job = Job(dir.File("taken") + "/combined.stl");
  // Taken before Start, so the comparison at the end covers everything the run does to the job
  // file.
  const std::string text = LastCombineSkinText(job);
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  skin->ClickStepButton(5);
  skin->ClickStepButton(6);
  auto* save = dynamic_cast<TOSaveModelFeatureForm*>(skin->Save);
  ASSERT_NE(save, nullptr);
  save->findChild<QPushButton*>(QStringLiteral("btnSorvikSkinYes"))->click();
  // Even a direct request to finish must neither end the run nor rewrite the job file after a
  // failed save.
  skin->FinishJob();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(LastCombineSkinText(job), text);
}

TEST_F(LastCombineSkin, TheToolbarsHoldSevenStepsAndFiveTogglesTwoOfOneName) {
  // SHOWNSHOESIZE differs from SHOESIZE on purpose: the details window must show 41 and not "7
  // UK".
  ASSERT_TRUE(Start({"-i", Job(dir.File("out.stl"), "SHOESIZE=41\r\nSHOWNSHOESIZE=7 UK\r\n")})) << messages.LastText();
  ASSERT_EQ(skin->ProcessButtons.size(), 7u);
  // The batch run hides the tree and open buttons and the separator after
  // the tree buttons; every picture the buttons name is there.
  int separators = 0;
  for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries())
    if (!entry.Button) {
      ++separators;
      EXPECT_FALSE(entry.SeparatorVisible);
    }
  EXPECT_EQ(separators, 1);
  for (TSkinToolbar* bar : {skin->GetProcessToolbar(), skin->GetViewToolbar()})
    for (const TSkinToolbarEntry& entry : bar->Entries())
      if (entry.Button) {
        const std::string picture = bar->ImageFile(entry.Button->GetImageIndex());
        EXPECT_TRUE(std::filesystem::exists(picture)) << entry.Button->Name() << " " << picture;
      }
  // As the program shows them: the separator's action hidden too, and
  // every button with its picture (the pictures saved).
  for (TSkinToolbar* bar : {skin->GetProcessToolbar(), skin->GetViewToolbar()}) {
    // Built after Start, so the widget is made from entries whose visibility the batch run has
    // already set.
    TSkinToolbarQt shown(*bar);
    shown.setOrientation(Qt::Horizontal);
    shown.adjustSize();
    int hiddenSeparators = 0, shownSeparators = 0;
    // The condition picks which of the two counters the increment applies to.
    for (QAction* action : shown.actions())
      if (action->isSeparator()) (action->isVisible() ? shownSeparators : hiddenSeparators)++;
    EXPECT_EQ(shownSeparators, 0) << bar->Name();
    EXPECT_EQ(hiddenSeparators, bar == skin->GetProcessToolbar() ? 1 : 0) << bar->Name();
    for (const TSkinToolbarEntry& entry : bar->Entries())
      if (entry.Button) {
        TProcessToolBarButton97* button = shown.ButtonOf(entry.Button.get());
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull()) << entry.Button->Name();
      }
    // The pictures are for looking at; no check depends on them.
    shown.grab().save(
        QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/last-combine-" + bar->Name() + ".png"));
  }
  // The size this edition shows is the shoe size itself.
  ASSERT_NE(skin->LastDetailsForm, nullptr);
  EXPECT_EQ(skin->LastDetailsForm->Values()[0], "C 19");
  EXPECT_EQ(skin->LastDetailsForm->Values()[1], "41");
  ASSERT_EQ(skin->ViewButtons.size(), 5u);
  // Two toggles share one name, so code that looks a view button up by name cannot tell them
  // apart; only the pointers can.
  EXPECT_EQ(skin->btnSorvikViewModel2->Name(), skin->btnSorvikViewCombined->Name());
  EXPECT_NE(skin->btnSorvikViewModel2, skin->btnSorvikViewCombined);
  EXPECT_EQ(skin->ProcessButtons[2]->GetHint(), "Open last model 1");
  EXPECT_FALSE(skin->btnSorvikViewDetails->GetVisible());
  // The combined toggle alone follows a click of itself.
  skin->btnSorvikViewCombined->SetDown(false);
  // A click is played in two parts: the button's state changes first, then the handler runs and
  // must leave that state alone.
  skin->ViewButtonClick(*skin->btnSorvikViewCombined);
  EXPECT_FALSE(skin->btnSorvikViewCombined->GetDown());
  EXPECT_TRUE(skin->btnSorvikViewModel2->GetDown() || skin->GetCurrentStep() == 4);
}

}  // namespace
