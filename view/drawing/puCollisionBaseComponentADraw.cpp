/*
 * Shows what a collision search has found: the intersection segments as a line or as tubes, and
 * one arrow for a small collision. Both functions just read the component's lists, so the search
 * has to fill them first. The matrix is put back after each tube, while other OpenGL state stays
 * as set.
 */
#include "view/drawing/puCollisionBaseComponentADraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "view/voOpenGLUtilUnit.h"

// The bodies read the component's lists under the names its members have.

void DrawCollisions(TpuCollisionBaseComponentA& Component, int32_t Colour, bool AsLines, float Width) {
  TpuFacetIntersectList* const Intersections = &Component.GetIntersections();
  // Red is the lowest byte: 0x00204060 gives red 0x60, green 0x40 and blue 0x20.
  const auto byte = [&](int Shift) { return static_cast<GLubyte>((uint32_t(Colour) >> Shift) & 0xFF); };
  glEnable(GL_LIGHTING);
  const int32_t n = Intersections->Count();
  if (AsLines) {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glColor4ub(byte(0), byte(8), byte(16), byte(24));
    glLineWidth(Width);
    // A strip also joins each segment's end to the next one's start, so the order of the list
    // shapes the line.
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < n; ++i) {
      const TpuFacetIntersect* r = Intersections->GetItem(i);
      const TVector3f s = r->GetEndPoint(0), e = r->GetEndPoint(1);
      glVertex3f(s.X, s.Y, s.Z);
      glVertex3f(e.X, e.Y, e.Z);
    }
    glEnd();
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    GLUquadric* q = gluNewQuadric();
    glPushMatrix();
    const TVector3d d = VectorSub3d(r->EndPoint, r->StartPoint);
    const double length = VectorLength3d(d);
    glTranslated(r->StartPoint.X, r->StartPoint.Y, r->StartPoint.Z);
    // A segment of no length has no direction and would divide by zero; its sphere is still drawn.
    if (length > 0) {
      // Turn +Z onto the direction: about Z x d by the angle between them.
      const TVector3d u = VectorScale3d(d, 1 / length);
      // Rounding can carry u.Z just past 1, where acos returns NaN, hence the clamp. For u = (1,
      // 0, 0) the angle is 90 about (0, 1, 0), which turns +Z onto +X.
      const double angle = std::acos(std::clamp(u.Z, -1.0, 1.0)) * 180 / std::numbers::pi;
      // Along Z the axis shrinks to nothing: +Z needs no turn, and -Z takes a half turn about X.
      if (std::hypot(u.X, u.Y) > 1e-12)
        glRotated(angle, -u.Y, u.X, 0);
      else if (u.Z < 0)
        glRotated(180, 1, 0, 0);
    }
    glColor3ub(byte(0), byte(8), byte(16));
    // gluCylinder leaves its ends open, so the sphere rounds off the start.
    gluSphere(q, Width, 6, 6);
    gluCylinder(q, Width, Width, length, 6, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
  }
}

void DrawSmallCollisionArrow(TpuCollisionBaseComponentA& Component, int32_t Colour) {
  const TpuSmallCollisionItemList* const SmallCollisionItems = Component.GetSmallCollisionItems();
  const float SmallCollisionsLength = Component.SmallCollisionsLength;
  if (!SmallCollisionItems || SmallCollisionItems->Count() == 0) return;
  const TpuSmallCollisionItem* best = SmallCollisionItems->GetItem(0);
  for (int32_t i = 1; i < SmallCollisionItems->Count(); ++i) {
    const TpuSmallCollisionItem* item = SmallCollisionItems->GetItem(i);
    // The strict comparison keeps the earlier item on a tie.
    if (VectorLength3f(item->Direction) > VectorLength3f(best->Direction)) best = item;
  }
  const float length = VectorLength3f(best->Direction);
  // With SmallCollisionsLength 10 the arrow shows for a length below 5. Written as a negation, the
  // test also turns away NaN.
  if (!(length < SmallCollisionsLength / 2)) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  const TVector3f unit = length > 0 ? VectorScale3f(best->Direction, 1 / length) : TVector3f{};
  DrawArrow3D(VectorSub3f(best->MeanPoint, VectorScale3f(unit, 4)), best->MeanPoint, Colour, Colour, 40, 0.8f, 0.2f);
}
