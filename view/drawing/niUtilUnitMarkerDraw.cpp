/*
 * Draws a marker as a lit sphere and a text above it, both skipped until the marker has been set.
 * The label finds its place by going to the screen and back, so that it sits above the marker from
 * any camera direction.
 */
#include "view/drawing/niUtilUnitMarkerDraw.h"

#include <GL/gl.h>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "view/GLOverlayDrawing.h"
#include "view/voOpenGLUtilUnit.h"

void Draw(const TniUserControlledPoint& Marker) {
  if (!Marker.HasBeenSet) return;
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  // Opaque whatever the colour's top byte holds.
  const TColor colour = (Marker.Dragging ? Marker.DragColour : Marker.Colour) & 0xFFFFFFu;
  DrawSphere3D(Marker.Position, static_cast<TColor>(colour | 0xFF000000u), 10, Marker.Radius);
}

void DrawLabel(const TniUserControlledPoint& Marker, const std::string& Text, TColor TextColour,
               TwyOpenGLWindowComponentA& View) {
  if (!Marker.HasBeenSet) return;
  TVector3f s;
  WorldToScreen(Marker.Position, View, s);
  // One step up on the screen, taken back to the world, gives the direction that looks upward now;
  // only its direction is kept.
  s.Y += 1;
  TVector3d w;
  ScreenToWorld(s, View, /*NoSetup=*/false, w);
  const TVector3f up = VectorNormalize3f(VectorSub3f(Vector3dTo3f(w), Marker.Position));
  // With Radius 2 the text starts 3 from the centre, 1 clear of the sphere.
  TVector3f p = VectorAdd3f(Marker.Position, VectorScale3f(up, 1.5f * Marker.Radius)), q;
  ProjectToNearPlane(p, View, q);
  GLDrawText3D(q, Text, TextColour, View);
}
