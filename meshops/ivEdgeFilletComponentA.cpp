/*
 * Prepares a model in place for filleting and builds no fillet geometry itself.
 */
#include "meshops/ivEdgeFilletComponentA.h"

#include <cmath>

#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TivEdgeFilletComponentA);

// CornerCosine is computed from CornerAngle, so CornerAngle must stay declared first; 45 degrees
// gives about 0.7071.
TivEdgeFilletComponentA::TivEdgeFilletComponentA()
    : CornerAngle(static_cast<float>(3.14159265358979323846 / 4)), CornerCosine(std::cos(CornerAngle)) {}

int32_t TivEdgeFilletComponentA::Execute() {
  if (OModel == nullptr) {
    ResultCode = 1;
    MessageText = "OModel = nil";
  } else {
    // For example, flags 67 become 2.
    OModel->Facets.AndFlags(62);
    OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    OModel->BuildVertexFacetLinks(/*UsePool=*/true);
    ResultCode = 0;
    MessageText.clear();
  }
  SetProgressPercent(100);
  return ResultCode == 0 ? 0 : -1;
}
