// Curve and point objects: B-spline evaluation against scipy, the checks
// that keep bad knot data out, the piecewise-linear and composite curves'
// parameter rules and spline conversion, and the arc's polyline.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Cubic, with a double interior knot at 2.
TSysObjectBSplineCurve* CubicWithDoubleKnot() {
  // The caller owns the returned curve; the tests put it into a unique_ptr at once.
  auto* c = new TSysObjectBSplineCurve();
  // Seven control points of degree 3 need 7 + 3 + 1 = 11 knots. The end knots are repeated four
  // times, so the curve starts at the first control point and ends at the last one, which the
  // clamping test relies on. The parameter range is 0 to 3.
  c->SetCurve(3, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3},
              {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 3, 0}, {4, 0, 2}, {5, 1, -1}, {6, 0, 0}});
  return c;
}

// Compares axis by axis. A tolerance of 0 demands equality, which the tests use to show that an
// output was left untouched.
void ExpectNear(const TVector3f& a, const TVector3f& b, float tol) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

TEST(BSplineCurve, PointsAndBasisAgreeWithScipy) {
  std::unique_ptr<TSysObjectBSplineCurve> c(CubicWithDoubleKnot());
  const std::vector<float> ts = {0, 0.3f, 1, 1.7f, 1.999f, 2, 2.5f, 3};
  // The script cuts this flat list up by position: degree, knot count, knots, three coordinates
  // per point, then the parameters to the end. The order here and the slices there must change
  // together.
  std::vector<double> in = {double(c->Degree), double(c->Knots.size())};
  in.insert(in.end(), c->Knots.begin(), c->Knots.end());
  for (const TVector3f& p : c->ControlPoints) in.insert(in.end(), {p.X, p.Y, p.Z});
  in.insert(in.end(), ts.begin(), ts.end());
  const std::string script = R"(
import sys
import numpy as np
from scipy.interpolate import BSpline
v = [float(x) for x in open(sys.argv[1]).read().split()]
k = int(v[0]); nk = int(v[1]); t = np.array(v[2:2 + nk]); n = nk - k - 1
c = np.array(v[2 + nk:2 + nk + 3 * n]).reshape(n, 3)
ts = v[2 + nk + 3 * n:]
b = BSpline(t, c, k, extrapolate=False)
for u in ts:
    print(*b(u))
for u in ts:
    for i in range(n):
        e = np.zeros(n); e[i] = 1
        print(float(np.nan_to_num(BSpline(t, e, k, extrapolate=False)(u))))
for nu in (1, 2):
    for u in ts:
        for i in range(n):
            e = np.zeros(n); e[i] = 1
            print(float(np.nan_to_num(BSpline(t, e, k, extrapolate=False).derivative(nu)(u))))
)";
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, script, in);
  const size_t n = c->ControlPoints.size();
  // For each parameter the script prints 3 coordinates, n basis values, n first and n second
  // derivatives. With 8 parameters and 7 points that is 8 * (3 + 21) = 192 numbers.
  ASSERT_EQ(ref.size(), ts.size() * (3 + 3 * n));
  for (size_t j = 0; j < ts.size(); ++j) {
    TVector3f p;
    c->Evaluate(p, ts[j]);
    ExpectNear(p, {float(ref[3 * j]), float(ref[3 * j + 1]), float(ref[3 * j + 2])}, 1e-5f);
    // The basis values follow the 3 * 8 = 24 coordinates, one row of n per parameter: basis 2 at
    // the second parameter is number 24 + 7 + 2 = 33.
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(c->OneBasisFunction(int32_t(i), ts[j]), ref[3 * ts.size() + j * n + i], 1e-5)
          << "basis " << i << " at " << ts[j];
  }
  // First and second derivatives of the basis functions.
  for (int32_t order = 1; order <= 2; ++order)
    for (size_t j = 0; j < ts.size(); ++j) {
      const int32_t span = c->FindSpan(ts[j]);
      std::vector<std::vector<float>> ders;
      BSplineBasisDerivatives(c->Knots, c->Degree, span, 2, ts[j], ders);
      ASSERT_EQ(ders.size(), 3u);
      for (size_t i = 0; i < n; ++i) {
        // On one span only degree + 1 basis functions can be nonzero, and the table holds just
        // those. In span 4 they are functions 1 to 4, so function 3 is column 2; for the others
        // the expected derivative is 0.
        const int32_t local = int32_t(i) - (span - c->Degree);
        const float ours = local >= 0 && local <= c->Degree ? ders[order][local] : 0.0f;
        // Order 1 begins after the coordinates and basis values, at (3 + 7) * 8 = 80, and order 2
        // at (3 + 14) * 8 = 136.
        EXPECT_NEAR(ours, ref[(3 + order * n) * ts.size() + j * n + i], 1e-4)
            << "derivative " << order << " of basis " << i << " at " << ts[j];
      }
    }
}

