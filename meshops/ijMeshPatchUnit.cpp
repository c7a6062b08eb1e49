#include "meshops/ijMeshPatchUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "geometry/qeUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/search/puFacetIntersectUnit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ijMeshPatchUnit {

namespace {

constexpr uint32_t kNewFacetFlags = 0x01 | 0x40;
// Candidates steeper than about 80 degrees wait in heaps of their own.
constexpr double kSteepQuality = 0.1736;

TVector3d MeshPatchP3d(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

TSysFacet* FirstFacet(const TijEdge* E) { return E->Facets.First ? E->Facets.First->Facet : nullptr; }

int32_t CountFacetsBetween(TSysVertex* A, TSysVertex* B) { return TijEdge(A, B).Facets.Count; }

// The angle between two unit vectors in radians.
double AngleBetween(const TVector3d& A, const TVector3d& B) {
  return std::acos(std::clamp(VectorDot3d(A, B), -1.0, 1.0));
}

// A triangle (Cross: twice its area along the normal) whose height is a
// millionth of its longest side or less has no normal to rate it by.
bool Degenerate(const TVector3d& Cross, const TVector3d& A, const TVector3d& B, const TVector3d& C) {
  const double longest = std::max({VectorSqrDistance3d(A, B), VectorSqrDistance3d(B, C), VectorSqrDistance3d(C, A)});
  return VectorLength3d(Cross) <= 1e-6 * longest;
}

// A stand-in facet over three vertices with a given normal, for the segment
// test of a triangle that does not exist yet.
class TProbeFacet {
 public:
  TProbeFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C, const TVector3d& N) {
    facet_.Vertex[0] = A;
    facet_.Vertex[1] = B;
    facet_.Vertex[2] = C;
    facet_.Normal = Vector3dTo3f(N);
  }
  bool Crossed(const TVector3f& From, const TVector3f& To) const {
    TVector3d x;
    return SegmentFacetIntersection(From, To, &facet_, 0, x) == 1;
  }

 private:
  TSysFacet facet_;
};

// A box that holds every point the intrusion tests can accept for a
// triangle: a point in it (in the prism over the triangle along N, nearer
// than Tolerance to its plane) and a crossing point of a front edge (on the
// triangle). A front edge whose box does not meet it needs no test. Where N
// is not the triangle's normal (a triangle without area) the box holds
// everything.
class TReach {
 public:
  // A box that holds everything.
  TReach() = default;
  TReach(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3d& N, float Tolerance) {
    const TVector3d a = Vector3fTo3d(A), b = Vector3fTo3d(B), c = Vector3fTo3d(C);
    const TVector3d cross = VectorCross3d(VectorSub3d(b, a), VectorSub3d(c, a));
    const double area = VectorLength3d(cross);
    // Within about 1.4e-3 of the normal: the prism leans by no more, and
    // the crossing point stays as near the triangle.
    if (!(area > 0) || !(std::fabs(VectorDot3d(cross, N)) >= (1 - 1e-6) * area) ||
        !(std::fabs(VectorLength3d(N) - 1) < 1e-6))
      return;
    for (int k = 0; k < 3; ++k) {
      lo_[k] = std::min({A[k], B[k], C[k]});
      hi_[k] = std::max({A[k], B[k], C[k]});
    }
    double extent = 0, size = 0;
    for (int k = 0; k < 3; ++k) {
      extent = std::max(extent, double(hi_[k]) - lo_[k]);
      size = std::max({size, std::fabs(double(lo_[k])), std::fabs(double(hi_[k]))});
    }
    // The slack covers the lean and the rounding of the tests, generously.
    const double margin = double(Tolerance) + 0.05 * extent + 1e-5 * (1 + size);
    for (int k = 0; k < 3; ++k) {
      lo_[k] -= margin;
      hi_[k] += margin;
    }
    bounded_ = true;
  }
  bool Bounded() const { return bounded_; }
  const double* Lo() const { return lo_; }
  const double* Hi() const { return hi_; }
  // True when no point of the segment P-Q lies in the box.
  bool Misses(const TVector3f& P, const TVector3f& Q) const {
    if (!bounded_) return false;
    for (int k = 0; k < 3; ++k)
      if (std::max(P[k], Q[k]) < lo_[k] || std::min(P[k], Q[k]) > hi_[k]) return true;
    return false;
  }

