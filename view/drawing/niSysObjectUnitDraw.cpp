/*
 * Draws the model inside a wrapping object by handing it to DrawSysModel, solid and lit whatever
 * Owner and Outline say; view position and pass go through unchanged.
 */
#include "view/drawing/niSysObjectUnitDraw.h"

#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

void DrawSysModelObject(TSysObjectSysModel& Object, const TVector3f& ViewPosition, uint8_t Pass, TSysModel* /*Owner*/,
                        bool /*Outline*/, TCoreRenderer* Renderer) {
  DrawSysModel(Object.SysModel.get(), ViewPosition, Pass, /*Wireframe=*/false, 1, Renderer, /*Lighting=*/true, 1.0f);
}

}  // namespace

void InstallSysModelObjectDrawing() { TSysObjectSysModel::DrawHook = &DrawSysModelObject; }
