#pragma once
// Pick rays and mouse states for the sketch primitive tests: a ray that runs
// straight down onto sketch point (x, y) through a placement, the left
// button held or not.

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace sketchtest {

struct TRay {
  TVector3f R0, D;
};

// The unit ray from 5 above the sketch point (x, y) (on local +z) down to it.
inline TRay RayAt(float X, float Y, const TMatrix4x4f& M = IdentityMatrix4x4f) {
  const TVector3f top = PointTransform4x4f({X, Y, 5}, M), foot = PointTransform4x4f({X, Y, 0}, M);
  return {top, VectorNormalize3f(VectorSub3f(foot, top))};
}

inline const TShiftState kLeft{ssLeft};

inline bool Press(T2DPrimitive& P, float X, float Y, const TMatrix4x4f& M = IdentityMatrix4x4f) {
  const TRay r = RayAt(X, Y, M);
  return P.MouseDown(mbLeft, kLeft, r.R0, r.D, M);
}
inline bool Move(T2DPrimitive& P, float X, float Y, const TMatrix4x4f& M = IdentityMatrix4x4f) {
  const TRay r = RayAt(X, Y, M);
  return P.MouseMove(kLeft, r.R0, r.D, M);
}
inline bool Release(T2DPrimitive& P, float X, float Y, const TMatrix4x4f& M = IdentityMatrix4x4f) {
  const TRay r = RayAt(X, Y, M);
  return P.MouseUp(mbLeft, TShiftState{}, r.R0, r.D, M);
}

}  // namespace sketchtest
