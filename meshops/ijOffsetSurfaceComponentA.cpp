/*
 * Turns the model into its offset surface: a decimated copy is pushed along its vertex normals by
 * a signed distance and then repaired against the original. The run object measures vertices and
 * edge midpoints by a closest-point search over the original facets and keeps the results in
 * offset data, queued in heaps by error or by length. Splits, collapses, moves and removals change
 * the copy, while the model's callbacks and the edges' own overrides keep that data and the heaps
 * in step. The original must stay unchanged until the run ends, since cached closest facets point
 * into it; only then does the result replace it.
 */
#include "meshops/ijOffsetSurfaceComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuRefineComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"

WB_REGISTER_CLASS(TijOffsetSurfaceComponentA);

namespace {

// Just below the largest float (about 3.4028e38), so a bad vertex outranks one queued by its
// error.
constexpr float kBadKey = 3.4e38f;
// Cosine between two facet normals: 1 is flat, -1 folded right back. The limit is reached at about
// 177.4 degrees.
constexpr double kFoldLimit = -0.999;
constexpr int32_t kMinVertices = 4;

int Sign(double x) { return (x > 0) - (x < 0); }

bool HasFacets(const TSysVertex* v) { return FacetCountOf(v) > 0; }

// The key is set before the push because the heap orders by it. The back pointer lets HeapRemove
// find the heap again from the item alone.
void HeapPush(THeap& heap, TijOffsetData* d, float key) {
  d->Key = key;
  d->Heap = &heap;
  heap.Push(d);
}

TijOffsetData* HeapPop(THeap& heap) {
  auto* d = static_cast<TijOffsetData*>(heap.Pop());
  if (d) d->Heap = nullptr;
  return d;
}

// Does nothing for an item in no heap, so callers need not know whether it was popped, cleared or
// never queued.
void HeapRemove(TijOffsetData* d) {
  if (d->Heap == nullptr) return;
  d->Heap->Remove(d->HeapIndex);
  d->Heap = nullptr;
}

// Emptied at once: popping the items one by one re-sorted the rest after
// each, which after a pass's early end cost more than the pass.
void ClearHeap(THeap& heap) {
  for (int32_t i = 0; i < heap.Count(); ++i) static_cast<TijOffsetData*>(heap.List()[i])->Heap = nullptr;
  heap.Clear();
}

// The run goes on with what the decimation made of the model, also when it
// made nothing of it.
void DecimateToPercentage(TSysModel& m, float percentage) {
  TkuDecimateComponentB decimate;
  decimate.OModel = &m;
  decimate.DecimationType = dtPercentage;
  decimate.Percentage = percentage;
  decimate.Selection = false;
  decimate.Execute();
}

float EdgeLength(const TSysEdge* e) { return VertexDistance(e->Vertex[0], e->Vertex[1]); }

}  // namespace

// The state of one run: the search over the input surface, the offset, the
// vertices' offset data, the heaps and the key of the running edge pass.
class TijOffsetSurfaceRun {
 public:
  // The search covers the input surface, never the copy being edited. The copy's previous handlers
  // are saved here, called first by the new ones, and put back by the destructor.
  TijOffsetSurfaceRun(TSysModel& Input, TSysModel& Work, float Offset, float Tolerance)
      : work_(Work),
        cube_(std::make_unique<TijFacetSearchCube>(Input.Facets, 0, nullptr, /*SelectedOnly=*/false)),
        offset_(Offset),
        tolerance_(Tolerance),
        savedAdded_(Work.OnFacetAdded),
        savedRemoving_(Work.OnVertexRemoving) {
    // Operations on the copy create edges as a side effect. Taking them up here gives them the
    // run's data and, during an edge pass, a place in the same pass.
    work_.OnFacetAdded = [this](TSysFacet* f) {
      if (savedAdded_) savedAdded_(f);
      for (int32_t j = 0; j < 3; ++j)
        if (TSysEdge* e = EdgeOfSide(f, j)) InitEdge(e);
    };
    work_.OnVertexRemoving = [this](TSysVertex* v) {
      if (savedRemoving_) savedRemoving_(v);
      // The vertex is about to go: it must leave the list that Reenter walks next, or DataOf would
      // be asked for a dead pointer and make fresh data for it.
      if (affected_) affected_->erase(std::remove(affected_->begin(), affected_->end(), v), affected_->end());
      if (v == watched_) watchedGone_ = true;
      FreeVertexData(v);
    };
  }
  ~TijOffsetSurfaceRun() {
    CleanUp();
    work_.OnFacetAdded = savedAdded_;
    work_.OnVertexRemoving = savedRemoving_;
  }
  TijOffsetSurfaceRun(const TijOffsetSurfaceRun&) = delete;
  TijOffsetSurfaceRun& operator=(const TijOffsetSurfaceRun&) = delete;

