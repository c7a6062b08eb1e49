// The hearing-shell skin's start as far as it reaches the window side's
// forms, on the shipped template with a generated order: what the
// intersection cut, the head fit, the initial placement and the initial
// vent are given; the advanced groups, the add buttons and the cut
// settings of the workflow; the main window's ear side; and the material
// selection's hidden OK working on the skin's own document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSlider>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureUnit.h"
#include "features/qt/FormControlsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingStart.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingFormsQt.h"
#include "hearing/skin/qt/ModellingTemplateFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

// Named: the test files of this folder are built together.
namespace startformstest {

// Binary mode keeps the bytes as they are on disk, line endings included. The stream state is not
// checked, so a file that cannot be opened comes back as an empty string.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cast goes sideways from TObject to QWidget, since a form is both. A null form, a form that
// is no widget, a name that is not found and a component of another type all end as nullptr, so
// callers assert the result before using it.
template <class T>
T* Control(TObject* form, const char* name) {
  auto* widget = dynamic_cast<QWidget*>(form);
  return widget ? qobject_cast<T*>(FindFormComponent(*widget, name)) : nullptr;
}

// Several of the skin's fields hold a feature whose editor is a separate object, while others hold
// the form itself. This is for the first kind; a null field, or one that is no feature, gives
// nullptr.
TObject* EditorOf(TObject* field) {
  auto* feature = dynamic_cast<TFeature*>(field);
  return feature ? dynamic_cast<TObject*>(feature->GetForm()) : nullptr;
}

// The program settings a start changes, given back after each test.
struct TStartSettings {
  // Both members are values, not references, so they are copies that later changes to the globals
  // do not reach.
  TStartSettings() : Base(GlobalBaseProperty()), Program(GlobalMordanaProperty()) {}
  // Only these four settings are written back. A test that changes another program setting has to
  // add it here, or the change stays for the tests after it.
  ~TStartSettings() {
    GlobalBaseProperty().ProgramFolder = Base.ProgramFolder;
    GlobalMordanaProperty().AutoRebuild = Program.AutoRebuild;
    GlobalMordanaProperty().AllowFileReset = Program.AllowFileReset;
    GlobalMordanaProperty().AutoLoad = Program.AutoLoad;
  }
  const TGlobalBaseProperty Base;
  const TGlobalMordanaProperty Program;
};

// Each test calls Started once and then works through s and cut, which are borrowed pointers into
// what doc owns. The skin is inspected directly through its fields and the forms through their
// controls.
class ModellingStartForms : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is built, so QtTestApp comes first. The
  // program folder has to be set before the start, because the default order and the pictures are
  // looked up below it.
  void SetUp() override {
    QtTestApp();
    templatefix::RegisterModellingTemplateForms();
    GlobalBaseProperty().ProgramFolder = GetApplicationDir() + "app/";
    InstallModellingForms();
  }
  // The document goes first, and with it the skin and its forms, while the form factory, host and
  // message sink are still there. The factory is global, so it is cleared for the tests that
  // follow.
  void TearDown() override {
    doc.reset();
    ModellingFormFactory() = nullptr;
  }
  // The shipped template beside a copy of the shipped default order for
  // Side.
  void Started(const std::string& side) {
    // Without a copy option copy_file throws when the target exists, so Started runs once per
    // test, each with its own temporary folder.
    std::filesystem::copy_file(templatefix::ModellingTemplateFile(), dir.File("Ear_ModellingTree.qvm"));
    std::string text = ReadText(GetApplicationDir() + "app/OstravaDefaultOrder.xml");
    // The pattern takes whatever text the element holds, an empty one included. With side "esLeft"
    // the order then reads <Side>esLeft</Side>, and everything else in it stays as shipped.
    text = std::regex_replace(text, std::regex("<Side>[^<]*</Side>"), "<Side>" + side + "</Side>");
    // The unnamed stream is closed at the end of this statement, so the order is complete on disk
    // before ChooseTreeFile looks for it beside the tree. The shared base name Ear_ModellingTree
    // is what pairs the two files.
    std::ofstream(dir.File("Ear_ModellingTree.xml")) << text;
    doc = std::make_unique<TAssyForm>();
    auto skin = std::make_unique<TekSkinModelling>();
    // The host must be known before ChooseTreeFile and Start. After SetSkin the document owns the
    // skin, and s is fetched back from it as a plain pointer.
    skin->SetHost(&host);
    doc->SetSkin(std::move(skin));
    s = dynamic_cast<TekSkinModelling*>(doc->GetSkin());
    // Choosing only settles which files are used; Start then loads the tree and builds the forms,
    // so cut can be read only after it.
    ASSERT_TRUE(s->ChooseTreeFile(dir.File("Ear_ModellingTree.qvm")));
    ASSERT_TRUE(s->Start()) << messages.LastText();
    cut = dynamic_cast<TOSplineCutBFeatureForm*>(s->FSplineCutFull);
    ASSERT_NE(cut, nullptr);
  }
  // Gives the plane cut one control point, which is enough for the skin to treat the tree as
  // already worked on. The plate is a single triangle in the plane z = 0 with its corners at
  // (-10,-10), (10,-10) and (10,10). The point (1,-3,5) looking along (0,0,-1) meets it at
  // (1,-3,0), inside the triangle because y stays below x.
  void MarkTreeWorkedOn() {
    TSysModel plate;
    TSysVertex* a = plate.AddVertex({-10, -10, 0});
    TSysVertex* b = plate.AddVertex({10, -10, 0});
    TSysVertex* c = plate.AddVertex({10, 10, 0});
    plate.AddFacet(a, b, c);
    plate.RecalcNormals(nullptr, true, true);
    ASSERT_NE(s->FPlaneCutAndOffset->AddBall(plate, {1, -3, 5}, {0, 0, -1}), nullptr);
  }

