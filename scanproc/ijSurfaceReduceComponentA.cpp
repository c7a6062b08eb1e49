// Evenly spaced reduction of scans with extended scan data.

#include "scanproc/ijSurfaceReduceComponentA.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

WB_REGISTER_CLASS(TijSurfaceReduceComponentA);

namespace {

constexpr char kNoExtendedScanData[] = "No extended scandata.";
constexpr char kNoCamera[] = "No camera number associated to vertex.";
constexpr float kStereoQuality = 30;
// The open-boundary mark of TSysModel::MarkBoundaryVertices with flag 0.
constexpr uint32_t kBoundary = 0x02;

float QualityOf(const TSysVertex* V) {
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d ? d->ScanQuality : 0;
}

TVector3d P3(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

}  // namespace

struct TijSurfaceReduceComponentA::TRun {
  TSearch3D Search;
  THeap Heap;
  double R = 0;
  int32_t LastProgress = 0;
};

TijSurfaceReduceComponentA::TijSurfaceReduceComponentA() = default;
TijSurfaceReduceComponentA::~TijSurfaceReduceComponentA() = default;

TijVertexData* TijSurfaceReduceComponentA::DataOf(const TSysVertex* V) const {
  return V->Tag >= 0 && size_t(V->Tag) < data_.size() && data_[size_t(V->Tag)]->Vertex == V
             ? data_[size_t(V->Tag)].get()
             : nullptr;
}

void TijSurfaceReduceComponentA::BuildWorkModel(const TSysModel& Input) {
  uint32_t used = 0;
  for (TSysVertex* v : Input.Vertices) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (d == nullptr) throw Exception(kNoExtendedScanData);
    if (!std::isfinite(v->X) || !std::isfinite(v->Y) || !std::isfinite(v->Z))
      throw Exception("The scan holds a point with an invalid coordinate.");
    if (d->ScanQuality > 5 && d->ScanQuality < kStereoQuality) {
      const uint8_t mask = d->GetCameraMask();
      if (mask == 0) throw Exception(kNoCamera);
      used |= mask & (~mask + 1u);
    }
  }
  if (used == 0) used = 1;  // stereo points only: camera 0
  work_ = std::make_unique<TSysModel>();
  bool first = true;
  for (uint32_t k = 0; k < 8; ++k) {
    if ((used & (1u << k)) == 0) continue;
    TSysModel points;
    points.Assign(const_cast<TSysModel&>(Input));
    points.FreeEdgeList();
    std::vector<TSysVertex*> gone;
    for (TSysVertex* v : points.Vertices) {
      const TExtendedScanData* d = ExtendedScanDataOf(v);
      const bool stereo = d->ScanQuality >= kStereoQuality;
      const bool seen = d->ScanQuality > 5 && (d->GetCameraMask() & (1u << k));
      if (!stereo && !seen) gone.push_back(v);
    }
    for (TSysVertex* v : gone) points.DeleteVertex(v, false);
    TSysModel scratch;
    TkuTriangulateNeighbourComponentA mesher;
    mesher.Calibration = Calibration;
    mesher.CalibrationFile = CalibrationFile;
    mesher.IModel = &points;
    mesher.OModel = &scratch;
    if (mesher.Execute() != 0) throw Exception(mesher.MessageText);
    if (!first) {
      // The stereo facets are in the first camera's mesh already.
      scratch.BuildVertexFacetLinks(true);
      std::vector<TSysFacet*> stereo;
      for (TSysFacet* f : scratch.Facets)
        if (QualityOf(f->Vertex[0]) == kStereoQuality && QualityOf(f->Vertex[1]) == kStereoQuality &&
            QualityOf(f->Vertex[2]) == kStereoQuality)
          stereo.push_back(f);
      for (TSysFacet* f : stereo) scratch.DeleteFacet(f, false);
      std::vector<TSysVertex*> bare;
      for (TSysVertex* v : scratch.Vertices) {
        if (FacetCountOf(v) == 0)
          bare.push_back(v);
        else if (TExtendedScanData* d = ExtendedScanDataOf(v); d && d->ScanQuality > 20)
          d->ScanQuality = 20;
      }
      for (TSysVertex* v : bare) scratch.DeleteVertex(v, false);
      scratch.FreeVertexFacetLinks();
    }
    work_->FreeEdgeList();
    scratch.FreeEdgeList();
    work_->AppendModel(scratch, false);
    first = false;
  }
}

