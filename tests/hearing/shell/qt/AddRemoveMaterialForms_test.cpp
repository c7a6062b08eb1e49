// The add/remove material editors without a view: the general editor's
// slider mappings, the simple editor's radius and amplitude cases, its
// display switches, strokes from the mouse with the sample interval, and
// the hearing-shell variant's per-step switches in the user's settings.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <cmath>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/qt/OAddRemoveMaterialFeatureBaseFormUnit.h"
#include "hearing/shell/qt/OAddRemoveMaterialFeatureSimpleFormUnit.h"
#include "hearing/shell/qt/OAddRemoveMaterialsOstravaFormUnit.h"
#include "meshops/PlaneFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Registry.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/niColorMapUnit.h"

namespace {

// Window point (X, Y) looks straight down on model point (X / 100, Y / 100).
class TAddRemoveMaterialFormDocument : public TAssyForm {
 public:
  // The ray starts at height 10, above the flat grid at height 0, and points down, so it meets the
  // mesh wherever the grid lies under it. Window point (110, 100), for example, gives a ray from
  // (1.1, 1.0, 10).
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {static_cast<float>(x) / 100.0f, static_cast<float>(y) / 100.0f, 10.0f};
    direction = {0, 0, -1};
  }
};

// The feature keeps the document's address and is given both models by address, so it is declared
// last: members are destroyed in reverse order, and the feature goes before what it points to.
class AddRemoveMaterialForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt allows widgets only once an application object exists, so this comes before a test body
    // makes its first form.
    QtTestApp();
    ::setenv("XDG_CONFIG_HOME", dir.File("user").c_str(), 1);
    // The height function returns 0 everywhere: a flat sheet, so the only relief is what the
    // feature adds or removes.
    planefix::MakeGridMesh(input, 21, 0.2f, [](float, float) { return 0.0f; });
    input.RecalcNormals(nullptr, true, true);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    // Rebuilding once here, after both models are set, lets a test open its editor on a feature
    // that has already run.
    feature.Rebuild();
  }
  // gtest builds a new fixture for each test, so the settings directory that SetUp names belongs
  // to one test and stored switches don't carry over to the next.
  TTempDir dir;
  TAddRemoveMaterialFormDocument document;
  TSysModel input, output;
  TOAddRemoveMaterialFeature feature{&document};
};

// The directory is made first because saving a pixmap doesn't create missing folders. Qt picks the
// image format from the extension in the name. No expectation depends on the picture.
void AddRemoveMaterialFormShot(QWidget& form, const std::string& name) {
  QDir().mkpath(testsupport::TestOutputDir());
  form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

TEST_F(AddRemoveMaterialForms, TheEditorsAreFoundByClassName) {
  for (const char* name :
       {"TOAddRemoveMaterialFeatureBaseForm", "TOAddRemoveMaterialFeatureSimpleForm", "TOAddRemoveMaterialOstravaForm"})
    EXPECT_NE(CreateFeatureEditor(name, nullptr), nullptr) << name;
}

TEST_F(AddRemoveMaterialForms, TheGeneralEditorMapsItsControlsBothWays) {
  TOAddRemoveMaterialFeatureBaseForm form;
  form.SetFeature(&feature);
  // Equal ends leave a span of zero, so the position can't come from dividing by it; the slider
  // must go to its middle, 5 of 10.
  feature.RadiusMin = 2;
  feature.RadiusMax = 2;
  feature.Radius = 2;
  // The sign and the size of the amplitude go to different controls: the minus checks "Remove",
  // and 0.2 alone places the slider.
  feature.Amplitude = -0.2f;
  feature.AcceptValue = 0.5f;
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.TrackBarRadius->value(), 5) << "equal ends: the middle";
  EXPECT_TRUE(form.RadioBtnRemove->isChecked());
  EXPECT_EQ(form.TrackBarAmplitude->value(), 10) << "at the magnitude";
  // The value scroll bars count 50 steps to the millimetre: 0.5 gives 25, and 75 further down
  // gives 1.5.
  EXPECT_EQ(form.ScrollBarAccept->value(), 25);
  EXPECT_EQ(form.ScrollBarMax->value(), 50);
  EXPECT_EQ(form.lblRadius->text().toStdString(), "Radius: 2.00 mm");
  EXPECT_EQ(form.lblAmplitude->text().toStdString(), "Amplitude: -0.20 mm");

  feature.RadiusMin = 0.5f;
  feature.RadiusMax = 5.5f;
  // Out-of-range values are held at the slider's end: 6 lies beyond 5.5, so the position is 10.
  feature.Radius = 6;  // above the right end
  feature.Amplitude = 0.2f;
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.TrackBarRadius->value(), 10);
  EXPECT_TRUE(form.RadioBtnAdd->isChecked());
  EXPECT_EQ(form.TrackBarAmplitude->value(), 10);
  form.TrackBarRadius->setValue(4);
  form.RadioBtnRemove->setChecked(true);
  form.TrackBarAmplitude->setValue(2);
  form.ScrollBarMax->setValue(75);
  form.CopySettingsToFeature();
  // Ten steps span 0.5 to 5.5, half a millimetre each: position 4 is 0.5 + 4 * 0.5 = 2.5.
  EXPECT_FLOAT_EQ(feature.Radius, 2.5f);
  // Ten steps run from 0.01 to 0.2, so position 2 is 0.01 + 0.2 * 0.19 = 0.048. The checked
  // "Remove" makes it negative.
  EXPECT_NEAR(feature.Amplitude, -(0.01 + 0.2 * 0.19), 1e-6);
  EXPECT_FLOAT_EQ(feature.MaxValue, 1.5f);
  EXPECT_EQ(form.lblMax->text().toStdString(), "Maximum value: 1.50 mm");
}

