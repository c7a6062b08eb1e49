#pragma once
// Levenberg-Marquardt fitting: minimises the weighted sum of squared residuals
// that an evaluation computes for a parameter vector, with numerical or
// analytic derivatives and a Gauss-Jordan solver with full pivoting for the
// damped normal equations.

#include <cstdint>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"

class TGauge;

using TParameterVector = std::vector<double>;
using TResiduals = std::vector<double>;
// The Jacobian: [j][i] is the derivative of residual j by parameter i.
using TdResid_da = std::vector<std::vector<double>>;
using TParamArray = std::vector<TParameterVector>;

// A fit that cannot go on: singular normal equations, or an evaluation that
// set its ErrorFlag.
WB_DECLARE_EXCEPTION(EOptimizationError, Exception);

class TLMEvaluationClass : public TObject {
 public:
  // Set by the evaluation when it cannot evaluate; the optimiser then stops.
  bool ErrorFlag = false;
  // Standard deviation of each residual; residual j weighs 1 / Sigma[j]^2.
  std::vector<double> Sigma;
  // N, the number of residuals.
  int32_t DataCount = 0;

  // Residuals arrives with N elements; a residual is (model - measurement) or
  // any value whose square is to be made small.
  virtual void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) = 0;
  // The residuals and the N x M Jacobian (arriving sized); used only with
  // AnalyticDerivatives. The default raises EInvalidOperation.
  virtual void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                              TdResid_da& derivatives);
};

class TijOptimization : public TObject {
 public:
  // Copies the parameters and clears the evaluation's ErrorFlag. The
  // evaluation is not owned.
  TijOptimization(TLMEvaluationClass* evaluation, const TParameterVector& initialParameters);

  TGauge* Gauge = nullptr;  // optional; not owned
  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 0;
  bool EqualWeights = false;
  int32_t MaxIterations = 100;
  // Absolute parameter step of the numerical derivatives.
  double DerivativeStep = 0.1;
  // sqrt(ChiSquare / N).
  double RMS = 0;
  // Unweighted sum of squared residuals of the returned parameters.
  double ChiSquare = 0;
  bool AnalyticDerivatives = false;
  // 0 forward differences, 1 central differences, 2 central differences
  // with the mean of the two residual vectors as residuals.
  uint8_t DerivativeMode = 1;
  int32_t Iteration = 0;
  TParameterVector StdDevs;
  double LambdaLimit = 1e10;
  double InitialLambda = 0.01;
  double MinRelativeImprovement = 0;
  int32_t MaxNoImprovement = 6;
  double RelativeImprovement = 0;
  // The parameters at the start of each iteration.
  TParamArray ParameterHistory;
  // The weighted sum of squares divided by N after each iteration.
  TResiduals ChiSquareHistory;
  TParameterVector InitialParameters;
  TLMEvaluationClass* Evaluation;
  double SavedChiSquare = 0;
  std::vector<double> Beta;

  // Fits from InitialParameters (each call starts again) and answers the
  // fitted parameters; fills RMS, ChiSquare, StdDevs, Iteration and the
  // histories. Raises EOptimizationError on singular normal equations or an
  // evaluation's ErrorFlag, and passes on what the evaluation raises; after a
  // failure RMS and ChiSquare are NaN and StdDevs is empty, so no statistics
  // of an earlier run can be mistaken for this one's. The failure is raised
  // on purpose rather than absorbed: the registration and calibration code
  // that fits with it reports a failed fit, which start values handed back
  // as a result would hide.
  TParameterVector Optimize();
  // The evaluation's DataCount, or 0 without evaluation.
  int32_t DataCount() const;

 private:
  struct TSums;
  void ShowProgress(double percent);
  void RunOptimize(TParameterVector& result);
  void Step(TParameterVector& a, double& lambda, double& chi2, TSums& accepted, std::vector<double>& covariance);
  void ComputeSums(const TParameterVector& a, TSums& sums);
  void ResidualsAndJacobian(const TParameterVector& a, TResiduals& r, TdResid_da& j);
  void Residuals(const TParameterVector& a, TResiduals& r);

  std::vector<double> weights_;
  // The Jacobian's rows, kept from step to step: a fit over many points
  // would otherwise allocate a row per point at every step.
  TdResid_da jacobian_;
  TResiduals residuals_;         // ComputeSums' residuals, their room kept likewise
  std::vector<size_t> nonzero_;  // ComputeSums' scratch, kept between the steps
};
