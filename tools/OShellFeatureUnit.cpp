/*
 * Turns a model into a shell whose wall thickness is uniform or varied by painted strokes, and
 * stores those strokes with the feature. Rebuild and UpdateThicknessColours both copy the input
 * model, or the output when there is no input, and run ComputeOffsets on the copy. That shoots
 * each stroke point as a ray, spreads costs over the surface from the facet it hits, and leaves a
 * negative offset in a record behind the vertex's LinkTarget. Rebuild hands the copy to the shell
 * engine, while UpdateThicknessColours turns the records into vertex values on the output. The
 * records hang on the working copy, so they have to be freed while it still exists.
 */
#include "tools/OShellFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <pugixml.hpp>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "meshops/kuOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/voShellComponentA.h"

WB_REGISTER_CLASS(TOShellFeatureUserPoint);
WB_REGISTER_CLASS(TOShellFeatureUserPointSequence);
WB_REGISTER_CLASS(TOShellFeature);

using kuOffsetComponentA::TOffsetVertexData;

namespace {

constexpr uint16_t kOShellFeatureBlockVersion = 1;
// Counts are written as 16-bit numbers, so a larger one would wrap: 65536 would be stored as 0.
// The writers throw instead.
constexpr uint32_t kMaxCount = 65535;
// Bytes of a sequence record without its points, and of one point.
constexpr uint64_t kSequenceRecordSize = 14;
// Six floats of four bytes, origin then direction; it has to change together with WriteToStream.
constexpr uint64_t kPointRecordSize = 24;
// Marks a vertex that no path has reached. It is compared with squared lengths, so it lies above
// the limit for radii below 1000.
constexpr float kUnreached = 1e6f;
constexpr const char* kOShellFeatureErrorKey = "Mordana_OShellFeature_str_Error1";
constexpr const char* kOShellFeatureErrorText = "Unable to build the shell";

void OShellFeatureWriteVector(TByteWriter& w, const TVector3f& v) {
  w.WriteF32(v.X);
  w.WriteF32(v.Y);
  w.WriteF32(v.Z);
}

TVector3f OShellFeatureReadVector(TByteReader& r) {
  const float x = r.ReadF32(), y = r.ReadF32(), z = r.ReadF32();
  return {x, y, z};
}

// ComputeOffsets stores the link as a TObject pointer, so it is read back through the same type
// before the cast down. A null link gives null.
TOffsetVertexData* Record(const TSysVertex* v) {
  return static_cast<TOffsetVertexData*>(static_cast<TObject*>(v->LinkTarget));
}

float SquaredDistance(const TVector3f& a, const TVector3f& b) { return VectorSqrNorm3f(VectorSub3f(a, b)); }

// Lowers the cost of every vertex that a path from the seeds reaches with a
// cost below Limit, the cost of a step being its squared length. A vertex
// goes back on the stack whenever its cost drops, so the result is the
// relaxation's fixed point whatever the order.
void SpreadCosts(std::vector<TSysVertex*>& stack, float limit) {
  // Costs only drop and steps are never negative, so the loop ends, and it leaves the stack empty
  // for the next point. With limit 4, two edges of length 1 cost 1 + 1 = 2 and pass, while a
  // single edge of length 2 costs 4 and is refused.
  while (!stack.empty()) {
    TSysVertex* v = stack.back();
    stack.pop_back();
    const TVector3f pv = v->Position();
    for (TSysFacet* f : v->Facets) {
      for (TSysVertex* p : f->Vertex) {
        if (p == v) continue;
        const float c = SquaredDistance(pv, p->Position()) + v->Value;
        if (c < limit && c < p->Value) {
          p->Value = c;
          stack.push_back(p);
        }
      }
    }
  }
}

}  // namespace

