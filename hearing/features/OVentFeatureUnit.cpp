/*
 * Holds the path, end splines, plane controls and model links of a vent or sound bore and passes
 * them to a component that does the geometry. Rebuild copies the input mesh to the output and lets
 * SetupComponent fill and run the component; Preview fills it the same way but builds into a
 * separate model, which UpdateColorMap colours and DrawPreview shows. SetupComponent starts with
 * RefreshVent, because the chosen item is looked up there and decides the surface, the reference
 * model and the fillets. Links that were loaded or assigned wait as tree indices until
 * ResolveReferences. The component and the editors work on lists owned here, so their pointers
 * must be renewed when a list is replaced.
 */
#include "hearing/features/OVentFeatureUnit.h"

#include <GL/gl.h>

#include <cmath>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/puSplineEditComponentA.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/qeModelSizeUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "tools/PlaneControl.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOVentFeature);

// Shared by all vent features. RefreshSplineDisplay hands it to SetPointDrag, which ignores
// negative values: at -1 each feature keeps its own PointDrag, while 0 or more replaces it at the
// next refresh.
float VentPointDragging = -1.0f;

namespace {

// Display flags of a shown and of a hidden plane control.
constexpr uint8_t kVentPlaneControlShown = 6;
constexpr uint8_t kVentPlaneControlHidden = 0;
constexpr TColor kVentEndPointColour = 0x808000;
constexpr int32_t kVentCollisionColour = 13148798;

}  // namespace

void TOVentFeature::DeclareProperties(TPropertyTable<TOVentFeature>& p) {
  WB_PROPERTY(VentGUI);
  WB_PROPERTY(ApplyFilletStart);
  WB_PROPERTY(ApplyFilletEnd);
  WB_PROPERTY(SolidModel);
  WB_PROPERTY_RO(Spline);
  WB_PROPERTY(SelectedVentID);
  WB_PROPERTY(FixedControlPointRadius);
  WB_PROPERTY(ControlPointRadius);
  WB_PROPERTY(TransparencyLevel);
  WB_PROPERTY(FeatureLinkOuter);
  WB_PROPERTY(FeatureLinkOffsetInner);
  WB_PROPERTY(FeatureLinkOffsetOuter);
  WB_PROPERTY(FeatureLinkVentModelInner);
  WB_PROPERTY(DistToSurfaceDeviation);
  WB_PROPERTY(StartSplines3D);
  WB_PROPERTY(EndSplines3D);
  WB_PROPERTY(ApplyStartSplines);
  WB_PROPERTY(ApplyEndSplines);
  WB_PROPERTY_RO(InternalSketchPoints);
  WB_PROPERTY(PointDrag);
}

TOVentFeature::TOVentFeature(TAssemblyForm* document)
    : TOFeature(document),
      FComponent(std::make_unique<TqeVentComponentB>()),
      FCollision(std::make_unique<TpuCollisionDetectionComponentA>()),
      FSpline(new TSysSpline()),
      FSplineList(std::make_unique<TSysSplineList>()),
      FColorMap(std::make_unique<TniColorMap>()),
      FStartSplines3D(std::make_unique<TSysSplineList>()),
      FEndSplines3D(std::make_unique<TSysSplineList>()),
      FStartEditor(std::make_unique<TpuSplineEditComponentA>()),
      FEndEditor(std::make_unique<TpuSplineEditComponentA>()),
      FSketch(std::make_unique<TSysSketch>()),
      FPlaneControls(std::make_unique<TPlaneControlList>()),
      FGridList(std::make_unique<TSysSplineList>()),
      FPolyline(std::make_unique<TSysSpline>()),
      FInternalSketchPoints(std::make_unique<TSysSpline>()) {
  FSpline->AllSet = false;
  FSpline->SetSplineParameter(0.25f);
  FSpline->SetRadius(0.1f);
  FSpline->DragStartPointFixed = true;
  FSpline->DragEndPointFixed = true;
  FSpline->UseVertexColor = true;
  FSpline->Name = kSplineName;
  // From here on the list owns the spline and FSpline is a second pointer to it, which is why the
  // destructor asks the list before deleting.
  FSplineList->Add(FSpline);
  FSketch->ShowGrid = false;
  FSketch->ShowAxes = false;
  FSketch->BorderWidth = 0;
  FColorMap->Visible = false;
  FColorMap->AutoRange = false;
  FColorMap->ShowColorScale = true;
  FColorMap->TwoSidedScale = false;
  FColorMap->SetCaption(kColorMapCaptionText);
  // The callback holds a bare this pointer; the map belongs to the feature and goes with it.
  FColorMap->OnColorScaleChange = [this] { UpdateColorMap(); };
  // The editors keep plain pointers to the lists; SetStartSplines3D and SetEndSplines3D set them
  // again after an exchange.
  FStartEditor->SplineList = FStartSplines3D.get();
  FEndEditor->SplineList = FEndSplines3D.get();
  Initialize();
}

