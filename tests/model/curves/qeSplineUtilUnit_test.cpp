// Interpolating curves and the Catmull-Rom queries. Samples are checked
// against scipy.interpolate of Debian's python3 (CubicHermiteSpline, BSpline,
// BPoly, minimize_scalar); the sampling rules against small hand-made curves.

#include "model/curves/qeSplineUtilUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/VectorExpect.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"

namespace {

std::vector<TVector3f> RandomPoints(uint32_t Seed, int N) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<float> u(-5, 5);
  std::vector<TVector3f> p;
  // Advancing in x keeps neighbouring spans apart, so that closest points
  // are well defined.
  for (int i = 0; i < N; ++i) p.push_back({4.0f * float(i) + u(rng) * 0.4f, u(rng), u(rng)});
  return p;
}

template <class Spline>
std::unique_ptr<Spline> MakeCurve(const std::vector<TVector3f>& P, bool Closed = false, bool Equidistant = false) {
  auto s = std::make_unique<Spline>();
  for (const TVector3f& p : P) s->AddControlPoint(p);
  s->SetClosed(Closed);
  s->SetEquidistant(Equidistant);
  return s;
}

std::vector<TVector3f> Positions(const TSysVertexObjectList& L) {
  std::vector<TVector3f> p;
  for (int32_t i = 0; i < L.Count(); ++i) p.push_back(L.Get(i)->Position());
  return p;
}

std::vector<TVector3f> Sample(TqeSpline& S, float Value, float* Length = nullptr) {
  TSysVertexObjectList points(true);
  float length = -1;
  S.Evaluate(length, points, Value);
  if (Length) *Length = length;
  return Positions(points);
}

void AppendPoints(std::vector<double>& In, const std::vector<TVector3f>& P) {
  for (const TVector3f& p : P) In.insert(In.end(), {p.X, p.Y, p.Z});
}

// Input of every script: cases of [n, closed, m, n points, m parameters].
const char* const kReadCases = R"(
import sys, numpy as np
v = list(np.loadtxt(sys.argv[1]))
def cases():
    i = 0
    while i < len(v):
        n, closed, m = int(v[i]), int(v[i + 1]), int(v[i + 2])
        i += 3
        P = np.array(v[i:i + 3 * n]).reshape(n, 3); i += 3 * n
        X = np.array(v[i:i + m]); i += m
        yield P, closed, X
)";

void AppendCase(std::vector<double>& In, const std::vector<TVector3f>& P, bool Closed, const std::vector<double>& X) {
  In.insert(In.end(), {double(P.size()), Closed ? 1.0 : 0.0, double(X.size())});
  AppendPoints(In, P);
  In.insert(In.end(), X.begin(), X.end());
}

// The Catmull-Rom curve as a cubic Hermite spline through the entries of the
// phantom-extended list, with the tangents (E[k+1] - E[k-1]) / 2; X counts
// spans from the first entry the curve starts at. Prints position and
// derivative at every X.
const std::string kCatmullRomScript = std::string(kReadCases) + R"(
from scipy.interpolate import CubicHermiteSpline
for P, closed, X in cases():
    E = np.vstack([P, P[:3]]) if closed else np.vstack([P[:1], P, P[-1:]])
    K = np.arange(1, len(E) - 1)
    s = CubicHermiteSpline(np.arange(len(K)), E[K], (E[K + 1] - E[K - 1]) / 2)
    print(*np.hstack([s(X), s.derivative()(X)]).ravel())
)";

// The uniform B-spline over the list with two phantom copies at each end, on
// the knots 0, 1, 2, ...; X runs over the windows from 0.
const std::string kBSplineScript = std::string(kReadCases) + R"(
from scipy.interpolate import BSpline
for P, closed, X in cases():
    E = np.vstack([P[:1], P[:1], P, P[-1:], P[-1:]])
    print(*BSpline(np.arange(len(E) + 4.0), E, 3)(X + 3).ravel())
)";

// Cubic Bezier pieces over every run of four control points; X = w + t is
// piece w at t.
const std::string kBezierScript = std::string(kReadCases) + R"(
from scipy.interpolate import BPoly
for P, closed, X in cases():
    out = []
    for x in X:
        w = min(int(x), len(P) - 4)
        out.append(BPoly(P[w:w + 4].reshape(4, 1, 3), [0, 1])(x - w))
    print(*np.array(out).ravel())
)";

// The fixed-count parameters: D per window for Windows windows, then the end.
std::vector<double> FixedCountParameters(int Windows, int D) {
  std::vector<double> x;
  for (int w = 0; w < Windows; ++w)
    for (int i = 0; i < D; ++i) x.push_back(w + double(i) / D);
  x.push_back(Windows);
  return x;
}

void ExpectSamples(const std::vector<TVector3f>& Got, const std::vector<double>& Want, size_t Stride, double Tol,
                   const std::string& What) {
  ASSERT_EQ(Got.size() * Stride, Want.size()) << What;
  for (size_t i = 0; i < Got.size(); ++i) {
    const TVector3f w{float(Want[Stride * i]), float(Want[Stride * i + 1]), float(Want[Stride * i + 2])};
    EXPECT_TRUE(Near3(Got[i], w, Tol)) << What << " sample " << i;
  }
}

// ---------------------------------------------------------------------------
// Sampling against scipy

