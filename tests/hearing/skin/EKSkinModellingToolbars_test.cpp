// The hearing-shell skin's three toolbars and their click dispatch: the
// order and set-up of the buttons, the step of each button, what a click
// does with the open editor and what it hands over to the steps, and the
// view buttons' enabling per step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/RedrawSortingUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/skin/EKSkinModellingToolbars.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/ModellingDispatchFixtures.h"
#include "skins/SkinTestSupport.h"

namespace {

using dispatchfix::kViewColumns;
using dispatchfix::TRecordingEditor;
using dispatchfix::TRecordingModellingSkin;

// The material selection as the dispatch sees it.
class TRecordingSelection : public TObject, public IModellingMaterialSelection {
 public:
  bool SelectionVisible() const override { return Visible; }
  void SetSelectionEditor(IFeatureEditor* editor) override { Editor = editor; }
  // Returns at once instead of waiting for a user. The global flag is sampled here because it is
  // lowered again by the time the click returns, when a test could no longer see it raised.
  void ShowSelectionModal() override {
    ++Shown;
    SortingSuppressed = RedrawSortingSuppressed;
  }
  std::string WorkingOrderFile() const override { return Order; }
  bool Visible = false;
  std::string Order;
  IFeatureEditor* Editor = nullptr;
  int32_t Shown = 0;
  bool SortingSuppressed = false;
};

// A document with the skin and its toolbars, the main window recording.
class ModellingToolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    auto skin = std::make_unique<TRecordingModellingSkin>();
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    Host.Active = &Document;
    Skin->CreateToolbars();
    // The property is global and clicks on most steps switch it off, so it is set again for each
    // test. Otherwise the result of one test would depend on those before it.
    GlobalMordanaProperty().AutoRebuild = true;
  }
  // Editor is declared after Document and so is destroyed first. Detaching it here keeps the
  // document from holding a pointer to an editor that is gone.
  void TearDown() override { Document.SetActiveFeatureForm(nullptr); }

  // The name must be that of a button on the process toolbar, as the found pointer is dereferenced
  // without a check.
  TSkinButton& Process(const std::string& name) { return *Skin->GetProcessToolbar()->FindButton(name); }
  // A click as the step buttons receive it (the toolbar's own click needs
  // the button enabled).
  void Click(const std::string& name) { Skin->ProcessButtonClick(Process(name)); }
  void OpenEditor() { Document.SetActiveFeatureForm(&Editor); }

  TRecordingSkinHost Host;
  TAssyForm Document;
  TRecordingModellingSkin* Skin = nullptr;
  TRecordingEditor Editor;
};

// Lists the entries in order with "|" for a separator, so one comparison covers the names, their
// order and the places of the gaps.
std::vector<std::string> ButtonNames(const TSkinToolbar& bar) {
  std::vector<std::string> names;
  for (const TSkinToolbarEntry& entry : bar.Entries()) names.push_back(entry.Button ? entry.Button->Name() : "|");
  return names;
}

