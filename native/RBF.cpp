/*
 * Evaluates a linear radial-basis model, its value and optionally its gradient, for one point or a
 * batch. Single points go straight to the scalar Evaluate; a batch goes through EvaluateMany,
 * which on x86-64 with AVX takes eight points at a time, then four, and leaves the remainder to
 * Evaluate. The scalar and vector paths must keep the same double operations in the same order, so
 * a change to the arithmetic of one belongs in the other too.
 */
#include "native/RBF.h"

#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Sums in double; one rounding to single at the end.
void Evaluate(int32_t n, const float* P, float* Value, float* Gradient, const float* W, const float* C) {
  // A negative n counts as zero: the model is then its affine part W[0] to W[3] alone, and C is
  // not read.
  const size_t m = n > 0 ? size_t(n) : 0;
  const float* cx = C;
  const float* cy = C + m;
  const float* cz = C + 2 * m;
  double value = double(W[m]) + double(W[m + 1]) * P[0] + double(W[m + 2]) * P[1] + double(W[m + 3]) * P[2];
  // Starts from the affine slope. d points from P to the centre, hence the subtraction below: P at
  // the origin, a centre at x = 3 and weight 2 give r = 3 and an x term of -2, as a step towards
  // the centre shortens r.
  double g[3] = {W[m + 1], W[m + 2], W[m + 3]};
  for (size_t i = 0; i < m; ++i) {
    const double d[3] = {double(cx[i]) - P[0], double(cy[i]) - P[1], double(cz[i]) - P[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    value += double(W[i]) * r;
    // At r = 0 the quotient times d would be NaN and spoil the whole gradient; the value has
    // already received its term.
    if (Gradient && r > 1e-8)
      for (int a = 0; a < 3; ++a) g[a] -= double(W[i]) / r * d[a];
  }
  *Value = static_cast<float>(value);
  if (Gradient)
    for (int a = 0; a < 3; ++a) Gradient[a] = static_cast<float>(g[a]);
}

#if defined(__x86_64__)

// Evaluate for Groups times four points at once, one point in each lane of
// the vectors: every lane does Evaluate's operations in Evaluate's order
// (the vector square root and division round as the scalar ones), so the
// results are Evaluate's bit for bit. The gradient's term of a centre
// within 1e-8 is masked to +0, and g - 0 is g. Centres holds each centre's
// x, y, z and weight, already widened, so that a centre costs four
// broadcasts for all the groups; two groups keep the divider busy while
// the other group's sums go on.
template <bool WithGradient, int Groups>
__attribute__((target("avx"))) void EvaluateGroups(size_t m, const float* P, float* Value, float* Gradient,
                                                   const float* W, const double* Centres) {
  __m256d px[Groups], py[Groups], pz[Groups], value[Groups], gx[Groups], gy[Groups], gz[Groups];
  const __m256d w1 = _mm256_set1_pd(W[m + 1]), w2 = _mm256_set1_pd(W[m + 2]), w3 = _mm256_set1_pd(W[m + 3]);
  for (int g = 0; g < Groups; ++g) {
    // Four packed points span 12 floats. Lane k takes point 4 * g + k, the order in which the
    // results are stored at the end.
    const float* q = P + 12 * g;
    px[g] = _mm256_setr_pd(q[0], q[3], q[6], q[9]);
    py[g] = _mm256_setr_pd(q[1], q[4], q[7], q[10]);
    pz[g] = _mm256_setr_pd(q[2], q[5], q[8], q[11]);
    // The additions nest as the scalar sum runs, left to right; another grouping could round
    // differently.
    value[g] = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(W[m]), _mm256_mul_pd(w1, px[g])), _mm256_mul_pd(w2, py[g])),
        _mm256_mul_pd(w3, pz[g]));
    gx[g] = w1, gy[g] = w2, gz[g] = w3;
  }
  const __m256d tiny = _mm256_set1_pd(1e-8);
  for (size_t i = 0; i < m; ++i) {
    const double* c = Centres + 4 * i;
    const __m256d cx = _mm256_broadcast_sd(c), cy = _mm256_broadcast_sd(c + 1), cz = _mm256_broadcast_sd(c + 2);
    const __m256d w = _mm256_broadcast_sd(c + 3);
    for (int g = 0; g < Groups; ++g) {
      const __m256d dx = _mm256_sub_pd(cx, px[g]);
      const __m256d dy = _mm256_sub_pd(cy, py[g]);
      const __m256d dz = _mm256_sub_pd(cz, pz[g]);
      const __m256d r = _mm256_sqrt_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
      value[g] = _mm256_add_pd(value[g], _mm256_mul_pd(w, r));
      if constexpr (WithGradient) {
        // The ordered comparison is false for a NaN distance, just as the scalar r > 1e-8 is.
        const __m256d far = _mm256_cmp_pd(r, tiny, _CMP_GT_OQ);
        // Lanes that sit on a centre divide by zero here; the mask clears their infinity or NaN
        // before it reaches the sums.
        const __m256d s = _mm256_div_pd(w, r);
        gx[g] = _mm256_sub_pd(gx[g], _mm256_and_pd(far, _mm256_mul_pd(s, dx)));
        gy[g] = _mm256_sub_pd(gy[g], _mm256_and_pd(far, _mm256_mul_pd(s, dy)));
        gz[g] = _mm256_sub_pd(gz[g], _mm256_and_pd(far, _mm256_mul_pd(s, dz)));
      }
    }
  }
  for (int g = 0; g < Groups; ++g) {
    alignas(32) double v[4], x[4], y[4], z[4];
    _mm256_store_pd(v, value[g]);
    for (int k = 0; k < 4; ++k) Value[4 * g + k] = static_cast<float>(v[k]);
    if constexpr (WithGradient) {
      _mm256_store_pd(x, gx[g]);
      _mm256_store_pd(y, gy[g]);
      _mm256_store_pd(z, gz[g]);
      for (int k = 0; k < 4; ++k) {
        float* to = Gradient + 12 * g + 3 * k;
        to[0] = static_cast<float>(x[k]);
        to[1] = static_cast<float>(y[k]);
        to[2] = static_cast<float>(z[k]);
      }
    }
  }
}

