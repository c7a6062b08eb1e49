/*
 * Draws a spline's curve, control points and control polygon, and plugs these functions into
 * TSysSpline's static hooks, through which the model side reaches them. The curve comes from the
 * model that BuildModel prepares, unless the spline asks for a line of pixels. Each function sets
 * the OpenGL state it needs and leaves it set afterwards.
 */
#include "view/drawing/kuSysCoreUnitSplinesDraw.h"

#include <GL/gl.h>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/GLOverlayDrawing.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

void DrawSpline(TSysSpline& Spline, const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                uint8_t Transparency, TCoreRenderer* Renderer) {
  if (!Spline.Visible) return;
  // Has to run first, as the next lines write into CurveModel.
  Spline.BuildModel();
  Spline.CurveModel->Color = static_cast<uint32_t>(Spline.Color);
  Spline.CurveModel->TransparencyLevel = Transparency;
  if (Spline.DrawPixels) {
    // The pixels map to depths 0 to 0.9999 and later drawing to 0.0001 to 1, so at equal distance
    // the line is 0.0001 nearer and wins over a surface it lies on.
    glDepthRange(0, 0.9999);
    GLDrawSplinePolygon(Spline, Spline.Color, Spline.GetRadius());
    glDepthRange(0.0001, 1);
  } else {
    DrawSysModel(Spline.CurveModel.get(), V, Pass, Wireframe, LineWidth, Renderer, /*Lighting=*/true, 1.0f);
  }
  if (Spline.PointsVisible) Spline.DrawPoints();
}

void DrawSplinePoints(const TSysSpline& Spline) {
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  for (const TSysVertex* v : Spline.Points()) {
    TColor c = Spline.UseVertexColor ? static_cast<TColor>(v->VertexColor) : Spline.PointColor;
    // The highlight colour overrides both the vertex colour and PointColor.
    if (v == Spline.SelectedPoint || (Spline.HighlightFirstControlPoint && v == Spline.FirstPoint) ||
        (Spline.HighlightLastControlPoint && v == Spline.LastPoint))
      c = Spline.PointColorHigh;
    DrawSphere3D(v->Position(), c, 10, Spline.PointSize);
  }
}

void DrawSplineLine(const TSysSpline& Spline, int32_t LineWidth) {
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_BLEND);
  glColor3ub(static_cast<GLubyte>(ColorRed(Spline.Color)), static_cast<GLubyte>(ColorGreen(Spline.Color)),
             static_cast<GLubyte>(ColorBlue(Spline.Color)));
  glLineWidth(static_cast<GLfloat>(LineWidth));
  // A loop adds the segment from the last point to the first, so a closed spline needs no repeated
  // point.
  glBegin(Spline.GetClosed() ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (const TSysVertex* v : Spline.Points()) glVertex3f(v->X, v->Y, v->Z);
  glEnd();
}

}  // namespace

void InstallSplineDrawing() {
  TSysSpline::DrawHook = &DrawSpline;
  TSysSpline::DrawPointsHook = &DrawSplinePoints;
  TSysSpline::DrawLineHook = &DrawSplineLine;
}