TEST_F(ModellingToolbars, ButtonsStandInTableOrderWithTheirImagesAndKinds) {
  const TSkinToolbar& process = *Skin->GetProcessToolbar();
  EXPECT_EQ(ButtonNames(process), (std::vector<std::string>{"btnEKSaveTree",
                                                            "|",
                                                            "btnEKopen",
                                                            "btnEKOffsetSurface",
                                                            "btnEKRemoveCracks",
                                                            "btnEKFillet",
                                                            "btnEKStepVent1",
                                                            "btnEKRemoveMaterial",
                                                            "btnEKelectronics",
                                                            "btnEKaddmaterial",
                                                            "btnEKintersection",
                                                            "btnEKshell",
                                                            "btnEKvent",
                                                            "btnEKphoneexit",
                                                            "btnEKfinalposition",
                                                            "btnEKfinal",
                                                            "|",
                                                            "btnEKSaveModel",
                                                            "|",
                                                            "btnEKopenelectronics",
                                                            "btnEKopenphone"}));
  EXPECT_EQ(ButtonNames(*Skin->GetViewToolbar()),
            (std::vector<std::string>{"btnEKViewOriginalImpression", "btnEKViewEar", "btnEKViewShell",
                                      "btnEKViewElectronic", "btnEKViewPhone", "btnEKViewWaxTrap", "btnEKViewFacePlate",
                                      "btnEKViewSpline", "btnEKViewDifference", "btnEKViewFacePlateTotal",
                                      "btnEKViewHead", "|", "btnEKViewOptimalAttr"}));

  for (const TSkinToolbarEntry& entry : process.Entries()) {
    if (!entry.Button) {
      EXPECT_EQ(entry.SeparatorSize, 40);
      continue;
    }
    const TSkinButton& b = *entry.Button;
    EXPECT_NE(dynamic_cast<const EKSkinModellingUnit::TProcessToolBarButton97*>(&b), nullptr) << b.Name();
    EXPECT_EQ(b.GetWidth(), 36);
    EXPECT_EQ(b.GetHeight(), 36);
    EXPECT_TRUE(b.GetCaption().empty());
    EXPECT_TRUE(b.GetShowHint());
    EXPECT_TRUE(b.GetAllowAllUp());
    // All process buttons start disabled. They become usable only after a step has been clicked,
    // which a later test checks on the save and final buttons.
    EXPECT_FALSE(b.GetEnabled()) << b.Name();
  }
  EXPECT_EQ(Skin->FBtnSaveTree->GetImageIndex(), 1);
  EXPECT_EQ(Skin->FBtnStepVent1->GetImageIndex(), 44);
  EXPECT_EQ(Skin->FBtnOffsetSurface->GetHint(), "Plane cut + surface offset");
  EXPECT_EQ(Skin->FBtnOpenPhone->GetHint(), "Choose Transducer");
  EXPECT_TRUE(Skin->FBtnOpenElectronics->GetVisible());
  // Both choose buttons stand on the bar, but only the electronics one is shown.
  EXPECT_FALSE(Skin->FBtnOpenPhone->GetVisible());

  // View buttons toggle each by itself: the group is the image index.
  for (const TSkinToolbarEntry& entry : Skin->GetViewToolbar()->Entries()) {
    if (!entry.Button) continue;
    EXPECT_NE(dynamic_cast<const tViewToolBarButton97*>(entry.Button.get()), nullptr);
    EXPECT_EQ(entry.Button->GetGroupIndex(), entry.Button->GetImageIndex());
    EXPECT_FALSE(entry.Button->GetEnabled());
  }
  EXPECT_EQ(Skin->FBtnViewOptimalAttr->GetHint(), "View in skin color");
  EXPECT_FALSE(Skin->GetViewToolbar()->GetVisible());

  // Of the three pressed active-transform buttons "Place Vent" stays down.
  const TSkinToolbar& active = *Skin->FActiveTransformBar;
  EXPECT_EQ(active.Name(), "ActiveTransformBar");
  EXPECT_FALSE(active.GetVisible());
  std::vector<std::string> down;
  for (const TSkinToolbarEntry& entry : active.Entries()) {
    ASSERT_NE(dynamic_cast<const TActiveTransformToolBarButton97*>(entry.Button.get()), nullptr);
    // All share group 1, where pressing one button releases the others. That is why setting
    // several down while the bar is made leaves just one pressed.
    EXPECT_EQ(entry.Button->GetGroupIndex(), 1);
    EXPECT_TRUE(entry.Button->GetEnabled());
    if (entry.Button->GetDown()) down.push_back(entry.Button->Name());
  }
  EXPECT_EQ(active.ButtonCount(), 7);
  EXPECT_EQ(down, std::vector<std::string>{"btnEKActiveTransformVent"});

  // The process toolbar goes first on the document's left dock.
  ASSERT_FALSE(Host.Placed.empty());
  // Searched for and not compared by index, as other bars are placed through the same host.
  EXPECT_NE(std::find(Host.Placed.begin(), Host.Placed.end(),
                      std::make_pair(std::string("ProcessToolBar"), std::string("DockLeft"))),
            Host.Placed.end());
  EXPECT_NE(std::find(Host.Positions.begin(), Host.Positions.end(), std::make_pair(std::string("ProcessToolBar"), 0)),
            Host.Positions.end());
  // The glyphs are the icon module's pictures of the image index.
  EXPECT_NE(process.ImageFile(44).find("Images/Ostrava/Buttons/Image44.png"), std::string::npos);
  // The number in the file name has at least two digits: index 7 gives Image07.png, index 44 gives
  // Image44.png.
  EXPECT_NE(process.ImageFile(7).find("Image07.png"), std::string::npos);
}

