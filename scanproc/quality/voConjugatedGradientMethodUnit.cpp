/*
 * Minimises a function of several variables by conjugate gradients. Minimize picks a search
 * direction from the gradient, and LineMinimize reduces the problem to Phi, the function along
 * that line; Bracket then encloses a minimum and Brent narrows it down. The line's origin and
 * direction are shared members that must be set before Phi is called. The internal arrays count
 * from 1, while the evaluation object sees vectors counting from 0.
 */
#include "scanproc/quality/voConjugatedGradientMethodUnit.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kGold = 1.618034;
constexpr double kGrowthLimit = 100.0;
constexpr double kTiny = 1e-20;
constexpr double kCGold = 0.381966;
constexpr double kZeps = 1e-10;
constexpr int32_t kBrentIterations = 100;
constexpr double kBrentTolerance = 1e-4;
// A bracket wider than this means phi does not rise in that direction (it is
// constant or unbounded below); the search stops and the point stays.
constexpr double kBracketLimit = 1e10;

// The magnitude of a with the sign of b; zero counts as positive.
double Sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// (a, b, c) := (b, c, d)
void Shift(double& a, double& b, double& c, double d) {
  a = b;
  b = c;
  c = d;
}

}  // namespace

TvoConjugatedGradientMethod::TvoConjugatedGradientMethod(TConjugatedGradientEvaluationClass* evaluation,
                                                         const TParameterVector& initialParameters)
    : Evaluation(evaluation), InitialParameters(initialParameters) {}

