// Marching tetrahedra: spheres of radius 5 become closed, manifold meshes
// near the sphere, facing the positive side; a zero sample merges its
// crossings; the lattice of a zero-size box; the narrow band saves
// evaluations; a surface box samples only around the surface, on the same
// lattice; lattices that cannot be made are refused.

#include "meshops/kuMarchingTetrahedraComponentA.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A function given by a callable, counting its evaluations and the points
// it was asked at.
class TCountingFunction : public TkuImplicitFuncBase {
 public:
  explicit TCountingFunction(std::function<double(const TVector3f&)> F) : f_(std::move(F)) {}
  double Value(const TVector3f& p) override {
    ++Evaluations;
    Points.insert({p.X, p.Y, p.Z});
    return f_(p);
  }
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override {
    value = static_cast<float>(Value(p));
    gradient = {0, 0, 0};
  }
  int64_t Evaluations = 0;
  std::set<std::array<float, 3>> Points;

 private:
  std::function<double(const TVector3f&)> f_;
};

double SphereDistance(const TVector3f& p) {
  return std::sqrt(double{p.X} * p.X + double{p.Y} * p.Y + double{p.Z} * p.Z) - 5;
}

void SetBox(TkuImplicitFuncBase& f, float lo, float hi, double d) {
  f.BoxMin = {lo, lo, lo};
  f.BoxMax = {hi, hi, hi};
  f.SamplingDistance = d;
}

int32_t Polygonise(TkuImplicitFuncBase& f, TSysModel& m, bool cluster, bool narrow = false) {
  TkuMarchingTetrahedraComponentA c;
  c.ImplicitFunction = &f;
  c.OModel = &m;
  c.ApplyVertexClustering = cluster;
  c.UseNarrowBand = narrow;
  TGauge gauge;
  c.ProgressGauge = &gauge;
  const int32_t r = c.Execute();
  EXPECT_EQ(r, 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 100);
  return r;
}

double LargestSphereDeviation(TSysModel& m) {
  double worst = 0;
  for (TSysVertex* v : m.Vertices) worst = std::max(worst, std::fabs(SphereDistance(v->Position())));
  return worst;
}

// Facets whose normal points towards the centre of the sphere.
int CountInwardFacets(TSysModel& m) {
  int inward = 0;
  for (TSysFacet* f : m.Facets) {
    const TVector3f c =
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position());
    const TVector3f n = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                      VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
    if (VectorDot3f(n, c) <= 0) ++inward;
  }
  return inward;
}

TEST(MarchingTetrahedra, SphereIsClosedNearTheSurfaceAndFacesOutwards) {
  TkuImplicitFuncSphere sphere;
  sphere.SetRadius(5);
  sphere.SamplingDistance = 1;
  TSysModel plain, clustered;
  ASSERT_EQ(Polygonise(sphere, plain, false), 0);
  ASSERT_EQ(Polygonise(sphere, clustered, true), 0);
  EXPECT_LT(clustered.Vertices.Count, plain.Vertices.Count);
  for (TSysModel* m : {&plain, &clustered}) {
    SCOPED_TRACE(m == &plain ? "plain" : "clustered");
    ASSERT_GT(m->Facets.Count, 100);
    EXPECT_LE(LargestSphereDeviation(*m), 0.25);
    EXPECT_EQ(CountInwardFacets(*m), 0);
    meshopsfix::ExpectAdmeshClosed(*m);
  }
  meshopsfix::ExpectOpen3dManifold(clustered, "clustered sphere");
  meshfix::ExpectConsistent(clustered);
  // A model that has its links already keeps them exact facet by facet.
  TSysModel linked;
  linked.BuildVertexFacetLinks(/*UsePool=*/true);
  ASSERT_EQ(Polygonise(sphere, linked, true), 0);
  EXPECT_EQ(linked.Facets.Count, clustered.Facets.Count);
  meshfix::ExpectConsistent(linked);

  TkuImplicitFuncSphere flipped;
  flipped.SetRadius(5);
  flipped.SamplingDistance = 1;
  flipped.FlipOrientation = true;
  TSysModel inward;
  ASSERT_EQ(Polygonise(flipped, inward, true), 0);
  EXPECT_EQ(inward.Facets.Count, clustered.Facets.Count);
  EXPECT_EQ(CountInwardFacets(inward), inward.Facets.Count);
}