TOVentFeature::~TOVentFeature() {
  // The list frees the spline while it holds it.
  if (!FSplineList->Contains(FSpline)) delete FSpline;
  FSplineList.reset();
  delete FPreviewModel;
  // The component is destroyed only after this body has run, so its pointer to the spline freed
  // above is cleared first.
  FComponent->VentSpline = nullptr;
}

// Writes the fields directly and not through the setters, so the component, the splines and the
// editors are not told; SetupComponent passes the values it needs later.
void TOVentFeature::Initialize() {
  VentGUI = true;
  // 2 leaves the fillet to the vent item, 0 always applies it and other values switch it off;
  // SetupComponent evaluates this.
  ApplyFilletStart = 2;
  ApplyFilletEnd = 2;
  SolidModel = false;
  SelectedVentID.clear();
  FixedControlPointRadius = true;
  ControlPointRadius = 0.5f;
  TransparencyLevel = 0;
  DistToSurfaceDeviation = 0.1f;
  ApplyStartSplines = false;
  ApplyEndSplines = false;
  PointDrag = 0.5f;
  FPlaneControlsShown = true;
}

// Null when there is no output or it is not a TSysModel; callers test for it.
TSysModel* TOVentFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

// ---- Property setters

void TOVentFeature::SetTransparencyLevel(int32_t Value) {
  // The value is kept as given and only the mesh gets it clamped to a byte: 300 stays 300 in the
  // property and becomes 255 on the output.
  TransparencyLevel = Value;
  if (TSysModel* output = OutputMesh()) {
    output->TransparencyLevel = static_cast<uint8_t>(std::clamp(Value, 0, 255));
    output->RenderInvalid = 1;
  }
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

void TOVentFeature::SetPointDrag(float Value) {
  // A negative value means no setting and changes nothing, which lets a refresh pass on
  // VentPointDragging unconditionally.
  if (Value < 0) return;
  PointDrag = Value;
  FSpline->SetDragParameter(Value);
  FStartEditor->SetDragParameter(Value);
  FEndEditor->SetDragParameter(Value);
}

void TOVentFeature::SetStartSplines3D(std::unique_ptr<TSysSplineList> Value) {
  // Null becomes an empty list, because drawing, saving and clearing use the list without a test.
  if (!Value) Value = std::make_unique<TSysSplineList>();
  FStartSplines3D = std::move(Value);
  // The assignment above has destroyed the old list, so the editor must be pointed at the new one
  // before it is used again. The component gets the new list at the next SetupComponent.
  FStartEditor->SplineList = FStartSplines3D.get();
}

void TOVentFeature::SetEndSplines3D(std::unique_ptr<TSysSplineList> Value) {
  if (!Value) Value = std::make_unique<TSysSplineList>();
  FEndSplines3D = std::move(Value);
  FEndEditor->SplineList = FEndSplines3D.get();
}

void TOVentFeature::SetApplyStartSplines(bool Value) {
  ApplyStartSplines = Value;
  // Passed on at once, so the component's own copy is right even before the next SetupComponent.
  FComponent->ApplyStartSplines = Value;
}

void TOVentFeature::SetApplyEndSplines(bool Value) {
  ApplyEndSplines = Value;
  FComponent->ApplyEndSplines = Value;
}

// ---- Links

void TOVentFeature::SetLink(TVentLink Link, TFeature* F) {
  auto* model = dynamic_cast<TPModelFeature*>(F);
  // Null or a node that is not a model is ignored, so this method cannot empty a slot; ClearLinks
  // and UnlinkFeature do that.
  if (!model) return;
  TPModelFeature*& slot = FLinks[static_cast<size_t>(Link)];
  if (slot && slot != model) slot->RemoveDependantFeature(this);
  slot = model;
  // A waiting index would otherwise replace this link at the next ResolveReferences.
  FPendingLinks[static_cast<size_t>(Link)] = 0;
  model->AddDependantFeature(this);
  RefreshEditorLinks();
  // The outer model may be the surface the path lies on, so a change of this link projects the
  // points anew. The other links are read only when the component is set up.
  if (Link == vlOuter) RefreshVent(false);
}

void TOVentFeature::LinkFeature(TFeature* feature) {
  TOFeature::LinkFeature(feature);
  if (!dynamic_cast<TPModelFeature*>(feature)) return;
  // The first empty slot in the order of TVentLink takes the model; with all slots taken nothing
  // is changed.
  for (size_t i = 0; i < FLinks.size(); ++i)
    if (!FLinks[i]) {
      SetLink(static_cast<TVentLink>(i), feature);
      return;
    }
}

void TOVentFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  // The search does not stop at the first match, since the same model may sit in more than one
  // slot.
  for (TPModelFeature*& link : FLinks)
    if (link && link == feature) link = nullptr;
}

