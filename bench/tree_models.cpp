// Peak memory of a feature tree's model nodes: a 1 M-facet scan-like mesh
// (bench/ScanTorus.h) written as a binary STL and loaded as a file source
// loads it, then copied into five model nodes as five operations leave
// them: each copies the node above it (TSysModel::Assign) and builds the
// vertex-facet links and the edge list on its copy. Beside it five OpenMesh
// meshes with face normals of the same triangles, the first built from the
// triangles and each further one a copy of the one before. Each side runs
// in a fresh process of its own, which prints its resident set after every
// step and its peak (getrusage); the parent prints both side by side with
// the ratios.
//
//   bench_tree_models [--rounds N]   N fresh runs of each side, the median by peak

#include <sys/resource.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr int kAround = 1000, kAcross = 500;  // 1,000,000 facets
constexpr int kNodes = 5;
constexpr long kFacets = 2L * kAround * kAcross;
constexpr long kEdges = kFacets * 3 / 2;

using TOpenMesh = OpenMesh::TriMesh_ArrayKernelT<>;

// The most this process has had resident, in MiB (getrusage gives KiB).
double MaxResidentMiB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_maxrss) / 1024;
}

// The child's report: one "stage <MiB>" line a step, then "peak <MiB>
// <seconds>".
void PrintStage(const std::string& stage) { std::printf("%s %.1f\n", stage.c_str(), freshprocess::ResidentMiB()); }

int WriteScan(const std::string& file) {
  TSysModel m;
  benchscan::FillModel(m, benchscan::MakeScanTorus(kAround, kAcross));
  m.SaveToSTLFile(file, nullptr);
  return 0;
}

