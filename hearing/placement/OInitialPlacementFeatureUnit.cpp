/*
 * Keeps a posed and coloured display model per component and tests the current component for
 * collisions with the inner shell and the other components. A move starts with a new component
 * matrix; UpdateCurrentComponent then poses the display models, places the faceplates and, while
 * the editor shows, runs the collision test. SetCurrentComponent chooses the component that moves
 * and discards the obstacle model, because that model leaves the current component out. The
 * display colours double as state: the selection and collision code read them back to see what was
 * hit. A link to another feature is held as a pointer or, until ResolveReferences, as a pending
 * tree index. Rebuild copies input to output, refills the display models and sends every component
 * through the same update.
 */
#include "hearing/placement/OInitialPlacementFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCenterSplineComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOInitialPlacementFeature);

namespace {

// The direction V turned by the rotation part of M.
TVector3f InitialTurn(const TMatrix4x4f& m, const TVector3f& v) {
  // The fourth column of M is left out, so a translation has no effect on a direction. The result
  // is not normalised: it keeps its length only if the 3x3 part is a pure rotation.
  return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z, m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
          m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
}

// The tree index of a linked feature, else the value waiting to be
// resolved; 0 for none and without a document.
uint16_t InitialLinkIndex(TAssemblyForm* document, TFeature* linked, uint16_t pending) {
  if (!document) return 0;
  // A value that was loaded but not yet resolved is handed back unchanged, so saving before
  // ResolveReferences does not lose the link.
  if (!linked) return pending;
  // Cutting 70000 to 16 bits, for example, would give 4464; the range test below turns it into 0,
  // no link, instead.
  const int32_t index = document->GetFeatureIndex(linked);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

// Writing a link property puts the value in the link's place.
template <class T>
void InitialStoreLinkIndex(TFeature* self, T*& slot, uint16_t& pending, uint16_t value) {
  // The old feature must forget this dependant while the pointer to it is still at hand.
  // Afterwards only the pending value can carry the link, and writing 0 leaves no link at all.
  if (slot) slot->RemoveDependantFeature(self);
  slot = nullptr;
  pending = value;
}

}  // namespace

void TOInitialPlacementFeature::DeclareProperties(TPropertyTable<TOInitialPlacementFeature>& p) {
  WB_PROPERTY(CurrentComponent);
  WB_PROPERTY(CollisionDetection);
  WB_PROPERTY(AutomaticCallBack);
  WB_PROPERTY(FeatureLinkInnerShell);
  WB_PROPERTY(FeatureLinkFillet);
  WB_PROPERTY(FeatureLinkPlaneCut);
  WB_PROPERTY(FeatureLinkFaceplate);
}

TOInitialPlacementFeature::TOInitialPlacementFeature(TAssemblyForm* document) : TOFeature(document) {
  Initialize(document);
}

TOInitialPlacementFeature::~TOInitialPlacementFeature() = default;

// Resets the working state and builds fresh helper objects. The feature links and their pending
// indices are not touched here; they start from their member initialisers.
void TOInitialPlacementFeature::Initialize(TAssemblyForm* /*document*/) {
  Components = std::make_unique<THearingInstrumentComponentList>(/*OwnsObjects=*/false);
  FCurrentComponent = 0;
  DisplayModels.clear();
  CollisionDetection = true;
  Collision = std::make_unique<TpuCollisionDetectionComponentA>();
  Collision->CollisionMethod = cmFacetIntersect;
  Collision->SmallCollisionsLength = 4.0f;
  PickedPoints = std::make_unique<TvoSelectionComponentA>();
  OnInitialVentChanged = nullptr;
  AutomaticCallBack = false;
  HighlightCurrent = false;
  ShowEar = true;
  CollisionFlags.clear();
  OnPlacementChanged = nullptr;
  GlobalThickness = 0;
  VentLength = 0;
  DrawComponents = true;
  ObstacleModel.reset();
  FaceplateDisplayModel.reset();
  CenterLine.reset();
  // Lets the next Rebuild try once to align the main electronics with the plane cut.
  FirstRebuild = true;
  RegistryKeyName.clear();
}

void TOInitialPlacementFeature::SetVisible(bool /*value*/) { TOFeature::SetVisible(true); }

void TOInitialPlacementFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) document->RegisterText(kErrorKey, kErrorText, filter);
}

// Null when there is no output model or it is of another class, so callers have to test the
// result.
TSysModel* TOInitialPlacementFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

