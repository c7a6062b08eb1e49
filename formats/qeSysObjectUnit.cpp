// The B-spline curve: span search, basis functions and drawing.

#include "formats/qeSysObjectUnit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "formats/voIGESFileUtilUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/MessageSink.h"

// Evaluates a non-rational B-spline curve by finding the knot span that holds the parameter,
// computing the few basis functions that are non-zero there and summing the control points with
// them. The span search and basis code are free functions over a knot vector, which the curve's
// methods wrap. SetCurve validates its input before storing it, whereas the evaluating methods
// recheck only the counts. IGES import goes through SetCurve and then replaces the parameter range
// with the one in the record.
WB_REGISTER_CLASS(TSysObjectBSplineCurve);

TSysObjectBSplineCurve::TSysObjectBSplineCurve() = default;

TSysObjectBSplineCurve::~TSysObjectBSplineCurve() = default;

TSysObject* TSysObjectBSplineCurve::Clone() const {
  auto* o = new TSysObjectBSplineCurve();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectBSplineCurve::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  // Only a B-spline source replaces the curve data; for any other class just the base part is
  // assigned.
  if (auto* s = dynamic_cast<const TSysObjectBSplineCurve*>(&Source)) {
    Knots = s->Knots;
    ControlPoints = s->ControlPoints;
    Degree = s->Degree;
    FirstParameter = s->FirstParameter;
    LastParameter = s->LastParameter;
    ControlPointCount = s->ControlPointCount;
    Closed = s->Closed;
  }
  return TSysObject::Assign(Source);
}

void TSysObjectBSplineCurve::Transform(const TMatrix4x4f& M) {
  for (TVector3f& p : ControlPoints) p = PointTransform4x4f(p, M);
}

void TSysObjectBSplineCurve::Scale(float Factor) {
  for (TVector3f& p : ControlPoints) p = VectorScale3f(p, Factor);
}

// Bounds the control points, not the curve. A B-spline stays within the convex hull of its control
// points, so the box encloses the curve but can be larger than it. An empty list leaves the
// inverted starting box.
void ControlPointBounds(const std::vector<TVector3f>& Points, float& MinX, float& MaxX, float& MinY, float& MaxY,
                        float& MinZ, float& MaxZ) {
  MinX = MinY = MinZ = 1000000.0f;
  MaxX = MaxY = MaxZ = -1000000.0f;
  for (const TVector3f& p : Points) {
    MinX = std::min(MinX, p.X), MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y), MaxY = std::max(MaxY, p.Y);
    MinZ = std::min(MinZ, p.Z), MaxZ = std::max(MaxZ, p.Z);
  }
}

