// The clean-up driver, the facet helpers of the passes, the collapse
// predicates and the edge flip.

#include "model/operations/kuMeshCleanUpUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/MeshCleanUpSupport.h"

using namespace cleanup;

void CalcFacetNormal(const TSysFacet* Facet, TVector3f& N) {
  TriangleNormal(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position(), N);
}

void RecalcFacetNormal(TSysFacet* Facet) { CalcFacetNormal(Facet, Facet->Normal); }

float LongestEdge(const TSysFacet* Facet, TSysVertex*& A, TSysVertex*& B) {
  int best = 0;
  float bestSqr = -1;
  for (int k = 0; k < 3; ++k) {
    float d = VectorSqrDistance3f(Facet->Vertex[k]->Position(), Facet->Vertex[(k + 1) % 3]->Position());
    if (d > bestSqr) {
      bestSqr = d;
      best = k;
    }
  }
  A = Facet->Vertex[best];
  B = Facet->Vertex[(best + 1) % 3];
  return std::sqrt(bestSqr);
}

void CollectEdgeFacets(TSysVertex* A, TSysVertex* B, std::vector<TSysFacet*>& List) {
  List.clear();
  if (A == B) return;
  for (TSysFacet* f : FacetsOf(A))
    // A facet holding A twice is listed twice in A's list but counts once.
    if (f->HasVertex(B) && (List.empty() || List.back() != f)) List.push_back(f);
}

bool GetCommonFacets(TSysVertex* V1, TSysVertex* V2, TSysFacet*& F1, TSysFacet*& F2) {
  F1 = nullptr;
  F2 = nullptr;
  if (!HasFacetLinks(V1) || !HasFacetLinks(V2)) return false;
  // A facet of V1's list that has V2 as a corner is in V2's list as well.
  for (TSysFacet* f : FacetsOf(V1)) {
    if (!f->HasVertex(V2)) continue;
    if (F1 == nullptr) {
      F1 = f;
    } else {
      F2 = f;
      break;
    }
  }
  return F1 != nullptr;
}

namespace {

// The sign of N's dot product with the unit normal of triangle C, read
// from the unscaled cross product where it lies clear of zero by far more
// than the unit normal's rounding can move it (under a millionth of N's
// size): 1 or -1; 0 when that is not sure (near zero, a degenerate or an
// overflowing triangle) and the unit normal has to decide.
int TurnSign(const TVector3f& N, const TVector3f* C) {
  const TVector3f e = VectorCross3f(VectorSub3f(C[1], C[0]), VectorSub3f(C[2], C[0]));
  const double x = e.X, y = e.Y, z = e.Z;
  const double sqrLength = x * x + y * y + z * z;
  if (!(sqrLength >= 1e-15 && sqrLength <= 1e30)) return 0;
  const double dot = N.X * x + N.Y * y + N.Z * z;
  const double margin = 1e-5 * (std::fabs(N.X) + std::fabs(N.Y) + std::fabs(N.Z));
  if (!(dot * dot > margin * margin * sqrLength)) return 0;
  return dot > 0 ? 1 : -1;
}

// Whether a facet of Moved (other than the edge facets) would turn too far
// with Moved placed at P.
bool AnyFacetTurns(TSysVertex* moved, const TVector3f& P, const TSysFacet* f1, const TSysFacet* f2, float cosLimit) {
  for (TSysFacet* f : FacetsOf(moved)) {
    if (f == f1 || f == f2) continue;
    TVector3f c[3];
    for (int i = 0; i < 3; ++i) c[i] = f->Vertex[i] == moved ? P : f->Vertex[i]->Position();
    // The collapse's own check asks only for the side a normal turns to,
    // which needs no square root in most cases.
    if (cosLimit == 0) {
      const int sign = TurnSign(f->Normal, c);
      if (sign > 0) continue;
      if (sign < 0) return true;
    }
    TVector3f n;
    TriangleNormal(c[0], c[1], c[2], n);
    if (VectorDot3f(f->Normal, n) < cosLimit) return true;
  }
  return false;
}

// A set of vertices kept as bits of their addresses: what it does not hold
// is surely not in it, what it holds is checked against the mesh.
class TVertexFilter {
 public:
  void Add(const TSysVertex* V) {
    const uint32_t s = Slot(V);
    bits_[s >> 6] |= uint64_t{1} << (s & 63);
  }
  bool MayHold(const TSysVertex* V) const {
    const uint32_t s = Slot(V);
    return (bits_[s >> 6] >> (s & 63)) & 1;
  }