// Guards EvaluateGroups, whose AVX instructions would fault on a processor without them. The
// static asks the processor once.
bool HasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}

#endif

// k counts the points done and carries over from loop to loop: 15 points go as one run of eight,
// one of four and three single ones.
void EvaluateMany(int32_t n, int32_t Count, const float* P, float* Values, float* Gradients, const float* W,
                  const float* C) {
  const size_t m = n > 0 ? size_t(n) : 0;
  const size_t count = Count > 0 ? size_t(Count) : 0;
  size_t k = 0;
#if defined(__x86_64__)
  // Below four points no group can be filled, so the widened table would be built for nothing.
  if (HasAvx() && count >= 4) {
    std::vector<double> centres(4 * m);
    for (size_t i = 0; i < m; ++i) {
      // Turns the separate runs of x, y and z in C into four neighbouring doubles per centre, the
      // layout EvaluateGroups reads.
      centres[4 * i] = C[i], centres[4 * i + 1] = C[m + i], centres[4 * i + 2] = C[2 * m + i];
      centres[4 * i + 3] = W[i];
    }
    const double* c = centres.data();
    for (; k + 8 <= count; k += 8) {
      if (Gradients)
        EvaluateGroups<true, 2>(m, P + 3 * k, Values + k, Gradients + 3 * k, W, c);
      else
        EvaluateGroups<false, 2>(m, P + 3 * k, Values + k, nullptr, W, c);
    }
    for (; k + 4 <= count; k += 4) {
      if (Gradients)
        EvaluateGroups<true, 1>(m, P + 3 * k, Values + k, Gradients + 3 * k, W, c);
      else
        EvaluateGroups<false, 1>(m, P + 3 * k, Values + k, nullptr, W, c);
    }
  }
#endif
  // Without AVX k is still 0 here, and this loop does the whole batch.
  for (; k < count; ++k) Evaluate(n, P + 3 * k, Values + k, Gradients ? Gradients + 3 * k : nullptr, W, C);
}

}  // namespace

extern "C" void RBF_Eval(int32_t n, const float* P, float* Value, const float* Weights, const float* CentreCoords) {
  Evaluate(n, P, Value, nullptr, Weights, CentreCoords);
}

extern "C" void RBF_EvalWithGrad(int32_t n, const float* P, float* Value, float* Gradient, const float* Weights,
                                 const float* CentreCoords) {
  Evaluate(n, P, Value, Gradient, Weights, CentreCoords);
}

extern "C" void RBF_EvalMany(int32_t n, int32_t Count, const float* P, float* Values, float* Gradients,
                             const float* Weights, const float* CentreCoords) {
  EvaluateMany(n, Count, P, Values, Gradients, Weights, CentreCoords);
}