// The lattice as the component lays it out (row step, column step, origin).
struct TLatticeAxes {
  double Dx, Dy, Dz;
};
TLatticeAxes Axes(double d) {
  const double s = d * 0.94 * 7.656854249492380195 / 6;
  return {s / std::sqrt(2.0), s / 2, s / std::sqrt(2.0)};
}

TEST(MarchingTetrahedra, ZeroSampleMergesItsCrossings) {
  const double d = 1;
  const TLatticeAxes a = Axes(d);
  // Row 3, column 3, layer 3 of the 5 x 7 x 5 lattice over the box from 0
  // to 2: an odd layer holds the samples whose row and column are both odd
  // or both even, and all 14 neighbours of this one exist.
  const TVector3f zero{static_cast<float>(0 - 1.1 * a.Dx + 3 * a.Dx), static_cast<float>(0 - 1.1 * a.Dy + 3 * a.Dy),
                       static_cast<float>(0 - 1.2 * a.Dz + 3 * a.Dz)};
  auto value = [&](const TVector3f& p) { return p.X == zero.X && p.Y == zero.Y && p.Z == zero.Z ? 0.0 : 1.0; };
  for (bool cluster : {false, true}) {
    SCOPED_TRACE(cluster ? "clustered" : "plain");
    TCountingFunction f(value);
    SetBox(f, 0, 2, d);
    TSysModel m;
    ASSERT_EQ(Polygonise(f, m, cluster), 0);
    ASSERT_EQ(f.Points.count({zero.X, zero.Y, zero.Z}), 1u);
    // Every one of the 14 lattice edges at the sample crosses there.
    EXPECT_EQ(m.Vertices.Count, cluster ? 1 : 14);
    for (TSysVertex* v : m.Vertices) {
      EXPECT_FLOAT_EQ(v->X, zero.X);
      EXPECT_FLOAT_EQ(v->Y, zero.Y);
      EXPECT_FLOAT_EQ(v->Z, zero.Z);
    }
  }
}

TEST(MarchingTetrahedra, ZeroSizeBoxSamplesThreeLayersOfThreeByFour) {
  TCountingFunction f([](const TVector3f&) { return 1.0; });
  SetBox(f, 1, 1, 0.5);
  TSysModel m;
  ASSERT_EQ(Polygonise(f, m, true), 0);
  std::set<float> layers;
  std::set<std::pair<float, float>> columns;
  for (const auto& p : f.Points) layers.insert(p[2]), columns.insert({p[0], p[1]});
  EXPECT_EQ(layers.size(), 3u);
  EXPECT_EQ(columns.size(), 12u);
  // Half of each layer's samples are active.
  EXPECT_EQ(f.Evaluations, 3 * 6);
  EXPECT_EQ(m.Facets.Count, 0);
}

TEST(MarchingTetrahedra, NarrowBandEvaluatesLessForADistanceFunction) {
  TCountingFunction full(SphereDistance), band(SphereDistance);
  for (TkuImplicitFuncBase* f : {static_cast<TkuImplicitFuncBase*>(&full), static_cast<TkuImplicitFuncBase*>(&band)})
    SetBox(*f, -9, 9, 0.5);
  TSysModel a, b;
  ASSERT_EQ(Polygonise(full, a, true, false), 0);
  ASSERT_EQ(Polygonise(band, b, true, true), 0);
  EXPECT_LT(band.Evaluations * 2, full.Evaluations);
  EXPECT_EQ(b.Facets.Count, a.Facets.Count);
  EXPECT_LE(LargestSphereDeviation(b), 0.125);
  meshopsfix::ExpectAdmeshClosed(b);
}