void TSysObjectBSplineCurve::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                       float& MaxZ) const {
  ControlPointBounds(ControlPoints, MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

// Raises EBSplineError, with What in front of the message, unless the data describes a usable
// curve. The order matters: the counts are checked first because the last test indexes the knots
// by Degree and Count.
void CheckBSplineKnots(const std::vector<float>& Knots, int32_t Degree, int32_t Count, const char* What) {
  const std::string what = What;
  if (Degree < 0 || Degree >= kMaxBSplineOrder)
    throw EBSplineError(what + ": degree " + std::to_string(Degree) + " is not supported");
  // Each control point needs a knot, plus Degree + 1 more: five points of degree 3 take nine
  // knots.
  if (Count < Degree + 1 || Knots.size() != static_cast<size_t>(Count) + Degree + 1)
    throw EBSplineError(what + ": knot and control point counts do not match the degree");
  for (size_t i = 0; i < Knots.size(); ++i)
    if (!std::isfinite(Knots[i]) || (i > 0 && Knots[i] < Knots[i - 1]))
      throw EBSplineError(what + ": knots must be finite and non-decreasing");
  // The curve is defined from Knots[Degree] to Knots[Count]. If these were equal, no span would
  // have any length and the span search could not find one to evaluate.
  if (!(Knots[Degree] < Knots[Count])) throw EBSplineError(what + ": the knots leave an empty parameter range");
}

// Compares the counts alone and does not look at the knot values, which makes it cheap enough to
// run on each evaluation.
bool BSplineCountsFit(const std::vector<float>& Knots, int32_t Degree, int32_t Count) {
  return Degree >= 0 && Degree < kMaxBSplineOrder && Count > Degree &&
         Knots.size() == static_cast<size_t>(Count) + Degree + 1;
}

// Returns the index i of the span with Knots[i] <= T < Knots[i + 1], between Degree and Count - 1.
// For knots 0 0 0 1 2 2 2, degree 2 and four points, T = 0.5 gives 2, and T = 1 gives 3, because a
// knot belongs to the span it begins. Parameters outside the range get the first or last span.
int32_t BSplineFindSpan(const std::vector<float>& Knots, int32_t Degree, int32_t Count, float T) {
  if (std::isnan(T)) throw EBSplineError("B-spline: parameter is not a number");
  if (!BSplineCountsFit(Knots, Degree, Count))
    throw EBSplineError("B-spline: knot and control point counts do not match the degree");
  const int32_t n = Count;
  if (T >= Knots[n]) {
    // The last span that is not empty, so the range's end evaluates.
    int32_t i = n - 1;
    while (i > Degree && !(Knots[i] < Knots[i + 1])) --i;
    return i;
  }
  // Repeated knots after the start are stepped over, so that the span returned has a length.
  if (T <= Knots[Degree]) {
    int32_t i = Degree;
    while (i < n - 1 && !(Knots[i] < Knots[i + 1])) ++i;
    return i;
  }
  // Bisection that keeps Knots[low] <= T < Knots[high]; it ends whatever the
  // knots hold.
  int32_t low = Degree, high = n;
  while (high - low > 1) {
    const int32_t mid = low + (high - low) / 2;
    if (T < Knots[mid])
      high = mid;
    else
      low = mid;
  }
  return low;
}

// Fills Ders[k][j] with the k-th derivative of basis function Span - Degree + j at T; row 0 holds
// the plain values. Derivatives above the degree stay zero, and so does everything when the degree
// or span does not fit the knots.
void BSplineBasisDerivatives(const std::vector<float>& Knots, int32_t Degree, int32_t Span, int32_t Order, float T,
                             std::vector<std::vector<float>>& Ders) {
  const int32_t p = Degree;
  const int32_t order = std::max(Order, 0);
  Ders.assign(order + 1, std::vector<float>(std::max(p, 0) + 1, 0.0f));
  // The loops below read knots from Span + 1 - p to Span + p, so a span too near either end would
  // reach outside the vector.
  if (p < 0 || p >= kMaxBSplineOrder || Span < p || Span + p >= static_cast<int32_t>(Knots.size())) return;
  // ndu: basis functions in the upper triangle, knot differences below.
  std::vector<std::vector<double>> ndu(p + 1, std::vector<double>(p + 1, 0.0));
  std::vector<double> left(p + 1), right(p + 1);
  ndu[0][0] = 1.0;
  // Raises the degree by one per round, each function passing part of its value to its neighbour
  // through saved. For knots 0 0 0 1 2 2 2, degree 2, span 2 and T = 0.5, round one gives 0.5 and
  // 0.5, round two gives 0.25, 0.625 and 0.125, which add up to 1.
  for (int32_t j = 1; j <= p; ++j) {
    left[j] = T - double(Knots[Span + 1 - j]);
    right[j] = double(Knots[Span + j]) - T;
    double saved = 0.0;
    for (int32_t r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      // Repeated knots can make the difference zero; the term then counts as zero instead of
      // dividing by it.
      const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int32_t j = 0; j <= p; ++j) Ders[0][j] = static_cast<float>(ndu[j][p]);
  const int32_t n = std::min(order, p);
  std::vector<std::vector<double>> a(2, std::vector<double>(p + 1, 0.0));
  // For each function r the derivatives are sums of lower-degree basis functions. Their
  // coefficients for order k come from those for order k - 1, so two rows of a suffice: s1 is the
  // previous one, s2 the one being filled.
  for (int32_t r = 0; r <= p; ++r) {
    int32_t s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int32_t k = 1; k <= n; ++k) {
      double d = 0.0;
      const int32_t rk = r - k, pk = p - k;
      auto div = [&](double num, double den) { return den != 0.0 ? num / den : 0.0; };
      if (r >= k) {
        a[s2][0] = div(a[s1][0], ndu[pk + 1][rk]);
        d = a[s2][0] * ndu[rk][pk];
      }
      // These limits keep the inner terms to entries that exist in ndu. For p = 2, r = 0 and k = 2
      // they are 2 and 1, so the loop does not run and only the closing term contributes.
      const int32_t j1 = rk >= -1 ? 1 : -rk;
      const int32_t j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int32_t j = j1; j <= j2; ++j) {
        a[s2][j] = div(a[s1][j] - a[s1][j - 1], ndu[pk + 1][rk + j]);
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = div(-a[s1][k - 1], ndu[pk + 1][r]);
        d += a[s2][k] * ndu[r][pk];
      }
      Ders[k][r] = static_cast<float>(d);
      std::swap(s1, s2);
    }
  }
  // The sums above lack the factor p(p - 1)...(p - k + 1), which is built up here row by row: for
  // degree 3 the rows are multiplied by 3, 6 and 6.
  double factor = p;
  for (int32_t k = 1; k <= n; ++k) {
    for (int32_t j = 0; j <= p; ++j) Ders[k][j] = static_cast<float>(Ders[k][j] * factor);
    factor *= p - k;
  }
}

void TSysObjectBSplineCurve::SetCurve(int32_t ADegree, const std::vector<float>& AKnots,
                                      const std::vector<TVector3f>& AControlPoints) {
  // The check comes before any field changes, so rejected data leaves the curve as it was.
  CheckBSplineKnots(AKnots, ADegree, static_cast<int32_t>(std::min<size_t>(AControlPoints.size(), INT32_MAX)),
                    "B-spline curve");
  const size_t n = AControlPoints.size();
  Degree = ADegree;
  Knots = AKnots;
  ControlPoints = AControlPoints;
  ControlPointCount = static_cast<int32_t>(n);
  // The parameter range starts as the full range of the knots; Closed is not touched here.
  FirstParameter = Knots[Degree];
  LastParameter = Knots[n];
}

bool TSysObjectBSplineCurve::HasValidData() const {
  return BSplineCountsFit(Knots, Degree, ControlPointCount) &&
         ControlPoints.size() == static_cast<size_t>(ControlPointCount);
}

int32_t TSysObjectBSplineCurve::FindSpan(float T) const { return BSplineFindSpan(Knots, Degree, ControlPointCount, T); }

// N[i] weighs control point Span - Degree + i. When the data or span does not fit, N still gets
// its Degree + 1 entries, all zero.
void TSysObjectBSplineCurve::BasisFunctions(int32_t Span, float T, std::vector<float>& N) const {
  N.assign(std::max(Degree, 0) + 1, 0.0f);
  if (!HasValidData() || Span < Degree || Span >= ControlPointCount) return;
  std::vector<std::vector<float>> ders;
  BSplineBasisDerivatives(Knots, Degree, Span, 0, T, ders);
  N = ders[0];
}

// Computes one basis function without the rest, in a triangular table that is folded down into
// table[0]. For knots 0 0 0 1 2 2 2, degree 2, I = 1 and T = 0.5 it gives 0.625, the same as the
// second value from BasisFunctions.
float TSysObjectBSplineCurve::OneBasisFunction(int32_t I, float T) const {
  if (!HasValidData() || I < 0 || I >= ControlPointCount) return 0.0f;
  const int32_t p = Degree;
  const int32_t m = static_cast<int32_t>(Knots.size()) - 1;
  // Spans exclude their right end, so at the very last knot the last function would come out as
  // zero. Both ends are answered directly; m - p - 1 is the index of the last control point.
  if ((I == 0 && T == Knots[0]) || (I == m - p - 1 && T == Knots[m])) return 1.0f;
  // A basis function is non-zero only over the p + 1 spans that begin at its own knot.
  if (T < Knots[I] || T >= Knots[I + p + 1]) return 0.0f;
  double table[kMaxBSplineOrder];
  for (int32_t j = 0; j <= p; ++j) table[j] = (T >= Knots[I + j] && T < Knots[I + j + 1]) ? 1.0 : 0.0;
  for (int32_t k = 1; k <= p; ++k) {
    double saved = 0.0;
    if (table[0] != 0.0) {
      const double d = double(Knots[I + k]) - Knots[I];
      saved = d != 0.0 ? ((T - Knots[I]) * table[0]) / d : 0.0;
    }
    for (int32_t j = 0; j < p - k + 1; ++j) {
      const double uLeft = Knots[I + j + 1];
      const double uRight = Knots[I + j + k + 1];
      // A zero entry adds nothing, and skipping it also avoids dividing by a zero difference
      // between repeated knots.
      if (table[j + 1] == 0.0) {
        table[j] = saved;
        saved = 0.0;
      } else {
        const double temp = table[j + 1] / (uRight - uLeft);
        table[j] = saved + (uRight - T) * temp;
        saved = (T - uLeft) * temp;
      }
    }
  }
  return static_cast<float>(table[0]);
}

// A NaN parameter or data whose counts do not fit leaves P unchanged. Other parameters are clamped
// to the range of the knots, not to FirstParameter and LastParameter.
void TSysObjectBSplineCurve::Evaluate(TVector3f& P, float T) const {
  if (std::isnan(T) || !HasValidData()) return;
  T = std::clamp(T, Knots[Degree], Knots[ControlPointCount]);
  const int32_t span = FindSpan(T);
  std::vector<float> n;
  BasisFunctions(span, T, n);
  double x = 0, y = 0, z = 0;
  for (int32_t i = 0; i <= Degree; ++i) {
    // Only Degree + 1 control points affect a span, the last of them having the span's own index.
    const TVector3f& c = ControlPoints[span - Degree + i];
    x += double(n[i]) * c.X;
    y += double(n[i]) * c.Y;
    z += double(n[i]) * c.Z;
  }
  P = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

std::vector<float> PackedControlPoints(const std::vector<TVector3f>& Points) {
  std::vector<float> out;
  out.reserve(Points.size() * 3);
  for (const TVector3f& p : Points) out.insert(out.end(), {p.X, p.Y, p.Z});
  return out;
}

void TSysObjectBSplineCurve::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                  TCoreRenderer* Renderer) {
  // Without a hook installed the call does nothing.
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectBSplineCurve::AddToNurbsRenderer(GLUnurbs* Target) {
  if (AddToNurbsRendererHook) AddToNurbsRendererHook(*this, Target);
}

void TSysObjectBSplineCurve::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                                      const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 126);
  r.CheckEntityType();
  // The record gives the index of the last control point, one less than their number; the limit
  // leaves room for adding that one in 32 bits.
  const int32_t k = r.Count("upper index", INT32_MAX - 1);
  const int32_t m = r.Count("degree", kMaxBSplineOrder - 1);
  if (m > k) throw EIGESError("IGES import error: entity 126 has a degree above its upper index");
  // The parameters come strictly in sequence, so values that are not kept must still be read to
  // reach the next.
  r.Int("planar flag");
  const bool closed = r.Int("closed flag") == 1;
  if (r.Int("polynomial flag") == 0)
    ShowMessageWide("IGES import error: B-Spline curve: Only polynomial curves are supported!");
  r.Int("periodic flag");
  const int64_t count = int64_t(k) + 1;
  std::vector<float> knots = r.Reals(count + m + 1, "knots");
  // The weights are passed over because the curve stores none.
  r.Skip(count, "weights");
  std::vector<TVector3f> points = r.Points(count, "control points");
  const float v0 = r.Real("parameter range");
  const float v1 = r.Real("parameter range");
  // The normal of a planar curve is optional.
  for (int i = 0; i < 3; ++i) r.Text();
  // Checked here first so that an error names the IGES import; SetCurve repeats the check under
  // its own name.
  CheckBSplineKnots(knots, m, static_cast<int32_t>(count), "IGES import error: B-spline curve entity 126");
  SetCurve(m, knots, points);
  Closed = closed;
  // Must follow SetCurve, which sets both ends from the knots and would overwrite the range given
  // in the record.
  FirstParameter = v0;
  LastParameter = v1;
}

void TSysObjectBSplineCurve::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                                       bool Dependent) {
  // A curve whose counts do not fit writes no entity and leaves the line counters as they were.
  if (!HasValidData()) return;
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 126, 0, [&](const auto& Add) {
    // The same order as ReadIGES takes them: upper index, degree, planar, closed, polynomial,
    // periodic. An open curve of degree 2 with four points gives 3, 2, 0, 0, 1, 0.
    for (int64_t v :
         {int64_t(ControlPointCount) - 1, int64_t(Degree), int64_t(0), int64_t(Closed ? 1 : 0), int64_t(1), int64_t(0)})
      Add(IGESIntText(v));
    for (float t : Knots) Add(IGESRealText(t, 12));
    // The entity requires a weight for each control point; equal weights of 1 agree with the
    // polynomial flag written above.
    for (int32_t i = 0; i < ControlPointCount; ++i) Add(IGESRealText(1.0, 2));
    for (const TVector3f& p : ControlPoints)
      for (float c : {p.X, p.Y, p.Z}) Add(IGESRealText(c, 12));
    Add(IGESRealText(FirstParameter, 12));
    Add(IGESRealText(LastParameter, 12));
  });
}
