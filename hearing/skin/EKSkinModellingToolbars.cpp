/*
 * Builds the modelling skin's process, view and active-transform toolbars from constant tables and
 * turns clicks on the first two into workflow steps or shown and hidden models. CreateToolbars
 * makes a button for each named row and stores its address in the skin field the row points to;
 * the hint, enabling and click code later reach the buttons through the same rows. A process click
 * finds its step by name, accepts or cancels the open editor, sets the enabling for the step and
 * then calls GoToProcessStep, while saving the tree and opening the impression take paths of their
 * own. FStepReached, FCurrentStep and FCurrentStepButton carry the workflow's state from click to
 * click. CreateToolbars has to come first, since UpdateProcessButtons returns at once while
 * FBtnOffsetSurface is null.
 */
#include "hearing/skin/EKSkinModellingToolbars.h"

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/RedrawSortingUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinHostUnit.h"

namespace {

using TButtonField = TSkinButton* TekSkinModelling::*;

// A button or, with an empty name, a separator (of the field given).
struct TButtonRow {
  const char* Name;
  // A pointer to member, so one constant table can serve any skin object: the code writes and
  // reads the button as this->*row.Field.
  TButtonField Field;
  const char* HintKey;  // null: the default text is the hint
  const char* DefaultHint;
  int32_t Image;
  // The number ProcessButtonClick branches on and compares with FCurrentStep to tell going back
  // from going on. Separators hold 0, which the lookups never return because they skip rows with
  // an empty name.
  uint8_t Step;
  const char* TimeLabel;  // null: none
};

// Lies above the step range 2 to 16, so a button with this number starts no process step, and
// compared with a current step of 1 to 17 it counts as going forward.
constexpr uint8_t kOtherStep = 18;

// Row order is toolbar order, and the step numbers rise along it without being contiguous: 11 and
// 15 have no row. A new row needs the array size raised, a field in the skin and, for a step of
// its own, a case in ViewEnablingOfStep if the view buttons are to follow it.
const std::array<TButtonRow, 20> kProcessButtons = {{
    {"btnEKSaveTree", &TekSkinModelling::FBtnSaveTree, "Ostrava_strSaveTree", "Save tree", 1, 18, nullptr},
    {"", &TekSkinModelling::FSepProcess1, nullptr, "", 0, 0, nullptr},
    {"btnEKopen", &TekSkinModelling::FBtnOpen, "Ostrava_strOpenScannedModel", "Open scanned model", 2, 1, "Open model"},
    {"btnEKOffsetSurface", &TekSkinModelling::FBtnOffsetSurface, nullptr, "Plane cut + surface offset", 24, 2,
     "Offset surface"},
    {"btnEKRemoveCracks", &TekSkinModelling::FBtnRemoveCracks, "Ostrava_strRemoveArtefacts", "Remove artefacts", 23, 3,
     "Remove artefacts"},
    {"btnEKFillet", &TekSkinModelling::FBtnFillet, "Ostrava_strFillet", "Fillet", 22, 4, "Fillet"},
    {"btnEKStepVent1", &TekSkinModelling::FBtnStepVent1, "Ostrava_strStepVent", "Step vent", 44, 5, "StepVent1"},
    {"btnEKRemoveMaterial", &TekSkinModelling::FBtnRemoveMaterial, "Ostrava_strAddRemoveMaterial",
     "Add/remove material", 25, 6, "Remove material"},
    {"btnEKelectronics", &TekSkinModelling::FBtnElectronics, "Ostrava_strInitialPlacement",
     "Initial electronics placement", 4, 7, "Initial placement"},
    {"btnEKaddmaterial", &TekSkinModelling::FBtnAddMaterial, "Ostrava_strAddRemoveMaterial", "Add/remove material", 21,
     8, "Add material"},
    {"btnEKintersection", &TekSkinModelling::FBtnIntersection, "Ostrava_strIntersectionCut", "Intersection cut", 5, 9,
     "Spline cut"},
    {"btnEKshell", &TekSkinModelling::FBtnShell, "Ostrava_strShell", "Shell", 43, 10, "Shell"},
    {"btnEKvent", &TekSkinModelling::FBtnVent, "Ostrava_strVent", "Vent", 7, 12, "Vent"},
    {"btnEKphoneexit", &TekSkinModelling::FBtnPhoneExit, "Ostrava_strTransducerExit", "Transducer exit", 8, 13,
     "Sound exit"},
    {"btnEKfinalposition", &TekSkinModelling::FBtnFinalPosition, "Ostrava_strFinalElectronicsPlacement",
     "Final electronics placement", 10, 14, "Final placement"},
    {"btnEKfinal", &TekSkinModelling::FBtnFinal, "Ostrava_strFinal", "Final", 11, 16, "Final"},
    {"", &TekSkinModelling::FSepProcess2, nullptr, "", 0, 0, nullptr},
    {"btnEKSaveModel", &TekSkinModelling::FBtnSaveModel, "Ostrava_strSaveModel", "Save model", 12, 17, nullptr},
    {"", &TekSkinModelling::FSepProcess3, nullptr, "", 0, 0, nullptr},
    {"btnEKopenelectronics", &TekSkinModelling::FBtnOpenElectronics, "Ostrava_strChooseElectronics",
     "Choose electronics", 13, 0, nullptr},
}};

// The last process button stands apart: it has no action of its own.
const TButtonRow kOpenPhoneButton = {
    "btnEKopenphone", &TekSkinModelling::FBtnOpenPhone, nullptr, "Choose Transducer", 14, 18, nullptr};

using TViewRoutine = void (TekSkinModelling::*)();
// Down runs when the clicked button is found pressed, Up when it is found released, so the two
// must undo each other.
struct TViewRow {
  const char* Name;
  TButtonField Field;
  const char* HintKey;
  const char* DefaultHint;
  int32_t Image;
  TViewRoutine Down;
  TViewRoutine Up;
};

// Image does double duty here: SetUpViewButton also uses it as the button's group, so two rows
// with the same image would land in one group and stop toggling independently. All twelve numbers
// differ.
const std::array<TViewRow, 12> kViewButtons = {{
    {"btnEKViewOriginalImpression", &TekSkinModelling::FBtnViewOriginalImpression, "Ostrava_strViewOriginalImpression",
     "View original impression", 39, &TekSkinModelling::ShowOriginalImpression,
     &TekSkinModelling::HideOriginalImpression},
    {"btnEKViewEar", &TekSkinModelling::FBtnViewEar, "Ostrava_strViewEar", "View Ear", 15, &TekSkinModelling::ShowEar,
     &TekSkinModelling::HideEar},
    {"btnEKViewShell", &TekSkinModelling::FBtnViewShell, "Ostrava_strViewShell", "View shell", 17,
     &TekSkinModelling::ShowShell, &TekSkinModelling::HideShell},
    {"btnEKViewElectronic", &TekSkinModelling::FBtnViewElectronic, "Ostrava_strViewElectronics", "View Electronics", 16,
     &TekSkinModelling::ShowAllComponents, &TekSkinModelling::HideAllComponents},
    {"btnEKViewPhone", &TekSkinModelling::FBtnViewPhone, "Ostrava_strViewTransducer", "View Transducer", 18,
     &TekSkinModelling::ShowTransducer, &TekSkinModelling::HideTransducer},
    {"btnEKViewWaxTrap", &TekSkinModelling::FBtnViewWaxTrap, "Ostrava_strViewWaxTrap", "View wax guard", 38,
     &TekSkinModelling::ShowWaxTrap, &TekSkinModelling::HideWaxTrap},
    {"btnEKViewFacePlate", &TekSkinModelling::FBtnViewFacePlate, "Ostrava_strViewFacePlate", "View face plate", 19,
     &TekSkinModelling::ShowFaceplate, &TekSkinModelling::HideFaceplate},
    {"btnEKViewSpline", &TekSkinModelling::FBtnViewSpline, "Ostrava_strViewSpline", "View spline", 29,
     &TekSkinModelling::ShowSpline, &TekSkinModelling::HideSpline},
    {"btnEKViewDifference", &TekSkinModelling::FBtnViewDifference, "Ostrava_strViewDifference", "View Difference", 26,
     &TekSkinModelling::ShowDifference, &TekSkinModelling::HideDifference},
    {"btnEKViewFacePlateTotal", &TekSkinModelling::FBtnViewFacePlateTotal, "Ostrava_strViewOriginalFacePlate",
     "View original face plate", 30, &TekSkinModelling::ShowOriginalFaceplate,
     &TekSkinModelling::HideOriginalFaceplate},
    {"btnEKViewHead", &TekSkinModelling::FBtnViewHead, "Ostrava_strViewHead", "View Head", 42,
     &TekSkinModelling::ShowHead, &TekSkinModelling::HideHead},
    {"btnEKViewOptimalAttr", &TekSkinModelling::FBtnViewOptimalAttr, "Ostrava_strViewInSkinColor", "View in skin color",
     20, &TekSkinModelling::ViewInSkinColour, &TekSkinModelling::ViewInModelColour},
}};

struct TActiveRow {
  const char* Name;
  TButtonField Field;
  const char* HintKey;
  const char* DefaultHint;
  int32_t Image;
  bool Pressed;
};

// Three rows ask to be pressed, and the last of them in table order is btnEKActiveTransformVent.
// Reordering the rows can therefore change which transform is active at the start.
const std::array<TActiveRow, 7> kActiveTransformButtons = {{
    {"btnEKActiveElectronic", &TekSkinModelling::FBtnActiveElectronic, "Ostrava_strTransformElectronics",
     "Transform Electronics", 32, true},
    {"btnEKActiveExtraElectronic", &TekSkinModelling::FBtnActiveExtraElectronic, "Ostrava_strTransformExtraElectronics",
     "Transform Extra Electronics", 31, false},
    {"btnEKActiveTransformTelecoil", &TekSkinModelling::FBtnActiveTransformTelecoil, "Ostrava_strTransformTeleCoil",
     "Transform Tele Coil", 41, false},
    {"btnEKActiveTransducer", &TekSkinModelling::FBtnActiveTransducer, "Ostrava_strTransformTransducer",
     "Transform Transducer", 35, true},
    {"btnEKActiveTransformVent", &TekSkinModelling::FBtnActiveTransformVent, "Ostrava_strPlaceVent", "Place Vent", 40,
     true},
    {"btnEKActiveEar", &TekSkinModelling::FBtnActiveEar, "Ostrava_strTransformEar", "Transform Ear", 33, false},
    {"btnEKActiveShell", &TekSkinModelling::FBtnActiveShell, "Ostrava_strTransformShell", "Transform Shell", 34, false},
}};

// The view buttons' enabling per step row: 1 on, 0 off, 8 and 14 as far as
// that step was reached. Columns: skin colour, ear, original impression,
// shell, electronics, transducer, wax guard, face plate, original face
// plate, spline, difference.
constexpr int32_t kR8 = 8;
// Like kR8, a marker and not a truth value: it has to differ from 0 and 1, because
// SetViewButtonsForStep tells the cases apart by comparing numbers.
constexpr int32_t kR14 = 14;
// The position in this array is the index into each TViewEnabling row, so both must change
// together. The head button is left out, as UpdateProcessButtons sets it from the step number.
const std::array<TButtonField, 11> kViewColumns = {&TekSkinModelling::FBtnViewOptimalAttr,
                                                   &TekSkinModelling::FBtnViewEar,
                                                   &TekSkinModelling::FBtnViewOriginalImpression,
                                                   &TekSkinModelling::FBtnViewShell,
                                                   &TekSkinModelling::FBtnViewElectronic,
                                                   &TekSkinModelling::FBtnViewPhone,
                                                   &TekSkinModelling::FBtnViewWaxTrap,
                                                   &TekSkinModelling::FBtnViewFacePlate,
                                                   &TekSkinModelling::FBtnViewFacePlateTotal,
                                                   &TekSkinModelling::FBtnViewSpline,
                                                   &TekSkinModelling::FBtnViewDifference};
using TViewEnabling = std::array<int32_t, 11>;
constexpr TViewEnabling kSteps1To6 = {1, 1, 1, 0, kR8, kR8, kR14, 0, kR8, 0, 0};
constexpr TViewEnabling kSteps7To9 = {1, 1, 1, 0, 1, 1, kR14, 0, 1, 0, 0};
constexpr TViewEnabling kStep10 = {1, 1, 1, 1, 1, 1, kR14, 0, 1, 1, 0};
constexpr TViewEnabling kStep12 = {1, 1, 1, 1, 1, 1, kR14, 1, 1, 1, 0};
constexpr TViewEnabling kStep13 = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
constexpr TViewEnabling kStep14 = {1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0};
constexpr TViewEnabling kStep16 = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Returns null for a step without a row, such as 0, 11, 15, 17 or 18; the caller then leaves the
// view buttons as they are. The pointers refer to constants and stay valid.
const TViewEnabling* ViewEnablingOfStep(uint8_t step) {
  if (step >= 1 && step <= 6) return &kSteps1To6;
  if (step >= 7 && step <= 9) return &kSteps7To9;
  switch (step) {
    case 10:
      return &kStep10;
    case 12:
      return &kStep12;
    case 13:
      return &kStep13;
    case 14:
      return &kStep14;
    case 16:
      return &kStep16;
    default:
      return nullptr;
  }
}

void SetUpCommon(TSkinButton& button, int32_t imageIndex, const std::string& hint) {
  button.SetCaption(std::string());
  button.SetHint(hint);
  button.SetSize(36, 36);
  button.SetImageIndex(imageIndex);
  button.SetShowHint(true);
}

// Pads the number to two digits, as the image files are named: 7 gives Image07.png and 24 gives
// Image24.png. A negative index, meaning no image, gives an empty path.
std::string ButtonImageFile(int32_t index) {
  if (index < 0) return std::string();
  const std::string number = std::to_string(index);
  return GetApplicationDir() + "Images/Ostrava/Buttons/Image" + (index < 10 ? "0" : "") + number + ".png";
}

// The result is null both when there is no selection form and when the form does not implement the
// interface, so callers test it before each use.
IModellingMaterialSelection* MaterialSelection(const TekSkinModelling& skin) {
  return dynamic_cast<IModellingMaterialSelection*>(skin.GetSelectMaterialsForm());
}

// Writes a process-wide setting, not one of this skin or document, so the value outlasts the click
// that set it.
void SetAutoRebuild(bool on) { GlobalMordanaProperty().AutoRebuild = on; }

void LogCopyFailure(TAssyForm& document, const std::string& from, const std::string& to, const std::string& reason) {
  document.LogError("The order file " + from + " could not be copied to " + to + ": " + reason, "TekSkinModelling");
}

}  // namespace

