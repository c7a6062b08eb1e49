// Building a 1 M-facet mesh from a triangle list, side by side with OpenMesh
// building its half-edge mesh from the same list: like with like, the model
// from the triangles (vertices, facets with their normals, links and edges)
// against OpenMesh's build with its face normals, and against its bare build.
// Links and edges alone on a model filled outside the timer are shown beside
// them, not compared. Prints the first build of a fresh process (every byte
// it writes a new page: the first build of a session) beside the warm loops
// (later builds of the session, each after an idle pass as in the program),
// their ratios, and the resident set and peak of the fresh process.

#include <benchmark/benchmark.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ApplicationIdle.h"

namespace {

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

using benchmeter::TMeter;

std::map<std::string, double> g_seconds;

void Record(benchmark::State& state, const char* name, const TMeter& meter) {
  auto n = static_cast<double>(state.iterations());
  g_seconds[name] = benchmeter::Median(meter.Laps);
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
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    if (withEdges) m.BuildEdgeList();
    meter.Stop();
    state.PauseTiming();
    if (withEdges && m.EdgeList->Count != 1500000) state.SkipWithError("wrong edge count");
    m.FreeVertexFacetLinks();
    ApplicationIdle();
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
    ApplicationIdle();
    state.ResumeTiming();
  }
  Record(state, "model from triangles", meter);
}

using TOpenMesh = OpenMesh::TriMesh_ArrayKernelT<>;

// With Normals, OpenMesh keeps and computes a normal per face, as the
// model's facets carry theirs.
void FillOpenMesh(TOpenMesh& mesh, const TTriangleList& t, bool Normals) {
  if (Normals) mesh.request_face_normals();
  mesh.reserve(t.Points.size(), t.Triangles.size() * 3 / 2, t.Triangles.size());
  std::vector<TOpenMesh::VertexHandle> v;
  v.reserve(t.Points.size());
  for (const TVector3f& p : t.Points) v.push_back(mesh.add_vertex(TOpenMesh::Point(p.X, p.Y, p.Z)));
  for (const auto& tri : t.Triangles) mesh.add_face(v[tri[0]], v[tri[1]], v[tri[2]]);
  if (Normals) mesh.update_face_normals();
}

void BM_OpenMeshFromTriangles(benchmark::State& state, bool Normals) {
  const TTriangleList& t = Torus();
  TMeter meter;
  for (auto _ : state) {
    auto* mesh = new TOpenMesh();
    meter.Start();
    FillOpenMesh(*mesh, t, Normals);
    meter.Stop();
    benchmark::DoNotOptimize(mesh->n_edges());
    state.PauseTiming();
    if (mesh->n_edges() != 1500000) state.SkipWithError("wrong edge count");
    delete mesh;
    ApplicationIdle();
    state.ResumeTiming();
  }
  Record(state, Normals ? "openmesh+normals" : "openmesh", meter);
}

BENCHMARK_CAPTURE(BM_SysModelLinks, LinksOnly, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SysModelLinks, LinksAndEdges, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SysModelFromTriangles)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenMeshFromTriangles, WithFaceNormals, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenMeshFromTriangles, Bare, false)->Unit(benchmark::kMillisecond)->MinTime(2);

// One build in this (fresh) process, with the resident set around it. The
// triangle list is made before the start.
int RunFreshSubject(const std::string& subject) {
  const TTriangleList& t = Torus();
  freshprocess::TResult r;
  TMeter meter;
  r.Start = freshprocess::ResidentMiB();
  bool ok = true;
  auto drop = [&](auto&& free) {
    r.Loaded = freshprocess::ResidentMiB();
    free();
    r.Dropped = freshprocess::ResidentMiB();
    ApplicationIdle();
    r.Idle = freshprocess::ResidentMiB();
  };
  if (subject == "links+edges" || subject == "model from triangles") {
    auto* m = new TSysModel();
    bool whole = subject == "model from triangles";
    if (whole) meter.Start();
    FillModel(*m, t);
    if (!whole) meter.Start();
    if (!whole) m->BuildVertexFacetLinks(/*UsePool=*/true);
    m->BuildEdgeList();
    meter.Stop();
    ok = m->EdgeList->Count == 1500000;
    drop([&] { SysFreeAndNil(m); });
  } else if (subject == "openmesh" || subject == "openmesh+normals") {
    auto* mesh = new TOpenMesh();
    meter.Start();
    FillOpenMesh(*mesh, t, subject == "openmesh+normals");
    meter.Stop();
    ok = mesh->n_edges() == 1500000;
    drop([&] { delete mesh; });
  } else {
    return 2;
  }
  r.Seconds = meter.Seconds;
  r.Peak = freshprocess::PeakMiB();
  r.Faults = static_cast<double>(meter.Faults);
  freshprocess::PrintFresh(r);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--fresh") return RunFreshSubject(argv[2]);
  const int rounds = benchmeter::TakeArguments(argc, argv, 5, {}, /*googleBenchmark=*/true);
  // The fresh processes run first, while this one has built nothing yet.
  std::vector<freshprocess::TRow> rows;
  for (const char* subject : {"model from triangles", "openmesh+normals", "openmesh", "links+edges"})
    rows.push_back({subject, freshprocess::MedianOfFresh(rounds, subject), 0});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& row : rows)
    if (g_seconds.count(row.Name)) row.WarmSeconds = g_seconds[row.Name];
  auto links = g_seconds.find("links");
  if (links != g_seconds.end()) std::printf("\nwarm links alone: %.1f ms\n", links->second * 1e3);
  freshprocess::PrintTable(
      "A 1000000-facet mesh from its triangles (links+edges: on a filled model, not like with like)", rows, rounds);
  return 0;
}
