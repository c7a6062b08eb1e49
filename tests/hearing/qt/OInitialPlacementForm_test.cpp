// The initial placement editor in a document, without a 3-D view: the
// controls under their names, captions and keys, the palette's buttons and
// cycling, the pressed button clicked again, undo and redo of a free
// component, where the groups and the undo buttons go, the group of each
// kind, the place-by-plane button's two captions, the initial plane lock,
// the ear cut at the end of a move, a drop as an undo step, the surface
// clear, the settings both ways, what hiding hands back, and the two
// settings in the edition's registry key.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Registry.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Runs the editor in a document with the components owned by the fixture: tests fill the feature's
// list through Add, open the form through Show and drive it by clicks or by calling its handlers
// directly. SetUp points the settings folder at the test's own directory and TearDown puts it
// back.
class InitialPlacementForm : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterInitialPlacementFeature();
    RegisterInitialPlacementEditor();
  }
  void SetUp() override {
    // getenv's pointer may go stale once setenv runs, so the text is copied first.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    hadConfig = saved != nullptr;
    if (saved) keptConfig = saved;
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    TBoxShellDocumentTest::SetUp();
    f = dynamic_cast<TOInitialPlacementFeature*>(
        doc.InsertFeature(afOInitialPlacementFeature, model, "NONE", false, false, true));
    ASSERT_NE(f, nullptr);
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});
  }
  void TearDown() override {
    // Hiding hands the callbacks back and may report to the feature, so it comes while the
    // document and the components still live. The pointer is null if the test never showed the
    // form.
    if (form) form->hide();
    TBoxShellDocumentTest::TearDown();
    if (hadConfig)
      ::setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // The place-components feature owns the components in the edition; here
  // the test does.
  template <class T>
  T* Add(const std::string& name, bool visual = true) {
    // The fixture's vector owns the component, while the feature's list gets a raw pointer. The
    // static cast back to T fits because the object was made as a T one line earlier.
    owned.push_back(std::make_unique<T>());
    auto* c = static_cast<T*>(owned.back().get());
    c->Name = name;
    if (visual) c->SetVisualModel(dir.File("part.stl"));
    f->GetComponents().Add(c);
    f->SyncDisplayModels();
    return c;
  }
  void AddFree(int n) {
    for (int i = 0; i < n; ++i) Add<THearingInstrumentFreeFloatingComponent>("part" + std::to_string(i));
  }
  // Keeps the form for TearDown to hide. A wrong or missing form is reported here and comes back
  // as null, so callers stop with ASSERT_NE before using it.
  TOInitialPlacementFeatureBaseForm* Show() {
    form = dynamic_cast<TOInitialPlacementFeatureBaseForm*>(f->ShowForm());
    EXPECT_NE(form, nullptr);
    return form;
  }
  // k counts from 1, as the palette buttons do, while entries count from 0.
  std::string Hint(int k) const { return form->ComponentButton(k)->toolTip().toStdString(); }
  // The hollow box the document opened, as the inner shell.
  void LinkInnerShell() {
    auto* node = dynamic_cast<TPModelFeature*>(
        doc.AddFeature(afPModelFeature, doc.GetRootItem(), "Inner", /*asChild=*/true, /*ensureOutput=*/false));
    // ASSERT in a helper leaves the helper, not the test; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_NE(node, nullptr);
    node->GetModel()->LoadFromFile(dir.File("shell.stl"), nullptr, 0, 100, false);
    node->SetState(rsBuilt);
    ASSERT_TRUE(f->AddFeatureLinkInnerShell(node));
  }

  // The feature's list holds raw pointers to these objects, so it must be emptied before the
  // vector is.
  std::vector<std::unique_ptr<TdovComponent>> owned;
  TOInitialPlacementFeature* f = nullptr;
  TOInitialPlacementFeatureBaseForm* form = nullptr;
  // Tells a variable that was unset from one that was empty, as the two are restored differently.
  bool hadConfig = false;
  std::string keptConfig;
};

