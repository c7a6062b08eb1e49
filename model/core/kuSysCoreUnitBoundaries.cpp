// Boundary loops from the vertex-facet links alone: marking the vertices
// with an open side, tracing them into loops, and (with an edge list)
// stepping from one boundary edge to the next.
//
// Flag bits: the working mark 0x40 marks a boundary vertex still to be
// traced, 0x02 is set with it and stays, the working mark 0x80 is scratch for
// the look-ahead at vertices where several boundary sides meet. Both are the
// tracer's output as much as its scratch: the vertices it did not reach keep
// them, and callers read them. The marking borrows 0x80 as well and leaves
// it clear.

#include <cmath>
#include <unordered_map>
#include <vector>

#include "model/core/SysVertexRingWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

namespace {

constexpr uint32_t kToTrace = wfMark40;
constexpr uint32_t kOnBoundary = vfOpenBoundary;
constexpr uint32_t kScratch = wfMark80;
constexpr uint32_t kTraced = 0xFFFFFF;
constexpr uint32_t kFoundNotTraced = 0x8000;
constexpr double kTwoPi = 6.28318530717958647692;

// Clears the to-trace mark (and every bit above the low byte) and paints
// the vertex as traced.
void SetTraced(TSysVertex* V) {
  V->Flags &= 0xBF;
  V->VertexColor = kTraced;
}

TSysVertex* FirstOtherThan(const TSysVertexPtrList& List, const TSysVertex* Excluded, uint32_t UnlessFlags) {
  for (TSysVertex* v : List)
    if (v != Excluded && (v->Flags & UnlessFlags) == 0) return v;
  return nullptr;
}

// The work of one tracing, counted in facets visited. A file can put
// thousands of open sides at one vertex, and every look-ahead there walks
// the same rings again; so all look-aheads of a tracing share one budget in
// proportion to the mesh, and once it is spent the tracing ends and the
// vertices it did not reach keep their marks.
struct TTraceBudget {
  int64_t Left;
};
thread_local TTraceBudget* gTraceBudget = nullptr;

void Charge(int64_t Work) {
  if (gTraceBudget) gTraceBudget->Left -= Work;
}

bool BudgetSpent() { return gTraceBudget != nullptr && gTraceBudget->Left < 0; }

// Installs a budget for the tracing unless one is running already (a single
// trace called from outside gets its own).
class TTraceBudgetScope {
 public:
  explicit TTraceBudgetScope(const TSysModel& Model)
      : budget_{16 + 256 * (3 * static_cast<int64_t>(Model.Facets.Count) + Model.Vertices.Count)},
        owner_(gTraceBudget == nullptr) {
    if (owner_) gTraceBudget = &budget_;
  }
  ~TTraceBudgetScope() {
    if (owner_) gTraceBudget = nullptr;
  }
  TTraceBudgetScope(const TTraceBudgetScope&) = delete;
  TTraceBudgetScope& operator=(const TTraceBudgetScope&) = delete;