TEST(CurveSamples, CatmullRomIsTheCubicHermiteSplineWithCentralTangents) {
  const std::vector<TVector3f> P = RandomPoints(3, 6);
  const int d = 7;
  std::vector<double> in;
  AppendCase(in, P, /*Closed=*/false, FixedCountParameters(5, d));  // n - 1 spans
  AppendCase(in, P, /*Closed=*/true, FixedCountParameters(6, d));   // n spans
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, kCatmullRomScript, in);
  const size_t openCount = 6 * (5 * d + 1);
  ASSERT_EQ(ref.size(), openCount + 6 * (6 * d + 1));
  const std::vector<double> open(ref.begin(), ref.begin() + long(openCount)),
      closed(ref.begin() + long(openCount), ref.end());
  auto a = MakeCurve<TqeCatmullRomSpline>(P, /*Closed=*/false);
  ExpectSamples(Sample(*a, d), open, 6, 2e-5, "open");
  auto b = MakeCurve<TqeCatmullRomSpline>(P, /*Closed=*/true);
  ExpectSamples(Sample(*b, d), closed, 6, 2e-5, "closed");
}

TEST(CurveSamples, UniformBSplineIsScipysBSplineOverThePhantomExtendedPoints) {
  for (int n : {1, 2, 5}) {
    const std::vector<TVector3f> P = RandomPoints(11 + uint32_t(n), n);
    const int d = 6, windows = n + 1;
    std::vector<double> in;
    AppendCase(in, P, /*Closed=*/false, FixedCountParameters(windows, d));
    TTempDir dir;
    const std::vector<double> ref = testsupport::RunPythonNumbers(dir, kBSplineScript, in);
    auto s = MakeCurve<TqeUNBSpline>(P);
    const std::vector<TVector3f> got = Sample(*s, d);
    ExpectSamples(got, ref, 3, 2e-5, "n = " + std::to_string(n));
    ASSERT_FALSE(got.empty());
    // The curve starts and ends exactly at the first and last control point.
    EXPECT_TRUE(Near3(got.front(), P.front(), 1e-6));
    EXPECT_TRUE(Near3(got.back(), P.back(), 1e-6));
  }
}

TEST(CurveSamples, BezierPiecesAreScipysBPolyOverEveryRunOfFour) {
  for (int n : {4, 6}) {
    const std::vector<TVector3f> P = RandomPoints(21 + uint32_t(n), n);
    const int d = 5, windows = n - 3;
    std::vector<double> in;
    AppendCase(in, P, /*Closed=*/false, FixedCountParameters(windows, d));
    TTempDir dir;
    const std::vector<double> ref = testsupport::RunPythonNumbers(dir, kBezierScript, in);
    auto s = MakeCurve<TqeBezierSpline>(P);
    const std::vector<TVector3f> got = Sample(*s, d);
    // d points per piece at t = i / d, then the last piece's W3.
    ExpectSamples(got, ref, 3, 2e-5, "n = " + std::to_string(n));
    EXPECT_TRUE(Near3(got.back(), P.back(), 0));
  }
}

TEST(CurveSamples, KochanekPassesThroughEveryControlPoint) {
  const std::vector<TVector3f> P = RandomPoints(5, 6);
  for (bool closed : {false, true}) {
    for (bool equidistant : {false, true}) {
      auto s = MakeCurve<TqeKochanekSpline>(P, closed, equidistant);
      const std::vector<TVector3f> got = Sample(*s, equidistant ? 0.5f : 8);
      // Every segment starts at its control point; the samples run through
      // them in order.
      size_t k = 0;
      for (const TVector3f& q : got)
        if (k < P.size() && Near3(q, P[k], 1e-6)) ++k;
      EXPECT_EQ(k, P.size()) << "closed " << closed << " equidistant " << equidistant;
      ASSERT_GT(got.size(), P.size());
      if (closed) {
        EXPECT_FALSE(Near3(got.back(), P.front(), 1e-3)) << "the first point is not repeated";
      } else {
        EXPECT_TRUE(Near3(got.back(), P.back(), 0));
      }
    }
  }
}

// The tangents as the curve's rule states them: central differences, then per
// segment halved and damped by (1 - q), q = (atan(m / chord) / (pi / 2))^2
// from the midpoint's distance m; scipy's Hermite spline evaluates them.
TEST(CurveSamples, KochanekIsTheHermiteSplineOfItsDampedTangents) {
  const std::vector<TVector3f> P = RandomPoints(9, 5);
  const int d = 6;
  std::vector<double> in;
  AppendCase(in, P, /*Closed=*/false, FixedCountParameters(4, d));
  std::vector<double> closedX = FixedCountParameters(5, d);
  closedX.pop_back();  // a closed curve adds no end point
  AppendCase(in, P, /*Closed=*/true, closedX);
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, std::string(kReadCases) + R"(
from scipy.interpolate import CubicHermiteSpline
for P, closed, X in cases():
    n = len(P)
    T = np.zeros_like(P)
    T[1:-1] = P[2:] - P[:-2]
    T[0] = P[1] - (P[-1] if closed else P[0])
    T[-1] = (P[0] if closed else P[-1]) - P[-2]
    for i in range(n - 1):
        T[i] *= 0.5
        mid = 0.5 * P[i] + (T[i] - T[i + 1]) / 8 + 0.5 * P[i + 1]
        q = (np.arctan(np.linalg.norm(mid - P[i]) / np.linalg.norm(P[i + 1] - P[i])) / (np.pi / 2)) ** 2
        T[i] *= 1 - q
        T[i + 1] *= 1 - q
    Y, D = (np.vstack([P, P[:1]]), np.vstack([T, T[:1]])) if closed else (P, T)
    print(*CubicHermiteSpline(np.arange(len(Y)), Y, D)(X).ravel())
)",
                                                                in);
  const size_t openCount = 3 * (4 * d + 1);
  ASSERT_EQ(ref.size(), openCount + 3 * 5 * d);
  auto open = MakeCurve<TqeKochanekSpline>(P, /*Closed=*/false);
  ExpectSamples(Sample(*open, d), std::vector<double>(ref.begin(), ref.begin() + long(openCount)), 3, 2e-5, "open");
  auto closed = MakeCurve<TqeKochanekSpline>(P, /*Closed=*/true);
  ExpectSamples(Sample(*closed, d), std::vector<double>(ref.begin() + long(openCount), ref.end()), 3, 2e-5, "closed");
}

