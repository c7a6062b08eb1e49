// The removing mesh checks (duplicate, complex and hanging facets) on a
// scan-like mesh of about a million facets with planted defects, side by side
// with Open3D's removal filters for duplicated, degenerate and non-manifold
// triangles on the same triangles.
//
//   bench_mesh_checks [--rounds N] [--fresh N] [benchmark flags]
//
// The benchmark loop measures warm runs: each iteration works on a freshly
// built mesh, but in a process whose memory earlier iterations have already
// touched. After the loop, each side runs N times (default 3) in a fresh
// child process, where every page the work writes is new: the first clean-up
// of a session. Only the checks or filters are timed, never building the
// mesh. The summary at the end gives both figures and the ratio
// Open3D / checks for each, and what each side left: Open3D's own tests
// count the sides with three or more triangles and the vertices whose
// triangles do not form one fan, on both results.
//
// The model never holds a facet over one vertex twice (such a triangle is
// dropped when the facet list is built, as the loaders do), so the degenerate
// triangles are work for Open3D only. The checks also delete the vertices
// their removals leave alone; Open3D's filters leave those in place.

#include <benchmark/benchmark.h>

#include <open3d/geometry/TriangleMesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::FreshRun;
using benchmeter::TMeter;

struct TTriangleList {
  std::vector<TVector3f> Points;
  std::vector<std::array<int, 3>> Triangles;
};

constexpr int kAround = 1000;  // cells around the torus's axis
constexpr int kAcross = 500;   // cells around its tube
constexpr int kEachDefect = 250;

// What was planted, for the summary.
struct TPlanted {
  int Alike = 0, Opposite = 0, RepeatedCorner = 0, Fins = 0, Hanging = 0;
};
TPlanted g_planted;

// A bumpy torus with jitter (sides about 0.2 to 0.35, like a scan in
// millimetres), stored cell by cell, with the defects inserted after cells
// chosen at random so that they lie spread through the facet list.
const TTriangleList& Scan() {
  static const TTriangleList scan = [] {
    TTriangleList t;
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kAround; ++i)
      for (int j = 0; j < kAcross; ++j) {
        double u = 2 * pi * i / kAround, v = 2 * pi * j / kAcross;
        double r = 15 + 0.8 * std::sin(7 * u) * std::cos(5 * v) + 0.3 * std::sin(23 * u + 11 * v);
        double c = 40 + r * std::cos(v);
        t.Points.push_back({static_cast<float>(c * std::cos(u)) + jitter(rng),
                            static_cast<float>(c * std::sin(u)) + jitter(rng),
                            static_cast<float>(r * std::sin(v)) + jitter(rng)});
      }
    auto id = [](int i, int j) { return (i % kAround) * kAcross + (j % kAcross); };
    auto cellTriangle = [&](size_t cell, int which) -> std::array<int, 3> {
      int i = static_cast<int>(cell / kAcross), j = static_cast<int>(cell % kAcross);
      if (which == 0) return {id(i, j), id(i + 1, j), id(i + 1, j + 1)};
      return {id(i, j), id(i + 1, j + 1), id(i, j + 1)};
    };
    auto add = [&](const TVector3f& p) {
      t.Points.push_back(p);
      return static_cast<int>(t.Points.size()) - 1;
    };
    auto outward = [&](const std::array<int, 3>& tri, float length) {
      const TVector3f& a = t.Points[tri[0]];
      TVector3f n = VectorCross3f(VectorSub3f(t.Points[tri[1]], a), VectorSub3f(t.Points[tri[2]], a));
      return VectorScale3f(VectorNormalize3f(n), length);
    };

    const size_t cells = static_cast<size_t>(kAround) * kAcross;
    std::uniform_int_distribution<size_t> anyCell(0, cells - 1);
    std::vector<bool> used(cells, false);
    auto freshCell = [&] {
      size_t k;
      do k = anyCell(rng);
      while (used[k]);
      used[k] = true;
      return k;
    };
    std::vector<std::pair<size_t, std::array<int, 3>>> extra;
    auto plant = [&](const std::array<int, 3>& tri) { extra.push_back({anyCell(rng), tri}); };
    for (int n = 0; n < kEachDefect; ++n) {
      std::array<int, 3> s = cellTriangle(freshCell(), 0);
      plant(s);
      ++g_planted.Alike;
      s = cellTriangle(freshCell(), 1);
      plant({s[0], s[2], s[1]});
      ++g_planted.Opposite;
      s = cellTriangle(freshCell(), 0);
      plant({s[0], s[0], s[1]});
      ++g_planted.RepeatedCorner;
      // A small fin standing on a side: the side then has three facets.
      s = cellTriangle(freshCell(), 0);
      int tip = add(VectorAdd3f(VectorMidpoint3f(t.Points[s[0]], t.Points[s[1]]), outward(s, 0.1f)));
      plant({s[1], s[0], tip});
      ++g_planted.Fins;
      // A facet hanging on by one surface vertex.
      s = cellTriangle(freshCell(), 1);
      TVector3f up = outward(s, 0.3f), at = t.Points[s[0]];
      int p = add(VectorAdd3f(at, up));
      int q = add(VectorAdd3f(VectorAdd3f(at, up), VectorScale3f(DirectionFromTo3f(at, t.Points[s[1]]), 0.2f)));
      plant({s[0], p, q});
      ++g_planted.Hanging;
    }
    std::sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto next = extra.begin();
    for (size_t cell = 0; cell < cells; ++cell) {
      t.Triangles.push_back(cellTriangle(cell, 0));
      t.Triangles.push_back(cellTriangle(cell, 1));
      for (; next != extra.end() && next->first == cell; ++next) t.Triangles.push_back(next->second);
    }
    return t;
  }();
  return scan;
}

