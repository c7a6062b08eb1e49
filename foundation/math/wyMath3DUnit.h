#pragma once
// Plain vector and matrix records of the whole system and the free routines
// that compute on them. Everything here is a pure function on values: no
// state, no locks, no allocation, and degenerate input gives a defined result
// instead of an error or a NaN.
//
// Single-precision routines compute compound expressions (dot and cross
// products, lengths) in double and round once when the result is stored.
// A single operation on two singles is computed in single precision: rounding
// it through double would give the same value.

#include <cmath>
#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

// One vector living in an object list.
class TVector3fClass : public TPersistent {
 public:
  float X = 0, Y = 0, Z = 0;
  // Copies the three fields from another TVector3fClass; anything else goes
  // to the inherited assignment, which rejects foreign classes.
  void Assign(const TPersistent& source) override;
};

// ---------------------------------------------------------------------------
// Construction and conversion

inline TVector2f MakeVector2f(float x, float y) { return {x, y}; }
inline TVector2d MakeVector2d(double x, double y) { return {x, y}; }
inline TVector3f MakeVector3f(float x, float y, float z) { return {x, y, z}; }
inline TVector3d MakeVector3d(double x, double y, double z) { return {x, y, z}; }

inline TVector2d Vector2fTo2d(const TVector2f& v) { return {v.X, v.Y}; }
inline TVector3d Vector3fTo3d(const TVector3f& v) { return {v.X, v.Y, v.Z}; }
inline TVector2f Vector2dTo2f(const TVector2d& v) { return {static_cast<float>(v.X), static_cast<float>(v.Y)}; }
inline TVector3f Vector3dTo3f(const TVector3d& v) {
  return {static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)};
}
inline TVector2d ConvertVector2fTo2d(const TVector2f& v) { return Vector2fTo2d(v); }
inline TVector3d ConvertVector3fTo3d(const TVector3f& v) { return Vector3fTo3d(v); }
inline TVector2f ConvertVector2dTo2f(const TVector2d& v) { return Vector2dTo2f(v); }
inline TVector3f ConvertVector3dTo3f(const TVector3d& v) { return Vector3dTo3f(v); }

inline void VectorSwap3f(TVector3f& a, TVector3f& b) {
  TVector3f t = a;
  a = b;
  b = t;
}

// ---------------------------------------------------------------------------
// Arithmetic