// ---- Links

template <class T>
bool TOInitialPlacementFeature::StoreLink(TFeature* feature, T*& slot, uint16_t& pending) {
  // A null feature fails the cast too, and the existing link then stays as it was.
  auto* linked = dynamic_cast<T*>(feature);
  if (!linked) return false;
  // The old feature is released only when the link really changes; linking the same feature again
  // keeps its dependency.
  if (slot && slot != linked) slot->RemoveDependantFeature(this);
  slot = linked;
  // From here on the getter asks the document for the live feature's index, which stays right if
  // the tree is reordered.
  pending = 0;
  return linked->AddDependantFeature(this) != 0;
}

bool TOInitialPlacementFeature::AddFeatureLinkInnerShell(TFeature* feature) {
  if (!StoreLink(feature, FInnerShell, FPendingInnerShell)) return false;
  // A visible editor is told to show itself anew once the shell link is in place; the other three
  // links do not do this.
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
  return true;
}

bool TOInitialPlacementFeature::AddFeatureLinkFillet(TFeature* feature) {
  return StoreLink(feature, FFillet, FPendingFillet);
}

bool TOInitialPlacementFeature::AddFeatureLinkPlaneCut(TFeature* feature) {
  return StoreLink(feature, FPlaneCut, FPendingPlaneCut);
}

bool TOInitialPlacementFeature::AddFeatureLinkFaceplate(TFeature* feature) {
  return StoreLink(feature, FFaceplate, FPendingFaceplate);
}

void TOInitialPlacementFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  if (!feature) return;
  // Only the pointer is cleared, with no RemoveDependantFeature call. All four slots are checked
  // because one feature can fill several: the inner shell and the faceplate have the same class.
  auto drop = [feature](auto*& slot) {
    if (slot && static_cast<TFeature*>(slot) == feature) slot = nullptr;
  };
  drop(FInnerShell);
  drop(FFillet);
  drop(FPlaneCut);
  drop(FFaceplate);
}

uint16_t TOInitialPlacementFeature::GetFeatureLinkInnerShell() const {
  return InitialLinkIndex(GetAssemblyForm(), FInnerShell, FPendingInnerShell);
}
void TOInitialPlacementFeature::SetFeatureLinkInnerShell(uint16_t value) {
  InitialStoreLinkIndex(this, FInnerShell, FPendingInnerShell, value);
}
uint16_t TOInitialPlacementFeature::GetFeatureLinkFillet() const {
  return InitialLinkIndex(GetAssemblyForm(), FFillet, FPendingFillet);
}
void TOInitialPlacementFeature::SetFeatureLinkFillet(uint16_t value) {
  InitialStoreLinkIndex(this, FFillet, FPendingFillet, value);
}
uint16_t TOInitialPlacementFeature::GetFeatureLinkPlaneCut() const {
  return InitialLinkIndex(GetAssemblyForm(), FPlaneCut, FPendingPlaneCut);
}
void TOInitialPlacementFeature::SetFeatureLinkPlaneCut(uint16_t value) {
  InitialStoreLinkIndex(this, FPlaneCut, FPendingPlaneCut, value);
}
uint16_t TOInitialPlacementFeature::GetFeatureLinkFaceplate() const {
  return InitialLinkIndex(GetAssemblyForm(), FFaceplate, FPendingFaceplate);
}
void TOInitialPlacementFeature::SetFeatureLinkFaceplate(uint16_t value) {
  InitialStoreLinkIndex(this, FFaceplate, FPendingFaceplate, value);
}

template <class T>
void TOInitialPlacementFeature::ResolveLink(uint16_t& pending, T*& slot) {
  // Copied first because StoreLink sets pending to 0 through its reference. A pending 0 means
  // nothing is waiting, so an existing link is left alone.
  const uint16_t index = pending;
  if (index == 0) return;
  TAssemblyForm* document = GetAssemblyForm();
  auto* feature = dynamic_cast<TFeature*>(document->GetFeatureByIndex(index));
  if (!StoreLink(feature, slot, pending)) {
    // A feature of another class, or none there.
    if (slot) slot->RemoveDependantFeature(this);
    // Slot and pending both end up empty, so an index that cannot be resolved is not tried again
    // and reads back as 0.
    slot = nullptr;
    pending = 0;
  }
}

void TOInitialPlacementFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  // Without a document the pending indices stay in place, so a later call can still resolve them.
  if (!GetAssemblyForm()) return;
  ResolveLink(FPendingInnerShell, FInnerShell);
  ResolveLink(FPendingFillet, FFillet);
  ResolveLink(FPendingPlaneCut, FPlaneCut);
  ResolveLink(FPendingFaceplate, FFaceplate);
}

// ---- Files

void TOInitialPlacementFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  SavePropertyBlock(stream, kRecordVersion, nullptr);
}

void TOInitialPlacementFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  // Reads in the order SaveToStream writes: the base class part, then the property block. The
  // links arrive as tree indices and become pointers only in ResolveReferences.
  LoadPropertyBlock(stream, nullptr);
}

// ---- Components and display models

void TOInitialPlacementFeature::SyncDisplayModels() {
  // Removal takes models from the front, so the remaining ones move down: with models A, B, C and
  // two components left, B and C become models 0 and 1. Geometry and colour therefore match their
  // index again only after the models are posed and recoloured.
  const size_t count = static_cast<size_t>(Components->Count());
  while (DisplayModels.size() < count) DisplayModels.push_back(std::make_unique<TSysModel>());
  while (DisplayModels.size() > count) DisplayModels.erase(DisplayModels.begin());
}

TdovComponent* TOInitialPlacementFeature::CurrentComponentItem() const {
  // FCurrentComponent is limited to the list only when it is set, so it can lie past the end once
  // the list has shrunk.
  if (FCurrentComponent < 0 || FCurrentComponent >= Components->Count()) return nullptr;
  return Components->GetComponent(FCurrentComponent);
}

TSysModel* TOInitialPlacementFeature::DisplayModel(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(DisplayModels.size()) ? DisplayModels[index].get() : nullptr;
}

bool TOInitialPlacementFeature::HasVisual(TdovComponent* c) const { return c && c->GetVisualSysModel() != nullptr; }

uint32_t TOInitialPlacementFeature::VisualColour(TdovComponent* c) const {
  TSysModel* visual = c ? c->GetVisualSysModel() : nullptr;
  // 0 is also a valid colour, black, so callers that must tell the two apart ask HasVisual first.
  return visual ? visual->Color : 0;
}

void TOInitialPlacementFeature::SetDisplayColour(int32_t index, uint32_t colour) {
  if (TSysModel* m = DisplayModel(index)) {
    m->Color = colour;
    // Set wherever this code changes a display model's colour or geometry, so that the drawn form
    // is renewed.
    m->RenderInvalid = 1;
  }
}

uint32_t TOInitialPlacementFeature::DisplayColour(int32_t index) const {
  TSysModel* m = DisplayModel(index);
  return m ? m->Color : 0;
}

int32_t TOInitialPlacementFeature::MainElectronicsIndex() const {
  for (int32_t i = 0; i < Components->Count(); ++i)
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Components->GetComponent(i))) return i;
  return -1;
}

THearingInstrumentMainElectronicsComponent* TOInitialPlacementFeature::MainElectronics() const {
  const int32_t i = MainElectronicsIndex();
  // The static cast is valid because MainElectronicsIndex has just checked the class of the item
  // at this index.
  return i < 0 ? nullptr : static_cast<THearingInstrumentMainElectronicsComponent*>(Components->GetComponent(i));
}

int32_t TOInitialPlacementFeature::TransducerIndex() const {
  for (int32_t i = 0; i < Components->Count(); ++i)
    if (dynamic_cast<THearingInstrumentTransducerComponent*>(Components->GetComponent(i))) return i;
  return -1;
}

void TOInitialPlacementFeature::RedrawNow() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

void TOInitialPlacementFeature::RequestRedraw() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

void TOInitialPlacementFeature::GetCurrentMatrix(TMatrix4x4f& m) const {
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentItem());
  m = f ? f->GetMatrix() : IdentityMatrix4x4f;
}

std::unique_ptr<TObjectTransform> TOInitialPlacementFeature::GetCurrentTransform() const {
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentItem()); f && f->Transform)
    return std::unique_ptr<TObjectTransform>(f->Transform->Clone());
  return std::make_unique<TObjectTransform>();
}

void TOInitialPlacementFeature::SetCurrentMatrix(const TMatrix4x4f& m) {
  // Changes the component alone. The display models, faceplates and collision colours follow only
  // when UpdateCurrentComponent is called.
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentItem())) f->SetMatrix(m);
}

