// The skin of the prepare-standard edition.

#include "skins/SorvikSkinStdPrepareUnit.h"

#include <exception>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "lasts/BrenmarkBatchFileUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Runs a guided job on one standard: load a tree, open the standard's model, select an area on it
// and save the result. Start builds the toolbars, reads the command line and loads a tree; from
// then on each step, clicked by the user or by Start itself, goes through ProcessButtonClick. The
// forms the steps open are the pointers BindTreeItems fills from the tree, so a step whose item is
// absent has nothing to open. Auto rebuild is kept off throughout, so features are rebuilt only on
// explicit request.
WB_REGISTER_CLASS(TSorvikSkinStdPrepare);

namespace {

// The values double as indexes into ProcessButtons and into the list given to InitSteps, so
// renumbering a step means changing that list as well.
enum : int32_t {
  kStdPrepareLoadTree = 0,
  kStdPrepareSaveTree = 1,
  kStdPrepareOpen = 2,
  kStdPrepareSelect = 3,
  kStdPrepareSave = 4,
};

struct TStdPrepareStepButton {
  int32_t Step;
  const char* Name;
  const char* Hint;
};
// In the order they are made: the workflow, a separator, then load and save.
constexpr TStdPrepareStepButton kStdPrepareStepButtons[] = {
    {kStdPrepareOpen, "btnSorvikOpen", "Open standard"},
    {kStdPrepareSelect, "btnSorvikSplineSelect", "Select area"},
    {kStdPrepareSave, "btnSorvikSave", "Save standard"},
    {kStdPrepareLoadTree, "btnSorvikLoadTree", "Load tree"},
    {kStdPrepareSaveTree, "btnSorvikSaveTree", "Save tree"},
};

// The main window's view choices that would turn the view away from the
// front.
constexpr const char* kStdPrepareTurningButtons[] = {"btnRearView", "btnLeftView",   "btnRightView",
                                                     "btnTopView",  "btnBottomView", "btnSetViewNormalTo"};

TLastSkinOptions StdPrepareSkinOptions() {
  TLastSkinOptions o;
  // Every rebuild would reach the save at the end of the tree and write the
  // standard before the user said Yes.
  o.AutoRebuildOffAtLoad = true;
  o.EnableViewButtonsAtLoad = true;
  o.PresentationKinds = {afPMeasure};
  o.AcceptedKinds = {afSFile,          afOReduce,        afOTriangulate,      afODecimate,
                     afOSelection,     afODelete,        afOSmooth,           afOAppend,
                     afOScale,         afOSplineClose,   afOSaveModel,        afOSplineSelect,
                     afOCleanup,       afOTransform,     afOPlaneCut,         afORemoveCracks,
                     afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust, afOLastPlaneCut,
                     afOLastMeasure};
  // A kind may stand in both lists; here all but afPMeasure, which is a presentation kind, are
  // also accepted kinds.
  o.CancelledKinds = {afPMeasure,          afSFile,         afOSelection,   afOLastSplineCut, afOLastMeasure,
                      afOTransform,        afODelete,       afOAppend,      afOScale,         afOSaveModel,
                      afOLastSplineAdjust, afOLastPlaneCut, afOSplineSelect};
  return o;
}

}  // namespace

// Entry k of the step list belongs to step k: at the open step (2) the entry is 3, so selecting is
// reachable but saving is not; at step 3 it is 4.
TSorvikSkinStdPrepare::TSorvikSkinStdPrepare() : TLastSkinFrame(StdPrepareSkinOptions()) {
  // Which buttons each step enables: up to the open step from the tree
  // steps, the selection once the standard is open, the save with it.
  InitSteps({2, 2, 3, 4, 4});
  ViewButtons.assign(1, nullptr);
  ButtonImageFolder = "Images/Sorvik/StdPrepare";
}

TSorvikSkinStdPrepare::~TSorvikSkinStdPrepare() = default;

