// Steps across facet sides.

#include "geometry/FacetWalkUnit.h"

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

TSysFacet* FindFacetAcrossEdge(const TSysVertex* A, const TSysVertex* B, const TSysVertex* C) {
  // When just two facets share the side, ruling out C leaves the far one, whatever the link order.
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B) && !f->HasVertex(C)) return f;
  return nullptr;
}
