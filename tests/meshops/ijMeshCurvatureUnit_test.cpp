#include "meshops/ijMeshCurvatureUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysScratch.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

using namespace ijMeshCurvatureUnit;

namespace {

constexpr double kPi = std::numbers::pi;

// A centre vertex with Rim vertices at the given angles and heights; facets
// counter-clockwise seen from +z between successive rim vertices, wrapping
// round when Closed. The facets are added from facet First on, so a walk
// can start anywhere in the fan.
std::vector<TSysVertex*> MakeRingFan(TSysModel& m, const std::vector<double>& angles, const std::vector<double>& radii,
                                     float centreZ, bool closed, int first = 0, float rimZ = 0) {
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, centreZ})};
  for (size_t i = 0; i < angles.size(); ++i)
    v.push_back(m.AddVertex({static_cast<float>(radii[i] * std::cos(angles[i])),
                             static_cast<float>(radii[i] * std::sin(angles[i])), rimZ}));
  const int n = static_cast<int>(angles.size());
  const int facets = closed ? n : n - 1;
  for (int k = 0; k < facets; ++k) {
    const int i = (first + k) % facets;
    m.AddFacet(v[0], v[1 + i], v[1 + (i + 1) % n]);
  }
  return v;
}

std::vector<double> EvenAngles(int n, double span) {
  std::vector<double> a;
  for (int i = 0; i < n; ++i) a.push_back(span * i / n);
  return a;
}

std::vector<TSysVertex*> RingOf(TSysVertex* v, int32_t& type) {
  TSysVertexPtrList ring;
  CollectVertexRing(v, ring, type);
  return {ring.begin(), ring.end()};
}

}  // namespace

TEST(ijMeshCurvatureUnit, FlatFanHasNoCurvatureAndThePlaneNormal) {
  TSysModel m;
  // Uneven angles and radii, tilted out of the xy plane afterwards.
  auto v = MakeRingFan(m, {0, 0.9, 1.7, 2.9, 3.6, 4.4, 5.5}, {1, 1.4, 0.7, 1.1, 0.9, 1.3, 0.8}, 0, /*closed=*/true);
  const TVector3d n = VectorNormalize3d({0.3, -0.2, 1});
  for (TSysVertex* q : v) {
    const TVector3d p = Vector3fTo3d(q->Position());
    q->SetPosition(Vector3dTo3f(VectorSub3d(p, VectorScale3d(n, VectorDot3d(p, n) - 0.5))));
  }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  SetUpCurvatureData(&m, vertices, facets, /*SelectedOnly=*/false);
  FitVertexCurvature(vertices);
  const TijVertexData* d = VertexData(v[0]);
  EXPECT_NEAR(d->Curvature, 0, 1e-9);
  // With the fan's winding the normal points to the side the facets face.
  EXPECT_NEAR(VectorDot3d(d->Normal, n), 1, 1e-6);
  EXPECT_EQ(d->Operator.Rows(), 6);
  EXPECT_EQ(d->Operator.Cols(), 8);
  FreeCurvatureData(vertices);
  EXPECT_NEAR(VertexCurvature(v[0]), 0, 1e-6);
  EXPECT_EQ(v[0]->LinkTarget, nullptr);
  EXPECT_EQ(VertexCurvature(nullptr), 0);
}

