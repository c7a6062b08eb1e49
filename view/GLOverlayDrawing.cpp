// Overlay drawing into the current OpenGL context.

#include "view/GLOverlayDrawing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

void SetColour(TColor Colour) {
  glColor3ub(static_cast<GLubyte>(ColorRed(Colour)), static_cast<GLubyte>(ColorGreen(Colour)),
             static_cast<GLubyte>(ColorBlue(Colour)));
}

// Lit lines would generally take their colour from the material instead of glColor, hence lighting
// off. Nothing is put back: these switches stay off after the caller's drawing.
void LinesState(TColor Colour, float Width) {
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  SetColour(Colour);
  glLineWidth(Width);
}

TVector3f OverlayToFloat(const TVector3d& v) {
  return MakeVector3f(static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z));
}

// One fill's tessellation: the error met, reported after the fill.
struct TTessState {
  GLenum Error = 0;
};

void APIENTRY TessBeginCallback(GLenum Type) { glBegin(Type); }
void APIENTRY TessEndCallback() { glEnd(); }
// Data is the third argument of gluTessVertex, a pointer into the fill's coordinate array.
void APIENTRY TessVertexCallback(void* Data) {
  const auto* p = static_cast<const GLdouble*>(Data);
  glVertex3d(p[0], p[1], 0);
}
// A message box in the middle of a paint would re-enter it: the error is
// only noted here.
void APIENTRY GLUErrorCallback(GLenum Code, void* PolygonData) {
  // The pointer handed to gluTessBeginPolygon; it arrives because the callback is registered as
  // GLU_TESS_ERROR_DATA.
  auto* state = static_cast<TTessState*>(PolygonData);
  if (state->Error == 0) state->Error = Code;
}

using TGLUCallback = void(APIENTRY*)();

}  // namespace

void WorldToScreen(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& S) { View.ConvertPoint(0, P, S); }

void WorldToScreenNear(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& S) {
  View.ConvertPoint(0, P, S);
  // Overwrites the projected depth, so converting back gives a point at the same pixel but just
  // behind the near plane.
  S.Z = 0.001f;
}

void ScreenToWorld(const TVector3f& S, TwyOpenGLWindowComponentA& View, bool NoSetup, TVector3d& P) {
  View.ConvertPointEx(2, Vector3fTo3d(S), NoSetup, P);
}

void ScreenToWorldNear(const TVector2f& S, TwyOpenGLWindowComponentA& View, bool NoSetup, TVector3d& P) {
  ScreenToWorld(MakeVector3f(S.X, S.Y, 0.001f), View, NoSetup, P);
}

void ProjectToNearPlane(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& Q) {
  TVector3f s;
  WorldToScreenNear(P, View, s);
  TVector3d q;
  ScreenToWorld(s, View, /*NoSetup=*/false, q);
  Q = OverlayToFloat(q);
}

float ScreenDistance(const TVector3f& A, const TVector3f& B, TwyOpenGLWindowComponentA& View) {
  TVector3f sa, sb;
  WorldToScreen(A, View, sa);
  WorldToScreen(B, View, sb);
  return std::hypot(sa.X - sb.X, sa.Y - sb.Y);
}

// Steps one pixel to the right at P's own depth and measures the model distance, so in perspective
// a farther point gives a larger value.
float PixelSizeAtPoint(const TVector3f& P, TwyOpenGLWindowComponentA& View) {
  TVector3f s;
  WorldToScreen(P, View, s);
  TVector3d q;
  ScreenToWorld(MakeVector3f(s.X + 1, s.Y, s.Z), View, /*NoSetup=*/false, q);
  return static_cast<float>(VectorLength3d(VectorSub3d(q, Vector3fTo3d(P))));
}

void GLTextExtent(const std::string& Text, TwyOpenGLWindowComponentA& View, int32_t& Width, int32_t& Height) {
  GetTextExtentInt(Text, View, Width, Height);
}

void GLDrawLine(const TVector3f& A, const TVector3f& B, TColor Colour, int32_t Width) {
  if (Width < 0) return;
  LinesState(Colour, static_cast<float>(Width));
  glBegin(GL_LINE_LOOP);
  glVertex3f(A.X, A.Y, A.Z);
  glVertex3f(B.X, B.Y, B.Z);
  glEnd();
}

