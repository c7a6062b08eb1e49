/*
 * Builds the links, fills the holes, then drops the boundary loops that described the unfilled
 * mesh.
 */
#include "meshops/SmallHoleClosingUnit.h"

#include "meshops/ijMeshPatchUnit.h"
#include "model/core/kuSysCoreUnit.h"

void CloseSmallHoles(TSysModel& Model, int32_t MaxVertices, float Angle) {
  Model.BuildVertexFacetLinks(true);
  ijMeshPatchUnit::FillHolesUpToSize(&Model, MaxVertices, Angle);
  Model.Boundaries.Clear();
}