// The click handler holds the skin by reference, so the skin must outlive any click on the button.
// Group 0 sets no exclusive group; which step looks pressed is kept in the button's State by
// ProcessButtonClick.
void SetUpProcessButton(EKSkinModellingUnit::TProcessToolBarButton97& button, TekSkinModelling& skin,
                        const std::string& name, int32_t imageIndex, const std::string& hint) {
  (void)name;  // the toolbar gave the button its name
  SetUpCommon(button, imageIndex, hint);
  button.OnClick = [&skin](TSkinButton& clicked) { skin.ProcessButtonClick(clicked); };
  button.SetAllowAllUp(true);
  button.SetGroupIndex(0);
  button.SetEnabled(false);
}

void SetUpViewButton(tViewToolBarButton97& button, TekSkinModelling& skin, const std::string& name, int32_t imageIndex,
                     const std::string& hint) {
  (void)name;
  SetUpCommon(button, imageIndex, hint);
  button.OnClick = [&skin](TSkinButton& clicked) { skin.ViewButtonClick(clicked); };
  button.SetAllowAllUp(true);
  // A group of its own: each view button toggles by itself.
  button.SetGroupIndex(imageIndex);
  button.SetEnabled(false);
}

// Sets no click handler: the choice lives only in which button is down. Group 1 with all-up
// disallowed means that pressing one releases the others and that the pressed one cannot be
// released by itself.
void SetUpActiveTransformButton(TActiveTransformToolBarButton97& button, TekSkinModelling& skin,
                                const std::string& name, int32_t imageIndex, const std::string& hint) {
  (void)skin;
  (void)name;
  SetUpCommon(button, imageIndex, hint);
  button.SetAllowAllUp(false);
  button.SetGroupIndex(1);
  button.SetEnabled(true);
}

