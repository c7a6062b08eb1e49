/*
 * Draws a piecewise-linear curve as an open strip in immediate mode, and hands the same points to
 * GLU as a trimming curve. The curve class reaches both functions through static hooks, which
 * InstallPwlCurveDrawing sets.
 */
#include "view/drawing/qeSysObjectMiscUnitDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "formats/qeSysObjectMiscUnit.h"

namespace {

void DrawPwlCurve(TSysObjectPwlCurve& Curve, const TVector3f& /*ViewPosition*/, uint8_t Pass, TSysModel* /*Owner*/,
                  bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  // Two usable points are the least that make a segment; passes other than 0 draw nothing.
  if (Pass != 0 || Curve.UsableCount() < 2) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glLineWidth(2);
  glColor4ub(ColorRed(Curve.Color), ColorGreen(Curve.Color), ColorBlue(Curve.Color), 255);
  glBegin(GL_LINE_STRIP);
  for (int32_t i = 0; i < Curve.UsableCount(); ++i) glVertex3f(Curve.Points[i].X, Curve.Points[i].Y, Curve.Points[i].Z);
  glEnd();
  glEnable(GL_LIGHTING);
}

void AddPwlCurveToNurbsRenderer(TSysObjectPwlCurve& Curve, GLUnurbs* Nurbs) {
  if (Nurbs == nullptr || Curve.UsableCount() < 2) return;
  std::vector<GLfloat> pts;
  for (int32_t i = 0; i < Curve.UsableCount(); ++i)
    pts.insert(pts.end(), {Curve.Points[i].X, Curve.Points[i].Y, Curve.Points[i].Z});
  // The stride of 3 floats steps over Z, since a GLU_MAP1_TRIM_2 point is an X, Y pair.
  gluPwlCurve(Nurbs, Curve.UsableCount(), pts.data(), 3, GLU_MAP1_TRIM_2);
}

}  // namespace

void InstallPwlCurveDrawing() {
  TSysObjectPwlCurve::DrawHook = &DrawPwlCurve;
  TSysObjectPwlCurve::AddToNurbsRendererHook = &AddPwlCurveToNurbsRenderer;
}
