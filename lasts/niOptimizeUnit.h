#pragma once
// A derivative-free optimiser over a cost callback: a coordinate pattern
// search that line-searches each parameter in turn, the lower parameters
// searched again at every step of a higher one, with the steps made finer
// pass after pass. The standard alignment of a last searches its placement
// with it.
//
// A line search goes on while the cost does not rise, so a cost that stays
// equal would never end it: every line search also ends once
// EvaluationCount exceeds MaxEvaluations (the evaluations of the step that
// passes the limit still run, which bounds the overshoot by the evaluations
// of one step of each open line search).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ObjectRoot.h"

class TniOptimize : public TObject {
 public:
  // The cost at Values (HighIndex = Dimension - 1; EvaluationNumber counts
  // from 1 in a run); lower is better.
  using TOptimizeEvent =
      std::function<float(const std::vector<float>& Values, int32_t HighIndex, int32_t EvaluationNumber)>;

  TniOptimize() = default;

  // Dimension := N; Values and Steps resized to N.
  void SetDimension(int32_t N);
  // Runs Passes passes, each dividing every step by Divisor (a Divisor of 0
  // leaves the steps as they are) and searching from Values; the best
  // parameters are left in Values and the last pass's cost is answered. 0
  // without an evaluation for Passes <= 0. Raises Exception "Optimize
  // function not set" without OnEvaluate.
  float Optimize();
  // The same operation under another name.
  float Run() { return Optimize(); }

  int32_t Dimension = 0;
  std::vector<float> Values;
  std::vector<float> Steps;
  int32_t MaxEvaluations = 10;
  int32_t EvaluationCount = 0;
  int32_t Passes = 1;
  int32_t Divisor = 4;
  TOptimizeEvent OnEvaluate;

 private:
  float Evaluate(const std::vector<float>& X);
  // K leading parameters free: the cost at X, with X moved to the best
  // point the line searches of parameter K - 1 found.
  float Search(std::vector<float>& X, int32_t K);
  float LineSearch(std::vector<float>& X, int32_t J, float H, float Start);
};
