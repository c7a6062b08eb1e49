// The mesh checks that walk the vertices: duplicate facets, superfluous
// vertices, dents, and the sliver removal along a chain.

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckRun.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"

using namespace meshcheck;

namespace {

constexpr int32_t kFanSteps = 100;
constexpr float kDentFlatness = 0.01f;

bool OverSameVertices(const TSysFacet* F, const TSysFacet* G) {
  for (int k = 0; k < 3; ++k)
    if (!G->HasVertex(F->Vertex[k]) || !F->HasVertex(G->Vertex[k])) return false;
  return true;
}

bool WoundAlike(const TSysFacet* F, const TSysFacet* G) {
  const int32_t k = G->IndexOfVertex(F->Vertex[0]);
  return k < 3 && G->Vertex[(k + 1) % 3] == F->Vertex[1];
}

// The facet across V-X from Facet, around V; nil at a rim.
TSysFacet* AcrossAt(const TSysFacet* Facet, TSysVertex* V, TSysVertex* X) {
  auto* n = FindNeighbourFacet(Facet, V, X);
  return n ? n->Facet : nullptr;
}

// The facets around V are walked from the side V-A on, one side at a time.
struct TFanWalk {
  TFanWalk(TSysVertex* AV, TSysVertex* A) : V(AV) {
    for (TSysFacet* f : FacetsOf(V))
      if (f->HasVertex(A)) {
        Facet = f;
        break;
      }
    Side = Facet ? cleanup::ThirdCorner(Facet, V, A) : nullptr;
  }
  // Across the side V-Side to the next facet; false at a rim or a facet
  // with a repeated corner.
  bool Step() {
    TSysFacet* next = AcrossAt(Facet, V, Side);
    TSysVertex* far = next ? cleanup::ThirdCorner(next, V, Side) : nullptr;
    if (far == nullptr) return false;
    Facet = next;
    Side = far;
    return true;
  }
  TSysVertex* V;
  TSysFacet* Facet = nullptr;
  TSysVertex* Side = nullptr;  // the corner across whose side the walk goes on
};

double NormalDot(const TSysFacet* F, const TSysFacet* G) { return UnitDot(FacetCross(F), FacetCross(G)); }

// The pair of V's neighbours that lies straightest through V: the rim
// neighbours on a rim, else the pair with the most opposite directions
// among neighbours joined by a smooth run of the fan.
bool StraightestPair(TSysVertex* V, float NormalCos, TSysVertex*& A, TSysVertex*& B, double& Dot) {
  TSysVertex* rim[2] = {nullptr, nullptr};
  const int32_t rims = RimNeighbours(V, rim);
  if (rims == 2) {
    A = rim[0];
    B = rim[1];
    Dot = DirectionDot(rim[0], V, rim[1], V);
    return true;
  }
  if (rims > 0) return false;
  Dot = 2;
  int32_t outer = 0;
  for (TSysFacet* f : FacetsOf(V)) {
    if (++outer > kFanSteps) break;
    const int32_t k = f->IndexOfVertex(V);
    TSysVertex* a = f->Vertex[(k + 1) % 3];
    TFanWalk walk(V, a);
    walk.Facet = f;
    walk.Side = f->Vertex[(k + 2) % 3];
    for (int32_t step = 0; step < kFanSteps; ++step) {
      const double d = DirectionDot(a, V, walk.Side, V);
      if (d < Dot) {
        Dot = d;
        A = a;
        B = walk.Side;
      }
      TSysFacet* prev = walk.Facet;
      if (!walk.Step() || walk.Side == a || NormalDot(prev, walk.Facet) <= NormalCos) break;
    }
  }
  return Dot < 2;
}

bool IsCrease(TSysVertex* V, TSysVertex* W, float NormalCos) { return EdgeFacetNormalDot(V, W) < NormalCos; }

// Walking round V from the side V-A, the facets turn by no more than
// NormalCos except across V-B; and V-A and V-B are creases alike.
bool FlatThrough(TSysVertex* V, TSysVertex* A, TSysVertex* B, float NormalCos) {
  TFanWalk walk(V, A);
  if (walk.Facet == nullptr) return false;
  const TSysFacet* start = walk.Facet;
  for (int32_t step = 0; step < FacetCountOf(V); ++step) {
    TSysFacet* prev = walk.Facet;
    TSysVertex* side = walk.Side;
    if (!walk.Step() || walk.Facet == start) break;
    if (side != B && NormalDot(prev, walk.Facet) < NormalCos) return false;
  }
  return IsCrease(V, A, NormalCos) == IsCrease(V, B, NormalCos);
}

// The length of the per-axis sums of squared deviations of V's facet
// normals from their mean.
double NormalSpread(const TSysVertex* V) {
  std::vector<TVector3d> normals;
  TVector3d mean{};
  for (TSysFacet* f : FacetsOf(V)) {
    normals.push_back(VectorNormalize3d(FacetCross(f)));
    mean = VectorAdd3d(mean, normals.back());
  }
  if (normals.empty()) return 0;
  mean = VectorScale3d(mean, 1.0 / double(normals.size()));
  TVector3d s{};
  for (const TVector3d& n : normals) {
    const TVector3d d = VectorSub3d(n, mean);
    s = VectorAdd3d(s, {d.X * d.X, d.Y * d.Y, d.Z * d.Z});
  }
  return VectorLength3d(s);
}

// Flips the side Q-R of the facets F and G to the other diagonal P-S where
// the side is a dent's, as the dent step asks; true when it flipped.
bool FlipDentSide(TSysModel* Model, TSysVertex* Q, TSysVertex* R, float CosCrease) {
  TSysFacet *f, *g;
  if (!GetCommonFacets(Q, R, f, g) || g == nullptr || CountCommonFacets(Q, R) != 2) return false;
  TSysVertex* p = cleanup::ThirdCorner(f, Q, R);
  TSysVertex* s = cleanup::ThirdCorner(g, Q, R);
  if (p == nullptr || s == nullptr || p == s || VerticesShareFacet(s, p)) return false;
  // A corner left with two facets would fold them onto each other.
  if (FacetCountOf(Q) <= 3 || FacetCountOf(R) <= 3) return false;
  TVector3f m = VectorMidpoint3f(p->Position(), s->Position());
  if (VectorDot3f(VectorSub3f(m, Q->Position()), VectorSub3f(m, R->Position())) >= kDentFlatness) return false;
  if (DirectionDot(Q, p, s, Q) > 0.9 || DirectionDot(R, p, s, R) > 0.9) return false;

  const bool qFirst = cleanup::RunsSameWay(f, Q, R);
  for (TSysFacet* h : {f, g}) {
    Model->RemoveFacetEdges(h);
    Model->Facets.SearchCubeRemove(h);
  }
  FlipEdge(f, g, qFirst ? Q : R, qFirst ? R : Q);
  for (TSysFacet* h : {f, g}) {
    Model->Facets.SearchCubeInsert(h);
    Model->AddFacetEdges(h);
    // Coloured like the neighbour across its side at P.
    TSysVertex* c = h->HasVertex(Q) ? Q : R;
    if (TSysFacet* n = AcrossAt(h, c, p)) h->SetColor(n->GetColor());
  }
  for (TSysVertex* v : {p, Q, R, s}) {
    v->Value = std::fabs(VertexFlatness(v));
    Model->CalcVertexCornerNormals(v, CosCrease);
  }
  return true;
}

}  // namespace

