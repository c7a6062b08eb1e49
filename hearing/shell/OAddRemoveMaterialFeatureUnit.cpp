/*
 * Keeps a list of brush samples as pick rays and replays them on a copy of the input mesh.
 * FSelection holds the rays and FParams the settings, paired by index, so a change to one has to
 * be matched in the other; FRedoSelection and FRedoParams mirror them for undone strokes. A live
 * sample goes through AddStrokeSample straight to ApplyStrokeSample, while Rebuild first picks
 * each ray again with EvaluateSample and then takes the same path. With ColorModel on, the colour
 * map then paints the output by its distance to the input.
 */
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"

#include <cmath>
#include <pugixml.hpp>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ivAddRemoveMaterialComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"

WB_REGISTER_CLASS(TOAddRemoveMaterialFeature);

namespace {

constexpr uint16_t kAddRemoveMaterialBlockVersion = 1;
// Radius, Amplitude, four flag bytes, DestinationOffset.
constexpr uint64_t kAddRemoveMaterialSampleSize = 16;
constexpr uint32_t kAddRemoveMaterialMark40 = 0x40;
constexpr uint8_t kAddRemoveMaterialVertexColours = 4;
constexpr TColor kAddRemoveMaterialInTolerance = 0x8F8F8F;
constexpr TColor kAddRemoveMaterialNoAbove = 255;
constexpr TColor kAddRemoveMaterialNoBelow = 0xFF00FF;
constexpr const char* kAddRemoveMaterialErrorKey = "OAddRemoveMaterialFeature_str_Error1";
constexpr const char* kAddRemoveMaterialErrorText = "Unable to add/remove material";
constexpr const char* kAddRemoveMaterialScaleText = "Color Scale";

std::unique_ptr<TvoSelectionComponentA> AddRemoveMaterialNewSelection() {
  auto s = std::make_unique<TvoSelectionComponentA>();
  s->Selection = false;
  return s;
}

// Writes 4 + 4 + 4 x 1 + 4 = 16 bytes, which has to stay equal to kAddRemoveMaterialSampleSize.
// LoadFromStream reads the fields in this same order, so a change here needs the same change
// there.
void AddRemoveMaterialWriteSample(TByteWriter& w, const TAddMaterialPars& p) {
  w.WriteF32(p.Radius);
  w.WriteF32(p.Amplitude);
  w.WriteU8(p.SplitLargeTriangles ? 1 : 0);
  w.WriteU8(p.RemoveSlicers ? 1 : 0);
  w.WriteU8(p.RelativeMove ? 1 : 0);
  w.WriteU8(p.Smooth ? 1 : 0);
  w.WriteF32(p.DestinationOffset);
}

}  // namespace

bool AddRemoveMaterialEndsStroke(const TssaSelectionPtr& operation) {
  // An operation still without a datum lies inside a stroke that is being
  // drawn; any other datum closes one.
  if (!operation.Data) return false;
  const auto* end = dynamic_cast<const TSelectionAddRemoveData*>(operation.Data.get());
  return !end || end->StrokeEnd;
}

TOAddRemoveMaterialFeature::TOAddRemoveMaterialFeature(TAssemblyForm* document)
    : TOFeature(document),
      FColorMap(std::make_unique<TniColorMap>()),
      FComponent(std::make_unique<TivAddRemoveMaterialComponentA>()),
      FSelection(AddRemoveMaterialNewSelection()),
      FRedoSelection(AddRemoveMaterialNewSelection()) {
  TniColorMap& c = *FColorMap;
  c.ToleranceColor = kAddRemoveMaterialInTolerance;
  // The callback captures this; the feature owns the colour map, so the map does not outlive the
  // object it calls.
  c.OnColorScaleChange = [this] { ColorMapChanged(); };
  c.Visible = false;
  c.ShowColorScale = true;
  c.AutoRange = AutoScale;
  c.ColorScale_Legal = AcceptValue;
  c.ColorScale_Max = MaxValue;
  c.ColorScale_Bands = NumberOfBands;
  c.UseTexture = UseTexture;
  FComponent->Selection = false;
  BindColorMap();
  // A virtual call from a constructor runs this class's version. It sets the caption on FColorMap,
  // so the map has to exist by now.
  UpdateLanguage();
}