 private:
  TTraceBudget budget_;
  bool owner_;
};

bool WrongSideAlong(const TSysFacet* F, TSysVertex* Current, TSysVertex* D) {
  TSysVertex* e = nullptr;
  for (TSysVertex* c : F->Vertex)
    if (c != Current && c != D) e = c;
  if (e == nullptr) return false;
  TVector3f side = VectorSub3f(D->Position(), Current->Position());
  return VectorDot3f(VectorCross3f(F->Normal, side), VectorSub3f(e->Position(), Current->Position())) < 0;
}

// Whether D lies on the wrong side for a loop that runs with the facets'
// orientation: seen along the first facet that Current and D share.
bool OnWrongSide(TSysVertex* Current, TSysVertex* D) {
  int64_t visited = 0;
  for (TSysFacet* f : Current->Facets) {
    ++visited;
    if (!f->HasVertex(D)) continue;
    Charge(visited);
    return WrongSideAlong(f, Current, D);
  }
  Charge(visited);
  return false;
}

// Marks with the scratch bit those of List that lie on the wrong side seen
// from Current. With many of them one walk over Current's ring decides all,
// instead of one walk each.
void MarkWrongSides(TSysVertex* Current, const TSysVertexPtrList& List) {
  if (List.Count <= 8) {
    for (TSysVertex* d : List)
      if (OnWrongSide(Current, d)) d->Flags |= kScratch;
    return;
  }
  std::unordered_map<TSysVertex*, bool> decided;
  decided.reserve(static_cast<size_t>(List.Count));
  for (TSysVertex* d : List) decided.emplace(d, false);
  size_t open = decided.size();
  int64_t visited = 0;
  for (TSysFacet* f : Current->Facets) {
    ++visited;
    for (TSysVertex* d : f->Vertex) {
      if (d == Current) continue;
      auto it = decided.find(d);
      if (it == decided.end() || it->second) continue;
      it->second = true;
      --open;
      if (WrongSideAlong(f, Current, d)) d->Flags |= kScratch;
    }
    if (open == 0) break;
  }
  Charge(visited + List.Count);
}

}  // namespace

int32_t TSysModel::MarkBoundaryVertices(uint8_t Flag) {
  if (Vertices.Count == 0 || !LinksBuilt) return 0;
  // For a single bit Flag below 0x80 this takes Flag, 0x02, 0x80 and every
  // bit above the low byte off each vertex.
  Vertices.AndFlags(static_cast<uint32_t>(125 - static_cast<int32_t>(Flag)));
  // Each vertex's turn leaves the scratch mark on its open neighbours; none
  // of it is an answer, so none of it stays.
  TClearMarksOnExit scratch(Vertices, kScratch);
  int32_t marked = 0;
  for (TSysVertex* v : Vertices) {
    if ((v->Flags & Flag) != 0 || v->Facets == nullptr) continue;
    if (MarkOpenNeighbours(v)) {
      v->Flags |= static_cast<uint32_t>(Flag) + kOnBoundary;
      ++marked;
    }
  }
  return marked;
}

void TSysModel::GetMarkedNeighbours(uint8_t AFlags, TSysVertex* Vertex, TSysVertexPtrList& List) {
  if (Vertex->Facets == nullptr) return;
  Charge(Vertex->Facets.Count() + 1);
  if (Vertex->Facets.Count() <= 16) {
    for (TSysFacet* f : Vertex->Facets)
      for (TSysVertex* q : f->Vertex) {
        if (q == Vertex || (q->Flags & AFlags) != AFlags) continue;
        if (List.Contains(q))
          List.Remove(q);
        else
          List.Add(q);
      }
    return;
  }
  // A vertex met an odd number of times stays, at the place of its last
  // meeting: the same list as toggling one by one, without searching the
  // list at every meeting (a hub can have thousands).
  struct TSeen {
    int64_t Count = 0;
    int64_t Last = 0;
  };
  std::vector<TSysVertex*> order;
  std::unordered_map<TSysVertex*, TSeen> seen;
  auto meet = [&](TSysVertex* q) {
    TSeen& s = seen[q];
    ++s.Count;
    s.Last = static_cast<int64_t>(order.size());
    order.push_back(q);
  };
  for (TSysVertex* q : List) meet(q);
  for (TSysFacet* f : Vertex->Facets)
    for (TSysVertex* q : f->Vertex)
      if (q != Vertex && (q->Flags & AFlags) == AFlags) meet(q);
  List.Clear();
  for (size_t i = 0; i < order.size(); ++i) {
    const TSeen& s = seen[order[i]];
    if (s.Count % 2 == 1 && s.Last == static_cast<int64_t>(i)) List.Add(order[i]);
  }
}