  float EdgeKey(float length) const { return longestFirst_ ? length : -length; }

  // Gives an edge the run's data, and a place in the running pass's heap.
  void InitEdge(TSysEdge* e) {
    // Edges of another class are passed over, and an edge this run already holds is left alone, so
    // repeated calls neither queue it twice nor reset its length.
    auto* oe = dynamic_cast<TijEdgeOffset*>(e);
    if (oe == nullptr || oe->Run == this) return;
    oe->Run = this;
    oe->Length = EdgeLength(oe);
    if (activeEdgeHeap_) HeapPush(*activeEdgeHeap_, &oe->Data, EdgeKey(oe->Length));
  }
  void InitAllEdges() {
    for (TSysEdge* e : *work_.EdgeList) InitEdge(e);
  }

  // Made on first use. Each object has its own allocation, so a reference stays valid when the map
  // grows, until the vertex itself is removed; RemoveVertex holds two such references at once.
  TijOffsetData& DataOf(TSysVertex* v) {
    std::unique_ptr<TijOffsetData>& d = vertexData_[v];
    if (!d) {
      d = std::make_unique<TijOffsetData>();
      d->Vertex = v;
    }
    return *d;
  }
  void FreeVertexData(TSysVertex* v) {
    auto it = vertexData_.find(v);
    if (it == vertexData_.end()) return;
    // The heap stores a raw pointer, so the item must leave it before its memory goes.
    HeapRemove(it->second.get());
    vertexData_.erase(it);
  }

  // Finds the closest input point without a distance limit and stores the signed distance. If no
  // facet is found, the distance 1e20 counts as far off, and the null facet makes
  // MoveVertexToOffset remove the vertex instead of moving it.
  void Query(TijOffsetData& d, const TVector3f& p) {
    TSysFacet* f = nullptr;
    TVector3f q{};
    const float s = cube_->FindClosest(p, f, q, std::numeric_limits<float>::max());
    d.ClosestFacet = f;
    d.ClosestPoint = q;
    d.Distance = f ? s : 1e20;
    d.LastQueried = p;
  }

  // Refreshes position, direction and alignment from the mesh as it is now. An item with an edge
  // is measured at the midpoint with the summed normals of its facets, otherwise at the vertex,
  // where the sharpest fold around it is noted too. The facet normals must be current before the
  // call.
  void Update(TijOffsetData& d) {
    TVector3f dir{0, 0, 0};
    if (d.Edge) {
      const TSysEdge* e = d.Edge;
      VertexMidPoint(e->Vertex[0], e->Vertex[1], d.Position);
      TSysFacet* f0 = e->Facet[0];
      TSysFacet* f1 = e->Facet[1];
      if (f0 && f1)
        dir = VectorNormalize3f(VectorAdd3f(f0->Normal, f1->Normal));
      else if (f0 || f1)
        dir = (f0 ? f0 : f1)->Normal;
    } else {
      TSysVertex* v = d.Vertex;
      d.Position = v->Position();
      if (HasFacets(v)) EstimateVertexNormalWeighted(v, vnwAngle, dir);
      d.MinFoldCosine = 1.0;
      for (TSysEdge* e : EdgesOf(v))
        if (e->Facet[0] && e->Facet[1])
          d.MinFoldCosine = std::min<double>(d.MinFoldCosine, VectorDot3f(e->Facet[0]->Normal, e->Facet[1]->Normal));
    }
    // The search is the costly part and the input surface does not change, so an unmoved position
    // keeps its last answer. Code that already knows the answer for a new position stores it with
    // LastQueried to skip the search here.
    if (!(d.Position.X == d.LastQueried.X && d.Position.Y == d.LastQueried.Y && d.Position.Z == d.LastQueried.Z))
      Query(d, d.Position);
    // Scaling by minus the offset makes the vector point the way the surface should face for
    // either sign. With offset 2 and a point 2 above the surface, (0,0,-2) times -2 gives (0,0,4),
    // an alignment of 1 with an upward normal; offset -2 and a point 2 below gives the same. A
    // point exactly on the surface has no direction and gets 0.
    const TVector3d toSurface = VectorScale3d(VectorSub3d(Vector3fTo3d(d.ClosestPoint), Vector3fTo3d(d.Position)),
                                              -static_cast<double>(offset_));
    const double len = VectorLength3d(toSurface);
    d.Alignment = len > 0 ? VectorDot3d(VectorScale3d(toSurface, 1 / len), Vector3fTo3d(dir)) : 0;
  }