int BuildModelNodes(const std::string& file) {
  PrintStage("start");
  const auto t0 = std::chrono::steady_clock::now();
  auto source = std::make_unique<TSysModel>();
  source->LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  if (source->Facets.Count != kFacets) return 1;
  PrintStage("loaded");
  std::vector<std::unique_ptr<TSysModel>> nodes;
  TSysModel* above = source.get();
  for (int i = 1; i <= kNodes; ++i) {
    auto node = std::make_unique<TSysModel>();
    node->Assign(*above);
    node->BuildVertexFacetLinks(/*UsePool=*/true);
    node->BuildEdgeList();
    if (node->EdgeList->Count != kEdges) return 1;
    above = node.get();
    nodes.push_back(std::move(node));
    PrintStage("node" + std::to_string(i));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("peak %.1f %.3f\n", MaxResidentMiB(), seconds);
  return 0;
}

int BuildOpenMeshes() {
  benchscan::TTriangles t = benchscan::MakeScanTorus(kAround, kAcross);
  PrintStage("start");
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<TOpenMesh>> meshes;
  {
    auto mesh = std::make_unique<TOpenMesh>();
    mesh->request_face_normals();
    mesh->reserve(t.Points.size(), t.Triangles.size() * 3 / 2, t.Triangles.size());
    std::vector<TOpenMesh::VertexHandle> v;
    v.reserve(t.Points.size());
    for (const TVector3f& p : t.Points) v.push_back(mesh->add_vertex(TOpenMesh::Point(p.X, p.Y, p.Z)));
    for (const auto& f : t.Triangles) mesh->add_face(v[f[0]], v[f[1]], v[f[2]]);
    mesh->update_face_normals();
    meshes.push_back(std::move(mesh));
  }
  // What is left of the triangles is not the meshes' memory.
  t = {};
  PrintStage("node1");
  for (int i = 2; i <= kNodes; ++i) {
    meshes.push_back(std::make_unique<TOpenMesh>(*meshes.back()));
    PrintStage("node" + std::to_string(i));
  }
  for (const auto& mesh : meshes)
    if (!mesh->has_face_normals() || static_cast<long>(mesh->n_edges()) != kEdges) return 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("peak %.1f %.3f\n", MaxResidentMiB(), seconds);
  return 0;
}

struct TSide {
  bool Ok = false;
  std::vector<std::pair<std::string, double>> Stages;
  double Peak = 0, Seconds = 0;
};

TSide RunSide(const std::string& subject, const std::vector<std::string>& args) {
  TSide side;
  std::string out;
  if (!freshprocess::SpawnFresh(subject, args, out)) return side;
  std::istringstream lines(out);
  std::string stage;
  double mib = 0;
  while (lines >> stage >> mib) {
    if (stage == "peak") {
      side.Peak = mib;
      side.Ok = static_cast<bool>(lines >> side.Seconds);
      break;
    }
    side.Stages.emplace_back(stage, mib);
  }
  return side;
}

// The run of median peak, or a failed side when any run failed.
TSide MedianByPeak(std::vector<TSide> runs) {
  if (std::any_of(runs.begin(), runs.end(), [](const TSide& s) { return !s.Ok; })) return {};
  std::sort(runs.begin(), runs.end(), [](const TSide& a, const TSide& b) { return a.Peak < b.Peak; });
  return runs[runs.size() / 2];
}

double StageOf(const TSide& side, const std::string& stage) {
  for (const auto& [name, mib] : side.Stages)
    if (name == stage) return mib;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--fresh") {
    const std::string subject = argv[2];
    if (subject == "write" && argc == 4) return WriteScan(argv[3]);
    if (subject == "models" && argc == 4) return BuildModelNodes(argv[3]);
    if (subject == "openmesh") return BuildOpenMeshes();
    return 2;
  }
  const int rounds = benchmeter::TakeArguments(argc, argv, 1);
  // Everything big runs in children, so that this process stays small: a
  // child's getrusage peak starts from its parent's resident set.
  const std::string file = (std::filesystem::temp_directory_path() / "bench_tree_models_scan.stl").string();
  std::string ignored;
  if (!freshprocess::SpawnFresh("write", {file}, ignored)) {
    std::printf("writing %s failed\n", file.c_str());
    return 1;
  }
  // The sides take turns, so that a change in the machine's load falls on
  // both; each keeps its run of median peak.
  std::vector<TSide> modelRuns, openmeshRuns;
  for (int round = 0; round < rounds; ++round) {
    modelRuns.push_back(RunSide("models", {file}));
    openmeshRuns.push_back(RunSide("openmesh", {}));
  }
  std::filesystem::remove(file);
  const TSide models = MedianByPeak(modelRuns);
  const TSide openmesh = MedianByPeak(openmeshRuns);
  if (!models.Ok || !openmesh.Ok) {
    std::printf("a side failed: models %s, openmesh %s\n", models.Ok ? "ok" : "failed", openmesh.Ok ? "ok" : "failed");
    return 1;
  }

  std::printf("A feature tree of %d model nodes on a %ld-facet scan (fresh processes, resident MiB; median of %d)\n",
              kNodes, kFacets, rounds);
  std::printf("  %-10s %14s %14s\n", "after", "model nodes", "OpenMesh");
  for (const auto& [stage, mib] : models.Stages) {
    const double peer = StageOf(openmesh, stage);
    std::printf("  %-10s %14.1f", stage.c_str(), mib);
    if (peer > 0)
      std::printf(" %14.1f\n", peer);
    else
      std::printf(" %14s\n", "-");
  }
  std::printf("  %-10s %14.1f %14.1f   (getrusage)\n", "peak", models.Peak, openmesh.Peak);
  std::printf("  %-10s %11.2f s %11.2f s\n", "time", models.Seconds, openmesh.Seconds);
  // One node's share: what a node adds once the tree holds one.
  const double perNode = (StageOf(models, "node" + std::to_string(kNodes)) - StageOf(models, "node1")) / (kNodes - 1);
  const double perMesh =
      (StageOf(openmesh, "node" + std::to_string(kNodes)) - StageOf(openmesh, "node1")) / (kNodes - 1);
  std::printf("  per node (node1 to node%d): model %.1f MiB, OpenMesh %.1f MiB, OpenMesh / model %.2f\n", kNodes,
              perNode, perMesh, perNode > 0 ? perMesh / perNode : 0);
  std::printf("  peak, %d OpenMesh meshes / source and %d nodes: %.2f (below 1, ours takes more)\n", kNodes, kNodes,
              models.Peak > 0 ? openmesh.Peak / models.Peak : 0);
  return 0;
}
