// The last-compare edition over a real document, without the main window:
// the batch file holds COMPLETED=YES alone as soon as the skin has read it
// (the table keeps the run's entries); a batch run reads, colours, scales,
// spline-cuts and transforms the reference without a dialog and applies
// the front view; an older tree without "2D Slice" gets one after
// "Origin1", and one with "Generate Report 1" gets a "Report" item in its
// place without a warning; a tree that lacks an item warns once; and the
// toolbars.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "formats/LastCurveUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "inspection/qt/qeReportTextFormUnit.h"
#include "lasts/qt/LastCompareSkinServicesUnit.h"
#include "lasts/qt/LastDetailsFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SorvikSkinCompareUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastNurbsFixture.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LastSkinTestTrees.h"
#include "view/qt/ValueEdits.h"

namespace {

using TCompareSkinItem = lastskintest::TTreeItem;

// The template tree's items; the origin, the 2-D slice and the report are
// presentation items added after them.
const std::vector<TCompareSkinItem>& CompareSkinItems() {
  // The skin finds its items by these texts, so they are fixed names. The numbers do not pair up:
  // Transform 2 closes the chain of Model 1 and Transform 1 that of Model 2, while Transform 3 is
  // the manual alignment step. The list is built once, on first use, and shared by each MakeTree.
  static const std::vector<TCompareSkinItem> items = {{0, afSFile, "Model file 1"},
                                                      {1, afPModel, "Model 1"},
                                                      {0, afOScale, "Scale 1"},
                                                      {0, afOLastSplineCut, "Splinecut 1"},
                                                      {0, afOTransform, "Transform 2"},
                                                      {0, afSFile, "Model file 2"},
                                                      {1, afPModel, "Model 2"},
                                                      {0, afOScale, "Scale 2"},
                                                      {0, afOLastSplineCut, "Splinecut 2"},
                                                      {0, afOTransform, "Transform 1"},
                                                      {0, afOTransform, "Transform 3"},
                                                      {0, afOSelection, "Selection 1"},
                                                      {0, afOTransform, "Register transform"},
                                                      {0, afOSelection, "Selection 2"},
                                                      {0, afODiffMap, "Difference map 1"}};
  return items;
}

// Current has the template items, the slice and a report named Report. NoSlice ends at the origin,
// so it lacks the report too. OldReport has Generate Report 1 and a scale after it, and NoScale2
// is Current without one template item.
enum class TCompareTreeShape { Current, NoSlice, OldReport, NoScale2 };

// Each test saves a tree, writes a job file that names it and runs the skin with Start; the checks
// then read the skin's members, the document and the host's records. A test that starts several
// times gets a new document, host and skin each time.
class CompareSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScaleForm();
    RegisterLastSplineCutForm();
    RegisterP2DSliceForm();
    RegisterLastSkinServices();
    RegisterLastCompareSkinServices();
    // The settings are shared by the whole process, so the values found are kept before the three
    // below are changed, and TearDown puts them back.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().Edition = 12;
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    // The document goes first, and the skin with it, so both end under the settings they ran with.
    document.reset();
    GlobalMordanaProperty() = savedApp;
  }

  // Builds the tree in a document of its own and saves it; a test works on what the skin reads
  // back. A presentation item this build cannot make is left out and noted in PresentationMissing.
  // An empty path means that the template items could not be added.
  std::string MakeTree(TCompareTreeShape shape) {
    TAssyForm doc;
    doc.InitFeatureTree();
    if (!lastskintest::AddTreeItems(doc, CompareSkinItems(), shape == TCompareTreeShape::NoScale2 ? "Scale 2" : ""))
      return {};
    // Names the item of a feature just made and returns it, so the next can be inserted after it;
    // a feature that was not made is recorded and gives null instead of failing here.
    auto add = [&](TObject* made, const char* text) {
      TFeatureTreeItem* item = ItemOfFeature(made);
      if (item) {
        item->SetText(text);
      } else {
        PresentationMissing = true;
      }
      return item;
    };
    TFeatureTreeItem* origin = add(doc.InsertOriginFeature(doc.FeatureTree.GetLast()), "Origin1");
    if (shape != TCompareTreeShape::NoSlice) {
      TFeatureTreeItem* slice = add(doc.InsertView2DSliceFeature(origin), "2D Slice");
      // Without a slice the report still gets a place, right after the origin.
      if (!slice) slice = origin;
      if (shape == TCompareTreeShape::OldReport) {
        add(doc.InsertGenerateReportFeature(slice), "Generate Report 1");
        // A second item behind the old report, there to show that the skin removes it together
        // with the report.
        add(doc.AddFeature(afOScale, nullptr, "Old report scale", false, false), "Old report scale");
      } else {
        add(doc.InsertGenerateReportFeature(slice), "Report");
      }
    }
    // The name is the same for each shape, so a second call in a test replaces the first tree.
    const std::string file = dir.File("tree.qvm");
    EXPECT_TRUE(lastskintest::SaveTree(doc, file));
    return file;
  }
  // The tree of a listing, made by the build's tree maker; empty when it
  // was not made.
  std::string MakeListingTree(const std::string& listing) {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    if (maker.empty()) return std::string();
    const std::string folder = dir.File("trees");
    // The tool runs offscreen, so it needs no display, and with leak detection off, so a leak
    // report does not fail it. The quotes keep paths with spaces whole. Its output is dropped;
    // whether the run worked is judged only by the file below.
    testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" + listing +
                            "' '" + folder + "' 2>&1");
    const std::string tree = folder + "/" + std::filesystem::path(listing).stem().string() + ".qvm";
    return std::filesystem::exists(tree) ? tree : std::string();
  }
  // Writes a prepared last with its info node as a VRML file. It fills reference on the way, and
  // tests compare the facet counts the skin has read with that member, so it has to run before
  // such checks.
  std::string MakeLastFile(const std::string& name) {
    lastfix::MakePreparedLast(reference, false);
    TniVRMLfile file;
    file.AddNode(CreateLastInfoNode());
    file.AddModel(reference, "facetModel", std::string(), false, false);
    const std::string path = dir.File(name);
    SaveVRMLFile(file, path, nullptr, false, 0, 100);
    return path;
  }
  // The lines go in as given, so callers end each entry with \r\n themselves. The stream is a
  // temporary and closes at the end of its statement: the file is complete before the skin opens
  // it. One file serves the whole test, and each call overwrites it.
  std::string Job(const std::string& lines) {
    const std::string job = dir.File("job.txt");
    std::ofstream(job) << lines;
    return job;
  }
  bool Start(std::vector<std::string> arguments) {
    // This destroys the previous document with its skin while their host still exists; only then
    // is the host replaced below. The other way round, the old skin would be left with a dead
    // host.
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Args = std::move(arguments);
    host->Active = document.get();
    auto made = std::make_unique<TSorvikSkinCompare>();
    // Borrowed: the document owns the skin once it is handed over below, so the pointer ends with
    // the document.
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
    return skin->Start();
  }
  std::vector<std::string> TreeTexts() {
    std::vector<std::string> texts;
    for (TFeatureTreeItem* i = document->GetRootItem(); i; i = i->GetNext()) texts.push_back(i->GetText());
    return texts;
  }

  // The 2-D slice and report items have no class in a build without their
  // forms; the trees then lack them.
  bool PresentationMissing = false;
  TTempDir dir;
  TRecordingMessageSink messages;
  // Routes messages to the sink above for the length of a test, so it has to be declared after it.
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  // Declared before document and so destroyed after it; the skin keeps a pointer to its host.
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinCompare* skin = nullptr;
  TSysModel reference;
  TGlobalMordanaProperty savedApp;
};

