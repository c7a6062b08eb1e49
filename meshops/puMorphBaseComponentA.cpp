#include "meshops/puMorphBaseComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/VertexEdgeDataUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "geometry/puFacetIntersectUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puSearchCubeUnit.h"
#include "view/ColorScaleUnit.h"

namespace {

std::unique_ptr<TSysVertexPointerList> CopyList(const TSysVertexPointerList* source) {
  auto copy = std::make_unique<TSysVertexPointerList>();
  if (source)
    for (TSysVertex* v : *source) copy->Add(v);
  return copy;
}

}  // namespace

TvdtNormalData::TvdtNormalData(const TvdtNormalData& Source)
    : TVeDataPermBase(), Normal(Source.Normal), Curvature(Source.Curvature) {}

TvdtMorphData::TvdtMorphData()
    : Candidates(std::make_unique<TSysVertexPointerList>()),
      ReverseCandidates(std::make_unique<TSysVertexPointerList>()) {}

TvdtMorphData::TvdtMorphData(const TvdtMorphData& Source)
    : TvdtNormalData(Source),
      RestPosition(Source.RestPosition),
      Displacement(Source.Displacement),
      DisplacementLength(Source.DisplacementLength),
      Candidates(CopyList(Source.Candidates.get())),
      ReverseCandidates(CopyList(Source.ReverseCandidates.get())),
      ScratchDistance(Source.ScratchDistance) {
  std::copy(std::begin(Source.Descriptor), std::end(Source.Descriptor), std::begin(Descriptor));
}

void TvdtMorphData::Reset(TSysVertex* Vertex, int32_t Rings) {
  Neighbourhood = GetVertexRings(Vertex, Rings, 4);
  Candidates->Clear();
  ReverseCandidates->Clear();
  RestPosition = Vertex->Position();
  Displacement = {0, 0, 0};
  DisplacementLength = 0.0f;
}

// ---------------------------------------------------------------------------
// Access to the data objects

TvdtMorphData* MorphDataOf(const TSysVertex* V) {
  return V->Data && V->Data->Kind() == vdkMorphData ? static_cast<TvdtMorphData*>(V->Data) : nullptr;
}

TvdtNormalData* NormalDataOf(const TSysVertex* V) {
  if (!V->Data) return nullptr;
  const uint8_t kind = V->Data->Kind();
  return kind == vdkNormalData || kind == vdkMorphData ? static_cast<TvdtNormalData*>(V->Data) : nullptr;
}

// ---------------------------------------------------------------------------
// The 7-D search cube

namespace {

const TpuBoundBox3f* FacetCubeBox(TSysModel& Model) {
  if (Model.Facets.Count == 0) return nullptr;
  return Model.Facets.GetSearchCube()->GetBoundBox();
}

TpuBoundBox3f ModelBox(TSysModel& Model) {
  if (const TpuBoundBox3f* box = FacetCubeBox(Model)) return *box;
  TpuBoundBox3f box;
  Model.Vertices.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  return box;
}

constexpr int32_t kPowers[7] = {46656, 7776, 1296, 216, 36, 6, 1};

}  // namespace

T7DsearchCube::T7DsearchCube(TSysModel& Model, float MinCurvature, float MaxCurvature)
    : Box(ModelBox(Model), MinCurvature, MaxCurvature) {}

int32_t T7DsearchCube::CellAlong(int32_t Dimension, float D) {
  const float t = Dimension == 6 ? (D + 1) / 2 : D;
  const float f = std::floor(t * 5.99999f);
  if (!(f >= 0)) return 0;  // also NaN
  return f >= 5 ? 5 : static_cast<int32_t>(f);
}

int32_t T7DsearchCube::CellIndex(const float Descriptor[7]) {
  int32_t index = 0;
  for (int32_t d = 0; d < 7; ++d) index += CellAlong(d, Descriptor[d]) * kPowers[d];
  return index;
}

void T7DsearchCube::Fill(TSysModel& Model) {
  if (Cells.empty()) Cells.resize(CellCount);
  for (auto& cell : Cells)
    if (cell) cell->Clear();
  for (TSysVertex* v : Model.Vertices) {
    const TvdtMorphData* data = MorphDataOf(v);
    if (!data) continue;
    auto& cell = Cells[static_cast<size_t>(CellIndex(data->Descriptor))];
    if (!cell) cell = std::make_unique<TSysVertexPointerList>();
    cell->Add(v);
  }
}

