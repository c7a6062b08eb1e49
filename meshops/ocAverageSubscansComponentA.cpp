/*
 * Averages overlapping sub-scans into one surface. Run hangs a working record on each vertex and
 * facet, then up to three times refreshes the normals, finds the sub-scan facets crossing a short
 * line along each vertex normal and shifts the working position toward their weighted mean. Real
 * vertices move only after the last pass, so the sampled sub-scans stay still even when they are
 * the model itself. Regions seen only near sub-scan borders are then selected and handed to a
 * second component for smoothing.
 */
#include "meshops/ocAverageSubscansComponentA.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <numbers>
#include <unordered_set>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TocAverageSubscansComponentA);

namespace {

constexpr float kCheckedQuality = 30.0f;

// Valid only between the set-up in Run and ReleaseRecords, and only for the averaged model; a
// separate sub-scan model's facets get no records here.
TijMeshData& MeshData(const TSysVertex* V) { return *static_cast<TijMeshData*>(V->LinkTarget); }
TijFacetData& FacetData(const TSysFacet* F) { return *static_cast<TijFacetData*>(F->GetTraceData()); }

// Fades facets in by how well they face along N: a dot of 0.1 gives 0, 0.6 or more gives 1, and
// 0.35 gives (0.35 - 0.1) / 0.5 = 0.5. The first vertex speaks for the facet's quality, and a
// match doubles the weight, so 2 is the top.
double AngleWeight(const TVector3f& N, const TSysFacet& F) {
  const double g = VectorDot3f(N, F.Normal);
  double a = g < 0.1 ? 0 : g > 0.6 ? 1 : (g - 0.1) / 0.5;
  const TExtendedScanData* d = ExtendedScanDataOf(F.Vertex[0]);
  if (d && d->ScanQuality == kCheckedQuality) a *= 2;
  return a;
}

// The facet's angle at corner K, from the working positions.
double CornerAngle(const TSysFacet& F, int32_t K) {
  const TVector3f p = MeshData(F.Vertex[K]).Position;
  const TVector3f a = VectorNormalize3f(VectorSub3f(MeshData(F.Vertex[(K + 1) % 3]).Position, p));
  const TVector3f b = VectorNormalize3f(VectorSub3f(MeshData(F.Vertex[(K + 2) % 3]).Position, p));
  const double c = VectorDot3f(a, b);
  if (c >= 1) return 0;
  if (c <= -1) return std::numbers::pi;
  return std::acos(c);
}

}  // namespace

TocAverageSubscansComponentA::TocAverageSubscansComponentA() = default;
TocAverageSubscansComponentA::~TocAverageSubscansComponentA() = default;

int32_t TocAverageSubscansComponentA::Execute() {
  if (!OModel) {
    MessageText = "output model is nil";
    SetProgressPercent(100);
    return -1;
  }
  TSysModel& model = *OModel;
  // The run silences the model's facet-removing listener for its own
  // removals; whoever set it hears the model's later ones again.
  TRestoreOnExit<TSysFacetEvent> listener(model.OnFacetRemoving);
  const int32_t result = RunGuarded([&] {
    if (IModel) model.Assign(*IModel);
    SetProgressPercent(0);
    if (!model.LinksBuilt) model.BuildVertexFacetLinks(true);
    Run(model, SubscanModel ? *SubscanModel : model);
    MessageText.clear();
  });
  // The records go with the run that made them: the model may be freed
  // before the component.
  ReleaseRecords(model);
  SetProgressPercent(100);
  return result;
}

// The pointers are cleared before the records they point to are freed. A second call finds nothing
// left to free: Run calls this before the clean-up, Execute again for runs that stopped earlier.
void TocAverageSubscansComponentA::ReleaseRecords(TSysModel& Model) {
  cube_.reset();
  for (TSysFacet* f : Model.Facets) f->SetTraceData(nullptr);
  for (TSysVertex* v : Model.Vertices) v->LinkTarget = nullptr;
  meshData_.clear();
  facetData_.clear();
  boundaryDistance_.clear();
}

int32_t TocAverageSubscansComponentA::SubscanIndexOf(const TSysFacet* F) const {
  const TExtendedScanData* d = ExtendedScanDataOf(F->Vertex[0]);
  return d ? d->GetSubscan() : INT32_MIN;
}