TEST(ijMeshCurvatureUnit, RingTypesAndOrder) {
  struct Case {
    const char* name;
    bool closed;
    int first;  // the facet the vertex's facet list starts with
    int32_t type;
  };
  for (const Case& c : {Case{"closed", true, 0, rtClosedFan}, Case{"closed, later start", true, 3, rtClosedFan},
                        Case{"open, start mid-fan", false, 2, rtOpenFan},
                        Case{"open, start at the end of the walk", false, 0, rtOpenFan},
                        Case{"open, start at the other end", false, 4, rtOpenFan}}) {
    SCOPED_TRACE(c.name);
    TSysModel m;
    const int n = 6;
    auto v = MakeRingFan(m, EvenAngles(n, c.closed ? 2 * kPi : kPi), std::vector<double>(n, 1.0), 0, c.closed, c.first);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    int32_t type = -1;
    auto ring = RingOf(v[0], type);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(ring.size(), static_cast<size_t>(n));
    // Every neighbour once, successive ones sharing a facet; an open ring
    // runs from one rim end to the other.
    for (int k = 1; k <= n; ++k) EXPECT_EQ(std::count(ring.begin(), ring.end(), v[k]), 1);
    if (!c.closed) {
      EXPECT_TRUE((ring.front() == v[1] && ring.back() == v[n]) || (ring.front() == v[n] && ring.back() == v[1]));
    }
    for (size_t k = 0; k + 1 < ring.size(); ++k) {
      const auto a = std::find(v.begin(), v.end(), ring[k]) - v.begin();
      const auto b = std::find(v.begin(), v.end(), ring[k + 1]) - v.begin();
      EXPECT_TRUE(std::abs(a - b) == 1 || std::abs(a - b) == n - 1) << k;
    }
  }
}

TEST(ijMeshCurvatureUnit, BowTieIsComplexAndSkipped) {
  TSysModel m;
  TSysVertex* c = m.AddVertex({0, 0, 0});
  TSysVertex* a1 = m.AddVertex({1, 0, 0.2f});
  TSysVertex* a2 = m.AddVertex({1, 1, 0.1f});
  TSysVertex* a3 = m.AddVertex({0, 1, 0.3f});
  TSysVertex* b1 = m.AddVertex({-1, 0, 0.2f});
  TSysVertex* b2 = m.AddVertex({-1, -1, 0.1f});
  TSysVertex* b3 = m.AddVertex({0, -1, 0.3f});
  m.AddFacet(c, a1, a2);
  m.AddFacet(c, a2, a3);
  m.AddFacet(c, b1, b2);
  m.AddFacet(c, b2, b3);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  SetUpCurvatureData(&m, vertices, facets, /*SelectedOnly=*/false);
  EXPECT_EQ(VertexData(c)->RingType, rtComplex);
  FitVertexCurvature(vertices);
  EXPECT_EQ(VertexData(c)->Operator.Rows(), 0);
  EXPECT_EQ(VertexData(a2)->Operator.Rows(), 6);
  TDArray gradient;
  AssembleCurvatureGradient(vertices, gradient);
  EXPECT_EQ(gradient.size(), 7u);
  FreeCurvatureData(vertices);
  EXPECT_EQ(VertexCurvature(c), 0);
}

// A vertex on a cylinder of radius 10 bent about the y axis, with a full fan
// and a half fan (a rim vertex): both see k1^2 + k2^2 = 1 / R^2. A half fan
// stretched to a full turn would fold its ring and see about half of that.
TEST(ijMeshCurvatureUnit, RimVertexKeepsItsAngles) {
  const double r = 10;
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "half fan");
    TSysModel m;
    std::vector<double> angles = EvenAngles(8, closed ? 2 * kPi : kPi);
    if (!closed) angles.push_back(kPi);
    auto v = MakeRingFan(m, angles, std::vector<double>(angles.size(), 1.0), 0, closed);
    for (TSysVertex* q : v) q->Z = static_cast<float>(q->X * q->X / (2 * r));
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    int32_t type = -1;
    RingOf(v[0], type);
    EXPECT_EQ(type, closed ? rtClosedFan : rtOpenFan);
    EXPECT_NEAR(VertexCurvature(v[0]), 1 / (r * r), 0.05 / (r * r));
  }
}

