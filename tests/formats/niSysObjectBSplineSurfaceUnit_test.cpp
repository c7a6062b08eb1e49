// B-spline surface points and partial derivatives against scipy's
// B-spline basis in tensor product, clamping to the domain, and refusal of
// data that does not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

struct TGrid {
  std::vector<float> KnotsU{0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1};  // cubic, double knot
  std::vector<float> KnotsV{0, 0, 0, 1, 2, 2, 2};                 // quadratic
  int32_t DegreeU = 3, DegreeV = 2, CountU = 6, CountV = 4;
  std::vector<TVector3f> Points;
  TGrid() {
    for (int32_t j = 0; j < CountV; ++j)
      for (int32_t i = 0; i < CountU; ++i)
        Points.push_back({float(i), float(j), float(std::sin(1.3 * i + 0.7 * j) + 0.1 * i * j)});
  }
  TNurbsDerivPointArray At(float U, float V, int32_t Order = 2) const {
    TNurbsDerivPointArray skl;
    BSplineSurfaceDerivatives(KnotsU, DegreeU, CountU, KnotsV, DegreeV, CountV, Points, Order, U, V, skl);
    return skl;
  }
};

TEST(BSplineSurface, PointsAndDerivativesAgreeWithScipy) {
  const TGrid g;
  const std::vector<std::pair<float, float>> uv = {{0, 0},        {0.2f, 0.3f}, {0.5f, 1},
                                                   {0.77f, 1.5f}, {1, 2},       {0.49f, 1.9f}};
  std::vector<double> in = {double(g.DegreeU), double(g.KnotsU.size())};
  in.insert(in.end(), g.KnotsU.begin(), g.KnotsU.end());
  in.insert(in.end(), {double(g.DegreeV), double(g.KnotsV.size())});
  in.insert(in.end(), g.KnotsV.begin(), g.KnotsV.end());
  for (const TVector3f& p : g.Points) in.insert(in.end(), {p.X, p.Y, p.Z});
  for (auto [u, v] : uv) in.insert(in.end(), {u, v});
  const std::string script = R"(
import sys
import numpy as np
from scipy.interpolate import BSpline
v = [float(x) for x in open(sys.argv[1]).read().split()]
def knots(v, at):
    k = int(v[at]); n = int(v[at + 1]); return k, np.array(v[at + 2:at + 2 + n]), at + 2 + n
ku, tu, at = knots(v, 0)
kv, tv, at = knots(v, at)
cu, cv = len(tu) - ku - 1, len(tv) - kv - 1
P = np.array(v[at:at + 3 * cu * cv]).reshape(cv, cu, 3)
uv = v[at + 3 * cu * cv:]
def basis(t, k, n, x, nu):
    out = []
    for i in range(n):
        e = np.zeros(n); e[i] = 1
        b = BSpline(t, e, k, extrapolate=False)
        out.append(float(np.nan_to_num((b.derivative(nu) if nu else b)(x))))
    return np.array(out)
for q in range(0, len(uv), 2):
    for a, b in ((0, 0), (1, 0), (0, 1), (1, 1), (2, 0), (0, 2)):
        bu = basis(tu, ku, cu, uv[q], a); bv = basis(tv, kv, cv, uv[q + 1], b)
        print(*np.einsum('i,j,jic->c', bu, bv, P))
)";
  TTempDir dir;
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, script, in);
  ASSERT_EQ(ref.size(), uv.size() * 6 * 3);
  const int orders[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}};
  for (size_t q = 0; q < uv.size(); ++q) {
    const TNurbsDerivPointArray skl = g.At(uv[q].first, uv[q].second);
    for (int o = 0; o < 6; ++o) {
      const TVector3f& p = skl[orders[o][0]][orders[o][1]];
      const double* r = &ref[(q * 6 + o) * 3];
      const double tol = o == 0 ? 1e-5 : 1e-3;
      EXPECT_NEAR(p.X, r[0], tol) << "order " << o << " at " << q;
      EXPECT_NEAR(p.Y, r[1], tol) << "order " << o << " at " << q;
      EXPECT_NEAR(p.Z, r[2], tol) << "order " << o << " at " << q;
    }
  }
}

TEST(BSplineSurface, ClampsToTheDomainAndRefusesBadData) {
  TGrid g;
  // Outside the domain the nearest corner: (2, -1) is the corner of U = 1, V = 0.
  const TVector3f c = g.At(2, -1)[0][0];
  const TVector3f& corner = g.Points[g.CountU - 1];
  EXPECT_NEAR(c.X, corner.X, 1e-6);
  EXPECT_NEAR(c.Y, corner.Y, 1e-6);
  EXPECT_NEAR(c.Z, corner.Z, 1e-6);
  // Entries above the degree and above the order in sum stay zero.
  const TNurbsDerivPointArray skl = g.At(0.3f, 0.3f, 3);
  EXPECT_EQ(skl[0][3].X, 0);
  EXPECT_EQ(skl[2][2].Z, 0);

  EXPECT_THROW(g.At(std::numeric_limits<float>::quiet_NaN(), 0), EBSplineError);
  g.Points.pop_back();
  EXPECT_THROW(g.At(0, 0), EBSplineError);
  g = TGrid();
  g.KnotsV.pop_back();
  EXPECT_THROW(g.At(0, 0), EBSplineError);
}