TEST_F(CompareSkin, TheBatchFileHoldsCompletedAloneOnceReadAndTheReferenceOpensWithoutADialog) {
  const std::string tree = MakeTree(TCompareTreeShape::Current);
  const std::string last = MakeLastFile("reference.wrl");
  // Both models come from the same file, so one reference serves to check both.
  const std::string job =
      Job("TREEPATH=" + tree + "\r\nINPUTMODELPATH2=" + last + "\r\nINPUTMODELPATH=" + last + "\r\nLASTID=L 3\r\n");
  ASSERT_TRUE(Start({"-i", job})) << messages.LastText();
  // The file on disk has lost the entries by now, which is why the skin must answer TREEPATH from
  // its own table.
  EXPECT_EQ(lastskintest::FileText(job), "COMPLETED=YES\r\n");
  EXPECT_EQ(skin->Parameters->Lookup("TREEPATH"), tree) << "the table in memory keeps the run's entries";
  EXPECT_EQ(host->Caption, "L 3");
  for (int step : {0, 1, 2, 3}) EXPECT_FALSE(skin->ProcessButtons[static_cast<size_t>(step)]->GetVisible()) << step;

  for (TObject* model : {skin->Model1, skin->Model2}) {
    auto* node = dynamic_cast<IModelNodeForm*>(model);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetNodeModel(), nullptr);
    EXPECT_EQ(node->GetNodeModel()->Facets.Count, reference.Facets.Count) << "read without a dialog";
  }
  EXPECT_EQ(dynamic_cast<IModelNodeForm*>(skin->Model1)->GetNodeModel()->Color, 0xC08000u);
  for (TObject* form :
       {skin->Scale1, skin->Splinecut1, skin->Transform2, skin->Scale2, skin->Splinecut2, skin->Transform1}) {
    IFeatureInterface* feature = GetFeatureInterface(form);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->GetState(), rsBuilt) << "rebuilt after its model was read";
  }
  ASSERT_FALSE(host->Views.empty());
  EXPECT_EQ(host->Views.front(), 0) << "the front view";
  EXPECT_EQ(skin->GetCurrentStep(), 4) << "both models read, the manual alignment is next";

  // The transform forms of this document know the two alignment steps.
  const TTransformAlignmentForms& alignment = TransformAlignmentFormsFor(document.get());
  // Manual alignment is Transform 3 and the automatic one Register transform. The casts bring both
  // sides to the same base class, so that their addresses can be compared.
  ASSERT_NE(alignment.CompareManual, nullptr);
  EXPECT_EQ(alignment.CompareManual, dynamic_cast<const IFeatureEditor*>(skin->Transform3));
  EXPECT_EQ(alignment.CompareAutomatic, dynamic_cast<const IFeatureEditor*>(skin->RegisterTransform));
  EXPECT_EQ(TransformAlignmentFormsFor(nullptr).CompareManual, nullptr) << "not the shared entry";
  // Only the address is kept: the document is gone when the lookup runs, so the lookup may use the
  // pointer as a key and no more.
  const TAssemblyForm* bound = document.get();
  document.reset();
  EXPECT_EQ(TransformAlignmentFormsFor(bound).CompareManual, nullptr) << "dropped with the skin";
}

