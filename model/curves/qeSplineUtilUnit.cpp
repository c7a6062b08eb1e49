#include "model/curves/qeSplineUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Rounding.h"

namespace {

const char* const kLessThan2 = "Less than 2 control points in control point list";
const char* const kLessThan4 = "Less than 4 control points in control point list";

TVector3d PositionOf(const TSysVertex* V) { return {V->X, V->Y, V->Z}; }

double Distance(const TVector3d& A, const TVector3d& B) { return VectorLength3d(VectorSub3d(A, B)); }

enum class TWindowBasis { CatmullRom, BSpline, Bezier };

TVector3d Combine(const TVector3d (&W)[4], double a, double b, double c, double d) {
  return {a * W[0].X + b * W[1].X + c * W[2].X + d * W[3].X, a * W[0].Y + b * W[1].Y + c * W[2].Y + d * W[3].Y,
          a * W[0].Z + b * W[1].Z + c * W[2].Z + d * W[3].Z};
}

template <TWindowBasis Basis>
TVector3d WindowPointOf(const TVector3d (&W)[4], double t) {
  const double t2 = t * t, t3 = t2 * t;
  if constexpr (Basis == TWindowBasis::CatmullRom) {
    return Combine(W, (-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2, (t3 - t2) / 2);
  } else if constexpr (Basis == TWindowBasis::BSpline) {
    const double u = 1 - t;
    return Combine(W, u * u * u / 6, (3 * t3 - 6 * t2 + 4) / 6, (-3 * t3 + 3 * t2 + 3 * t + 1) / 6, t3 / 6);
  } else {
    const double u = 1 - t;
    return Combine(W, u * u * u, 3 * t * u * u, 3 * t2 * u, t3);
  }
}

TVector3d WindowPoint(TWindowBasis Basis, const TVector3d (&W)[4], double t) {
  switch (Basis) {
    case TWindowBasis::CatmullRom:
      return WindowPointOf<TWindowBasis::CatmullRom>(W, t);
    case TWindowBasis::BSpline:
      return WindowPointOf<TWindowBasis::BSpline>(W, t);
    case TWindowBasis::Bezier:
      return WindowPointOf<TWindowBasis::Bezier>(W, t);
  }
  return W[1];
}

void LoadWindow(const TSysVertexObjectList& E, int32_t First, TVector3d (&W)[4]) {
  for (int k = 0; k < 4; ++k) W[k] = PositionOf(E.Get(First + k));
}

void Emit(TSysVertexObjectList& Points, const TVector3d& P, uint32_t Flags) {
  auto* v = new TSysVertex(Vector3dTo3f(P));
  v->Flags = Flags;
  Points.Add(v);
}

// Copies of the entries (position and flags); the length of that polyline.
double CopyEntries(const TSysVertexObjectList& E, TSysVertexObjectList& Points) {
  double length = 0;
  for (int32_t i = 0; i < E.Count(); ++i) {
    Emit(Points, PositionOf(E.Get(i)), E.Get(i)->Flags);
    if (i > 0) length += Distance(PositionOf(E.Get(i - 1)), PositionOf(E.Get(i)));
  }
  return length;
}

// The span length estimate: the chords between samples from t = 0 in steps
// of 1 / LengthSamples, up to t = 1 with WholeSpan; without it the last piece
// up to t = 1 is not measured (the Bezier and Kochanek kinds keep that
// estimate).
template <class Curve>
double EstimateSpanLength(const Curve& C, int32_t LengthSamples, bool WholeSpan = false) {
  double length = 0;
  TVector3d previous = C(0.0);
  const int32_t last = WholeSpan ? LengthSamples : LengthSamples - 1;
  for (int32_t i = 1; i <= last; ++i) {
    const TVector3d p = C(static_cast<double>(i) / LengthSamples);
    length += Distance(p, previous);
    previous = p;
  }
  return length;
}

// The number of equidistant points of a span of length L at Spacing.
int64_t PointsForSpan(double L, double Spacing) {
  const double r = std::trunc(L / Spacing + 1);
  // A span through a point that is no number has no length to share out.
  if (!(r >= 1)) return 1;
  // A huge count only lets the walk run to its parameter limit.
  return static_cast<int64_t>(std::min(r, 1e9));
}

// Fixed-count sampling of one span: Count points at t = i / Count; the
// chords within the span are added to Length, with ToSpanEnd also the chord
// from the last point to the span's end (the next span's first point).
template <class Curve, class Sink>
void SampleFixed(const Curve& C, int64_t Count, uint32_t Flags, Sink& Points, double& Length, bool ToSpanEnd = false) {
  TVector3d previous{};
  for (int64_t i = 0; i < Count; ++i) {
    const TVector3d p = C(static_cast<double>(i) / static_cast<double>(Count));
    if (i > 0) Length += Distance(p, previous);
    Points(p, Flags);
    previous = p;
  }
  if (ToSpanEnd && Count > 0) Length += Distance(C(1.0), previous);
}

// The window polynomial in the power basis: C(t) = A + B t + C t^2 + D t^3.
struct TPowerBasis {
  TVector3d B, C, D;
};

TPowerBasis PowerBasis(TWindowBasis Basis, const TVector3d (&W)[4]) {
  const auto lin = [&](double a, double b, double c, double d) { return Combine(W, a, b, c, d); };
  switch (Basis) {
    case TWindowBasis::Bezier:
      return {lin(-3, 3, 0, 0), lin(3, -6, 3, 0), lin(-1, 3, -3, 1)};
    case TWindowBasis::BSpline:
      return {lin(-0.5, 0, 0.5, 0), lin(0.5, -1, 0.5, 0), lin(-1.0 / 6, 0.5, -0.5, 1.0 / 6)};
    case TWindowBasis::CatmullRom:
      return {lin(-0.5, 0, 0.5, 0), lin(1, -2.5, 2, -0.5), lin(-0.5, 1.5, -1.5, 0.5)};
  }
  return {};
}

// A bound of the curve's speed |dC/dt| over the parameters the sampling
// walks (0 to 1): for the Bezier and B-spline windows the derivative is a
// convex combination of (multiples of) the control differences; for the
// Catmull-Rom window the bound of its power-basis derivative.
double SpeedBound(TWindowBasis Basis, const TVector3d (&W)[4]) {
  const auto length = [](const TVector3d& v) { return VectorLength3d(v); };
  const TVector3d d0 = VectorSub3d(W[1], W[0]), d1 = VectorSub3d(W[2], W[1]), d2 = VectorSub3d(W[3], W[2]);
  switch (Basis) {
    case TWindowBasis::Bezier:
      return 3 * std::max({length(d0), length(d1), length(d2)});
    case TWindowBasis::BSpline:
      return std::max({length(d0), length(d1), length(d2)});
    case TWindowBasis::CatmullRom: {
      // C'(t) = B + 2 C t + 3 D t^2 with the power-basis coefficients of
      // the window polynomial.
      const TVector3d b = VectorScale3d(VectorSub3d(W[2], W[0]), 0.5);
      const TVector3d c = VectorScale3d(VectorAdd3d(VectorSub3d(VectorScale3d(W[0], 2), VectorScale3d(W[1], 5)),
                                                    VectorSub3d(VectorScale3d(W[2], 4), W[3])),
                                        0.5);
      const TVector3d d = VectorScale3d(
          VectorAdd3d(VectorSub3d(VectorScale3d(W[1], 3), W[0]), VectorSub3d(W[3], VectorScale3d(W[2], 3))), 0.5);
      return length(b) + 2 * length(c) + 3 * length(d);
    }
  }
  return 0;
}

// How many of the following parameter steps certainly stay short of a
// spacing that is Gap away when each step moves at most Move: one step and a
// thousandth are kept in hand for the rounding of the parameters and of the
// distances.
int64_t StepsShort(double Gap, double Move) {
  if (!(Move > 0) || !(Gap > 0)) return 0;
  const double steps = std::floor(0.999 * Gap / Move) - 1;
  if (!(steps >= 1)) return 0;
  return static_cast<int64_t>(std::min(steps, 1e9));
}

// How many of the steps after the point at parameter T certainly stay
// short of a spacing that is Gap away, when the parameters are counted
// (T + j Step exact): j steps move the curve by exactly u j + w j^2 + z j^3,
// its Taylor polynomial at T (u = C'(T) Step, w = C''(T) Step^2 / 2,
// z = D Step^3), whose length is at most F(j) = |u j + w j^2| + |z| j^3;
// F grows with j while |u|^2 + 3 (u.w) j stays positive. A millionth of the
// gap and Slack are kept in hand for the rounding of the coefficients, of
// the points and of their distances. Z is |D| Step^3.
int64_t StepsCertain(const TPowerBasis& P, double Z, double T, double Step, double Gap, double Slack) {
  const double g = Gap * (1 - 1e-6) - Slack;
  if (!(g > 0)) return 0;
  const TVector3d v1 = VectorAdd3d(P.B, VectorAdd3d(VectorScale3d(P.C, 2 * T), VectorScale3d(P.D, 3 * T * T)));
  const TVector3d v2 = VectorAdd3d(VectorScale3d(P.C, 2), VectorScale3d(P.D, 6 * T));
  const TVector3d u = VectorScale3d(v1, Step), w = VectorScale3d(v2, Step * Step / 2);
  const double uu = VectorDot3d(u, u), uw = VectorDot3d(u, w);
  if (!(uu > 0) || !std::isfinite(uu) || !std::isfinite(uw) || !std::isfinite(Z)) return 0;
  // First guess: |u j + w j^2| taken to first order in w (a walk that
  // slows down guesses no further than twice the first order's reach).
  const double linear = g / std::sqrt(uu);
  double j = std::floor(linear * std::max(1 - uw / uu * linear, 0.5));
  for (int pass = 0; pass < 4; ++pass) {
    j = std::min(j, 1e9);
    if (uw < 0) j = std::min(j, std::floor(uu * (1 - 1e-9) / (-3 * uw)));
    if (!(j >= 1)) return 0;
    const double f = VectorLength3d(VectorAdd3d(VectorScale3d(u, j), VectorScale3d(w, j * j))) + Z * j * j * j;
    if (f <= g) return static_cast<int64_t>(j);
    j = std::floor(j * (g / f));
  }
  return 0;
}

// The samples of one window (all but the curve's end point) handed to
// Points(position, flags); the window's sampled length is added to Length.
template <TWindowBasis Basis, class Sink>
void SampleWindow(const TVector3d (&W)[4], uint32_t Flags, bool Equidistant, double Step, int32_t LengthSamples,
                  float Value, double& Length, Sink& Points) {
  const auto curve = [&](double t) { return WindowPointOf<Basis>(W, t); };
  // The Catmull-Rom and B-spline spans join end to start: a span is
  // measured and sampled up to its end, which the next span's first sample
  // (or the curve's end point) stands on, so samples stay evenly spaced
  // across the joins and the length is the whole curve's.
  constexpr bool wholeSpan = Basis != TWindowBasis::Bezier;
  if (!Equidistant) {
    SampleFixed(curve, RoundHalfEven(Value), Flags, Points, Length, wholeSpan);
    return;
  }
  const double L = EstimateSpanLength(curve, LengthSamples, wholeSpan);
  const int64_t r = PointsForSpan(L, Value);
  const double spacing = L / static_cast<double>(r);
  Length += L;
  TVector3d last = curve(0.0);
  Points(last, Flags);
  // Within one parameter step the curve moves at most speed * step, so
  // the steps that cannot reach the spacing yet are taken without
  // evaluating the curve; the parameters and the points are the same.
  const double move = SpeedBound(Basis, W) * Step;
  // What the rounding of a point and of its distance may amount to.
  double extent = 1;
  for (const TVector3d& c : W) extent = std::max({extent, std::fabs(c.X), std::fabs(c.Y), std::fabs(c.Z)});
  const double slack = 1e-12 * extent;
  const TPowerBasis pb = PowerBasis(Basis, W);
  const double jerk = VectorLength3d(pb.D) * Step * Step * Step;
  // A step that is a float has at most 24 significant bits, so n steps
  // add up to n * step exactly while that needs at most the 53 bits of a
  // double; for steps of at least 2^-26 it does up to beyond t = 1, and
  // the steps taken blind are counted instead of added.
  const bool counted = Step >= 0x1p-26;
  double t = 0;
  int64_t n = 0;
  for (int64_t k = 1; k < r; ++k) {
    TVector3d p;
    bool reached = false;
    // Counted steps are certified from the polynomial where the walk
    // stands, starting from the last sample itself.
    int64_t blind = counted ? StepsCertain(pb, jerk, t, Step, spacing - slack, slack) : 0;
    while (!reached) {
      if (counted) {
        n += 1 + blind;
        blind = 0;
        t = static_cast<double>(n) * Step;
      } else {
        t += Step;
      }
      // A point at or past the span's end would stand on or beyond the
      // next span's first point.
      if (t >= 1) break;
      if (blind > 0) {
        --blind;
        continue;
      }
      p = curve(t);
      const double d = Distance(p, last);
      reached = d >= spacing;
      if (reached) break;
      const double gap = spacing - d - slack;
      blind = counted ? StepsCertain(pb, jerk, t, Step, gap, slack) : StepsShort(gap, move);
    }
    if (!reached) break;
    Points(p, Flags);
    last = p;
  }
}

// Sampling of the window kinds from the entries Count entries Position(i)
// and Flags(i); the curve's end point closes the samples.
template <TWindowBasis Basis, class Entries, class Sink>
void WalkWindows(const Entries& E, int32_t Count, bool Equidistant, double Step, int32_t LengthSamples, float Value,
                 double& Length, Sink& Points) {
  TVector3d W[4];
  for (int32_t w = 0; w + 4 <= Count; ++w) {
    for (int k = 0; k < 4; ++k) W[k] = E.Position(w + k);
    SampleWindow<Basis>(W, E.Flags(Basis == TWindowBasis::Bezier ? w : w + 1), Equidistant, Step, LengthSamples, Value,
                        Length, Points);
  }
  for (int k = 0; k < 4; ++k) W[k] = E.Position(Count - 4 + k);
  TVector3d end = W[3];
  if (Basis == TWindowBasis::CatmullRom) end = W[2];
  if (Basis == TWindowBasis::BSpline) end = WindowPointOf<Basis>(W, 1.0);
  Points(end, E.Flags(Count - 2));
}

// Sampling of the window kinds; E is the control list as it stands.
void EvaluateWindows(const TqeSpline& S, TWindowBasis Basis, double& Length, TSysVertexObjectList& Points,
                     float Value) {
  const TSysVertexObjectList& E = S.ControlPoints;
  const int32_t count = E.Count();
  if (count < 4) {
    Length = CopyEntries(E, Points);
    return;
  }
  struct TEntries {
    const TSysVertexObjectList& E;
    TVector3d Position(int32_t i) const { return PositionOf(E.Get(i)); }
    uint32_t Flags(int32_t i) const { return E.Get(i)->Flags; }
  } entries{E};
  auto sink = [&Points](const TVector3d& P, uint32_t Flags) { Emit(Points, P, Flags); };
  const double step = S.ParameterStep;
  switch (Basis) {
    case TWindowBasis::CatmullRom:
      WalkWindows<TWindowBasis::CatmullRom>(entries, count, S.Equidistant, step, S.LengthSamples, Value, Length, sink);
      break;
    case TWindowBasis::BSpline:
      WalkWindows<TWindowBasis::BSpline>(entries, count, S.Equidistant, step, S.LengthSamples, Value, Length, sink);
      break;
    case TWindowBasis::Bezier:
      WalkWindows<TWindowBasis::Bezier>(entries, count, S.Equidistant, step, S.LengthSamples, Value, Length, sink);
      break;
  }
}

int32_t WindowPointAt(const TSysVertexObjectList& E, TWindowBasis Basis, const TVector3f& P, TVector3f& Q, float T) {
  if (E.Count() < 4) return -1;
  for (int32_t w = 0; w + 4 <= E.Count(); ++w) {
    if (VectorSqrLength3f(VectorSub3f(E.Get(w + 1)->Position(), P)) < 1e-6f) {
      TVector3d W[4];
      LoadWindow(E, w, W);
      Q = Vector3dTo3f(WindowPoint(Basis, W, T));
      return 0;
    }
  }
  return -2;
}

// Places the phantom points for the lifetime of an operation. Finish takes
// them away and lets the kind's own error through; the destructor takes them
// away quietly on the other paths.
class TPhantomScope {
 public:
  explicit TPhantomScope(TqeSpline& S) : spline_(S), placed_(S.AutoEndPoints) {
    if (placed_) spline_.AddPhantomEndPoints();
  }
  ~TPhantomScope() {
    if (!placed_) return;
    try {
      spline_.RemovePhantomEndPoints();
    } catch (const Exception&) {
      // Raised only when too few entries are there; nothing was placed then.
    }
  }
  TPhantomScope(const TPhantomScope&) = delete;
  TPhantomScope& operator=(const TPhantomScope&) = delete;
  void Finish() {
    if (!placed_) return;
    placed_ = false;
    spline_.RemovePhantomEndPoints();
  }

 private:
  TqeSpline& spline_;
  bool placed_;
};

// Validates the sampling value before the control list is touched: a
// spacing that is not positive would never end the walk along a span.
void CheckSamplingValue(bool Equidistant, float Value) {
  if (Equidistant && !(Value > 0))
    throw EInvalidArgument("The spacing of an equidistant curve sampling must be positive (it is " +
                           std::to_string(Value) + ")");
}

void SampleWindowKind(TqeSpline& S, TWindowBasis Basis, float& Length, TSysVertexObjectList& Points, float Value) {
  CheckSamplingValue(S.Equidistant, Value);
  TPhantomScope phantoms(S);
  double length = 0;
  EvaluateWindows(S, Basis, length, Points, Value);
  Length = static_cast<float>(length);
  phantoms.Finish();
}

int32_t WindowKindPointInSpan(TqeSpline& S, TWindowBasis Basis, const TVector3f& P, TVector3f& Q, float T) {
  TPhantomScope phantoms(S);
  const int32_t result = WindowPointAt(S.ControlPoints, Basis, P, Q, T);
  phantoms.Finish();
  return result;
}

// Hermite basis of a segment from A to B with the tangents TA and TB.
TVector3d HermitePoint(const TVector3d& A, const TVector3d& TA, const TVector3d& TB, const TVector3d& B, double t) {
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h11 = t3 - t2, h01 = -2 * t3 + 3 * t2;
  return {h00 * A.X + h10 * TA.X + h11 * TB.X + h01 * B.X, h00 * A.Y + h10 * TA.Y + h11 * TB.Y + h01 * B.Y,
          h00 * A.Z + h10 * TA.Z + h11 * TB.Z + h01 * B.Z};
}

std::vector<TVector3d> KochanekTangents(const std::vector<TVector3d>& P, bool Closed) {
  const size_t n = P.size();
  std::vector<TVector3d> T(n);
  for (size_t i = 1; i + 1 < n; ++i) T[i] = VectorSub3d(P[i + 1], P[i - 1]);
  T[0] = VectorSub3d(P[1], Closed ? P[n - 1] : P[0]);
  T[n - 1] = VectorSub3d(Closed ? P[0] : P[n - 1], P[n - 2]);
  for (size_t i = 0; i + 1 < n; ++i) {
    // (1 - tension) / 2 with tension 0.
    T[i] = VectorScale3d(T[i], 0.5);
    const TVector3d mid = HermitePoint(P[i], T[i], T[i + 1], P[i + 1], 0.5);
    const double chord = Distance(P[i + 1], P[i]);
    const double m = Distance(mid, P[i]);
    // A segment between coincident points gets no tangents: it stays at its
    // point instead of looping out (the limit of the ratio below).
    double q = 1;
    if (chord > 0) {
      const double a = std::atan(m / chord) / (std::numbers::pi / 2);
      q = a * a;
    }
    T[i] = VectorScale3d(T[i], 1 - q);
    T[i + 1] = VectorScale3d(T[i + 1], 1 - q);
  }
  return T;
}

}  // namespace

// ---------------------------------------------------------------------------
// TqeSpline

TqeSpline::TqeSpline() = default;
TqeSpline::~TqeSpline() = default;

void TqeSpline::AddControlPoint(const TVector3f& P) { ControlPoints.Add(new TSysVertex(P)); }

void TqeSpline::AddControlPoints(const TSysVertexObjectList& List) {
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TSysVertex* source = List.Get(i);
    auto* v = new TSysVertex(source->Position());
    v->Flags = source->Flags;
    ControlPoints.Add(v);
  }
}