// A bicubic one-patch bump over the unit square.
TSurfaceDerivatives Bump(TGrid& g) {
  g.KnotsU = g.KnotsV = {0, 0, 0, 0, 1, 1, 1, 1};
  g.DegreeU = g.DegreeV = 3;
  g.CountU = g.CountV = 4;
  g.Points.clear();
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t i = 0; i < 4; ++i)
      g.Points.push_back({float(i) / 3, float(j) / 3, (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5f : 0.0f});
  return [&g](float U, float V, TNurbsDerivPointArray& skl) {
    BSplineSurfaceDerivatives(g.KnotsU, g.DegreeU, g.CountU, g.KnotsV, g.DegreeV, g.CountV, g.Points, 1, U, V, skl);
  };
}

TEST(ProjectPointOnSurface, ConvergesOnAndOffTheSurfaceWithTheNormalSide) {
  TGrid g;
  const TSurfaceDerivatives d = Bump(g);
  TNurbsDerivPointArray skl = g.At(0.3f, 0.7f, 1);
  const TVector3f on = skl[0][0];
  const TVector3f n = VectorNormalize3f(VectorCross3f(skl[1][0], skl[0][1]));
  const struct { float offset, distance; } cases[] = {{0, 0}, {0.2f, 0.2f}, {-0.2f, -0.2f}};
  for (const auto& k : cases) {
    float u = 0.5f, v = 0.5f, dist = 99;
    TVector3f q;
    const TVector3f p = VectorAdd3f(on, VectorScale3f(n, k.offset));
    EXPECT_TRUE(ProjectPointOnSurface(d, false, false, p, u, 0.001f, 0.00001f, v, q, 100, &dist)) << k.offset;
    EXPECT_NEAR(dist, k.distance, 2e-3) << k.offset;
    EXPECT_NEAR(u, 0.3f, 2e-3) << k.offset;
    EXPECT_NEAR(v, 0.7f, 2e-3) << k.offset;
    EXPECT_NEAR(VectorDistance3f(q, on), 0, 2e-3) << k.offset;
  }
  // Starting on the point itself stops at once.
  float u = 0.3f, v = 0.7f;
  TVector3f q;
  EXPECT_TRUE(ProjectPointOnSurface(d, false, false, on, u, 0.001f, 0.00001f, v, q, 0, nullptr));
  // A point beyond the open side stays clamped to the domain.
  u = v = 0.5f;
  ProjectPointOnSurface(d, false, false, {3, 0.5f, 0}, u, 0.001f, 0.00001f, v, q, 100, nullptr);
  EXPECT_FLOAT_EQ(u, 1);
}

TEST(ProjectPointOnSurface, WrapsOnAClosedDirectionAndStopsOnAFlatOne) {
  // A cylinder closed in U.
  const double turn = 2 * std::numbers::pi;
  const TSurfaceDerivatives cylinder = [turn](float U, float V, TNurbsDerivPointArray& skl) {
    skl[0][0] = {float(std::cos(turn * U)), float(std::sin(turn * U)), V};
    skl[1][0] = {float(-turn * std::sin(turn * U)), float(turn * std::cos(turn * U)), 0};
    skl[0][1] = {0, 0, 1};
  };
  float u = 0.95f, v = 0.5f;
  TVector3f q;
  const TVector3f p{float(std::cos(turn * 0.05)), float(std::sin(turn * 0.05)), 0.4f};
  EXPECT_TRUE(ProjectPointOnSurface(cylinder, true, false, p, u, 0.0001f, 0.00001f, v, q, 100, nullptr));
  EXPECT_NEAR(u, 0.05f, 1e-3);
  EXPECT_NEAR(v, 0.4f, 1e-3);

  // Tangents of zero length: no step can be solved, so no convergence and
  // the start is kept.
  const TSurfaceDerivatives flat = [](float, float, TNurbsDerivPointArray& skl) { skl[0][0] = {0, 0, 0}; };
  u = 0.25f, v = 0.75f;
  EXPECT_FALSE(ProjectPointOnSurface(flat, false, false, {1, 1, 1}, u, 0.001f, 0.00001f, v, q, 100, nullptr));
  EXPECT_FLOAT_EQ(u, 0.25f);
  EXPECT_FLOAT_EQ(v, 0.75f);
}

}  // namespace