void TOInitialPlacementFeature::CopyTransformedGeometry(TSysModel& source, TSysModel& display, const TMatrix4x4f& m) {
  // Facets and vertices are paired by position in their lists, so both models need the same order,
  // as after an Assign; the walk ends with the shorter list. Starting from the unmoved source each
  // time keeps rounding errors from adding up over many moves.
  auto sf = source.Facets.begin();
  for (TSysFacet* f : display.Facets) {
    if (!(sf != source.Facets.end())) break;
    const TSysFacet* s = *sf;
    // Normals are directions and are only turned, while vertices below take the full matrix
    // including the shift.
    f->Normal = InitialTurn(m, s->Normal);
    for (int k = 0; k < 3; ++k) f->CornerNormals[k] = InitialTurn(m, s->CornerNormals[k]);
    ++sf;
  }
  auto sv = source.Vertices.begin();
  for (TSysVertex* v : display.Vertices) {
    if (!(sv != source.Vertices.end())) break;
    v->SetPosition(PointTransform4x4f((*sv)->Position(), m));
    ++sv;
  }
  if (display.Splines && source.Splines) {
    auto ss = source.Splines->begin();
    for (TSysSpline* d : *display.Splines) {
      if (!(ss != source.Splines->end())) break;
      TSysSpline* s = *ss;
      auto sp = s->Points().begin();
      for (TSysVertex* p : d->Points()) {
        if (!(sp != s->Points().end())) break;
        // Points are copied unmoved on purpose, since the Transform call after the loop moves the
        // whole spline list once. Applying M here as well would move them twice.
        p->SetPosition((*sp)->Position());
        ++sp;
      }
      d->Invalidate();
      ++ss;
    }
    display.Splines->Transform(m, true, false);
  }
  // System objects and sketches are not paired item by item: they are emptied, copied anew and
  // then moved, so a source without them leaves the display without them.
  if (display.SysObjects) {
    display.SysObjects->Clear();
    if (source.SysObjects) {
      display.SysObjects->Assign(*source.SysObjects);
      display.SysObjects->Transform(m);
    }
  }
  if (display.Sketches) {
    display.Sketches->Clear();
    if (source.Sketches) {
      display.Sketches->Assign(*source.Sketches);
      display.Sketches->Transform(m);
    }
  }
  // The search cubes were built for the old positions and would give wrong lookups after the move.
  display.Facets.FreeSearchCube();
  display.Vertices.FreeSearchCube();
  display.RenderInvalid = 1;
}

void TOInitialPlacementFeature::PoseDisplay(int32_t index, const TMatrix4x4f& m) {
  // Indexes from a component's dependant list come in here unchecked, so one outside the list is
  // simply ignored.
  if (index < 0 || index >= Components->Count()) return;
  TdovComponent* c = Components->GetComponent(index);
  TSysModel* visual = c->GetVisualSysModel();
  TSysModel* display = DisplayModel(index);
  if (!visual || !display) return;
  // Equal counts allow the existing facets and vertices to be overwritten, which is cheaper on
  // every drag step. Otherwise the model is copied whole, and its colour is put back because it
  // records the selection and hit state.
  if (display->Facets.Count != visual->Facets.Count || display->Vertices.Count != visual->Vertices.Count) {
    const uint32_t colour = display->Color;
    display->Assign(*visual);
    display->Color = colour;
  }
  CopyTransformedGeometry(*visual, *display, m);
}

void TOInitialPlacementFeature::RefreshDisplayModels() {
  SyncDisplayModels();
  for (int32_t i = 0; i < Components->Count(); ++i) {
    TdovComponent* c = Components->GetComponent(i);
    // Indexing without a check relies on the SyncDisplayModels call above, which made the two
    // lists equally long.
    TSysModel* display = DisplayModels[i].get();
    if (TSysModel* visual = c->GetVisualSysModel()) {
      // A whole copy also takes the visual model's colour, so hit and selection colours are gone
      // after a refresh.
      display->Assign(*visual);
      CopyTransformedGeometry(*visual, *display, c->GetMatrix());
    } else {
      display->Clear();
    }
  }
}

int32_t TOInitialPlacementFeature::FilterComponents(uint16_t types, std::vector<int32_t>& indexes) {
  indexes.clear();
  for (int32_t i = 0; i < Components->Count(); ++i) {
    TdovComponent* c = Components->GetComponent(i);
    const auto ordinal = static_cast<uint32_t>(c->GetComponentType());
    // Types 0x0005 has bits 0 and 2 set, so ordinals 0 and 2 are shown. An ordinal of 16 or more
    // has no bit in the mask and is hidden.
    const bool shown = ordinal < 16 && ((types >> ordinal) & 1u) != 0;
    // Visibility is written to the component itself, not to the display model, so it also decides
    // whether a component that is not floating counts in BuildObstacleModel.
    c->SetVisible(shown);
    if (shown) indexes.push_back(i);
  }
  return static_cast<int32_t>(indexes.size());
}

