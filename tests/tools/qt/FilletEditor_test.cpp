// The fillet editor bound to its feature on a capsule-ended tube, without a
// view: it opens on the uncut input with the feature's plane and the side
// planes beside it, Apply fillets; the slider shows the stored distance and
// touching it keeps it; a fitting's presets show and "[NONE]" keeps them
// with the Advanced group; Clear drops the plane; Browse uses the tip-plate
// filter; the form follows its folding groups.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "editing/qt/EditorFoldCheck.h"
#include "features/AssyFormUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
// The hourglass of a rebuild makes Qt create its input devices, which this
// header frees before the test application goes.
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/PlaneControl.h"
#include "tools/TubeFixtures.h"
#include "tools/qt/OFilletFeatureBaseFormUnit.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Compares meshes by exact coordinates whatever the order of their vertices. Positions that occur
// twice are kept twice, so a vertex lost or doubled by a rebuild still makes two models differ.
std::multiset<std::array<float, 3>> FilletEditorPositions(const TSysModel& m) {
  std::multiset<std::array<float, 3>> p;
  for (const TSysVertex* v : m.Vertices) p.insert({v->X, v->Y, v->Z});
  return p;
}

// The search starts at -1e30, so a model without vertices returns that value and lies below
// whatever limit a test compares it with.
float HighestY(const TSysModel& m) {
  float h = -1e30f;
  for (const TSysVertex* v : m.Vertices) h = std::max(h, v->Y);
  return h;
}

// Holds a feature wired to an input and an output model, with the form left for each test to build
// after it has set the feature up. Qt widgets are created in the test body and so are gone before
// TearDown frees the symbol table.
class FilletEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object has to exist before a test constructs its form, as Qt allows no
    // widget without one.
    QtTestApp();
    InitGlobalSymbolTable();
    // A tube of radius 3 along -y, its tip's pole at y = 3.
    tubefix::TTube t = tubefix::Straight(20, 3);
    t.Around = 30;
    t.Spacing = 0.6;
    tubefix::MakeTube(input, t);
    // The feature works on the fixture's own models, so both are declared above it and outlive it.
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    // The change callback serves as the rebuild counter: showing the form brings it to 1 and Apply
    // to 2.
    feature.FOnChanged = [this](TObject*) { ++rebuilds; };
  }
  void TearDown() override { FreeGlobalSymbolTable(); }

  // Must run before the form takes the feature, so that its combo can list the fitting. The values
  // are chosen to differ from what the form starts with, such as loft method 2 against 1, so a
  // preset that was not taken over shows up.
  void AddFittings() {
    auto plateau = std::make_unique<TTipFitting>();
    plateau->ID = "P";
    plateau->Name = "Plateau";
    plateau->Active = true;
    auto data = std::make_unique<TftPlatauData>();
    data->LoftMethod = 2;
    data->RefineDecimate = false;
    data->WeightFactorTop = 3;
    data->WeightFactorBottom = 4;
    data->FileName = "plates/round.stl";
    // The data goes into the fitting before the fitting itself is moved into the list; after that
    // move the local pointer is empty.
    plateau->FittingData = std::move(data);
    materials.GetTipFittings()->Add(std::move(plateau));
    feature.TipFittings = &materials;
  }

  TRecordingMessageSink sink;
  // Takes a reference to the sink, which therefore has to be declared first and destroyed last.
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  THearingInstrumentMaterialsFile materials;
  TSysModel input, output;
  TOFilletFeature feature;
  int rebuilds = 0;
};

}  // namespace

