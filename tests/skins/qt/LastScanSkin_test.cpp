// The last-scan skin on trees with real feature forms: the template tree
// that the build makes loads without a warning and binds every item; a tree
// of the older layout (a plane cut where the last top cut stands, the two
// point-cloud copies, the second scale, no edge swap, no transformation
// save) loads without a warning and is upgraded in place: the items of the
// older layout are gone, the new ones stand where they belong with their
// settings. A model loaded as a mesh, or with a feathCrv, hides the steps
// it does not need.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OAppendFeatureFormUnit.h"
#include "editing/qt/OCleanupFeatureFormUnit.h"
#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OReduceFeatureFormUnit.h"
#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "editing/qt/OSmoothFeatureFormUnit.h"
#include "editing/qt/OSplineCloseFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "editing/qt/OTriangulateFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/LastScanSkinServicesUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "scanproc/qt/RegistrationProgressForm.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SorvikSkinScanUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/lasts/LastFixtures.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LanguageStoreShell.h"
#include "tools/qt/OSelectionFeatureFormUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// Checks how the last-scan skin loads, upgrades and runs its tree, using real forms and a
// recording host. The fixture holds one document, one host and one skin; tests that need a clean
// run make their own beside them. Trees come from the build's template or from the table of older
// items, which is turned into a document, saved and loaded again. Most results are read as text:
// Value finds an item by its caption in the host's active document and asks the forms for a
// control's value. Global settings are changed for each test and put back after it.
struct TLastScanOlderItem {
  const char* Kind;
  const char* Text;
  bool Child;
};

// The older layout of the last-scan tree.
const TLastScanOlderItem kLastScanOlderTree[] = {
    {"SFile", "Point cloud", false},
    {"PModel", "Model 1", true},
    {"OScale", "Scale 1", false},
    {"OReduce", "Reduce 1", false},
    {"OTransform", "PCA", false},
    {"OSplineExtract", "Bottom spline", false},
    {"OTriangulate", "Triangulate 1", false},
    {"OCleanup", "Cleanup Mesh 1", false},
    {"ODecimate", "Decimate 1", false},
    {"PModel", "Model 12", false},
    {"OPlaneCut", "Plane-Cut 1", false},
    {"ORemoveCracks", "Remove Artefacts 1", false},
    {"OSplineClose", "Spline Close 1", false},
    {"OSelection", "Selection 1", false},
    {"OSmooth", "Smooth 1", false},
    {"ODecimate", "Decimate 2", false},
    {"OSelection", "Selection 2", false},
    {"OTransform", "Alignment", false},
    {"OScale", "Scale 2", false},
    {"PModel", "Model 13", false},
    {"OSaveModel", "Save Model 1", false},
    {"PModel", "Model Saved", false},
    {"SFile", "Point cloud copy", false},
    {"PModel", "Model 2", true},
    {"OScale", "Scale copy", false},
    {"OTransform", "PCA copy", false},
    {"OSplineExtract", "FrontBack spline", false},
    {"OAppend", "Append FrontBack", false},
    {"PModel", "Model 14", false},
    {"SFile", "Point cloud copy 2", false},
    {"PModel", "Model 3", true},
    {"OScale", "Scale 3", false},
    {"OTransform", "PCA copy 2", false},
    {"OTransform", "Alignment copy 2", false},
    {"OScale", "Scale 4", false},
    {"PModel", "Model 15", false},
};

// Lists the captions in the order GetNext walks the tree, children included, without the root. The
// upgrade test compares this order as well as the names.
std::vector<std::string> LastScanTexts(TAssyForm& document) {
  std::vector<std::string> texts;
  for (TFeatureTreeItem* item = document.GetRootItem(); item; item = item->GetNext())
    if (item != document.GetRootItem()) texts.push_back(item->GetText());
  return texts;
}

// Returns the first item with exactly this caption, or null, so captions have to be unique for a
// lookup to be certain.
TFeatureTreeItem* LastScanItem(TAssyForm& document, const std::string& text) {
  for (TFeatureTreeItem* item = document.GetRootItem(); item; item = item->GetNext())
    if (item->GetText() == text) return item;
  return nullptr;
}

class LastScanSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScaleForm();
    RegisterReduceForm();
    RegisterTransformForm();
    RegisterSplineExtractionForm();
    RegisterTriangulateForm();
    RegisterCleanupForm();
    RegisterDecimateForm();
    RegisterLastTopCutForm();
    RegisterPlaneCutForm();
    RegisterRemoveCracksForm();
    RegisterSplineCloseForm();
    RegisterSelectionFeatureForm();
    RegisterSmoothForm();
    RegisterSaveModelForm();
    RegisterAppendForm();
    RegisterLastScanSkinServices();
    // Copied before the changes below, because the settings are shared by the whole process;
    // TearDown puts them back.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().Edition = 7;
    document.InitFeatureTree();
    host.Active = &document;
    skin.SetHost(&host);
    // Tests that call LoadTree without Start need the toolbars made here, since they look at
    // ProcessButtons. The tests that go through Start with a skin of their own do not make this
    // call.
    skin.CreateToolbars();
  }
  void TearDown() override { GlobalMordanaProperty() = savedApp; }
  // Reads from the host's active document and not from the fixture's own, because the upgrade test
  // points the host at another one. A missing item gives a text that names it, so the comparison
  // fails with a readable message.
  std::string Value(const char* item, const char* control) {
    TFeatureTreeItem* i = LastScanItem(*host.Active, item);
    return i ? forms.ControlValue(i->GetData(), control) : "(no item " + std::string(item) + ")";
  }

  // The application before any member makes a widget.
  bool appMade = (QtTestApp(), true);
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm document;
  TSkinFormsQt forms;
  // The host takes the address of forms, so forms is declared before it. The skin comes last and
  // is therefore destroyed before the host, forms and document it uses.
  TRecordingSkinHost host{&forms};
  TSorvikSkinScan skin;
};

TEST_F(LastScanSkin, TheTemplateTreeLoadsWithoutAWarningAndBindsEveryItem) {
  const std::string tree = std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastScanTree.qvm";
  ASSERT_TRUE(std::filesystem::exists(tree)) << "made by the build: " << tree;
  ASSERT_TRUE(skin.LoadTree(tree));
  // The streamed part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(skin.Messages.empty()) << skin.Messages.front();
  EXPECT_EQ(skin.FailingBindGroup(), 0);
  for (TObject* bound :
       {skin.PointCloud,       skin.Model1,       skin.Scale1,       skin.Reduce1,    skin.PCA,
        skin.BottomSpline,     skin.Triangulate1, skin.CleanupMesh1, skin.Decimate1,  skin.LastTopCut1,
        skin.RemoveArtefacts1, skin.SplineClose1, skin.Selection1,   skin.Smooth1,    skin.Decimate2,
        skin.EdgeSwap,         skin.Selection2,   skin.Alignment,    skin.SaveModel1, skin.SaveTransform})
    EXPECT_NE(bound, nullptr);
  EXPECT_EQ(skin.GetCurrentStep(), 1);
  // These four titles are also in the list of LastScan_ texts in the language test; a change of
  // wording has to be made in both places.
  const std::pair<TObject*, const char*> captions[] = {{skin.PointCloud, "Open model file"},
                                                       {skin.BottomSpline, "Find feather line curve"},
                                                       {skin.Selection1, "Select areas to be smoothed"},
                                                       {skin.SaveTransform, "Save transformation"}};
  for (const auto& [form, caption] : captions)
    EXPECT_EQ(dynamic_cast<QWidget*>(form)->windowTitle().toStdString(), caption);
  // The refined principal axes, which stand the last up with its heel at
  // -X; the saved model replaces the file that opening its step wrote.
  EXPECT_EQ(Value("PCA", "ComboBoxType"), "7");
  // A check box reads as "-1" when ticked and "0" when not, here and in the tests below.
  EXPECT_EQ(Value("Save Model 1", "ChBoxOverWrite"), "-1");
  // The transformation written is the principal axes' and the alignment's.
  auto* transform = dynamic_cast<TOSaveModelFeatureForm*>(skin.SaveTransform);
  ASSERT_NE(transform, nullptr);
  // This must stop the test on failure, because QListWidget::item returns null for a row that does
  // not exist. The order counts too: principal axes first, then the alignment.
  ASSERT_EQ(transform->ListBoxVRMLTransforms->count(), 2);
  EXPECT_EQ(transform->ListBoxVRMLTransforms->item(0)->text().toStdString(), "PCA");
  EXPECT_EQ(transform->ListBoxVRMLTransforms->item(1)->text().toStdString(), "Alignment");
  // Every operation writes a model node of its own.
  for (TFeatureTreeItem* item = document.GetRootItem(); item; item = item->GetNext())
    if (AssyFeatureFamily(TAssyForm::KindOf(item)) == 'O') {
      // An operation at the very end of the tree has no next item; the first half of the condition
      // turns that into a failure instead of a null access.
      TFeatureTreeItem* next = item->GetNext();
      EXPECT_TRUE(next && IsModelNodeKind(TAssyForm::KindOf(next))) << item->GetText();
    }
}

