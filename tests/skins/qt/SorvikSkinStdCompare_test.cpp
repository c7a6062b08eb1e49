// The compare-with-standard edition over its template tree and real feature
// forms, without the main window: an interactive start offers three
// standards (the first block and two copies), a "-s" run one, a tree saved
// with three blocks is taken as it is; a batch run opens the standards of
// MODELARRAY0, 1 ... up to the first empty entry without a dialog, its
// alignments find the standards' profiles back by "Auto place", the 3-D
// view moves aside for the alignment steps only and the 2-D capture is
// usable there alone, and the exit writes the tree back and COMPLETED=YES.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editing/qt/OScaleFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "inspection/qt/qeReportTextFormUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/LastCompareSkinServicesUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "lasts/qt/LastStdCompareSkinServicesUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "lasts/qt/OLastStandardAlignmentFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SorvikSkinStdCompareUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastFixtures.h"
#include "tests/lasts/StdCompareFixture.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LanguageStoreShell.h"
#include "tests/skins/qt/LastSkinTestTrees.h"

namespace {

// Radians per degree: 2 * kStdCompareDegree is about 0.0349.
constexpr float kStdCompareDegree = std::numbers::pi_v<float> / 180;

// The ".." is resolved in the text of the path, without looking at the disk. The result may
// therefore name a file that does not exist, which SetUp checks before copying.
std::string StdCompareShippedTree() {
  // Taken apart by name: the output folder need not exist yet.
  return (std::filesystem::path(testsupport::TestOutputDir()) / "../app/Trees/LastStdCompareTree.qvm")
      .lexically_normal()
      .string();
}

// The standards' placements away from where they belong.
struct TStdComparePlacement {
  // The angle is in radians. The alignment test passes it to sin and cos as it is and converts to
  // degrees just for the comparison.
  float X, Y, Angle;
};
// Index k belongs to StandardFile(k), so k runs from 0 to 2. The offsets differ by far more than
// the 0.05 tolerance of the alignment test, so a result that ended up at the wrong standard would
// be noticed.
constexpr TStdComparePlacement kStdCompareAway[] = {{1.5f, -0.8f, 2 * kStdCompareDegree},
                                                    {-1.0f, 0.6f, -1.5f * kStdCompareDegree},
                                                    {0.5f, 0.5f, 1 * kStdCompareDegree}};

class StdCompareSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScaleForm();
    RegisterLastSplineCutForm();
    RegisterLastStandardAlignmentForm();
    RegisterGenerateReportForm();
    RegisterLastSkinServices();
    RegisterLastStdCompareSkinServices();
    RegisterLastCompareSkinServices();
    // Taken before the assertion further down. TearDown runs even when SetUp fails, and must then
    // find the real settings here, not an empty record.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = 21;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
    // A fatal failure in SetUp keeps the test body from running, so a missing tree is reported
    // once, here.
    ASSERT_TRUE(std::filesystem::exists(StdCompareShippedTree())) << "made by the build";
    tree = dir.File("tree.qvm");
    // Tests work on this copy, because the exit step writes the tree back to the file it was
    // loaded from. Starts repeated within one test share it.
    std::filesystem::copy_file(StdCompareShippedTree(), tree);
  }
  void TearDown() override {
    // The skin belongs to the document, so the plain pointer is cleared before the document
    // deletes it. The settings are put back last, after the document has gone.
    skin = nullptr;
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }
  std::string LastFile() {
    TSysModel made;
    lastfix::MakeLast(made);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(made, "facetModel", std::string(), false, false);
    const std::string path = dir.File("last.wrl");
    SaveVRMLFile(file, path, nullptr, false, 0, 100);
    return path;
  }
  // Derives the standard from the same last that LastFile writes, moved and turned by placement k.
  // Undoing that placement is thus the known right answer for an alignment. The index is part of
  // the file name, so several standards can lie side by side.
  std::string StandardFile(int k) {
    TSysModel made, standard;
    lastfix::MakeLast(made);
    const TStdComparePlacement& p = kStdCompareAway[k];
    EXPECT_TRUE(stdcomparefix::MakeStandardProfile(made, p.X, p.Y, p.Angle, standard));
    const std::string path = dir.File("standard" + std::to_string(k) + ".wrl");
    standard.SaveToVRML(path, "standard", 0, 0, nullptr);
    return path;
  }
  // The batch file: the last, the given standards (an empty one left
  // empty) and the size and report entries.
  std::string Job(const std::vector<std::string>& standards) {
    const std::string job = dir.File("job.txt");
    std::ofstream out(job);
    // The last is written to disk while this line is put together, so the named file exists before
    // the run starts. SHOESIZE has a decimal comma on purpose: the batch test expects 38.5 in the
    // alignment form and the unchanged "38,5" in the details window.
    out << "TREEPATH=" << tree << "\r\nINPUTMODELPATH2=" << LastFile() << "\r\nLASTID=S 21\r\nSHOESIZE=38,5\r\n"
        << "WORDDOCUMENTPATH=" << dir.File("report.docx") << "\r\n";
    // The number in the entry is the position in the vector. An empty string still writes its
    // line, such as "MODELARRAY1=", which is how a test makes a gap.
    for (size_t k = 0; k < standards.size(); ++k) out << "MODELARRAY" << k << "=" << standards[k] << "\r\n";
    return job;
  }
  // Builds document, host and skin anew and runs the skin's start. `openAnswers` scripts the
  // host's model open dialogs; batch runs and "-s" runs pass none, as their files are named by the
  // arguments.
  bool Start(std::vector<std::string> arguments, std::vector<std::vector<std::string>> openAnswers = {}) {
    skin = nullptr;
    // Replacing the document deletes the previous skin, which still points to the previous host.
    // The host is therefore replaced after it, and `skin` was cleared before.
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->ModelOpenAnswers = std::move(openAnswers);
    host->Active = document.get();
    // Null except in the language test, which sets the member before it calls Start. Setting it
    // later would not reach this document.
    document->Shell = shell;
    auto made = std::make_unique<TSorvikSkinStdCompare>();
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  // The visible process buttons of a name.
  int VisibleButtons(const std::string& name) const {
    // A name can stand for several buttons, one per standard. Hidden ones are left out, so this
    // differs from the size of ProcessButtons when a batch run hides its open buttons.
    int count = 0;
    for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries())
      if (entry.Button && entry.Button->Name() == name && entry.Button->GetVisible()) ++count;
    return count;
  }
  std::vector<std::string> TopLevelTexts() const {
    std::vector<std::string> texts;
    // The walk goes through the whole tree, children included, so the items without a parent are
    // picked out. The root has no parent either and is excluded by name.
    for (TFeatureTreeItem* item = document->GetRootItem(); item; item = item->GetNext())
      if (!item->GetParent() && item != document->GetRootItem()) texts.push_back(item->GetText());
    return texts;
  }
  static TSysModel* NodeModel(TObject* node) {
    auto* model = dynamic_cast<IModelNodeForm*>(node);
    return model ? model->GetNodeModel() : nullptr;
  }
  TOLastStandardAlignmentFeatureForm* Align(int k) const {
    // `k` counts the standards from 0 and must be below StandardCount. An entry that is not an
    // alignment form gives null.
    return dynamic_cast<TOLastStandardAlignmentFeatureForm*>(skin->StandardAlign[size_t(k)]);
  }

  TTempDir dir;
  std::string tree;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  // Members are destroyed from the last to the first, so the host goes before the forms it points
  // to. The document was already released in TearDown.
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinStdCompare* skin = nullptr;
  IDocumentShell* shell = nullptr;
  TGlobalMordanaProperty savedApp;
};