// ---------------------------------------------------------------------------
// Equidistant sampling

// Per window: the estimate L from the 21 samples t = 0 .. 1, then the walk in
// steps of 1e-4. Every window emits Trunc(L / Value + 1) points whose chord to
// the previous one is the spacing L / r (reached within one step), and the
// last of them lies about that spacing before the window's end.
TEST(CurveSamples, EquidistantSamplingSpacesTheWindowsPointsByItsEstimatedLength) {
  const std::vector<TVector3f> P = {{0, 0, 0}, {3, 1, 0}, {5, -2, 1}, {9, 0, 2}};
  auto s = MakeCurve<TqeCatmullRomSpline>(P, /*Closed=*/false, /*Equidistant=*/true);
  const float spacing = 0.7f;
  float length = 0;
  TSysVertexObjectList points(true);
  s->Evaluate(length, points, spacing);
  // The reference: the same curve from scipy at t = w + i / 20.
  std::vector<double> in;
  AppendCase(in, P, /*Closed=*/false, FixedCountParameters(3, 20));
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, kCatmullRomScript, in);
  ASSERT_EQ(ref.size(), 6u * 61);
  double total = 0;
  size_t at = 0;
  const std::vector<TVector3f> got = Positions(points);
  for (int w = 0; w < 3; ++w) {
    double L = 0;
    for (int i = 1; i <= 20; ++i) {
      const size_t a = 6 * size_t(20 * w + i), b = a - 6;
      L += std::hypot(ref[a] - ref[b], ref[a + 1] - ref[b + 1], ref[a + 2] - ref[b + 2]);
    }
    total += L;
    const int r = int(std::trunc(L / spacing + 1));
    const double step = L / r;
    ASSERT_LE(at + size_t(r), got.size());
    EXPECT_TRUE(Near3(got[at], P[size_t(w)], 1e-6)) << "window " << w << " starts at its control point";
    for (int k = 1; k < r; ++k) {
      const double chord = VectorLength3f(VectorSub3f(got[at + size_t(k)], got[at + size_t(k) - 1]));
      EXPECT_GE(chord, step - 1e-5) << w << " " << k;
      EXPECT_LT(chord, step + 2e-3) << w << " " << k;
    }
    // The gap to the next window's first point (or the end point).
    const TVector3f next{float(ref[6 * size_t(20 * w + 20)]), float(ref[6 * size_t(20 * w + 20) + 1]),
                         float(ref[6 * size_t(20 * w + 20) + 2])};
    EXPECT_NEAR(VectorLength3f(VectorSub3f(next, got[at + size_t(r) - 1])), step, 0.1 * step) << w;
    at += size_t(r);
  }
  EXPECT_EQ(got.size(), at + 1);
  EXPECT_TRUE(Near3(got.back(), P.back(), 0));
  EXPECT_NEAR(length, total, 1e-4);
}

// The arc length of each case's curve, integrated by scipy's quad over the
// curve's derivative; the case's first parameter says the kind (0 Catmull-Rom,
// 1 uniform B-spline).
const std::string kArcLengthScript = std::string(kReadCases) + R"(
from scipy.interpolate import CubicHermiteSpline, BSpline
from scipy.integrate import quad
for P, closed, X in cases():
    if X[0] == 0:
        E = np.vstack([P, P[:3]]) if closed else np.vstack([P[:1], P, P[-1:]])
        K = np.arange(1, len(E) - 1)
        d = CubicHermiteSpline(np.arange(len(K)), E[K], (E[K + 1] - E[K - 1]) / 2).derivative()
        spans = range(len(K) - 1)
    else:
        E = np.vstack([P[:1], P[:1], P, P[-1:], P[-1:]])
        d = BSpline(np.arange(len(E) + 4.0), E, 3).derivative()
        spans = range(3, len(E))
    print(sum(quad(lambda x: np.linalg.norm(d(x)), a, a + 1, epsabs=1e-12, epsrel=1e-12)[0] for a in spans))
)";

// The sampled length is the whole curve's, and the samples stay within the
// spacing across the joins of the spans: on a straight line the exact
// length, on a circle of control points the arc length of the curve.
TEST(CurveSamples, LengthCoversEverySpanToItsEnd) {
  // Unevenly spaced along (2, 1, 0), without overshoot: 4 sqrt(5) long.
  const std::vector<TVector3f> line = {{0, 0, 0}, {2, 1, 0}, {3, 1.5f, 0}, {5, 2.5f, 0}, {8, 4, 0}};
  std::vector<TVector3f> circle;
  for (int i = 0; i < 12; ++i)
    circle.push_back({10 * std::cos(float(i) * 0.5236f), 10 * std::sin(float(i) * 0.5236f), 0.5f * float(i % 2)});
  std::vector<TVector3f> loop = circle;  // ends where it starts
  loop.push_back(circle.front());
  const double lineLength = 4 * std::sqrt(5.0);
  const struct {
    int kind;  // 0 Catmull-Rom, 1 uniform B-spline
    bool closed;
    const std::vector<TVector3f>& points;
    bool equidistant;
    float value;
    double exact;  // 0: scipy's arc length
  } cases[] = {
      {0, false, line, true, 0.3f, lineLength}, {0, false, line, false, 8, lineLength},
      {1, false, line, true, 0.3f, lineLength}, {1, false, line, false, 8, lineLength},
      {0, true, circle, true, 0.3f, 0},         {0, true, circle, false, 8, 0},
      {0, false, circle, true, 0.3f, 0},        {1, false, loop, true, 0.3f, 0},
      {1, true, loop, true, 0.3f, 0},           {1, false, loop, false, 8, 0},
      {0, true, circle, true, 7.0f, 0},
  };
  std::vector<double> in;
  for (const auto& c : cases) AppendCase(in, c.points, c.closed, {double(c.kind)});
  TTempDir dir;
  const std::vector<double> arc = testsupport::RunPythonNumbers(dir, kArcLengthScript, in);
  ASSERT_EQ(arc.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string what = "case " + std::to_string(i);
    if (c.exact > 0) {
      EXPECT_NEAR(arc[i], c.exact, 1e-9) << what;
    }
    std::unique_ptr<TqeSpline> s;
    if (c.kind == 0)
      s = MakeCurve<TqeCatmullRomSpline>(c.points, c.closed, c.equidistant);
    else
      s = MakeCurve<TqeUNBSpline>(c.points, c.closed, c.equidistant);
    float length = 0;
    const std::vector<TVector3f> got = Sample(*s, c.value, &length);
    EXPECT_NEAR(length, arc[i], (c.exact > 0 ? 1e-5 : 1e-3) * arc[i]) << what;
    ASSERT_GE(got.size(), 2u) << what;
    double polyline = 0, longest = 0;
    for (size_t k = 1; k < got.size(); ++k) {
      const double chord = VectorLength3f(VectorSub3f(got[k], got[k - 1]));
      polyline += chord;
      longest = std::max(longest, chord);
    }
    // One sample a span (a spacing beyond the span) is the control polygon.
    if (!c.equidistant || c.value < 1) {
      EXPECT_NEAR(polyline, length, 2e-3 * length) << what;
    }
    if (c.equidistant) {
      EXPECT_LE(longest, 1.01 * c.value) << what;
    }
  }
}

