// Least-squares B-spline fits with fixed end points: curves through a
// sequence of points and surfaces through a grid of them.

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/qeSysObjectUnit.h"
#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TSysObjectBSplineCurveFit);
WB_REGISTER_CLASS(TSysObjectBSplineTrimCurveFit);

namespace {

// Smallest gap between neighbouring parameters on the 0 to 1 range; SpreadParameters widens
// narrower ones so that nearly coincident points do not share a parameter.
constexpr float kMinParameterStep = 0.001f;

[[noreturn]] void FitError(const std::string& Text) { throw EBSplineError("B-spline fit: " + Text); }

// Works in double from the subtraction on, so the squares of large single coordinates, such as
// 1e30, stay finite.
double Distance(const TVector3f& A, const TVector3f& B) {
  const double dx = double(A.X) - B.X, dy = double(A.Y) - B.Y, dz = double(A.Z) - B.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Centripetal parameters: rising with the square roots of the chords.
std::vector<float> CentripetalParameters(const std::vector<TVector3f>& Q) {
  // Q must not be empty, because the unsigned size would wrap here; Fit runs CheckCounts first for
  // that reason.
  const size_t m = Q.size() - 1;
  double total = 0.0;
  // Chords of 1 and 4 have the roots 1 and 2, so the middle point gets 1/3, where plain chord
  // lengths would give 1/5.
  for (size_t k = 1; k <= m; ++k) total += std::sqrt(Distance(Q[k], Q[k - 1]));
  // The negated comparison also catches a NaN total, which a test for total <= 0.0 would let
  // through.
  if (!(total > 0.0) || !std::isfinite(total)) FitError("the points coincide or are no finite numbers");
  std::vector<float> t(m + 1, 0.0f);
  double sum = 0.0;
  for (size_t k = 1; k < m; ++k) {
    sum += std::sqrt(Distance(Q[k], Q[k - 1]));
    t[k] = static_cast<float>(sum / total);
  }
  // Set rather than summed, so that rounding cannot keep the last parameter off the end knot 1.
  t[m] = 1.0f;
  return t;
}

// N is the index of the last control point, so N + 1 data points are the minimum. Once this
// passes, N - Degree + 1 is at least 1 and there are at least two points, which the divisions and
// index ranges of the fits rely on.
void CheckCounts(int32_t Points, int32_t N, int32_t Degree) {
  if (Degree < 1 || Degree >= kMaxBSplineOrder) FitError("degree " + std::to_string(Degree) + " is not supported");
  if (N < Degree) FitError(std::to_string(N + 1) + " control points are too few for degree " + std::to_string(Degree));
  if (Points < N + 1)
    FitError(std::to_string(Points) + " points are too few for " + std::to_string(N + 1) + " control points");
}

}  // namespace

// Works in place and expects T[0] to be 0, since the division leaves that entry alone. Dividing by
// a last value above 1 narrows the widened gaps a little again, hence the further passes; a pass
// that widened nothing ends the loop.
void SpreadParameters(std::vector<float>& T, int32_t Last) {
  if (Last < 1 || static_cast<size_t>(Last) >= T.size()) return;
  for (int pass = 0; pass < 3; ++pass) {
    bool changed = false;
    float shift = 0.0f;
    for (int32_t j = 1; j <= Last; ++j) {
      const float before = T[j];
      // Every later parameter moves along with a widened gap. From 0, 0.5, 0.5, 1 the third
      // becomes 0.501, shift 0.001 and the last 1.001, which the division brings back to 1.
      T[j] += shift;
      if (T[j] - T[j - 1] < kMinParameterStep) {
        T[j] = T[j - 1] + kMinParameterStep;
        // Measured from the value at the start of the pass, so shift is the whole displacement so
        // far and not just this step's.
        shift = T[j] - before;
        changed = true;
      }
    }
    const float last = T[Last];
    for (int32_t j = 1; j <= Last; ++j) T[j] /= last;
    if (!changed) break;
  }
}

std::vector<float> FitBSplineKnots(const std::vector<float>& Parameters, int32_t N, int32_t Degree, bool AverageKnots) {
  const int32_t p = Degree;
  const int32_t m = static_cast<int32_t>(Parameters.size()) - 1;
  CheckCounts(m + 1, N, p);
  // The zeros already form the Degree + 1 equal start knots; together with the ones at the end
  // they tie the curve to its first and last control point.
  std::vector<float> u(static_cast<size_t>(N) + p + 2, 0.0f);
  std::fill(u.end() - (p + 1), u.end(), 1.0f);
  // Points per knot span. With 10 points, N = 5 and degree 3 it is 3.33: j = 1 gives i = 3, a =
  // 0.33 and u[4] = 0.67 * Parameters[2] + 0.33 * Parameters[3].
  const double d = double(m + 1) / double(N - p + 1);
  for (int32_t j = 1; j <= N - p; ++j) {
    const double x = j * d;
    // Keeps i - 1 and i valid indices even if rounding moves the floor past the edge.
    const int32_t i = std::clamp(static_cast<int32_t>(std::floor(x)), 1, m);
    const double a = x - i;
    u[p + j] = static_cast<float>((1.0 - a) * Parameters[i - 1] + a * Parameters[i]);
  }
  if (AverageKnots) {
    // Groups of p equal interior knots: pieces that join with position
    // continuity only.
    for (int32_t a = p + 1; a + p - 1 <= N; a += p) {
      // The group takes its mean; interior knots left over after the last full group keep their
      // own values.
      double mean = 0.0;
      for (int32_t k = a; k < a + p; ++k) mean += u[k];
      mean /= p;
      for (int32_t k = a; k < a + p; ++k) u[k] = static_cast<float>(mean);
    }
  }
  return u;
}

std::vector<TVector3f> FitBSplineControlPoints(const std::vector<TVector3f>& Data, const std::vector<float>& Parameters,
                                               const std::vector<float>& Knots, int32_t Degree) {
  const int32_t p = Degree;
  const int32_t n = static_cast<int32_t>(Knots.size()) - p - 2;  // control points P0 .. Pn
  const int32_t m = static_cast<int32_t>(Data.size()) - 1;
  CheckCounts(m + 1, n, p);
  if (Parameters.size() != Data.size()) FitError("one parameter per point is needed");
  std::vector<TVector3f> P(n + 1);
  // The end control points are known beforehand, so only those between them are unknowns of the
  // system.
  P[0] = Data[0];
  P[n] = Data[m];
  // With n = 1 both control points are ends, and the matrices below would have no columns.
  if (n < 2) return P;

  // A[k - 1][i - 1] = N_i(t_k) for the inner points and inner control points.
  TMatrix A(m - 1, n - 1);
  TMatrix R(m - 1, 3);
  std::vector<std::vector<float>> basis;
  for (int32_t k = 1; k < m; ++k) {
    const float t = Parameters[k];
    // The span lies in p .. n, so the index i = span - p + j below stays within 0 .. n.
    const int32_t span = BSplineFindSpan(Knots, p, n + 1, t);
    BSplineBasisDerivatives(Knots, p, span, 0, t, basis);
    // Weights of the two fixed end points at t; each stays 0 when the span does not reach that
    // end.
    double n0 = 0.0, nn = 0.0;
    // At most p + 1 entries of a row are written, so the others must be zero from the matrix's
    // construction.
    for (int32_t j = 0; j <= p; ++j) {
      const int32_t i = span - p + j;
      const double v = basis[0][j];
      if (i == 0)
        n0 = v;
      else if (i == n)
        nn = v;
      else
        A.SetValue(k - 1, i - 1, v);
    }
    // The known share of the end points moves to the right-hand side. With n0 = 0.25, nn = 0, a
    // first point at 4 and q at 5, the inner control points have to supply 5 - 1 = 4.
    const TVector3f& q = Data[k];
    R.SetValue(k - 1, 0, q.X - n0 * Data[0].X - nn * Data[m].X);
    R.SetValue(k - 1, 1, q.Y - n0 * Data[0].Y - nn * Data[m].Y);
    R.SetValue(k - 1, 2, q.Z - n0 * Data[0].Z - nn * Data[m].Z);
  }
  // Sets up the normal equations (At * A) x = At * R, whose solution is the least-squares one,
  // with a column each for X, Y and Z. A is copied first because the product needs it untransposed
  // as well.
  TMatrix At;
  At.CopyFrom(A);
  At.Transpose();
  TMatrix normal, rhs, x;
  At.MultiplyTo(A, normal);
  At.MultiplyTo(R, rhs);
  if (LapackSolve(normal, rhs, x) != 0)
    FitError("the points leave the system singular (too few of them under some control point)");
  for (int32_t i = 1; i < n; ++i) {
    const float c[3] = {static_cast<float>(x.GetValue(i - 1, 0)), static_cast<float>(x.GetValue(i - 1, 1)),
                        static_cast<float>(x.GetValue(i - 1, 2))};
    // Tested after narrowing to single, so a finite double too large for a float is refused too.
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
      FitError("the points leave the system singular");
    P[i] = {c[0], c[1], c[2]};
  }
  return P;
}

// ---------------------------------------------------------------------------

TSysObject* TSysObjectBSplineCurveFit::Clone() const {
  // This class does not override Assign, so the copy holds what the inherited one transfers. The
  // caller receives a newly allocated object.
  auto* o = new TSysObjectBSplineCurveFit();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectBSplineTrimCurveFit::Clone() const {
  auto* o = new TSysObjectBSplineTrimCurveFit();
  o->Assign(*this);
  return o;
}

void TSysObjectBSplineCurveFit::SetPoint(int32_t Index, const TVector3f& P) {
  if (Index >= 0 && static_cast<size_t>(Index) < DataPoints.size()) DataPoints[Index] = P;
}

void TSysObjectBSplineCurveFit::Fit(int32_t N, bool AverageKnots) {
  Knots.clear();
  ControlPoints.clear();
  ControlPointCount = 0;
  // DataCount is set independently of the storage, so it is limited to the points that exist.
  const int32_t count = std::clamp(DataCount, 0, static_cast<int32_t>(DataPoints.size()));
  LastDataIndex = count - 1;
  // Has to precede CentripetalParameters, which cannot take an empty list.
  CheckCounts(count, N, Degree);
  const std::vector<TVector3f> data(DataPoints.begin(), DataPoints.begin() + count);
  Parameters = CentripetalParameters(data);
  SpreadParameters(Parameters, LastDataIndex);
  // Held in a local until the control points exist, so that a failed solve leaves Knots empty as
  // well. The parameter range and Closed are not touched by the fit.
  std::vector<float> knots = FitBSplineKnots(Parameters, N, Degree, AverageKnots);
  ControlPoints = FitBSplineControlPoints(data, Parameters, knots, Degree);
  Knots = std::move(knots);
  ControlPointCount = N + 1;
}

// ---------------------------------------------------------------------------

namespace {

// The averaged parameters along one direction: Lines lines of Length points,
// point k of line l at Point(k, l). False when every line has no length.
template <class PointOf>
bool AveragedParameters(int32_t Lines, int32_t Length, PointOf Point, std::vector<float>& T) {
  std::vector<double> sum(Length, 0.0);
  int32_t counted = 0;
  std::vector<double> chord(Length, 0.0);
  for (int32_t l = 0; l < Lines; ++l) {
    double total = 0.0;
    for (int32_t k = 1; k < Length; ++k) total += chord[k] = std::sqrt(Distance(Point(k, l), Point(k - 1, l)));
    // A line collapsed to a point has no parameters of its own and is left out of the mean: middle
    // values 0.2 and 0.4 beside one collapsed line average to 0.3.
    if (!(total > 0.0) || !std::isfinite(total)) continue;
    ++counted;
    double run = 0.0;
    // run already includes chord[k] when it is divided by this line's own total, so long and short
    // lines weigh the same.
    for (int32_t k = 1; k < Length - 1; ++k) sum[k] += (run += chord[k]) / total;
  }
  if (counted == 0) return false;
  T.assign(Length, 0.0f);
  for (int32_t k = 1; k < Length - 1; ++k) T[k] = static_cast<float>(sum[k] / counted);
  T[Length - 1] = 1.0f;
  return true;
}

// Yields the index N of the last control point, not the number of points. Three segments of degree
// 3 give 5, which leaves 2 interior knots; averaged they give 9, whose 6 interior knots form two
// groups of three.
int32_t ControlCount(int32_t Segments, int32_t Degree, bool Average) {
  return Average ? Segments * Degree : Segments + Degree - 1;
}

}  // namespace

void FitBSplineGrid(const std::vector<TVector3f>& Grid, int32_t Width, int32_t Height, int32_t DegreeU, int32_t DegreeV,
                    bool AverageU, bool AverageV, int32_t SegmentsU, int32_t SegmentsV, TGauge* Gauge,
                    int32_t ProgressMin, int32_t ProgressMax, TBSplineGridFit& Out) {
  Out = TBSplineGridFit();
  // The product is formed in 64 bits, since two large 32-bit sizes could overflow and pass the
  // test.
  if (Width < 2 || Height < 2 || static_cast<int64_t>(Width) * Height > static_cast<int64_t>(Grid.size()))
    FitError("the grid needs at least 2 x 2 points");
  const int32_t nu = ControlCount(SegmentsU, DegreeU, AverageU);
  const int32_t nv = ControlCount(SegmentsV, DegreeV, AverageV);
  CheckCounts(Width, nu, DegreeU);
  CheckCounts(Height, nv, DegreeV);
  auto at = [&](int32_t i, int32_t j) -> const TVector3f& { return Grid[i + static_cast<size_t>(j) * Width]; };
  std::vector<float> pu, pv;
  if (!AveragedParameters(
          Height, Width, [&](int32_t k, int32_t l) { return at(k, l); }, pu))
    FitError("every row of the grid has no length");
  if (!AveragedParameters(
          Width, Height, [&](int32_t k, int32_t l) { return at(l, k); }, pv))
    FitError("every column of the grid has no length");
  SpreadParameters(pu, Width - 1);
  // All rows share one set of parameters and knots; otherwise their control points could not be
  // lined up into columns for the second pass.
  const std::vector<float> ku = FitBSplineKnots(pu, nu, DegreeU, AverageU);
  const std::vector<float> kv = FitBSplineKnots(pv, nv, DegreeV, AverageV);

  const double range = ProgressMax - ProgressMin;
  auto show = [&](double Value) {
    if (Gauge) Gauge->SetProgress(static_cast<int32_t>(std::nearbyint(Value)));
  };
  // Rows first: the intermediate grid of (nu + 1) x Height points.
  std::vector<TVector3f> middle(static_cast<size_t>(nu + 1) * Height);
  std::vector<TVector3f> line;
  for (int32_t r = 0; r < Height; ++r) {
    line.assign(Grid.begin() + static_cast<size_t>(r) * Width, Grid.begin() + static_cast<size_t>(r + 1) * Width);
    const std::vector<TVector3f> c = FitBSplineControlPoints(line, pu, ku, DegreeU);
    std::copy(c.begin(), c.end(), middle.begin() + static_cast<size_t>(r) * (nu + 1));
    // Rows take the first 80 percent of the range: from 0 to 100 with 41 rows, rows 0, 20 and 40
    // show 0, 40 and 80. Height is at least 2, so the divisor is not zero.
    if (r % 20 == 0) show(ProgressMin + r * 0.8 * range / (Height - 1));
  }
  const double g = std::nearbyint(ProgressMin + 0.8 * range);
  show(g);
  Out.ControlPoints.resize(static_cast<size_t>(nu + 1) * (nv + 1));
  // The i-th control points of all rows become the data of one column fit. Both passes keep their
  // end points, so the four corner control points equal the corners of the grid.
  for (int32_t i = 0; i <= nu; ++i) {
    line.clear();
    for (int32_t r = 0; r < Height; ++r) line.push_back(middle[i + static_cast<size_t>(r) * (nu + 1)]);
    const std::vector<TVector3f> c = FitBSplineControlPoints(line, pv, kv, DegreeV);
    for (int32_t j = 0; j <= nv; ++j) Out.ControlPoints[i + static_cast<size_t>(j) * (nu + 1)] = c[j];
    // nu is at least 1 here, because CheckCounts demands N >= degree >= 1.
    if (i % 5 == 0) show(g + (ProgressMax - g) * i / nu);
  }
  show(ProgressMax);
  Out.ParametersU = std::move(pu);
  Out.ParametersV = std::move(pv);
  Out.KnotsU = ku;
  Out.KnotsV = kv;
  Out.CountU = nu + 1;
  Out.CountV = nv + 1;
}
