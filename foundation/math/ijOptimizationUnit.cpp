/*
 * Fits parameters by Levenberg-Marquardt. RunOptimize turns the standard deviations into weights,
 * calls Step until one of several limits is reached, and calls it once more with lambda 0 to get
 * the covariance. Step solves the damped normal equations with GaussJordan and keeps or rejects
 * the trial point, while ComputeSums builds those equations from residuals and a Jacobian that is
 * either supplied by the evaluation or found by differences. Parameters, lambda and the accepted
 * sums travel from step to step by reference.
 */
#include "foundation/math/ijOptimizationUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"

void TLMEvaluationClass::ComputeResidualsAndDerivatives(const TParameterVector& /*params*/, TResiduals& /*residuals*/,
                                                        TdResid_da& /*derivatives*/) {
  throw EInvalidOperation(ClassName() + " computes no analytic derivatives");
}

// The normal equations at one parameter vector. With J the Jacobian, W the weights and r the
// residuals, alpha is J^T W J and beta is -J^T W r, so the solution of alpha x = beta is the step
// to add. Under EqualWeights, W is left out of both.
struct TijOptimization::TSums {
  std::vector<double> alpha;  // M x M, row i at i * M
  std::vector<double> beta;
  double chiSquare = 0;  // unweighted
  double chi2 = 0;       // weighted
};

namespace {

constexpr double kHuge = 1.7e308;

// Gauss-Jordan elimination with full pivoting: K (M x M, row by row) becomes
// its inverse and Delta the solution of K x = Delta.
void GaussJordan(std::vector<double>& k, std::vector<double>& delta, size_t m) {
  auto at = [&](size_t r, size_t c) -> double& { return k[r * m + c]; };
  std::vector<bool> used(m, false);
  std::vector<size_t> pivotRows(m), pivotCols(m);
  for (size_t step = 0; step < m; ++step) {
    double big = 0;
    bool found = false;
    size_t irow = 0, icol = 0;
    for (size_t r = 0; r < m; ++r) {
      if (used[r]) continue;
      for (size_t c = 0; c < m; ++c) {
        // >=: among equal magnitudes the last one met wins, and zeros still
        // qualify; only NaN never does.
        if (!used[c] && std::fabs(at(r, c)) >= big) {
          big = std::fabs(at(r, c));
          irow = r;
          icol = c;
          found = true;
        }
      }
    }
    if (!found) throw EOptimizationError("pause 1 in GAUSSJ - singular matrix");
    used[icol] = true;
    // The row swap brings the pivot onto the diagonal; Delta has to follow its rows.
    if (irow != icol) {
      for (size_t c = 0; c < m; ++c) std::swap(at(irow, c), at(icol, c));
      std::swap(delta[irow], delta[icol]);
    }
    pivotRows[step] = irow;
    pivotCols[step] = icol;
    if (at(icol, icol) == 0.0)
      throw EOptimizationError("Singular matrix encountered during optimization. The covariance of parameter " +
                               IntToStr(static_cast<int64_t>(icol) + 1) + " is zero.");
    double inverse = 1.0 / at(icol, icol);
    // Putting 1 in the pivot's place before scaling lets the inverse grow inside K itself. For a
    // single parameter, K = 4 and Delta = 8 become 0.25 and 2.
    at(icol, icol) = 1.0;
    for (size_t c = 0; c < m; ++c) at(icol, c) *= inverse;
    delta[icol] *= inverse;
    for (size_t r = 0; r < m; ++r) {
      if (r == icol) continue;
      double f = at(r, icol);
      at(r, icol) = 0.0;
      for (size_t c = 0; c < m; ++c) at(r, c) -= at(icol, c) * f;
      delta[r] -= delta[icol] * f;
    }
  }
  // The row swaps leave the columns of the inverse permuted, and they have to be undone from last
  // to first. Delta is already in parameter order.
  for (size_t step = m; step-- > 0;)
    if (pivotRows[step] != pivotCols[step])
      for (size_t r = 0; r < m; ++r) std::swap(at(r, pivotRows[step]), at(r, pivotCols[step]));
}

}  // namespace

