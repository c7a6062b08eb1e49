// The pontic flow of the scanning skin on a document with the real feature
// forms: the question to register to the previous pontic on every second
// scan, the transform editor after the scan and its filing in the library,
// the registration's continuation and the removal of artefacts; and the
// Dental toolbar's difference colours.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/OTransformationFeatureUnit.h"
#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "skins/ColourByDifferenceUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/OPonticTransformationFeatureFormUnit.h"
#include "skins/ymToothNumberingUnit.h"
#include "support/TestPaths.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

// A box of 12 facets from (0, 0, 0) to (10, 20, 30), wound outwards.
TVector3f Corner(int i) { return {i & 1 ? 10.0f : 0.0f, i & 2 ? 20.0f : 0.0f, i & 4 ? 30.0f : 0.0f}; }

// The eight vertices are shared by the facets, and an index's bits pick the corner: bit 0 for X,
// bit 1 for Y, bit 2 for Z. The box is added to what the model holds, so callers that want it
// alone clear the model first.
void AddBox(TSysModel& model) {
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = model.AddVertex(Corner(i));
  // The order within a triple sets the facet's direction. For {0, 2, 1} the edges from corner 0
  // are (0, 20, 0) and (10, 0, 0), whose cross product is (0, 0, -200): out through the bottom.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
}

// The largest X of a model's vertices.
float MaxX(const TSysModel& model) {
  // A model without vertices gives -1e30, so a comparison with 0 or 10 fails on an empty model
  // instead of passing by chance.
  float x = -1e30f;
  for (TSysVertex* v : model.Vertices) x = std::max(x, v->X);
  return x;
}

class PonticWorkflowTest : public ScanningSkinTest {
 protected:
  // The order matters: the form is registered and the definitions, help picture and tree are in
  // place before Start() reads them. A test body therefore begins with a running skin and its five
  // sub-trees.
  void SetUp() override {
    ScanningSkinTest::SetUp();
    RegisterSimpleOperationForm();
    // An administrator's scan form starts no scan of its own.
    GlobalMordanaProperty().UserLevel = 1;
    std::ofstream(program + "Trees/PelvaraPontic.xml") << "<SkinDefinitions ver=\"1.5\"/>";
    // The registration's help picture as the program ships it.
    std::filesystem::create_directories(program + "Images/Pelvara");
    // With its default options copy_file throws when the source is missing or the target already
    // exists, so a lost picture stops the set-up here.
    std::filesystem::copy_file(testsupport::SourcePath("Images/Pelvara/PelvaraSkin_PonticRegistration.bmp"),
                               program + "Images/Pelvara/PelvaraSkin_PonticRegistration.bmp");
    MakePonticTree();
    WriteDefinitions("1.5", TypePresets(6, "Pontic"));
    ASSERT_TRUE(Start());
    // One sub-tree for each of the five afSNewModel items in the list of MakePonticTree.
    ASSERT_EQ(skin->SubTreeCount(), 5);
  }

