#pragma once
// The radial-basis-function library: evaluation of a fitted linear-kernel
// model f(P) = w[n] + w[n+1] x + w[n+2] y + w[n+3] z + sum w[i] |P - c[i]|.
// The program links it; both entry points keep C names.
//
// Weights holds n + 4 values, CentreCoords 3 n (all x, then all y, then all
// z). The gradient skips the terms of centres within 1e-8 of P.
//
// RBF_EvalMany evaluates Count points (x, y, z each) into Values and, when
// Gradients is not null, their gradients (3 Count values); each result is
// the one the single-point calls give, bit for bit, only faster.

#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the library's C entry points
extern "C" {

void RBF_Eval(int32_t n, const float* P, float* Value, const float* Weights, const float* CentreCoords);
void RBF_EvalWithGrad(int32_t n, const float* P, float* Value, float* Gradient, const float* Weights,
                      const float* CentreCoords);
void RBF_EvalMany(int32_t n, int32_t Count, const float* P, float* Values, float* Gradients, const float* Weights,
                  const float* CentreCoords);
}
// NOLINTEND(readability-identifier-naming)
