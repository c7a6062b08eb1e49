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

#include "platform/ObjectRoot.h"

// ---------------------------------------------------------------------------
// Records. Components are also addressed by index 0, 1, 2 (X, Y, Z, W).

struct TVector2f {
  float X = 0, Y = 0;
  constexpr float& operator[](int i) { return i == 0 ? X : Y; }
  constexpr const float& operator[](int i) const { return i == 0 ? X : Y; }
};

struct TVector2d {
  double X = 0, Y = 0;
  constexpr double& operator[](int i) { return i == 0 ? X : Y; }
  constexpr const double& operator[](int i) const { return i == 0 ? X : Y; }
};

struct TVector3f {
  float X = 0, Y = 0, Z = 0;
  constexpr float& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
  constexpr const float& operator[](int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
};

struct TVector3d {
  double X = 0, Y = 0, Z = 0;
  constexpr double& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
  constexpr const double& operator[](int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
};

struct TVector4f {
  float X = 0, Y = 0, Z = 0, W = 0;
  constexpr float& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W)); }
  constexpr const float& operator[](int i) const {
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
};

struct TVector4d {
  double X = 0, Y = 0, Z = 0, W = 0;
  constexpr double& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W)); }
  constexpr const double& operator[](int i) const {
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
};

// Arrays of vectors are read and written as blocks of three singles.
static_assert(sizeof(TVector3f) == 12 && sizeof(TVector4f) == 16, "vectors must stay packed");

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
inline TVector2f Vector2dTo2f(const TVector2d& v) {
  return {static_cast<float>(v.X), static_cast<float>(v.Y)};
}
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
inline TVector3f VectorAdd3f(const TVector3f& a, const TVector3f& b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline TVector2d VectorAdd2d(const TVector2d& a, const TVector2d& b) { return {a.X + b.X, a.Y + b.Y}; }
inline TVector3d VectorAdd3d(const TVector3d& a, const TVector3d& b) {
  return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline void SetVectorAdd3f(TVector3f& r, const TVector3f& a, const TVector3f& b) { r = VectorAdd3f(a, b); }

inline TVector2f VectorSub2f(const TVector2f& a, const TVector2f& b) { return {a.X - b.X, a.Y - b.Y}; }
inline TVector3f VectorSub3f(const TVector3f& a, const TVector3f& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline TVector2d VectorSub2d(const TVector2d& a, const TVector2d& b) { return {a.X - b.X, a.Y - b.Y}; }
inline TVector3d VectorSub3d(const TVector3d& a, const TVector3d& b) {
  return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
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
inline double VectorDot3d(const TVector3d& a, const TVector3d& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline double VectorDot3f3d(const TVector3f& a, const TVector3d& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline double VectorDot3d3f(const TVector3d& a, const TVector3f& b) {
  return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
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
inline double VectorDistance3d(const TVector3d& a, const TVector3d& b) {
  return std::sqrt(VectorSqrDistance3d(a, b));
}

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