TEST_F(LastScanSkin, AnOlderTreeLoadsWithoutAWarningAndGainsTheNewItems) {
  std::vector<TFeatureTreeItem*> parents;
  TFeatureTreeItem* last = nullptr;
  for (const TLastScanOlderItem& o : kLastScanOlderTree) {
    // A child row goes under the latest row that is no child: "Model 1" lands under "Point cloud",
    // and "Scale 1" then becomes the next possible parent.
    TFeatureTreeItem* parent = o.Child ? last : nullptr;
    TObject* made = document.AddFeature(AssyFeatureFromName(o.Kind), parent, o.Text, o.Child, false);
    IFeatureInterface* feature = GetFeatureInterface(made);
    ASSERT_NE(feature, nullptr) << o.Kind;
    // The exact caption matters, because LastScanItem finds the items by it both here and after
    // the tree is loaded.
    feature->GetTreeItem()->SetText(o.Text);
    if (!o.Child) last = feature->GetTreeItem();
  }
  // Ticked on purpose: the upgrade has to clear this box, and the check after loading expects "0".
  forms.SetControlValue(LastScanItem(document, "Point cloud")->GetData(), "ChBoxBringToCenter", "-1");
  forms.SetControlValue(LastScanItem(document, "FrontBack spline")->GetData(), "ComboBoxSplineType", "2");
  document.AssignModels();
  const std::string file = dir.File("older.qvm");
  ASSERT_TRUE(document.SaveTreeFile(file));
  // A second document takes the saved file, so the items checked below come from loading and
  // upgrading it and not from the document built above.
  TAssyForm loaded;
  loaded.InitFeatureTree();
  // Set before LoadTree, so that the skin fills the new document and Value reads from it.
  host.Active = &loaded;
  ASSERT_TRUE(skin.LoadTree(file));
  EXPECT_TRUE(skin.Messages.empty()) << skin.Messages.front();
  // The 36 older rows become 24. The plane cut is replaced in its place by the last top cut,
  // "Scale 2" and "Model 13" go, and so do the 14 rows from "Point cloud copy" on. That leaves 20;
  // "DecimateOut" and "EdgeSwap" are put in after "Decimate 2", and the transformation save with
  // its model node comes at the end.
  const std::vector<std::string> expected = {"Point cloud",
                                             "Model 1",
                                             "Scale 1",
                                             "Reduce 1",
                                             "PCA",
                                             "Bottom spline",
                                             "Triangulate 1",
                                             "Cleanup Mesh 1",
                                             "Decimate 1",
                                             "Model 12",
                                             "Last Top Cut 1",
                                             "Remove Artefacts 1",
                                             "Spline Close 1",
                                             "Selection 1",
                                             "Smooth 1",
                                             "Decimate 2",
                                             "DecimateOut",
                                             "EdgeSwap",
                                             "Selection 2",
                                             "Alignment",
                                             "Save Model 1",
                                             "Model Saved",
                                             "Save transform",
                                             "SaveTransformOut"};
  EXPECT_EQ(LastScanTexts(loaded), expected);
  // The older tree has no such item, so these values cannot come from the saved file.
  EXPECT_EQ(Value("EdgeSwap", "ComboBoxType"), "2");
  EXPECT_EQ(Value("EdgeSwap", "CheckBoxOnlyEdgeSwapping"), "-1");
  EXPECT_EQ(Value("EdgeSwap", "EditIterations"), "2");
  EXPECT_EQ(Value("EdgeSwap", "EditLevel"), "0.625");
  EXPECT_EQ(Value("Save transform", "chboxSaveModel"), "0");
  EXPECT_EQ(Value("Save transform", "ChBoxOverWrite"), "-1");
  EXPECT_EQ(Value("Point cloud", "ChBoxBringToCenter"), "0");
  auto* alignment = dynamic_cast<TOTransformFeatureForm*>(LastScanItem(loaded, "Alignment")->GetData());
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(alignment->GetTypeIndex(), 12) << "automatic last alignment";
  EXPECT_NE(skin.LastTopCut1, nullptr);
  EXPECT_NE(skin.SaveTransform, nullptr);
  // The member for the replaced plane cut has to end up null, so that it does not refer to an item
  // no longer in the tree.
  EXPECT_EQ(skin.PlaneCut1, nullptr);
}

