// The projection triangulation on synthetic scans (a sphere, a plane and a
// saddle seen from six scanner positions, noise 0.01 along the scan
// direction), checked by outside tools: Open3D's manifold tests and CGAL's
// AABB distances both ways for the Hausdorff distance to the true surface.
// Then the run's edge cases and the tangent-plane helpers.

#include "meshops/ijTriangulateComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "TriangulateFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

constexpr double kTriangulateComponentAPi = std::numbers::pi;

struct TSurface {
  const char* Name;
  // A point of the surface, its unit normal, and whether the scans sample it.
  std::function<TVector3d(double, double)> Point;
  std::function<TVector3d(double, double)> Normal;
  double U0, U1, V0, V1;
  // The six scanner positions.
  std::vector<TVector3d> Scanners;
  // Spacing of each view's sampling grid in the parameters.
  int32_t Grid;
  // The surface's area.
  double Area;
};

TVector3d Unit(const TVector3d& v) { return VectorNormalize3d(v); }

TSurface Sphere() {
  TSurface s;
  s.Name = "sphere of 20 mm";
  s.Point = [](double u, double v) {
    return TVector3d{10 * std::cos(u) * std::sin(v), 10 * std::sin(u) * std::sin(v), 10 * std::cos(v)};
  };
  s.Normal = [](double u, double v) {
    return TVector3d{std::cos(u) * std::sin(v), std::sin(u) * std::sin(v), std::cos(v)};
  };
  s.U0 = 0, s.U1 = 2 * kTriangulateComponentAPi, s.V0 = 0, s.V1 = kTriangulateComponentAPi;
  s.Scanners = {{100, 0, 0}, {-100, 0, 0}, {0, 100, 0}, {0, -100, 0}, {0, 0, 100}, {0, 0, -100}};
  s.Grid = 0;
  s.Area = 4 * kTriangulateComponentAPi * 100;
  return s;
}

std::vector<TVector3d> Above() {
  std::vector<TVector3d> s;
  for (int k = 0; k < 6; ++k)
    s.push_back({60 * std::cos(k * kTriangulateComponentAPi / 3), 60 * std::sin(k * kTriangulateComponentAPi / 3), 80});
  return s;
}

TSurface Plane() {
  TSurface s;
  s.Name = "plane";
  s.Point = [](double u, double v) { return TVector3d{u, v, 0}; };
  s.Normal = [](double, double) { return TVector3d{0, 0, 1}; };
  s.U0 = -10, s.U1 = 10, s.V0 = -10, s.V1 = 10;
  s.Scanners = Above();
  s.Grid = 30;
  s.Area = 400;
  return s;
}

TSurface Saddle() {
  TSurface s;
  s.Name = "saddle";
  s.Point = [](double u, double v) { return TVector3d{u, v, (u * u - v * v) / 40}; };
  s.Normal = [](double u, double v) { return Unit({-u / 20, v / 20, 1}); };
  s.U0 = -10, s.U1 = 10, s.V0 = -10, s.V1 = 10;
  s.Scanners = Above();
  s.Grid = 30;
  // sqrt(1 + (u/20)^2 + (v/20)^2) summed over the square.
  s.Area = 0;
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 200; ++j) {
      const double u = -10 + 0.1 * (i + 0.5), v = -10 + 0.1 * (j + 0.5);
      s.Area += 0.01 * std::sqrt(1 + u * u / 400 + v * v / 400);
    }
  return s;
}

// Each view samples the surface anew (a Fibonacci sphere turned at random,
// or a jittered grid) and keeps what its scanner sees at less than 70
// degrees; the scan direction points back to the scanner.
void MakeScan(const TSurface& s, TSysModel& m, uint32_t seed = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1), noise(-0.01, 0.01);
  auto add = [&](const TVector3d& p, const TVector3d& n, const TVector3d& scanner) {
    const TVector3d d = Unit(VectorSub3d(scanner, p));
    if (VectorDot3d(d, n) < 0.34) return;
    const TVector3d q = VectorAdd3d(p, VectorScale3d(d, noise(rng)));
    TSysVertex* v = m.Vertices.Add({float(q.X), float(q.Y), float(q.Z)});
    v->SetScanData({float(d.X), float(d.Y), float(d.Z)}, 0);
  };
  for (const TVector3d& scanner : s.Scanners) {
    if (s.Grid == 0) {
      const int n = 9000;
      const double golden = kTriangulateComponentAPi * (3 - std::sqrt(5.0)),
                   turn = 2 * kTriangulateComponentAPi * unit(rng), tilt = unit(rng);
      for (int i = 0; i < n; ++i) {
        const double z = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - z * z), a = golden * i + turn;
        const double v = std::acos(std::clamp(z * std::cos(tilt) + r * std::sin(a) * std::sin(tilt), -1.0, 1.0));
        const double u = std::atan2(r * std::sin(a) * std::cos(tilt) - z * std::sin(tilt), r * std::cos(a));
        add(s.Point(u, v), s.Normal(u, v), scanner);
      }
    } else {
      const double du = (s.U1 - s.U0) / s.Grid, dv = (s.V1 - s.V0) / s.Grid;
      for (int i = 0; i <= s.Grid; ++i)
        for (int j = 0; j <= s.Grid; ++j) {
          const double u = std::clamp(s.U0 + du * (i + unit(rng) - 0.5), s.U0, s.U1);
          const double v = std::clamp(s.V0 + dv * (j + unit(rng) - 0.5), s.V0, s.V1);
          add(s.Point(u, v), s.Normal(u, v), scanner);
        }
    }
  }
}

