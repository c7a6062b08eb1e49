/*
 * Solves a symmetric positive-definite system by conjugate gradients, touching the matrix only
 * through a callback that multiplies it by a vector. SolveConjugateGradient wraps an evaluation
 * object in such a callback and hands over to ConjugateGradientIterate, which improves x in place.
 */
#include "foundation/math/ijConjugateGradientUnit.h"

#include <cmath>

void ConjugateGradientIterate(const std::function<void(const TDataVector&, TDataVector&)>& apply, const TDataVector& b,
                              TDataVector& x, int32_t maxIterations, double tolerance, double minSumOfSquares) {
  const size_t n = b.size();
  TDataVector r(n), p(n), q(n);
  apply(x, q);
  double rho = 0;
  for (size_t i = 0; i < n; ++i) {
    r[i] = b[i] - q[i];
    rho += r[i] * r[i];
  }
  double rhoPrev = 0;
  for (int32_t iteration = 0;
       rho > minSumOfSquares && std::sqrt(rho / static_cast<double>(n)) > tolerance && iteration < maxIterations;
       ++iteration) {
    if (iteration == 0) {
      p = r;
    } else {
      // rhoPrev has no value before the first pass ends, hence the separate first direction above.
      double beta = rho / rhoPrev;
      for (size_t i = 0; i < n; ++i) p[i] = beta * p[i] + r[i];
    }
    apply(p, q);
    double pq = 0;
    for (size_t i = 0; i < n; ++i) pq += p[i] * q[i];
    // Exact step length along p: for A = diag(2, 4), b = (2, 4) and x = 0, alpha = 20 / 72.
    double alpha = rho / pq;
    rhoPrev = rho;
    rho = 0;
    for (size_t i = 0; i < n; ++i) {
      x[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      rho += r[i] * r[i];
    }
  }
}

void SolveConjugateGradient(TijConjugatedGradientEvaluation& evaluation, TDataVector& x, int32_t maxIterations,
                            double tolerance) {
  x = evaluation.StartVector;
  x.resize(evaluation.RightHandSide.size(), 0.0);
  ConjugateGradientIterate([&](const TDataVector& v, TDataVector& av) { evaluation.Apply(v, av); },
                           evaluation.RightHandSide, x, maxIterations, tolerance, 1e-8);
}
