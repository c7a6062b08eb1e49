#include "view/drawing/GeometryDrawing.h"

#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "view/drawing/ni2DPrimitiveUnitDraw.h"
#include "view/drawing/niUtilUnitMarkerDraw.h"
#include "view/drawing/vo2DPrimitiveUnitDraw.h"

void InstallGeometryDrawing() {
  // A function-local static: set once, and safely when views are made on
  // more than one thread.
  static const bool installed = [] {
    // Each hook's type picks its kind's overload.
    T2DPrimitivePolyLine::DrawHook = &Draw;
    T2DPrimitivePolyLine::DrawHandlesHook = &DrawHandles;
    T2DPrimitiveElipse::DrawHook = &Draw;
    T2DPrimitiveElipse::DrawHandlesHook = &DrawHandles;
    T2DPrimitiveBitmap::DrawHook = &Draw;
    TniUserControlledPoint::DrawHook = &Draw;
    return true;
  }();
  (void)installed;
}
