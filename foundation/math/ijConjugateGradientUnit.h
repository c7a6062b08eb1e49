#pragma once
// Conjugate-gradient solution of A x = b for a symmetric positive-definite A
// that is never stored: an evaluation applies A to a vector.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ObjectRoot.h"

using TDataVector = std::vector<double>;

class TijConjugatedGradientEvaluation : public TObject {
 public:
  // b; its length n is the size of the system.
  TDataVector RightHandSide;
  // x0, n values.
  TDataVector StartVector;
  // AX := A * X; AX arrives with n elements.
  virtual void Apply(const TDataVector& x, TDataVector& ax) = 0;
};

// X := the approximate solution (n values), iterating from StartVector while
// the residual's sum of squares exceeds 1e-8, its root mean square exceeds
// Tolerance and fewer than MaxIterations iterations have run. Nothing checks
// that A is positive definite.
void SolveConjugateGradient(TijConjugatedGradientEvaluation& evaluation, TDataVector& x, int32_t maxIterations,
                            double tolerance);

// The iteration itself, for callers that hold A in a form of their own: X
// holds the start on entry (b's length) and the last iterate on return. It
// runs while the residual's sum of squares exceeds MinSumOfSquares, its root
// mean square exceeds Tolerance and fewer than MaxIterations iterations have
// run.
void ConjugateGradientIterate(const std::function<void(const TDataVector&, TDataVector&)>& apply, const TDataVector& b,
                              TDataVector& x, int32_t maxIterations, double tolerance, double minSumOfSquares);
