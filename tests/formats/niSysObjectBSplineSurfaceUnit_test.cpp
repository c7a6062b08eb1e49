// B-spline surface points and partial derivatives against scipy's
// B-spline basis in tensor product, clamping to the domain, and refusal of
// data that does not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>

#include "foundation/math/wyMath3DUnit.h"

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "model/core/kuSysCoreUnit.h"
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
  // The same data as a surface object.
  std::unique_ptr<TSysObjectBSplineSurface> Surface() const {
    auto s = std::make_unique<TSysObjectBSplineSurface>();
    s->DegreeU = DegreeU, s->DegreeV = DegreeV, s->CountU = CountU, s->CountV = CountV;
    s->ResizeArrays();
    s->KnotsU = KnotsU, s->KnotsV = KnotsV;
    for (int32_t j = 0; j < CountV; ++j)
      for (int32_t i = 0; i < CountU; ++i) s->SetControlPoint(i, j, Points[i + j * CountU]);
    s->FirstU = KnotsU.front(), s->LastU = KnotsU.back();
    s->FirstV = KnotsV.front(), s->LastV = KnotsV.back();
    return s;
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
  const auto surface = g.Surface();
  for (size_t q = 0; q < uv.size(); ++q) {
    const TNurbsDerivPointArray skl = g.At(uv[q].first, uv[q].second);
    // The object's point and normal from its own evaluation.
    TVector3f p, n, p2;
    surface->Evaluate(p, uv[q].first, uv[q].second);
    surface->EvaluateWithNormal(p2, n, uv[q].first, uv[q].second);
    const double* r = &ref[q * 6 * 3];
    const TVector3f su{float(r[3]), float(r[4]), float(r[5])}, sv{float(r[6]), float(r[7]), float(r[8])};
    const TVector3f refN = VectorNormalize3f(VectorCross3f(su, sv));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(p[c], r[c], 1e-5) << "point at " << q;
      EXPECT_NEAR(p2[c], r[c], 1e-5) << "point with normal at " << q;
      EXPECT_NEAR(n[c], refN[c], 1e-5) << "normal at " << q;
    }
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
  ProjectPointOnSurface(d, /*ClosedU=*/false, /*ClosedV=*/false, {3, 0.5f, 0}, u, 0.001f, 0.00001f, v, q, 100, nullptr);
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

// A surface over the grid of points F(i, j) with the given knots.
std::unique_ptr<TSysObjectBSplineSurface> MakeSurface(int32_t DegreeU, std::vector<float> KnotsU, int32_t DegreeV,
                                                      std::vector<float> KnotsV,
                                                      const std::function<TVector3f(int32_t, int32_t)>& F) {
  auto s = std::make_unique<TSysObjectBSplineSurface>();
  s->DegreeU = DegreeU, s->DegreeV = DegreeV;
  s->CountU = int32_t(KnotsU.size()) - DegreeU - 1, s->CountV = int32_t(KnotsV.size()) - DegreeV - 1;
  s->ResizeArrays();
  s->KnotsU = std::move(KnotsU), s->KnotsV = std::move(KnotsV);
  for (int32_t j = 0; j < s->CountV; ++j)
    for (int32_t i = 0; i < s->CountU; ++i) s->SetControlPoint(i, j, F(i, j));
  s->FirstU = s->KnotsU.front(), s->LastU = s->KnotsU.back();
  s->FirstV = s->KnotsV.front(), s->LastV = s->KnotsV.back();
  return s;
}

const std::vector<float> kBezier3{0, 0, 0, 0, 1, 1, 1, 1};

TVector3f BumpPoint(int32_t i, int32_t j) {
  return {float(i) / 3, float(j) / 3, (i == 1 || i == 2) && (j == 1 || j == 2) ? 0.5f : 0.0f};
}

TEST(BSplineSurfaceObject, SpansClampingAndSetUp) {
  auto s = MakeSurface(3, kBezier3, 3, kBezier3, BumpPoint);
  // Outside the domain the nearest corner: (2, -1) is the corner of (1, 0).
  TVector3f p;
  s->Evaluate(p, 2, -1);
  EXPECT_EQ(VectorDistance3f(p, s->GetControlPoint(3, 0)), 0);
  EXPECT_EQ(s->FindSpanU(1), 3);
  EXPECT_EQ(s->FindSpanV(-5), 3);
  std::vector<float> n;
  s->BasisFunctionsU(3, 0.5f, n);
  EXPECT_FLOAT_EQ(n[0] + n[1] + n[2] + n[3], 1);
  EXPECT_FLOAT_EQ(n[1], 0.375f);
  // A NaN or data that does not fit leaves the point unchanged.
  p = {7, 7, 7};
  s->Evaluate(p, std::numeric_limits<float>::quiet_NaN(), 0.5f);
  EXPECT_EQ(p.X, 7);
  s->ControlPoints.pop_back();
  s->Evaluate(p, 0.5f, 0.5f);
  EXPECT_EQ(p.X, 7);
  EXPECT_THROW(s->SetControlPoint(0, 0, p), EBSplineError);

  // Spans of the parameter range: a repeated knot counts once, descending
  // knots are refused.
  const struct {
    std::vector<float> knots;
    int32_t degree, count;
    std::vector<int32_t> spans;
  } cases[] = {
      {kBezier3, 3, 4, {3}},
      {{0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1}, 3, 6, {3, 5}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 3, 4, {3}},  // unclamped: only the range 3 to 4
      {{}, 3, 4, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(BSplineDistinctSpans(c.knots, c.degree, c.count), c.spans);
  try {
    BSplineDistinctSpans({0, 0, 1, 0.5f, 1, 1}, 1, 4);
    FAIL() << "descending knots accepted";
  } catch (const EBSplineError& e) {
    EXPECT_STREQ(e.what(), "B-spline surface error: Descending knot values");
  }

  // Sizes that cannot make a surface are refused and change nothing.
  const struct {
    int32_t degreeU, degreeV, countU, countV;
  } bad[] = {{-1, 3, 4, 4}, {3, 100, 4, 101}, {3, 3, 3, 4}, {3, 3, 4, 0}, {1, 1, 1 << 13, 1 << 12}};
  for (const auto& b : bad) {
    TSysObjectBSplineSurface t;
    t.DegreeU = b.degreeU, t.DegreeV = b.degreeV, t.CountU = b.countU, t.CountV = b.countV;
    EXPECT_THROW(t.ResizeArrays(), EBSplineError) << b.degreeU << " " << b.degreeV << " " << b.countU;
    EXPECT_TRUE(t.KnotsU.empty() && t.ControlPoints.empty());
  }
}

TEST(BSplineSurfaceObject, FlipTransformScaleBoundsAndCopy) {
  auto s = MakeSurface(3, {0, 0, 0, 0, 0.3f, 1, 1, 1, 1}, 2, {0, 0, 0, 2, 2, 2}, [](int32_t i, int32_t j) {
    return TVector3f{float(i), float(j), float((i * j) % 3)};
  });
  TVector3f p, n, pf, nf;
  s->EvaluateWithNormal(p, n, 0.2f, 0.6f);
  auto f = std::unique_ptr<TSysObjectBSplineSurface>(static_cast<TSysObjectBSplineSurface*>(s->Clone()));
  f->FlipNormals();
  // The same surface run the other way in U: the same point, the normal turned.
  f->EvaluateWithNormal(pf, nf, 1 - 0.2f, 0.6f);
  EXPECT_LT(VectorDistance3f(p, pf), 1e-5);
  EXPECT_LT(VectorDistance3f(n, VectorScale3f(nf, -1)), 1e-5);
  EXPECT_FLOAT_EQ(f->KnotsU[4], 0.7f);

  f->Transform(TranslationMatrixX4x4f(10));
  f->Scale(2);
  f->Evaluate(pf, 0.8f, 0.6f);
  EXPECT_LT(VectorDistance3f(pf, VectorScale3f(VectorAdd3f(p, {10, 0, 0}), 2)), 1e-4);
  float b[6];
  f->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], 20);
  EXPECT_FLOAT_EQ(b[1], 28);
  EXPECT_FLOAT_EQ(b[3], 4);
  TSysObjectBSplineSurface empty;
  empty.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(b[0], 1000000);
  EXPECT_EQ(b[1], -1000000);
}

TEST(BSplineSurfaceObject, ProjectPointKeepsToItsOwnDomain) {
  // A tube closed in U over U 0 to 4 (its first and last columns meet) and V 0 to 2.
  const std::vector<float> ku{0, 0, 0, 1, 2, 3, 4, 4, 4};
  const float ring[6][2] = {{1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 0}};
  auto s = MakeSurface(2, ku, 1, {0, 0, 2, 2}, [&ring](int32_t i, int32_t j) {
    return TVector3f{ring[i][0], ring[i][1], float(j)};
  });
  s->ClosedU = true;
  TVector3f target, q;
  s->Evaluate(target, 0.3f, 1.2f);
  // From just before the seam the first step runs past U = 4 and wraps.
  float u = 3.8f, v = 1, dist = 9;
  EXPECT_TRUE(s->ProjectPoint(target, u, 0.0001f, 0.00001f, v, q, 100, &dist));
  EXPECT_NEAR(u, 0.3f, 1e-3);
  EXPECT_NEAR(v, 1.2f, 1e-3);
  EXPECT_NEAR(dist, 0, 1e-3);
  // Open in U, the iterate is held at the side instead.
  s->ClosedU = false;
  u = 3.8f, v = 1;
  s->ProjectPoint(target, u, 0.0001f, 0.00001f, v, q, 100, &dist);
  EXPECT_GE(u, 0);
  EXPECT_LE(u, 4);
  EXPECT_GT(u, 2);
}

// A flat bilinear square over x0 .. x0 + 1, y 0 .. 1; Up chooses whether its
// normal Su x Sv points to +z (U along +x) or to -z (U along -x).
TSysObjectBSplineSurface* Square(float X0, bool Up) {
  return MakeSurface(1, {0, 0, 1, 1}, 1, {0, 0, 1, 1},
                     [X0, Up](int32_t i, int32_t j) {
                       return TVector3f{X0 + float(Up ? i : 1 - i), float(j), 0};
                     })
      .release();
}

float NormalZ(const TSysObjectBSplineSurface& S) {
  TVector3f p, n;
  S.EvaluateWithNormal(p, n, 0.5f, 0.5f);
  return n.Z;
}

TEST(OrientBSplineSurfacePatches, FlipsNeighboursThatRunASharedEdgeTheSameWay) {
  bool same = true;
  std::unique_ptr<TSysObjectBSplineSurface> a(Square(0, /*Up=*/true)), b(Square(1, /*Up=*/false)),
      c(Square(1, /*Up=*/true)), far(Square(5, /*Up=*/false));
  EXPECT_TRUE(BSplineSurfacesShareBoundary(*a, *b, same));
  EXPECT_TRUE(same);
  EXPECT_TRUE(BSplineSurfacesShareBoundary(*a, *c, same));
  EXPECT_FALSE(same);
  EXPECT_FALSE(BSplineSurfacesShareBoundary(*a, *far, same));
  // Descending knots are left to the tessellation to report.
  b->KnotsV = {0, 1, 0, 1};
  EXPECT_FALSE(BSplineSurfacesShareBoundary(*a, *b, same));

  // A chain: the first keeps its side, the second (inconsistent with it) is
  // flipped, and the third is judged against the flipped second; a lone
  // surface stays as it is.
  const struct {
    std::vector<std::pair<float, bool>> squares;
    std::vector<float> z;
  } cases[] = {
      {{{0, true}, {1, false}}, {1, 1}},
      {{{0, false}, {1, true}}, {-1, -1}},
      {{{0, true}, {1, true}}, {1, 1}},
      {{{0, true}, {1, false}, {2, true}, {7, false}}, {1, 1, 1, -1}},
      {{{2, true}, {0, true}, {1, false}}, {1, 1, 1}},
  };
  for (const auto& k : cases) {
    TSysModel model;
    for (auto [x, up] : k.squares) model.SysObjects->Add(Square(x, up));
    OrientBSplineSurfacePatches(model);
    size_t i = 0;
    for (TSysObject* o : *model.SysObjects)
      EXPECT_FLOAT_EQ(NormalZ(*static_cast<TSysObjectBSplineSurface*>(o)), k.z[i++]) << k.squares.size();
  }
}

// The boundary of a mesh: its edges used by one facet, and the number of
// closed loops they form (-1 when a boundary vertex does not have exactly
// two boundary edges).
struct TBoundary {
  std::vector<std::pair<const TSysVertex*, const TSysVertex*>> Edges;
  int Loops = 0;
};

TBoundary BoundaryOf(const TSysModel& M) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> uses;
  for (TSysFacet* f : M.Facets)
    for (int k = 0; k < 3; ++k) {
      const TSysVertex *a = f->Vertex[k], *b = f->Vertex[(k + 1) % 3];
      ++uses[a < b ? std::make_pair(a, b) : std::make_pair(b, a)];
    }
  TBoundary out;
  std::map<const TSysVertex*, std::vector<const TSysVertex*>> next;
  for (const auto& [e, n] : uses)
    if (n == 1) {
      out.Edges.push_back(e);
      next[e.first].push_back(e.second);
      next[e.second].push_back(e.first);
    }
  std::set<const TSysVertex*> seen;
  for (const auto& [v, ns] : next) {
    if (ns.size() != 2) return {out.Edges, -1};
    if (seen.count(v)) continue;
    ++out.Loops;
    for (const TSysVertex *at = v, *from = nullptr; !seen.count(at);) {
      seen.insert(at);
      const TSysVertex* to = next[at][0] == from ? next[at][1] : next[at][0];
      from = at, at = to;
    }
  }
  return out;
}

