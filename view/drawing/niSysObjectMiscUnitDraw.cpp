/*
 * Draws points, lines, arcs and trimmed surfaces, and turns lines and arcs into trim curves for
 * GLU. A trimmed surface takes one of two routes: GLU gets the base surface followed by its
 * boundaries as trim loops, or the base surface draws itself after its trimmed model is built. On
 * the first route, boundaries made of lines or arcs come back to the functions here through their
 * AddToNurbsRenderer hooks.
 */
#include "view/drawing/niSysObjectMiscUnitDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "view/GLOverlayDrawing.h"
#include "view/ViewRenderingUnit.h"
#include "view/drawing/qeSysObjectUnitDraw.h"

namespace {

void SetColor(TColor C) { glColor4ub(ColorRed(C), ColorGreen(C), ColorBlue(C), 255); }

// Sends the points as one piecewise linear trim curve. GLU_MAP1_TRIM_2 reads two coordinates per
// point, and the stride of 3 steps over Z. Fewer than two points form no segment and are dropped.
void PwlTrimCurve(GLUnurbs* Nurbs, const std::vector<TVector3f>& Points) {
  if (Nurbs == nullptr || Points.size() < 2) return;
  std::vector<GLfloat> pts;
  for (const TVector3f& p : Points) pts.insert(pts.end(), {p.X, p.Y, p.Z});
  gluPwlCurve(Nurbs, static_cast<GLint>(Points.size()), pts.data(), 3, GLU_MAP1_TRIM_2);
}

void DrawPoint(TSysObjectPoint& Point, const TVector3f& /*ViewPosition*/, uint8_t Pass, TSysModel* /*Owner*/,
               bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  // The point is opaque, so one pass is enough; later passes would only repeat it.
  if (Pass != 0) return;
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glPointSize(2);
  SetColor(Point.Color);
  glBegin(GL_POINTS);
  glVertex3f(Point.Position.X, Point.Position.Y, Point.Position.Z);
  glEnd();
}

void DrawLine(TSysObjectLine& Line, const TVector3f& /*ViewPosition*/, uint8_t Pass, TSysModel* /*Owner*/,
              bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  if (Pass == 0) GLDrawLine(Line.StartPoint, Line.EndPoint, Line.Color, 1);
}

void AddLineToNurbsRenderer(TSysObjectLine& Line, GLUnurbs* Nurbs) {
  // As a trim curve the end points are read as (u, v) parameters of the surface, not as places in
  // space.
  PwlTrimCurve(Nurbs, {Line.StartPoint, Line.EndPoint});
}

void DrawCircularArc(TSysObjectCircularArc& Arc, const TVector3f& /*ViewPosition*/, uint8_t Pass, TSysModel* /*Owner*/,
                     bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  if (Pass != 0) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glLineWidth(1);
  SetColor(Arc.Color);
  glBegin(GL_LINE_STRIP);
  for (const TVector3f& p : Arc.Polyline()) glVertex3f(p.X, p.Y, p.Z);
  glEnd();
}

void AddCircularArcToNurbsRenderer(TSysObjectCircularArc& Arc, GLUnurbs* Nurbs) { PwlTrimCurve(Nurbs, Arc.Polyline()); }

void DrawTrimmedSurface(TSysObjectTrimmedSurface& Trimmed, const TVector3f& ViewPosition, uint8_t Pass,
                        TSysModel* Owner, bool Outline, TCoreRenderer* Renderer) {
  const uint8_t flags = SurfaceDisplayFlags(Owner);
  const TSysObjectParametricCurve* trim = Trimmed.OuterParameterCurve();
  // Trimming that is asked for but has no outer curve draws nothing, rather than showing the whole
  // surface.
  if ((flags & kObjectDisplayTrimmed) && trim == nullptr) return;
  // The cast gives null both for a missing base and for one that is not parametric.
  auto* surface = dynamic_cast<TSysObjectParametricSurface*>(Trimmed.BaseSurface.get());
  if (surface == nullptr) return;
  // The surface of revolution has no NURBS form here; it draws its trimmed
  // tessellation instead.
  const bool nurbsForm = dynamic_cast<TSysObjectSurfaceOfRevolution*>(surface) == nullptr;
  // Inner boundaries choose GLU even without its flag, because the other route hands on the outer
  // curve alone and would know nothing of the holes.
  bool throughGLU = nurbsForm && ((flags & kObjectDisplayGLUNurbs) || Trimmed.InnerBoundaries->ObjectCount > 0);
  if (throughGLU && (flags & kObjectDisplayTrimmed)) {
    // GLU's trimming can run without end on a loop that does not close, as a
    // file may hold: such a surface draws its trimmed tessellation instead,
    // which closes the curve itself.
    const float tolerance =
        1e-4f * (std::fabs(surface->EndU() - surface->StartU()) + std::fabs(surface->EndV() - surface->StartV()));
    // The tolerance grows with the parameter range: with U and V both from 0 to 1 it is 1e-4 * 2 =
    // 0.0002. A single open loop, outer or inner, turns the whole surface over to the
    // tessellation.
    throughGLU = TrimLoopCloses(Trimmed.OuterBoundary.get(), tolerance);
    for (TSysObject* inner : *Trimmed.InnerBoundaries) throughGLU = throughGLU && TrimLoopCloses(inner, tolerance);
  }
  if (throughGLU) {
    GLUnurbs* const Nurbs = ObjectNurbsRenderer(Trimmed.Nurbs);
    if (Nurbs == nullptr) return;
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_AUTO_NORMAL);
    SetColor(Trimmed.Color);
    GLfloat mode = GLU_FILL;
    if (Outline) mode = (flags & kObjectDisplayKnotLines) ? GLU_OUTLINE_PATCH : GLU_OUTLINE_POLYGON;
    gluNurbsProperty(Nurbs, GLU_DISPLAY_MODE, mode);
    gluBeginSurface(Nurbs);
    surface->AddToNurbsRenderer(Nurbs);
    // Trim loops belong to the surface currently begun, so they come after its data and before
    // gluEndSurface. GLU keeps what lies to the left of a curve: an outer loop should run
    // counter-clockwise and a hole clockwise, and nothing here reverses one.
    if (flags & kObjectDisplayTrimmed) {
      auto trimLoop = [&](TSysObject* Boundary) {
        gluBeginTrim(Nurbs);
        Boundary->AddToNurbsRenderer(Nurbs);
        gluEndTrim(Nurbs);
      };
      trimLoop(Trimmed.OuterBoundary.get());
      for (TSysObject* inner : *Trimmed.InnerBoundaries) trimLoop(inner);
    }
    gluEndSurface(Nurbs);
    glDisable(GL_AUTO_NORMAL);
    RaiseGLUNurbsError();
    return;
  }
  // Built before Draw so that the mesh is ready for it. A null trim gets this far only when the
  // trimmed flag is off.
  if (trim != nullptr) surface->BuildTrimmedModel(trim);
  surface->Draw(ViewPosition, Pass, Owner, Outline, Renderer);
}

}  // namespace

void InstallCurveObjectDrawing() {
  TSysObjectPoint::DrawHook = &DrawPoint;
  TSysObjectLine::DrawHook = &DrawLine;
  TSysObjectLine::AddToNurbsRendererHook = &AddLineToNurbsRenderer;
  TSysObjectCircularArc::DrawHook = &DrawCircularArc;
  TSysObjectCircularArc::AddToNurbsRendererHook = &AddCircularArcToNurbsRenderer;
  TSysObjectTrimmedSurface::DrawHook = &DrawTrimmedSurface;
}