void FillModel(TSysModel& m, const TTriangleList& t) {
  std::vector<TSysVertex*> v;
  v.reserve(t.Points.size());
  for (const TVector3f& p : t.Points) v.push_back(m.AddVertex(p));
  for (const auto& tri : t.Triangles)
    if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) m.AddFacet(v[tri[0]], v[tri[1]], v[tri[2]]);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
}

open3d::geometry::TriangleMesh MakeOpen3dMesh(const TTriangleList& t) {
  open3d::geometry::TriangleMesh mesh;
  mesh.vertices_.reserve(t.Points.size());
  for (const TVector3f& p : t.Points) mesh.vertices_.emplace_back(p.X, p.Y, p.Z);
  mesh.triangles_.reserve(t.Triangles.size());
  for (const auto& tri : t.Triangles) mesh.triangles_.emplace_back(tri[0], tri[1], tri[2]);
  return mesh;
}

// What a side leaves of the mesh, judged for both by Open3D: sides with
// three or more triangles, and vertices whose triangles do not form one fan.
struct TOutcome {
  double Facets = 0, Removed = 0, BadSides = 0, BadVertices = 0;
};

TOutcome Judge(const open3d::geometry::TriangleMesh& mesh, size_t before) {
  TOutcome o;
  o.Facets = static_cast<double>(mesh.triangles_.size());
  o.Removed = static_cast<double>(before) - o.Facets;
  o.BadSides = static_cast<double>(mesh.GetNonManifoldEdges(true).size());
  o.BadVertices = static_cast<double>(mesh.GetNonManifoldVertices().size());
  return o;
}

struct TFigure {
  double Warm = 0, Fresh = 0;
  long WarmFaults = 0, FreshFaults = 0;
  TOutcome Outcome;
};
std::map<std::string, TFigure> g_figures;

// The three removing checks (each answers 0 when removing). Removed counts
// from the same triangles as Open3D, the ones the model never takes in too.
TOutcome RunChecks(TMeter& meter) {
  TSysModel m;
  FillModel(m, Scan());
  const size_t before = Scan().Triangles.size();
  meter.Start();
  CheckDuplicateFacets(&m, /*Remove=*/true, /*Colour=*/false);
  CheckComplexFacets(&m, /*Remove=*/true, /*Colour=*/false);
  CheckInvalidBoundaryEdges(&m, /*Remove=*/true, /*Colour=*/false);
  meter.Stop();
  open3d::geometry::TriangleMesh result;
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index.emplace(v, static_cast<int>(result.vertices_.size()));
    result.vertices_.emplace_back(v->X, v->Y, v->Z);
  }
  for (TSysFacet* f : m.Facets)
    result.triangles_.emplace_back(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
  return Judge(result, before);
}