void TOInitialPlacementFeature::FirePlacementChanged() {
  if (OnPlacementChanged) OnPlacementChanged(this);
}

void TOInitialPlacementFeature::BuildFaceplateDisplayModel() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  TSysModel* faceplate = FFaceplate ? FFaceplate->GetModel() : nullptr;
  // If either part is absent, an earlier faceplate display model stays as it is.
  if (!faceplate || !main) return;
  // Replacing the model frees the old one, which the faceplate components' selections may still
  // point to; the loop at the end must therefore set them to the new model.
  FaceplateDisplayModel = std::make_unique<TSysModel>();
  FaceplateDisplayModel->Assign(*faceplate);
  FaceplateDisplayModel->Color = kInitialFaceplateColour;
  FaceplateDisplayModel->TransparencyLevel = 120;
  // The faceplate feature's geometry is brought to where the main electronics sit by using their
  // matrix.
  FaceplateDisplayModel->TransformBy(main->GetMatrix(), true);
  FaceplateDisplayModel->RenderInvalid = 1;
  for (int32_t i = 0; i < Components->Count(); ++i)
    if (auto* plate = dynamic_cast<THearingInstrumentFaceplateComponent*>(Components->GetComponent(i)))
      plate->Selection->OModel = FaceplateDisplayModel.get();
}

void TOInitialPlacementFeature::BuildObstacleModel() {
  ObstacleModel = std::make_unique<TSysModel>();
  if (TSysModel* inner = FInnerShell ? FInnerShell->GetModel() : nullptr) {
    ObstacleModel->Assign(*inner);
    // Component facets carry their list index, so -1 marks a shell facet; RunCollisionTest then
    // knows that no component was hit.
    for (TSysFacet* f : ObstacleModel->Facets) f->Index = -1;
    ObstacleModel->FlipNormals();
  }
  if (ObstacleModel->SysObjects) ObstacleModel->SysObjects->Clear();
  // When the main electronics are current, fixed components and faceplates are left out of the
  // obstacles, so the module is not tested against parts that go with it.
  const bool currentIsMain =
      dynamic_cast<THearingInstrumentMainElectronicsComponent*>(CurrentComponentItem()) != nullptr;
  for (int32_t i = 0; i < Components->Count(); ++i) {
    if (i == FCurrentComponent) continue;
    TdovComponent* c = Components->GetComponent(i);
    if (!HasVisual(c) || dynamic_cast<TdovAttachedComponent*>(c)) continue;
    auto* plate = dynamic_cast<THearingInstrumentFaceplateComponent*>(c);
    if (currentIsMain && (dynamic_cast<THearingInstrumentFixedComponent*>(c) || plate)) continue;
    TSysModel* display = DisplayModel(i);
    // Facets appended for this component start at this position. With 1000 before and 200 added,
    // numbers 1000 to 1199 get the tag i in the loop below.
    const int32_t before = ObstacleModel->Facets.Count;
    // The vent's display model is appended as it stands, with no matrix. The other contributions
    // start in component coordinates and are moved by the component's matrix first.
    if (dynamic_cast<THearingInstrumentInitialVentComponent*>(c) && display && display->Facets.Count > 0) {
      ObstacleModel->AppendModel(*display, false);
    } else {
      if (plate && VectorLength3f(plate->Normal) > 0.1f) continue;
      TSysModel contribution;
      // A floating component counts with its collision model even when hidden; any other component
      // counts with its visual model and only while visible.
      if (auto* floating = dynamic_cast<TdovFloatingComponent*>(c)) {
        if (TSysModel* collision = floating->GetCollisionSysModel()) contribution.Assign(*collision);
      } else if (c->GetVisible()) {
        contribution.Assign(*c->GetVisualSysModel());
      }
      contribution.TransformBy(c->GetMatrix(), true);
      ObstacleModel->AppendModel(contribution, false);
    }
    int32_t n = 0;
    for (TSysFacet* f : ObstacleModel->Facets)
      if (n++ >= before) f->Index = i;
  }
  ObstacleModel->FreeVertexFacetLinks();
  // Collision only borrows the model, so ObstacleModel must stay alive as long as this pointer is
  // set.
  Collision->IModel = ObstacleModel.get();
}