// The lookup compares names exactly, so "btnEKFILLET" is not the fillet step and falls to 18, as
// do unknown and empty names. Step 18 is thus both the save-tree button and the fallback. In this
// table the visible selection matters for one button: "btnEKopenelectronics" gives 0 while the
// selection is hidden and 18 while it is shown.
TEST(ModellingProcessSteps, EachButtonNameGivesItsStep) {
  const struct {
    const char* Name;
    bool SelectionVisible;
    int32_t Step;
  } cases[] = {
      {"btnEKSaveTree", false, 18},       {"btnEKopen", false, 1},
      {"btnEKOffsetSurface", false, 2},   {"btnEKFillet", false, 4},
      {"btnEKStepVent1", false, 5},       {"btnEKelectronics", false, 7},
      {"btnEKintersection", false, 9},    {"btnEKshell", false, 10},
      {"btnEKoring", false, 11},          {"btnEKvent", false, 12},
      {"btnEKfinalposition", false, 14},  {"btnEKfinal", false, 16},
      {"btnEKSaveModel", false, 17},      {"btnEKopenelectronics", false, 0},
      {"btnEKopenelectronics", true, 18}, {"btnEKopenphone", false, 18},
      {"btnEKFILLET", false, 18},         {"", false, 18},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProcessStepOfButton(c.Name, c.SelectionVisible), c.Step) << c.Name << " " << c.SelectionVisible;
}

TEST_F(ModellingToolbars, ClickingTheOpenStepKeepsItsEditorAndHandsNothingOver) {
  Click("btnEKFillet");
  ASSERT_EQ(Skin->Steps, std::vector<int32_t>{4});
  // The recording skin notes the requested step without performing it, so the test has to move the
  // current step itself.
  Skin->FCurrentStep = 4;
  OpenEditor();

  Click("btnEKFillet");
  EXPECT_EQ(Editor.Accepted, 0);
  EXPECT_EQ(Editor.Cancelled, 0);
  EXPECT_TRUE(Editor.Visible);
  // Still the single entry from the first click; the second one was not passed on.
  EXPECT_EQ(Skin->Steps, std::vector<int32_t>{4});
  // The buttons are drawn again, the clicked one pressed.
  auto& fillet = dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97&>(Process("btnEKFillet"));
  EXPECT_EQ(fillet.State, TProcessButtonState::Pressed);
  EXPECT_EQ(dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97&>(Process("btnEKshell")).State,
            TProcessButtonState::Raised);
}

TEST_F(ModellingToolbars, OpenScannedModelRunsAgainWhileItsOwnEditorIsOpen) {
  // The output base is this path without its "_ModellingTree.qvm" ending, which leaves
  // "/orders/A12".
  Skin->FTreeFileCopy = "/orders/A12_ModellingTree.qvm";
  Click("btnEKopen");
  // Step, output base and dialogs are changed or emptied after the first click, so whatever is
  // found in them below must come from the second one.
  Skin->FCurrentStep = 5;
  Skin->FOutputBase.clear();
  Host.Dialogs.clear();
  OpenEditor();

  Click("btnEKopen");
  EXPECT_EQ(Editor.Accepted + Editor.Cancelled, 0);
  EXPECT_EQ(Skin->FCurrentStep, 1);
  EXPECT_EQ(Skin->FOutputBase, "/orders/A12");
  ASSERT_EQ(Host.Dialogs.count("OpenDialogModel"), 1u);
  EXPECT_EQ(Host.Dialogs["OpenDialogModel"].Filter, "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps");
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  // Step 1 is carried out by the click handling itself and never reaches the recorded step
  // sequence.
  EXPECT_TRUE(Skin->Steps.empty());
  // Opening the impression ends a suppression left by the start.
  RedrawSortingSuppressed = true;
  Click("btnEKopen");
  EXPECT_FALSE(RedrawSortingSuppressed);
}