TEST_F(CompareSkin, ATreeWithoutTheSliceGetsOneAfterTheOrigin) {
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + MakeTree(TCompareTreeShape::NoSlice) + "\r\n")}));
  // PresentationMissing is of no use here, since this shape never tries to insert a slice; the
  // skin's own null member tells that the build has no such form.
  if (!skin->Slice2D) GTEST_SKIP() << "this build has no 2-D slice form";
  ASSERT_NE(skin->Slice2D, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(ItemOfFeature(skin->Slice2D)), afP2DSlice);
  EXPECT_EQ(forms.ControlValue(skin->Slice2D, "editScaling"), "5");
  const std::vector<std::string> texts = TreeTexts();
  const auto origin = std::find(texts.begin(), texts.end(), "Origin1");
  ASSERT_NE(origin, texts.end());
  ASSERT_NE(origin + 1, texts.end());
  EXPECT_EQ(*(origin + 1), "2D Slice");
  // Without a report item the tree is still one of another edition.
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
}

// The skin takes out the old report with the item behind it and puts its own report there, set up
// with Skip ticked and a title text; it also turns on the difference map's bands.
TEST_F(CompareSkin, AnOlderReportItemIsReplacedWithoutAWarning) {
  const std::string tree = MakeTree(TCompareTreeShape::OldReport);
  if (PresentationMissing) GTEST_SKIP() << "this build has no 2-D slice or report form";
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\n")}));
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  ASSERT_NE(skin->Report, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(ItemOfFeature(skin->Report)), afPGenerateReport);
  EXPECT_EQ(forms.ControlValue(skin->Report, "chboxSorvikSkinSkip"), "-1") << "its Skip box ticked";
  EXPECT_EQ(forms.ControlValue(skin->Report, "chboxSkip"), "-1") << "as a click ticks it: the report is skipped";
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(skin->Report);
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->Report().GetCount(), 1);
  const TReportItemPointer* title = report->Report().GetItem(0);
  EXPECT_EQ(title->Kind, rkText);
  ASSERT_NE(title->RichText, nullptr);
  const std::vector<uint8_t>& rtf = title->RichText->Bytes();
  EXPECT_EQ(std::string(rtf.begin(), rtf.end()), TSorvikSkinCompare::kReportTitleText);
  // The text above is compared with the skin's own constant, so a change of that constant would
  // pass; the fixed length catches one that alters the size.
  EXPECT_EQ(rtf.size(), 166u);
  EXPECT_NE(title->Text.find("Last compare report"), std::string::npos) << title->Text;
  EXPECT_EQ(forms.ControlValue(skin->DifferenceMap1, "checkboxLastUseBands"), "-1");
  EXPECT_EQ(forms.ControlValue(skin->DifferenceMap1, "chboxBand"), "-1") << "the bands' click handler ran";
  EXPECT_EQ(skin->GenerateReport1, nullptr);
  const std::vector<std::string> texts = TreeTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Generate Report 1"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Old report scale"), 0) << "the item after it is deleted too";
  const auto slice = std::find(texts.begin(), texts.end(), "2D Slice");
  ASSERT_NE(slice, texts.end());
  ASSERT_NE(slice + 1, texts.end());
  EXPECT_EQ(*(slice + 1), "Report");
}

