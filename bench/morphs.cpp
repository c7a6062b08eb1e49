// The model-to-model morph of a bumpy sphere onto a deformed copy (a known
// smooth displacement field) at 100 k and 400 k vertices, with the time of
// each stage as the morph component clocks it (descriptors with the
// curvature, matching, relaxation, fold clean-up, self-intersection checks,
// the rest) and the mean distance of the result to the target beside the
// mean displacement, measured by our facet search and by Open3D's
// RaycastingScene; whether the result intersects itself by CGAL's
// does_self_intersect. A checksum of the morphed positions shows whether a
// change to the code left the result as it was. No open library morphs one
// mesh onto another without correspondences, so nothing runs beside it; the
// figures are kept to compare later changes.
//
//   bench_morphs [--rounds N] [--size K]   N morphs of each size (or only
//                                          of K thousand vertices, 25, 100
//                                          or 400), then the median total

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

using TClock = std::chrono::steady_clock;

// A latitude-longitude sphere of Around x Rings vertices (plus the poles),
// radius 10 with bumps; Deformed adds a twist about z and a bulge along x.
void MakeSphere(TSysModel& m, int around, int rings, bool deformed) {
  std::vector<TSysVertex*> v;
  auto place = [&](double theta, double phi) {
    TVector3f p{float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))};
    const float r = 10 * (1 + 0.08f * std::sin(5 * p.X) * std::cos(4 * p.Y) + 0.03f * std::sin(11 * p.Z));
    p = VectorScale3f(p, r);
    if (deformed) {
      const float a = 0.03f * p.Z;
      p = {(p.X * std::cos(a) - p.Y * std::sin(a)) * (1 + 0.01f * p.X), p.X * std::sin(a) + p.Y * std::cos(a), p.Z};
    }
    return m.AddVertex(p);
  };
  TSysVertex* north = place(0, 0);
  for (int i = 1; i <= rings; ++i)
    for (int j = 0; j < around; ++j) v.push_back(place(M_PI * i / (rings + 1), 2 * M_PI * j / around));
  TSysVertex* south = place(M_PI, 0);
  auto at = [&](int i, int j) { return v[size_t(i) * around + size_t((j + around) % around)]; };
  for (int j = 0; j < around; ++j) {
    m.AddFacet(north, at(0, j), at(0, j + 1));
    m.AddFacet(south, at(rings - 1, j + 1), at(rings - 1, j));
  }
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < around; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, true, false);
}