  // Declared first on purpose: members are built in this order and destroyed in reverse, so the
  // settings are copied before SetUp changes them and given back after everything else is gone.
  TStartSettings settings;
  TTempDir dir;
  TRecordingMessageSink messages;
  // Declared after the recorder it points to, so it is destroyed before that recorder.
  TScopedMessageSink scoped{messages};
  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  // Owns the skin and through it the forms. TearDown empties it, after which s and cut must not be
  // used.
  std::unique_ptr<TAssyForm> doc;
  TekSkinModelling* s = nullptr;
  TOSplineCutBFeatureForm* cut = nullptr;
};

// Checks the links between separately built parts, comparing pointers where an object has to be
// shared and counting points where a copy is wanted.
TEST_F(ModellingStartForms, TheStartHandsTheFormsWhatTheyWorkWith) {
  Started("esLeft");
  // The cut's step vent chooses from the order's catalogue.
  EXPECT_EQ(cut->GetMaterialsFile(), s->GetMaterialsFile());
  EXPECT_EQ(cut->GetEarItem(), s->GetOrderEar());
  auto* initial = dynamic_cast<TOInitialPlacementFeature*>(s->FInitialPlacement);
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(initial->RegistryKeyName, "Ostrava");
  // The head fit follows a copy of the cut's bottom spline, not the spline.
  auto* fit = dynamic_cast<TOSplineFitFeature*>(s->FFitHead);
  ASSERT_NE(fit, nullptr);
  ASSERT_NE(fit->GetReferenceSpline(), nullptr);
  // Three points go into the cut's own spline after the start, so the copy has to be taken again
  // by hand below.
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{4, 0, 0}, TVector3f{4, 4, 0}})
    cut->Op.BottomSpline().AddPoint(p);
  // Renews the copy. The fit then has 3 points, and the fourth point added to the cut afterwards
  // must leave it at 3.
  s->GiveHeadItsReferenceSpline();
  ASSERT_NE(fit->GetReferenceSpline(), &cut->Op.BottomSpline());
  EXPECT_EQ(fit->GetReferenceSpline()->PointCount, 3);
  cut->Op.BottomSpline().AddPoint({0, 4, 0});
  EXPECT_EQ(fit->GetReferenceSpline()->PointCount, 3);

  // The material selection works on this skin, and its initial vent shows
  // the program folder's picture.
  auto* selection = dynamic_cast<TEKSkinModellingSelectMaterialsForm*>(s->GetSelectMaterialsForm());
  ASSERT_NE(selection, nullptr);
  // The cast picks the interface part of the skin, which is the pointer type the form holds.
  EXPECT_EQ(selection->Host, static_cast<IHearingShellMaterialHost*>(s));
  EXPECT_EQ(selection->Customization, s->GetCustomization());
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(s->FPlaceComponents);
  ASSERT_NE(place, nullptr);
  // The plain pointer is taken before release hands the component to the list, because the test
  // still has to read the picture name from it.
  auto vent = std::make_unique<THearingInstrumentInitialVentComponent>();
  THearingInstrumentInitialVentComponent* added = vent.get();
  place->Components().Add(vent.release());
  s->SetInitialVentPicture();
  // The folder part ends in a forward slash and the picture's own part keeps its backslashes. The
  // name is compared as text, so both kinds of separator must stay as they are.
  EXPECT_EQ(added->IconFilename, GetApplicationDir() + "app/Images\\Ostrava\\InitialVent24x24.bmp");
}