void TqeSpline::ClearControlPoints() {
  ControlPoints.Clear();
  PhantomsInFront = PhantomsBehind = 0;
}

void TqeSpline::AppendPhantomCopy(int32_t Index) {
  const TSysVertex* source = ControlPoints.Get(Index);
  auto* v = new TSysVertex(source->Position());
  v->Flags = source->Flags;
  ControlPoints.Add(v);
  ++PhantomsBehind;
}

void TqeSpline::PrependPhantomCopy(int32_t Index) {
  const TSysVertex* source = ControlPoints.Get(Index);
  auto* v = new TSysVertex(source->Position());
  v->Flags = source->Flags;
  ControlPoints.Insert(0, v);
  ++PhantomsInFront;
}

void TqeSpline::RemovePhantomEndPoints() {
  const int32_t behind = std::min(PhantomsBehind, ControlPoints.Count());
  for (int32_t i = 0; i < behind; ++i) ControlPoints.Delete(ControlPoints.Count() - 1);
  const int32_t inFront = std::min(PhantomsInFront, ControlPoints.Count());
  for (int32_t i = 0; i < inFront; ++i) ControlPoints.Delete(0);
  PhantomsInFront = PhantomsBehind = 0;
}

void TqeSpline::PolylineLength(float& Length, const TSysVertexObjectList& Points) const {
  double length = 0;
  for (int32_t i = 1; i < Points.Count(); ++i)
    length += Distance(PositionOf(Points.Get(i - 1)), PositionOf(Points.Get(i)));
  Length = static_cast<float>(length);
}