// A fine triangulated copy of the true surface (inset by Inset in the
// parameters of the open ones), as OFF.
void WriteTruth(const TSurface& s, const std::string& file, double inset) {
  const int nu = 300, nv = 300;
  const bool closed = s.Grid == 0;
  const double u0 = s.U0 + (closed ? 0 : inset), u1 = s.U1 - (closed ? 0 : inset);
  const double v0 = s.V0 + (closed ? 0 : inset), v1 = s.V1 - (closed ? 0 : inset);
  std::ofstream out(file);
  out.precision(9);
  out << "OFF\n" << (nu + 1) * (nv + 1) << ' ' << 2 * nu * nv << " 0\n";
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      const TVector3d p = s.Point(u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv);
      out << p.X << ' ' << p.Y << ' ' << p.Z << '\n';
    }
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      const int a = i * (nv + 1) + j, b = a + nv + 1;
      out << "3 " << a << ' ' << b << ' ' << b + 1 << "\n3 " << a << ' ' << b + 1 << ' ' << a + 1 << '\n';
    }
}

// The mesh as separate facets split in four at their side midpoints, so
// that distances from its vertices sample the facets' insides too.
void WriteSampledMesh(TSysModel& m, const std::string& file) {
  std::ofstream out(file);
  out.precision(9);
  out << "OFF\n" << 6 * m.Facets.Count << ' ' << 4 * m.Facets.Count << " 0\n";
  for (TSysFacet* f : m.Facets) {
    TVector3d c[6];
    for (int k = 0; k < 3; ++k) c[k] = Vector3fTo3d(f->Vertex[k]->Position());
    for (int k = 0; k < 3; ++k) c[3 + k] = VectorScale3d(VectorAdd3d(c[k], c[(k + 1) % 3]), 0.5);
    for (const TVector3d& p : c) out << p.X << ' ' << p.Y << ' ' << p.Z << '\n';
  }
  for (int32_t i = 0; i < m.Facets.Count; ++i) {
    const int b = 6 * i;
    out << "3 " << b << ' ' << b + 3 << ' ' << b + 5 << "\n3 " << b + 3 << ' ' << b + 1 << ' ' << b + 4 << "\n3 "
        << b + 5 << ' ' << b + 4 << ' ' << b + 2 << "\n3 " << b + 3 << ' ' << b + 4 << ' ' << b + 5 << '\n';
  }
}

double CgalLargestDistance(const std::string& tool, const std::string& surface, const std::string& points) {
  std::istringstream answer(testsupport::RunCommand("'" + tool + "' '" + surface + "' '" + points + "'"));
  double lo = -1, mean = -1, hi = -1;
  answer >> lo >> mean >> hi;
  return hi;
}

double CornerAngle(const TSysFacet* f, int k) {
  const TVector3d a = Vector3fTo3d(f->Vertex[k]->Position());
  const TVector3d b = VectorSub3d(Vector3fTo3d(f->Vertex[(k + 1) % 3]->Position()), a);
  const TVector3d c = VectorSub3d(Vector3fTo3d(f->Vertex[(k + 2) % 3]->Position()), a);
  return std::acos(std::clamp(VectorDot3d(Unit(b), Unit(c)), -1.0, 1.0));
}

