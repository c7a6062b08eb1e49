// The pattern search of the last alignment.

#include "lasts/niOptimizeUnit.h"

#include "platform/Exceptions.h"

void TniOptimize::SetDimension(int32_t N) {
  Dimension = N < 0 ? 0 : N;
  Values.resize(size_t(Dimension));
  Steps.resize(size_t(Dimension));
}

float TniOptimize::Evaluate(const std::vector<float>& X) {
  ++EvaluationCount;
  return OnEvaluate(X, Dimension - 1, EvaluationCount);
}

float TniOptimize::Search(std::vector<float>& X, int32_t K) {
  const float cost = Evaluate(X);
  // With K at 0 no parameter is free and the one evaluation is the answer, which ends the
  // recursion between Search and LineSearch.
  if (K == 0 || EvaluationCount > MaxEvaluations) return cost;
  std::vector<float> pos = X;
  const float posCost = LineSearch(pos, K - 1, Steps[size_t(K - 1)], cost);
  std::vector<float> neg = X;
  const float negCost = LineSearch(neg, K - 1, -Steps[size_t(K - 1)], cost);
  float best = cost;
  if (posCost < best) {
    X = pos;
    best = posCost;
  }
  if (negCost < best) {
    X = neg;
    best = negCost;
  }
  return best;
}

float TniOptimize::LineSearch(std::vector<float>& X, int32_t J, float H, float Start) {
  float best = Start;
  for (;;) {
    // The whole vector is kept, since the nested Search may have moved the parameters below J too.
    std::vector<float> remembered = X;
    X[size_t(J)] += H;
    const float c = Search(X, J);
    if (c > best) {
      X = remembered;
      break;
    }
    best = c;
    // X holds the best point here, so the bound may end the search on it.
    if (EvaluationCount > MaxEvaluations) break;
  }
  return best;
}

float TniOptimize::Optimize() {
  if (!OnEvaluate) throw Exception("Optimize function not set");
  EvaluationCount = 0;
  if (Passes <= 0) return 0;
  if (Dimension < 0) Dimension = 0;
  Values.resize(size_t(Dimension));
  Steps.resize(size_t(Dimension));
  float best = 0;
  for (int32_t pass = 0; pass < Passes; ++pass) {
    // The division comes before the search, so a step of 1 with a Divisor of 4 is searched at 0.25
    // in the first pass and at 0.0625 in the second. Steps keeps the divided values, from which
    // another run goes on dividing.
    if (Divisor != 0)
      for (float& s : Steps) s /= float(Divisor);
    best = Search(Values, Dimension);
  }
  return best;
}
