// Local frames, matrix repair and the matrix text.

#include "model/core/ijUtilUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/util/StringUtils.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// The coordinate axis along V's smallest component, the lower on a tie.
TVector3f SmallestAxis(const TVector3f& v) {
  // Signs are dropped first, so (0.2, -0.9, 0.4) gives the X axis. For a unit v the smallest
  // component is at most about 0.577, so a cross product with the chosen axis has a length of at
  // least about 0.816 and can be normalised without trouble.
  float ax = std::fabs(v.X), ay = std::fabs(v.Y), az = std::fabs(v.Z);
  if (ax <= ay && ax <= az) return {1, 0, 0};
  if (ay <= az) return {0, 1, 0};
  return {0, 0, 1};
}

template <class M, class V>
void FillFrame(const V& x, const V& y, const V& z, const V& origin, M& m) {
  const V axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    // Axis c fills column c: a second axis (4, 5, 6) puts 4, 5 and 6 into column 1 of rows 0, 1
    // and 2.
    for (int c = 0; c < 3; ++c) m[r][c] = axes[c][r];
    m[r][3] = origin[r];
  }
  m[3] = {0, 0, 0, 1};
}

// The rotation transposed and the translation -R^T Origin.
template <class M, class V>
void FillInverseFrame(const V& x, const V& y, const V& z, const V& origin, M& m) {
  const V axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = axes[r][c];
    // The negated dot product of axis r with the origin sends the origin to zero. With axis 0 =
    // (1, 0, 0) and origin (5, 2, 0) the entry is -5. The result inverts FillFrame's matrix only
    // for perpendicular unit axes; an axis of length 2 would leave a 4 on the diagonal of the
    // product.
    m[r][3] = -(axes[r][0] * origin[0] + axes[r][1] * origin[1] + axes[r][2] * origin[2]);
  }
  m[3] = {0, 0, 0, 1};
}

// Reads Count numbers separated by ";" through Store; false at the first piece
// that is no number.
template <class Store>
bool ReadNumbers(std::string_view s, int count, Store store) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = std::min(s.find(';', pos), s.size());
    // After the last piece pos is one past the end, hence the clamps. For "1;2" and a count of 3,
    // the third round has pos 4 and size 3, and the piece is empty instead of out of range.
    std::string_view piece = s.substr(std::min(pos, s.size()), end - std::min(pos, s.size()));
    pos = end + 1;
    double value;
    try {
      value = StrToFloatAnySeparator(piece);
    } catch (const EConvertError&) {
      return false;
    }
    store(i, static_cast<float>(value));
  }
  return true;
}

}  // namespace

TMatrix4x4f MakeTranslationMatrix(float X, float Y, float Z) { return TranslationMatrix4x4f(X, Y, Z); }

TMatrix4x4f MakeTranslationMatrixV(const TVector3f& V) { return TranslationMatrix4x4f(V.X, V.Y, V.Z); }

void MatrixFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, TMatrix4x4f& M, TMatrix4x4f& MInv,
                    const TVector3f& Origin) {
  FillFrame(X, Y, Z, Origin, M);
  FillInverseFrame(X, Y, Z, Origin, MInv);
}

void InverseMatrixFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, TMatrix4x4f& MInv,
                           const TVector3f& Origin) {
  FillInverseFrame(X, Y, Z, Origin, MInv);
}

void MatrixFromAxes4x4d(const TVector3d& X, const TVector3d& Y, const TVector3d& Z, TMatrix4x4d& M, TMatrix4x4d& MInv,
                        const TVector3d& Origin) {
  FillFrame(X, Y, Z, Origin, M);
  FillInverseFrame(X, Y, Z, Origin, MInv);
}

void MakeFrameMatrices4x4d(const TVector3d& X, const TVector3d& Y, const TVector3d& Z, TMatrix4x4d& M,
                           TMatrix4x4d& MInv, const TVector3d& Origin) {
  MatrixFromAxes4x4d(X, Y, Z, M, MInv, Origin);
}