TEST(TijTriangulateComponentA, ScansBecomeManifoldMeshesNearTheSurface) {
  const std::string cgal = testsupport::ToolPath("cgal_offset_distance");
  for (const TSurface& s : {Sphere(), Plane(), Saddle()}) {
    SCOPED_TRACE(s.Name);
    TSysModel m;
    MakeScan(s, m);
    const int32_t points = m.Vertices.Count;
    std::set<std::tuple<float, float, float>> input;
    for (TSysVertex* v : m.Vertices) input.insert({v->X, v->Y, v->Z});
    // The spacing of the points as a whole (the views overlap at random).
    const double spacing = std::sqrt(s.Area / points);

    TijTriangulateComponentA c;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    const trifix::TTopology t = trifix::Topology(m);
    EXPECT_EQ(t.Overfull + t.SameDirection, 0);
    EXPECT_LE(m.Vertices.Count, points);
    EXPECT_GE(m.Facets.GetArea(), 0.95 * s.Area) << "covered";
    // Also where views whose scan directions are never neighbours overlap
    // (the sphere's six square views).
    EXPECT_LE(m.Facets.GetArea(), 1.03 * s.Area) << "covered once";
    meshopsfix::ExpectOpen3dManifold(m, s.Name);
    std::set<const TSysVertex*> used;
    for (TSysFacet* f : m.Facets) used.insert(f->Vertex, f->Vertex + 3);
    EXPECT_GE(m.Facets.Count, 1.85 * double(used.size())) << "about two facets per vertex";
    // A point left out lies on the sheet of another view.
    int32_t loose = 0;
    for (TSysVertex* v : m.Vertices) {
      TSysFacet* f = nullptr;
      TVector3f q;
      if (used.count(v) == 0 && std::fabs(m.Facets.GetSearchCube()->FindClosest(v->Position(), f, q, 0.5f)) > 0.5f)
        ++loose;
    }
    EXPECT_LE(loose, 0.01 * points) << "nearly every point is used or covered";
    if (s.Grid != 0) {
      EXPECT_GE(used.size(), 0.99 * points) << "nearly every point is used";
    }
    if (!cgal.empty()) {
      TTempDir dir;
      const std::string truth = dir.File("truth.off"), inner = dir.File("inner.off"), sampled = dir.File("s.off");
      WriteTruth(s, truth, 0);
      WriteTruth(s, inner, 1.5 * spacing);
      WriteSampledMesh(m, sampled);
      const double toSurface = CgalLargestDistance(cgal, truth, sampled);
      const double toMesh = CgalLargestDistance(cgal, sampled, inner);
      EXPECT_GE(toSurface, 0);
      EXPECT_LT(toSurface, 1.5 * spacing) << "mesh to surface, spacing " << spacing;
      EXPECT_GE(toMesh, 0);
      EXPECT_LT(toMesh, 1.5 * spacing) << "surface to mesh, spacing " << spacing;
    }

    // Without the closing swap (whose smoothing moves vertices) every vertex
    // stays an input point.
    TSysModel raw;
    MakeScan(s, raw);
    TijTriangulateComponentA plain;
    plain.OModel = &raw;
    plain.IsCloseSmallHoles = false;
    ASSERT_EQ(plain.Execute(), 0) << plain.MessageText;
    int32_t moved = 0, needles = 0;
    for (TSysVertex* v : raw.Vertices) moved += input.count({v->X, v->Y, v->Z}) == 0;
    for (TSysFacet* f : raw.Facets) {
      const double a[3] = {CornerAngle(f, 0), CornerAngle(f, 1), CornerAngle(f, 2)};
      needles += std::min({a[0], a[1], a[2]}) < 0.05;
    }
    EXPECT_EQ(moved, 0);
    // Needles (a corner under 3 degrees) come only where two views' points
    // nearly coincide.
    EXPECT_LE(needles, raw.Facets.Count / 20);
    EXPECT_EQ(trifix::Topology(raw).Overfull, 0);
  }
  // With every direction accepted the sphere's views make one sheet that
  // covers it once.
  TSysModel m;
  MakeScan(Sphere(), m);
  TijTriangulateComponentA c;
  c.OModel = &m;
  c.MinNeighbourVeDotProd = -1;
  c.IsCloseSmallHoles = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_GE(m.Facets.GetArea(), 0.95 * Sphere().Area);
  EXPECT_LE(m.Facets.GetArea(), 1.01 * Sphere().Area) << "covered once";
}

}  // namespace

namespace {

TSysVertex* AddPoint(TSysModel& m, double x, double y, double z = 0) {
  TSysVertex* v = m.Vertices.Add({float(x), float(y), float(z)});
  v->SetScanData({0, 0, 1}, 0);
  return v;
}

bool AnyFacetHolds(TSysModel& m, const TSysVertex* v) {
  for (TSysFacet* f : m.Facets)
    if (f->HasVertex(v)) return true;
  return false;
}

// The first vertex's step alone, without the hole closing.
void RunOneStep(TSysModel& m, TijTriangulateComponentA& c) {
  c.OModel = &m;
  c.TriangulateIterations = 1;
  c.MaxTriangulateRadius = 5;
  c.IsCloseSmallHoles = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.StepsRun(), 1);
}