  // Stricter than Wrong: an alignment of 0.05 is bad when relaxing but survives the first removal.
  // The 0.1 corresponds to an angle of about 84 degrees.
  bool Bad(const TijOffsetData& d) const { return d.Alignment < 0.1 || Sign(d.Distance) != Sign(offset_); }
  double Error(const TijOffsetData& d) const { return std::fabs(d.Distance - offset_); }
  bool Off(const TijOffsetData& d) const { return Error(d) > tolerance_; }

  // The relax heap's rule: bad vertices first, then by their error.
  void EnterRelax(TijOffsetData& d) {
    if (Bad(d))
      HeapPush(vertexHeap_, &d, kBadKey);
    else if (Off(d))
      HeapPush(vertexHeap_, &d, static_cast<float>(Error(d)));
  }
  // The first removal's rule: against the normal or on the wrong side.
  bool Wrong(const TijOffsetData& d) const { return d.Alignment < 0 || Sign(d.Distance) != Sign(offset_); }

  void Neighbours(TSysVertex* v, std::vector<TSysVertex*>& out) {
    TSysVertexPtrList list;
    GetNeighbourVertices(v, list);
    for (TSysVertex* n : list) out.push_back(n);
  }

  // Removes V by the mildest means its surroundings allow: plain deletion without facets, deletion
  // of its only facet, or else contraction into a neighbour. The vertices whose shape changed are
  // added to the affected list. V may remain when no neighbour can take it; it is then out of the
  // heap and nothing is reported as affected.
  void RemoveVertex(TSysVertex* v, std::vector<TSysVertex*>& affected) {
    const int32_t facets = FacetCountOf(v);
    if (facets == 0) {
      work_.DeleteVertex(v, false);
      return;
    }
    if (facets == 1) {
      TSysFacet* f = FirstFacetOf(v);
      for (TSysVertex* c : f->Vertex)
        if (c != v) affected.push_back(c);
      // Deleting the facet may already delete V as an isolated vertex. The removal handler records
      // that, so V is not deleted a second time.
      watched_ = v;
      watchedGone_ = false;
      work_.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
      if (!watchedGone_) work_.DeleteVertex(v, false);
      watched_ = nullptr;
      return;
    }
    std::vector<TSysVertex*> around;
    Neighbours(v, around);
    TSysVertex* w = nullptr;
    int32_t fewest = std::numeric_limits<int32_t>::max();
    for (TSysVertex* n : around) {
      // Among the neighbours that can be joined without breaking the topology, the one with the
      // fewest edges is taken, which keeps edge counts from piling up; on a tie the first one
      // found stays.
      const int32_t edges = EdgeCountOf(n);
      if (edges < fewest && !EdgeCollapseBreaksTopology(v, n)) {
        fewest = edges;
        w = n;
      }
    }
    if (w == nullptr) return;
    TijOffsetData& vd = DataOf(v);
    TijOffsetData& wd = DataOf(w);
    TVector3f p = w->Position();
    // The survivor W ends up at whichever of the two positions has the smaller error. With errors
    // 0.3 for W and 0.1 for V, W moves to V's place.
    const bool takeOver = Error(wd) > Error(vd);
    if (takeOver) p = v->Position();
    // Collected before the contraction, while V's neighbours can still be found. A vertex may
    // appear twice, which Reenter tolerates.
    std::vector<TSysVertex*> touched = around;
    Neighbours(w, touched);
    int32_t result = -1;
    watched_ = v;
    watchedGone_ = false;
    // What V knew of the surface, for W when it takes V's place.
    const TSysFacet* facet = vd.ClosestFacet;
    // Copied by value, because the contraction can remove V and the handler then frees the data
    // that vd refers to.
    const TVector3f point = vd.ClosestPoint;
    const double distance = vd.Distance;
    work_.ContractEdge(w, v, p, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/true);
    if (result != 0) {
      watched_ = nullptr;
      return;
    }
    if (takeOver) {
      wd.ClosestFacet = const_cast<TSysFacet*>(facet);
      wd.ClosestPoint = point;
      wd.Distance = distance;
      wd.LastQueried = p;
    }
    if (!watchedGone_) work_.DeleteVertex(v, false);
    watched_ = nullptr;
    for (TSysVertex* t : touched)
      if (t != v) affected.push_back(t);
  }