int32_t TocAverageSubscansComponentA::BoundaryDistanceOf(const TSysFacet* F) const {
  const auto at = boundaryDistance_.find(F);
  return at == boundaryDistance_.end() ? INT32_MAX : at->second;
}

void TocAverageSubscansComponentA::Run(TSysModel& Model, TSysModel& Subscans) {
  // Every run gathers afresh: facets found for another model must not be
  // kept.
  firstGather_ = true;
  freshGathers_ = 0;
  std::vector<TSysVertex*> loose;
  for (TSysVertex* v : Model.Vertices)
    if (FacetCountOf(v) == 0) loose.push_back(v);
  for (TSysVertex* v : loose) Model.DeleteVertex(v, false);

  Model.BuildEdgeList();
  minSubscan_ = INT32_MAX;
  maxSubscan_ = INT32_MIN;
  for (TSysVertex* v : Subscans.Vertices)
    if (const TExtendedScanData* d = ExtendedScanDataOf(v)) {
      minSubscan_ = std::min(minSubscan_, d->GetSubscan());
      maxSubscan_ = std::max(maxSubscan_, d->GetSubscan());
    }
  // Slots cover the whole span of indices: 4 to 6 gives three, with index 5 in slot 1, and an
  // unused index just leaves its slot null. Without scan data the count is 0 and no facet is
  // gathered.
  subscanCount_ = maxSubscan_ >= minSubscan_ ? maxSubscan_ - minSubscan_ + 1 : 0;
  ComputeBoundaryDistances(Subscans);

  for (TSysVertex* v : Model.Vertices) {
    meshData_.push_back(std::make_unique<TijMeshData>());
    meshData_.back()->Position = v->Position();
    meshData_.back()->Facets.assign(static_cast<size_t>(subscanCount_), nullptr);
    v->LinkTarget = meshData_.back().get();
  }
  for (TSysFacet* f : Model.Facets) {
    facetData_.push_back(std::make_unique<TijFacetData>());
    f->SetTraceData(facetData_.back().get());
  }

  Model.RecalcNormals(nullptr, true, false);
  // Has to come before the search cube is built, which would otherwise hold deleted facets when
  // the model is its own sub-scan source.
  RemoveDisagreeingBoundaryFacets(Model);

  cube_ = std::make_unique<TijFacetSearchCube>(Subscans.Facets, 0, nullptr, false);
  Model.OnFacetRemoving = nullptr;
  workDist_ = SubscanAverMaxDistThresh;
  SetProgressPercent(65);
  const double steps[3] = {AverageSubscansStepLength1, AverageSubscansStepLength2, AverageSubscansStepLength3};
  const int32_t iterations = std::min(AverageSubscansIterations, 3);
  for (int32_t k = 0; k < iterations; ++k) {
    UpdateNormals(Model);
    Gather(Model);
    Move(Model, steps[k]);
    if (k == 0) SetProgressPercent(80);
  }
  SetProgressPercent(90);
  for (TSysVertex* v : Model.Vertices) Model.MoveVertex(v, MeshData(v).Position);
  cube_.reset();

  // Needs the records and the edge list, both given up just below.
  SelectWeakRegions(Model);
  Model.FreeEdgeList();
  Model.RecalcNormals(nullptr, true, true);
  // The records are not needed by the clean-up, which may make and remove
  // facets of its own.
  ReleaseRecords(Model);
  TijEdgeSwapComponentA swap;
  swap.OModel = &Model;
  swap.OnlyEdgeSwapping = true;
  if (swap.Execute() != 0) throw Exception(swap.MessageText);
  TijEdgeSwapComponentA smooth;
  smooth.OModel = &Model;
  smooth.Selection = true;
  smooth.Level = 0.2f;
  smooth.OnlyEdgeSwapping = false;
  if (smooth.Execute() != 0) throw Exception(smooth.MessageText);
  if (IsClearSelections) Model.Facets.AndFlags(~1u);
}

