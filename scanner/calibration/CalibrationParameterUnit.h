#pragma once
// What the calibration models share: the bookkeeping of a Levenberg-Marquardt
// fit (a model's parameters sit at a start index of one vector of the whole
// fit, and a model rebuilds its derived tables only when the values it was
// handed differ from the last ones) and the point transform of their maps.

#include <cstddef>
#include <cstdint>
#include <vector>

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