TEST_F(StdCompareSkin, AnInteractiveStartOffersThreeStandardsAndASavedTreeKeepsItsBlocks) {
  // Without arguments the tree comes from the open dialog, which the scripted answer fills in.
  ASSERT_TRUE(Start({}, {{tree}})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  ASSERT_EQ(skin->StandardCount(), 3);
  // Eight buttons are there whatever the number of standards, and each standard adds an open and
  // an alignment button: 8 + 2 * 3 = 14. With one standard it is 8 + 2 * 1 = 10.
  EXPECT_EQ(skin->ProcessButtons.size(), 14u);
  EXPECT_EQ(VisibleButtons("btnSorvikOpenStandard"), 3);
  EXPECT_EQ(VisibleButtons("btnSorvikStandardAlignment"), 3);
  EXPECT_EQ(TopLevelTexts(),
            (std::vector<std::string>{"InputModel", "InputStandard", "InputStandard_1", "InputStandard_2"}));
  // Every standard has its own forms, named by its block, and the
  // alignments share the last as their reference.
  TFeatureTreeItem* reference = LastSkinServices().StandardAlignmentReference(skin->StandardAlign[0]);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetText(), "Model scaled");
  const char* suffix[] = {"", "_1", "_2"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    // Inside this loop `forms` is one of the skin's lists and hides the fixture member of that
    // name. After the loop the name means the fixture's form access again. The pairs hold
    // pointers, so no list is copied.
    for (auto [forms, name] :
         {std::pair{&skin->InputStandard, "InputStandard"}, std::pair{&skin->StandardModel, "StandardModel"},
          std::pair{&skin->StandardScale, "StandardScale"}, std::pair{&skin->SplineToPolyline, "SplineToPolyline"},
          std::pair{&skin->StandardAlign, "StandardAlign"}}) {
      TFeatureTreeItem* item = ItemOfFeature((*forms)[size_t(k)]);
      ASSERT_NE(item, nullptr) << name;
      // The first block keeps the plain name and the copies are numbered from 1, so k = 2 gives
      // "StandardAlign_2".
      EXPECT_EQ(item->GetText(), std::string(name) + suffix[k]);
    }
    EXPECT_EQ(LastSkinServices().StandardAlignmentReference(skin->StandardAlign[size_t(k)]), reference);
    EXPECT_EQ(dynamic_cast<QWidget*>(skin->InputStandard[size_t(k)])->windowTitle().toStdString(),
              "Open standard model");
    EXPECT_EQ(dynamic_cast<QWidget*>(skin->StandardAlign[size_t(k)])->windowTitle().toStdString(),
              "Standard alignment");
    // The same value is expected for the first block and for both copies. A copy left at a new
    // form's own settings would show here.
    EXPECT_EQ(forms.ControlValue(skin->SplineToPolyline[size_t(k)], "chboxChangeSplineType"), "-1")
        << "the cut's settings copied";
  }
  EXPECT_EQ(skin->GetCurrentStep(), 5) << "the start opens the last";

  // Saved and opened again: its three blocks, no new copies.
  const std::string saved = dir.File("three.qvm");
  // Saved under another name, so the single-block tree stays as it was and the second start can
  // get its three blocks from the saved file alone.
  ASSERT_TRUE(skin->SaveTree(saved));
  ASSERT_TRUE(Start({}, {{saved}})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  // Three and not nine or five: copies are made for a tree with one block, while a tree that
  // already holds several is used with what it has.
  EXPECT_EQ(skin->StandardCount(), 3);
  EXPECT_EQ(TopLevelTexts(),
            (std::vector<std::string>{"InputModel", "InputStandard", "InputStandard_1", "InputStandard_2"}));
  EXPECT_EQ(ItemOfFeature(skin->StandardAlign[2])->GetText(), "StandardAlign_2");
  EXPECT_EQ(LastSkinServices().StandardAlignmentReference(skin->StandardAlign[2])->GetText(), "Model scaled")
      << "the reference kept by the tree file";
}

TEST_F(StdCompareSkin, ASingleTreeRunOffersOneStandard) {
  // The tree is named on the command line, so no dialog answer is scripted.
  ASSERT_TRUE(Start({"-s", tree})) << messages.LastText();
  EXPECT_EQ(skin->StandardCount(), 1);
  EXPECT_EQ(skin->ProcessButtons.size(), 10u);
  EXPECT_EQ(VisibleButtons("btnSorvikOpenStandard"), 1);
  EXPECT_EQ(VisibleButtons("btnSorvikStandardAlignment"), 1);
  EXPECT_EQ(TopLevelTexts(), (std::vector<std::string>{"InputModel", "InputStandard"}));
}

TEST_F(StdCompareSkin, ABatchRunOpensTheStandardsUpToTheFirstEmptyEntry) {
  struct TCase {
    std::vector<int> Standards;  // -1 an empty entry
    int Expected;
  };
  // In the second case the list is standard 0, an empty entry, standard 2. Reading stops at the
  // empty MODELARRAY1, so one standard is offered although the file of MODELARRAY2 exists.
  for (const TCase& c : {TCase{{0, 1, 2}, 3}, TCase{{0, -1, 2}, 1}}) {
    SCOPED_TRACE(c.Expected);
    std::vector<std::string> files;
    for (int k : c.Standards) files.push_back(k < 0 ? std::string() : StandardFile(k));
    ASSERT_TRUE(Start({"-i", Job(files)})) << messages.LastText();
    EXPECT_EQ(skin->Messages, std::vector<std::string>{});
    ASSERT_EQ(skin->StandardCount(), c.Expected);
    EXPECT_TRUE(host->ModelOpenDialogs.empty()) << "no dialog";
    // The count tells the last that was read from the file from an empty or nearly empty model.
    EXPECT_GT(NodeModel(skin->Model1)->Facets.Count, 1000) << "the last from INPUTMODELPATH2";
    for (int k = 0; k < c.Expected; ++k) {
      SCOPED_TRACE(k);
      TSysModel* standard = NodeModel(skin->StandardModel[size_t(k)]);
      ASSERT_NE(standard, nullptr);
      EXPECT_GT(standard->Splines->SplineCount, 0) << "the standard's file read";
      EXPECT_EQ(forms.ControlValue(skin->StandardAlign[size_t(k)], "editShoeSize"), "38.5");
      // The open buttons of the standards start at index 6, right behind "open last" at 5, so
      // standard k has button 6 + k.
      EXPECT_FALSE(skin->ProcessButtons[size_t(6 + k)]->GetVisible()) << "open buttons hidden";
    }
    EXPECT_EQ(forms.ControlValue(skin->GenerateReport1, "EditOutputDocumentPath"), dir.File("report.docx"));
    ASSERT_NE(skin->LastDetailsForm, nullptr);
    // The details window shows the text of the entry as written, whereas the alignment form above
    // has it with a decimal point.
    EXPECT_EQ(skin->LastDetailsForm->Values()[1], "38,5") << "the details window's size from SHOESIZE";
    EXPECT_EQ(dynamic_cast<QWidget*>(skin->InputModel)->windowTitle().toStdString(), "Open last input model");
    // On to the first alignment, its default plane placed.
    EXPECT_EQ(skin->GetCurrentStep(), skin->FirstAlignmentStep());
    ASSERT_NE(Align(0), nullptr);
    EXPECT_TRUE(Align(0)->isVisible());
    // The default plane is given by three picked points. Its section curves must exist already,
    // without any click in the view.
    EXPECT_EQ(Align(0)->PickSpline().PointCount, 3);
    EXPECT_GT(Align(0)->SectionCurves().SplineCount, 0) << "the last sectioned";
    Align(0)->hide();
  }
}

TEST_F(StdCompareSkin, TheAlignmentsFindTheStandardsBackAndTheExitWritesTheTreeAndCompleted) {
  const std::string job = Job({StandardFile(0), StandardFile(1)});
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  ASSERT_EQ(skin->StandardCount(), 2);
  EXPECT_FALSE(skin->ProcessButtons[5]->GetVisible());
  // Not on the report's own steps.
  EXPECT_TRUE(skin->ViewShrunk());
  // Button 2 depends on the step, as the checks on the report step further down show. Button 3 is
  // expected to be enabled on both.
  EXPECT_TRUE(skin->ProcessButtons[2]->GetEnabled()) << "the 2-D capture on an alignment step";
  EXPECT_TRUE(skin->ProcessButtons[3]->GetEnabled());
  // "Save tree" puts the view back; the alignment entered again moves it
  // aside again.
  skin->ClickStepButton(1);
  EXPECT_FALSE(skin->ViewShrunk());
  skin->ClickStepButton(skin->FirstAlignmentStep());
  EXPECT_TRUE(skin->ViewShrunk());
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // The first alignment is already the current step, so the first pass goes on from there. The
    // second pass clicks directly from one alignment to the next, to show that the view stays
    // aside.
    if (k > 0) skin->ClickStepButton(skin->FirstAlignmentStep() + k);
    EXPECT_EQ(skin->CurrentStandard(), k);
    EXPECT_TRUE(skin->ViewShrunk()) << "kept aside from one alignment to the next";
    EXPECT_TRUE(skin->ProcessButtons[2]->GetEnabled());
    TOLastStandardAlignmentFeatureForm* align = Align(k);
    ASSERT_TRUE(align && align->isVisible());
    EXPECT_TRUE(ItemOfFeature(skin->InputStandard[size_t(k)])->GetExpanded());
    // With two standards, 1 - k is the other one: 1 for the first pass and 0 for the second.
    EXPECT_FALSE(ItemOfFeature(skin->InputStandard[size_t(1 - k)])->GetExpanded()) << "the other standard hidden";
    // "Auto place" is tested in its best-fit mode, which must be the form's default because
    // nothing here selects it.
    ASSERT_TRUE(align->rbCurveBestFit->isChecked());
    align->btnSorvikSkinAutoplace->click();
    ASSERT_TRUE(align->GetRebuildSucceeded()) << messages.LastText();
    // The placement that undoes the standard's.
    const TStdComparePlacement& p = kStdCompareAway[k];
    // The expected result is computed as the inverse of the whole placement instead of by changing
    // signs, since an inverse can turn the offsets along with the angle. The fourth column of the
    // inverted matrix holds the offsets.
    TMatrix4x4f undo = MatrixMultiply4x4f(TranslationMatrix4x4f(p.X, p.Y, 0),
                                          RotationMatrixZ4x4f(std::sin(p.Angle), std::cos(p.Angle)));
    MatrixInvert4x4f(undo);
    EXPECT_NEAR(align->StandardOffsetX_SAVE, undo[0][3], 0.05f);
    EXPECT_NEAR(align->StandardOffsetY_SAVE, undo[1][3], 0.05f);
    // Compared in degrees, so the tolerance is 0.2 degrees. The first standard was turned by 2
    // degrees and must come back with about -2, the second by -1.5 and must come back with about
    // 1.5.
    EXPECT_NEAR(align->StandardAngle_SAVE / kStdCompareDegree, -p.Angle / kStdCompareDegree, 0.2f);
  }
  skin->ClickStepButton(skin->ReportStep());
  // -1 means that no standard is current, which is the state outside the alignment steps.
  EXPECT_EQ(skin->CurrentStandard(), -1);
  EXPECT_FALSE(skin->ViewShrunk()) << "the report's view is the whole view";
  EXPECT_FALSE(skin->ProcessButtons[2]->GetEnabled()) << "no 2-D capture outside an alignment";
  EXPECT_TRUE(skin->ProcessButtons[3]->GetEnabled());
  EXPECT_FALSE(ItemOfFeature(skin->InputStandard[0])->GetExpanded());
  EXPECT_TRUE(ItemOfFeature(skin->InputModel)->GetExpanded());

  // The text is taken after the alignments and before the exit, so a difference found later comes
  // from the exit step writing the tree.
  const std::string before = lastskintest::FileText(tree);
  // The answer has to be in place before the click, because the question is asked while the click
  // is still being handled.
  messages.ScriptAnswer(mrOk);
  skin->ClickStepButton(skin->ExitStep());
  EXPECT_TRUE(host->Terminated);
  EXPECT_EQ(lastskintest::FileText(job), "COMPLETED=YES\r\n");
  EXPECT_NE(lastskintest::FileText(tree), before) << "the tree written back";
  EXPECT_TRUE(std::filesystem::exists(dir.File("report.docx"))) << "the report, confirmed on the way out";
  // A save or report that failed would say so in a message. No request recorded during the test
  // may contain "Unable".
  for (const TMessageRequest& request : messages.Requests())
    EXPECT_EQ(request.Text.find("Unable"), std::string::npos) << request.Text;
  // The written tree holds both blocks and the placements.
  TAssyForm reread;
  // The file is read into a plain document without skin or host, so what is found was stored in
  // the tree itself. The empty tree must be set up before the file is loaded.
  reread.InitFeatureTree();
  reread.LoadTreeFile(tree);
  int blocks = 0;
  // rfind with position 0 tests for a prefix, so both "StandardAlign" and "StandardAlign_1" are
  // counted.
  for (TFeatureTreeItem* item = reread.GetRootItem(); item; item = item->GetNext())
    if (item->GetText().rfind("StandardAlign", 0) == 0) {
      ++blocks;
      auto* align = dynamic_cast<TOLastStandardAlignmentFeatureForm*>(item->GetData());
      ASSERT_NE(align, nullptr);
      // Both standards were shifted in X, by 1.5 and -1.0, so a zero here would mean that the
      // placement was not written.
      EXPECT_NE(align->StandardOffsetX_SAVE, 0.0f);
    }
  EXPECT_EQ(blocks, 2);
}

