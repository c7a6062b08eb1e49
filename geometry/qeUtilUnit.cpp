// Boundary loops: building, tracing and the loop queries.

#include "geometry/qeUtilUnit.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr uint32_t kChained = wfMark40;
constexpr float kFarAway = 3.4e38f;

// Frees an edge list that was built for the walk alone, however the walk ends.
class TBorrowedEdgeList {
 public:
  explicit TBorrowedEdgeList(TSysModel* model) : model_(model), had_(model->HasEdgeList()) {}
  ~TBorrowedEdgeList() {
    if (!had_) model_->FreeEdgeList();
  }
  TBorrowedEdgeList(const TBorrowedEdgeList&) = delete;
  TBorrowedEdgeList& operator=(const TBorrowedEdgeList&) = delete;

 private:
  TSysModel* model_;
  bool had_;
};

float Distance(const TVector3f& a, const TVector3f& b) { return std::sqrt(VectorSqrDistance3f(a, b)); }

bool OnLoop(const TVector3f& p, const TSysEdgeVertexPtrList* loop) {
  for (TSysVertex* v : *loop)
    if (VectorDistance3f(v->Position(), p) <= 1e-7f) return true;
  return false;
}

}  // namespace

void BuildBoundaryLoops(TSysModel* Model, TSysBoundaryList& Boundaries) {
  Boundaries.Clear();
  TBorrowedEdgeList borrowed(Model);
  std::vector<TSysEdge*> open;
  TClearMarksOnExit clearChains(open, kChained);
  for (TSysEdge* e : *Model->GetEdgeList()) {
    e->Flags &= ~kChained;
    if (e->FacetCount() == 1) open.push_back(e);
  }
  for (TSysEdge* start : open) {
    if (start->Flags & kChained) continue;
    TSysEdgeVertexPtrList* loop = Boundaries.AddLoop();
    TSysEdge* e = start;
    do {
      loop->Add(e->GetBoundaryVertex());
      e->Flags |= kChained;
      e = Model->GetNextBoundaryEdgeMinAngle(e);
      if (e == nullptr) throw Exception("Invalid model");
    } while ((e->Flags & kChained) == 0);
    loop->SetCircular(true);
  }
}

int32_t TraceBoundaryFromVertex(TSysEdgeVertexPtrList*& Loop, TSysVertex* Start, int32_t ExpectedCount) {
  if (Start == nullptr) return 2;
  if (Start->Facets == nullptr) return 3;
  if (Loop == nullptr) Loop = new TSysEdgeVertexPtrList();
  // Visited vertices are kept here rather than marked on the mesh: their
  // values and flags carry the caller's data.
  std::unordered_set<const TSysVertex*> visited{Start};
  Loop->Add(Start);
  TSysVertex* current = Start;
  for (bool moved = true; moved;) {
    moved = false;
    for (TSysFacet* f : *current->Facets) {
      int32_t k = f->IndexOfVertex(current);
      if (k > 2) continue;
      TSysVertex* n = f->Vertex[(k + 1) % 3];
      if (FindNeighbourFacet(f, current, n) != nullptr || visited.count(n)) continue;
      visited.insert(n);
      Loop->Add(n);
      current = n;
      moved = current->Facets != nullptr;
      break;
    }
  }
  int32_t result = Loop->Count < 3 ? 1 : Loop->Count != ExpectedCount ? 4 : 0;
  if (result != 0) SysFreeAndNil(Loop);
  return result;
}

bool VertexOnBoundary(TSysVertex* Vertex) {
  for (TSysEdge* e : *Vertex->GetEdgeList())
    if (e->FacetCount() == 1) return true;
  return false;
}

int32_t NumberBoundaryLoops(TSysModel* Model, bool SelectVertices) {
  if (Model == nullptr || Model->Boundaries.First == nullptr) return 1;
  int32_t i = 0;
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
    loop->Index = i;
    for (TSysVertexPtr* n : loop->Nodes()) {
      n->Tag = i;
      if (SelectVertices) n->Vertex->Flags |= vfSelected;
    }
    ++i;
  }
  return 0;
}

int32_t SelectFacetsAroundLoop(const TSysEdgeVertexPtrList* Loop) {
  if (Loop == nullptr || Loop->First == nullptr) return 1;
  for (TSysVertex* v : *Loop)
    for (TSysFacet* f : FacetsOf(v)) {
      f->Flags |= vfSelected;
      for (TSysVertex* c : f->Vertex) c->Flags |= vfSelected;
    }
  return 0;
}

float BoundaryLength(const TSysEdgeVertexPtrList* Loop) {
  if (Loop == nullptr) return 0.0f;
  double length = 0;
  for (TSysVertexPtr* n : Loop->Nodes())
    if (n->Next) length += VectorDistance3f(n->Vertex->Position(), n->Next->Vertex->Position());
  return static_cast<float>(length);
}

namespace {

// The longest loop (the first of equal ones) and its list position; nil and
// 100000 without loops.
TSysEdgeVertexPtrList* LongestLoop(const TSysModel* model, int32_t& index) {
  TSysEdgeVertexPtrList* longest = nullptr;
  index = 100000;
  float best = -1.0f;
  int32_t i = 0;
  for (TSysEdgeVertexPtrList* loop : model->Boundaries) {
    float length = BoundaryLength(loop);
    if (length > best) {
      best = length;
      longest = loop;
      index = i;
    }
    ++i;
  }
  return longest;
}

}  // namespace

