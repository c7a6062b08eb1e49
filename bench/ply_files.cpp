// Loading a binary PLY file of a scan-like mesh of a million facets, side by
// side in one run with assimp's importer and Open3D's reader, each reading
// the same file into its own indexed mesh:
//   model      LoadPLY: the vertex ring, the facets (pooled) with their
//              normals
//   assimp     Importer::ReadFile without post-processing steps
//   Open3D     io::ReadTriangleMesh without post-processing
// Prints the first load of a fresh process (the median of several) beside
// the median of the warm loops, the ratios, and the resident set and peak
// memory of the fresh process.

#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <open3d/io/TriangleMeshIO.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "formats/lyFileFormatUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ApplicationIdle.h"

namespace {

// Each loader answers the facet count (-1 on failure) and keeps what it made
// in an owner that its free function drops.
using TOwner = std::function<void()>;
using TLoader = long (*)(const std::string&, TOwner&);

long LoadModel(const std::string& file, TOwner& owner) {
  auto* m = new TSysModel();
  owner = [m]() mutable { SysFreeAndNil(m); };
  LoadPLY(file, m, nullptr);
  return static_cast<long>(m->Facets.Count);
}

long LoadAssimp(const std::string& file, TOwner& owner) {
  auto* importer = new Assimp::Importer();
  owner = [importer] { delete importer; };
  const aiScene* scene = importer->ReadFile(file, 0);
  return scene && scene->mNumMeshes == 1 ? static_cast<long>(scene->mMeshes[0]->mNumFaces) : -1L;
}

long LoadOpen3D(const std::string& file, TOwner& owner) {
  auto* mesh = new open3d::geometry::TriangleMesh();
  owner = [mesh] { delete mesh; };
  open3d::io::ReadTriangleMeshOptions options;
  options.enable_post_processing = false;
  if (!open3d::io::ReadTriangleMesh(file, *mesh, options)) return -1;
  return static_cast<long>(mesh->triangles_.size());
}

struct TSubject {
  const char* Name;
  TLoader Load;
};
// The first is the base of the ratios.
const std::vector<TSubject> kSubjects = {{"model", LoadModel}, {"assimp", LoadAssimp}, {"Open3D", LoadOpen3D}};

TLoader LoaderOf(const std::string& subject) {
  for (const TSubject& s : kSubjects)
    if (subject == s.Name) return s.Load;
  return nullptr;
}

std::string g_file;
long g_facets = 0;
std::map<std::string, double> g_warm;

// Warm loops: Load is timed, not the freeing of what it made. An idle pass
// follows each unload, as the program has one between two loads.
void Warm(benchmark::State& state, const TSubject& subject) {
  std::vector<double> laps;
  for (auto _ : state) {
    TOwner owner;
    auto t0 = std::chrono::steady_clock::now();
    long facets = subject.Load(g_file, owner);
    laps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    if (owner) owner();
    ApplicationIdle();
    state.ResumeTiming();
    if (facets != g_facets) state.SkipWithError(("wrong facet count " + std::to_string(facets)).c_str());
  }
  g_warm[subject.Name] = benchmeter::Median(laps);
  state.counters["facets"] = static_cast<double>(g_facets);
}

// One load in this (fresh) process, with the resident set around it.
int FreshLoad(const std::string& subject, const std::string& file, long expected) {
  TLoader load = LoaderOf(subject);
  return load ? freshprocess::MeasureFreshLoad(load, file, expected, [] { ApplicationIdle(); }) : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--fresh") return FreshLoad(argv[2], argv[3], std::stol(argv[4]));
  constexpr int kFreshRuns = 3;
  {
    const benchscan::TTriangles torus = benchscan::MakeScanTorus(1000, 500);
    TSysModel m;
    benchscan::FillModel(m, torus);
    g_file = (std::filesystem::temp_directory_path() / "bench_ply_files_torus.ply").string();
    SavePLY(g_file, &m, nullptr);
    g_facets = m.Facets.Count;
  }
  // The fresh processes run first, while this one has loaded nothing yet.
  std::map<std::string, freshprocess::TFresh> fresh;
  for (const TSubject& s : kSubjects)
    fresh[s.Name] = freshprocess::MedianOfFresh(kFreshRuns, s.Name, {g_file, std::to_string(g_facets)});
  for (const TSubject& s : kSubjects)
    benchmark::RegisterBenchmark(s.Name, Warm, s)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<freshprocess::TRow> rows;
  for (const TSubject& s : kSubjects)
    rows.push_back({s.Name, fresh[s.Name], g_warm.count(s.Name) ? g_warm[s.Name] : 0});
  const std::string title = std::to_string(g_facets) + " facets, binary little-endian PLY";
  freshprocess::PrintTable(title.c_str(), rows, kFreshRuns);
  std::filesystem::remove(g_file);
  return 0;
}