TijOptimization::TijOptimization(TLMEvaluationClass* evaluation, const TParameterVector& initialParameters)
    : InitialParameters(initialParameters), Evaluation(evaluation) {
  if (Evaluation) Evaluation->ErrorFlag = false;
}

int32_t TijOptimization::DataCount() const { return Evaluation ? Evaluation->DataCount : 0; }

// Maps a percentage into the range ProgressStart to ProgressEnd: with 20 and 60, 50 percent shows
// 40. An end below the start gives a span of 0 and holds the gauge at the start.
void TijOptimization::ShowProgress(double percent) {
  if (!Gauge) return;
  percent = std::clamp(percent, 0.0, 100.0);
  double span = std::max(0, ProgressEnd - ProgressStart);
  Gauge->SetProgress(ProgressStart + static_cast<int32_t>(RoundHalfEven(span / 100.0 * percent)));
}

TParameterVector TijOptimization::Optimize() {
  TParameterVector result;
  try {
    RunOptimize(result);
  } catch (...) {
    // Nothing of an earlier run may pass for this run's outcome.
    RMS = std::numeric_limits<double>::quiet_NaN();
    ChiSquare = std::numeric_limits<double>::quiet_NaN();
    StdDevs.clear();
    throw;
  }
  return result;
}

void TijOptimization::RunOptimize(TParameterVector& result) {
  if (!Evaluation) throw EInvalidArgument("The optimisation has no evaluation");
  const size_t n = static_cast<size_t>(std::max(0, Evaluation->DataCount));
  const size_t m = InitialParameters.size();
  if (Evaluation->Sigma.size() < n)
    throw EInvalidArgument("The evaluation gives " + IntToStr(static_cast<int64_t>(Evaluation->Sigma.size())) +
                           " standard deviations for " + IntToStr(static_cast<int64_t>(n)) + " residuals");
  ShowProgress(0);
  weights_.resize(n);
  EqualWeights = true;
  for (size_t j = 0; j < n; ++j) {
    weights_[j] = 1.0 / (Evaluation->Sigma[j] * Evaluation->Sigma[j]);
    // Written as a negated equality so that a NaN weight also switches EqualWeights off.
    if (!(weights_[j] == weights_[0])) EqualWeights = false;
  }

  TParameterVector a = InitialParameters;
  result = a;
  // The loop runs at least once, so a limit below 1 still needs one row.
  const size_t rows = static_cast<size_t>(std::max(1, MaxIterations));
  ParameterHistory.assign(rows, TParameterVector(m, 0.0));
  ChiSquareHistory.assign(rows, 0.0);
  ShowProgress(5);

  // A negative lambda tells Step to set up its sums at the start parameters.
  double lambda = -1;
  double best = kHuge;
  double chi2 = kHuge;
  int32_t noImprovement = 0;
  Iteration = 0;
  TSums accepted;
  std::vector<double> covariance;
  do {
    // Recorded before Step, which overwrites a when it accepts a trial. Rows of iterations that
    // never run stay 0.
    ParameterHistory[static_cast<size_t>(Iteration)] = a;
    Step(a, lambda, chi2, accepted, covariance);
    ChiSquareHistory[static_cast<size_t>(Iteration)] = chi2 / static_cast<double>(n);
    // A rejected step hands back the saved chi2, which equals best and so counts as no
    // improvement. With MaxNoImprovement at 6, the seventh such step in a row ends the loop.
    // RelativeImprovement keeps the value of the last gain meanwhile.
    if (chi2 >= best) {
      ++noImprovement;
    } else {
      RelativeImprovement = (best - chi2) / chi2;
      best = chi2;
      noImprovement = 0;
    }
    ++Iteration;
    ShowProgress(5 + 90.0 * Iteration / std::max(1, MaxIterations));
  } while (Iteration < MaxIterations && noImprovement <= MaxNoImprovement && lambda <= LambdaLimit &&
           RelativeImprovement >= MinRelativeImprovement);

  // Lambda 0 makes Step invert the undamped alpha and return before any trial, so the parameters
  // and ChiSquare stay as they are.
  lambda = 0;
  Step(a, lambda, chi2, accepted, covariance);
  // With equal weights the sums leave the weight out (the steps do not depend
  // on it); the covariance must carry it, or the standard deviations would be
  // off by the factor 1 / Sigma.
  double scale = (EqualWeights && n > 0) ? 1.0 / weights_[0] : 1.0;
  StdDevs.assign(m, 0.0);
  // If every Sigma is 2, the weight is 0.25 and the scale 4, so a diagonal entry of 0.25 gives a
  // standard deviation of 1.
  for (size_t i = 0; i < m; ++i) StdDevs[i] = std::sqrt(covariance[i * m + i] * scale);
  result = a;
  RMS = std::sqrt(ChiSquare / static_cast<double>(n));
  ShowProgress(100);
}

