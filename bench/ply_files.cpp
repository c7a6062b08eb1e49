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
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/LoadBench.h"
#include "bench/ScanTorus.h"
#include "formats/lyFileFormatUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Each loader answers the facet count (-1 on failure) and keeps what it made
// in an owner that its free function drops.
using TOwner = std::function<void()>;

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

// The first is the base of the ratios.
const std::vector<loadbench::TSubject> kSubjects = {
    {"model", LoadModel}, {"assimp", LoadAssimp}, {"Open3D", LoadOpen3D}};

}  // namespace

int main(int argc, char** argv) {
  if (loadbench::IsFreshRun(argc, argv)) return loadbench::FreshRun(argv, kSubjects);
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {}, /*googleBenchmark=*/true);
  std::string file;
  long facets = 0;
  {
    const benchscan::TTriangles torus = benchscan::MakeScanTorus(1000, 500);
    TSysModel m;
    benchscan::FillModel(m, torus);
    file = (std::filesystem::temp_directory_path() / "bench_ply_files_torus.ply").string();
    SavePLY(file, &m, nullptr);
    facets = m.Facets.Count;
  }
  const int rc =
      loadbench::Run(rounds, kSubjects, file, facets, 5, std::to_string(facets) + " facets, binary little-endian PLY");
  std::filesystem::remove(file);
  return rc;
}