TEST_F(InitialPlacementForm, TheControlsStandUnderTheirNamesCaptionsAndKeys) {
  AddFree(1);
  ASSERT_NE(Show(), nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Initial Placement");
  EXPECT_EQ(HelpKeyword(form).toStdString(), "!InitialPlacementFeature_InitialPlacement");
  struct Row {
    const char* name;
    const char* caption;
    const char* key;
  } rows[] = {
      {"GroupPalette", "Component Palette", "!OInitialPlacementFeatureBaseForm_ComponentPalette"},
      {"GroupTransformElectronics", "Settings", "!OInitialPlacementFeatureBaseForm_GroupSettings"},
      {"LblTrackbarCaption", "Max allowed tilt on dropdown", "!InitialPlacementFeature_MaxAllowedTilt"},
      {"LblZeroDegrees", "5\u00B0", "!OInitialPlacementFeatureBaseForm_ZeroDegrees"},
      {"LblNinetyDegrees", "90\u00B0", "!OInitialPlacementFeatureBaseForm_NinetyDegrees"},
      {"ChBoxLockToXZPlane", "Lock to XZ-plane", "!OInitialPlacementFeatureBaseForm_LockToXZPlane"},
      {"BtnMainElecMoveClear", "Move clear", "!OInitialPlacementFeatureBaseForm_MoveClear"},
      {"BtnDropDown", "Drop down", "!OInitialPlacementFeatureBaseForm_DropDown"},
      {"BtnPlaceByPlane", "Place by Plane", "!OInitialPlacementFeatureBaseForm_PlaceByPlane"},
      {"ChBoxLockToInitalPlaneCut", "Lock to inital plane cut",
       "!OInitialPlacementFeatureBaseForm_LockToInitialPlaneCut"},
      {"GroupFreeFloating", "Settings", "!OInitialPlacementFeatureBaseForm_GroupSettings"},
      {"BtnFreeFloatMoveClear", "Move clear", "!OInitialPlacementFeatureBaseForm_MoveClear"},
      {"GroupTest", "Feature Links", ""},
      {"BtnAddPCFeatureLink", "Add", ""},
      {"LabelDragParameter", "Drag parameter:", "!OInitialPlacementFeatureBaseForm_DragParameter"},
      {"BtnVentApply", "Preview", ""},
      {"BtnVentClear", "Clear", ""},
      {"ChBoxAutoPreview", "Auto Preview", ""},
      {"BtnAutoGeneratePoints", "Auto generate points", "!InitialPlacementBaseForm_AutoGeneratePoints"},
      {"TntLabel2", "Place along center line:", "!InitialPlacementFeatureBaseForm_PlaceAlongCenterLine"},
      {"BtnTransducerMoveClear", "Move clear", "!OInitialPlacementFeatureBaseForm_MoveClear"},
      {"GroupAdvanced", "Advanced", "!OInitialPlacementFeatureBaseForm_GroupAdvanced"},
      {"LblGlobalThicknessMoniker", "Global thickness:", "!OInitialPlacementFeatureBaseForm_GlobalThickness"},
      {"LblMm", "mm", "!OInitialPlacementFeatureBaseForm_mm"},
      {"TntLabel4", "Vent length", "!OVentFeatureOstravaForm_VentLength"},
      {"lblVentlengthData", "0.00", ""},
      {"TntLabel3", "mm", "!OVentFeatureOstravaForm_mm"},
      {"ChBox2DViewsEnabled", "2D windows", "!OInitialPlacementFeatureBaseForm_2DWindows"},
      {"BntSurfaceClear", "Clear", ""},
  };
  // Lookup goes by object name, so a renamed control fails as surely as a missing one. An empty
  // key in the table is checked too: such a control must have no help keyword.
  for (const Row& r : rows) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(r.name));
    ASSERT_NE(w, nullptr) << r.name;
    QString caption;
    // Group boxes keep their caption as the title, buttons and labels as the text. Any other
    // widget leaves the caption empty, which no row of the table expects.
    if (auto* g = qobject_cast<QGroupBox*>(w))
      caption = g->title();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      caption = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
      caption = l->text();
    EXPECT_EQ(caption.toStdString(), r.caption) << r.name;
    EXPECT_EQ(HelpKeyword(w).toStdString(), r.key) << r.name;
  }
  for (const char* slider : {"TrackBarMaxTilt", "TrackbarSplineDrag", "TrackbarCenterLinePlacement"})
    EXPECT_NE(form->findChild<QSlider*>(QString::fromLatin1(slider)), nullptr) << slider;
  EXPECT_TRUE(form->GroupTest->isHidden());
  EXPECT_EQ(form->EndTransformTimer->interval(), 250);
  EXPECT_EQ(form->View2D(0).GetCaption(), "Front view");
  EXPECT_EQ(form->View2D(1).GetCaption(), "Side view");
  EXPECT_EQ(form->View2D(2).GetCaption(), "Top view");
  EXPECT_FLOAT_EQ(form->View2D(0).Scale, 0.8f);
  EXPECT_EQ(form->View2D(2).MinWidth, 10);
  EXPECT_EQ(form->View2D(1).PanelColor, 0x60C0C0C0u);
  // The thickness, right-aligned at 136.
  EXPECT_EQ(form->LabelGlobalThickness->text().toStdString(), "0.00");
  // The right edge stays while the width follows the text: a longer value moves x to the left.
  EXPECT_EQ(form->LabelGlobalThickness->x() + form->LabelGlobalThickness->width(), 136);
}