  // Tries one step along the vertex normal to the wanted distance and keeps it only if a fresh
  // query shows a smaller error. If the step is not possible or does not help, the vertex is
  // removed, so a vertex outside the tolerance is not simply left for another try.
  void MoveVertexToOffset(TSysVertex* v, std::vector<TSysVertex*>& affected) {
    TijOffsetData& d = DataOf(v);
    Update(d);
    if (!Off(d)) return;
    TVector3f n{0, 0, 0};
    if (HasFacets(v)) EstimateVertexNormalWeighted(v, vnwAngle, n);
    bool moved = false;
    if (d.ClosestFacet) {
      // Moving one unit along N changes the distance to the facet's plane by the dot product of
      // both normals. With offset 2, distance 1.5 and a dot product of 0.5 the step is 0.5 / 0.5 =
      // 1. Perpendicular normals divide by zero, and the finite test below rejects that target.
      const double along = (offset_ - d.Distance) / VectorDot3f(n, d.ClosestFacet->Normal);
      const TVector3f target = VectorAdd3f(v->Position(), VectorScale3f(n, static_cast<float>(along)));
      if (std::isfinite(target.X) && std::isfinite(target.Y) && std::isfinite(target.Z) &&
          VertexMoveNormalTurn(v, target) <= 90) {
        // A separate item, so that the vertex's own data still describes its present position if
        // the step is refused.
        TijOffsetData probe;
        Query(probe, target);
        if (Error(probe) < Error(d)) {
          work_.MoveVertex(v, target);
          // The normals must follow the move before Reenter updates this vertex and its
          // neighbours, whose alignment and fold are read from them.
          UpdateVertexFacetNormals(v);
          d.ClosestFacet = probe.ClosestFacet;
          d.ClosestPoint = probe.ClosestPoint;
          d.Distance = probe.Distance;
          d.LastQueried = target;
          affected.push_back(v);
          Neighbours(v, affected);
          moved = true;
        }
      }
    }
    if (!moved) RemoveVertex(v, affected);
  }

  // Takes the affected vertices out of the heap, updates them and lets Enter
  // put them back.
  template <class Enter>
  void Reenter(std::vector<TSysVertex*>& affected, Enter&& enter) {
    // Removing before entering keeps an item in the heap at most once, even if its vertex is
    // listed twice, and takes out vertices that no longer meet the rule.
    for (TSysVertex* a : affected) {
      TijOffsetData& ad = DataOf(a);
      HeapRemove(&ad);
      Update(ad);
      enter(ad);
    }
  }

  void RemoveWrongVertices() {
    ClearHeap(vertexHeap_);
    auto enter = [this](TijOffsetData& d) {
      if (Wrong(d)) HeapPush(vertexHeap_, &d, static_cast<float>(Error(d)));
    };
    // Judges by the data as it stands, so InitVertices must have run first.
    for (TSysVertex* v : work_.Vertices) enter(DataOf(v));
    std::vector<TSysVertex*> affected;
    while (work_.Vertices.Count > kMinVertices) {
      TijOffsetData* d = HeapPop(vertexHeap_);
      if (d == nullptr) break;
      affected.clear();
      // Set only while the removal runs, so that the handler can strike deleted vertices from this
      // very list.
      affected_ = &affected;
      RemoveVertex(d->Vertex, affected);
      affected_ = nullptr;
      Reenter(affected, enter);
    }
    ClearHeap(vertexHeap_);
  }

