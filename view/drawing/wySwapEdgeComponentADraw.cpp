/*
 * Draws arrows along the current facet's edges during an edge-swap run, or nothing without a
 * facet.
 */
#include "view/drawing/wySwapEdgeComponentADraw.h"

#include "meshops/wySwapEdgeComponentA.h"
#include "view/drawing/MeshStepUnitDraw.h"

void DrawState(const TwySwapEdgeComponentA& Component) {
  if (Component.CurrentFacet())
    DrawFacetEdgeArrows(Component.CurrentFacet(), RGBColor(255, 255, 0), RGBColor(255, 0, 0));
}