void TocAverageSubscansComponentA::ComputeBoundaryDistances(TSysModel& Subscans) {
  const bool ownEdges = !Subscans.HasEdgeList();
  if (ownEdges) {
    if (!Subscans.LinksBuilt) Subscans.BuildVertexFacetLinks(true);
    Subscans.BuildEdgeList();
  }
  std::deque<TSysFacet*> queue;
  for (TSysFacet* f : Subscans.Facets) {
    int32_t& d = boundaryDistance_[f];
    d = INT32_MAX;
    for (int32_t j = 0; j < 3; ++j)
      if (TSysEdge* e = f->GetEdge(j); e && e->FacetCount() == 1) d = 0;
    if (d == 0) queue.push_back(f);
  }
  // Breadth-first from all border facets at once, stepping across edges, not corners: a border
  // facet has 0, its edge neighbour 1, the next 2. Only facets with a finite distance are queued,
  // so the + 1 does not start from INT32_MAX. Parts without a border keep that value and count as
  // far away.
  while (!queue.empty()) {
    TSysFacet* f = queue.front();
    queue.pop_front();
    const int32_t next = boundaryDistance_[f] + 1;
    for (int32_t j = 0; j < 3; ++j) {
      TSysEdge* e = f->GetEdge(j);
      if (!e) continue;
      for (TSysFacet* g : e->Facet) {
        if (!g || g == f) continue;
        int32_t& d = boundaryDistance_[g];
        if (next < d) {
          d = next;
          queue.push_back(g);
        }
      }
    }
  }
  if (ownEdges) Subscans.FreeEdgeList();
}

void TocAverageSubscansComponentA::RemoveDisagreeingBoundaryFacets(TSysModel& Model) {
  std::vector<TSysFacet*> disagreeing;
  std::unordered_set<TSysFacet*> around;
  for (TSysFacet* f : Model.Facets) {
    bool boundary = false;
    for (int32_t j = 0; j < 3; ++j)
      if (TSysEdge* e = f->GetEdge(j); e && e->FacetCount() == 1) boundary = true;
    if (!boundary) continue;
    around.clear();
    for (TSysVertex* c : f->Vertex)
      for (TSysFacet* g : FacetsOf(c)) around.insert(g);
    double sum = 0;
    // The facet is among its own neighbours, so the set is not empty and it adds 1 for itself. Two
    // others at -0.4 leave 0.2 and it stays; at -0.8 the sum is -0.6 and it goes.
    for (TSysFacet* g : around) sum += VectorDot3f(f->Normal, g->Normal);
    if (sum / static_cast<double>(around.size()) < 0) disagreeing.push_back(f);
  }
  // Deleting only now judges each facet against the untouched mesh; removals inside the loop would
  // turn neighbours into new border facets.
  for (TSysFacet* f : disagreeing) Model.DeleteFacet(f, true);
}

// Works from the record positions, facets first because the vertex normals sum them. Where a sum
// has no length the normal of the pass before stays. Weighting by corner angle makes the result
// independent of how a flat area is cut: two corners of 45 degrees count like one of 90.
void TocAverageSubscansComponentA::UpdateNormals(TSysModel& Model) {
  for (TSysFacet* f : Model.Facets) {
    const TVector3f a = MeshData(f->Vertex[0]).Position, b = MeshData(f->Vertex[1]).Position,
                    c = MeshData(f->Vertex[2]).Position;
    const TVector3f n = VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a));
    const float l = VectorLength3f(n);
    if (l > 1e-8f) FacetData(f).Normal = VectorScale3f(n, 1 / l);
  }
  for (TSysVertex* v : Model.Vertices) {
    TVector3d sum{};
    for (TSysFacet* f : FacetsOf(v)) {
      const double w = CornerAngle(*f, f->IndexOfVertex(v));
      sum = VectorAdd3d(sum, VectorScale3d(Vector3fTo3d(FacetData(f).Normal), w));
    }
    const double l = VectorLength3d(sum);
    if (l > 0) MeshData(v).Normal = Vector3dTo3f(VectorScale3d(sum, 1 / l));
  }
}

void TocAverageSubscansComponentA::GatherVertex(TijMeshData& D) {
  ++freshGathers_;
  std::fill(D.Facets.begin(), D.Facets.end(), nullptr);
  const float d = static_cast<float>(workDist_);
  const TVector3f start = VectorSub3f(D.Position, VectorScale3f(D.Normal, d));
  TList found;
  cube_->CollectAlongLine(start, D.Normal, 0, 2 * d, found, true);
  for (int32_t i = 0; i < found.Count(); ++i) {
    auto* f = static_cast<TSysFacet*>(found.Get(i));
    if (VectorDot3f(f->Normal, D.Normal) <= MinFacetDot) continue;
    // In 64 bits: a model without sub-scan indices leaves the range's start
    // at its empty mark, INT32_MAX, and a facet without one answers INT32_MIN.
    const int64_t k = int64_t{SubscanIndexOf(f)} - minSubscan_;
    // A facet of another model's sub-scan outside the range has no slot.
    if (k < 0 || k >= subscanCount_) continue;
    // One facet per sub-scan: when the line crosses several of the same index, the last one found
    // takes the slot.
    D.Facets[static_cast<size_t>(k)] = f;
  }
}

