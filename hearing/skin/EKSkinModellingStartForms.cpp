// The parts of the start and of the workflow settings that reach the
// window side's forms (the intersection cut, the artefact removal, the
// advanced groups of the step editors), and the skin as the host of its
// material selection, whose OK carries the order's choices into this
// skin's document.

#include <charconv>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/ModellingOrderFormUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/HearingShellCutStartUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"

namespace {

// The editor form a feature object was given; null for a form item.
TObject* EditorOf(TFeature* feature) { return feature ? dynamic_cast<TObject*>(feature->GetForm()) : nullptr; }
// For tree fields held as plain objects: a null field, or one that isn't a feature, gives null,
// which the callers take as "no editor".
TObject* EditorOf(TObject* field) { return EditorOf(dynamic_cast<TFeature*>(field)); }

std::string NumberText(float value) {
  char text[32];
  // to_chars writes the shortest text that reads back as the same float, with a point whatever the
  // locale: 0.6f becomes "0.6". It adds no terminating zero, so the string is cut at result.ptr.
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

}  // namespace

// Start calls this next to HandOrderToFeatures, because the cut is reached through a form
// interface and not through a feature field. Anything without that interface is skipped.
void TekSkinModelling::HandOrderToCutForm() {
  if (auto* cut = dynamic_cast<IHearingShellCutStart*>(FSplineCutFull))
    cut->SetCutOrder(GetMaterialsFile(), GetOrderEar());
}

void TekSkinModelling::NameInitialPlacementEdition() {
  // The initial placement editor keeps its own settings below this key.
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement)) initial->RegistryKeyName = "Ostrava";
}

// The reference is the bottom spline of the full cut, so the tree must hold both the head fit and
// the cut; with either one missing, nothing is set.
void TekSkinModelling::GiveHeadItsReferenceSpline() {
  auto* fit = dynamic_cast<TOSplineFitFeature*>(FFitHead);
  auto* cut = dynamic_cast<IHearingShellCutStart*>(FSplineCutFull);
  if (fit && cut) fit->SetReferenceSpline(cut->GetBottomCutSpline());
}

void TekSkinModelling::SetInitialVentPicture() {
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  if (!place) return;
  THearingInstrumentComponentList& list = place->Components();
  // The list mixes component types; only the initial vents get the picture, and there may be none
  // or several.
  for (int32_t i = 0; i < list.Count(); ++i)
    if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(list.GetComponent(i)))
      vent->IconFilename = GlobalBaseProperty().ProgramFolder + "Images\\Ostrava\\InitialVent24x24.bmp";
}

void TekSkinModelling::TakeMainWindowEarSide() {
  ISkinHost* host = GetHost();
  THNItem_Ear* ear = GetOrderEar();
  if (!host || !ear) return;
  // Only the values 0 and 1 name an ear. Any other leaves the side that the order gave.
  const int32_t side = host->CurrentEarSide();
  if (side == 0) ear->Side = esLeft;
  if (side == 1) ear->Side = esRight;
}

// Opens or folds the advanced group of each step's form as the customization asks. Features are
// reached through their editors, so AttachEditors must have run before; a form or step that isn't
// there is skipped.
void TekSkinModelling::ApplyStepListGroups(const TjaOstravaCustomizationStepList& steps) {
  ISkinHost* host = GetHost();
  if (!host) return;
  ISkinForms& forms = host->Forms();
  // The steps are of different types and share the ShowAdvanced member, hence the generic
  // parameter. The value is inverted because the form is told whether to collapse.
  auto show = [&forms](TObject* form, const char* group, const auto* step) {
    if (form && step) forms.SetControlCollapsed(form, group, !step->ShowAdvanced);
  };
  show(FFileImpression, "GroupAdvanced", steps.GetFileFeatureStep());
  show(EditorOf(FPlaneCutAndOffset), "GroupAdvanced", steps.GetPlaneCutEarOffsetSurfaceStep());
  show(FRemoveArtefacts, "GroupAdvanced", steps.GetRemoveArtefactsStep());
  show(EditorOf(FNewFilletTip), "GroupAdvanced", steps.GetFilletStep());
  show(EditorOf(FAddRemoveMaterial1), "GroupAdvanced", steps.GetAddRemoveMaterialStep());
  show(EditorOf(FInitialPlacement), "GroupAdvanced", steps.GetElectronicsPlacementStep());
  show(EditorOf(FAddRemoveMaterial2), "GroupAdvanced", steps.GetAddRemoveMaterial2Step());
  show(FSplineCutFull, "GroupAdvanced", steps.GetSplineCutStep());
  show(EditorOf(FVentFeature), "GroupOstravaAdvanced", steps.GetVentStep());
  show(EditorOf(FNewTransducerExit), "GroupSettings", steps.GetTransducerExitStep());
  show(EditorOf(FPlaceComponents), "GroupAdvanced", steps.GetElectronicsPlacement2Step());

  // The artefact removal's add buttons and their twins on the skin panel
  // are one group: the chosen pair goes down, the others up.
  static constexpr const char* kAddButtons[][2] = {{"BtnSpline", "BtnSplineOstrava"},
                                                   {"BtnTube", "BtnTubeOstrava"},
                                                   {"BtnPaint", "BtnPaintOstrava"},
                                                   {"BtnPlaneCut", "BtnPlaneCutOstrava"}};
  const TjaOstravaCustomizationStepRemoveArtefacts* artefacts = steps.GetRemoveArtefactsStep();
  if (!FRemoveArtefacts || !artefacts) return;
  const int32_t chosen = artefacts->GetAddSelection();
  // A selection outside the four pairs leaves all eight buttons as they are. With 2, "BtnPaint"
  // and "BtnPaintOstrava" go down and the other six go up.
  if (chosen < 0 || chosen > 3) return;
  for (int32_t i = 0; i < 4; ++i)
    for (const char* button : kAddButtons[i]) forms.SetControlDown(FRemoveArtefacts, button, i == chosen);
}

