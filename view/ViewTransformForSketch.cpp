/*
 * Hands the sketch's axes, origin and size to the view's ComputeSketchView, which gets Transform
 * to fill in.
 */
#include "view/ViewTransformForSketch.h"

#include "model/core/kuSysCoreUnitSketches.h"
#include "view/wyOpenGLWindowComponentA.h"

void ViewTransformForSketch(TwyOpenGLWindowComponentA& View, TObjectTransform& Transform, const TSysSketch& Sketch) {
  View.ComputeSketchView(Transform, Sketch.AxisU, Sketch.AxisV, Sketch.PlaneOrigin, Sketch.GetWidth(),
                         Sketch.GetHeight());
}