void LastScanShot(QWidget& widget, const std::string& name) {
  // Saving a picture does not create missing folders, so the folder is made first.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/last-scan-" + name + ".png"));
}

// Binary mode keeps the line ends as they are stored, which matters because the tests compare
// whole files. A file that cannot be opened gives an empty text.
std::string LastScanFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LastScanTemplateTree() {
  return std::string(testsupport::TestOutputDir()) + "/../app/Trees/LastScanTree.qvm";
}

// One batch run: the entries as they are written into the job, then the values the forms must
// show, then the complete job file after the end.
struct TLastScanBatchCase {
  const char* What;
  const char* ToeUnknown;
  const char* Toe;
  const char* Heel;
  // Whether the box for an unknown toe spring is expected to be ticked. Upper-case YES ticks it
  // and lower-case yes does not, unlike EXTRACTMULTILANGUAGE, which takes both.
  bool Ticked;
  double ToeValue, HeelValue;
  const char* Completed;
};

TEST_F(LastScanSkin, ABatchStartPutsTheRunsValuesIntoTheFormsClicksNoStepAndTheEndWritesTheSprings) {
  // In the first case the heel goes in as "35,5", shows as 35.5 in both edits and is written back
  // as HEELSPRING=35.5, with a point whatever the input used.
  const TLastScanBatchCase cases[] = {
      {"lower-case yes, '.' and ','", "yes", "15", "35,5", false, 15, 35.5,
       "COMPLETED=YES\r\nTOESPRING=15\r\nHEELSPRING=35.5\r\n"},
      {"YES as written", "YES", "12.25", "30", true, 12.25, 30,
       "COMPLETED=YES\r\nTOESPRING=12.25\r\nHEELSPRING=30\r\n"},
  };
  for (const TLastScanBatchCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Each case has its own document, host and skin, so nothing the first run set can make the
    // second one pass. Only the forms service is shared.
    TAssyForm run;
    run.InitFeatureTree();
    TRecordingSkinHost runHost(&forms);
    runHost.Active = &run;
    TSorvikSkinScan runSkin;
    runSkin.SetHost(&runHost);
    // The two names differ only in case. The stream empties an existing file, so on a file system
    // that ignores case the second run simply replaces the first job.
    const std::string job = dir.File(std::string("job-") + c.ToeUnknown + ".txt");
    // The job names no input model, so no scan is read and the run stays at step 1. Its lines end
    // in a bare line feed, while the finished file has a carriage return as well.
    std::ofstream(job) << "TREEPATH=" << LastScanTemplateTree() << "\nOUTPUTMODELPATH=" << dir.File("out.stl")
                       << "\nTRANSFORMPATH=" << dir.File("out.txt")
                       << "\nSHOESIZE=40\nToeSpringUnknown=" << c.ToeUnknown << "\nTOESPRING=" << c.Toe
                       << "\nHEELSPRING=" << c.Heel << "\n";
    runHost.Args = {"-i", job};
    // As a fresh installation has it: the tree's load must not run the
    // steps on the scan that is not read yet.
    GlobalMordanaProperty().AutoRebuild = true;
    // Cleared so that the count below covers this run's start alone.
    messages.Clear();
    ASSERT_TRUE(runSkin.Start());
    EXPECT_TRUE(runSkin.Messages.empty()) << runSkin.Messages.front();
    EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    // The start itself has to switch this off; the test had just turned it on.
    EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
    EXPECT_EQ(runSkin.GetCurrentStep(), 1) << "no step clicked without an input model";
    for (int32_t step : {0, 1, 2, 11}) EXPECT_FALSE(runSkin.ProcessButtons[size_t(step)]->GetVisible()) << step;
    // With no scan loaded, nothing yet says that reducing, finding the bottom curve or
    // triangulating can be left out, so steps 3 to 5 still show.
    for (int32_t step : {3, 4, 5, 10}) EXPECT_TRUE(runSkin.ProcessButtons[size_t(step)]->GetVisible()) << step;
    EXPECT_EQ(forms.ControlValue(runSkin.SaveModel1, "EditFileName"), dir.File("out.stl"));
    EXPECT_EQ(forms.ControlValue(runSkin.SaveTransform, "EditFileName"), dir.File("out.txt"));
    auto* alignment = dynamic_cast<TOTransformFeatureForm*>(runSkin.Alignment);
    ASSERT_NE(alignment, nullptr);
    EXPECT_DOUBLE_EQ(alignment->EditShoeSize->GetValue(), 40);
    // The form holds each value twice, in a named edit and in a numbered one, and both must agree.
    // The numbers do not follow the job's order: PBNumEdit3 goes with the toe and PBNumEdit2 with
    // the heel.
    EXPECT_DOUBLE_EQ(alignment->PBNumEdit1->GetValue(), 40);
    // isHidden asks about the edit itself. isVisible would also be false just because the form
    // around it is not open.
    EXPECT_TRUE(alignment->PBNumEdit1->isHidden());
    EXPECT_EQ(alignment->chboxToeSpringUnknown->isChecked(), c.Ticked);
    EXPECT_EQ(alignment->CheckBox2->isChecked(), c.Ticked);
    // Ticking the box only disables the edit; the toe value from the job is still filled in, as
    // 12.25 in the second case shows.
    EXPECT_EQ(alignment->PBNumEdit3->isEnabled(), !c.Ticked);
    EXPECT_DOUBLE_EQ(alignment->EditToeHeight->GetValue(), c.ToeValue);
    EXPECT_DOUBLE_EQ(alignment->PBNumEdit3->GetValue(), c.ToeValue);
    EXPECT_DOUBLE_EQ(alignment->EditHeelHeight->GetValue(), c.HeelValue);
    EXPECT_DOUBLE_EQ(alignment->PBNumEdit2->GetValue(), c.HeelValue);

    // Yes after a save that failed: the run stays, the batch file as it was.
    const std::string before = LastScanFileText(job);
    // The failure is set by hand, which spares the test a real save. The skin must look at the
    // model's save before it ends the run, although the click is on the transformation's step.
    GetFeatureInterface(runSkin.SaveModel1)->SetRebuildSucceeded(false);
    runSkin.ClickSaveTransformation();
    EXPECT_FALSE(runHost.Terminated);
    EXPECT_EQ(LastScanFileText(job), before);

    // Called directly, past the check on the save, to see the finished text. It comes last because
    // it replaces the job file that the comparison above needs unchanged.
    ASSERT_TRUE(runSkin.WriteCompleted());
    EXPECT_EQ(LastScanFileText(job), c.Completed);
  }
}