inline TVector2f VectorAdd2f(const TVector2f& a, const TVector2f& b) { return {a.X + b.X, a.Y + b.Y}; }
inline TVector3f VectorAdd3f(const TVector3f& a, const TVector3f& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline TVector2d VectorAdd2d(const TVector2d& a, const TVector2d& b) { return {a.X + b.X, a.Y + b.Y}; }
inline TVector3d VectorAdd3d(const TVector3d& a, const TVector3d& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline void SetVectorAdd3f(TVector3f& r, const TVector3f& a, const TVector3f& b) { r = VectorAdd3f(a, b); }

inline TVector2f VectorSub2f(const TVector2f& a, const TVector2f& b) { return {a.X - b.X, a.Y - b.Y}; }
inline TVector3f VectorSub3f(const TVector3f& a, const TVector3f& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline TVector2d VectorSub2d(const TVector2d& a, const TVector2d& b) { return {a.X - b.X, a.Y - b.Y}; }
inline TVector3d VectorSub3d(const TVector3d& a, const TVector3d& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline void SetVectorSub3f(TVector3f& r, const TVector3f& a, const TVector3f& b) { r = VectorSub3f(a, b); }
inline void SetVectorSub3d(TVector3d& r, const TVector3d& a, const TVector3d& b) { r = VectorSub3d(a, b); }

// The vector from A to B.
inline TVector3f VectorFromTo3f(const TVector3f& a, const TVector3f& b) { return VectorSub3f(b, a); }
inline TVector3d VectorFromTo3d(const TVector3d& a, const TVector3d& b) { return VectorSub3d(b, a); }

inline TVector3f VectorNegate3f(const TVector3f& v) { return {-v.X, -v.Y, -v.Z}; }

inline TVector2f VectorScale2f(const TVector2f& v, float s) { return {s * v.X, s * v.Y}; }
inline TVector3f VectorScale3f(const TVector3f& v, float s) { return {s * v.X, s * v.Y, s * v.Z}; }
inline TVector2d VectorScale2d(const TVector2d& v, double s) { return {s * v.X, s * v.Y}; }
inline TVector3d VectorScale3d(const TVector3d& v, double s) { return {s * v.X, s * v.Y, s * v.Z}; }
inline void SetVectorScale3f(TVector3f& r, const TVector3f& v, float s) { r = VectorScale3f(v, s); }

inline TVector3f VectorMidpoint3f(const TVector3f& a, const TVector3f& b) {
  return {static_cast<float>((double(a.X) + b.X) * 0.5), static_cast<float>((double(a.Y) + b.Y) * 0.5),
          static_cast<float>((double(a.Z) + b.Z) * 0.5)};
}

inline float VectorDot2f(const TVector2f& a, const TVector2f& b) {
  return static_cast<float>(double(a.X) * b.X + double(a.Y) * b.Y);
}
inline float VectorDot3f(const TVector3f& a, const TVector3f& b) {
  return static_cast<float>(double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z);
}
inline double VectorDot2d(const TVector2d& a, const TVector2d& b) { return a.X * b.X + a.Y * b.Y; }
inline double VectorDot3d(const TVector3d& a, const TVector3d& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline double VectorDot3f3d(const TVector3f& a, const TVector3d& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline double VectorDot3d3f(const TVector3d& a, const TVector3f& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline void SetVectorDot3f(float& r, const TVector3f& a, const TVector3f& b) { r = VectorDot3f(a, b); }
inline void SetVectorDot3d(double& r, const TVector3d& a, const TVector3d& b) { r = VectorDot3d(a, b); }

inline TVector3f VectorCross3f(const TVector3f& a, const TVector3f& b) {
  return {static_cast<float>(double(a.Y) * b.Z - double(a.Z) * b.Y),
          static_cast<float>(double(a.Z) * b.X - double(a.X) * b.Z),
          static_cast<float>(double(a.X) * b.Y - double(a.Y) * b.X)};
}
inline TVector3d VectorCross3d(const TVector3d& a, const TVector3d& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
// Computed into a temporary, so R may even be one of the inputs.
inline void SetVectorCross3f(TVector3f& r, const TVector3f& a, const TVector3f& b) { r = VectorCross3f(a, b); }
inline void SetVectorCross3d(TVector3d& r, const TVector3d& a, const TVector3d& b) { r = VectorCross3d(a, b); }

// ---------------------------------------------------------------------------
// Lengths and distances

inline float VectorSqrLength2f(const TVector2f& v) { return VectorDot2f(v, v); }
inline float VectorSqrLength3f(const TVector3f& v) { return VectorDot3f(v, v); }
inline double VectorSqrLength3d(const TVector3d& v) { return VectorDot3d(v, v); }
inline float VectorSqrNorm3f(const TVector3f& v) { return VectorSqrLength3f(v); }

inline float VectorLength2f(const TVector2f& v) {
  return static_cast<float>(std::sqrt(double(v.X) * v.X + double(v.Y) * v.Y));
}
inline float VectorLength3f(const TVector3f& v) {
  return static_cast<float>(std::sqrt(double(v.X) * v.X + double(v.Y) * v.Y + double(v.Z) * v.Z));
}
inline double VectorLength3d(const TVector3d& v) { return std::sqrt(VectorDot3d(v, v)); }

inline float VectorSqrDistance2f(const TVector2f& a, const TVector2f& b) {
  double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y;
  return static_cast<float>(dx * dx + dy * dy);
}
inline float VectorSqrDistance3f(const TVector3f& a, const TVector3f& b) {
  double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}
inline double VectorSqrDistance2d(const TVector2d& a, const TVector2d& b) {
  double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}
inline double VectorSqrDistance3d(const TVector3d& a, const TVector3d& b) {
  double dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
  return dx * dx + dy * dy + dz * dz;
}
inline float VectorDistance2f(const TVector2f& a, const TVector2f& b) {
  double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
inline float VectorDistance3f(const TVector3f& a, const TVector3f& b) {
  double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}
inline double VectorDistance3d(const TVector3d& a, const TVector3d& b) { return std::sqrt(VectorSqrDistance3d(a, b)); }

// ---------------------------------------------------------------------------
// Direction and projection
//
// Normalising compares the length (not its square) with 1e-8 for singles and
// 1e-14 for doubles; anything shorter becomes the X unit vector, so no caller
// ever sees a NaN from a zero vector.

inline TVector2f VectorNormalize2f(const TVector2f& v) {
  float len = VectorLength2f(v);
  if (len < 1e-8) return {1, 0};
  return {v.X / len, v.Y / len};
}
inline TVector3f VectorNormalize3f(const TVector3f& v) {
  float len = VectorLength3f(v);
  if (len < 1e-8) return {1, 0, 0};
  return {v.X / len, v.Y / len, v.Z / len};
}
inline TVector2d VectorNormalize2d(const TVector2d& v) {
  double len = std::sqrt(VectorDot2d(v, v));
  if (len < 1e-14) return {1, 0};
  return {v.X / len, v.Y / len};
}
inline TVector3d VectorNormalize3d(const TVector3d& v) {
  double len = VectorLength3d(v);
  if (len < 1e-14) return {1, 0, 0};
  return {v.X / len, v.Y / len, v.Z / len};
}
inline void SetVectorNormalize3f(TVector3f& r, const TVector3f& v) { r = VectorNormalize3f(v); }
inline void SetVectorNormalize3d(TVector3d& r, const TVector3d& v) { r = VectorNormalize3d(v); }
inline TVector3f VectorUnit3f(const TVector3f& v) { return VectorNormalize3f(v); }

inline TVector3f DirectionFromTo3f(const TVector3f& a, const TVector3f& b) {
  return VectorNormalize3f(VectorSub3f(b, a));
}
inline TVector3d DirectionFromTo3d(const TVector3d& a, const TVector3d& b) {
  return VectorNormalize3d(VectorSub3d(b, a));
}

// V turned by +90 degrees.
inline TVector2f VectorPerpendicular2f(const TVector2f& v) { return {-v.Y, v.X}; }

// A perpendicular built from the component of largest magnitude (the lower
// index wins ties), so it never vanishes for a non-zero V. Not normalised.
inline TVector3f VectorPerpendicular3f(const TVector3f& v) {
  int k = 0;
  if (std::fabs(v.Y) > std::fabs(v.X)) k = 1;
  if (std::fabs(v.Z) > std::fabs(v[k])) k = 2;
  int n = (k + 1) % 3, m = (k + 2) % 3;
  TVector3f r;
  r[k] = -v[n];
  r[n] = v[k];
  r[m] = 0;
  return r;
}

// (A . B) / |A|^2; 0 for a vanishing A.
inline float VectorProjectionFactor3f(const TVector3f& a, const TVector3f& b) {
  float sqr = VectorSqrLength3f(a);
  if (sqr <= 1e-8) return 0;
  return static_cast<float>((double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z) / sqr);
}
// The projection of B onto the line of A.
inline TVector3f VectorProjectOnto3f(const TVector3f& a, const TVector3f& b) {
  if (VectorSqrLength3f(a) <= 1e-8) return {0, 0, 0};
  return VectorScale3f(a, VectorProjectionFactor3f(a, b));
}

inline TVector3f VectorRotateY3f(const TVector3f& v, float angle) {
  double c = std::cos(double(angle)), s = std::sin(double(angle));
  return {static_cast<float>(c * v.X + s * v.Z), v.Y, static_cast<float>(-s * v.X + c * v.Z)};
}
inline TVector3d VectorRotateY3d(const TVector3d& v, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return {c * v.X + s * v.Z, v.Y, -s * v.X + c * v.Z};
}

// ---------------------------------------------------------------------------
// Matrices (the records and their layout are in foundation/math/wyMath3DTypes.h)

// Conversion, zeroing, scaling

inline TMatrix3x3d Matrix4x4fTo3x3d(const TMatrix4x4f& m) {
  TMatrix3x3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}
inline TMatrix3x3d Matrix4x4dTo3x3d(const TMatrix4x4d& m) {
  TMatrix3x3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}
inline TMatrix4x4d Matrix3x3dTo4x4d(const TMatrix3x3d& m) {
  TMatrix4x4d r = IdentityMatrix4x4d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}
inline TMatrix4x4d Matrix4x4fTo4x4d(const TMatrix4x4f& m) {
  TMatrix4x4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[i][j];
  return r;
}
inline TMatrix4x4f Matrix4x4dTo4x4f(const TMatrix4x4d& m) {
  TMatrix4x4f r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}

inline void MatrixZero3x3d(TMatrix3x3d& m) { m = TMatrix3x3d{}; }
inline void MatrixZero4x4f(TMatrix4x4f& m) { m = TMatrix4x4f{}; }
inline void MatrixZero4x4d(TMatrix4x4d& m) { m = TMatrix4x4d{}; }

// All sixteen elements, the last row included.
inline TMatrix4x4f MatrixScale4x4f(const TMatrix4x4f& m, float s) {
  TMatrix4x4f r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = s * m[i][j];
  return r;
}
inline TMatrix4x4d MatrixScale4x4d(const TMatrix4x4d& m, double s) {
  TMatrix4x4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = s * m[i][j];
  return r;
}

// M[Row][0..2] := V; M[Row][3] stays.
inline void MatrixSetRow4x4f(int row, const TVector3f& v, TMatrix4x4f& m) {
  m[row].X = v.X;
  m[row].Y = v.Y;
  m[row].Z = v.Z;
}
inline void MatrixSetColumn3x3f(int col, const TVector3f& v, TMatrix3x3f& m) {
  m[0][col] = v.X;
  m[1][col] = v.Y;
  m[2][col] = v.Z;
}
inline void MatrixSetColumn3x3d(int col, const TVector3d& v, TMatrix3x3d& m) {
  m[0][col] = v.X;
  m[1][col] = v.Y;
  m[2][col] = v.Z;
}

// Applying a matrix. Points ignore the fourth row (no division by it);
// directions ignore the translation.

namespace wymath_detail {
// Rows 0 to 2 of M times V, plus the translation column when AddColumn3;
// summed in double and stored in the vector's own precision.
template <bool AddColumn3, class V, class Row>
inline auto RowTimes(const V& v, const Row& row) {
  double s = double(row.X) * v.X + double(row.Y) * v.Y + double(row.Z) * v.Z;
  if constexpr (AddColumn3) s += row.W;
  return static_cast<decltype(V::X)>(s);
}
// Built field by field: a loop storing through the vector's index operator
// was not unrolled, and reading the three sums back from memory as one
// vector stalled every point map on the store.
template <bool AddColumn3, class V, class M>
inline V Rows3Times(const V& v, const M& m) {
  return {RowTimes<AddColumn3>(v, m[0]), RowTimes<AddColumn3>(v, m[1]), RowTimes<AddColumn3>(v, m[2])};
}
}  // namespace wymath_detail

inline TVector3f PointTransform4x4f(const TVector3f& p, const TMatrix4x4f& m) {
  return wymath_detail::Rows3Times<true>(p, m);
}
inline TVector3d PointTransform4x4d(const TVector3d& p, const TMatrix4x4d& m) {
  return wymath_detail::Rows3Times<true>(p, m);
}
inline TVector3d PointTransform3f4x4d(const TVector3f& p, const TMatrix4x4d& m) {
  return PointTransform4x4d(Vector3fTo3d(p), m);
}
inline TVector3d PointTransform2d4x4d(const TVector2d& p, const TMatrix4x4d& m) {
  return PointTransform4x4d({p.X, p.Y, 0}, m);
}
inline TVector3f VectorRotate4x4f(const TVector3f& v, const TMatrix4x4f& m) {
  return wymath_detail::Rows3Times<false>(v, m);
}
inline TVector3d VectorRotate4x4d(const TVector3d& v, const TMatrix4x4d& m) {
  return wymath_detail::Rows3Times<false>(v, m);
}
inline TVector3f VectorTransform3x3f(const TVector3f& v, const TMatrix3x3f& m) {
  return wymath_detail::Rows3Times<false>(v, m);
}
inline TVector3d VectorTransform3x3d(const TVector3d& v, const TMatrix3x3d& m) {
  return wymath_detail::Rows3Times<false>(v, m);
}
inline TVector3f MatrixMultiplyVector3x3f(const TVector3f& v, const TMatrix3x3f& m) {
  return VectorTransform3x3f(v, m);
}
inline TVector3d MatrixMultiplyVector3x3d(const TVector3d& v, const TMatrix3x3d& m) {
  return VectorTransform3x3d(v, m);
}
inline TVector4f VectorTransform4x4f(const TVector4f& v, const TMatrix4x4f& m) {
  TVector4f r;
  for (int i = 0; i < 4; ++i)
    r[i] =
        static_cast<float>(double(m[i].X) * v.X + double(m[i].Y) * v.Y + double(m[i].Z) * v.Z + double(m[i].W) * v.W);
  return r;
}
inline TVector4d VectorTransform4x4d(const TVector4d& v, const TMatrix4x4d& m) {
  TVector4d r;
  for (int i = 0; i < 4; ++i) r[i] = m[i].X * v.X + m[i].Y * v.Y + m[i].Z * v.Z + m[i].W * v.W;
  return r;
}

// Composition and structure

inline TMatrix3x3f MatrixMultiply3x3f(const TMatrix3x3f& a, const TMatrix3x3f& b) {
  TMatrix3x3f r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = static_cast<float>(double(a[i].X) * b[0][j] + double(a[i].Y) * b[1][j] + double(a[i].Z) * b[2][j]);
  return r;
}
inline TMatrix3x3d MatrixMultiply3x3d(const TMatrix3x3d& a, const TMatrix3x3d& b) {
  TMatrix3x3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i].X * b[0][j] + a[i].Y * b[1][j] + a[i].Z * b[2][j];
  return r;
}
inline TMatrix4x4f MatrixMultiply4x4f(const TMatrix4x4f& a, const TMatrix4x4f& b) {
  TMatrix4x4f r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i][j] = static_cast<float>(double(a[i].X) * b[0][j] + double(a[i].Y) * b[1][j] + double(a[i].Z) * b[2][j] +
                                   double(a[i].W) * b[3][j]);
  return r;
}
inline TMatrix4x4d MatrixMultiply4x4d(const TMatrix4x4d& a, const TMatrix4x4d& b) {
  TMatrix4x4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i].X * b[0][j] + a[i].Y * b[1][j] + a[i].Z * b[2][j] + a[i].W * b[3][j];
  return r;
}

// Rule of Sarrus.
inline float MatrixDeterminant3x3f(const TMatrix3x3f& m) {
  return static_cast<float>(double(m[0].X) * m[1].Y * m[2].Z + double(m[0].Y) * m[1].Z * m[2].X +
                            double(m[0].Z) * m[1].X * m[2].Y - double(m[0].Z) * m[1].Y * m[2].X -
                            double(m[0].X) * m[1].Z * m[2].Y - double(m[0].Y) * m[1].X * m[2].Z);
}
inline double MatrixDeterminant3x3d(const TMatrix3x3d& m) {
  return m[0].X * m[1].Y * m[2].Z + m[0].Y * m[1].Z * m[2].X + m[0].Z * m[1].X * m[2].Y - m[0].Z * m[1].Y * m[2].X -
         m[0].X * m[1].Z * m[2].Y - m[0].Y * m[1].X * m[2].Z;
}

template <class M>
inline void MatrixTransposeInPlace(M& m, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      auto t = m[i][j];
      m[i][j] = m[j][i];
      m[j][i] = t;
    }
}
inline void MatrixTranspose3x3f(TMatrix3x3f& m) { MatrixTransposeInPlace(m, 3); }
inline void MatrixTranspose3x3d(TMatrix3x3d& m) { MatrixTransposeInPlace(m, 3); }
inline void MatrixTranspose4x4f(TMatrix4x4f& m) { MatrixTransposeInPlace(m, 4); }
inline void MatrixTranspose4x4d(TMatrix4x4d& m) { MatrixTransposeInPlace(m, 4); }
inline void MatrixTransposed3x3d(const TMatrix3x3d& m, TMatrix3x3d& t) {
  TMatrix3x3d r = m;
  MatrixTransposeInPlace(r, 3);
  t = r;
}

// True when no element differs by more than 1e-8.
inline bool MatrixEquals4x4f(const TMatrix4x4f& a, const TMatrix4x4f& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(double(a[i][j]) - b[i][j]) <= 1e-8)) return false;
  return true;
}

// In-place inversion through Gauss-Jordan reduction with partial pivoting,
// computed in double. M always receives the reduced right half; the result is
// false when M is singular (some column has no usable pivot) and M then holds
// that partial result.
bool MatrixInvert3x3f(TMatrix3x3f& m);
bool MatrixInvert3x3d(TMatrix3x3d& m);
bool MatrixInvert4x4f(TMatrix4x4f& m);
bool MatrixInvert4x4d(TMatrix4x4d& m);

// Rotations and translations (radians). The single-axis builders give the
// usual right-handed rotation of column vectors.

inline TMatrix4x4f RotationMatrixX4x4f(float s, float c) {
  return {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0, 0, 0, 1}}};
}
inline TMatrix3x3f RotationMatrixY3x3f(float s, float c) { return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}; }
inline TMatrix4x4f RotationMatrixY4x4f(float s, float c) {
  return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}};
}
inline TMatrix4x4d RotationMatrixY4x4d(double s, double c) {
  return {{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}};
}
inline TMatrix3x3f RotationMatrixZ3x3f(float s, float c) { return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}}; }
inline TMatrix4x4f RotationMatrixZ4x4f(float s, float c) {
  return {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// Rz(AngleZ) * Ry(AngleY) * Rx(AngleX).
TMatrix3x3d EulerToMatrix3x3d(long double angleX, long double angleY, long double angleZ);
TMatrix4x4d EulerToMatrix4x4d(long double angleX, long double angleY, long double angleZ);
TMatrix4x4f EulerToMatrix4x4f(long double angleX, long double angleY, long double angleZ);
// The angles of M = Rz * Ry * Rx; at gimbal lock (cos AngleY below 1.6e-5)
// AngleZ is 0 and AngleX takes the whole turn about the remaining axis.
void MatrixToEuler3x3d(const TMatrix3x3d& m, double& angleX, double& angleY, double& angleZ);
void MatrixToEuler4x4f(const TMatrix4x4f& m, float& angleX, float& angleY, float& angleZ);
void MatrixToEuler4x4d(const TMatrix4x4d& m, double& angleX, double& angleY, double& angleZ);

// The axis-angle builders give the transpose of the usual rotation: applied
// to column vectors they turn by minus the angle about the (unit) axis, and
// applied to a row vector (v * M) by plus the angle. Callers depend on this.
TMatrix3x3d AxisAngleMatrix3x3d(const TVector3d& axis, double angle);
inline TMatrix3x3f AxisAngleMatrix3x3f(const TVector3f& axis, float angle) {
  TMatrix3x3d d = AxisAngleMatrix3x3d(Vector3fTo3d(axis), angle);
  TMatrix3x3f r;
  for (int i = 0; i < 3; ++i) r[i] = Vector3dTo3f(d[i]);
  return r;
}
inline TMatrix4x4d AxisAngleMatrix4x4d(const TVector3d& axis, double angle) {
  return Matrix3x3dTo4x4d(AxisAngleMatrix3x3d(axis, angle));
}
inline TMatrix4x4f AxisAngleMatrix4x4f(const TVector3f& axis, float angle) {
  return Matrix4x4dTo4x4f(AxisAngleMatrix4x4d(Vector3fTo3d(axis), angle));
}
// The derivative of AxisAngleMatrix4x4d by the angle; zero outside the
// upper-left 3 x 3.
TMatrix4x4d AxisAngleMatrixDerivative4x4d(const TVector3d& axis, double angle);

// The axis-angle matrix (same convention) of the turn from the direction of
// A to that of B; the identity when either vanishes (length 1e-6 or less) or
// both point the same way, and a half turn about a perpendicular of A when
// they point opposite ways.
TMatrix4x4d RotationBetweenVectors4x4d(const TVector3d& a, const TVector3d& b);
inline TMatrix4x4f RotationBetweenVectors4x4f(const TVector3f& a, const TVector3f& b) {
  return Matrix4x4dTo4x4f(RotationBetweenVectors4x4d(Vector3fTo3d(a), Vector3fTo3d(b)));
}

inline TMatrix4x4f TranslationMatrixX4x4f(float t) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0].W = t;
  return m;
}
inline TMatrix4x4f TranslationMatrixY4x4f(float t) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[1].W = t;
  return m;
}
inline TMatrix4x4f TranslationMatrixZ4x4f(float t) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[2].W = t;
  return m;
}
inline TMatrix4x4f TranslationMatrix4x4f(float x, float y, float z) {
  return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}};
}
inline TMatrix4x4d TranslationMatrix4x4d(double x, double y, double z) {
  return {{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}};
}

