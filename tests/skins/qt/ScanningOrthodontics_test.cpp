// The scanning skin's orthodontic flows on a real document: the cast
// prompt and the scan form it prepares, the settings it gives the plane
// cut, the decimation and the cast alignment, lower and upper casts
// scanned and loaded from STL and PTA files (a PTA only with its
// calibration), the two-sided registration and the save of the shown
// casts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OSaveModelOperationUnit.h"
#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/PModelFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanner/calibration/CalibrationFixture.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/EKSkinScanningBoundingBoxFormUnit.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

// The view button names are also the keys of host->Down and host->Enabled. In the orthodontic
// flows kCast shows the lower cast and kDie the upper one, so a check on Down[kDie] is a check on
// the upper cast.
constexpr char kCast[] = "ToolbarPelvaraVisualBtnCast";
constexpr char kDie[] = "ToolbarPelvaraVisualBtnDie";
constexpr char kBite[] = "ToolbarPelvaraVisualBtnBite";
constexpr char kHoles[] = "ToolbarPelvaraVisualBtnShowHoles";

// A closed box of 12 facets, Size on a side, from Corner.
void ScanningOrthodonticsAddBox(TSysModel& model, float size = 10, float corner = 0) {
  // The bits of i pick the corner: bit 0 adds size to X, bit 1 to Y and bit 2 to Z. With the
  // defaults v[5] (binary 101) is (10, 0, 10) and v[7] is (10, 10, 10).
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = model.AddVertex({corner + (i & 1 ? size : 0), corner + (i & 2 ? size : 0), corner + (i & 4 ? size : 0)});
  // Two facets a side, wound so that their normals point outwards: {0, 2, 1} lies in the Z =
  // corner side and its normal is -Z. Keep the winding when changing a row, or the box is no
  // longer consistently oriented.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
}

// One row of the tree table in MakeOrthodonticTree. Depth 0 starts a top-level node, and depth 1
// hangs the row under the nearest depth 0 row above it, so the order of the rows is part of the
// data.
struct TOrthoItem {
  TAssyFeature Kind;
  const char* Caption;
  int Depth;
  // The model node a copy source copies or a register registers onto.
  const char* Link = nullptr;
  // Read for register rows only, where it is cast to TRegisterTransformType. A new afORegister row
  // must give it, or the feature gets the value -1.
  int TransformType = -1;
};

class ScanningOrthodonticsTest : public ScanningSkinTest {
 protected:
  // The editors are registered and the tree file is written here because both must exist before a
  // test calls Start, which opens the tree and gives its features their forms.
  void SetUp() override {
    ScanningSkinTest::SetUp();
    RegisterDecimateForm();
    RegisterTransformForm();
    RegisterRegisterFeatureEditors();
    // An administrator's scan form starts no scan of its own.
    GlobalMordanaProperty().UserLevel = 1;
    MakeOrthodonticTree();
    // The slash at the end matters: the helpers and tests append bare file names to this string.
    files = dir.File("casts") + "/";
    std::filesystem::create_directories(files);
  }

  // The working sub-tree with the plane cut, the decimation and the
  // transform; the lower and the upper cast (new models that the flows
  // fill), each with its two-side register onto the two-sided model, the
  // upper one first aligned to the lower one; the two-sided model.
  void MakeOrthodonticTree() {
    // The order of the copy and new-model rows fixes the sub-tree numbers the tests use: 0 the
    // working sub-tree, 1 the lower cast, 2 the upper cast, 3 the two-sided model. Lookups by text
    // add a number to the caption, so "Model Scan" is found as "Model Scan 1".
    const std::vector<TOrthoItem> items = {
        {afPSkinScanPref, "Scan Preferences", 0},
        {afSScan, "Scan", 0},
        {afPModel, "Model Scan", 1},
        {afSCopy, "Work", 0, "Model Scan 1"},
        {afPModelFeature, "Model Work", 1},
        {afOPlaneCutAuto, "Cut Base", 1},
        {afPModelFeature, "Model Cut", 1},
        {afODecimate, "Decimate", 1},
        {afPModelFeature, "Model Decimated", 1},
        {afOTransform, "Transform", 1},
        {afPModelFeature, "Model Transformed", 1},
        {afOSaveModel, "Save Work", 1},
        {afPModel, "Model Work Saved", 1},
        {afSNewModel, "Lower Cast", 0},
        {afPModelFeature, "Model Lower Cast", 1},
        {afORegister, "Lower Two-sided", 1, "Model Two-sided Cast 1", 5},
        {afPModelFeature, "Model Lower Registered", 1},
        {afOSaveModel, "Save Lower Cast", 1},
        {afSNewModel, "Upper Cast", 0},
        {afPModelFeature, "Model Upper Cast", 1},
        {afORegister, "Align Upper", 1, "Model Lower Cast 1", 7},
        {afPModelFeature, "Model Upper Aligned", 1},
        {afORegister, "Upper Two-sided", 1, "Model Two-sided Cast 1", 5},
        {afPModelFeature, "Model Upper Registered", 1},
        {afOSaveModel, "Save Upper Cast", 1},
        {afSCopy, "Two-sided Cast", 0, "Model Scan 1"},
        {afPModelFeature, "Model Two-sided Cast", 1},
        {afOSaveModel, "Save Two-sided", 1},
        {afPModel, "Model Two-sided Saved", 1},
    };
    TAssyForm doc;
    doc.InitFeatureTree();
    // The open path from the root to the last row. Cutting it to the row's depth leaves the parent
    // at the back: for "Decimate" at depth 1, the previous "Model Cut" is dropped and "Work"
    // remains. At depth 0 the path is empty and the parent is null.
    std::vector<TFeatureTreeItem*> parents;
    // Links are collected and made after the loop, because a row may point forward: "Lower
    // Two-sided" links to the two-sided model, whose row comes much later in the table.
    std::vector<std::pair<TFeatureTreeItem*, const char*>> links;
    for (const TOrthoItem& item : items) {
      parents.resize(static_cast<size_t>(item.Depth));
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      TObject* made = doc.AddFeature(item.Kind, parent, item.Caption, parent != nullptr, /*ensureOutput=*/false);
      IFeatureInterface* feature = GetFeatureInterface(made);
      ASSERT_NE(feature, nullptr) << item.Caption;
      if (auto* reg = dynamic_cast<TORegisterFeature*>(made))
        reg->TransformType = static_cast<TRegisterTransformType>(item.TransformType);
      if (item.Link) links.emplace_back(feature->GetTreeItem(), item.Link);
      parents.push_back(feature->GetTreeItem());
    }
    // The models are assigned while the tree is unlinked, and the copy and register links are
    // added only after it is linked again.
    doc.UnlinkTree();
    doc.AssignModels();
    doc.LinkTree();
    for (const auto& [item, text] : links) {
      TFeatureTreeItem* node = nullptr;
      // The search does not stop at a hit, so of two nodes with the same text the last would be
      // linked. ModelOf returns the first one instead, so captions used as links should stay
      // unique.
      for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
        if (doc.FeatureTree.GetItem(i)->GetText() == text) node = doc.FeatureTree.GetItem(i);
      ASSERT_NE(node, nullptr) << text;
      GetItemFeatureInterface(item)->AddFeatureLink(node);
    }
    const std::string file = program + "Trees/ScanningTreeDental.qvm";
    // An earlier tree file is removed first, so the file that Start finds can only come from this
    // save.
    std::filesystem::remove(file);
    ASSERT_TRUE(doc.SaveTreeFile(file));
  }

