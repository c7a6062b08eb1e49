// The final-placement editor in a document, without a 3-D view: the
// palette's buttons and cycling, which settings group shows, where the
// groups and the 2-D windows go, undo and redo of a free component, the
// 2-D window setting in the edition's registry key, and the optimal tube
// length typed in pieces.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/OPlaceComponentsFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Exercises the palette arithmetic alone, without a form or document. Each row gives a starting
// state, the entries the five buttons must show, and the state after one CycleForth.
TEST(PlacePalette, ButtonsAndCyclingFollowTheStart) {
  struct Case {
    // Position and the entries count from 0, Pressed and the buttons from 1; -1 in Pressed means
    // no button is down, and -1 in shown means an empty button. In the second row entry 5 is
    // selected but out of sight behind entries 0 to 4; one step forth makes Start 1, so button 5
    // shows entry 5 and becomes the pressed one. In the last row entry 0 leaves button 1 on the
    // left, so Pressed falls to -1.
    int32_t count, start, pressed, position;
    std::vector<int32_t> shown;  // entries of buttons 1 to 5
    int32_t startAfterForth, pressedAfterForth;
  } cases[] = {
      // Seven entries from 5: the palette wraps round.
      {7, 5, -1, 0, {5, 6, 0, 1, 2}, 6, -1},
      // The selected entry scrolls in at button 5.
      {7, 0, -1, 5, {0, 1, 2, 3, 4}, 1, 5},
      // The pressed button moves left with its entry.
      {7, 0, 3, 2, {0, 1, 2, 3, 4}, 1, 2},
      // Three entries: buttons 4 and 5 show nothing.
      {3, 0, 1, 0, {0, 1, 2, -1, -1}, 1, -1},
  };
  for (const Case& c : cases) {
    TPlacePalette p;
    p.Count = c.count;
    p.Start = c.start;
    p.Pressed = c.pressed;
    p.Position = c.position;
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(p.EntryOfButton(k), c.shown[static_cast<size_t>(k - 1)]) << k;
    p.CycleForth();
    EXPECT_EQ(p.Start, c.startAfterForth);
    EXPECT_EQ(p.Pressed, c.pressedAfterForth);
  }
  // Back from 0 wraps to the last entry and brings a selection at the new
  // start in on button 1.
  TPlacePalette back;
  // Start keeps its initial value, from which one step back among seven entries must land on entry
  // 6. Position is 6 too, so the selection is now on the first button and Pressed becomes 1.
  back.Count = 7;
  back.Position = 6;
  back.Pressed = -1;
  back.CycleBack();
  EXPECT_EQ(back.Start, 6);
  EXPECT_EQ(back.Pressed, 1);
  // Sync scrolls a selection beyond button 5 to the start.
  TPlacePalette sync;
  sync.Count = 7;
  sync.Position = 6;
  sync.Sync();
  EXPECT_EQ(sync.Start, 6);
  EXPECT_EQ(sync.Pressed, 1);
}

// Gives each test a place-components feature in the box shell document and, on request, its
// editor. XDG_CONFIG_HOME points into the test's own directory meanwhile, so settings kept below
// it stay out of the user's configuration.
class PlaceComponentsForm : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterPlaceComponentsFeature();
    RegisterPlaceComponentsEditor();
  }
  void SetUp() override {
    // The value is copied into keptConfig at once, because setenv may invalidate the pointer that
    // getenv returned. hadConfig tells an unset variable from an empty one, so that TearDown can
    // unset it again instead of leaving it empty.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    hadConfig = saved != nullptr;
    if (saved) keptConfig = saved;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    // The base set-up runs after the redirection, so anything it reads from the configuration
    // already comes from the test directory. TearDown mirrors this and restores the variable last.
    TBoxShellDocumentTest::SetUp();
    f = dynamic_cast<TOPlaceComponentsFeature*>(
        doc.InsertFeature(afOPlaceComponentsFeature, model, "NONE", false, false, true));
    ASSERT_NE(f, nullptr);
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
  }
  void TearDown() override {
    // form stays null in a test that never reached Show, or whose Show gave no editor of the
    // expected type.
    if (form) form->hide();
    TBoxShellDocumentTest::TearDown();
    if (hadConfig)
      ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // Components take their index from the order of the Add calls: the first added is index 0 and
  // stands on button 1 while the palette starts at 0. The returned pointer stays in use after the
  // hand-over, so tests can watch the listed object itself change; the fixture does not delete it.
  template <class T>
  T* Add(const std::string& name) {
    auto* c = new T();
    c->Name = name;
    c->SetVisualModel(dir.File("part.stl"));
    f->Components().Add(c);
    return c;
  }
  void AddFree(int n) {
    for (int i = 0; i < n; ++i) Add<THearingInstrumentFreeFloatingComponent>("part" + std::to_string(i));
  }
  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. Callers
  // therefore check the result with ASSERT_NE before touching form.
  TOPlaceComponentsFeatureBaseForm* Show() {
    form = dynamic_cast<TOPlaceComponentsFeatureBaseForm*>(f->ShowForm());
    EXPECT_NE(form, nullptr);
    return form;
  }
  // The tool tip carries the component's name, which lets a test read which entry a button stands
  // for; k runs from 1 to 5.
  std::string Hint(int k) const { return form->ComponentButton(k)->toolTip().toStdString(); }

  TOPlaceComponentsFeature* f = nullptr;
  TOPlaceComponentsFeatureBaseForm* form = nullptr;
  bool hadConfig = false;
  std::string keptConfig;
};