uint8_t ProcessStepOfButton(std::string_view name, bool materialSelectionVisible) {
  if (name == "btnEKoring") return 11;
  // Has to come before the table search, whose row for this button holds a fixed 0. With the
  // selection already visible the answer is 18, so the click counts as going forward and an open
  // editor is accepted rather than cancelled.
  if (name == "btnEKopenelectronics") return materialSelectionVisible ? kOtherStep : 0;
  for (const TButtonRow& row : kProcessButtons)
    if (row.Name[0] != '\0' && name == row.Name) return row.Step;
  return kOtherStep;
}

// The views point at string literals from the table and stay valid for the program's life. A null
// label is turned into an empty one first, because a string_view must not be made from a null
// pointer.
std::string_view ProcessButtonTimeLabel(std::string_view name) {
  for (const TButtonRow& row : kProcessButtons)
    if (row.Name[0] != '\0' && name == row.Name) return row.TimeLabel ? row.TimeLabel : "";
  return "";
}

// The base call comes first, since the process and view toolbars are dereferenced right after it
// and must exist by then. The button fields filled here are plain pointers; the toolbars own the
// buttons.
void TekSkinModelling::CreateToolbars() {
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (document && FSaveForm) document->ApplyTheme(FSaveForm.get());

  TSkinToolbar& process = *GetProcessToolbar();
  TSkinToolbar& view = *GetViewToolbar();
  // A set IconFile replaces the standard image path for all three toolbars, so it has to be
  // assigned before the toolbars are created.
  const std::function<std::string(int32_t)> imageFile = IconFile ? IconFile : ButtonImageFile;
  process.ImageFile = imageFile;
  view.ImageFile = imageFile;
  view.SetVisible(false);

  auto hintOf = [this](const char* key, const char* defaultHint) {
    return key ? LanguageText(key, defaultHint) : std::string(defaultHint);
  };
  auto addProcess = [&](const TButtonRow& row) {
    auto made = std::make_unique<EKSkinModellingUnit::TProcessToolBarButton97>(process, row.Name);
    // The reference is taken before the unique_ptr is moved, as made is null afterwards. The
    // button itself does not move in memory, so its address can go into the skin's field.
    EKSkinModellingUnit::TProcessToolBarButton97& button = *made;
    process.AddButton(std::move(made));
    SetUpProcessButton(button, *this, row.Name, row.Image, hintOf(row.HintKey, row.DefaultHint));
    this->*row.Field = &button;
  };
  for (const TButtonRow& row : kProcessButtons) {
    if (row.Name[0] == '\0') {
      // Separators have no button; their field stays empty.
      process.AddSeparator(40);
      continue;
    }
    addProcess(row);
  }
  FBtnOpenElectronics->SetVisible(true);
  addProcess(kOpenPhoneButton);
  FBtnOpenPhone->SetVisible(false);

  for (const TViewRow& row : kViewButtons) {
    // Sets the skin-colour button apart from the rows before it, which show or hide models,
    // whereas this one changes how they are coloured.
    if (row.Field == &TekSkinModelling::FBtnViewOptimalAttr) view.AddSeparator(40);
    auto made = std::make_unique<tViewToolBarButton97>(view, row.Name);
    tViewToolBarButton97& button = *made;
    view.AddButton(std::move(made));
    SetUpViewButton(button, *this, row.Name, row.Image, hintOf(row.HintKey, row.DefaultHint));
    this->*row.Field = &button;
  }

  FActiveTransformBar = std::make_unique<TSkinToolbar>("ActiveTransformBar");
  FActiveTransformBar->SetVisible(false);
  FActiveTransformBar->SetCaption(LanguageText("Ostrava_strActiveTransformBar", "ActiveTransformBar"));
  FActiveTransformBar->ImageFile = imageFile;
  for (const TActiveRow& row : kActiveTransformButtons) {
    auto made = std::make_unique<TActiveTransformToolBarButton97>(*FActiveTransformBar, row.Name);
    TActiveTransformToolBarButton97& button = *made;
    FActiveTransformBar->AddButton(std::move(made));
    SetUpActiveTransformButton(button, *this, row.Name, row.Image, hintOf(row.HintKey, row.DefaultHint));
    this->*row.Field = &button;
    // The group is exclusive: of the pressed ones the last stays down.
    if (row.Pressed) button.SetDown(true);
  }

  // Without a host the toolbars and buttons still exist and their fields are filled; they are just
  // not placed in any window.
  if (host) {
    host->PlaceToolbar(process, document, "DockLeft");
    host->SetToolbarPosition(process.Name(), 0);
    // Both stand at the document window's top right, the bar below the
    // view toolbar.
    view.PlaceOnDocument = [](int32_t windowWidth, int32_t width, int32_t height, int32_t& left, int32_t& top) {
      left = windowWidth - width - 80;
      top = height - 27;
    };
    // The view toolbar holds one row of buttons of the same size, so it has
    // this bar's height.
    FActiveTransformBar->PlaceOnDocument = [](int32_t windowWidth, int32_t, int32_t height, int32_t& left,
                                              int32_t& top) {
      // Uses a fixed distance from the right edge instead of the bar's own width: a window 1000
      // wide and a height of 40 give left 635 and top 140.
      left = windowWidth - 365;
      top = height + 100;
    };
    host->PlaceToolbar(view, document, "Document");
    host->PlaceToolbar(*FActiveTransformBar, document, "Document");
  }
}