int32_t CheckDuplicateFacets(TSysModel* Model, bool Remove, bool Colour) {
  TCheckRun run(Model, Remove, Colour);
  // A counted pair marks both facets, so that the pair is not counted again
  // at its other corners and each further copy of it counts once.
  TScopedMarks<TSysFacet> counted(wfMark40);
  // One scan over the pairs of V's facets; true when it deleted, which
  // changes V's list, so that the scan starts again.
  auto scan = [&](TSysVertex* v) {
    const auto links = FacetsOf(v);
    for (auto a = links.begin(); a != links.end(); ++a)
      for (TSysFacet* g : links.After(a)) {
        TSysFacet* f = *a;
        if (f == g || !OverSameVertices(f, g)) continue;
        if (!Remove) {
          if (counted.Marked(f) && counted.Marked(g)) continue;
          ++run.Counter;
          counted.MarkOnce(f);
          counted.MarkOnce(g);
          if (Colour) f->SetColor(kCheckColourDuplicate), g->SetColor(kCheckColourDuplicate);
          continue;
        }
        // One of a pair wound alike stays where the surface had the
        // triangle once; an opposite pair is a fin and goes whole.
        const bool fin = !WoundAlike(f, g);
        run.DeleteFacet(g);
        if (fin) run.DeleteFacet(f);
        return true;
      }
    return false;
  };
  TSysListWalk walk(Model->Vertices);
  run.VertexWalkNext = &walk.Next;
  for (TSysVertex* v : walk) {
    run.RemovedVertices.clear();
    while (scan(v))
      if (std::find(run.RemovedVertices.begin(), run.RemovedVertices.end(), v) != run.RemovedVertices.end()) break;
  }
  return Remove ? 0 : run.Counter;
}