// Every facet is one of Centre's fan and faces the scanner above.
void ExpectFanAt(TSysModel& m, const TSysVertex* centre) {
  for (TSysFacet* f : m.Facets) {
    EXPECT_TRUE(f->HasVertex(centre));
    EXPECT_GT(f->Normal.Z, 0) << "facing the scanner";
  }
}

// One vertex step (the first vertex) on a centre with neighbours around it.
TEST(TijTriangulateComponentA, OneStepJoinsTheCentreToItsVisibleNeighbours) {
  {
    SCOPED_TRACE("two neighbours at one angle: the nearer is used");
    TSysModel m;
    TSysVertex* centre = AddPoint(m, 0, 0);
    for (int k = 0; k < 6; ++k)
      AddPoint(m, std::cos(k * kTriangulateComponentAPi / 3), std::sin(k * kTriangulateComponentAPi / 3));
    TSysVertex* far = AddPoint(m, 1.5, 0);
    TijTriangulateComponentA c;
    ASSERT_NO_FATAL_FAILURE(RunOneStep(m, c));
    EXPECT_EQ(m.Facets.Count, 6);
    EXPECT_FALSE(AnyFacetHolds(m, far));
    ExpectFanAt(m, centre);
    EXPECT_EQ(centre->VertexColor, 0xFFFFFFu) << "the last step's vertex is white";
  }
  {
    SCOPED_TRACE("a gap wider than 2.094 rad stays open");
    TSysModel m;
    AddPoint(m, 0, 0);
    for (double deg : {0.0, 60.0, 120.0, 270.0})
      AddPoint(m, std::cos(deg * kTriangulateComponentAPi / 180), std::sin(deg * kTriangulateComponentAPi / 180));
    TijTriangulateComponentA c;
    ASSERT_NO_FATAL_FAILURE(RunOneStep(m, c));
    EXPECT_EQ(m.Facets.Count, 3);
    for (TSysFacet* f : m.Facets) {
      bool at120 = false, at270 = false;
      for (const TSysVertex* v : f->Vertex) {
        at120 |= v->X < -0.4f && v->Y > 0.8f;
        at270 |= v->Y < -0.9f;
      }
      EXPECT_FALSE(at120 && at270) << "no facet over the wide gap";
    }
  }
}

// A grid of points in the plane z = 0, seen from above.
void MakeGridPoints(TSysModel& m, int n, double h) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) AddPoint(m, i * h, j * h);
}

TEST(TijTriangulateComponentA, RunEdgeCases) {
  {
    TijTriangulateComponentA c;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "OModel = NIL");
  }
  {
    TSysModel m;
    TijTriangulateComponentA c;
    c.OModel = &m;
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(m.Facets.Count, 0);
  }
  {
    SCOPED_TRACE("fewer than seven points: the spacing of those there are");
    TSysModel m;
    AddPoint(m, 0, 0);
    AddPoint(m, 0.1, 0);
    AddPoint(m, 0, 0.3);
    TijTriangulateComponentA c;
    c.OModel = &m;
    c.BadFlatessVerticesPercent = 0;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_NEAR(c.GetAverageSpacing(), 0.2, 1e-6);
    TSysModel one;
    AddPoint(one, 0, 0);
    TijTriangulateComponentA d;
    d.OModel = &one;
    d.BadFlatessVerticesPercent = 0;
    ASSERT_EQ(d.Execute(), 0) << d.MessageText;
    EXPECT_DOUBLE_EQ(d.GetAverageSpacing(), d.MaxTriangulateRadius);
  }
  {
    SCOPED_TRACE("equal flatness everywhere, and exact duplicates that wait in the queue");
    for (bool deleteDuplicates : {true, false}) {
      TSysModel m;
      MakeGridPoints(m, 20, 0.2);
      std::vector<TSysVertex*> copies;
      for (TSysVertex* v : m.Vertices) copies.push_back(v);
      for (size_t i = 0; i < copies.size(); i += 7) AddPoint(m, copies[i]->X, copies[i]->Y);
      TijTriangulateComponentA c;
      c.OModel = &m;
      c.BadFlatessVerticesPercent = 0;
      c.MinPatchFacets = 1;
      c.DeleteDuplicates = deleteDuplicates;
      ASSERT_EQ(c.Execute(), 0) << c.MessageText;
      EXPECT_EQ(m.Vertices.Count, deleteDuplicates ? 400 : 458);
      EXPECT_GE(m.Facets.Count, 2 * 19 * 19 * 9 / 10);
      EXPECT_EQ(trifix::Topology(m).Overfull + trifix::Topology(m).SameDirection, 0);
      meshopsfix::ExpectOpen3dManifold(m, "grid");
    }
  }
}