// Takes the tree from the listing in the sources instead of MakeTree, so the listing has to hold
// each item the skin looks for.
TEST_F(CompareSkin, TheShippedTreeRunsABatchJobWithoutAWarning) {
  const std::string tree = MakeListingTree(testsupport::SourcePath("lasts/trees/LastCompareTree.txt"));
  ASSERT_FALSE(tree.empty()) << "the tree maker made the shipped tree";
  const std::string last = MakeLastFile("reference.wrl");
  const std::string report = dir.File("report.docx");
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\nINPUTMODELPATH2=" + last + "\r\nINPUTMODELPATH=" + last +
                               "\r\nWORDDOCUMENTPATH=" + report + "\r\n")}))
      << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  EXPECT_EQ(skin->GetCurrentStep(), 4) << "both models read, the manual alignment is next";
  for (TObject* model : {skin->Model1, skin->Model2}) {
    auto* node = dynamic_cast<IModelNodeForm*>(model);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetNodeModel(), nullptr);
    EXPECT_EQ(node->GetNodeModel()->Facets.Count, reference.Facets.Count);
  }
  EXPECT_EQ(forms.ControlItemText(skin->RegisterTransform, "ComboBoxType", -1), "RegisterICP");
  EXPECT_EQ(forms.ControlValue(skin->Report, "EditOutputDocumentPath"), report);
  EXPECT_EQ(TAssyForm::KindOf(ItemOfFeature(skin->Slice2D)), afP2DSlice);
}