  // Starts the skin on the hand-made tree with the Orthodontics application chosen. The
  // definitions must be written, and the user's own ones removed, before Start reads them. The
  // extra presets are put after the basic ones. As it uses ASSERT macros, it has to return void.
  void StartOrthodontics(const TComponents& extra = {}) {
    TComponents presets = TypePresets(4, "Dental");
    presets.push_back({"ComboBoxDentalApplication", "1"});
    presets.insert(presets.end(), extra.begin(), extra.end());
    WriteDefinitions("1.5", presets);
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
    ASSERT_EQ(skin->GetDentalApplication(), daOrthodontics);
    ASSERT_GE(skin->SubTreeCount(), 4);
    // As a tree the program opened: every item built once, no cast
    // aligned yet.
    CastAuto()->SkipRegistration = true;
    // This loop also rebuilds the cast alignment register, which is why its skip flag is set
    // before it and not after.
    for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
      Document().RebuildItem(Document().FeatureTree.GetItem(i));
  }

  // The text must match exactly, number included, and null comes back when no node has it. Most
  // tests dereference the result at once, so the name must belong to the tree they started: the
  // lower cast is "Model Lower Cast 1" in the hand-made tree but "Model Cast 1" in the shipped
  // one.
  TSysModel* ModelOf(const std::string& text) {
    for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
      if (TFeatureTreeItem* item = Document().FeatureTree.GetItem(i); item->GetText() == text)
        return Document().GetItemModel(item);
    return nullptr;
  }
  // The alignment of upper to lower cast sits in the upper cast's sub-tree, hence index 2. Valid
  // only after Start has bound the sub-trees.
  TORegisterFeature* CastAuto() { return dynamic_cast<TORegisterFeature*>(skin->SubTree(2)->CastAutoRegister); }
  // Index 1 is the lower cast's registration onto the two-sided model, index 2 the upper cast's.
  TORegisterFeature* TwoSide(int index) {
    return dynamic_cast<TORegisterFeature*>(skin->SubTree(index)->TwoSideRegister);
  }
  void Click(const char* button) { skin->ProcessButtonClick(*skin->Button(button)); }

  // Writes the box through the program's own save operation, so that the loading tests read a file
  // in the form the program produces. Overwriting is allowed because a test may write the same
  // name twice, as the both-at-once test does with "upper.stl". Returns the full path.
  std::string WriteStl(const std::string& name, float size) {
    TSysModel box;
    ScanningOrthodonticsAddBox(box, size);
    TOSaveModelOperation save;
    save.Settings.FileName = files + name;
    save.Settings.OverWrite = true;
    EXPECT_EQ(save.Save(box, {}, nullptr, 0, 0, 100), TSaveModelResult::smWritten);
    return files + name;
  }
  // A point file of a box's corners, with a calibration beside it when
  // asked (Valid false: one the loader refuses).
  std::string WritePta(const std::string& name, bool calibration, bool valid = true) {
    TSysModel box;
    ScanningOrthodonticsAddBox(box, 12);
    // Only the vertices are taken over, so the file holds the 8 corners as bare points and no
    // facets.
    TSysModel points;
    points.Vertices.Assign(box.Vertices);
    points.SavePointFile(files + name + ".pta", nullptr, 0, 100);
    if (calibration && valid) {
      std::string written;
      // The calibration belongs to the point file by its name: "lower.xml" stands beside
      // "lower.pta" in the same folder.
      calibtest::MakeCalibration()->SaveToFile(files + name + ".xml", written);
      EXPECT_EQ(written, files + name + ".xml");
    } else if (calibration) {
      // The root element is never closed and the camera is empty, so reading it fails. The
      // temporary stream closes at the end of the statement, so the file is complete before it is
      // loaded.
      std::ofstream(files + name + ".xml") << "<Calibrations><Camera/>";
    }
    return files + name + ".pta";
  }

