#include "editing/OAddMaterialOperationUnit.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "editing/BallPickingUnit.h"
#include "meshops/ivAddRemoveMaterialComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "meshops/wyOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TAddMaterialPars);
WB_REGISTER_CLASS(TSelectionAddRemoveData);

namespace {

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kMark40 = 64;
// The fictive amounts are kept in the vertices' Tag in micrometres.
constexpr float kTagPerMillimetre = 1000.0f;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class T>
T ReadValue(TStream& stream) {
  T value{};
  stream.ReadBuffer(&value, sizeof value);
  return value;
}

template <class T>
void WriteValue(TStream& stream, T value) {
  stream.WriteBuffer(&value, sizeof value);
}

// The last stroke of a group carries a marker with its flag set.
bool ClosesGroup(const TssaSelectionPtr* stroke) {
  const auto* marker = stroke ? dynamic_cast<const TSelectionAddRemoveData*>(stroke->Data.get()) : nullptr;
  return marker && marker->StrokeEnd;
}

}  // namespace

std::unique_ptr<TssaSelectionGenericData> TSelectionAddRemoveData::Clone() const {
  auto copy = std::make_unique<TSelectionAddRemoveData>();
  copy->Assign(*this);
  return copy;
}

void TSelectionAddRemoveData::Assign(const TPersistent& Source) {
  if (const auto* other = dynamic_cast<const TSelectionAddRemoveData*>(&Source)) {
    StrokeEnd = other->StrokeEnd;
    return;
  }
  TssaSelectionGenericData::Assign(Source);
}

void TAddMaterialPars::Assign(const TPersistent& Source) {
  const auto* other = dynamic_cast<const TAddMaterialPars*>(&Source);
  if (!other || other == this) return;
  Radius = other->Radius;
  Amplitude = other->Amplitude;
  SplitLargeTriangles = other->SplitLargeTriangles;
  RemoveSlicers = other->RemoveSlicers;
  RelativeMove = other->RelativeMove;
  Smooth = other->Smooth;
  DestinationOffset = other->DestinationOffset;
}

void SetUpAddMaterialSample(TivAddRemoveMaterialComponentA& sculpt, const TAddMaterialPars& params,
                            const TssaClosestSelection& hit, float maxEdgeLength, bool fictiveOffset) {
  TivAddRemoveMaterialComponentA& s = sculpt;
  s.Radius = params.Radius;
  s.SplitTriangles = params.SplitLargeTriangles;
  s.RemoveSlivers = params.RemoveSlicers;
  s.MoveRelative = params.RelativeMove;
  s.Smooth = params.Smooth;
  s.Amplitude = params.Amplitude;
  s.DestinationOffset = params.DestinationOffset;
  s.CosMaxAngle = -1.0f;
  s.Center = hit.HitPoint;
  s.Point = hit.HitPoint;
  s.Direction = hit.HitFacet->Normal;
  s.Normal = hit.HitFacet->Normal;
  s.StartFacet = hit.HitFacet;
  s.MaxEdgeLength = maxEdgeLength;
  s.FictiveOffset = fictiveOffset;
}

float RadiusOfTrackPosition(int32_t position) { return position <= 0 ? 2.0f : position == 1 ? 4.0f : 6.0f; }
float AmplitudeOfTrackPosition(int32_t position) { return position <= 0 ? 0.1f : position == 1 ? 0.15f : 0.2f; }
int32_t TrackPositionOfRadius(float radius) { return radius < 3 ? 0 : radius < 5 ? 1 : 2; }
// The thresholds lie above every amplitude the bar itself sets, so those
// all show the first position.
int32_t TrackPositionOfAmplitude(float amplitude) { return amplitude < 1.2f ? 0 : amplitude < 1.7f ? 1 : 2; }