// Defined here and not in the header, because the unique_ptr members point to classes the header
// only forward-declares, and deleting them needs the full types.
TOAddRemoveMaterialFeature::~TOAddRemoveMaterialFeature() = default;

// Null when there is no output model or it is no TSysModel, so callers test the result before use.
TSysModel* TOAddRemoveMaterialFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

// Called again on each colour update, because the document may have had no renderer when the
// feature was constructed. The view is refreshed each time, but a texture handler that is already
// set stays.
void TOAddRemoveMaterialFeature::BindColorMap() {
  TAssemblyForm* document = GetAssemblyForm();
  TRenderer* renderer = document ? document->GetRenderer() : nullptr;
  if (!renderer) return;
  FColorMap->View = renderer->View;
  if (!FColorMap->TextureHandler) FColorMap->TextureHandler = renderer->TextureHandler;
}

// ---- Published settings

bool TOAddRemoveMaterialFeature::GetSelectedFacetsOnly() const {
  return FComponent ? FComponent->SelectedFacetsOnly : false;
}

void TOAddRemoveMaterialFeature::SetSelectedFacetsOnly(bool value) {
  if (FComponent) FComponent->SelectedFacetsOnly = value;
}

TColor TOAddRemoveMaterialFeature::GetAboveMaxColor() const {
  return FColorMap ? FColorMap->AboveColor : kAddRemoveMaterialNoAbove;
}

void TOAddRemoveMaterialFeature::SetAboveMaxColor(TColor value) {
  if (FColorMap) FColorMap->AboveColor = value;
}

TColor TOAddRemoveMaterialFeature::GetBelowMinColor() const {
  return FColorMap ? FColorMap->BelowColor : kAddRemoveMaterialNoBelow;
}

void TOAddRemoveMaterialFeature::SetBelowMinColor(TColor value) {
  if (FColorMap) FColorMap->BelowColor = value;
}

const TAddMaterialPars* TOAddRemoveMaterialFeature::GetStrokeParameters(int32_t index) const {
  return index >= 0 && index < FParams.Count() ? FParams.GetItem(index) : nullptr;
}

// ---- Rebuild

void TOAddRemoveMaterialFeature::EvaluateSample(TssaSelectionPtr& operation) const {
  auto* d = operation.DataAs<TssaClosestSelection>();
  if (!d) return;
  // The old hit is wiped before anything can return early, so a ray that now misses leaves Found
  // false and ApplyStrokeSample skips it, instead of sculpting around a facet from an earlier
  // mesh.
  d->Found = false;
  d->HitFacet = nullptr;
  d->HitVertex = nullptr;
  TSysModel* output = OutputMesh();
  if (!output || output->Facets.Count == 0) return;
  // The sculpting moves and splits facets, so the ray is met on the mesh as
  // it is now.
  TSysFacet* f = output->Facets.PickFacet(d->Point, d->Direction, 0, /*ForwardOnly=*/true);
  // The pick yields only a facet; the exact point comes from meeting the ray with that facet's
  // triangle. Found is set last, so a facet without an intersection still counts as a miss.
  TVector3f hit;
  if (!f || !LineTriangleIntersect3f(d->Point, d->Direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                     f->Vertex[2]->Position(), hit))
    return;
  d->HitPoint = hit;
  d->HitFacet = f;
  d->Found = true;
}