void TqeSpline::Evaluate(float& Length, TSysVertexObjectList& /*Points*/, float /*Value*/) { Length = 0; }

int32_t TqeSpline::PointInSpan(const TVector3f& /*P*/, TVector3f& /*Q*/, float /*T*/) { return 0; }

// ---------------------------------------------------------------------------
// Catmull-Rom

void TqeCatmullRomSpline::AddPhantomEndPoints() {
  const int32_t n = ControlPoints.Count();
  if (n == 0) return;
  if (Closed) {
    // Entries 0, 1 and 2 as the list then stands: with fewer than three
    // control points a copy may copy the copy made just before.
    for (int32_t i = 0; i < 3; ++i) AppendPhantomCopy(i);
  } else {
    AppendPhantomCopy(n - 1);
    PrependPhantomCopy(0);
  }
}

void TqeCatmullRomSpline::RemovePhantomEndPoints() {
  if (ControlPoints.Count() < 2) throw Exception(kLessThan2);
  TqeSpline::RemovePhantomEndPoints();
}

void TqeCatmullRomSpline::Evaluate(float& Length, TSysVertexObjectList& Points, float Value) {
  SampleWindowKind(*this, TWindowBasis::CatmullRom, Length, Points, Value);
}

int32_t TqeCatmullRomSpline::PointInSpan(const TVector3f& P, TVector3f& Q, float T) {
  return WindowKindPointInSpan(*this, TWindowBasis::CatmullRom, P, Q, T);
}