// The direction is judged against the current step: from 10 to 4 the open editor is cancelled,
// from 4 to 10 it is accepted.
TEST_F(ModellingToolbars, GoingBackCancelsTheEditorAndForwardAcceptsIt) {
  Skin->FActiveTransformBar->SetVisible(true);
  Skin->FCurrentStep = 10;
  Skin->FCurrentStepButton = "btnEKshell";
  OpenEditor();
  Click("btnEKFillet");
  EXPECT_EQ(Editor.Cancelled, 1);
  EXPECT_EQ(Editor.Accepted, 0);
  EXPECT_FALSE(Skin->FActiveTransformBar->GetVisible());
  EXPECT_EQ(Skin->Steps, std::vector<int32_t>{4});

  // The step sequence sets the current step; here the test does.
  Skin->FCurrentStep = 4;
  // Shown again by hand, because the click back to step 4 has hidden it. The click to step 10 must
  // leave it visible.
  Skin->FActiveTransformBar->SetVisible(true);
  Click("btnEKshell");
  EXPECT_EQ(Editor.Accepted, 1);
  // The one cancel of the first click; going forward adds none.
  EXPECT_EQ(Editor.Cancelled, 1);
  EXPECT_TRUE(Skin->FActiveTransformBar->GetVisible());
  EXPECT_EQ(Skin->Steps, (std::vector<int32_t>{4, 10}));
  EXPECT_EQ(Skin->FCurrentStepButton, "btnEKshell");
}

TEST_F(ModellingToolbars, ChooseElectronicsWithAnEditorOpenLeavesTheDrawingAndTheCurrentButton) {
  Click("btnEKelectronics");
  Skin->FCurrentStep = 7;
  OpenEditor();
  Click("btnEKopenelectronics");
  EXPECT_EQ(Skin->FCurrentStepButton, "btnEKelectronics");
  EXPECT_EQ(dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97&>(Process("btnEKelectronics")).State,
            TProcessButtonState::Pressed);
  EXPECT_EQ(dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97&>(Process("btnEKopenelectronics")).State,
            TProcessButtonState::Raised);
  // Only the first click is recorded. The choose button is no step of its own here, so it neither
  // takes over the pressed look nor requests anything.
  EXPECT_EQ(Skin->Steps, std::vector<int32_t>{7});
}

TEST_F(ModellingToolbars, ThePlacementEditorIsClosedAndItsFeatureRebuiltInsteadOfAccepted) {
  auto feature = std::make_unique<TOInitialPlacementFeature>(&Document);
  TOInitialPlacementFeature* placement = feature.get();
  Document.FeatureTree.Add(nullptr, "Initial Placement")->SetData(feature.release());
  Skin->BindTreeItems();
  // The binding goes by the name in the tree. If it failed, the click could not tell that the open
  // editor belongs to the initial placement, and the checks below would mean nothing.
  ASSERT_EQ(Skin->FInitialPlacement, placement);
  // The editor is given the feature it edits, which is how the click can recognise the placement
  // editor and treat it differently from others.
  Editor.Feature = placement;
  Skin->FCurrentStep = 7;
  Skin->FCurrentStepButton = "btnEKelectronics";
  OpenEditor();
  Click("btnEKintersection");
  // Neither counter moves, although going from step 7 to step 9 would accept any ordinary editor.
  EXPECT_EQ(Editor.Accepted + Editor.Cancelled, 0);
  EXPECT_FALSE(Editor.Visible);
  EXPECT_EQ(Document.GetActiveFeatureForm(), nullptr);
  // From the spline cut on, the initial placement no longer draws its
  // components; below it, it does.
  EXPECT_FALSE(placement->DrawComponents);
  Click("btnEKelectronics");
  EXPECT_TRUE(placement->DrawComponents);
  // Closing the placement editor does not swallow the click: both requested steps are still handed
  // over, in order.
  EXPECT_EQ(Skin->Steps, (std::vector<int32_t>{9, 7}));
}

TEST_F(ModellingToolbars, ChooseElectronicsShowsTheSelectionOnlyWhileItIsHidden) {
  auto owned = std::make_unique<TRecordingSelection>();
  // The reference is taken before ownership passes to the skin and stays valid because the object
  // itself does not move.
  TRecordingSelection& selection = *owned;
  Skin->SetSelectMaterialsForm(std::move(owned));
  Skin->FCurrentStep = 7;
  OpenEditor();
  Click("btnEKopenelectronics");
  EXPECT_EQ(selection.Shown, 1);
  EXPECT_EQ(selection.Editor, &Editor) << "the selection knows the editor it was opened over";
  EXPECT_TRUE(selection.SortingSuppressed) << "redraws behind the modal selection skip the depth sort";
  // The suppression lasts only as long as the modal call; left on, it would affect all later
  // redraws.
  EXPECT_FALSE(RedrawSortingSuppressed);
  // Now the same button maps to step 18 instead of 0, and the second click must not open the
  // selection on top of itself.
  selection.Visible = true;
  Click("btnEKopenelectronics");
  EXPECT_EQ(selection.Shown, 1);
  EXPECT_TRUE(Skin->Steps.empty());
}