void TOAddRemoveMaterialFeature::Rebuild() {
  TOFeature::Rebuild();
  // Failure is assumed until the end is reached, so the early return below and a caught exception
  // both leave the rebuild marked as failed.
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuild(3)) return;
    TSysModel* output = OutputMesh();
    if (output) {
      // Starting from a fresh copy is what makes undo work: a sample no longer in the list leaves
      // no trace in the mesh.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      // The links are built after the copy, since Assign has just replaced the mesh they describe.
      output->BuildVertexFacetLinks(/*UsePool=*/true);
      // The mask clears this one bit and leaves the other flags as they are.
      output->Facets.AndFlags(~kAddRemoveMaterialMark40);
      output->Vertices.AndFlags(~kAddRemoveMaterialMark40);
      if (output->Facets.Count > 0) {
        float mean = 0, deviation = 0;
        output->Facets.GetEdgeLengthStats(mean, deviation);
        // The edge limit is taken from the mesh before any sample is applied: a mean of 1.0 with a
        // deviation of 0.5 gives 1.65. It stays fixed for the whole replay and for live samples
        // until the next rebuild; a mesh without facets keeps the previous value.
        MaxEdgeLength = mean + 1.3f * deviation;
      }
      FSelection->IModel = nullptr;
      FSelection->OModel = output;
      FRedoSelection->IModel = nullptr;
      FRedoSelection->OModel = output;

      TGauge* gauge = GetGauge();
      const int32_t lo = GetProgressMin(), hi = GetProgressMax();
      if (gauge) gauge->SetProgress(lo);
      // The same component serves the replay and the live strokes, so it is reset before the first
      // sample.
      FComponent->Reset();
      const int32_t n = FSelection->Count;
      int32_t i = 0;
      for (TssaSelectionPtr* op = FSelection->First; op; op = op->Next, ++i) {
        // The bar moves before the sample is worked on: from 0 to 100 with 4 samples, the first
        // shows 25. The cast to double avoids integer division, and an empty list never enters the
        // loop, so n is not zero here.
        if (gauge)
          gauge->SetProgress(lo + static_cast<int32_t>(std::nearbyint(static_cast<double>(hi - lo) * (i + 1) / n)));
        // Picking and applying alternate, because each ray has to meet the surface as the samples
        // before it left it. Picking all the rays first would give other hits, and facets that a
        // later split may remove.
        EvaluateSample(*op);
        // An operation beyond the end of the parameter list is picked but does not sculpt.
        if (i < FParams.Count()) ApplyStrokeSample(*op, *FParams.GetItem(i));
      }
      if (ColorModel) UpdateDifferenceColours();
      if (gauge) gauge->SetProgress(hi);

      // Normals are computed once after the whole replay, when the facets have their final shape.
      output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      // The difference colours stay only while the form is visible and asks for the colour map;
      // otherwise the output goes back to the input's colours.
      if (!(IsFormVisible() && ShowColorMap)) RestoreModelColours();
      output->RenderInvalid = 1;
      if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
    }
    EndRebuild(3);
    SetRebuildSucceeded(true);
  } catch (const std::exception& e) {
    ReportError(kAddRemoveMaterialErrorKey, kAddRemoveMaterialErrorText, e.what());
  }
}

// Relies on a hit already stored in the operation, by EvaluateSample during a rebuild or by the
// pick in AddStrokeSample. It takes the settings from params and not from the feature's current
// fields, so a replay matches the original stroke.
void TOAddRemoveMaterialFeature::ApplyStrokeSample(TssaSelectionPtr& operation, const TAddMaterialPars& params) {
  auto* d = operation.DataAs<TssaClosestSelection>();
  TSysModel* output = OutputMesh();
  if (!d || !d->Found || !d->HitFacet || !output) return;
  TivAddRemoveMaterialComponentA& c = *FComponent;
  c.IModel = nullptr;
  c.OModel = output;
  SetUpAddMaterialSample(c, params, *d, MaxEdgeLength, /*fictiveOffset=*/false);
  c.Execute();
  // The facet may be gone after a split.
  c.StartFacet = nullptr;
  output->RenderInvalid = 1;
}

// ---- Strokes

void TOAddRemoveMaterialFeature::AddStrokeSample(int32_t x, int32_t y) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  TSysModel* output = OutputMesh();
  TVector3f origin{0, 0, 0}, direction{0, 0, -1};
  document->ModelPointAt(origin, direction, output, x, y);
  FSelection->IModel = nullptr;
  FSelection->OModel = output;
  TssaSelectionPtr* op = FSelection->StoreClosest(origin, direction);
  // The current settings are frozen into the sample, so changing Radius or Amplitude later affects
  // new samples and not the ones already drawn.
  auto params = std::make_unique<TAddMaterialPars>();
  params->Radius = Radius;
  params->Amplitude = Amplitude;
  params->RemoveSlicers = RemoveSlivers;
  params->SplitLargeTriangles = SplitLargeEdges;
  params->RelativeMove = RelativeMove;
  params->Smooth = Smooth;
  params->DestinationOffset = DestinationOffset;
  // The raw pointer is kept because release hands the object to FParams; it stays valid while the
  // list holds it.
  TAddMaterialPars* p = params.get();
  FParams.Add(params.release());
  if (op) ApplyStrokeSample(*op, *p);
  // A new sample starts another course of strokes, and the undone ones were made on a surface that
  // no longer matches.
  if (FRedoSelection->Count > 0) DropRedo();
}