 private:
  bool bounded_ = false;
  double lo_[3] = {}, hi_[3] = {};
};

// The nearest float at or below D, and at or above.
float FloatBelow(double D) {
  float f = static_cast<float>(D);
  return double(f) > D ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float FloatAbove(double D) {
  float f = static_cast<float>(D);
  return double(f) < D ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// The front's edges in no particular order, with their segments' boxes in
// single precision: the intrusion and cover tests ask for every candidate
// which front edges may come near its triangle, most lie far from it, and
// the boxes of four edges are compared at once.
class TFrontBoxes {
 public:
  void Clear() {
    for (TijEdge* e : edges_) e->FrontSlot = -1;
    edges_.clear();
    for (int k = 0; k < 3; ++k) {
      lo_[k].clear();
      hi_[k].clear();
    }
  }
  void Add(TijEdge* E) {
    E->FrontSlot = static_cast<int32_t>(edges_.size());
    edges_.push_back(E);
    const TVector3f p = E->V0->Position(), q = E->V1->Position();
    for (int k = 0; k < 3; ++k) {
      lo_[k].push_back(std::min(p[k], q[k]));
      hi_[k].push_back(std::max(p[k], q[k]));
    }
  }
  void Remove(TijEdge* E) {
    const int32_t slot = E->FrontSlot;
    if (slot < 0) return;
    TijEdge* last = edges_.back();
    edges_[slot] = last;
    last->FrontSlot = slot;
    edges_.pop_back();
    for (int k = 0; k < 3; ++k) {
      lo_[k][slot] = lo_[k].back();
      hi_[k][slot] = hi_[k].back();
      lo_[k].pop_back();
      hi_[k].pop_back();
    }
    E->FrontSlot = -1;
  }
  // Visit (edge) for the edges whose boxes may meet Reach's box (for every
  // edge when it has none) until one answers true; answers whether one did.
  // Only edges wholly beyond the box on an axis are passed over: the float
  // bounds lie at or outside the box.
  template <class TVisit>
  bool Any(const TReach& Reach, TVisit&& Visit) const {
    const size_t n = edges_.size();
    if (!Reach.Bounded()) {
      for (const TijEdge* e : edges_)
        if (Visit(e)) return true;
      return false;
    }
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = FloatBelow(Reach.Lo()[k]);
      hi[k] = FloatAbove(Reach.Hi()[k]);
    }
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
      __m128 beyond = _mm_setzero_ps();
      for (int k = 0; k < 3; ++k) {
        beyond = _mm_or_ps(beyond, _mm_cmplt_ps(_mm_loadu_ps(hi_[k].data() + i), _mm_set1_ps(lo[k])));
        beyond = _mm_or_ps(beyond, _mm_cmpgt_ps(_mm_loadu_ps(lo_[k].data() + i), _mm_set1_ps(hi[k])));
      }
      for (auto near = static_cast<unsigned>(~_mm_movemask_ps(beyond) & 15); near != 0; near &= near - 1)
        if (Visit(edges_[i + std::countr_zero(near)])) return true;
    }
#endif
    for (; i < n; ++i) {
      bool beyond = false;
      for (int k = 0; k < 3; ++k) beyond = beyond || hi_[k][i] < lo[k] || lo_[k][i] > hi[k];
      if (!beyond && Visit(edges_[i])) return true;
    }
    return false;
  }

 private:
  std::vector<TijEdge*> edges_;
  std::vector<float> lo_[3], hi_[3];
};

class TFillRun {
 public:
  TFillRun(TSysModel* AModel, float AngleDeg, float AMaxEdgeLength)
      : model_(AModel),
        cosAngle_(static_cast<float>(std::cos(static_cast<float>(AngleDeg / 180.0f * static_cast<float>(M_PI))))),
        maxEdgeLength_(AMaxEdgeLength) {}