TEST_F(FilletEditor, OpensOnTheUncutInputWithThePlaneAndApplyFilletsIt) {
  feature.PlanePoint = {0, -2, 0};
  feature.PlaneNormal = {0, 1, 0};
  feature.WallDistance = 1.5f;
  feature.Extend = 0.5f;
  TOFilletFeatureBaseForm form(&doc);
  EXPECT_EQ(form.windowTitle(), "Fillet");
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(rebuilds, 1);
  // The opening rebuild leaves the tip uncut through this flag. It has to be off again here,
  // because the Apply below uses the same feature and is expected to cut.
  EXPECT_FALSE(feature.SkipFillet) << "only around the opening rebuild";
  EXPECT_EQ(FilletEditorPositions(output), FilletEditorPositions(input)) << "the uncut input";
  EXPECT_TRUE(form.GroupSettings->GetCollapsed());
  EXPECT_TRUE(form.GroupAdvanced->GetCollapsed());
  EXPECT_FALSE(form.GroupTipFitting->GetCollapsed());
  EXPECT_EQ(form.ComboBoxTipFitting->currentText(), "[NONE]");
  // The plane, and the wall and extend planes below and above it.
  ASSERT_TRUE(form.MainPlane().GetPlaced());
  EXPECT_EQ(form.MainPlane().GetPosition().Y, -2);
  EXPECT_NEAR(form.MainPlane().GetSize(), 3.5f, 0.05f) << "fitted to the section";
  EXPECT_TRUE(form.WallPlane().GetVisible());
  EXPECT_TRUE(form.ExtendPlane().GetVisible());
  // The side planes lie along the normal from the plane at y = -2: the wall distance gives -2 -
  // 1.5 = -3.5 and the extension gives -2 + 0.5 = -1.5.
  EXPECT_FLOAT_EQ(form.WallPlane().GetPosition().Y, -3.5f);
  EXPECT_FLOAT_EQ(form.ExtendPlane().GetPosition().Y, -1.5f);
  // The preview band runs from 11 below the plane to 7 above it.
  ASSERT_NE(form.PreviewModel(), nullptr);
  ASSERT_GT(form.PreviewModel()->Facets.Count, 0);
  float low = 1e9f, high = -1e9f;
  for (const TSysVertex* v : form.PreviewModel()->Vertices) low = std::min(low, v->Y), high = std::max(high, v->Y);
  // With the plane at -2 the band ends at -2 - 11 = -13 and -2 + 7 = 5. The upper end lies beyond
  // the tube's pole at 3, so the band is not clipped to the tube.
  EXPECT_NEAR(low, -13, 1e-3);
  EXPECT_NEAR(high, 5, 1e-3);
  EXPECT_EQ(form.PreviewModel()->TransparencyLevel, 127);

  form.BtnApply->click();
  EXPECT_EQ(rebuilds, 2);
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  // The uncut tube reaches y = 3. After the cut the highest vertex is expected near the extend
  // plane at -1.5, so a limit of -1 tells the two apart with some room for the mesh.
  EXPECT_LT(HighestY(output), -1.0f) << "filleted";
  EXPECT_FALSE(form.BtnApply->isEnabled()) << "while the form shows";
  // The tip point is the plane moved by the extension, -2 + 0.5 = -1.5, while the stored plane
  // point must stay at -2; otherwise a second Apply would start from a shifted plane.
  EXPECT_NEAR(feature.TipPoint.Y, -1.5f, 1e-5);
  EXPECT_EQ(feature.PlanePoint.Y, -2) << "the plane as placed";
  EXPECT_EQ(sink.Count(), 0u);
  form.BtnCancel->click();
  EXPECT_TRUE(form.PreviewModel()->Facets.Count == 0) << "emptied on hide";
}

TEST_F(FilletEditor, TheSliderShowsTheStoredDistanceAndTouchingItKeepsIt) {
  TSysSpline* tip = new TSysSpline();
  tip->Name = "CanalTip";
  tip->AddPoint({0, -4, 0});
  input.Splines->Add(tip);
  feature.SlideDist = 3.25f;
  TOFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  // What the feature does before it shows its editor.
  feature.FindCentreLine();
  ASSERT_NE(feature.CentreSpline, nullptr);
  form.Show();
  // The slider has 200 steps per millimetre and starts at 0.5: (3.25 - 0.5) * 200 = 550. The same
  // rule gives 800 for 4.5 and 0 for 0.5.
  EXPECT_EQ(form.TntTrackBar1->value(), 550);
  EXPECT_EQ(TOFilletFeatureBaseForm::SliderPosition(4.5f), 800);
  EXPECT_EQ(TOFilletFeatureBaseForm::SliderPosition(0.5f), 0);
  EXPECT_FLOAT_EQ(feature.SlideDist, 3.25f);
  EXPECT_FALSE(form.MainPlane().GetPlaced()) << "showing the slider places nothing";
  // A touch that comes back to where it was leaves the distance.
  form.TntTrackBar1->setValue(551);
  // Qt reports a value change only when the value differs, so the slider first steps to 551, which
  // stands for 3.255, and then returns to 550, which must give 3.25 again without drift.
  form.TntTrackBar1->setValue(550);
  EXPECT_FLOAT_EQ(feature.SlideDist, 3.25f);
  // 3.25 lies halfway between two texts of one decimal, and the label is expected to show the
  // lower one. The stored distance keeps its full value.
  EXPECT_EQ(form.TntLabelSlideDist->text(), "3.2 mm");
  EXPECT_TRUE(feature.UseCenterLine);
  // The plane sits on the centre line, 3.25 from the tip.
  ASSERT_TRUE(form.MainPlane().GetPlaced());
  // The tube's pole is at y = 3, so the expected height is -0.25; the tolerance accepts -0.95 to
  // 0.45.
  EXPECT_NEAR(form.MainPlane().GetPosition().Y, 3 - 3.25f, 0.7f);
  EXPECT_GT(form.MainPlane().GetNormal().Y, 0.999f);
  EXPECT_TRUE(form.WallPlane().GetVisible());
  form.BtnCancel->click();
}

