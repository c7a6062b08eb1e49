// The process steps of the hearing shell: a request for a step builds every
// step between the current one and it in order under the progress window,
// and a step that fails sends the user back, with a warning, to the step
// that must be corrected; then the requested step's editor is opened.

#include <exception>
#include <string>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace ModellingSteps {

// Moves the user from FCurrentStep to a requested step. GoToProcessStep calls BuildStep for the
// steps strictly between the two, then swaps the transparencies and calls EnterStep for the
// requested one, which does its own preparation because BuildStep did not run for it. The two
// handle failure differently: BuildStep leaves the step to return to in FStopStep, which ends the
// loop, while EnterStep calls GoBackToStep itself. Apart from the impression in step 1, features
// are rebuilt here through RebuildFeature, which returns nothing, so success is read from the
// feature's state afterwards.
std::string Text(const char* key, const char* defaultText) {
  return TranslateOrDefault(key, defaultText, GlobalLanguageSupport());
}

// A null feature, or an object without a feature interface, counts as not built, so callers need
// no null check of their own.
bool IsBuilt(TObject* feature) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  return f && f->GetState() == rsBuilt;
}

// A missing feature reports rsNeedsRebuild, so step 3 treats an absent plane cut like one that
// could not be built.
TRebuildState StateOf(TObject* feature) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  return f ? f->GetState() : rsNeedsRebuild;
}

// The model of a model node's data, of either design (the template mixes
// them: its "Model 1" is an older-design node); null for other data.
TSysModel* NodeModel(TObject* data) {
  if (auto* node = dynamic_cast<TPModelFeature*>(data)) return node->GetModel();
  auto* form = dynamic_cast<IModelNodeForm*>(data);
  return form ? form->GetNodeModel() : nullptr;
}

// The model node right after or right before a feature's tree item.
TSysModel* NeighbourModel(TObject* feature, bool after) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  TFeatureTreeItem* item = f ? f->GetTreeItem() : nullptr;
  for (TFeatureTreeItem* next = item ? (after ? item->GetNext() : item->GetPrev()) : nullptr; next;
       next = after ? next->GetNext() : next->GetPrev())
    if (TSysModel* model = NodeModel(next->GetData())) return model;
  return nullptr;
}

// The model node's data right after a feature's tree item.
TObject* ModelNodeAfter(TObject* feature) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  for (TFeatureTreeItem* next = f && f->GetTreeItem() ? f->GetTreeItem()->GetNext() : nullptr; next;
       next = next->GetNext())
    if (auto* node = dynamic_cast<TPModelFeature*>(next->GetData())) return node;
  return nullptr;
}

// Sets the state without rebuilding anything, and accepts null.
void MarkBuilt(TObject* feature) {
  if (IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr) f->SetState(rsBuilt);
}

// The model the feature itself holds comes first. The nearest model before it in the tree is used
// for other feature classes and for features whose input is not set.
TSysModel* InputModelOf(TObject* feature) {
  if (auto* o = dynamic_cast<TOFeature*>(feature))
    if (o->GetInputModel()) return o->GetInputModel();
  return NeighbourModel(feature, /*after=*/false);
}

// The mirror image of InputModelOf: the feature's own output if it is a TSysModel, else the
// nearest model after it in the tree.
TSysModel* OutputModelOf(TObject* feature) {
  if (auto* o = dynamic_cast<TOFeature*>(feature))
    if (auto* output = dynamic_cast<TSysModel*>(o->GetOutputModel())) return output;
  return NeighbourModel(feature, /*after=*/true);
}

std::string SourceFileName(TObject* data) {
  if (auto* feature = dynamic_cast<TSFileFeature*>(data)) return feature->GetFileName();
  if (auto* form = dynamic_cast<IFileSourceForm*>(data)) return form->GetSourceFileName();
  return std::string();
}

