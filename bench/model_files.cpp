// Loading a 1 M-facet binary STL file: welding the corners into shared
// vertices and building the connectivity, side by side in one run with
// admesh's library (read, exact edge matching, shared vertices) and with
// assimp's importer joining identical vertices. Prints the first load of a
// fresh process beside the warm loops, the ratios, and the resident set of
// the fresh process before the load, with the model, after dropping it and
// after the idle pass that gives kept memory back.

#include <admesh/stl.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ApplicationIdle.h"

namespace {

constexpr int kRings = 1000, kSegments = 500;  // 1,000,000 facets, 500,000 vertices

// A closed torus of 60 mm across, numbered ring by ring like a scan, saved
// once with the model's own writer; in millimetres, or in metres (Scale
// 0.001), which puts every vertex into one unit cell of the welding grid.
std::string WriteTorus(const char* Name, double Scale) {
  std::string file = (std::filesystem::temp_directory_path() / Name).string();
  TSysModel m;
  const double pi = 3.14159265358979323846;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) {
      double u = 2 * pi * i / kRings, w = 2 * pi * j / kSegments;
      double r = 30 + 10 * std::cos(w);
      v.push_back(m.AddVertex({static_cast<float>(Scale * r * std::cos(u)), static_cast<float>(Scale * r * std::sin(u)),
                               static_cast<float>(Scale * 10 * std::sin(w))}));
    }
  auto id = [&](int i, int j) { return v[static_cast<size_t>((i % kRings) * kSegments + (j % kSegments))]; };
  for (int i = 0; i < kRings; ++i)
    for (int j = 0; j < kSegments; ++j) {
      m.AddFacet(id(i, j), id(i + 1, j), id(i + 1, j + 1));
      m.AddFacet(id(i, j), id(i + 1, j + 1), id(i, j + 1));
    }
  m.SaveToSTLFile(file, nullptr);
  return file;
}

const std::string& TorusFile() {
  static const std::string name = WriteTorus("bench_model_files_torus.stl", 1);
  return name;
}
const std::string& MetresTorusFile() {
  static const std::string name = WriteTorus("bench_model_files_torus_m.stl", 0.001);
  return name;
}

std::map<std::string, double> g_seconds;

// Times Load (which returns the welded vertex count) and not the freeing of
// what it made, which Unload does afterwards. An idle pass follows each
// unload, as the program has one between two loads: the warm loads are the
// later loads of a session.
template <class Loaded, class Load, class Unload>
void Measure(benchmark::State& state, const char* name, Load load, Unload unload,
             const std::string& file = TorusFile()) {
  std::vector<double> laps;
  for (auto _ : state) {
    Loaded loaded{};
    auto t0 = std::chrono::steady_clock::now();
    long vertices = load(file, loaded);
    laps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    unload(loaded);
    ApplicationIdle();  // as between two loads in the program
    state.ResumeTiming();
    if (vertices != kRings * kSegments) state.SkipWithError(("wrong vertex count " + std::to_string(vertices)).c_str());
  }
  g_seconds[name] = benchmeter::Median(laps);
  state.counters["facets"] = 2.0 * kRings * kSegments;
}

long LoadModel(const std::string& file, TSysModel*& m) {
  m = new TSysModel();
  m->LoadFromFile(file, nullptr, 0, 100, false);
  return static_cast<long>(m->LinksBuilt && m->Facets.Count == 2 * kRings * kSegments ? m->Vertices.Count : -1);
}
void UnloadModel(TSysModel*& m) { SysFreeAndNil(m); }

long LoadAdmesh(const std::string& file, stl_file*& stl) {
  stl = new stl_file();
  stl_open(stl, const_cast<char*>(file.c_str()));
  stl_check_facets_exact(stl);
  stl_generate_shared_vertices(stl);
  return stl_get_error(stl) ? -1L : static_cast<long>(stl->stats.shared_vertices);
}
void UnloadAdmesh(stl_file*& stl) {
  stl_close(stl);
  delete stl;
}

// Without normals, so that joining is by position alone as in the others.
long LoadAssimp(const std::string& file, Assimp::Importer*& importer) {
  importer = new Assimp::Importer();
  const aiScene* scene = importer->ReadFile(file, aiProcess_DropNormals | aiProcess_JoinIdenticalVertices);
  return scene && scene->mNumMeshes == 1 ? static_cast<long>(scene->mMeshes[0]->mNumVertices) : -1L;
}
void UnloadAssimp(Assimp::Importer*& importer) { delete importer; }

void BM_SysModelLoad(benchmark::State& state) { Measure<TSysModel*>(state, "model", LoadModel, UnloadModel); }
void BM_SysModelLoadMetres(benchmark::State& state) {
  Measure<TSysModel*>(state, "model, metres", LoadModel, UnloadModel, MetresTorusFile());
}
void BM_Admesh(benchmark::State& state) { Measure<stl_file*>(state, "admesh", LoadAdmesh, UnloadAdmesh); }
void BM_AssimpJoinVertices(benchmark::State& state) {
  Measure<Assimp::Importer*>(state, "assimp", LoadAssimp, UnloadAssimp);
}

// One load in this (fresh) process, with the resident set around it.
template <class Loaded, class Load, class Unload>
int FreshLoad(const std::string& file, Load load, Unload unload) {
  freshprocess::TResult r;
  r.Start = freshprocess::ResidentMiB();
  Loaded loaded{};
  long f0 = benchmeter::MinorFaults();
  auto t0 = std::chrono::steady_clock::now();
  long vertices = load(file, loaded);
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.Faults = static_cast<double>(benchmeter::MinorFaults() - f0);
  r.Loaded = freshprocess::ResidentMiB();
  unload(loaded);
  r.Dropped = freshprocess::ResidentMiB();
  ApplicationIdle();
  r.Idle = freshprocess::ResidentMiB();
  freshprocess::PrintFresh(r);
  return vertices == kRings * kSegments ? 0 : 1;
}

int RunFreshSubject(const std::string& subject, const std::string& file) {
  if (subject == "model") return FreshLoad<TSysModel*>(file, LoadModel, UnloadModel);
  if (subject == "admesh") return FreshLoad<stl_file*>(file, LoadAdmesh, UnloadAdmesh);
  if (subject == "assimp") return FreshLoad<Assimp::Importer*>(file, LoadAssimp, UnloadAssimp);
  return 2;
}

BENCHMARK(BM_SysModelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SysModelLoadMetres)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Admesh)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AssimpJoinVertices)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--fresh") return RunFreshSubject(argv[2], argv[3]);
  constexpr int kFreshRuns = 5;
  // The fresh processes run first, while this one has loaded nothing yet.
  std::vector<freshprocess::TRow> rows;
  for (const char* subject : {"model", "admesh", "assimp"})
    rows.push_back({subject, freshprocess::MedianOfFresh(kFreshRuns, subject, {TorusFile()}), 0});
  rows.push_back({"model, metres", freshprocess::MedianOfFresh(kFreshRuns, "model", {MetresTorusFile()}), 0});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto& row : rows)
    if (g_seconds.count(row.Name)) row.WarmSeconds = g_seconds[row.Name];
  std::string title = "Loading " + std::to_string(2 * kRings * kSegments) + " facets";
  freshprocess::PrintTable(title.c_str(), rows, kFreshRuns);
  std::filesystem::remove(TorusFile());
  std::filesystem::remove(MetresTorusFile());
  return 0;
}
