// Loading STL files of a closed torus, side by side in one run with admesh's
// library and assimp's importer, each doing the same work as the model:
//   model (links+edges)  read, weld into shared vertices, vertex-facet links
//                        and the edge list
//   admesh               stl_open, stl_check_facets_exact (every facet's
//                        neighbours) and stl_generate_shared_vertices
//   model (load)         read, weld, links
//   assimp               ReadFile joining identical vertices
// on a smooth generated torus, on a noisy scan-like one in scan order and in
// random order, in ASCII, and in metres (every vertex in one unit cell of the
// welding grid). Prints the first load of a fresh process (the median of
// several) beside the median of the warm loops, the ratios, and the resident
// set and peak memory of the fresh process.
//
//   bench_model_files [--rounds N]          the table at 1 M facets
//   bench_model_files --sizes [--scale S] [--order scan|random] [--rounds N]
//                                           fresh loads at 250 k, 1 M and 4 M facets
//                                           of the noisy torus, its coordinates
//                                           times S (1 by default, in mm), its
//                                           facets in scan order (the default) or
//                                           in random order

#include <admesh/stl.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ApplicationIdle.h"

namespace {

// A closed torus of 60 mm across with Rings x Segments quads, two triangles
// each. Noise moves every vertex along its tube normal (0.02 mm, as a scan's
// jitter), so no two neighbouring facets are coplanar and many corners share
// float bits in one coordinate only; Shuffle writes the facets in random
// order instead of ring by ring.
struct TTorus {
  const char* Name;
  int Rings, Segments;
  double Scale;
  bool Noise, Shuffle, Ascii;
  int Facets() const { return 2 * Rings * Segments; }
  int Vertices() const { return Rings * Segments; }
};

void WriteAscii(const std::string& file, const std::vector<TVector3f>& p, const std::vector<std::array<int, 3>>& t) {
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "solid torus\n");
  for (const auto& tri : t) {
    std::fprintf(f, " facet normal 0 0 0\n  outer loop\n");
    // %.9g gives every float back bit for bit.
    for (int k : tri) std::fprintf(f, "   vertex %.9g %.9g %.9g\n", p[k].X, p[k].Y, p[k].Z);
    std::fprintf(f, "  endloop\n endfacet\n");
  }
  std::fprintf(f, "endsolid torus\n");
  std::fclose(f);
}

std::string WriteTorus(const TTorus& t) {
  std::string file = (std::filesystem::temp_directory_path() /
                      ("bench_model_files_" + std::string(t.Name) + "_" + std::to_string(t.Facets()) + ".stl"))
                         .string();
  const double pi = 3.14159265358979323846;
  std::mt19937 rng(20261215);
  std::normal_distribution<double> noise(0, 0.02);
  std::vector<TVector3f> p;
  for (int i = 0; i < t.Rings; ++i)
    for (int j = 0; j < t.Segments; ++j) {
      double u = 2 * pi * i / t.Rings, w = 2 * pi * j / t.Segments;
      double tube = 10 + (t.Noise ? noise(rng) : 0);
      double r = 30 + tube * std::cos(w);
      p.push_back({static_cast<float>(t.Scale * r * std::cos(u)), static_cast<float>(t.Scale * r * std::sin(u)),
                   static_cast<float>(t.Scale * tube * std::sin(w))});
    }
  auto id = [&](int i, int j) { return (i % t.Rings) * t.Segments + (j % t.Segments); };
  std::vector<std::array<int, 3>> tris;
  for (int i = 0; i < t.Rings; ++i)
    for (int j = 0; j < t.Segments; ++j) {
      tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
      tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
    }
  if (t.Shuffle) std::shuffle(tris.begin(), tris.end(), rng);
  if (t.Ascii) {
    WriteAscii(file, p, tris);
    return file;
  }
  TSysModel m;
  std::vector<TSysVertex*> v;
  for (const TVector3f& q : p) v.push_back(m.AddVertex(q));
  for (const auto& tri : tris) m.AddFacet(v[tri[0]], v[tri[1]], v[tri[2]]);
  m.SaveToSTLFile(file, nullptr);
  return file;
}

