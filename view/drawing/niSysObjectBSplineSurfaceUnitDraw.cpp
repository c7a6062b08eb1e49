/*
 * Draws a B-spline surface by letting GLU tessellate it. One function hands knots and control
 * points to a renderer on which a surface has already been begun; the other sets colour, display
 * mode and lighting, begins the surface and reaches the first through AddToNurbsRenderer. Both are
 * installed as hooks, so other code can add the surface to a renderer of its own.
 */
#include "view/drawing/niSysObjectBSplineSurfaceUnitDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/ViewRenderingUnit.h"
#include "view/drawing/qeSysObjectUnitDraw.h"

namespace {

void AddBSplineSurfaceToNurbsRenderer(TSysObjectBSplineSurface& Surface, GLUnurbs* Target) {
  if (Target == nullptr || !Surface.HasValidData()) return;
  std::vector<GLfloat> ku(Surface.KnotsU.begin(), Surface.KnotsU.end()),
      kv(Surface.KnotsV.begin(), Surface.KnotsV.end());
  std::vector<GLfloat> points = PackedControlPoints(Surface.ControlPoints);
  // Strides count floats: U neighbours lie 3 apart and V neighbours 3 * CountU. With CountU = 5,
  // point (2, 1) starts at 2 * 3 + 15 = 21. GLU wants the order, so a cubic passes 4.
  gluNurbsSurface(Target, static_cast<GLint>(ku.size()), ku.data(), static_cast<GLint>(kv.size()), kv.data(), 3,
                  3 * Surface.CountU, points.data(), Surface.DegreeU + 1, Surface.DegreeV + 1, GL_MAP2_VERTEX_3);
}

void DrawBSplineSurfaceNurbs(TSysObjectBSplineSurface& Surface, TSysModel* Owner, bool Outline, uint8_t Flags) {
  GLUnurbs* const Nurbs = ObjectNurbsRenderer(Surface.Nurbs);
  if (Nurbs == nullptr) return;
  GLfloat mode = GLU_FILL;
  if (Outline) mode = (Flags & kObjectDisplayKnotLines) ? GLU_OUTLINE_PATCH : GLU_OUTLINE_POLYGON;
  gluNurbsProperty(Nurbs, GLU_DISPLAY_MODE, mode);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // The owner's colour wins unless KeepOwnColor is set on it.
  const TColor c = (Owner && !Owner->KeepOwnColor) ? TColor(Owner->Color) : Surface.Color;
  glColor4ub(ColorRed(c), ColorGreen(c), ColorBlue(c), 255);
  glEnable(GL_LIGHTING);
  // Only positions are supplied, so OpenGL has to derive the normals that lighting needs.
  glEnable(GL_AUTO_NORMAL);
  gluBeginSurface(Nurbs);
  Surface.AddToNurbsRenderer(Nurbs);
  gluEndSurface(Nurbs);
  glDisable(GL_AUTO_NORMAL);
  RaiseGLUNurbsError();
}

}  // namespace

void InstallBSplineSurfaceDrawing() {
  TSysObjectBSplineSurface::AddToNurbsRendererHook = &AddBSplineSurfaceToNurbsRenderer;
  TSysObjectBSplineSurface::DrawNurbsHook = &DrawBSplineSurfaceNurbs;
}