  // Sub-tree 0 takes the scan (aligned, placed, saved), 1 and 2 the earlier
  // pontic and its points, 3 the turn, 4 the removal of artefacts.
  void MakePonticTree() {
    // The order of this list is what the helpers below rely on. An operation is followed by the
    // model it fills, which ModelAfter finds, and a save item stands right under the model it
    // writes, which Saved finds. Moving an item changes the models the tests look at.
    const std::vector<TTreeItem> items = {{afPSkinScanPref, "Scan Preferences"},
                                          {afSScan, "Scan"},
                                          {afPModel, "Model Scan", 1},
                                          {afSNewModel, "Pontic"},
                                          {afPModelFeature, "Model Pontic"},
                                          {afOSimpleOperation, "Align"},
                                          {afPModelFeature, "Model Aligned"},
                                          {afOTransform, "Place"},
                                          {afPModelFeature, "Model Placed"},
                                          {afOSaveModel, "Save Pontic"},
                                          {afPModel, "Model Pontic Saved"},
                                          {afSNewModel, "Previous Pontic"},
                                          {afPModelFeature, "Model Previous"},
                                          {afORegister, "Register"},
                                          {afPModelFeature, "Model Registered"},
                                          {afSNewModel, "Previous Points"},
                                          {afPModelFeature, "Model Previous Points"},
                                          {afOSaveModel, "Save Merged"},
                                          {afPModel, "Model Merged Saved"},
                                          {afSNewModel, "Turn"},
                                          {afPModelFeature, "Model Turn"},
                                          {afOTransformation, "Transform"},
                                          {afPModelFeature, "Model Turned"},
                                          {afSNewModel, "Clean"},
                                          {afPModelFeature, "Model Clean"},
                                          {afORemoveCracks, "Remove Artefacts"},
                                          {afPModelFeature, "Model Cleaned"}};
    MakeLinkedTree("ScanningTreePontic.qvm", items, "Align subscans");
  }

  // Walks down the tree from the form's own item to the first model node, which is the operation's
  // output. The search does not stop at the sub-tree's end, so an operation without an output
  // would yield a model of the next one; null comes back only at the end of the tree.
  TSysModel* ModelAfter(TObject* form) {
    for (TFeatureTreeItem* at = ItemOfFeature(form)->GetNext(); at; at = at->GetNext())
      if (IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(at)))) return Document().GetItemModel(at);
    return nullptr;
  }
  // The sub-tree's incoming model: the item directly under its source, before an operation has
  // worked on it.
  TSysModel* BelowSource(int index) { return Document().GetItemModel(skin->SubTree(index)->SourceItem->GetNext()); }
  // Looks upwards from the save item, so this is the model the save reads and not the "Saved" node
  // that follows it. In sub-tree 0 that is "Model Placed".
  TSysModel* Saved(int index) {
    return Document().GetItemModel(NearestModelNodeAbove(ItemOfFeature(skin->SubTree(index)->SaveForm)));
  }
  // What a finished scan leaves in sub-tree 0: its aligned points and the
  // placed pontic, which the save writes; all built.
  void LeaveScan() {
    TSysModel* points = ModelAfter(skin->SubTree(0)->AlignForm);
    TSysModel* placed = ModelAfter(skin->SubTree(0)->TransformForm);
    // Ties the two ways of reaching the placed pontic together, since the tests fill it through
    // one and read it through the other. A failed ASSERT leaves this helper only; the calling test
    // runs on.
    ASSERT_EQ(placed, Saved(0));
    for (TSysModel* m : {points, placed}) m->Clear();
    for (int i = 0; i < 8; ++i) points->AddVertex(Corner(i));
    AddBox(*placed);
    // Marks the features from the scan item to the end of the tree as built, those of later
    // sub-trees included. The save forms are passed over and keep their state.
    for (TFeatureTreeItem* item = ItemOfFeature(skin->GetScanForm()); item; item = item->GetNext())
      if (IFeatureInterface* feature = GetFeatureInterface(item->GetData());
          feature && !IsOfClass(item->GetData(), "TOSaveModelFeatureForm"))
        feature->SetState(rsBuilt);
    forms.SetScanState(skin->GetScanForm(), 5);
  }
  // Whether the scan asked to register; Answer is the operator's.
  bool ScanAsks(int32_t answer) {
    // Earlier requests are dropped first, so the search below sees this scan's questions only. The
    // answer has to be queued before PerformScan, which asks while it runs.
    messages.Clear();
    messages.ScriptAnswer(answer);
    skin->PerformScan(0);
    // The scan's end closes the scan form.
    Document().SetActiveFeatureForm(nullptr);
    bool asked = false;
    for (const TMessageRequest& r : messages.Requests()) asked |= r.Text == "Register to previous pontic?";
    // An answer not taken would answer the next question.
    if (!asked) messages.Clear();
    return asked;
  }
  // Gives null for an object that is no feature. Several callers use the result at once, so they
  // must pass a feature of the tree.
  TFeature* FeatureOf(TObject* object) { return dynamic_cast<TFeature*>(object); }
  void Click(const char* button) { skin->ProcessButtonClick(*skin->Button(button)); }
};