// Sets the hint texts again from the language files, using the same tables as the creation.
// Buttons not yet made and rows without a key are passed over, so it can run before CreateToolbars
// if the fields are null.
void TekSkinModelling::UpdateToolbarHints() {
  auto retext = [this](TSkinButton* button, const char* key, const char* defaultHint) {
    if (button && key) button->SetHint(LanguageText(key, defaultHint));
  };
  for (const TButtonRow& row : kProcessButtons) {
    if (row.Name[0] == '\0') continue;
    // Made with its resource text, the offset-surface button has a key of
    // its own in the language files.
    if (row.Field == &TekSkinModelling::FBtnOffsetSurface)
      retext(FBtnOffsetSurface, "Ostrava_strOffsetSurface", "Offset surface");
    else
      retext(this->*row.Field, row.HintKey, row.DefaultHint);
  }
  for (const TViewRow& row : kViewButtons) retext(this->*row.Field, row.HintKey, row.DefaultHint);
  for (const TActiveRow& row : kActiveTransformButtons) retext(this->*row.Field, row.HintKey, row.DefaultHint);
  if (FActiveTransformBar)
    FActiveTransformBar->SetCaption(LanguageText("Ostrava_strActiveTransformBar", "ActiveTransformBar"));
}

// Marks all steps at once, whatever the current one is. From then on, while the flags stay set,
// UpdateProcessButtons keeps the step buttons enabled even for step 0.
void TekSkinModelling::MarkStepsReached() { FStepReached.fill(true); }