// The process button of each step; steps 11 and 15 have none.
constexpr const char* kStepButtons[TekSkinModelling::kProcessStepCount] = {"",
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
                                                                           "",
                                                                           "btnEKvent",
                                                                           "btnEKphoneexit",
                                                                           "btnEKfinalposition",
                                                                           "",
                                                                           "btnEKfinal",
                                                                           "btnEKSaveModel"};

}  // namespace ModellingSteps

// The argument names a warning form. If the ShowWarningForm hook is set, it shows the form and its
// answer is returned; otherwise the name itself becomes the message text.
int32_t TekSkinModelling::ShowStepWarning(const std::string& form) {
  if (ShowWarningForm) return ShowWarningForm(form);
  // Without the window side the warning goes to the message sink, so that a
  // batch run records it and a test can answer it.
  TMessageRequest request;
  request.Type = TMsgDlgType::mtWarning;
  request.Caption = "Warning";
  request.Text = form;
  return GetMessageSink().Show(request);
}

// Goes straight to the message sink and does not try the ShowWarningForm hook that ShowStepWarning
// uses.
void TekSkinModelling::ShowPlaneCutAndOffsetFailed() {
  TMessageRequest request;
  request.Type = TMsgDlgType::mtWarning;
  request.Caption = "Warning";
  request.Text = "Failed to perform plane cut and offset!\nPlease move the control points or adjust the settings.";
  GetMessageSink().Show(request);
}

// Only standard exceptions are caught, and they are logged if there is a document. Since nothing
// is returned, a caller that depends on the result must check the feature's state afterwards, as
// the build steps do with IsBuilt.
void TekSkinModelling::RebuildFeature(TObject* feature, bool busy) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  if (!f) return;
  // With busy false the host stays null here, so neither the guard nor the line that sets the
  // cursor touches it.
  ISkinHost* host = busy ? GetHost() : nullptr;
  struct TCursorGuard {
    ISkinHost* Host;
    // The destructor restores the cursor on every way out, including an exception that the handler
    // below does not catch.
    ~TCursorGuard() {
      if (Host) Host->SetWaitCursor(false);
    }
  } guard{host};
  if (host) host->SetWaitCursor(true);
  try {
    f->Rebuild();
  } catch (const std::exception& e) {
    // A rebuild that raises leaves its feature unbuilt; the step that asked
    // for it fails by that state and sends the user back.
    if (auto* document = dynamic_cast<TAssyForm*>(GetDocument()))
      document->LogError(ExceptionMessage(e), "TekSkinModelling");
  }
}

// Hides the progress window and then hands the step's button to ProcessButtonClick. A step without
// a button name, such as 11 or 15, or a button missing from the toolbar leaves the user where they
// are. Callers return right after this call, because another step may have been entered by then.
void TekSkinModelling::GoBackToStep(uint8_t step) {
  if (ISkinHost* host = GetHost()) host->HideProgressWindow();
  TSkinToolbar* bar = GetProcessToolbar();
  TSkinButton* button = bar && step < kProcessStepCount && *ModellingSteps::kStepButtons[step]
                            ? bar->FindButton(ModellingSteps::kStepButtons[step])
                            : nullptr;
  if (button) ProcessButtonClick(*button);
}

// Opens the feature's editor through its tree item. Without a document, a feature interface or a
// tree item nothing opens and no message is shown.
void TekSkinModelling::EditField(TObject* feature) {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  if (document && f && f->GetTreeItem()) document->EditItem(f->GetTreeItem());
}

// Each flag both shows and hides, so the result does not depend on what was visible before. The
// seventh argument is ignored but still takes its place, which matters when counting the flags at
// a call.
void TekSkinModelling::SetViews(bool ear, bool components, bool top, bool shell, bool transducer, bool faceplate,
                                bool /*spare*/, bool difference, bool spline, bool originalFaceplate, bool waxTrap,
                                bool initialVentComponents) {
  ear ? ShowEar() : HideEar();
  components ? ShowAllComponents() : HideAllComponents();
  top ? ShowTop() : HideTop();
  shell ? ShowShell() : HideShell();
  transducer ? ShowTransducer() : HideTransducer();
  faceplate ? ShowFaceplate() : HideFaceplate();
  difference ? ShowDifference() : HideDifference();
  spline ? ShowSpline() : HideSpline();
  originalFaceplate ? ShowOriginalFaceplate() : HideOriginalFaceplate();
  waxTrap ? ShowWaxTrap() : HideWaxTrap();
  initialVentComponents ? ShowInitialVentComponents() : HideInitialVentComponents();
  if (TSkinToolbar* bar = GetViewToolbar())
    if (bar->OnChange) bar->OnChange(TSkinToolbarChange::Toolbar, nullptr);
}