void TSorvikSkinStdPrepare::CreateToolbars() {
  TLastSkinFrame::CreateToolbars();
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TStdPrepareStepButton& b : kStdPrepareStepButtons) {
    if (b.Step == kStdPrepareLoadTree) FSeparator = process.AddSeparator(40);
    TSkinButton& button = AddToolbarButton(process, b.Name, 0, b.Step, b.Hint, /*processButton=*/true);
    // Stored by step, not by creation order: the open button is made first but lands in slot 2.
    // Start and the lines below rely on this.
    ProcessButtons[static_cast<size_t>(b.Step)] = &button;
  }
  ProcessButtons[kStdPrepareLoadTree]->SetEnabled(/*enabled=*/true);
  ProcessButtons[kStdPrepareLoadTree]->SetVisible(/*visible=*/false);
  // Together with LockViewRotation this keeps the view from being turned away while an area is
  // selected.
  if (ISkinHost* host = GetHost())
    for (const char* name : kStdPrepareTurningButtons) host->SetControlEnabled(name, false);
  TSkinToolbar& view = *GetViewToolbar();
  btnSorvikViewDetails = &AddToolbarButton(view, "btnSorvikViewDetails", 0, 5, "View standard details", false);
  btnSorvikViewDetails->SetEnabled(/*enabled=*/true);
  ViewButtons = {btnSorvikViewDetails};
  FloatViewToolbar();
}

// The null test must come first: an unbound field is null too, so a null form would match
// InputModel and be captioned as reading.
std::string TSorvikSkinStdPrepare::StepCaption(TObject* form) const {
  if (!form) return std::string();
  if (form == InputModel) return "Reading standard file";
  if (form == SplineSelect) return "Selecting area";
  if (form == SaveModel) return "Saving standard";
  return std::string();
}

void TSorvikSkinStdPrepare::BindTreeItems() {
  BindItemsByText({{"InputModel", &InputModel},
                   {"Model 1", &Model1},
                   {"Scale", &Scale},
                   {"SplineSelect", &SplineSelect},
                   {"SaveModel", &SaveModel}});
  if (ISkinHost* host = GetHost()) {
    if (InputModel) host->Forms().SetControlCaption(InputModel, "", "Open standard");
    if (SplineSelect) host->Forms().SetControlCaption(SplineSelect, "", "Select area");
    if (SaveModel) host->Forms().SetControlCaption(SaveModel, "", "Save standard");
  }
}

void TSorvikSkinStdPrepare::LockViewRotation() {
  TAssyForm* document = Document();
  if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) view->RotationLocked = true;
}

// The rotation lock is applied on every call, but the rest runs once. Started is set before
// anything can fail, so a failed load is not retried by calling again. With "-i" or "-s" but no
// second argument, the last branch runs and LoadTree gets an empty path.
bool TSorvikSkinStdPrepare::Start() {
  LockViewRotation();
  if (Started) return false;
  Started = true;
  ParameterFileName.clear();
  CreateToolbars();
  ISkinHost* host = GetHost();
  const std::vector<std::string>& arguments = SkinArguments();
  if (arguments.size() >= 2 && arguments[0] == "-i") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    // The batch file supplies the tree and the model, so only the select and save buttons stay.
    // CreateToolbars must have filled the slots before this.
    for (int32_t step : {kStdPrepareLoadTree, kStdPrepareSaveTree, kStdPrepareOpen})
      ProcessButtons[static_cast<size_t>(step)]->SetVisible(/*visible=*/false);
    GetProcessToolbar()->SetSeparatorVisible(FSeparator, /*visible=*/false);
    if (!ReadParameterFile(arguments[1])) return false;
    const std::string tree = BatchPath("TREEPATH");
    if (!tree.empty()) {
      // Needs the parameters just read, and comes before the tree load, so the number is already
      // shown if that load fails.
      ShowStandardDetails();
      if (!LoadTree(tree)) return false;
      const std::string lastId = BatchUtf8Value(*Parameters, kBatchLastIdName);
      if (!lastId.empty() && host && Document()) host->SetDocumentCaption(*Document(), lastId);
      // Without a model path the open step is not clicked here, and the click at the end of Start
      // moves on from whatever step the tree load left.
      if (!BatchPath("INPUTMODELPATH").empty()) ClickStepButton(kStdPrepareOpen);
      BindBatchSaveForm(
          SaveModel, [this] { FinishJob(); }, [this] { CloseMainWindow(); });
    }
  } else if (arguments.size() >= 2 && arguments[0] == "-s") {
    if (host) host->SetControlVisible("ToolbarSkin", false);
    if (!LoadTree(arguments[1])) return false;
  } else if (!LoadTree("")) {
    return false;
  }
  // Without a tree no step has forms to work on; the user waits at the
  // load step rather than being asked to save a tree that is not there.
  if (GetCurrentStep() >= 1) ClickStepButton(GetCurrentStep() + 1);
  return true;
}