// The sums in accepted belong to the parameters in a whenever this returns. After a rejection the
// next call therefore solves the same equations with stronger damping and evaluates only the new
// trial point.
void TijOptimization::Step(TParameterVector& a, double& lambda, double& chi2, TSums& accepted,
                           std::vector<double>& covariance) {
  const size_t m = a.size();
  if (lambda < 0) {
    lambda = InitialLambda;
    ComputeSums(a, accepted);
    ChiSquare = accepted.chiSquare;
    chi2 = accepted.chi2;
    SavedChiSquare = chi2;
    Beta = accepted.beta;
  }
  std::vector<double> k = accepted.alpha;
  // Damping enlarges the diagonal, by 1.01 for lambda 0.01. The larger lambda grows, the shorter
  // the step becomes.
  for (size_t i = 0; i < m; ++i) k[i * m + i] *= 1.0 + lambda;
  std::vector<double> delta = accepted.beta;
  GaussJordan(k, delta, m);
  if (lambda == 0) {
    covariance = std::move(k);
    return;
  }
  TParameterVector trial(m);
  for (size_t i = 0; i < m; ++i) trial[i] = a[i] + delta[i];
  TSums next;
  ComputeSums(trial, next);
  // An equal sum counts as a rejection too. From 0.01, lambda goes to 0.1 after a rejection and to
  // 0.001 after a success.
  if (next.chi2 >= SavedChiSquare) {
    lambda *= 10;
    chi2 = SavedChiSquare;
    ChiSquare = accepted.chiSquare;
  } else {
    lambda /= 10;
    SavedChiSquare = next.chi2;
    chi2 = next.chi2;
    ChiSquare = next.chiSquare;
    accepted = std::move(next);
    Beta = accepted.beta;
    a = std::move(trial);
  }
}

void TijOptimization::ComputeSums(const TParameterVector& a, TSums& sums) {
  const size_t m = a.size();
  TResiduals& r = residuals_;
  TdResid_da& jac = jacobian_;
  ResidualsAndJacobian(a, r, jac);
  sums.alpha.assign(m * m, 0.0);
  sums.beta.assign(m, 0.0);
  sums.chiSquare = 0;
  sums.chi2 = 0;
  // A row of many parameters often moves only a few of them (a pair of
  // sub-scans among many): its zero entries add exact zeros, which leave
  // every sum as it is (no sum is ever -0), so only the nonzero entries are
  // summed. Where a product of a zero entry might not be zero (an infinite
  // or NaN entry, weight, product or residual), the whole row is summed.
  std::vector<size_t>& nonzero = nonzero_;
  for (size_t j = 0; j < r.size(); ++j) {
    const std::vector<double>& row = jac[j];
    const double w = EqualWeights ? 1.0 : weights_[j];
    bool finite = std::isfinite(r[j]) && std::isfinite(w);
    nonzero.clear();
    for (size_t i = 0; i < m; ++i) {
      const double x = row[i];
      finite = finite && std::isfinite(x) && std::isfinite(EqualWeights ? x : x * w);
      if (x != 0) nonzero.push_back(i);
    }
    if (!finite || nonzero.size() == m) {
      for (size_t i = 0; i < m; ++i) {
        double t = EqualWeights ? row[i] : row[i] * weights_[j];
        // Only the lower triangle is summed; the upper one is mirrored from it at the end.
        for (size_t k = 0; k <= i; ++k) sums.alpha[i * m + k] += t * row[k];
        sums.beta[i] -= t * r[j];
      }
    } else {
      // The indices in nonzero ascend, so b <= a stays in the lower triangle: nonzero entries 1
      // and 4 touch only (1, 1), (4, 1) and (4, 4).
      for (size_t a = 0; a < nonzero.size(); ++a) {
        const size_t i = nonzero[a];
        const double t = EqualWeights ? row[i] : row[i] * weights_[j];
        for (size_t b = 0; b <= a; ++b) sums.alpha[i * m + nonzero[b]] += t * row[nonzero[b]];
        sums.beta[i] -= t * r[j];
      }
    }
    sums.chiSquare += r[j] * r[j];
    if (!EqualWeights) sums.chi2 += weights_[j] * r[j] * r[j];
  }
  // The common weight is applied once here, so chi2 is on the weighted scale although alpha and
  // beta are not: with Sigma 0.5, a chiSquare of 3 gives 12.
  if (EqualWeights) sums.chi2 = sums.chiSquare * (weights_.empty() ? 1.0 : weights_[0]);
  for (size_t i = 0; i < m; ++i)
    for (size_t k = 0; k < i; ++k) sums.alpha[k * m + i] = sums.alpha[i * m + k];
}