  // Works through the vertices outside the tolerance, worst first, moving or removing each and
  // judging its surroundings again. Answers how many were queued at the start, not how many were
  // changed.
  int32_t Relax() {
    ClearHeap(vertexHeap_);
    for (TSysVertex* v : work_.Vertices) {
      TijOffsetData& d = DataOf(v);
      Update(d);
      EnterRelax(d);
    }
    const int32_t initial = vertexHeap_.Count();
    // Each step moves a vertex strictly nearer the offset or removes one;
    // the bound only guards against a surface that trades errors back and
    // forth between neighbours for ever.
    int64_t budget = 50 * static_cast<int64_t>(work_.Vertices.Count) + 1000;
    std::vector<TSysVertex*> affected;
    while (work_.Vertices.Count > kMinVertices && budget-- > 0) {
      TijOffsetData* d = HeapPop(vertexHeap_);
      if (d == nullptr) break;
      TSysVertex* v = d->Vertex;
      Update(*d);
      affected.clear();
      affected_ = &affected;
      // Only a vertex with facets, on the proper side and without a facet folded back on its
      // neighbour has a normal worth moving along; the others are removed.
      if (d->MinFoldCosine >= kFoldLimit && HasFacets(v) && !Bad(*d))
        MoveVertexToOffset(v, affected);
      else
        RemoveVertex(v, affected);
      affected_ = nullptr;
      Reenter(affected, [this](TijOffsetData& a) { EnterRelax(a); });
    }
    ClearHeap(vertexHeap_);
    return initial;
  }

  // Fills the edge heap for a pass; answers the mean edge length.
  float StartEdgePass(bool longestFirst) {
    ClearHeap(edgeHeap_);
    longestFirst_ = longestFirst;
    double sum = 0;
    int64_t n = 0;
    for (TSysEdge* e : *work_.EdgeList) {
      InitEdge(e);
      // This cast relies on the copy's edge class having been set before its edge list was built.
      auto* oe = static_cast<TijEdgeOffset*>(e);
      oe->Length = EdgeLength(oe);
      HeapPush(edgeHeap_, &oe->Data, EdgeKey(oe->Length));
      sum += oe->Length;
      ++n;
    }
    // Set only after the loop: were it active earlier, InitEdge would queue a new edge that the
    // loop then queues again.
    activeEdgeHeap_ = &edgeHeap_;
    return n > 0 ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
  }
  void EndEdgePass() {
    activeEdgeHeap_ = nullptr;
    ClearHeap(edgeHeap_);
  }

  int32_t SplitLongEdges(float factor) {
    // The limit is fixed from the mean at the start. With a mean of 2 and a factor of 3 it is 6:
    // an edge of 20 becomes two of 10, which are queued as they arise and split again into pieces
    // of 5.
    const float limit = factor * StartEdgePass(/*longestFirst=*/true);
    int32_t splits = 0;
    while (TijOffsetData* d = HeapPop(edgeHeap_)) {
      auto* e = static_cast<TijEdgeOffset*>(d->Edge);
      // Longest first: once one is short enough, all the rest are.
      if (!(e->Length > limit)) break;
      TSysVertex* a = e->Vertex[0];
      TSysVertex* b = e->Vertex[1];
      TVector3f mid;
      VertexMidPoint(a, b, mid);
      if (TSysVertex* n = work_.SplitEdge(a, b, mid, /*UpdateNormals=*/false)) {
        ++splits;
        Update(DataOf(n));
      }
    }
    EndEdgePass();
    return splits;
  }

