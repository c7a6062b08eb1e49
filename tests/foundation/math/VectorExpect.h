/*
 * The Near functions fix the component count and a default tolerance, then pass their vectors to
 * one template that needs nothing but indexing from the vector type.
 */
#pragma once
// Component-wise comparisons of the vector records, with the failing
// components in the message.

#include <gtest/gtest.h>

#include "foundation/math/wyMath3DUnit.h"

template <class V>
::testing::AssertionResult VectorNear(const V& got, const V& want, double tol, int n) {
  for (int i = 0; i < n; ++i) {
    // Written as a negated <= so that a NaN component fails; a plain > would let it pass.
    if (!(std::fabs(double(got[i]) - double(want[i])) <= tol)) {
      auto r = ::testing::AssertionFailure() << "component " << i << ": got (";
      for (int j = 0; j < n; ++j) r << (j ? ", " : "") << got[j];
      r << "), want (";
      for (int j = 0; j < n; ++j) r << (j ? ", " : "") << want[j];
      return r << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near3(const TVector3f& got, const TVector3f& want, double tol = 1e-6) {
  return VectorNear(got, want, tol, 3);
}
// Doubles carry about 16 digits against 7 for singles, hence the tighter default.
inline ::testing::AssertionResult Near3(const TVector3d& got, const TVector3d& want, double tol = 1e-12) {
  return VectorNear(got, want, tol, 3);
}
inline ::testing::AssertionResult Near2(const TVector2f& got, const TVector2f& want, double tol = 1e-6) {
  return VectorNear(got, want, tol, 2);
}