void TSorvikSkinStdPrepare::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  if (GetHost() && GetHost()->MainGauge()) GetHost()->MainGauge()->SetVisible(/*value=*/true);
  bool advanced = false;
  switch (step) {
    case kStdPrepareSaveTree:
      SaveTreeWithDialog();
      break;
    case kStdPrepareOpen:
      // The standard is opened whatever the move answered.
      GoToStep(step, advanced);
      // Switched off on both sides of the open call and once more in StandardLoaded, so that no
      // stage of the opening leaves it on.
      GlobalMordanaProperty().AutoRebuild = false;
      OpenInputModel(InputModel, [this] { StandardLoaded(); });
      GlobalMordanaProperty().AutoRebuild = false;
      break;
    case kStdPrepareSelect:
      // Unlike the open step, the form appears only if the move succeeded and the tree has the
      // item; the save step follows the same rule.
      if (GoToStep(step, advanced) && SplineSelect) OpenStepForm(SplineSelect);
      break;
    case kStdPrepareSave:
      if (GoToStep(step, advanced) && SaveModel) OpenStepForm(SaveModel);
      break;
    default:
      break;
  }
}

void TSorvikSkinStdPrepare::StandardLoaded() {
  GlobalMordanaProperty().AutoRebuild = false;
  // The closed handler is emptied before the document check, so this happens even when there is no
  // document to show.
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  TAssyForm* document = Document();
  if (!document) return;
  document->DeselectAll();
  // The unscaled model is hidden so that it does not cover the scaled one.
  if (IFeatureInterface* node = GetFeatureInterface(Model1)) node->SetVisible(false);
  // The view draws no model below a collapsed item: the file's item is
  // opened so that the scaled standard is seen.
  if (TFeatureTreeItem* item = ItemOfFeature(InputModel)) {
    item->SetExpanded(/*value=*/true);
    document->FeatureTreeItemExpand();
  }
  document->Redraw();
  // With auto rebuild off the scaling has to be requested here, and only this feature is rebuilt,
  // which leaves SaveModel untouched.
  if (IFeatureInterface* scale = GetFeatureInterface(Scale)) scale->Rebuild();
  if (GetHost()) GetHost()->ShowStandardView(*document, 0);
}

// Parameters is dereferenced unchecked, so call this only after ReadParameterFile has succeeded.
// Only the first of the four values is filled, matching the number-only display.
void TSorvikSkinStdPrepare::ShowStandardDetails() {
  if (!LastDetailsForm) return;
  LastDetailsForm->SetValues({BatchUtf8Value(*Parameters, kBatchLastIdName), "", "", ""});
  LastDetailsForm->ShowNumberOnly("Standard number", "Standard details");
}

void TSorvikSkinStdPrepare::ViewButtonClick(TSkinButton& button) {
  // The window follows the button's down state, so a second click that releases the button hides
  // it again.
  if (&button == btnSorvikViewDetails && LastDetailsForm) LastDetailsForm->SetVisible(button.GetDown());
  if (TAssyForm* document = Document()) document->Redraw();
}

// Bound in Start as the first of the save form's two callbacks in a batch run; the tree is saved
// along with the model.
void TSorvikSkinStdPrepare::FinishJob() { FinishBatchJob(SaveModel, /*saveTree=*/true); }