void TOVentFeature::ClearLinks() {
  for (TPModelFeature*& link : FLinks) {
    if (link) link->RemoveDependantFeature(this);
    link = nullptr;
  }
  // Without this, ResolveReferences would bring back links that were still waiting.
  FPendingLinks = {};
  RefreshEditorLinks();
  RefreshVent(false);
}

void TOVentFeature::RefreshEditorLinks() {
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

uint16_t TOVentFeature::LinkIndex(TVentLink Link) const {
  const size_t i = static_cast<size_t>(Link);
  TAssemblyForm* document = GetAssemblyForm();
  // A link not resolved yet answers with its waiting index, so a feature saved or copied before
  // ResolveReferences does not lose it. 0 stands for no link.
  if (!FLinks[i] || !document) return FPendingLinks[i];
  const int32_t index = document->GetFeatureIndex(FLinks[i]);
  // An index beyond 16 bits would name another item.
  return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
}

TSysModel* TOVentFeature::LinkModel(TVentLink Link) const {
  TPModelFeature* f = FLinks[static_cast<size_t>(Link)];
  return f ? f->GetModel() : nullptr;
}

void TOVentFeature::LinkNames(TVentLink Link, std::vector<std::string>& Strings) {
  Strings.clear();
  TPModelFeature* f = FLinks[static_cast<size_t>(Link)];
  TAssemblyForm* document = GetAssemblyForm();
  if (!f || !document) return;
  std::string name;
  document->GetFeatureName(f, name);
  Strings.push_back(name);
}

void TOVentFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  TAssemblyForm* document = GetAssemblyForm();
  for (size_t i = 0; i < FLinks.size(); ++i) {
    const uint16_t index = FPendingLinks[i];
    // 0 means nothing is waiting, and a link already set stays as it is.
    if (index == 0) continue;
    FPendingLinks[i] = 0;
    auto* model = document ? dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)) : nullptr;
    if (model) {
      // For the outer link this also refreshes the path, at a moment when later slots may still be
      // waiting.
      SetLink(static_cast<TVentLink>(i), model);
    } else {
      // The index names no node or one that is not a model: the slot is emptied, and a model it
      // held no longer has this feature as a dependant.
      if (FLinks[i]) FLinks[i]->RemoveDependantFeature(this);
      FLinks[i] = nullptr;
    }
  }
}

// ---- Selection and component

bool TOVentFeature::PlaneControlMode() const {
  // Without an item the answer is true. SurfaceModel then falls back to the input model, and
  // callers that change the path on this answer must test Vent as well.
  if (!Vent) return true;
  const bool solid = FComponent->SolidModel;
  TVentItem* vent = FComponent->Vent;
  // The component judges by its own SolidModel and Vent. The feature's values are put in for the
  // question and the old ones restored below, so asking does not disturb a component set up for a
  // run.
  FComponent->SolidModel = SolidModel;
  FComponent->Vent = Vent;
  const bool mode = FComponent->PlaneControlMode();
  FComponent->SolidModel = solid;
  FComponent->Vent = vent;
  return mode;
}