TEST(BSplineCurve, SpansClampAndRefuseNaN) {
  std::unique_ptr<TSysObjectBSplineCurve> c(CubicWithDoubleKnot());
  EXPECT_EQ(c->FindSpan(0), 3);
  EXPECT_EQ(c->FindSpan(1.5f), 4);
  // Knots 5 and 6 are both 2, so span 5 is empty; the parameter belongs to span 6, which runs from
  // 2 to 3.
  EXPECT_EQ(c->FindSpan(2), 6);
  EXPECT_EQ(c->FindSpan(3), 6) << "the range's end lies in the last span";
  EXPECT_EQ(c->FindSpan(-7), 3);
  EXPECT_EQ(c->FindSpan(1e30f), 6);
  EXPECT_THROW(c->FindSpan(std::numeric_limits<float>::quiet_NaN()), EBSplineError);

  TVector3f p, q;
  c->Evaluate(p, -1);
  ExpectNear(p, c->ControlPoints.front(), 1e-6f);
  c->Evaluate(p, 9);
  ExpectNear(p, c->ControlPoints.back(), 1e-6f);
  // A recognisable value, so that an evaluation that writes nothing can be told from one that
  // returns the origin.
  q = {7, 7, 7};
  c->Evaluate(q, std::numeric_limits<float>::quiet_NaN());
  ExpectNear(q, {7, 7, 7}, 0);
  EXPECT_FLOAT_EQ(c->StartParameter(), 0);
  EXPECT_FLOAT_EQ(c->EndParameter(), 3);

  // Counts that do not fit (set directly, as a reader might) evaluate to nothing.
  c->Knots.pop_back();
  // Ten knots are left where seven cubic points need eleven.
  c->Evaluate(q, 1);
  ExpectNear(q, {7, 7, 7}, 0);
}

TEST(BSplineCurve, BadDataIsRefusedAndTheOldCurveKept) {
  std::unique_ptr<TSysObjectBSplineCurve> c(CubicWithDoubleKnot());
  // Four points, unlike the seven of the curve in place, so a partly applied SetCurve would show
  // in the count checked after the throw.
  const std::vector<TVector3f> four = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  struct Case {
    const char* what;
    int32_t degree;
    std::vector<float> knots;
  } cases[] = {
      {"degree beyond the basis table", 100, {0, 0, 0, 0, 1, 1, 1, 1}},
      {"negative degree", -1, {0, 0, 0, 0, 1, 1, 1, 1}},
      {"too few knots", 3, {0, 0, 0, 1, 1, 1, 1}},
      {"descending knots", 3, {0, 0, 0, 0, 1, 1, 0.5f, 1}},
      {"empty range", 3, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"NaN knot", 3, {0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 1, 1, 1}},
  };
  for (const Case& k : cases) {
    EXPECT_THROW(c->SetCurve(k.degree, k.knots, four), EBSplineError) << k.what;
    EXPECT_EQ(c->ControlPointCount, 7) << k.what;
    EXPECT_EQ(c->Degree, 3) << k.what;
  }

  // Degree 99 is the largest the table carries: its basis still sums to one.
  std::vector<float> knots(100, 0.0f);
  // Resizing fills only the added half: 100 zeros, then 100 ones, which is the 100 + 99 + 1 knots
  // that 100 points of degree 99 need.
  knots.resize(200, 1.0f);
  std::vector<TVector3f> points(100, {1, 2, 3});
  c->SetCurve(99, knots, points);
  double sum = 0;
  for (int32_t i = 0; i < 100; ++i) sum += c->OneBasisFunction(i, 0.5f);
  EXPECT_NEAR(sum, 1.0, 1e-4);
  TVector3f p;
  c->Evaluate(p, 0.5f);
  // All control points coincide, so the result is that point as long as the weights sum to one.
  ExpectNear(p, {1, 2, 3}, 1e-3f);
}

