// The hearing-shell edition's compact editors without a view: the cross
// section's 0.2 mm offset bar mirrored on the strip, the distance strip
// following the base's text, the shell-thickness bars in hundredths and
// tenths of a millimetre with the absolute range from the minimum, and the
// placement editors' start values from the step list of the skin.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/FeatureEditor.h"
#include "geometry/niUtilUnitMarker.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/I2DSliceFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/I3DDistanceFeatureOstravaFormUnit.h"
#include "hearing/shell/qt/OInitialPlacementOstravaFormUnit.h"
#include "hearing/shell/qt/OPlaceComponentsOstravaFormUnit.h"
#include "hearing/shell/qt/OShellFeatureOstravaFormUnit.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/QtTestApp.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Notes what the document themes.
class TOstravaThemeDocument : public ifeaturefix::TDownDocument {
 public:
  // Records the control and changes nothing on it, so a test can count the calls and compare the
  // pointers in order.
  void ApplyTheme(TObject* control) override { Themed.push_back(control); }
  // Plain pointers that are not owned here; they may be compared but must not be followed once the
  // form that holds the control is gone.
  std::vector<TObject*> Themed;
};

// Shares one document and two inspection features among the tests. The forms are locals of the
// test bodies, so they are gone before TearDown unhooks the features from the document.
class OstravaInspectionForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before a widget is constructed, so it comes first, ahead of
    // the forms the tests create.
    QtTestApp();
    // Gives the document's model a unit box from 0 to 1 on the three axes.
    ifeaturefix::MakeBox(*doc.Node.GetModel(), {0, 0, 0}, {1, 1, 1});
    slice.SetAssemblyForm(&doc);
    distance.SetAssemblyForm(&doc);
  }
  void TearDown() override {
    // Unhooks the features while the document still exists. Members are destroyed in reverse order
    // of declaration, so the document goes after both features.
    slice.SetAssemblyForm(nullptr);
    distance.SetAssemblyForm(nullptr);
  }
  TOstravaThemeDocument doc;
  TI2DSliceFeature slice;
  TI3DDistanceFeature distance;
};

TEST_F(OstravaInspectionForms, TheEditorsAreFoundByClassName) {
  for (const char* name : {"TI2DSliceFeatureOstravaForm", "TI3DDistanceFeatureOstravaForm", "TOShellFeatureOstravaForm",
                           "TOInitialPlacementOstravaForm", "TOPlaceComponentsOstravaForm"}) {
    // The editor is looked up by its class name as a string, so renaming a form class without its
    // registration shows up here and not at compile time.
    std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(name, &doc);
    ASSERT_NE(editor, nullptr) << name;
  }
}

