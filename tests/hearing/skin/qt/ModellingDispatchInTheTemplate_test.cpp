// The process buttons' dispatch over the shipped template tree, the skin
// bound to it: what a click does with the editor open on one of the
// template's own features, what it hands over to the steps, and the view
// buttons' enabling per step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/qt/OTipFittingsOstravaFormUnit.h"
#include "hearing/skin/EKSkinModellingToolbars.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/ModellingDispatchFixtures.h"
#include "hearing/skin/qt/ModellingTemplateFixtures.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "skins/SkinTestSupport.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

using dispatchfix::kViewColumns;
using dispatchfix::TRecordingEditor;
using dispatchfix::TRecordingModellingSkin;

// Each test gets its own document with the template loaded and a recording skin that the document
// owns. The member order matters: the saved settings are copied before SetUp changes them, the
// message sink outlives the scope that refers to it, and the editor, declared last, is destroyed
// before the document.
class ModellingDispatchInTheTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    templatefix::RegisterModellingTemplateForms();
    GlobalMordanaProperty().Edition = 1;
    GlobalMordanaProperty().AutoRebuild = false;
    ASSERT_TRUE(std::filesystem::exists(templatefix::ModellingTemplateFile()))
        << templatefix::ModellingTemplateFile() << " is made by the build";
    auto made = std::make_unique<TRecordingModellingSkin>();
    // The plain pointer is taken before the skin is moved into the document. From then on the
    // document owns the skin, and this pointer is only good while the document keeps it.
    skin = made.get();
    doc->SetSkin(std::move(made));
    doc->LoadTreeFile(templatefix::ModellingTemplateFile());
    // A tree with one item or none counts as a failed load, and the last recorded message is
    // printed to tell why. Binding comes after this check because it needs the loaded items.
    ASSERT_GT(doc->FeatureTree.Count(), 1) << messages.LastText();
    skin->BindTreeItems();
    skin->SetHost(&host);
    host.Active = doc.get();
    skin->CreateToolbars();
  }
  void TearDown() override {
    // The editor is a fixture member that goes away before the document does, so the document has
    // to let go of it here or it would be left pointing at a destroyed object.
    if (doc) doc->SetActiveFeatureForm(nullptr);
    GlobalMordanaProperty() = saved;
  }

  // Name has to be a button of the process toolbar, since the pointer found is dereferenced at
  // once.
  TSkinButton& Process(const std::string& name) { return *skin->GetProcessToolbar()->FindButton(name); }
  void Click(const std::string& name) { skin->ProcessButtonClick(Process(name)); }
  TProcessButtonState Drawn(const std::string& name) {
    // A cast to a reference throws std::bad_cast when the button is of another type, so a wrong
    // type fails the test instead of yielding a state.
    return dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97&>(Process(name)).State;
  }
  // The recording editor opened on the template item Node.
  void EditNode(const char* node) {
    // A fresh editor sets the accept and cancel counts back, so a test's expectations count from
    // its latest EditNode call.
    editor = TRecordingEditor();
    editor.Item = skin->NamedItem(node);
    ASSERT_NE(editor.Item, nullptr) << node << " is not in the template";
    doc->SetActiveFeatureForm(&editor);
  }

  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  // Members are built before SetUp runs, so the comma expression brings up the Qt application
  // first; a widget cannot be constructed without one.
  std::unique_ptr<TAssyForm> doc = (QtTestApp(), std::make_unique<TAssyForm>());
  TRecordingModellingSkin* skin = nullptr;
  TRecordingEditor editor;
};