TEST_F(CompareSkin, TheOlderListingIsRepairedWithoutAWarning) {
  const std::string tree = MakeListingTree(testsupport::TestDataPath("lasts/LastCompareTreeOlder.txt"));
  ASSERT_FALSE(tree.empty()) << "the tree maker made the older tree";
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\n")})) << messages.LastText();
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});
  const std::vector<std::string> texts = TreeTexts();
  for (const char* gone : {"Generate Report 1", "Report model"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), gone), 0) << gone;
  const auto origin = std::find(texts.begin(), texts.end(), "Origin1");
  // One bound covers both reads below: with origin + 2 inside the vector, origin + 1 is too.
  ASSERT_TRUE(origin != texts.end() && origin + 2 < texts.end());
  EXPECT_EQ(*(origin + 1), "2D Slice");
  EXPECT_EQ(*(origin + 2), "Report");
  EXPECT_EQ(forms.ControlValue(skin->Slice2D, "editScaling"), "5");
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(skin->Report);
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->chboxSkip->isChecked());
  ASSERT_EQ(report->Report().GetCount(), 1);
  EXPECT_EQ(report->Report().GetItem(0)->Kind, rkText);
  EXPECT_EQ(forms.ControlValue(skin->DifferenceMap1, "chboxBand"), "-1");
}

TEST_F(CompareSkin, TheReportButtonsAddTheirItemsAndUntickSkip) {
  const std::string tree = MakeTree(TCompareTreeShape::Current);
  if (PresentationMissing) GTEST_SKIP() << "this build has no report form";
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\n")}));
  auto* report = dynamic_cast<TPGenerateReportFeatureForm*>(skin->Report);
  ASSERT_NE(report, nullptr);
  const struct {
    TSkinButton* Button;
    uint8_t Kind;
  } cases[] = {
      {skin->btnReport2DCapture, rk2DCapture}, {skin->btnReport3DCapture, rk3DCapture}, {skin->btnReportText, rkText}};
  const int32_t step = skin->GetCurrentStep();
  for (const auto& c : cases) {
    // The previous turn left the box unticked, so this click ticks it again and the main Skip box
    // with it; the assertion makes sure there is something for the button to untick.
    report->chboxSorvikSkinSkip->click();
    ASSERT_TRUE(report->chboxSkip->isChecked());
    const int32_t before = report->Report().GetCount();
    // The text button opens an editor that waits for the user. The timer is queued before the
    // click and fires inside the editor's own event loop, types the text and presses OK; queued
    // after the click it would come too late. With report as its context it is dropped if the form
    // goes.
    if (c.Kind == rkText)
      QTimer::singleShot(0, report, [report] {
        report->TextForm->RichEdit->setPlainText(QStringLiteral("Heel fits"));
        report->TextForm->BtnOK->click();
      });
    skin->ViewButtonClick(*c.Button);
    ASSERT_EQ(report->Report().GetCount(), before + 1) << c.Button->Name();
    EXPECT_EQ(skin->GetCurrentStep(), step) << "no step moves";
    const TReportItemPointer* item = report->Report().GetItem(before);
    EXPECT_EQ(item->Kind, c.Kind) << c.Button->Name();
    EXPECT_FALSE(report->chboxSorvikSkinSkip->isChecked()) << c.Button->Name();
    EXPECT_FALSE(report->chboxSkip->isChecked()) << "the main Skip box follows: " << c.Button->Name();
    if (c.Kind == rkText) {
      EXPECT_EQ(item->Text, "Heel fits") << "the editor opened on the new text";
    }
  }
}