// The strip runs from 0 to 100 with 50 as the middle, and the offset is (position - 50) * 0.2 mm:
// 0 gives -10, 51 gives 0.2 and 100 gives 10.
TEST_F(OstravaInspectionForms, CrossSectionOffsetRunsInStepsOfTwoTenthsOnBothBars) {
  TI2DSliceFeatureOstravaForm form(&doc);
  form.SetFeature(&slice);
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Cross Section");
  // isVisibleTo asks whether the widget would show together with the form, so it tells a control
  // hidden on purpose from one whose parent is hidden.
  EXPECT_FALSE(form.BtnOK->isVisibleTo(&form));
  EXPECT_FALSE(form.GroupSettings->isVisibleTo(&form));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(form.ScrollBar1->value(), 50);

  // The feature's own half range (100 mm) does not change the strip's step.
  const struct {
    int Position;
    const char* Label;
    float Offset;
  } table[] = {
      {0, "Plane offset -10.00 mm", -10}, {100, "Plane offset 10.00 mm", 10}, {51, "Plane offset 0.20 mm", 0.2f}};
  for (const auto& row : table) {
    // Qt emits valueChanged only when the value differs. The bar starts at 50 and the rows go 0,
    // 100, 51, so each row is a real move that reaches the handler.
    form.ScrollBar1->setValue(row.Position);
    EXPECT_EQ(form.ScrollBarOffset->value(), row.Position);
    EXPECT_FLOAT_EQ(form.GetOffset(), row.Offset) << row.Position;
    EXPECT_FLOAT_EQ(slice.PlaneOffset, row.Offset) << "the section follows the strip";
    EXPECT_EQ(form.Label1->text().toStdString(), row.Label);
  }

  // The other direction: 1.0 / 0.2 + 50 = 55, which has to arrive on both bars, in the feature and
  // in the label.
  form.SetOffset(1.0f);
  EXPECT_EQ(form.ScrollBarOffset->value(), 55);
  EXPECT_EQ(form.ScrollBar1->value(), 55);
  EXPECT_FLOAT_EQ(slice.PlaneOffset, 1.0f);
  EXPECT_EQ(form.Label1->text().toStdString(), "Plane offset 1.00 mm");
  // An offset beyond the bar (a tree from the general editor) stops at its
  // end, and the label says so.
  form.SetOffset(30.0f);
  // 30 mm would be position 200, past the end at 100. The feature must get the shortened 10 mm
  // too, or the section would disagree with the strip.
  EXPECT_EQ(form.ScrollBar1->value(), 100);
  EXPECT_FLOAT_EQ(slice.PlaneOffset, 10.0f);
  EXPECT_EQ(form.Label1->text().toStdString(), "Plane offset 10.00 mm");

  // Clear takes the offset back to the middle on the strip too, and every
  // speed button but Area comes up again.
  form.SpeedButton3->click();
  // The strip stood at 100 before the click, so finding it at 50 shows that Clear moved it.
  EXPECT_EQ(form.ScrollBar1->value(), 50);
  EXPECT_EQ(form.Label1->text().toStdString(), "Plane offset 0.00 mm");
  EXPECT_FALSE(form.SpeedButton3->isChecked());
  form.SpeedButton2->click();
  EXPECT_FALSE(form.SpeedButton2->isChecked());
  form.SpeedButton1->click();
  // The area button works as a switch: the first click turns the area on in both the button and
  // the feature, and the second turns it off again.
  EXPECT_TRUE(form.btnArea->isChecked());
  EXPECT_TRUE(slice.GetShowArea());
  form.SpeedButton1->click();
  EXPECT_FALSE(slice.GetShowArea());
  form.Hide();
}

TEST_F(OstravaInspectionForms, CrossSectionTakesItsWordsFromTheLanguageKeys) {
  TI2DSliceFeatureOstravaForm form(&doc);
  form.SetFeature(&slice);
  form.RegisterLanguageKeys("");
  form.UpdateLanguage();
  // The caption is read from the feature's section window, not from the form's title, and the form
  // has not been shown at this point.
  EXPECT_EQ(slice.Window().GetCaption(), "2D Cross Section");
  // The text carries two decimals and keeps the sign, so -0.4 is written as -0.40.
  EXPECT_EQ(form.OffsetText(-0.4f), "Plane offset -0.40 mm");
}

TEST_F(OstravaInspectionForms, DistanceStripFollowsTheBaseText) {
  TI3DDistanceFeatureOstravaForm form(&doc);
  form.SetFeature(&distance);
  form.Show();
  EXPECT_FALSE(form.BtnOK->isVisibleTo(&form));
  EXPECT_FALSE(form.GroupSettings->isVisibleTo(&form));
  EXPECT_EQ(form.LabelOstravaDistance->text().toStdString(), "Please define two points.");
  // Places the points at (0, 0, 0) and (3, 0, 4), which are 5 mm apart as a 3-4-5 triangle.
  for (int i = 0; i < 2; ++i) {
    distance.GetPoint(i)->HasBeenSet = true;
    distance.GetPoint(i)->Position = {i == 0 ? 0.0f : 3.0f, 0, i == 0 ? 0.0f : 4.0f};
  }
  // The loop wrote straight into the feature's points, past the form, so the label has to be
  // refreshed by hand.
  form.UpdateDistanceLabel();
  EXPECT_EQ(form.LabelOstravaDistance->text(), form.LabelDistance->text());
  // The expected text is built from the feature's own DistanceText, so the number format is not
  // fixed a second time here.
  EXPECT_EQ(form.LabelOstravaDistance->text().toStdString(), "Distance " + distance.DistanceText() + " mm");
  form.BtnOstravaClear->click();
  EXPECT_FALSE(distance.BothSet());
  // Clear brings the prompt back by itself; no UpdateDistanceLabel call stands between the click
  // and this check.
  EXPECT_EQ(form.LabelOstravaDistance->text().toStdString(), "Please define two points.");
  form.Hide();
}