 private:
  static constexpr int kBits = 11;
  static uint32_t Slot(const TSysVertex* V) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(V) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  uint64_t bits_[(1 << kBits) / 64] = {};
};

}  // namespace

bool CollapseTurnsNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, float CosLimit) {
  TSysFacet *f1, *f2;
  GetCommonFacets(V1, V2, f1, f2);
  return CollapseTurnsNormals(V1, V2, P, CosLimit, f1, f2);
}

bool CollapseTurnsNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, float CosLimit, const TSysFacet* F1,
                          const TSysFacet* F2) {
  return AnyFacetTurns(V1, P, F1, F2, CosLimit) || AnyFacetTurns(V2, P, F1, F2, CosLimit);
}

bool EdgeCollapseBreaksTopology(TSysVertex* V1, TSysVertex* V2) {
  if (!HasFacetLinks(V1) || !HasFacetLinks(V2)) return false;
  TSysFacet *f1, *f2;
  GetCommonFacets(V1, V2, f1, f2);
  return EdgeCollapseBreaksTopology(V1, V2, f1, f2);
}

bool EdgeCollapseBreaksTopology(TSysVertex* V1, TSysVertex* V2, TSysFacet* F1, TSysFacet* F2) {
  if (!HasFacetLinks(V1) || !HasFacetLinks(V2)) return false;
  TSysVertex* a1 = F1 ? cleanup::ThirdCorner(F1, V1, V2) : nullptr;
  TSysVertex* a2 = F2 ? cleanup::ThirdCorner(F2, V1, V2) : nullptr;
  // A neighbour u of V1 shares a facet with V2 only if it is a corner of one
  // of V2's facets (links list every facet of their vertex), so only those
  // that the corners' filter may hold have their facets read. Both ends with
  // a further facet over the two apexes (the sides of a tetrahedron) pinch
  // too: the collapse would leave two facets on one vertex triple.
  const bool apexes = a1 && a2;
  // The same question asked from V2's side: whether a neighbour u of V2
  // (not V1 or an apex) has a facet other than the side's over V1. Read so
  // when V2's neighbours have fewer facets in all than V1 has.
  constexpr int kFewFacets = 24;
  if (V2->Facets.Count() <= kFewFacets) {
    TSysVertex* near[3 * kFewFacets];
    int count = 0;
    int64_t cost = 0;
    bool over2 = false;
    for (TSysFacet* g : FacetsOf(V2)) {
      over2 = over2 || (apexes && g != F1 && g != F2 && g->HasVertex(a1) && g->HasVertex(a2));
      for (TSysVertex* c : g->Vertex) {
        if (c == nullptr || c == V1 || c == a1 || c == a2 || std::find(near, near + count, c) != near + count) continue;
        near[count++] = c;
        cost += c->Facets.Count();
      }
    }
    if (cost < 2 * int64_t{V1->Facets.Count()}) {
      for (int i = 0; i < count; ++i)
        for (TSysFacet* r : FacetsOf(near[i]))
          if (r != F1 && r != F2 && r->HasVertex(V1)) return true;
      if (!over2) return false;
      for (TSysFacet* r : FacetsOf(V1))
        if (r != F1 && r != F2 && r->HasVertex(a1) && r->HasVertex(a2)) return true;
      return false;
    }
  }
  bool over2 = false;
  TVertexFilter nearV2;
  for (TSysFacet* g : FacetsOf(V2)) {
    for (TSysVertex* c : g->Vertex) nearV2.Add(c);
    over2 = over2 || (apexes && g != F1 && g != F2 && g->HasVertex(a1) && g->HasVertex(a2));
  }
  bool over1 = false;
  for (TSysFacet* r : FacetsOf(V1)) {
    if (r == F1 || r == F2) continue;
    over1 = over1 || (apexes && r->HasVertex(a1) && r->HasVertex(a2));
    for (TSysVertex* u : r->Vertex) {
      if (u == V1 || u == a1 || u == a2 || !nearV2.MayHold(u)) continue;
      for (TSysFacet* g : FacetsOf(u))
        if (g->HasVertex(V2)) return true;
    }
  }
  return over1 && over2;
}