// Each loader answers the welded vertex count (-1 on failure) and keeps what
// it made in an owner that its free function drops.
using TOwner = std::function<void()>;
using TLoader = long (*)(const std::string&, TOwner&);

long ModelLoad(const std::string& file, TOwner& owner, bool edges) {
  auto* m = new TSysModel();
  owner = [m]() mutable { SysFreeAndNil(m); };
  m->LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  if (edges) m->BuildEdgeList();
  bool ok = m->LinksBuilt && (!edges || m->EdgeList->Count == m->Facets.Count * 3 / 2);
  return ok ? static_cast<long>(m->Vertices.Count) : -1L;
}
long LoadModelEdges(const std::string& file, TOwner& owner) { return ModelLoad(file, owner, /*edges=*/true); }
long LoadModel(const std::string& file, TOwner& owner) { return ModelLoad(file, owner, /*edges=*/false); }

long LoadAdmesh(const std::string& file, TOwner& owner) {
  auto* stl = new stl_file();
  owner = [stl] {
    stl_close(stl);
    delete stl;
  };
  stl_open(stl, const_cast<char*>(file.c_str()));
  if (stl_get_error(stl)) return -1;
  stl_check_facets_exact(stl);
  stl_generate_shared_vertices(stl);
  return stl_get_error(stl) ? -1L : static_cast<long>(stl->stats.shared_vertices);
}

// Without normals, so that joining is by position alone as in the others.
long LoadAssimp(const std::string& file, TOwner& owner) {
  auto* importer = new Assimp::Importer();
  owner = [importer] { delete importer; };
  const aiScene* scene = importer->ReadFile(file, aiProcess_DropNormals | aiProcess_JoinIdenticalVertices);
  return scene && scene->mNumMeshes == 1 ? static_cast<long>(scene->mMeshes[0]->mNumVertices) : -1L;
}

struct TSubject {
  const char* Name;
  TLoader Load;
};
// In pairs of like work: the first of a pair is the base of its ratio.
const std::vector<TSubject> kSubjects = {{"model (links+edges)", LoadModelEdges},
                                         {"admesh", LoadAdmesh},
                                         {"model (load)", LoadModel},
                                         {"assimp", LoadAssimp}};

TLoader LoaderOf(const std::string& subject) {
  for (const TSubject& s : kSubjects)
    if (subject == s.Name) return s.Load;
  return nullptr;
}

const std::vector<TTorus> kMeshes = {{"smooth", 1000, 500, 1, false, false, false},
                                     {"scan order", 1000, 500, 1, true, false, false},
                                     {"random order", 1000, 500, 1, true, true, false},
                                     {"ASCII", 1000, 500, 1, false, false, true},
                                     {"metres", 1000, 500, 0.001, false, false, false}};

std::map<std::string, std::string> g_files;  // mesh name -> file
std::map<std::string, double> g_warm;        // mesh / subject -> median seconds

// Warm loops: Load is timed, not the freeing of what it made. An idle pass
// follows each unload, as the program has one between two loads.
void Warm(benchmark::State& state, const TTorus& mesh, const TSubject& subject) {
  std::vector<double> laps;
  for (auto _ : state) {
    TOwner owner;
    auto t0 = std::chrono::steady_clock::now();
    long vertices = subject.Load(g_files[mesh.Name], owner);
    laps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    if (owner) owner();
    ApplicationIdle();
    state.ResumeTiming();
    if (vertices != mesh.Vertices()) state.SkipWithError(("wrong vertex count " + std::to_string(vertices)).c_str());
  }
  g_warm[std::string(mesh.Name) + "/" + subject.Name] = benchmeter::Median(laps);
  state.counters["facets"] = mesh.Facets();
}

// One load in this (fresh) process, with the resident set around it.
int FreshLoad(const std::string& subject, const std::string& file, long expected) {
  TLoader load = LoaderOf(subject);
  return load ? freshprocess::MeasureFreshLoad(load, file, expected, [] { ApplicationIdle(); }) : 2;
}