  int32_t Run(TSysEdgeVertexPtrList* Loop, int32_t MaxSteps);

 private:
  bool BuildPatchEdges(TSysEdgeVertexPtrList* Loop);
  TijEdge* FrontAt(int32_t I) const {
    const int32_t n = static_cast<int32_t>(front_.size());
    return front_[((I % n) + n) % n];
  }
  void TryThreeEdgesPatch(int32_t I);
  void TryFourEdgesPatch(int32_t I, int32_t Variant);
  void Register(std::unique_ptr<TijMeshPatch> Patch, bool FourEdges, std::initializer_list<TijEdge*> Edges,
                bool LastResort = false);
  // True when a front vertex other than the corners lies in the triangle or
  // on one of its sides, near its plane.
  bool Covers(TSysVertex* A, TSysVertex* B, TSysVertex* C, const TVector3d& N) const;
  TijMeshPatch* PopValid();
  void CloseLastTriangle(TijEdge* E1, TijEdge* E2, TijEdge* E3);
  // True when a front vertex outside Skip lies in the triangle (closer than
  // half the mean edge length to its plane) and InsideRejects, or a front
  // edge from such a vertex crosses it.
  bool Intrudes(TSysVertex* A, TSysVertex* B, TSysVertex* C, const TVector3d& N, bool InsideRejects,
                std::initializer_list<const TSysVertex*> Skip) const;

