// Evenly spaced reduction of scans with extended scan data.

#include "scanproc/ijSurfaceReduceComponentA.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuFacetFanUnit.h"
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
constexpr float kSurfaceReduceComponentAStereoQuality = 30;
// The open-boundary mark of TSysModel::MarkBoundaryVertices with flag 0.
constexpr uint32_t kBoundary = 0x02;

// A point without extended scan data counts as quality 0, so it passes for neither stereo nor
// single-camera data.
float QualityOf(const TSysVertex* V) {
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d ? d->ScanQuality : 0;
}

TVector3d P3(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

TVector3d ScanDirectionOf(const TSysVertex* V) {
  const auto* d = dynamic_cast<const TScanData*>(V->Data.Get());
  return d ? Vector3fTo3d(d->ScanDirection) : TVector3d{0, 0, 0};
}

// Unit normal of A, B, C by the right-hand rule, or zero when the triangle has almost no area. The
// callers rely on that zero: its dot product with anything is 0, so the comparisons in MakeFan,
// CloseFront and FillAround reject such a triangle without a separate test.
TVector3d Normal3(const TSysVertex* A, const TSysVertex* B, const TSysVertex* C) {
  const TVector3d n = VectorCross3d(VectorSub3d(P3(B), P3(A)), VectorSub3d(P3(C), P3(A)));
  const double len = VectorLength3d(n);
  return len > 1e-12 ? VectorScale3d(n, 1 / len) : TVector3d{0, 0, 0};
}

bool OnOpenBoundary(const TSysVertex* V) {
  for (TSysEdge* e : EdgesOf(V))
    if (e->FacetCount() == 1) return true;
  return false;
}

// A new point in the heap of the surface building.
struct TSurfacePoint : THeapObject {
  TSysVertex* Vertex = nullptr;
  // Points into the NewPoints of a work point's data, so data_ has to stay untouched until the
  // surface is built.
  const std::vector<TSysVertex*>* Near = nullptr;
};

// A gap between 30 and 90 degrees gives a fan triangle at once. Any other gap below 120 degrees is
// merely remembered, the one nearest to 60 degrees winning, for the forced fan.
constexpr double kFanMin = 0.5236;        // 30 degrees
constexpr double kFanMax = 1.5708;        // 90 degrees
constexpr double kFanForcedMax = 2.0944;  // 120 degrees
constexpr double kFanForced = 1.0472;     // 60 degrees

}  // namespace

// State shared by the two reduction passes of one Execute: the search over the work points, the
// heap of candidates next to new points, the point distance R and the last progress reported.
struct TijSurfaceReduceComponentA::TRun {
  TSearch3D Search;
  THeap Heap;
  double R = 0;
  int32_t LastProgress = 0;
};

// The open edges of the surface being built, of which the front closing
// needs to test only those whose outcome may have changed. An edge's test
// reads nothing but the facets and edges at its two ends and at the far ends
// of the boundary edges there, and these change only when a facet is added
// at one of those points; so an edge whose test added nothing is tested
// again only after a facet came at one of its ends or at a neighbour of one.
// The pending edges are taken in the edge list's order, as a walk over the
// whole list would meet them, and the outcome is that of such a walk.
struct TijSurfaceReduceComponentA::TFront {
  // Every edge of the output in the edge list's order (edges are only added
  // while the surface is built).
  std::vector<TijEdgeTriangulate*> Edges;
  // Parallel to Edges: 1 while the edge's index waits to be tested. It keeps an index from being
  // queued twice.
  std::vector<uint8_t> Pending;
  // A min-heap of the pending edges' indices.
  std::vector<int32_t> Queue;
  // The last edge taken over; the next call resumes behind it, which works because new edges are
  // appended and none is deleted while the front exists.
  TSysEdge* Last = nullptr;
  // Edge tests made, for the work checks.
  int64_t Tests = 0;