TSysModel* TOVentFeature::SurfaceModel() const {
  TSysModel* outer = LinkModel(vlOuter);
  // The linked outer model is preferred only while it has facets and the vent is not in plane
  // mode. The result therefore changes with Vent and SolidModel and should be asked for anew after
  // either has changed.
  if (outer && outer->Facets.Count > 0 && !PlaneControlMode()) return outer;
  if (FInputModel && FInputModel->Facets.Count > 0) return FInputModel;
  return nullptr;
}

void TOVentFeature::RefreshVent(bool RunRebuild) {
  if (RunRebuild) {
    // With Updating set, Rebuild copies the input to the output but skips SetupComponent, so no
    // vent is built. The former value is put back even after an exception, as the caller may
    // already have set it.
    const bool was = Updating;
    Updating = true;
    try {
      Rebuild();
    } catch (...) {
      Updating = was;
      throw;
    }
    Updating = was;
  }
  if (!FSplineList->Contains(FSpline)) {
    FSplineList->Clear();
    FSplineList->Add(FSpline);
  }
  RefreshSplineDisplay(true);
  // The item is looked up by SelectedVentID each time, among the vents or, with VentGUI off, among
  // the sound bores. Without a materials file the present item stays.
  if (MaterialsFile) {
    TVentList* list = VentGUI ? MaterialsFile->GetVents() : MaterialsFile->GetSoundBores();
    Vent = list ? list->Find(SelectedVentID) : nullptr;
    FComponent->Vent = Vent;
  }
}

