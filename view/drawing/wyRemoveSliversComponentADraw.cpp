/*
 * Draws the step state of a sliver removal, read from the component without changing it: arrows
 * along the current and neighbouring facets, then the vertex. Without a current vertex nothing is
 * drawn, even if facets are set.
 */
#include "view/drawing/wyRemoveSliversComponentADraw.h"

#include "meshops/wyRemoveSliversComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/drawing/MeshStepUnitDraw.h"
#include "view/voOpenGLUtilUnit.h"

void DrawState(const TwyRemoveSliversComponentA& Component) {
  if (Component.CurrentVertex() == nullptr) return;
  if (Component.CurrentFacet())
    DrawFacetEdgeArrows(Component.CurrentFacet(), RGBColor(255, 255, 0), RGBColor(255, 0, 0));
  if (Component.NeighbourFacet())
    DrawFacetEdgeArrows(Component.NeighbourFacet(), RGBColor(255, 255, 0), RGBColor(0, 0, 255));
  DrawSphere3D(Component.CurrentVertex()->Position(), RGBColor(0, 128, 0), 10, 0.1f);
}