// Solves each facet for the barycentric u and v and the ray parameter t, and keeps the smallest t.
// Both facet sides count, since the sign of det is not tested. For the corners (0,0,0), (1,0,0),
// (0,1,0), a ray from (0.25,0.25,5) along (0,0,-1) gives u = v = 0.25 and t = 5. Without a hit the
// result is null and the hit argument keeps its old value.
TSysFacet* ShellPickFacet(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  const TVector3d o = Vector3fTo3d(origin), d = Vector3fTo3d(direction);
  TSysFacet* best = nullptr;
  double nearest = 1e6;
  for (TSysFacet* f : model.Facets) {
    const TVector3d a = Vector3fTo3d(f->Vertex[0]->Position());
    const TVector3d e1 = VectorSub3d(Vector3fTo3d(f->Vertex[1]->Position()), a);
    const TVector3d e2 = VectorSub3d(Vector3fTo3d(f->Vertex[2]->Position()), a);
    const TVector3d h = VectorCross3d(d, e2);
    const double det = VectorDot3d(e1, h);
    // A zero determinant means a ray parallel to the facet or a facet without area; either would
    // divide by zero below.
    if (det == 0 || !std::isfinite(det)) continue;
    const TVector3d s = VectorSub3d(o, a);
    const double u = VectorDot3d(s, h) / det;
    const TVector3d q = VectorCross3d(s, e1);
    const double v = VectorDot3d(d, q) / det;
    const double t = VectorDot3d(e2, q) / det;
    constexpr double kSlack = 1e-9;
    // The slack keeps a ray through an edge shared by two facets from slipping between them.
    // Writing the test as !(t > 0) also rejects NaN, and of two equal hits the earlier facet wins.
    if (u < -kSlack || v < -kSlack || u + v > 1 + kSlack || !(t > 0) || t >= nearest) continue;
    nearest = t;
    best = f;
  }
  if (best) hit = Vector3dTo3f(VectorAdd3d(o, VectorScale3d(d, nearest)));
  return best;
}

// ---- Points

TOShellFeatureUserPoint::TOShellFeatureUserPoint(const TVector3f& origin, const TVector3f& direction) {
  Origin = origin;
  SetDirection(direction);
}

void TOShellFeatureUserPoint::Assign(const TOShellFeatureUserPoint& source) {
  Origin = source.Origin;
  Direction = source.Direction;
}

// Keeps Direction at unit length, so that the ray parameter in ShellPickFacet is a distance.
void TOShellFeatureUserPoint::SetDirection(const TVector3f& value) { Direction = VectorNormalize3f(value); }

void TOShellFeatureUserPoint::WriteToXML(pugi::xml_node node) const {
  XMLWriteVector3f(node, "pt", Origin);
  XMLWriteVector3f(node, "vn", Direction);
}

void TOShellFeatureUserPoint::ReadFromXML(pugi::xml_node node) {
  XMLReadVector3f(node, "pt", Origin);
  XMLReadVector3f(node, "vn", Direction);
}

// ---- Sequences

TOShellFeatureUserPointSequence::TOShellFeatureUserPointSequence() = default;

TOShellFeatureUserPointSequence::~TOShellFeatureUserPointSequence() = default;

void TOShellFeatureUserPointSequence::Assign(const TOShellFeatureUserPointSequence& source) {
  // Clear would otherwise empty the source before its points are copied.
  if (&source == this) return;
  Clear();
  for (int32_t i = 0; i < source.PointCount(); ++i) AddPoint(source.GetPoint(i));
  RelativeAmplitude = source.RelativeAmplitude;
  Amplitude = source.Amplitude;
  Radius = source.Radius;
}

void TOShellFeatureUserPointSequence::Clear() { Points.Clear(); }

// Stores a copy, so the caller keeps its own point; null is ignored.
void TOShellFeatureUserPointSequence::AddPoint(const TOShellFeatureUserPoint* point) {
  if (!point) return;
  auto copy = std::make_unique<TOShellFeatureUserPoint>();
  copy->Assign(*point);
  Points.Add(copy.release());
}

TOShellFeatureUserPoint* TOShellFeatureUserPointSequence::GetPoint(int32_t index) const {
  return index >= 0 && index < Points.Count() ? Points.GetItem(index) : nullptr;
}