void T7DsearchCube::Collect(const TvdtMorphData& Data, TSysVertexPointerList& List) const {
  List.SetCount(0);
  if (Cells.empty()) return;
  int32_t lo[7], hi[7], at[7];
  for (int32_t d = 0; d < 7; ++d) {
    const int32_t c = CellAlong(d, Data.Descriptor[d]);
    lo[d] = std::max(c - 1, 0);
    hi[d] = std::min(c + 1, CellsPerDimension - 1);
    at[d] = lo[d];
  }
  // An odometer whose last digit (dimension 7) turns fastest.
  for (;;) {
    int32_t index = 0;
    for (int32_t d = 0; d < 7; ++d) index += at[d] * kPowers[d];
    if (const auto& cell = Cells[static_cast<size_t>(index)])
      for (TSysVertex* v : *cell) List.Add(v);
    int32_t d = 6;
    while (d >= 0 && at[d] == hi[d]) {
      at[d] = lo[d];
      --d;
    }
    if (d < 0) return;
    ++at[d];
  }
}

// ---------------------------------------------------------------------------
// Unit routines on morph data

void EstimateVertexCurvature(TvdtNormalData& Data, TSysVertex* Vertex, float Radius) {
  auto near = GetVerticesWithinRadius(Vertex, 4, Radius);
  const TVector3f p = Vertex->Position();
  double sum = 0;
  for (int32_t i = 1; i < near->Count(); ++i) {
    const TVector3f d = VectorSub3f(near->Get(i)->Position(), p);
    const double sq = VectorSqrLength3f(d);
    // A vertex on top of this one says nothing of the bending.
    if (sq > 0) sum += VectorDot3f(d, Data.Normal) / sq;
  }
  Data.Curvature = near->Count() > 1 ? static_cast<float>(sum / near->Count()) : 0.0f;
}

void FindMorphCandidates(TvdtMorphData& Data, TSysVertex* Vertex, const T7DsearchCube& Cube) {
  (void)Vertex;
  constexpr int32_t kKept = 5;
  // The neighbourhood can hold thousands of vertices: it is gathered into one
  // list kept per thread, so its storage is not made anew for every vertex,
  // and only the five nearest are picked, in the order a stable sort by
  // distance would leave them (ties by list order).
  thread_local TSysVertexPointerList gathered;
  gathered.SetCount(0);
  Cube.Collect(Data, gathered);
  TSysVertex* best[kKept];
  float bestDistance[kKept];
  int32_t kept = 0;
  for (TSysVertex* c : gathered) {
    const TvdtMorphData* other = MorphDataOf(c);
    double sq = 0;
    for (int32_t d = 0; d < 7; ++d) {
      const double diff = double(other->Descriptor[d]) - Data.Descriptor[d];
      sq += diff * diff;
    }
    const auto distance = static_cast<float>(sq);
    int32_t at = kept;
    while (at > 0 && distance < bestDistance[at - 1]) --at;
    if (at == kKept) continue;
    for (int32_t k = std::min(kept, kKept - 1); k > at; --k) {
      best[k] = best[k - 1];
      bestDistance[k] = bestDistance[k - 1];
    }
    best[at] = c;
    bestDistance[at] = distance;
    kept = std::min(kept + 1, kKept);
  }
  TSysVertexPointerList& list = *Data.Candidates;
  list.Clear();
  for (int32_t k = 0; k < kept; ++k) list.Add(best[k]);
}

void RegisterReverseCandidates(TvdtMorphData& Data, TSysVertex* Vertex) {
  for (TSysVertex* c : *Data.Candidates)
    if (TvdtMorphData* other = MorphDataOf(c)) other->ReverseCandidates->Add(Vertex);
}