void TijSurfaceReduceComponentA::ComputeNeighbourhood(TRun& Run, TijVertexData& P) {
  P.Computed = true;
  P.Weight = 0;
  P.CloseNeighbours.clear();
  TSysVertex* pv = P.Vertex;
  const TVector3d p = P3(pv);
  P.Mean = p;
  if (FacetCountOf(pv) == 0) return;  // no normal: no weight
  TVector3f nf;
  EstimateVertexNormalWeighted(pv, vnwAngle, nf);
  const TVector3d n = Vector3fTo3d(nf);
  P.Normal = n;
  TList list;
  Run.Search.FindWithinRadius(pv->Position(), list, float(2 * Run.R));
  std::vector<TijVertexData*> near;
  TVector3d sum{0, 0, 0};
  for (void* item : list) {
    auto* q = static_cast<TSysVertex*>(item);
    if (q->Flags & kBoundary) continue;
    TijVertexData* dq = DataOf(q);
    if (dq == nullptr || FacetCountOf(q) == 0) continue;
    TVector3f qn;
    EstimateVertexNormalWeighted(q, vnwAngle, qn);
    if (!(VectorDot3d(Vector3fTo3d(qn), n) > 0.8)) continue;
    near.push_back(dq);
    if (dq->Quality < P.Quality) continue;
    const double w = std::max(0.0, 2 - VectorLength3d(VectorSub3d(P3(q), p)) / Run.R);
    P.Weight += w;
    sum = VectorAdd3d(sum, VectorScale3d(P3(q), w));
  }
  if (P.Weight > 0) P.Mean = VectorScale3d(sum, 1 / P.Weight);
  // Moved along the normal only: the spacing comes from the greedy choice,
  // the smoothing across the surface from the mean.
  const TVector3d moved = VectorAdd3d(p, VectorScale3d(n, VectorDot3d(VectorSub3d(P.Mean, p), n)));
  P.Mean = moved;
  for (TijVertexData* q : near)
    if (VectorLength3d(VectorSub3d(P3(q->Vertex), moved)) < 1.2 * Run.R) P.CloseNeighbours.push_back(q);
}

void TijSurfaceReduceComponentA::ReducePass(TRun& Run, float Floor) {
  while (!Run.Heap.IsEmpty()) static_cast<TijVertexData*>(Run.Heap.Pop())->InHeap = false;
  std::vector<TijVertexData*> candidates;
  for (auto& d : data_)
    if (d->Available && d->Quality >= Floor) candidates.push_back(d.get());
  size_t next = 0;
  auto consume = [&](TijVertexData& q) {
    if (q.InHeap) {
      Run.Heap.Remove(q.HeapIndex);
      q.InHeap = false;
    }
    if (q.Available) {
      q.Available = false;
      ++consumed_;
    }
  };
  for (;;) {
    TijVertexData* p = nullptr;
    if (!Run.Heap.IsEmpty()) {
      p = static_cast<TijVertexData*>(Run.Heap.Pop());
      p->InHeap = false;
    } else {
      while (next < candidates.size() && !candidates[next]->Available) ++next;
      if (next == candidates.size()) break;
      p = candidates[next++];
    }
    if (!p->Computed) ComputeNeighbourhood(Run, *p);
    if (p->Weight > MinClusterWeight) {
      TSysVertex* made = OModel->AddVertex(Vector3dTo3f(p->Mean));
      made->SetScanData(Vector3dTo3f(p->Normal), p->Quality);
      made->LinkTarget = p->Vertex;
      const std::vector<TijVertexData*> close = p->CloseNeighbours;
      for (TijVertexData* q : close) {
        const double d = VectorLength3d(VectorSub3d(p->Mean, P3(q->Vertex)));
        q->Vertex->Value = float(d);
        if (d < 1.2 * Run.R) q->NewPoints.push_back(made);
        if (d < 0.8 * Run.R && q != p) {
          consume(*q);
          q->CloseNeighbours.clear();
        }
      }
      for (TijVertexData* q : close) {
        if (q == p || !q->Available || q->Quality < Floor) continue;
        if (!q->Computed) ComputeNeighbourhood(Run, *q);
        q->Key = float(1 - std::exp(-0.01 * q->Weight)) + (q->NewPoints.size() > 1 ? 1.0f : 0.0f);
        if (q->InHeap) {
          Run.Heap.Update(q->HeapIndex);
        } else {
          Run.Heap.Push(q);
          q->InHeap = true;
        }
      }
    }
    consume(*p);
    const int32_t progress = available_ > 0 ? PercentToProgress(100.0f * float(consumed_) / float(available_)) : 0;
    if (progress > Run.LastProgress) {
      Run.LastProgress = progress;
      SetProgressPercent(100.0f * float(consumed_) / float(available_));
    }
  }
}

int32_t TijSurfaceReduceComponentA::Execute() {
  if (OModel == nullptr) return 0;
  SetProgressPercent(0);
  OModel->Clear();
  if (IModel == nullptr || IModel->Vertices.Count == 0) {
    SetProgressPercent(100);
    return 0;
  }
  if (!(PointDistance > 0) || !std::isfinite(PointDistance))
    throw Exception("The point distance must be a positive number.");
  BuildWorkModel(*IModel);
  TRun run;
  run.R = PointDistance;
  run.LastProgress = ProgressStart;
  TSysModel& work = *work_;
  work.BuildVertexFacetLinks(true);
  work.MarkBoundaryVertices(0);
  data_.clear();
  available_ = consumed_ = 0;
  for (TSysVertex* v : work.Vertices) {
    auto d = std::make_unique<TijVertexData>();
    d->Vertex = v;
    d->Quality = QualityOf(v);
    d->Available = (v->Flags & kBoundary) == 0;
    if (d->Available) ++available_;
    v->Tag = int32_t(data_.size());
    data_.push_back(std::move(d));
  }
  if (run.Search.BuildForVertices(work, false) == 0) {
    ReducePass(run, kStereoQuality);
    ReducePass(run, 0);
  }
  // The new points refer to their work points only while the reduction runs.
  for (TSysVertex* v : OModel->Vertices) v->LinkTarget = nullptr;
  data_.clear();
  work_.reset();
  SetProgressPercent(100);
  return 0;
}