// ---------------------------------------------------------------------------
// Uniform B-spline

void TqeUNBSpline::AddPhantomEndPoints() {
  const int32_t n = ControlPoints.Count();
  if (n == 0) throw Exception(kLessThan4);
  AppendPhantomCopy(n - 1);
  AppendPhantomCopy(n - 1);
  PrependPhantomCopy(0);
  PrependPhantomCopy(0);
}

void TqeUNBSpline::RemovePhantomEndPoints() {
  if (ControlPoints.Count() < 4) throw Exception(kLessThan4);
  TqeSpline::RemovePhantomEndPoints();
}

void TqeUNBSpline::Evaluate(float& Length, TSysVertexObjectList& Points, float Value) {
  SampleWindowKind(*this, TWindowBasis::BSpline, Length, Points, Value);
}

int32_t TqeUNBSpline::PointInSpan(const TVector3f& P, TVector3f& Q, float T) {
  return WindowKindPointInSpan(*this, TWindowBasis::BSpline, P, Q, T);
}

// ---------------------------------------------------------------------------
// Bezier

void TqeBezierSpline::Evaluate(float& Length, TSysVertexObjectList& Points, float Value) {
  // The kind places no phantom points, so the scope around it does nothing.
  SampleWindowKind(*this, TWindowBasis::Bezier, Length, Points, Value);
}

