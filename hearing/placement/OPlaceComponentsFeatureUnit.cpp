/*
 * Keeps an ordered list of components and, under the same index, a posed display model and a stage
 * model for each. Stage i starts as a copy of stage i - 1, or of the input for the first, and then
 * has component i united with it and its subtractive part taken away, so stages have to be made in
 * list order. A rebuild walks the whole list, copies the last placed stage to the output and,
 * unless the build is integrated, cuts it at the main electronics and works the components into
 * the faceplate. Choosing another component in the open editor replays the unplaced ones up to it.
 * Links to other features are stored as tree indices and become pointers once references are
 * resolved.
 */
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOPlaceComponentsFeature);

namespace {

// The facet flag bits the booleans may see of the models they combine.
constexpr uint32_t kPlaceBooleanFlagMask = 62;

// The mask 62 is binary 111110: it clears bit 0 and the bits from 6 upwards, so flags of 67 become
// 2. Marks left on one operand would otherwise be carried into the result of the boolean.
void MaskPlaceFacetFlags(TSysModel& model) {
  for (TSysFacet* f : model.Facets) f->Flags &= kPlaceBooleanFlagMask;
}

// Per component: the 4-byte code and at least nothing of its own.
constexpr int64_t kPlaceComponentCodeBytes = 4;

}  // namespace

// Turns the type byte of a saved component into a class name. The order of both tables is part of
// the file format, so entries must not be moved; SaveToStream writes the type's ordinal, which has
// to agree with the first table.
std::string ComponentClassOfCode(uint32_t code, uint16_t version) {
  static const char* const kCurrent[] = {"THearingInstrumentFreeFloatingComponent",
                                         "THearingInstrumentGenericSurfaceComponent",
                                         "THearingInstrumentAttachedComponent",
                                         "THearingInstrumentMainElectronicsComponent",
                                         "THearingInstrumentTransducerComponent",
                                         "THearingInstrumentInitialVentComponent",
                                         "THearingInstrumentExtraElectronicsComponent",
                                         "THearingInstrumentFaceplateComponent",
                                         "THearingInstrumentFixedComponent"};
  // Files before version 7 number the classes differently: code 2 is the main electronics there
  // and the attached component from version 7 on.
  static const char* const kBefore7[] = {
      "THearingInstrumentFreeFloatingComponent",    "THearingInstrumentGenericSurfaceComponent",
      "THearingInstrumentMainElectronicsComponent", "THearingInstrumentTransducerComponent",
      "THearingInstrumentInitialVentComponent",     "THearingInstrumentExtraElectronicsComponent",
      "THearingInstrumentAttachedComponent",        "THearingInstrumentFixedComponent",
      "THearingInstrumentFaceplateComponent"};
  const uint32_t low = code & 0xFF;
  // An empty name reports an unknown code, which ReadComponents turns into a read error.
  if (low > 8) return std::string();
  return version >= 7 ? kCurrent[low] : kBefore7[low];
}

void TOPlaceComponentsFeature::DeclareProperties(TPropertyTable<TOPlaceComponentsFeature>& p) {
  WB_PROPERTY(CurrentComponent);
  WB_PROPERTY(CollisionDetection);
  WB_PROPERTY(OnlyComponentIntersection);
  WB_PROPERTY(HandleAsIntegrated);
  WB_PROPERTY(FeatureLinkInnerShell);
  WB_PROPERTY(FeatureLinkTipFitting);
  WB_PROPERTY(FeatureLinkFillet);
  WB_PROPERTY(FeatureLinkOuterShell);
  WB_PROPERTY(FeatureLinkLoftModel);
  WB_PROPERTY(FeatureLinkVentModel);
  WB_PROPERTY(FeatureLinkFacePlate);
  WB_PROPERTY(FeatureLinkVent);
}

TOPlaceComponentsFeature::TOPlaceComponentsFeature(TAssemblyForm* document) : TOFeature(document) {
  Initialize(document);
}

TOPlaceComponentsFeature::~TOPlaceComponentsFeature() {
  // The components' events point back here.
  if (FComponents) {
    FComponents->OnChange = nullptr;
    for (int32_t i = 0; i < FComponents->Count(); ++i) FComponents->GetComponent(i)->OnVisualModelLoaded = nullptr;
  }
}

void TOPlaceComponentsFeature::Initialize(TAssemblyForm* /*document*/) {
  FComponents = std::make_unique<THearingInstrumentComponentList>(/*OwnsObjects=*/true);
  // Each addition to the list calls ComponentAdded, which appends a display and a stage model, so
  // the three lists share their indices.
  FComponents->OnChange = [this](TdovComponentList*) { ComponentAdded(); };
  FDisplayModels.clear();
  FStageModels.clear();
  FCollision = std::make_unique<TpuCollisionDetectionComponentA>();
  FCollision->CollisionMethod = cmFacetIntersect;
  FCollision->SmallCollisionsLength = 4.0f;
  FCurrentComponent = 0;
  FCollisionEnvironment.reset();
  CollisionDetection = true;
  FPlanePoints = std::make_unique<TvoSelectionComponentA>();
  FTube = std::make_unique<TqeCreateSplineCylinderComponentA>();
  FTubeModel = std::make_unique<TSysModel>();
  OnMainElectronicsMoved = nullptr;
  OnMainElectronicsChanged = nullptr;
  OnBeforeFaceplateSubtract = nullptr;
  FAuxiliaryModel.reset();
  FCutModel.reset();
  EditionKey.clear();
  HandleAsIntegrated = false;
  ApplyOnPlace = true;
  ShellTransparency = 75;
  DrawStageModel = true;
}

// The argument is ignored and the feature stays visible. What is drawn is decided by the
// visibility of the single components in OpenGLDraw.
void TOPlaceComponentsFeature::SetVisible(bool /*value*/) { TOFeature::SetVisible(true); }

void TOPlaceComponentsFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  document->RegisterText(kErrorKey, kErrorText, filter);
}

TSysModel* TOPlaceComponentsFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOPlaceComponentsFeature::DropCollisionEnvironment() { FCollisionEnvironment.reset(); }

void TOPlaceComponentsFeature::DropAuxiliaryModel() { FAuxiliaryModel.reset(); }

// The environment was built with or without the shell according to this flag, so it is dropped for
// the next test to build it again. Writing the field directly would leave the old one in use.
void TOPlaceComponentsFeature::SetOnlyComponentIntersection(bool value) {
  OnlyComponentIntersection = value;
  FCollisionEnvironment.reset();
}

