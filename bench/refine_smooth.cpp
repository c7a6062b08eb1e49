// Loop subdivision of a closed scan-like mesh of a million facets, side by
// side with OpenMesh's Loop subdivider and Open3D's SubdivideLoop on the same
// triangles, and 100 lambda/mu smoothing iterations beside Open3D's
// FilterSmoothTaubin (same lambda, mu and inverse-edge-length weights).
//
//   bench_refine_smooth [--rounds N] [--fresh N] [--loop-only]
//
// The competitors run interleaved, N times (default 1) each in a fresh
// child, then N rounds warm in this process. The fresh children go first,
// so that each starts from a process that has run nothing yet (a child
// forked after the warm rounds inherits their heap and its pages). Only the
// operation is timed, not building the input or the library's mesh from
// it. --loop-only runs ours and OpenMesh's Loop subdivision alone.

#include <open3d/geometry/TriangleMesh.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Subdivider/Uniform/LoopT.hh>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/kuSmoothComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::TMeter;

using benchscan::TTriangles;

const TTriangles& Scan() {
  static const TTriangles scan = benchscan::MakeScanTorus(1000, 500);
  return scan;
}

void BuildModel(TSysModel& m, const TTriangles& t) {
  benchscan::FillModel(m, t);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

open3d::geometry::TriangleMesh MakeOpen3dMesh(const TTriangles& t) {
  open3d::geometry::TriangleMesh m;
  for (const TVector3f& p : t.Points) m.vertices_.emplace_back(p.X, p.Y, p.Z);
  for (const auto& f : t.Triangles)
    m.triangles_.emplace_back(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]));
  return m;
}

double Check(bool ok, TMeter& meter) { return ok ? meter.Seconds : -1; }

double OurLoop(TMeter& meter) {
  TSysModel m;
  BuildModel(m, Scan());
  TkuRefineComponentA c;
  c.Selection = false;
  c.OModel = &m;
  meter.Start();
  const int32_t result = c.Execute();
  meter.Stop();
  return Check(result == 0 && m.Facets.Count == 4 * static_cast<int32_t>(Scan().Triangles.size()), meter);
}

double OpenMeshLoop(TMeter& meter) {
  using TMesh = OpenMesh::TriMesh_ArrayKernelT<>;
  TMesh m;
  std::vector<TMesh::VertexHandle> v;
  for (const TVector3f& p : Scan().Points) v.push_back(m.add_vertex(TMesh::Point(p.X, p.Y, p.Z)));
  for (const auto& f : Scan().Triangles) m.add_face(v[f[0]], v[f[1]], v[f[2]]);
  OpenMesh::Subdivider::Uniform::LoopT<TMesh> loop;
  meter.Start();
  loop.attach(m);
  loop(1);
  loop.detach();
  meter.Stop();
  return Check(m.n_faces() == 4 * Scan().Triangles.size(), meter);
}

double Open3dLoop(TMeter& meter) {
  open3d::geometry::TriangleMesh m = MakeOpen3dMesh(Scan());
  meter.Start();
  auto out = m.SubdivideLoop(1);
  meter.Stop();
  return Check(out->triangles_.size() == 4 * Scan().Triangles.size(), meter);
}

constexpr int kIterations = 100;

double OurTaubin(TMeter& meter) {
  TSysModel m;
  BuildModel(m, Scan());
  TkuSmoothComponentA c;
  c.Selection = false;
  c.Iterations = kIterations;
  c.OModel = &m;
  meter.Start();
  const int32_t result = c.Execute();
  meter.Stop();
  return Check(result == 0, meter);
}

double Open3dTaubin(TMeter& meter) {
  open3d::geometry::TriangleMesh m = MakeOpen3dMesh(Scan());
  TkuSmoothComponentA c;
  meter.Start();
  auto out = m.FilterSmoothTaubin(kIterations, c.GetLambda(), c.GetMu());
  meter.Stop();
  return Check(out->vertices_.size() == Scan().Points.size(), meter);
}

template <class Work>
benchmeter::TCompetitor Warm(std::string name, Work work) {
  return {std::move(name), [work] {
            TMeter meter;
            return work(meter);
          }};
}

int TakeFresh(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--fresh") == 0) {
      const int n = std::max(0, std::atoi(argv[i + 1]));
      for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
      argc -= 2;
      return n;
    }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 3, {{"--fresh", benchmeter::TOption::Count}, {"--loop-only", benchmeter::TOption::None}});
  bool loopOnly = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--loop-only") == 0) loopOnly = true;
  const int fresh = TakeFresh(argc, argv);
  std::printf("scan-like torus: %zu triangles, %zu points\n", Scan().Triangles.size(), Scan().Points.size());
  if (!loopOnly)
    std::printf("not like with like: Open3D's Loop returns a subdivided copy, the others subdivide in place\n");
  std::vector<benchmeter::TCompetitor> loop = {Warm("ours", OurLoop), Warm("openmesh", OpenMeshLoop)};
  std::vector<benchmeter::TCompetitor> freshLoop = {benchmeter::Fresh("ours", OurLoop),
                                                    benchmeter::Fresh("openmesh", OpenMeshLoop)};
  if (!loopOnly) {
    loop.push_back(Warm("open3d", Open3dLoop));
    freshLoop.push_back(benchmeter::Fresh("open3d", Open3dLoop));
  }
  const std::vector<benchmeter::TCompetitor> taubin = {Warm("ours", OurTaubin), Warm("open3d", Open3dTaubin)};
  if (fresh > 0) {
    benchmeter::PrintComparison("Loop subdivision, fresh processes", benchmeter::Interleave(fresh, freshLoop));
    if (!loopOnly)
      benchmeter::PrintComparison("lambda/mu smoothing, fresh processes",
                                  benchmeter::Interleave(fresh, {benchmeter::Fresh("ours", OurTaubin),
                                                                 benchmeter::Fresh("open3d", Open3dTaubin)}));
  }
  benchmeter::PrintComparison("Loop subdivision, one step, warm", benchmeter::Interleave(rounds, loop));
  if (!loopOnly)
    benchmeter::PrintComparison("lambda/mu smoothing, 100 iterations, warm", benchmeter::Interleave(rounds, taubin));
  return 0;
}
