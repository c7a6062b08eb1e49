#pragma once
// Reading frames in the hearing-shell placement tests: a pose's axes and
// origin, and vectors compared component by component.

#include <gtest/gtest.h>

#include "foundation/math/wyMath3DUnit.h"

namespace shellfix {

inline TVector3f Axis(const TMatrix4x4f& m, int i) { return {m[0][i], m[1][i], m[2][i]}; }
inline TVector3f Origin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

inline void ExpectNear(const TVector3f& a, const TVector3f& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.X, b.X, tolerance);
  EXPECT_NEAR(a.Y, b.Y, tolerance);
  EXPECT_NEAR(a.Z, b.Z, tolerance);
}

}  // namespace shellfix