TEST(OstravaShellForm, BarsSetAmplitudeAndRadiusAndTheAbsoluteRangeStartsAtTheMinimum) {
  QtTestApp();
  // Built without a document, so the values checked next are the ones the form starts with.
  TOShellFeatureOstravaForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Shell Thickness");
  EXPECT_FALSE(form.GroupSettings->isVisibleTo(&form));
  EXPECT_EQ(form.LabelOstravaGlobalShellThickness->text().toStdString(), "0.60 mm");
  EXPECT_EQ(form.LabelOstravaMinimumShellThickness->text().toStdString(), "0.40 mm");
  // The relative bar counts hundredths of a millimetre, so -5 to 5 means -0.05 to 0.05 mm and the
  // start value 1 means 0.01 mm.
  EXPECT_EQ(form.TrackBarOstravaAmplitude->minimum(), -5);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->maximum(), 5);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->value(), 1);
  EXPECT_EQ(form.TrackBarOstravaRadius->value(), 15);

  // The radius bar counts tenths, unlike the amplitude bar: 25 becomes 2.5 mm, and the start value
  // 15 stands for 1.5 mm.
  form.TrackBarOstravaRadius->setValue(25);
  EXPECT_DOUBLE_EQ(form.EditRadius->GetValue(), 2.5);
  EXPECT_EQ(form.LabelOstravaRadius->text().toStdString(), "2.50 mm");
  form.TrackBarOstravaAmplitude->setValue(-3);
  EXPECT_DOUBLE_EQ(form.EditAmplitude->GetValue(), -0.03);
  EXPECT_EQ(form.LabelOstravaAmplitude->text().toStdString(), "-0.03 mm");
  // Back to 0.01 mm, the amplitude on which the conversion to an absolute value further down is
  // worked out.
  form.TrackBarOstravaAmplitude->setValue(1);
  // Reading the feature's settings mirrors the base switch.
  form.ChBoxRelativeAmplitude->setChecked(false);
  form.GetSettingsFromFeature();
  EXPECT_FALSE(form.ChBoxOstravaRelativeAmplitude->isChecked());
  // Both switches return to relative, so that the click that follows turns relative off and not
  // on.
  form.ChBoxRelativeAmplitude->setChecked(true);
  form.GetSettingsFromFeature();

  // Absolute: the base converts 0.01 over 0.60 into 0.61; the bar runs from
  // the minimum thickness in hundredths.
  form.ChBoxOstravaRelativeAmplitude->click();
  EXPECT_FALSE(form.ChBoxRelativeAmplitude->isChecked());
  // 40 is the minimum thickness of 0.40 mm in hundredths, and the upper end of 250 is 2.50 mm.
  // Ticks now stand 0.1 mm apart, since one per step would give over two hundred.
  EXPECT_EQ(form.TrackBarOstravaAmplitude->minimum(), 40);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->maximum(), 250);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->tickInterval(), 10);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->value(), 61);
  EXPECT_EQ(form.LabelOstravaAmplitude->text().toStdString(), "0.61 mm");
  form.TrackBarOstravaAmplitude->setValue(80);
  EXPECT_DOUBLE_EQ(form.EditAmplitude->GetValue(), 0.8);

  form.ChBoxOstravaRelativeAmplitude->click();
  EXPECT_TRUE(form.ChBoxRelativeAmplitude->isChecked());
  EXPECT_EQ(form.TrackBarOstravaAmplitude->minimum(), -5);
  EXPECT_EQ(form.TrackBarOstravaAmplitude->tickInterval(), 1);
  // Back to relative: 0.80 - 0.60 = 0.20 mm. That lies beyond the bar's end of 0.05 mm, so the
  // edit must keep the value and not take the bar's limit. The subtraction is inexact in binary,
  // hence the tolerance.
  EXPECT_NEAR(form.EditAmplitude->GetValue(), 0.2, 1e-9);
}

