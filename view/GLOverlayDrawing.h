#pragma once
// Overlay drawing that feature forms and model objects share, into the
// current OpenGL context in model coordinates, and the conversions between
// model points and window positions (x, y in pixels from the bottom-left of
// the view, z the depth 0 .. 1) that overlays need. Everything runs in the
// view's paint with its context current and sets the GL state it relies on.
//
// Overlays that must never be hidden draw in the front depth slice
// 0 .. 0.0001 and then leave the range at 0.0001 .. 1, which keeps that slice
// for overlays. Colours are 24-bit, red in the lowest byte.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"

class TCoreRenderer;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TwyOpenGLWindowComponentA;

// Projection ----------------------------------------------------------------

void WorldToScreen(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& S);
// The same with S.Z := 0.001, the near plane.
void WorldToScreenNear(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& S);
// The model point of window position S. With NoSetup the caller has made
// the context current and set the view's matrices.
void ScreenToWorld(const TVector3f& S, TwyOpenGLWindowComponentA& View, bool NoSetup, TVector3d& P);
void ScreenToWorldNear(const TVector2f& S, TwyOpenGLWindowComponentA& View, bool NoSetup, TVector3d& P);
// Where P's view ray meets the near plane.
void ProjectToNearPlane(const TVector3f& P, TwyOpenGLWindowComponentA& View, TVector3f& Q);
// Pixels between the window positions of A and B.
float ScreenDistance(const TVector3f& A, const TVector3f& B, TwyOpenGLWindowComponentA& View);
// The model length of one pixel at P's depth.
float PixelSizeAtPoint(const TVector3f& P, TwyOpenGLWindowComponentA& View);
// The text's size in the view font; 0 and 0 when it cannot be measured.
void GLTextExtent(const std::string& Text, TwyOpenGLWindowComponentA& View, int32_t& Width, int32_t& Height);

// Drawing -------------------------------------------------------------------

// A two-vertex line loop with blending, face culling and lighting off (left
// off). Nothing, and no state change, for a negative width.
void GLDrawLine(const TVector3f& A, const TVector3f& B, TColor Colour, int32_t Width);
// The line between the near-plane points of A and B.
void GLDrawLineInFront(const TVector3f& A, const TVector3f& B, TColor Colour, int32_t Width,
                       TwyOpenGLWindowComponentA& View);
// A line between two window positions, in the front depth slice.
void GLDrawScreenLine(const TVector2f& A, const TVector2f& B, TColor Colour, int32_t Width,
                      TwyOpenGLWindowComponentA& View);
// The same under the name the 2-D windows use: window positions with rows
// counted from the view's bottom, at window depth 0.001.
inline void GLDrawWindowLine(const TVector2f& A, const TVector2f& B, TColor Colour, int32_t Width,
                             TwyOpenGLWindowComponentA& View) {
  GLDrawScreenLine(A, B, Colour, Width, View);
}
// A sphere on the near plane that looks PixelRadius pixels wide at any zoom.
void GLDrawPointMarker(const TVector3f& P, int32_t PixelRadius, TColor Colour, TwyOpenGLWindowComponentA& View);
// Text with the view's bitmap-font lists, the left end of its baseline at P.
void GLDrawText3D(const TVector3f& P, const std::string& Text, TColor Colour, TwyOpenGLWindowComponentA& View);
// Segments + 1 vertices on the arc of Radius about Centre from DirA's
// direction toward DirB's: the shorter way, or with Reflex the longer one.
// Nothing for a negative radius or width or fewer than one segment.
void GLDrawAngleArc(const TVector3f& Centre, const TVector3f& DirA, const TVector3f& DirB, float Radius, TColor Colour,
                    int32_t Width, int32_t Segments, bool Reflex);
// The vertices of that arc.
void AngleArcPoints(const TVector3f& Centre, const TVector3f& DirA, const TVector3f& DirB, float Radius,
                    int32_t Segments, bool Reflex, TVector3f* Out);
// Every spline's control polygon (a loop when closed, a strip when open).
void GLDrawSplineList(const TSysSplineList& List, TColor Colour, int32_t Width);
// The control polygon as a line loop (closed spline) or strip, with
// blending, face culling and lighting off (and left off).
void GLDrawSplinePolygon(const TSysSpline& Spline, TColor Colour, float Width);
// The control-polygon drawing of a spline under the name the model uses.
inline void DrawSplineControlPolygon(const TSysSpline& Spline, TColor Colour, float Width) {
  GLDrawSplinePolygon(Spline, Colour, Width);
}
// The outline's inside filled in the xy plane at z = 0 in an RGBA colour
// (alpha in the fourth byte), concave outlines included; lighting and face
// culling are on afterwards. Nothing for fewer than three control points.
// A tessellation error is reported once per fill through the message sink.
void GLFillSplinePolygon(const TSysSpline& Spline, uint32_t ColourRGBA);

// What DrawSysModel needs besides the model.
struct TModelDrawContext {
  TVector3f ViewDir{0, 0, -1};
  TCoreRenderer* Renderer = nullptr;
  bool Lighting = true;
  float Brightness = 1.0f;
};
// A opaque, then B (with Transparency as its level) drawn slightly in front
// of it so that B wins where both lie at the same depth. Nothing with Skip.
void GLDrawModelPairInFront(TSysModel& ModelA, TSysModel& ModelB, uint8_t Transparency,
                            const TModelDrawContext& Context, bool Skip);
