// The cylinder fit: points on a cylinder about z and on a tilted noisy arc
// (against scipy's least_squares fit of the geometric distance), the start
// from a reference direction and point, the radius penalties, and the fits
// that give no result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qeObjectUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Points on the cylinder of Axis (unit) through Centre: Rings rings over
// Length, PerRing points over Arc degrees, radial noise of Noise.
std::vector<TVector3f> CylinderPoints(const TVector3d& centre, const TVector3d& axis, double radius, double arc,
                                      double length, int rings, int perRing, double noise, unsigned seed = 7) {
  std::mt19937 random(seed);
  // A distribution needs a spread above 0; without noise it is not drawn.
  std::normal_distribution<double> jitter(0.0, noise > 0 ? noise : 1.0);
  const TVector3d u =
      VectorNormalize3d(VectorCross3d(axis, std::fabs(axis.X) < 0.9 ? TVector3d{1, 0, 0} : TVector3d{0, 1, 0}));
  const TVector3d v = VectorCross3d(axis, u);
  std::vector<TVector3f> points;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < perRing; ++j) {
      const double t = -length / 2 + length * i / (rings - 1);
      const double a = arc * std::numbers::pi / 180 * j / perRing;
      const double r = radius + (noise > 0 ? jitter(random) : 0.0);
      const TVector3d p =
          VectorAdd3d(VectorAdd3d(centre, VectorScale3d(axis, t)),
                      VectorAdd3d(VectorScale3d(u, r * std::cos(a)), VectorScale3d(v, r * std::sin(a))));
      points.push_back(Vector3dTo3f(p));
    }
  return points;
}

double AngleDegrees(const TVector3f& a, const TVector3d& b) {
  const double c = std::fabs(VectorDot3d(VectorNormalize3d(Vector3fTo3d(a)), VectorNormalize3d(b)));
  return std::acos(std::min(1.0, c)) * 180 / std::numbers::pi;
}

// Distance of P from the line through A along unit D.
double AxisDistance(const TVector3f& p, const TVector3f& a, const TVector3f& d) {
  return VectorLength3d(VectorCross3d(VectorSub3d(Vector3fTo3d(p), Vector3fTo3d(a)), Vector3fTo3d(d)));
}

struct TFitCase {
  TSysModel Model;
  TqeCylinder Cylinder;
  TRecordingMessageSink Messages;
  TScopedMessageSink Scope{Messages};
  explicit TFitCase(const std::vector<TVector3f>& points) {
    for (const TVector3f& p : points) Model.AddVertex(p);
    Cylinder.AddVertexList(Model.Vertices);
  }
};

TEST(CylinderFit, PointsAboutZFitFromTheGridOfStarts) {
  TFitCase k(CylinderPoints({0, 0, 0}, {0, 0, 1}, 5, 360, 20, 11, 36, 0));
  ASSERT_EQ(k.Cylinder.Fit(), 0) << k.Messages.LastText();
  EXPECT_NEAR(k.Cylinder.Radius, 5, 0.01);
  EXPECT_LT(AngleDegrees(k.Cylinder.AxisDirection, {0, 0, 1}), 0.2);
  EXPECT_NEAR(VectorLength3f(k.Cylinder.AxisDirection), 1, 1e-5);
  EXPECT_NEAR(k.Cylinder.AxisPoint.Z, 0, 0);
  EXPECT_LT(std::hypot(k.Cylinder.AxisPoint.X, k.Cylinder.AxisPoint.Y), 0.01);
  // The ends are the feet of the extreme rings, in the axis's order.
  const float sign = k.Cylinder.AxisDirection.Z > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(k.Cylinder.AxisEndMax.Z, 10 * sign, 0.01);
  EXPECT_NEAR(k.Cylinder.AxisEndMin.Z, -10 * sign, 0.01);
}