void TekSkinModelling::SetEarOnlyViews() {
  SetViews(true, false, false, false, false, false, false, false, false, false, false, false);
}

// Anything but an order ear marked right gives the left side, including a missing order ear. The
// template placement reads this value when it decides whether to mirror.
void TekSkinModelling::SetHearingAidSide() {
  if (!FPlaneCutAndOffset) return;
  THNItem_Ear* ear = GetOrderEar();
  FPlaneCutAndOffset->HearingAidSide = ear && ear->Side == esRight ? haSide_Right : haSide_Left;
}

// FPlaneCutAndOffset must not be null here; both callers have checked it and made sure the cut is
// up to date, since its template transform is read.
void TekSkinModelling::PrepareRemoveArtefacts() {
  // The impression is brought back from the template's frame before the
  // artefacts are removed.
  TMatrix4x4f inverse = FPlaneCutAndOffset->GetTemplateTransform();
  MatrixInvert4x4f(inverse);
  if (auto* head = dynamic_cast<TOTransformationFeature*>(FTransformHead)) {
    head->SetMatrix(inverse);
    RebuildFeature(FTransformHead, /*busy=*/false);
  }
  // The cut's output loses its textures and takes the colour of its input, so that it looks like
  // the surface it was made from.
  if (TSysModel* output = ModellingSteps::OutputModelOf(FPlaneCutAndOffset)) {
    output->ClearTextures(/*KeepFacetTexCoords=*/false);
    if (TSysModel* input = ModellingSteps::InputModelOf(FPlaneCutAndOffset)) output->Color = input->Color;
  }
}