// The 6 x 6 grid meshed (added behind the points already there), two facets
// per cell but those Keep (cell i, j and facet 0 or 1) refuses; answers the
// grid's vertices.
std::vector<TSysVertex*> MakeGridMesh(TSysModel& m, double h, const std::function<bool(int, int, int)>& keep) {
  const int32_t before = m.Vertices.Count;
  MakeGridPoints(m, 6, h);
  std::vector<TSysVertex*> v;
  int32_t at = 0;
  for (TSysVertex* p : m.Vertices)
    if (at++ >= before) v.push_back(p);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      TSysVertex *a = v[j * 6 + i], *b = v[j * 6 + i + 1], *c = v[j * 6 + i + 7], *d = v[j * 6 + i + 6];
      if (keep(i, j, 0)) m.AddFacet(a, b, c);
      if (keep(i, j, 1)) m.AddFacet(a, c, d);
    }
  return v;
}

TEST(TijTriangulateComponentA, NearbyFacetEdgesAndAnInputModel) {
  // The rim edges of facets near each step are more boundary segments; the
  // scan comes in as IModel and the output is built on its copy.
  TSysModel scan, out;
  MakeScan(Plane(), scan);
  TijTriangulateComponentA c;
  c.IModel = &scan;
  c.OModel = &out;
  c.UseNearbyFacetEdges = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(scan.Facets.Count, 0);
  EXPECT_GE(out.Facets.Count, 1.85 * out.Vertices.Count * 0.98);
  EXPECT_EQ(trifix::Topology(out).Overfull + trifix::Topology(out).SameDirection, 0);
  meshopsfix::ExpectOpen3dManifold(out, "nearby facet edges");
}

TEST(TijTriangulateComponentA, StepLessRunFillsThreeAndFourEdgeHoles) {
  TSysModel m;
  MakeGridMesh(m, 1, [](int i, int j, int k) { return !(i == 1 && j == 1) && !(i == 3 && j == 3 && k == 1); });
  // Cell (1, 1) lost both facets (a four-edge hole), cell (3, 3) one (three).
  ASSERT_EQ(m.Facets.Count, 50 - 3);
  TijTriangulateComponentA c;
  c.OModel = &m;
  c.TriangulateIterations = 0;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.StepsRun(), 0);
  EXPECT_EQ(m.Facets.Count, 50);
  EXPECT_EQ(trifix::Topology(m).Rim, 20) << "only the outer rim is left";
  EXPECT_EQ(trifix::Topology(m).SameDirection + trifix::Topology(m).Overfull, 0);
}

TEST(TijTriangulateComponentA, ExtendingAMeshKeepsItsInsideAndDropsPointsOnIt) {
  TSysModel m;
  const std::vector<TSysVertex*> v = MakeGridMesh(m, 0.2, [](int, int, int) { return true; });
  // A second layer of points just above the mesh, and a strip of new
  // points beside it.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) AddPoint(m, 0.1 + 0.2 * i, 0.1 + 0.2 * j, 0.05);
  for (int j = 0; j < 6; ++j)
    for (int i = 1; i <= 3; ++i) AddPoint(m, 1.0 + 0.2 * i, 0.2 * j);
  std::vector<std::pair<TSysVertex*, std::set<TSysFacet*>>> inside;
  m.BuildVertexFacetLinks(true);
  for (int j = 1; j < 5; ++j)
    for (int i = 1; i < 5; ++i) {
      std::set<TSysFacet*> fs;
      for (TSysFacet* f : FacetsOf(v[j * 6 + i])) fs.insert(f);
      inside.push_back({v[j * 6 + i], fs});
    }
  TijTriangulateComponentA c;
  c.OModel = &m;
  c.ExtendExistingMesh = true;
  c.MinPatchFacets = 1;
  c.BadFlatessVerticesPercent = 0;
  c.IsCloseSmallHoles = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(m.Vertices.Count, 36 + 18) << "the layer above the mesh is gone";
  m.BuildVertexFacetLinks(true);
  for (const auto& [vertex, facets] : inside) {
    std::set<TSysFacet*> now;
    for (TSysFacet* f : FacetsOf(vertex)) now.insert(f);
    EXPECT_EQ(now, facets) << "an inside vertex of the old mesh keeps its facets";
  }
  EXPECT_GT(m.Facets.Count, 50 + 20) << "the strip beside it is meshed on";
  EXPECT_EQ(trifix::Topology(m).SameDirection + trifix::Topology(m).Overfull, 0);
}