// General row-major arrays of any size (32-bit elements for f, 64-bit for d).

// R (RowsA x ColsB) := A (RowsA x ColsA) * B (ColsA x ColsB).
void MatrixMultiplyNf(int32_t rowsA, int32_t colsA, const float* a, int32_t colsB, const float* b, float* r);
// B (Cols x Rows) := the transpose of A (Rows x Cols).
void MatrixTransposeNf(int32_t rows, int32_t cols, const float* a, float* b);
// Gauss-Jordan reduction of a Rows x Cols array in place (Cols >= Rows), with
// rows exchanged only for a pivot below 1e-20. False when Cols < Rows (nothing
// is done), when some column has no usable pivot (the reduction stops there)
// or when a zero pivot is left unscaled: the left square was singular.
bool GaussJordanReduceNf(int32_t rows, int32_t cols, float* a);
bool GaussJordanReduceNd(int32_t rows, int32_t cols, double* a);
// Inverts the N x N array in place; see MatrixInvert4x4f for the result.
bool MatrixInvertNf(int32_t n, float* m);
bool MatrixInvertNd(int32_t n, double* m);

// ---------------------------------------------------------------------------
// Planes, lines and triangles. A plane is a point Q and a normal N; where a
// normal or direction is marked unit it is not normalised here.

