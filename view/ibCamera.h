#pragma once
// The look-at camera of a view with its perspective or parallel projection.
// A new camera has every field zero; the view sets its defaults.

#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TCamera : public TObject {
 public:
  TCamera* Clone() const;
  void Assign(const TCamera& Source);

  // gluLookAt(Eye, Target, Up) on the current matrix.
  void ApplyLookAt() const;
  // gluPerspective, or an orthographic box as high as the perspective view
  // at the target distance, reaching FarPlane before and behind the eye.
  void ApplyProjection() const;
  // Identity, then the look-at or the projection, on the current matrix.
  void LoadModelView() const;
  void LoadProjection() const;
  // The look-at matrix as OpenGL holds it (column-major), so read as a
  // row-major matrix it is the transpose: VectorRotate4x4f with it turns eye
  // directions into world directions. Leaves GL_MODELVIEW current.
  void GetModelViewMatrix(TMatrix4x4f& M) const;
  // The visible height at the target for the parallel projection.
  float ParallelViewHeight() const;

  // A new field of view (degrees) with the eye moved along its line so that
  // the plane through the target keeps its size on the screen; near and far
  // move with it.
  void SetFieldOfViewKeepScale(float F);
  // Turns the camera about its eye.
  void Rotate(const TQuaternion& Q);
  // Moves eye and target together.
  void Translate(const TVector3f& V);

  TVector3f Eye{};
  TVector3f Up{};
  TVector3f Target{};
  float FieldOfView = 0;  // vertical, degrees
  float NearPlane = 0;
  float FarPlane = 0;
  float Aspect = 0;  // width / height
  bool Perspective = false;
};