TEST_F(ModellingToolbars, SaveModelHandsOverStep17AndAutoRebuildStaysOnForSteps14And16) {
  Click("btnEKSaveModel");
  EXPECT_EQ(Skin->Steps, std::vector<int32_t>{17});
  // Set to true in SetUp, so this shows that saving left it alone. The later click on the vent,
  // step 12, is the one that switches it off.
  EXPECT_TRUE(GlobalMordanaProperty().AutoRebuild);
  Click("btnEKfinalposition");
  EXPECT_TRUE(GlobalMordanaProperty().AutoRebuild);
  Click("btnEKvent");
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  EXPECT_EQ(Skin->Steps, (std::vector<int32_t>{17, 14, 12}));
  // The step's work is timed under its label.
  EXPECT_TRUE(Skin->FBtnSaveTree->GetEnabled());
  EXPECT_TRUE(Skin->FBtnFinal->GetEnabled());
}

TEST_F(ModellingToolbars, SavingTheTreeWritesTheChosenFileAndACancelChangesNothing) {
  Skin->FSaveFolder = "/orders/";
  Click("btnEKSaveTree");  // cancelled: no answer
  ASSERT_EQ(Host.SaveDialogs.size(), 1u);
  EXPECT_EQ(Host.SaveDialogs[0].Filter, "Quorin file (*.qvm)|*.qvm");
  EXPECT_EQ(Host.SaveDialogs[0].InitialDir, "/orders/");
  EXPECT_TRUE(Host.SaveDialogs[0].FileName.empty());
  // The order file name is set only once a file has been chosen, so a cancel must leave it empty.
  EXPECT_TRUE(Skin->FOrderFileName.empty());

  std::vector<std::string> written;
  // Takes the place of the real tree writer and only notes the file name. The list is captured by
  // reference, so it has to outlive the click.
  Document.TreeFileWriter = [&written](const std::string& file, TAssyForm&) { written.push_back(file); };
  const std::string file = ::testing::TempDir() + "ModellingToolbarsTree.qvm";
  // Clears what an earlier run may have left, so that the save begins without a file of that name.
  std::remove(file.c_str());
  Host.SaveAnswers = {file};
  Click("btnEKSaveTree");
  EXPECT_EQ(written, std::vector<std::string>{file});
  // The order's name is the tree's with the extension changed: ModellingToolbarsTree.qvm gives
  // ModellingToolbarsTree.xml in the same folder.
  EXPECT_EQ(Skin->FOrderFileName, ::testing::TempDir() + "ModellingToolbarsTree.xml");

  // The selection's working order is copied beside the tree, over an older
  // copy.
  auto owned = std::make_unique<TRecordingSelection>();
  owned->Order = ::testing::TempDir() + "ModellingToolbarsWorking.xml";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // click copies the file.
  std::ofstream(owned->Order) << "<Order/>";
  // An older copy with different text. If the copy were refused because the target exists, "old"
  // would be read back below.
  std::ofstream(Skin->FOrderFileName) << "old";
  Skin->SetSelectMaterialsForm(std::move(owned));
  std::remove(file.c_str());
  Host.SaveAnswers = {file};
  Click("btnEKSaveTree");
  std::ifstream copied(Skin->FOrderFileName);
  std::string text;
  std::getline(copied, text);
  EXPECT_EQ(text, "<Order/>");
  EXPECT_TRUE(Skin->Steps.empty());
}

