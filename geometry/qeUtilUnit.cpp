// Boundary loops: building, tracing and the loop queries.

#include "geometry/qeUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/ijPointReductionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysFacetSides.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr uint32_t kChained = wfMark40;
constexpr float kFarAway = 3.4e38f;

float UtilDistance(const TVector3f& a, const TVector3f& b) { return std::sqrt(VectorSqrDistance3f(a, b)); }

bool OnLoop(const TVector3f& p, const TSysEdgeVertexPtrList* loop) {
  for (TSysVertex* v : *loop)
    if (VectorDistance3f(v->Position(), p) <= 1e-7f) return true;
  return false;
}

}  // namespace

namespace {

constexpr double kUtilTwoPi = 6.28318530717958647692;

// The open sides of a model without an edge list, found the way the edge
// list would create its edges and in its order, without creating any: the
// loops come out as they would from the edge list, at a fraction of the
// time and memory on a large scan, where the open sides are few.
class TOpenSides {
 public:
  // Head is the side's end in the winding of its facet (the edge's boundary
  // vertex), Tail the other end.
  struct TSide {
    TSysVertex* Tail;
    TSysVertex* Head;
  };

  // With MeanSide, the mean side of the model's facets comes from the same
  // walk.
  explicit TOpenSides(TSysModel& Model, float* MeanSide = nullptr) {
    const bool hadLinks = Model.LinksBuilt;
    Model.BuildVertexFacetLinks(/*UsePool=*/true);
    try {
      Walk(Model, MeanSide);
    } catch (...) {
      if (!hadLinks) Model.FreeVertexFacetLinks();
      throw;
    }
    at_.reserve(2 * sides_.size());
    for (size_t k = 0; k < sides_.size(); ++k) {
      at_.emplace_back(sides_[k].Tail, static_cast<int32_t>(k));
      at_.emplace_back(sides_[k].Head, static_cast<int32_t>(k));
    }
    std::sort(at_.begin(), at_.end());
  }

  size_t Count() const { return sides_.size(); }
  const TSide& operator[](size_t k) const { return sides_[k]; }

  // The side that the chain takes after side K: of the open sides leaving
  // K's head, the one of the smallest turn around the vertex normal, as
  // the edge list's boundary walk chooses it (the first of equal turns in
  // edge order); -1 when there is none.
  int32_t Next(int32_t K) const {
    TSysVertex* v = sides_[static_cast<size_t>(K)].Head;
    if (!HasFacetLinks(v)) return -1;
    TVector3f normal;
    EstimateVertexNormalWeighted(v, vnwAngle, normal);
    const TVector3d n = MakeVector3d(normal.X, normal.Y, normal.Z);
    const TVector3f p = v->Position();
    TVector3f back = VectorSub3f(sides_[static_cast<size_t>(K)].Tail->Position(), p);
    TVector3d d = MakeVector3d(back.X, back.Y, back.Z);
    d = VectorNormalize3d(VectorSub3d(d, VectorScale3d(n, VectorDot3d(d, n))));
    const TVector3d t = VectorCross3d(n, d);
    int32_t best = -1;
    double bestAngle = kUtilTwoPi;
    auto it = std::lower_bound(at_.begin(), at_.end(), std::pair<TSysVertex*, int32_t>(v, -1));
    for (; it != at_.end() && it->first == v; ++it) {
      if (it->second == K) continue;
      TSysVertex* w = sides_[static_cast<size_t>(it->second)].Head;
      if (w == v) continue;
      TVector3f toW = VectorSub3f(w->Position(), p);
      TVector3d ev = MakeVector3d(toW.X, toW.Y, toW.Z);
      double x = VectorDot3d(d, ev), y = VectorDot3d(t, ev);
      double length = std::sqrt(x * x + y * y);
      if (!(length > 0)) continue;
      double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, x / length)));
      if (y <= 0) angle = kUtilTwoPi - angle;
      if (angle < bestAngle) {
        best = it->second;
        bestAngle = angle;
      }
    }
    return best;
  }

 private:
  // The corners that follow and precede V in F's winding; false when V is
  // no corner of F.
  static bool CornersAround(const TSysFacet* f, const TSysVertex* v, const TSysVertex*& next, const TSysVertex*& prev) {
    const TSysVertex* a = f->Vertex[0];
    const TSysVertex* b = f->Vertex[1];
    const TSysVertex* c = f->Vertex[2];
    if (a == v) {
      next = b, prev = c;
    } else if (b == v) {
      next = c, prev = a;
    } else if (c == v) {
      next = a, prev = b;
    } else {
      return false;
    }
    return true;
  }

  // Whether every side at V is met by exactly two facets of opposite
  // winding: each facet at V is a proper triangle holding V once, the
  // corners that follow V in the facets are all different, and the corners
  // that precede V are the same set. Such a vertex has no open side and no
  // side that the edge list refuses, and neither has any side to it,
  // whichever end the walk meets first; the walk passes it by without
  // looking at its neighbours.
  static bool Closed(const TSysVertex* v) {
#if defined(__SSE2__)
    // The same test on fans of up to eight facets, the common case, with the
    // corners compared four at a time by the low halves of their addresses;
    // when all addresses share V's high half, those decide. Two conditions
    // of the full test are left out: with the corners before V a
    // permutation of those after, a corner before that is nil or V would be
    // one after.
    constexpr int kFast = 8;
    static_assert(alignof(TSysVertex) > 1, "an odd address marks an unused lane");
    alignas(16) uint32_t after[kFast];
    alignas(16) uint32_t before[kFast];
    _mm_store_si128(reinterpret_cast<__m128i*>(before), _mm_set1_epi32(1));
    _mm_store_si128(reinterpret_cast<__m128i*>(before + 4), _mm_set1_epi32(1));
    const uint64_t self = reinterpret_cast<uintptr_t>(v);
    uint64_t apart = 0;
    int n = 0;
    for (const TSysFacet* f : FacetsOf(v)) {
      if (n == kFast) return ClosedExact(v);
      const TSysVertex* next;
      const TSysVertex* prev;
      if (!CornersAround(f, v, next, prev)) return false;
      if (next == nullptr || next == v || next == prev) return false;
      const uint64_t p = reinterpret_cast<uintptr_t>(next);
      const uint64_t q = reinterpret_cast<uintptr_t>(prev);
      apart |= (p ^ self) | (q ^ self);
      after[n] = static_cast<uint32_t>(p);
      before[n] = static_cast<uint32_t>(q);
      ++n;
    }
    if ((apart >> 32) != 0) return ClosedExact(v);
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(before));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(before + 4));
    // Row I holds the corners before V equal to corner I after it: the test
    // holds when every row has one and together they have all.
    uint32_t twice = 0, all = 0;
    for (int i = 0; i < n; ++i) {
      const __m128i x = _mm_set1_epi32(static_cast<int32_t>(after[i]));
      const uint32_t row = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, low)))) |
                           (static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, high)))) << 4);
      twice |= row & (row - 1);
      all |= row;
    }
    return twice == 0 && all == (1u << n) - 1;