namespace {

bool MeanPosition(const TSysVertexPointerList& List, TVector3f& M) {
  if (List.IsEmpty()) return false;
  double s[3] = {0, 0, 0};
  for (TSysVertex* v : List) {
    s[0] += v->X;
    s[1] += v->Y;
    s[2] += v->Z;
  }
  const double n = List.Count();
  M = {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
  return true;
}

void SetDisplacement(TvdtMorphData& Data, const TVector3f& Position) {
  Data.Displacement = VectorSub3f(Position, Data.RestPosition);
  Data.DisplacementLength = VectorLength3f(Data.Displacement);
}

TSysVertex* OwnerOf(const TvdtMorphData& Data) {
  return Data.Neighbourhood && !Data.Neighbourhood->IsEmpty() ? Data.Neighbourhood->Get(0) : nullptr;
}

}  // namespace

void ComputeMorphTarget(TvdtMorphData& Data, TSysModel& TargetModel, TVector3f& T) {
  TVector3f a, b;
  const bool hasA = MeanPosition(*Data.Candidates, a), hasB = MeanPosition(*Data.ReverseCandidates, b);
  if (hasA && hasB)
    T = VectorScale3f(VectorAdd3f(a, b), 0.5f);
  else if (hasA)
    T = a;
  else if (hasB)
    T = b;
  else
    T = Data.RestPosition;
  TSysFacet* facet = nullptr;
  TVector3f hit;
  if (TargetModel.Facets.Count > 0 && NearestModelHitAlongLine(T, Data.Normal, TargetModel, facet, hit)) T = hit;
  SetDisplacement(Data, T);
}

void SmoothDisplacement(TvdtMorphData& Data, uint32_t Mask) {
  TSysVertex* self = OwnerOf(Data);
  if (!self) return;
  double s[3] = {0, 0, 0};
  int32_t n = 0;
  for (TSysVertex* e : *Data.Neighbourhood) {
    if (e->Flags & Mask) continue;
    const TvdtMorphData* d = MorphDataOf(e);
    if (!d) continue;
    s[0] += double(e->X) - d->RestPosition.X;
    s[1] += double(e->Y) - d->RestPosition.Y;
    s[2] += double(e->Z) - d->RestPosition.Z;
    ++n;
  }
  if (n == 0) return;
  const TVector3f mean{float(s[0] / n), float(s[1] / n), float(s[2] / n)};
  self->SetPosition(VectorAdd3f(Data.RestPosition, mean));
  SetDisplacement(Data, self->Position());
  self->Flags &= ~Mask;
}

void AverageRingPosition(TvdtMorphData& Data) {
  TSysVertex* self = OwnerOf(Data);
  if (!self) return;
  const bool crease = (self->Flags & 4) != 0;
  double s[3] = {0, 0, 0};
  double n = 0;
  for (TSysVertex* e : *Data.Neighbourhood) {
    const bool eCrease = (e->Flags & 4) != 0;
    const double w = crease ? (eCrease ? 1 : 0) : (eCrease ? 2 : 1);
    s[0] += w * e->X;
    s[1] += w * e->Y;
    s[2] += w * e->Z;
    n += w;
  }
  if (n == 0) return;
  self->SetPosition({float(s[0] / n), float(s[1] / n), float(s[2] / n)});
  SetDisplacement(Data, self->Position());
}

void MarkMorphCreases(TSysModel& Model, int32_t ChainLength, float Threshold) {
  // The marker flags value 2, which the model may already use otherwise;
  // that value is put back and the creases carry value 4.
  std::vector<bool> had2;
  had2.reserve(static_cast<size_t>(Model.Vertices.Count));
  for (TSysVertex* v : Model.Vertices) {
    had2.push_back((v->Flags & 2u) != 0);
    v->Flags &= ~(4u | 2u);
  }
  MarkSharpEdgeChains(Model, ChainLength, Threshold);
  size_t i = 0;
  for (TSysVertex* v : Model.Vertices) {
    if (v->Flags & 2u) v->Flags |= 4u;
    v->Flags = had2[i++] ? (v->Flags | 2u) : (v->Flags & ~2u);
  }
}

// ---------------------------------------------------------------------------
// The morph base

WB_REGISTER_CLASS(TpuMorphBaseComponentA);

TpuMorphBaseComponentA::TpuMorphBaseComponentA()
    : SelfIntersectionFinder(std::make_unique<TpuSelfIntersectComponentA>()) {}

TpuMorphBaseComponentA::~TpuMorphBaseComponentA() = default;

void TpuMorphBaseComponentA::CreateMorphData(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) v->SetData(new TvdtMorphData());
}

void TpuMorphBaseComponentA::CreateNormalData(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) v->SetData(new TvdtNormalData());
}

void TpuMorphBaseComponentA::ComputeCurvature(TSysModel& Model, float& Min, float Radius, float& Max, float& Mean,
                                              int32_t ProgressFrom, int32_t ProgressTo) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Min = 1000000.0f;
  Max = -1000000.0f;
  double sum = 0;
  int32_t done = 0;
  const int32_t count = Model.Vertices.Count;
  for (TSysVertex* v : Model.Vertices) {
    if (TvdtNormalData* data = NormalDataOf(v)) {
      EstimateVertexNormalWeighted(v, vnwAngle, data->Normal);
      EstimateVertexCurvature(*data, v, Radius);
      Min = std::min(Min, data->Curvature);
      Max = std::max(Max, data->Curvature);
      sum += data->Curvature;
    }
    ++done;
    SetProgressPercent(ProgressFrom + float(done) * float(ProgressTo - ProgressFrom) / float(count));
  }
  Mean = count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

