/*
 * Searches for a minimum by replacing the worst vertex of a simplex step by step, or by shrinking
 * the simplex toward its best vertex. Minimize works on a copy, so Vertices keeps the start
 * simplex. ResultVertices, BestValue and BestParameters are written only after the loop and keep
 * their earlier contents when an evaluation throws.
 */
#include "foundation/math/voDownhillSimplexUnit.h"

#include <cmath>

TvoDownhillSimplex::TvoDownhillSimplex(TSimplexEvaluationClass* evaluation, double step, const TParameterVector& start)
    : Evaluation(evaluation) {
  Vertices.push_back(start);
  for (size_t i = 0; i < start.size(); ++i) {
    Vertices.push_back(start);
    Vertices.back()[i] += step;
  }
}

TvoDownhillSimplex::TvoDownhillSimplex(TSimplexEvaluationClass* evaluation, std::vector<TParameterVector> vertices)
    : Evaluation(evaluation), Vertices(std::move(vertices)) {}

void TvoDownhillSimplex::Minimize() {
  std::vector<TParameterVector> p = Vertices;
  const size_t points = p.size();
  std::vector<double> y(points);
  for (size_t i = 0; i < points; ++i) y[i] = Evaluation->Evaluate(p[i]);
  Iterations = 0;

  if (points >= 2) {
    const size_t n = p[0].size();
    TParameterVector pbar(n), pr(n), prr(n);
    for (;;) {
      size_t ilo = 0, ihi, inhi;
      // Seeding from the first two vertices keeps ihi and inhi distinct; values 3, 1, 2 end with
      // ihi 0, inhi 2 and ilo 1.
      if (y[0] > y[1]) {
        ihi = 0;
        inhi = 1;
      } else {
        ihi = 1;
        inhi = 0;
      }
      for (size_t i = 0; i < points; ++i) {
        if (y[i] < y[ilo]) ilo = i;
        if (y[i] > y[ihi]) {
          inhi = ihi;
          ihi = i;
        } else if (y[i] > y[inhi] && i != ihi) {
          inhi = i;
        }
      }
      // NaN (both values 0) stops the search as well.
      double rtol = 2 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ilo]) + std::fabs(y[ihi]));
      if (!(rtol >= Tolerance) || Iterations == MaxIterations) break;
      ++Iterations;

      for (size_t j = 0; j < n; ++j) {
        double s = 0;
        for (size_t i = 0; i < points; ++i)
          if (i != ihi) s += p[i][j];
        pbar[j] = s / static_cast<double>(points - 1);
      }
      // With the centroid of the other vertices at 1 and the worst vertex at 0, the reflection
      // lies at 2 and the stretched point at 3.
      for (size_t j = 0; j < n; ++j) pr[j] = 2 * pbar[j] - p[ihi][j];
      double ypr = Evaluation->Evaluate(pr);
      if (ypr <= y[ilo]) {
        for (size_t j = 0; j < n; ++j) prr[j] = 2 * pr[j] - pbar[j];
        double yprr = Evaluation->Evaluate(prr);
        if (yprr < y[ilo]) {
          p[ihi] = prr;
          y[ihi] = yprr;
        } else {
          p[ihi] = pr;
          y[ihi] = ypr;
        }
      } else if (ypr >= y[inhi]) {
        // A reflection that still beats the worst vertex is taken first, so the contraction starts
        // from its side: 1.5 instead of 0.5 in the example above.
        if (ypr < y[ihi]) {
          p[ihi] = pr;
          y[ihi] = ypr;
        }
        for (size_t j = 0; j < n; ++j) prr[j] = 0.5 * p[ihi][j] + 0.5 * pbar[j];
        double yprr = Evaluation->Evaluate(prr);
        if (yprr >= y[ihi]) {
          for (size_t i = 0; i < points; ++i) {
            // The best vertex does not move, so its value stays valid.
            if (i == ilo) continue;
            for (size_t j = 0; j < n; ++j) p[i][j] = (p[i][j] + p[ilo][j]) / 2;
            y[i] = Evaluation->Evaluate(p[i]);
          }
        } else {
          p[ihi] = prr;
          y[ihi] = yprr;
        }
      } else {
        p[ihi] = pr;
        y[ihi] = ypr;
      }
    }
  }

  ResultVertices = p;
  // When no value lies below this limit, as with NaN throughout, BestParameters stays empty.
  BestValue = 3.4e38f;
  BestParameters.clear();
  for (size_t i = 0; i < points; ++i)
    if (y[i] < BestValue) {
      BestValue = static_cast<float>(y[i]);
      BestParameters = p[i];
    }
}
