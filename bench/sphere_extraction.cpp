// Sphere extraction on a 300,000-point gauge scan holding three spheres,
// beside CGAL's efficient RANSAC restricted to spheres on the same points.
//
//   bench_sphere_extraction [--rounds N]   (release preset; default 3)
//
// The scan: spheres of radius 12, 9 and 6 mm with 99,000 points each (radial
// noise +-0.05 mm) and 3,000 stray points scattered through their box. (Much
// more scatter gives ours spheres of stray points: a 50 mm sphere's 1 mm
// band through 60,000 stray points in the box holds more than 500 of them,
// and ours has no connectivity test to reject such a sphere.) Ours:
// TewSphereExtraction with its defaults (tolerance 0.5, at least 500 points)
// from a fixed seed. CGAL: inlier distance 0.1, cluster gap 1 mm, at least
// 500 points, with the true radial normals on the sphere points (random
// ones on the scatter), so that it gets the best start it can have. Both
// single-threaded. Printed beside the times: how many spheres each found and
// the largest error of a found centre and radius.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/wyMath3DUnit.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "tests/scanproc/CgalSpheres.h"
#include "tests/scanproc/SphereFixtures.h"

namespace {

const TVector3f kCentres[3] = {{-30, 0, 0}, {5, 20, 3}, {30, -5, -4}};
const float kRadii[3] = {12.0f, 9.0f, 6.0f};
constexpr int kPerSphere = 99000, kScatter = 3000;

void FillModel(TSysModel& m) {
  std::mt19937 rng(21);
  for (int k = 0; k < 3; ++k) spherefix::AddSpherePoints(m, kCentres[k], kRadii[k], kPerSphere, 0.05f, rng);
  spherefix::AddScattered(m, kScatter, 45.0f, rng);
}

std::vector<cgalspheres::TPointWithNormal> CgalPoints() {
  TSysModel m;
  FillModel(m);
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0, 1);
  std::vector<cgalspheres::TPointWithNormal> points;
  int i = 0;
  for (const TSysVertex* v : m.Vertices) {
    TVector3f n{float(g(rng)), float(g(rng)), float(g(rng))};
    if (i < 3 * kPerSphere) n = VectorSub3f(v->Position(), kCentres[i / kPerSphere]);
    n = VectorNormalize3f(n);
    points.push_back({{v->X, v->Y, v->Z}, {n.X, n.Y, n.Z}});
    ++i;
  }
  return points;
}

// The largest centre and radius errors of the found spheres against the
// nearest true sphere.
void Errors(const std::vector<cgalspheres::TSphere>& found, benchmark::State& state) {
  double centre = 0, radius = 0;
  for (const auto& s : found) {
    int best = 0;
    double bestD = 1e30;
    for (int k = 0; k < 3; ++k) {
      const double d = std::hypot(s.X - kCentres[k].X, s.Y - kCentres[k].Y, s.Z - kCentres[k].Z);
      if (d < bestD) bestD = d, best = k;
    }
    centre = std::max(centre, bestD);
    radius = std::max(radius, std::fabs(s.Radius - kRadii[best]));
  }
  state.counters["spheres"] = double(found.size());
  state.counters["centre_err_mm"] = centre;
  state.counters["radius_err_mm"] = radius;
}

void BM_SphereExtraction(benchmark::State& state) {
  std::vector<cgalspheres::TSphere> found;
  for (auto _ : state) {
    state.PauseTiming();
    TSysModel m;
    FillModel(m);
    TewSphereExtraction ex(&m);
    ex.Random.seed(1);
    state.ResumeTiming();
    ex.Extract();
    state.PauseTiming();
    found.clear();
    for (const auto& s : ex.Spheres) found.push_back({s->Centre.X, s->Centre.Y, s->Centre.Z, s->Radius, 0});
    state.ResumeTiming();
  }
  Errors(found, state);
}

void BM_CgalEfficientRansacSpheres(benchmark::State& state) {
  std::vector<cgalspheres::TSphere> found;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<cgalspheres::TPointWithNormal> points = CgalPoints();
    CGAL::get_default_random() = CGAL::Random(1);
    state.ResumeTiming();
    found = cgalspheres::Detect(points, 0.1, 1.0, 500);
  }
  Errors(found, state);
}

BENCHMARK(BM_SphereExtraction)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalEfficientRansacSpheres)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunRoundsAndCompare(argc, argv, 3, "sphere extraction beside CGAL's efficient RANSAC (spheres)",
                                  {{"BM_CgalEfficientRansacSpheres", "BM_SphereExtraction"}});
  return 0;
}
