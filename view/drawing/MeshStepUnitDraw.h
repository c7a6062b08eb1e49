#pragma once
// The drawing half of meshops/MeshStepUnit: a facet's edges drawn for the
// step displays of the stepwise mesh repair components.

#include "platform/Color.h"

class TSysFacet;

// F's three edges as arrows in the current OpenGL context.
void DrawFacetEdgeArrows(const TSysFacet* F, TColor ShaftColour, TColor HeadColour);