TEST(BSplineSurfaceObject, PatchesPerDistinctSpanAndDescendingKnots) {
  const struct {
    std::vector<float> knotsU, knotsV;
    int32_t columns, rows;
  } cases[] = {
      {kBezier3, kBezier3, 1, 1},
      {{0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1}, kBezier3, 2, 1},
      {{0, 0, 0, 0, 0.25f, 0.5f, 1, 1, 1, 1}, {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1}, 3, 2},
  };
  for (const auto& c : cases) {
    auto s = MakeSurface(3, c.knotsU, 3, c.knotsV, [](int32_t i, int32_t j) {
      return TVector3f{float(i), float(j), 0};
    });
    s->BuildPatches();
    EXPECT_EQ(s->PatchColumns, c.columns);
    EXPECT_EQ(s->PatchRows, c.rows);
    ASSERT_EQ(s->PatchCount(), c.columns * c.rows);
    // The last patch spans the last span of both knot vectors.
    const auto* last = dynamic_cast<TSysBSplineSurfacePatch*>(s->GetPatch(c.columns - 1, c.rows - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Surface, s.get());
    EXPECT_EQ(last->U1, 1);
    EXPECT_EQ(last->V0, c.rows == 2 ? 0.5f : 0.0f);
  }
  // Too few knots: no patches; descending knots: the error at the first need.
  TSysObjectBSplineSurface empty;
  empty.BuildPatches();
  EXPECT_EQ(empty.PatchCount(), 0);
  auto s = MakeSurface(1, {0, 0, 1, 1}, 1, {0, 0, 1, 1}, BumpPoint);
  s->KnotsV = {0, 1, 0.5f, 1};
  try {
    const std::unique_ptr<TSysModel> model(s->CreateModel());
    FAIL() << "descending knots accepted";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "B-spline surface error: Descending knot values");
  }
}