void TSysModel::FindBoundaries() {
  Boundaries.Clear();
  MarkBoundaryVertices(kToTrace);
  for (TSysVertex* v : Vertices)
    if (v->Flags & kToTrace) v->VertexColor = kFoundNotTraced;
  if (Facets.Count == 0 || !LinksBuilt) return;
  TTraceBudgetScope budget(*this);
  TSysVertexPtrList neighbours;
  for (TSysVertex* v : Vertices) {
    if (BudgetSpent()) break;
    if ((v->Flags & kToTrace) == 0) continue;
    neighbours.Clear();
    GetMarkedNeighbours(kOnBoundary, v, neighbours);
    if (neighbours.Count == 2) TraceBoundary(v);
  }
}

void TSysModel::TraceBoundary(TSysVertex* StartVertex) {
  TTraceBudgetScope budget(*this);
  TSysEdgeVertexPtrList* loop = Boundaries.AddLoop();
  TSysVertexPtrList n;
  TSysVertex* current = StartVertex;
  TSysVertex* previous = nullptr;
  bool scratchCleared = false;
  // Where sides meet at one vertex a loop may pass it more than once, but a
  // loop longer than twice the vertex count only circles (a file can make
  // such meshes); it ends there.
  const int64_t maxSteps = 2 * static_cast<int64_t>(Vertices.Count) + 2;
  for (int64_t step = 0; step < maxSteps && !BudgetSpent(); ++step) {
    loop->Add(current);
    n.Clear();
    GetMarkedNeighbours(kToTrace, current, n);
    TSysVertex* next = nullptr;
    if (previous == nullptr) {
      if (n.Count <= 2) SetTraced(current);
      if (n.Count == 1) {
        next = n.First->Vertex;
      } else if (n.Count > 1) {
        // Start in the direction of the facets' orientation.
        for (TSysVertex* candidate : n) {
          for (TSysFacet* f : current->Facets) {
            int32_t k = f->IndexOfVertex(current);
            if (k < 3 && f->Vertex[(k + 1) % 3] == candidate) {
              next = candidate;
              break;
            }
          }
          if (next) break;
        }
      }
      if (next == nullptr) break;
    } else if (n.Count == 0) {
      SetTraced(current);
      break;
    } else if (n.Count == 1 || (n.Count == 2 && (previous->Flags & kToTrace))) {
      SetTraced(current);
      TSysFacet *f1, *f2;
      if (previous != StartVertex && Facets.GetEdgeFacets(current, StartVertex, f1, f2) && f2 == nullptr) break;
      next = FirstOtherThan(n, previous, 0);
      if (next == nullptr) break;
    } else {
      if (!scratchCleared) {
        Vertices.AndFlags(127);
        scratchCleared = true;
      }
      MarkWrongSides(current, n);
      for (TSysVertex* d : n)
        if ((d->Flags & kScratch) == 0 && !IsBoundaryEnd(StartVertex, current, d)) d->Flags |= kScratch;
      next = FirstOtherThan(n, previous, kScratch);
      if (next == nullptr) break;
    }
    if (next == StartVertex) break;
    previous = current;
    current = next;
  }
  loop->SetCircular(/*Value=*/true);
}

