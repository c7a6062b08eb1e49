/*
 * Turns a camera's eye, target, up vector and lens values into OpenGL matrices, and moves the
 * camera. The Apply methods multiply onto the current matrix and the Load methods reset it first,
 * so the caller picks the matrix mode; GetModelViewMatrix sets the mode itself and borrows the
 * matrix stack.
 */
#include "view/ibCamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <numbers>

namespace {
double DegToRad(double degrees) { return degrees * std::numbers::pi / 180.0; }
}  // namespace

TCamera* TCamera::Clone() const {
  auto* c = new TCamera();
  c->Assign(*this);
  return c;
}

void TCamera::Assign(const TCamera& Source) {
  Eye = Source.Eye;
  Up = Source.Up;
  Target = Source.Target;
  FieldOfView = Source.FieldOfView;
  NearPlane = Source.NearPlane;
  FarPlane = Source.FarPlane;
  Aspect = Source.Aspect;
  Perspective = Source.Perspective;
}

void TCamera::ApplyLookAt() const { gluLookAt(Eye.X, Eye.Y, Eye.Z, Target.X, Target.Y, Target.Z, Up.X, Up.Y, Up.Z); }

float TCamera::ParallelViewHeight() const {
  const double half = DegToRad(FieldOfView) / 2.0;
  // Sine over cosine is the tangent: at distance 10 with a field of view of 90 degrees the height
  // is 20.
  return static_cast<float>(2.0 * VectorLength3f(VectorSub3f(Target, Eye)) * std::sin(half) / std::cos(half));
}

void TCamera::ApplyProjection() const {
  if (Perspective) {
    gluPerspective(FieldOfView, Aspect, NearPlane, FarPlane);
    return;
  }
  const double h = ParallelViewHeight();
  const double w = h * Aspect;
  glOrtho(-w / 2, w / 2, -h / 2, h / 2, -FarPlane, FarPlane);
}

void TCamera::LoadModelView() const {
  glLoadIdentity();
  ApplyLookAt();
}

void TCamera::LoadProjection() const {
  glLoadIdentity();
  ApplyProjection();
}

void TCamera::GetModelViewMatrix(TMatrix4x4f& M) const {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  LoadModelView();
  float values[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, values);
  for (int i = 0; i < 4; ++i) M[i] = TVector4f{values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
  glPopMatrix();
}

void TCamera::SetFieldOfViewKeepScale(float F) {
  TVector3f v = VectorSub3f(Eye, Target);
  const float d = VectorLength3f(v);
  // The size at the target goes with distance times the tangent of the half angle, so the distance
  // takes the inverse ratio: from 90 to about 53.13 degrees the factor is 2, a distance of 10
  // becomes 20, and both clip planes move out by 10.
  const double factor = std::tan(DegToRad(FieldOfView) / 2) / std::tan(DegToRad(F) / 2);
  v = VectorScale3f(v, static_cast<float>(factor));
  const float delta = VectorLength3f(v) - d;
  NearPlane += delta;
  FarPlane += delta;
  Eye = VectorAdd3f(Target, v);
  FieldOfView = F;
}

void TCamera::Rotate(const TQuaternion& Q) {
  TMatrix4x4f m;
  QuaternionToMatrix4x4f(Q, /*transpose=*/true, m);
  Target = VectorAdd3f(Eye, VectorRotate4x4f(VectorSub3f(Target, Eye), m));
  Up = VectorRotate4x4f(Up, m);
}

void TCamera::Translate(const TVector3f& V) {
  Eye = VectorAdd3f(Eye, V);
  Target = VectorAdd3f(Target, V);
}