inline float TriangleArea3f(const TVector3f& v0, const TVector3f& v1, const TVector3f& v2) {
  TVector3d e1 = VectorSub3d(Vector3fTo3d(v1), Vector3fTo3d(v0));
  TVector3d e2 = VectorSub3d(Vector3fTo3d(v2), Vector3fTo3d(v0));
  return static_cast<float>(0.5 * VectorLength3d(VectorCross3d(e1, e2)));
}

// Signed distance (P - Q) . N for a unit N.
inline float PointPlaneDistance3f(const TVector3f& p, const TVector3f& n, const TVector3f& q) {
  return static_cast<float>((double(p.X) - q.X) * n.X + (double(p.Y) - q.Y) * n.Y + (double(p.Z) - q.Z) * n.Z);
}
inline double PointPlaneDistance3d(const TVector3d& p, const TVector3d& n, const TVector3d& q) {
  return VectorDot3d(VectorSub3d(p, q), n);
}

// Distance of P from the line through L along the unit D.
inline double PointLineSqrDistance3d(const TVector3d& p, const TVector3d& l, const TVector3d& d) {
  return VectorSqrLength3d(VectorCross3d(d, VectorSub3d(p, l)));
}
inline float PointLineSqrDistance3f(const TVector3f& p, const TVector3f& l, const TVector3f& d) {
  return static_cast<float>(PointLineSqrDistance3d(Vector3fTo3d(p), Vector3fTo3d(l), Vector3fTo3d(d)));
}
inline float PointLineDistance3f(const TVector3f& p, const TVector3f& l, const TVector3f& d) {
  return static_cast<float>(std::sqrt(PointLineSqrDistance3d(Vector3fTo3d(p), Vector3fTo3d(l), Vector3fTo3d(d))));
}