// Runs six scans in a row on one skin, because whether a scan asks depends on the scans before it.
// A seventh, with the placed pontic emptied, must not ask.
TEST_F(PonticWorkflowTest, RegisterToPreviousComesOnEverySecondScanAndNeverWithoutOne) {
  // The first scan: nothing before it.
  EXPECT_FALSE(ScanAsks(mrYes));
  EXPECT_FALSE(skin->GetPonticRegistrationPending());
  // A yes makes the next scan the registering one, which asks nothing and ends the pending state:
  // steps 1 and 2. A no leaves nothing pending, so the scan after it asks again: step 3 is refused
  // and step 4 asks.
  struct TStep {
    int32_t Answer;
    bool Asks, Pending;
  } steps[] = {
      {mrYes, true, true}, {mrYes, false, false}, {mrNo, true, false}, {mrYes, true, true}, {mrYes, false, false}};
  int n = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(++n);
    // Needed in each round, since PerformScan empties sub-tree 0 and an empty one counts as no
    // earlier scan.
    LeaveScan();
    // Taken before the scan, so that the check below looks at the very model that held the box and
    // finds it emptied in place.
    const TSysModel* placed = ModelAfter(skin->SubTree(0)->TransformForm);
    const bool asked = ScanAsks(s.Answer);
    EXPECT_EQ(asked, s.Asks);
    EXPECT_EQ(skin->GetPonticRegistrationPending(), s.Pending);
    EXPECT_EQ(skin->GetCurrentSubTree(), 0);
    EXPECT_EQ(placed->Facets.Count, 0) << "sub-tree 0 is emptied for the new scan";
    EXPECT_FALSE(host->Down["ToolbarPelvaraVisualBtnShowHoles"]);
    if (asked && s.Answer == mrYes) {
      // The earlier pontic and its points are turned aside: (x, y, z) goes
      // to (-x, 100 - y, z).
      TSysModel* previous = BelowSource(1);
      TSysModel* points = BelowSource(2);
      EXPECT_EQ(previous->Facets.Count, 12);
      EXPECT_EQ(points->Vertices.Count, 8);
      EXPECT_EQ(points->Facets.Count, 0);
      // The box's X values 0 and 10 become 0 and -10, so the largest is 0. An unturned copy would
      // give 10. Likewise Y goes from 0 and 20 to 100 and 80.
      EXPECT_FLOAT_EQ(MaxX(*previous), 0);
      for (TSysModel* m : {previous, points})
        for (TSysVertex* v : m->Vertices) {
          EXPECT_TRUE(v->X == 0 || v->X == -10) << v->X;
          EXPECT_TRUE(v->Y == 100 || v->Y == 80) << v->Y;
        }
    }
  }
  // Points without the placed pontic are no earlier scan either.
  LeaveScan();
  // The aligned points from LeaveScan stay; only the placed pontic is gone.
  ModelAfter(skin->SubTree(0)->TransformForm)->Clear();
  EXPECT_FALSE(ScanAsks(mrYes));
}