void TekSkinModelling::ApplyStepListSplineCut(const TjaOstravaCustomizationStepList& steps) {
  ISkinHost* host = GetHost();
  const TjaOstravaCustomizationStepSplineCut* step = steps.GetSplineCutStep();
  if (!host || !step || !FSplineCutFull) return;
  ISkinForms& forms = host->Forms();
  // Form values are passed as text. Both are set before the panel refresh below, so the refresh
  // already sees them.
  forms.SetControlValue(FSplineCutFull, "TrackBarAutoPlaceRadius", std::to_string(step->GetAutoPlace()));
  forms.SetControlValue(FSplineCutFull, "TBEKSkinDragParameter", std::to_string(step->GetPointDragging()));
  if (auto* cut = dynamic_cast<IHearingShellCutStart*>(FSplineCutFull)) {
    cut->RefreshCutSkinPanel();
    // A type the form does not offer leaves the cut's own.
    if (!step->StepVent.empty()) cut->TakeCutStepVentID(step->StepVent);
  }
}

// The form gets this skin as its host and a plain pointer to the customization, so FCustomization
// must be in place first and has to live as long as the form uses it.
void TekSkinModelling::ConnectMaterialSelection() {
  if (auto* form = dynamic_cast<IModellingOrderForm*>(FSelectMaterialsForm.get()))
    form->SetMaterialHost(this, FCustomization.get());
}

uint8_t TekSkinModelling::GetReachedStep() const {
  // Searches from the top, so gaps don't matter: with steps 1 to 5 and 7 reached the answer is 7.
  // Index 0 isn't tested, as 0 is also the answer when nothing has been reached.
  for (size_t step = FStepReached.size() - 1; step > 0; --step)
    if (FStepReached[step]) return static_cast<uint8_t>(step);
  return 0;
}

void TekSkinModelling::SetReachedStep(uint8_t step) {
  // The selection only ever lowers the reached step: the steps after it are
  // built again by the next process click.
  PlacementChangedFrom(step);
}

void TekSkinModelling::SetShellStyle(TdovComponent* component) {
  if (component) PlaceComponentAtTemplate(component);
}

// The value goes into the form's edit field as text, in the locale-free form that NumberText
// gives.
void TekSkinModelling::SetInnerSurfaceThickness(float thickness) {
  if (ISkinHost* host = GetHost(); host && FShellInnerSurface)
    host->Forms().SetControlValue(FShellInnerSurface, "EditWallThickness", NumberText(thickness));
}

void TekSkinModelling::SetSplineCutFullTop(bool fullTop) {
  auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull);
  if (!cut) return;
  cut->SetCutFullConcha(fullTop);
  if (TSysModel* model = cut->CutModel()) {
    // The search cubes were built for the model before the switch. They are freed so that no later
    // search works on the old ones.
    model->Vertices.FreeSearchCube();
    model->Facets.FreeSearchCube();
  }
}

// The toolbars are searched in this order and the first match wins, so a name used in two of them
// finds the process button first. Toolbars that don't exist yet are skipped.
TSkinButton* TekSkinModelling::ButtonNamed(std::string_view name) const {
  for (TSkinToolbar* toolbar : {GetProcessToolbar(), GetViewToolbar(), FActiveTransformBar.get()})
    if (toolbar)
      if (TSkinButton* button = toolbar->FindButton(std::string(name))) return button;
  return nullptr;
}

void TekSkinModelling::SetButtonVisible(std::string_view name, bool visible) {
  // A name that no toolbar knows is ignored, so the selection form may name buttons that this skin
  // hasn't made.
  if (TSkinButton* button = ButtonNamed(name)) button->SetVisible(visible);
}

void TekSkinModelling::SetButtonFaceColour(std::string_view name) {
  if (TSkinButton* button = ButtonNamed(name)) button->SetColour(kSkinButtonFace);
}

// A missing button counts as up, so this can be asked before the toolbars are made.
bool TekSkinModelling::GetViewElectronicsDown() const { return FBtnViewElectronic && FBtnViewElectronic->GetDown(); }

bool TekSkinModelling::GetViewElectronicsEnabled() const {
  return FBtnViewElectronic && FBtnViewElectronic->GetEnabled();
}

IHearingShellMaterialHost* TekSkinModelling::OtherEarHost() const { return OtherEarSkin(); }

IHearingShellMaterialSelection* TekSkinModelling::GetMaterialSelection() const {
  // Null when there is no selection form, and also when the form doesn't offer this interface;
  // callers have to test for it.
  return dynamic_cast<IHearingShellMaterialSelection*>(FSelectMaterialsForm.get());
}

void TekSkinModelling::RestoreImpressionCompletion() {
  auto* form = dynamic_cast<IFileSourceForm*>(FFileImpression);
  if (!form) return;
  std::weak_ptr<bool> alive = FAlive;
  // Loading may end after the skin has gone. The handler holds only a weak reference to the flag,
  // which doesn't keep the skin alive, and runs the completion only if the flag still exists.
  form->SetAfterLoad(this, [this, alive] {
    if (alive.lock()) ImpressionLoaded();
  });
}