  // Gives the edges added since the last call their FrontIndex, which must equal their position in
  // Edges. The cast holds because BuildSurface sets the edge class before it builds the edge list.
  void TakeNewEdges(TSysEdgeList& List) {
    for (TSysEdge* e = Last ? Last->Next : List.First; e != nullptr; e = e->Next) {
      auto* t = static_cast<TijEdgeTriangulate*>(e);
      t->FrontIndex = int32_t(Edges.size());
      Edges.push_back(t);
      Pending.push_back(0);
      MarkIfOpen(t);
      Last = e;
    }
  }
  // Queues E if it has exactly one facet and is not waiting already. An edge with a negative index
  // has not been taken over yet and is passed by.
  void MarkIfOpen(TSysEdge* E) {
    const int32_t i = static_cast<TijEdgeTriangulate*>(E)->FrontIndex;
    if (i < 0 || Pending[size_t(i)] || E->FacetCount() != 1) return;
    Pending[size_t(i)] = 1;
    Queue.push_back(i);
    std::push_heap(Queue.begin(), Queue.end(), std::greater<>());
  }
  // Takes the lowest pending index; the queue must not be empty. Pending is left set, so the
  // caller decides whether the edge is tested now or put back.
  int32_t PopQueue() {
    std::pop_heap(Queue.begin(), Queue.end(), std::greater<>());
    const int32_t i = Queue.back();
    Queue.pop_back();
    return i;
  }
  // A facet came at V.
  void Touch(const TSysVertex* V) {
    for (TSysEdge* e : EdgesOf(V)) {
      MarkIfOpen(e);
      for (TSysEdge* g : EdgesOf(e->OtherVertex(V))) MarkIfOpen(g);
    }
  }
};

TijSurfaceReduceComponentA::TijSurfaceReduceComponentA() = default;
// Defined here because destroying front_ needs the complete type TFront.
TijSurfaceReduceComponentA::~TijSurfaceReduceComponentA() = default;

// Finds the data of a work point through its Tag, the index into data_ given in Execute. The
// comparison with Vertex turns away a point of another model whose Tag happens to be a valid
// index; the answer is then null.
TijVertexData* TijSurfaceReduceComponentA::DataOf(const TSysVertex* V) const {
  return V->Tag >= 0 && size_t(V->Tag) < data_.size() && data_[size_t(V->Tag)]->Vertex == V
             ? data_[size_t(V->Tag)].get()
             : nullptr;
}