TEST_F(AddRemoveMaterialForms, TheSimpleEditorsRadiusAndAmplitudeCases) {
  // AmplitudeAfter is what the feature itself holds after loading: reading the settings into the
  // form can write a limited amplitude back. Zero is the exception at the low end, for the slider
  // goes to 8 but the feature keeps 0.
  struct TCase {
    const char* What;
    float Radius;
    float Amplitude;
    int RadiusPosition;
    float BrushRadius;
    bool Remove;
    int AmplitudePosition;
    float AmplitudeAfter;
  } cases[] = {
      {"radius above the range", 6.0f, 0.1f, 10, 5.5f, false, 10, 0.1f},
      {"radius below the range", 0.3f, 0.1f, 0, 0.5f, false, 10, 0.1f},
      {"small adding amplitude raised", 2.0f, 0.05f, 3, 2.0f, false, 8, 0.08f},
      {"removing amplitude limited", 2.0f, -0.2f, 3, 2.0f, true, 20, -0.12f},
      {"zero adds", 2.0f, 0.0f, 3, 2.0f, false, 8, 0.0f},
  };
  // Each case gets a new form but shares the fixture's feature, so both inputs are set again
  // before every load.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOAddRemoveMaterialFeatureSimpleForm form;
    form.SetFeature(&feature);
    feature.Radius = c.Radius;
    feature.Amplitude = c.Amplitude;
    form.GetSettingsFromFeature();
    // The radius runs from 0.5 to 5.5 in ten steps, so 2.0 is position 3, while 6.0 and 0.3 stop
    // at the ends.
    EXPECT_EQ(form.TrackBarRadius->value(), c.RadiusPosition);
    EXPECT_FLOAT_EQ(form.BrushRadius(), c.BrushRadius);
    EXPECT_EQ(form.RadioBtnRemove->isChecked(), c.Remove);
    EXPECT_EQ(form.RadioBtnAdd->isChecked(), !c.Remove);
    EXPECT_EQ(form.TrackBarAmplitude->value(), c.AmplitudePosition);
    EXPECT_NEAR(feature.Amplitude, c.AmplitudeAfter, 1e-6);
  }
  // "Add" at 12 switched to "Remove": the slider stays, 0.04 is taken away.
  TOAddRemoveMaterialFeatureSimpleForm form;
  form.SetFeature(&feature);
  feature.Amplitude = 0.1f;
  form.GetSettingsFromFeature();
  // Moving the slider changes the feature at once, without CopySettingsToFeature. When adding, a
  // step is 0.01, so 12 means 0.12.
  form.TrackBarAmplitude->setValue(12);
  EXPECT_NEAR(feature.Amplitude, 0.12f, 1e-6);
  form.RadioBtnRemove->click();
  EXPECT_EQ(form.TrackBarAmplitude->value(), 12);
  // Removing counts from the slider's low end at 8: (12 - 8) * 0.01 = 0.04, and at 20 it reaches
  // the limit of 0.12. One position therefore means different amounts in the two modes.
  EXPECT_NEAR(feature.Amplitude, -0.04f, 1e-6);
  EXPECT_NEAR(feature.AmplitudeMin, -0.12f, 1e-6);
  form.TrackBarAmplitude->setValue(20);
  EXPECT_NEAR(feature.Amplitude, -0.12f, 1e-6);
  form.RadioBtnAdd->click();
  EXPECT_EQ(form.TrackBarAmplitude->value(), 20);
  // Back in adding mode the same position 20 is read as 20 * 0.01 again, not as the 0.12 it stood
  // for when removing.
  EXPECT_NEAR(feature.Amplitude, 0.2f, 1e-6);
  form.TrackBarRadius->setValue(3);
  EXPECT_FLOAT_EQ(form.BrushRadius(), 2.0f);
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.Radius, 2.0f);
}

