#include "meshops/puRemoveLoosFacetsComponentA.h"

#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/puBoundaryMarkUnit.h"

int32_t TpuRemoveLoseFacets::Execute() {
  if (!OModel) return 0;
  TSysModel& m = *OModel;
  for (TSysFacet* f : m.Facets) f->Flags &= ~wfMark40;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  if (m.Facets.First) TpuBoundaryMark().MarkFromFacet(m.Facets.First, wfMark40);
  for (TSysFacet* f = m.Facets.First; f;) {
    TSysFacet* next = f->Next;
    if (f->Flags & wfMark40)
      f->Flags &= ~wfMark40;
    else
      m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
    f = next;
  }
  return 0;
}

WB_REGISTER_CLASS(TpuRemoveLoseFacets);