TEST(BSplineCurve, BoundsCloneAndSpline) {
  TSysObjectBSplineCurve empty;
  float b[6];
  empty.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // With no points the box is inverted, its minimum above its maximum.
  EXPECT_FLOAT_EQ(b[0], 1000000);
  EXPECT_FLOAT_EQ(b[1], -1000000);

  std::unique_ptr<TSysObjectBSplineCurve> c(CubicWithDoubleKnot());
  c->Color = 0x112233;
  std::unique_ptr<TSysObject> copy(c->Clone());
  auto* cc = dynamic_cast<TSysObjectBSplineCurve*>(copy.get());
  ASSERT_NE(cc, nullptr);
  EXPECT_EQ(cc->Knots, c->Knots);
  EXPECT_EQ(cc->Color, 0x112233);
  c->Scale(2);
  EXPECT_FLOAT_EQ(c->ControlPoints[1].Y, 4);
  EXPECT_FLOAT_EQ(cc->ControlPoints[1].Y, 2) << "the clone is a deep copy";

  std::unique_ptr<TSysSpline> s(cc->ToSpline(0.01f));
  ASSERT_GE(s->PointCount, 3);
  for (TSysVertex* v : s->Points()) {
    TVector3f p;
    // Each spline vertex carries its curve parameter in Value, so evaluating there must give back
    // its position.
    cc->Evaluate(p, v->Value);
    ExpectNear(v->Position(), p, 1e-5f);
  }
}

TSysObjectPwlCurve* Triangle() {
  auto* c = new TSysObjectPwlCurve();
  // Two open segments. The parameter counts points, so it runs from 0 to 2, and 1.5 lies halfway
  // between the second and third point.
  c->Points = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}};
  c->PointCount = 3;
  return c;
}

// Without the view, which installs the drawing, a curve draws nothing and
// makes no GLU renderer.
TEST(BSplineCurve, WithoutTheViewNothingIsDrawn) {
  ASSERT_EQ(TSysObjectBSplineCurve::DrawHook, nullptr) << "these tests run without the view's drawing";
  std::unique_ptr<TSysObjectBSplineCurve> c(CubicWithDoubleKnot());
  c->Draw({0, 0, -1}, 0, nullptr, false, nullptr);
  c->AddToNurbsRenderer(nullptr);
  EXPECT_EQ(c->Nurbs.Renderer, nullptr);
}

TEST(PwlCurve, EvaluatesInsideItsRangeAndClampsOutside) {
  std::unique_ptr<TSysObjectPwlCurve> c(Triangle());
  const struct {
    float t;
    TVector3f p;
  } cases[] = {{0, {0, 0, 0}}, {2, {4, 2, 0}}, {1.5f, {4, 1, 0}}, {0.25f, {1, 0, 0}}, {-3, {0, 0, 0}}, {17, {4, 2, 0}}};
  for (const auto& k : cases) {
    TVector3f p;
    c->Evaluate(p, k.t);
    ExpectNear(p, k.p, 1e-6f);
  }
  TVector3f p{5, 5, 5};
  c->Evaluate(p, std::numeric_limits<float>::quiet_NaN());
  // Here NaN gives the first point, whereas the B-spline curve leaves the output as it was.
  ExpectNear(p, {0, 0, 0}, 0);
  EXPECT_FLOAT_EQ(c->EndParameter(), 2);

  TSysObjectPwlCurve empty;
  p = {5, 5, 5};
  empty.Evaluate(p, 0);
  ExpectNear(p, {5, 5, 5}, 0);
  // A count beyond the points held does not read past them.
  c->PointCount = 9;
  c->Evaluate(p, 8);
  ExpectNear(p, {4, 2, 0}, 0);
  // An index past the points held is ignored and does not grow the array.
  c->SetPoint(7, {1, 1, 1});
  EXPECT_EQ(c->Points.size(), 3u);
}

