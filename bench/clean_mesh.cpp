// The mesh clean-up on a scan-like binary STL of about a million facets with
// planted defects, side by side with admesh's repair of the same file.
//
//   bench_clean_mesh --rounds 5
//
// LoadAndRepair reads the file and welds it, as a load with repair does,
// with the clean-up; LoadOnly is the same load without it; CleanMesh is the
// clean-up alone on a freshly loaded copy; LoadAndQuickClean is the load
// without repair followed by the quick clean-up with fan repair and short-side
// collapse; Admesh is admesh's stl_open and stl_repair with all its fixes, as
// its command line runs them by default.

#include <admesh/stl.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchMeter.h"
#include "geometry/BoundaryPatchUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Streams.h"

namespace {

struct TTri {
  std::array<TVector3f, 3> P;
};

constexpr int kAround = 1000;  // cells around the torus's axis
constexpr int kAcross = 500;   // cells around its tube
constexpr int kEachDefect = 250;
constexpr int kFans = 100;

std::string g_file;

TVector3f Normal(const TTri& t) {
  return VectorNormalize3f(VectorCross3f(VectorSub3f(t.P[1], t.P[0]), VectorSub3f(t.P[2], t.P[0])));
}

// A bumpy torus (major radius 40, tube 15, sides about 0.2 to 0.35 like a
// scan in millimetres) with jitter, its facets cell by cell, and the
// defects planted into cells chosen at random so that they lie spread
// through the file.
std::vector<TTri> MakeScan() {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  std::vector<TVector3f> p(static_cast<size_t>(kAround) * kAcross);
  auto at = [&](int i, int j) -> TVector3f& {
    return p[static_cast<size_t>((i % kAround + kAround) % kAround) * kAcross + (j % kAcross + kAcross) % kAcross];
  };
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kAcross; ++j) {
      double u = 2 * M_PI * i / kAround, v = 2 * M_PI * j / kAcross;
      double r = 15 + 0.8 * std::sin(7 * u) * std::cos(5 * v) + 0.3 * std::sin(23 * u + 11 * v);
      double c = 40 + r * std::cos(v);
      at(i, j) = {static_cast<float>(c * std::cos(u)) + jitter(rng), static_cast<float>(c * std::sin(u)) + jitter(rng),
                  static_cast<float>(r * std::sin(v)) + jitter(rng)};
    }
  std::vector<std::vector<TTri>> cells(static_cast<size_t>(kAround) * kAcross);
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kAcross; ++j) {
      auto& c = cells[static_cast<size_t>(i) * kAcross + j];
      c.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}});
      c.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}});
    }

  std::uniform_int_distribution<size_t> anyCell(0, cells.size() - 1);
  std::vector<bool> used(cells.size(), false);
  auto freshCell = [&]() {
    size_t k;
    do k = anyCell(rng);
    while (used[k]);
    used[k] = true;
    return k;
  };
  auto outward = [](const TTri& t) { return VectorScale3f(Normal(t), 0.5f); };
  for (int n = 0; n < kEachDefect; ++n) {
    // A copy of a facet elsewhere in the file.
    cells[anyCell(rng)].push_back(cells[freshCell()][0]);
    // A cell wound (and stored) the wrong way round.
    for (TTri& t : cells[freshCell()]) std::swap(t.P[1], t.P[2]);
    // A facet over one corner twice.
    TTri r = cells[freshCell()][1];
    cells[anyCell(rng)].push_back({{r.P[0], r.P[0], r.P[1]}});
    // A fin standing on a side.
    TTri f = cells[freshCell()][0];
    TVector3f tip = VectorAdd3f(VectorMidpoint3f(f.P[0], f.P[1]), outward(f));
    cells[anyCell(rng)].push_back({{f.P[0], f.P[1], tip}});
    // The cell's diagonal split next to one end: a short side and slivers.
    {
      auto& c = cells[freshCell()];
      TVector3f a = c[0].P[0], b = c[0].P[1], cc = c[0].P[2], d = c[1].P[2];
      TVector3f s = VectorAdd3f(a, VectorScale3f(DirectionFromTo3f(a, cc), 0.0005f));
      c = {{{a, b, s}}, {{s, b, cc}}, {{a, s, d}}, {{s, cc, d}}};
    }
    // A facet split at a point just off a side's midpoint: a sliver.
    {
      auto& c = cells[freshCell()];
      TTri t = c[0];
      TVector3f m = VectorMidpoint3f(t.P[0], t.P[1]);
      TVector3f q = VectorAdd3f(m, VectorScale3f(DirectionFromTo3f(m, t.P[2]), 0.0003f));
      c[0] = {{t.P[0], t.P[1], q}};
      c.push_back({{t.P[1], t.P[2], q}});
      c.push_back({{t.P[2], t.P[0], q}});
    }
  }
  // Small closed cones standing on one surface vertex each.
  for (int n = 0; n < kFans; ++n) {
    TTri base = cells[freshCell()][0];
    TVector3f apex = base.P[0];
    TVector3f up = outward(base);
    TVector3f e1 = VectorScale3f(DirectionFromTo3f(base.P[0], base.P[1]), 0.2f);
    TVector3f e2 = VectorScale3f(VectorNormalize3f(VectorCross3f(up, e1)), 0.2f);
    TVector3f top = VectorAdd3f(apex, up);
    TVector3f q1 = VectorAdd3f(top, e1), q2 = VectorAdd3f(top, e2), q3 = VectorSub3f(top, VectorAdd3f(e1, e2));
    auto& c = cells[anyCell(rng)];
    c.push_back({{apex, q2, q1}});
    c.push_back({{apex, q3, q2}});
    c.push_back({{apex, q1, q3}});
    c.push_back({{q1, q2, q3}});
  }
  std::vector<TTri> all;
  for (auto& c : cells)
    for (TTri& t : c) all.push_back(t);
  return all;
}