// Sets the process buttons' enabling for a step, then marks the steps as reached. The marking
// comes after the tests of FStepReached[1], so a first call with step 0 on cleared flags leaves
// the step buttons disabled, while a second such call enables them.
void TekSkinModelling::UpdateProcessButtons(uint8_t step) {
  if (!FBtnOffsetSurface) return;
  FBtnSaveTree->SetEnabled(step > 0);
  // In command-line mode the order names the scan file, so opening another by hand stays disabled
  // whatever the step.
  FBtnOpen->SetEnabled((step > 0 || FStepReached[1]) && !FCommandLineMode);
  const bool stepsOn = step > 0 || FStepReached[1];
  for (const TButtonRow& row : kProcessButtons) {
    TSkinButton* button = row.Name[0] ? this->*row.Field : nullptr;
    // These three buttons have conditions of their own above and below the loop, which the common
    // value must not overwrite. A separator gives a null button and is skipped too.
    if (!button || button == FBtnSaveTree || button == FBtnOpen || button == FBtnOpenElectronics) continue;
    button->SetEnabled(stepsOn);
  }
  // Unlike the step buttons this one ignores FStepReached: it needs a current step above 0, and
  // either command-line mode or a working order that is a copy.
  FBtnOpenElectronics->SetEnabled((FCommandLineMode || FWorkingOrderIsCopy) && step > 0);
  MarkStepsReached();
  FBtnViewHead->SetEnabled(step >= 9);
  // A disabled button could no longer be used to hide the head, so going back below step 9 hides
  // it here.
  if (!FBtnViewHead->GetEnabled()) HideHead();
  UpdateExtraInfo();
}

