#pragma once
// The placement of a model (or of the view): a model point p maps to
// Translation + Scale * (R p), R = QuaternionToMatrix4x4f(Rotation, true),
// applied as translate x scale x rotate. It publishes no properties: whoever
// stores a placement keeps the values itself.

#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"

class TObjectTransform : public TVirtualPersistent {
  WB_CLASS(TObjectTransform, TVirtualPersistent)
  // Identity rotation, zero translation, unit scale.
  TObjectTransform() = default;

  // The values of a new transform again.
  void Reset();
  TObjectTransform* Clone() const;
  // Copies rotation, translation and scale from another transform.
  void Assign(const TPersistent& Source) override;
  // Rotation from M (transposed first when Transpose), translation from its
  // last column in every case, unit scale.
  void SetFromMatrix(const TMatrix4x4f& M, bool Transpose);
  // T (S R') with R' = QuaternionToMatrix4x4f(Rotation, GLOrder), transposed
  // once more when InvertRotation, and the whole transposed into OpenGL order
  // when GLOrder. So GetMatrix(true, false) is the placement in OpenGL order
  // (what MultGLMatrix applies) and GetMatrix(false, true) the same placement
  // row-major, mapping p to Translation + Scale * (R p); GetMatrix(false,
  // false) turns the other way.
  void GetMatrix(bool GLOrder, bool InvertRotation, TMatrix4x4f& M) const;
  // The upper-left 3 x 3 of the rotation, transposed when Invert.
  void GetRotationMatrix(bool Invert, TMatrix3x3f& M) const;
  // Scale and translation blended linearly, rotation spherically.
  void Interpolate(const TObjectTransform& A, const TObjectTransform& B, float T);
  // All ten values exactly equal.
  bool Equals(const TObjectTransform& Other) const;

  TQuaternion Rotation{0.0f, 0.0f, 0.0f, 1.0f};
  TVector3f Translation{0.0f, 0.0f, 0.0f};
  TVector3f Scale{1.0f, 1.0f, 1.0f};
};
