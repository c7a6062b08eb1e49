#include "native/RBF.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Sums in double; one rounding to single at the end.
void Evaluate(int32_t n, const float* P, float* Value, float* Gradient, const float* W, const float* C) {
  const size_t m = n > 0 ? size_t(n) : 0;
  const float* cx = C;
  const float* cy = C + m;
  const float* cz = C + 2 * m;
  double value = double(W[m]) + double(W[m + 1]) * P[0] + double(W[m + 2]) * P[1] + double(W[m + 3]) * P[2];
  double g[3] = {W[m + 1], W[m + 2], W[m + 3]};
  for (size_t i = 0; i < m; ++i) {
    const double d[3] = {double(cx[i]) - P[0], double(cy[i]) - P[1], double(cz[i]) - P[2]};
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    value += double(W[i]) * r;
    if (Gradient && r > 1e-8)
      for (int a = 0; a < 3; ++a) g[a] -= double(W[i]) / r * d[a];
  }
  *Value = static_cast<float>(value);
  if (Gradient)
    for (int a = 0; a < 3; ++a) Gradient[a] = static_cast<float>(g[a]);
}

#if defined(__x86_64__)

// Evaluate for four points at once, one point in each lane of the vectors:
// every lane does Evaluate's operations in Evaluate's order (the vector
// square root and division round as the scalar ones), so the results are
// Evaluate's bit for bit. The gradient's term of a centre within 1e-8 is
// masked to +0, and g - 0 is g.
template <bool WithGradient>
__attribute__((target("avx"))) void EvaluateFour(size_t m, const float* P, float* Value, float* Gradient,
                                                 const float* W, const float* C) {
  const float* cx = C;
  const float* cy = C + m;
  const float* cz = C + 2 * m;
  const __m256d px = _mm256_setr_pd(P[0], P[3], P[6], P[9]);
  const __m256d py = _mm256_setr_pd(P[1], P[4], P[7], P[10]);
  const __m256d pz = _mm256_setr_pd(P[2], P[5], P[8], P[11]);
  const __m256d w1 = _mm256_set1_pd(W[m + 1]), w2 = _mm256_set1_pd(W[m + 2]), w3 = _mm256_set1_pd(W[m + 3]);
  __m256d value =
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(W[m]), _mm256_mul_pd(w1, px)), _mm256_mul_pd(w2, py)),
                    _mm256_mul_pd(w3, pz));
  __m256d gx = w1, gy = w2, gz = w3;
  const __m256d tiny = _mm256_set1_pd(1e-8);
  for (size_t i = 0; i < m; ++i) {
    const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(cx[i]), px);
    const __m256d dy = _mm256_sub_pd(_mm256_set1_pd(cy[i]), py);
    const __m256d dz = _mm256_sub_pd(_mm256_set1_pd(cz[i]), pz);
    const __m256d r = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
    const __m256d w = _mm256_set1_pd(W[i]);
    value = _mm256_add_pd(value, _mm256_mul_pd(w, r));
    if constexpr (WithGradient) {
      const __m256d far = _mm256_cmp_pd(r, tiny, _CMP_GT_OQ);
      const __m256d s = _mm256_div_pd(w, r);
      gx = _mm256_sub_pd(gx, _mm256_and_pd(far, _mm256_mul_pd(s, dx)));
      gy = _mm256_sub_pd(gy, _mm256_and_pd(far, _mm256_mul_pd(s, dy)));
      gz = _mm256_sub_pd(gz, _mm256_and_pd(far, _mm256_mul_pd(s, dz)));
    }
  }
  alignas(32) double v[4], x[4], y[4], z[4];
  _mm256_store_pd(v, value);
  for (int k = 0; k < 4; ++k) Value[k] = static_cast<float>(v[k]);
  if constexpr (WithGradient) {
    _mm256_store_pd(x, gx);
    _mm256_store_pd(y, gy);
    _mm256_store_pd(z, gz);
    for (int k = 0; k < 4; ++k) {
      Gradient[3 * k] = static_cast<float>(x[k]);
      Gradient[3 * k + 1] = static_cast<float>(y[k]);
      Gradient[3 * k + 2] = static_cast<float>(z[k]);
    }
  }
}

bool HasAvx() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}

#endif

void EvaluateMany(int32_t n, int32_t Count, const float* P, float* Values, float* Gradients, const float* W,
                  const float* C) {
  const size_t m = n > 0 ? size_t(n) : 0;
  const size_t count = Count > 0 ? size_t(Count) : 0;
  size_t k = 0;
#if defined(__x86_64__)
  if (HasAvx())
    for (; k + 4 <= count; k += 4) {
      if (Gradients)
        EvaluateFour<true>(m, P + 3 * k, Values + k, Gradients + 3 * k, W, C);
      else
        EvaluateFour<false>(m, P + 3 * k, Values + k, nullptr, W, C);
    }
#endif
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
