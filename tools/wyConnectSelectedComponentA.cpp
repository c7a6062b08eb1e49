/*
 * Adds one selected facet across exactly three selected vertices, wound to match a neighbouring
 * facet when the mesh has links. The result is 0 whether or not a facet was added.
 */
#include "tools/wyConnectSelectedComponentA.h"

#include <vector>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

WB_REGISTER_CLASS(TwyConnectSelectedComponentA);

namespace {

// The one facet on the edge A-B; nil when the edge has none or several.
TSysFacet* BorderFacet(const TSysVertex* A, const TSysVertex* B) {
  // Comparing with found keeps a facet met twice in a row from counting as two.
  TSysFacet* found = nullptr;
  int32_t count = 0;
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B) && f != found) {
      found = f;
      ++count;
    }
  return count == 1 ? found : nullptr;
}

TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B) {
  for (TSysVertex* c : F->Vertex)
    if (c != A && c != B) return c;
  return nullptr;
}

}  // namespace

int32_t TwyConnectSelectedComponentA::Execute() {
  if (!OModel) return 0;
  TSysModel& m = *OModel;
  if (IModel && IModel != OModel) m.Assign(*IModel);
  std::vector<TSysVertex*> selected;
  for (TSysVertex* v : m.Vertices)
    if (v->Flags & 1u) selected.push_back(v);
  if (selected.size() != 3) return 0;
  const auto add = [&](TSysVertex* A, TSysVertex* B, TSysVertex* C) {
    TSysFacet* f = m.AddFacet(A, B, C);
    f->Flags |= 1u;
    RecalcFacetNormal(f);
  };
  // Without links the winding follows the order in the vertex list, and only here does SwapNormals
  // count.
  if (!m.LinksBuilt) {
    if (SwapNormals)
      add(selected[1], selected[0], selected[2]);
    else
      add(selected[0], selected[1], selected[2]);
    return 0;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      // The index of t is the one left over: pairs 0-1, 0-2 and 1-2 give 2, 1 and 0.
      TSysVertex *a = selected[i], *b = selected[j], *t = selected[3 - i - j];
      const TSysFacet* f = BorderFacet(a, b);
      if (!f) continue;
      const TSysVertex* third = ThirdCorner(f, a, b);
      if (!third) continue;
      const TVector3f n =
          VectorCross3f(VectorSub3f(b->Position(), a->Position()), VectorSub3f(third->Position(), a->Position()));
      // A positive product means the neighbour runs from a to b, so the new facet must run from b
      // to a.
      if (VectorDot3f(n, f->Normal) > 0)
        add(b, a, t);
      else
        add(a, b, t);
      return 0;
    }
  // No pair had a border edge, so the mesh gains no facet.
  return 0;
}