void WriteSTL(const std::string& name, const std::vector<TTri>& tris) {
  TMemoryStream out;
  std::vector<uint8_t> header(80, 0);
  out.Write(header.data(), header.size());
  int32_t n = static_cast<int32_t>(tris.size());
  out.Write(&n, 4);
  for (const TTri& t : tris) {
    TVector3f nn = Normal(t);
    out.Write(&nn, 12);
    out.Write(t.P.data(), 36);
    uint16_t attribute = 0;
    out.Write(&attribute, 2);
  }
  out.SaveToFile(name);
}

void Load(TSysModel& m, bool repair) {
  TMemoryStream in(ReadWholeFile(g_file));
  m.LoadFromSTLStream(in, nullptr, 0, 100, repair);
}

// Open sides (one facet), sides with more than two facets, and sides that
// two facets run the same way.
struct TSideFaults {
  int64_t Open = 0, Crowded = 0, Turned = 0;
};
TSideFaults SideFaults(TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, std::pair<int, int>> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* a = f->Vertex[k];
      const TSysVertex* b = f->Vertex[(k + 1) % 3];
      auto& s = sides[std::minmax(a, b)];
      (a < b ? s.first : s.second)++;
    }
  TSideFaults faults;
  for (auto& [key, s] : sides) {
    faults.Open += s.first + s.second == 1;
    faults.Crowded += s.first + s.second > 2;
    faults.Turned += s.first == 2 || s.second == 2;
  }
  return faults;
}

void BM_LoadOnly(benchmark::State& state) {
  for (auto _ : state) {
    TSysModel m;
    Load(m, /*repair=*/false);
    state.counters["facets"] = m.Facets.Count;
  }
}

void BM_LoadAndRepair(benchmark::State& state) {
  for (auto _ : state) {
    TSysModel m;
    Load(m, /*repair=*/true);
    state.PauseTiming();
    TSideFaults faults = SideFaults(m);
    state.counters["facets"] = m.Facets.Count;
    // Open sides are left where a second fan at a vertex went.
    state.counters["open_sides"] = static_cast<double>(faults.Open);
    state.counters["crowded_sides"] = static_cast<double>(faults.Crowded);
    state.counters["turned_sides"] = static_cast<double>(faults.Turned);
    state.ResumeTiming();
  }
}

void BM_CleanMesh(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* m = new TSysModel();
    Load(*m, /*repair=*/false);
    const int32_t before = m->Facets.Count;
    state.ResumeTiming();
    CleanMesh(m);
    state.PauseTiming();
    state.counters["facets_before"] = before;
    state.counters["facets"] = m->Facets.Count;
    delete m;
    state.ResumeTiming();
  }
}

void BM_LoadAndQuickClean(benchmark::State& state) {
  for (auto _ : state) {
    auto* m = new TSysModel();
    Load(*m, /*repair=*/false);
    QuickCleanMesh(m, /*RepairFans=*/true, /*CollapseEdges=*/true);
    state.PauseTiming();
    TSideFaults faults = SideFaults(*m);
    state.counters["facets"] = m->Facets.Count;
    state.counters["open_sides"] = static_cast<double>(faults.Open);
    state.counters["crowded_sides"] = static_cast<double>(faults.Crowded);
    state.counters["turned_sides"] = static_cast<double>(faults.Turned);
    delete m;
    state.ResumeTiming();
  }
}

void BM_Admesh(benchmark::State& state) {
  for (auto _ : state) {
    stl_file stl{};
    stl_open(&stl, const_cast<char*>(g_file.c_str()));
    if (stl.error) {
      state.SkipWithError("admesh could not open the file");
      return;
    }
    // All fixes with the command line's defaults (two nearby iterations).
    stl_repair(&stl, 1, 0, 0, 0.0f, 0, 0.0f, 0, 2, 0, 0, 0, 0, 0, 0);
    state.PauseTiming();
    state.counters["facets"] = stl.stats.number_of_facets;
    state.counters["removed"] = stl.stats.facets_removed;
    state.counters["added"] = stl.stats.facets_added;
    state.counters["reversed"] = stl.stats.facets_reversed;
    state.counters["disconnected"] = stl.stats.connected_facets_3_edge < stl.stats.number_of_facets
                                         ? stl.stats.number_of_facets - stl.stats.connected_facets_3_edge
                                         : 0;
    state.ResumeTiming();
    stl_close(&stl);
  }
}

BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadAndRepair)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CleanMesh)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadAndQuickClean)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Admesh)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5, {}, /*googleBenchmark=*/true);
  g_file =
      (std::filesystem::temp_directory_path() / ("bench_clean_mesh_" + std::to_string(::getpid()) + ".stl")).string();
  std::vector<TTri> scan = MakeScan();
  WriteSTL(g_file, scan);
  std::printf("scan-like mesh: %zu facets with planted defects in %s\n", scan.size(), g_file.c_str());
  std::printf("not like with like: admesh's repair also fills holes, which the clean-up leaves open\n");
  benchmeter::RunRoundsAndCompare(
      rounds, "clean-up of the scan-like mesh",
      {{"BM_LoadAndRepair", "BM_LoadOnly"}, {"BM_Admesh", "BM_LoadAndRepair"}, {"BM_Admesh", "BM_LoadAndQuickClean"}});
  std::filesystem::remove(g_file);
  return 0;
}