// Open3D's removal filters on the same triangles.
TOutcome RunOpen3d(TMeter& meter) {
  open3d::geometry::TriangleMesh mesh = MakeOpen3dMesh(Scan());
  const size_t before = mesh.triangles_.size();
  meter.Start();
  mesh.RemoveDuplicatedTriangles();
  mesh.RemoveDegenerateTriangles();
  mesh.RemoveNonManifoldEdges();
  meter.Stop();
  return Judge(mesh, before);
}

template <class Run>
void Warm(benchmark::State& state, const char* name, Run run) {
  TMeter meter;
  TOutcome o;
  for (auto _ : state) {
    const double before = meter.Seconds;
    o = run(meter);
    state.SetIterationTime(meter.Seconds - before);
  }
  const auto n = static_cast<double>(state.iterations());
  TFigure& f = g_figures[name];
  f.WarmFaults = static_cast<long>(static_cast<double>(meter.Faults) / n);
  f.Outcome = o;
  state.counters["facets_after"] = o.Facets;
  state.counters["removed"] = o.Removed;
  state.counters["bad_sides"] = o.BadSides;
  state.counters["bad_vertices"] = o.BadVertices;
  state.counters["faults"] = static_cast<double>(f.WarmFaults);
}

void BM_RemovingChecks(benchmark::State& state) { Warm(state, "checks", RunChecks); }
void BM_Open3dRemovalFilters(benchmark::State& state) { Warm(state, "open3d", RunOpen3d); }

BENCHMARK(BM_RemovingChecks)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(BM_Open3dRemovalFilters)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

// A fresh-process competitor; it keeps the page faults of its latest run.
template <class Run>
benchmeter::TCompetitor Fresh(const char* name, Run run) {
  return {name, [name, run] {
            auto [seconds, faults] = FreshRun(run);
            g_figures[name].FreshFaults = faults;
            return seconds;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds =
      benchmeter::TakeArguments(argc, argv, 3, {{"--fresh", benchmeter::TOption::Count}}, /*googleBenchmark=*/true);
  int freshRuns = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--fresh") freshRuns = std::atoi(argv[i + 1]);
  const TTriangleList& scan = Scan();
  std::printf(
      "scan-like mesh: %zu triangles, %zu points; planted %d duplicates wound alike, %d wound oppositely, "
      "%d over one vertex twice, %d fins on a side, %d facets hanging on by a corner\n",
      scan.Triangles.size(), scan.Points.size(), g_planted.Alike, g_planted.Opposite, g_planted.RepeatedCorner,
      g_planted.Fins, g_planted.Hanging);
  const std::vector<benchmeter::TSeries> warm = benchmeter::RunRoundsAndCompare(
      rounds, "removing checks beside Open3D's filters, warm", {{"BM_Open3dRemovalFilters", "BM_RemovingChecks"}});
  if (warm.empty()) return 1;
  const std::pair<const char*, const char*> names[] = {{"checks", "BM_RemovingChecks"},
                                                       {"open3d", "BM_Open3dRemovalFilters"}};
  for (const auto& [name, benchmarkName] : names)
    if (const benchmeter::TSeries* s = benchmeter::Find(warm, benchmarkName)) g_figures[name].Warm = s->Median();
  if (freshRuns > 0) {
    const std::vector<benchmeter::TSeries> fresh =
        benchmeter::Interleave(freshRuns, {Fresh("checks", RunChecks), Fresh("open3d", RunOpen3d)});
    benchmeter::PrintComparison("the same in fresh processes", fresh);
    for (const benchmeter::TSeries& s : fresh) {
      if (!s.Ok()) return 1;
      g_figures[s.Name].Fresh = s.Median();
    }
  }

  std::printf("\n%-8s %9s %9s %12s %12s %9s %8s %10s %13s\n", "", "warm ms", "fresh ms", "warm faults", "fresh faults",
              "facets", "removed", "bad sides", "bad vertices");
  for (const auto& [name, f] : g_figures)
    std::printf("%-8s %9.1f %9.1f %12ld %12ld %9.0f %8.0f %10.0f %13.0f\n", name.c_str(), f.Warm * 1e3, f.Fresh * 1e3,
                f.WarmFaults, f.FreshFaults, f.Outcome.Facets, f.Outcome.Removed, f.Outcome.BadSides,
                f.Outcome.BadVertices);
  return 0;
}
