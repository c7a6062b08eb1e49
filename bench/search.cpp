// Closest-vertex and closest-facet queries on million-element scan surfaces.
//
// Vertex side: 1 M vertices of a bumpy closed surface in scan-row order,
// 1 M query points near the surface (a second scan, the distances
// registration and offset work with) in random and in surface order, 1 M
// points farther off it, and 250 k spread evenly over the bounding box (most
// of them far from every vertex, inside and outside the surface). The vertex
// search cube and a nanoflann k-d tree (leaf size 10, single-threaded) index
// the same points; both build times and both query times are measured, and
// every query's answer is checked against the other's. The build with the
// near and the box queries also runs in fresh processes, with their resident
// set and peak.
//
// Facet side: a 1 M-facet surface, the facet search cube's build and its
// closest-facet queries (near and far in random order, near in surface
// order); a sample of near and far queries is checked against brute force.
//
// Run: build/release/bench/bench_search [--warm-only] [--rounds N] (release
// preset).

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/ApplicationIdle.h"

namespace {

// A closed bumpy surface around the origin, about 100 mm across, sampled
// on a Rows x Cols grid of (theta, phi).
TVector3f SurfacePoint(int r, int c, int rows, int cols, std::mt19937& rng) {
  std::normal_distribution<float> noise(0, 0.01f);
  const double th = 3.14159265358979 * (r + 0.5) / rows, ph = 2 * 3.14159265358979 * c / cols;
  const double rad = 50 * (1 + 0.06 * std::sin(5 * th) * std::cos(7 * ph) + 0.03 * std::cos(11 * ph)) + noise(rng);
  return {float(rad * std::sin(th) * std::cos(ph)), float(rad * std::sin(th) * std::sin(ph)),
          float(rad * std::cos(th) * 1.2)};
}

struct TCloud {
  std::vector<TVector3f> Points;
  size_t kdtree_get_point_count() const { return Points.size(); }
  float kdtree_get_pt(size_t i, size_t d) const { return Points[i][int(d)]; }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    return false;
  }
};
using TKdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, TCloud>, TCloud, 3>;

struct TVertexData {
  TSysVertexList List;
  TCloud Cloud;
  // Near: a second scan of the surface, N(0, 0.3 mm) per axis off it;
  // far: up to 0.6 mm sideways and 2 mm in Z.
  std::vector<TVector3f> Near, NearOrdered, Far, Box;
};

TVertexData& Vertices() {
  static TVertexData* data = [] {
    auto* d = new TVertexData();
    std::mt19937 rng(1);
    const int rows = 1000, cols = 1000;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) d->Cloud.Points.push_back(SurfacePoint(r, c, rows, cols, rng));
    for (const TVector3f& p : d->Cloud.Points) d->List.Add(p);
    std::normal_distribution<float> near(0, 0.3f);
    std::uniform_real_distribution<float> off(-2, 2);
    std::mt19937 qrng(2);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const TVector3f p = SurfacePoint(r, c, rows, cols, qrng);
        d->NearOrdered.push_back({p.X + near(qrng), p.Y + near(qrng), p.Z + near(qrng)});
        d->Far.push_back({p.X + off(qrng) * 0.3f, p.Y + off(qrng) * 0.3f, p.Z + off(qrng)});
      }
    d->Near = d->NearOrdered;
    std::shuffle(d->Near.begin(), d->Near.end(), qrng);
    std::shuffle(d->Far.begin(), d->Far.end(), qrng);
    TVector3f lo = d->Cloud.Points.front(), hi = lo;
    for (const TVector3f& p : d->Cloud.Points)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
    std::uniform_real_distribution<float> unit(0, 1);
    // A quarter as many: most of them are far from every vertex and slow
    // for any index.
    for (int n = 0; n < rows * cols / 4; ++n)
      d->Box.push_back(
          {lo.X + unit(qrng) * (hi.X - lo.X), lo.Y + unit(qrng) * (hi.Y - lo.Y), lo.Z + unit(qrng) * (hi.Z - lo.Z)});
    return d;
  }();
  return *data;
}