// Distance of P from the 2-D line through A and B; 0 when A and B coincide.
inline float PointLineDistance2f(const TVector2f& p, const TVector2f& a, const TVector2f& b) {
  double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
  double len = std::sqrt(ex * ex + ey * ey);
  if (len <= 1e-6) return 0;
  return static_cast<float>(std::fabs(ex * (double(p.Y) - a.Y) - ey * (double(p.X) - a.X)) / len);
}

// The vector from the foot of the perpendicular on the line (L, unit D) to P.
inline TVector3f PointLinePerpendicular3f(const TVector3f& l, const TVector3f& p, const TVector3f& d) {
  TVector3d v = VectorSub3d(Vector3fTo3d(p), Vector3fTo3d(l)), dd = Vector3fTo3d(d);
  return Vector3dTo3f(VectorSub3d(v, VectorScale3d(dd, VectorDot3d(v, dd))));
}

inline TVector3d VectorProjectOnPlane3d(const TVector3d& v, const TVector3d& n) {
  return VectorSub3d(v, VectorScale3d(n, VectorDot3d(v, n)));
}
inline TVector3f VectorProjectOnPlane3f(const TVector3f& v, const TVector3f& n) {
  return Vector3dTo3f(VectorProjectOnPlane3d(Vector3fTo3d(v), Vector3fTo3d(n)));
}
// The foot of P on the plane (Q, unit N).
inline TVector3f PointProjectOnPlane3f(const TVector3f& p, const TVector3f& n, const TVector3f& q) {
  TVector3d qd = Vector3fTo3d(q);
  return Vector3dTo3f(VectorAdd3d(qd, VectorProjectOnPlane3d(VectorSub3d(Vector3fTo3d(p), qd), Vector3fTo3d(n))));
}