void TOShellFeatureUserPointSequence::WriteToStream(TByteWriter& w) const {
  if (static_cast<uint32_t>(PointCount()) > kMaxCount)
    throw EWriteError("A shell stroke of " + std::to_string(PointCount()) +
                      " points cannot be saved: at most 65535 points are allowed.");
  w.WriteU32(RelativeAmplitude ? 1 : 0);
  w.WriteF32(Amplitude);
  w.WriteF32(Radius);
  w.WriteU16(static_cast<uint16_t>(PointCount()));
  for (int32_t i = 0; i < PointCount(); ++i) {
    OShellFeatureWriteVector(w, Points.GetItem(i)->GetOrigin());
    OShellFeatureWriteVector(w, Points.GetItem(i)->GetDirection());
  }
}

void TOShellFeatureUserPointSequence::ReadFromStream(TByteReader& r) {
  Clear();
  // Only the low byte of the 32-bit field decides, so stray upper bytes do not switch the flag on.
  RelativeAmplitude = (r.ReadU32() & 0xFF) != 0;
  Amplitude = r.ReadF32();
  Radius = r.ReadF32();
  const uint16_t count = r.ReadU16();
  r.RequireItems(count, kPointRecordSize);
  for (uint16_t i = 0; i < count; ++i) {
    auto p = std::make_unique<TOShellFeatureUserPoint>();
    p->SetOrigin(OShellFeatureReadVector(r));
    // Stored as written: a unit vector already.
    const TVector3f d = OShellFeatureReadVector(r);
    p->SetDirection(d);
    Points.Add(p.release());
  }
}

void TOShellFeatureUserPointSequence::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "Items", Points, /*utf8=*/true);
}

void TOShellFeatureUserPointSequence::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "Items", Points, TOShellFeatureUserPoint::StaticClassInfo(), /*utf8=*/true);
}

// ---- Offset records

void TShellOffsetRecords::Free() {
  // The link is nulled along with the delete, so that a second call, or ComputeOffsets on the same
  // model, does not delete the record twice.
  for (TSysVertex* v : model_.Vertices) {
    delete Record(v);
    v->LinkTarget = nullptr;
  }
}

// ---- Feature

TOShellFeature::TOShellFeature(TAssemblyForm* document) : TOFeature(document) {}

TOShellFeature::~TOShellFeature() = default;

// Null when there is no output or it is not a TSysModel; callers have to test for it.
TSysModel* TOShellFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOShellFeature::SetGlobalThickness(float value) { GlobalThickness = std::max(MinimumThickness, value); }

void TOShellFeature::SetMinimumThickness(float value) {
  // Values up to 0.005, zero and negatives included, become 0.01, while 0.006 is kept. The global
  // thickness is then set again so that it does not stay below the new minimum.
  MinimumThickness = value <= 0.005f ? 0.01f : value;
  SetGlobalThickness(GlobalThickness);
}

TOShellFeatureUserPointSequence* TOShellFeature::GetSequence(int32_t index) const {
  return index >= 0 && index < Sequences.Count() ? Sequences.GetItem(index) : nullptr;
}

void TOShellFeature::AddSequence(const TOShellFeatureUserPointSequence* sequence) {
  if (!sequence) return;
  auto copy = std::make_unique<TOShellFeatureUserPointSequence>();
  copy->Assign(*sequence);
  Sequences.Add(copy.release());
}

void TOShellFeature::RemoveLastSequence() {
  if (Sequences.Count() > 0) Sequences.Delete(Sequences.Count() - 1);
}

void TOShellFeature::ClearSequences() { Sequences.Clear(); }

