/*
 * Draws sketch polylines, ellipses and their handles in immediate mode, with points taken to world
 * space by the matrix M. Both Draw functions set colour, line width and state through BeginDraw
 * before sending vertices, while the DrawHandles functions draw spheres and do without it. Nothing
 * is drawn in the transparent pass.
 */
#include "view/drawing/vo2DPrimitiveUnitDraw.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "view/voOpenGLUtilUnit.h"

// ---------------------------------------------------------------------------
// The primitive base

void DrawHandle(const T2DPrimitive& Self, const TVector3f& P) {
  DrawSphere3D(P, Self.HandleColour, 10, Self.HandleRadius);
}

void DrawSelectedHandle(const T2DPrimitive& Self, const TVector3f& P) {
  DrawSphere3D(P, Self.SelectedHandleColour, 10, Self.HandleRadius);
}

void BeginDraw(const T2DPrimitive& Self, uint8_t Alpha) {
  if (Self.Lighting)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glLineWidth(Self.GetDrawLineWidth());
  glDisable(GL_BLEND);
  const TColor c = Self.Highlighted ? Self.HighlightColour : Self.Colour;
  // Alpha counts transparency, so 0 gives 255 and 55 gives 200. Blending was switched off above,
  // so the value mixes nothing unless it is enabled afterwards.
  glColor4ub(static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)), static_cast<GLubyte>(ColorBlue(c)),
             static_cast<GLubyte>(Alpha > 0 ? 255 - Alpha : 255));
}

// ---------------------------------------------------------------------------
// Polyline

namespace {

void Vertices(GLenum Mode, const std::vector<TVector3f>& Pts) {
  glBegin(Mode);
  for (const TVector3f& p : Pts) glVertex3f(p.X, p.Y, p.Z);
  glEnd();
}

}  // namespace

void Draw(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) {
  if (Transparent || Self.points_.size() < 2) return;
  BeginDraw(Self, Alpha);
  const TVector3f n = Self.PlaneNormal(M);
  const std::vector<TVector3f> w = Self.WorldPoints(M);
  const bool ring = Self.ClosedAndComplete();
  std::vector<TVector3f> l, r;
  if (Self.outlineOnly_) {
    // Half the width goes to either side, so the band is centred on the points.
    T2DPrimitivePolyLine::BandSides(w, ring, n, Self.lineWidth_ / 2, l, r);
    // A ring has two separate outlines, inner and outer; an open band has one loop that runs round
    // both sides and its ends.
    if (ring) {
      Vertices(GL_LINE_LOOP, l);
      Vertices(GL_LINE_LOOP, r);
    } else {
      Vertices(GL_LINE_LOOP, T2DPrimitivePolyLine::BandLoop(l, r));
    }
  } else if (Self.thinLine_ || Self.lineWidth_ == 0) {
    Vertices(ring ? GL_LINE_LOOP : GL_LINE_STRIP, w);
  } else {
    T2DPrimitivePolyLine::BandSides(w, ring, n, Self.lineWidth_ / 2, l, r);
    if (ring) {
      // A quad strip does not close itself as a line loop does, so the first pair is repeated: 4
      // corners give 5 pairs and 4 quads.
      l.push_back(l[0]);
      r.push_back(r[0]);
    }
    glBegin(GL_QUAD_STRIP);
    for (size_t i = 0; i < l.size(); ++i) {
      glVertex3f(l[i].X, l[i].Y, l[i].Z);
      glVertex3f(r[i].X, r[i].Y, r[i].Z);
    }
    glEnd();
  }
}

void DrawHandles(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t) {
  if (Transparent) return;
  // Handles can be drawn without BeginDraw having run, so the lighting is set here too.
  if (Self.Lighting)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  const int32_t finishing = Self.FinishingIndex();
  for (int32_t i = 0; i < Self.PointCount(); ++i) {
    const TVector3f w = PointTransform4x4f(Self.points_[i], M);
    if (i == Self.SelectedPoint || (Self.FinishHover && i == finishing))
      DrawSelectedHandle(Self, w);
    else
      DrawHandle(Self, w);
  }
}

// ---------------------------------------------------------------------------
// Ellipse

void Draw(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) {
  if (Transparent || !Self.complete_) return;
  BeginDraw(Self, Alpha);
  glBegin(Self.outlineOnly_ ? GL_LINE_LOOP : GL_POLYGON);
  for (int32_t k = 0; k < T2DPrimitiveElipse::SegmentCount(); ++k) {
    const TVector3f w = PointTransform4x4f(Self.OutlinePoint(k), M);
    glVertex3f(w.X, w.Y, w.Z);
  }
  glEnd();
}

void DrawHandles(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t) {
  if (Transparent) return;
  // The centre handle shows as soon as there is a radius, even if the ellipse is not complete yet;
  // the other one waits for completion. A negative radius counts too.
  if (std::fabs(Self.RadiusX) > 0) {
    const TVector3f c = PointTransform4x4f(Self.Centre, M);
    Self.SelectedHandle == 0 ? DrawSelectedHandle(Self, c) : DrawHandle(Self, c);
  }
  if (Self.complete_) {
    const TVector3f r = PointTransform4x4f(Self.HandlePoint(), M);
    Self.SelectedHandle == 1 ? DrawSelectedHandle(Self, r) : DrawHandle(Self, r);
  }
}