TEST_F(PlaceComponentsForm, SevenEntriesScrollRoundAndThreeHideTheRest) {
  AddFree(7);
  ASSERT_NE(Show(), nullptr);
  // isVisibleTo asks whether the widget would show if the form did, so these checks do not depend
  // on the window being on screen.
  EXPECT_FALSE(form->BtnOK->isVisibleTo(form));
  EXPECT_FALSE(form->BtnCancel->isVisibleTo(form));
  EXPECT_FALSE(form->BtnApply->isVisibleTo(form));
  EXPECT_TRUE(form->BtnCycleForth->isVisibleTo(form));
  // Five steps from 0 bring Start to 5, so the buttons run 5, 6 and then on to 0, 1, 2. The sixth
  // step below reaches 6, the last start before the wrap.
  for (int i = 0; i < 5; ++i) form->BtnCycleForth->click();
  EXPECT_EQ(form->Palette().Start, 5);
  const char* expected[5] = {"part5", "part6", "part0", "part1", "part2"};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(Hint(k), expected[k - 1]) << k;
  form->BtnCycleForth->click();
  EXPECT_EQ(form->Palette().Start, 6);
}

TEST_F(PlaceComponentsForm, ThreeEntriesHideButtonsFourAndFive) {
  AddFree(3);
  ASSERT_NE(Show(), nullptr);
  EXPECT_TRUE(form->BtnComponent3->isVisibleTo(form));
  EXPECT_FALSE(form->BtnComponent4->isVisibleTo(form));
  EXPECT_FALSE(form->BtnComponent5->isVisibleTo(form));
  // Three entries fit on the five buttons, so there is nothing to scroll to and both cycle buttons
  // go.
  EXPECT_FALSE(form->BtnCycleForth->isVisibleTo(form));
  EXPECT_FALSE(form->BtnCycleBack->isVisibleTo(form));
}

TEST_F(PlaceComponentsForm, ThePressedButtonStaysDownAndSelectsNothingNew) {
  AddFree(3);
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent2->click();
  EXPECT_EQ(f->GetCurrentComponent(), 1);
  EXPECT_TRUE(form->BtnComponent2->isChecked());
  // Changes the selection behind the editor's back. If the second click on button 2 selected
  // again, the current component would return to 1; staying at 2 proves that the click was
  // ignored.
  f->SetCurrentComponent(2);
  form->BtnComponent2->click();
  // A plain checkable Qt button would toggle up on the second click, so this also shows that the
  // editor keeps it down.
  EXPECT_TRUE(form->BtnComponent2->isChecked());
  EXPECT_EQ(f->GetCurrentComponent(), 2) << "a second click selects nothing";
  form->BtnComponent1->click();
  EXPECT_FALSE(form->BtnComponent2->isChecked());
  EXPECT_EQ(f->GetCurrentComponent(), 0);
}

TEST_F(PlaceComponentsForm, UndoGoesBackToTheSelectionAndHidesAtTheBaseline) {
  AddFree(2);
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent2->click();
  auto* c = dynamic_cast<TdovFloatingComponent*>(f->Components().GetComponent(1));
  const TMatrix4x4f start = c->GetMatrix();
  // Selecting a component puts its present matrix on the stack as the baseline. With this one
  // entry there is nothing to go back to, hence the hidden undo button.
  EXPECT_EQ(form->UndoStack().Count(), 1);
  EXPECT_TRUE(form->BtnUndo->isHidden());
  TMatrix4x4f moved = start;
  moved[0][3] += 2;
  c->SetMatrix(moved);
  // Calls the timer's handler directly instead of waiting for the interval to pass. The handler
  // notices that the matrix has changed and records it as the second state.
  form->TransformEndTimerTimer();
  EXPECT_FALSE(form->BtnUndo->isHidden());
  EXPECT_EQ(form->UndoStack().Count(), 2);
  form->BtnUndo->click();
  // Undo is back at the baseline, so only redo is offered; after the redo it is the other way
  // round.
  EXPECT_TRUE(form->BtnUndo->isHidden());
  EXPECT_FALSE(form->BtnRedo->isHidden());
  EXPECT_FLOAT_EQ(c->GetMatrix()[0][3], start[0][3]);
  form->BtnRedo->click();
  EXPECT_FLOAT_EQ(c->GetMatrix()[0][3], start[0][3] + 2);
  EXPECT_TRUE(form->BtnRedo->isHidden());
  EXPECT_FALSE(form->BtnUndo->isHidden());
}