// Expects links that are null or left by an earlier call, because whatever LinkTarget holds is
// deleted as an offset record. The facet links are built first, since SpreadCosts walks them.
// Without strokes no records are made and the links stay null, which readers of the records have
// to allow for.
void TOShellFeature::ComputeOffsets(TSysModel& model) {
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  const bool painted = Sequences.Count() > 0;
  for (TSysVertex* v : model.Vertices) {
    delete Record(v);
    v->LinkTarget = nullptr;
    v->Value = kUnreached;
    if (!painted) continue;
    auto* r = new TOffsetVertexData();
    r->Vertex = v;
    // Offsets are negative thicknesses: the more negative the value, the thicker the wall.
    r->Value = -GlobalThickness;
    v->LinkTarget = static_cast<TObject*>(r);
  }
  if (!painted) return;

  // Built once for all strokes, as the loop changes costs and records but moves no vertex.
  TSearch3D near;
  near.BuildForVertices(model, /*SelectedOnly=*/false);
  std::vector<TSysVertex*> stack;
  TList collected;
  for (int32_t s = 0; s < Sequences.Count(); ++s) {
    const TOShellFeatureUserPointSequence& sequence = *Sequences.GetItem(s);
    const float radius = sequence.Radius;
    const float limit = radius * radius;
    for (int32_t k = 0; k < sequence.PointCount(); ++k) {
      const TOShellFeatureUserPoint& point = *sequence.GetPoint(k);
      TVector3f hit;
      TSysFacet* hitFacet = ShellPickFacet(model, point.GetOrigin(), point.GetDirection(), hit);
      // A point whose ray misses the model is skipped and the rest of the stroke still counts.
      if (!hitFacet) continue;
      for (TSysVertex* corner : hitFacet->Vertex) {
        corner->Value = SquaredDistance(hit, corner->Position());
        stack.push_back(corner);
      }
      SpreadCosts(stack, limit);

      // A vertex has to lie in the ball around the hit and also have been reached over the
      // surface. The opposite wall of a thin part is therefore left alone, even inside the ball,
      // unless a cheap enough path leads there.
      near.FindWithinRadius(hit, collected, radius);
      for (void* item : collected) {
        auto* q = static_cast<TSysVertex*>(item);
        if (q->Value < limit) {
          // A cosine falloff: 1 at the hit, 0 at the rim. With radius 2 and cost 1 the weight is
          // 0.5, so for thickness 2 and amplitude 1 the relative mode gives -2 - 0.5 = -2.5 and
          // the absolute mode -1 - 0.5 = -1.5. Each point starts from the offset the previous ones
          // left, so overlapping relative points add up.
          const float w = 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * (1.0f - std::sqrt(q->Value) / radius));
          TOffsetVertexData* r = Record(q);
          const float o = r->Value;
          const float blended =
              sequence.RelativeAmplitude ? o - sequence.Amplitude * w : o * (1.0f - w) - sequence.Amplitude * w;
          // With negative offsets, taking the smaller value keeps the wall at least
          // MinimumThickness thick, even where a negative amplitude would push the offset past
          // zero.
          r->Value = std::min(blended, -MinimumThickness);
        }
        q->Value = kUnreached;
      }
    }
  }
}

void TOShellFeature::UpdateThicknessColours() {
  TSysModel* output = OutputMesh();
  if (!output) return;
  TSysModel work;
  work.Assign(FInputModel ? *FInputModel : *output);
  {
    // The records live only in this inner block, so they end before the copy is assigned to the
    // output.
    TShellOffsetRecords records(work);
    ComputeOffsets(work);
    for (TSysVertex* v : work.Vertices) {
      const TOffsetVertexData* r = Record(v);
      // Shows the difference from the global thickness: an offset of -3 with a global thickness of
      // 2 gives 1. A vertex without a record gives 0.
      v->Value = r ? -r->Value - GlobalThickness : 0.0f;
    }
  }
  output->Assign(work);
  output->RenderInvalid = 1;
  // The output now shows the outer surface, not the shell: without a
  // rebuild it must not pass for the built result.
  SetState(rsNeedsRebuild);
}

