// The dental restoration flows of the scanning skin on a real document: the
// object prompt and each object's scan form presets, the die registration
// of three dies into a cast (two at once, then one), a registration that
// fails and is retried with picked points, the alignment history, too many
// marked dies, and the die files of the save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/FeatureUnit.h"
#include "features/OModelLinkFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnitMarker.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "scanproc/qt/IAnnotationsPelvaraFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanRegisterFeatureBaseFormUnit.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/SkinTreeUnit.h"
#include "support/ErrorText.h"
#include "support/TestPaths.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

// Three stumps along X on one cast.
constexpr float kDieX[3] = {-7, 0, 7};

double ThreeDieHeight(double x, double z) {
  double h = 0;
  for (float cx : kDieX) h += dietest::CastHeight(x - cx, z);
  return h;
}

// The part of the cast above 0.5 around stump k, with scan points of
// Quality.
void MakeDie(TSysModel& m, int k, float quality) {
  dietest::MakeHeightField(
      m, ThreeDieHeight, [k](double x, double, double y) { return y > 0.5 && std::fabs(x - kDieX[k]) < 3.4; }, 11,
      0.25);
  for (TSysVertex* v : m.Vertices) v->SetScanData({0, 1, 0}, quality);
}

TMatrix4x4f Turn(float degrees, const TVector3f& to) {
  const float a = degrees * static_cast<float>(M_PI) / 180;
  const float c = std::cos(a), s = std::sin(a);
  return {{{c, 0, s, to.X}, {0, 1, 0, to.Y}, {-s, 0, c, to.Z}, {0, 0, 0, 1}}};
}

// The largest distance from a vertex of A to the nearest vertex of B.
double FarthestFrom(TSysModel& a, TSysModel& b) {
  double worst = 0;
  for (TSysVertex* v : a.Vertices) {
    double best = 1e30;
    for (TSysVertex* w : b.Vertices)
      best = std::min(best, double(VectorLength3f(VectorSub3f(v->Position(), w->Position()))));
    worst = std::max(worst, best);
  }
  return worst;
}

std::string LabelText(QWidget* form, const char* name) {
  auto* label = form ? form->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text().toStdString() : "(no label)";
}

bool Contains(const std::vector<TMessageRequest>& requests, const std::string& text) {
  for (const TMessageRequest& r : requests)
    if (r.Text.find(text) != std::string::npos) return true;
  return false;
}

class ScanningRestorationTest : public ScanningSkinTest {
 protected:
  void SetUp() override {
    ScanningSkinTest::SetUp();
    RegisterTeethScanRegisterEditors();
    RegisterAnnotationsPelvaraFeatureEditor();
    // The scan form opened by the workflow starts no scan of its own.
    GlobalMordanaProperty().UserLevel = 1;
    out = dir.File("out") + "/";
    std::filesystem::create_directories(out);
    MakeDentalTree();
  }

  // The scan; the die sub-tree with the die registration; the cast
  // sub-tree with the merge of the registered die.
  void MakeDentalTree() {
    TAssyForm doc;
    doc.InitFeatureTree();
    const std::vector<TTreeItem> items = {{afPSkinScanPref, "Scan Preferences"},
                                          {afSScan, "Scan"},
                                          {afPModel, "Model Scan", 1},
                                          {afSCopy, "Die"},
                                          {afPModelFeature, "Model Die", 1},
                                          {afOTeethScanRegisterFeature, "Register Die", 1},
                                          {afPModelFeature, "Model Die Registered", 1},
                                          {afOSaveModel, "Save Die", 1},
                                          {afPModel, "Model Die Saved", 1},
                                          {afSCopy, "Cast"},
                                          {afPModelFeature, "Model Cast", 1},
                                          {afOTeethScanMergeFeature, "Merge Dies", 1},
                                          {afPModelFeature, "Model Cast Merged", 1},
                                          {afOSaveModel, "Save Cast", 1},
                                          {afPModel, "Model Cast Saved", 1}};
    std::vector<TFeatureTreeItem*> parents, made;
    for (const TTreeItem& item : items) {
      parents.resize(item.Depth);
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      TObject* o = doc.AddFeature(item.Kind, parent, item.Caption, parent != nullptr, /*ensureOutput=*/false);
      ASSERT_NE(GetFeatureInterface(o), nullptr) << item.Caption;
      parents.push_back(GetFeatureInterface(o)->GetTreeItem());
      made.push_back(parents.back());
    }
    doc.UnlinkTree();
    doc.AssignModels();
    doc.LinkTree();
    for (int copy : {3, 9}) GetItemFeatureInterface(made[static_cast<size_t>(copy)])->AddFeatureLink(made[2]);
    const auto link = [&](int feature, int node) {
      auto* f = dynamic_cast<TOModelLinkFeature*>(made[static_cast<size_t>(feature)]->GetData());
      auto* n = dynamic_cast<TPModelFeature*>(made[static_cast<size_t>(node)]->GetData());
      ASSERT_TRUE(f && n && f->SetDestinationFeature(n));
    };
    link(5, 10);
    link(11, 6);
    const std::string file = program + "Trees/ScanningTreeDental.qvm";
    std::filesystem::remove(file);
    ASSERT_TRUE(doc.SaveTreeFile(file));
  }