TEST(CylinderFit, TiltedNoisyArcAgreesWithTheGeometricFitOfScipy) {
  const TVector3d axis = VectorNormalize3d({1, 2, 3});
  const std::vector<TVector3f> points = CylinderPoints({2, -1, 1.5}, axis, 3.2, 120, 12, 25, 24, 0.005);
  TFitCase k(points);
  ASSERT_EQ(k.Cylinder.Fit(), 0) << k.Messages.LastText();
  std::vector<double> input;
  for (const TVector3f& p : points)
    for (float c : {p.X, p.Y, p.Z}) input.push_back(c);
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.optimize import least_squares
P = np.array(data).reshape(-1, 3)
def axis(q):
    return np.array([np.cos(q[2]) * np.sin(q[3]), np.sin(q[2]) * np.sin(q[3]), np.cos(q[3])])
def dist(q):
    a = np.array([q[0], q[1], 0.0])
    return np.linalg.norm(np.cross(P - a, axis(q)), axis=1) - q[4]
# Started from the principal axis of the points, which lies along the arc's
# axis for a patch longer than it is wide.
c = P.mean(axis=0)
w, v = np.linalg.eigh(np.cov((P - c).T))
d = v[:, 2] * np.sign(v[2, 2])
t = -c[2] / d[2]
a0 = c + t * d
q0 = [a0[0], a0[1], np.arctan2(d[1], d[0]), np.arccos(d[2]), 3.0]
r = least_squares(dist, q0, xtol=1e-12, ftol=1e-12)
q = r.x
print(abs(q[4]), *axis(q), q[0], q[1])
)";
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(ref.size(), 6u);
  EXPECT_EQ(k.Messages.Count(), 0u) << k.Messages.LastText();
  EXPECT_NEAR(k.Cylinder.Radius, ref[0], 0.02);
  EXPECT_NEAR(ref[0], 3.2, 0.02);
  EXPECT_LT(AngleDegrees(k.Cylinder.AxisDirection, {ref[1], ref[2], ref[3]}), 0.5);
  EXPECT_LT(AngleDegrees(k.Cylinder.AxisDirection, axis), 0.5);
  // The fitted axis lies where scipy's does: its point on z = 0 on our line.
  EXPECT_LT(AxisDistance({float(ref[4]), float(ref[5]), 0}, k.Cylinder.AxisPoint, k.Cylinder.AxisDirection), 0.05);
}

TEST(CylinderFit, AnInitialDirectionAndPointGiveTheStart) {
  struct TCase {
    const char* Name;
    TVector3f Direction;
    bool WithPoint;
    TVector3f Point;
    double P0, P1, Azimuth, Polar;  // degrees
  };
  const double tilt = std::atan(std::sqrt(2.0)) * 180 / std::numbers::pi;
  const TCase cases[] = {
      // A line reference: its point is carried along the line to z = 0.
      {"line", {0, 0.6f, 0.8f}, true, {3, 1, 8}, 3, -5, 90, std::acos(0.8) * 180 / std::numbers::pi},
      // A plane reference: only the direction.
      {"plane", {0, 0.6f, 0.8f}, false, {3, 1, 8}, 0, 0, 90, std::acos(0.8) * 180 / std::numbers::pi},
      {"negative x", {-1, 1, 1}, false, {}, 0, 0, 135, tilt},
      // Along -z the shifted direction keeps a defined azimuth.
      {"minus z", {0, 0, -1}, false, {}, 0, 0, 45, 179.9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TqeCylinder cylinder;
    cylinder.SetInitialDirection(c.Direction);
    if (c.WithPoint) cylinder.SetInitialPoint(c.Point);
    EXPECT_TRUE(cylinder.HasInitialDirection);
    EXPECT_EQ(cylinder.HasInitialPoint, c.WithPoint);
    EXPECT_NEAR(VectorLength3f(cylinder.InitialDirection), 1, 1e-6);
    const TParameterVector p = cylinder.InitialParameters();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0], c.P0, 1e-4);
    EXPECT_NEAR(p[1], c.P1, 1e-4);
    EXPECT_NEAR(p[2] * 180 / std::numbers::pi, c.Azimuth, 0.1);
    EXPECT_NEAR(p[3] * 180 / std::numbers::pi, c.Polar, 0.1);
  }
  // A direction along a coordinate axis is tilted by 0.001 in each component.
  TqeCylinder shifted;
  shifted.SetInitialDirection({0, 0, 2});
  const TVector3f expected = VectorNormalize3f({0.001f, 0.001f, 1.001f});
  EXPECT_FLOAT_EQ(shifted.InitialDirection.X, expected.X);
  EXPECT_FLOAT_EQ(shifted.InitialDirection.Z, expected.Z);
}

TEST(CylinderFit, AStartFromAReferenceFitsInOneRun) {
  const TVector3d axis = VectorNormalize3d({0, 0.6, 0.8});
  for (bool downwards : {false, true}) {
    SCOPED_TRACE(downwards ? "reference pointing down" : "reference pointing up");
    TFitCase k(CylinderPoints({3, -5, 0}, axis, 4, 360, 10, 9, 30, 0));
    const TVector3f d = downwards ? MakeVector3f(0, -0.62f, -0.78f) : MakeVector3f(0, 0.62f, 0.78f);
    k.Cylinder.SetInitialDirection(d);
    k.Cylinder.SetInitialPoint({3.2f, 1, 8});
    k.Cylinder.OnlySelected = false;
    ASSERT_EQ(k.Cylinder.Fit(), 0) << k.Messages.LastText();
    EXPECT_NEAR(k.Cylinder.Radius, 4, 0.01);
    EXPECT_LT(AngleDegrees(k.Cylinder.AxisDirection, axis), 0.2);
    EXPECT_LT(AxisDistance({3, -5, 0}, k.Cylinder.AxisPoint, k.Cylinder.AxisDirection), 0.01);
  }
}