TEST(TijTriangulateComponentA, TangentPlaneHelpers) {
  TijSqrSinThetaToThetaTable table;
  for (double deg = 0; deg < 360; deg += 7.5) {
    const double a = deg * kTriangulateComponentAPi / 180;
    EXPECT_NEAR(PolarAngle(table, 3 * std::cos(a), 3 * std::sin(a)), a, 2e-3) << deg;
  }
  EXPECT_EQ(PolarAngle(table, 0, 0), 0);
  EXPECT_EQ(CyclicNext(0, 3), 1);
  EXPECT_EQ(CyclicNext(2, 3), 0);
  for (auto [i, n] : {std::pair{3, 3}, std::pair{0, -1}}) {
    try {
      CyclicNext(i, n);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid parameter.");
    }
  }
  EXPECT_TRUE(SegmentsIntersect2d({0, 0}, {2, 2}, {0, 2}, {2, 0}));
  EXPECT_TRUE(SegmentsIntersect2d({0, 0}, {1, 1}, {1, 1}, {2, 0})) << "touching ends count";
  EXPECT_FALSE(SegmentsIntersect2d({0, 0}, {1, 1}, {2, 0}, {3, -1}));
  EXPECT_FALSE(SegmentsIntersect2d({0, 0}, {1, 0}, {0, 1}, {1, 1})) << "parallel";
  const TVector2d x = LineIntersection2d({0, 0}, {1, 1}, {0, 2}, {2, 0});
  EXPECT_NEAR(x.X, 1, 1e-12);
  EXPECT_NEAR(x.Y, 1, 1e-12);
  try {
    LineIntersection2d({0, 0}, {1, 0}, {0, 1}, {1, 1});
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The two lines do not intersect.");
  }
}

}  // namespace

namespace {

TEST(TijTriangulateComponentA, CoveredSectorsRunFromAStartToTheLastEndThatFollows) {
  struct TCase {
    const char* What;
    std::vector<std::pair<double, int>> Entries;  // angle in degrees, tag
    std::vector<std::pair<double, bool>> Probes;  // angle in degrees, covered
  };
  const TCase cases[] = {
      {"two sectors",
       {{0, 0}, {90, 1}, {180, 0}, {270, 1}},
       {{135, true}, {90, true}, {180, true}, {300, true}, {0, true}, {45, false}, {200, false}}},
      {"a sector past angle 0", {{0, 0}, {270, 1}}, {{300, true}, {0, true}, {10, false}, {180, false}}},
      {"two ends in a row: to the last of them",
       {{10, 1}, {60, 0}, {100, 0}, {200, 1}},
       {{80, true}, {99, true}, {150, false}, {250, false}, {5, false}}},
      {"ends follow cyclically: past angle 0 to the last", {{0, 0}, {90, 1}, {180, 0}}, {{270, true}, {45, false}}},
      {"a start followed by a start covers nothing", {{30, 1}, {200, 1}}, {{100, false}, {300, false}}},
  };
  TijSqrSinThetaToThetaTable table;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TijProjVertex> entries(c.Entries.size());
    TijInvisibleRanges ranges;
    for (size_t i = 0; i < entries.size(); ++i) {
      const double a = c.Entries[i].first * kTriangulateComponentAPi / 180;
      entries[i].Set(table, {std::cos(a), std::sin(a)}, nullptr);
      entries[i].Angle = a;
      ranges.Entries.push_back(&entries[i]);
      ranges.Tags.push_back(static_cast<uint8_t>(c.Entries[i].second));
    }
    for (auto [deg, covered] : c.Probes) EXPECT_EQ(ranges.Covers(deg * kTriangulateComponentAPi / 180), covered) << deg;
  }
}

// A fan of projections (angle in degrees, distance from the centre) sorted by
// angle as the vertex step hands it to the needle filter.
struct TFan {
  std::deque<TijProjVertex> Items;
  std::vector<TijProjVertex*> Sorted;
  TFan(const TijSqrSinThetaToThetaTable& table, const std::vector<std::pair<double, double>>& points) {
    for (auto [deg, r] : points) {
      Items.emplace_back();
      const double a = deg * kTriangulateComponentAPi / 180;
      Items.back().Set(table, {r * std::cos(a), r * std::sin(a)}, nullptr);
      if (deg == 0) Items.back().Angle = 0;
      Sorted.push_back(&Items.back());
    }
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const TijProjVertex* a, const TijProjVertex* b) { return a->Angle < b->Angle; });
    for (size_t i = 0; i < Sorted.size(); ++i) Sorted[i]->Position = static_cast<int32_t>(i);
  }
  bool Active(size_t i) const { return Items[i].Active; }
};

