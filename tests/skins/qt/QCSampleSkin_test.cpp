// The quality-control sample skin: a macro without a scan starts at "Run
// macro", a macro with an input file and a scan is refused, the same
// button clicked twice keeps its editor open, and a batch job runs the
// macro, writes both reports and the Word report, and ends the program.

#include "skins/qt/QCSampleSkinUnit.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qt/IGenerateReportFeatureFormUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/RunCommand.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Builds macro files on disk, runs the skin on them against a recording host, and checks the
// steps, buttons, models, messages and written reports. MakeMacro saves a feature tree over the
// sphere files made in SetUp, and NewSkin then puts a fresh skin into a fresh document. A test
// must call ChooseTreeFile before Start; after that it reads the effects from the host, the job's
// tree and the files below dir. The config home is scoped to dir as well, so reports written to
// their default place can be found there.
class QCSampleSkinTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterInspectionFolderForms();
    RegisterGenerateReportInspectionForm();
    RegisterScanForms();
    TDocumentFormTest::SetUp();
    config = std::make_unique<TScopedConfigHome>(dir.File("config"));
    GlobalMordanaProperty().Edition = 17;
    TSysModel ball;
    // One sphere serves as both input and reference: the tests check that the models are read and
    // coloured, not how they differ.
    meshfix::MakeSphere(ball, 2);
    ball.SaveToSTLFile(dir.File("in.stl"), nullptr);
    ball.SaveToSTLFile(dir.File("ref.stl"), nullptr);
  }
  void TearDown() override {
    // The document owns the skin, so both go here, while the config home and the base fixture are
    // still in place.
    job.reset();
    config.reset();
    TDocumentFormTest::TearDown();
  }
  // A macro of an input file (or a scan), a reference file, the folders
  // and a report, saved as Name.
  std::string MakeMacro(const std::string& name, bool input, bool scan, bool report = true) {
    TAssyForm tree;
    tree.InitFeatureTree();
    // Adds a source at the top level and a model node below it. The item is found again by its
    // kind, which works because a macro here holds at most one source of a kind; the tests later
    // reach the model as that item's first child.
    auto source = [&](TAssyFeature kind, const std::string& file) {
      TObject* made = tree.AddFeature(kind, nullptr, "NONE", false, false);
      EXPECT_NE(made, nullptr) << AssyFeatureName(kind);
      if (auto* form = dynamic_cast<TSFileFeatureForm*>(made); form && !file.empty()) form->SetFileName(file);
      tree.AddFeature(afPModel, tree.FindItemOfKind(kind), "NONE", true, false);
    };
    if (input) source(afSInputFile, dir.File("in.stl"));
    if (scan) source(afSScan, "");
    source(afSReferenceFile, dir.File("ref.stl"));
    // The difference map folder is added even when no report is wanted, so report=false yields a
    // macro that lacks nothing but the report.
    TObject* folder = tree.AddFeature(afNDifferenceMaps, nullptr, "NONE", false, false);
    if (report && folder)
      tree.AddFeature(afIGenerateReport, GetFeatureInterface(folder)->GetTreeItem(), "NONE", true, false);
    const std::string path = dir.File(name);
    EXPECT_TRUE(tree.SaveTreeFile(path));
    return path;
  }
  // Replacing the job destroys the previous document together with its skin, so a reference from
  // an earlier call is dead after the next one.
  TQCSampleSkin* NewSkin(std::vector<std::string> args = {}) {
    host.Args = std::move(args);
    job = std::make_unique<TAssyForm>();
    host.Active = job.get();
    auto owned = std::make_unique<TQCSampleSkin>();
    TQCSampleSkin* skin = owned.get();
    skin->SetHost(&host);
    job->SetSkin(std::move(owned));
    return skin;
  }
  TSkinButton* Button(TQCSampleSkin& skin, const char* name) {
    return skin.GetProcessToolbar() ? skin.GetProcessToolbar()->FindButton(name) : nullptr;
  }
  // The flags stand for scan properties, perform scan, run macro and view report, in that order. A
  // missing button counts as disabled, so false alone does not prove that the button exists.
  std::vector<bool> Enabled(TQCSampleSkin& skin) {
    std::vector<bool> states;
    for (const char* name : {"btnScanProperties", "btnPerformScan", "btnRunMacro", "btnViewReport"}) {
      TSkinButton* b = Button(skin, name);
      states.push_back(b && b->GetEnabled());
    }
    return states;
  }

  std::unique_ptr<TScopedConfigHome> config;
  // The host keeps a pointer to the forms, so they are declared before it and outlive it.
  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  std::unique_ptr<TAssyForm> job;
};