TEST(CylinderFit, APerfectCylinderHasZeroResidualsForEveryAxisDirection) {
  // A frame across the axis with unscaled axes would scale the residuals by
  // the perpendicular's length, which is below 1 away from the coordinate
  // planes.
  for (const TVector3d& dir : {TVector3d{1, 2, 3}, TVector3d{-1, 1, 1}, TVector3d{0.3, -0.2, 1}}) {
    const TVector3d axis = VectorNormalize3d(dir);
    const std::vector<TVector3f> points = CylinderPoints({1, -2, 0}, axis, 4, 360, 6, 5, 16, 0);
    TqeCylinderEval eval;
    for (const TVector3f& p : points) eval.AddPoint(p);
    const double polar = std::acos(axis.Z), azimuth = std::atan2(axis.Y, axis.X);
    TResiduals r;
    eval.Evaluate({1, -2, azimuth, polar}, r);
    EXPECT_NEAR(eval.MeanRadius, 4, 1e-5);
    for (double value : r) EXPECT_NEAR(value, 0, 1e-5) << dir.X << " " << dir.Y << " " << dir.Z;
  }
}

TEST(CylinderFit, RadiiOutsideTheRangeArePenalised) {
  // Residuals of a noisy cylinder evaluated at its own axis: the same shape,
  // scaled by e^|R - limit| beyond the limits, so such a cylinder's sum of
  // squares is larger than the unpenalised one's.
  for (double radius : {0.0005, 0.0009, 5.0, 240.0, 251.0, 260.0}) {
    SCOPED_TRACE(radius);
    const std::vector<TVector3f> points = CylinderPoints({0, 0, 0}, {0, 0, 1}, radius, 360, 4, 3, 12, radius * 0.001);
    TqeCylinderEval eval;
    for (const TVector3f& p : points) eval.AddPoint(p);
    EXPECT_EQ(eval.Count, static_cast<int32_t>(points.size()));
    EXPECT_EQ(eval.DataCount, eval.Count);
    TResiduals r;
    eval.Evaluate({0, 0, 0, 0}, r);
    ASSERT_EQ(r.size(), points.size());
    double mean = 0;
    for (const TVector3f& p : points) mean += std::hypot(double(p.X), double(p.Y));
    mean /= static_cast<double>(points.size());
    EXPECT_NEAR(eval.MeanRadius, mean, mean * 1e-6);
    const double factor = mean <= 0.001 ? std::exp(std::fabs(mean - 0.001))
                          : mean >= 250 ? std::exp(std::fabs(mean - 250))
                                        : 1.0;
    EXPECT_EQ(factor > 1, radius < 0.001 || radius > 250);
    if (radius > 255) {
      EXPECT_GT(factor, 100);
    }
    for (size_t i = 0; i < points.size(); ++i) {
      const double plain = (double(points[i].X) * points[i].X + double(points[i].Y) * points[i].Y) / (mean * mean) - 1;
      EXPECT_NEAR(r[i], plain * factor, 1e-6 * std::max(1.0, std::fabs(plain * factor)));
    }
  }
}

TEST(CylinderFit, TooFewPointsOrNoResultGiveOne) {
  const std::vector<TVector3f> ring = CylinderPoints({0, 0, 0}, {0, 0, 1}, 5, 360, 4, 3, 12, 0);
  {
    SCOPED_TRACE("two points");
    TFitCase k({ring[0], ring[5]});
    EXPECT_EQ(k.Cylinder.Fit(), 1);
    EXPECT_EQ(k.Cylinder.Radius, 0);
    EXPECT_EQ(k.Messages.Count(), 0u);
  }
  {
    SCOPED_TRACE("two selected of many");
    TFitCase k(ring);
    k.Cylinder.OnlySelected = true;
    int marked = 0;
    for (TSysVertex* v : k.Model.Vertices)
      if (marked++ < 2) v->Flags |= 1;
    EXPECT_EQ(k.Cylinder.Fit(), 1);
    EXPECT_EQ(k.Cylinder.Radius, 0);
  }
  {
    SCOPED_TRACE("another method");
    TFitCase k(ring);
    k.Cylinder.EstimationMethod = 1;
    EXPECT_EQ(k.Cylinder.Fit(), 1);
    EXPECT_EQ(k.Messages.LastText(), "Estimation method not yet implemented.");
  }
  {
    // No start gives a finite sum: nothing taken over is no success.
    SCOPED_TRACE("unusable points");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TFitCase k({{nan, 0, 0}, {0, nan, 1}, {1, 0, nan}, {nan, nan, nan}});
    EXPECT_EQ(k.Cylinder.Fit(), 1);
    EXPECT_EQ(k.Cylinder.Radius, 0);
    EXPECT_EQ(VectorLength3f(k.Cylinder.AxisDirection), 0);
  }
}

}  // namespace