TEST_F(AddRemoveMaterialForms, TheSimpleEditorsDisplaySwitches) {
  TOAddRemoveMaterialFeatureSimpleForm form(&document);
  form.SetFeature(&feature);
  // isVisible is false for any child of a hidden window, so the form has to be shown before the
  // three button checks mean anything.
  form.show();
  EXPECT_FALSE(form.BtnOK->isVisible());
  EXPECT_FALSE(form.BtnCancel->isVisible());
  EXPECT_FALSE(form.BtnApply->isVisible());
  EXPECT_TRUE(feature.ShowColorMap);
  EXPECT_TRUE(feature.GetColorMap()->Visible);
  form.ChBoxUseBands->click();
  EXPECT_TRUE(feature.UseTexture);
  EXPECT_EQ(feature.NumberOfBands, 5);
  ASSERT_TRUE(form.ChBoxShowLegend->isChecked());

  // Switching the colour map off clears and disables the bands, but only disables the legend box,
  // so the user's legend choice survives until the map returns.
  form.ChBoxShowColorMap->click();
  EXPECT_FALSE(form.ChBoxUseBands->isChecked());
  EXPECT_FALSE(form.ChBoxUseBands->isEnabled());
  EXPECT_FALSE(form.ChBoxShowLegend->isEnabled());
  EXPECT_TRUE(form.ChBoxShowLegend->isChecked()) << "the legend keeps its check";
  EXPECT_FALSE(feature.UseTexture);
  EXPECT_EQ(feature.NumberOfBands, 0);
  EXPECT_FALSE(feature.ShowColorMap);
  EXPECT_FALSE(feature.GetColorMap()->Visible);
  // With the map off the output carries the input's colour flags again, not those of the map.
  EXPECT_EQ(output.ColorFlags, input.ColorFlags);

  form.ChBoxShowColorMap->click();
  EXPECT_TRUE(form.ChBoxUseBands->isEnabled());
  EXPECT_TRUE(form.ChBoxShowLegend->isEnabled());
  EXPECT_EQ(output.ColorFlags, 4);
  // The legend and the colouring are separate states: this hides the legend object while the
  // feature goes on showing its colours.
  form.ChBoxShowLegend->click();
  EXPECT_FALSE(feature.GetColorMap()->Visible);
  EXPECT_TRUE(feature.ShowColorMap);

  form.TransparencyTrackBar->setValue(4);
  EXPECT_EQ(output.TransparencyLevel, 60);
  AddRemoveMaterialFormShot(form, "add-remove-material-simple-form.png");
  // Hiding the form also ends the colour display, so no colouring outlasts the editor.
  form.hide();
  EXPECT_FALSE(feature.ShowColorMap);
  EXPECT_FALSE(feature.GetColorMap()->Visible);
}