// ---- The current component

void TOInitialPlacementFeature::SetCurrentComponent(int32_t value) {
  SyncDisplayModels();
  // The obstacles leave out the current component, so a new selection makes them stale. The next
  // collision test builds them again, and Collision must not keep pointing at the freed model.
  ObstacleModel.reset();
  if (Collision) Collision->IModel = nullptr;
  const int32_t count = Components->Count();
  if (count > 0 && FCurrentComponent >= 0 && FCurrentComponent < count) {
    for (int32_t k = 0; k < count; ++k) {
      TdovComponent* c = Components->GetComponent(k);
      const uint32_t shown = DisplayColour(k);
      // A component that was hit keeps that fact as the "was hit" colour, 0x40409F. It is one step
      // from the hit colour 0x4040A0, so the two look alike but can still be told apart in code.
      // Components without a visual model get it as well.
      if (shown == kInitialCurrentHitColour || shown == kInitialWasHitColour || shown == kInitialHitColour ||
          !HasVisual(c))
        SetDisplayColour(k, kInitialWasHitColour);
      else
        SetDisplayColour(k, VisualColour(c));
    }
    auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(Components->GetComponent(FCurrentComponent));
    // A vent with pending changes is built when it is left, while FCurrentComponent still names
    // it.
    if (vent && vent->VentDirty) BuildInitialVent();
  }
  // The upper limit first, so that an empty list gives 0.
  FCurrentComponent = std::max(std::min(value, count - 1), 0);
  if (count > 0) {
    TdovComponent* current = Components->GetComponent(FCurrentComponent);
    uint32_t colour = kInitialMoveColour;
    // A component marked as hit stays visibly hit once selected. Otherwise highlighting brightens
    // its own colour by setting bits: 0x804000 with 0x202020 gives 0xA06020.
    if (DisplayColour(FCurrentComponent) == kInitialWasHitColour)
      colour = kInitialCurrentHitColour;
    else if (HighlightCurrent && HasVisual(current))
      colour = VisualColour(current) | kInitialHighlightOr;
    SetDisplayColour(FCurrentComponent, colour);
    // Dependants move with the current component, so they show its colour too.
    for (int32_t d : current->GetDependants()) SetDisplayColour(d, colour);
  }
  RequestRedraw();
}

void TOInitialPlacementFeature::UpdateCurrentComponent() {
  SyncDisplayModels();
  TdovComponent* c = CurrentComponentItem();
  if (!c || c->GetVisualModel().empty()) return;
  const int32_t index = FCurrentComponent;
  if (dynamic_cast<TdovFloatingComponent*>(c)) {
    if (auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(c)) {
      const int32_t ref = fixed->ReferenceIndex;
      // A fixed component takes its reference's matrix before anything reads its own, so the pose
      // and the test below already use the new place.
      if (ref >= 0 && ref < Components->Count()) fixed->SetMatrix(Components->GetComponent(ref)->GetMatrix());
    }
    auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c);
    // The lock may change the component's matrix, so it has to run before the matrix is read into
    // m.
    if (main && main->LockToXZPlane) ApplyXZPlaneLock(index);
    TMatrix4x4f m{};
    GetCurrentMatrix(m);
    PoseDisplay(index, m);
    // Dependants are posed with the current component's matrix, not with one of their own.
    for (int32_t d : c->GetDependants()) PoseDisplay(d, m);
    // Faceplates are placed before the collision test because that test adds them to the moving
    // body by their own matrices.
    if (main) PlaceAllFaceplates();
    if (CollisionDetection && IsFormVisible()) RunCollisionTest(index, m);
    // The callback comes last, so a listener sees the display models, faceplates and collision
    // state of the finished move.
    if (main && AutomaticCallBack && OnPlacementChanged) OnPlacementChanged(this);
  } else if (dynamic_cast<THearingInstrumentFaceplateComponent*>(c)) {
    PlaceSurfaceComponent(index);
  }
  RequestRedraw();
}