TEST(CurveSamples, SamplingEdgeCases) {
  const std::vector<TVector3f> two = {{0, 0, 0}, {10, 0, 0}};
  const std::vector<TVector3f> four = {{0, 0, 0}, {4, 1, 0}, {6, 5, 0}, {1, 7, 0}};
  {
    // Two points: one straight span ending at the second point.
    auto s = MakeCurve<TqeCatmullRomSpline>(two, /*Closed=*/false, /*Equidistant=*/true);
    const std::vector<TVector3f> got = Sample(*s, 0.5f);
    ASSERT_GE(got.size(), 18u);
    for (const TVector3f& q : got) {
      EXPECT_FLOAT_EQ(q.Y, 0);
      EXPECT_FLOAT_EQ(q.Z, 0);
    }
    EXPECT_TRUE(Near3(got.back(), two[1], 0));
  }
  {
    // Closed: starts at P[1] and comes back to it; open: P[0] to P[3].
    auto closed = MakeCurve<TqeCatmullRomSpline>(four, /*Closed=*/true, /*Equidistant=*/false);
    const std::vector<TVector3f> c = Sample(*closed, 4);
    EXPECT_EQ(c.size(), 4u * 4 + 1);
    EXPECT_TRUE(Near3(c.front(), four[1], 0));
    EXPECT_TRUE(Near3(c.back(), four[1], 0));
    auto open = MakeCurve<TqeCatmullRomSpline>(four, /*Closed=*/false, /*Equidistant=*/false);
    const std::vector<TVector3f> o = Sample(*open, 4);
    EXPECT_EQ(o.size(), 3u * 4 + 1);
    EXPECT_TRUE(Near3(o.front(), four[0], 0));
    EXPECT_TRUE(Near3(o.back(), four[3], 0));
  }
  {
    // A spacing above the span's length gives one point and the end; so
    // does a span of length 0.
    auto longSpacing = MakeCurve<TqeCatmullRomSpline>(two, /*Closed=*/false, /*Equidistant=*/true);
    EXPECT_EQ(Sample(*longSpacing, 100).size(), 2u);
    auto zero = MakeCurve<TqeCatmullRomSpline>({{1, 2, 3}, {1, 2, 3}}, /*Closed=*/false, /*Equidistant=*/true);
    const std::vector<TVector3f> z = Sample(*zero, 0.1f);
    EXPECT_EQ(z.size(), 2u);
  }
  {
    // Fixed counts round halves to even.
    struct {
      float value;
      size_t perSpan;
    } const counts[] = {{2.5f, 2}, {3.5f, 4}, {3.4f, 3}, {0.4f, 0}};
    for (const auto& c : counts) {
      auto s = MakeCurve<TqeCatmullRomSpline>(four, /*Closed=*/false, /*Equidistant=*/false);
      EXPECT_EQ(Sample(*s, c.value).size(), 3 * c.perSpan + 1) << c.value;
    }
  }
  {
    // A B-spline of one control point stays there.
    auto one = MakeCurve<TqeUNBSpline>({{2, -1, 4}}, /*Closed=*/false, /*Equidistant=*/true);
    const std::vector<TVector3f> got = Sample(*one, 0.01f);
    ASSERT_FALSE(got.empty());
    for (const TVector3f& q : got) EXPECT_TRUE(Near3(q, {2, -1, 4}, 0));
  }
  {
    // Fewer than four entries are copied: one Catmull-Rom point with its two
    // phantoms gives three equal points; a Bezier of three gives the three.
    auto one = MakeCurve<TqeCatmullRomSpline>({{1, 1, 1}}, /*Closed=*/false, /*Equidistant=*/true);
    float length = -1;
    EXPECT_EQ(Sample(*one, 1, &length).size(), 3u);
    EXPECT_EQ(length, 0);
    auto three = MakeCurve<TqeBezierSpline>({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, /*Closed=*/false, /*Equidistant=*/true);
    EXPECT_EQ(Sample(*three, 1, &length).size(), 3u);
    EXPECT_FLOAT_EQ(length, 7);
  }
  {
    // Kochanek: an open curve ends at its last control point, a closed one
    // does not repeat its first.
    auto open = MakeCurve<TqeKochanekSpline>(four, /*Closed=*/false, /*Equidistant=*/false);
    const std::vector<TVector3f> o = Sample(*open, 5);
    EXPECT_EQ(o.size(), 3u * 5 + 1);
    EXPECT_TRUE(Near3(o.back(), four[3], 0));
    auto closed = MakeCurve<TqeKochanekSpline>(four, /*Closed=*/true, /*Equidistant=*/false);
    const std::vector<TVector3f> c = Sample(*closed, 5);
    EXPECT_EQ(c.size(), 4u * 5);
    EXPECT_TRUE(Near3(c.front(), four[0], 0));
  }
}

// The equidistant walk of one window, looking at the curve after every
// parameter step: the walk of the sampling must land on the same points
// however many steps it takes without looking.
std::vector<TVector3f> SteppedWalk(const std::vector<TVector3f>& P, char Kind, float Value, float Step) {
  struct TD {
    double X, Y, Z;
  };
  TD W[4];
  for (int k = 0; k < 4; ++k) W[k] = {P[size_t(k)].X, P[size_t(k)].Y, P[size_t(k)].Z};
  const auto curve = [&](double t) {
    const double t2 = t * t, t3 = t2 * t, u = 1 - t;
    double a, b, c, d;
    if (Kind == 'z') {
      a = u * u * u, b = 3 * t * u * u, c = 3 * t2 * u, d = t3;
    } else if (Kind == 'b') {
      a = u * u * u / 6, b = (3 * t3 - 6 * t2 + 4) / 6, c = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6, d = t3 / 6;
    } else {
      a = (-t3 + 2 * t2 - t) / 2, b = (3 * t3 - 5 * t2 + 2) / 2, c = (-3 * t3 + 4 * t2 + t) / 2, d = (t3 - t2) / 2;
    }
    return TD{a * W[0].X + b * W[1].X + c * W[2].X + d * W[3].X, a * W[0].Y + b * W[1].Y + c * W[2].Y + d * W[3].Y,
              a * W[0].Z + b * W[1].Z + c * W[2].Z + d * W[3].Z};
  };
  const auto dist = [](const TD& p, const TD& q) {
    const double x = p.X - q.X, y = p.Y - q.Y, z = p.Z - q.Z;
    return std::sqrt(x * x + y * y + z * z);
  };
  const auto single = [](const TD& p) { return TVector3f{float(p.X), float(p.Y), float(p.Z)}; };
  // The Catmull-Rom and B-spline kinds measure their span to its end.
  double L = 0;
  TD previous = curve(0.0);
  for (int i = 1; i < (Kind == 'z' ? 20 : 21); ++i) {
    const TD q = curve(double(i) / 20);
    L += dist(q, previous);
    previous = q;
  }
  const int64_t r = int64_t(std::trunc(L / Value + 1));
  const double spacing = L / double(r), step = Step;
  TD last = curve(0.0);
  std::vector<TVector3f> out = {single(last)};
  double t = 0;
  for (int64_t k = 1; k < r; ++k) {
    TD p{};
    bool reached = false;
    while (!reached) {
      t += step;
      if (t >= 1) break;
      p = curve(t);
      reached = dist(p, last) >= spacing;
    }
    if (!reached) break;
    out.push_back(single(p));
    last = p;
  }
  return out;
}

TEST(CurveSamples, EquidistantWalkLandsWhereAStepByStepWalkLands) {
  const struct {
    char kind;  // z Bezier, b B-spline, c Catmull-Rom
    std::vector<TVector3f> points;
    float spacing;
    float step = 1e-4f;
  } cases[] = {
      {'z', {{0, 0, 0}, {2, 3, 0}, {5, 3, 1}, {7, 0, 0}}, 0.05f},
      // Other parameter steps.
      {'z', {{0, 0, 0}, {2, 3, 0}, {5, 3, 1}, {7, 0, 0}}, 0.05f, 3.3e-5f},
      {'z', {{0, 0, 0}, {2, 3, 0}, {5, 3, 1}, {7, 0, 0}}, 0.3f, 0.0137f},
      // Standing still at both ends, and doubling back through a cusp.
      {'z', {{0, 0, 0}, {0, 0, 0}, {4, 1, 0}, {4, 1, 0}}, 0.02f},
      {'z', {{0, 0, 0}, {6, 0, 0}, {-6, 0, 0}, {1, 0, 0}}, 0.01f},
      // Far from the origin at a fine spacing, and tiny.
      {'z', {{5000, -3000, 200}, {5000.5f, -3000, 200}, {5001, -2999.5f, 200}, {5001, -2999, 200.2f}}, 0.003f},
      {'z', {{0, 0, 0}, {1e-3f, 0, 0}, {1e-3f, 1e-3f, 0}, {2e-3f, 1e-3f, 1e-4f}}, 2e-5f},
      // A spacing of the whole span, and one above it.
      {'z', {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 1.0f},
      {'z', {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 9.0f},
      {'b', {{0, 0, 0}, {3, 1, 0}, {5, -2, 1}, {9, 0, 2}}, 0.03f},
      // Catmull-Rom spans that swing out, and one that comes back to where
      // it starts (its spacing is never reached).
      {'c', {{0, 0, 0}, {1, 0, 0}, {1.5f, 0.2f, 0}, {-8, 5, 3}}, 0.04f},
      {'c', {{0, 0, 0}, {1, 0, 0}, {1.2f, 0, 0}, {1.3f, 0, 0}}, 0.05f},
      {'c', {{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 0.15f},
      {'c', {{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0.2f, 0}}, 0.15f},
      {'c', {{-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, 0.02f},
      // Skipping ahead by the curve's local polynomial: a hairpin that
      // brakes hard, a walk that speeds up from standing, a tight turn.
      {'z', {{0, 0, 0}, {10, 0, 0}, {0.1f, 0.1f, 0}, {0, 0.2f, 0}}, 0.01f},
      {'b', {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, 0.001f},
      {'c', {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0.0007f},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TqeSpline> s;
    if (c.kind == 'z') s = MakeCurve<TqeBezierSpline>(c.points, /*Closed=*/false, /*Equidistant=*/true);
    if (c.kind == 'b') s = MakeCurve<TqeUNBSpline>(c.points, /*Closed=*/false, /*Equidistant=*/true);
    if (c.kind == 'c') s = MakeCurve<TqeCatmullRomSpline>(c.points, /*Closed=*/false, /*Equidistant=*/true);
    s->SetAutoEndPoints(/*Value=*/false);
    s->ParameterStep = c.step;
    std::vector<TVector3f> got = Sample(*s, c.spacing);
    // The walk's points and then the window's end point.
    ASSERT_FALSE(got.empty());
    got.pop_back();
    const std::vector<TVector3f> want = SteppedWalk(c.points, c.kind, c.spacing, c.step);
    ASSERT_EQ(got.size(), want.size()) << c.kind << " " << c.spacing;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].X, want[i].X) << c.kind << " " << c.spacing << " point " << i;
      EXPECT_EQ(got[i].Y, want[i].Y) << c.kind << " " << c.spacing << " point " << i;
      EXPECT_EQ(got[i].Z, want[i].Z) << c.kind << " " << c.spacing << " point " << i;
    }
  }
}

TEST(CurveSamples, ABezierPieceSampledWithoutVerticesIsTheSplinesSampling) {
  const struct {
    std::vector<TVector3f> points;
    float spacing;
  } cases[] = {
      {{{0, 0, 0}, {2, 3, 0}, {5, 3, 1}, {7, 0, 0}}, 0.05f},
      {{{0, 0, 0}, {0, 0, 0}, {4, 1, 0}, {4, 1, 0}}, 0.02f},
      {{{5000, -3000, 200}, {5000.5f, -3000, 200}, {5001, -2999.5f, 200}, {5001, -2999, 200.2f}}, 0.003f},
      {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0.1f},
      {{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}}, 9.0f},
  };
  for (const auto& c : cases) {
    auto s = MakeCurve<TqeBezierSpline>(c.points, /*Closed=*/false, /*Equidistant=*/true);
    const std::vector<TVector3f> want = Sample(*s, c.spacing);
    const TVector3f control[4] = {c.points[0], c.points[1], c.points[2], c.points[3]};
    // Appended after what the list holds.
    std::vector<TVector3f> got = {{-1, -1, -1}};
    SampleBezierPiece(control, c.spacing, got);
    ASSERT_EQ(got.size(), want.size() + 1) << c.spacing;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i + 1].X, want[i].X) << c.spacing << " point " << i;
      EXPECT_EQ(got[i + 1].Y, want[i].Y) << c.spacing << " point " << i;
      EXPECT_EQ(got[i + 1].Z, want[i].Z) << c.spacing << " point " << i;
    }
  }
  const TVector3f control[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  std::vector<TVector3f> none;
  EXPECT_THROW(SampleBezierPiece(control, 0.0f, none), EInvalidArgument);
  EXPECT_TRUE(none.empty());
}

TEST(CurveSamples, SamplesCarryTheFlagsOfAControlPointOfTheirSpan) {
  auto s = std::make_unique<TqeCatmullRomSpline>();
  TSysVertexObjectList source(true);
  for (int i = 0; i < 4; ++i) {
    auto* v = new TSysVertex(float(i), float(i * i), 0);
    v->Flags = 1u << i;
    source.Add(v);
  }
  s->AddControlPoints(source);
  s->SetEquidistant(/*Value=*/false);
  TSysVertexObjectList points(true);
  float length;
  s->Evaluate(length, points, 2);
  ASSERT_EQ(points.Count(), 3 * 2 + 1);
  for (int32_t i = 0; i < points.Count(); ++i) EXPECT_EQ(points.Get(i)->Flags, 1u << std::min(i / 2, 3)) << i;
  // The control points are back as they were, flags and all.
  ASSERT_EQ(s->ControlPointCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s->ControlPoints.Get(i)->Flags, 1u << i);
    EXPECT_TRUE(Near3(s->ControlPoints.Get(i)->Position(), source.Get(i)->Position(), 0));
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST(CurveSamples, RefusedInputsRaiseAndLeaveTheControlPointsAlone) {
  const std::vector<TVector3f> four = {{0, 0, 0}, {4, 1, 0}, {6, 5, 0}, {1, 7, 0}};
  std::vector<std::unique_ptr<TqeSpline>> kinds;
  kinds.push_back(MakeCurve<TqeCatmullRomSpline>(four, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeUNBSpline>(four, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeBezierSpline>(four, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeKochanekSpline>(four, /*Closed=*/false, /*Equidistant=*/true));
  for (auto& s : kinds) {
    for (float spacing : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
      TSysVertexObjectList points(true);
      float length;
      EXPECT_THROW(s->Evaluate(length, points, spacing), EInvalidArgument) << spacing;
      EXPECT_EQ(points.Count(), 0);
      EXPECT_EQ(s->ControlPointCount(), 4);
    }
  }
  // Without control points each kind with phantom points raises its own text.
  const struct {
    std::unique_ptr<TqeSpline> spline;
    const char* text;
  } empty[] = {{std::make_unique<TqeUNBSpline>(), "Less than 4 control points in control point list"},
               {std::make_unique<TqeCatmullRomSpline>(), "Less than 2 control points in control point list"}};
  for (const auto& e : empty) {
    TSysVertexObjectList points(true);
    float length;
    try {
      e.spline->Evaluate(length, points, 1);
      ADD_FAILURE() << "no exception for " << e.text;
    } catch (const Exception& x) {
      EXPECT_STREQ(x.what(), e.text);
    }
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(e.spline->ControlPointCount(), 0);
  }
}

// Control points that are no number, or that coincide, give a finite walk
// and a bounded result instead of hanging or an undefined conversion.
TEST(CurveSamples, DegenerateControlPointsStillEndTheSampling) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<TVector3f> broken = {{0, 0, 0}, {nan, 1, 0}, {4, 0, 0}, {6, 2, 0}, {8, 0, 0}};
  std::vector<std::unique_ptr<TqeSpline>> kinds;
  kinds.push_back(MakeCurve<TqeCatmullRomSpline>(broken, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeUNBSpline>(broken, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeBezierSpline>(broken, /*Closed=*/false, /*Equidistant=*/true));
  kinds.push_back(MakeCurve<TqeKochanekSpline>(broken, /*Closed=*/false, /*Equidistant=*/true));
  for (auto& s : kinds) {
    const std::vector<TVector3f> got = Sample(*s, 0.25f);
    EXPECT_FALSE(got.empty());
    EXPECT_LT(got.size(), 500u);
    EXPECT_EQ(s->ControlPointCount(), 5);
  }
  // A Kochanek segment between coincident points stays at its point.
  auto twice = MakeCurve<TqeKochanekSpline>({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, /*Closed=*/false, /*Equidistant=*/false);
  const std::vector<TVector3f> got = Sample(*twice, 4);
  ASSERT_EQ(got.size(), 2u * 4 + 1);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(Near3(got[i], {0, 0, 0}, 0)) << i;
  for (const TVector3f& q : got) {
    EXPECT_TRUE(std::isfinite(q.X) && q.Y == 0 && q.Z == 0) << q.X;
  }
}

TEST(CurveSamples, PointInSpanFindsTheWindowStartingAtThePoint) {
  const std::vector<TVector3f> P = RandomPoints(8, 5);
  auto s = MakeCurve<TqeCatmullRomSpline>(P);
  TVector3f q, want;
  ASSERT_EQ(s->PointInSpan(P[2], q, 0.3f), 0);
  ASSERT_TRUE(s->PointAt(want, 2.3f));
  EXPECT_TRUE(Near3(q, want, 1e-6));
  EXPECT_EQ(s->PointInSpan({100, 0, 0}, q, 0.3f), -2);
  EXPECT_EQ(s->ControlPointCount(), 5);
  auto few = MakeCurve<TqeBezierSpline>({{0, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(few->PointInSpan({0, 0, 0}, q, 0.5f), -1);
}

// ---------------------------------------------------------------------------
// Queries by curve parameter

TEST(CurveQueries, PointAndTangentAtAgreeWithScipy) {
  const std::vector<TVector3f> P = RandomPoints(17, 5);
  const std::vector<double> openX = {0, 0.25, 1, 1.5, 2.999, 3.7, 4};
  const std::vector<double> closedX = {0, 0.5, 3.25, 4.5, 4.999};
  std::vector<double> in;
  AppendCase(in, P, /*Closed=*/false, openX);
  AppendCase(in, P, /*Closed=*/true, closedX);
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, kCatmullRomScript, in);
  ASSERT_EQ(ref.size(), 6 * (openX.size() + closedX.size()));
  size_t at = 0;
  for (bool closed : {false, true}) {
    auto s = MakeCurve<TqeCatmullRomSpline>(P, closed);
    for (double x : closed ? closedX : openX) {
      TVector3f q, d;
      ASSERT_TRUE(s->PointAt(q, float(x))) << x;
      EXPECT_TRUE(Near3(q, {float(ref[at]), float(ref[at + 1]), float(ref[at + 2])}, 2e-5)) << closed << " " << x;
      // The tangent comes from a difference of 0.001 in the parameter (up
      // to n - 1, where the queries of a closed curve end).
      if (x > 3.999) {
        at += 6;
        continue;
      }
      ASSERT_TRUE(s->TangentAt(d, float(x))) << x;
      const TVector3d w = VectorNormalize3d({ref[at + 3], ref[at + 4], ref[at + 5]});
      EXPECT_TRUE(Near3(d, Vector3dTo3f(w), 5e-3)) << closed << " " << x;
      at += 6;
    }
    EXPECT_EQ(s->ControlPointCount(), 5);
  }
}

TEST(CurveQueries, ParameterRangeAndStraightTangent) {
  const std::vector<TVector3f> P = RandomPoints(2, 4);
  auto s = MakeCurve<TqeCatmullRomSpline>(P);
  TVector3f q;
  EXPECT_TRUE(s->PointAt(q, 3));
  EXPECT_TRUE(Near3(q, P[3], 0));
  EXPECT_TRUE(s->PointAt(q, 0));
  EXPECT_TRUE(Near3(q, P[0], 0));
  for (float bad : {3.5f, -0.01f}) EXPECT_FALSE(s->PointAt(q, bad)) << bad;
  // Without phantom points the parameter runs from 1 to n - 2.
  s->SetAutoEndPoints(/*Value=*/false);
  EXPECT_TRUE(s->PointAt(q, 1));
  EXPECT_TRUE(Near3(q, P[1], 1e-6));
  EXPECT_TRUE(s->PointAt(q, 2));
  EXPECT_TRUE(Near3(q, P[2], 0));
  EXPECT_FALSE(s->PointAt(q, 0.5f));
  EXPECT_FALSE(s->PointAt(q, 2.5f));

  auto line = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}, {10, 0, 0}});
  TVector3f d;
  for (float x : {0.0f, 0.5f, 1.0f}) {
    ASSERT_TRUE(line->TangentAt(d, x));
    EXPECT_TRUE(Near3(d, {1, 0, 0}, 1e-6)) << x;
  }
  auto none = std::make_unique<TqeCatmullRomSpline>();
  EXPECT_FALSE(none->PointAt(q, 0));
  EXPECT_FALSE(none->TangentAt(d, 0));
}

TEST(CurveQueries, ClosestPointAgreesWithScipysMinimizeScalar) {
  const std::vector<TVector3f> P = RandomPoints(41, 6);
  std::mt19937 rng(43);
  std::uniform_real_distribution<float> u(-1.5f, 1.5f), along(0, 5);
  std::vector<TVector3f> queries;
  auto curve = MakeCurve<TqeCatmullRomSpline>(P);
  for (int i = 0; i < 24; ++i) {
    TVector3f onCurve;
    ASSERT_TRUE(curve->PointAt(onCurve, along(rng)));
    queries.push_back({onCurve.X + u(rng), onCurve.Y + u(rng), onCurve.Z + u(rng)});
  }
  std::vector<double> in;
  std::vector<double> flat;
  AppendPoints(flat, queries);
  AppendCase(in, P, /*Closed=*/false, flat);
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, std::string(kReadCases) + R"(
from scipy.interpolate import CubicHermiteSpline
from scipy.optimize import minimize_scalar
for P, closed, X in cases():
    E = np.vstack([P[:1], P, P[-1:]])
    K = np.arange(1, len(E) - 1)
    s = CubicHermiteSpline(np.arange(len(K)), E[K], (E[K + 1] - E[K - 1]) / 2)
    for q in X.reshape(-1, 3):
        best = min((minimize_scalar(lambda x: np.sum((s(x) - q) ** 2), bounds=(i, i + 1), method='bounded',
                                    options={'xatol': 1e-10}) for i in range(len(P) - 1)), key=lambda r: r.fun)
        print(best.x, *s(best.x))
)",
                                                                in);
  ASSERT_EQ(ref.size(), 4 * queries.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    TVector3f q, d;
    float x = 0;
    ASSERT_TRUE(curve->ClosestPoint(queries[i], q, d, x));
    const TVector3f want{float(ref[4 * i + 1]), float(ref[4 * i + 2]), float(ref[4 * i + 3])};
    EXPECT_TRUE(Near3(q, want, 1e-4)) << "query " << i << " at " << ref[4 * i] << " got " << x;
    TVector3f dAt;
    ASSERT_TRUE(curve->TangentAt(dAt, x));
    EXPECT_TRUE(Near3(d, dAt, 1e-6));
  }
  EXPECT_EQ(curve->ControlPointCount(), 6);
}

TEST(CurveQueries, ClosestPointTiesAndFailures) {
  // A point on the bisector of a right-angled corner is as near to the end of
  // the first span as to the start of the second: the first span wins.
  auto corner = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  TVector3f q, d;
  float x = 0;
  ASSERT_TRUE(corner->ClosestPoint({20, -10, 0}, q, d, x));
  EXPECT_TRUE(Near3(q, {10, 0, 0}, 1e-4));
  EXPECT_NEAR(x, 1, 1e-3);
  // The ends of a symmetric arch are equally near to a point below its
  // middle: the first span's end wins.
  auto arch = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}});
  ASSERT_TRUE(arch->ClosestPoint({5, -10, 0}, q, d, x));
  EXPECT_EQ(x, 0);
  EXPECT_TRUE(Near3(q, {0, 0, 0}, 0));

  auto one = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}});
  EXPECT_FALSE(one->ClosestPoint({1, 0, 0}, q, d, x));
  EXPECT_EQ(x, -1);
  auto three = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  three->SetAutoEndPoints(/*Value=*/false);
  x = 0;
  EXPECT_FALSE(three->ClosestPoint({1, 0, 0}, q, d, x));
  EXPECT_EQ(x, -1);
  EXPECT_FALSE(three->ClosestPointInSpan({1, 0, 0}, q, 0, 1, d, x));
}

