// The spline through a boundary loop.

#include "geometry/BoundarySplineUnit.h"

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

void BoundarySpline(TSysModel& Model, TSysSpline& Spline) {
  Spline.Clear();
  // The spline is already cleared here, so a model without facets gives an empty one, and its
  // links and boundaries stay as they were.
  if (Model.Facets.Count == 0) return;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Model.FindBoundaries();
  if (const TSysEdgeVertexPtrList* loop = Model.Boundaries.First)
    for (TSysVertex* v : *loop) Spline.AddPoint(v->Position());
}
