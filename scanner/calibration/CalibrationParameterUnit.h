#pragma once
// What the calibration models share: the bookkeeping of a Levenberg-Marquardt
// fit (a model's parameters sit at a start index of one vector of the whole
// fit, and a model rebuilds its derived tables only when the values it was
// handed differ from the last ones) and the point transform of their maps.

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/math/wyMath3DTypes.h"

using TParameterVector = std::vector<double>;

// The position of the first of Count parameters, with V lengthened to hold
// them. EInvalidArgument "<unit>: negative parameter index" for Index < 0.
size_t PrepareParameterSlots(TParameterVector& v, int32_t index, size_t count, const char* unit);

// Records the Count values of V from Index on as the last vector (resized to
// Count first, which counts as a change); true when any value differed.
// EInvalidArgument "<unit>: parameter vector too short" when V does not hold
// them.
bool RecordParameters(TParameterVector& last, const TParameterVector& v, int32_t index, size_t count, const char* unit);

// M P for a point P: rows 0 to 2 of M with the translation column, summed in
// the order PointTransform4x4d sums them, written out field by field, since
// the calibration's point maps run it for every scanned point.
inline TVector3d MapPoint(const TMatrix4x4d& m, const TVector3d& p) {
  return {m[0].X * p.X + m[0].Y * p.Y + m[0].Z * p.Z + m[0].W, m[1].X * p.X + m[1].Y * p.Y + m[1].Z * p.Z + m[1].W,
          m[2].X * p.X + m[2].Y * p.Y + m[2].Z * p.Z + m[2].W};
}

// A transform laid out for the point maps that run for every scanned point:
// rows 0 and 1 side by side, column by column, so that both take one packed
// product per column, and row 2 alone. MapPoint below sums as the matrix
// form does, lane by lane.
struct TPointMap {
  alignas(16) double Rows01[4][2] = {};
  double Row2[4] = {};
};

inline TPointMap PointMapOf(const TMatrix4x4d& m) {
  TPointMap a;
  const TVector4d &r0 = m[0], &r1 = m[1], &r2 = m[2];
  a.Rows01[0][0] = r0.X, a.Rows01[0][1] = r1.X;
  a.Rows01[1][0] = r0.Y, a.Rows01[1][1] = r1.Y;
  a.Rows01[2][0] = r0.Z, a.Rows01[2][1] = r1.Z;
  a.Rows01[3][0] = r0.W, a.Rows01[3][1] = r1.W;
  a.Row2[0] = r2.X, a.Row2[1] = r2.Y, a.Row2[2] = r2.Z, a.Row2[3] = r2.W;
  return a;
}

inline TVector3d MapPoint(const TPointMap& a, const TVector3d& p) {
  const double z = a.Row2[0] * p.X + a.Row2[1] * p.Y + a.Row2[2] * p.Z + a.Row2[3];
#if defined(__SSE2__)
  const __m128d xy = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(a.Rows01[0]), _mm_set1_pd(p.X)),
                                                      _mm_mul_pd(_mm_load_pd(a.Rows01[1]), _mm_set1_pd(p.Y))),
                                           _mm_mul_pd(_mm_load_pd(a.Rows01[2]), _mm_set1_pd(p.Z))),
                                _mm_load_pd(a.Rows01[3]));
  return {_mm_cvtsd_f64(xy), _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy)), z};
#else
  return {a.Rows01[0][0] * p.X + a.Rows01[1][0] * p.Y + a.Rows01[2][0] * p.Z + a.Rows01[3][0],
          a.Rows01[0][1] * p.X + a.Rows01[1][1] * p.Y + a.Rows01[2][1] * p.Z + a.Rows01[3][1], z};
#endif
}
