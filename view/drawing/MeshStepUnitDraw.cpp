/*
 * Draws each edge of a facet as an arrow from one vertex to the next, which shows the facet's
 * winding.
 */
#include "view/drawing/MeshStepUnitDraw.h"

#include <algorithm>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/voOpenGLUtilUnit.h"

void DrawFacetEdgeArrows(const TSysFacet* F, TColor ShaftColour, TColor HeadColour) {
  for (int k = 0; k < 3; ++k) {
    const TVector3f from = F->Vertex[k]->Position(), to = F->Vertex[(k + 1) % 3]->Position();
    const float length = VectorDistance3f(from, to);
    // An edge of length 2 passes 0.5 and 0.02; below length 0.01 the last value stays at 1e-4.
    DrawArrow3D(from, to, ShaftColour, HeadColour, 20.0f, 0.25f * length, std::max(0.01f * length, 1e-4f));
  }
}