TEST_F(ModellingDispatchInTheTemplate, TheOpenStepStaysAndEarlierAndLaterStepsCancelOrAccept) {
  // "Fillet" over its own editor: nothing accepted, cancelled or handed over.
  Click("btnEKFillet");
  // With no editor open the click hands its step straight over. Steps is not cleared within this
  // test, so the later expectations compare the whole history.
  ASSERT_EQ(skin->Steps, std::vector<int32_t>{4});
  skin->FCurrentStep = 4;
  EditNode("fillet Tip");
  ASSERT_EQ(editor.GetFeature(), skin->FNewFilletTip);
  Click("btnEKFillet");
  EXPECT_EQ(editor.Accepted + editor.Cancelled, 0);
  EXPECT_TRUE(editor.Visible);
  EXPECT_EQ(skin->Steps, std::vector<int32_t>{4});
  EXPECT_EQ(Drawn("btnEKFillet"), TProcessButtonState::Pressed);
  EXPECT_EQ(Drawn("btnEKshell"), TProcessButtonState::Raised);

  // From 4 to 10 the fillet's editor is accepted.
  skin->FActiveTransformBar->SetVisible(true);
  Click("btnEKshell");
  EXPECT_EQ(editor.Accepted, 1);
  EXPECT_EQ(editor.Cancelled, 0);
  // The bar was shown just before the click, so finding it still visible proves that accepting
  // leaves it alone, unlike the cancelling click further down.
  EXPECT_TRUE(skin->FActiveTransformBar->GetVisible());
  EXPECT_EQ(skin->Steps, (std::vector<int32_t>{4, 10}));

  // From 10 back to 4 the shell's editor is cancelled and the bar hidden.
  skin->FCurrentStep = 10;
  EditNode("Shell Feature");
  ASSERT_EQ(editor.GetFeature(), skin->FShellFeature);
  Click("btnEKFillet");
  EXPECT_EQ(editor.Cancelled, 1);
  EXPECT_EQ(editor.Accepted, 0);
  EXPECT_FALSE(skin->FActiveTransformBar->GetVisible());
  // The three entries come from the first, third and fourth clicks; the second one, made over the
  // fillet's own editor, added none.
  EXPECT_EQ(skin->Steps, (std::vector<int32_t>{4, 10, 4}));
  EXPECT_EQ(skin->FCurrentStepButton, "btnEKFillet");
}

TEST_F(ModellingDispatchInTheTemplate, TheTemplatesPlacementEditorsAreClosedInsteadOfAccepted) {
  auto* placement = dynamic_cast<TOInitialPlacementFeature*>(skin->FInitialPlacement);
  ASSERT_NE(placement, nullptr) << "the template's initial placement is a placement feature";
  for (const char* node : {"Initial Placement", "Place Components"}) {
    SCOPED_TRACE(node);
    // Step and button are set again in each pass because the click at the end of the previous pass
    // has moved the skin on and closed the editor.
    skin->FCurrentStep = 7;
    skin->FCurrentStepButton = "btnEKelectronics";
    EditNode(node);
    ASSERT_NE(GetFeatureInterface(editor.GetFeature()), nullptr);
    Click("btnEKintersection");
    EXPECT_EQ(editor.Accepted + editor.Cancelled, 0) << "closed, not accepted";
    EXPECT_FALSE(editor.Visible);
    EXPECT_EQ(doc->GetActiveFeatureForm(), nullptr);
  }
  // From the spline cut on the initial placement no longer draws its
  // components; below it, it does.
  EXPECT_FALSE(placement->DrawComponents);
  // The loop left no editor open, so this click goes back to an earlier step without one to close,
  // and the drawing of the components has to come back on.
  Click("btnEKelectronics");
  EXPECT_TRUE(placement->DrawComponents);
}

TEST_F(ModellingDispatchInTheTemplate, OpenScannedModelRunsAgainOverItsOwnEditor) {
  skin->FTreeFileCopy = "/orders/A12_ModellingTreeOut.qvm";
  Click("btnEKopen");
  ASSERT_EQ(skin->FCurrentStepButton, "btnEKopen");
  skin->FCurrentStep = 5;
  // The first click has already filled the output base and the dialog record. Both are emptied so
  // that the expectations below can only be met by the second click.
  skin->FOutputBase.clear();
  host.Dialogs.clear();
  EditNode("File Impression");
  Click("btnEKopen");
  EXPECT_EQ(editor.Accepted + editor.Cancelled, 0);
  EXPECT_EQ(skin->FCurrentStep, 1);
  // The base is the tree copy's path without its ending: "/orders/A12_ModellingTreeOut.qvm" loses
  // "_ModellingTreeOut.qvm" and leaves "/orders/A12".
  EXPECT_EQ(skin->FOutputBase, "/orders/A12");
  EXPECT_EQ(host.Dialogs.count("OpenDialogModel"), 1u);
  EXPECT_TRUE(skin->TreeFieldItem("FFileImpression")->GetSelected());
  EXPECT_TRUE(skin->Steps.empty());
}