// Both redo lists are emptied together, or a later undo would pair operations with the wrong
// settings.
void TOAddRemoveMaterialFeature::DropRedo() {
  FRedoSelection->ClearSelections();
  FRedoParams.Clear();
}

void TOAddRemoveMaterialFeature::CloseStroke() {
  // A datum that is already there is left alone, and an empty selection is ignored, so calling
  // this twice does no harm to the list.
  if (FSelection->Last && !FSelection->Last->Data) FSelection->Last->Data = std::make_unique<TSelectionAddRemoveData>();
}

// The from side must not be empty; the callers check that first. Moving from the end reverses the
// order: samples A, B, C arrive on the other side as C, B, A, so the last one there is the
// earliest and moving back restores the sequence. Ownership passes along with the operation,
// without a copy.
void TOAddRemoveMaterialFeature::MoveLastSample(TvoSelectionComponentA& from,
                                                TObjectListOf<TAddMaterialPars>& fromParams, TvoSelectionComponentA& to,
                                                TObjectListOf<TAddMaterialPars>& toParams) {
  std::unique_ptr<TssaSelectionPtr> op = from.ExtractLast();
  to.AddCopyOf(op.release(), /*Copy=*/false);
  if (fromParams.Count() > 0) toParams.Add(static_cast<TAddMaterialPars*>(fromParams.Extract(fromParams.Last())));
}

// The last operation moves unconditionally, since it is normally the end of the stroke to undo.
// The loop then takes the rest until it meets the previous stroke's end. With A1 A2(end) B1 B2
// B3(end), B3, B2 and B1 move and A2 stays last.
bool TOAddRemoveMaterialFeature::UndoStroke() {
  TvoSelectionComponentA& s = *FSelection;
  if (s.Count > 0) MoveLastSample(s, FParams, *FRedoSelection, FRedoParams);
  while (s.Last && !AddRemoveMaterialEndsStroke(*s.Last)) MoveLastSample(s, FParams, *FRedoSelection, FRedoParams);
  Rebuild();
  return s.Count > 0;
}

// The reverse order on the redo side turns the steps round: after undoing B1 B2 B3(end), B1 is
// last there. The loop moves B1 and B2, stops at B3, and the line after it moves that end too.
bool TOAddRemoveMaterialFeature::RedoStroke() {
  TvoSelectionComponentA& r = *FRedoSelection;
  while (r.Last && !AddRemoveMaterialEndsStroke(*r.Last)) MoveLastSample(r, FRedoParams, *FSelection, FParams);
  if (r.Count > 0) MoveLastSample(r, FRedoParams, *FSelection, FParams);
  Rebuild();
  return r.Count > 0;
}

void TOAddRemoveMaterialFeature::ClearStrokes() {
  FSelection->ClearSelections();
  FRedoSelection->ClearSelections();
  FParams.Clear();
  FRedoParams.Clear();
  // With no samples left, the rebuild replays nothing on the copy of the input.
  Rebuild();
}

void TOAddRemoveMaterialFeature::AddStrokeParameters(const TAddMaterialPars& params) {
  auto copy = std::make_unique<TAddMaterialPars>();
  copy->Assign(params);
  FParams.Add(copy.release());
}

// ---- Display

