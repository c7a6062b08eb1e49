#pragma once
// Polak-Ribiere conjugate gradients with a line minimisation by golden-section
// bracketing and Brent's method, for smooth functions whose value and gradient
// an evaluation object supplies.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "platform/ObjectRoot.h"

// Vectors used from index 1; element 0 is unused.
using glnarray = std::vector<double>;

class TConjugatedGradientEvaluationClass : public TObject {
 public:
  // The function value at Parameters (n elements).
  virtual double Value(const TParameterVector& parameters) = 0;
  // Fills Gradient, which arrives sized to n.
  virtual void Gradient(const TParameterVector& parameters, TParameterVector& gradient) = 0;
};

class TvoConjugatedGradientMethod : public TObject {
 public:
  // The evaluation is not owned; the parameters are copied.
  TvoConjugatedGradientMethod(TConjugatedGradientEvaluationClass* evaluation,
                              const TParameterVector& initialParameters);

  int32_t MaxIterations = 200;
  int32_t Iteration = 0;
  double Tolerance = 1e-6;
  // The value at the last line minimum; the caller evaluates the result itself
  // when it needs the value there.
  double MinimumValue = 0;
  TConjugatedGradientEvaluationClass* Evaluation;
  TParameterVector InitialParameters;
  TParameterVector Parameters;

  // Runs the search from InitialParameters; the end point goes to Parameters.
  // Iteration limits end the search quietly with the point reached.
  void Minimize();

 private:
  double F(const glnarray& p);
  void Df(const glnarray& p, glnarray& gradient);
  double Phi(double x);
  void LineMinimize(glnarray& p, glnarray& xi, double& fret);
  // False when the bracket grows past its limit without enclosing a minimum.
  bool Bracket(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc);
  double Brent(double ax, double bx, double cx, double tol, double& xmin);

  int32_t lineSize_ = 0;
  glnarray lineOrigin_;
  glnarray lineDirection_;
  TParameterVector work_;
  TParameterVector workGradient_;
};
