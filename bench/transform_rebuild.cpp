// The transform form's fast rebuild of a scan-like mesh of a million facets
// (types "Fixed" and "Free" while the user drags: the moved input written
// into the output's own lists), beside Open3D's TriangleMesh::Transform of
// the same mesh, and beside the copy path the rebuild takes when the lists
// do not match (the output made a copy of the input, then written).
//
//   bench_transform_rebuild [--rounds N] [--threads N]
//   (release preset; default 7 rounds, 1 thread)
//
// Each side moves by a new rigid matrix in every round. Warm: one process,
// the competitors interleaved round by round; fresh (after all warm rounds):
// each run in a new process of the program (started anew, not forked: a
// fork cannot use the parent's OpenMP threads), the mesh built there before
// the timing starts, so the first rebuild of a session is timed with every
// page of the work new. Open3D's mesh carries what it can of ours: vertices,
// vertex normals and triangle normals (ours also turns three corner normals
// per facet, which Open3D's mesh has no place for). Open3D's transform runs
// on one thread whatever the count; ours takes up to --threads.

#include <open3d/geometry/TriangleMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "editing/OTransformOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::TMeter;

const benchscan::TTriangles& Torus() {
  static const benchscan::TTriangles torus = benchscan::MakeScanTorus(1000, 500);
  return torus;
}

// The pose of round K: a turn about a tilted axis and a shift.
TMatrix4x4f Pose(int k) { return MatrixOfEdits({0.1f * k, -0.2f * k, 0.05f * k, 3.0f * k, 1.5f * k, -2.0f * k}); }

Eigen::Matrix4d EigenPose(int k) {
  const TMatrix4x4f m = Pose(k);
  Eigen::Matrix4d e;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) e(i, j) = m[i][j];
  return e;
}

// The form's models: the input (normals and corner normals set) and an
// output that already holds its copy, as while the user drags.
struct TModels {
  TSysModel Input, Output;
  TModels() {
    benchscan::FillModel(Input, Torus());
    Input.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    for (TSysFacet* f : Input.Facets)
      for (TVector3f& n : f->CornerNormals) n = f->Normal;
    Output.Assign(Input);
  }
};

std::unique_ptr<open3d::geometry::TriangleMesh> MakeOpen3dMesh() {
  auto mesh = std::make_unique<open3d::geometry::TriangleMesh>();
  for (const TVector3f& p : Torus().Points) mesh->vertices_.emplace_back(p.X, p.Y, p.Z);
  for (const auto& t : Torus().Triangles)
    mesh->triangles_.emplace_back(static_cast<int>(t[0]), static_cast<int>(t[1]), static_cast<int>(t[2]));
  mesh->ComputeTriangleNormals();
  mesh->ComputeVertexNormals();
  return mesh;
}

double Fast(TModels& m, int k, TMeter& meter) {
  meter.Start();
  TOTransformOperation::FastTransform(m.Input, m.Output, Pose(k), /*visible=*/true);
  meter.Stop();
  return meter.Laps.back();
}

// The fast path's fallback: the output copied from the input first.
double Copying(TModels& m, int k, TMeter& meter) {
  meter.Start();
  TOTransformOperation::FastTransform(m.Input, m.Output, Pose(k), /*visible=*/false);
  meter.Stop();
  return meter.Laps.back();
}

double Open3d(open3d::geometry::TriangleMesh& mesh, int k, TMeter& meter) {
  const Eigen::Matrix4d pose = EigenPose(k);
  meter.Start();
  mesh.Transform(pose);
  meter.Stop();
  return meter.Laps.back();
}

// What the fast path wrote agrees with Open3D's transform of the same
// points (positions to single precision).
double LargestDifference(TModels& m, const open3d::geometry::TriangleMesh& mesh) {
  double worst = 0;
  size_t i = 0;
  for (TSysVertex* v : m.Output.Vertices) {
    const Eigen::Vector3d& q = mesh.vertices_[i++];
    worst = std::max({worst, std::fabs(v->X - q.x()), std::fabs(v->Y - q.y()), std::fabs(v->Z - q.z())});
  }
  return worst;
}

// A fresh process's one timed run of "fast", "open3d" or "copy".
int Fresh(const std::string& subject) {
  return freshprocess::MeasureFreshRun([&](TMeter& meter) {
    if (subject == "open3d") {
      auto fresh = MakeOpen3dMesh();
      Open3d(*fresh, 5, meter);
      return true;
    }
    TModels fresh;
    if (subject == "fast")
      Fast(fresh, 5, meter);
    else
      Copying(fresh, 5, meter);
    return true;
  });
}

benchmeter::TCompetitor FreshCompetitor(const std::string& name, const std::string& subject) {
  return {name, [=] {
            const freshprocess::TResult r = freshprocess::RunFresh(subject);
            return r.Ok ? r.Seconds : -1.0;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  // A fresh run, started by the program below with the thread count set.
  if (argc == 3 && std::string(argv[1]) == "--fresh") return Fresh(argv[2]);
  std::string threads = "1";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--threads") threads = std::to_string(std::max(1, std::atoi(argv[i + 1])));
  benchmeter::RunOpenMPOnThreads(argv, threads);
  const int rounds = benchmeter::TakeArguments(argc, argv, 7, {{"--threads", benchmeter::TOption::Count}});
  TModels models;
  std::printf("scan torus: %d facets, %d vertices; a new rigid pose in every round; %s thread(s)\n",
              models.Input.Facets.Count, models.Input.Vertices.Count, threads.c_str());

  // The check: one pose on both sides from the same start.
  {
    auto mesh = MakeOpen3dMesh();
    TMeter meter;
    Fast(models, 3, meter);
    Open3d(*mesh, 3, meter);
    std::printf("largest position difference to Open3D: %.3g\n", LargestDifference(models, *mesh));
  }

  auto mesh = MakeOpen3dMesh();
  // The copy path works on models of its own, so that its copies leave the
  // fast path's lists where they are.
  TModels copied;
  int k = 0;
  TMeter warm;
  const std::vector<benchmeter::TCompetitor> warmRuns = {
      {"fast path", [&] { return Fast(models, ++k, warm); }},
      // Open3D moves its mesh in place: each round moves it on from the
      // last, the same work.
      {"Open3D Transform", [&] { return Open3d(*mesh, ++k, warm); }},
      {"copy path", [&] { return Copying(copied, ++k, warm); }},
  };
  const std::vector<benchmeter::TCompetitor> freshRuns = {
      FreshCompetitor("fast path, fresh process", "fast"),
      FreshCompetitor("Open3D Transform, fresh process", "open3d"),
      FreshCompetitor("copy path, fresh process", "copy"),
  };
  std::vector<benchmeter::TSeries> series = benchmeter::Interleave(rounds, warmRuns);
  for (benchmeter::TSeries& s : benchmeter::Interleave(rounds, freshRuns)) series.push_back(std::move(s));
  benchmeter::PrintComparison("1 M-facet rebuild of the transform form (types Fixed and Free)", series,
                              {{"Open3D Transform", "fast path"},
                               {"copy path", "fast path"},
                               {"Open3D Transform, fresh process", "fast path, fresh process"},
                               {"copy path, fresh process", "fast path, fresh process"}});
  return 0;
}