// The expected count is the size of weights_, which RunOptimize sets beforehand. The evaluation
// gets the vector by reference and could resize it, hence the test afterwards.
void TijOptimization::Residuals(const TParameterVector& a, TResiduals& r) {
  const size_t n = weights_.size();
  r.assign(n, 0.0);
  Evaluation->ComputeResiduals(a, r);
  if (r.size() != n)
    throw EInvalidArgument("The evaluation returned " + IntToStr(static_cast<int64_t>(r.size())) +
                           " residuals instead of " + IntToStr(static_cast<int64_t>(n)));
}

void TijOptimization::ResidualsAndJacobian(const TParameterVector& a, TResiduals& r, TdResid_da& jac) {
  const size_t n = weights_.size(), m = a.size();
  const double h = DerivativeStep;
  // Rows that already exist are cleared in place, keeping their room.
  jac.resize(n);
  // Rows arrive zeroed, so an analytic evaluation needs to write only its nonzero derivatives.
  for (std::vector<double>& row : jac) row.assign(m, 0.0);
  if (AnalyticDerivatives) {
    r.assign(n, 0.0);
    Evaluation->ComputeResidualsAndDerivatives(a, r, jac);
    bool sized = r.size() == n && jac.size() == n;
    for (size_t j = 0; sized && j < n; ++j) sized = jac[j].size() == m;
    if (!sized) throw EInvalidArgument("The evaluation returned residuals or derivatives of the wrong size");
  } else {
    if (DerivativeMode > 2) throw EInvalidArgument("Unknown derivative mode " + IntToStr(DerivativeMode));
    TParameterVector p = a;
    TResiduals plus, minus;
    // Mode 2 saves the evaluation at a itself, unless there are no parameters to vary. For m
    // parameters, modes 0, 1 and 2 take m + 1, 2m + 1 and 2m evaluations.
    if (DerivativeMode != 2 || m == 0) Residuals(a, r);
    for (size_t i = 0; i < m; ++i) {
      if (DerivativeMode == 0) {
        p[i] = a[i] + h;
        Residuals(p, plus);
        for (size_t j = 0; j < n; ++j) jac[j][i] = (plus[j] - r[j]) / h;
      } else {
        p[i] = a[i] + h / 2;
        Residuals(p, plus);
        p[i] = a[i] - h / 2;
        Residuals(p, minus);
        // The two points lie h apart, so h is the divisor. For a residual p * p at p = 3 with h =
        // 0.1, this gives (9.3025 - 8.7025) / 0.1 = 6, where the forward difference gives 6.1.
        for (size_t j = 0; j < n; ++j) jac[j][i] = (plus[j] - minus[j]) / h;
        if (DerivativeMode == 2) {
          r.resize(n);
          for (size_t j = 0; j < n; ++j) r[j] = (plus[j] + minus[j]) / 2;
        }
      }
      // Copying the value back, rather than undoing the offset, leaves no rounding error in the
      // later columns.
      p[i] = a[i];
    }
  }
  if (Evaluation->ErrorFlag) throw EOptimizationError("Error during optimization");
}