TOAddMaterialOperation::TOAddMaterialOperation()
    : Clock(SteadySeconds),
      FStrokes(std::make_unique<TvoSelectionComponentA>()),
      FRedoStrokes(std::make_unique<TvoSelectionComponentA>()),
      FSculpt(std::make_unique<TivAddRemoveMaterialComponentA>()),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()) {
  FStrokes->Selection = false;
  FRedoStrokes->Selection = false;
  TwyDifferenceMapComponentA& map = *FDifferenceMap;
  map.Selection = false;
  map.GridSize = 1.0f;
  map.ColorVertices = true;
  map.AcceptableDistance = 0.1f;
  map.MaxDistance = 1.0f;
  map.SetLimitDistance(2.0f);
  map.Detailed = true;
  map.Bands = 0;
  map.Band = false;
  TivAddRemoveMaterialComponentA& s = *FSculpt;
  s.Selection = false;
  s.Radius = 4.0f;
  s.Amplitude = 0.1f;
  s.CosMaxAngle = 0.785398f;
  s.SplitTriangles = true;
  s.RemoveSlivers = false;
  s.MoveRelative = false;
  s.Smooth = false;
  s.FictiveOffset = false;
  s.DestinationOffset = 1.0f;
}

TOAddMaterialOperation::~TOAddMaterialOperation() = default;

void TOAddMaterialOperation::Bind(TSysModel* input, TSysModel* output) {
  FInput = input;
  FOutput = output;
}

bool TOAddMaterialOperation::Empty() const { return FStrokes->Count == 0; }
int32_t TOAddMaterialOperation::StrokeCount() const { return FStrokes->Count; }
int32_t TOAddMaterialOperation::RedoCount() const { return FRedoStrokes->Count; }

void TOAddMaterialOperation::MouseDown(const TVector3f& origin, const TVector3f& direction) {
  AddStroke(origin, direction);
  Changed = true;
  FLastStrokeTime = Clock();
}

void TOAddMaterialOperation::MouseMove(const TVector3f& origin, const TVector3f& direction) {
  const double now = Clock();
  if (now - FLastStrokeTime <= kStrokeInterval) return;
  AddStroke(origin, direction);
  FLastStrokeTime = now;
}

void TOAddMaterialOperation::FindHit(TssaClosestSelection& data) const {
  data.Found = false;
  data.HitFacet = nullptr;
  data.HitVertex = nullptr;
  if (!FOutput || FOutput->Facets.Count == 0) return;
  // The sculpting splits and moves facets, so the hit is searched on the
  // mesh as it is now rather than through a search cube built before.
  TVector3f point;
  TSysFacet* hit = FirstRayHit(*FOutput, data.Point, data.Direction, point);
  if (!hit) return;
  data.HitPoint = point;
  data.HitFacet = hit;
  data.Found = true;
}

void TOAddMaterialOperation::AddStroke(const TVector3f& origin, const TVector3f& direction) {
  FStrokes->IModel = nullptr;
  FStrokes->OModel = nullptr;
  TssaSelectionPtr* stroke = FStrokes->StoreClosest(origin, direction);
  auto* data = stroke ? stroke->DataAs<TssaClosestSelection>() : nullptr;
  if (data) FindHit(*data);
  const TAddMaterialControls& c = Controls;
  TAddMaterialPars p;
  p.Radius = c.Radius;
  p.Amplitude = c.Add ? c.Amplitude : -c.Amplitude;
  p.SplitLargeTriangles = c.SplitLargeTriangles;
  p.RemoveSlicers = c.RemoveSlivers;
  p.RelativeMove = c.RelativeMove;
  p.Smooth = c.Smooth;
  p.DestinationOffset = c.DestinationOffset;
  FParams.push_back(p);
  if (stroke) ApplyStroke(*stroke, p);
  UndoVisible = true;
  if (FRedoStrokes->Count > 0) DropRedo();
}

void TOAddMaterialOperation::DropRedo() {
  RedoVisible = false;
  FRedoStrokes->ClearSelections();
  FRedoParams.clear();
}