void TOInitialPlacementFeature::RunCollisionTest(int32_t index, const TMatrix4x4f& m) {
  // Built on first need and kept while the same component is moved, as the obstacles stand still
  // during that time.
  if (!ObstacleModel) BuildObstacleModel();
  const int32_t count = Components->Count();
  CollisionFlags.assign(static_cast<size_t>(count), false);
  // The static cast relies on the caller having checked that the component is floating, as
  // UpdateCurrentComponent does.
  auto* f = static_cast<TdovFloatingComponent*>(Components->GetComponent(index));
  TSysModel moving;
  // A collision model lies in component coordinates and needs M. The display model was already
  // posed by M before this call, so it is taken as it is.
  if (!f->GetCollisionModel().empty()) {
    if (TSysModel* collision = f->GetCollisionSysModel()) {
      moving.Assign(*collision);
      moving.TransformBy(m, true);
    }
  } else if (TSysModel* display = DisplayModel(index)) {
    moving.Assign(*display);
  }
  for (int32_t d : f->GetDependants()) {
    if (d < 0 || d >= count) continue;
    TSysModel* visual = Components->GetComponent(d)->GetVisualSysModel();
    if (!visual || visual->Facets.Count == 0) continue;
    TSysModel placed;
    placed.Assign(*visual);
    placed.TransformBy(m, true);
    moving.AppendModel(placed, false);
  }
  // The main electronics carry along the faceplates that have a usable normal. Each is moved by
  // its own matrix rather than by M, since PlaceAllFaceplates has already set it.
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f)) {
    for (int32_t k = 0; k < count; ++k) {
      auto* plate = dynamic_cast<THearingInstrumentFaceplateComponent*>(Components->GetComponent(k));
      if (!plate || VectorSqrLength3f(plate->Normal) <= 0.1f) continue;
      TSysModel* visual = plate->GetVisualSysModel();
      if (!visual || visual->Facets.Count == 0) continue;
      TSysModel placed;
      placed.Assign(*visual);
      placed.TransformBy(plate->GetMatrix(), true);
      moving.AppendModel(placed, false);
    }
  }
  Collision->IModel = ObstacleModel.get();
  Collision->TestModel = &moving;
  Collision->CollisionMethod = cmFacetIntersect;
  Collision->Execute();
  // The moving body is a local object, so Collision must let go of it before the method returns.
  Collision->TestModel = nullptr;
  f->Colliding = Collision->GetCollisionFound();
  Collision->BuildSmallCollisionItems();

  auto colourCurrent = [&](uint32_t colour) {
    SetDisplayColour(index, colour);
    for (int32_t d : f->GetDependants()) SetDisplayColour(d, colour);
  };
  if (f->Colliding) {
    bool anyComponent = false;
    TpuFacetIntersectList& hits = Collision->GetIntersections();
    for (int32_t h = 0; h < hits.Count(); ++h) {
      const TpuFacetIntersect* record = hits.Get(h);
      if (!record || !record->FacetA) continue;
      // FacetA comes from the obstacle model, whose facets carry the tags set in
      // BuildObstacleModel. A shell hit, tagged -1, makes the component collide without marking
      // another one.
      const int32_t tag = record->FacetA->Index;
      if (tag >= 0 && tag < count) {
        CollisionFlags[static_cast<size_t>(tag)] = true;
        anyComponent = true;
      }
    }
    // Only floating components take the hit colour. Those still showing it from an earlier step
    // but not touched now go back to their visual colour.
    for (int32_t k = 0; k < count; ++k) {
      TdovComponent* other = Components->GetComponent(k);
      const bool floating = dynamic_cast<TdovFloatingComponent*>(other) != nullptr;
      if (anyComponent && floating && CollisionFlags[static_cast<size_t>(k)])
        SetDisplayColour(k, kInitialHitColour);
      else if ((anyComponent || floating) && DisplayColour(k) == kInitialHitColour && HasVisual(other))
        SetDisplayColour(k, VisualColour(other));
    }
    // Runs after the loop so that the loop cannot overwrite the colour of the current component
    // and its dependants.
    colourCurrent(HighlightCurrent ? kInitialHitColour : kInitialCurrentHitColour);
  } else {
    for (int32_t k = 0; k < count; ++k) {
      TdovComponent* other = Components->GetComponent(k);
      // The "was hit" colour is spared: it comes from an earlier selection, and a clear result for
      // the current component says nothing about that collision.
      if (dynamic_cast<TdovFloatingComponent*>(other) && DisplayColour(k) != kInitialWasHitColour && HasVisual(other))
        SetDisplayColour(k, VisualColour(other));
    }
    colourCurrent(HighlightCurrent && HasVisual(f) ? (VisualColour(f) | kInitialHighlightOr) : kInitialMoveColour);
  }
}