bool TSysModel::IsBoundaryEnd(TSysVertex* Start, TSysVertex* Previous, TSysVertex* Candidate) {
  // A depth-first look-ahead; an explicit stack keeps long chains of shared
  // vertices off the call stack, and a step budget ends walks that circle
  // without reaching Start.
  struct TFrame {
    TSysVertex* Current;
    std::vector<TSysVertex*> Members;
    size_t Next;
    bool Result;
  };
  int64_t budget = 16 + 8 * static_cast<int64_t>(Vertices.Count);
  TSysVertexPtrList n;

  // Walks on from Candidate: 1 when it reaches Start, 0 at a dead end, 2 at
  // a vertex with several ways on, which Branch then holds.
  auto walk = [&](TSysVertex* previous, TSysVertex* current, TFrame& branch) -> int {
    for (;;) {
      if (--budget < 0 || BudgetSpent()) return 0;
      if (current == Start) return 1;
      TSysFacet *f1, *f2;
      if (Facets.GetEdgeFacets(current, Start, f1, f2) && f2 == nullptr) return 1;
      n.Clear();
      GetMarkedNeighbours(kToTrace, current, n);
      if (n.Count == 0) return 0;
      if (n.Count == 1) return 1;
      if (n.Count == 2) {
        TSysVertex* next = FirstOtherThan(n, previous, 0);
        if (next == nullptr || (next->Flags & kScratch)) return 0;
        previous = current;
        current = next;
        continue;
      }
      branch.Current = current;
      branch.Members.clear();
      MarkWrongSides(current, n);
      for (TSysVertex* d : n) branch.Members.push_back(d);
      branch.Next = 0;
      branch.Result = false;
      return 2;
    }
  };

  std::vector<TFrame> stack(1);
  int first = walk(Previous, Candidate, stack.back());
  if (first != 2) return first == 1;
  bool answer = false;
  bool answered = false;  // a child's answer waits for its frame
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    if (answered) {
      TSysVertex* asked = frame.Members[frame.Next - 1];
      if (!answer) asked->Flags |= kScratch;
      frame.Result = frame.Result || answer;
      answered = false;
    }
    while (frame.Next < frame.Members.size() && (frame.Members[frame.Next]->Flags & kScratch)) ++frame.Next;
    if (frame.Next == frame.Members.size()) {
      answer = frame.Result;
      answered = true;
      stack.pop_back();
      continue;
    }
    TSysVertex* from = frame.Current;
    TSysVertex* ask = frame.Members[frame.Next++];
    TFrame child;
    int r = walk(from, ask, child);
    if (r == 2) {
      stack.push_back(std::move(child));
    } else {
      answer = r == 1;
      answered = true;
    }
  }
  return answer;
}

namespace {

// The next boundary edge at the boundary vertex of Edge by the turning angle
// around the vertex normal; Better says which of two angles wins.
template <class Better>
TSysEdge* NextBoundaryEdge(TSysEdge* Edge, double Start, Better better) {
  if (Edge == nullptr || Edge->FacetCount() != 1) return nullptr;
  TSysVertex* v = Edge->GetBoundaryVertex();
  if (v == nullptr || v->Edges == nullptr || v->Facets == nullptr) return nullptr;
  TVector3f normal;
  EstimateVertexNormalWeighted(v, vnwAngle, normal);
  const TVector3d n = MakeVector3d(normal.X, normal.Y, normal.Z);
  const TVector3f p = v->Position();
  TVector3f back = VectorSub3f(Edge->OtherVertex(v)->Position(), p);
  TVector3d d = MakeVector3d(back.X, back.Y, back.Z);
  d = VectorNormalize3d(VectorSub3d(d, VectorScale3d(n, VectorDot3d(d, n))));
  const TVector3d t = VectorCross3d(n, d);
  TSysEdge* best = nullptr;
  double bestAngle = Start;
  for (TSysEdge* e : v->Edges) {
    if (e == Edge) continue;
    TSysVertex* w = e->GetBoundaryVertex();
    if (w == nullptr || w == v) continue;
    TVector3f toW = VectorSub3f(w->Position(), p);
    TVector3d ev = MakeVector3d(toW.X, toW.Y, toW.Z);
    double x = VectorDot3d(d, ev), y = VectorDot3d(t, ev);
    double length = std::sqrt(x * x + y * y);
    if (!(length > 0)) continue;
    double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, x / length)));
    if (y <= 0) angle = kTwoPi - angle;
    if (better(angle, bestAngle)) {
      best = e;
      bestAngle = angle;
    }
  }
  return best;
}

}  // namespace

TSysEdge* TSysModel::GetNextBoundaryEdgeMinAngle(TSysEdge* Edge) {
  if (EdgeList == nullptr) return nullptr;
  return NextBoundaryEdge(Edge, kTwoPi, [](double a, double best) { return a < best; });
}

TSysEdge* TSysModel::GetNextBoundaryEdgeMaxAngle(TSysEdge* Edge) {
  if (EdgeList == nullptr) return nullptr;
  return NextBoundaryEdge(Edge, 0.0, [](double a, double best) { return a > best; });
}
