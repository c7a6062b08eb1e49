#pragma once
// The side lengths of a facet as the model's mean side adds them, for the
// walks that sum them over a whole mesh: there the square roots set the
// pace, so two sides are taken side by side, each with VectorDistance3f's
// arithmetic in its own lane (the same operations in the same order, so
// the same bits).

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sides 0-1, 1-2 and 2-0, each VectorDistance3f of its ends.
inline void FacetSideLengths(const TSysFacet* F, float Out[3]) {
  const TSysVertex* a = F->Vertex[0];
  const TSysVertex* b = F->Vertex[1];
  const TSysVertex* c = F->Vertex[2];
#if defined(__SSE2__)
  const __m128d dx = _mm_sub_pd(_mm_set_pd(b->X, a->X), _mm_set_pd(c->X, b->X));
  const __m128d dy = _mm_sub_pd(_mm_set_pd(b->Y, a->Y), _mm_set_pd(c->Y, b->Y));
  const __m128d dz = _mm_sub_pd(_mm_set_pd(b->Z, a->Z), _mm_set_pd(c->Z, b->Z));
  const __m128d s = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
  double root[2];
  _mm_storeu_pd(root, _mm_sqrt_pd(s));
  Out[0] = static_cast<float>(root[0]);
  Out[1] = static_cast<float>(root[1]);
#else
  Out[0] = VectorDistance3f(a->Position(), b->Position());
  Out[1] = VectorDistance3f(b->Position(), c->Position());
#endif
  Out[2] = VectorDistance3f(c->Position(), a->Position());
}

// The facet's share of the mean side's sum: its three sides, in order, in
// double precision.
inline double FacetSideSum(const TSysFacet* F) {
  float side[3];
  FacetSideLengths(F, side);
  return double(side[0]) + side[1] + side[2];
}