TEST_F(LastScanSkin, TheLoadedModelDecidesWhichStepsShowAndWhichItemsSkipTheirWork) {
  ASSERT_TRUE(skin.LoadTree(LastScanTemplateTree()));
  TFeatureTreeItem* modelItem = LastScanItem(document, "Model 1");
  ASSERT_NE(modelItem, nullptr);
  // This is the model inside the tree's own node. Each round refills it in place, as if another
  // file had been opened.
  TSysModel* model = document.GetItemModel(modelItem);
  ASSERT_NE(model, nullptr);
  struct TLoaded {
    const char* What;
    bool Mesh, Feather;
  };
  // The order makes both properties change back: the mesh goes yes, no, yes and the feather curve
  // yes, no, no. A step hidden in one round must therefore show again in a later one.
  for (const TLoaded& l : {TLoaded{"a mesh with feathCrv", true, true}, TLoaded{"a point cloud", false, false},
                           TLoaded{"a mesh", true, false}}) {
    SCOPED_TRACE(l.What);
    lastfix::MakeLast(*model);
    // A model without facets is what the skin takes as a point cloud.
    if (!l.Mesh) model->Facets.Clear();
    // The curve is dropped first, so that the case alone decides whether there is one, whatever
    // MakeLast puts in.
    lastfix::DropCurve(*model, "feathCrv");
    if (l.Feather) lastfix::detail::AddCurve(*model, "feathCrv", {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}}, true);
    ASSERT_EQ(model->Splines->FindByName("feathCrv") != nullptr, l.Feather);
    // Called directly in place of opening a file, because only the reaction to the loaded model
    // matters here.
    skin.PointCloudLoaded();
    EXPECT_EQ(skin.ProcessButtons[3]->GetVisible(), !l.Mesh) << "Reduce point cloud";
    EXPECT_EQ(skin.ProcessButtons[5]->GetVisible(), !l.Mesh) << "Triangulate";
    EXPECT_EQ(skin.ProcessButtons[4]->GetVisible(), !l.Feather) << "Find bottom curve";
    // For a mesh these items stay in the tree and are only told to skip their work, so the order
    // of items and the bindings do not change.
    for (const char* item : {"Reduce 1", "Triangulate 1", "Cleanup Mesh 1"})
      EXPECT_EQ(Value(item, "chboxSkip"), l.Mesh ? "-1" : "0") << item;
    EXPECT_EQ(Value("Decimate 2", "ChBoxOnlySelected"), l.Mesh ? "-1" : "0");
    // This follows the feather curve and not the mesh: in the third case, a mesh without feathCrv,
    // the front and back are still searched for.
    EXPECT_EQ(Value("Bottom spline", "chBoxFindFrontBack"), l.Feather ? "0" : "-1");
    EXPECT_FALSE(GetItemFeatureInterface(modelItem)->GetVisible()) << "the scan's model node hidden";
  }
}

