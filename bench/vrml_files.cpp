// Loading a VRML 2.0 file of a scan-like mesh of a million facets with
// per-vertex colours, side by side in one run with the outside VRML tool
// and with assimp's importer:
//   model      TSysModel::LoadFromVRML: parse, then the vertex ring, the
//              facets with their normals and the vertex colours
//   tovrmlx3d  the converter program parsing the same file and printing it
//              again (its output thrown away; the program's start counts)
//   assimp     Importer::ReadFile without post-processing, of the same mesh
//              with the same colours in X3D (made from our file by
//              tovrmlx3d), since the packaged assimp has no VRML importer
// Prints the first load of a fresh process (the median of several) beside
// the median of the warm loops, the ratios, and the resident set and peak
// memory of the fresh process; for tovrmlx3d the peak is the converter's
// own (its rusage as the wait for it collects it), the resident sets are
// the calling process's.

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/LoadBench.h"
#include "bench/ScanTorus.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using TOwner = std::function<void()>;

std::string g_file;
std::string g_x3d;
long g_facets = 0;

long LoadModel(const std::string& file, TOwner& owner) {
  auto* m = new TSysModel();
  owner = [m]() mutable { SysFreeAndNil(m); };
  try {
    m->LoadFromVRML(file, nullptr, 0, 100);
  } catch (const std::exception&) {
    return -1;
  }
  return static_cast<long>(m->Facets.Count);
}

// The tool says nothing of the counts; a clean exit stands for the whole file.
long LoadTool(const std::string& file, TOwner&) {
  const std::string command = "tovrmlx3d '" + file + "' --encoding classic > /dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? g_facets : -1;
}

long LoadAssimp(const std::string& file, TOwner& owner) {
  auto* importer = new Assimp::Importer();
  owner = [importer] { delete importer; };
  // The X3D twin of the VRML file.
  const std::string x3d = std::filesystem::path(file).replace_extension(".x3d").string();
  const aiScene* scene = importer->ReadFile(x3d, 0);
  if (!scene) return -1;
  long faces = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += static_cast<long>(scene->mMeshes[i]->mNumFaces);
  return faces;
}

// The first is the base of the ratios.
const std::vector<loadbench::TSubject> kSubjects = {
    {"model", LoadModel}, {"tovrmlx3d", LoadTool}, {"assimp", LoadAssimp}};

}  // namespace

int main(int argc, char** argv) {
  if (loadbench::IsFreshRun(argc, argv)) {
    g_facets = std::stol(argv[4]);  // the tool's loader answers it
    return loadbench::FreshRun(argv, kSubjects);
  }
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {}, /*googleBenchmark=*/true);
  {
    const benchscan::TTriangles torus = benchscan::MakeScanTorus(1000, 500);
    TSysModel m;
    benchscan::FillModel(m, torus);
    // A colour map over the scan, as a difference map leaves it.
    uint32_t i = 0;
    for (TSysVertex* v : m.Vertices) v->VertexColor = ((i++ / 97) % 64) * 0x040201;
    g_file = (std::filesystem::temp_directory_path() / "bench_vrml_files_torus.wrl").string();
    g_x3d = std::filesystem::path(g_file).replace_extension(".x3d").string();
    m.SaveToVRML(g_file, "facetModel", 0, 100, nullptr);
    g_facets = m.Facets.Count;
    // assimp takes colorIndex per face corner only, as the format defines
    // it, so its twin gets the same colours in that form.
    TniVRMLfile twin;
    twin.AddModel(m, "facetModel", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
    auto* faces = static_cast<TniVRMLNode_IndexedFaceSet*>(static_cast<TniVRMLNode_Shape*>(twin.First)->geometry.get());
    TIntArray perCorner;
    for (int32_t index : faces->coordIndex) perCorner.push_back(index < 0 ? -1 : faces->colorIndex[index]);
    faces->colorIndex = perCorner;
    const std::string twinFile = g_x3d + ".wrl";
    SaveVRMLFile(twin, twinFile, nullptr, /*Compressed=*/false, 0, 100);
    const std::string convert = "tovrmlx3d '" + twinFile + "' --encoding xml > '" + g_x3d + "' 2>/dev/null";
    if (std::system(convert.c_str()) != 0) std::fprintf(stderr, "tovrmlx3d could not make the X3D twin\n");
    std::filesystem::remove(twinFile);
  }
  const int rc = loadbench::Run(rounds, kSubjects, g_file, g_facets, 3,
                                std::to_string(g_facets) + " facets, VRML 2.0 text with per-vertex colours");
  std::filesystem::remove(g_file);
  std::filesystem::remove(g_x3d);
  return rc;
}
