#pragma once
// Loops over the keys a search cube keeps in a cell: single-precision
// distances from a query point to the slots' points (or bounding spheres),
// four slots at a time where the processor offers it. The searches use them
// to rule slots out cheaply; answers are always measured exactly afterwards.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cellscan {

// The least single-precision squared distance from P to the Count points
// X[n], Y[n], Z[n].
inline float LeastSqrDistance(const TVector3f& P, const float* x, const float* y, const float* z, int32_t count) {
  int32_t n = 0;
  float least = std::numeric_limits<float>::max();
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(P.X), py = _mm_set1_ps(P.Y), pz = _mm_set1_ps(P.Z);
  __m128 m = _mm_set1_ps(least);
  for (; n + 4 <= count; n += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + n), px);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + n), py);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + n), pz);
    m = _mm_min_ps(m, _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
  }
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = _mm_min_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_cvtss_f32(m);
#endif
  for (; n < count; ++n) {
    const float dx = x[n] - P.X, dy = y[n] - P.Y, dz = z[n] - P.Z;
    const float d = (dx * dx + dy * dy) + dz * dz;
    least = d < least ? d : least;
  }
  return least;
}

// The slot whose sphere (centre X, Y, Z, radius R) comes nearest to P, by
// single-precision |P - centre| - radius; -1 for an empty cell. A far query
// or a huge facet overflows every gap to inf or NaN: the first slot then
// stands, since callers measure the answer exactly anyway.
inline int32_t NearestSphere(const TVector3f& P, const float* x, const float* y, const float* z, const float* r,
                             int32_t count) {
  int32_t best = count > 0 ? 0 : -1;
  float least = std::numeric_limits<float>::infinity();
  int32_t n = 0;
#if defined(__SSE2__)
  // Each lane keeps its first least gap; the lanes' least, the first slot
  // on a tie, is the slot the plain loop finds.
  const __m128 px = _mm_set1_ps(P.X), py = _mm_set1_ps(P.Y), pz = _mm_set1_ps(P.Z);
  __m128 laneLeast = _mm_set1_ps(least);
  __m128i laneBest = _mm_set1_epi32(-1), slots = _mm_setr_epi32(0, 1, 2, 3);
  for (; n + 4 <= count; n += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + n), px);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + n), py);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + n), pz);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 gap = _mm_sub_ps(_mm_sqrt_ps(d), _mm_loadu_ps(r + n));
    const __m128 less = _mm_cmplt_ps(gap, laneLeast);
    laneLeast = _mm_or_ps(_mm_and_ps(less, gap), _mm_andnot_ps(less, laneLeast));
    const __m128i take = _mm_castps_si128(less);
    laneBest = _mm_or_si128(_mm_and_si128(take, slots), _mm_andnot_si128(take, laneBest));
    slots = _mm_add_epi32(slots, _mm_set1_epi32(4));
  }
  float value[4];
  int32_t slot[4];
  _mm_storeu_ps(value, laneLeast);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(slot), laneBest);
  for (int k = 0; k < 4; ++k)
    if (slot[k] >= 0 && (value[k] < least || (value[k] == least && slot[k] < best))) {
      least = value[k];
      best = slot[k];
    }
#endif
  for (; n < count; ++n) {
    const float dx = x[n] - P.X, dy = y[n] - P.Y, dz = z[n] - P.Z;
    const float gap = std::sqrt((dx * dx + dy * dy) + dz * dz) - r[n];
    if (gap < least) {
      least = gap;
      best = n;
    }
  }
  return best;
}

// Visit(n), in slot order, for every slot whose single-precision squared
// distance from P is at most (Reach() + R[n])^2, R nil meaning radius 0.
// Reach is asked again for every group of four, so it may shrink as Visit
// finds better answers.
template <class Reach, class Visit>
void ForEachWithin(const TVector3f& P, const float* x, const float* y, const float* z, const float* r, int32_t count,
                   Reach&& reach, Visit&& visit) {
  int32_t n = 0;
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(P.X), py = _mm_set1_ps(P.Y), pz = _mm_set1_ps(P.Z);
  for (; n + 4 <= count; n += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + n), px);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + n), py);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + n), pz);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    __m128 t = _mm_set1_ps(reach());
    if (r) t = _mm_add_ps(t, _mm_loadu_ps(r + n));
    int mask = _mm_movemask_ps(_mm_cmple_ps(d, _mm_mul_ps(t, t)));
    for (int lane = 0; mask; ++lane, mask >>= 1)
      if (mask & 1) visit(n + lane);
  }
#endif
  for (; n < count; ++n) {
    const float dx = x[n] - P.X, dy = y[n] - P.Y, dz = z[n] - P.Z;
    const float t = reach() + (r ? r[n] : 0.0f);
    if ((dx * dx + dy * dy) + dz * dz <= t * t) visit(n);
  }
}

// Visit(n), from the last slot to the first, for every slot whose
// single-precision squared distance from P is not greater than
// (Reach() + R[n])^2; a NaN distance counts as not greater. Reach is asked
// again for every slot past the last whole group of four and for every
// group, so it may shrink as Visit finds better answers.
template <class Reach, class Visit>
void ForEachNotBeyondDownwards(const TVector3f& P, const float* x, const float* y, const float* z, const float* r,
                               int32_t count, Reach&& reach, Visit&& visit) {
  int32_t full = 0;  // slots below this one are taken four at a time
#if defined(__SSE2__)
  full = count & ~3;
#endif
  for (int32_t n = count - 1; n >= full; --n) {
    const float dx = x[n] - P.X, dy = y[n] - P.Y, dz = z[n] - P.Z;
    const float t = reach() + r[n];
    if (!((dx * dx + dy * dy) + dz * dz > t * t)) visit(n);
  }
#if defined(__SSE2__)
  const __m128 px = _mm_set1_ps(P.X), py = _mm_set1_ps(P.Y), pz = _mm_set1_ps(P.Z);
  for (int32_t n = full - 4; n >= 0; n -= 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(x + n), px);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(y + n), py);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(z + n), pz);
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 t = _mm_add_ps(_mm_set1_ps(reach()), _mm_loadu_ps(r + n));
    // Most groups lie wholly beyond; the lanes of the rest highest first.
    for (auto mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(d, _mm_mul_ps(t, t)))); mask;) {
      const int lane = std::bit_width(mask) - 1;
      mask &= ~(1u << lane);
      visit(n + lane);
    }
  }
#endif
}

}  // namespace cellscan