TEST(CompositeCurve, RangeEvaluationAndSpline) {
  TSysObjectCompositeCurve comp;
  auto* line = new TSysObjectLine();
  line->StartPoint = {-4, 0, 0};
  line->EndPoint = {0, 0, 0};
  comp.Curves->Add(line);
  comp.Curves->Add(new TSysObjectPoint());  // no parametric curve: left out
  comp.Curves->Add(Triangle());
  EXPECT_FLOAT_EQ(comp.StartParameter(), 0);
  // The ranges are laid end to end: the line takes 0 to 1 and the triangle 1 to 3. Parameter 2.5
  // is therefore the triangle's own 1.5, the point (4, 1, 0).
  EXPECT_FLOAT_EQ(comp.EndParameter(), 3);

  TVector3f p;
  comp.Evaluate(p, 2.5f);
  ExpectNear(p, {4, 1, 0}, 1e-6f);
  comp.Evaluate(p, 0.5f);
  ExpectNear(p, {-2, 0, 0}, 1e-6f);
  p = {9, 9, 9};
  // Past its end the composite leaves the output alone, while the piecewise-linear curve clamps.
  comp.Evaluate(p, 3.5f);
  ExpectNear(p, {9, 9, 9}, 0);

  std::unique_ptr<TSysSpline> s(comp.ToSpline(0.01f));
  ASSERT_EQ(s->PointCount, 4) << "the triangle's first point coincides with the line's end";
  const float params[] = {0, 1, 2, 3};
  int i = 0;
  for (TSysVertex* v = s->FirstPoint; v && i < 4; v = v->Next, ++i) EXPECT_FLOAT_EQ(v->Value, params[i]);
  EXPECT_EQ(s->GetSplineType(), 3);

  std::unique_ptr<TSysObject> copy(comp.Clone());
  auto* cc = dynamic_cast<TSysObjectCompositeCurve*>(copy.get());
  ASSERT_NE(cc, nullptr);
  // The point object is cloned too, although it adds nothing to the parameter range.
  EXPECT_EQ(cc->Curves->ObjectCount, 3);
  EXPECT_NE(cc->Curves->FirstObject, line) << "members are cloned";
  comp.Scale(2);
  float b[6];
  comp.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], -8);
  EXPECT_FLOAT_EQ(b[1], 8);
}

TEST(CircularArc, PolylineRunsCounterClockwiseFromStartToEnd) {
  const double pi = std::numbers::pi;
  const struct {
    float start, end;
    double sweep;
  } cases[] = {
      {0, float(pi / 2), pi / 2},
      {0, float(-pi / 2), 1.5 * pi},  // an end below the start is raised by a turn
      {1, 1, 0},
      {float(pi), float(-9 * pi), 0},
  };
  for (const auto& k : cases) {
    TSysObjectCircularArc arc;
    arc.StartAngle = k.start;
    arc.EndAngle = k.end;
    arc.Radius = 2;
    arc.Placement = TranslationMatrix4x4f(1, 2, 3);
    const std::vector<TVector3f> pts = arc.Polyline();
    ASSERT_EQ(pts.size(), 20u);
    const double a = k.start + k.sweep;
    ExpectNear(pts.front(), {float(1 + 2 * std::cos(k.start)), float(2 + 2 * std::sin(k.start)), 3}, 1e-4f);
    ExpectNear(pts.back(), {float(1 + 2 * std::cos(a)), float(2 + 2 * std::sin(a)), 3}, 1e-4f);
    // Counter-clockwise: every step turns left about the centre.
    for (size_t i = 1; k.sweep > 0 && i < pts.size(); ++i) {
      // The cross product's sign gives the turn. Twenty points make 19 steps, about 14 degrees
      // each for the 270 degree sweep, well below the half turn where the sign would flip. Without
      // a sweep the product would be 0, so that case skips the loop.
      const TVector3f u = VectorSub3f(pts[i - 1], {1, 2, 3}), v = VectorSub3f(pts[i], {1, 2, 3});
      EXPECT_GT(u.X * v.Y - u.Y * v.X, 0);
    }
  }

  TSysObjectCircularArc arc;
  arc.Placement = TranslationMatrix4x4f(1, 0, 0);
  arc.Scale(3);
  float b[6];
  arc.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // Scaling works about the origin: the centre moves from x = 1 to 3 and the default radius grows
  // from 1 to 3, giving 0 to 6.
  EXPECT_FLOAT_EQ(b[0], 0);
  EXPECT_FLOAT_EQ(b[1], 6);
  arc.Transform(TranslationMatrix4x4f(0, 0, 5));
  arc.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The box reaches one radius from the centre along z as well, 5 - 3 to 5 + 3, although the arc
  // itself lies flat at z = 5.
  EXPECT_FLOAT_EQ(b[4], 2);
  EXPECT_FLOAT_EQ(b[5], 8);
}

}  // namespace
