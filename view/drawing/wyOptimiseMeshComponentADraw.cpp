/*
 * Draws the step state of a mesh optimisation: current vertex, current facet and a preview of its
 * split. The preview is recomputed whenever a facet is drawn, by running SplitNeedle in preview
 * mode, so drawing writes to the component's preview fields.
 */
#include "view/drawing/wyOptimiseMeshComponentADraw.h"

#include <algorithm>
#include <iterator>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/wyOptimiseMeshComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/drawing/MeshStepUnitDraw.h"
#include "view/voOpenGLUtilUnit.h"

void DrawState(TwyOptimiseMeshComponentA& Component) {
  if (Component.vertex_ == nullptr) return;
  DrawSphere3D(Component.vertex_->Position(), RGBColor(255, 0, 0), 10, 0.3f);
  if (Component.facet_ == nullptr) return;
  DrawFacetEdgeArrows(Component.facet_, RGBColor(128, 128, 128), RGBColor(255, 0, 0));
  // Old results are cleared first, since a slot that SplitNeedle leaves unfilled would otherwise
  // show the last preview.
  std::fill(std::begin(Component.preview_), std::end(Component.preview_), nullptr);
  Component.previewPoint_ = {0, 0, 0};
  Component.SplitNeedle(Component.facet_, /*Preview=*/true);
  const TColor colours[4] = {RGBColor(0, 255, 255), RGBColor(128, 0, 0), RGBColor(0, 128, 0), RGBColor(0, 0, 255)};
  for (int i = 0; i < 4; ++i)
    if (Component.preview_[i]) DrawSphere3D(Component.preview_[i]->Position(), colours[i], 10, 0.2f);
  if (VectorLength3f(Component.previewPoint_) > 0.01f)
    DrawSphere3D(Component.previewPoint_, RGBColor(255, 255, 0), 10, 0.4f);
}
