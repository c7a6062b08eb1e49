/*
 * Converts a placement between its stored parts (quaternion, translation and scale) and matrices,
 * and copies, compares and blends such placements. The parts are the only state, and the matrices
 * are built anew on each request. Reading a matrix back yields rotation and translation only, so a
 * scale does not survive a round trip through GetMatrix and SetFromMatrix.
 */
#include "model/core/ibObjectTransform.h"

WB_REGISTER_CLASS(TObjectTransform);

void TObjectTransform::Reset() {
  Rotation = TQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
  Translation = TVector3f{0.0f, 0.0f, 0.0f};
  Scale = TVector3f{1.0f, 1.0f, 1.0f};
}

TObjectTransform* TObjectTransform::Clone() const {
  auto* t = new TObjectTransform();
  t->Assign(*this);
  return t;
}

void TObjectTransform::Assign(const TPersistent& Source) {
  auto* other = dynamic_cast<const TObjectTransform*>(&Source);
  // A source of another class is left to the base class, and the three parts here keep their
  // values.
  if (other == nullptr) {
    TVirtualPersistent::Assign(Source);
    return;
  }
  Rotation = other->Rotation;
  Translation = other->Translation;
  Scale = other->Scale;
}

void TObjectTransform::SetFromMatrix(const TMatrix4x4f& M, bool Transpose) {
  MatrixToQuaternion4x4f(M, Transpose, Rotation);
  Translation = MakeVector3f(M[0].W, M[1].W, M[2].W);
  Scale = MakeVector3f(1.0f, 1.0f, 1.0f);
}

void TObjectTransform::GetMatrix(bool GLOrder, bool InvertRotation, TMatrix4x4f& M) const {
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(Rotation, GLOrder, r);
  if (InvertRotation) MatrixTranspose4x4f(r);
  TMatrix4x4f s = IdentityMatrix4x4f;
  s[0].X = Scale.X;
  s[1].Y = Scale.Y;
  s[2].Z = Scale.Z;
  // The rightmost factor acts first. With Scale (2,1,1) and Translation (5,0,0), a point rotated
  // to (1,0,0) becomes (2,0,0), then (7,0,0).
  M = MatrixMultiply4x4f(TranslationMatrix4x4f(Translation.X, Translation.Y, Translation.Z), MatrixMultiply4x4f(s, r));
  if (GLOrder) MatrixTranspose4x4f(M);
}

void TObjectTransform::GetRotationMatrix(bool Invert, TMatrix3x3f& M) const {
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(Rotation, /*transpose=*/true, r);
  for (int i = 0; i < 3; ++i) M[i] = MakeVector3f(r[i].X, r[i].Y, r[i].Z);
  if (Invert) MatrixTranspose3x3f(M);
}

void TObjectTransform::Interpolate(const TObjectTransform& A, const TObjectTransform& B, float T) {
  auto blend = [T](const TVector3f& a, const TVector3f& b) {
    return VectorAdd3f(VectorScale3f(a, 1.0f - T), VectorScale3f(b, T));
  };
  // T is not clamped. Each part reads only its own counterpart, so A or B may be this object.
  Scale = blend(A.Scale, B.Scale);
  Rotation = QuaternionSlerp(A.Rotation, B.Rotation, T);
  Translation = blend(A.Translation, B.Translation);
}

bool TObjectTransform::Equals(const TObjectTransform& Other) const {
  // A quaternion and its negative describe the same rotation but compare as different here.
  return Rotation.X == Other.Rotation.X && Rotation.Y == Other.Rotation.Y && Rotation.Z == Other.Rotation.Z &&
         Rotation.W == Other.Rotation.W && Translation.X == Other.Translation.X &&
         Translation.Y == Other.Translation.Y && Translation.Z == Other.Translation.Z && Scale.X == Other.Scale.X &&
         Scale.Y == Other.Scale.Y && Scale.Z == Other.Scale.Z;
}