TEST_F(OstravaInspectionForms, ShellPanelIsThemedAndItsInfoGroupFoldedAtTheFirstShowOnly) {
  TOShellFeatureOstravaForm form(&doc);
  form.Show();
  EXPECT_TRUE(form.GroupOstravaInfo->GetCollapsed());
  EXPECT_EQ(form.LabelOstravaRadius->text().toStdString(), "1.50 mm");
  form.Hide();
  // Stands for the user unfolding the group between two shows; the second show must leave it open.
  form.GroupOstravaInfo->SetCollapsed(false);
  form.Show();
  EXPECT_FALSE(form.GroupOstravaInfo->GetCollapsed()) << "unfolded by the user";
  // Two shows but one theming call. The check has to stop the test on failure, because the first
  // entry is read right after it.
  ASSERT_EQ(doc.Themed.size(), 1u);
  EXPECT_EQ(doc.Themed[0], static_cast<TObject*>(form.PanelOstrava));
  form.Hide();
}

TEST(OstravaShellForm, TheSettingsGroupStaysBelowTheInfoGroup) {
  QtTestApp();
  TOShellFeatureOstravaForm form;
  form.GroupOstravaInfo->SetCollapsed(true);
  // The form is not shown in this test, so the layout step is called directly after each change of
  // the fold state.
  form.GroupOstravaCollapse();
  EXPECT_EQ(form.GroupOstrava->y(), form.GroupOstravaInfo->y() + form.GroupOstravaInfo->height() + 5);
  // Kept to compare with the unfolded form, whose height has to grow along with the group.
  const int folded = form.height();
  form.GroupOstravaInfo->SetCollapsed(false);
  form.GroupOstravaCollapse();
  EXPECT_EQ(form.GroupOstrava->y(), form.GroupOstravaInfo->y() + form.GroupOstravaInfo->height() + 5);
  EXPECT_GT(form.height(), folded);
}