  // The dental tree the program ships, made by the build's tree maker, as
  // the program opens it for Orthodontics.
  void StartWithShippedTree(const char* dentalApplication = "1") {
    // Unlike StartOrthodontics, this neither rebuilds the items nor sets a skip flag, so the tests
    // see exactly the state that start-up leaves. The application "0" starts the restoration flow
    // instead of Orthodontics.
    ASSERT_TRUE(MakeShippedTree("ScanningTreeDental.txt", program));
    TComponents presets = TypePresets(4, "Dental");
    presets.push_back({"ComboBoxDentalApplication", dentalApplication});
    WriteDefinitions("1.5", presets);
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
  }

  // The folder for the cast files, with its closing slash; set in SetUp.
  std::string files;
};

TEST_F(ScanningOrthodonticsTest, ThePromptChoosesTheCastAndPreparesTheScanForm) {
  StartOrthodontics(
      {{"TrackBarSpeedCast", "10"}, {"PBSuperSpinTS1LinearSpeedMin", "20"}, {"PBSuperSpinTS1LinearSpeedMax", "60"}});
  struct TCase {
    int32_t Answer;
    uint8_t Object;
    int32_t SubTree;
    const char* Sequence;
  };
  // Lower and upper casts are both scanned in the working sub-tree 0 and share one sequence, so
  // only the object kind tells them apart. The two-sided cast has its own sequence and goes
  // straight to its own sub-tree 3.
  const TCase cases[] = {
      {mrOk, 12, 0, "Server\\Teeth\\Swing\\Full Cast PreScan.txt"},
      {mrYes, 13, 0, "Server\\Teeth\\Swing\\Full Cast PreScan.txt"},
      {mrRetry, 14, 3, "Server\\Teeth\\Swing\\TwoSideCast.txt"},
  };
  TObject* scan = skin->GetScanForm();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    host->PromptAnswer = c.Answer;
    skin->PromptScanObject(2, 0);
    EXPECT_EQ(skin->GetScanObjectKind(), c.Object);
    EXPECT_EQ(skin->GetCurrentSubTree(), c.SubTree);
    EXPECT_EQ(forms.ControlValue(scan, "Edit_SequenceFile"), c.Sequence);
    EXPECT_EQ(forms.ControlValue(scan, "ChBoxUserSelection"), "0");
    EXPECT_EQ(skin->GetTwoSidedCastReady(), c.Object == 14);
    EXPECT_FALSE(skin->GetAlignCasts());
    // Whatever cast is chosen, preparing a scan leaves both two-sided registrations skipped; they
    // run only when the two-sided alignment is asked for.
    EXPECT_TRUE(TwoSide(1)->SkipRegistration);
    EXPECT_TRUE(TwoSide(2)->SkipRegistration);
  }
  const TObjectPrompt& prompt = host->Prompts.back();
  EXPECT_EQ(prompt.Text, "Please insert the cast into the scanner\nand select the cast type to be scanned:");
  EXPECT_EQ(prompt.ClientWidth, 415);
  EXPECT_EQ(prompt.DefaultImage, 2);
  EXPECT_EQ(prompt.Buttons[0].Caption, "Lower");
  EXPECT_EQ(prompt.Buttons[1].Caption, "Upper");
  EXPECT_EQ(prompt.Buttons[2].Caption, "Two-sided");
  EXPECT_EQ(prompt.Buttons[2].Glyph, "images\\Pelvara\\DentalCast_TOPANDBOT.bmp");
  // A scan has three choices. The fourth button belongs to the load prompt, which also offers both
  // casts at once.
  EXPECT_FALSE(prompt.Buttons[3].Visible);

  // A cast scan: diameter 70, no motion planning, the speed from the track
  // bar, the decimation's input released.
  host->PromptAnswer = mrOk;
  // The loop ended on the two-sided cast, so the lower one is chosen again before the form is
  // checked.
  skin->PromptScanObject(2, 0);
  EXPECT_EQ(forms.ControlValue(scan, "EditDiameter"), "70");
  const auto* label = dynamic_cast<QWidget*>(scan)->findChild<QLabel*>("LabelDentalObj");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "Cast");
  EXPECT_EQ(forms.ControlValue(scan, "CheckBoxMotionPlanning"), "0");
  // Only the presence of a speed is checked here, not the value worked out from the 10 on the
  // track bar and the limits 20 and 60.
  EXPECT_FALSE(forms.ControlValue(scan, "EditLinearAxisSpeed").empty());
  EXPECT_EQ(skin->SubTree(0)->ViewButton, kCast);
  EXPECT_TRUE(dynamic_cast<TODecimateFeatureForm*>(skin->SubTree(0)->DecimateForm)->ReleaseInputCopy);

  host->PromptAnswer = mrCancel;
  EXPECT_EQ(ErrorOf([&] { skin->PromptScanObject(2, 0); }), "Scan cancelled by user.");
}