TEST_F(PlaceComponentsForm, TheFaceplateShowsNoSettingsAndAdvancedStays) {
  Add<THearingInstrumentFreeFloatingComponent>("free");
  Add<THearingInstrumentFaceplateComponent>("plate");
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent1->click();
  EXPECT_TRUE(form->GroupFreeFloating->isVisibleTo(form));
  const int advanced = form->GroupAdvanced->y();
  // The advanced group sits 5 pixels below the settings group that is showing.
  EXPECT_EQ(advanced, form->GroupFreeFloating->y() + form->GroupFreeFloating->height() + 5);
  form->BtnComponent2->click();
  for (TvoGroup* g : {form->GroupFreeFloating, form->GroupTransformElectronics, form->GroupTransducer,
                      form->GroupInitialVent, form->GroupOnSurface, form->GroupRefence, form->GroupAttached})
    EXPECT_FALSE(g->isVisibleTo(form)) << g->objectName().toStdString();
  // With every settings group hidden, the advanced group keeps its last place rather than moving
  // up into the gap.
  EXPECT_EQ(form->GroupAdvanced->y(), advanced);
}

TEST_F(PlaceComponentsForm, TheLockedMainElectronicsShowsOnlyTheTopWindowAtTheTop) {
  Add<THearingInstrumentMainElectronicsComponent>("main");
  AddFree(1);
  ASSERT_NE(Show(), nullptr);
  form->ChBox2DViewsEnabled->click();
  form->BtnComponent2->click();
  EXPECT_TRUE(form->View2D(0).Visible);
  EXPECT_TRUE(form->View2D(1).Visible);
  // For a free component all three views are open and the top view lies below the upper edge. Once
  // the other two close, it moves up to 3.
  EXPECT_GT(form->View2D(2).Top, 3);
  form->BtnComponent1->click();
  // The rest of the test holds only for a locked component, so the lock that a new main
  // electronics starts with is checked first.
  ASSERT_TRUE(
      dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->Components().GetComponent(0))->LockToXZPlane);
  EXPECT_FALSE(form->View2D(0).Visible);
  EXPECT_FALSE(form->View2D(1).Visible);
  EXPECT_TRUE(form->View2D(2).Visible);
  EXPECT_EQ(form->View2D(2).Top, 3);
}

TEST_F(PlaceComponentsForm, TheWindowSettingLivesInTheEditionKeyOnly) {
  AddFree(1);
  const std::string key = "SOFTWARE\\Quorin\\TestEdition\\";
  // Without an edition key nothing is written.
  ASSERT_NE(Show(), nullptr);
  form->ChBox2DViewsEnabled->click();
  {
    TRegistry registry;
    // Passes if the key is missing or if it exists without the value; either way nothing was
    // stored.
    EXPECT_FALSE(registry.OpenKeyReadOnly(key) &&
                 registry.ValueExists(TOPlaceComponentsFeatureBaseForm::kRegistryValue));
  }
  // Unticks the box again while there is still no edition key. The key is then set while the form
  // is hidden, because the setting is read when the form is shown.
  form->ChBox2DViewsEnabled->click();
  form->hide();
  f->EditionKey = "TestEdition";
  form->show();
  EXPECT_FALSE(form->ChBox2DViewsEnabled->isChecked());
  form->ChBox2DViewsEnabled->click();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    EXPECT_TRUE(registry.ReadBool(TOPlaceComponentsFeatureBaseForm::kRegistryValue));
  }
  // Read back at the next show.
  form->hide();
  // setChecked, unlike click, does not emit clicked. The stored value must survive this change,
  // otherwise the next show could not tick the box again.
  form->ChBox2DViewsEnabled->setChecked(false);
  form->show();
  EXPECT_TRUE(form->ChBox2DViewsEnabled->isChecked());
  // Without the key the box stays as it is.
  form->hide();
  f->EditionKey.clear();
  // The value stored under TestEdition is still true, so a box that stays unticked shows that it
  // was not read without the edition key.
  form->ChBox2DViewsEnabled->setChecked(false);
  form->show();
  EXPECT_FALSE(form->ChBox2DViewsEnabled->isChecked());
}