  void StartDental(const TComponents& extra = {}) {
    TComponents presets = TypePresets(4, "Dental");
    presets.insert(
        presets.end(),
        {{"ComboBoxDentalApplication", "0"}, {"PBSpinThreshRegError", "0.1"}, {"PBSpinTopRegistration", "5"}});
    presets.insert(presets.end(), extra.begin(), extra.end());
    WriteDefinitions("1.5", presets);
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
    reg = dynamic_cast<TOTeethScanRegisterFeature*>(skin->GetDieRegisterFeature());
    merge = dynamic_cast<TOTeethScanMergeFeature*>(skin->SubTree(1)->TeethScanMerge);
    inspection = dynamic_cast<TIAnnotationsFeature*>(skin->GetAnnotationsInspection());
    ASSERT_TRUE(reg && merge && inspection);
  }

  TSysModel* Model(const char* caption) {
    for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
      if (Document().FeatureTree.GetItem(i)->GetText() == caption)
        return Document().GetItemModel(Document().FeatureTree.GetItem(i));
    return nullptr;
  }
  TPModelFeature* Node(const char* caption) {
    for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
      if (Document().FeatureTree.GetItem(i)->GetText() == caption)
        return dynamic_cast<TPModelFeature*>(Document().FeatureTree.GetItem(i)->GetData());
    return nullptr;
  }
  QWidget* SelectionEditor() { return dynamic_cast<QWidget*>(inspection->GetForm()); }
  void Accept(TFeature* feature) {
    ASSERT_NE(feature->GetForm(), nullptr);
    feature->GetForm()->AcceptForm();
  }

  // A scanned cast in the cast sub-tree, then a die scan asked for: the
  // selection of the die positions opens.
  void ScanCastThenAskForDies() {
    TSysModel cast;
    dietest::MakeHeightField(
        cast, ThreeDieHeight, [](double, double, double) { return true; }, 11, 0.25);
    // As the cast's post-processing leaves it.
    for (const char* node : {"Model Cast 1", "Model Cast Merged 1"}) {
      Model(node)->Assign(cast);
      Node(node)->SetState(rsBuilt);
    }
    castVertices = cast.Vertices.Count;
    skin->PromptScanObject(0, 2);
    ASSERT_TRUE(skin->GetDieRegistrationBegun());
    ASSERT_FALSE(SelectionEditor()->findChild<QWidget*>("GroupSelectDie")->isHidden());
  }
  // Marks the stumps' flanks as the die positions.
  void MarkDies(int count) {
    for (int k = 0; k < count; ++k) {
      TqeAnnotation* a = inspection->AddAnnotation();
      const float x = kDieX[k % 3] + 3.0f;
      a->Point->Position = {x, static_cast<float>(ThreeDieHeight(x, 0)), 0};
      a->Point->HasBeenSet = true;
    }
  }
  // The scan form's end of a scan of Model (the form closes), with its
  // post-processing.
  void ScanAndProcess(TSysModel& scanned) {
    if (IFeatureEditor* open = Document().GetActiveFeatureForm()) open->CancelForm();
    Model("Model Scan 1")->Assign(scanned);
    forms.SetScanState(skin->GetScanForm(), 5);
    skin->PostProcess();
  }
  // Die k where the holder puts it, turned and at X, added to Scan.
  void AddDieScan(TSysModel& scan, int k, float x, float quality = 30) {
    TSysModel die;
    MakeDie(die, k, quality);
    die.TransformBy(Turn(8.0f + 4 * k, {x - kDieX[k], 0.3f, 0.5f}), true);
    scan.AppendModel(die, /*SelectedOnly=*/false);
    scan.RecalcNormals(nullptr, true, true);
  }