void TekSkinModelling::SetViewButtonsForStep(uint8_t step) {
  const TViewEnabling* row = ViewEnablingOfStep(step);
  if (!row) return;
  for (size_t i = 0; i < kViewColumns.size(); ++i) {
    TSkinButton* button = this->*kViewColumns[i];
    if (!button) continue;
    const int32_t entry = (*row)[i];
    // An entry of 0 or 1 decides directly, while the two markers look up their flag. At step 3 the
    // shell entry 0 disables its button, the ear entry 1 enables it, and the electronics entry kR8
    // gives whatever FStepReached[8] holds.
    button->SetEnabled(entry == kR8 ? FStepReached[8] : entry == kR14 ? FStepReached[14] : entry == 1);
  }
}

// Handles a click in a fixed order: restore the caption, redraw the pressed state, close the open
// editor, then start the chosen action. The editor has to be closed first, so that its work is
// accepted or dropped before the next step builds on it.
void TekSkinModelling::ProcessButtonClick(TSkinButton& button) {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  ISkinHost* host = GetHost();
  IModellingMaterialSelection* selection = MaterialSelection(*this);
  const bool selectionVisible = selection && selection->SelectionVisible();
  const std::string name = button.Name();
  const uint8_t step = ProcessStepOfButton(name, selectionVisible);
  // With step 12 current, a click on step 7 is going back and cancels the open editor, while one
  // on step 13 accepts it. The electronics button yields 0 while the selection is hidden, so it
  // counts as going back from any step above 0.
  const bool goingBack = step < FCurrentStep;
  const bool chooseElectronics = &button == FBtnOpenElectronics;

  if (FCaptionChanged) {
    if (host && document) host->SetDocumentCaption(*document, FSavedCaption);
    FCaptionChanged = false;
  }

  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  // A hidden editor is treated as none, so it is neither accepted nor cancelled, and a click on
  // the current step starts that step again.
  if (editor && !editor->GetVisible()) editor = nullptr;

  // Choosing electronics with an editor open is not a change of step, so the pressed look stays on
  // the step's own button.
  if (!(chooseElectronics && editor) && GetProcessToolbar()) {
    for (const TSkinToolbarEntry& entry : GetProcessToolbar()->Entries())
      if (auto* b = dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97*>(entry.Button.get());
          b && b->GetEnabled())
        b->State = TProcessButtonState::Raised;
    if (auto* clicked = dynamic_cast<EKSkinModellingUnit::TProcessToolBarButton97*>(&button))
      clicked->State = TProcessButtonState::Pressed;
  }

  // Clicking the step the user is in keeps its editor open.
  const bool stay = editor && name == FCurrentStepButton;
  if (stay) {
    if (selection) selection->SetSelectionEditor(nullptr);
  } else if (editor) {
    if (selection) selection->SetSelectionEditor(editor);
    if (goingBack) {
      editor->CancelForm();
      if (FActiveTransformBar) FActiveTransformBar->SetVisible(false);
    } else {
      TObject* edited = editor->GetFeature();
      if (edited && (edited == FInitialPlacement || edited == FPlaceComponents)) {
        // The placement editors apply their work by a rebuild of the feature.
        TFeatureTreeItem* item = editor->GetTreeItem();
        // The editor may have no tree item of its own; the feature's interface is then asked for
        // it. If that gives none either, the editor is closed without a rebuild.
        if (!item) {
          IFeatureInterface* feature = GetFeatureInterface(edited);
          item = feature ? feature->GetTreeItem() : nullptr;
        }
        // The form is hidden and detached from the document before the rebuild, so the document no
        // longer holds it as the active editor while the item is rebuilt. The document cannot be
        // null here, because the editor came from it.
        editor->Hide();
        document->SetActiveFeatureForm(nullptr);
        document->SetActiveFeatureFormType(afNone);
        if (item) document->RebuildItem(item);
      } else {
        editor->AcceptForm();
      }
    }
  }

  UpdateFixScaleButton();
  // The placement feature draws the components itself only below step 9: a click on step 7 or 8
  // turns this on, one on step 9 or later turns it off, as do the save buttons with 17 and 18.
  if (auto* placement = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement))
    placement->DrawComponents = step < 9;
  // The electronics choice interrupts a step without replacing it. Leaving the name alone lets a
  // later click on the current step still be recognised as staying there.
  if (!chooseElectronics) FCurrentStepButton = name;
  if (document && FBtnViewDifference && FBtnViewDifference->GetDown()) HideDifference();

  if (&button == FBtnSaveTree) {
    SaveTree();
  } else if (&button == FBtnOpen) {
    OpenImpression();
  } else if (step >= 2 && step <= 16 && !stay) {
    // Runs before SetViewButtonsForStep because it fills the FStepReached flags which that method
    // reads for the marker entries.
    UpdateProcessButtons(step);
    SetViewButtonsForStep(step);
    // Steps 2 to 6 match neither branch and leave the mandrel setting as it was.
    if (step == 7 || step == 8 || step == 9 || step == 14)
      SetElectronicsMandrel(true);
    else if (step == 10 || step == 12 || step == 13 || step == 16)
      SetElectronicsMandrel(false);
    // Steps 14 and 16 keep the setting they find; they do not switch it on.
    if (step != 14 && step != 16) SetAutoRebuild(false);
    if (step == 16 && document) document->Redraw();
    const std::string_view label = ProcessButtonTimeLabel(name);
    // Started before GoToProcessStep, so the step's own work falls within the measured time. Step
    // 1 does not pass here; OpenImpression starts its timer itself.
    if (document && !label.empty()) document->GetTimeMeasure().StartTimer(std::string(label));
    GoToProcessStep(step);
  } else if (&button == FBtnSaveModel && !stay) {
    // Step 17 has no row in the view table, so the view buttons keep the enabling of the step
    // before.
    UpdateProcessButtons(17);
    GoToProcessStep(17);
  } else if (chooseElectronics && !selectionVisible && selection) {
    // Redraws behind the modal selection need no depth sort.
    TRedrawSortingSuppression suppressed;
    selection->ShowSelectionModal();
  }
}