TEST(CurveQueries, ControlPolygonLengthAndParameterAtDistance) {
  // A 3 x 4 rectangle's corners: perimeter 14.
  const std::vector<TVector3f> R = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {0, 4, 0}};
  auto closed = MakeCurve<TqeCatmullRomSpline>(R, /*Closed=*/true);
  auto open = MakeCurve<TqeCatmullRomSpline>(R, /*Closed=*/false);
  const struct {
    TqeCatmullRomSpline* s;
    int32_t first, last;
    float length;
  } lengths[] = {{closed.get(), -1, -1, 14}, {closed.get(), 0, 3, 10}, {open.get(), -1, -1, 10},
                 {open.get(), 1, 2, 4},      {open.get(), -1, 2, 7},   {open.get(), 2, 2, -1},
                 {open.get(), 2, 1, -1},     {open.get(), 0, 4, -1}};
  for (const auto& c : lengths)
    EXPECT_FLOAT_EQ(c.s->ControlPolygonLength(c.first, c.last), c.length) << c.first << " " << c.last;
  auto single = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}});
  EXPECT_EQ(single->ControlPolygonLength(-1, -1), -1);

  auto line = MakeCurve<TqeCatmullRomSpline>({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  const struct {
    int32_t steps;
    float distance, x;
  } walks[] = {{10, 15, 1.4f}, {10, 0, 0}, {10, 100, 2}, {4, 5, 0.25f}};
  for (const auto& w : walks) {
    float x = -7;
    line->ParameterAtPolygonDistance(x, w.steps, w.distance);
    EXPECT_NEAR(x, w.x, 1e-5) << w.steps << " " << w.distance;
  }
  float untouched = -7;
  single->ParameterAtPolygonDistance(untouched, 10, 1);
  EXPECT_EQ(untouched, -7);
}

TEST(CurveQueries, CompareClosestSPOrdersByModelValue) {
  TqeClosestSP a, b;
  a.ModelValue = 2;
  b.ModelValue = 1;
  a.Value = -5;  // the true value plays no part
  EXPECT_EQ(CompareClosestSP(a, b), 1);
  EXPECT_EQ(CompareClosestSP(b, a), -1);
  b.ModelValue = 2;
  EXPECT_EQ(CompareClosestSP(a, b), 0);
}

}  // namespace