TEST(TijTriangulateComponentA, NeedleFilterDropsNeighboursBehindAChordOfTheFan) {
  TijSqrSinThetaToThetaTable table;
  TijSliverTriangles filter;
  const TijInvisibleRanges none;
  // S at 0 degrees, U at 40, T at 80 and two more round the circle: the
  // fan from S reaches T over U unless U lies near the chord S-T; U nearer
  // the centre is the next target itself.
  for (auto [r, kept] : {std::pair{1.0, false}, std::pair{0.8, true}, std::pair{0.5, true}}) {
    SCOPED_TRACE(r);
    TFan fan(table, {{0, 1}, {40, r}, {80, 1}, {180, 1}, {270, 1}});
    filter.Run(table, fan.Sorted, none);
    EXPECT_EQ(fan.Active(1), kept);
    for (size_t i : {0, 2, 3, 4}) EXPECT_TRUE(fan.Active(i)) << i;
  }
  {
    SCOPED_TRACE("two at one angle: the nearer stays, whichever comes first");
    for (bool nearFirst : {true, false}) {
      const std::pair<double, double> near{90, 0.5}, far{90, 0.9};
      TFan fan(table, {{0, 1}, nearFirst ? near : far, nearFirst ? far : near, {180, 1}, {270, 1}});
      filter.Run(table, fan.Sorted, none);
      EXPECT_TRUE(fan.Active(nearFirst ? 1 : 2));
      EXPECT_FALSE(fan.Active(nearFirst ? 2 : 1));
    }
  }
  {
    SCOPED_TRACE("between covered sectors the fan runs from an end to the next start only");
    TFan fan(table, {{0, 1}, {40, 1}, {80, 1}, {180, 1}, {220, 1}, {260, 1}});
    TijInvisibleRanges ranges;
    ranges.Entries = {fan.Sorted[3], fan.Sorted[5]};
    ranges.Tags = {0, 1};
    filter.Run(table, fan.Sorted, ranges);
    EXPECT_FALSE(fan.Active(4)) << "inside the filtered fan";
    for (size_t i : {0, 1, 2, 3, 5}) EXPECT_TRUE(fan.Active(i)) << i;
  }
  {
    SCOPED_TRACE("a sector entry that is not in the fan");
    TFan fan(table, {{0, 1}, {90, 1}, {180, 1}});
    TijProjVertex stranger;
    stranger.Set(table, {1, 1}, nullptr);
    TijInvisibleRanges ranges;
    ranges.Entries = {&stranger, fan.Sorted[1]};
    ranges.Tags = {0, 1};
    try {
      filter.Run(table, fan.Sorted, ranges);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Boundary vertex not found.");
    }
  }
}