// ---- Links

template <class T>
bool TOPlaceComponentsFeature::StoreLink(TFeature* feature, T*& slot) {
  // A feature of another type is refused before anything changes. The previous link is released
  // first, and the slot is written only after the new feature has accepted this one as a
  // dependant.
  auto* linked = dynamic_cast<T*>(feature);
  if (!linked) return false;
  if (slot && slot != linked) slot->RemoveDependantFeature(this);
  if (linked->AddDependantFeature(this) == 0) return false;
  slot = linked;
  return true;
}

bool TOPlaceComponentsFeature::LinkInnerShell(TFeature* feature) {
  if (!StoreLink(feature, FInnerShell)) return false;
  // A link made directly outranks an index still waiting from a file. With the index at zero,
  // ResolveReferences leaves the new link alone. The other Link methods do the same.
  FPendingInnerShell = 0;
  // An open editor is told to refresh, which the other links do not do.
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
  return true;
}

bool TOPlaceComponentsFeature::LinkTipFitting(TFeature* feature) {
  const bool linked = StoreLink(feature, FTipFitting);
  if (linked) FPendingTipFitting = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkFillet(TFeature* feature) {
  const bool linked = StoreLink(feature, FFillet);
  if (linked) FPendingFillet = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkOuterShell(TFeature* feature) {
  const bool linked = StoreLink(feature, FOuterShell);
  if (linked) FPendingOuterShell = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkLoftModel(TFeature* feature) {
  const bool linked = StoreLink(feature, FLoftModel);
  if (linked) FPendingLoftModel = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkVentModel(TFeature* feature) {
  const bool linked = StoreLink(feature, FVentModel);
  if (linked) FPendingVentModel = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkFacePlate(TFeature* feature) {
  const bool linked = StoreLink(feature, FFacePlate);
  if (linked) FPendingFacePlate = 0;
  return linked;
}

bool TOPlaceComponentsFeature::LinkVent(TFeature* feature) {
  const bool linked = StoreLink(feature, FVent);
  if (linked) FPendingVent = 0;
  return linked;
}

void TOPlaceComponentsFeature::UnlinkFeature(TFeature* feature) {
  // Only the pointers are forgotten here. One feature may fill several slots, so all eight are
  // compared, each as a TFeature because the slots have different types.
  TOFeature::UnlinkFeature(feature);
  if (!feature) return;
  auto drop = [feature](auto*& slot) {
    if (slot && static_cast<TFeature*>(slot) == feature) slot = nullptr;
  };
  drop(FInnerShell);
  drop(FTipFitting);
  drop(FFillet);
  drop(FOuterShell);
  drop(FLoftModel);
  drop(FVentModel);
  drop(FFacePlate);
  drop(FVent);
}

namespace {

// The tree index of a linked feature, else the value waiting to be
// resolved; 0 for none.
uint16_t PlaceLinkIndex(TAssemblyForm* document, TFeature* linked, uint16_t pending) {
  // Until references are resolved the stored index is handed back, so saving at that moment does
  // not lose the link.
  if (!linked) return pending;
  if (!document) return 0;
  // Index 70000 would shrink to 4464 in 16 bits, so it is reported as 0, which stands for no link.
  const int32_t index = document->GetFeatureIndex(linked);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

// Writing a link property puts the value in the link's place.
template <class T>
void PlaceStoreLinkIndex(TFeature* self, T*& slot, uint16_t& pending, uint16_t value) {
  // The old feature must stop counting this one as a dependant before its pointer goes. The new
  // value is just kept: the link stays null until ResolveReferences looks the index up.
  if (slot) slot->RemoveDependantFeature(self);
  slot = nullptr;
  pending = value;
}

}  // namespace

// This pair and the seven after it present a link as a tree index. Reading gives the live
// feature's index if there is one, and writing cuts the live link and stores the index for later.
uint16_t TOPlaceComponentsFeature::GetFeatureLinkInnerShell() const {
  return PlaceLinkIndex(GetAssemblyForm(), FInnerShell, FPendingInnerShell);
}
void TOPlaceComponentsFeature::SetFeatureLinkInnerShell(uint16_t value) {
  PlaceStoreLinkIndex(this, FInnerShell, FPendingInnerShell, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkTipFitting() const {
  return PlaceLinkIndex(GetAssemblyForm(), FTipFitting, FPendingTipFitting);
}
void TOPlaceComponentsFeature::SetFeatureLinkTipFitting(uint16_t value) {
  PlaceStoreLinkIndex(this, FTipFitting, FPendingTipFitting, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkFillet() const {
  return PlaceLinkIndex(GetAssemblyForm(), FFillet, FPendingFillet);
}
void TOPlaceComponentsFeature::SetFeatureLinkFillet(uint16_t value) {
  PlaceStoreLinkIndex(this, FFillet, FPendingFillet, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkOuterShell() const {
  return PlaceLinkIndex(GetAssemblyForm(), FOuterShell, FPendingOuterShell);
}
void TOPlaceComponentsFeature::SetFeatureLinkOuterShell(uint16_t value) {
  PlaceStoreLinkIndex(this, FOuterShell, FPendingOuterShell, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkLoftModel() const {
  return PlaceLinkIndex(GetAssemblyForm(), FLoftModel, FPendingLoftModel);
}
void TOPlaceComponentsFeature::SetFeatureLinkLoftModel(uint16_t value) {
  PlaceStoreLinkIndex(this, FLoftModel, FPendingLoftModel, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkVentModel() const {
  return PlaceLinkIndex(GetAssemblyForm(), FVentModel, FPendingVentModel);
}
void TOPlaceComponentsFeature::SetFeatureLinkVentModel(uint16_t value) {
  PlaceStoreLinkIndex(this, FVentModel, FPendingVentModel, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkFacePlate() const {
  return PlaceLinkIndex(GetAssemblyForm(), FFacePlate, FPendingFacePlate);
}
void TOPlaceComponentsFeature::SetFeatureLinkFacePlate(uint16_t value) {
  PlaceStoreLinkIndex(this, FFacePlate, FPendingFacePlate, value);
}
uint16_t TOPlaceComponentsFeature::GetFeatureLinkVent() const {
  return PlaceLinkIndex(GetAssemblyForm(), FVent, FPendingVent);
}
void TOPlaceComponentsFeature::SetFeatureLinkVent(uint16_t value) {
  PlaceStoreLinkIndex(this, FVent, FPendingVent, value);
}

template <class T>
void TOPlaceComponentsFeature::ResolveLink(uint16_t& pending, T*& slot) {
  // The pending index is taken and cleared first, so it is tried once. Zero leaves an existing
  // link untouched, while an index that leads to no suitable feature ends the link.
  const uint16_t index = pending;
  pending = 0;
  TAssemblyForm* document = GetAssemblyForm();
  if (index == 0 || !document) return;
  if (!StoreLink(dynamic_cast<TFeature*>(document->GetFeatureByIndex(index)), slot)) {
    if (slot) slot->RemoveDependantFeature(this);
    slot = nullptr;
  }
}

void TOPlaceComponentsFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  // Without a document there is no tree to search. The pending indices are kept for a later call.
  if (!GetAssemblyForm()) return;
  ResolveLink(FPendingInnerShell, FInnerShell);
  ResolveLink(FPendingTipFitting, FTipFitting);
  ResolveLink(FPendingFillet, FFillet);
  ResolveLink(FPendingOuterShell, FOuterShell);
  ResolveLink(FPendingLoftModel, FLoftModel);
  ResolveLink(FPendingVentModel, FVentModel);
  ResolveLink(FPendingFacePlate, FFacePlate);
  ResolveLink(FPendingVent, FVent);
}

// ---- Components and models

TdovComponent* TOPlaceComponentsFeature::CurrentComponentObject() const {
  if (FComponents->Count() == 0) return nullptr;
  // The stored index can point past the end after the list has shrunk, so it is clamped here
  // instead of being trusted. For an empty list the result is null.
  const int32_t i = std::clamp(FCurrentComponent, 0, FComponents->Count() - 1);
  return FComponents->GetComponent(i);
}

TSysModel* TOPlaceComponentsFeature::DisplayModel(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(FDisplayModels.size()) ? FDisplayModels[index].get() : nullptr;
}

// Indices outside the list give null, so callers may ask for the stage before the first one and
// test the result.
TSysModel* TOPlaceComponentsFeature::StageModel(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(FStageModels.size()) ? FStageModels[index].get() : nullptr;
}

void TOPlaceComponentsFeature::ComponentAdded() {
  // The change event names no component, so the last in the list is taken as the new one. It needs
  // its models at once, because loading its visual leads to ComponentVisualLoaded, which writes to
  // them.
  TdovComponent* c = FComponents->LastComponent();
  if (!c) return;
  c->OnVisualModelLoaded = [this](TdovComponent* loaded) { ComponentVisualLoaded(loaded); };
  FDisplayModels.push_back(std::make_unique<TSysModel>());
  FStageModels.push_back(std::make_unique<TSysModel>());
  if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c))
    surface->Selection->OModel = FStageModels.back().get();
}

void TOPlaceComponentsFeature::ComponentVisualLoaded(TdovComponent* component) {
  const int32_t i = FComponents->IndexOfObject(component);
  // A component that is not in the list has no models to update.
  if (i < 0) return;
  FitModelLists();
  if (TSysModel* visual = component->GetVisualSysModel()) FDisplayModels[i]->Assign(*visual);
  ResetStageModel(i);
}

TSysModel* TOPlaceComponentsFeature::ResetStageModel(int32_t index) {
  // Gives a stage the state from which its component is applied: a copy of the stage before it, or
  // of the input for index 0. Later stages are not touched and keep what was made from the old
  // content until they are placed again.
  FitModelLists();
  TSysModel* stage = StageModel(index);
  if (!stage) return nullptr;
  TSysModel* source = index <= 0 ? FInputModel : StageModel(index - 1);
  if (source && source != stage) {
    stage->Assign(*source);
  } else if (!source) {
    // Without a source the stage must be empty, or geometry of an earlier build would pass for the
    // shell.
    stage->Clear();
  }
  if (stage->SysObjects) stage->SysObjects->Clear();
  if (FInputModel) stage->TransparencyLevel = FInputModel->TransparencyLevel;
  return stage;
}

void TOPlaceComponentsFeature::FitModelLists() {
  // Brings both lists to the component count, adding empty models or dropping the surplus at the
  // end. The models are held by pointer, so those that remain keep their address even when the
  // vector grows.
  const size_t count = static_cast<size_t>(FComponents->Count());
  auto fit = [count](std::vector<std::unique_ptr<TSysModel>>& list) {
    while (list.size() < count) list.push_back(std::make_unique<TSysModel>());
    list.resize(count);
  };
  fit(FDisplayModels);
  fit(FStageModels);
}

void TOPlaceComponentsFeature::SyncModelLists() {
  FitModelLists();
  for (int32_t i = 0; i < FComponents->Count(); ++i)
    if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(FComponents->GetComponent(i))) {
      // The selection holds a plain pointer to its stage. Rebuild throws the stage models away and
      // makes new ones, so the pointer has to be renewed before the picks are evaluated.
      surface->Selection->OModel = FStageModels[i].get();
      // The picks are evaluated again on the current surface; on a stage without facets they are
      // left as they are.
      if (surface->Selection->Count > 0 && FStageModels[i]->Facets.Count > 0) surface->Selection->Execute();
    }
}

void TOPlaceComponentsFeature::RefreshDisplayModels() {
  SyncModelLists();
  for (int32_t i = 0; i < FComponents->Count(); ++i) {
    TdovComponent* c = FComponents->GetComponent(i);
    if (!HasVisual(c)) continue;
    TSysModel* visual = c->GetVisualSysModel();
    // Starts from the unposed visual, so the pose is applied once, however often this is called.
    FDisplayModels[i]->Assign(*visual);
    PoseDisplayModel(*visual, *FDisplayModels[i], c->GetMatrix());
  }
}

void TOPlaceComponentsFeature::SetOutputNodeVisible(bool value) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  const int32_t own = document->GetFeatureIndex(this);
  if (own < 0) return;
  // Looks for the first output node that follows this feature in the tree. The loop has no upper
  // bound and ends when the document has no item for the index.
  for (int32_t i = own + 1;; ++i) {
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return;
    if (auto* node = dynamic_cast<TPModelFeature*>(item->GetData())) {
      node->SetVisible(value);
      return;
    }
  }
}

bool TOPlaceComponentsFeature::HasVisual(const TdovComponent* c) const {
  // A component counts as visible geometry only if it names a model file and the model is there. A
  // null component is allowed. The cast is needed because the getter is not const.
  return c && !c->GetVisualModel().empty() && const_cast<TdovComponent*>(c)->GetVisualSysModel() != nullptr;
}

uint32_t TOPlaceComponentsFeature::VisualColour(TdovComponent* c) const {
  TSysModel* visual = c ? c->GetVisualSysModel() : nullptr;
  return visual ? visual->Color : 0;
}

void TOPlaceComponentsFeature::SetDisplayColour(int32_t index, uint32_t colour) {
  // Dependants can name an index without a model; such calls do nothing.
  if (TSysModel* m = DisplayModel(index)) {
    m->Color = colour;
    m->RenderInvalid = 1;
  }
}

uint32_t TOPlaceComponentsFeature::DisplayColour(int32_t index) const {
  TSysModel* m = DisplayModel(index);
  return m ? m->Color : 0;
}

int32_t TOPlaceComponentsFeature::MainElectronicsIndex() const {
  for (int32_t i = 0; i < FComponents->Count(); ++i)
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(FComponents->GetComponent(i))) return i;
  return -1;
}

THearingInstrumentMainElectronicsComponent* TOPlaceComponentsFeature::MainElectronics() const {
  const int32_t i = MainElectronicsIndex();
  return i < 0 ? nullptr : static_cast<THearingInstrumentMainElectronicsComponent*>(FComponents->GetComponent(i));
}

THearingInstrumentTransducerComponent* TOPlaceComponentsFeature::Receiver() const {
  // The receiver is the first component of type ctCUSTOM2. The result is null when there is none
  // or when its class differs, and callers have to test for that.
  const int32_t i = FComponents->IndexOfType(ctCUSTOM2, 0);
  return i < 0 ? nullptr : dynamic_cast<THearingInstrumentTransducerComponent*>(FComponents->GetComponent(i));
}

// ---- Rebuild

void TOPlaceComponentsFeature::Rebuild() {
  TOFeature::Rebuild();
  // The rebuild counts as failed until its last line, so an early return leaves it marked that
  // way.
  SetRebuildSucceeded(false);
  SyncModelLists();
  try {
    if (!BeginRebuildSync(3)) return;
    TSysModel* output = OutputMesh();
    if (FInputModel && output) {
      // All models are made anew, so that no geometry of an earlier run survives. SyncModelLists
      // then points the surface selections at the new stages.
      FDisplayModels.clear();
      FStageModels.clear();
      FInputModel->TransparencyLevel = ShellTransparency;
      SyncModelLists();
      FPlanePoints->IModel = nullptr;
      FPlanePoints->OModel = output;
      if (FPlanePoints->Count > 0) FPlanePoints->Execute();
      // The auxiliary model is kept between components as it costs offset runs; dropping it here
      // lets changes of the loft and vent models come through.
      FAuxiliaryModel.reset();
      PlaceAllComponents();
      // Each stage contains the work of those before it, so the last placed one is the whole
      // result and one copy is enough.
      for (int32_t i = FComponents->Count() - 1; i >= 0; --i)
        if (FComponents->GetComponent(i)->Placed) {
          if (FStageModels[i].get() != output) output->Assign(*FStageModels[i]);
          break;
        }
      // Order matters here: the cut acts on the finished shell, after the last stage has been
      // copied into the output.
      if (!HandleAsIntegrated) {
        CutAtMainElectronicsPlane(*output);
        SubtractFromFaceplate();
      }
      output->RenderInvalid = 1;
      if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
    }
    EndRebuildSync(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    // A user's abort is passed on untouched. Other errors end here as a report and a failed
    // rebuild.
    throw;
  } catch (const std::exception& e) {
    ReportError(kErrorKey, kErrorText, e.what());
    SetRebuildSucceeded(false);
  }
}

void TOPlaceComponentsFeature::PlaceAllComponents() {
  if (FComponents->Count() == 0) return;
  // The placing methods act on the current component, so the walk borrows the current index and
  // puts it back at the end.
  const int32_t keptCurrent = FCurrentComponent;
  const bool keptApply = ApplyOnPlace;
  // Rebuilding has to work floating parts into the shell even if the editor has turned that off
  // for dragging.
  ApplyOnPlace = true;
  FitModelLists();
  for (int32_t i = 0; i < FComponents->Count(); ++i) {
    TdovComponent* c = FComponents->GetComponent(i);
    if (HasVisual(c)) FDisplayModels[i]->Assign(*c->GetVisualSysModel());
  }
  for (int32_t j = 0; j < FComponents->Count(); ++j) {
    TdovComponent* c = FComponents->GetComponent(j);
    c->Placed = false;
    // The environment holds the stage before the tested component and leaves that component out,
    // so the one made for j - 1 does not fit j.
    FCollisionEnvironment.reset();
    SetCurrentIndexField(j);
    // With the stage filled in advance, a component that applies nothing still hands its
    // predecessor's shell on to the next.
    ResetStageModel(j);
    // Needed before placing, because the collision test of an integrated build uses this model as
    // its shell.
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) BuildMainElectronicsCutModel();
    PlaceCurrentComponent();
    // The walk passes each component through the current state, whose colours must not remain: a
    // hit turns into the colour for an earlier hit, and a highlight is taken back to the part's
    // own colour.
    const uint32_t shown = DisplayColour(j);
    if (shown == kPlaceCurrentHitMoveColour || shown == kPlaceHitColour) SetDisplayColour(j, kPlaceWasHitColour);
    if (HasVisual(c) && DisplayColour(j) == (VisualColour(c) | kPlaceHighlightOr)) SetDisplayColour(j, VisualColour(c));
  }
  SetCurrentIndexField(keptCurrent);
  ApplyOnPlace = keptApply;
  FCollisionEnvironment.reset();
}

void TOPlaceComponentsFeature::ApplyCurrentComponent() {
  // Works the current component into its stage: pose the parts, trim the additive one, unite it
  // with the shell, then take the subtractive one away. The stage is first copied from its
  // predecessor, so applying twice does not add the part twice.
  FitModelLists();
  TdovComponent* c = CurrentComponentObject();
  if (!c) return;
  const int32_t i = std::clamp(FCurrentComponent, 0, FComponents->Count() - 1);
  auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c);
  auto* floating = dynamic_cast<TdovFloatingComponent*>(c);
  auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(c);
  const bool fixed = dynamic_cast<THearingInstrumentFixedComponent*>(c) != nullptr;
  bool applies = false;
  // Attached components are asked first, since they are surface components too and would otherwise
  // be judged by their picks, which they need not have.
  if (attached) {
    applies = attached->GetApplied();
  } else if (surface) {
    applies = surface->Selection->Count > 0;
  } else if (fixed) {
    applies = true;
  } else if (floating) {
    applies = !c->GetAdditiveModel().empty() || !c->GetSubtractiveModel().empty();
  }
  if (!applies) return;

  auto cavity = std::make_unique<TpuCavityComponentB>();
  cavity->KeepMarks = true;
  auto redraw = [this]() {
    if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
  };
  try {
    TSysModel* stage = ResetStageModel(i);
    TSysModel a;
    if (TSysModel* additive = c->GetAdditiveSysModel()) a.Assign(*additive);
    std::unique_ptr<TSysModel> s;
    if (TSysModel* subtractive = c->GetSubtractiveSysModel()) {
      s = std::make_unique<TSysModel>();
      s->Assign(*subtractive);
    }
    TSysModel w;

    if (surface) {
      // The reference fixes how the part is turned about its tilt direction. An attachment takes
      // it from the vent's frame, other surface parts from the shape of the section under the
      // pick.
      TVector3f reference{1, 0, 0};
      bool placed = true;
      if (attached) {
        TVector3f position{}, z{}, x{};
        GetAttachmentFrame(attached->AttachmentPoint, position, z, x);
        reference = x;
      } else {
        TSysFacet* facet = nullptr;
        TVector3f hit{};
        if (stage->Facets.Count > 0)
          stage->Facets.GetSearchCube()->IntersectSegment(surface->Point, surface->Normal, facet, hit);
        placed = facet != nullptr;
        if (placed) SurfaceSectionAxis(reference);
      }
      // If the ray misses the stage or the normal is almost zero there is no place for the part,
      // and the stage stays a plain copy of its predecessor.
      if (placed && VectorSqrLength3f(surface->Normal) > 1e-4f) {
        const TVector3f t = surface->TiltDirection;
        // The tilt direction becomes the Y axis. The two cross products reduce the reference to
        // its part at right angles to the tilt, which becomes X: with t = (0, 1, 0) and reference
        // (1, 1, 0), z is (0, 0, 1) and x is (1, 0, 0).
        const TVector3f z = VectorNormalize3f(VectorCross3f(reference, t));
        const TVector3f x = VectorCross3f(t, z);
        const TVector3f o = VectorAdd3f(surface->IntersectionPoint, VectorScale3f(t, surface->Offset));
        TMatrix4x4f frame{}, inverse{};
        MatrixFromAxes(x, t, z, frame, inverse, o);
        const double angle = double(surface->Rotation) * 3.14159265358979323846 / 180.0;
        // The turn stands on the right and so happens first, about the part's own Y axis, before
        // the frame carries it to the surface. A Rotation of 90 gives sine 1 and cosine 0.
        const TMatrix4x4f m =
            MatrixMultiply4x4f(frame, RotationMatrixY4x4f(float(std::sin(angle)), float(std::cos(angle))));
        c->SetMatrix(m);
        const TMatrix4x4f placement = c->GetMatrix();
        a.TransformBy(placement, true);
        if (s) s->TransformBy(placement, true);
        if (HasVisual(c)) {
          TSysModel* display = FDisplayModels[i].get();
          display->Assign(*c->GetVisualSysModel());
          display->TransformBy(placement, true);
          display->TransparencyLevel = 75;
          c->SetVisible(true);
        }
      } else {
        redraw();
        return;
      }
    }
    if (floating) {
      const TMatrix4x4f placement = c->GetMatrix();
      a.TransformBy(placement, true);
      if (s && s->Facets.Count > 0) s->TransformBy(placement, true);
    }

    // The auxiliary model is the body that ApplyMethod trims against. It comes from the loft model
    // offset by -0.1 together with the vent offset by 0.1, or without a loft link from the present
    // stage. It is built once and reused until dropped.
    if (!FAuxiliaryModel) {
      auto auxiliary = std::make_unique<TSysModel>();
      TSysModel* loft = FLoftModel ? FLoftModel->GetModel() : nullptr;
      if (FLoftModel) {
        TkuOffsetSurfaceComponentA offset;
        if (loft) {
          offset.IModel = loft;
          offset.OModel = auxiliary.get();
          offset.Offset = -0.1f;
          if (offset.Execute() == -1) throw Exception(kAuxiliaryError);
          auxiliary->Facets.FlipFacets();
        }
        TSysModel* vent = FVentModel ? FVentModel->GetModel() : nullptr;
        if (vent && vent->Facets.Count > 0) {
          TkuOffsetSurfaceComponentA ventOffset;
          ventOffset.IModel = vent;
          ventOffset.OModel = &w;
          ventOffset.Offset = 0.1f;
          if (ventOffset.Execute() == -1) throw Exception(kAuxiliaryError);
          auxiliary->AppendModel(w, false);
        }
        // The same scratch model receives the trimmed part below, so the vent surface must not
        // remain in it.
        w.Clear();
      } else {
        auxiliary->Assign(*stage);
      }
      // Stored only when complete; an offset that fails leaves no half-built model behind for the
      // next component.
      FAuxiliaryModel = std::move(auxiliary);
    }

    // Here amOnlyInside keeps the part of the addition inside the auxiliary model, and other
    // methods except amNormal remove that part. A floating component copies the result back to a,
    // because the piece selection below reads a and overwrites w.
    if (c->ApplyMethod != amNormal && a.Facets.Count > 0) {
      cavity->IModel = &a;
      cavity->ProbeModel = FAuxiliaryModel.get();
      cavity->OModel = &w;
      cavity->CavityMethod = c->ApplyMethod == amOnlyInside ? cmAND : cmSUB;
      if (cavity->Execute() == -1) throw Exception(kApplyMethodError);
      if (floating) a.Assign(w);
    } else {
      w.Assign(a);
    }

    if (floating) {
      TibSubModelSelectionComponentA pieces;
      pieces.IModel = &a;
      pieces.OModel = &w;
      pieces.Mode = 2;
      TObjectTransform* transform = floating->Transform.get();
      pieces.ReferencePoint = transform ? transform->Translation : TVector3f{0, 0, 0};
      pieces.SecondModel = stage;
      if (pieces.Execute() == -1) throw Exception(kMainPartError);
    }

    // Both operands are masked before the union, so that marks from earlier steps do not reach the
    // boolean.
    MaskPlaceFacetFlags(w);
    MaskPlaceFacetFlags(*stage);
    TSysModel r;
    // An empty stage falls through both cases and leaves r empty, so the stage stays empty as
    // well.
    if (stage->Facets.Count > 0 && w.Facets.Count == 0) {
      // Nothing to add: the union is the stage as it stands.
      r.Assign(*stage);
    } else if (stage->Facets.Count > 0) {
      auto unite = std::make_unique<TpuCavityComponentB>();
      unite->KeepMarks = true;
      unite->IModel = stage;
      unite->ProbeModel = &w;
      unite->OModel = &r;
      unite->CavityMethod = cmOR;
      if (unite->Execute() == -1) throw Exception(kAdditiveError);
    }
    MaskPlaceFacetFlags(w);
    // Subtracting after the union lets the opening pass through the added material too. The other
    // order would fill it again. The result goes straight into the stage, while r serves as input.
    if (s && s->Facets.Count > 0 && r.Facets.Count > 0) {
      MaskPlaceFacetFlags(*s);
      auto subtract = std::make_unique<TpuCavityComponentB>();
      subtract->KeepMarks = true;
      subtract->IModel = &r;
      subtract->ProbeModel = s.get();
      subtract->OModel = stage;
      subtract->CavityMethod = cmSUB;
      if (subtract->Execute() == -1) throw Exception(kSubtractiveError);
    } else {
      stage->Assign(r);
    }
    // The booleans build new geometry, so the attributes are taken over from the model the stage
    // was copied from.
    if (TSysModel* source = i <= 0 ? FInputModel : StageModel(i - 1)) stage->AssignAttributes(*source);
    FDisplayModels[i]->RecalcNormals(nullptr, true, true);
    stage->RecalcNormals(nullptr, true, true);
    redraw();
  } catch (const EAbort&) {
    redraw();
    throw;
  } catch (const std::exception& e) {
    redraw();
    // Errors of other kinds are passed on as Exception with their text, while an abort keeps its
    // type, because Rebuild treats the two differently.
    throw Exception(e.what());
  }
}

// ---- Main electronics plane and faceplate

void TOPlaceComponentsFeature::CloseCutInPlace(TSysModel& model, const TVector3f& point, const TVector3f& normal,
                                               float maxEdge) {
  // With no input model set, the tool works on the output model itself, which is how the hole is
  // closed in place. The plane must be the one the model has just been cut with.
  TkuClosePlanarHoleComponentA close;
  close.IModel = nullptr;
  close.OModel = &model;
  close.PlanePoint = point;
  close.PlaneNormal = normal;
  close.EdgeLengthStatistics = elsConstantValues;
  // A mesh without edge statistics gives 0, which is no usable length; 1 is taken instead.
  close.MaxEgdeLength = maxEdge > 0 ? maxEdge : 1.0f;
  // A placed shell can fold through itself by a few hundredths of a
  // millimetre where Booleans met near the plane; the cut's rims there run
  // the other way and need caps facing against the normal to stay closed.
  close.CloseReversedLoops = true;
  close.Execute();
}

void TOPlaceComponentsFeature::BuildMainElectronicsCutModel() {
  // A new model is made even without main electronics, so the old cut does not stay in use; in
  // that case it is empty.
  FCutModel = std::make_unique<TSysModel>();
  const int32_t k = MainElectronicsIndex();
  if (k < 0) return;
  const TMatrix4x4f m = FComponents->GetComponent(k)->GetMatrix();
  const TVector3f p0 = PointTransform4x4f({0, 0, 0}, m);
  const TVector3f y = VectorSub3f(PointTransform4x4f({0, 1, 0}, m), p0);
  // The plane lies 0.05 below the component's origin along its Y axis, unlike the final cut in
  // CutAtMainElectronicsPlane, which goes through the origin.
  const TVector3f planePoint = VectorSub3f(p0, VectorScale3f(y, 0.05f));
  TSysModel* source = FInputModel;
  if (k > 0) {
    source = StageModel(k - 1);
  } else if (HandleAsIntegrated && FInputModel && FInputModel->SysObjects) {
    // Only the first nested object is considered. If it carries no model, the input itself remains
    // the source.
    for (TSysObject* object : *FInputModel->SysObjects) {
      if (auto* attached = dynamic_cast<TSysObjectSysModel*>(object); attached && attached->SysModel)
        source = attached->SysModel.get();
      break;
    }
  }
  if (!source) return;
  TwyPlaneCutComponentA cut;
  cut.IModel = source;
  cut.OModel = FCutModel.get();
  cut.PlaneCutType = pct_Normal;
  cut.PlanePoint = planePoint;
  cut.PlaneNormal = y;
  cut.Execute();
  if (FCutModel->SysObjects) FCutModel->SysObjects->Clear();
  // The cap's edges are limited to the mean plus two deviations, so that its triangles match the
  // rest: a mean of 0.5 and a deviation of 0.1 give 0.7.
  float mean = 0, deviation = 0;
  FCutModel->Facets.GetEdgeLengthStats(mean, deviation);
  CloseCutInPlace(*FCutModel, planePoint, y, mean + 2 * deviation);
  if (FInputModel) FCutModel->TransparencyLevel = FInputModel->TransparencyLevel;
}

void TOPlaceComponentsFeature::CutAtMainElectronicsPlane(TSysModel& model) {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!main) return;
  const TMatrix4x4f m = main->GetMatrix();
  const TVector3f p0 = PointTransform4x4f({0, 0, 0}, m);
  const TVector3f y = VectorSub3f(PointTransform4x4f({0, 1, 0}, m), p0);
  // Cuts the output in place, again by leaving the input model unset. The plane goes through the
  // main electronics' origin, with their Y axis as normal.
  TwyPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &model;
  cut.PlaneCutType = pct_Normal;
  cut.PlanePoint = p0;
  cut.PlaneNormal = y;
  cut.Execute();
  float mean = 0, deviation = 0;
  // The edge length for the cap comes from the input shell and not from the cut model. Without an
  // input both values stay 0 and CloseCutInPlace uses its own default.
  if (FInputModel) FInputModel->Facets.GetEdgeLengthStats(mean, deviation);
  CloseCutInPlace(model, p0, y, mean + 2 * deviation);
}

void TOPlaceComponentsFeature::SubtractFromFaceplate() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  TSysModel* faceplate = FFacePlate ? FFacePlate->GetModel() : nullptr;
  if (!main || !faceplate) return;
  // The handler runs before the colour and the facets are read, so it can still change the
  // faceplate's content. It must not replace the model object, as the pointer has already been
  // taken.
  if (OnBeforeFaceplateSubtract) OnBeforeFaceplateSubtract(this);
  const uint32_t colour = faceplate->Color;
  const TMatrix4x4f mm = main->GetMatrix();
  const TVector3f p0 = PointTransform4x4f({0, 0, 0}, mm);
  const TVector3f y = VectorSub3f(PointTransform4x4f({0, 1, 0}, mm), p0);
  for (int32_t k = 0; k < FComponents->Count(); ++k) {
    TdovComponent* c = FComponents->GetComponent(k);
    // Fixed components take part regardless of position. A surface component does so only when its
    // intersection point lies on the positive side of the main electronics' plane, as shown by a
    // positive product with the Y axis.
    bool takes = dynamic_cast<THearingInstrumentFixedComponent*>(c) != nullptr;
    if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c))
      takes =
          VectorSqrLength3f(surface->Normal) > 0.1f && VectorDot3f(VectorSub3f(surface->IntersectionPoint, p0), y) > 0;
    if (!takes) continue;
    try {
      TSysModel* subtractive = c->GetSubtractiveSysModel();
      if (!subtractive || faceplate->Facets.Count == 0) continue;
      TSysModel probe;
      // The subtractive model is posed as a copy, because the component's own must stay unposed
      // for the next use.
      probe.Assign(*subtractive);
      probe.TransformBy(c->GetMatrix(), true);
      TSysModel result;
      TpuCavityComponentB cavity;
      cavity.KeepMarks = true;
      cavity.IModel = faceplate;
      cavity.ProbeModel = &probe;
      cavity.OModel = &result;
      cavity.CavityMethod = cmSUB;
      // The result replaces the faceplate only if the boolean succeeded, so the next component
      // continues from the last good state.
      if (cavity.Execute() >= 0) faceplate->Assign(result);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
      // One component's failure leaves the faceplate as it was for the next.
    }
  }
  // Assigning a result brings its colour along, so the former one is put back.
  faceplate->Color = colour;
}

// ---- The current component

void TOPlaceComponentsFeature::ResetDisplayColours(bool /*wasHit*/) {
  for (int32_t k = 0; k < FComponents->Count(); ++k) {
    TdovComponent* c = FComponents->GetComponent(k);
    if (!HasVisual(c)) continue;
    // The three collision colours become the one for an earlier hit, so a collision remains
    // visible after the current component changes. The rest return to their own colour.
    const uint32_t shown = DisplayColour(k);
    if (shown == kPlaceCurrentHitMoveColour || shown == kPlaceWasHitColour || shown == kPlaceHitColour)
      SetDisplayColour(k, kPlaceWasHitColour);
    else
      SetDisplayColour(k, VisualColour(c));
  }
}

void TOPlaceComponentsFeature::SetCurrentComponent(int32_t value) {
  // With the editor open, changing the current component also brings the shell up to the state
  // that component needs. With it closed just the index, the stages in between and the colours
  // change.
  const int32_t count = FComponents ? FComponents->Count() : 0;
  const int32_t next = count == 0 ? 0 : std::clamp(value, 0, count - 1);
  const int32_t old = FCurrentComponent;
  FitModelLists();
  if (old >= 0 && old < count) {
    // Only the stages strictly between the two are reset: going from 1 to 4 resets 2 and 3.
    for (int32_t k = std::min(old, next) + 1; k < std::max(old, next); ++k) ResetStageModel(k);
    ResetDisplayColours(true);
  }
  IFeatureEditor* form = GetForm();
  if (form && form->GetVisible()) {
    auto* oldMain = old >= 0 && old < count
                        ? dynamic_cast<THearingInstrumentMainElectronicsComponent*>(FComponents->GetComponent(old))
                        : nullptr;
    if (oldMain) {
      // Later components rest on the shell as cut by the main electronics, so a moved pose calls
      // for a whole rebuild when they are left. The current index still names the old component
      // during it and is set afterwards.
      if (oldMain->PlacementChanged) {
        if (OnMainElectronicsChanged) OnMainElectronicsChanged(this);
        FAuxiliaryModel.reset();
        oldMain->PlacementChanged = false;
        Rebuild();
      }
      oldMain->PlacementChanged = false;
    }
    FCurrentComponent = next;
    if (THearingInstrumentMainElectronicsComponent* main = MainElectronics()) {
      // Mandrel mode holds only while the main electronics are current. Switching it can change
      // the visual model, so the display copy is made and posed again.
      const bool mandrel = count > 0 && FComponents->GetComponent(next) == main;
      if (main->GetMandrelMode() != mandrel) {
        main->SetMandrelMode(mandrel);
        const int32_t mi = MainElectronicsIndex();
        if (HasVisual(main)) {
          FDisplayModels[mi]->Assign(*main->GetVisualSysModel());
          PoseDisplayModel(*main->GetVisualSysModel(), *FDisplayModels[mi], main->GetMatrix());
        }
      }
    }
    if (count > 0) {
      // From the new component on the placing is out of date. The loop below then repeats whatever
      // is unplaced up to it, including earlier ones that were never placed.
      for (int32_t k = next; k < count; ++k) FComponents->GetComponent(k)->Placed = false;
      // The destructor restores the state even if placing throws. It turns collision detection on,
      // whatever it was before, and builds the environment for the target, because the loop has
      // moved the current index. An exception must not leave a destructor, so a failed build is
      // swallowed.
      struct TPlaceCollisionRestore {
        TOPlaceComponentsFeature* Feature;
        int32_t Target;
        ~TPlaceCollisionRestore() {
          Feature->CollisionDetection = true;
          Feature->CutModelCurrent = false;
          Feature->FCurrentComponent = Target;
          Feature->FCollisionEnvironment.reset();
          try {
            Feature->BuildCollisionEnvironment(Target, true);
          } catch (const std::exception&) {
            // The environment is built again by the next test.
            Feature->FCollisionEnvironment.reset();
          }
        }
      } restore{this, next};
      // The replay only needs the shells, so the costly tests are left out until the restore
      // object switches them back on.
      CollisionDetection = false;
      for (int32_t k = 0; k <= next; ++k) {
        if (FComponents->GetComponent(k)->Placed) continue;
        FCurrentComponent = k;
        PlaceCurrentComponent();
      }
    }
    FCurrentComponent = next;
    TdovComponent* current = count > 0 ? FComponents->GetComponent(next) : nullptr;
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(current)) {
      BuildMainElectronicsCutModel();
      // Tells OpenGLDraw to show the cut shell in place of the stage. The restore object above has
      // cleared it, so this must come after its scope ends.
      CutModelCurrent = true;
    } else if (dynamic_cast<THearingInstrumentFixedComponent*>(current)) {
      // Placed a second time, now with collision detection on, so that the part is also tested at
      // its reference's pose.
      PlaceCurrentComponent();
    }
  } else {
    FCurrentComponent = next;
  }
  if (count > 0) {
    TdovComponent* current = FComponents->GetComponent(FCurrentComponent);
    if (HasVisual(current)) {
      if (DisplayColour(FCurrentComponent) == kPlaceWasHitColour)
        SetDisplayColour(FCurrentComponent, kPlaceCurrentHitMoveColour);
      else
        SetDisplayColour(FCurrentComponent,
                         HighlightCurrent ? (VisualColour(current) | kPlaceHighlightOr) : kPlaceMoveColour);
    }
  }
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

// ---- Drawing

void TOPlaceComponentsFeature::OpenGLDraw(int32_t mode) {
  TOFeature::OpenGLDraw(mode);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  TVector3f view{0, 0, 1};
  document->GetViewDirection(view);
  TRenderer* renderer = document->GetRenderer();
  auto draw = [&](TSysModel* model) {
    if (!model || model->Facets.Count == 0) return;
    // Transparent facets have to be drawn in depth order to blend properly, and that order changes
    // with the view, so it is made for each drawing.
    if (mode != 0 && model->GetTransparencyLevel() > 0) model->SortFacetsByDepth(view);
    DrawSysModel(model, view, static_cast<uint8_t>(mode), false, 1, renderer, true, 1.0f);
  };
  for (int32_t i = 0; i < FComponents->Count(); ++i)
    if (FComponents->GetComponent(i)->GetVisible()) draw(DisplayModel(i));
  // The shell comes after the components, so that a transparent shell blends over the parts inside
  // it.
  if (IsFormVisible() && DrawStageModel) {
    if (CutModelCurrent && FCutModel)
      draw(FCutModel.get());
    else
      draw(StageModel(FCurrentComponent));
  }
}

// ---- Files

void TOPlaceComponentsFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  SavePropertyBlock(stream, kRecordVersion, [this](TStream& data) {
    const auto count = static_cast<uint32_t>(FComponents->Count());
    // The count is split into bytes by shifting, lowest first, which makes the file independent of
    // the machine's byte order: 300 is written as 44, 1, 0, 0.
    const uint8_t countBytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                   static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
    data.WriteBuffer(countBytes, 4);
    for (int32_t i = 0; i < FComponents->Count(); ++i) {
      TdovComponent* c = FComponents->GetComponent(i);
      // The reader uses the first of these four bytes, the type. The component's own data follows
      // directly, with no length before it.
      const uint8_t code[4] = {static_cast<uint8_t>(c->GetComponentType()), static_cast<uint8_t>(c->GetVisible()),
                               static_cast<uint8_t>(c->Placed), 0};
      data.WriteBuffer(code, 4);
      c->SaveToStream(data);
    }
  });
}

void TOPlaceComponentsFeature::ReadComponents(TStream& data, uint16_t version) {
  const int64_t left = data.GetSize() - data.GetPosition();
  // A block without room for a count holds no list, which is accepted as zero components.
  if (left < 4) return;
  uint8_t countBytes[4] = {};
  data.ReadBuffer(countBytes, 4);
  const auto count = static_cast<int32_t>(uint32_t(countBytes[0]) | (uint32_t(countBytes[1]) << 8) |
                                          (uint32_t(countBytes[2]) << 16) | (uint32_t(countBytes[3]) << 24));
  // Each component takes at least its four code bytes, so a count of 1000 with 100 bytes left is
  // rejected before the loop starts. A count above the signed range shows up as negative. The
  // product is formed in 64 bits so that it cannot overflow.
  if (count < 0 || int64_t(count) * kPlaceComponentCodeBytes > data.GetSize() - data.GetPosition())
    throw EReadError("Place Components: the record counts " + std::to_string(count) +
                     " components, more than its bytes can hold");
  for (int32_t i = 0; i < count; ++i) {
    if (data.GetSize() - data.GetPosition() < kPlaceComponentCodeBytes)
      throw EReadError("Place Components: the record ends within its component list");
    uint8_t code[4] = {};
    data.ReadBuffer(code, 4);
    const std::string className = ComponentClassOfCode(code[0], version);
    // Nothing records how long a component's data is, so an unknown one cannot be skipped and
    // reading has to stop. Those read before it stay in the list.
    if (className.empty())
      throw EReadError("Place Components: component " + std::to_string(i + 1) + " has the unknown code " +
                       std::to_string(code[0]) + "; the components from it on were not read");
    std::unique_ptr<TObject> object = CreateObjectByClassName(className, TdovComponent::StaticClassInfo());
    auto* component = static_cast<TdovComponent*>(object.release());
    // The list owns the component from here. It is added before its data is read, so that its
    // display and stage models and its load event are in place when a visual model arrives.
    FComponents->Add(component);
    component->LoadFromStream(data, version);
    // The plane is not taken from the list's record but derived from the pose just read, so this
    // has to follow LoadFromStream.
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(component)) StoreMainElectronicsPlane();
  }
}

void TOPlaceComponentsFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  std::string problem;
  LoadPropertyBlock(stream, [this, &problem](uint16_t version, TStream& data) {
    try {
      ReadComponents(data, version);
    } catch (const EReadError& e) {
      // The error is held back until the property block has been finished and the model lists fit
      // the components that were read. Only then is it thrown, so the feature is consistent even
      // if the caller goes on with a partial list.
      problem = e.what();
    }
  });
  FitModelLists();
  if (!problem.empty()) throw EReadError(problem);
}

void RegisterPlaceComponentsFeature() {
  RegisterFeatureClass("TOPlaceComponentsFeature",
                       [](TAssyForm* d) { return std::make_unique<TOPlaceComponentsFeature>(d); });
}

WB_LINKED_REGISTRAR(OPlaceComponentsFeatureUnit, RegisterPlaceComponentsFeature());