  TSysModel* model_;
  float cosAngle_;
  float maxEdgeLength_;
  double meanLength_ = 0;
  std::vector<std::unique_ptr<TijEdge>> allEdges_;
  TijEdgeList front_;
  // The front's edges again, for the intrusion and cover tests.
  TFrontBoxes boxes_;
  std::vector<std::unique_ptr<TijMeshPatch>> patches_;
  // Three-edge flat, four-edge flat, three-edge steep, four-edge steep: the
  // order they are drawn from.
  THeap heaps_[4];
};

bool TFillRun::BuildPatchEdges(TSysEdgeVertexPtrList* Loop) {
  TSysVertexPtr* node = Loop->First;
  double sum = 0;
  for (int32_t i = 0; i < Loop->Count; ++i, node = node->Next) {
    TSysVertexPtr* next = node->Next;
    if (next == nullptr || (Loop->Circular && i == Loop->Count - 1)) {
      if (!Loop->Circular) break;
      next = Loop->First;
    }
    allEdges_.push_back(std::make_unique<TijEdge>(node->Vertex, next->Vertex));
    sum += VectorDistance3d(MeshPatchP3d(node->Vertex), MeshPatchP3d(next->Vertex));
  }
  if (allEdges_.empty()) return false;
  meanLength_ = sum / static_cast<double>(allEdges_.size());
  for (auto& e : allEdges_) {
    if (e->Facets.Count != 1) return false;
    front_.push_back(e.get());
  }
  return true;
}

bool TFillRun::Intrudes(TSysVertex* A, TSysVertex* B, TSysVertex* C, const TVector3d& N, bool InsideRejects,
                        std::initializer_list<const TSysVertex*> Skip) const {
  const TProbeFacet probe(A, B, C, N);
  const TVector3f a = A->Position(), b = B->Position(), c = C->Position();
  const float tolerance = static_cast<float>(meanLength_ * 0.5);
  const TReach reach(a, b, c, N, tolerance);
  auto skipped = [&](const TSysVertex* v) { return std::find(Skip.begin(), Skip.end(), v) != Skip.end(); };
  // Each edge's test stands on its own: the edges may come in any order.
  return boxes_.Any(reach, [&](const TijEdge* e) {
    if (reach.Misses(e->V0->Position(), e->V1->Position())) return false;
    for (TSysVertex* v : {e->V0, e->V1}) {
      if (skipped(v)) continue;
      if (InsideRejects && PointInTriangle(v->Position(), a, b, c, N, tolerance)) return true;
      if (v == e->V0 && probe.Crossed(e->V0->Position(), e->V1->Position())) return true;
    }
    return false;
  });
}

bool TFillRun::Covers(TSysVertex* A, TSysVertex* B, TSysVertex* C, const TVector3d& N) const {
  const TVector3d a = MeshPatchP3d(A), b = MeshPatchP3d(B), c = MeshPatchP3d(C);
  const double tolerance = meanLength_ * 0.5;
  // Sides as planes facing inwards; a point on a side counts as covered.
  const double scale = 1e-9 * std::max(VectorSqrDistance3d(a, b), VectorSqrDistance3d(b, c));
  auto inside = [&](const TVector3d& p, const TVector3d& from, const TVector3d& to) {
    return VectorDot3d(VectorCross3d(VectorSub3d(to, from), N), VectorSub3d(p, from)) >= -scale;
  };
  // The box of the intrusion tests also holds every point this test accepts
  // when no corner is sharper than about 0.06 degrees: the sides' slack then
  // widens the triangle by at most 0.2 % of its longest side, far below the
  // box's margin. A sliver's slack reaches further, and it is tested whole.
  const double longest = std::max({VectorSqrDistance3d(a, b), VectorSqrDistance3d(b, c), VectorSqrDistance3d(c, a)});
  // A box without bounds passes every edge to the test.
  const TReach reach = VectorLength3d(VectorCross3d(VectorSub3d(b, a), VectorSub3d(c, a))) >= 1e-3 * longest
                           ? TReach(A->Position(), B->Position(), C->Position(), N, static_cast<float>(tolerance))
                           : TReach();
  // Each front vertex's test stands on its own: the edges may come in any
  // order, and an edge whose box misses the reach has its start outside it.
  return boxes_.Any(reach, [&](const TijEdge* e) {
    const TSysVertex* v = e->V0;
    if (v == A || v == B || v == C) return false;
    const TVector3f q = v->Position();
    if (reach.Misses(q, q)) return false;
    const TVector3d p = Vector3fTo3d(q);
    return inside(p, a, b) && inside(p, b, c) && inside(p, c, a) &&
           std::fabs(VectorDot3d(N, VectorSub3d(p, a))) < tolerance;
  });
}

void TFillRun::Register(std::unique_ptr<TijMeshPatch> Patch, bool FourEdges, std::initializer_list<TijEdge*> Edges,
                        bool LastResort) {
  TijMeshPatch* p = Patch.get();
  patches_.push_back(std::move(Patch));
  for (TijEdge* e : Edges) e->Patches.push_back(p);
  const bool steep = LastResort || p->Quality <= kSteepQuality;
  // Last resorts rank below every steep candidate (keys of -1 and more).
  p->Key = static_cast<float>(LastResort ? p->Quality - 3 : steep ? p->Quality : -p->Score);
  heaps_[(steep ? 2 : 0) + (FourEdges ? 1 : 0)].Push(p);
}

void TFillRun::TryThreeEdgesPatch(int32_t I) {
  TijEdge* e1 = FrontAt(I);
  TijEdge* e2 = FrontAt(I + 1);
  TSysFacet* f1 = FirstFacet(e1);
  TSysFacet* f2 = FirstFacet(e2);
  if (f1 == nullptr || f2 == nullptr || f1 == f2) return;
  TSysVertex* a = e1->V0;
  TSysVertex* b = e1->V1;
  TSysVertex* c = e2->V1;
  // A front that touches itself would give a triangle with a corner twice.
  if (a == b || b == c || a == c) return;
  const TVector3d pa = MeshPatchP3d(a), pb = MeshPatchP3d(b), pc = MeshPatchP3d(c);
  const TVector3d cross = VectorCross3d(VectorSub3d(pc, pb), VectorSub3d(pb, pa));
  const bool flat = Degenerate(cross, pa, pb, pc);
  const TVector3d n = VectorNormalize3d(cross);
  const double quality = std::min(VectorDot3d3f(n, f1->Normal), VectorDot3d3f(n, f2->Normal));
  const float turn = VectorDot3f(VectorNormalize3f(VectorSub3f(b->Position(), a->Position())),
                                 VectorNormalize3f(VectorSub3f(c->Position(), b->Position())));
  const bool large = front_.size() > 4;
  if (large && (flat || !(turn < 0 && quality > cosAngle_))) return;
  if (!(VectorDistance3d(pa, pb) < maxEdgeLength_ && VectorDistance3d(pa, pc) < maxEdgeLength_ &&
        VectorDistance3d(pb, pc) < maxEdgeLength_))
    return;
  if (Intrudes(a, b, c, n, large, {a, b, c})) return;
  auto p = std::make_unique<TijThreeEdgesPatch>();
  p->FirstEdge = e1;
  p->SecondEdge = e2;
  p->Quality = quality;
  p->Score = turn;
  // A candidate over another front vertex, even one on its sides, would fold
  // the facets that follow, and so would one without area or one that leaves
  // a last triangle without area or turned over: such a candidate waits
  // until nothing else is left.
  bool lastResort = flat || Covers(a, b, c, n);
  if (front_.size() == 4) {
    const TVector3d pd = MeshPatchP3d(FrontAt(I + 2)->V1);
    const TVector3d rest = VectorCross3d(VectorSub3d(pa, pd), VectorSub3d(pd, pc));
    lastResort = lastResort || Degenerate(rest, pc, pd, pa) || VectorDot3d(rest, n) <= 0;
  }
  Register(std::move(p), /*FourEdges=*/false, {e1, e2}, lastResort);
}

void TFillRun::TryFourEdgesPatch(int32_t I, int32_t Variant) {
  TijEdge* e0 = FrontAt(I - 2);
  TijEdge* e1 = FrontAt(I - 1);
  TijEdge* e2 = FrontAt(I);
  TijEdge* e3 = FrontAt(I + 1);
  TijEdge* e4 = FrontAt(I + 2);
  TSysFacet* f0 = FirstFacet(e0);
  TSysFacet* f1 = FirstFacet(e1);
  TSysFacet* f2 = FirstFacet(e2);
  TSysFacet* f3 = FirstFacet(e3);
  if (f0 == nullptr || f1 == nullptr || f2 == nullptr || f3 == nullptr) return;
  TSysVertex* v0 = e1->V0;
  TSysVertex* v1 = e1->V1;
  TSysVertex* v2 = e3->V0;
  TSysVertex* v3 = e3->V1;
  // A front that touches itself: one of the triangles would hold a corner
  // twice.
  if (v0 == v1 || v0 == v2 || v0 == v3 || v1 == v2 || v1 == v3 || v2 == v3) return;
  TSysVertex* t[6];
  if (Variant == 0) {
    t[0] = v0, t[1] = v1, t[2] = v3, t[3] = v2, t[4] = v3, t[5] = v1;
  } else {
    t[0] = v0, t[1] = v1, t[2] = v2, t[3] = v2, t[4] = v3, t[5] = v0;
  }
  const TVector3d p0 = MeshPatchP3d(v0), p1 = MeshPatchP3d(v1), p2 = MeshPatchP3d(v2), p3 = MeshPatchP3d(v3);
  const TVector3d diag = Variant == 0 ? VectorSub3d(p1, p3) : VectorSub3d(p0, p2);
  const TVector3d u = VectorNormalize3d(VectorCross3d(VectorSub3d(p1, p0), diag));
  const TVector3d v = VectorNormalize3d(VectorCross3d(diag, VectorSub3d(p3, p2)));
  if (Degenerate(VectorCross3d(VectorSub3d(p1, p0), diag), MeshPatchP3d(t[0]), MeshPatchP3d(t[1]),
                 MeshPatchP3d(t[2])) ||
      Degenerate(VectorCross3d(diag, VectorSub3d(p3, p2)), MeshPatchP3d(t[3]), MeshPatchP3d(t[4]), MeshPatchP3d(t[5])))
    return;
  for (int k = 0; k < 6; k += 3)
    for (int j = 0; j < 3; ++j)
      if (VectorDistance3d(MeshPatchP3d(t[k + j]), MeshPatchP3d(t[k + (j + 1) % 3])) > maxEdgeLength_) return;
  const TVector3d side = VectorSub3d(p0, p3);
  TVector3d normalI;
  if (e0 == e4) {
    normalI = Vector3fTo3d(f0->Normal);
  } else {
    const TVector3d a = VectorNormalize3d(VectorCross3d(VectorSub3d(p0, MeshPatchP3d(e0->V0)), side));
    const TVector3d b = VectorNormalize3d(VectorCross3d(VectorSub3d(p3, MeshPatchP3d(e4->V1)), side));
    normalI = VectorScale3d(VectorAdd3d(a, b), 0.5);
  }
  const double k[5] = {AngleBetween(u, Vector3fTo3d(f1->Normal)), AngleBetween(u, v),
                       AngleBetween(v, Vector3fTo3d(f2->Normal)), AngleBetween(v, Vector3fTo3d(f3->Normal)),
                       AngleBetween(u, normalI)};
  const double l[5] = {VectorDistance3d(p1, p0), VectorLength3d(diag), VectorDistance3d(p1, p2),
                       VectorDistance3d(p3, p2), VectorLength3d(side)};
  double score = 0, worst = 0;
  for (int j = 0; j < 5; ++j) {
    score += k[j] * l[j];
    worst = std::max(worst, k[j]);
  }
  const double quality = std::cos(worst);
  // Rated before the intrusion tests, which cost more: either failing
  // leaves no candidate.
  if (!(quality > cosAngle_)) return;
  if (Intrudes(t[0], t[1], t[2], u, /*InsideRejects=*/true, {v0, v1, v2, v3}) ||
      Intrudes(t[3], t[4], t[5], v, /*InsideRejects=*/true, {v0, v1, v2, v3}))
    return;

  const bool lastResort = Covers(t[0], t[1], t[2], u) || Covers(t[3], t[4], t[5], v);
  auto p = std::make_unique<TijFourEdgesPatch>();
  p->FirstEdge = e1;
  p->SecondEdge = e3;
  p->MiddleEdge = e2;
  p->Variant = Variant;
  std::copy(t, t + 6, p->Corners);
  p->U = u;
  p->V = v;
  p->Quality = quality;
  p->Score = score;
  Register(std::move(p), /*FourEdges=*/true, {e1, e2, e3}, lastResort);
}

TijMeshPatch* TFillRun::PopValid() {
  for (THeap& heap : heaps_)
    while (!heap.IsEmpty()) {
      auto* p = static_cast<TijMeshPatch*>(heap.Pop());
      if (p->IsValid()) return p;
    }
  return nullptr;
}

void TFillRun::CloseLastTriangle(TijEdge* E1, TijEdge* E2, TijEdge* E3) {
  for (TijEdge* e : {E1, E2, E3}) {
    e->CollectFacets();
    if (e->Facets.Count != 1) return;
  }
  TSysFacet* f1 = FirstFacet(E1);
  TSysFacet* f2 = FirstFacet(E2);
  TSysFacet* f3 = FirstFacet(E3);
  if (f1 == f2 || f2 == f3 || f1 == f3) return;
  TSysVertex* r = (E2->V0 == E1->V0 || E2->V0 == E1->V1) ? E2->V1 : E2->V0;
  if (r == E1->V0 || r == E1->V1) return;
  TSysFacet* f = AddOrientedFacet(model_, E1->V0, E1->V1, r);
  for (TijEdge* e : {E1, E2, E3}) e->Facets.Add(f);
}

int32_t TFillRun::Run(TSysEdgeVertexPtrList* Loop, int32_t MaxSteps) {
  if (MaxSteps < 0) MaxSteps = std::numeric_limits<int32_t>::max();
  if (Loop == nullptr || Loop->Count <= 2) return 0;
  if (!model_->LinksBuilt) model_->BuildVertexFacetLinks(/*UsePool=*/true);
  if (!BuildPatchEdges(Loop)) return -1;
  for (TijEdge* e : front_) boxes_.Add(e);

  const int32_t n = static_cast<int32_t>(front_.size());
  for (int32_t i = 0; i < n; ++i) TryThreeEdgesPatch(i);
  if (n > 3)
    for (int32_t i = 0; i < n; ++i)
      for (int32_t variant = 0; variant < 2; ++variant) TryFourEdgesPatch(i, variant);

  for (int32_t steps = 0; front_.size() >= 3 && steps < MaxSteps; ++steps) {
    if (front_.size() == 3) {
      CloseLastTriangle(front_[0], front_[1], front_[2]);
      front_.clear();
      break;
    }
    TijMeshPatch* p = PopValid();
    if (p == nullptr) return -1;
    TijEdge* newEdge = nullptr;
    TijEdge* consumed[3] = {p->FirstEdge, p->SecondEdge, nullptr};
    if (const auto* four = dynamic_cast<const TijFourEdgesPatch*>(p)) consumed[2] = four->MiddleEdge;
    p->Apply(model_, newEdge, allEdges_, front_);
    p->Detach();
    if (newEdge == nullptr) {
      boxes_.Clear();
      continue;
    }
    for (TijEdge* e : consumed)
      if (e != nullptr) boxes_.Remove(e);
    boxes_.Add(newEdge);
    const int32_t m = static_cast<int32_t>(std::find(front_.begin(), front_.end(), newEdge) - front_.begin());
    TryThreeEdgesPatch(m - 1);
    TryThreeEdgesPatch(m);
    if (front_.size() > 3)
      for (int32_t i = m - 1; i <= m + 1; ++i)
        for (int32_t variant = 0; variant < 2; ++variant) TryFourEdgesPatch(i, variant);
  }
  return 0;
}

// The patch's new side as a front edge: it takes the place of First and the
// other consumed edges leave the front. A side without exactly one facet
// ends the run.
void ReplaceInFront(TijEdge* First, std::initializer_list<TijEdge*> Consumed, TSysVertex* A, TSysVertex* B,
                    TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges, TijEdgeList& Front) {
  auto e = std::make_unique<TijEdge>(A, B);
  if (e->Facets.Count != 1) {
    NewEdge = nullptr;
    Front.clear();
    return;
  }
  NewEdge = e.get();
  AllEdges.push_back(std::move(e));
  std::replace(Front.begin(), Front.end(), First, NewEdge);
  for (TijEdge* c : Consumed) Front.erase(std::remove(Front.begin(), Front.end(), c), Front.end());
}

}  // namespace