#else
    return ClosedExact(v);
#endif
  }

  // The full test, on fans of up to sixteen facets.
  static bool ClosedExact(const TSysVertex* v) {
    constexpr int kMaxFan = 16;
    const TSysVertex* after[kMaxFan];
    const TSysVertex* before[kMaxFan];
    int n = 0;
    for (const TSysFacet* f : FacetsOf(v)) {
      if (n == kMaxFan) return false;
      const TSysVertex* next;
      const TSysVertex* prev;
      if (!CornersAround(f, v, next, prev)) return false;
      // With V one corner, the facet is proper when the other two are set,
      // differ from V and from each other.
      if (next == nullptr || prev == nullptr || next == v || prev == v || next == prev) return false;
      after[n] = next, before[n] = prev;
      ++n;
    }
    // The corners after V are all different and each is found among those
    // before (so those are the same set) exactly when the first corner
    // before that equals each corner after is found and is found for no
    // other: equal corners after would find the same one.
    uint32_t found = 0;
    for (int i = 0; i < n; ++i) {
      int j = 0;
      while (j < n && before[j] != after[i]) ++j;
      if (j == n || (found & (1u << j)) != 0) return false;
      found |= 1u << j;
    }
    return true;
  }

  // Each vertex in list order meets the sides to its neighbours not walked
  // yet, in the order of its facet list and their corners; a side met by two
  // facets of the same winding is refused as the edge list refuses it. Only
  // the vertices that are not closed are walked (their flag words number
  // them meanwhile and come back afterwards): a side to a closed vertex
  // adds nothing and refuses nothing.
  void Walk(TSysModel& model, float* meanSide) {
    std::vector<TSysVertex*> open;
    // The mean side sums the facets in list order as the facet list's own
    // mean does; two facets are taken with each vertex (a closed mesh has
    // about twice as many), so that the waits of the two walks on memory
    // overlap.
    auto facet = model.Facets.begin();
    const auto facetsEnd = model.Facets.end();
    double sum = 0;
    const auto addFacets = [&] {
      TSysFacet* first = *facet;
      if (++facet == facetsEnd) {
        sum += FacetSideSum(first);
        return;
      }
      AddFacetSideSums(first, *facet, sum);
      ++facet;
    };
    // The facets of the vertex a few places ahead are fetched meanwhile: the
    // test waits on memory far longer than it computes.
    constexpr int kAhead = 8;
    TSysVertex* ahead = model.Vertices.First;
    int32_t aheadLeft = model.Vertices.Count;
    for (int k = 0; k < kAhead && aheadLeft > 0; ++k, --aheadLeft) ahead = ahead->Next;
    for (TSysVertex* v : model.Vertices) {
      if (aheadLeft > 0) {
        for (const TSysFacet* f : FacetsOf(ahead)) __builtin_prefetch(f);
        ahead = ahead->Next;
        --aheadLeft;
      }
      if (meanSide && facet != facetsEnd) addFacets();
      if (HasFacetLinks(v) && !Closed(v)) open.push_back(v);
    }
    if (meanSide) {
      while (facet != facetsEnd) addFacets();
      *meanSide = model.Facets.Count == 0 ? 0 : static_cast<float>(sum / (3.0 * model.Facets.Count));
    }
    std::vector<uint32_t> saved;
    saved.reserve(open.size());
    for (TSysVertex* v : open) {
      saved.push_back(v->Flags);
      v->Flags = 0;
    }
    struct TRestore {
      const std::vector<TSysVertex*>& Open;
      const std::vector<uint32_t>& Saved;
      ~TRestore() {
        for (size_t i = 0; i < Open.size(); ++i) Open[i]->Flags = Saved[i];
      }
    } restore{open, saved};
    std::vector<TSysVertex*> sorted(open);
    std::sort(sorted.begin(), sorted.end());
    const auto walked = [&](const TSysVertex* q) { return std::binary_search(sorted.begin(), sorted.end(), q); };

    struct TJoined {
      TSysVertex* Other;
      // Facets whose side ends at the walked vertex (0) or at Other (1).
      TSysFacet* Facet[2];
    };
    std::vector<TJoined> joined;
    int32_t b = 0;
    for (TSysVertex* v : open) {
      ++b;
      v->Flags = static_cast<uint32_t>(b);
      joined.clear();
      for (TSysFacet* f : FacetsOf(v)) {
        const int iv = f->IndexOfVertex(v);
        for (int i = 0; i < 3; ++i) {
          TSysVertex* q = f->Vertex[i];
          if (i == iv || q == nullptr || q == v || !HasFacetLinks(q) || !walked(q)) continue;
          const int32_t mark = static_cast<int32_t>(q->Flags);
          if (mark > 0) continue;
          TJoined* side = nullptr;
          if (mark != -b) {
            q->Flags = static_cast<uint32_t>(-b);
            side = &joined.emplace_back(TJoined{q, {nullptr, nullptr}});
          } else {
            for (TJoined& j : joined)
              if (j.Other == q) side = &j;
          }
          const int slot = f->Vertex[(i + 1) % 3] == v ? 0 : 1;
          if (side->Facet[slot]) throw Exception(slot == 0 ? "Edge facet 0 is not nil" : "Edge facet 1 is not nil");
          side->Facet[slot] = f;
        }
      }
      for (const TJoined& j : joined) {
        if (j.Facet[0] && !j.Facet[1]) sides_.push_back({j.Other, v});
        if (j.Facet[1] && !j.Facet[0]) sides_.push_back({v, j.Other});
      }
    }
  }

  std::vector<TSide> sides_;
  // Each side under both its ends, in side order per vertex.
  std::vector<std::pair<TSysVertex*, int32_t>> at_;
};

}  // namespace