void TocAverageSubscansComponentA::Gather(TSysModel& Model) {
  const bool fresh = firstGather_;
  firstGather_ = false;
  const float d = static_cast<float>(workDist_);
  for (TSysVertex* v : Model.Vertices) {
    TijMeshData& D = MeshData(v);
    if (fresh) {
      GatherVertex(D);
      continue;
    }
    // Later passes keep a vertex's facets while the shifted line still crosses all of them, which
    // saves the search. Empty slots are not tested, and one miss gathers the whole vertex afresh.
    const TVector3f a = VectorSub3f(D.Position, VectorScale3f(D.Normal, d));
    const TVector3f b = VectorAdd3f(D.Position, VectorScale3f(D.Normal, d));
    bool allMet = true;
    for (TSysFacet* f : D.Facets) {
      TVector3d x;
      if (f && SegmentFacetIntersection(a, b, f, 0, x) != 1) {
        allMet = false;
        break;
      }
    }
    if (!allMet) GatherVertex(D);
  }
}

void TocAverageSubscansComponentA::Move(TSysModel& Model, double Step) {
  const double h = workDist_ / 2;
  for (TSysVertex* v : Model.Vertices) {
    TijMeshData& D = MeshData(v);
    const TVector3f p = v->Position();
    // The vertex's unmoved position enters with weight 0.1, which keeps the total above 0 when no
    // facet counts. A single facet of weight 1 met at distance 1 gives a mean of 1 / 1.1, about
    // 0.91 along the normal.
    TVector3d sum = VectorScale3d(Vector3fTo3d(p), 0.1);
    double total = 0.1;
    for (const TSysFacet* f : D.Facets) {
      if (!f) continue;
      const double a = AngleWeight(D.Normal, *f);
      if (!(a > 0)) continue;
      TVector3f x;
      if (!LinePlaneIntersect3f(p, D.Normal, f->Vertex[0]->Position(), f->Normal, x)) continue;
      double w = a;
      if (UseDistanceWeight) {
        const double e = VectorLength3f(VectorSub3f(p, x));
        // Falls from 1 at distance 0 through 0.55 at h / 2 to 0.1 at h and stays there.
        w *= e > h ? 0.1 : 0.1 + 0.9 * (h - e) / h;
      }
      if (IsUseSubscanBoundWeight) {
        const int32_t k = BoundaryDistanceOf(f);
        // Border facets count 0.2, then 0.4, 0.6 and 0.8 for distances 1 to 3.
        w *= k <= 3 ? 0.2 + 0.2 * k : 1.0;
      }
      sum = VectorAdd3d(sum, VectorScale3d(Vector3fTo3d(x), w));
      total += w;
    }
    const TVector3d w0 = Vector3fTo3d(D.Position);
    // Step blends from the current working position, not from the vertex: 0 stays put, 1 goes
    // fully to the mean.
    D.Position = Vector3dTo3f(VectorAdd3d(VectorScale3d(w0, 1 - Step), VectorScale3d(sum, Step / total)));
  }
}

void TocAverageSubscansComponentA::SelectWeakRegions(TSysModel& Model) {
  Model.Facets.AndFlags(~1u);
  for (TSysVertex* v : Model.Vertices) {
    // A vertex is weak when none of its last gathered facets lies more than 3 from a border, which
    // includes having gathered none.
    bool weak = true;
    for (const TSysFacet* f : MeshData(v).Facets)
      if (f && BoundaryDistanceOf(f) > 3) weak = false;
    if (weak)
      for (TSysFacet* f : FacetsOf(v)) f->Flags |= 1;
  }
  for (TSysEdge* e : *Model.GetEdgeList()) {
    if (!e->Facet[0] || !e->Facet[1]) continue;
    const bool s0 = (e->Facet[0]->Flags & 1) != 0, s1 = (e->Facet[1]->Flags & 1) != 0;
    // Widens the selection across edges. Flags change during the sweep, so a facet taken in at one
    // edge can pass the selection on at a later one.
    if (s0 != s1) (s0 ? e->Facet[1] : e->Facet[0])->Flags |= 1;
  }
}