std::unique_ptr<TVertexSearchCube>& Cube() {
  static std::unique_ptr<TVertexSearchCube> cube;
  if (!cube) cube = std::make_unique<TVertexSearchCube>(Vertices().List, 0, nullptr);
  return cube;
}

std::unique_ptr<TKdTree>& Tree() {
  static std::unique_ptr<TKdTree> tree;
  if (!tree) {
    tree = std::make_unique<TKdTree>(3, Vertices().Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree->buildIndex();
  }
  return tree;
}

void PerQuery(benchmark::State& state, size_t queries) {
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries));
  state.counters["ns_per_query"] = benchmark::Counter(double(queries) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VertexBuild_Cube(benchmark::State& state) {
  TVertexData& d = Vertices();
  for (auto _ : state) {
    TVertexSearchCube cube(d.List, 0, nullptr);
    benchmark::DoNotOptimize(cube.RefCount());
  }
  state.counters["cells_per_side"] = 100.0 / Cube()->GetCellSize();
}

void BM_VertexBuild_Nanoflann(benchmark::State& state) {
  TVertexData& d = Vertices();
  for (auto _ : state) {
    TKdTree tree(3, d.Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    benchmark::DoNotOptimize(&tree);
  }
}

// 0: near, random order; 1: near, surface order; 2: far, random order;
// 3: spread over the box.
const std::vector<TVector3f>& QueriesOf(int64_t kind) {
  TVertexData& d = Vertices();
  return kind == 0 ? d.Near : kind == 1 ? d.NearOrdered : kind == 2 ? d.Far : d.Box;
}
const std::vector<TVector3f>& QueriesOf(const benchmark::State& state) { return QueriesOf(state.range(0)); }

void BM_VertexQuery_Cube(benchmark::State& state) {
  TVertexSearchCube& cube = *Cube();
  const std::vector<TVector3f>& q = QueriesOf(state);
  double sum = 0;
  for (auto _ : state) {
    for (const TVector3f& p : q) {
      TSysVertex* v;
      sum += cube.FindClosest(p, v, 1e20f);
    }
  }
  benchmark::DoNotOptimize(sum);
  PerQuery(state, q.size());
}

void BM_VertexQuery_Nanoflann(benchmark::State& state) {
  TKdTree& tree = *Tree();
  const std::vector<TVector3f>& q = QueriesOf(state);
  double sum = 0;
  for (auto _ : state) {
    for (const TVector3f& p : q) {
      const float query[3] = {p.X, p.Y, p.Z};
      uint32_t index;
      float d2;
      tree.knnSearch(query, 1, &index, &d2);
      sum += std::sqrt(d2);
    }
  }
  benchmark::DoNotOptimize(sum);
  PerQuery(state, q.size());
}

// Both indexes answer every query; the nearest distances must agree.
void BM_VertexAgreement(benchmark::State& state) {
  TVertexSearchCube& cube = *Cube();
  TKdTree& tree = *Tree();
  int64_t disagree = 0;
  for (auto _ : state) {
    for (const TVector3f& p : QueriesOf(state)) {
      TSysVertex* v;
      const double a = cube.FindClosest(p, v, 1e20f);
      const float query[3] = {p.X, p.Y, p.Z};
      uint32_t index;
      float d2;
      tree.knnSearch(query, 1, &index, &d2);
      if (std::fabs(a - std::sqrt(double(d2))) > 1e-5 * (1 + a)) ++disagree;
    }
  }
  state.counters["disagreements"] = double(disagree);
  if (disagree) state.SkipWithError("the vertex cube and the k-d tree disagree");
}

// ---------------------------------------------------------------------------

// Queries in random order, near the surface and farther off it as for the
// vertices.
struct TFacetData {
  TSysModel Model;
  std::vector<TVector3f> Queries, Far, Ordered;
};

TFacetData& Facets() {
  static TFacetData* data = [] {
    auto* d = new TFacetData();
    std::mt19937 rng(3);
    const int rows = 707, cols = 708;
    std::vector<TSysVertex*> v;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) v.push_back(d->Model.AddVertex(SurfacePoint(r, c, rows, cols, rng)));
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const int c1 = (c + 1) % cols;
        TSysVertex* a = v[size_t(r * cols + c)];
        TSysVertex* b = v[size_t(r * cols + c1)];
        TSysVertex* e = v[size_t((r + 1) * cols + c)];
        TSysVertex* f = v[size_t((r + 1) * cols + c1)];
        d->Model.AddFacet(a, b, f);
        d->Model.AddFacet(a, f, e);
      }
    std::normal_distribution<float> near(0, 0.3f);
    std::uniform_real_distribution<float> off(-2, 2);
    std::uniform_int_distribution<int> row(0, rows - 1), col(0, cols - 1);
    for (int i = 0; i < 200000; ++i) {
      const TVector3f p = SurfacePoint(row(rng), col(rng), rows, cols, rng);
      d->Queries.push_back({p.X + near(rng), p.Y + near(rng), p.Z + near(rng)});
      d->Far.push_back({p.X + off(rng) * 0.3f, p.Y + off(rng) * 0.3f, p.Z + off(rng)});
    }
    // Near queries along the surface's rows, as a walk over a second mesh's
    // vertices makes them.
    for (int i = 0; i < rows * cols; i += rows * cols / 200000) {
      const TVector3f p = SurfacePoint(i / cols, i % cols, rows, cols, rng);
      d->Ordered.push_back({p.X + near(rng), p.Y + near(rng), p.Z + near(rng)});
    }
    return d;
  }();
  return *data;
}