TEST_F(ModellingDispatchInTheTemplate, ChooseElectronicsOverAnEditorLeavesTheDrawingAndTheCurrentButton) {
  Click("btnEKelectronics");
  skin->FCurrentStep = 7;
  EditNode("Initial Placement");
  Click("btnEKopenelectronics");
  EXPECT_EQ(skin->FCurrentStepButton, "btnEKelectronics");
  EXPECT_EQ(Drawn("btnEKelectronics"), TProcessButtonState::Pressed);
  EXPECT_EQ(Drawn("btnEKopenelectronics"), TProcessButtonState::Raised);
  // The single 7 comes from the first click; choosing the electronics handed over no step.
  EXPECT_EQ(skin->Steps, std::vector<int32_t>{7});

  // Save model hands over step 17 and nothing else.
  doc->SetActiveFeatureForm(nullptr);
  Click("btnEKSaveModel");
  EXPECT_EQ(skin->Steps, (std::vector<int32_t>{7, 17}));
}

TEST_F(ModellingDispatchInTheTemplate, EachStepButtonEnablesTheViewButtonsOfItsRow) {
  // A row by the columns of kViewColumns. A click marks every step
  // reached, so the entries that follow steps 8 and 14 are on after it.
  const struct {
    const char* Button;
    int32_t Step;
    // The flags are not simply cumulative: the column at index 7 is on for steps 12 and 13, off
    // again for 14 and on for 16, so a click must also switch buttons off.
    bool Row[11];
  } table[] = {
      {"btnEKOffsetSurface", 2, {1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0}},
      {"btnEKRemoveMaterial", 6, {1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0}},
      {"btnEKaddmaterial", 8, {1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0}},
      {"btnEKshell", 10, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}},
      {"btnEKvent", 12, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"btnEKphoneexit", 13, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
      {"btnEKfinalposition", 14, {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0}},
      {"btnEKfinal", 16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& row : table) {
    // Without this reset the steps marked by the previous row would still count, and a row would
    // depend on its place in the table.
    skin->FStepReached.fill(false);
    Click(row.Button);
    ASSERT_EQ(skin->Steps.back(), row.Step);
    // The 11 has to agree with both the length of Row and the number of entries in kViewColumns,
    // whose elements are member pointers applied to the skin.
    for (int32_t i = 0; i < 11; ++i)
      EXPECT_EQ((skin->*kViewColumns[i])->GetEnabled(), row.Row[i]) << row.Button << " column " << i;
  }

  // Before the steps are marked, the entries that follow step 8 stay off in
  // steps 1 to 6, and the wax guard's (step 14) up to step 12.
  skin->FStepReached.fill(false);
  for (uint8_t step : {1, 6, 12}) {
    // Calling this directly, without a click, leaves the steps unmarked, so only the step passed
    // in counts: 1 and 6 give off, 12 gives on. The cast to int prints the step as a number
    // instead of a character.
    skin->SetViewButtonsForStep(step);
    EXPECT_EQ(skin->FBtnViewElectronic->GetEnabled(), step > 6) << int(step);
    EXPECT_EQ(skin->FBtnViewPhone->GetEnabled(), step > 6) << int(step);
    EXPECT_EQ(skin->FBtnViewFacePlateTotal->GetEnabled(), step > 6) << int(step);
    EXPECT_FALSE(skin->FBtnViewWaxTrap->GetEnabled()) << int(step);
    EXPECT_TRUE(skin->FBtnViewEar->GetEnabled()) << int(step);
  }
  skin->MarkStepsReached();
  // Step 1 left these same buttons off in the loop above. They come on now because the marked
  // steps count as well as the step passed in.
  skin->SetViewButtonsForStep(1);
  EXPECT_TRUE(skin->FBtnViewElectronic->GetEnabled());
  EXPECT_TRUE(skin->FBtnViewWaxTrap->GetEnabled());
}

TEST_F(ModellingDispatchInTheTemplate, TheDifferenceViewShowsTheMapsColourScaleWhileItIsOn) {
  auto* map = dynamic_cast<TODiffMapFeatureForm*>(skin->FDifferenceMap);
  ASSERT_NE(map, nullptr) << "the template's difference map is a difference-map form";
  TColorMapForm& scale = map->ColorMap();
  ASSERT_FALSE(scale.isVisible());
  TSkinButton& button = *skin->FBtnViewDifference;
  button.SetEnabled(true);
  button.SetDown(true);
  // The handler is called directly, so the test itself first puts the button into the down state
  // that a click would have given it.
  skin->HandleViewButton(button);
  ASSERT_TRUE(scale.isVisible());
  // Lets pending show and paint events run before the widget is grabbed.
  QApplication::processEvents();
  // The scale's bar is drawn: a dark band in its light box (the empty
  // template's map is grey, having no differences yet).
  const QImage shot = scale.grab().toImage();
  // Saving an image does not create missing folders. The picture is only kept for looking at; no
  // expectation depends on it.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  shot.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/template-difference-scale.png"));
  const QImage bar = map->ColorMap().PaintBox1->grab().toImage();
  int32_t dark = 0;
  for (int32_t y = 0; y < bar.height(); ++y)
    for (int32_t x = 0; x < bar.width(); ++x) {
      if (qGray(bar.pixel(x, y)) < 160) ++dark;
    }
  // More than a tenth of the pixels must be darker than grey level 160; a bar of 20 by 200 would
  // need over 400 of its 4000. An empty grab fails too, as 0 is not greater than 0.
  EXPECT_GT(dark, bar.width() * bar.height() / 10) << "the colour bar is drawn";

  button.SetDown(false);
  skin->HandleViewButton(button);
  EXPECT_FALSE(scale.isVisible());
  EXPECT_FALSE(button.GetDown());
}

TEST_F(ModellingDispatchInTheTemplate, TheWaxGuardViewTellsTheTransducerExitEditor) {
  ASSERT_NE(skin->FNewTransducerExit, nullptr);
  // Before the editor was first opened there is nothing to tell.
  skin->ShowWaxTrap();
  std::unique_ptr<IFeatureEditor> made = std::make_unique<TOTipFittingsOstravaForm>(doc.get());
  // The typed pointer is taken before the editor is passed to SetForm, so the test can go on
  // reading it whatever becomes of the local owner.
  auto* exitEditor = dynamic_cast<TOTipFittingsOstravaForm*>(made.get());
  skin->FNewTransducerExit->SetForm(made);
  ASSERT_EQ(skin->FNewTransducerExit->GetForm(), static_cast<IFeatureEditor*>(exitEditor));
  TSkinButton& button = *skin->FBtnViewWaxTrap;
  button.SetEnabled(true);
  // Starting with the button up checks that this state is passed on as well, and the last pass
  // checks that it can be taken back. The flag runs opposite to the button: down means not hidden.
  for (bool down : {false, true, false}) {
    button.SetDown(down);
    skin->HandleViewButton(button);
    EXPECT_EQ(exitEditor->HideWaxTrap, !down);
    EXPECT_EQ(skin->TreeFieldItem("FFileWaxTrap")->GetExpanded(), down);
  }
}

TEST_F(ModellingDispatchInTheTemplate, TheShellViewTellsThePlacementEditorToDrawTheShell) {
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents);
  ASSERT_NE(place, nullptr);
  TSkinButton& button = *skin->FBtnViewShell;
  button.SetEnabled(true);
  // Two full rounds of off and on show that the view can be switched on again. Here the flag
  // follows the button directly, and the shell copy's tree item opens and closes with it.
  for (bool down : {false, true, false, true}) {
    button.SetDown(down);
    skin->HandleViewButton(button);
    EXPECT_EQ(place->DrawStageModel, down);
    EXPECT_EQ(skin->TreeFieldItem("FCopyShell")->GetExpanded(), down);
  }
}

}  // namespace
