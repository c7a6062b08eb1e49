#include "meshops/puRemoveLoosFacetsComponentA.h"

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/selection/puBoundaryMarkUnit.h"

namespace {

double LooseFacetArea(const TSysFacet* F) {
  const TVector3d a = Vector3fTo3d(F->Vertex[0]->Position());
  return VectorLength3d(VectorCross3d(VectorSub3d(Vector3fTo3d(F->Vertex[1]->Position()), a),
                                      VectorSub3d(Vector3fTo3d(F->Vertex[2]->Position()), a))) /
         2;
}

}  // namespace

int32_t TpuRemoveLoseFacets::Execute() {
  if (!OModel) return 0;
  TSysModel& m = *OModel;
  for (TSysFacet* f : m.Facets) f->Flags &= ~wfMark40;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The piece of largest area stays: a cut can leave its first facets on a
  // small loose piece (a spike's tip), and keeping that piece would throw
  // the model away. Of pieces alike the earliest stays.
  TSysFacet* kept = nullptr;
  double keptArea = -1;
  TpuBoundaryMark mark;
  for (TSysFacet* f : m.Facets) {
    if (f->Flags & wfMark40) continue;
    TSysFacetCoreList piece;
    f->Flags |= wfMark40;
    piece.Add(f);
    mark.MarkFromFacets(piece, wfMark40);
    double area = 0;
    for (int32_t i = 0; i < piece.Count(); ++i) area += LooseFacetArea(piece.GetFacet(i));
    if (area > keptArea) {
      kept = f;
      keptArea = area;
    }
  }
  for (TSysFacet* f : m.Facets) f->Flags &= ~wfMark40;
  if (kept) mark.MarkFromFacet(kept, wfMark40);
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