TEST_F(QCSampleSkinTest, AMacroWithoutScanStartsAtRunMacro) {
  const std::string macro = MakeMacro("macro.qvm", /*input=*/true, /*scan=*/false);
  TQCSampleSkin& skin = *NewSkin();
  ASSERT_TRUE(skin.ChooseTreeFile(macro));
  ASSERT_TRUE(skin.Start());
  EXPECT_FALSE(skin.HasScan());
  EXPECT_EQ(skin.CurrentStep(), 4);
  // Without a scan both scan buttons stay off, and the report button waits until the macro has
  // run.
  EXPECT_EQ(Enabled(skin), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(host.Caption, macro);
  EXPECT_FALSE(host.ProgressSidePanel) << "the progress window's side panel is hidden";
  EXPECT_TRUE(host.Visible["PerspectiveBtn"]);
  EXPECT_FALSE(host.Visible["FeatureDependantShadingBtn"]);
  // The input model shows grey, the reference blue.
  TSysModel* inputModel = job->GetItemModel(job->FindItemOfKind(afSInputFile)->GetFirstChild());
  TSysModel* referenceModel = job->GetItemModel(job->FindItemOfKind(afSReferenceFile)->GetFirstChild());
  ASSERT_NE(inputModel, nullptr);
  ASSERT_NE(referenceModel, nullptr);
  EXPECT_EQ(inputModel->Color, 0x8C8C8Cu);
  // The high byte is the blue part: C8 blue, 80 green, 00 red.
  EXPECT_EQ(referenceModel->Color, 0xC88000u);
  EXPECT_EQ(referenceModel->ColorFlags & 8, 8);
  EXPECT_GT(inputModel->Vertices.Count, 0) << "the input file was read again";

  // The click returns only after the macro has run, so the reports can be looked for at once.
  skin.ProcessButtonClick(*Button(skin, "btnRunMacro"));
  EXPECT_EQ(Enabled(skin), (std::vector<bool>{false, false, true, true}));
  for (const char* report : {"XMLInstantCreated.xml", "XMLTrendCreated.xml"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("config/quorin/") + report))) << report;
  EXPECT_FALSE(host.Terminated);
  // View report opens the report form; the same button again keeps it open.
  skin.ProcessButtonClick(*Button(skin, "btnViewReport"));
  ASSERT_NE(job->GetActiveFeatureForm(), nullptr);
  // Kept to compare addresses: a second click must leave this very editor active, not a new one of
  // the same kind.
  IFeatureEditor* report = job->GetActiveFeatureForm();
  skin.ProcessButtonClick(*Button(skin, "btnViewReport"));
  EXPECT_EQ(job->GetActiveFeatureForm(), report);
  auto* form = dynamic_cast<TIGenerateReportFeatureForm*>(job->FindItemOfKind(afIGenerateReport)->GetData());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->BtnDelete->isEnabled());
  // isVisibleTo asks whether the box would show along with its form, so a hidden box is told apart
  // from a form that is not on screen.
  EXPECT_FALSE(form->GroupBoxReportContents->isVisibleTo(form));
}