// The question depends on the lower cast's model holding something, not on how it got there, so
// the test fills and clears that model directly instead of scanning.
TEST_F(ScanningOrthodonticsTest, UpperAfterALowerCastAsksWhetherToAlignThem) {
  StartOrthodontics();
  ScanningOrthodonticsAddBox(*ModelOf("Model Lower Cast 1"));
  for (int32_t reply : {mrNo, mrYes}) {
    // The reply has to be queued before the prompt runs, because the question is asked and
    // answered inside PromptScanObject.
    messages.ScriptAnswer(reply);
    host->PromptAnswer = mrYes;
    skin->PromptScanObject(2, 0);
    EXPECT_EQ(messages.LastText(), "Align the upper and lower casts?");
    EXPECT_EQ(skin->GetAlignCasts(), reply == mrYes);
  }
  // Without a lower cast nobody is asked.
  ModelOf("Model Lower Cast 1")->Clear();
  const size_t asked = messages.Count();
  skin->PromptScanObject(2, 0);
  EXPECT_EQ(messages.Count(), asked);
}

TEST_F(ScanningOrthodonticsTest, SettingsReachThePlaneCutDecimationAndCastAlignment) {
  StartOrthodontics({{"ChBoxNoPlaneCut", "-1"},
                     {"PBMaxOffset", "4"},
                     {"ChBoxCutIfCloseFails", "-1"},
                     {"PBSpinDecCast", "35"},
                     {"PBMaxPtPlaneDist", "0.7"},
                     {"PBMinZValue", "-3"},
                     {"PBDotProdThresh", "0.5"}});
  auto* cut = dynamic_cast<TOPlaneCutAutoFeature*>(skin->SubTree(0)->PlaneCutAuto);
  auto* decimate = dynamic_cast<TODecimateFeatureForm*>(skin->SubTree(0)->DecimateForm);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(decimate, nullptr);
  // Both flags are first set to the opposite of what is expected below, so the checks prove that
  // ApplyOrthodonticSettings writes them and does not just find them so.
  cut->Local = true;
  decimate->ReleaseInputCopy = true;
  skin->ApplyOrthodonticSettings();
  EXPECT_TRUE(cut->OffsetFromRim);
  EXPECT_TRUE(cut->DontRebuild);
  EXPECT_FLOAT_EQ(cut->MaxAutoOffset, 4);
  EXPECT_TRUE(cut->CutIfCloseFails);
  // These flags and the edge length of 15 have no preset in this test: the orthodontic flow fixes
  // them itself, while the offset, the close-failure choice and the rebuild switch follow the
  // settings.
  EXPECT_TRUE(cut->CloseCutLarge && cut->RestoreSelectedFacets && cut->RepeatTryClose && cut->DeleteSubModels);
  EXPECT_FLOAT_EQ(cut->MaxEdgeLengthLargeCut, 15);
  EXPECT_FALSE(cut->Local);
  EXPECT_EQ(forms.ControlValue(decimate, "EditPercentageOfOriginal"), "35");
  // Applying the settings alone keeps the decimation's input; it is preparing a lower cast scan
  // with PromptScanObject that turns the release on.
  EXPECT_FALSE(decimate->ReleaseInputCopy);
  EXPECT_FLOAT_EQ(CastAuto()->MaxPtPlaneDist, 0.7f);
  EXPECT_FLOAT_EQ(CastAuto()->MinZValue, -3);
  EXPECT_FLOAT_EQ(CastAuto()->DotProdThresh, 0.5f);
  // The cast editors, each two-sided one with the picture of its side.
  EXPECT_NE(dynamic_cast<TOCastAutoRegisterForm*>(CastAuto()->GetForm()), nullptr);
  for (int index : {1, 2}) EXPECT_NE(dynamic_cast<TOCastTwoSideRegisterForm*>(TwoSide(index)->GetForm()), nullptr);
  EXPECT_NE(TwoSide(1)->InfoImageFileName.find("DentalCast TwoSideAlign Bot.bmp"), std::string::npos);
  EXPECT_NE(TwoSide(2)->InfoImageFileName.find("DentalCast TwoSideAlign Top.bmp"), std::string::npos);
}