// Positions of the mesh's vertices, for comparing two runs on one lattice.
std::multiset<std::array<float, 3>> VertexPositions(TSysModel& m) {
  std::multiset<std::array<float, 3>> out;
  for (TSysVertex* v : m.Vertices) out.insert({v->X, v->Y, v->Z});
  return out;
}

TEST(MarchingTetrahedra, SurfaceBoxSamplesOnlyAroundTheSurfaceOfTheSameLattice) {
  // The function's box is far larger than the sphere, as an offset's box is.
  auto run = [](bool narrow, bool window, TSysModel& m, TCountingFunction& f) {
    SetBox(f, -20, 20, 0.5);
    TkuMarchingTetrahedraComponentA c;
    c.ImplicitFunction = &f;
    c.OModel = &m;
    c.UseNarrowBand = narrow;
    c.UseSurfaceBox = window;
    c.SurfaceBoxMin = {-5, -5, -5};
    c.SurfaceBoxMax = {5, 5, 5};
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
  };
  TCountingFunction all(SphereDistance), windowed(SphereDistance), band(SphereDistance);
  TSysModel a, b, c;
  run(false, false, a, all);
  run(false, true, b, windowed);
  run(true, true, c, band);
  // The window's samples are samples of the whole lattice (its kinds and
  // layer parities kept), and fewer; the mesh is the same vertex for vertex.
  EXPECT_LT(windowed.Evaluations * 10, all.Evaluations);
  for (const auto& p : windowed.Points) ASSERT_EQ(all.Points.count(p), 1u) << p[0] << " " << p[1] << " " << p[2];
  EXPECT_EQ(b.Facets.Count, a.Facets.Count);
  EXPECT_EQ(VertexPositions(b), VertexPositions(a));
  EXPECT_EQ(c.Facets.Count, a.Facets.Count);
  EXPECT_LE(LargestSphereDeviation(c), 0.125);
  meshopsfix::ExpectAdmeshClosed(c);

  // A surface box beside the lattice leaves nothing to sample; one that is
  // not finite is refused.
  TkuImplicitFuncSphere sphere;
  SetBox(sphere, -20, 20, 0.5);
  for (float at : {100.0f, std::numeric_limits<float>::infinity()}) {
    TSysModel m;
    TkuMarchingTetrahedraComponentA k;
    k.ImplicitFunction = &sphere;
    k.OModel = &m;
    k.UseSurfaceBox = true;
    k.SurfaceBoxMin = {at, at, at};
    k.SurfaceBoxMax = {at + 1, at + 1, at + 1};
    if (std::isfinite(at)) {
      EXPECT_EQ(k.Execute(), 0) << k.MessageText;
    } else {
      EXPECT_EQ(k.Execute(), -1);
      EXPECT_EQ(k.MessageText, "Surface box of the implicit function is not finite");
    }
    EXPECT_EQ(m.Vertices.Count, 0);
  }
}

TEST(MarchingTetrahedra, RefusesLatticesThatCannotBeMade) {
  const float inf = std::numeric_limits<float>::infinity();
  struct TCase {
    const char* Name;
    double D;
    float Lo, Hi;
    const char* Message;
  } cases[] = {
      {"zero", 0, -1, 1, "Sampling distance equal to zero"},
      {"negative", -1, -1, 1, "Sampling distance must be a positive number"},
      {"not a number", std::nan(""), -1, 1, "Sampling distance must be a positive number"},
      {"tiny", 1e-6, -10, 10, "Sampling lattice too large: "},
      {"infinite box", 1, -inf, 1, "Bounding box of the implicit function is not finite"},
      {"reversed box", 1, 10, -10, "Bounding box of the implicit function is reversed"},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TkuImplicitFuncSphere f;
    SetBox(f, t.Lo, t.Hi, t.D);
    TSysModel m;
    TkuMarchingTetrahedraComponentA c;
    c.ImplicitFunction = &f;
    c.OModel = &m;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText.rfind(t.Message, 0), 0u) << c.MessageText;
    EXPECT_EQ(m.Vertices.Count, 0);
  }
}

}  // namespace