// Builds one intermediate step without opening its editor. A failure is reported by setting
// FStopStep to the step the user must return to, which may be an earlier one than the step that
// failed. If it stays 0, the run goes on.
void TekSkinModelling::BuildStep(uint8_t step) {
  ISkinHost* host = GetHost();
  // Reports the step's name to the progress window, and does nothing when there is no host.
  auto info = [host](const char* key, const char* text) {
    if (host) host->SetProgressInfo(ModellingSteps::Text(key, text));
  };
  switch (step) {
    case 1:
      if (TFeatureTreeItem* item = TreeFieldItem("FFileImpression")) {
        if (auto* form = dynamic_cast<IFileSourceForm*>(FFileImpression)) {
          // The form keeps this callback and may call it after this object is gone. The weak
          // pointer then no longer locks, and the captured this is not used.
          std::weak_ptr<bool> alive = FAlive;
          form->SetAfterLoad(this, [this, alive] {
            if (alive.lock()) ImpressionLoaded();
          });
        }
        auto* document = dynamic_cast<TAssyForm*>(GetDocument());
        if (document) document->RebuildItem(item);
        // The hook runs on the form's OK only, not on this rebuild; its
        // after-load work builds the copies of the impression that the
        // reload has put out of date. The hook itself also disables the
        // ear-copy buttons, which a step on the way must leave alone.
        if (document && ModellingSteps::IsBuilt(FFileImpression)) AfterImpressionLoaded();
      }
      return;
    case 2:
      info("Ostrava_Skin_strOffsetSurface", "Offset surface");
      // Set again from the order just before the cut is rebuilt, so that the cut works with the
      // ear currently ordered.
      SetHearingAidSide();
      RebuildFeature(FPlaneCutAndOffset, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FPlaneCutAndOffset)) {
        ShowPlaneCutAndOffsetFailed();
        FStopStep = 2;
      }
      return;
    case 3:
      // Fewer than three balls counts as no plane cut at all. The fault lies in step 2, so the run
      // goes back there and not to step 3.
      if (!FPlaneCutAndOffset || FPlaneCutAndOffset->BallCount() < 3) {
        ShowStepWarning("TMissingPlaneCutWarningForm");
        FStopStep = 2;
        return;
      }
      // A cut that is up to date is not built again. The state is read a second time afterwards
      // because RebuildFeature does not report failure.
      if (ModellingSteps::StateOf(FPlaneCutAndOffset) == rsNeedsRebuild)
        RebuildFeature(FPlaneCutAndOffset, /*busy=*/true);
      if (ModellingSteps::StateOf(FPlaneCutAndOffset) == rsNeedsRebuild) {
        ShowStepWarning("TMissingPlaneCutWarningForm");
        FStopStep = 2;
        return;
      }
      info("Ostrava_Skin_strRemoveArtefacts", "Remove artefacts");
      // Has to come after the checks above, since it uses the cut's transform and output, and
      // before the removal, which works on the impression brought back by it.
      PrepareRemoveArtefacts();
      RebuildFeature(FRemoveArtefacts, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FRemoveArtefacts)) FStopStep = 3;
      return;
    case 4:
      info("Ostrava_Skin_strFillet", "Fillet");
      RebuildFeature(FNewFilletTip, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FNewFilletTip)) FStopStep = 4;
      return;
    case 5:
      info("Ostrava_Skin_strStepVent", "Step vent");
      RebuildFeature(FStepVent1, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FStepVent1)) FStopStep = 5;
      return;
    case 6:
      info("Ostrava_Skin_strAddRemove", "Add/remove material");
      // No stop step is set here, so the run continues whatever state the feature ends in.
      RebuildFeature(FAddRemoveMaterial1, /*busy=*/true);
      return;
    case 7:
      return BuildStep7();
    case 8:
      return BuildStep8();
    case 9:
      return BuildStep9();
    case 10:
      return BuildStep10();
    case 11:
      BuildStep11();
      return;
    case 12:
      BuildStep12();
      return;
    case 13:
      info("Ostrava_strTransducerExit", "Transducer exit");
      // Rebuilt before the state of FSubtractVent is read, so that any effect on that state is
      // seen by the check that follows.
      RebuildFeature(FNoOperationTemp2, /*busy=*/false);
      if (!ModellingSteps::IsBuilt(FSubtractVent)) RebuildFeature(FSubtractVent, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FSubtractVent)) {
        ShowStepWarning("TCavityWarningVentForm");
        // The step to correct depends on the order: the vent step if a vent was ordered, else the
        // intersection cut.
        FStopStep = VentStopStep();
        return;
      }
      RebuildFeature(FNewTransducerExit, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FNewTransducerExit)) {
        FStopStep = 13;
        return;
      }
      ModellingSteps::MarkBuilt(FNewTransducerExit);
      // The model node that follows is marked as built without a rebuild of its own. If there is
      // no such node, MarkBuilt receives null and does nothing.
      ModellingSteps::MarkBuilt(ModellingSteps::ModelNodeAfter(FNewTransducerExit));
      return;
    case 14:
      info("Ostrava_strFinalElectronicsPlacement", "Final electronics placement");
      RebuildFeature(FCopyOuterShell, /*busy=*/true);
      if (!ModellingSteps::IsBuilt(FCopyOuterShell)) {
        // The copy depends on the shell as it stands after the vent, so a failure sends the user
        // to step 12 and not to this step.
        FStopStep = 12;
        return;
      }
      RebuildFeature(FPlaceComponents, /*busy=*/true);
      return;
    case 15:
      BuildStep15();
      return;
    case 16:
      BuildStep16();
      return;
    default:
      // The later steps' builds are not in this version: the run stops
      // there, so that nothing after them is built on a step that is not.
      if (auto* document = dynamic_cast<TAssyForm*>(GetDocument()))
        document->LogError("Process step " + std::to_string(step) + " cannot be built yet", "TekSkinModelling");
      FStopStep = step;
      return;
  }
}