void TOVentFeature::RefreshSplineDisplay(bool MarkEnds) {
  // Without an input model neither the path nor the view is touched.
  if (!FInputModel) return;
  FSpline->PointSize = FixedControlPointRadius ? ControlPointRadius : ModelSizeOnePercent(*FInputModel);
  SetPointDrag(VentPointDragging);
  TSysModel* surface = SurfaceModel();
  const bool planeMode = PlaneControlMode();
  if (FSpline->PointCount > 0 && surface) {
    // The points of a tube are not pulled onto the surface; they stay where they were set.
    if (VentKindOf(Vent) != TVentKind::Tube) FSpline->ProjectPoints(surface, false, false);
    if (!planeMode) FSpline->UpdateLength(surface);
  }
  // Without an item (not looked up yet, or no materials file for a tree
  // just read) the mode says nothing about the path: its inner points stay.
  if (planeMode && Vent && FSpline->PointCount > 1) {
    while (FSpline->PointCount > 2) FSpline->DeleteVertex(FSpline->FirstPoint->Next);
    MarkEnds = true;
  }
  if (MarkEnds && FSpline->PointCount > 0) {
    FSpline->FirstPoint->VertexColor = kVentEndPointColour;
    FSpline->LastPoint->VertexColor = kVentEndPointColour;
    FSpline->AllSet = true;
    FSpline->HighlightFirstControlPoint = false;
    FSpline->HighlightLastControlPoint = false;
  }
  if (FStartSplines3D->FirstSpline) FStartSplines3D->FirstSpline->PointSize = FSpline->PointSize * 0.5f;
  if (FEndSplines3D->FirstSpline) FEndSplines3D->FirstSpline->PointSize = FSpline->PointSize * 0.5f;
  FSpline->Invalidate();
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

void TOVentFeature::SetPlaneControlFlags() {
  const uint8_t flags = FPlaneControlsShown ? kVentPlaneControlShown : kVentPlaneControlHidden;
  for (int32_t i = 0; i < FPlaneControls->Count(); ++i) FPlaneControls->Get(i)->SetHandleFlags(flags);
}

void TOVentFeature::SetPlaneControlsShown(bool Value) {
  FPlaneControlsShown = Value;
  SetPlaneControlFlags();
}

void TOVentFeature::SetupComponent(bool Run) {
  // Must come first: it renews Vent, from which the projection, the reference model and the
  // fillets below are derived.
  RefreshVent(false);
  // Intersections and preview belong to the former settings; without clearing, a failed build
  // would leave them on display.
  FCollision->ClearIntersections();
  if (FPreviewModel) FPreviewModel->ClearMesh();
  TqeVentComponentB& c = *FComponent;
  c.IModel = FInputModel;
  c.OModel = OutputMesh();
  c.Vent = Vent;
  c.SolidModel = SolidModel;
  c.DistToSurfaceDeviation = DistToSurfaceDeviation;
  c.OffsetDistanceValues = OffsetDistanceValues;
  c.ApplyStartSplines = ApplyStartSplines;
  c.ApplyEndSplines = ApplyEndSplines;
  c.SmoothnessFactor = SolidModel ? 5.0f : 2.0f;
  // Progress is shown only while the feature's form is open; otherwise the component runs without
  // a gauge.
  c.ProgressGauge = IsFormVisible() ? GetGauge() : nullptr;
  TSysModel* outer = LinkModel(vlOuter);
  c.ReferenceModel = outer;
  // Crosswise: the Offset-inner link bounds the wall, the Offset-outer link
  // the channel.
  c.SetOuterOffsetModel(LinkModel(vlOffsetInner));
  c.SetInnerOffsetModel(LinkModel(vlOffsetOuter));
  c.InnerVentTarget = LinkModel(vlVentModelInner);
  const bool tube = VentKindOf(Vent) == TVentKind::Tube;
  // The input replaces the outer model as reference for a solid item that is not a tube, or when
  // no outer model is linked. A solid tube with a linked outer model keeps that model.
  if (((SolidModel && Vent && !tube) || !outer) && FInputModel) c.ReferenceModel = FInputModel;
  // Projected again although RefreshVent has done so, because the item looked up there may have
  // changed what SurfaceModel returns.
  if (Vent && !tube)
    if (TSysModel* surface = SurfaceModel()) FSpline->ProjectPoints(surface, false, false);
  // The component gets the feature's own objects and not copies, so points and controls it changes
  // are changed here as well.
  c.VentSpline = FSpline;
  c.StartSplines3D = FStartSplines3D.get();
  c.EndSplines3D = FEndSplines3D.get();
  c.PlaneControls = FPlaneControls.get();
  c.PlanePoints = FInternalSketchPoints.get();
  c.SectionDisplay = FGridList.get();
  // With 0 the fillet is made whatever the item says, with 2 only if there is an item that asks
  // for it, and with 1 not at all.
  c.ApplyStartFillet = ApplyFilletStart == 0 || (ApplyFilletStart == 2 && Vent && Vent->CreateStartFillet);
  c.ApplyEndFillet = ApplyFilletEnd == 0 || (ApplyFilletEnd == 2 && Vent && Vent->CreateEndFillet);
  if (Run) {
    // The state of this run, not of the one before.
    const int32_t result = c.Execute();
    // Taken over before the result is tested, so the flag is also up to date after a failed run.
    HalfVentTooShort = c.HalfVentTooShort;
    // The component reports failure by a negative result; as an exception it reaches the handler
    // in Rebuild, which shows the text as the reason.
    if (result < 0) throw Exception(c.MessageText);
    // Set after the run, so that controls added during it get the display flags too.
    SetPlaneControlFlags();
  }
  if (TSysModel* output = OutputMesh())
    output->TransparencyLevel = static_cast<uint8_t>(IsFormVisible() ? std::clamp(TransparencyLevel, 0, 255) : 0);
}

// ---- Rebuild

void TOVentFeature::Rebuild() {
  TOFeature::Rebuild();
  // Cleared before anything can leave the method, so an early return or an abort also counts as
  // not succeeded.
  SetRebuildSucceeded(false);
  TSysModel* output = OutputMesh();
  try {
    if (!BeginRebuild(3)) return;
    if (output) {
      // The vent is worked into a copy of the input. When both are the same object the copy is
      // left out.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      if (!Updating) SetupComponent(true);
      output->RenderInvalid = 1;
    }
    EndRebuild(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    // An abort is passed on to the caller: no error is reported and the output is not reset to the
    // input.
    throw;
  } catch (const std::exception& e) {
    SetRebuildSucceeded(false);
    // The run may have stopped halfway through the mesh; with the input put back, following
    // features get a whole model without the vent.
    if (output && FInputModel && FInputModel != output) output->Assign(*FInputModel);
    if (Vent && Vent->SoundBore)
      ReportError(kSoundBoreErrorKey, kSoundBoreErrorText, e.what());
    else
      ReportError(kVentErrorKey, kVentErrorText, e.what());
  }
}

void TOVentFeature::AddExtraPoints() {
  // The component may not have been set up yet, so it is given the spline before it resamples it.
  FComponent->VentSpline = FSpline;
  FComponent->ResampleSpline(5);
  if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
}

bool TOVentFeature::Preview() {
  // The editor may have chosen another item or moved the links since the
  // last rebuild: the preview shows the current choice.
  SetupComponent(false);
  TqeVentComponentB& c = *FComponent;
  c.StartSplines3D = FStartSplines3D.get();
  c.EndSplines3D = FEndSplines3D.get();
  c.PlaneControls = FPlaneControls.get();
  c.PlanePoints = FInternalSketchPoints.get();
  c.SectionDisplay = FGridList.get();
  // The mesh goes into FPreviewModel and the collisions into FCollision, so the preview is kept
  // apart from the output model that Rebuild fills.
  const bool ok = c.BuildVentModel(FPreviewModel, FCollision.get(), true, true);
  if (ok) {
    TAssemblyForm* document = GetAssemblyForm();
    TRenderer* renderer = document ? document->GetRenderer() : nullptr;
    if (renderer) FPlaneControls->SetView(renderer->View);
    SetPlaneControlFlags();
  } else {
    // Collisions found before the failure must not be drawn with a preview that was not completed.
    FCollision->ClearIntersections();
  }
  return ok;
}

void TOVentFeature::UpdateColorMap() {
  if (!FColorMap || !FPreviewModel) return;
  TniColorMap& m = *FColorMap;
  TAssemblyForm* document = GetAssemblyForm();
  if (TRenderer* renderer = document ? document->GetRenderer() : nullptr) {
    // The scale is placed only when the map gets its first view; later updates leave it where it
    // is.
    const bool placed = m.View != nullptr;
    m.View = renderer->View;
    m.TextureHandler = renderer->TextureHandler;
    if (!placed && m.View) m.PlaceRight();
  }
  m.Visible = true;
  m.ColoredModel = FPreviewModel;
  m.Model = FPreviewModel;
  m.ColorScale_Legal = 0;
  // The scale runs from 0 to the item's DistToSurface, so with a value of 0.8 the upper limit
  // colour begins at 0.8; without an item it ends at 1.
  m.ColorScale_Max = Vent ? Vent->DistToSurface : 1.0f;
  m.BelowColor = kColorLow;
  m.AboveColor = kColorHigh;
  m.ColorScale_Bands = kColorSteps;
  m.UpdateColors();
  // In plane mode the preview is drawn see-through, and blending needs the facets sorted along the
  // view direction. SortForView repeats the sorting when the view changes.
  if (PlaneControlMode()) {
    FPreviewModel->TransparencyLevel = 50;
    if (document) {
      TVector3f view{0, 0, 1};
      document->GetViewDirection(view);
      FPreviewModel->SortFacetsByDepth(view);
    }
  }
  FPreviewModel->RenderInvalid = 1;
}

void TOVentFeature::ClearSpline() {
  while (FSpline->PointCount > 0) FSpline->DeleteVertex(FSpline->FirstPoint);
  // With no points left the path is no longer complete; RefreshSplineDisplay sets this again when
  // it marks the ends of a new one. Links and the selected item are kept.
  FSpline->AllSet = false;
  FStartSplines3D->Clear();
  FEndSplines3D->Clear();
  FPlaneControls->Clear();
  FInternalSketchPoints->Clear();
  FGridList->Clear();
  FComponent->SectionDisplay = FGridList.get();
  RefreshVent(false);
}

void TOVentFeature::PlaneControlPolyline() {
  FPolyline->Clear();
  // Both ends of the path are needed; with fewer than two points the polyline stays empty.
  if (FSpline->PointCount < 2) return;
  FPolyline->AddPoint(FSpline->FirstPoint->Position());
  for (int32_t ci = 0; ci < FPlaneControls->Count(); ++ci) {
    TPlaneControl* c = FPlaneControls->Get(ci);
    auto* p = dynamic_cast<TControlPointInPlane*>(c);
    // A control that carries a point in its plane gives that point, any other the position of the
    // plane. Two controls between the ends make a polyline of four points.
    FPolyline->AddPoint(p ? p->GetPointPosition() : c->GetPosition());
  }
  FPolyline->AddPoint(FSpline->LastPoint->Position());
}

float TOVentFeature::VentLength() const {
  const TSysSpline* curve = FComponent ? FComponent->PathSpline.get() : nullptr;
  // Measured on the path the component built last, not on the points being edited. Up to six
  // points count as no path and give 0.
  if (!curve || curve->PointCount <= 6) return 0;
  double length = 0;
  const TSysVertex* previous = nullptr;
  for (TSysVertex* v : curve->Points()) {
    if (previous) length += VectorLength3f(VectorSub3f(v->Position(), previous->Position()));
    previous = v;
  }
  return static_cast<float>(length);
}

float TOVentFeature::MeanInnerLength() const {
  const TqeSplineModelList* sections = FComponent->Sections.get();
  if (!sections || sections->Count() <= 6) return 0;
  // Three sections are left out at each end: with 10 sections the length runs from index 3 to 6.
  // With 7 both limits are 3, and fewer are caught above.
  return sections->GetPathPolygonLength(3, sections->Count() - 4);
}

float TOVentFeature::DistanceAtRay(const TVector3f& Origin, const TVector3f& Target, bool& Hit) {
  Hit = false;
  if (!FPreviewModel || FPreviewModel->Facets.Count == 0) return 0;
  TFacetSearchCubeAbstract* cube = FPreviewModel->Facets.GetSearchCube();
  TSysFacet* facet = nullptr;
  TVector3f point{};
  // The segment search takes the way from Origin to Target, not the target point itself.
  const TVector3f dir{Target.X - Origin.X, Target.Y - Origin.Y, Target.Z - Origin.Z};
  cube->IntersectSegment(Origin, dir, facet, point);
  TSysModel* surface = SurfaceModel();
  if (!facet || !surface) return 0;
  TSysFacet* nearest = nullptr;
  TVector3f on{};
  // The point hit on the preview is measured against the surface model; 1e30 puts no practical
  // limit on the search.
  const float d = surface->Facets.GetSearchCube()->FindClosest(point, nearest, on, 1e30f);
  Hit = nearest != nullptr;
  // The sign is turned: a distance of -0.8 from the search is returned as 0.8. Hit has to be
  // checked, since 0 is returned for a miss as well as for a point on the surface.
  return Hit ? -d : 0;
}

// ---- Drawing

void TOVentFeature::OpenGLDraw(int32_t mode) {
  TOFeature::OpenGLDraw(mode);
  // The splines are drawn only in mode 0, while the plane controls are drawn in every mode and are
  // told which kind it is.
  if (mode == 0) {
    FSpline->ModelValid = false;
    // In plane mode, or without an item, only the path's control points are shown and not the line
    // between them.
    if (Vent && !PlaneControlMode()) FSpline->DrawLine(1);
    FSpline->DrawPoints();
    if (ApplyStartSplines) {
      FStartSplines3D->DrawLines(1);
      FStartSplines3D->DrawPoints();
    }
    if (ApplyEndSplines) {
      FEndSplines3D->DrawLines(1);
      FEndSplines3D->DrawPoints();
    }
    FGridList->DrawLines(1);
  }
  FPlaneControls->Draw(mode != 0);
}

void TOVentFeature::DrawPreview(int32_t Pass) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || !FPreviewModel) return;
  TVector3f view{0, 0, 1};
  document->GetViewDirection(view);
  TRenderer* renderer = document->GetRenderer();
  DrawSysModel(FPreviewModel, view, static_cast<uint8_t>(Pass), false, 1, renderer, true, 1.0f);
  // The collisions are drawn in the first pass only, so that a second pass does not paint them
  // twice.
  if (Pass == 0) DrawCollisions(*FCollision, kVentCollisionColour, true, 0.025f);
  if (FPreviewModel->Vertices.Count > 0 && FColorMap->Visible) FColorMap->Draw(Pass != 0);
}