TijEdge::TijEdge(TSysVertex* AV0, TSysVertex* AV1) : V0(AV0), V1(AV1) { CollectFacets(); }

void TijEdge::CollectFacets() {
  Facets.Clear();
  const int32_t n0 = FacetCountOf(V0), n1 = FacetCountOf(V1);
  if (n0 == 0 || n1 == 0) return;
  const bool fromFirst = n0 < n1;
  const TSysVertex* other = fromFirst ? V1 : V0;
  for (TSysFacet* f : FacetsOf(fromFirst ? V0 : V1))
    if (f->HasVertex(other)) Facets.Add(f);
}

void TijMeshPatch::DetachEdge(TijEdge* Edge) {
  for (TijMeshPatch* p : Edge->Patches) p->Valid = false;
  Edge->Patches.clear();
}

bool TijThreeEdgesPatch::IsValid() {
  if (!Valid) return false;
  FirstEdge->CollectFacets();
  SecondEdge->CollectFacets();
  return FirstEdge->Facets.Count == 1 && SecondEdge->Facets.Count == 1 &&
         CountFacetsBetween(FirstEdge->V0, SecondEdge->V1) < 2;
}

void TijThreeEdgesPatch::Apply(TSysModel* Model, TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges,
                               TijEdgeList& Front) {
  TSysVertex* a = FirstEdge->V0;
  TSysVertex* b = FirstEdge->V1;
  TSysVertex* c = SecondEdge->V1;
  AddOrientedFacet(Model, a, c, b);
  ReplaceInFront(FirstEdge, {SecondEdge}, a, c, NewEdge, AllEdges, Front);
}