namespace {

// Adds the facets of a grid of (Nu + 1) x (Nv + 1) points (wrapping round in
// u and v when asked), each quad split along one diagonal; answers the
// vertices row by row.
std::vector<TSysVertex*> MakeGrid(TSysModel& m, int nu, int nv, bool wrapU, bool wrapV,
                                  const std::function<TVector3d(int, int)>& point) {
  const int cu = wrapU ? nu : nu + 1, cv = wrapV ? nv : nv + 1;
  std::vector<TSysVertex*> v;
  for (int j = 0; j < cv; ++j)
    for (int i = 0; i < cu; ++i) v.push_back(m.AddVertex(Vector3dTo3f(point(i, j))));
  auto at = [&](int i, int j) { return v[(j % cv) * cu + (i % cu)]; };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return v;
}

// k1^2 + k2^2 of the analytic surface at each parameter pair, computed by
// numpy from the surface's fundamental forms.
std::vector<double> AnalyticCurvature(const std::string& surface, const std::vector<std::pair<double, double>>& uv) {
  TTempDir dir;
  const std::string input = dir.File("uv.txt"), script = dir.File("k.py");
  {
    std::ofstream out(input);
    out.precision(17);
    for (auto& [u, v] : uv) out << u << ' ' << v << '\n';
  }
  std::ofstream(script) << R"(import sys, numpy as np
uv = np.loadtxt(sys.argv[2], ndmin=2)
u, v = uv[:, 0], uv[:, 1]
def torus(u, v):
    return np.stack([(3 + np.cos(v)) * np.cos(u), (3 + np.cos(v)) * np.sin(u), np.sin(v)], -1)
def ellipsoid(u, v):
    return np.stack([3 * np.cos(v) * np.cos(u), 2 * np.cos(v) * np.sin(u), 1.5 * np.sin(v)], -1)
X = torus if sys.argv[1] == 'torus' else ellipsoid
h = 1e-4
Xu = (X(u + h, v) - X(u - h, v)) / (2 * h)
Xv = (X(u, v + h) - X(u, v - h)) / (2 * h)
Xuu = (X(u + h, v) - 2 * X(u, v) + X(u - h, v)) / h**2
Xvv = (X(u, v + h) - 2 * X(u, v) + X(u, v - h)) / h**2
Xuv = (X(u + h, v + h) - X(u + h, v - h) - X(u - h, v + h) + X(u - h, v - h)) / (4 * h * h)
n = np.cross(Xu, Xv); n /= np.linalg.norm(n, axis=1)[:, None]
d = lambda a, b: np.sum(a * b, axis=1)
I = np.stack([np.stack([d(Xu, Xu), d(Xu, Xv)], -1), np.stack([d(Xu, Xv), d(Xv, Xv)], -1)], -2)
II = np.stack([np.stack([d(Xuu, n), d(Xuv, n)], -1), np.stack([d(Xuv, n), d(Xvv, n)], -1)], -2)
k = np.linalg.eigvals(np.linalg.solve(I, II)).real
for row in np.sum(k * k, axis=1): print(repr(row))
)";
  std::istringstream text(
      testsupport::RunCommand("/usr/bin/python3 " + script + " " + surface + " " + input + " 2>&1"));
  std::vector<double> k;
  for (double x; text >> x;) k.push_back(x);
  return k;
}

}  // namespace

TEST(ijMeshCurvatureUnit, MatchesAnalyticCurvatureOfTorusAndEllipsoid) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import numpy' && echo yes").empty())
    GTEST_SKIP() << "python3-numpy missing";
  const int nu = 160, nv = 80;
  // Sizes in millimetres, as scans have them: the fit's fixed regularisation
  // damps the curvature seen by rings much smaller than a millimetre.
  const double scale = 20;
  struct Surface {
    std::string name;
    bool wrapV;
    double v0, dv;
  };
  for (const Surface& s : {Surface{"torus", true, 0, 2 * kPi / nv}, Surface{"ellipsoid", false, -1.2, 2.4 / nv}}) {
    SCOPED_TRACE(s.name);
    const double du = 2 * kPi / nu;
    auto uvOf = [&](int i, int j) { return std::make_pair(i * du, s.v0 + j * s.dv); };
    TSysModel m;
    auto v = MakeGrid(m, nu, nv, /*wrapU=*/true, s.wrapV, [&](int i, int j) {
      auto [u, w] = uvOf(i, j);
      return VectorScale3d(
          s.name == "torus"
              ? MakeVector3d((3 + std::cos(w)) * std::cos(u), (3 + std::cos(w)) * std::sin(u), std::sin(w))
              : MakeVector3d(3 * std::cos(w) * std::cos(u), 2 * std::cos(w) * std::sin(u), 1.5 * std::sin(w)),
          scale);
    });
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    // The ellipsoid band's rim rows are left out: their fans are open.
    std::vector<std::pair<double, double>> uv;
    std::vector<TSysVertex*> probe;
    const int rows = s.wrapV ? nv : nv + 1;
    for (int j = s.wrapV ? 0 : 1; j < (s.wrapV ? rows : rows - 1); j += 3)
      for (int i = 0; i < nu; i += 7) {
        uv.push_back(uvOf(i, j));
        probe.push_back(v[j * nu + i]);
      }
    const std::vector<double> expected = AnalyticCurvature(s.name, uv);
    ASSERT_EQ(expected.size(), probe.size());
    double worst = 0;
    for (size_t k = 0; k < probe.size(); ++k)
      worst = std::max(worst, std::abs(VertexCurvature(probe[k]) * scale * scale - expected[k]) / expected[k]);
    EXPECT_LT(worst, 0.05);
  }
}