TEST_F(ModellingToolbars, ViewButtonsAreEnabledByTheTableOfTheStep) {
  // A row by the columns of kViewColumns; -8 and -14 follow entries 8 and
  // 14 of the steps reached.
  const struct {
    std::vector<int32_t> Steps;
    int32_t Row[11];
  } table[] = {
      {{1, 2, 3, 4, 5, 6}, {1, 1, 1, 0, -8, -8, -14, 0, -8, 0, 0}},
      {{7, 8, 9}, {1, 1, 1, 0, 1, 1, -14, 0, 1, 0, 0}},
      {{10}, {1, 1, 1, 1, 1, 1, -14, 0, 1, 1, 0}},
      {{12}, {1, 1, 1, 1, 1, 1, -14, 1, 1, 1, 0}},
      {{13}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {{14}, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}},
      {{16}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  // Each row runs twice, first with no step reached and then with all of them. Fixed cells must
  // give the same result both times, while negative cells must follow the flags.
  for (bool reached : {false, true})
    for (const auto& row : table)
      for (int32_t step : row.Steps) {
        Skin->FStepReached.fill(reached);
        // Switched on beforehand, so the check after the loop would notice if the call turned it
        // off.
        Skin->FBtnViewHead->SetEnabled(true);
        Skin->SetViewButtonsForStep(static_cast<uint8_t>(step));
        for (int32_t i = 0; i < 11; ++i) {
          // For step 7, column 6 holds -14: expected off in the first pass and on in the second.
          // Column 3 holds 0 and stays off in both.
          const bool expected = row.Row[i] < 0 ? reached : row.Row[i] == 1;
          // The table holds pointers to members, so the same column index picks the matching
          // button out of this skin.
          EXPECT_EQ((Skin->*kViewColumns[i])->GetEnabled(), expected)
              << "step " << step << " column " << i << " reached " << reached;
        }
        EXPECT_TRUE(Skin->FBtnViewHead->GetEnabled()) << "the head button is left alone";
      }

  // A click on a step marks every step reached before the views are set.
  Skin->FStepReached.fill(false);
  Click("btnEKFillet");
  EXPECT_TRUE(Skin->FBtnViewElectronic->GetEnabled());
  // The click sets the head button separately from the table: off for step 4, on for step 9.
  EXPECT_FALSE(Skin->FBtnViewHead->GetEnabled());
  Click("btnEKintersection");
  EXPECT_TRUE(Skin->FBtnViewHead->GetEnabled());
}

// A document whose language store answers every key with a text of its own.
class TTranslatingDocument : public TAssyForm {
 public:
  // Ignores the default text and answers with the key itself, so a hint shows which key was asked
  // for. A button with a wrong key would stand out at once.
  void GetText(const std::string& key, const std::string&, std::string& text) override { text = "T:" + key; }
};

TEST(ModellingToolbarHints, ALanguageUpdateGivesEveryButtonTheTextOfItsKey) {
  TTranslatingDocument document;
  auto made = std::make_unique<TekSkinModelling>();
  // Taken before the move. The document owns the skin from then on, and the reference remains good
  // while the document lives.
  TekSkinModelling& skin = *made;
  document.SetSkin(std::move(made));
  skin.CreateToolbars();
  // Made with its resource text; translated by its own key.
  EXPECT_EQ(skin.FBtnOffsetSurface->GetHint(), "Plane cut + surface offset");
  // Making the toolbars does not ask the language store, as the check above shows; the translated
  // texts arrive only with this call.
  skin.UpdateToolbarHints();
  EXPECT_EQ(skin.FBtnOffsetSurface->GetHint(), "T:Ostrava_strOffsetSurface");
  EXPECT_EQ(skin.FBtnRemoveMaterial->GetHint(), "T:Ostrava_strAddRemoveMaterial");
  // Two buttons share one key, as both stand for adding and removing material.
  EXPECT_EQ(skin.FBtnAddMaterial->GetHint(), "T:Ostrava_strAddRemoveMaterial");
  EXPECT_EQ(skin.FBtnOpenElectronics->GetHint(), "T:Ostrava_strChooseElectronics");
  EXPECT_EQ(skin.FBtnViewOptimalAttr->GetHint(), "T:Ostrava_strViewInSkinColor");
  EXPECT_EQ(skin.FBtnActiveTransformTelecoil->GetHint(), "T:Ostrava_strTransformTeleCoil");
  EXPECT_EQ(skin.FActiveTransformBar->GetCaption(), "T:Ostrava_strActiveTransformBar");
  // Without a key of its own the transducer choice keeps its text.
  EXPECT_EQ(skin.FBtnOpenPhone->GetHint(), "Choose Transducer");
}

}  // namespace
