// The model-to-model morph of a bumpy sphere onto a deformed copy (a known
// smooth displacement field) at 100 k and 400 k vertices, with the time of
// each phase as the morph's gauge reports it (descriptors and curvature up
// to 11 %, matching up to 50 %, relaxation with the fold and
// self-intersection clean-up up to 90 %, the rest) and the mean distance of
// the result to the target beside the mean displacement. No open library
// morphs one mesh onto another without correspondences, so nothing runs
// beside it; the figures are kept to compare later changes.
//
//   bench_morphs [--rounds N]   N morphs of each size, then the median total

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchMeter.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Gauge.h"

namespace {

using TClock = std::chrono::steady_clock;

// A latitude-longitude sphere of Around x Rings vertices (plus the poles),
// radius 10 with bumps; Deformed adds a twist about z and a bulge along x.
void MakeSphere(TSysModel& m, int around, int rings, bool deformed) {
  std::vector<TSysVertex*> v;
  auto place = [&](double theta, double phi) {
    TVector3f p{float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))};
    const float r = 10 * (1 + 0.08f * std::sin(5 * p.X) * std::cos(4 * p.Y) + 0.03f * std::sin(11 * p.Z));
    p = VectorScale3f(p, r);
    if (deformed) {
      const float a = 0.03f * p.Z;
      p = {(p.X * std::cos(a) - p.Y * std::sin(a)) * (1 + 0.01f * p.X), p.X * std::sin(a) + p.Y * std::cos(a), p.Z};
    }
    return m.AddVertex(p);
  };
  TSysVertex* north = place(0, 0);
  for (int i = 1; i <= rings; ++i)
    for (int j = 0; j < around; ++j) v.push_back(place(M_PI * i / (rings + 1), 2 * M_PI * j / around));
  TSysVertex* south = place(M_PI, 0);
  auto at = [&](int i, int j) { return v[size_t(i) * around + size_t((j + around) % around)]; };
  for (int j = 0; j < around; ++j) {
    m.AddFacet(north, at(0, j), at(0, j + 1));
    m.AddFacet(south, at(rings - 1, j + 1), at(rings - 1, j));
  }
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < around; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, true, false);
}

// Notes the time at which the progress first reaches each phase end.
class TPhaseGauge : public TGauge {
 public:
  static constexpr int kEnds[4] = {11, 50, 90, 100};
  TClock::time_point Reached[4]{};
  bool Seen[4] = {};
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    for (int i = 0; i < 4; ++i)
      if (!Seen[i] && value >= kEnds[i]) {
        Seen[i] = true;
        Reached[i] = TClock::now();
      }
  }
};

double Run(int around, int rings) {
  TSysModel source, target;
  MakeSphere(source, around, rings, false);
  MakeSphere(target, around, rings, true);
  double shift = 0;
  TSysVertex* t = target.Vertices.First;
  for (TSysVertex* s : source.Vertices) {
    shift += VectorDistance3f(s->Position(), t->Position());
    t = t->Next;
  }
  shift /= target.Vertices.Count;

  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  TPhaseGauge gauge;
  morph.ProgressGauge = &gauge;
  const TClock::time_point start = TClock::now();
  const int32_t result = morph.Execute();
  const TClock::time_point end = TClock::now();
  auto secs = [](TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  double distance = 0;
  TFacetSearchCubeAbstract* cube = target.Facets.GetSearchCube();
  for (TSysVertex* v : source.Vertices) {
    TSysFacet* f = nullptr;
    TVector3f q;
    distance += std::fabs(cube->FindClosest(v->Position(), f, q, 100.0f));
  }
  distance /= source.Vertices.Count;
  std::printf(
      "%7d vertices: result %d, total %.2f s; descriptors %.2f s, matching %.2f s, relaxation and folds %.2f s, "
      "rest %.2f s; folds left %d; mean distance to target %.4f (mean displacement %.4f)\n",
      source.Vertices.Count, result, secs(start, end), secs(start, gauge.Reached[0]),
      secs(gauge.Reached[0], gauge.Reached[1]), secs(gauge.Reached[1], gauge.Reached[2]), secs(gauge.Reached[2], end),
      morph.RemainingFolds, distance, shift);
  // A long run stopped by a time limit keeps the sizes it finished.
  std::fflush(stdout);
  return result == 0 ? secs(start, end) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 1);
  // 100 002 and 400 002 vertices.
  for (const auto& [around, rings] : {std::pair{500, 200}, {1000, 400}}) {
    std::vector<double> totals;
    for (int round = 0; round < rounds; ++round)
      if (const double seconds = Run(around, rings); seconds >= 0) totals.push_back(seconds);
    if (rounds > 1 && !totals.empty())
      std::printf("  median total of %d rounds: %.2f s\n", rounds, benchmeter::Median(totals));
  }
  return 0;
}