void TOAddMaterialOperation::ApplyDisplayMode() {
  if (FOutput) FOutput->ColorFlags = Controls.DiffMapEnabled ? kDisplayVertexColours : kDisplayPlain;
}

void TOAddMaterialOperation::ApplyStroke(TssaSelectionPtr& stroke, const TAddMaterialPars& params) {
  auto* data = stroke.DataAs<TssaClosestSelection>();
  if (!data || !data->Found || !data->HitFacet || !FOutput) return;
  TivAddRemoveMaterialComponentA& s = *FSculpt;
  s.IModel = nullptr;
  s.OModel = FOutput;
  SetUpAddMaterialSample(s, params, *data, SplitLength, Controls.FictiveOffset);
  s.Execute();
  s.StartFacet = nullptr;
  ApplyDisplayMode();
}

void TOAddMaterialOperation::UpdateValues() {
  if (!FOutput) return;
  if (Controls.FictiveOffset) {
    for (TSysVertex* v : FOutput->Vertices) v->Value = static_cast<float>(v->Tag) / kTagPerMillimetre;
  } else {
    FDifferenceMap->IModel = nullptr;
    FDifferenceMap->OModel = FOutput;
    FDifferenceMap->Execute();
  }
}

void TOAddMaterialOperation::MouseUp() {
  if (Controls.DiffMapEnabled && FOutput) {
    UpdateValues();
    FOutput->ColorFlags = kDisplayVertexColours;
  }
  if (FStrokes->Last && !FStrokes->Last->Data) FStrokes->Last->Data = std::make_unique<TSelectionAddRemoveData>();
}

std::string TOAddMaterialOperation::MaterialHeight(const TVector3f& origin, const TVector3f& direction) {
  TSysFacet* hit = FOutput ? FOutput->Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/false) : nullptr;
  if (!hit) return "0.00";
  const float mean = (hit->Vertex[0]->Value + hit->Vertex[1]->Value + hit->Vertex[2]->Value) / 3.0f;
  char text[32];
  std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(mean));
  return text;
}

void TOAddMaterialOperation::Prepare() {
  if (!FOutput) return;
  TSysModel& out = *FOutput;
  for (TSysVertex* v : out.Vertices) {
    if (Controls.DiffMapEnabled) {
      v->VertexColor = kGrey;
      v->Value = 0;
    }
    // The amounts start from nothing at every replay, whatever the input
    // carried in its tags.
    v->Tag = 0;
  }
  out.BuildVertexFacetLinks(/*UsePool=*/true);
  out.Facets.AndFlags(~kMark40);
  out.Vertices.AndFlags(~kMark40);
  float mean = 0;
  float deviation = 0;
  if (out.Facets.Count > 0) {
    out.Facets.GetEdgeLengthStats(mean, deviation);
    SplitLength = mean + 1.3f * deviation;
  }
  FStrokes->OModel = FOutput;
  FRedoStrokes->OModel = FOutput;
  Changed = false;
  if (Controls.DiffMapEnabled && FInput) {
    TwyDifferenceMapComponentA& map = *FDifferenceMap;
    map.IModel = nullptr;
    map.OModel = FOutput;
    map.Detailed = Controls.Detailed;
    map.GridSize = 1.0f;
    map.SetReferenceModel(FInput, nullptr, 100, 0);
    map.AcceptableDistance = Controls.AcceptDist;
    map.MaxDistance = Controls.MaxDist;
    map.SetLimitDistance(Controls.LimitDist);
    map.Execute();
  }
  if (FInput) out.TransparencyLevel = FInput->TransparencyLevel;
}

void TOAddMaterialOperation::PlayAll() {
  FSculpt->Reset();
  ReplayIndex = 0;
  for (TssaSelectionPtr* stroke = FStrokes->First; stroke; stroke = stroke->Next) {
    if (auto* data = stroke->DataAs<TssaClosestSelection>()) FindHit(*data);
    if (ReplayIndex < static_cast<int32_t>(FParams.size()))
      ApplyStroke(*stroke, FParams[static_cast<size_t>(ReplayIndex)]);
    ++ReplayIndex;
  }
  FStrokes->Current = nullptr;
  ApplyEnabled = false;
}