// With a vent ID in the order, a failed vent subtraction is corrected in the vent step, 12.
// Without one, or without an order ear, there is no vent to edit and the user goes to step 9.
uint8_t TekSkinModelling::VentStopStep() const {
  THNItem_Ear* ear = GetOrderEar();
  return ear && !ear->VentID.empty() ? 12 : 9;
}

// Prepares the requested step, sets its views and opens its editor. Branches that fail call
// GoBackToStep and return at once, which skips the scale button update at the end, because by then
// the user may already be in another step.
void TekSkinModelling::EnterStep(uint8_t step) {
  ISkinHost* host = GetHost();
  switch (step) {
    case 0:
    case 1:
    case 11:
    case 15:
      // No editor of their own: the impression opens through its own
      // button, and steps 11 and 15 are only built on the way.
      break;
    case 17:
      SaveModel();
      // The button is released after saving, so it acts as a push button and does not stay down
      // like a selected step.
      if (FBtnSaveModel) FBtnSaveModel->SetDown(false);
      break;
    case 2:
      SetEarOnlyViews();
      SetHearingAidSide();
      if (TSysModel* input = ModellingSteps::InputModelOf(FPlaneCutAndOffset)) input->TransparencyLevel = 0;
      EditField(FPlaneCutAndOffset);
      break;
    case 3: {
      if (!FPlaneCutAndOffset || FPlaneCutAndOffset->BallCount() < 3) {
        ShowStepWarning("TMissingPlaneCutWarningForm");
        GoBackToStep(2);
        return;
      }
      // The state on arrival is kept, because the rebuild below changes it and the two branches
      // must judge the cut as it was found.
      const TRebuildState before = ModellingSteps::StateOf(FPlaneCutAndOffset);
      if (before == rsNeedsRebuild) {
        RebuildFeature(FPlaneCutAndOffset, /*busy=*/false);
        if (ModellingSteps::StateOf(FPlaneCutAndOffset) == rsNeedsRebuild) {
          ShowStepWarning("TMissingPlaneCutWarningForm");
          GoBackToStep(2);
          return;
        }
      } else if (before == rsRebuilding) {
        // A cut already in rsRebuilding on arrival is taken as a failed one: it is not tried
        // again, and the message about moving the control points is shown.
        ShowPlaneCutAndOffsetFailed();
        GoBackToStep(2);
        return;
      }
      // Needed here as well as in BuildStep: going from step 2 straight to step 3 leaves nothing
      // in between to build, so BuildStep has not run for step 3.
      PrepareRemoveArtefacts();
      SetEarOnlyViews();
      EditField(FRemoveArtefacts);
      break;
    }
    case 4:
      SetEarOnlyViews();
      EditField(FNewFilletTip);
      break;
    case 5:
      SetEarOnlyViews();
      EditField(FStepVent1);
      break;
    case 6:
      SetEarOnlyViews();
      EditField(FAddRemoveMaterial1);
      break;
    case 7:
      if (!EnterStep7()) return;
      break;
    case 8:
      if (!EnterStep8()) return;
      break;
    case 9:
      if (!EnterStep9()) return;
      break;
    case 10:
      if (!EnterStep10()) return;
      break;
    case 12:
      EnterStep12();
      break;
    case 16:
      EnterStep16();
      break;
    case 13:
      // The subtraction is attempted only when the vent itself is built. If it is not, control
      // falls through to the common check below, which warns and sends the user back.
      if (ModellingSteps::IsBuilt(FVentFeature)) {
        RebuildFeature(FNoOperationTemp2, /*busy=*/false);
        // The progress window is shown only when there is work to do; a subtraction that is
        // already built opens the step at once.
        if (!ModellingSteps::IsBuilt(FSubtractVent)) {
          if (host)
            host->ShowProgressWindow("", ModellingSteps::Text("Ostrava_strTransducerExit", "Transducer exit"), 1);
          RebuildFeature(FSubtractVent, /*busy=*/false);
          if (host) host->HideProgressWindow();
        }
      }
      if (!ModellingSteps::IsBuilt(FVentFeature) || !ModellingSteps::IsBuilt(FSubtractVent)) {
        ShowStepWarning("TCavityWarningVentForm");
        GoBackToStep(VentStopStep());
        return;
      }
      EditField(FNewTransducerExit);
      // Shows the components, shell, transducer, faceplate and wax trap and hides the rest. The
      // views are set after the editor is opened, so these flags have the last word over what
      // opening it may show.
      SetViews(false, true, false, true, true, true, false, false, false, false, true, false);
      break;
    case 14:
      SetViews(false, true, false, true, true, false, false, false, false, false, false, false);
      if (host)
        host->ShowProgressWindow("", ModellingSteps::Text("Ostrava_Skin_strPreparingData", "Preparing data"), 1);
      RebuildFeature(FCopyOuterShell, /*busy=*/false);
      if (!ModellingSteps::IsBuilt(FCopyOuterShell)) {
        // GoBackToStep also hides the progress window opened above, so this early return does not
        // leave it on the screen.
        GoBackToStep(12);
        return;
      }
      if (host) {
        host->StepProgressWindow();
        host->HideProgressWindow();
      }
      if (TSysModel* input = ModellingSteps::InputModelOf(FPlaceComponents)) input->TransparencyLevel = 75;
      EditField(FPlaceComponents);
      break;
    default:
      if (auto* document = dynamic_cast<TAssyForm*>(GetDocument()))
        document->LogError("Process step " + std::to_string(step) + " cannot be entered yet", "TekSkinModelling");
      return;
  }
  UpdateFixScaleButton();
}