TEST_F(InitialPlacementForm, PaletteButtonsShowTheirEntriesAndCycleRound) {
  // With more than five entries button k shows entry (first + k - 1) mod count: 6 entries from 5
  // give 5, 0, 1, 2, 3, and 7 entries from 3 give 3, 4, 5, 6, 0. Three entries fit, so nothing
  // wraps, the last two buttons are hidden and so are the cycle buttons.
  struct Case {
    int count, first;
    std::vector<int> shown;  // entries on buttons 1 to 5, -1 none
    bool cycle;
  } cases[] = {
      {6, 5, {5, 0, 1, 2, 3}, true},
      {7, 3, {3, 4, 5, 6, 0}, true},
      {3, 0, {0, 1, 2, -1, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The order matters: the form lets go of the components first, then the feature's list, and
    // the vector that owns them comes last. Clearing the vector earlier would leave raw pointers
    // to freed objects in the list.
    if (form) form->hide();
    f->SetCurrentComponent(0);
    f->GetComponents().Clear();
    owned.clear();
    AddFree(c.count);
    ASSERT_NE(Show(), nullptr);
    EXPECT_EQ(form->PaletteCount, c.count);
    EXPECT_EQ(form->BtnCycleForth->isVisibleTo(form), c.cycle);
    EXPECT_EQ(form->BtnCycleBack->isVisibleTo(form), c.cycle);
    form->PaletteFirst = c.first;
    form->UpdatePaletteButtons();
    for (int k = 1; k <= 5; ++k) {
      const int e = c.shown[static_cast<size_t>(k - 1)];
      EXPECT_EQ(Hint(k), e < 0 ? std::string() : "part" + std::to_string(e)) << k;
      EXPECT_EQ(form->ComponentButton(k)->isVisibleTo(form), e >= 0) << k;
    }
  }
  // Forth from 6 of 7 wraps to 0; the selection (entry 0) scrolled out at
  // the left comes back on button 1 going back.
  form->PaletteFirst = 0;
  // The three entries of the last case are still loaded. With first = 0 entry 0 is on button 1;
  // one step forth makes first 1, entry 0 has no button and PaletteDown is -1; one step back
  // restores button 1, pressed. The handlers are called directly because the cycle buttons are
  // hidden with three entries.
  form->PaletteSelect(0);
  form->PaletteDown = 1;
  form->BtnCycleForthClick();
  EXPECT_EQ(form->PaletteFirst, 1);
  EXPECT_EQ(form->PaletteDown, -1);
  form->BtnCycleBackClick();
  EXPECT_EQ(form->PaletteFirst, 0);
  EXPECT_EQ(form->PaletteDown, 1);
  EXPECT_TRUE(form->BtnComponent1->isChecked());
}

TEST_F(InitialPlacementForm, ThePressedButtonStaysDownAndSelectsNothingNew) {
  AddFree(3);
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent2->click();
  EXPECT_EQ(f->GetCurrentComponent(), 1);
  EXPECT_TRUE(form->GroupFreeFloating->isVisibleTo(form));
  EXPECT_TRUE(form->GetMoveMode());
  // The feature's entry is changed without the form. If the second click on button 2 selected
  // again, the current entry would fall back from 2 to 1.
  f->SetCurrentComponent(2);
  form->BtnComponent2->click();
  EXPECT_TRUE(form->BtnComponent2->isChecked());
  EXPECT_EQ(f->GetCurrentComponent(), 2) << "a second click selects nothing";
  form->BtnComponent1->click();
  EXPECT_FALSE(form->BtnComponent2->isChecked());
  EXPECT_EQ(f->GetCurrentComponent(), 0);
}

TEST_F(InitialPlacementForm, UndoGoesBackToTheBaselineAndANewMoveEmptiesRedo) {
  AddFree(2);
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent2->click();
  auto* c = dynamic_cast<TdovFloatingComponent*>(f->GetComponents().GetComponent(1));
  const TMatrix4x4f start = c->GetMatrix();
  // Selecting a component stores its matrix as the first entry. That baseline cannot be undone, so
  // the undo button appears from the second entry on.
  EXPECT_EQ(form->UndoStack.Count(), 1);
  EXPECT_TRUE(form->BtnUndo->isHidden());
  TMatrix4x4f moved = start;
  moved[0][3] += 2;
  c->SetMatrix(moved);
  // Called in place of the timer's tick: the handler takes the current matrix as the end of a move
  // and puts it on the undo stack.
  form->EndTransformTimerTimer();
  EXPECT_FALSE(form->BtnUndo->isHidden());
  EXPECT_EQ(form->UndoStack.Count(), 2);
  form->BtnUndo->click();
  // Back at the baseline: the undo stack holds one entry again and the undone matrix has gone to
  // the redo stack.
  EXPECT_TRUE(form->BtnUndo->isHidden());
  EXPECT_FALSE(form->BtnRedo->isHidden());
  EXPECT_EQ(form->RedoStack.Count(), 1);
  EXPECT_TRUE(MatrixEquals4x4f(c->GetMatrix(), start));
  // A new move drops what could be redone.
  moved[1][3] += 1;
  // The matrix keeps the 2 along X and now adds 1 along Y, so this is one move from the start to
  // (2, 1, 0) beyond it.
  c->SetMatrix(moved);
  form->EndTransformTimerTimer();
  EXPECT_EQ(form->RedoStack.Count(), 0);
  EXPECT_TRUE(form->BtnRedo->isHidden());
  form->BtnUndo->click();
  form->BtnRedo->click();
  EXPECT_TRUE(MatrixEquals4x4f(c->GetMatrix(), moved));
}

TEST_F(InitialPlacementForm, TheVentsGroupEndsTheFormBelowAdvancedAndTheUndoButtonsStay) {
  AddFree(1);
  auto* vent = Add<THearingInstrumentInitialVentComponent>("vent", /*visual=*/false);
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent1->click();
  const int advancedAfterFree = form->GroupAdvanced->y();
  // The groups are stacked with gaps of 5: the settings group of the selected kind, Advanced, then
  // the undo buttons.
  EXPECT_EQ(advancedAfterFree, form->GroupFreeFloating->y() + form->GroupFreeFloating->height() + 5);
  EXPECT_EQ(form->BtnUndo->y(), form->GroupAdvanced->y() + form->GroupAdvanced->height() + 5);
  const int undoTop = form->BtnUndo->y();
  form->BtnComponent2->click();
  ASSERT_EQ(f->CurrentComponentItem(), vent);
  EXPECT_TRUE(form->GroupInitialVent->isVisibleTo(form));
  EXPECT_FALSE(form->GroupFreeFloating->isVisibleTo(form));
  EXPECT_FALSE(form->GetMoveMode()) << "the vent is drawn, not moved";
  EXPECT_EQ(form->GroupAdvanced->y(), form->GroupInitialVent->y() + form->GroupInitialVent->height() + 5);
  EXPECT_EQ(form->BtnUndo->y(), undoTop);
  // A vent has no undo steps, so the form ends 5 below Advanced with no room for the undo row.
  EXPECT_EQ(form->ClientPanel->height(), form->GroupAdvanced->y() + form->GroupAdvanced->height() + 5);
}

TEST_F(InitialPlacementForm, PlaceByPlaneTogglesItsCaptionAndTheModuleControls) {
  Add<THearingInstrumentMainElectronicsComponent>("main");
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent1->click();
  EXPECT_TRUE(form->GroupTransformElectronics->isVisibleTo(form));
  form->BtnPlaceByPlane->click();
  EXPECT_TRUE(form->PlaceByPlaneMode);
  EXPECT_EQ(form->BtnPlaceByPlane->text().toStdString(), "OK");
  // While the mode is on, moving is off and the other module controls are disabled; the same
  // button, now captioned OK, is the way out.
  EXPECT_FALSE(form->GetMoveMode());
  for (QWidget* w :
       std::initializer_list<QWidget*>{form->BtnDropDown, form->BtnMainElecMoveClear, form->TrackBarMaxTilt,
                                       form->ChBoxLockToXZPlane, form->ChBoxLockToInitalPlaneCut, form->LblZeroDegrees})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  form->BtnPlaceByPlane->click();
  EXPECT_FALSE(form->PlaceByPlaneMode);
  EXPECT_EQ(form->BtnPlaceByPlane->text().toStdString(), "Place By Plane");
  EXPECT_TRUE(form->BtnDropDown->isEnabled());
  // The tilt bar sets both limits of the module.
  form->TrackBarMaxTilt->setValue(20);
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f->GetComponents().GetComponent(0));
  EXPECT_EQ(main->GetTiltLimitZ(), 20);
  EXPECT_EQ(main->GetTiltLimitX(), 20);
}

TEST_F(InitialPlacementForm, TheTwoSettingsLiveInTheEditionKeyOnly) {
  AddFree(1);
  // The last part is the name later put into RegistryKeyName; the two must stay the same.
  const std::string key = "SOFTWARE\\Quorin\\TestEdition\\";
  // Opens the registry anew at each call, so it sees what the form has just written. A missing key
  // and a missing value both give false.
  const auto stored = [&](const char* value) {
    TRegistry registry;
    return registry.OpenKeyReadOnly(key) && registry.ValueExists(value);
  };
  ASSERT_NE(Show(), nullptr);
  // Without the edition's key nothing is written.
  form->ChBox2DViewsEnabled->click();
  form->ChBoxAutoPreview->click();
  EXPECT_FALSE(stored(TOInitialPlacementFeatureBaseForm::k2DWindowsValue));
  EXPECT_FALSE(stored(TOInitialPlacementFeatureBaseForm::kAutoPreviewValue));
  form->ChBox2DViewsEnabled->click();
  form->ChBoxAutoPreview->click();
  form->hide();
  f->RegistryKeyName = "TestEdition";
  form->show();
  EXPECT_FALSE(stored(TOInitialPlacementFeatureBaseForm::k2DWindowsValue)) << "a missing key is not made by reading";
  form->ChBox2DViewsEnabled->click();
  form->ChBoxAutoPreview->click();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(key));
    EXPECT_TRUE(registry.ReadBool(TOInitialPlacementFeatureBaseForm::k2DWindowsValue));
    EXPECT_TRUE(registry.ReadBool(TOInitialPlacementFeatureBaseForm::kAutoPreviewValue));
  }
  // Read back at the next show.
  form->hide();
  // setChecked sends no clicked signal, and the stored values stay true. The boxes can then be
  // checked again by nothing but the read at show.
  form->ChBox2DViewsEnabled->setChecked(false);
  form->ChBoxAutoPreview->setChecked(false);
  form->show();
  EXPECT_TRUE(form->ChBox2DViewsEnabled->isChecked());
  EXPECT_TRUE(form->ChBoxAutoPreview->isChecked());
  // Without the key the boxes stay as they are.
  form->hide();
  // The values are still stored as true under the old key; with the name cleared the show must not
  // pick them up.
  f->RegistryKeyName.clear();
  form->ChBox2DViewsEnabled->setChecked(false);
  form->ChBoxAutoPreview->setChecked(false);
  form->show();
  EXPECT_FALSE(form->ChBox2DViewsEnabled->isChecked());
  EXPECT_FALSE(form->ChBoxAutoPreview->isChecked());
}

}  // namespace