double TvoConjugatedGradientMethod::F(const glnarray& p) {
  const size_t n = InitialParameters.size();
  work_.assign(p.begin() + 1, p.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  return Evaluation->Value(work_);
}

void TvoConjugatedGradientMethod::Df(const glnarray& p, glnarray& gradient) {
  const size_t n = InitialParameters.size();
  work_.assign(p.begin() + 1, p.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  // Zeroed on each call, so an evaluation that adds up its terms starts clean.
  workGradient_.assign(n, 0.0);
  Evaluation->Gradient(work_, workGradient_);
  workGradient_.resize(n);
  for (size_t j = 0; j < n; ++j) gradient[j + 1] = workGradient_[j];
}

double TvoConjugatedGradientMethod::Phi(double x) {
  glnarray xt(static_cast<size_t>(lineSize_) + 1, 0.0);
  for (int32_t j = 1; j <= lineSize_; ++j) xt[j] = lineOrigin_[j] + x * lineDirection_[j];
  return F(xt);
}

void TvoConjugatedGradientMethod::Minimize() {
  const int32_t n = static_cast<int32_t>(InitialParameters.size());
  lineSize_ = 0;
  MinimumValue = 0;
  Iteration = 0;
  lineOrigin_.assign(static_cast<size_t>(n) + 1, 0.0);
  lineDirection_.assign(static_cast<size_t>(n) + 1, 0.0);

  const size_t size = static_cast<size_t>(n) + 2;
  glnarray p(size, 0.0), g(size, 0.0), h(size, 0.0), xi(size, 0.0);
  for (int32_t j = 0; j < n; ++j) p[j + 1] = InitialParameters[j];

  double fp = F(p);
  Df(p, xi);
  for (int32_t j = 1; j <= n; ++j) {
    // g holds the negative gradient and h the search direction; the first direction is plain
    // steepest descent.
    g[j] = -xi[j];
    h[j] = g[j];
    xi[j] = h[j];
  }
  for (int32_t k = 1; k <= MaxIterations; ++k) {
    Iteration = k;
    double fret = 0;
    LineMinimize(p, xi, fret);
    MinimumValue = fret;
    // A relative test on the change in value; the small constant lets it succeed when both values
    // are zero.
    if (2.0 * std::fabs(fret - fp) <= Tolerance * (std::fabs(fret) + std::fabs(fp) + 1e-10)) break;
    fp = F(p);
    // LineMinimize left the step it took in xi, which the new gradient now overwrites.
    Df(p, xi);
    double gg = 0, dgg = 0;
    for (int32_t j = 1; j <= n; ++j) {
      gg += g[j] * g[j];
      // Polak-Ribiere form: g is minus the old gradient, so xi + g is the change in gradient. For
      // one variable with old gradient 2 and new gradient 1, gg is 4, dgg is -1 and gam is -0.25.
      dgg += (xi[j] + g[j]) * xi[j];
    }
    // The previous gradient was zero, so there is no direction left and the division would fail.
    if (gg == 0) break;
    const double gam = dgg / gg;
    for (int32_t j = 1; j <= n; ++j) {
      g[j] = -xi[j];
      h[j] = g[j] + gam * h[j];
      xi[j] = h[j];
    }
  }
  Parameters.assign(p.begin() + 1, p.begin() + 1 + n);
}

// Moves p to the minimum along xi and leaves the step taken in xi. Without a bracket xmin stays 0,
// so p does not move and fret is the value at p.
void TvoConjugatedGradientMethod::LineMinimize(glnarray& p, glnarray& xi, double& fret) {
  const int32_t n = static_cast<int32_t>(InitialParameters.size());
  lineSize_ = n;
  for (int32_t j = 1; j <= n; ++j) {
    lineOrigin_[j] = p[j];
    lineDirection_[j] = xi[j];
  }
  double ax = 0, xx = 1, bx = 0, fa = 0, fx = 0, fb = 0;
  double xmin = 0;
  if (Bracket(ax, xx, bx, fa, fx, fb)) {
    fret = Brent(ax, xx, bx, kBrentTolerance, xmin);
  } else {
    fret = Phi(0);
  }
  for (int32_t j = 1; j <= n; ++j) {
    xi[j] *= xmin;
    p[j] += xi[j];
  }
}

// Walks downhill until the middle point bx is lower than cx, growing the steps as it goes; the
// points may run in either direction.
bool TvoConjugatedGradientMethod::Bracket(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc) {
  fa = Phi(ax);
  fb = Phi(bx);
  // Swapped if needed, so that going from ax to bx leads downhill.
  if (fb > fa) {
    std::swap(ax, bx);
    std::swap(fa, fb);
  }
  cx = bx + kGold * (bx - ax);
  fc = Phi(cx);
  while (fb >= fc) {
    // Written as a negation so that a NaN ends the search too.
    if (!(std::fabs(cx - ax) <= kBracketLimit)) return false;
    const double r = (bx - ax) * (fb - fc);
    const double q = (bx - cx) * (fb - fa);
    // Keeps the parabola's denominator away from zero when the three points lie on a straight
    // line.
    const double s = Sign(std::fmax(std::fabs(q - r), kTiny), q - r > 0 ? 1.0 : -1.0);
    double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * s);
    const double ulim = bx + kGrowthLimit * (cx - bx);
    double fu = 0;
    if ((bx - u) * (u - cx) > 0) {
      fu = Phi(u);
      // The parabola's lowest point lies between bx and cx and is below both, so these three
      // already form a bracket.
      if (fu < fc) {
        ax = bx;
        bx = u;
        fa = fb;
        fb = fu;
        return true;
      }
      // The value rises again at u, so the minimum lies between ax and u.
      if (fu > fb) {
        cx = u;
        fc = fu;
        return true;
      }
      // The parabola did not help; take a golden-ratio step beyond cx instead.
      u = cx + kGold * (cx - bx);
      fu = Phi(u);
    } else if ((cx - u) * (u - ulim) > 0) {
      fu = Phi(u);
      if (fu < fc) {
        // Still falling beyond cx: move along and look one step further, so that the shift below
        // has a fresh point.
        bx = cx;
        cx = u;
        u = cx + kGold * (cx - bx);
        fb = fc;
        fc = fu;
        fu = Phi(u);
      }
    } else if ((u - ulim) * (ulim - cx) >= 0) {
      // Caps the extrapolation at 100 times the last interval.
      u = ulim;
      fu = Phi(u);
    } else {
      u = cx + kGold * (cx - bx);
      fu = Phi(u);
    }
    Shift(ax, bx, cx, u);
    Shift(fa, fb, fc, fu);
  }
  return true;
}

// The minimum stays between a and b; x is the best point so far, w the second best and v the
// previous w. Parabolic steps are used where they behave, golden-section steps otherwise.
double TvoConjugatedGradientMethod::Brent(double ax, double bx, double cx, double tol, double& xmin) {
  double a = std::fmin(ax, cx);
  double b = std::fmax(ax, cx);
  double x = bx, w = bx, v = bx;
  double fx = Phi(x);
  double fw = fx, fv = fx;
  double d = 0, e = 0;
  for (int32_t iter = 1; iter <= kBrentIterations; ++iter) {
    const double xm = 0.5 * (a + b);
    // The constant keeps the tolerance above zero for a minimum at x = 0.
    const double tol1 = tol * std::fabs(x) + kZeps;
    const double tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      xmin = x;
      return fx;
    }
    if (std::fabs(e) > tol1) {
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // The parabola is refused unless its step is under half the step before last and lands
      // inside the interval.
      if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
        // Steps into the larger part: with a = 0, b = 1 and x = 0.3, e is 0.7 and the next point
        // is about 0.567.
        e = x >= xm ? a - x : b - x;
        d = kCGold * e;
      } else {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = Sign(tol1, xm - x);
      }
    } else {
      e = x >= xm ? a - x : b - x;
      d = kCGold * e;
    }
    // Points closer than tol1 would differ by little more than rounding, so the step is at least
    // that long.
    const double u = std::fabs(d) >= tol1 ? x + d : x + Sign(tol1, d);
    const double fu = Phi(u);
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      Shift(v, w, x, u);
      Shift(fv, fw, fx, fu);
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      // All three points start out equal, so w == x must also let the new point in.
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  // Out of iterations: the best point found so far is returned.
  xmin = x;
  return fx;
}