TEST_F(ScanningOrthodonticsTest, ScannedLowerAndUpperCastsGoToTheirSubTrees) {
  StartOrthodontics({{"ChBoxNoPlaneCut", "-1"}});
  // Stands in for a finished scan. The click runs the prompt and prepares the scan, then a box
  // replaces the scanned model, and state 5 with step 3 sets off the post-processing. The box must
  // be in place before GoToStep, which carries it on to the cast's sub-tree.
  auto scanCast = [&](int32_t answer, float size) {
    host->PromptAnswer = answer;
    skin->ProcessButtonClick(*skin->Button("btnekScanPerformScan"));
    TSysModel* scanned = Document().GetItemModel(skin->SubTree(0)->ScanModelItem);
    ASSERT_NE(scanned, nullptr);
    // The second scan finds the box of the first one still in this model; without the clearing the
    // two would be mixed.
    scanned->Clear();
    ScanningOrthodonticsAddBox(*scanned, size);
    forms.SetScanState(skin->GetScanForm(), 5);
    skin->GoToStep(3);
  };
  scanCast(mrOk, 10);
  ASSERT_EQ(messages.Count(), 0u) << messages.LastText();
  // The decimated box of the working sub-tree.
  EXPECT_EQ(ModelOf("Model Lower Cast 1")->Facets.Count, ModelOf("Model Transformed 1")->Facets.Count);
  EXPECT_GT(ModelOf("Model Lower Cast 1")->Facets.Count, 0);
  const int32_t lowerFacets = ModelOf("Model Lower Cast 1")->Facets.Count;
  EXPECT_TRUE(host->Down[kCast]);
  EXPECT_FALSE(skin->GetCastsAligned());
  EXPECT_TRUE(CastAuto()->SkipRegistration);
  EXPECT_FALSE(skin->Button("btnekCastAutoAlign")->GetEnabled());

  // The upper cast, not aligned: the alignment button is then there.
  messages.ScriptAnswer(mrYes);  // a new scan drops the unsaved one
  // The answers are used in the order they are queued: first the question about the unsaved scan,
  // then the one about aligning. Swapping them would give each question the other's reply.
  messages.ScriptAnswer(mrNo);   // not aligned
  scanCast(mrYes, 8);
  EXPECT_EQ(messages.LastText(), "Align the upper and lower casts?");
  EXPECT_GT(ModelOf("Model Upper Aligned 1")->Facets.Count, 0);
  EXPECT_EQ(ModelOf("Model Lower Cast 1")->Facets.Count, lowerFacets) << "the lower cast stays";
  EXPECT_TRUE(host->Down[kDie]);
  EXPECT_TRUE(CastAuto()->SkipRegistration);
  EXPECT_FALSE(skin->GetCastsAligned());
  EXPECT_EQ(GlobalBaseProperty().MarkedBoundaryColour, 0x808080u);
}

// The same steps as a processed scan, but with post-processing switched off GoToStep leaves the
// box in the scan model and only opens the way to saving it.
TEST_F(ScanningOrthodonticsTest, WithoutPostProcessingTheRawScanIsLeftToSave) {
  StartOrthodontics({{"ChBoxNoPostProcess", "-1"}});
  host->PromptAnswer = mrOk;
  Click("btnekScanPerformScan");
  TSysModel* scanned = Document().GetItemModel(skin->SubTree(0)->ScanModelItem);
  ScanningOrthodonticsAddBox(*scanned);
  forms.SetScanState(skin->GetScanForm(), 5);
  skin->GoToStep(3);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_EQ(ModelOf("Model Lower Cast 1")->Vertices.Count, 0) << "nothing moves into the lower cast";
  EXPECT_TRUE(skin->Button("btnekScanSave")->GetEnabled());
  EXPECT_FALSE(host->Gauge.GetVisible());
  EXPECT_TRUE(ItemOfFeature(skin->GetScanForm())->GetExpanded());
}

TEST_F(ScanningOrthodonticsTest, BothAtOnceKeepsShowHolesOnlyWithAPointCloud) {
  StartOrthodontics({{"ChBoxNoPlaneCut", "-1"}});
  struct TCase {
    bool LowerPta;
    bool Holes;
  };
  // The mesh pair runs first, so the show-holes button is seen disabled before the point cloud
  // enables it.
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    SCOPED_TRACE(c.LowerPta);
    const std::string lower = c.LowerPta ? WritePta("lower", /*calibration=*/true) : WriteStl("lower.stl", 10);
    host->PromptAnswer = mrRetry;
    // The outer list holds one answer for each open dialog, the inner one the files chosen in it:
    // first the lower file, then the upper one. In the load prompt mrRetry means both casts,
    // whereas in the scan prompt it means the two-sided one.
    host->ModelOpenAnswers = {{lower}, {WriteStl("upper.stl", 8)}};
    Click("btnekLoadModel");
    // The dialogs pile up over the passes, two for each click, so the last two belong to the
    // current pass.
    ASSERT_EQ(host->ModelOpenDialogs.size() % 2, 0u);
    EXPECT_EQ(host->ModelOpenDialogs[host->ModelOpenDialogs.size() - 2].first, "Please select a LOWER model to load");
    EXPECT_EQ(host->ModelOpenDialogs.back().first, "Please select an UPPER model to load");
    EXPECT_EQ(host->ModelOpenDialogs.back().second.Filter, "Scanner point cloud (*.pta)|*.pta|STL file (*.stl)|*.stl|");
    EXPECT_EQ(host->ModelOpenDialogs.back().second.DefaultExt, "*.pta");
    EXPECT_EQ(host->Enabled[kHoles], c.Holes);
    EXPECT_EQ(skin->ScanState(), 5);
    EXPECT_EQ(skin->GetScanObjectKind(), 13);
    // The vertices are counted, as that holds for a lower cast from a mesh and from a point cloud
    // alike.
    EXPECT_GT(ModelOf("Model Lower Cast 1")->Vertices.Count, 0);
    EXPECT_EQ(ModelOf("Model Upper Cast 1")->Facets.Count, 12);
    if (c.LowerPta) {
      const std::vector<std::string>& labels = host->GaugeLabels;
      EXPECT_NE(std::find(labels.begin(), labels.end(), "Post-processing the loaded model. Please wait..."),
                labels.end());
      continue;
    }
    // Two meshes: the automatic alignment opens the cast auto register with
    // the settings' limits, the upper cast shown.
    ASSERT_TRUE(skin->Button("btnekCastAutoAlign")->GetEnabled());
    // Released first, so that finding it down afterwards proves that the alignment pressed it.
    host->Down[kDie] = false;
    Click("btnekCastAutoAlign");
    EXPECT_FALSE(CastAuto()->SkipRegistration);
    EXPECT_FLOAT_EQ(CastAuto()->DotProdThresh, 0.4f);
    EXPECT_TRUE(host->Down[kCast]);
    EXPECT_TRUE(host->Down[kDie]);
  }
  const TObjectPrompt& prompt = host->Prompts.back();
  EXPECT_EQ(prompt.Text, "What type of cast do you want to load?");
  EXPECT_EQ(prompt.ClientWidth, 550);
  EXPECT_EQ(prompt.Buttons[3].Caption, "Two-sided");
  EXPECT_EQ(prompt.Buttons[3].Glyph, "images\\Pelvara\\DentalCast_TwoSide_medium.bmp");

  // No upper file: start over, with the lower file's model emptied.
  host->PromptAnswer = mrRetry;
  // The empty second answer is an upper dialog closed without a file.
  host->ModelOpenAnswers = {{WriteStl("lower2.stl", 10)}, {}};
  Click("btnekLoadModel");
  EXPECT_EQ(messages.LastText(), "No corresponding upper model was selected. Please start over.");
}