// CurrentStep is set by hand so that one click is a step forward or back: 6 to 7 is forward, 8 to
// 7 is back. The steps in between are not run.
TEST_F(CompareSkin, TheProfileStepMakesTheDefaultProfileOnlyGoingForwardToAnEmptyOne) {
  const std::string tree = MakeTree(TCompareTreeShape::Current);
  if (PresentationMissing) GTEST_SKIP() << "this build has no 2-D slice form";
  const std::string last = MakeLastFile("reference.wrl");
  ASSERT_TRUE(
      Start({"-i", Job("TREEPATH=" + tree + "\r\nINPUTMODELPATH2=" + last + "\r\nINPUTMODELPATH=" + last + "\r\n")}));
  auto* slice = dynamic_cast<TP2DSliceFeatureForm*>(skin->Slice2D);
  ASSERT_NE(slice, nullptr);
  // The default profile is made only for an empty one, so the test has to begin with no points.
  ASSERT_EQ(slice->Section().ProfilePointCount(), 0);
  // The profile is cast on the models shown.
  for (TObject* model : {skin->Model1, skin->Model2}) GetFeatureInterface(model)->SetVisible(true);
  // Closes whatever editor the run has left open before the step is set by hand.
  skin->CancelActiveForm();
  skin->Engine().CurrentStep = 6;
  skin->ClickStepButton(7);
  ASSERT_EQ(skin->GetCurrentStep(), 7);
  EXPECT_GT(slice->Section().ProfilePointCount(), 2) << "the default profile";

  // The user's own profile stays when the step is reached again.
  TSysSpline own;
  for (const TVector3f& p : {TVector3f{1, 2, 0}, TVector3f{3, 4, 0}, TVector3f{5, 1, 0}}) own.AddPoint(p);
  slice->SetProfilePoints(own);
  skin->CancelActiveForm();
  skin->Engine().CurrentStep = 8;
  skin->ClickStepButton(7);
  EXPECT_EQ(skin->GetCurrentStep(), 7);
  EXPECT_EQ(slice->Section().ProfilePointCount(), 3) << "going back keeps the user's profile";
  // Forward again onto a profile that has points keeps it as well.
  skin->CancelActiveForm();
  skin->Engine().CurrentStep = 6;
  skin->ClickStepButton(7);
  EXPECT_EQ(slice->Section().ProfilePointCount(), 3);
}

TEST_F(CompareSkin, TheMeasureDefinitionsShowTheSaveAlignedModelButtonOnlyForAnUpperCaseY) {
  const std::string tree = MakeTree(TCompareTreeShape::Current);
  for (const auto& [value, shown] : {std::pair<const char*, bool>{"Y", true}, {"y", false}, {"N", false}}) {
    const std::string definitions = dir.File("definitions.txt");
    std::ofstream(definitions) << "TAMSEL_AUTOALIGN_SAVEMODELBUTTON=" << value << "\r\n";
    ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\nMEASURE_DEF_FILENAME=" + definitions + "\r\n")}));
    auto* transform = dynamic_cast<QWidget*>(skin->RegisterTransform);
    ASSERT_NE(transform, nullptr);
    auto* save = transform->findChild<QPushButton*>(QStringLiteral("BtnSorvikSkinCompareSave"));
    ASSERT_NE(save, nullptr);
    // isHidden tells of the button's own flag. isVisible would also be false while the form around
    // it is not shown, and could not tell the values apart.
    EXPECT_EQ(!save->isHidden(), shown) << value;
  }
  // A file that cannot be read leaves the run going.
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\nMEASURE_DEF_FILENAME=" + dir.File("none.txt") + "\r\n")}));
}

TEST_F(CompareSkin, ABatchRunExtractsItsLanguageKeysOnlyWhenAsked) {
  const std::string tree = MakeTree(TCompareTreeShape::Current);
  const std::string file = dir.File("lang.xml");
  for (const auto& [answer, extracts] : {std::pair<const char*, bool>{"YES", true}, {"NO", false}}) {
    ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + tree + "\r\nMULTILANGUAGEFILE=" + file +
                                 "\r\nEXTRACTMULTILANGUAGE=" + answer + "\r\n")}));
    // Start makes a new host each time, so LanguageFiles counts one answer alone.
    ASSERT_EQ(host->LanguageFiles.size(), extracts ? 1u : 0u) << answer;
    if (!extracts) continue;
    EXPECT_EQ(host->LanguageFiles[0].FileName, file);
    EXPECT_EQ(host->LanguageFiles[0].DocumentFilters, (std::vector<std::string>{"Mordana", "Tamsel", "Brenmark"}));
  }
}