// Meshes the input once per camera and joins the meshes in work_. The first loop checks the points
// before any meshing and notes which cameras are needed. Points of quality 5 or less enter no
// mesh. A single-camera point may occur in several meshes, since it joins that of any used camera
// in its mask.
void TijSurfaceReduceComponentA::BuildWorkModel(const TSysModel& Input) {
  uint32_t used = 0;
  for (TSysVertex* v : Input.Vertices) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (d == nullptr) throw Exception(kNoExtendedScanData);
    if (!std::isfinite(v->X) || !std::isfinite(v->Y) || !std::isfinite(v->Z))
      throw Exception("The scan holds a point with an invalid coordinate.");
    if (d->ScanQuality > 5 && d->ScanQuality < kSurfaceReduceComponentAStereoQuality) {
      const uint8_t mask = d->GetCameraMask();
      if (mask == 0) throw Exception(kNoCamera);
      // Keeps the lowest set bit of the mask, so one camera per point is enough to have it meshed:
      // mask 6 (binary 110) gives 2, which is camera 1.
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
    // Collected first and deleted afterwards, so the list is not changed while it is walked.
    std::vector<TSysVertex*> gone;
    for (TSysVertex* v : points.Vertices) {
      const TExtendedScanData* d = ExtendedScanDataOf(v);
      const bool stereo = d->ScanQuality >= kSurfaceReduceComponentAStereoQuality;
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
        if (QualityOf(f->Vertex[0]) == kSurfaceReduceComponentAStereoQuality &&
            QualityOf(f->Vertex[1]) == kSurfaceReduceComponentAStereoQuality &&
            QualityOf(f->Vertex[2]) == kSurfaceReduceComponentAStereoQuality)
          stereo.push_back(f);
      for (TSysFacet* f : stereo) scratch.DeleteFacet(f, false);
      std::vector<TSysVertex*> bare;
      // Stereo points that still carry facets here link this camera's surface to the stereo area.
      // They are copies of points in the first mesh, so they are lowered to 20: at 30 they would
      // enter the stereo pass a second time. Points left without facets are dropped.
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

// Finds the cluster of P: its normal, its weight, its smoothed position and the neighbours a new
// point there would affect. Computed is set first, and ReducePass tests it, so this runs once per
// point. It needs the vertex-facet links and boundary marks of the work model.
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
    // Neighbours whose normal is turned by about 37 degrees or more are left out, so the far side
    // of a thin wall (dot product near -1) is not averaged into this one.
    if (!(VectorDot3d(Vector3fTo3d(qn), n) > 0.8)) continue;
    near.push_back(dq);
    // Poorer points stay in the near list, so a new point can consume them, but they do not pull
    // the mean: a stereo cluster is averaged from stereo points alone.
    if (dq->Quality < P.Quality) continue;
    // The weight falls linearly from 2 at the point itself to 0 at 2R; a neighbour at 1.5R counts
    // 0.5.
    const double w = std::max(0.0, 2 - VectorLength3d(VectorSub3d(P3(q), p)) / Run.R);
    P.Weight += w;
    sum = VectorAdd3d(sum, VectorScale3d(P3(q), w));
  }
  if (P.Weight > 0) P.Mean = VectorScale3d(sum, 1 / P.Weight);
  // Moved along the normal only: the spacing comes from the greedy choice,
  // the smoothing across the surface from the mean.
  const TVector3d moved = VectorAdd3d(p, VectorScale3d(n, VectorDot3d(VectorSub3d(P.Mean, p), n)));
  // With p at the origin, normal (0, 0, 1) and mean (0.2, 0.1, 0.05), the new position is (0, 0,
  // 0.05).
  P.Mean = moved;
  for (TijVertexData* q : near)
    if (VectorLength3d(VectorSub3d(P3(q->Vertex), moved)) < 1.2 * Run.R) P.CloseNeighbours.push_back(q);
}

// Greedy choice of new points among the available points of at least quality Floor. A chosen point
// consumes its close surroundings, and the points just outside enter the heap, so the next choice
// is made beside the last one. Each round consumes the point it took, whether or not it made a new
// one, so the loop ends.
void TijSurfaceReduceComponentA::ReducePass(TRun& Run, float Floor) {
  while (!Run.Heap.IsEmpty()) static_cast<TijVertexData*>(Run.Heap.Pop())->InHeap = false;
  std::vector<TijVertexData*> candidates;
  for (auto& d : data_)
    if (d->Available && d->Quality >= Floor) candidates.push_back(d.get());
  size_t next = 0;
  // Takes a point out of the reduction. It has to leave the heap too, or it would be popped later
  // as if it were still available; the Available test keeps it from being counted twice.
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
    // The heap goes first, so growth continues beside existing new points. The candidate list
    // supplies a fresh start when the heap has run dry, as at the beginning or on a separate
    // patch.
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
      // Lets BuildSurface find the data of the work point this one came from; Execute clears the
      // link at the end.
      made->LinkTarget = p->Vertex;
      const std::vector<TijVertexData*> close = p->CloseNeighbours;
      for (TijVertexData* q : close) {
        const double d = VectorLength3d(VectorSub3d(p->Mean, P3(q->Vertex)));
        q->Vertex->Value = float(d);
        // With R = 1, a point 0.7 away records the new point and is consumed, while one 1.0 away
        // records it but stays available as a possible next centre. This band between 0.8R and
        // 1.2R sets the spacing, and the recorded NewPoints later serve as the neighbours for the
        // fans.
        if (d < 1.2 * Run.R) q->NewPoints.push_back(made);
        if (d < 0.8 * Run.R && q != p) {
          consume(*q);
          q->CloseNeighbours.clear();
        }
      }
      for (TijVertexData* q : close) {
        if (q == p || !q->Available || q->Quality < Floor) continue;
        if (!q->Computed) ComputeNeighbourhood(Run, *q);
        // The weight part stays between 0 and 1, and a second new point nearby adds 1: weight 100
        // gives 0.632, or 1.632 with two new points. The bonus thus outweighs any difference in
        // weight.
        q->Key = float(1 - std::exp(-0.01 * q->Weight)) + (q->NewPoints.size() > 1 ? 1.0f : 0.0f);
        // A key changed while in the heap must be followed by Update, or the heap order no longer
        // holds.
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

// Runs the work model, the two reduction passes and the optional surface in that order. Without an
// output model nothing happens; an empty or absent input leaves the output empty. The output is
// cleared before the point distance is checked, so it is also empty when that check raises.
int32_t TijSurfaceReduceComponentA::Execute() {
  if (OModel == nullptr) return 0;
  FrontTests = 0;
  SetProgressPercent(0);
  // The scan given as the output too is read from a copy, or emptying the
  // output would leave nothing to reduce.
  std::unique_ptr<TSysModel> inputCopy;
  if (IModel == OModel) {
    inputCopy = std::make_unique<TSysModel>();
    inputCopy->Assign(*IModel);
  }
  TSysModel* input = inputCopy ? inputCopy.get() : IModel;
  OModel->Clear();
  if (input == nullptr || input->Vertices.Count == 0) {
    SetProgressPercent(100);
    return 0;
  }
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(PointDistance > 0) || !std::isfinite(PointDistance))
    throw Exception("The point distance must be a positive number.");
  BuildWorkModel(*input);
  TRun run;
  run.R = PointDistance;
  run.LastProgress = ProgressStart;
  TSysModel& work = *work_;
  work.BuildVertexFacetLinks(true);
  work.MarkBoundaryVertices(0);
  data_.clear();
  available_ = consumed_ = 0;
  // Tag and position in data_ must agree, as DataOf depends on it. Points on an open boundary get
  // data too but are not available, so they neither become centres nor count towards the progress.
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
    // Stereo points choose first and may consume poorer points around them; the second pass covers
    // what is left. If the search could not be built, both passes are skipped.
    ReducePass(run, kSurfaceReduceComponentAStereoQuality);
    ReducePass(run, 0);
  }
  // Has to come before the links, data_ and work_ are released, since the surface is built from
  // the NewPoints kept there.
  if (Triangulate) BuildSurface();
  // The new points refer to their work points only while the reduction runs.
  for (TSysVertex* v : OModel->Vertices) v->LinkTarget = nullptr;
  data_.clear();
  work_.reset();
  SetProgressPercent(100);
  return 0;
}

// Sorts the points of Near by angle around V, seen along V's scan direction, and tries a triangle
// between each two successive ones. With Forced, a V that got no triangle this way takes the
// remembered one, if any.
void TijSurfaceReduceComponentA::MakeFan(TSysVertex* V, const std::vector<TSysVertex*>& Near, bool Forced) {
  if (Near.size() < 3) return;
  const TVector3d n = ScanDirectionOf(V);
  // The reference axis switches from X to Y when the direction is nearly along X, where the
  // projection below would shrink to almost nothing.
  const TVector3d ref = std::fabs(n.X) <= 0.99 ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0};
  const TVector3d e1 = VectorNormalize3d(VectorSub3d(ref, VectorScale3d(n, VectorDot3d(ref, n))));
  const TVector3d e2 = VectorCross3d(n, e1);
  std::vector<std::pair<double, TSysVertex*>> around;
  for (TSysVertex* u : Near) {
    if (u == V) continue;
    const TVector3d d = VectorSub3d(P3(u), P3(V));
    const double len = VectorLength3d(d);
    if (!(len > 1e-12)) continue;
    const TVector3d du = VectorScale3d(d, 1 / len);
    const double a = std::acos(std::clamp(VectorDot3d(e1, du), -1.0, 1.0));
    // acos covers half a turn; the side of e2 extends it to a full one. A direction of -e2 has a =
    // pi/2 and becomes 3 pi/2. A point exactly along e1 gets 2 pi and sorts last, which the
    // wrapped gap below allows for.
    around.emplace_back(VectorDot3d(e2, du) > 0 ? a : 2 * std::numbers::pi - a, u);
  }
  if (around.size() < 2) return;
  std::stable_sort(around.begin(), around.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  TSysModel& out = *OModel;
  bool added = false;
  TSysVertex* remembered[3] = {nullptr, nullptr, nullptr};
  double rememberedOff = 1e9;
  for (size_t i = 0; i < around.size(); ++i) {
    const size_t j = (i + 1) % around.size();
    double gap = around[j].first - around[i].first;
    // Closes the circle: from 5.8 to 0.3 the gap is 0.3 - 5.8 + 6.283 = 0.783, about 45 degrees.
    if (j == 0) gap += 2 * std::numbers::pi;
    TSysVertex* a = around[i].second;
    TSysVertex* b = around[j].second;
    const TVector3d mean =
        VectorNormalize3d(VectorAdd3d(VectorAdd3d(ScanDirectionOf(V), ScanDirectionOf(a)), ScanDirectionOf(b)));
    TVector3d fn = Normal3(V, a, b);
    // Orders the triangle so that its normal agrees with the mean scan direction of its corners;
    // the test below then demands agreement within about 18 degrees.
    if (VectorDot3d(fn, mean) < 0) {
      std::swap(a, b);
      fn = VectorScale3d(fn, -1);
    }
    if (!out.CanAddFacet(V, a, b) || !FacetFitsNeighbourhood(V, a, b, out) ||
        !(std::fabs(VectorDot3d(fn, mean)) > 0.95))
      continue;
    if (gap > kFanMin && gap < kFanMax) {
      AddSurfaceFacet(V, a, b);
      added = true;
    } else if (gap < kFanForcedMax && std::fabs(gap - kFanForced) < rememberedOff) {
      rememberedOff = std::fabs(gap - kFanForced);
      remembered[0] = V;
      remembered[1] = a;
      remembered[2] = b;
    }
  }
  if (Forced && !added && remembered[0] && out.CanAddFacet(remembered[0], remembered[1], remembered[2]))
    AddSurfaceFacet(remembered[0], remembered[1], remembered[2]);
}

// The builders add their facets through here, so that the front stays current. New edges must be
// taken over before Touch, because an edge without an index cannot be queued.
void TijSurfaceReduceComponentA::AddSurfaceFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  OModel->AddFacet(A, B, C);
  front_->TakeNewEdges(*OModel->GetEdgeList());
  for (const TSysVertex* v : {A, B, C}) front_->Touch(v);
}