bool FlipEdge(TSysFacet* F, TSysFacet* G, TSysVertex* A, TSysVertex* B) {
  TSysVertex* t = cleanup::ThirdCorner(F, A, B);
  TSysVertex* u = cleanup::ThirdCorner(G, A, B);
  // In each facet the shared corner just before its own third corner gives
  // way to the other facet's third corner, which keeps both windings.
  auto turn = [](TSysFacet* facet, TSysVertex* own, TSysVertex* other) {
    int k = (facet->IndexOfVertex(own) + 2) % 3;
    TSysVertex* out = facet->Vertex[k];
    facet->Vertex[k] = other;
    RemoveFacetLink(out, facet);
    if (HasFacetLinks(other)) AddFacetLink(other, facet);
  };
  turn(F, t, u);
  turn(G, u, t);
  RecalcFacetNormal(F);
  RecalcFacetNormal(G);
  return true;
}

void TFacetDeleteHelper::FacetRemoving(TSysFacet* Facet) {
  if (Facet == NextFacet) NextFacet = Facet->Next;
}

// ---------------------------------------------------------------------------
// The driver

namespace {

// The pass constants of the loader's clean-up.
constexpr float kMinEdgeLength = 0.0015f;
constexpr float kSliverHeight = 0.001f;
constexpr float kNoAngleTest = 180.0f;

// The clean-up passes in their order, from pass First on. Counting, the
// number of the first pass that finds something (-1: none); repairing, the
// non-manifold pass notes the sides' neighbours for the orientation pass.
int RunPasses(TSysModel* Model, bool CountOnly, int First) {
  const bool continueAfterFirst = !CountOnly;
  int32_t found, removed;
  TSideTable table;
  for (int pass = First; pass < 6; ++pass) {
    bool met = false;
    switch (pass) {
      case 0:
        met = RemoveFacetsWithRepeatedVertex(Model, CountOnly, continueAfterFirst, found, removed);
        break;
      case 1:
        met = RemoveNonManifoldEdgeFacetsNoting(Model, CountOnly, continueAfterFirst, found, removed,
                                                CountOnly ? nullptr : &table);
        break;
      case 2:
        met = FixFacetOrientationWith(Model, CountOnly, continueAfterFirst, found, removed, &table);
        break;
      case 3:
        met = RemoveNonManifoldVertexFans(Model, CountOnly, continueAfterFirst, found, removed);
        break;
      case 4:
        met = CollapseShortEdges(Model, CountOnly, continueAfterFirst, kMinEdgeLength, found, removed,
                                 /*SelectedOnly=*/false, kNoAngleTest);
        break;
      default:
        met = RemoveSliverFacets(Model, CountOnly, continueAfterFirst, kSliverHeight, found, removed,
                                 /*SelectedOnly=*/false, kNoAngleTest);
    }
    if (CountOnly && met) return pass;
  }
  return -1;
}

}  // namespace

bool MeshNeedsCleaning(TSysModel* Model) { return RunPasses(Model, /*CountOnly=*/true, 0) >= 0; }

void CleanMesh(TSysModel* Model) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // The passes before the first that finds something found nothing, and
  // nothing has changed the mesh for them since.
  const int first = RunPasses(Model, /*CountOnly=*/true, 0);
  if (first >= 0) RunPasses(Model, /*CountOnly=*/false, first);
  // Both may be stale after repairs; they are rebuilt on demand.
  Model->Vertices.FreeSearchCube();
  Model->Facets.FreeSearchCube();
}

void ForceCleanMesh(TSysModel* Model) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  RunPasses(Model, /*CountOnly=*/false, 0);
  Model->Vertices.FreeSearchCube();
  Model->Facets.FreeSearchCube();
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