TEST_F(PonticWorkflowTest, TheTransformEditorTurnsThePonticAtEachClickAndTheTurnIsFiled) {
  LeaveScan();
  // Puts the buttons in the state they have during a scan. Without it the check that saving is
  // still barred would say nothing about the flow.
  skin->DisableButtonsForScan();
  skin->ContinuePonticAfterScan();
  EXPECT_FLOAT_EQ(MaxX(*BelowSource(3)), 10) << "a copy of the scan is turned";
  auto* transformation = dynamic_cast<TOTransformationFeature*>(skin->SubTree(3)->Transformation);
  ASSERT_NE(transformation, nullptr);
  auto* editor = dynamic_cast<TOPonticTransformationFeatureForm*>(FeatureOf(transformation)->GetForm());
  ASSERT_NE(editor, nullptr) << "the pontic's own editor";
  EXPECT_EQ(editor->windowTitle().toStdString(), "Transform Pontic");
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(skin->Button("btnekScanSave")->GetEnabled()) << "the scan is not done yet";

  TSysModel* turned = ModelAfter(transformation);
  // One degree a click. At 90 degrees (x, y) goes to (-y, x), so corner (10, 20) lands on (-20,
  // 10) and the largest X is 0. A turn the other way would give 20, so the sign is checked too.
  for (int i = 0; i < 90; ++i) editor->UpDownRotZ->BtnUp->click();
  EXPECT_NEAR(transformation->GetRotZ(), 90, 1e-3);
  // A quarter turn about Z: X of the box goes to -Y.
  EXPECT_NEAR(MaxX(*turned), 0, 1e-3);
  editor->BtnOK->click();

  // OK carries the turned model from sub-tree 3 back to sub-tree 0, the one the save reads, and
  // then sets the angle back to 0. Both have to hold, or the next pontic would start from the last
  // one's turn.
  EXPECT_NEAR(MaxX(*Saved(0)), 0, 1e-3) << "the turned pontic is the scan's";
  EXPECT_NEAR(transformation->GetRotZ(), 0, 1e-4) << "the next pontic starts unturned";
  EXPECT_TRUE(skin->Button("btnekScanSave")->GetEnabled());
  EXPECT_TRUE(skin->Button("btnekTransform")->GetEnabled());

  // Save files the turned pontic in the library.
  const std::string library = dir.File("library") + "/";
  std::filesystem::create_directories(library);
  TPonticSaveInput answer;
  answer.LibraryFolder = library;
  answer.ToothNumber = 8;
  // The host hands this out in place of the save dialog, so it must be set before the click. Tooth
  // 8 shows up in the file name, "Pontic Unn8.stl".
  host->PonticAnswer = answer;
  Click("btnekScanSave");
  TSysModel filed;
  filed.LoadFromFile(library + "Pontic Unn8.stl", nullptr, 0, 100, false);
  EXPECT_EQ(filed.Facets.Count, 12);
  EXPECT_NEAR(MaxX(filed), 0, 1e-3);

  // The button opens the editor again on the filed pontic; a second OK
  // outside the flow does nothing more.
  Click("btnekTransform");
  EXPECT_TRUE(skin->Button("btnekTransform")->GetEnabled()) << "the operator's editor keeps its button";
  EXPECT_FALSE(skin->Button("btnekScanSave")->GetEnabled());
  // Asked of the feature again instead of using the pointer from before OK, which may no longer be
  // the feature's form.
  auto* again = dynamic_cast<TOPonticTransformationFeatureForm*>(FeatureOf(transformation)->GetForm());
  ASSERT_NE(again, nullptr) << "a new editor";
  EXPECT_TRUE(again->isVisible());
  Click("btnekTransform");
  EXPECT_EQ(FeatureOf(transformation)->GetForm(), again) << "the open editor stays";
  again->BtnOK->click();
  EXPECT_TRUE(skin->Button("btnekScanSave")->GetEnabled());
  // Emptying the model makes a second run visible: if the accepted callback still carried the
  // turned pontic over, the box's 12 facets would be back.
  Saved(0)->Clear();
  FeatureOf(transformation)->FOnEditAccepted();
  EXPECT_EQ(Saved(0)->Facets.Count, 0) << "the flow's continuation ran once";
}