TEST_F(FilletEditor, AFittingsPresetsShowAndNoneKeepsThemWithTheAdvancedGroup) {
  AddFittings();
  TOFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  ASSERT_EQ(form.ComboBoxTipFitting->count(), 2);
  EXPECT_TRUE(form.GroupAdvanced->isVisibleTo(&form));
  // Read before a fitting is chosen, so the 2 expected later can be put down to the fitting's loft
  // method.
  EXPECT_EQ(form.EditMethod->GetValue(), 1);
  form.ComboBoxTipFitting->setCurrentIndex(1);
  // The handler is called directly, so the test does not depend on which of the combo's signals
  // the form listens to.
  form.ComboBoxTipFittingChange();
  EXPECT_EQ(feature.GetTipFitting_ID(), "P");
  EXPECT_EQ(form.EditMethod->GetValue(), 2);
  EXPECT_EQ(form.EditWeightFactorTop->GetValue(), 3);
  EXPECT_EQ(form.EditWeightFactorBottom->GetValue(), 4);
  EXPECT_FALSE(form.ChBoxRefineDecimate->isChecked());
  EXPECT_EQ(form.LabelTipPlate->text(), "round.stl");
  // isVisibleTo asks about the group relative to the form, so the answer does not depend on the
  // form itself being on screen.
  EXPECT_FALSE(form.GroupAdvanced->isVisibleTo(&form)) << "the fitting decides the loft";
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.ComboBoxTipFitting->setCurrentIndex(0);
  form.ComboBoxTipFittingChange();
  EXPECT_EQ(feature.GetTipFitting_ID(), "");
  EXPECT_TRUE(form.GroupAdvanced->isVisibleTo(&form));
  EXPECT_TRUE(form.EditMethod->isEnabled());
  // Going back to "[NONE]" clears the fitting's ID but not its numbers, which become a starting
  // point the user can edit again.
  EXPECT_EQ(form.EditMethod->GetValue(), 2) << "the presets stay";
  EXPECT_EQ(form.EditWeightFactorTop->GetValue(), 3);
  EXPECT_EQ(form.LabelTipPlate->text(), "round.stl");
  form.BtnCancel->click();
}

TEST_F(FilletEditor, ClearDropsThePlaneAndBrowseAsksForATipPlate) {
  feature.PlanePoint = {0, -2, 0};
  feature.PlaneNormal = {0, 1, 0};
  TOFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  // Cuts the tip first, so that the uncut output expected after Clear proves a rebuild took place.
  form.BtnApply->click();
  ASSERT_LT(HighestY(output), -1.0f);
  form.BtnClear->click();
  EXPECT_FALSE(form.MainPlane().GetPlaced());
  EXPECT_FALSE(form.WallPlane().GetVisible());
  EXPECT_FALSE(form.ExtendPlane().GetVisible());
  // A normal of length zero is how the feature records that it has no plane.
  EXPECT_EQ(VectorLength3f(feature.PlaneNormal), 0);
  EXPECT_EQ(FilletEditorPositions(output), FilletEditorPositions(input)) << "rebuilt without a plane";

  std::string askedFilter, askedFile;
  // Replaces the file dialog by a function that answers at once. It captures two locals by
  // reference, so the previous dialog is put back before they go out of scope.
  TModelOpenDialog previous = SetModelOpenDialog(
      [&](const std::string&, const std::string& initial, const std::string& filter, std::string& name) {
        askedFilter = filter;
        askedFile = initial;
        name = "/plates/wide.z3";
        return true;
      });
  form.TntButton1->click();
  SetModelOpenDialog(previous);
  EXPECT_EQ(askedFilter, "STL binary (*.stl)|*.stl|Quorin compressed (*.z3)|*.z3");
  EXPECT_EQ(form.TipPlateFile(), "/plates/wide.z3");
  EXPECT_EQ(form.LabelTipPlate->text(), "wide.z3");
  // The tick reaches the feature at once, before OK, and locks the manual scale field. The tip
  // plate's path is checked on the feature only after OK.
  form.ChboxAutomaticScale->click();
  EXPECT_TRUE(feature.AutomaticScaling);
  EXPECT_FALSE(form.EditScaleAlong->isEnabled());
  form.BtnOK->click();
  EXPECT_EQ(feature.TipPlate, "/plates/wide.z3");
}

TEST_F(FilletEditor, TheFormFollowsItsFoldingGroups) {
  TOFilletFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  editorfix::ExpectFormFollowsFold(form, *form.GroupTipFitting, 40);
  // Settings and Advanced open collapsed, so they are unfolded before their folding is measured,
  // while the tip fitting group is already open.
  form.GroupSettings->SetCollapsed(false);
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 100);
  form.GroupAdvanced->SetCollapsed(false);
  editorfix::ExpectFormFollowsFold(form, *form.GroupAdvanced, 150);
  form.BtnCancel->click();
}