void TOVentFeature::SortForView() {
  TOFeature::SortForView();
  TAssemblyForm* document = GetAssemblyForm();
  // An opaque preview does not depend on the order of its facets, so the sorting is saved.
  if (!document || !FPreviewModel || FPreviewModel->GetTransparencyLevel() == 0) return;
  TVector3f view{0, 0, 1};
  document->GetViewDirection(view);
  FPreviewModel->SortFacetsByDepth(view);
}

// ---- Language

void TOVentFeature::UpdateLanguage() {
  TOFeature::UpdateLanguage();
  TAssemblyForm* document = GetAssemblyForm();
  // Without a document there is no translation to ask for, and the built-in text is used.
  FColorMap->SetCaption(document ? document->Text(kColorMapCaptionKey, kColorMapCaptionText) : kColorMapCaptionText);
}

void TOVentFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  // Registered under the same keys that Rebuild and UpdateLanguage use; a new text needs its entry
  // here to be translated.
  document->RegisterText(kVentErrorKey, kVentErrorText, filter);
  document->RegisterText(kSoundBoreErrorKey, kSoundBoreErrorText, filter);
  document->RegisterText(kNoCustomKey, kNoCustomText, filter);
  document->RegisterText(kSoundBoreCaptionKey, kSoundBoreCaptionText, filter);
  document->RegisterText(kColorMapCaptionKey, kColorMapCaptionText, filter);
}

