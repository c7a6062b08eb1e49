#pragma once
// Downhill simplex minimisation (Nelder and Mead) of a function of a few
// parameters, without derivatives.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "platform/ObjectRoot.h"

class TSimplexEvaluationClass : public TObject {
 public:
  // The value to be minimised; Params has exactly the point's n coordinates.
  virtual double Evaluate(const TParameterVector& params) = 0;
};

class TvoDownhillSimplex : public TObject {
 public:
  // Start simplex: Start, and Start with coordinate i - 1 increased by Step
  // for i = 1 .. n.
  TvoDownhillSimplex(TSimplexEvaluationClass* evaluation, double step, const TParameterVector& start);
  // Start simplex given vertex by vertex (n + 1 vertices of n coordinates).
  TvoDownhillSimplex(TSimplexEvaluationClass* evaluation, std::vector<TParameterVector> vertices);

  int32_t MaxIterations = 500;
  int32_t Iterations = 0;
  // Relative spread of the values at which the search stops.
  double Tolerance = 1e-6;
  TSimplexEvaluationClass* Evaluation;  // not owned
  std::vector<TParameterVector> Vertices;
  std::vector<TParameterVector> ResultVertices;
  TParameterVector BestParameters;
  float BestValue = 0;

  // Runs the search from Vertices (each call starts again). Hitting
  // MaxIterations ends it silently with the current simplex; exceptions of
  // the evaluation pass to the caller. A simplex of fewer than two vertices is
  // only evaluated.
  void Minimize();
};