TEST_F(LastScanSkin, ForANormalUserTheReduceTriangulateAndDecimateStepsShowTheirCompactPanels424PixelsWide) {
  ASSERT_TRUE(skin.LoadTree(LastScanTemplateTree()));
  GlobalMordanaProperty().UserLevel = 0;
  // Pairs a form with the compact panel it should show, so that one loop can check the three
  // different classes.
  struct TCompact {
    TObject* Form;
    QWidget* Panel;
  };
  auto* reduce = dynamic_cast<TOReduceFeatureForm*>(skin.Reduce1);
  auto* triangulate = dynamic_cast<TOTriangulateFeatureForm*>(skin.Triangulate1);
  auto* decimate = dynamic_cast<TODecimateFeatureForm*>(skin.Decimate1);
  ASSERT_TRUE(reduce && triangulate && decimate);
  for (const TCompact& c :
       {TCompact{reduce, reduce->PanelLastReduce}, TCompact{triangulate, triangulate->PanelLastTriangulate},
        TCompact{decimate, decimate->PanelLastDecimate}}) {
    auto* form = dynamic_cast<QWidget*>(c.Form);
    // Opens the form the way the document does for an edit. The panel's isVisible is true only
    // while the form around it is shown.
    document.EditItem(ItemOfFeature(c.Form));
    EXPECT_TRUE(c.Panel->isVisible()) << c.Panel->objectName().toStdString();
    EXPECT_EQ(form->width(), 424) << c.Panel->objectName().toStdString();
    LastScanShot(*form, c.Panel->objectName().toStdString());
    // Ends this edit before the next form is opened.
    dynamic_cast<TOFeatureForm*>(c.Form)->BtnCancelClick();
  }
  // The second decimation is no step of the skin: its full form shows.
  auto* second = dynamic_cast<TODecimateFeatureForm*>(skin.Decimate2);
  ASSERT_NE(second, nullptr);
  document.EditItem(ItemOfFeature(skin.Decimate2));
  // This form has the same class as Decimate1, so the compact panel must depend on which item is
  // edited and not on the form's class.
  EXPECT_FALSE(second->PanelLastDecimate->isVisible());
  EXPECT_NE(dynamic_cast<QWidget*>(skin.Decimate2)->width(), 424);
}