namespace {

void BuildLoops(TSysModel* Model, TSysBoundaryList& Boundaries, float* MeanSide) {
  Boundaries.Clear();
  if (!Model->HasEdgeList()) {
    const TOpenSides sides(*Model, MeanSide);
    std::vector<bool> chained(sides.Count(), false);
    for (size_t start = 0; start < sides.Count(); ++start) {
      if (chained[start]) continue;
      TSysEdgeVertexPtrList* loop = Boundaries.AddLoop();
      int32_t k = static_cast<int32_t>(start);
      do {
        loop->Add(sides[static_cast<size_t>(k)].Head);
        chained[static_cast<size_t>(k)] = true;
        k = sides.Next(k);
        if (k < 0) throw Exception("Invalid model");
      } while (!chained[static_cast<size_t>(k)]);
      loop->SetCircular(/*Value=*/true);
    }
    return;
  }
  if (MeanSide) Model->Facets.GetMeanEdgeLength(*MeanSide);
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
    loop->SetCircular(/*Value=*/true);
  }
}

}  // namespace

void BuildBoundaryLoops(TSysModel* Model, TSysBoundaryList& Boundaries) { BuildLoops(Model, Boundaries, nullptr); }

void BuildBoundaryLoops(TSysModel* Model, TSysBoundaryList& Boundaries, float& MeanSide) {
  BuildLoops(Model, Boundaries, &MeanSide);
}