int32_t TpuMorphBaseComponentA::ApplyMorph(int32_t* SelfIntersections, float Factor) {
  TSysModel& out = *OModel;
  if (MorphReady) {
    TSysVertex* copy = TexturedCopy ? TexturedCopy->Vertices.First : nullptr;
    int32_t left = TexturedCopy ? TexturedCopy->Vertices.Count : 0;
    for (TSysVertex* v : out.Vertices) {
      if (const TvdtMorphData* d = MorphDataOf(v))
        v->SetPosition(VectorAdd3f(d->RestPosition, VectorScale3f(d->Displacement, Factor)));
      if (copy && left > 0) {
        copy->SetPosition(v->Position());
        copy = copy->Next;
        --left;
      }
    }
    out.Vertices.FreeSearchCube();
    out.Facets.FreeSearchCube();
    MorphSplines(Factor);
    // No distance limit: every spline goes back onto the morphed surface.
    if (out.Splines && out.Facets.Count > 0) out.Splines->SnapToModel(&out, 1000000.0f);
  }
  out.RecalcNormals(nullptr, true, true);
  if (TexturedCopy) TexturedCopy->RecalcNormals(nullptr, true, true);
  if (SelfIntersections) {
    SelfIntersectionFinder->IModel = &out;
    *SelfIntersections = SelfIntersectionFinder->FindSelfIntersections(/*Store=*/false);
  }
  return FindSharpEdgeFacets(&out, 1, FoldAngle)->Count();
}

void TpuMorphBaseComponentA::MorphSplines(float Factor) {
  if (!OModel || !OModel->Splines) return;
  for (TSysSpline* s : *OModel->Splines)
    for (TSysVertex* p : s->Points())
      if (const TvdtMorphData* d = MorphDataOf(p))
        p->SetPosition(VectorAdd3f(d->RestPosition, VectorScale3f(d->Displacement, Factor)));
}

namespace {

TVector3f RestOf(const TSysVertex* V) {
  const TvdtMorphData* d = MorphDataOf(V);
  return d ? d->RestPosition : V->Position();
}

TVector3f DisplacementOf(const TSysVertex* V) {
  const TvdtMorphData* d = MorphDataOf(V);
  return d ? d->Displacement : TVector3f{0, 0, 0};
}

}  // namespace

TSysFacet* TpuMorphBaseComponentA::FindNearestRestFacet(const TVector3f& P, TVector3f& Q) {
  Q = P;
  TSysFacet* best = nullptr;
  if (!OModel) return best;
  float bestDist = 1000000.0f;
  for (TSysFacet* f : OModel->Facets) {
    TVector3f q;
    const float d = PointTriangleDistance(P, RestOf(f->Vertex[0]), RestOf(f->Vertex[1]), RestOf(f->Vertex[2]), q);
    if (d < bestDist) {
      bestDist = d;
      best = f;
      Q = q;
    }
  }
  return best;
}

void TpuMorphBaseComponentA::MorphPoint(const TVector3f& P, TVector3f& Result, float Factor) {
  if (!MorphReady) {
    Result = {0, 0, 0};
    return;
  }
  TVector3f q;
  TSysFacet* f = FindNearestRestFacet(P, q);
  if (!f) {
    Result = P;
    return;
  }
  float w[3];
  TriangleBarycentric(RestOf(f->Vertex[0]), RestOf(f->Vertex[1]), RestOf(f->Vertex[2]), q, w);
  TVector3f d{0, 0, 0};
  for (int32_t i = 0; i < 3; ++i) d = VectorAdd3f(d, VectorScale3f(DisplacementOf(f->Vertex[i]), w[i]));
  Result = VectorAdd3f(P, VectorScale3f(d, Factor));
}

// ---------------------------------------------------------------------------
// Curvature colouring

WB_REGISTER_CLASS(TpuCurvatureComponentA);

int32_t TpuCurvatureComponentA::Execute() {
  if (!OModel) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  bool pointCloud = false;
  const int32_t result = RunGuarded([this, &pointCloud] {
    TSysModel& m = PrepareOutputModel();
    if (m.IsPointCloud()) {
      pointCloud = true;
      return;
    }
    SetProgressPercent(0);
    if (AutomaticRadius) {
      float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
      m.GetBounds(x0, x1, y0, y1, z0, z1);
      Radius = VectorDistance3f({x0, y0, z0}, {x1, y1, z1}) / 15.0f;
    }
    MarkMorphCreases(m, CreaseChainLength, CreaseThreshold);
    CreateNormalData(m);
    float lo = 0, hi = 0, mean = 0;
    ComputeCurvature(m, lo, Radius, hi, mean, 20, 80);
    // The two-sided scale spans the largest magnitude either way: with the
    // plain maximum a mesh that bends one way only (a sphere, all negative)
    // would get a scale turned inside out.
    const float range = std::max(std::fabs(lo), std::fabs(hi));
    for (TSysVertex* v : m.Vertices) {
      const TvdtNormalData* d = NormalDataOf(v);
      v->VertexColor =
          ColorScaleStepped(5, 0x00004F, 0x5F003F, 0, 0x7F7F7F, d ? d->Curvature : 0.0f, ColorTolerance, range);
    }
    m.ColorFlags = 4;
    m.RenderInvalid = 1;
    SetProgressPercent(100);
  });
  if (result == 0 && pointCloud) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  return result;
}