namespace {

TEST_F(InitialPlacementForm, EachKindShowsItsSettingsGroupAndFloatingOnesAnUndoBaseline) {
  Add<THearingInstrumentFreeFloatingComponent>("free");
  Add<THearingInstrumentMainElectronicsComponent>("main");
  Add<THearingInstrumentTransducerComponent>("receiver");
  Add<THearingInstrumentInitialVentComponent>("vent", /*visual=*/false);
  Add<THearingInstrumentExtraElectronicsComponent>("extra");
  Add<THearingInstrumentFaceplateComponent>("plate");
  Add<THearingInstrumentFixedComponent>("fixed");
  ASSERT_NE(Show(), nullptr);
  ASSERT_EQ(form->PaletteCount, 7);
  // Row i belongs to the component added as number i: extra electronics share the free component's
  // group, the faceplate gets the surface group, the fixed one the reference group. The vent and
  // the faceplate have no baseline, as move mode is off for them.
  struct Row {
    TvoGroup* group;
    bool baseline;
  } rows[] = {{form->GroupFreeFloating, true}, {form->GroupTransformElectronics, true}, {form->GroupTransducer, true},
              {form->GroupInitialVent, false}, {form->GroupFreeFloating, true},         {form->GroupOnSurface, false},
              {form->GroupReference, true}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(f->GetComponents().GetComponent(i)->Name);
    // Seven entries do not fit on five buttons, so the selection is made through the palette's own
    // steps instead of a click.
    form->PaletteSelect(i);
    form->CopySettingsToFeature();
    form->UpdateGroups();
    EXPECT_EQ(f->GetCurrentComponent(), i);
    // isHidden reads the group's own flag, so the check does not depend on its parents. Exactly
    // one of the six may be shown.
    for (TvoGroup* g : {form->GroupFreeFloating, form->GroupTransformElectronics, form->GroupTransducer,
                        form->GroupInitialVent, form->GroupReference, form->GroupOnSurface})
      EXPECT_EQ(!g->isHidden(), g == rows[i].group) << g->objectName().toStdString();
    // The count is 1 and does not grow over the loop: each selection starts the stack again.
    EXPECT_EQ(form->UndoStack.Count(), rows[i].baseline ? 1 : 0);
  }
}

TEST_F(InitialPlacementForm, TheEndOfAMoveCutsTheEarAtTheModuleAndTellsThePlacement) {
  ASSERT_NO_FATAL_FAILURE(LinkInnerShell());
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  int told = 0;
  f->OnPlacementChanged = [&](TOInitialPlacementFeature*) { ++told; };
  ASSERT_NE(Show(), nullptr);
  // Showing the form may already have told the placement; the count starts with the move.
  told = 0;
  main->SetMatrix(TranslationMatrix4x4f(0, 1, 0));
  form->EndTransformTimerTimer();
  EXPECT_EQ(told, 1);
  ASSERT_NE(form->EarCutModel, nullptr);
  EXPECT_GT(form->EarCutModel->Facets.Count, 0);
  // Below the module's plane y = 1 the shell stays; above it is cut away.
  float low = 1e9f, high = -1e9f;
  for (TSysVertex* v : form->EarCutModel->Vertices) {
    low = std::min(low, v->Position().Y);
    high = std::max(high, v->Position().Y);
  }
  // -4 is the shell's own bottom and 1 the module's shift along Y, so the range runs from the
  // untouched floor to the cut.
  EXPECT_NEAR(low, -4.0f, 1e-4f);
  EXPECT_NEAR(high, 1.0f, 1e-4f);
  EXPECT_FALSE(form->EarCutModel->DisplayFlags & 8) << "drawn with its back faces culled";
  // The counter goes with this body; the hide at the end must not reach it.
  f->OnPlacementChanged = nullptr;
}

TEST_F(InitialPlacementForm, TheInitialPlaneLockHoldsTheXZBoxAndStopsTheMoves) {
  AddFree(1);
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  ASSERT_NE(Show(), nullptr);
  form->BtnComponent2->click();
  ASSERT_TRUE(form->GetMoveMode());
  form->ChBoxLockToInitalPlaneCut->click();
  EXPECT_TRUE(main->LockToInitialPlane);
  EXPECT_TRUE(form->ChBoxLockToXZPlane->isChecked());
  // The plane lock includes the XZ lock: its box is checked and cannot be cleared until the plane
  // lock is released.
  EXPECT_FALSE(form->ChBoxLockToXZPlane->isEnabled());
  EXPECT_FALSE(form->GetMoveMode());
  form->ChBoxLockToInitalPlaneCut->click();
  EXPECT_FALSE(main->LockToInitialPlane);
  EXPECT_FALSE(main->AlreadyAligned);
  EXPECT_TRUE(form->ChBoxLockToXZPlane->isEnabled());
  EXPECT_TRUE(form->GetMoveMode());
}

TEST_F(InitialPlacementForm, SettingsGoBothWaysAndHidingHandsBackTheCallbacksAndTheVent) {
  auto* main = Add<THearingInstrumentMainElectronicsComponent>("main");
  auto* vent = Add<THearingInstrumentInitialVentComponent>("vent", /*visual=*/false);
  // Set before the show, because the show copies the components' settings into the controls.
  main->SetTiltLimitZ(40);
  main->LockToXZPlane = true;
  vent->Spline->SetDragParameter(0.25f);
  ASSERT_NE(Show(), nullptr);
  EXPECT_FALSE(f->GetAutomaticCallBack()) << "while shown only the end of a move tells the placement";
  EXPECT_EQ(form->TrackBarMaxTilt->value(), 40);
  // The slider counts in hundredths: 0.25 shows as 25, and 60 goes back as 0.6.
  EXPECT_EQ(form->TrackbarSplineDrag->value(), 25);
  form->TrackbarSplineDrag->setValue(60);
  EXPECT_FLOAT_EQ(vent->Spline->GetDragParameter(), 0.6f);
  form->TrackBarMaxTilt->setValue(3);
  EXPECT_EQ(main->GetTiltLimitZ(), 5) << "below 5 degrees is 5";
  form->CopySettingsToFeature();
  EXPECT_EQ(main->GetTiltLimitZ(), 5);
  int ventTold = 0, placementTold = 0;
  f->OnInitialVentChanged = [&](TObject* sender) {
    EXPECT_EQ(sender, nullptr);
    ++ventTold;
  };
  f->OnPlacementChanged = [&](TOInitialPlacementFeature*) { ++placementTold; };
  // Set by hand, as no vent is drawn here. Hiding reports it once with a null sender and clears
  // the flag, so a later hide has nothing to report.
  vent->VentChanged = true;
  form->hide();
  EXPECT_EQ(ventTold, 1);
  EXPECT_FALSE(vent->VentChanged);
  EXPECT_GE(placementTold, 1);
  EXPECT_TRUE(f->GetAutomaticCallBack());
  EXPECT_FALSE(main->LockToXZPlane);
  EXPECT_EQ(f->GetCurrentComponent(), 0) << "the module is current after hiding";
  EXPECT_EQ(form->EarCutModel, nullptr);
  EXPECT_EQ(form->SplineMenu, nullptr);
  // Both callbacks write to counters of this body, so they are taken off before TearDown runs.
  f->OnInitialVentChanged = nullptr;
  f->OnPlacementChanged = nullptr;
}

TEST_F(InitialPlacementForm, SelectingAPlacedFaceplateRefreshesItsTurnHandles) {
  Add<THearingInstrumentFreeFloatingComponent>("free");
  auto* plate = Add<THearingInstrumentFaceplateComponent>("plate");
  TSysModel top;
  top.LoadFromFile(dir.File("part.stl"), nullptr, 0, 100, false);
  top.RecalcNormals(nullptr, true, true);
  plate->Selection->OModel = &top;
  // The ray starts at z = 10 and goes down, so it meets the cube's top at z = 1, the point given
  // as the intersection below. A miss would return null.
  ASSERT_NE(plate->Selection->StoreClosest({0, 0, 10}, {0, 0, -1}), nullptr);
  plate->IntersectionPoint = {0, 0, 1};
  plate->TiltDirection = {0, 0, 1};
  plate->Rotation = 90;
  ASSERT_NE(Show(), nullptr);
  // Selecting the free component first makes the later click a real change of selection, and the
  // emptied arcs show that the values come from that click.
  form->ComponentButton(1)->click();
  form->SurfaceArcs = {};
  form->ComponentButton(2)->click();
  ASSERT_EQ(f->GetCurrentComponent(), 1);
  // Without a faceplate model the main axis is X: p = X x tilt = -Y, turned
  // a quarter about the tilt gives +X; q = tilt x p = +Y. The arcs start 0.8
  // beside the tilt handle at (0, 0, 5).
  const std::array<std::array<TVector3f, 3>, 4> expected{{{{{0.8f, 0, 5}, {0, 0, 1}, {0, 1, 0}}},
                                                          {{{-0.8f, 0, 5}, {0, 0, 1}, {0, -1, 0}}},
                                                          {{{0, 0.8f, 5}, {0, 0, 1}, {-1, 0, 0}}},
                                                          {{{0, -0.8f, 5}, {0, 0, 1}, {1, 0, 0}}}}};
  // Each arc holds its start, the tilt and a direction a quarter turn on from the start's offset:
  // +X goes with +Y, -X with -Y, +Y with -X, -Y with +X. The tilt handle at z = 5 lies 4 beyond
  // the intersection point at z = 1.
  for (size_t k = 0; k < 4; ++k)
    for (size_t j = 0; j < 3; ++j) {
      SCOPED_TRACE("arc " + std::to_string(k) + " vector " + std::to_string(j));
      EXPECT_NEAR(form->SurfaceArcs[k][j].X, expected[k][j].X, 1e-5f);
      EXPECT_NEAR(form->SurfaceArcs[k][j].Y, expected[k][j].Y, 1e-5f);
      EXPECT_NEAR(form->SurfaceArcs[k][j].Z, expected[k][j].Z, 1e-5f);
    }
}

TEST_F(InitialPlacementForm, ANewVentWaitsForItsPointsAndOnlyABuiltVentIsReported) {
  ASSERT_NO_FATAL_FAILURE(LinkInnerShell());
  auto* vent = Add<THearingInstrumentInitialVentComponent>("vent", /*visual=*/false);
  int told = 0;
  f->OnInitialVentChanged = [&](TObject*) { ++told; };
  // A new vent: nothing to build at show, nothing to report at hide.
  EXPECT_FALSE(vent->Spline->AllSet);
  ASSERT_NE(Show(), nullptr);
  EXPECT_FALSE(vent->VentChanged);
  form->hide();
  EXPECT_EQ(told, 0);
  // A finished spline without its tube is built at show and reported once.
  vent->Spline->AddPoint({0, 0, 4});
  vent->Spline->AddPoint({1, 0, 4});
  // Marks the two points as a finished spline, which makes the next show build the tube and set
  // VentChanged; the hide then reports it.
  vent->Spline->AllSet = true;
  ASSERT_NE(Show(), nullptr);
  EXPECT_TRUE(vent->VentChanged);
  form->hide();
  EXPECT_EQ(told, 1);
  f->OnInitialVentChanged = nullptr;
}

TEST_F(InitialPlacementForm, DropDownEndsAMoveAndTheSurfaceClearEmptiesTheFaceplate) {
  Add<THearingInstrumentMainElectronicsComponent>("main");
  auto* plate = Add<THearingInstrumentFaceplateComponent>("plate");
  f->GlobalThickness = 1.5f;
  ASSERT_NE(Show(), nullptr);
  EXPECT_EQ(form->LabelGlobalThickness->text().toStdString(), "1.50");
  EXPECT_EQ(form->LabelGlobalThickness->x() + form->LabelGlobalThickness->width(), 136);
  // The show has selected the module by itself, with its baseline, before any click.
  ASSERT_EQ(form->UndoStack.Count(), 1);
  form->BtnDropDown->click();
  EXPECT_EQ(form->UndoStack.Count(), 2) << "a drop is an undo step";
  EXPECT_FALSE(form->BtnUndo->isHidden());

  // The fields start away from zero, so that one the clear leaves out is noticed.
  plate->Point = plate->Normal = plate->TiltDirection = plate->IntersectionPoint = TVector3f{1, 2, 3};
  plate->Offset = 1;
  plate->Marked = true;
  plate->Rotation = 30;
  form->BtnComponent2->click();
  ASSERT_EQ(f->CurrentComponentItem(), plate);
  EXPECT_TRUE(form->GroupOnSurface->isVisibleTo(form));
  EXPECT_FALSE(form->GetMoveMode());
  form->BntSurfaceClear->click();
  for (const TVector3f& v : {plate->Point, plate->Normal, plate->TiltDirection, plate->IntersectionPoint})
    EXPECT_EQ(VectorLength3f(v), 0.0f);
  EXPECT_EQ(plate->Offset, 0.0f);
  EXPECT_FALSE(plate->Marked);
  EXPECT_EQ(plate->Rotation, 0.0f);
  // The display model stays in its place, index 1 like the plate in the list, and is emptied;
  // dropping it would shift the indices.
  EXPECT_EQ(f->DisplayModel(1)->Facets.Count, 0);
}

}  // namespace
