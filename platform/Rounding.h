#pragma once
// Real-to-integer conversions. "Rounded" means halves to the even neighbour
// (the processor's default mode, in which stored values were made); a few
// places round halves away from zero; "truncated" means toward zero. Values
// that fit no 64-bit integer (NaN, infinities, huge numbers) give INT64_MIN,
// the processor's "integer indefinite", instead of undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

namespace wb_rounding_detail {
inline bool FitsInt64(double x) {
  // 2^63 is exactly representable; every double below it converts.
  return x >= -9223372036854775808.0 && x < 9223372036854775808.0;
}
}  // namespace wb_rounding_detail

// Halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0, -1.5 -> -2.
inline int64_t RoundHalfEven(double x) {
  double r = std::nearbyint(x);  // the default rounding mode is to-nearest-even
  return wb_rounding_detail::FitsInt64(r) ? static_cast<int64_t>(r) : std::numeric_limits<int64_t>::min();
}

// Halves away from zero: 0.5 -> 1, 2.5 -> 3, -2.5 -> -3.
inline int64_t RoundHalfAway(double x) {
  double r = std::round(x);
  return wb_rounding_detail::FitsInt64(r) ? static_cast<int64_t>(r) : std::numeric_limits<int64_t>::min();
}

// Toward zero: 2.7 -> 2, -2.7 -> -2.
inline int64_t Truncate(double x) {
  double r = std::trunc(x);
  return wb_rounding_detail::FitsInt64(r) ? static_cast<int64_t>(r) : std::numeric_limits<int64_t>::min();
}

// Toward minus infinity and plus infinity.
inline int64_t FloorToInt(double x) {
  double r = std::floor(x);
  return wb_rounding_detail::FitsInt64(r) ? static_cast<int64_t>(r) : std::numeric_limits<int64_t>::min();
}
inline int64_t CeilToInt(double x) {
  double r = std::ceil(x);
  return wb_rounding_detail::FitsInt64(r) ? static_cast<int64_t>(r) : std::numeric_limits<int64_t>::min();
}

// A 64-bit result narrowed to 32 bits with silent wrap-around, as the
// system's 32-bit integer arithmetic gives it (cell indexes, packed colours).
inline int32_t WrapToInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