void TekSkinModelling::ViewButtonClick(TSkinButton& button) { HandleViewButton(button); }

// Finds the row by the button's name and acts on the Down state as it stands, so the toolbar must
// have toggled the button before this runs. An unknown name does nothing.
void TekSkinModelling::HandleViewButton(TSkinButton& button) {
  for (const TViewRow& row : kViewButtons)
    if (button.Name() == row.Name) {
      (this->*(button.GetDown() ? row.Down : row.Up))();
      return;
    }
}

void TekSkinModelling::ViewInSkinColour() {
  // Models that keep their own colour are exempt from the uniform colour.
  TGlobalBaseProperty& display = GlobalBaseProperty();
  display.UniformColourOn = true;
  display.UniformColour = kModellingSkinColour;
  // Brings the button in line when the view is switched by other code than a click. Through its Up
  // and Down routines the same holds for ViewInModelColour.
  if (FBtnViewOptimalAttr) FBtnViewOptimalAttr->SetDown(true);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::ViewInModelColour() {
  GlobalBaseProperty().UniformColourOn = false;
  if (FBtnViewOptimalAttr) FBtnViewOptimalAttr->SetDown(false);
  if (GetDocument()) GetDocument()->Redraw();
}

// Starts step 1: selects the impression's tree item, prepares the file dialog and opens the item's
// editor, or loads the file directly in command-line mode. Without an impression item nothing is
// loaded, but the step still becomes 1.
void TekSkinModelling::OpenImpression() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  ISkinHost* host = GetHost();
  RedrawSortingSuppressed = false;
  if (document)
    if (TFeatureTreeItem* selected = document->FeatureTree.GetSelected()) selected->SetSelected(false);
  SetAutoRebuild(false);
  UpdateProcessButtons(1);
  SetViewButtonsForStep(1);

  TFeatureTreeItem* impression = TreeFieldItem("FFileImpression");
  if (impression) {
    impression->SetSelected(true);
    if (auto* form = dynamic_cast<IFileSourceForm*>(impression->GetData())) {
      // The form may call back after the skin is gone. The weak pointer then fails to lock and the
      // callback does nothing, so the captured this is not touched.
      std::weak_ptr<bool> alive = FAlive;
      form->SetAfterLoad(this, [this, alive] {
        if (alive.lock()) ImpressionLoaded();
      });
    }
  }

  if (host) {
    TFileDialogPreset preset;
    preset.DefaultExt = "*.stl;*.hps";
    preset.FileName = "*.stl;*.hps";
    preset.Filter = "STL binary file (*.stl)|*.stl|Himsa Packed Scan (*.hps)|*.hps";
    TjaOstravaCustomizationStepList* steps = GetCustomizationStepList();
    if (steps && steps->GetFileFeatureStep() && !steps->GetFileFeatureStep()->FileName.empty())
      preset.InitialDir = ExtractFilePath(NativePath(steps->GetFileFeatureStep()->FileName));
    // The preset must be in place before EditItem below opens the form that leads to the dialog.
    host->PresetFileDialog("OpenDialogModel", preset);
  }

  if (document && impression) {
    if (FCommandLineMode) {
      // The order named the file: it is loaded as the form's OK loads it.
      document->RebuildItem(impression);
      ImpressionLoaded();
    } else {
      document->GetTimeMeasure().StartTimer("Open model");
      document->EditItem(impression);
    }
  }

  // Cuts the suffix off to get the base for output names: A12_ModellingTree.qvm and
  // A12_ModellingTreeOut.qvm both give A12. As each suffix includes the extension, the first does
  // not match the second name. With no match FOutputBase stays unchanged.
  for (const char* suffix : {"_ModellingTree.qvm", "_ModellingTreeOut.qvm"}) {
    const size_t at = FTreeFileCopy.find(suffix);
    if (at != std::string::npos) {
      FOutputBase = FTreeFileCopy.substr(0, at);
      break;
    }
  }
  FCurrentStep = 1;
}