TEST_F(ScanningOrthodonticsTest, TheCastPromptsShowTheirPictures) {
  StartOrthodontics();
  host->PromptAnswer = mrCancel;
  Click("btnekLoadModel");
  ErrorOf([&] { skin->PromptScanObject(2, 0); });
  // A prompt is recorded even when it is cancelled. The load prompt came first and the scan prompt
  // second, and the names and button counts below follow that order.
  ASSERT_EQ(host->Prompts.size(), 2u);
  // The pictures ship in the program folder.
  ::setenv("WB_PROGRAM_DIR", testsupport::SourcePath("").c_str(), 1);
  const char* names[] = {"CastLoadPrompt.png", "CastScanPrompt.png"};
  const int visible[] = {4, 3};
  for (size_t i = 0; i < 2; ++i) {
    // The form is built from the recorded prompt only after the program folder has been switched,
    // so that the relative picture paths are looked up there.
    TEKSkinScanningBBInfoForm form(host->Prompts[i]);
    form.show();
    // Lets the window system's events through, so that the form is laid out and painted before it
    // is examined and grabbed.
    QApplication::processEvents();
    int shown = 0;
    for (QPushButton* button : form.Buttons)
      if (button->isVisible()) {
        ++shown;
        EXPECT_FALSE(button->icon().isNull()) << names[i];
      }
    EXPECT_EQ(shown, visible[i]) << names[i];
    std::filesystem::create_directories(testsupport::TestOutputDir());
    form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + names[i]));
    form.hide();
  }
  ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
}