int32_t FindLongestBoundary(TSysModel* Model, int32_t& Index) {
  Index = 100000;
  if (Model == nullptr) return 1;
  LongestLoop(Model, Index);
  return Model->Boundaries.First ? 0 : 1;
}

void LongestBoundaryLoop(TSysModel* Model, TSysEdgeVertexPtrList*& Loop) {
  int32_t index;
  Loop = Model ? LongestLoop(Model, index) : nullptr;
}

void FindTwoLongestBoundaries(TSysModel* Model, TSysEdgeVertexPtrList*& Longest, TSysEdgeVertexPtrList*& Second) {
  if (Model == nullptr || Model->Boundaries.Count < 2) return;
  TSysEdgeVertexPtrList* a = Model->Boundaries.First;
  TSysEdgeVertexPtrList* b = a->NextLoop;
  if (Model->Boundaries.Count == 2) {
    // Two loops: the second wins a tie.
    bool second = BoundaryLength(b) >= BoundaryLength(a);
    Longest = second ? b : a;
    Second = second ? a : b;
    return;
  }
  // The two leaders' lengths are kept, so each loop is measured once.
  float lengthA = BoundaryLength(a), lengthB = BoundaryLength(b);
  bool first = lengthA >= lengthB;
  Longest = first ? a : b;
  Second = first ? b : a;
  float longestLength = first ? lengthA : lengthB;
  float secondLength = first ? lengthB : lengthA;
  for (TSysEdgeVertexPtrList* l : Model->Boundaries) {
    if (l == a || l == b) continue;
    float length = BoundaryLength(l);
    if (longestLength >= length) {
      if (length > secondLength) {
        Second = l;
        secondLength = length;
      }
    } else {
      Second = Longest;
      secondLength = longestLength;
      Longest = l;
      longestLength = length;
    }
  }
}

namespace {

// The loop owning the vertex with the smallest Measure below 1000000; the
// first loop when none is that near.
template <class Measure>
float NearestLoopBy(TSysModel* model, TSysEdgeVertexPtrList*& loop, Measure measure) {
  loop = model ? model->Boundaries.First : nullptr;
  if (loop == nullptr) return 1.0f;
  float best = 1000000.0f;
  for (TSysEdgeVertexPtrList* l : model->Boundaries)
    for (TSysVertex* v : *l) {
      float d = measure(v->Position());
      if (d < best) {
        best = d;
        loop = l;
      }
    }
  return 0.0f;
}

}  // namespace

float FindBoundaryNearestLine(TSysModel* Model, TSysEdgeVertexPtrList*& Loop, const TVector3f& Direction,
                              const TVector3f& LinePoint) {
  return NearestLoopBy(Model, Loop, [&](const TVector3f& p) { return PointLineDistance3f(p, LinePoint, Direction); });
}

float FindBoundaryNearestPoint(TSysModel* Model, TSysEdgeVertexPtrList*& Loop, const TVector3f& P) {
  return NearestLoopBy(Model, Loop, [&](const TVector3f& p) { return VectorSqrDistance3f(p, P); });
}

TSysEdgeVertexPtrList* FindNearestOtherBoundary(TSysModel* Model, const TSysEdgeVertexPtrList* Loop) {
  if (Model == nullptr || Loop == nullptr || Loop->First == nullptr) return nullptr;
  TSysEdgeVertexPtrList* best = nullptr;
  double bestMean = kFarAway;
  for (TSysEdgeVertexPtrList* l : Model->Boundaries) {
    if (l == Loop || l->First == nullptr) continue;
    double sum = 0;
    for (TSysVertex* v : *Loop) sum += LoopMinDistanceToVertex(v, l);
    double mean = sum / Loop->Count;
    if (mean < bestMean) {
      bestMean = mean;
      best = l;
    }
  }
  return best;
}

float LoopMinDistance(const TVector3f& P, const TSysEdgeVertexPtrList* Loop) {
  if (Loop == nullptr) throw Exception("No boundary present.");
  float best = kFarAway;
  for (TSysVertex* v : *Loop) best = std::min(best, Distance(P, v->Position()));
  return best;
}

float LoopMinDistanceToVertex(const TSysVertex* Vertex, const TSysEdgeVertexPtrList* Loop) {
  return LoopMinDistance(Vertex->Position(), Loop);
}

void RemovePathPointsOnBoundaries(TSysModel* Model, TSysEdgeVertexPtrList* Path) {
  if (Model == nullptr || Path == nullptr || Path->First == nullptr) return;
  Model->FindBoundaries();
  if (Model->Boundaries.First == nullptr) return;
  // Each point is judged with the neighbours it has when its turn comes, so
  // a deleted point's neighbours close up before the next one is judged.
  std::vector<TSysVertexPtr*> order;
  for (TSysVertexPtr* n : Path->Nodes()) order.push_back(n);
  for (TSysVertexPtr* r : order) {
    TSysVertexPtr* next = r->Next ? r->Next : Path->First;
    TSysVertexPtr* prev = r->Prev ? r->Prev : Path->LastNode();
    for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
      if (OnLoop(r->Vertex->Position(), loop) && OnLoop(next->Vertex->Position(), loop) &&
          OnLoop(prev->Vertex->Position(), loop)) {
        Path->Delete(r);
        break;
      }
    }
  }
}
