/*
 * Runs the installers of all the kernel's drawing hooks from one place, so a new kind of drawable
 * object needs its installer added to this list.
 */
#include "view/drawing/KernelDrawing.h"

#include "view/drawing/GeometryDrawing.h"
#include "view/drawing/ijSysObjectPointCloudScanDataUnitDraw.h"
#include "view/drawing/kuSysCoreUnitSketchesDraw.h"
#include "view/drawing/kuSysCoreUnitSplinesDraw.h"
#include "view/drawing/niSysObjectBSplineSurfaceUnitDraw.h"
#include "view/drawing/niSysObjectMiscUnitDraw.h"
#include "view/drawing/niSysObjectSurfacesUnitDraw.h"
#include "view/drawing/niSysObjectUnitDraw.h"
#include "view/drawing/qeSysObjectAnnotationUnitDraw.h"
#include "view/drawing/qeSysObjectMiscUnitDraw.h"
#include "view/drawing/qeSysObjectUnitDraw.h"

void InstallKernelDrawing() {
  // Initialising a local static runs the list once even when several threads arrive together; the
  // others wait until it is done. If an installer throws, the next call tries again.
  static const bool installed = [] {
    InstallSysModelObjectDrawing();
    InstallSplineDrawing();
    InstallSketchDrawing();
    InstallAnnotationDrawing();
    InstallBSplineCurveDrawing();
    InstallPwlCurveDrawing();
    InstallCurveObjectDrawing();
    InstallSurfaceDrawing();
    InstallBSplineSurfaceDrawing();
    InstallPointCloudDrawing();
    InstallGeometryDrawing();
    return true;
  }();
  (void)installed;
}