// One pass over the pending open edges: where an edge and the next boundary edge enclose an acute
// angle, the triangle between them is added if it fits. BuildSurface calls it after each fan and
// after the later stages.
void TijSurfaceReduceComponentA::CloseFront() {
  TSysModel& out = *OModel;
  TFront& front = *front_;
  front.TakeNewEdges(*out.GetEdgeList());
  // Edges made by this pass wait for the next one, as do edges met already
  // whose surroundings this pass changed.
  const int32_t end = int32_t(front.Edges.size());
  std::vector<int32_t> again;
  int32_t reached = -1;
  while (!front.Queue.empty() && front.Queue.front() < end) {
    const int32_t i = front.PopQueue();
    // A facet added in this pass can queue an edge the walk has gone by. If edge 7 adds a facet
    // that marks 3 and 9, then 9 is still tested now, while 3 is set aside. Its Pending mark stays
    // set meanwhile, so it is not queued again.
    if (i <= reached) {
      again.push_back(i);
      continue;
    }
    reached = i;
    front.Pending[size_t(i)] = 0;
    ++front.Tests;
    TSysEdge* e = front.Edges[size_t(i)];
    // Tries the neighbour at the smallest angle, then the one at the largest. A facet added on the
    // first side gives the edge its second facet, and the loop stops.
    for (int side = 0; side < 2; ++side) {
      if (e->FacetCount() != 1) break;
      TSysEdge* nb = side == 0 ? out.GetNextBoundaryEdgeMinAngle(e) : out.GetNextBoundaryEdgeMaxAngle(e);
      if (nb == nullptr || nb == e || nb->FacetCount() != 1) continue;
      // s is the point the two edges share, a and c are their far ends; the new triangle joins a
      // and c.
      TSysVertex* s = nb->OtherVertex(e->Vertex[0]) ? e->Vertex[0] : e->Vertex[1];
      if (nb->OtherVertex(s) == nullptr) continue;
      TSysVertex* a = e->OtherVertex(s);
      TSysVertex* c = nb->OtherVertex(s);
      if (a == nullptr || c == nullptr || a == c) continue;
      // Negative means an angle below 90 degrees at s. With s = (0, 0, 0), a = (1, 0, 0) and c =
      // (1, 1, 0) the product is -1 and the test passes; with c = (0, 1, 0) it is 0 and fails.
      if (!(VectorDot3d(VectorSub3d(P3(s), P3(a)), VectorSub3d(P3(c), P3(s))) < 0)) continue;
      // Oriented against the facet on a-s, so the two share the edge properly.
      TSysFacet* fe = e->Facet[0] ? e->Facet[0] : e->Facet[1];
      TSysFacet* fn = nb->Facet[0] ? nb->Facet[0] : nb->Facet[1];
      // If fe is (s, a, x), k is 1 and the corner before a is s, so the order is swapped and the
      // new triangle runs from a to s.
      const int32_t k = fe->IndexOfVertex(a);
      TSysVertex* v1 = s;
      TSysVertex* v2 = a;
      if (k < 3 && fe->Vertex[(k + 2) % 3] == s) std::swap(v1, v2);  // fe runs s -> a
      const TVector3d tn = Normal3(v1, v2, c);
      // The new triangle must face the same way as both facets it joins, or the surface would fold
      // back on itself.
      if (!(VectorDot3d(tn, Normal3(fe->Vertex[0], fe->Vertex[1], fe->Vertex[2])) > 0) ||
          !(VectorDot3d(tn, Normal3(fn->Vertex[0], fn->Vertex[1], fn->Vertex[2])) > 0))
        continue;
      if (out.CanAddFacet(v1, v2, c) && FacetFitsNeighbourhood(v1, v2, c, out)) AddSurfaceFacet(v1, v2, c);
    }
  }
  for (const int32_t i : again) {
    front.Queue.push_back(i);
    std::push_heap(front.Queue.begin(), front.Queue.end(), std::greater<>());
  }
}