void TOAddRemoveMaterialFeature::SetTransparency(uint8_t level) {
  TSysModel* output = OutputMesh();
  if (!output) return;
  output->TransparencyLevel = level;
  output->RenderInvalid = 1;
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

void TOAddRemoveMaterialFeature::UpdateDifferenceColours() {
  TSysModel* output = OutputMesh();
  if (!FInputModel || !output) return;
  // The map is local to this call; what remains is the values it writes into the output's
  // vertices, which UpdateColorMap then turns into colours.
  TwyDifferenceMapComponentA map;
  map.IModel = nullptr;
  map.OModel = output;
  map.Selection = false;
  map.SetReferenceModel(FInputModel, nullptr, 100, 0);
  map.MaxDistance = 100000.0f;
  map.SetLimitDistance(LimitDistance);
  map.ProgressGauge = GetGauge();
  map.ProgressStart = GetProgressMin();
  map.ProgressEnd = GetProgressMax();
  map.Execute();
  UpdateColorMap();
}

void TOAddRemoveMaterialFeature::UpdateColorMap() {
  TSysModel* output = OutputMesh();
  if (!ColorModel || !FColorMap || !output) return;
  BindColorMap();
  output->ColorFlags = kAddRemoveMaterialVertexColours;
  TniColorMap& c = *FColorMap;
  c.AutoRange = AutoScale;
  c.ColorScale_Legal = AcceptValue;
  c.ColorScale_Max = MaxValue;
  c.ColoredModel = output;
  // The output's own texture handler takes precedence over the renderer's handler set in
  // BindColorMap.
  if (output->TextureHandler) c.TextureHandler = output->TextureHandler;
  c.ColorScale_Bands = NumberOfBands;
  c.UseTexture = UseTexture;
  c.UpdateColors();
  // The limits are read back because the map may change them while colouring, for instance with
  // AutoRange on; the published fields then show the range in use.
  AcceptValue = c.ColorScale_Legal;
  MaxValue = c.ColorScale_Max;
  output->RenderInvalid = 1;
}

void TOAddRemoveMaterialFeature::RestoreModelColours() {
  TSysModel* output = OutputMesh();
  if (!output || !ColorModel) return;
  output->ClearTextures(/*KeepFacetTexCoords=*/true);
  // When the output is the input model itself there is no second set of colours to take, so only
  // the textures are cleared.
  if (FInputModel && FInputModel != output) {
    output->ColorFlags = FInputModel->ColorFlags;
    output->Color = FInputModel->Color;
  }
  output->RenderInvalid = 1;
}

void TOAddRemoveMaterialFeature::ColorMapChanged() {
  // The limits are fetched from the map first, because UpdateColorMap writes the feature's fields
  // into the map and would otherwise overwrite the change that raised the event.
  AcceptValue = FColorMap->ColorScale_Legal;
  MaxValue = FColorMap->ColorScale_Max;
  UpdateColorMap();
}

void TOAddRemoveMaterialFeature::OpenGLDraw(int32_t mode) {
  TOFeature::OpenGLDraw(mode);
  if (ColorModel && FColorMap->Visible && FColorMap->View) FColorMap->Draw(mode == 1);
}

void TOAddRemoveMaterialFeature::UpdateLanguage() {
  TOFeature::UpdateLanguage();
  TAssemblyForm* document = GetAssemblyForm();
  FColorMap->SetCaption(document ? document->Text(kAddRemoveMaterialScaleText, kAddRemoveMaterialScaleText)
                                 : kAddRemoveMaterialScaleText);
}

void TOAddRemoveMaterialFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm())
    document->RegisterText(kAddRemoveMaterialErrorKey, kAddRemoveMaterialErrorText, filter);
  if (GetForm()) return;  // registered its keys with the base's
  // Without an open form, an editor is created just to register its keys and is destroyed at the
  // end of this statement.
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), GetAssemblyForm()))
    editor->RegisterLanguageKeys(filter);
}

// ---- Copying

void TOAddRemoveMaterialFeature::Assign(const TPersistent& source) {
  // The lists are emptied before the source is looked at, so a source of another class also leaves
  // the feature without samples. No rebuild happens here; the output keeps its shape until the
  // next one.
  FSelection->ClearSelections();
  FRedoSelection->ClearSelections();
  FParams.Clear();
  FRedoParams.Clear();
  const auto* other = dynamic_cast<const TOAddRemoveMaterialFeature*>(&source);
  if (!other || other == this) return;
  UseTexture = other->UseTexture;
  SetSelectedFacetsOnly(other->GetSelectedFacetsOnly());
  Radius = other->Radius;
  RadiusMin = other->RadiusMin;
  RadiusMax = other->RadiusMax;
  Amplitude = other->Amplitude;
  AmplitudeMin = other->AmplitudeMin;
  AmplitudeMax = other->AmplitudeMax;
  RemoveSlivers = other->RemoveSlivers;
  SplitLargeEdges = other->SplitLargeEdges;
  RelativeMove = other->RelativeMove;
  Smooth = other->Smooth;
  DestinationOffset = other->DestinationOffset;
  AutoScale = other->AutoScale;
  LimitDistance = other->LimitDistance;
  AcceptValue = other->AcceptValue;
  AcceptValueMin = other->AcceptValueMin;
  AcceptValueMax = other->AcceptValueMax;
  MaxValue = other->MaxValue;
  MaxValueMin = other->MaxValueMin;
  MaxValueMax = other->MaxValueMax;
  NumberOfBands = other->NumberOfBands;
  SetAboveMaxColor(other->GetAboveMaxColor());
  SetBelowMinColor(other->GetBelowMinColor());
  ColorModel = other->ColorModel;
  // Operations are deep-copied in list order and the parameters follow in the same order, which
  // keeps the pairing by index.
  for (TssaSelectionPtr* op = other->FSelection->First; op; op = op->Next) FSelection->AddCopyOf(op, /*Copy=*/true);
  for (int32_t i = 0; i < other->FParams.Count(); ++i) AddStrokeParameters(*other->FParams.GetItem(i));
}

