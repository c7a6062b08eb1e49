// Overlay drawing into the current OpenGL context.

#include "geometry/GLOverlayDrawing.h"

#include <GL/gl.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

void GLDrawSplinePolygon(const TSysSpline& Spline, TColor Colour, float Width) {
  // These states are set before glBegin, because OpenGL rejects such calls until glEnd.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glColor3ub(static_cast<GLubyte>(ColorRed(Colour)), static_cast<GLubyte>(ColorGreen(Colour)),
             static_cast<GLubyte>(ColorBlue(Colour)));
  glLineWidth(Width);
  // A line loop draws its closing segment itself, so the first point is not sent again.
  glBegin(Spline.GetClosed() ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (const TSysVertex* v = Spline.FirstPoint; v; v = v->Next) glVertex3f(v->X, v->Y, v->Z);
  glEnd();
}