// Ties V to open edges at its neighbours, one triangle per round and the flattest first. The
// choice is made anew after each facet, because the facet changes which edges are open and what
// the next triangle borders on. It ends when no triangle qualifies.
void TijSurfaceReduceComponentA::FillAround(TSysVertex* V, const std::vector<TSysVertex*>& Near) {
  TSysModel& out = *OModel;
  const double cosLimit = std::cos(30 * std::numbers::pi / 180);
  for (;;) {
    double bestScore = cosLimit;
    TSysVertex* best[3] = {nullptr, nullptr, nullptr};
    for (TSysVertex* u : Near)
      for (TSysEdge* e : EdgesOf(u)) {
        if (e->FacetCount() != 1 || e->Vertex[0] == V || e->Vertex[1] == V) continue;
        TSysFacet* f = e->Facet[0] ? e->Facet[0] : e->Facet[1];
        // The triangle runs the edge against its facet.
        const int32_t k = f->IndexOfVertex(e->Vertex[0]);
        TSysVertex* a = e->Vertex[0];
        TSysVertex* b = e->Vertex[1];
        if (k < 3 && f->Vertex[(k + 1) % 3] == b) std::swap(a, b);
        const TVector3d ab = VectorSub3d(P3(b), P3(a)), bv = VectorSub3d(P3(V), P3(b)), va = VectorSub3d(P3(a), P3(V));
        // All three angles must be below 90 degrees; a right angle gives 0 and is refused.
        if (!(VectorDot3d(ab, bv) < 0 && VectorDot3d(bv, va) < 0 && VectorDot3d(va, ab) < 0)) continue;
        if (!out.CanAddFacet(a, b, V) || !FacetFitsNeighbourhood(a, b, V, out)) continue;
        const TVector3d tn = Normal3(a, b, V);
        // The score is the smallest cosine between the new triangle and the facets along its three
        // sides, so the sharpest bend decides. Cosines 0.98 and 0.9 give 0.9, which passes the 30
        // degree limit of 0.866; a single 0.8 rules the triangle out. The start value 2 lies above
        // any cosine.
        double score = 2;
        for (TSysEdge* side : {e, out.FindEdge(b, V), out.FindEdge(V, a)})
          if (side)
            for (TSysFacet* g : side->Facet)
              if (g) score = std::min(score, VectorDot3d(tn, Normal3(g->Vertex[0], g->Vertex[1], g->Vertex[2])));
        if (score > bestScore) {
          bestScore = score;
          best[0] = a;
          best[1] = b;
          best[2] = V;
        }
      }
    if (best[0] == nullptr) return;
    AddSurfaceFacet(best[0], best[1], best[2]);
  }
}