int32_t CheckSuperfluousVertices(TSysModel* Model, bool Remove, bool Colour, float NormalCos, float StraightCos) {
  TCheckRun run(Model, Remove, Colour);
  TSysListWalk walk(Model->Vertices);
  run.VertexWalkNext = &walk.Next;
  int32_t previous = 0;
  for (;;) {
    int32_t count = 0;
    for (TSysVertex* v : walk) {
      if (FacetCountOf(v) == 0) continue;
      v->VertexColor = 0;
      TSysVertex *a = nullptr, *b = nullptr;
      double dot;
      if (!StraightestPair(v, NormalCos, a, b, dot) || dot >= -StraightCos) continue;
      if (!FlatThrough(v, a, b, NormalCos) && !FlatThrough(v, b, a, NormalCos)) continue;
      if (!Remove) {
        ++count;
        if (Colour) v->VertexColor = kCheckColourSuperfluous;
        continue;
      }
      TSysVertex* d = NormalSpread(v) < NormalSpread(a) ? b : a;
      TSysVertex* e = d == a ? b : a;
      if (FlatThrough(v, d, e, NormalCos) && run.Contract(v, d, d->Position())) ++count;
    }
    if (count == previous) return count;
    previous = count;
  }
}

int32_t CheckDents(TSysModel* Model, bool Remove) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Model->Vertices) v->Value = std::fabs(VertexFlatness(v));
  if (!Remove) return 0;
  const float cosCrease = CreaseCosine(*Model);
  int32_t flips = 0;
  TSysVertexPtrList around;
  for (TSysVertex* v : Model->Vertices) {
    if (v->Value <= kDentFlatness) continue;
    GetNeighbourVertices(v, around);
    for (TSysVertex* w : around)
      if (v->Value > kDentFlatness && FlipDentSide(Model, v, w, cosCrease)) ++flips;
  }
  return flips;
}

int32_t CleanSliverFacetsAlongChain(TSysModel* Model, TSysEdgeVertexPtrList* Chain, float Ratio, float CreaseParam,
                                    float LineParam) {
  TCheckRun run(Model, /*ARemove=*/true, /*AColour=*/false);
  run.SetSliverThresholds(Ratio, LineParam, CreaseParam);
  run.Chain = Chain;
  if (Chain == nullptr || Chain->First == nullptr) return 0;
  // Sliver removal at one vertex, its facet scan starting again after each
  // change; false when the chain lost the node on the way.
  auto clean = [&](TSysVertexPtr* node) {
    bool again = true;
    while (again) {
      again = false;
      for (TSysFacet* f : FacetsOf(node->Vertex)) {
        run.Changed = false;
        run.CheckSliver(f);
        if (run.ChainNode != node) return false;
        if (run.Changed) {
          again = true;
          break;
        }
      }
    }
    return true;
  };
  run.ChainNode = Chain->First;
  for (int32_t visited = 0; run.ChainNode && visited <= Chain->Count; ++visited) {
    TSysVertexPtr* node = run.ChainNode;
    if (!clean(node)) continue;
    // A closed chain ends at the first node after the start that stands
    // where its last node stands.
    const TSysVertexPtr* last = Chain->LastNode();
    if (Chain->Circular && visited > 0 && SameVertexPosition(node->Vertex, last->Vertex)) break;
    run.ChainNode = syslist::NextIn(*Chain, node);
  }
  return 0;
}