// ---- Tree file and XML

void TOAddRemoveMaterialFeature::SaveToStream(TStream& stream) {
  SavePropertyBlock(stream, kAddRemoveMaterialBlockVersion, [this](TStream& data) {
    FSelection->SaveToStream(data);
    TByteWriter w(data);
    // A sample without parameters of its own (an upgraded list shorter than
    // the selection) is written with empty ones, so that the records keep
    // step with the operations.
    const TAddMaterialPars none;
    for (int32_t i = 0; i < FSelection->Count; ++i)
      AddRemoveMaterialWriteSample(w, i < FParams.Count() ? *FParams.GetItem(i) : none);
    // Flushed inside the callback, so that anything the writer still holds lands within the block.
    w.Flush();
  });
}

void TOAddRemoveMaterialFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    // Read whole before anything changes, so that a damaged block leaves
    // the feature as it was.
    std::unique_ptr<TvoSelectionComponentA> read = AddRemoveMaterialNewSelection();
    read->LoadFromStream(data);
    TByteReader r(data);
    // Checked before the first record is read: 3 operations need 48 bytes.
    r.RequireItems(static_cast<uint64_t>(read->Count), kAddRemoveMaterialSampleSize);
    // The temporary list owns its objects, so they are freed if a read throws halfway.
    TObjectListOf<TAddMaterialPars> params(true);
    for (int32_t i = 0; i < read->Count; ++i) {
      auto p = std::make_unique<TAddMaterialPars>();
      p->Radius = r.ReadF32();
      p->Amplitude = r.ReadF32();
      p->SplitLargeTriangles = r.ReadU8() != 0;
      p->RemoveSlicers = r.ReadU8() != 0;
      p->RelativeMove = r.ReadU8() != 0;
      p->Smooth = r.ReadU8() != 0;
      p->DestinationOffset = r.ReadF32();
      params.Add(p.release());
    }
    // All reading is done by this point, so the old samples can go.
    FSelection->ClearSelections();
    FRedoSelection->ClearSelections();
    FRedoParams.Clear();
    FParams.Clear();
    // Taking from the front and appending keeps the replay order; the operations change owner
    // without being copied.
    while (read->Count > 0) {
      std::unique_ptr<TssaSelectionPtr> op = read->Extract(0);
      FSelection->AddCopyOf(op.release(), /*Copy=*/false);
    }
    for (int32_t i = 0; i < params.Count(); ++i) AddStrokeParameters(*params.GetItem(i));
  });
}

void TOAddRemoveMaterialFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "AddMatePars", FParams, /*utf8=*/true);
}

// Only the settings travel in this list, not the pick rays; they belong to the operations of
// FSelection by index.
void TOAddRemoveMaterialFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "AddMatePars", FParams, TAddMaterialPars::StaticClassInfo(), /*utf8=*/true);
}

void RegisterAddRemoveMaterialFeature() {
  RegisterFeatureClass("TOAddRemoveMaterialFeature",
                       [](TAssyForm* d) { return std::make_unique<TOAddRemoveMaterialFeature>(d); });
}

namespace {
// Initialising this constant runs the registration at program start; the comma expression merely
// supplies a value.
const bool kOAddRemoveMaterialFeatureRegistered = (RegisterAddRemoveMaterialFeature(), true);
}  // namespace