TEST_F(AddRemoveMaterialForms, MouseStrokesWithTheSampleInterval) {
  TOAddRemoveMaterialFeatureSimpleForm form(&document);
  double now = 100;
  // The form reads the time through this function, and the lambda refers to now, so the test moves
  // time forward by adding to it instead of sleeping.
  form.Clock = [&now] { return now; };
  form.SetFeature(&feature);
  form.show();
  TvoSelectionComponentA& sel = *feature.GetSelection();
  TShiftState left;
  left.Include(ssLeft);
  form.UserMouseDown(mbLeft, left, 100, 100);
  EXPECT_EQ(sel.Count, 1);
  EXPECT_TRUE(form.BtnUndo->isEnabled());
  // Only 5 ms after the first sample: the move adds no point, yet the target under the mouse is
  // still found.
  now += 0.005;
  form.UserMouseMove(left, 110, 100);
  EXPECT_EQ(sel.Count, 1) << "too soon after the last sample";
  EXPECT_TRUE(form.TargetKnown());
  // This makes 25 ms since the first sample, enough for the second point.
  now += 0.02;
  form.UserMouseMove(left, 120, 100);
  EXPECT_EQ(sel.Count, 2);
  // Releasing the right button ends the stroke too.
  form.UserMouseUp(mbRight, left, 120, 100);
  // The stroke's data hangs on its last point alone. That marks where a stroke ends, and the
  // points before it carry none.
  ASSERT_NE(sel.Last, nullptr);
  EXPECT_NE(dynamic_cast<TSelectionAddRemoveData*>(sel.Last->Data.get()), nullptr);
  EXPECT_EQ(sel.First->Data, nullptr) << "inside the stroke";
  form.UserMouseUp(mbLeft, TShiftState(), 120, 100);
  // A full second passes, so the sample interval can't be why the next move adds nothing; the
  // missing button is.
  now += 1;
  form.UserMouseMove(TShiftState(), 150, 150);
  EXPECT_EQ(sel.Count, 2) << "no button held";

  // One undo takes back the whole stroke, both points, and one redo restores both.
  form.BtnUndo->click();
  EXPECT_EQ(sel.Count, 0);
  EXPECT_FALSE(form.BtnUndo->isEnabled());
  EXPECT_TRUE(form.BtnRedo->isEnabled());
  form.BtnRedo->click();
  EXPECT_EQ(sel.Count, 2);
  EXPECT_FALSE(form.BtnRedo->isEnabled());
  form.btnClear->click();
  EXPECT_EQ(sel.Count, 0);
  form.hide();
}

TEST_F(AddRemoveMaterialForms, TheHearingShellVariantKeepsItsStepsSwitches) {
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  // The document takes ownership of the skin, so a plain pointer is kept for filling in its items
  // later.
  THearingShellSkinStandIn* skin = standIn.get();
  document.SetSkin(std::move(standIn));
  TFeatureTree tree;
  // The item has no feature yet, so the editor can't match its feature to the first step and takes
  // the "Second" prefix.
  TFeatureTreeItem* firstItem = tree.Add(nullptr, "Add/Remove Material 1");
  TOAddRemoveMaterialFeature second(&document);
  second.SetInputModel(&input);

  {
    // Without stored values the boxes stay as designed.
    TOAddRemoveMaterialOstravaForm form(&document);
    form.SetFeature(&second);
    EXPECT_EQ(form.StepPrefix(), "Second");
    form.show();
    EXPECT_TRUE(form.ChBoxShowTargetArea->isChecked());
    EXPECT_TRUE(form.ChBoxShowLegend->isChecked());
    form.ChBoxShowLegend->click();
    form.hide();
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava"));
  EXPECT_FALSE(registry.ReadBool("Second Add Remove Material - Show Legend"));
  // Each step stores under its own prefix; a click in the second step must leave no value for the
  // first.
  EXPECT_FALSE(registry.ValueExists("First Add Remove Material - Show Legend"));

  // From here the first step's item leads to the fixture's feature, which makes the next editor's
  // prefix "First". Both links have to be in place before the form is given the feature.
  firstItem->SetData(&feature);
  skin->Items["Add/Remove Material 1"] = firstItem;
  {
    TOAddRemoveMaterialOstravaForm form(&document);
    form.SetFeature(&feature);
    EXPECT_EQ(form.StepPrefix(), "First");
    form.show();
    EXPECT_TRUE(form.ChBoxShowLegend->isChecked()) << "the second step's value is not the first's";
    form.ChBoxShowTargetArea->click();
    AddRemoveMaterialFormShot(form, "add-remove-material-ostrava-form.png");
    form.hide();
  }
  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava"));
  EXPECT_FALSE(again.ReadBool("First Add Remove Material - Show Target Area"));
  {
    // A new form has no memory of the earlier one, so an unchecked target area can only come from
    // the stored value.
    TOAddRemoveMaterialOstravaForm form(&document);
    form.SetFeature(&feature);
    form.show();
    EXPECT_FALSE(form.ChBoxShowTargetArea->isChecked()) << "read back at the first show";
    EXPECT_TRUE(form.ChBoxShowLegend->isChecked());
    form.hide();
  }
  // The item holds the address of a feature that the fixture owns, so the link is cut before the
  // tree goes out of scope.
  firstItem->SetData(nullptr);
}

}  // namespace