void SolveLinear2x2d(const double (&A)[2][2], const TVector2d& B, TVector2d& X) {
  const double m[4] = {A[0][0], A[0][1], A[1][0], A[1][1]};
  const double r[2] = {B.X, B.Y};
  double x[2];
  Solve2x2(m, r, x);
  // X is written only after the solve, so it may be the same object as B.
  X = {x[0], x[1]};
}

void FrameMatricesFromDirection(const TVector3f& D, const TVector3f& Origin, TMatrix4x4f& M, TMatrix4x4f& MInv) {
  TVector3f y = VectorNormalize3f(D);
  // D = (0, 0, 2) gives y = (0, 0, 1); the tie picks the X axis, so z = (0, -1, 0) and x = (1, 0,
  // 0). Taking x as y cross z makes the frame right-handed. D must not be zero, as it would name
  // no direction.
  TVector3f z = VectorNormalize3f(VectorCross3f(SmallestAxis(y), y));
  TVector3f x = VectorNormalize3f(VectorCross3f(y, z));
  MatrixFromAxes(x, y, z, M, MInv, Origin);
}

void FrameMatrixFromDirection(const TVector3f& D, const TVector3f& Origin, TMatrix4x4f& M) {
  TMatrix4x4f inverse;
  FrameMatricesFromDirection(D, Origin, M, inverse);
}

void ThreeAxesAround(const TVector3f& A, TVector3f& B, TVector3f& C, TVector3f& D) {
  // B must not be the same object as A, because A is read again for the turn after B is written.
  B = VectorNormalize3f(VectorCross3f(A, SmallestAxis(A)));
  // The turn needs a unit axis; A itself may have any length.
  TMatrix4x4f r = AxisAngleMatrix4x4f(VectorNormalize3f(A), 2.0943952f);
  C = VectorRotate4x4f(B, r);
  D = VectorRotate4x4f(C, r);
}

void OrthonormalizeMatrix(TMatrix4x4f& M, int32_t Mode) {
  const TVector3f origin = PointTransform4x4f({0, 0, 0}, M);
  TVector3f c[3];
  for (int i = 0; i < 3; ++i) {
    TVector3f e{};
    e[i] = 1;
    // The image of a unit point minus the image of the zero point is the matrix column without its
    // translation.
    c[i] = VectorNormalize3f(VectorSub3f(PointTransform4x4f(e, M), origin));
  }
  TVector3f &x = c[0], &y = c[1], &z = c[2];
  if (Mode == 0) x = VectorNormalize3f(VectorCross3f(y, z));
  // With x = (1, 0, 0) and y = (0.6, 0.8, 0), mode 2 gets z = (0, 0, 1) here and y = (0, 1, 0)
  // below, so y stays in the plane it spanned with x.
  if (Mode == 2) z = VectorNormalize3f(VectorCross3f(x, y));
  y = VectorNormalize3f(VectorCross3f(z, x));
  // No normalising is needed: x and y are perpendicular unit vectors by now.
  if (Mode == 1) z = VectorCross3f(x, y);
  FillFrame(x, y, z, origin, M);
}

bool IsIdentityMatrix(const TMatrix4x4f& M) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(M[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return false;
  return true;
}

void MatrixToString(const TMatrix4x4f& M, std::string& S) {
  S.clear();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      S += FormatGeneral(M[r][c]);
      S += r == 3 && c == 3 ? ";" : "; ";
    }
}

bool StringToMatrix(std::string_view S, TMatrix4x4f& M) {
  // Number 7 goes to row 1, column 3, the Y translation.
  return ReadNumbers(S, 16, [&](int i, float v) { M[i / 4][i % 4] = v; });
}

bool StringToVector(std::string_view S, TVector3f& V) {
  return ReadNumbers(S, 3, [&](int i, float v) { V[i] = v; });
}