// The user's settings in the test's folder while it runs.
class TOstravaConfigHome {
 public:
  explicit TOstravaConfigHome(const std::string& folder) {
    // Copies the old value before it is overwritten, because the pointer from getenv may no longer
    // be valid after setenv.
    if (const char* saved = std::getenv("XDG_CONFIG_HOME")) kept_ = saved;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  // A variable that was not set before is removed again and not left as an empty one.
  ~TOstravaConfigHome() {
    if (kept_)
      ::setenv("XDG_CONFIG_HOME", kept_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // A copy would restore the variable a second time when it is destroyed, so copying is ruled out.
  TOstravaConfigHome(const TOstravaConfigHome&) = delete;
  TOstravaConfigHome& operator=(const TOstravaConfigHome&) = delete;

 private:
  // Empty when the variable did not exist, which differs from a variable that held an empty text.
  std::optional<std::string> kept_;
};

// Puts both placement features into one document. The vent and part components belong to the
// fixture, and the component list gets plain pointers to them, so they have to outlive their use
// by the feature.
class OstravaPlacementForms : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterInitialPlacementFeature();
    RegisterPlaceComponentsFeature();
  }
  void SetUp() override {
    // Redirects the settings before the base's SetUp runs, so that whatever it reads or writes
    // there stays in the test's folder.
    config = std::make_unique<TOstravaConfigHome>(dir.File("config"));
    TBoxShellDocumentTest::SetUp();
    initial = dynamic_cast<TOInitialPlacementFeature*>(
        doc.InsertFeature(afOInitialPlacementFeature, model, "NONE", false, false, true));
    place = dynamic_cast<TOPlaceComponentsFeature*>(
        doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
    ASSERT_NE(initial, nullptr);
    ASSERT_NE(place, nullptr);
    // The step list counts in tenths: 7 here is the drag parameter 0.7 that the vent test expects.
    steps.GetElectronicsPlacementStep()->SetPointDragging(7);
  }
  void TearDown() override {
    // SetUp may have stopped at an assertion with a feature still null, hence the check. The
    // editors are hidden while the document still stands.
    for (TFeature* f : {static_cast<TFeature*>(initial), static_cast<TFeature*>(place)})
      if (f && f->GetForm()) f->GetForm()->Hide();
    TBoxShellDocumentTest::TearDown();
    // Comes last, so the base's TearDown still runs with the redirected settings.
    config.reset();
  }
  void UseSkin() {
    auto standIn = std::make_unique<THearingShellSkinStandIn>();
    // The skin gets a pointer to the fixture's list, not a copy, so a test can change the steps
    // after the skin is set and the editors see it.
    standIn->StepList = &steps;
    doc.SetSkin(std::move(standIn));
  }
  THearingInstrumentInitialVentComponent* AddVent() {
    vent = std::make_unique<THearingInstrumentInitialVentComponent>();
    vent->Name = "vent";
    // Differs on purpose from the 0.7 of the step list, so that the tests can tell whose value is
    // in force.
    vent->Spline->SetDragParameter(0.25f);
    initial->GetComponents().Add(vent.get());
    // Runs after the component is in the list, so that the feature's display models match it.
    initial->SyncDisplayModels();
    return vent.get();
  }
  // Gives the feature a new editor of the chosen class and shows it. The result is null if
  // ShowForm returns an editor of another class.
  template <class TForm>
  TForm* Attach(TFeature* f) {
    std::unique_ptr<IFeatureEditor> editor = std::make_unique<TForm>(&doc);
    f->SetForm(editor);
    return dynamic_cast<TForm*>(f->ShowForm());
  }

  TjaOstravaCustomizationStepList steps;
  std::unique_ptr<THearingInstrumentInitialVentComponent> vent;
  std::unique_ptr<THearingInstrumentFreeFloatingComponent> part;
  TOInitialPlacementFeature* initial = nullptr;
  TOPlaceComponentsFeature* place = nullptr;
  std::unique_ptr<TOstravaConfigHome> config;
};

TEST_F(OstravaPlacementForms, InitialVentDragsAsTheStepListSaysInTheSkinOnly) {
  AddVent();
  auto* form = Attach<TOInitialPlacementOstravaForm>(initial);
  ASSERT_NE(form, nullptr);
  EXPECT_FLOAT_EQ(vent->Spline->GetDragParameter(), 0.25f) << "outside the skin the spline keeps its own";
  form->Hide();

  UseSkin();
  // The step list's value is taken over when the editor is shown, so the form has to be hidden and
  // shown again after the skin is set.
  form->Show();
  EXPECT_FLOAT_EQ(vent->Spline->GetDragParameter(), 0.7f);
  form->Hide();
}

TEST_F(OstravaPlacementForms, HidingTheInitialEditorRefreshesThePlacedModels) {
  component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
  part = std::make_unique<THearingInstrumentFreeFloatingComponent>();
  part->Name = "part";
  part->SetVisualModel(dir.File("part.stl"));
  initial->GetComponents().Add(part.get());
  initial->SyncDisplayModels();
  auto* form = Attach<TOInitialPlacementOstravaForm>(initial);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(initial->DisplayModel(0), nullptr);
  // Empties the display model, so facets found after the hide must come from a refresh. The box
  // has six faces of two triangles, which makes 12.
  initial->DisplayModel(0)->Clear();
  form->Hide();
  EXPECT_EQ(initial->DisplayModel(0)->Facets.Count, 12);
}

// The initial editor reads the electronics placement, the final editor the
// final electronics placement.
TEST_F(OstravaPlacementForms, AdvancedGroupsFollowShowAdvancedOfTheirStepAndStartCollapsedOutsideTheSkin) {
  // Attaches a new editor on each call, so the fold state is the one set at showing and not left
  // from an earlier call. A missing group fails the check and counts as not folded.
  const auto collapsed = [this](bool initialForm) {
    TvoGroup* group = nullptr;
    if (initialForm) {
      auto* form = Attach<TOInitialPlacementOstravaForm>(initial);
      if (form) group = form->GroupAdvanced;
    } else {
      auto* form = Attach<TOPlaceComponentsOstravaForm>(place);
      if (form) group = form->GroupAdvanced;
    }
    EXPECT_NE(group, nullptr);
    const bool folded = group && group->GetCollapsed();
    (initialForm ? static_cast<TFeature*>(initial) : static_cast<TFeature*>(place))->GetForm()->Hide();
    return folded;
  };
  EXPECT_TRUE(collapsed(true)) << "outside the skin";
  EXPECT_TRUE(collapsed(false)) << "outside the skin";
  UseSkin();
  for (const bool advanced : {true, false}) {
    steps.GetElectronicsPlacementStep()->ShowAdvanced = advanced;
    // The two steps get opposite values, so an editor that reads the other one's step fails. With
    // advanced true, the initial group is open and the final one folded.
    steps.GetElectronicsPlacement2Step()->ShowAdvanced = !advanced;
    EXPECT_EQ(collapsed(true), !advanced);
    EXPECT_EQ(collapsed(false), advanced);
  }
}

}  // namespace