TEST_F(CompareSkin, TheExitStepEndsTheProgramOnlyAfterOK) {
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + MakeTree(TCompareTreeShape::Current) + "\r\n")}));
  skin->CancelActiveForm();
  // Puts the run one step before the exit, so that the click on 10 is an ordinary step forward.
  skin->Engine().CurrentStep = 9;
  messages.ScriptAnswer(mrCancel);
  skin->ClickStepButton(10);
  EXPECT_EQ(messages.LastText(), TSorvikSkinCompare::kExitQuestion);
  EXPECT_FALSE(host->Terminated);
  // Set again, so the second click starts from the same step whatever the refused one left.
  skin->Engine().CurrentStep = 9;
  messages.ScriptAnswer(mrOk);
  skin->ClickStepButton(10);
  EXPECT_TRUE(host->Terminated);
}

TEST_F(CompareSkin, ATreeWithoutAnItemWarnsOnce) {
  ASSERT_TRUE(Start({"-i", Job("TREEPATH=" + MakeTree(TCompareTreeShape::NoScale2) + "\r\n")}));
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
  EXPECT_EQ(skin->Scale2, nullptr);
  EXPECT_NE(skin->Scale1, nullptr);
}

TEST_F(CompareSkin, MakesItsToolbars) {
  // Declared before the skin and so destroyed after it. The toolbars are made here without a
  // document, a tree or a call of Start.
  TRecordingSkinHost bare;
  TSorvikSkinCompare made;
  made.SetHost(&bare);
  made.CreateToolbars();
  std::vector<std::string> names;
  // Turns each entry into one string, such as btnSorvikOpen/3/off for name, picture and state, or
  // |40 for a separator of size 40; one comparison then checks both order and contents.
  for (const TSkinToolbarEntry& e : made.GetProcessToolbar()->Entries())
    names.push_back(e.Button ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" +
                                   (e.Button->GetEnabled() ? "on" : "off")
                             : "|" + std::to_string(e.SeparatorSize));
  EXPECT_EQ(names, (std::vector<std::string>{
                       "btnSorvikOpenReference/2/off", "btnSorvikOpen/3/off", "btnSorvikManualRegister/4/off",
                       "btnSorvikSelection/5/off", "btnSorvikRegister/6/off", "btnSorvik2DSlice/13/off",
                       "btnSorvikDifferenceMap/7/off", "btnSorvikGenerateReport/8/off", "btnSorvikExit/11/off", "|40",
                       "btnSorvikLoadTree/0/on", "btnSorvikSaveTree/1/off", "btnReport2DCapture/14/on",
                       "btnReport3DCapture/15/on", "btnReportText/16/on"}));
  // The index is the step, not the place in the toolbar: btnSorvikRegister stands fifth there and
  // is step 6.
  EXPECT_EQ(made.ProcessButtons[6]->GetHint(), "Automatic aligment");
  // Both model buttons start down but disabled, and the details button starts enabled but hidden.
  const struct {
    TSkinButton* Button;
    int Picture;
    bool Enabled, Down, Visible;
  } views[] = {{made.btnSorvikViewModel1, 9, false, true, true},
               {made.btnSorvikViewModel2, 10, false, true, true},
               {made.btnSorvikViewDetails, 12, true, false, false}};
  for (const auto& v : views) {
    EXPECT_EQ(v.Button->GetImageIndex(), v.Picture) << v.Button->Name();
    EXPECT_EQ(v.Button->GetEnabled(), v.Enabled) << v.Button->Name();
    EXPECT_EQ(v.Button->GetDown(), v.Down) << v.Button->Name();
    EXPECT_EQ(v.Button->GetVisible(), v.Visible) << v.Button->Name();
  }
}

}  // namespace