  // The whole restoration: three dies marked, dies 1 and 2 scanned at once
  // at positions A and C, die 3 alone at position B.
  void RegisterThreeDies(float thirdQuality = 30) {
    StartDental({{"ChBoxMultipleDiesScanning", "-1"}});
    ScanCastThenAskForDies();
    MarkDies(3);
    Accept(inspection);
    EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert1"), "Please insert die 1 at position A");
    EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert2"), "and die 2 at position C.");
    std::filesystem::create_directories(testsupport::TestOutputDir());
    SelectionEditor()->grab().save(
        QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/DieInsert.png"));
    Accept(inspection);
    TSysModel pair;
    AddDieScan(pair, 0, 15);
    AddDieScan(pair, 1, -15);
    ScanAndProcess(pair);
    ASSERT_EQ(skin->GetDieIndex(), 2) << messages.LastText();
    EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert1"), "Please insert die 3 at position B.");
    EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert2"), "");
    Accept(inspection);
    TSysModel single;
    AddDieScan(single, 2, 0, thirdQuality);
    ScanAndProcess(single);
    ASSERT_EQ(skin->GetDieIndex(), 3) << messages.LastText();
  }

  std::string out;
  TOTeethScanRegisterFeature* reg = nullptr;
  TOTeethScanMergeFeature* merge = nullptr;
  TIAnnotationsFeature* inspection = nullptr;
  int32_t castVertices = 0;
};

TEST_F(ScanningRestorationTest, ThePromptAsksForTheDentalObjectAndPresetsTheScanForEach) {
  StartDental({{"CheckBoxInlay", "-1"}});
  host->PromptAnswer = mrCancel;
  EXPECT_EQ(ErrorOf([&] { skin->PromptScanObject(1, 0); }), "Scan cancelled by the user!");
  ASSERT_EQ(host->Prompts.size(), 1u);
  const TObjectPrompt& prompt = host->Prompts[0];
  EXPECT_EQ(prompt.Text, "Please insert the object into the scanner and select the scan type:");
  EXPECT_EQ(prompt.DefaultImage, 1);
  EXPECT_EQ(prompt.ClientWidth, 552) << "without impressions";
  const char* captions[5] = {"Inlay", "Bridge", "Cast", "Bite", "Wax-up"};
  const char* glyphs[5] = {"DentalDie", "DentalBridge", "DentalCast", "DentalBite", "DentalWaxup"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(prompt.Buttons[i].Caption, captions[i]);
    EXPECT_EQ(prompt.Buttons[i].Glyph, std::string("images\\Pelvara\\") + glyphs[i] + ".bmp");
  }

  struct Case {
    int32_t Answer, Yes;
    uint8_t Object;
    int32_t SubTree;
    const char* Sequence;
    const char* Diameter;
    const char* Quality;  // the visual quality combo's item
    const char* UserSelection;
  };
  const Case cases[] = {
      {mrOk, 0, 2, 0, "Server\\Teeth\\Swing\\Die PreScan.txt", "20", "4", "0"},
      {mrYes, 0, 3, 1, "Server\\Teeth\\Swing\\PreCastScan.txt", "70", "3", "-1"},
      {mrRetry, mrNo, 4, 1, "Server\\Teeth\\Swing\\Full Cast PreScan.txt", "70", "3", "0"},
      {mrRetry, mrYes, 4, 1, "Server\\Teeth\\Swing\\PreCastScan.txt", "70", "3", "-1"},
      {mrIgnore, 0, 5, 4, "Server\\Teeth\\Swing\\PreBiteScan.txt", "70", "3", "-1"},
  };
  TObject* scan = skin->GetScanForm();
  for (const Case& c : cases) {
    host->PromptAnswer = c.Answer;
    if (c.Yes) messages.ScriptAnswer(c.Yes);
    skin->PromptScanObject(0, 0);
    EXPECT_EQ(skin->GetScanObjectKind(), c.Object) << c.Answer;
    EXPECT_EQ(skin->GetCurrentSubTree(), c.SubTree) << c.Answer;
    EXPECT_EQ(forms.ControlValue(scan, "Edit_SequenceFile"), c.Sequence) << c.Answer;
    EXPECT_EQ(forms.ControlValue(scan, "EditDiameter"), c.Diameter) << c.Answer;
    EXPECT_EQ(forms.ControlValue(scan, "ComboBoxVisualPtQuality"), c.Quality) << c.Answer;
    EXPECT_EQ(forms.ControlValue(scan, "ChBoxUserSelection"), c.UserSelection) << c.Answer;
    EXPECT_EQ(Setting("ComboBoxFinalView"), "1") << c.Answer;
  }
  // An inlay scans with motion planning; impressions are not offered.
  host->PromptAnswer = mrOk;
  skin->PromptScanObject(0, 0);
  EXPECT_EQ(forms.ControlValue(scan, "CheckBoxMotionPlanning"), "-1");
  EXPECT_EQ(forms.ControlValue(scan, "SpinLinearSpeed"), "75");
  host->PromptAnswer = mrYesToAll;
  EXPECT_EQ(ErrorOf([&] { skin->PromptScanObject(0, 0); }), "This function is not fully implemented yet!");
}

TEST_F(ScanningRestorationTest, TheLinearAxisSpeedFollowsTheSpeedBarInTwoSegments) {
  StartDental({{"PBSuperSpinTS1LinearSpeedMin", "10"}, {"PBSuperSpinTS1LinearSpeedMax", "50"}});
  int32_t low = 0, high = 0;
  ASSERT_TRUE(forms.ControlRange(skin->GetScanSettingsForm(), "TrackBarSpeedDie", low, high));
  const int32_t half = (high - low) / 2;
  struct Case {
    int32_t Position;
    float Want;
  };
  const Case cases[] = {{low, 10}, {low + half, 30}, {high, 50}};
  for (const Case& c : cases) {
    forms.SetControlValue(skin->GetScanSettingsForm(), "TrackBarSpeedDie", std::to_string(c.Position));
    skin->SetLinearAxisSpeed("TrackBarSpeedDie");
    EXPECT_EQ(forms.ControlValue(skin->GetScanForm(), "EditLinearAxisSpeed"), std::to_string(std::lround(c.Want)))
        << c.Position;
  }
  EXPECT_EQ(ErrorOf([&] { skin->SetScanPointQuality("ComboBoxVisualPtQuality", 15); }),
            "Unknow point quality for visualisation!");
}

TEST_F(ScanningRestorationTest, ThreeDiesAreRegisteredAndMergedAtTheirPlacesAndTheHistoryStopsAtItsEnds) {
  RegisterThreeDies();
  EXPECT_EQ(skin->GetCurrentSubTree(), 1);
  const TDieHistory& history = skin->DieHistory();
  ASSERT_EQ(history.Models->Count(), 3);
  ASSERT_EQ(history.Scans->Count(), 3);
  for (int k = 0; k < 3; ++k) {
    TSysModel truth;
    MakeDie(truth, k, 30);
    EXPECT_LT(FarthestFrom(*history.Models->GetModel(k), truth), 0.05) << "die " << k + 1;
    EXPECT_LT(FarthestFrom(*history.Scans->GetModel(k), truth), 0.05) << "die " << k + 1 << "'s points";
  }
  // The merged cast holds the three dies behind the cast's own points.
  int32_t diePoints = 0, merged = 0;
  for (int k = 0; k < 3; ++k) diePoints += history.Models->GetModel(k)->Vertices.Count;
  for (TSysVertex* v : Model("Model Cast Merged 1")->Vertices) merged += (v->Flags & 0x40) == 0 ? 1 : 0;
  EXPECT_EQ(merged, diePoints);

  EXPECT_EQ(history.AlignmentIndex, 2);
  // The toolbar offers a step only where the history has one: after the
  // last die, undo; at the first, redo; between, both.
  TSkinButton* undo = skin->Button("btnekUndoDieAlign");
  TSkinButton* redo = skin->Button("btnekRedoDieAlign");
  ASSERT_TRUE(undo && redo);
  const auto buttons = [&] { return std::pair(undo->GetEnabled(), redo->GetEnabled()); };
  EXPECT_EQ(buttons(), std::pair(true, false)) << "after the last die";
  skin->RedoDieAlign();
  EXPECT_EQ(history.AlignmentIndex, 2) << "redo stops at the last die";
  const std::pair<int, std::pair<bool, bool>> undos[] = {{1, {true, true}}, {0, {false, true}}, {0, {false, true}}};
  for (const auto& [index, enabled] : undos) {
    skin->UndoDieAlign();
    EXPECT_EQ(history.AlignmentIndex, index);
    EXPECT_EQ(buttons(), enabled) << "at " << index;
  }
  EXPECT_EQ(reg->GetInputModel()->Vertices.Count, history.Models->GetModel(0)->Vertices.Count);
  skin->RedoDieAlign();
  EXPECT_EQ(history.AlignmentIndex, 1);
  // Trimming keeps the models and the scans in pairs.
  skin->TrimDieModels(0);
  EXPECT_EQ(history.Models->Count(), 1);
  EXPECT_EQ(history.Scans->Count(), 1);
  EXPECT_EQ(history.AlignmentIndex, 0);
}

TEST_F(ScanningRestorationTest, ACastScannedBeforeAnyDiePassesTheMergeWhole) {
  StartDental();
  messages.ScriptAnswer(mrYes);
  skin->PromptScanObject(0, 4);
  ASSERT_EQ(skin->GetCurrentSubTree(), 1);
  TSysModel cast;
  dietest::MakeHeightField(
      cast, ThreeDieHeight, [](double, double, double) { return true; }, 11, 0.25);
  ScanAndProcess(cast);
  EXPECT_EQ(Model("Model Cast Merged 1")->Facets.Count, cast.Facets.Count) << messages.LastText();
}

TEST_F(ScanningRestorationTest, AFailedRegistrationAsksForPointsAndASecondFailureRegistersOnTop) {
  StartDental({{"PBSpinThreshRegError", "0"}});
  ScanCastThenAskForDies();
  MarkDies(1);
  Accept(inspection);
  EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert1"), "Please insert die 1 into the scanner.");
  Accept(inspection);
  TSysModel die;
  AddDieScan(die, 0, 0);
  ScanAndProcess(die);
  EXPECT_TRUE(skin->GetDieRegistrationRetry());
  EXPECT_TRUE(Contains(messages.Requests(), "Failed to register ("));
  EXPECT_TRUE(Contains(messages.Requests(), "Please select one corresponding point on the cast and the die."));
  EXPECT_FLOAT_EQ(reg->SelectionDepth, 5);
  EXPECT_FALSE(host->Enabled["ToolbarPelvaraVisualBtnDie"]);
  EXPECT_EQ(skin->GetDieIndex(), 0);
  // The picks were cleared; the editor closes without a usable
  // registration: it has no figure and counts as failed, never as merged,
  // even under a threshold its last figure meets.
  forms.SetControlValue(skin->GetScanSettingsForm(), "PBSpinThreshRegError", "1");
  messages.Clear();
  Document().RebuildItem(ItemOfFeature(reg));
  ASSERT_FALSE(reg->GetRebuildSucceeded());
  skin->ContinueDieRegistration();
  EXPECT_EQ(skin->GetDieIndex(), 0);
  EXPECT_TRUE(Contains(messages.Requests(), "Failed to register. Please select"));
  EXPECT_FLOAT_EQ(reg->SelectionDepth, 3) << "the second failure registers on the top 3";
  // The user picks the cast point and presses OK: the die merges.
  reg->DestMatchPoint = inspection->GetAnnotation(0)->Point->Position;
  auto* editor = dynamic_cast<TOTeethScanRegisterFeaturePelvaraForm*>(reg->GetForm());
  ASSERT_NE(editor, nullptr);
  editor->UpdateOkButton();
  ASSERT_TRUE(editor->BtnDieOK->isEnabled());
  editor->BtnDieOK->click();
  // The editor registers on its background thread; its end closes it.
  for (int i = 0; i < 400 && editor->isVisible(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(skin->GetDieIndex(), 1) << messages.LastText();
  EXPECT_FALSE(skin->GetDieRegistrationRetry());
  EXPECT_EQ(skin->DieHistory().Models->Count(), 1);
}

TEST_F(ScanningRestorationTest, MoreDiesThanSlotsGoBackToTheSelection) {
  StartDental();
  ScanCastThenAskForDies();
  MarkDies(TDieHistory::kSlots + 1);
  Accept(inspection);
  EXPECT_TRUE(Contains(messages.Requests(), "At most 20 dies can be registered to one cast."));
  EXPECT_FALSE(SelectionEditor()->findChild<QWidget*>("GroupSelectDie")->isHidden());
  EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert1"), "Please insert the next die.");
  // Twenty are taken.
  inspection->DeleteAnnotation(TDieHistory::kSlots);
  Accept(inspection);
  EXPECT_EQ(LabelText(SelectionEditor(), "LabelInsert1"), "Please insert die 1 into the scanner.");
}

TEST_F(ScanningRestorationTest, SavingAfterTheDiesWritesTheRegistrationFolderAndTheCastPointsWithTheirDies) {
  // Die 3's points are all below quality 30.
  RegisterThreeDies(10);
  host->SaveAnswers = {out + "case.stl"};
  skin->SaveModel(smDialog);
  EXPECT_TRUE(FileExists(out + "case.stl"));
  for (const char* file : {"Die0.pta", "Die1.pta", "Die2.pta", "RegPoints.pts"})
    EXPECT_TRUE(FileExists(out + "case/" + file)) << file;
  TSysModel points;
  points.Vertices.LoadFromFile(out + "case/RegPoints.pts", nullptr, 0, 100);
  EXPECT_EQ(points.Vertices.Count, 3);
  TSysModel die0;
  die0.Vertices.LoadFromFile(out + "case/Die0.pta", nullptr, 0, 100);
  EXPECT_EQ(die0.Vertices.Count, skin->DieHistory().Scans->GetModel(0)->Vertices.Count);

  forms.SetControlValue(skin->GetScanSettingsForm(), "CheckBoxCastPoints", "-1");
  host->SaveAnswers = {out + "cast.pts"};
  skin->SaveModel(smDialog);
  TSysModel cast;
  cast.Vertices.LoadFromFile(out + "cast.pts", nullptr, 0, 100);
  EXPECT_GT(cast.Vertices.Count, castVertices / 2) << "the cast's own points";
  EXPECT_LT(cast.Vertices.Count, Model("Model Cast Merged 1")->Vertices.Count) << "without the dies' points";
  EXPECT_TRUE(FileExists(out + "castDie0.pts"));
  EXPECT_TRUE(FileExists(out + "castDie1.pts"));
  EXPECT_FALSE(FileExists(out + "castDie2.pts")) << "no point of quality 30";
}

// The dental presets reach the scan form's own controls: the object label,
// the removal threshold's item, the zoom radius (20 for a die, -1 from the
// prompt for the others) and an inlay's stereo.
TEST_F(ScanningRestorationTest, TheDentalPresetsReachTheScanFormsObjectLabelThresholdZoomAndStereo) {
  StartDental({{"CheckBoxInlay", "-1"}});
  TObject* scan = skin->GetScanForm();
  const auto* label = dynamic_cast<QWidget*>(scan)->findChild<QLabel*>("LabelDentalObj");
  ASSERT_NE(label, nullptr);
  const struct {
    int32_t Answer, Yes;
    const char *Label, *Threshold, *Zoom, *Stereo;
  } cases[] = {
      {mrOk, 0, "Die", "3", "20", "-1"},
      {mrYes, 0, "Bridge", "2", "-1", "-1"},
      {mrRetry, mrNo, "Cast", "2", "-1", "-1"},
      {mrIgnore, 0, "Bite", "3", "-1", "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    host->PromptAnswer = c.Answer;
    if (c.Yes) messages.ScriptAnswer(c.Yes);
    skin->PromptScanObject(0, 0);
    EXPECT_EQ(label->text().toStdString(), c.Label);
    EXPECT_EQ(forms.ControlValue(scan, "ComboBoxThreshRemovePtsWithLowQual"), c.Threshold);
    EXPECT_EQ(forms.ControlValue(scan, "PBSpinZoomRadius"), c.Zoom);
    EXPECT_EQ(forms.ControlValue(scan, "ChBoxStereo"), c.Stereo) << "set by the inlay and kept";
  }
}

// The registration folder of a die save: the bridge's points (the cast
// sub-tree's subscan alignment result) as "Bridge.pta", read back whole.
TEST_F(ScanningRestorationTest, SavingAfterTheDiesWritesTheBridgePointsReadableBack) {
  RegisterThreeDies();
  // This tree's cast sub-tree has no subscan alignment; the merge's item
  // stands in, so its result (the merged cast) is the bridge.
  TSysModel* bridge = Model("Model Cast Merged 1");
  ASSERT_TRUE(bridge && bridge->Vertices.Count > 0);
  skin->SubTree(1)->AlignForm = merge;
  host->SaveAnswers = {out + "bridge.stl"};
  skin->SaveModel(smDialog);
  const std::string file = out + "bridge/Bridge.pta";
  ASSERT_TRUE(FileExists(file));
  TSysModel read;
  read.Vertices.LoadFromFile(file, nullptr, 0, 100);
  ASSERT_EQ(read.Vertices.Count, bridge->Vertices.Count);
  const TSysVertex* a = *bridge->Vertices.begin();
  const TSysVertex* b = *read.Vertices.begin();
  EXPECT_NEAR(a->X, b->X, 1e-4);
  EXPECT_NEAR(a->Y, b->Y, 1e-4);
  EXPECT_NEAR(a->Z, b->Z, 1e-4);
  // Without points there is no bridge file.
  bridge->Clear();
  host->SaveAnswers = {out + "empty.stl"};
  skin->SaveModel(smDialog);
  EXPECT_TRUE(FileExists(out + "empty/Die0.pta"));
  EXPECT_FALSE(FileExists(out + "empty/Bridge.pta"));
}

// The impression flow: an impression, then a bridge scanned on it, and
// the bridge of a second impression registered to the first one's.
class ScanningImpressionTest : public ScanningSkinTest {
 protected:
  void SetUp() override {
    ScanningSkinTest::SetUp();
    RegisterTransformForm();
    RegisterRegisterFeature();
    GlobalMordanaProperty().UserLevel = 1;
    TAssyForm doc;
    doc.InitFeatureTree();
    std::vector<TTreeItem> items = {
        {afPSkinScanPref, "Scan Preferences"}, {afSScan, "Scan"}, {afPModel, "Model Scan", 1}};
    const char* objects[6] = {"Die", "Cast", "Impression", "Bridge", "Bite", "Registration"};
    names.reserve(6);  // the items keep pointers to the captions
    for (int k = 0; k < 6; ++k) {
      names.push_back(std::string("Model ") + objects[k]);
      items.push_back({afSCopy, objects[k]});
      items.push_back({afPModelFeature, names.back().c_str(), 1});
      if (k == 3) items.push_back({afOTransform, "Transform Bridge", 1});
      if (k == 5) items.push_back({afORegister, "Register Impression", 1});
      if (k == 3 || k == 5) items.push_back({afPModelFeature, k == 3 ? "Model Bridge Moved" : "Model Registered", 1});
      items.push_back({afOSaveModel, "Save", 1});
      items.push_back({afPModel, k == 3 ? "Model Bridge Saved" : "Model Saved", 1});
    }
    std::vector<TFeatureTreeItem*> parents, made;
    for (const TTreeItem& item : items) {
      parents.resize(item.Depth);
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      TObject* o = doc.AddFeature(item.Kind, parent, item.Caption, parent != nullptr, /*ensureOutput=*/false);
      ASSERT_NE(GetFeatureInterface(o), nullptr) << item.Caption;
      parents.push_back(GetFeatureInterface(o)->GetTreeItem());
      made.push_back(parents.back());
    }
    doc.UnlinkTree();
    doc.AssignModels();
    doc.LinkTree();
    for (TFeatureTreeItem* item : made)
      if (TAssyForm::KindOf(item) == afSCopy) GetItemFeatureInterface(item)->AddFeatureLink(made[2]);
    const std::string file = program + "Trees/ScanningTreeDental.qvm";
    std::filesystem::remove(file);
    ASSERT_TRUE(doc.SaveTreeFile(file));
    TComponents presets = TypePresets(4, "Dental");
    presets.insert(presets.end(), {{"ComboBoxDentalApplication", "0"}, {"ChBoxImpScan", "-1"}});
    WriteDefinitions("1.5", presets);
    ASSERT_TRUE(Start());
  }
  TSysModel* Model(const std::string& caption) {
    for (int32_t i = 0; i < Document().FeatureTree.Count(); ++i)
      if (Document().FeatureTree.GetItem(i)->GetText() == caption)
        return Document().GetItemModel(Document().FeatureTree.GetItem(i));
    return nullptr;
  }
  std::vector<std::string> names;
};

TEST_F(ScanningImpressionTest, ABridgeOnASecondImpressionIsRegisteredBelowTheFirstOnesBridge) {
  TObject* scan = skin->GetScanForm();
  // A first impression's bridge is there.
  TSysModel first;
  dietest::MakeCast(first, /*dieOnly=*/true);
  for (const char* node : {"Model Bridge Moved 1", "Model Bridge Saved 1"}) Model(node)->Assign(first);
  // The second impression: its own sub-tree, seen from the top, and the
  // bridge on it to be registered to the first one's.
  host->PromptAnswer = mrYesToAll;
  messages.ScriptAnswer(mrYes);
  skin->PromptScanObject(0, 0);
  EXPECT_EQ(skin->GetScanObjectKind(), 7);
  EXPECT_EQ(skin->GetCurrentSubTree(), 2);
  EXPECT_EQ(forms.ControlValue(scan, "Edit_SequenceFile"), "Server\\Teeth\\Swing\\PreImpressionScan.txt");
  EXPECT_EQ(Setting("ComboBoxFinalView"), "2");
  EXPECT_EQ(host->Prompts.back().Buttons[4].Caption, "Impression");
  EXPECT_EQ(host->Prompts.back().ClientWidth, 0);
  EXPECT_EQ(messages.LastText(), "Register to previous impression?");
  EXPECT_EQ(Model("Model Registration 1")->Facets.Count, first.Facets.Count) << "the first bridge kept";
  // The bridge follows the impression and keeps the answer.
  skin->PromptScanObject(0, 6);
  EXPECT_EQ(skin->GetCurrentSubTree(), 3);
  EXPECT_EQ(forms.ControlValue(scan, "ChBoxUserSelection"), "0");
  EXPECT_TRUE(skin->GetRegisterToPreviousImpression());
  EXPECT_EQ(Model("Model Bridge Saved 1")->Facets.Count, 0) << "the bridge's sub-tree emptied for the new one";

  // The new bridge is scanned elsewhere: the first one's copy is turned
  // over and set 25 below the new one's centre, ready for the registration.
  auto* reg = dynamic_cast<TORegisterFeature*>(skin->SubTree(5)->RegisterFeature);
  ASSERT_TRUE(reg && reg->GetInputModel());
  TSysModel second;
  second.Assign(first);
  second.TransformBy({{{1, 0, 0, 30}, {0, 1, 0, 4}, {0, 0, 1, -7}, {0, 0, 0, 1}}}, true);
  for (const char* node : {"Model Bridge Moved 1", "Model Bridge Saved 1"}) Model(node)->Assign(second);
  skin->StartImpressionRegistration();
  const auto centreOf = [](TSysModel& m) {
    TSysVertexCoreList list;
    for (TSysVertex* v : m.Vertices) list.Add(v);
    TVector3f c{}, axis{};
    PrincipalAxisOfVertices(list, c, axis);
    return c;
  };
  const TVector3f was = centreOf(second), now = centreOf(*reg->GetInputModel());
  EXPECT_NEAR(now.X, was.X, 1e-3);
  EXPECT_NEAR(now.Y, was.Y - 25, 1e-3);
  EXPECT_NEAR(now.Z, was.Z, 1e-3);
  EXPECT_EQ(host->Views.back(), 0) << "from the front";
  // Closing the register's editor with OK ends in the registration's
  // sub-tree.
  ASSERT_TRUE(reg->FOnEditAccepted);
  reg->FOnEditAccepted();
  EXPECT_EQ(skin->GetCurrentSubTree(), 5);
}

}  // namespace