// Fresh loads from 250 k to 4 M facets: time per facet and peak memory, to
// see how far from linear each grows; the same welded vertex count at every
// scale.
void Sizes(int runs, double scale, bool shuffle) {
  double load[1] = {-1};
  getloadavg(load, 1);
  std::printf("Fresh loads of the noisy torus at scale %g in %s order (median of %d; load average %.1f)\n", scale,
              shuffle ? "random" : "scan", runs, load[0]);
  std::printf("  %10s %-20s %12s %14s %12s %14s\n", "facets", "", "ms", "ns per facet", "peak MiB", "bytes per facet");
  for (int rings : {500, 1000, 2000}) {
    TTorus t{"sizes", rings, rings / 2, scale, true, shuffle, false};
    std::string file = WriteTorus(t);
    for (const char* subject : {"model (links+edges)", "admesh", "assimp"}) {
      freshprocess::TFresh f = freshprocess::MedianOfFresh(runs, subject, {file, std::to_string(t.Vertices())});
      const freshprocess::TResult& m = f.Median;
      if (!m.Ok) {
        std::printf("  %10d %-20s failed\n", t.Facets(), subject);
        continue;
      }
      std::printf("  %10d %-20s %12.1f %14.1f %12.1f %14.1f\n", t.Facets(), subject, m.Seconds * 1e3,
                  m.Seconds * 1e9 / t.Facets(), m.Peak, (m.Peak - m.Start) * (1 << 20) / t.Facets());
      std::fflush(stdout);
    }
    std::filesystem::remove(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--fresh") return FreshLoad(argv[2], argv[3], std::stol(argv[4]));
  // "--rounds N": N fresh processes of each subject and N warm laps.
  const int rounds = benchmeter::TakeArguments(argc, argv, 3,
                                               {{"--sizes", benchmeter::TOption::None},
                                                {"--scale", benchmeter::TOption::Word},
                                                {"--order", benchmeter::TOption::Word}},
                                               /*googleBenchmark=*/true);
  bool sizes = false, shuffle = false;
  double scale = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes") {
      sizes = true;
    } else if (arg == "--scale") {
      char* end = nullptr;
      scale = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(scale > 0) || !std::isfinite(scale)) {
        std::fprintf(stderr, "%s: --scale wants a positive number, not \"%s\"\n", argv[0], argv[i]);
        return 2;
      }
    } else if (arg == "--order") {
      const std::string order = argv[++i];
      if (order != "scan" && order != "random") {
        std::fprintf(stderr, "%s: --order wants scan or random, not \"%s\"\n", argv[0], order.c_str());
        return 2;
      }
      shuffle = order == "random";
    }
  }
  if (!sizes && (scale != 1 || shuffle)) {
    std::fprintf(stderr, "%s: --scale and --order go with --sizes\n", argv[0]);
    return 2;
  }
  if (sizes) {
    Sizes(rounds, scale, shuffle);
    return 0;
  }
  for (const TTorus& mesh : kMeshes) g_files[mesh.Name] = WriteTorus(mesh);
  // The fresh processes run first, while this one has loaded nothing yet.
  std::map<std::string, freshprocess::TFresh> fresh;
  for (const TTorus& mesh : kMeshes)
    for (const TSubject& s : kSubjects)
      fresh[std::string(mesh.Name) + "/" + s.Name] =
          freshprocess::MedianOfFresh(rounds, s.Name, {g_files[mesh.Name], std::to_string(mesh.Vertices())});
  for (const TTorus& mesh : kMeshes)
    for (const TSubject& s : kSubjects)
      benchmark::RegisterBenchmark((std::string(mesh.Name) + "/" + s.Name).c_str(), Warm, mesh, s)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(rounds);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const TTorus& mesh : kMeshes)
    for (size_t pair = 0; pair < kSubjects.size(); pair += 2) {
      std::vector<freshprocess::TRow> rows;
      for (size_t k = pair; k < pair + 2; ++k) {
        std::string key = std::string(mesh.Name) + "/" + kSubjects[k].Name;
        rows.push_back({kSubjects[k].Name, fresh[key], g_warm.count(key) ? g_warm[key] : 0});
      }
      std::string title = std::to_string(mesh.Facets()) + " facets, " + mesh.Name;
      freshprocess::PrintTable(title.c_str(), rows, rounds);
    }
  for (auto& [name, file] : g_files) std::filesystem::remove(file);
  return 0;
}
