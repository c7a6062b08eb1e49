#include "native/RBF.h"

#include <cmath>
#include <cstddef>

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

}  // namespace

extern "C" void RBF_Eval(int32_t n, const float* P, float* Value, const float* Weights, const float* CentreCoords) {
  Evaluate(n, P, Value, nullptr, Weights, CentreCoords);
}

extern "C" void RBF_EvalWithGrad(int32_t n, const float* P, float* Value, float* Gradient, const float* Weights,
                                 const float* CentreCoords) {
  Evaluate(n, P, Value, Gradient, Weights, CentreCoords);
}