TEST_F(PlaceComponentsForm, HalfTypedLengthsKeepTheValueWithoutAMessage) {
  auto* receiver = Add<THearingInstrumentTransducerComponent>("receiver");
  ASSERT_NE(Show(), nullptr);
  // No palette button was clicked: showing the form is enough to load the first component's length
  // into the edit.
  EXPECT_EQ(form->EditOptimalLength->text().toStdString(), "4.0");
  // Drops messages from the set-up, so that the final count covers the typing alone.
  messages.Clear();
  // The steps build on each other: text that is no number leaves the value of the step before. So
  // "." keeps the 4.5 typed just earlier, "5,5" is read with a decimal comma as 5.5, and "5x"
  // keeps that 5.5 while marking the edit invalid.
  struct Step {
    const char* text;
    float value;
    bool invalid;
  } steps[] = {{"", 4.0f, true},  {"-", 4.0f, true},    {"4.", 4.0f, false}, {"4.5", 4.5f, false},
               {".", 4.5f, true}, {"5,5", 5.5f, false}, {"5x", 5.5f, true}};
  for (const Step& s : steps) {
    form->EditOptimalLength->setText(QString::fromLatin1(s.text));
    EXPECT_FLOAT_EQ(receiver->OptimalTubeLength, s.value) << s.text;
    EXPECT_EQ(form->OptimalLengthInvalid(), s.invalid) << s.text;
  }
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(PlaceComponentsForm, TheControlsStandUnderTheirNamesCaptionsAndKeys) {
  AddFree(1);
  ASSERT_NE(Show(), nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Final Placement");
  EXPECT_EQ(HelpKeyword(form).toStdString(), "!PlaceComponentsFeature_FinalPlacement");
  // name is the Qt object name that findChild looks up, so renaming a control breaks its row. An
  // empty key expects a control without a help keyword.
  struct Row {
    const char* name;
    const char* caption;
    const char* key;
  } rows[] = {
      {"GroupPalette", "Component Palette", "!OPlaceComponentsFeatureBaseForm_ComponentPalette"},
      {"GroupFreeFloating", "Settings", "!OPlaceComponentsFeature_GroupSettings"},
      {"GroupAdvanced", "Advanced", "!OPlaceComponentsFeature_GroupAdvanced"},
      {"BtnFreeFloatMoveClear", "Move clear", "!OPlaceComponentsFeature_MoveClear"},
      {"BtnMainElecMoveClear", "Move clear", "!OPlaceComponentsFeatureBaseForm_MoveClear"},
      {"BtnAutoplace", "Auto Place", "!OPlaceComponentsFeature_AutoPlace"},
      {"LabelTubeLengthMoniker", "Tube length", "!PlaceComponentsFeatureBaseForm_TubeLength"},
      {"BtnAttachedClear", "Reset", "!OPlaceComponentsFeatureBaseForm_Reset"},
      {"TntLabel3", "Attachment point:", "!OPlaceComponentsFeatureBaseForm_AttachmentPoint"},
      {"ChBoxLockToXZPlane", "Lock to XZ-plane", ""},
      {"ChBox2DViewsEnabled", "2D windows", ""},
  };
  for (const Row& r : rows) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(r.name));
    ASSERT_NE(w, nullptr) << r.name;
    QString caption;
    // The caption has a different getter for each kind of widget; check boxes count as buttons
    // here. A control of another kind would leave the caption empty and fail the comparison.
    if (auto* g = qobject_cast<QGroupBox*>(w))
      caption = g->title();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      caption = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      caption = l->text();
    EXPECT_EQ(caption.toStdString(), r.caption) << r.name;
    EXPECT_EQ(HelpKeyword(w).toStdString(), r.key) << r.name;
  }
  EXPECT_TRUE(form->GroupTest->isHidden());
  EXPECT_TRUE(form->ChboxPlaceByPlane->isHidden());
  EXPECT_TRUE(form->ChBoxLockToXZPlane->isChecked());
  for (int k = 1; k <= 5; ++k) EXPECT_TRUE(form->ComponentButton(k)->isCheckable()) << k;
  EXPECT_EQ(form->TransformEndTimer->interval(), 250);
  EXPECT_EQ(form->View2D(0).GetCaption(), "Front view");
  EXPECT_EQ(form->View2D(1).GetCaption(), "Side view");
  EXPECT_EQ(form->View2D(2).GetCaption(), "Top view");
}

}  // namespace