int32_t TqeBezierSpline::PointInSpan(const TVector3f& P, TVector3f& Q, float T) {
  return WindowPointAt(ControlPoints, TWindowBasis::Bezier, P, Q, T);
}

void SampleBezierPiece(const TVector3f (&Control)[4], float Spacing, std::vector<TVector3f>& Points) {
  CheckSamplingValue(/*Equidistant=*/true, Spacing);
  struct TEntries {
    const TVector3f (&C)[4];
    TVector3d Position(int32_t i) const { return Vector3fTo3d(C[i]); }
    uint32_t Flags(int32_t /*i*/) const { return 0; }
  } entries{Control};
  auto sink = [&Points](const TVector3d& P, uint32_t /*Flags*/) { Points.push_back(Vector3dTo3f(P)); };
  double length = 0;
  WalkWindows<TWindowBasis::Bezier>(entries, 4, /*Equidistant=*/true, kSplineParameterStep, kSplineLengthSamples,
                                    Spacing, length, sink);
}

// ---------------------------------------------------------------------------
// Kochanek

void TqeKochanekSpline::PolylineLength(float& Length, const TSysVertexObjectList& Points) const {
  TqeSpline::PolylineLength(Length, Points);
  if (Closed && Points.Count() > 1)
    Length += static_cast<float>(Distance(PositionOf(Points.Last()), PositionOf(Points.First())));
}