TEST_F(StdCompareSkin, InsertTextAddsAnEditedTextItemAndWantsTheReport) {
  ASSERT_TRUE(Start({"-i", Job({StandardFile(0)})})) << messages.LastText();
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(skin->GenerateReport1);
  ASSERT_NE(report, nullptr);
  // Ticked beforehand, so that the test can see the inserted item clear it again.
  report->chboxSorvikSkinSkip->setChecked(true);
  // The count before the insertion is also the index of the new item, as items are added at the
  // end.
  const int32_t before = report->Report().GetCount();
  const int32_t step = skin->GetCurrentStep();
  // The editor opens on the new item; what is typed there is the item's text.
  const auto answer = [report](bool ok, const char* typed) {
    // The timer fires once an event loop runs, which is the one of the editor opened inside
    // ClickStepButton. The answer must therefore be queued before the click. `typed` is captured
    // as a pointer, which is fine for the string literals passed here.
    QTimer::singleShot(0, report, [report, ok, typed] {
      report->TextForm->RichEdit->setPlainText(QString::fromLatin1(typed));
      (ok ? report->TextForm->BtnOK : report->TextForm->BtnCancel)->click();
    });
  };
  answer(true, "Heel fits the standard");
  skin->ClickStepButton(4);
  ASSERT_EQ(report->Report().GetCount(), before + 1);
  TReportItemPointer* item = report->Report().GetItem(before);
  EXPECT_EQ(item->Kind, rkText);
  EXPECT_EQ(item->Text, "Heel fits the standard");
  EXPECT_FALSE(report->chboxSorvikSkinSkip->isChecked()) << "an added item means the report is wanted";
  // Button 4 inserts text and is not a step of the workflow, so the alignment stays current and
  // its form stays open.
  EXPECT_EQ(skin->GetCurrentStep(), step) << "the report buttons leave the workflow where it was";
  EXPECT_TRUE(Align(0)->isVisible());
  // Cancelled in the editor: the item stays, empty.
  answer(false, "Thrown away");
  skin->ClickStepButton(4);
  // The item is added before the editor opens, so Cancel rejects the typed text but does not take
  // the item away: the count is now two above the start.
  ASSERT_EQ(report->Report().GetCount(), before + 2);
  EXPECT_EQ(report->Report().GetItem(before + 1)->Kind, rkText);
  EXPECT_EQ(report->Report().GetItem(before + 1)->Text, "");
  Align(0)->hide();
}