  int32_t CollapseShortEdges(float factor) {
    const float limit = factor * StartEdgePass(/*longestFirst=*/false);
    int32_t collapses = 0;
    while (work_.Vertices.Count > kMinVertices) {
      TijOffsetData* d = HeapPop(edgeHeap_);
      if (d == nullptr) break;
      auto* e = static_cast<TijEdgeOffset*>(d->Edge);
      // The shortest comes first here, so the first edge that is not below the limit ends the
      // pass.
      if (!(e->Length < limit)) break;
      TSysVertex* a = e->Vertex[0];
      TSysVertex* b = e->Vertex[1];
      TVector3f mid;
      VertexMidPoint(a, b, mid);
      int32_t result = -1;
      work_.ContractEdge(a, b, mid, result, nullptr, /*DeleteIsolated=*/true, /*Force=*/false);
      // A refused contraction is only left uncounted. Its edge is already out of the heap, so it
      // is not tried again and the loop moves on.
      if (result == 0) ++collapses;
    }
    EndEdgePass();
    return collapses;
  }

  // Splits the edges between the starting vertices whose midpoints miss the offset by more than
  // the tolerance. The mark on vertices picks out those present at the start, and the mark on
  // edges ensures that each is tested once, not from both ends.
  int32_t InsertMidpoints() {
    work_.EdgeList->AndFlags(~wfMark40);
    std::vector<TSysVertex*> vertices;
    for (TSysVertex* v : work_.Vertices) {
      v->Flags |= wfMark40;
      vertices.push_back(v);
    }
    int32_t splits = 0;
    for (TSysVertex* v : vertices) {
      if (!(v->Flags & wfMark40) || EdgeCountOf(v) == 0) continue;
      bool again = true;
      while (again) {
        again = false;
        for (TSysEdge* e : EdgesOf(v)) {
          TSysVertex* w = e->OtherVertex(v);
          if ((e->Flags & wfMark40) || w == nullptr || !(w->Flags & wfMark40)) continue;
          e->Flags |= wfMark40;
          auto* oe = dynamic_cast<TijEdgeOffset*>(e);
          if (oe == nullptr) continue;
          InitEdge(oe);
          Update(oe->Data);
          if (!Off(oe->Data)) continue;
          // The edge goes with the split; its midpoint's query serves the new vertex.
          TSysFacet* facet = oe->Data.ClosestFacet;
          // Copied out before the split, since the edge's destruction takes its data with it.
          const TVector3f point = oe->Data.ClosestPoint, at = oe->Data.Position;
          const double distance = oe->Data.Distance;
          TSysVertex* n = work_.SplitEdge(v, w, at, /*UpdateNormals=*/false);
          if (n == nullptr) continue;
          ++splits;
          TijOffsetData& nd = DataOf(n);
          nd.ClosestFacet = facet;
          nd.ClosestPoint = point;
          nd.LastQueried = at;
          nd.Distance = distance;
          Update(nd);
          // The split changed the edges around V, so the walk over them cannot go on and starts
          // afresh; edges already marked are skipped.
          again = true;
          break;
        }
      }
    }
    work_.Vertices.AndFlags(~wfMark40);
    work_.EdgeList->AndFlags(~wfMark40);
    return splits;
  }

  void InitVertices() {
    for (TSysVertex* v : work_.Vertices) Update(DataOf(v));
  }

  // The search, the offset data and the edge list go; so do vertices left
  // without facets.
  void CleanUp() {
    activeEdgeHeap_ = nullptr;
    ClearHeap(edgeHeap_);
    ClearHeap(vertexHeap_);
    vertexData_.clear();
    if (work_.EdgeList) work_.FreeEdgeList();
    cube_.reset();
  }

 private:
  TSysModel& work_;
  std::unique_ptr<TijFacetSearchCube> cube_;
  float offset_;
  float tolerance_;
  TSysFacetEvent savedAdded_;
  TSysVertexEvent savedRemoving_;
  std::unordered_map<TSysVertex*, std::unique_ptr<TijOffsetData>> vertexData_;
  THeap vertexHeap_;
  THeap edgeHeap_;
  THeap* activeEdgeHeap_ = nullptr;
  bool longestFirst_ = true;
  std::vector<TSysVertex*>* affected_ = nullptr;
  TSysVertex* watched_ = nullptr;
  bool watchedGone_ = false;
};

