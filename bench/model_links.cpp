// Building the vertex-facet links and the edge list of a 1 M-facet mesh,
// side by side with OpenMesh building its half-edge mesh from the same
// triangle list. Prints both times and their ratio at the end.
//
// The benchmark loop measures warm builds (memory freed by the previous
// iteration is at hand). With --cold each build instead runs once in a fresh
// child process, where every byte it writes is a new page: the first build of
// a session.

#include <benchmark/benchmark.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::FreshRun;
using benchmeter::TMeter;

// A closed torus of Rings x Segments quads, two triangles each, numbered
// ring by ring like a scan.
struct TTriangleList {
  std::vector<TVector3f> Points;
  std::vector<std::array<int, 3>> Triangles;
};

const TTriangleList& Torus() {
  static const TTriangleList list = [] {
    TTriangleList t;
    const int rings = 1000, segments = 500;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j) {
        double u = 2 * pi * i / rings, v = 2 * pi * j / segments;
        double r = 30 + 10 * std::cos(v);
        t.Points.push_back({static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                            static_cast<float>(10 * std::sin(v))});
      }
    auto id = [&](int i, int j) { return (i % rings) * segments + (j % segments); };
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j) {
        t.Triangles.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
        t.Triangles.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
      }
    return t;
  }();
  return list;
}

void FillModel(TSysModel& m, const TTriangleList& t) {
  std::vector<TSysVertex*> v;
  v.reserve(t.Points.size());
  for (const TVector3f& p : t.Points) v.push_back(m.AddVertex(p));
  for (const auto& tri : t.Triangles) m.AddFacet(v[tri[0]], v[tri[1]], v[tri[2]]);
}

std::map<std::string, double> g_seconds;

void Record(benchmark::State& state, const char* name, const TMeter& meter) {
  auto n = static_cast<double>(state.iterations());
  g_seconds[name] = meter.Seconds / n;
  state.counters["facets"] = static_cast<double>(Torus().Triangles.size());
  state.counters["faults"] = static_cast<double>(meter.Faults) / n;
}

// Links alone, or links and edges, on a model that holds the mesh already.
void BM_SysModelLinks(benchmark::State& state, bool withEdges) {
  TSysModel m;
  FillModel(m, Torus());
  TMeter meter;
  for (auto _ : state) {
    meter.Start();
    m.BuildVertexFacetLinks(true);
    if (withEdges) m.BuildEdgeList();
    meter.Stop();
    state.PauseTiming();
    if (withEdges && m.EdgeList->Count != 1500000) state.SkipWithError("wrong edge count");
    m.FreeVertexFacetLinks();
    state.ResumeTiming();
  }
  Record(state, withEdges ? "links+edges" : "links", meter);
}

// The whole way from the triangle list, as OpenMesh does it: vertices,
// facets, links and edges.
void BM_SysModelFromTriangles(benchmark::State& state) {
  TMeter meter;
  for (auto _ : state) {
    auto* m = new TSysModel();
    meter.Start();
    FillModel(*m, Torus());
    m->BuildEdgeList();
    meter.Stop();
    benchmark::DoNotOptimize(m->EdgeList->Count);
    state.PauseTiming();
    SysFreeAndNil(m);
    state.ResumeTiming();
  }
  Record(state, "model from triangles", meter);
}

void BM_OpenMeshFromTriangles(benchmark::State& state) {
  using TMesh = OpenMesh::TriMesh_ArrayKernelT<>;
  const TTriangleList& t = Torus();
  TMeter meter;
  for (auto _ : state) {
    auto* mesh = new TMesh();
    meter.Start();
    mesh->reserve(t.Points.size(), t.Triangles.size() * 3 / 2, t.Triangles.size());
    std::vector<TMesh::VertexHandle> v;
    v.reserve(t.Points.size());
    for (const TVector3f& p : t.Points) v.push_back(mesh->add_vertex(TMesh::Point(p.X, p.Y, p.Z)));
    for (const auto& tri : t.Triangles) mesh->add_face(v[tri[0]], v[tri[1]], v[tri[2]]);
    meter.Stop();
    benchmark::DoNotOptimize(mesh->n_edges());
    state.PauseTiming();
    if (mesh->n_edges() != 1500000) state.SkipWithError("wrong edge count");
    delete mesh;
    state.ResumeTiming();
  }
  Record(state, "openmesh", meter);
}

BENCHMARK_CAPTURE(BM_SysModelLinks, LinksOnly, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SysModelLinks, LinksAndEdges, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SysModelFromTriangles)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpenMeshFromTriangles)->Unit(benchmark::kMillisecond)->MinTime(2);

int RunCold(int runs) {
  const TTriangleList& t = Torus();
  double ours = 0, theirs = 0;
  for (int r = 0; r < runs; ++r) {
    auto [s1, f1] = FreshRun([&](TMeter& meter) {
      TSysModel m;
      FillModel(m, t);
      meter.Start();
      m.BuildVertexFacetLinks(true);
      m.BuildEdgeList();
      meter.Stop();
    });
    auto [s2, f2] = FreshRun([&](TMeter& meter) {
      using TMesh = OpenMesh::TriMesh_ArrayKernelT<>;
      TMesh mesh;
      meter.Start();
      mesh.reserve(t.Points.size(), t.Triangles.size() * 3 / 2, t.Triangles.size());
      std::vector<TMesh::VertexHandle> v;
      v.reserve(t.Points.size());
      for (const TVector3f& p : t.Points) v.push_back(mesh.add_vertex(TMesh::Point(p.X, p.Y, p.Z)));
      for (const auto& tri : t.Triangles) mesh.add_face(v[tri[0]], v[tri[1]], v[tri[2]]);
      meter.Stop();
    });
    if (s1 < 0 || s2 < 0) {
      std::fprintf(stderr, "cold run %d: a child process failed\n", r + 1);
      return 1;
    }
    std::printf("cold run %d: links+edges %7.1f ms (%ld faults)   openmesh %7.1f ms (%ld faults)\n", r + 1, s1 * 1e3,
                f1, s2 * 1e3, f2);
    ours += s1;
    theirs += s2;
  }
  std::printf("cold mean: links+edges %.1f ms, openmesh %.1f ms, openmesh / links+edges %.2f\n", ours / runs * 1e3,
              theirs / runs * 1e3, theirs / ours);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--cold") return RunCold(5);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, seconds] : g_seconds) std::printf("%-22s %9.1f ms\n", name.c_str(), seconds * 1e3);
  auto ours = g_seconds.find("links+edges"), theirs = g_seconds.find("openmesh");
  if (ours != g_seconds.end() && theirs != g_seconds.end())
    std::printf("OpenMesh half-edge build / links+edges build: %.2f\n", theirs->second / ours->second);
  auto whole = g_seconds.find("model from triangles");
  if (whole != g_seconds.end() && theirs != g_seconds.end())
    std::printf("OpenMesh half-edge build / model from triangles: %.2f\n", theirs->second / whole->second);
  return 0;
}