TEST(BSplineSurfaceObject, TessellationHasNoCracksAndLiesOnTheSurface) {
  // x and y follow u and v (control points at the knots' averages), so a
  // mesh point (x, y, z) is off the surface by z - S(x, y).z.
  const std::vector<float> ku{0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1};
  const float greville[6] = {0, 1.0f / 6, 1.0f / 3, 2.0f / 3, 5.0f / 6, 1};
  auto s = MakeSurface(3, ku, 3, kBezier3, [&greville](int32_t i, int32_t j) {
    return TVector3f{greville[i], float(j) / 3, float(std::sin(2.0 * i + j)) * 0.3f};
  });
  s->SetAccuracy(0.005f);
  std::unique_ptr<TSysModel> m(s->CreateModel());
  ASSERT_GT(m->Facets.Count, 20);
  EXPECT_EQ(m->Facets.Count, s->Tessellation->Facets.Count);
  EXPECT_FLOAT_EQ(s->Tolerance, 0.005f);
  const TBoundary b = BoundaryOf(*m);
  EXPECT_EQ(b.Loops, 1);
  for (const auto& [p, q] : b.Edges)
    for (const TSysVertex* v : {p, q}) {
      const float side = std::min({std::fabs(v->X), std::fabs(v->X - 1), std::fabs(v->Y), std::fabs(v->Y - 1)});
      EXPECT_LT(side, 1e-5) << v->X << " " << v->Y;
    }
  TVector3f at;
  for (TSysVertex* v : m->Vertices) {
    s->Evaluate(at, v->X, v->Y);
    EXPECT_NEAR(at.Z, v->Z, 1e-5);
  }
  float worst = 0;
  for (TSysFacet* f : m->Facets) {
    TVector3f c{};
    for (TSysVertex* v : f->Vertex) c = VectorAdd3f(c, VectorScale3f(v->Position(), 1.0f / 3));
    s->Evaluate(at, c.X, c.Y);
    worst = std::max(worst, std::fabs(at.Z - c.Z));
  }
  EXPECT_LT(worst, 2 * s->Tolerance);

  // Closed in U, the seam is shared: only the two rims (z 0 and 1) are
  // boundary.
  const float ring[6][2] = {{1, 0}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 0}};
  auto tube = MakeSurface(2, {0, 0, 0, 1, 2, 3, 4, 4, 4}, 1, {0, 0, 2, 2}, [&ring](int32_t i, int32_t j) {
    return TVector3f{ring[i][0], ring[i][1], float(j)};
  });
  tube->ClosedU = true;
  tube->SetAccuracy(0.01f);
  std::unique_ptr<TSysModel> t(tube->CreateModel());
  const TBoundary tb = BoundaryOf(*t);
  EXPECT_EQ(tb.Loops, 2);
  for (const auto& [p, q] : tb.Edges) EXPECT_TRUE((p->Z == 0 && q->Z == 0) || (p->Z == 1 && q->Z == 1));
}