int32_t TraceBoundaryFromVertex(TSysEdgeVertexPtrList*& Loop, TSysVertex* Start, int32_t ExpectedCount) {
  if (Start == nullptr) return 2;
  if (!HasFacetLinks(Start)) return 3;
  if (Loop == nullptr) Loop = new TSysEdgeVertexPtrList();
  // Visited vertices are kept here rather than marked on the mesh: their
  // values and flags carry the caller's data.
  std::unordered_set<const TSysVertex*> visited{Start};
  Loop->Add(Start);
  TSysVertex* current = Start;
  for (bool moved = true; moved;) {
    moved = false;
    for (TSysFacet* f : FacetsOf(current)) {
      int32_t k = f->IndexOfVertex(current);
      if (k > 2) continue;
      TSysVertex* n = f->Vertex[(k + 1) % 3];
      if (FindNeighbourFacet(f, current, n) != nullptr || visited.count(n)) continue;
      visited.insert(n);
      Loop->Add(n);
      current = n;
      moved = HasFacetLinks(current);
      break;
    }
  }
  int32_t result = Loop->Count < 3 ? 1 : Loop->Count != ExpectedCount ? 4 : 0;
  if (result != 0) SysFreeAndNil(Loop);
  return result;
}

bool VertexOnBoundary(TSysVertex* Vertex) {
  // A vertex without an edge list is given an empty one.
  Vertex->GetEdgeList();
  for (TSysEdge* e : EdgesOf(Vertex))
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
    // The sum only grows: a loop whose partial mean is already no better
    // than the best cannot win, and the rest of its sum is not needed.
    double sum = 0;
    bool beaten = false;
    for (TSysVertex* v : *Loop) {
      sum += LoopMinDistanceToVertex(v, l);
      if (sum / Loop->Count >= bestMean) {
        beaten = true;
        break;
      }
    }
    if (beaten) continue;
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
  for (TSysVertex* v : *Loop) best = std::min(best, UtilDistance(P, v->Position()));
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

bool EstimateBottomPlane(TSysModel* Model, TVector3f& Point, TVector3f& Normal, int32_t Iterations,
                         float DistanceFactor, float KeepFraction) {
  if (Model == nullptr) return false;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->FindBoundaries();
  int32_t index;
  TSysEdgeVertexPtrList* rim = LongestLoop(Model, index);
  while (Model->Boundaries.First != rim) Model->Boundaries.Delete(Model->Boundaries.First);
  while (rim != nullptr && Model->Boundaries.Last != rim) Model->Boundaries.Delete(Model->Boundaries.Last);
  if (rim == nullptr || rim->Count < 3) return false;
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : *rim) points.push_back(v);
  const size_t keep = std::max<size_t>(3, static_cast<size_t>(std::ceil(KeepFraction * points.size())));
  TVector3f n{}, centre{};
  for (int32_t round = 0;; ++round) {
    TList list;
    for (TSysVertex* v : points) list.Add(v);
    const float rms = FitPlaneToPoints(list, n, centre);
    if (!std::isfinite(rms) || !std::isfinite(n.X) || VectorLength3f(n) < 0.5f) return false;
    if (round >= Iterations || rms <= 0) break;
    const auto distance = [&](const TSysVertex* v) {
      return std::fabs(VectorDot3f(VectorSub3f(v->Position(), centre), n));
    };
    std::stable_sort(points.begin(), points.end(),
                     [&](const TSysVertex* a, const TSysVertex* b) { return distance(a) < distance(b); });
    // The spread of the rim from the median distance, which the strays
    // themselves cannot inflate.
    const double spread = 1.4826 * distance(points[points.size() / 2]);
    const double limit = std::max(DistanceFactor * spread, 1e-6);
    size_t kept = points.size();
    while (kept > keep && distance(points[kept - 1]) > limit) --kept;
    if (kept == points.size()) break;
    points.resize(kept);
  }
  double mx = 0, my = 0, mz = 0;
  for (const TSysVertex* v : Model->Vertices) {
    mx += v->X;
    my += v->Y;
    mz += v->Z;
  }
  const double count = std::max(1, Model->Vertices.Count);
  const TVector3f mean{static_cast<float>(mx / count), static_cast<float>(my / count), static_cast<float>(mz / count)};
  if (VectorDot3f(VectorSub3f(mean, centre), n) > 0) n = VectorScale3f(n, -1);
  Point = centre;
  Normal = n;
  return true;
}