std::unique_ptr<TFacetSearchCube>& FacetCube() {
  static std::unique_ptr<TFacetSearchCube> cube;
  if (!cube) cube = std::make_unique<TFacetSearchCube>(Facets().Model.Facets, 0, nullptr);
  return cube;
}

void BM_FacetBuild(benchmark::State& state) {
  TFacetData& d = Facets();
  for (auto _ : state) {
    TFacetSearchCube cube(d.Model.Facets, 0, nullptr);
    benchmark::DoNotOptimize(cube.RefCount());
  }
  state.counters["facets"] = d.Model.Facets.Count;
  state.counters["refs_per_facet"] = double(FacetCube()->RefCount()) / d.Model.Facets.Count;
}

void BM_FacetClosest(benchmark::State& state) {
  TFacetSearchCube& cube = *FacetCube();
  // 0: near, random order; 1: far, random order; 2: near, surface order.
  const std::vector<TVector3f>& q = state.range(0) == 0   ? Facets().Queries
                                    : state.range(0) == 1 ? Facets().Far
                                                          : Facets().Ordered;
  double sum = 0;
  for (auto _ : state) {
    for (const TVector3f& p : q) {
      TSysFacet* f;
      TVector3f x;
      sum += cube.FindClosest(p, f, x, 1e20f);
    }
  }
  benchmark::DoNotOptimize(sum);
  PerQuery(state, q.size());
}

// A sample of the queries against every facet.
void BM_FacetBruteForceCheck(benchmark::State& state) {
  TFacetSearchCube& cube = *FacetCube();
  TFacetData& d = Facets();
  int64_t disagree = 0, checked = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < 2 * d.Queries.size(); i += d.Queries.size() / 50) {
      const TVector3f& p = i < d.Queries.size() ? d.Queries[i] : d.Far[i - d.Queries.size()];
      float best = 1e30f;
      for (TSysFacet* f : d.Model.Facets) {
        TVector3f x;
        best = std::min(best, std::fabs(PointFacetDistance(p, f, x)));
      }
      TSysFacet* f;
      TVector3f x;
      if (std::fabs(cube.FindClosest(p, f, x, 1e20f)) != best) ++disagree;
      ++checked;
    }
  }
  state.counters["checked"] = double(checked);
  state.counters["disagreements"] = double(disagree);
  if (disagree) state.SkipWithError("the facet cube disagrees with brute force");
}