void TqeKochanekSpline::Evaluate(float& Length, TSysVertexObjectList& Points, float Value) {
  CheckSamplingValue(Equidistant, Value);
  const int32_t n = ControlPoints.Count();
  if (n < 2) {
    Length = static_cast<float>(CopyEntries(ControlPoints, Points));
    return;
  }
  std::vector<TVector3d> P(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) P[static_cast<size_t>(i)] = PositionOf(ControlPoints.Get(i));
  const std::vector<TVector3d> T = KochanekTangents(P, Closed);
  double length = 0;
  const int32_t segments = Closed ? n : n - 1;
  for (int32_t i = 0; i < segments; ++i) {
    const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
    const auto curve = [&](double t) { return HermitePoint(P[a], T[a], T[b], P[b], t); };
    const uint32_t flags = ControlPoints.Get(i)->Flags;
    if (!Equidistant) {
      auto sink = [&Points](const TVector3d& P, uint32_t Flags) { Emit(Points, P, Flags); };
      SampleFixed(curve, RoundHalfEven(Value), flags, sink, length);
      continue;
    }
    const double L = EstimateSpanLength(curve, LengthSamples);
    const int64_t r = PointsForSpan(L, Value);
    const double spacing = L / static_cast<double>(r);
    length += L;
    // The walk goes in hundredths of the parameter and stops at 0.98.
    int32_t step = 0;
    TVector3d last{};
    for (int64_t pass = 0; pass < r && step < 98; ++pass) {
      if (pass > 0) {
        while (step < 98 && Distance(curve(step / 100.0), last) < spacing) ++step;
      }
      last = curve(step / 100.0);
      Emit(Points, last, flags);
    }
  }
  if (!Closed) Emit(Points, P[static_cast<size_t>(n - 1)], ControlPoints.Get(n - 1)->Flags);
  Length = static_cast<float>(length);
}

