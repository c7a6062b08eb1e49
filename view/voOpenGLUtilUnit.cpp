#include "view/voOpenGLUtilUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

void ColorBytes(TColor c) {
  const GLubyte bytes[4] = {static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)),
                            static_cast<GLubyte>(ColorBlue(c)), static_cast<GLubyte>((c >> 24) & 0xFF)};
  glColor4ubv(bytes);
}

// Turns +Z (the quadrics' axis) onto the unit direction D.
void OrientZTo(const TVector3f& d) {
  const double dot = std::clamp(static_cast<double>(d.Z), -1.0, 1.0);
  const TVector3f axis = MakeVector3f(-d.Y, d.X, 0);  // Z x D
  if (VectorSqrLength3f(axis) > 1e-12f) {
    glRotated(std::acos(dot) * 180.0 / std::numbers::pi, axis.X, axis.Y, axis.Z);
  } else if (dot < 0) {
    glRotated(180.0, 1, 0, 0);
  }
}

class TQuadric {
 public:
  TQuadric() : FQuadric(gluNewQuadric()) {}
  ~TQuadric() {
    if (FQuadric != nullptr) gluDeleteQuadric(FQuadric);
  }
  TQuadric(const TQuadric&) = delete;
  TQuadric& operator=(const TQuadric&) = delete;
  GLUquadric* Get() const { return FQuadric; }

 private:
  GLUquadric* FQuadric;
};

}  // namespace

double ArrowHeadRadius(float HeadAngle, float HeadLength) {
  // Arctangent of the angle, not its tangent: the arrows of every view keep
  // this look.
  return HeadLength * std::atan(HeadAngle * std::numbers::pi / 180.0);
}

void DrawArrow3D(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                 float HeadLength, float ShaftRadius) {
  const TVector3f v = VectorSub3f(To, From);
  const float length = VectorLength3f(v);
  if (!(length > 0)) return;
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(From.X, From.Y, From.Z);
  OrientZTo(VectorScale3f(v, 1.0f / length));
  const double shaft = std::max(0.0, static_cast<double>(length) - HeadLength);
  ColorBytes(ShaftColor);
  if (ShaftRadius > 0) {
    if (shaft > 0) gluCylinder(quadric.Get(), ShaftRadius, ShaftRadius, shaft, 10, 1);
    gluQuadricOrientation(quadric.Get(), GLU_INSIDE);
    gluDisk(quadric.Get(), 0, ShaftRadius, 10, 1);
    gluQuadricOrientation(quadric.Get(), GLU_OUTSIDE);
  }
  const double radius = ArrowHeadRadius(HeadAngle, HeadLength);
  if (HeadLength > 0 && radius > 0) {
    glTranslated(0, 0, shaft);
    ColorBytes(HeadColor);
    gluCylinder(quadric.Get(), radius, 0, HeadLength, 10, 1);
    gluQuadricOrientation(quadric.Get(), GLU_INSIDE);
    gluDisk(quadric.Get(), 0, radius, 10, 1);
  }
  glPopMatrix();
}

void DrawSphere3D(const TVector3f& Centre, TColor Colour, int32_t Slices, float Radius) {
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(Centre.X, Centre.Y, Centre.Z);
  ColorBytes(Colour);
  gluSphere(quadric.Get(), Radius, Slices, Slices);
  glPopMatrix();
}
