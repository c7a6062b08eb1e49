/*
 * Draws B-spline curves and their control points through GLU's NURBS renderer, and passes curves
 * on as trimming curves. An object's renderer is created at its first use and then kept in the
 * object, with a deleter beside it. GLU reports errors through a callback during the calls; the
 * drawing raises them once it has put lighting back.
 */
#include "view/drawing/qeSysObjectUnitDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "formats/qeSysObjectUnit.h"
#include "view/ViewRenderingUnit.h"

GLUnurbs* NewObjectNurbsRenderer() {
  GLUnurbs* nurbs = gluNewNurbsRenderer();
  if (nurbs == nullptr) return nullptr;
  // Each sampling method is chosen in turn so that its own setting sticks;
  // domain distance, set last, is the one in force.
  gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PATH_LENGTH);
  gluNurbsProperty(nurbs, GLU_SAMPLING_TOLERANCE, 25);
  gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_FILL);
  gluNurbsCallback(nurbs, GLU_ERROR, reinterpret_cast<void(APIENTRY*)()>(&GLUNurbsErrorCallback));
  gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PARAMETRIC_ERROR);
  gluNurbsProperty(nurbs, GLU_PARAMETRIC_TOLERANCE, 10);
  gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
  // Domain distance counts samples per unit of the parameter: with 50, a curve whose parameter
  // runs from 0 to 2 gets about 100 along its length.
  gluNurbsProperty(nurbs, GLU_U_STEP, 50);
  return nurbs;
}

GLUnurbs* ObjectNurbsRenderer(TSysObjectNurbsRenderer& Nurbs) {
  // A failed creation leaves Renderer null, so the next call tries again.
  if (Nurbs.Renderer == nullptr) {
    Nurbs.Renderer = NewObjectNurbsRenderer();
    Nurbs.Free = [](GLUnurbs* Renderer) { gluDeleteNurbsRenderer(Renderer); };
  }
  return Nurbs.Renderer;
}

namespace {

void DrawBSplineCurve(TSysObjectBSplineCurve& Curve, const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/,
                      TSysModel* /*Owner*/, bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  GLUnurbs* const Nurbs = ObjectNurbsRenderer(Curve.Nurbs);
  if (Nurbs == nullptr || !Curve.HasValidData()) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glColor3ub(255, 255, 0);
  glLineWidth(2);
  std::vector<GLfloat> knots(Curve.Knots.begin(), Curve.Knots.end());
  std::vector<GLfloat> points = PackedControlPoints(Curve.ControlPoints);
  gluBeginCurve(Nurbs);
  // GLU takes the order, not the degree: a cubic passes 4, and 7 control points then need 11
  // knots.
  gluNurbsCurve(Nurbs, static_cast<GLint>(knots.size()), knots.data(), 3, points.data(), Curve.Degree + 1,
                GL_MAP1_VERTEX_3);
  gluEndCurve(Nurbs);
  glColor3ub(0, 0, 0);
  glPointSize(5);
  glBegin(GL_POINTS);
  for (const TVector3f& p : Curve.ControlPoints) glVertex3f(p.X, p.Y, p.Z);
  glEnd();
  glEnable(GL_LIGHTING);
  RaiseGLUNurbsError();
}

void AddBSplineCurveToNurbsRenderer(TSysObjectBSplineCurve& Curve, GLUnurbs* Target) {
  if (Target == nullptr || !Curve.HasValidData()) return;
  std::vector<GLfloat> knots(Curve.Knots.begin(), Curve.Knots.end());
  std::vector<GLfloat> points = PackedControlPoints(Curve.ControlPoints);
  // GLU accepts a trimming curve only between gluBeginTrim and gluEndTrim, which the caller has to
  // issue around this call.
  gluNurbsCurve(Target, static_cast<GLint>(knots.size()), knots.data(), 3, points.data(), Curve.Degree + 1,
                GLU_MAP1_TRIM_2);
}

}  // namespace

void InstallBSplineCurveDrawing() {
  TSysObjectBSplineCurve::DrawHook = &DrawBSplineCurve;
  TSysObjectBSplineCurve::AddToNurbsRendererHook = &AddBSplineCurveToNurbsRenderer;
}
