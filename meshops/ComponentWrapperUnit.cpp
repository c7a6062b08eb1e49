#include "meshops/ComponentWrapperUnit.h"

#include "geometry/kuMeshCleanUpUnit.h"
#include "meshops/MeshCheckUnit.h"

void CleanUpModel(TSysModel* Model) {
  CheckDuplicateFacets(Model, true, false);
  CheckComplexFacets(Model, true, false);
  CheckInvalidBoundaryEdges(Model, true, false);
  // Angle limits of 180 degrees: no test on the normals' turn.
  int32_t found, removed;
  FixFacetOrientation(Model, false, true, found, removed);
  CollapseShortEdges(Model, false, true, 0.0015f, found, removed, false, 180);
  RemoveSliverFacets(Model, false, true, 0.001f, found, removed, false, 180);
  TSliverParams shape;
  shape.LineParam = 0.99f;
  shape.CreaseParam = 0.99f;
  shape.Ratio = 0.1f;
  CleanSliverFacets(Model, true, false, shape);
}