void TOInitialPlacementFeature::UpdateAllComponents() {
  // Selecting each component in turn changes FCurrentComponent, so the user's choice is kept here
  // and restored at the end. Each selection also discards the obstacles, so every floating
  // component is tested against all the others afresh.
  const int32_t kept = FCurrentComponent;
  for (int32_t i = 0; i < Components->Count(); ++i) {
    SetCurrentComponent(i);
    UpdateCurrentComponent();
  }
  SetCurrentComponent(kept);
}

// ---- Rebuild

void TOInitialPlacementFeature::Rebuild() {
  TOFeature::Rebuild();
  // Failure is assumed until the end, so the early return and an abort both leave the rebuild
  // marked as not succeeded.
  SetRebuildSucceeded(false);
  SyncDisplayModels();
  try {
    if (!BeginRebuildSync(3)) return;
    if (TSysModel* output = OutputMesh()) {
      // Input and output can be the same object, and then there is nothing to copy.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      PickedPoints->IModel = nullptr;
      PickedPoints->OModel = output;
      output->TransparencyLevel = 70;
      SyncDisplayModels();
      BuildFaceplateDisplayModel();
      // Alignment is tried on the first rebuild only, so later rebuilds keep a placement the user
      // has changed. The plane is stored after the alignment, so that it belongs to the aligned
      // position.
      if (FirstRebuild) {
        THearingInstrumentMainElectronicsComponent* main = MainElectronics();
        if (main && main->LockToInitialPlane && !main->AlreadyAligned) {
          LockToInitialPlaneCut();
          StoreXZPlane();
        }
        FirstRebuild = false;
      }
      // The centre line belongs to the geometry before this rebuild and is dropped rather than
      // reused.
      CenterLine.reset();
      // The display models are refilled in component coordinates, which also brings back their own
      // colours; UpdateAllComponents then poses and tests them.
      for (int32_t i = 0; i < Components->Count(); ++i) {
        if (TSysModel* visual = Components->GetComponent(i)->GetVisualSysModel())
          DisplayModels[i]->Assign(*visual);
        else
          DisplayModels[i]->Clear();
      }
      UpdateAllComponents();
      output->RenderInvalid = 1;
      RequestRedraw();
    }
    EndRebuildSync(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Other exceptions end here: they are reported and the rebuild is marked as failed, but they
    // do not leave the method.
    ReportError(kErrorKey, kErrorText, e.what());
    SetRebuildSucceeded(false);
  }
}

// ---- Drawing

void TOInitialPlacementFeature::OpenGLDraw(int32_t mode) {
  TAssemblyForm* document = GetAssemblyForm();
  // Switching off DrawComponents hides only the components; the base class still draws its part
  // below.
  if (DrawComponents && document) {
    TVector3f view{0, 0, 1};
    document->GetViewDirection(view);
    TRenderer* renderer = document->GetRenderer();
    auto draw = [&](TSysModel* model, bool sort) {
      if (!model || model->Facets.Count == 0) return;
      // Transparent facets blend correctly only in depth order along the view direction, so the
      // order must be renewed at each draw.
      if (sort) model->SortFacetsByDepth(view);
      DrawSysModel(model, view, static_cast<uint8_t>(mode), false, 1, renderer, true, 1.0f);
    };
    // The linked faceplate is drawn only while a faceplate component is selected, and not in mode
    // 0.
    if (mode != 0 && dynamic_cast<THearingInstrumentFaceplateComponent*>(CurrentComponentItem()))
      draw(FaceplateDisplayModel.get(), true);
    for (int32_t i = 0; i < Components->Count(); ++i) {
      if (!Components->GetComponent(i)->GetVisible()) continue;
      TSysModel* model = DisplayModel(i);
      // Sorting costs time at each draw, so it is kept for models that are really transparent.
      draw(model, mode != 0 && model && model->GetTransparencyLevel() > 0);
    }
  }
  TOFeature::OpenGLDraw(mode);
}

void RegisterInitialPlacementFeature() {
  // The factory returns a new feature bound to the given document and passes its ownership to the
  // caller.
  RegisterFeatureClass("TOInitialPlacementFeature",
                       [](TAssyForm* d) { return std::make_unique<TOInitialPlacementFeature>(d); });
}

WB_LINKED_REGISTRAR(OInitialPlacementFeatureUnit, RegisterInitialPlacementFeature());