TEST_F(LastScanSkin, TheSkinPutsTheRegistrationProgressWindowAtTheMainWindowsBottomRight) {
  QWidget main;
  // The test window carries the main window's object name, and both windows are shown before the
  // skin below is made.
  main.setObjectName(QStringLiteral("MordanaMainForm"));
  main.setGeometry(40, 30, 900, 700);
  main.show();
  TRegistrationProgressForm progress;
  progress.show();
  // Making the skin is the action under test: its constructor alone moves the progress window, and
  // nothing else is called on it.
  TSorvikSkinScan another;
  const QRect m = main.frameGeometry(), p = progress.frameGeometry();
  // Without window frames, a main window at x 40 and 900 wide puts a progress window of width w at
  // 40 + 900 - w - 10 = 930 - w. Downwards it is 30 + 700 - h - 10 = 720 - h for height h.
  EXPECT_EQ(p.x(), m.x() + m.width() - p.width() - 10);
  EXPECT_EQ(p.y(), m.y() + m.height() - p.height() - 10);
}

TEST_F(LastScanSkin, TheArtefactDetectionRunsOnlyWhileTheArtefactListIsEmpty) {
  ASSERT_TRUE(skin.LoadTree(LastScanTemplateTree()));
  auto* cracks = dynamic_cast<TORemoveCracksFeatureForm*>(skin.RemoveArtefacts1);
  ASSERT_NE(cracks, nullptr);
  // The service is a hook that can be unset, so it is tested before it is called. SetUp registered
  // the last-scan services.
  ASSERT_TRUE(LastSkinServices().DetectArtefactsWhenEmpty);
  ASSERT_EQ(cracks->ListBoxSelectionItems->count(), 0);
  EXPECT_TRUE(LastSkinServices().DetectArtefactsWhenEmpty(cracks)) << "an empty list: detected";
  // An entry added by hand plays a list that is already filled. Coming back to the step must not
  // detect again, which could change what the user has in it.
  cracks->ListBoxSelectionItems->addItem(QStringLiteral("Spline 1"));
  EXPECT_FALSE(LastSkinServices().DetectArtefactsWhenEmpty(cracks)) << "back at step 7 with the list filled";
  // One entry in all: neither the detection on the empty list nor the refused second call added
  // anything.
  EXPECT_EQ(cracks->ListBoxSelectionItems->count(), 1);
  // A form of another class is turned down with false, so the caller needs no check of its own.
  EXPECT_FALSE(LastSkinServices().DetectArtefactsWhenEmpty(skin.Reduce1)) << "another form";
}

TEST_F(LastScanSkin, AShoeSizeThatIsNoNumberIsNamedAndTheRunGoesOn) {
  const std::string job = dir.File("job.txt");
  // The toe spring stands after the bad size, so finding 15 in the form at the end proves that the
  // entries behind it are still read.
  std::ofstream(job) << "TREEPATH=" << LastScanTemplateTree() << "\nSHOESIZE=forty\nTOESPRING=15\n";
  host.Args = {"-i", job};
  TSorvikSkinScan run;
  run.SetHost(&host);
  ASSERT_TRUE(run.Start());
  // Exactly one message is expected, and it quotes the entry as it was written.
  EXPECT_EQ(run.Messages, std::vector<std::string>{"'forty' is not a valid floating point value"});
  for (const TSkinToolbarEntry& entry : run.GetProcessToolbar()->Entries())
    if (!entry.Button) {
      EXPECT_FALSE(entry.SeparatorVisible) << "a batch run hides the separator";
    }
  auto* alignment = dynamic_cast<TOTransformFeatureForm*>(run.Alignment);
  ASSERT_NE(alignment, nullptr);
  // With a valid size this edit is hidden, as the batch test above checks; here it must stay in
  // view.
  EXPECT_FALSE(alignment->PBNumEdit1->isHidden()) << "the size stays for the user to enter";
  EXPECT_DOUBLE_EQ(alignment->EditToeHeight->GetValue(), 15);
}