TEST_F(ScanningOrthodonticsTest, APointCloudWithoutAValidCalibrationIsNotProcessed) {
  StartOrthodontics();
  struct TCase {
    const char* Name;
    bool Calibration;
    const char* Message;
  };
  const TCase cases[] = {{"nocal", false, "No calibration file is assigned to this PTA model."},
                         {"badcal", true, "The XML-field"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Taken before the load, because a refused file must leave the tree with the same number of
    // nodes.
    const int32_t items = Document().FeatureTree.Count();
    host->PromptAnswer = mrOk;
    host->ModelOpenAnswers = {{WritePta(c.Name, c.Calibration, /*valid=*/false)}};
    messages.Clear();
    Click("btnekLoadModel");
    // Only a part of the text is looked for, since the message about the broken XML goes on with
    // details.
    EXPECT_NE(messages.LastText().find(c.Message), std::string::npos) << messages.LastText();
    EXPECT_EQ(Document().FeatureTree.Count(), items) << "no file feature added";
    EXPECT_EQ(ModelOf("Model Lower Cast 1")->Vertices.Count, 0);
    EXPECT_EQ(skin->GetScanObjectKind(), 0);
  }
  // A file of another kind.
  std::ofstream(files + "cast.obj") << "v 0 0 0\n";
  host->ModelOpenAnswers = {{files + "cast.obj"}};
  Click("btnekLoadModel");
  EXPECT_EQ(messages.LastText(), "The model must be in PTA or STL format");
}

TEST_F(ScanningOrthodonticsTest, ATwoSidedLoadEnablesTheTwoSidedRegistration) {
  StartOrthodontics();
  // The registration needs a two-sided model first.
  Click("btnekTwoSideAlign");
  EXPECT_TRUE(host->Views.empty());
  host->PromptAnswer = mrOk;
  host->ModelOpenAnswers = {{WriteStl("lower.stl", 10)}};
  Click("btnekLoadModel");
  EXPECT_FALSE(host->Enabled[kHoles]) << "an STL cast shows no closed holes";
  EXPECT_EQ(skin->GetScanObjectKind(), 12);
  host->PromptAnswer = mrIgnore;
  host->ModelOpenAnswers = {{WriteStl("twosided.stl", 30)}};
  Click("btnekLoadModel");
  EXPECT_EQ(host->ModelOpenDialogs.back().first, "Please select a TWO-SIDED model to load");
  EXPECT_TRUE(skin->GetTwoSidedCastReady());
  EXPECT_EQ(skin->GetScanObjectKind(), 14);
  EXPECT_EQ(ModelOf("Model Two-sided Cast 1")->Facets.Count, 12);

  // The lower cast turns over and moves 50 down before its registration.
  TSysModel* lower = ModelOf("Model Lower Cast 1");
  // An STL file repeats the corners of every facet, 36 points for 12 facets. Finding 8 shows that
  // the loading joined them again.
  ASSERT_EQ(lower->Vertices.Count, 8);
  ASSERT_EQ(TwoSide(1)->GetInputModel(), lower);
  auto* first = static_cast<TSysVertex*>(lower->Vertices.GetFirst());
  // A copy, because the alignment moves the vertex in place and the pointer then shows the new
  // position.
  const TVector3f before = first->Position();
  Click("btnekTwoSideAlign");
  EXPECT_EQ(host->Views, std::vector<int32_t>{0});
  EXPECT_FALSE(TwoSide(1)->SkipRegistration);
  EXPECT_TRUE(host->Down[kCast]);
  EXPECT_FALSE(host->Down[kDie]);
  EXPECT_TRUE(skin->SubTree(3)->SourceItem->GetExpanded());
  const TVector3f after = first->Position();
  // A half turn about the Y axis and then 50 down along it: (x, y, z) becomes (-x, y - 50, -z), so
  // a corner at (10, 10, 10) would land on (-10, -40, -10). Two signs change, which makes it a
  // turn and not a mirror image.
  EXPECT_FLOAT_EQ(after.X, -before.X);
  EXPECT_FLOAT_EQ(after.Y, before.Y - 50);
  EXPECT_FLOAT_EQ(after.Z, -before.Z);
}

TEST_F(ScanningOrthodonticsTest, CastAutoAlignNeedsBothCasts) {
  StartOrthodontics();
  // The method is called directly, since the button for it stays disabled while a cast is missing.
  EXPECT_EQ(ErrorOf([&] { skin->CastAutoAlign(); }), "Either the top or bottom cast (or both) is missing");
}

TEST_F(ScanningOrthodonticsTest, SavingWritesTheCastsTheViewButtonsShow) {
  StartOrthodontics();
  ScanningOrthodonticsAddBox(*ModelOf("Model Lower Registered 1"), 10);
  // This box reaches from 20 to 25 on each axis and so lies clear of the lower one, which reaches
  // from 0 to 10.
  ScanningOrthodonticsAddBox(*ModelOf("Model Upper Registered 1"), 5, 20);
  // The facet count of a binary STL file.
  auto facets = [](const std::string& file) {
    // A binary STL file has a header of 80 bytes, then the facet count in 4 bytes, then 50 bytes a
    // facet; 24 facets make 84 + 24 * 50 = 1284 bytes. Text shorter than 84 bytes counts as 0,
    // which is how the case with nothing written is recognised.
    const std::string text = ReadAll(file);
    uint32_t count = 0;
    if (text.size() >= 84) std::memcpy(&count, text.data() + 80, 4);
    return count;
  };
  struct TCase {
    bool Cast, Die;
    uint32_t Facets;  // 0: nothing written
  };
  const TCase cases[] = {{true, true, 24}, {false, true, 12}, {true, false, 12}, {false, false, 0}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(n);
    // A new name on each pass, so that a file from an earlier case cannot pass for one written
    // now.
    const std::string file = files + "saved" + std::to_string(n++) + ".stl";
    for (const char* button : {kCast, kDie, kBite}) host->Enabled[button] = true;
    host->Down[kCast] = c.Cast;
    host->Down[kDie] = c.Die;
    host->Down[kBite] = false;
    host->SaveAnswers = {file};
    messages.Clear();
    skin->SaveModel(smDialog);
    EXPECT_EQ(facets(file), c.Facets);
    if (c.Facets == 0) {
      EXPECT_EQ(messages.LastText(),
                "Please visualize the cast(s) you want to save. If no visualization button is enabled, you may only "
                "save as pta.");
    }
  }
  // A pressed button that is disabled does not count.
  host->Enabled[kCast] = false;
  host->Down[kCast] = true;
  host->Down[kDie] = true;
  host->SaveAnswers = {files + "upper.stl"};
  skin->SaveModel(smDialog);
  EXPECT_EQ(facets(files + "upper.stl"), 12u);
}

// The tree the program ships, made from its listing by the build's tree
// maker, binds every sub-tree the orthodontic flows work on.
TEST_F(ScanningOrthodonticsTest, TheShippedTreeBindsTheSubTreesOfTheFlow) {
  StartWithShippedTree();
  ASSERT_EQ(skin->SubTreeCount(), 5);
  // The work: every cast scan made a mesh, cut at its plinth, decimated and
  // placed, in that order.
  TScanSubTree* work = skin->SubTree(0);
  // The position in the whole tree, so that a greater number means a later step. A feature that is
  // not bound gives -1 and fails the comparison in which it should be the later one.
  const auto index = [](TObject* feature) {
    TFeatureTreeItem* item = feature ? ItemOfFeature(feature) : nullptr;
    return item ? item->AbsoluteIndex() : -1;
  };
  EXPECT_NE(work->TriangulateContainer, nullptr);
  EXPECT_GT(index(work->AlignForm), index(work->SourceItem->GetData()));
  EXPECT_GT(index(work->PlaneCutAuto), index(work->AlignForm));
  EXPECT_GT(index(work->DecimateForm), index(work->PlaneCutAuto));
  EXPECT_GT(index(work->TransformForm), index(work->DecimateForm));
  // The lower cast onto the two-sided model; its registration is the one
  // the automatic alignment reads the lower cast from.
  TScanSubTree* lower = skin->SubTree(1);
  EXPECT_EQ(RegisterDestinationText(lower->TwoSideRegister), "Model Two-sided Cast 1");
  EXPECT_EQ(lower->RegisterFeature, lower->TwoSideRegister);
  // The upper cast aligned to the lower cast's model, then onto the
  // two-sided model.
  TScanSubTree* upper = skin->SubTree(2);
  ASSERT_NE(upper->CastAutoRegister, nullptr);
  EXPECT_EQ(RegisterDestinationText(upper->CastAutoRegister), lower->SourceItem->GetNext()->GetText());
  EXPECT_EQ(RegisterDestinationText(upper->TwoSideRegister), "Model Two-sided Cast 1");
  // Between the two registrations lies just one node, the aligned model, so the two-sided
  // registration directly follows the output of the alignment.
  EXPECT_EQ(ItemOfFeature(upper->CastAutoRegister)->GetNext()->GetNext(), ItemOfFeature(upper->TwoSideRegister));
  EXPECT_EQ(skin->SubTree(3)->SavedModelItem->GetText(), "Model Two-sided Cast 1");
  // Start-up gave the cast registrations their editors, and none of them
  // registers before the flow asks.
  EXPECT_NE(dynamic_cast<TOCastAutoRegisterForm*>(CastAuto()->GetForm()), nullptr);
  EXPECT_TRUE(CastAuto()->SkipRegistration);
  for (int index : {1, 2}) {
    EXPECT_NE(dynamic_cast<TOCastTwoSideRegisterForm*>(TwoSide(index)->GetForm()), nullptr) << index;
    EXPECT_TRUE(TwoSide(index)->SkipRegistration) << index;
  }
}

// In a tree as the program opened it nothing is built yet: the placed scan
// of a lower and then of an upper cast still reaches each cast's
// registrations, which hand it on unregistered while they skip.
TEST_F(ScanningOrthodonticsTest, PlacedCastsPassTheRegistrationsOfAFreshTree) {
  StartWithShippedTree();
  TSysModel* placed = ModelOf("Model Work Placed 1");
  ASSERT_NE(placed, nullptr);
  const struct {
    uint8_t Object;
    float Size;
    const char* Cast;
    const char* Registered;
  } casts[] = {{12, 10, "Model Cast 1", "Model Lower Cast Registered 1"},
               {13, 8, "Model Upper Cast Aligned 1", "Model Upper Cast Registered 1"}};
  for (const auto& c : casts) {
    SCOPED_TRACE(c.Cast);
    placed->Clear();
    ScanningOrthodonticsAddBox(*placed, c.Size);
    skin->SetScanObjectKind(c.Object);
    // The completion is called directly on the filled model, without a scan. The object kind set
    // just before decides which cast's sub-tree receives the box.
    skin->CompleteOrthodonticScan();
    EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    EXPECT_EQ(ModelOf(c.Cast)->Facets.Count, 12);
    EXPECT_EQ(ModelOf(c.Registered)->Facets.Count, 12);
  }
  EXPECT_EQ(ModelOf("Model Cast 1")->Facets.Count, 12) << "the lower cast stays";
}

// The cast's sub-tree holds the orthodontic flow's registration onto the
// two-sided model, which that flow turns on. A restoration's cast scanned
// afterwards in the same session passes it unregistered: its merged and
// saved cast stays where it was scanned.
TEST_F(ScanningOrthodonticsTest, ARestorationCastPassesTheRegistrationsTheOrthodonticFlowTurnedOn) {
  StartWithShippedTree("0");
  // The state that an orthodontic session leaves behind, set by hand: all three registrations
  // turned on.
  for (int index : {1, 2}) TwoSide(index)->SkipRegistration = false;
  CastAuto()->SkipRegistration = false;
  host->PromptAnswer = mrRetry;
  skin->PromptScanObject(2, 0);
  EXPECT_EQ(skin->GetScanObjectKind(), 4) << "the cast";
  for (int index : {1, 2}) EXPECT_TRUE(TwoSide(index)->SkipRegistration) << index;
  EXPECT_TRUE(CastAuto()->SkipRegistration);
  // The cast's sub-tree rebuilt as the restoration's merge rebuilds it.
  ScanningOrthodonticsAddBox(*ModelOf("Model Cast 1"), 10, 3);
  int registered = 0;
  // Counts the runs of the registration, so the test notices one even if it happened to leave the
  // cast where it was.
  TwoSide(1)->OnExecute = [&](TOperationComponent&) { ++registered; };
  // Starts at the model node after the sub-tree's source, the one just filled, so that the box is
  // handed on from there.
  skin->RebuildRange(skin->SubTree(1)->SourceItem->GetNext());
  EXPECT_EQ(registered, 0);
  TSysModel* passed = ModelOf("Model Lower Cast Registered 1");
  ASSERT_NE(passed, nullptr);
  ASSERT_EQ(passed->Facets.Count, 12);
  // Starts above every coordinate of the box, which reaches from 3 to 13. An unmoved cast gives 3,
  // while the half turn of the two-sided alignment would give -13.
  float lowest = 1e9f;
  for (const TSysVertex* v : passed->Vertices) lowest = std::min(lowest, v->X);
  EXPECT_EQ(lowest, 3) << "the cast stays where it was scanned";
}

}  // namespace