int32_t TqeKochanekSpline::PointInSpan(const TVector3f& Point, TVector3f& Q, float T) {
  const int32_t n = ControlPoints.Count();
  if (n < 2) return -1;
  std::vector<TVector3d> P(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) P[static_cast<size_t>(i)] = PositionOf(ControlPoints.Get(i));
  const int32_t segments = Closed ? n : n - 1;
  for (int32_t i = 0; i < segments; ++i) {
    if (VectorSqrLength3f(VectorSub3f(ControlPoints.Get(i)->Position(), Point)) < 1e-6f) {
      const std::vector<TVector3d> tangents = KochanekTangents(P, Closed);
      const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
      Q = Vector3dTo3f(HermitePoint(P[a], tangents[a], tangents[b], P[b], T));
      return 0;
    }
  }
  return -2;
}

// ---------------------------------------------------------------------------
// Closest-point samples

int32_t CompareClosestSP(const TqeClosestSP& A, const TqeClosestSP& B) {
  if (A.ModelValue > B.ModelValue) return 1;
  if (A.ModelValue < B.ModelValue) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Catmull-Rom queries by curve parameter

namespace {

// The curve point at X on the control list as it stands (with the phantom
// points placed when Auto).
bool CatmullRomPointOnList(const TSysVertexObjectList& E, bool Auto, double X, TVector3d& Q) {
  const int32_t count = E.Count();
  const double u = X + (Auto ? 1 : 0);
  if (count <= 3 || !(u >= 1 && u <= count - 2)) return false;
  const auto k = static_cast<int32_t>(std::trunc(u));
  if (k == count - 2) {
    Q = PositionOf(E.Get(k));
    return true;
  }
  TVector3d W[4];
  LoadWindow(E, k - 1, W);
  Q = WindowPoint(TWindowBasis::CatmullRom, W, u - k);
  return true;
}

bool CatmullRomTangentOnList(const TSysVertexObjectList& E, bool Auto, int32_t N, double X, TVector3f& D) {
  const double xMax = N - 1;
  double a = X, b = std::min(X + 0.001, xMax);
  if (X == 0) b = 0.001;
  if (X == xMax) a = xMax - 0.001;
  TVector3d p, q;
  if (!CatmullRomPointOnList(E, Auto, a, p) || !CatmullRomPointOnList(E, Auto, b, q)) return false;
  D = VectorNormalize3f(Vector3dTo3f(VectorSub3d(q, p)));
  return true;
}

// The relative change of the best squared distance at which the closest-point
// search stops. A looser test (a thousandth) stops while the parameter is
// still hundredths of a span off; the search converges superlinearly, so this
// costs only a few more iterations.
constexpr double kClosestSearchTolerance = 1e-9;

bool ClosestSearchPossible(bool Auto, int32_t N) { return Auto ? N >= 2 : N >= 4; }

// Successive parabolic interpolation of the squared distance from P over
// [Lower, Upper]; the curve is read at parameters clamped into its range.
bool SearchSpan(const TSysVertexObjectList& E, bool Auto, int32_t N, const TVector3f& P, float Lower, float Upper,
                TVector3f& Q, TVector3f& D, float& X) {
  // Without phantom points the curve's parameter runs from 1 to n - 2.
  const double lo = Auto ? 0 : 1, hi = Auto ? N - 1 : N - 2;
  const TVector3d point = Vector3fTo3d(P);
  const auto f = [&](double x) {
    TVector3d q{};
    CatmullRomPointOnList(E, Auto, std::clamp(x, lo, hi), q);
    return VectorSqrLength3d(VectorSub3d(point, q));
  };
  TqeClosestSP S[4];
  S[0].Parameter = Lower;
  S[1].Parameter = (Lower + Upper) / 2;
  S[2].Parameter = Upper;
  double e = 0;
  for (int32_t iteration = 0; iteration <= 100; ++iteration) {
    if (iteration > 0) e = S[0].Value;
    const double x0 = S[0].Parameter, x1 = S[1].Parameter, x2 = S[2].Parameter;
    const double f0 = f(x0), f1 = f(x1), f2 = f(x2);
    S[0].Value = f0;
    S[1].Value = f1;
    S[2].Value = f2;
    // Samples that met leave no parabola to fit: the search has closed in.
    if (x0 == x1 || x1 == x2 || x0 == x2) break;
    const double den = f0 * (x1 - x2) + f1 * (x2 - x0) + f2 * (x0 - x1);
    double vertex = 3.4e38;
    if (den != 0) {
      const double num = f0 * (x1 * x1 - x2 * x2) + f1 * (x2 * x2 - x0 * x0) + f2 * (x0 * x0 - x1 * x1);
      vertex = std::clamp(0.5 * num / den, -3.4e38, 3.4e38);
    }
    S[3].Parameter = vertex;
    S[3].Value = f(vertex);
    for (TqeClosestSP& s : S) {
      const double x = s.Parameter;
      s.ModelValue = f0 * (x - x1) * (x - x2) / ((x0 - x1) * (x0 - x2)) +
                     f1 * (x - x0) * (x - x2) / ((x1 - x0) * (x1 - x2)) +
                     f2 * (x - x0) * (x - x1) / ((x2 - x0) * (x2 - x1));
    }
    // Insertion sort: stable, and safe with values that compare equal.
    for (int i = 1; i < 4; ++i)
      for (int j = i; j > 0 && CompareClosestSP(S[j - 1], S[j]) > 0; --j) std::swap(S[j - 1], S[j]);
    if (iteration > 0) {
      // A best sample on the curve itself cannot improve.
      if (e == 0) break;
      if (std::fabs(e - S[0].Value) / e <= kClosestSearchTolerance) break;
    }
  }
  const double x = std::clamp(S[0].Parameter, lo, hi);
  TVector3d q;
  if (!CatmullRomPointOnList(E, Auto, x, q) || !CatmullRomTangentOnList(E, Auto, N, x, D)) return false;
  Q = Vector3dTo3f(q);
  X = static_cast<float>(x);
  return true;
}

}  // namespace

bool TqeCatmullRomSpline::PointAt(TVector3f& Q, float X) {
  TPhantomScope phantoms(*this);
  TVector3d q{};
  const bool ok = CatmullRomPointOnList(ControlPoints, AutoEndPoints, X, q);
  Q = Vector3dTo3f(q);
  return ok;
}

bool TqeCatmullRomSpline::TangentAt(TVector3f& D, float X) {
  const int32_t n = ControlPoints.Count();
  TPhantomScope phantoms(*this);
  D = {0, 0, 0};
  return CatmullRomTangentOnList(ControlPoints, AutoEndPoints, n, X, D);
}

bool TqeCatmullRomSpline::ClosestPointInSpan(const TVector3f& P, TVector3f& Q, float Lower, float Upper, TVector3f& D,
                                             float& X) {
  const int32_t n = ControlPoints.Count();
  if (!ClosestSearchPossible(AutoEndPoints, n)) return false;
  TPhantomScope phantoms(*this);
  return SearchSpan(ControlPoints, AutoEndPoints, n, P, Lower, Upper, Q, D, X);
}

bool TqeCatmullRomSpline::ClosestPoint(const TVector3f& P, TVector3f& Q, TVector3f& D, float& X) {
  X = -1;
  const int32_t n = ControlPoints.Count();
  if (!ClosestSearchPossible(AutoEndPoints, n)) return false;
  TPhantomScope phantoms(*this);
  float best = 3.4e38f;
  TVector3f bestQ{}, bestD{};
  float bestX = -1;
  for (int32_t i = 0; i + 1 < n; ++i) {
    TVector3f q, d;
    float x;
    if (!SearchSpan(ControlPoints, AutoEndPoints, n, P, static_cast<float>(i), static_cast<float>(i + 1), q, d, x))
      return false;
    const float distance = VectorLength3f(VectorSub3f(P, q));
    if (distance < best) {
      best = distance;
      bestQ = q;
      bestD = d;
      bestX = x;
    }
  }
  Q = bestQ;
  D = bestD;
  X = bestX;
  return true;
}

float TqeCatmullRomSpline::ControlPolygonLength(int32_t First, int32_t Last) const {
  const int32_t n = ControlPoints.Count();
  const bool toEnd = Last == -1;
  if (First == -1) First = 0;
  if (toEnd) Last = n - 1;
  if (n < 2 || First < 0 || Last <= First || Last >= n) return -1;
  double length = 0;
  for (int32_t i = First + 1; i <= Last; ++i)
    length += Distance(PositionOf(ControlPoints.Get(i - 1)), PositionOf(ControlPoints.Get(i)));
  if (Closed && toEnd) length += Distance(PositionOf(ControlPoints.Get(n - 1)), PositionOf(ControlPoints.Get(0)));
  return static_cast<float>(length);
}

void TqeCatmullRomSpline::ParameterAtPolygonDistance(float& X, int32_t StepsPerSpan, float Distance) const {
  const int32_t n = ControlPoints.Count();
  if (n < 2 || StepsPerSpan < 1) return;
  const double delta = 1.0 / StepsPerSpan;
  double accumulated = 0, x = 0;
  for (int32_t i = 1; i < n; ++i) {
    x = i - 1;
    const double step =
        ::Distance(PositionOf(ControlPoints.Get(i - 1)), PositionOf(ControlPoints.Get(i))) / StepsPerSpan;
    for (int32_t s = 0; s < StepsPerSpan; ++s) {
      accumulated += step;
      x += delta;
      if (accumulated >= Distance) {
        X = static_cast<float>(x - delta);
        return;
      }
    }
  }
  X = static_cast<float>(x);
}