TEST(ijMeshCurvatureUnit, SelectionBorderIsFixedAndGetsNoGradient) {
  // A 6 x 6 grid in the plane with a bump at one inner vertex; the facets of
  // the inner 4 x 4 squares are selected.
  TSysModel m;
  const int n = 6;
  auto v = MakeGrid(m, n, n, /*wrapU=*/false, /*wrapV=*/false, [](int i, int j) { return MakeVector3d(i, j, 0); });
  TSysVertex* bump = v[3 * (n + 1) + 3];
  bump->Z = 0.3f;
  int selected = 0;
  for (TSysFacet* f : m.Facets) {
    bool inner = true;
    for (TSysVertex* c : f->Vertex) inner = inner && c->X >= 1 && c->X <= 5 && c->Y >= 1 && c->Y <= 5;
    if (inner) f->Flags |= 1, ++selected;
  }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysVertexPtrList vertices;
  TSysFacetPtrList facets;
  const int32_t free = SetUpCurvatureData(&m, vertices, facets, /*SelectedOnly=*/true);
  EXPECT_EQ(facets.Count, selected);
  EXPECT_EQ(vertices.Count, 25);
  EXPECT_EQ(free, 9);  // the 3 x 3 vertices inside the selection
  for (TSysVertex* q : m.Vertices) EXPECT_EQ(q->Flags & wfMark40, 0u);
  int32_t nextFree = 0, nextFixed = -1;
  for (TSysVertex* q : vertices) {
    const TijVertexData* d = VertexData(q);
    const bool border = q->X == 1 || q->X == 5 || q->Y == 1 || q->Y == 5;
    EXPECT_EQ(d->Index, border ? nextFixed-- : nextFree++) << q->X << ' ' << q->Y;
  }
  EXPECT_EQ(VertexData(bump)->StencilCount, 1 + 6);  // its whole ring lies inside
  AccumulateVertexAreas(vertices, facets);
  double area = 0;
  for (TSysVertex* q : vertices) area += VertexData(q)->Area;
  double facetArea = 0;
  for (TSysFacet* f : facets) facetArea += FacetArea(f);
  EXPECT_NEAR(area, facetArea, 1e-9);

  FitVertexCurvature(vertices);
  TDArray gradient;
  AssembleCurvatureGradient(vertices, gradient);
  ASSERT_EQ(gradient.size(), 9u);
  // Lowering the bump along the (upward) normal lowers the energy.
  EXPECT_GT(gradient[VertexData(bump)->Index], 0);
  const TijVertexData* b = VertexData(bump);
  ASSERT_EQ(b->EnergyForm.Rows(), static_cast<int32_t>(b->Ring.size()) + 1);
  for (int i = 0; i < b->EnergyForm.Rows(); ++i)
    for (int j = 0; j < i; ++j) EXPECT_NEAR(b->EnergyForm.GetValue(i, j), b->EnergyForm.GetValue(j, i), 1e-12);
  FreeCurvatureData(vertices);
  for (TSysVertex* q : m.Vertices) EXPECT_EQ(q->LinkTarget, nullptr);
}