// ---- Assign

void TOVentFeature::Assign(const TPersistent& source) {
  const auto* s = dynamic_cast<const TOVentFeature*>(&source);
  // A source of another type is ignored and this feature stays unchanged.
  if (!s) return;
  Vent = s->Vent;
  FPlaneControls->Assign(*s->FPlaneControls);
  FPlaneControlsShown = s->FPlaneControlsShown;
  FGridList->Assign(*s->FGridList, false);
  OffsetDistanceValues = s->OffsetDistanceValues;
  MaterialsFile = s->MaterialsFile;
  Ear = s->Ear;
  ApplyFilletStart = s->ApplyFilletStart;
  ApplyFilletEnd = s->ApplyFilletEnd;
  SolidModel = s->SolidModel;
  while (FSpline->PointCount > 0) FSpline->DeleteVertex(FSpline->FirstPoint);
  // The points are copied into the existing spline, because FSplineList and the component refer to
  // that object. Scaling and rotation are attached only where the source point has them.
  for (TSysVertex* v : s->FSpline->Points()) {
    TSysVertex* copy = FSpline->AddPoint(v->Position());
    if (const TqeVentSplineCPInfo* info = VentSplineCPInfoOf(v)) AttachVentSplineCPInfo(*copy).Assign(*info);
  }
  FSpline->AllSet = s->FSpline->AllSet;
  SelectedVentID = s->SelectedVentID;
  FixedControlPointRadius = s->FixedControlPointRadius;
  ControlPointRadius = s->ControlPointRadius;
  TransparencyLevel = s->TransparencyLevel;
  // The links are taken over as tree indices and not as pointers: ResolveReferences then sets them
  // through SetLink, which also enters this feature as a dependant of each model.
  for (size_t i = 0; i < FLinks.size(); ++i) FPendingLinks[i] = s->LinkIndex(static_cast<TVentLink>(i));
  FStartSplines3D->Assign(*s->FStartSplines3D, false);
  FEndSplines3D->Assign(*s->FEndSplines3D, false);
  ApplyStartSplines = s->ApplyStartSplines;
  ApplyEndSplines = s->ApplyEndSplines;
  FInternalSketchPoints->Assign(*s->FInternalSketchPoints, false);
  PointDrag = s->PointDrag;
}

void RegisterVentFeature() {
  // The factory makes the feature for the given document and hands ownership to the caller.
  RegisterFeatureClass("TOVentFeature", [](TAssyForm* d) { return std::make_unique<TOVentFeature>(d); });
}

WB_LINKED_REGISTRAR(OVentFeatureUnit, RegisterVentFeature());