BENCHMARK(BM_VertexBuild_Cube)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VertexBuild_Nanoflann)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VertexQuery_Cube)->ArgName("queries")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VertexQuery_Nanoflann)->ArgName("queries")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VertexAgreement)->ArgName("queries")->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FacetBuild)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FacetClosest)->ArgName("queries")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FacetBruteForceCheck)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------
// Fresh processes: the index built over the points and answering the near
// or the box queries, the first such work of a session. The points and queries are made
// before the start.

const char* const kFreshSubjects[] = {"cube, near", "nanoflann, near", "cube, box", "nanoflann, box"};

int RunFreshSubject(const std::string& subject) {
  const bool cube = subject.rfind("cube", 0) == 0;
  const bool box = subject.find("box") != std::string::npos;
  TVertexData& d = Vertices();
  const std::vector<TVector3f>& q = QueriesOf(box ? 3 : 0);
  freshprocess::TResult r;
  r.Start = freshprocess::ResidentMiB();
  double sum = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const long f0 = benchmeter::MinorFaults();
  if (cube) {
    auto index = std::make_unique<TVertexSearchCube>(d.List, 0, nullptr);
    for (const TVector3f& p : q) {
      TSysVertex* v;
      sum += index->FindClosest(p, v, 1e20f);
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Loaded = freshprocess::ResidentMiB();
    index.reset();
  } else {
    auto index = std::make_unique<TKdTree>(3, d.Cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    index->buildIndex();
    for (const TVector3f& p : q) {
      const float query[3] = {p.X, p.Y, p.Z};
      uint32_t at;
      float d2;
      index->knnSearch(query, 1, &at, &d2);
      sum += std::sqrt(d2);
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Loaded = freshprocess::ResidentMiB();
    index.reset();
  }
  r.Faults = double(benchmeter::MinorFaults() - f0);
  r.Peak = freshprocess::PeakMiB();
  r.Dropped = freshprocess::ResidentMiB();
  ApplicationIdle();
  r.Idle = freshprocess::ResidentMiB();
  freshprocess::PrintFresh(r);
  return sum > 0 ? 0 : 1;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fresh") return RunFreshSubject(argv[2]);
  const int rounds = benchmeter::TakeArguments(argc, argv, 5, {{"--warm-only", benchmeter::TOption::None}},
                                               /*googleBenchmark=*/true);
  constexpr int kFreshRuns = 3;
  // The fresh processes run first, while this one has built nothing yet;
  // "--warm-only" leaves them out.
  const bool warmOnly = argc >= 2 && std::string(argv[1]) == "--warm-only";
  std::vector<freshprocess::TRow> rows;
  if (!warmOnly)
    for (const char* subject : kFreshSubjects)
      rows.push_back({subject, freshprocess::MedianOfFresh(kFreshRuns, subject)});
  const std::vector<benchmeter::TSeries> series = benchmeter::RunRoundsAndCompare(
      rounds, "search cubes beside nanoflann's k-d tree",
      {{"BM_VertexBuild_Nanoflann", "BM_VertexBuild_Cube"}, {"BM_VertexQuery_Nanoflann", "BM_VertexQuery_Cube"}});
  // Warm figures of the same work: the median build and the median queries.
  auto median = [&](const std::string& key) {
    const benchmeter::TSeries* s = benchmeter::Find(series, key);
    return s && s->Ok() ? s->Median() : 0.0;
  };
  for (freshprocess::TRow& row : rows) {
    const bool cube = row.Name.rfind("cube", 0) == 0;
    const std::string kind = row.Name.find("box") != std::string::npos ? "3" : "0";
    const double build = median(cube ? "BM_VertexBuild_Cube" : "BM_VertexBuild_Nanoflann");
    const double queries =
        median(std::string(cube ? "BM_VertexQuery_Cube" : "BM_VertexQuery_Nanoflann") + "/queries:" + kind);
    row.WarmSeconds = build > 0 && queries > 0 ? build + queries : 0;
  }
  for (size_t pair = 0; pair < rows.size(); pair += 2)
    freshprocess::PrintTable("1 M vertices: index build and the closest-vertex queries (points made before)",
                             {rows[pair], rows[pair + 1]}, kFreshRuns);
  return 0;
}