// ApplyOrderSelection is called directly here, without the selection being shown or its OK being
// clicked. The hidden flags of the steps have to reach the buttons, the order's values the
// features, and the reached steps have to fall back.
TEST_F(ModellingStartForms, TheHiddenOkOfTheSelectionWorksOnTheSkinsDocument) {
  Started("esLeft");
  TjaOstravaCustomizationStepList* steps = s->GetCustomizationStepList();
  ASSERT_NE(steps, nullptr);
  // The vent button needs two things, a step that is not hidden and an order that names a vent.
  // The other two buttons depend on their step's flag alone, hence the different expectation
  // below.
  const bool orderHasVent = !s->GetOrderEar()->VentID.empty();
  // Hidden comes first and shown second, so the second round proves that the buttons come back.
  // The loop leaves the three steps shown for the checks after it.
  for (const bool hidden : {true, false}) {
    steps->GetVentStep()->Hidden = hidden;
    steps->GetRemoveArtefactsStep()->Hidden = hidden;
    steps->GetTransducerExitStep()->Hidden = hidden;
    s->ApplyOrderSelection();
    EXPECT_EQ(s->FBtnVent->GetVisible(), !hidden && orderHasVent) << hidden;
    EXPECT_EQ(s->FBtnRemoveCracks->GetVisible(), !hidden) << hidden;
    EXPECT_EQ(s->FBtnPhoneExit->GetVisible(), !hidden) << hidden;
  }
  // The order's wax guard reaches the template's tip fitting.
  ASSERT_NE(s->FNewTransducerExit, nullptr);
  EXPECT_FLOAT_EQ(s->FNewTransducerExit->GetInnerDiameter(), 1.5f);
  EXPECT_FLOAT_EQ(s->FNewTransducerExit->GetOuterDiameter(), 2.5f);
  // Applied hidden, the electronics are brought up to date, so the work
  // goes back to the initial placement: the steps after it are built again.
  s->MarkStepsReached();
  // Makes sure the last step counts as reached, so that the fall to 7 below is a real change.
  ASSERT_EQ(s->GetReachedStep(), TekSkinModelling::kProcessStepCount - 1);
  s->ApplyOrderSelection();
  EXPECT_EQ(s->GetReachedStep(), 7);
  // Step 7 itself stays reached and 8 is the first one cleared, which fixes the border on both
  // sides.
  EXPECT_TRUE(s->FStepReached[7]);
  EXPECT_FALSE(s->FStepReached[8]);
}

TEST_F(ModellingStartForms, TheMainWindowsEarSideWinsOverTheOrdersWhenItHasOne) {
  Started("esLeft");
  // The rows build on each other, so their order matters. Side 2 leaves the order's side alone:
  // the first row keeps the left side from Started, the third keeps the right side that the second
  // row set with 1. Side 0 then turns it back to left.
  const std::pair<int32_t, TEarSide> cases[] = {{2, esLeft}, {1, esRight}, {2, esRight}, {0, esLeft}};
  for (const auto& [mainSide, orderSide] : cases) {
    host.EarSide = mainSide;
    s->ApplyOrderSelection();
    EXPECT_EQ(s->GetOrderEar()->Side, orderSide) << mainSide;
  }
}

TEST_F(ModellingStartForms, TheAdvancedGroupsFollowTheSteps) {
  Started("esLeft");
  TjaOstravaCustomizationStepList* steps = s->GetCustomizationStepList();
  ASSERT_NE(steps, nullptr);
  // Each row pairs the object that carries the group with the group's name. Fields that are forms
  // stand as they are, and features go through EditorOf. The vent and the transducer exit use
  // group names of their own.
  const std::pair<TObject*, const char*> groups[] = {
      {s->FFileImpression, "GroupAdvanced"},
      {EditorOf(s->FPlaneCutAndOffset), "GroupAdvanced"},
      {s->FRemoveArtefacts, "GroupAdvanced"},
      {EditorOf(s->FNewFilletTip), "GroupAdvanced"},
      {EditorOf(s->FAddRemoveMaterial1), "GroupAdvanced"},
      {EditorOf(s->FInitialPlacement), "GroupAdvanced"},
      {EditorOf(s->FAddRemoveMaterial2), "GroupAdvanced"},
      {s->FSplineCutFull, "GroupAdvanced"},
      {EditorOf(s->FVentFeature), "GroupOstravaAdvanced"},
      {EditorOf(s->FNewTransducerExit), "GroupSettings"},
      {EditorOf(s->FPlaceComponents), "GroupAdvanced"},
  };
  // Starts with the groups closed and then opens them, so both directions are seen.
  for (const bool show : {false, true}) {
    steps->GetFileFeatureStep()->ShowAdvanced = show;
    steps->GetPlaneCutEarOffsetSurfaceStep()->ShowAdvanced = show;
    steps->GetRemoveArtefactsStep()->ShowAdvanced = show;
    steps->GetFilletStep()->ShowAdvanced = show;
    steps->GetAddRemoveMaterialStep()->ShowAdvanced = show;
    steps->GetElectronicsPlacementStep()->ShowAdvanced = show;
    steps->GetAddRemoveMaterial2Step()->ShowAdvanced = show;
    steps->GetSplineCutStep()->ShowAdvanced = show;
    steps->GetVentStep()->ShowAdvanced = show;
    steps->GetTransducerExitStep()->ShowAdvanced = show;
    steps->GetElectronicsPlacement2Step()->ShowAdvanced = show;
    // A flag has no effect on the forms until this call, which carries the whole step list over at
    // once.
    s->ApplyStepListSettings();
    for (size_t i = 0; i < std::size(groups); ++i) {
      auto* group = Control<TvoCustomGroup>(groups[i].first, groups[i].second);
      ASSERT_NE(group, nullptr) << i;
      // Collapsed is the opposite of ShowAdvanced. The index is printed because the same group
      // name belongs to several forms.
      EXPECT_EQ(group->GetCollapsed(), !show) << i << " " << groups[i].second;
    }
  }
}