TEST_F(StdCompareSkin, ABatchRunWritesItsLanguageKeysOnlyWhenAsked) {
  struct TCase {
    const char* Entries;
    bool Extracts;
  };
  const std::string file = dir.File("lang.xml");
  const TCase cases[] = {{"EXTRACTMULTILANGUAGE=YES", true},
                         {"EXTRACTMULTILANGUAGE=yes", true},
                         {"EXTRACTMULTILANGUAGE=NO", false},
                         {"", false}};
  // Each of the four entries runs with and without MULTILANGUAGEFILE, eight starts in all. Keys
  // are written in two of them, "YES" and "yes" with a file.
  for (const TCase& c : cases)
    for (bool withFile : {true, false}) {
      SCOPED_TRACE(std::string(c.Entries) + (withFile ? " with a file" : " without a file"));
      // A new store for each pass, so keys registered by an earlier start cannot fill in for
      // missing ones.
      TRegisteredKeysShell store;
      // Start hands this pointer to the new document, so it has to be set first. It is cleared
      // again after the start, so the member does not keep the address of a store that ends with
      // this pass.
      shell = &store;
      const std::string job = Job({StandardFile(0)});
      // Appends to the batch file that Job has already written and closed. The temporary stream
      // closes at the end of the statement, before the start reads the file.
      std::ofstream(job, std::ios::app) << c.Entries << "\r\n"
                                        << (withFile ? "MULTILANGUAGEFILE=" + file + "\r\n" : "");
      ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
      Align(0)->hide();
      shell = nullptr;
      const bool extracts = c.Extracts && withFile;
      ASSERT_EQ(host->LanguageFiles.size(), extracts ? 1u : 0u);
      if (!extracts) continue;
      EXPECT_EQ(host->LanguageFiles[0].FileName, file);
      EXPECT_EQ(host->LanguageFiles[0].DocumentFilters, (std::vector<std::string>{"Mordana", "Velkor", "Brenmark"}));
      // The skin's own keys, in their order (a text met twice keeps its first place).
      EXPECT_EQ(store.Keys("Velkor_"),
                (std::vector<std::string>{
                    std::string("Velkor_") + TSorvikSkinStdCompare::kBatchExitQuestion, "Velkor_Open last model",
                    "Velkor_Open standard", "Velkor_Standard alignment", "Velkor_Generate report", "Velkor_Exit",
                    "Velkor_Insert 3D screen capture in report", "Velkor_Insert 2D screen capture in report",
                    "Velkor_Insert text in report", "Velkor_Show/hide last model", "Velkor_Show/hide standard",
                    "Velkor_View Last Details", "Velkor_Reading model file", "Velkor_Reading standard file",
                    "Velkor_Scaling", "Velkor_Converting standard", "Velkor_Aligning standard", "Velkor_preparing",
                    "Velkor_Open standard model"}));
      // The shared keys are spot-checked with two menu entries, while the skin's own keys above
      // are compared as a complete, ordered list.
      const std::vector<std::string> shared = store.Keys("Mordana_MainForm_");
      EXPECT_NE(std::find(shared.begin(), shared.end(), "Mordana_MainForm_Help1"), shared.end());
      EXPECT_NE(std::find(shared.begin(), shared.end(), "Mordana_MainForm_About1"), shared.end());
    }
}

}  // namespace