// Two views of a strip seen square-on from either side (scan directions 90
// degrees apart, so never neighbours) that overlap in the middle: one sheet
// over the overlap, not one for each view.
TEST(TijTriangulateComponentA, SquareOnViewsThatOverlapMakeOneSheet) {
  TSysModel m;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> jitter(-0.04, 0.04), noise(-0.01, 0.01);
  const double r = std::sqrt(0.5);
  for (const auto& [dx, x0, x1] : {std::tuple{r, -6.0, 2.0}, std::tuple{-r, -2.0, 6.0}})
    for (double x = x0; x <= x1 + 1e-9; x += 0.2)
      for (double y = -4; y <= 4 + 1e-9; y += 0.2) {
        const double e = noise(rng);
        TSysVertex* v = m.Vertices.Add({float(x + jitter(rng) + dx * e), float(y + jitter(rng)), float(r * e)});
        v->SetScanData({float(dx), 0, float(r)}, 0);
      }
  TijTriangulateComponentA c;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const double area = 12 * 8;
  EXPECT_GE(m.Facets.GetArea(), 0.95 * area);
  EXPECT_LE(m.Facets.GetArea(), 1.03 * area);
  // Seen from above, no point of the strip lies under two facets.
  constexpr int kNx = 120, kNy = 80;
  std::vector<int32_t> over(kNx * kNy, 0);
  for (TSysFacet* f : m.Facets) {
    TVector3d p[3];
    for (int k = 0; k < 3; ++k) p[k] = Vector3fTo3d(f->Vertex[k]->Position());
    const double lo = std::min({p[0].X, p[1].X, p[2].X}), hi = std::max({p[0].X, p[1].X, p[2].X});
    const double bottom = std::min({p[0].Y, p[1].Y, p[2].Y}), top = std::max({p[0].Y, p[1].Y, p[2].Y});
    for (int i = std::max(0, int((lo + 5.95) / 0.1)); i < kNx; ++i) {
      const double x = -5.95 + 0.1 * i;
      if (x > hi) break;
      for (int j = std::max(0, int((bottom + 3.95) / 0.1)); j < kNy; ++j) {
        const double y = -3.95 + 0.1 * j;
        if (y > top) break;
        auto side = [&](int k) {
          const TVector3d &a = p[k], &b = p[(k + 1) % 3];
          return (b.X - a.X) * (y - a.Y) - (b.Y - a.Y) * (x - a.X);
        };
        const double s0 = side(0), s1 = side(1), s2 = side(2);
        over[i * kNy + j] += (s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0);
      }
    }
  }
  const auto twice = std::count_if(over.begin(), over.end(), [](int32_t n) { return n > 1; });
  EXPECT_EQ(twice, 0);
  // The two views' sheets are joined: no gap where they meet.
  int32_t open = 0;
  for (int i = 5; i < kNx - 5; ++i)
    for (int j = 5; j < kNy - 5; ++j) open += over[i * kNy + j] == 0;
  EXPECT_EQ(open, 0);
  meshopsfix::ExpectOpen3dManifold(m, "two square-on views");
}

// The two sides of a thin plate, seen from either side, stay two sheets.
TEST(TijTriangulateComponentA, TheSidesOfAThinPlateStayApart) {
  TSysModel m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(-0.04, 0.04);
  for (const float side : {1.0f, -1.0f})
    for (double x = -3; x <= 3 + 1e-9; x += 0.2)
      for (double y = -3; y <= 3 + 1e-9; y += 0.2) {
        TSysVertex* v = m.Vertices.Add({float(x + jitter(rng)), float(y + jitter(rng)), side > 0 ? 0.0f : -0.3f});
        v->SetScanData({0, 0, side}, 0);
      }
  TijTriangulateComponentA c;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_GE(m.Facets.GetArea(), 0.95 * 2 * 36);
  EXPECT_LE(m.Facets.GetArea(), 1.03 * 2 * 36);
  int32_t across = 0;
  for (TSysFacet* f : m.Facets) {
    const float z0 = f->Vertex[0]->Z;
    across += f->Vertex[1]->Z != z0 || f->Vertex[2]->Z != z0;
  }
  EXPECT_EQ(across, 0);
}

TEST(TijTriangulateComponentA, AStepRespectsTheFacetsAlreadyThere) {
  {
    SCOPED_TRACE("a neighbour inside the sector an existing facet covers takes no part");
    TSysModel m;
    TSysVertex* centre = AddPoint(m, 0, 0);
    TSysVertex* a = AddPoint(m, 1, 0);
    TSysVertex* b = AddPoint(m, 0, 1);
    TSysVertex* inside = AddPoint(m, 0.3, 0.3);
    for (double deg : {130.0, 170.0, 215.0, 260.0, 305.0})
      AddPoint(m, std::cos(deg * kTriangulateComponentAPi / 180), std::sin(deg * kTriangulateComponentAPi / 180));
    m.AddFacet(centre, a, b);
    TijTriangulateComponentA c;
    ASSERT_NO_FATAL_FAILURE(RunOneStep(m, c));
    EXPECT_GT(m.Facets.Count, 1);
    EXPECT_FALSE(AnyFacetHolds(m, inside));
    ExpectFanAt(m, centre);
    EXPECT_EQ(trifix::Topology(m).Overfull + trifix::Topology(m).SameDirection, 0);
  }
  {
    SCOPED_TRACE("a surrounded mesh gains nothing; a point just above it is refused");
    // Every flatness equal (each point alone in its flatness radius), so the
    // point comes first, while the mesh's vertices are still untouched.
    TSysModel m;
    TSysVertex* above = AddPoint(m, 0.45, 0.53, 0.05);
    MakeGridMesh(m, 0.2, [](int, int, int) { return true; });
    TijTriangulateComponentA c;
    c.OModel = &m;
    c.RadiusForFlatness = 0.01;
    c.IsCloseSmallHoles = false;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(m.Facets.Count, 50);
    EXPECT_FALSE(AnyFacetHolds(m, above));
    EXPECT_GE(c.SkippedCount(), 1);
  }
}

}  // namespace