void TOShellFeature::Rebuild() {
  TOFeature::Rebuild();
  // Cleared first, so that an early return leaves the rebuild marked as not succeeded.
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuildSync(3)) return;
    TSysModel* output = OutputMesh();
    int32_t result = 0;
    std::string message;
    if (output) {
      auto work = std::make_unique<TSysModel>();
      // Working on a copy keeps the costs and records off the input, and lets the output serve as
      // source and target when there is no input.
      work->Assign(FInputModel ? *FInputModel : *output);
      // Declared after the working copy, so it is destroyed first, while the vertices it refers to
      // still exist.
      TShellOffsetRecords records(*work);
      ComputeOffsets(*work);
      TvoShellComponentA shell;
      shell.IModel = work.get();
      shell.OModel = output;
      shell.SetOffset(GlobalThickness);
      shell.CutPlaneNormal = CutPlaneNormal;
      shell.CutPlanePoint = CutPlanePoint;
      shell.ProgressGauge = GetGauge();
      shell.ProgressStart = GetProgressMin();
      shell.ProgressEnd = GetProgressMax();
      result = shell.Execute();
      message = shell.MessageText;
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    // Only -1 from the engine is reported as an error. With no output mesh nothing is reported,
    // but the rebuild does not count as succeeded.
    if (output && result == -1)
      ReportError(kOShellFeatureErrorKey, kOShellFeatureErrorText, message);
    else
      SetRebuildSucceeded(output != nullptr);
    if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
  } catch (...) {
    SetRebuildSucceeded(false);
    throw;
  }
}

void TOShellFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm())
    document->RegisterText(kOShellFeatureErrorKey, kOShellFeatureErrorText, filter);
  // Without an open form, an editor is created just to register its texts and is destroyed right
  // after.
  if (GetForm()) return;  // registered its keys with the base's
  if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), GetAssemblyForm()))
    editor->RegisterLanguageKeys(filter);
}

// ---- Tree file and XML

void TOShellFeature::SaveToStream(TStream& stream) {
  if (static_cast<uint32_t>(Sequences.Count()) > kMaxCount)
    throw EWriteError("The shell feature's " + std::to_string(Sequences.Count()) +
                      " strokes cannot be saved: at most 65535 strokes are allowed.");
  SavePropertyBlock(stream, kOShellFeatureBlockVersion, [this](TStream& data) {
    TByteWriter w(data);
    // LoadFromStream reads in this same order: plane normal, plane point, stroke count, strokes.
    OShellFeatureWriteVector(w, CutPlaneNormal);
    OShellFeatureWriteVector(w, CutPlanePoint);
    w.WriteU16(static_cast<uint16_t>(Sequences.Count()));
    for (int32_t i = 0; i < Sequences.Count(); ++i) Sequences.GetItem(i)->WriteToStream(w);
    w.Flush();
  });
}

void TOShellFeature::LoadFromStream(TStream& stream) {
  LoadPropertyBlock(stream, [this](uint16_t /*version*/, TStream& data) {
    TByteReader r(data);
    const TVector3f normal = OShellFeatureReadVector(r);
    const TVector3f point = OShellFeatureReadVector(r);
    const uint16_t count = r.ReadU16();
    // The record size is a stroke's minimum, as its points come on top; ReadFromStream checks
    // those separately.
    r.RequireItems(count, kSequenceRecordSize);
    // Read whole before anything changes, so that a damaged block leaves
    // the feature as it was.
    TObjectListOf<TOShellFeatureUserPointSequence> read(true);
    for (uint16_t i = 0; i < count; ++i) {
      auto sequence = std::make_unique<TOShellFeatureUserPointSequence>();
      sequence->ReadFromStream(r);
      read.Add(sequence.release());
    }
    CutPlaneNormal = normal;
    CutPlanePoint = point;
    for (int32_t i = 0; i < read.Count(); ++i) AddSequence(read.GetItem(i));
  });
}

void TOShellFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "Sequences", Sequences, /*utf8=*/true);
}

void TOShellFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "Sequences", Sequences, TOShellFeatureUserPointSequence::StaticClassInfo(), /*utf8=*/true);
}

void RegisterShellFeature() {
  RegisterFeatureClass("TOShellFeature", [](TAssyForm* d) { return std::make_unique<TOShellFeature>(d); });
}

namespace {
// Initialising this constant registers the class during static initialisation; the comma
// expression only supplies a value to store.
const bool kOShellFeatureRegistered = (RegisterShellFeature(), true);
}  // namespace
