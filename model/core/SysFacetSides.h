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

// Sum += FacetSideSum(F), then Sum += FacetSideSum(G), with the same bits.
// Each corner is widened once, as an (X, Y) pair and Z, and the six sides
// take three square roots, each side's arithmetic in its own lane.
inline void AddFacetSideSums(const TSysFacet* F, const TSysFacet* G, double& Sum) {
#if defined(__SSE2__)
  // X and Y in one load (the two fields lie side by side), Z alone.
  const auto pairXY = [](const TSysVertex* v) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->X))));
  };
  const auto z = [](const TSysVertex* v) { return _mm_cvtps_pd(_mm_load_ss(&v->Z)); };
  const TSysVertex* fa = F->Vertex[0];
  const TSysVertex* fb = F->Vertex[1];
  const TSysVertex* fc = F->Vertex[2];
  const TSysVertex* ga = G->Vertex[0];
  const TSysVertex* gb = G->Vertex[1];
  const TSysVertex* gc = G->Vertex[2];
  const __m128d faXY = pairXY(fa), fbXY = pairXY(fb), fcXY = pairXY(fc);
  const __m128d gaXY = pairXY(ga), gbXY = pairXY(gb), gcXY = pairXY(gc);
  const __m128d faZ = z(fa), fbZ = z(fb), fcZ = z(fc);
  const __m128d gaZ = z(ga), gbZ = z(gb), gcZ = z(gc);
  // (dx * dx + dy * dy) + dz * dz of sides 0-1 and 1-2 of one facet, and of
  // side 2-0 of both.
  const auto firstTwo = [](__m128d a, __m128d b, __m128d c, __m128d aZ, __m128d bZ, __m128d cZ) {
    const __m128d d0 = _mm_sub_pd(a, b), d1 = _mm_sub_pd(b, c);
    const __m128d q0 = _mm_mul_pd(d0, d0), q1 = _mm_mul_pd(d1, d1);
    const __m128d dz = _mm_sub_pd(_mm_unpacklo_pd(aZ, bZ), _mm_unpacklo_pd(bZ, cZ));
    return _mm_add_pd(_mm_add_pd(_mm_unpacklo_pd(q0, q1), _mm_unpackhi_pd(q0, q1)), _mm_mul_pd(dz, dz));
  };
  const __m128d f01 = firstTwo(faXY, fbXY, fcXY, faZ, fbZ, fcZ);
  const __m128d g01 = firstTwo(gaXY, gbXY, gcXY, gaZ, gbZ, gcZ);
  const __m128d fd2 = _mm_sub_pd(fcXY, faXY), gd2 = _mm_sub_pd(gcXY, gaXY);
  const __m128d fq2 = _mm_mul_pd(fd2, fd2), gq2 = _mm_mul_pd(gd2, gd2);
  const __m128d dz2 = _mm_sub_pd(_mm_unpacklo_pd(fcZ, gcZ), _mm_unpacklo_pd(faZ, gaZ));
  const __m128d s2 = _mm_add_pd(_mm_add_pd(_mm_unpacklo_pd(fq2, gq2), _mm_unpackhi_pd(fq2, gq2)), _mm_mul_pd(dz2, dz2));
  // Each root rounded to single precision and widened back, as the float
  // sides are added.
  const auto side = [](__m128d s) { return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_sqrt_pd(s))); };
  const __m128d fs = side(f01), gs = side(g01), s2s = side(s2);
  Sum += _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(fs, _mm_unpackhi_pd(fs, fs)), s2s));
  Sum += _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(gs, _mm_unpackhi_pd(gs, gs)), _mm_unpackhi_pd(s2s, s2s)));
#else
  Sum += FacetSideSum(F);
  Sum += FacetSideSum(G);
#endif
}