// Saves the tree under a chosen name and then copies the working order next to it. A missing host
// or document, a cancelled dialog or a failed tree save ends it early, with FOrderFileName
// unchanged and no order copied.
void TekSkinModelling::SaveTree() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  ISkinHost* host = GetHost();
  RedrawSortingSuppressed = false;
  SetAutoRebuild(false);
  if (!host || !document) return;
  TSkinSaveDialog dialog;
  dialog.DefaultExt = "*.qvm";
  // In command-line mode the name is proposed from the base OpenImpression found, so A12 gives
  // A12_ModellingTree.qvm; otherwise the user starts with an empty name.
  dialog.FileName = FCommandLineMode ? FOutputBase + "_ModellingTree.qvm" : std::string();
  dialog.Filter = "Quorin file (*.qvm)|*.qvm";
  dialog.InitialDir = FSaveFolder;
  // A cancelled dialog changes nothing.
  if (!host->RunSaveDialog(dialog) || dialog.FileName.empty()) return;
  const std::string tree = ModellingTreeSaveTarget(*this, dialog.FileName);
  if (!document->SaveTreeFile(tree)) return;
  // Derived from the path really saved to, not from the dialog's text, so tree and order share
  // folder and base name: A12.qvm gives A12.xml. In command-line mode the order file name already
  // set is kept.
  if (!FCommandLineMode) FOrderFileName = ChangeFileExt(tree, ".xml");
  // The order goes beside the tree.
  if (IModellingMaterialSelection* selection = MaterialSelection(*this)) {
    const std::string working = selection->WorkingOrderFile();
    std::error_code failed;
    // The name test avoids copying the order onto itself. The overload with an error code reports
    // a file error through failed instead of throwing, so the tree stays saved and the failure is
    // only logged.
    if (!working.empty() && FileExists(working) && working != FOrderFileName)
      std::filesystem::copy_file(working, FOrderFileName, std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) LogCopyFailure(*document, working, FOrderFileName, failed.message());
  }
}