void TOAddMaterialOperation::PlayNext() {
  FSculpt->Reset();
  if (FStrokes->Count == 0) return;
  if (!FStrokes->Current) {
    FStrokes->Current = FStrokes->First;
    ReplayIndex = 0;
  }
  TssaSelectionPtr* stroke = FStrokes->Current;
  if (auto* data = stroke->DataAs<TssaClosestSelection>()) FindHit(*data);
  if (ReplayIndex < static_cast<int32_t>(FParams.size()))
    ApplyStroke(*stroke, FParams[static_cast<size_t>(ReplayIndex)]);
  FStrokes->Current = stroke->Next;
  ++ReplayIndex;
}

void TOAddMaterialOperation::RestoreInput() {
  if (FInput && FOutput && FInput != FOutput) FOutput->Assign(*FInput);
}

void TOAddMaterialOperation::Restart() {
  RestoreInput();
  Prepare();
  FStrokes->Current = nullptr;
}

void TOAddMaterialOperation::Clear() {
  FStrokes->ClearSelections();
  FRedoStrokes->ClearSelections();
  FParams.clear();
  FRedoParams.clear();
  UndoVisible = false;
  RedoVisible = false;
  RestoreInput();
  FSculpt->Reset();
  Prepare();
  ApplyEnabled = false;
}

void TOAddMaterialOperation::MoveLast(TvoSelectionComponentA& from, std::vector<TAddMaterialPars>& fromParams,
                                      TvoSelectionComponentA& to, std::vector<TAddMaterialPars>& toParams) {
  std::unique_ptr<TssaSelectionPtr> stroke = from.ExtractLast();
  to.AddCopyOf(stroke.release(), /*Copy=*/false);
  if (!fromParams.empty()) {
    toParams.push_back(fromParams.back());
    fromParams.pop_back();
  }
}

bool TOAddMaterialOperation::Undo() {
  if (FStrokes->Count == 0) return false;
  Changed = true;
  ApplyEnabled = true;
  RedoVisible = true;
  MoveLast(*FStrokes, FParams, *FRedoStrokes, FRedoParams);
  // The rest of the group: back to the previous group's marked stroke.
  while (FStrokes->Last && !ClosesGroup(FStrokes->Last)) MoveLast(*FStrokes, FParams, *FRedoStrokes, FRedoParams);
  UndoVisible = FStrokes->Count > 0;
  return true;
}

bool TOAddMaterialOperation::Redo() {
  if (FRedoStrokes->Count == 0) return false;
  Changed = true;
  ApplyEnabled = true;
  UndoVisible = true;
  while (FRedoStrokes->Last && !ClosesGroup(FRedoStrokes->Last))
    MoveLast(*FRedoStrokes, FRedoParams, *FStrokes, FParams);
  if (FRedoStrokes->Count > 0) MoveLast(*FRedoStrokes, FRedoParams, *FStrokes, FParams);
  RedoVisible = FRedoStrokes->Count > 0;
  return true;
}

void TOAddMaterialOperation::Rebuild(bool visible) {
  if (!FOutput) return;
  try {
    RestoreInput();
    if (!(visible && Controls.DiffMapEnabled)) FOutput->ColorFlags = kDisplayPlain;
    if (Changed && visible) {
      Prepare();
      if (ApplyEnabled) PlayAll();
      if (Controls.DiffMapEnabled) UpdateValues();
    } else if (!visible && FStrokes->Count > 0) {
      Prepare();
      if (ApplyEnabled) PlayAll();
      if (Controls.FictiveOffset) {
        MouseUp();
        Ok();
      }
    }
    if (!visible) {
      ApplyEnabled = true;
      if (FInput) FOutput->Color = FInput->Color;
      FOutput->ColorFlags = kDisplayPlain;
    }
    FOutput->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    Changed = false;
    if (FInput) FOutput->TransparencyLevel = FInput->TransparencyLevel;
  } catch (...) {
    // A half-sculpted output would pass on as if it were the result.
    RestoreInput();
    throw;
  }
}