void GLDrawLineInFront(const TVector3f& A, const TVector3f& B, TColor Colour, int32_t Width,
                       TwyOpenGLWindowComponentA& View) {
  TVector3f a, b;
  ProjectToNearPlane(A, View, a);
  ProjectToNearPlane(B, View, b);
  GLDrawLine(a, b, Colour, Width);
}

void GLDrawScreenLine(const TVector2f& A, const TVector2f& B, TColor Colour, int32_t Width,
                      TwyOpenGLWindowComponentA& View) {
  TVector3d a, b;
  ScreenToWorldNear(A, View, /*NoSetup=*/false, a);
  ScreenToWorldNear(B, View, /*NoSetup=*/false, b);
  // Squeezes the line into the front ten-thousandth of the depth buffer: a depth of 0.001 becomes
  // 0.0000001, ahead of what is drawn in the range from 0.0001 to 1 that is set afterwards. That
  // range, not GL's default from 0, is what later drawing gets.
  glDepthRange(0, 0.0001);
  GLDrawLine(OverlayToFloat(a), OverlayToFloat(b), Colour, Width);
  glDepthRange(0.0001, 1);
}

void GLDrawPointMarker(const TVector3f& P, int32_t PixelRadius, TColor Colour, TwyOpenGLWindowComponentA& View) {
  TVector3f s;
  WorldToScreen(P, View, s);
  TVector3d n1, n2;
  // Both points lie on the near plane, so their distance is the model length of PixelRadius pixels
  // there and the marker keeps its size on the screen when the view zooms.
  ScreenToWorld(MakeVector3f(s.X, s.Y, 0.001f), View, /*NoSetup=*/false, n1);
  ScreenToWorld(MakeVector3f(s.X + static_cast<float>(PixelRadius), s.Y, 0.001f), View, /*NoSetup=*/false, n2);
  glDisable(GL_LIGHTING);
  DrawSphere3D(OverlayToFloat(n1), Colour, 10, static_cast<float>(VectorLength3d(VectorSub3d(n2, n1))));
}

void GLDrawText3D(const TVector3f& P, const std::string& Text, TColor Colour, TwyOpenGLWindowComponentA& /*View*/) {
  SetColour(Colour);
  DrawText3D(P, Text);
}

// Turns a radius from DirA towards DirB about their common normal and writes Segments + 1 points,
// both ends included. Out needs room for them, and Segments must be at least 1 because the angle
// is divided by it.
void AngleArcPoints(const TVector3f& Centre, const TVector3f& DirA, const TVector3f& DirB, float Radius,
                    int32_t Segments, bool Reflex, TVector3f* Out) {
  const TVector3f a = VectorNormalize3f(DirA), b = VectorNormalize3f(DirB);
  const TVector3f r0 = VectorScale3f(a, Radius);
  // Rounding can push the dot product of unit vectors slightly past 1, where acos gives NaN.
  float theta = std::acos(std::clamp(VectorDot3f(a, b), -1.0f, 1.0f));
  TVector3f axis = VectorNormalize3f(VectorCross3f(a, b));
  // The long way round still ends on DirB: 60 degrees become 300 about the opposite axis.
  if (Reflex) {
    axis = VectorScale3f(axis, -1);
    theta = 2 * static_cast<float>(M_PI) - theta;
  }
  // Each point is turned from r0, not from the previous point, so rounding does not add up; 90
  // degrees in 3 segments give turns of 0, 30, 60 and 90.
  for (int32_t i = 0; i <= Segments; ++i) {
    // The matrix turns clockwise by its angle, hence the negative one.
    const TMatrix4x4f m = AxisAngleMatrix4x4f(axis, -static_cast<float>(i) * theta / static_cast<float>(Segments));
    Out[i] = VectorAdd3f(Centre, VectorRotate4x4f(r0, m));
  }
}

void GLDrawAngleArc(const TVector3f& Centre, const TVector3f& DirA, const TVector3f& DirB, float Radius, TColor Colour,
                    int32_t Width, int32_t Segments, bool Reflex) {
  if (Radius < 0 || Segments < 1 || Width < 0) return;
  std::vector<TVector3f> points(static_cast<size_t>(Segments) + 1);
  AngleArcPoints(Centre, DirA, DirB, Radius, Segments, Reflex, points.data());
  LinesState(Colour, static_cast<float>(Width));
  glBegin(GL_LINE_STRIP);
  for (const TVector3f& p : points) glVertex3f(p.X, p.Y, p.Z);
  glEnd();
}