TEST_F(ModellingStartForms, TheAddSelectionPressesOnePairOfButtons) {
  Started("esLeft");
  TjaOstravaCustomizationStepList* steps = s->GetCustomizationStepList();
  // The position in this list is the value of the add selection, and both names of a row belong to
  // the same tool. For the value 3, BtnPlaneCut and BtnPlaneCutOstrava must be pressed and the
  // other six buttons not.
  const char* const pairs[][2] = {{"BtnSpline", "BtnSplineOstrava"},
                                  {"BtnTube", "BtnTubeOstrava"},
                                  {"BtnPaint", "BtnPaintOstrava"},
                                  {"BtnPlaneCut", "BtnPlaneCutOstrava"}};
  // A tree already worked on follows the workflow here too.
  MarkTreeWorkedOn();
  // Takes each of the four values once and out of sequence, so every round after the first has to
  // release one pair as well as press another.
  for (const int32_t chosen : {3, 0, 2, 1}) {
    steps->GetRemoveArtefactsStep()->SetAddSelection(chosen);
    s->ApplyStepListSettings();
    for (int32_t i = 0; i < 4; ++i)
      for (const char* name : pairs[i]) {
        auto* button = Control<QAbstractButton>(s->FRemoveArtefacts, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->isChecked(), i == chosen) << chosen << " " << name;
      }
  }
}

// Runs through three states of one cut: a fresh tree that takes the workflow's values, a step vent
// that is accepted only if the cut offers it, and a tree already worked on that keeps what it has.
TEST_F(ModellingStartForms, TheCutSettingsOfAFreshTreeAndAReopenedOne) {
  Started("esLeft");
  TjaOstravaCustomizationStepSplineCut* step = s->GetCustomizationStepList()->GetSplineCutStep();
  step->SetAutoPlace(17);
  step->SetPointDragging(3);
  // Kept before the unknown name is applied, to show that the refused name leaves the earlier
  // choice as it was and does not clear it.
  const std::string keptID = cut->StepVentID;
  step->StepVent = "NoSuchStepVent";
  s->ApplyStepListSettings();
  // The skin panel shown again keeps what the workflow set.
  EXPECT_EQ(cut->TrackBarAutoPlaceRadius->value(), 17);
  // The fillet radius is a tenth of the slider's position, so 17 gives 1.7.
  EXPECT_NEAR(cut->EditFilletRadius->GetValue(), 1.7, 1e-6);
  EXPECT_EQ(cut->TBEKSkinDragParameter->value(), 3);
  EXPECT_EQ(cut->StepVentID, keptID) << "a type the cut does not offer";
  // The shipped catalogue offers a step vent for the order.
  const auto& offered = cut->StepVent().GetOfferedStepVents();
  // The lines below use the first offer, so an empty list has to end the test here.
  ASSERT_FALSE(offered.empty());
  ASSERT_NE(offered.front().second, nullptr);
  step->StepVent = offered.front().second->ID;
  // Cleared so that the match below can only come from the settings being applied again.
  cut->StepVentID.clear();
  s->ApplyStepListSettings();
  EXPECT_EQ(cut->StepVentID, step->StepVent);

  // From here on the cut's settings belong to the tree: 22 and 8 are set in the workflow, but the
  // sliders stay at 17 and 3.
  MarkTreeWorkedOn();
  step->SetAutoPlace(22);
  step->SetPointDragging(8);
  s->ApplyStepListSettings();
  EXPECT_EQ(cut->TrackBarAutoPlaceRadius->value(), 17);
  EXPECT_EQ(cut->TBEKSkinDragParameter->value(), 3);
}

}  // namespace startformstest