// True when X lies in the box spanned by the corners A and B (either order,
// bounds included).
inline bool PointInBox3f(const TVector3f& x, const TVector3f& a, const TVector3f& b) {
  for (int i = 0; i < 3; ++i)
    if ((double(a[i]) - x[i]) * (double(x[i]) - b[i]) < 0) return false;
  return true;
}

// The signed distance of P from the triangle V0 V1 V2 with unit normal N:
// the plane distance when the foot of P falls inside, else the distance to
// the nearest corner or edge with the sign of the plane distance; capped at
// MaxDist (with that sign).
float PointTriangleDistance3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxDist,
                              const TVector3f& v1, const TVector3f& v2);
// The inside test of the two distance routines above: whether Foot, a point
// of the triangle's plane, lies inside V0 V1 V2.
bool TriangleContainsFoot3d(const TVector3d& v0, const TVector3d& v1, const TVector3d& v2, const TVector3d& foot);
// The same on squares, capped at MaxSqrDist, never signed.
float PointTriangleSqrDistance3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxSqrDist,
                                 const TVector3f& v1, const TVector3f& v2);
// The point of the triangle nearest to P; P itself when the plane distance
// reaches MaxDist.
void PointTriangleClosestPoint3f(const TVector3f& p, const TVector3f& n, const TVector3f& v0, float maxDist,
                                 const TVector3f& v1, const TVector3f& v2, TVector3f& closest);
// Where the line P + t Dir (t of either sign) meets the triangle. False, with
// Hit untouched, for a line parallel to the triangle, one that meets the
// plane at P itself, or one that passes beside the triangle.
bool LineTriangleIntersect3f(const TVector3f& p, const TVector3f& dir, const TVector3f& v0, const TVector3f& v1,
                             const TVector3f& v2, TVector3f& hit);