void GLDrawSplineList(const TSysSplineList& List, TColor Colour, int32_t Width) {
  LinesState(Colour, static_cast<float>(Width));
  for (const TSysSpline* s : List) {
    // GL_LINE_LOOP adds the closing edge itself, so a closed spline's points need not repeat the
    // first one.
    glBegin(s->GetClosed() ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const TSysVertex* v : s->Points()) glVertex3f(v->X, v->Y, v->Z);
    glEnd();
  }
}

void GLDrawSplinePolygon(const TSysSpline& Spline, TColor Colour, float Width) {
  LinesState(Colour, Width);
  glBegin(Spline.GetClosed() ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (const TSysVertex* v : Spline.Points()) glVertex3f(v->X, v->Y, v->Z);
  glEnd();
}

void GLFillSplinePolygon(const TSysSpline& Spline, uint32_t ColourRGBA) {
  // Filled completely before tessellation starts, because GLU keeps pointers into it until the
  // polygon ends and growth would move the data.
  std::vector<GLdouble> coords;
  for (const TSysVertex* v : Spline.Points()) {
    coords.push_back(v->X);
    coords.push_back(v->Y);
    coords.push_back(0);
  }
  const size_t count = coords.size() / 3;
  if (count < 3) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  // Red is the lowest byte: 0x80FF0000 is blue 255 with alpha 128. Blending is not switched on
  // here, so whether alpha shows depends on the caller's state.
  const GLubyte rgba[4] = {static_cast<GLubyte>(ColourRGBA & 0xFF), static_cast<GLubyte>((ColourRGBA >> 8) & 0xFF),
                           static_cast<GLubyte>((ColourRGBA >> 16) & 0xFF),
                           static_cast<GLubyte>((ColourRGBA >> 24) & 0xFF)};
  glColor4ubv(rgba);
  GLUtesselator* tess = gluNewTess();
  TTessState state;
  if (tess) {
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TGLUCallback>(&TessVertexCallback));
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TGLUCallback>(&TessBeginCallback));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TGLUCallback>(&TessEndCallback));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TGLUCallback>(&GLUErrorCallback));
    gluTessBeginPolygon(tess, &state);
    gluTessBeginContour(tess);
    // The same address serves as the position GLU reads and as the data the vertex callback gets.
    for (size_t i = 0; i < count; ++i) gluTessVertex(tess, &coords[3 * i], &coords[3 * i]);
    gluTessVertex(tess, &coords[0], &coords[0]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
  }
  // Switched on whatever they were before, unlike the line functions, which leave both off.
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  // Reported only after the tessellator is gone and the state is set, since a message box can
  // trigger a repaint. Where gluErrorString gives null, the number is shown.
  if (state.Error != 0) {
    const auto* text = reinterpret_cast<const char*>(gluErrorString(state.Error));
    ShowError(std::string("GLU error: ") + (text ? text : std::to_string(state.Error)));
  }
}

void GLDrawModelPairInFront(TSysModel& ModelA, TSysModel& ModelB, uint8_t Transparency,
                            const TModelDrawContext& Context, bool Skip) {
  if (Skip) return;
  ModelA.TransparencyLevel = 0;
  DrawSysModel(&ModelA, Context.ViewDir, 0, /*Wireframe=*/false, 1, Context.Renderer, Context.Lighting,
               Context.Brightness);
  // Same scale as the range from 0.0001 to 1 but shifted forward: depth 0.5 lands at 0.49995
  // instead of 0.50005, so B wins where the two surfaces coincide.
  glDepthRange(0, 0.9999);
  // The model drawing sets its own depth range, so B is also pulled forward
  // by a polygon offset of about the same 1e-4 of the depth range.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The offset counts in the smallest depth steps; in a 24-bit buffer 1678 / 2^24 is about 0.0001.
  // The first factor is 0, so the slope of a face adds nothing.
  glPolygonOffset(0, -1678);
  ModelB.TransparencyLevel = Transparency;
  DrawSysModel(&ModelB, Context.ViewDir, Transparency != 0 ? 1 : 0, /*Wireframe=*/false, 1, Context.Renderer,
               Context.Lighting, Context.Brightness);
  glPolygonOffset(0, 0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthRange(0.0001, 1);
}
