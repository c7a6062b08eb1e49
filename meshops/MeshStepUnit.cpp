#include "meshops/MeshStepUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

TSysFacet* FacetAtPosition(const TSysVertex* V, int32_t Pos) {
  const TSysFacetLinkRange from{FacetsOf(V).List, Pos};
  auto it = from.begin();
  return it != from.end() ? *it : nullptr;
}

TSysVertex* VertexAfter(const TSysFacet* F, const TSysVertex* V) { return F->Vertex[(F->IndexOfVertex(V) + 1) % 3]; }

namespace {

bool HasRepeatedCorner(const TSysFacet* F) {
  return F->Vertex[0] == F->Vertex[1] || F->Vertex[1] == F->Vertex[2] || F->Vertex[2] == F->Vertex[0];
}

}  // namespace

bool TryFlipLongestEdge(TSysFacet* F, float MaxNormalChange, float MaxDistance) {
  TSysFacet* g = nullptr;
  TSysVertex *a = nullptr, *b = nullptr;
  // A facet over a repeated corner has no diagonal to turn.
  if (HasRepeatedCorner(F) || !CanFlipLongestEdge(F, g, a, b, MaxDistance, MaxNormalChange) || HasRepeatedCorner(g))
    return false;
  TSysVertex* c = VertexAfter(F, b);
  TSysVertex* d = VertexAfter(g, a);
  if (c == d || VerticesShareFacet(c, d)) return false;
  // The test limits the signed gap between the diagonals only; a flip that
  // sinks the surface by more than the limit passes it, so the size of the
  // gap is held to the limit as well.
  const TVector3f pa = a->Position(), pc = c->Position();
  const TVector3f k = VectorCross3f(VectorSub3f(b->Position(), pa), VectorSub3f(d->Position(), pc));
  const float len = VectorLength3f(k);
  const float gap = len <= 1e-6f ? VectorDistance3f(pc, pa) : VectorDot3f(k, VectorSub3f(pc, pa)) / len;
  if (!(std::fabs(gap) < MaxDistance)) return false;
  return FlipEdge(F, g, a, b);
}

void FlipPassAroundVertex(TSysVertex* V, float MaxNormalChange) {
  int32_t flips = 0;
  const int32_t maxFlips = 1000 + 100 * FacetCountOf(V);
  // By position: a facet over a repeated corner stands twice in the list.
  int32_t at = 0;
  for (TSysFacet* f = FacetAtPosition(V, 0); f != nullptr; f = FacetAtPosition(V, at))
    if (flips < maxFlips && TryFlipLongestEdge(f, MaxNormalChange, 0.01f)) {
      ++flips;
      at = 0;
    } else {
      ++at;
    }
}