TEST(BSplineSurfaceObject, MapParameterModelPutsSurfaceNormalsOnTheCorners) {
  auto s = MakeSurface(3, kBezier3, 3, kBezier3, BumpPoint);
  TSysModel m;
  TSysVertex* a = m.AddVertex({0.2f, 0.2f, 0});
  TSysVertex* b = m.AddVertex({0.8f, 0.3f, 0});
  TSysVertex* c = m.AddVertex({0.4f, 0.9f, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  s->MapParameterModel(m);
  TVector3f p, n;
  s->EvaluateWithNormal(p, n, 0.8f, 0.3f);
  EXPECT_LT(VectorDistance3f(b->Position(), p), 1e-6);
  EXPECT_LT(VectorDistance3f(f->CornerNormals[f->IndexOfVertex(b)], n), 1e-6);
  EXPECT_GT(VectorLength3f(f->Normal), 0.99f);
}

TEST(BSplineSurfaceObject, TrimmedByACircleOnTheCurvedSurface) {
  // The bump scaled to 10 x 10, trimmed by a circle of radius 0.3 about the
  // middle of the parameter plane.
  auto s =
      MakeSurface(3, kBezier3, 3, kBezier3, [](int32_t i, int32_t j) { return VectorScale3f(BumpPoint(i, j), 10); });
  s->SetAccuracy(0.05f);
  TSysObjectPwlCurve circle;
  for (int32_t k = 0; k < 120; ++k) {
    const double a = 2 * std::numbers::pi * k / 120;
    circle.Points.push_back({float(0.5 + 0.3 * std::cos(a)), float(0.5 + 0.3 * std::sin(a)), 0});
  }
  circle.PointCount = int32_t(circle.Points.size());
  s->BuildTrimmedModel(&circle);
  ASSERT_TRUE(s->TrimmedTessellation);
  TSysModel& m = *s->TrimmedTessellation;
  ASSERT_GT(m.Facets.Count, 20);
  EXPECT_EQ(BoundaryOf(m).Loops, 1);
  // Every corner sits on the surface with the surface's normal there: the
  // point it came from is found again by projection.
  for (TSysFacet* f : m.Facets)
    for (int32_t k = 0; k < 3; ++k) {
      const TVector3f p = f->Vertex[k]->Position();
      float u = p.X / 10, v = p.Y / 10;
      TVector3f q, n;
      ASSERT_TRUE(s->ProjectPoint(p, u, 0.0001f, 0.00001f, v, q, 100, nullptr));
      EXPECT_LT(VectorDistance3f(p, q), 1e-3);
      EXPECT_LT(std::hypot(u - 0.5f, v - 0.5f), 0.3f + 1e-3f);
      s->EvaluateWithNormal(q, n, u, v);
      EXPECT_LT(VectorDistance3f(f->CornerNormals[k], n), 1e-3);
    }
}

}  // namespace