void TOAddMaterialOperation::Ok() {
  if (!FOutput) return;
  FOutput->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  if (!Controls.FictiveOffset) return;
  // The amounts go to the values here too: without the colour map the
  // mouse-up leaves the values as they were.
  for (TSysVertex* v : FOutput->Vertices) v->Value = static_cast<float>(v->Tag) / kTagPerMillimetre;
  TwyOffsetComponentA offset;
  offset.IModel = nullptr;
  offset.OModel = FOutput;
  offset.Offset = 0;
  offset.TrianglesAfter = FOutput->Facets.Count;
  offset.CloseHoles = true;
  offset.Smoothing = true;
  offset.UniformOffset = false;
  offset.Selection = false;
  if (offset.Execute() != 0) throw Exception(offset.MessageText);
}

// ---- The tree file

void TOAddMaterialOperation::WriteStrokes(TStream& stream) const {
  FStrokes->SaveToStream(stream);
  for (const TAddMaterialPars& p : FParams) {
    WriteValue(stream, p.Radius);
    WriteValue(stream, p.Amplitude);
    WriteValue<uint8_t>(stream, p.SplitLargeTriangles ? 1 : 0);
    WriteValue<uint8_t>(stream, p.RemoveSlicers ? 1 : 0);
    WriteValue<uint8_t>(stream, p.RelativeMove ? 1 : 0);
    WriteValue<uint8_t>(stream, p.Smooth ? 1 : 0);
    WriteValue(stream, p.DestinationOffset);
  }
}

void TOAddMaterialOperation::ReadStrokes(TStream& stream, int32_t version, int64_t start) {
  if (version < 1 || version > 5) return;
  auto strokes = std::make_unique<TvoSelectionComponentA>();
  strokes->Selection = false;
  int32_t count = 0;
  if (version <= 2) {
    stream.SetPosition(start);
    count = ReadValue<int32_t>(stream);
    const bool add = ReadValue<uint8_t>(stream) != 0;
    Controls.Add = add;
    if (version == 2) {
      Controls.Radius = ReadValue<float>(stream);
      Controls.Amplitude = ReadValue<float>(stream);
    }
    stream.SetPosition(start + 224);
    strokes->LoadFromStream(stream);
    if (count < 0 || count > strokes->Count) throw EReadError("stroke count out of range");
  } else {
    strokes->LoadFromStream(stream);
    count = strokes->Count;
  }
  const int64_t recordSize = version == 5 ? 16 : version == 4 ? 12 : version == 3 ? 11 : 10;
  if (stream.Remaining() < recordSize * count) throw EReadError("stroke records cut off");
  std::vector<TAddMaterialPars> params;
  for (int32_t i = 0; i < count; ++i) {
    TAddMaterialPars p;
    p.Radius = ReadValue<float>(stream);
    p.Amplitude = ReadValue<float>(stream);
    p.SplitLargeTriangles = ReadValue<uint8_t>(stream) != 0;
    p.RemoveSlicers = ReadValue<uint8_t>(stream) != 0;
    if (version >= 3) p.RelativeMove = ReadValue<uint8_t>(stream) != 0;
    if (version == 3) p.Smooth = false;
    if (version >= 4) p.Smooth = ReadValue<uint8_t>(stream) != 0;
    if (version == 5) p.DestinationOffset = ReadValue<float>(stream);
    params.push_back(p);
  }
  // Strokes without a record of their own (an older file's count below the
  // stream's) are not kept: a replay needs both.
  while (strokes->Count > count) strokes->DeleteLast();
  FStrokes = std::move(strokes);
  FParams = std::move(params);
  FRedoStrokes->ClearSelections();
  FRedoParams.clear();
  UndoVisible = FStrokes->Count > 0;
  RedoVisible = false;
}