// FNV-1a over the bits of every vertex position, in list order.
uint64_t PositionChecksum(TSysModel& m) {
  uint64_t h = 1469598103934665603ull;
  for (TSysVertex* v : m.Vertices) {
    const float p[3] = {v->X, v->Y, v->Z};
    unsigned char bytes[sizeof p];
    std::memcpy(bytes, p, sizeof p);
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// The model's triangles as indices into its vertex list.
std::vector<uint32_t> TriangleIndices(TSysModel& m) {
  std::unordered_map<const TSysVertex*, uint32_t> index;
  for (TSysVertex* v : m.Vertices) index.emplace(v, uint32_t(index.size()));
  std::vector<uint32_t> faces;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex) faces.push_back(index.at(c));
  return faces;
}

std::vector<float> Coordinates(TSysModel& m) {
  std::vector<float> xyz;
  for (TSysVertex* v : m.Vertices) xyz.insert(xyz.end(), {v->X, v->Y, v->Z});
  return xyz;
}

// The mean distance of Source's vertices to Target's surface by Open3D.
double Open3dMeanDistance(TSysModel& source, TSysModel& target) {
  using open3d::core::Tensor;
  open3d::t::geometry::RaycastingScene scene(1);
  scene.AddTriangles(Tensor(Coordinates(target), {int64_t(target.Vertices.Count), 3}, open3d::core::Float32),
                     Tensor(TriangleIndices(target), {int64_t(target.Facets.Count), 3}, open3d::core::UInt32));
  const Tensor d =
      scene.ComputeDistance(Tensor(Coordinates(source), {int64_t(source.Vertices.Count), 3}, open3d::core::Float32))
          .Contiguous();
  const float* p = d.GetDataPtr<float>();
  double sum = 0;
  for (int64_t i = 0; i < d.GetLength(); ++i) sum += p[i];
  return sum / double(d.GetLength());
}

bool CgalSelfIntersects(TSysModel& m) {
  using TMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;
  TMesh mesh;
  std::vector<TMesh::Vertex_index> at;
  for (TSysVertex* v : m.Vertices) at.push_back(mesh.add_vertex({v->X, v->Y, v->Z}));
  const std::vector<uint32_t> faces = TriangleIndices(m);
  for (size_t i = 0; i + 2 < faces.size(); i += 3) mesh.add_face(at[faces[i]], at[faces[i + 1]], at[faces[i + 2]]);
  return CGAL::Polygon_mesh_processing::does_self_intersect(mesh);
}

double Run(int around, int rings) {
  TSysModel source, target;
  MakeSphere(source, around, rings, false);
  MakeSphere(target, around, rings, true);
  double shift = 0;
  TSysVertex* t = target.Vertices.First;
  for (TSysVertex* s : source.Vertices) {
    shift += VectorDistance3f(s->Position(), t->Position());
    t = t->Next;
  }
  shift /= target.Vertices.Count;

  TpuMorphComponentA morph;
  morph.OModel = &source;
  morph.TargetModel = &target;
  const TClock::time_point start = TClock::now();
  const int32_t result = morph.Execute();
  const TClock::time_point end = TClock::now();
  auto secs = [](TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  double distance = 0;
  TFacetSearchCubeAbstract* cube = target.Facets.GetSearchCube();
  for (TSysVertex* v : source.Vertices) {
    TSysFacet* f = nullptr;
    TVector3f q;
    distance += std::fabs(cube->FindClosest(v->Position(), f, q, 100.0f));
  }
  distance /= source.Vertices.Count;
  const double open3dDistance = Open3dMeanDistance(source, target);
  const bool crossed = CgalSelfIntersects(source);
  const TpuMorphComponentA::TStageSeconds& stage = morph.StageSeconds;
  const double total = secs(start, end);
  std::printf(
      "%7d vertices: result %d, total %.2f s; descriptors %.2f s, matching %.2f s, relaxation %.2f s, folds %.2f s, "
      "self-intersection checks %.2f s, rest %.2f s; folds left %d; mean distance to target %.4f, by Open3D %.4f "
      "(mean displacement %.4f); CGAL: %s; positions %016llx\n",
      source.Vertices.Count, result, total, stage.Descriptors, stage.Matching, stage.Relaxation, stage.Folds,
      stage.SelfIntersections,
      total - stage.Descriptors - stage.Matching - stage.Relaxation - stage.Folds - stage.SelfIntersections,
      morph.RemainingFolds, distance, open3dDistance, shift, crossed ? "self-intersecting" : "no self-intersection",
      static_cast<unsigned long long>(PositionChecksum(source)));
  // A long run stopped by a time limit keeps the sizes it finished.
  std::fflush(stdout);
  return result == 0 ? secs(start, end) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 1, {{"--size", benchmeter::TOption::Count}});
  long only = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--size") == 0) only = std::strtol(argv[i + 1], nullptr, 10);
  if (only != 0 && only != 25 && only != 100 && only != 400) {
    std::fprintf(stderr, "%s: --size wants 25, 100 or 400, not %ld\n", argv[0], only);
    return 2;
  }
  // 100 002 and 400 002 vertices; 25 002 only when asked (for profiling).
  for (const auto& [around, rings] : {std::pair{250, 100}, {500, 200}, {1000, 400}}) {
    if (only != around * rings / 1000 && (only != 0 || around == 250)) continue;
    std::vector<double> totals;
    for (int round = 0; round < rounds; ++round)
      if (const double seconds = Run(around, rings); seconds >= 0) totals.push_back(seconds);
    if (rounds > 1 && !totals.empty())
      std::printf("  median total of %d rounds: %.2f s\n", rounds, benchmeter::Median(totals));
  }
  return 0;
}