TEST_F(LastScanSkin, ABatchRunWritesItsLanguageKeysOnlyWhenAsked) {
  // Extracts says what the entry alone asks for; a language file has to be named too before
  // anything is written.
  struct TCase {
    const char* Entries;
    bool Extracts;
  };
  const std::string file = dir.File("lang.xml");
  // The value counts in either case of letters, and a job without the entry does not extract.
  const TCase cases[] = {{"EXTRACTMULTILANGUAGE=YES", true},
                         {"EXTRACTMULTILANGUAGE=yes", true},
                         {"EXTRACTMULTILANGUAGE=NO", false},
                         {"", false}};
  // A text met twice keeps its first place.
  std::vector<std::string> expected;
  // The list holds the texts in the order the skin registers them, so adding, rewording or moving
  // a text in the skin means changing it here as well.
  for (const char* text : {"Open point cloud",
                           "Reduce point cloud",
                           "Find bottom curve",
                           "Triangulate",
                           "Decimate",
                           "Remove artefacts",
                           "Smooth",
                           "Cut top part",
                           "Save model",
                           "Save transformation",
                           "Load tree",
                           "Save tree",
                           "Show/hide splines",
                           "View Last Details",
                           "Reading point cloud",
                           "Scaling",
                           "Reducing",
                           "PCA",
                           "Extracting bottom spline",
                           "Triangulating",
                           "Cleaning mesh",
                           "Decimating",
                           "Cutting top part",
                           "Removing artefacts",
                           "Closing holes",
                           "Selecting",
                           "Smoothing",
                           "Edge swap",
                           "Removing selection",
                           "Aligning",
                           "Saving",
                           "preparing",
                           "Detecting holes",
                           "Open model file",
                           "Find feather line curve",
                           "Select areas to be smoothed",
                           "Cut last top part",
                           "Alignment"})
    expected.push_back(std::string("LastScan_") + text);
  for (const TCase& c : cases)
    for (bool withFile : {true, false}) {
      SCOPED_TRACE(std::string(c.Entries) + (withFile ? " with a file" : " without a file"));
      // Declared before the document, so the store is still there when the document that points to
      // it is destroyed.
      TRegisteredKeysShell store;
      TAssyForm run;
      run.InitFeatureTree();
      run.Shell = &store;
      TRecordingSkinHost runHost(&forms);
      runHost.Active = &run;
      TSorvikSkinScan runSkin;
      runSkin.SetHost(&runHost);
      // The keys reach the store through the document's Shell, so the skin is given its document
      // before it starts.
      runSkin.SetDocument(&run);
      const std::string job = dir.File("job-language.txt");
      std::ofstream(job) << "TREEPATH=" << LastScanTemplateTree() << "\r\n"
                         << c.Entries << "\r\n"
                         << (withFile ? "MULTILANGUAGEFILE=" + file + "\r\n" : "");
      runHost.Args = {"-i", job};
      ASSERT_TRUE(runSkin.Start());
      const bool extracts = c.Extracts && withFile;
      // This must stop the test on failure, because the checks below read the first element.
      ASSERT_EQ(runHost.LanguageFiles.size(), extracts ? 1u : 0u);
      // Detached ahead of the continue, so that runs without extraction do it too. The store keeps
      // its keys for the checks that follow.
      run.Shell = nullptr;
      if (!extracts) continue;
      EXPECT_EQ(runHost.LanguageFiles[0].FileName, file);
      EXPECT_EQ(runHost.LanguageFiles[0].DocumentFilters,
                (std::vector<std::string>{"Mordana", TSorvikSkinScan::kKeyPrefix, "Brenmark"}));
      // The whole list is compared, so a missing text, an extra one or a changed order fails.
      EXPECT_EQ(store.Keys("LastScan_"), expected);
      // The main window's texts are shared and not the skin's own, so two of them are only looked
      // for and their order is left open.
      const std::vector<std::string> shared = store.Keys("Mordana_MainForm_");
      EXPECT_NE(std::find(shared.begin(), shared.end(), "Mordana_MainForm_Help1"), shared.end());
      EXPECT_NE(std::find(shared.begin(), shared.end(), "Mordana_MainForm_About1"), shared.end());
    }
}

}  // namespace