// Going from step 2 to step 6 builds 3, 4 and 5 and then enters 6. Going to the next step, to the
// same one or backwards builds nothing: from 8 to 3 only the transparencies are swapped and step 3
// is entered.
void TekSkinModelling::GoToProcessStep(uint8_t step) {
  // The steps from 2 on need the impression file on disk. If it is missing, the user is sent to
  // step 1 before any state changes.
  if (step >= 2 && !FileExists(NativePath(ModellingSteps::SourceFileName(FFileImpression)))) {
    GoBackToStep(1);
    return;
  }
  // Views jump to their end while the intermediate steps build.
  TwyOpenGLWindowComponentA::SkipAnimations = true;
  // Turns the animations back on at each early return and when a build throws, so that one failed
  // run does not leave them off.
  struct TInstantGuard {
    ~TInstantGuard() { TwyOpenGLWindowComponentA::SkipAnimations = false; }
  } instant;
  // Kept because the loop advances FCurrentStep, while the transparency swap needs the step the
  // user actually left.
  const uint8_t oldStep = FCurrentStep;
  FStopStep = 0;
  ISkinHost* host = GetHost();
  // The window opens only if at least one step lies in between. Its length is the distance to the
  // target: from 2 to 6 it is 4, of which the three builds use up 3.
  if (FCurrentStep + 1 < step && host)
    host->ShowProgressWindow(ModellingSteps::Text("Ostrava_Skin_strBuilding", "Building..."), "", step - FCurrentStep);
  while (FCurrentStep + 1 < step && FStopStep == 0) {
    // Advanced before the build, so after a failure FCurrentStep names the step that failed.
    ++FCurrentStep;
    BuildStep(FCurrentStep);
    if (host) host->StepProgressWindow();
    if (auto* document = GetDocument()) document->Redraw();
  }
  // A failed run neither swaps the transparencies nor enters the requested step.
  if (FStopStep != 0) {
    GoBackToStep(FStopStep);
    return;
  }
  if (host) host->HideProgressWindow();
  SwapStepTransparency(oldStep, step);
  // Set before EnterStep, which may itself send the user back; setting it afterwards would
  // overwrite a step chosen on that way.
  FCurrentStep = step;
  // Turned on again ahead of the guard, so that views changed while the requested step opens can
  // animate.
  TwyOpenGLWindowComponentA::SkipAnimations = false;
  EnterStep(step);
}