TEST_F(QCSampleSkinTest, AMacroWithInputAndScanIsRefusedAndOneWithoutReportSaysSo) {
  TQCSampleSkin& both = *NewSkin();
  ASSERT_TRUE(both.ChooseTreeFile(MakeMacro("both.qvm", true, true)));
  // Caught by hand instead of with EXPECT_THROW because the wording of the refusal is part of the
  // check.
  try {
    both.Start();
    ADD_FAILURE() << "started";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Input model and scan-feature can not be in the macro simultaneously.");
  }
  TQCSampleSkin& scan = *NewSkin();
  ASSERT_TRUE(scan.ChooseTreeFile(MakeMacro("scan.qvm", false, true, /*report=*/false)));
  ASSERT_TRUE(scan.Start());
  EXPECT_TRUE(scan.HasScan());
  EXPECT_EQ(scan.CurrentStep(), 1);
  EXPECT_EQ(Enabled(scan), (std::vector<bool>{true, true, false, false}));
  // Step 4 may leave messages of its own; clearing them ties the last message to step 5, the
  // report step.
  scan.GoToStep(4);
  messages.Clear();
  scan.GoToStep(5);
  ASSERT_FALSE(messages.Requests().empty());
  EXPECT_EQ(messages.Requests().back().Text, "Report not included in Macro.");
}

TEST_F(QCSampleSkinTest, ABatchJobWritesTheReportsAndTheWordReportAndEnds) {
  const std::string macro = MakeMacro("macro.qvm", true, false);
  {
    // The inner block ends the Word component's life before the batch job opens the template it
    // saved.
    TibWordComponentA word;
    ASSERT_TRUE(word.NewDocument("", true));
    ASSERT_TRUE(word.TypeText("Sample report\n"));
    ASSERT_TRUE(word.AddBookmark("BM_Misc_ScreenCaptures"));
    ASSERT_TRUE(word.SaveDocumentAs(dir.File("template.docx")));
  }
  const std::string jobFile = dir.File("job.txt");
  // The temporary stream is closed at the end of this statement, so the job file is complete
  // before the skin reads it. Both model paths are given without an extension, although the files
  // on disk are in.stl and ref.stl.
  std::ofstream(jobFile) << "TREEPATH=" << macro
                         << "\r\nBATCHMODE=True\r\nSAMPLEID=S-17\r\nINPUTMODELPATH=" << dir.File("in")
                         << "\r\nREFERENCEMODELPATH=" << dir.File("ref") << "\r\nXMLINSTANT=" << dir.File("instant.xml")
                         << "\r\nXMLTREND=" << dir.File("trend.xml")
                         << "\r\nINPUTWORDINSTANT=" << dir.File("template.docx")
                         << "\r\nOUTPUTWORDINSTANT=" << dir.File("report.docx") << "\r\n";
  TQCSampleSkin& skin = *NewSkin({"-i", jobFile});
  // No macro is chosen here; its path comes from TREEPATH in the job file.
  ASSERT_TRUE(skin.ChooseTreeFile(""));
  ASSERT_TRUE(skin.Start());
  EXPECT_TRUE(host.Terminated);
  EXPECT_TRUE(skin.WordReportMade());
  EXPECT_EQ(job->GetActiveFeatureForm(), nullptr) << "no window waits for the user";
  // The job file is also the answer: its whole content is replaced by this one line, which a
  // waiting caller can look for.
  EXPECT_EQ(testsupport::RunCommand("cat '" + jobFile + "'"), "COMPLETED=YES\r\n");
  for (const char* report : {"instant.xml", "trend.xml"})
    EXPECT_EQ(std::system(("xmllint --noout '" + dir.File(report) + "'").c_str()), 0) << report;
  // The Word report is opened with python-docx, so the check does not rest on the component that
  // wrote it. Errors go to the same output and would show up in the comparison.
  const std::string script = "import sys, docx\nd = docx.Document(sys.argv[1])\nprint(d.paragraphs[0].text)\n";
  std::ofstream(dir.File("check.py")) << script;
  EXPECT_EQ(
      testsupport::RunCommand("/usr/bin/python3 '" + dir.File("check.py") + "' '" + dir.File("report.docx") + "' 2>&1"),
      "Sample report\n");
}

}  // namespace