// An edge deleted in the middle of a pass takes its item out of the heap, so no dangling pointer
// is popped later.
TijEdgeOffset::~TijEdgeOffset() { HeapRemove(&Data); }

// Keeps the stored length true when an end moves. A queued edge is also moved to its new place in
// the heap; one already popped is not queued again.
TSysEdge* TijEdgeOffset::VertexMoved(TSysVertex*) {
  Length = EdgeLength(this);
  if (Run && Data.Heap) {
    Data.Key = Run->EdgeKey(Length);
    Data.Heap->Update(Data.HeapIndex);
  }
  return this;
}

int32_t TijOffsetSurfaceComponentA::Execute() {
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  const int32_t r = RunGuarded([this] {
    TSysModel& output = *OModel;
    if (IModel && IModel != OModel) output.Assign(*IModel);
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    SetProgressPercent(0);
    const TEdgeSwapOptions swap{SwapSelectedOnly, /*OnlyEdgeSwapping=*/true, /*ExitOnNoProgress=*/false};

    auto work = std::make_unique<TSysModel>();
    work->Assign(output);
    DecimateToPercentage(*work, 50);
    work->BuildVertexFacetLinks(/*UsePool=*/true);
    // All normals are taken before the first vertex moves, so that each comes from the undisplaced
    // shape. A vertex without facets gets a zero normal and stays put, which keeps the list in
    // step with the vertex order.
    std::vector<TVector3f> normals;
    normals.reserve(static_cast<size_t>(work->Vertices.Count));
    for (TSysVertex* v : work->Vertices) {
      TVector3f n{0, 0, 0};
      if (HasFacets(v)) EstimateVertexNormalWeighted(v, vnwAngle, n);
      normals.push_back(n);
    }
    size_t i = 0;
    for (TSysVertex* v : work->Vertices)
      v->SetPosition(VectorAdd3f(v->Position(), VectorScale3f(normals[i++], Offset)));
    work->VerticesMoved();
    work->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    SetProgressPercent(20);

    {
      TijOffsetSurfaceRun run(output, *work, Offset, OffsetTolerance);
      // Must come before the edge list is built, so that its edges carry the run's offset data.
      work->SetEdgeClass(SysEdgeClassOf<TijEdgeOffset>());
      work->BuildEdgeList();
      run.InitAllEdges();
      run.InitVertices();
      run.RemoveWrongVertices();
      SetProgressPercent(30);

      run.SplitLongEdges(3.0f);
      run.CollapseShortEdges(0.333f);
      EdgeSwapModel(nullptr, work.get(), nullptr, swap);
      run.Relax();
      EdgeSwapModel(nullptr, work.get(), nullptr, swap);
      SetProgressPercent(60);
      if (run.SplitLongEdges(2.5f) > 0) {
        run.Relax();
        EdgeSwapModel(nullptr, work.get(), nullptr, swap);
      }
      SetProgressPercent(70);
      if (RefineAndRelax) {
        int32_t previous = 10000000;
        for (int32_t passes = 1;; ++passes) {
          const int32_t inserted = run.InsertMidpoints();
          run.Relax();
          EdgeSwapModel(nullptr, work.get(), nullptr, swap);
          // From the third pass on, the loop ends once a pass inserts no fewer points than the one
          // before: 100, 40, 45 stops after the third. Otherwise the eleventh pass is the last.
          if ((inserted >= previous && passes > 2) || passes > 10) break;
          previous = inserted;
        }
      }
      run.CleanUp();
    }
    work->SetEdgeClass(nullptr);
    RemoveUnusedVertices(work.get());
    if (RefineAndRelax) {
      TkuRefineComponentA refine;
      refine.OModel = work.get();
      refine.SetMaxEdgeAngle(RefineAngle);
      refine.Selection = false;
      refine.Execute();
      DecimateToPercentage(*work, 25);
      EdgeSwapModel(nullptr, work.get(), nullptr, swap);
    }
    SetProgressPercent(90);
    // The original surface is overwritten only here, after the run and its search over these
    // facets are gone.
    output.Assign(*work);
    output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    SetProgressPercent(100);
  });
  if (r == 0) MessageText.clear();
  return r;
}