TEST(ijMeshCurvatureUnit, PooledDataAndStencilFitsMatchFreshOnes) {
  // The bumped grid with its inner squares selected, set up fresh, and set
  // up again from a pool whose objects last held the whole grid (other ring
  // sizes, other matrices) with only the stencils' vertices fitted.
  TSysModel m;
  const int n = 6;
  auto grid = MakeGrid(m, n, n, /*wrapU=*/false, /*wrapV=*/false,
                       [](int i, int j) { return MakeVector3d(i, j, 0.05 * i * j); });
  grid[3 * (n + 1) + 3]->Z = 0.3f;
  for (TSysFacet* f : m.Facets) {
    bool inner = true;
    for (TSysVertex* c : f->Vertex) inner = inner && c->X >= 1 && c->X <= 5 && c->Y >= 1 && c->Y <= 5;
    if (inner) f->Flags |= 1;
  }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  struct TRun {
    TSysVertexPtrList Vertices;
    TSysFacetPtrList Facets;
    TDArray Gradient;
  };
  auto run = [&m](TRun& r, TCurvatureDataPool* pool, bool stencilsOnly) {
    SetUpCurvatureData(&m, r.Vertices, r.Facets, /*SelectedOnly=*/true, pool);
    FitVertexCurvature(r.Vertices, stencilsOnly);
    AccumulateVertexAreas(r.Vertices, r.Facets);
    AssembleCurvatureGradient(r.Vertices, r.Gradient);
  };

  TRun fresh;
  run(fresh, nullptr, /*stencilsOnly=*/false);
  std::vector<TijVertexData> expected;
  for (TSysVertex* v : fresh.Vertices) {
    const TijVertexData* d = VertexData(v);
    expected.emplace_back();
    TijVertexData& e = expected.back();
    e.Ring = d->Ring;
    e.Index = d->Index;
    e.StencilCount = d->StencilCount;
    e.RingType = d->RingType;
    e.Area = d->Area;
    e.Normal = d->Normal;
    e.Curvature = d->Curvature;
    e.Operator.CopyFrom(d->Operator);
    e.Positions.CopyFrom(d->Positions);
    e.EnergyForm.CopyFrom(d->EnergyForm);
  }
  FreeCurvatureData(fresh.Vertices);

  TCurvatureDataPool pool;
  {
    TSysVertexPtrList all;
    TSysFacetPtrList facets;
    SetUpCurvatureData(&m, all, facets, /*SelectedOnly=*/false, &pool);
    FitVertexCurvature(all);
    AccumulateVertexAreas(all, facets);
    TDArray gradient;
    AssembleCurvatureGradient(all, gradient);
    FreeCurvatureData(all, &pool);
  }
  TRun pooled;
  run(pooled, &pool, /*stencilsOnly=*/true);
  ASSERT_EQ(pooled.Vertices.Count, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(pooled.Gradient, fresh.Gradient);
  int outside = 0;
  size_t k = 0;
  for (TSysVertex* v : pooled.Vertices) {
    const TijVertexData* d = VertexData(v);
    const TijVertexData& e = expected[k++];
    EXPECT_EQ(d->Ring, e.Ring);
    EXPECT_EQ(d->Index, e.Index);
    EXPECT_EQ(d->StencilCount, e.StencilCount);
    EXPECT_EQ(d->RingType, e.RingType);
    EXPECT_EQ(d->Area, e.Area);
    if (d->StencilCount == 0) {
      // Outside every stencil: not fitted, no form.
      ++outside;
      EXPECT_EQ(d->Operator.Rows(), 0);
      EXPECT_EQ(d->EnergyForm.Rows(), 0);
      continue;
    }
    EXPECT_TRUE(d->Operator.Equals(e.Operator));
    EXPECT_TRUE(d->Positions.Equals(e.Positions));
    EXPECT_TRUE(d->EnergyForm.Equals(e.EnergyForm));
    EXPECT_EQ(d->Normal.X, e.Normal.X);
    EXPECT_EQ(d->Normal.Y, e.Normal.Y);
    EXPECT_EQ(d->Normal.Z, e.Normal.Z);
    EXPECT_EQ(d->Curvature, e.Curvature);
  }
  EXPECT_GT(outside, 0) << "the grid's selection corners lie outside every stencil";
  FreeCurvatureData(pooled.Vertices, &pool);
  for (TSysVertex* q : m.Vertices) EXPECT_EQ(q->LinkTarget, nullptr);
}