void TijThreeEdgesPatch::Detach() {
  DetachEdge(FirstEdge);
  DetachEdge(SecondEdge);
}

bool TijFourEdgesPatch::IsValid() {
  if (!Valid) return false;
  for (TijEdge* e : {FirstEdge, SecondEdge, MiddleEdge}) {
    e->CollectFacets();
    if (e->Facets.Count != 1) return false;
  }
  TSysVertex* v0 = FirstEdge->V0;
  TSysVertex* v1 = FirstEdge->V1;
  TSysVertex* v2 = SecondEdge->V0;
  TSysVertex* v3 = SecondEdge->V1;
  return CountFacetsBetween(v1, v3) == 0 && CountFacetsBetween(v0, v2) == 0 && CountFacetsBetween(v0, v3) < 2;
}

void TijFourEdgesPatch::Apply(TSysModel* Model, TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges,
                              TijEdgeList& Front) {
  AddOrientedFacet(Model, Corners[0], Corners[1], Corners[2]);
  AddOrientedFacet(Model, Corners[3], Corners[4], Corners[5]);
  ReplaceInFront(FirstEdge, {SecondEdge, MiddleEdge}, FirstEdge->V0, SecondEdge->V1, NewEdge, AllEdges, Front);
}

void TijFourEdgesPatch::Detach() {
  DetachEdge(FirstEdge);
  DetachEdge(SecondEdge);
  DetachEdge(MiddleEdge);
}