// Meshes the new points in stages of falling strictness: regular fans in heap order, forced fans
// for points still without a facet, then filling at bare and open points. Points that remain
// without a facet are deleted. It needs the LinkTarget of the new points and data_ intact.
void TijSurfaceReduceComponentA::BuildSurface() {
  TSysModel& out = *OModel;
  std::vector<std::unique_ptr<TSurfacePoint>> points;
  THeap heap;
  for (TSysVertex* v : out.Vertices) {
    auto* work = static_cast<const TSysVertex*>(v->LinkTarget);
    const TijVertexData* d = work ? DataOf(work) : nullptr;
    if (d == nullptr) continue;
    auto p = std::make_unique<TSurfacePoint>();
    p->Vertex = v;
    p->Near = &d->NewPoints;
    p->Key = d->Key;
    // The heap holds plain pointers; the objects belong to points, which must outlive its use and
    // is walked again in the later stages.
    heap.Push(p.get());
    points.push_back(std::move(p));
  }
  out.FreeEdgeList();
  // Must precede BuildEdgeList, since TFront casts the edges of that list to this class.
  out.SetEdgeClass(SysEdgeClassOf<TijEdgeTriangulate>());
  out.BuildVertexFacetLinks(true);
  out.BuildEdgeList();
  front_ = std::make_unique<TFront>();
  while (THeapObject* top = heap.Pop()) {
    auto* p = static_cast<TSurfacePoint*>(top);
    MakeFan(p->Vertex, *p->Near, false);
    CloseFront();
  }
  for (auto& p : points)
    if (FacetCountOf(p->Vertex) == 0) MakeFan(p->Vertex, *p->Near, true);
  CloseFront();
  for (auto& p : points)
    if (FacetCountOf(p->Vertex) == 0 || OnOpenBoundary(p->Vertex)) FillAround(p->Vertex, *p->Near);
  CloseFront();
  std::vector<TSysVertex*> unused;
  for (TSysVertex* v : out.Vertices)
    if (FacetCountOf(v) == 0) unused.push_back(v);
  FrontTests = front_->Tests;
  // The front keeps pointers to the edges, so it goes before vertices are deleted and the edge
  // list is freed; its test count is read beforehand.
  front_.reset();
  for (TSysVertex* v : unused) out.DeleteVertex(v, false);
  out.Facets.AndFlags(~1u);
  out.FreeEdgeList();
  out.RecalcNormals(nullptr, true, true);
  out.Boundaries.Clear();
}