TEST_F(PonticWorkflowTest, APendingRegistrationOpensTheAlignmentAndGoesOnToTheTurn) {
  LeaveScan();
  ASSERT_TRUE(ScanAsks(mrYes));
  // The scan just started emptied sub-tree 0 after copying the first pontic to sub-trees 1 and 2.
  // This leaves the second scan there, so both sides of the registration have a model.
  LeaveScan();
  TObject* registration = skin->SubTree(1)->RegisterFeature;
  auto* editor = dynamic_cast<TOFeatureRegistrerImpressionForm*>(FeatureOf(registration)->GetForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Align Pontic Scans");
  EXPECT_EQ(editor->LabelInfo3->text().toStdString(), "and the lower pontic.");
  EXPECT_FALSE(editor->BtnCancel->isEnabled());
  ASSERT_NE(editor->ImageInfo->pixmap().toImage().pixel(80, 60), 0u) << "the help picture";

  // Views recorded so far are dropped, so the comparison below also proves that the continuation
  // sets the view exactly once.
  host->Views.clear();
  skin->ContinuePonticAfterScan();
  EXPECT_EQ(host->Views, std::vector<int32_t>{0}) << "the front view";
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(skin->SubTree(1)->SourceItem->GetExpanded());
  std::filesystem::create_directories(testsupport::TestOutputDir());
  editor->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/PonticRegistration.png"));
  // The alignment done: sub-tree 2 goes on to its turn.
  editor->BtnOK->click();
  // Accepting the alignment moves the flow on by itself: sub-tree 2 becomes current, and the model
  // its save reads is handed to sub-tree 3, where the transform editor opens.
  EXPECT_EQ(skin->GetCurrentSubTree(), 2);
  EXPECT_EQ(BelowSource(3)->Vertices.Count, Saved(2)->Vertices.Count);
  EXPECT_NE(dynamic_cast<TOPonticTransformationFeatureForm*>(FeatureOf(skin->SubTree(3)->Transformation)->GetForm()),
            nullptr);
  EXPECT_FALSE(host->Gauge.GetVisible());
}

TEST_F(PonticWorkflowTest, RemoveArtefactsWorksOnACopyAndItsOkTakesTheResult) {
  LeaveScan();
  // Brings the buttons to their state after a finished scan without going through the transform
  // editor.
  skin->EnableButtonsAfterScan();
  Click("btnekRemoveArtifacts");
  auto* form = dynamic_cast<TORemoveCracksFeatureForm*>(skin->SubTree(4)->RemoveArtefactsForm);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(BelowSource(4)->Facets.Count, 12);
  EXPECT_TRUE(skin->Button("btnekRemoveArtifacts")->GetEnabled());
  EXPECT_FALSE(skin->Button("btnekScanSave")->GetEnabled());
  // What the form left: one facet fewer.
  TSysModel* result = ModelAfter(form);
  // The result is written by hand, so the test covers what the skin does with it and not the
  // removal itself. The input has 12 facets and the result 11, which tells the two apart once one
  // of them has reached sub-tree 0.
  result->Clear();
  AddBox(*result);
  result->DeleteFacet(result->Facets.First, /*DeleteIsolatedVertices=*/false);
  // Checked before the call, because calling an empty callback would end the test with an
  // exception or a crash.
  ASSERT_TRUE(form->OnEditorClosed);
  form->OnEditorClosed();
  EXPECT_EQ(Saved(0)->Facets.Count, 11);
  EXPECT_TRUE(skin->Button("btnekScanSave")->GetEnabled());
}

// A square of 10 at height Z facing up.
void AddSquare(TSysModel& model, float z) {
  TSysVertex* a = model.AddVertex({0, 0, z});
  TSysVertex* b = model.AddVertex({10, 0, z});
  TSysVertex* c = model.AddVertex({10, 10, z});
  TSysVertex* d = model.AddVertex({0, 10, z});
  // Both facets run counterclockwise seen from above: for a, b, c the edges (10, 0) and (10, 10)
  // give a normal along +Z. They share the diagonal from a to c.
  model.AddFacet(a, b, c);
  model.AddFacet(a, c, d);
}

TEST_F(ScanningSkinTest, ShowHolesColoursTheCastAndTheBiteByTheirDistances) {
  std::vector<TTreeItem> items = {
      {afPSkinScanPref, "Scan Preferences"}, {afSScan, "Scan"}, {afPModel, "Model Scan", 1}};
  // The position in this list is the sub-tree's index, which the test uses below: the cast is 1
  // and the bite is 4.
  for (const char* step : {"Die", "Cast", "Upper Cast", "Two-sided Cast", "Bite"})
    items.insert(items.end(), {{afSNewModel, step},
                               {afPModelFeature, "Model In"},
                               {afOSimpleOperation, "Process"},
                               {afPModelFeature, "Model Out"},
                               {afOSaveModel, "Save"},
                               {afPModel, "Model Saved"}});
  MakeLinkedTree("ScanningTreeDental.qvm", items, "Mesh Optimization");
  TComponents presets = TypePresets(4, "Dental");
  presets.push_back({"ComboBoxDentalApplication", "0"});
  WriteDefinitions("1.5", presets);
  ASSERT_TRUE(Start());
  host->Active = &Document();
  // With saved set it gives the model the step's save reads, its closed form; otherwise the model
  // as it came in, directly under the source.
  auto model = [this](int step, bool saved) {
    TScanSubTree* sub = skin->SubTree(step);
    TFeatureTreeItem* node = saved ? NearestModelNodeAbove(ItemOfFeature(sub->SaveForm)) : sub->SourceItem->GetNext();
    return Document().GetItemModel(node);
  };
  TSysModel* cast = model(1, true);
  TSysModel* bite = model(4, true);
  AddSquare(*cast, 0);
  AddSquare(*bite, 0.5f);
  // The cast as it came in lies 0.1 below its closed form.
  AddSquare(*model(1, false), -0.1f);

  // The setting decides what the cast is measured against. With "0" its vertices get the colour of
  // distance 0 on the contact scale; with "-1" they show the distance to the incoming cast, 0 -
  // (-0.1) = 0.1. The bite's colours are the same in both.
  struct TCase {
    const char* ColourMap;
    // The cast's distances coloured as.
    float Cast;
  } cases[] = {{"0", 0}, {"-1", 0.1f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ColourMap);
    forms.SetControlValue(skin->GetScanSettingsForm(), "ChBoxColorMapAlign", c.ColourMap);
    DentalToolbarCommand(*host, "ToolbarPelvaraVisualBtnShowHoles", /*down=*/true);
    EXPECT_EQ(cast->ColorFlags, 4);
    EXPECT_EQ(bite->ColorFlags, 4);
    // A normal user's distance field: range 0.3, tolerance 0.03.
    const bool field = *c.ColourMap == '-';
    for (TSysVertex* v : cast->Vertices)
      EXPECT_EQ(v->VertexColor,
                field ? DifferenceColour(c.Cast, 0.3f, 0.03f, 100, -100) : DifferenceColour(0, 1, 0.02f, 1, 0));
    // The bite lies 0.5 above the cast: a contact within 1.
    for (TSysVertex* v : bite->Vertices) EXPECT_EQ(v->VertexColor, DifferenceColour(0.5f, 1, 0.02f, 1, 0));
    // Guards the checks above: if both distances had one colour, a bite that was never measured
    // would pass as well.
    EXPECT_NE(DifferenceColour(0.5f, 1, 0.02f, 1, 0), DifferenceColour(0, 1, 0.02f, 1, 0));
    DentalToolbarCommand(*host, "ToolbarPelvaraVisualBtnShowHoles", /*down=*/false);
    EXPECT_EQ(cast->ColorFlags, 2);
    EXPECT_EQ(bite->ColorFlags, 2);
  }
}

}  // namespace