bool PointInTriangle(const TVector3f& P, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                     const TVector3d& Normal, float Tolerance) {
  auto outside = [&](const TVector3f& from, const TVector3f& to) {
    const TVector3d side = VectorCross3d(Vector3fTo3d(VectorSub3f(to, from)), Normal);
    return !(VectorDot3d(side, Vector3fTo3d(VectorSub3f(P, from))) > 0);
  };
  if (outside(A, B) || outside(B, C) || outside(C, A)) return false;
  return std::fabs(VectorDot3d(Normal, Vector3fTo3d(VectorSub3f(P, A)))) < Tolerance;
}

TSysFacet* AddOrientedFacet(TSysModel* Model, TSysVertex* P, TSysVertex* Q, TSysVertex* R) {
  TSysFacet* f = nullptr;
  const std::pair<TSysVertex*, TSysVertex*> sides[3] = {{P, Q}, {Q, R}, {R, P}};
  for (const auto& [from, to] : sides) {
    TijEdge side(from, to);
    if (side.Facets.Count == 0) continue;
    f = cleanup::RunsSameWay(side.Facets.First->Facet, from, to) ? Model->AddFacet(Q, P, R) : Model->AddFacet(P, Q, R);
    break;
  }
  if (f == nullptr) f = Model->AddFacet(P, Q, R);
  const TVector3d c0 = MeshPatchP3d(f->Vertex[0]);
  f->Normal = Vector3dTo3f(VectorNormalize3d(
      VectorCross3d(VectorSub3d(MeshPatchP3d(f->Vertex[1]), c0), VectorSub3d(MeshPatchP3d(f->Vertex[2]), c0))));
  f->Flags |= kNewFacetFlags;
  return f;
}

int32_t FillHole(TSysModel* Model, TSysEdgeVertexPtrList* Loop, int32_t MaxSteps, float AngleDeg, float MaxEdgeLength) {
  return TFillRun(Model, AngleDeg, MaxEdgeLength).Run(Loop, MaxSteps);
}

void FillHolesUpToSize(TSysModel* Model, int32_t MaxVertices, float AngleDeg) {
  BuildBoundaryLoops(Model, Model->Boundaries);
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries)
    if (loop->Count <= MaxVertices) FillHole(Model, loop, 10000, AngleDeg, 3.4e38f);
}

}  // namespace ijMeshPatchUnit
