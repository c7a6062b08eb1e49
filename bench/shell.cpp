// The shell component's inner wall of a 200 k-facet impression-like closed
// body at 0.6 mm beside OpenVDB's level set of the same body (voxel half the
// mean side) meshed at -0.6: time of each, and the thickness error, the
// distance from every inner vertex to the outer surface against 0.6 (the
// share within 10 %, the median and the 95th percentile of the error). Runs
// interleaved in fresh processes, then one measured run each and warm loops
// in this process.

#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ImpressionShape.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "tools/voShellComponentA.h"

namespace {

using benchmeter::TMeter;

constexpr float kThickness = 0.6f;

void MakeBody(TSysModel& m) {
  benchscan::MakeImpression(m, 320, 312);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

float MeanSide(TSysModel& m) {
  float mean = 0;
  m.Facets.GetMeanEdgeLength(mean);
  return mean;
}

struct TVerdict {
  size_t Points = 0;
  double Within = 0, Median = 0, P95 = 0;
};

TVerdict Judge(TSysModel& outer, const std::vector<TVector3f>& inner) {
  TijFacetSearchCube cube(outer.Facets, 0, nullptr, false);
  std::vector<double> error;
  error.reserve(inner.size());
  for (const TVector3f& p : inner) {
    TSysFacet* f = nullptr;
    TVector3f q;
    const float d = cube.FindClosest(p, f, q, std::numeric_limits<float>::max());
    error.push_back(f ? std::fabs(std::fabs(d) - kThickness) : 1e9);
  }
  std::sort(error.begin(), error.end());
  TVerdict v;
  v.Points = error.size();
  if (error.empty()) return v;
  v.Within = double(std::upper_bound(error.begin(), error.end(), 0.1 * kThickness) - error.begin()) / error.size();
  v.Median = error[error.size() / 2];
  v.P95 = error[error.size() * 95 / 100];
  return v;
}

using TRun = std::function<bool(TMeter&, TVerdict*)>;

TRun Ours(bool smooth) {
  return [smooth](TMeter& meter, TVerdict* verdict) {
    TSysModel outer, shell;
    MakeBody(outer);
    TvoShellComponentA c;
    c.IModel = &outer;
    c.OModel = &shell;
    c.SetOffset(kThickness);
    c.SmoothInside = smooth;
    meter.Start();
    const bool ok = c.Execute() == 0;
    meter.Stop();
    if (!ok) std::fprintf(stderr, "shell: %s\n", c.MessageText.c_str());
    if (verdict && ok) {
      const int innerFacets = shell.Facets.Count - outer.Facets.Count;
      std::vector<const TSysVertex*> used;
      int i = 0;
      for (const TSysFacet* f : shell.Facets) {
        if (i++ >= innerFacets) break;
        for (const TSysVertex* v : f->Vertex) used.push_back(v);
      }
      std::sort(used.begin(), used.end());
      used.erase(std::unique(used.begin(), used.end()), used.end());
      std::vector<TVector3f> inner;
      for (const TSysVertex* v : used) inner.push_back(v->Position());
      *verdict = Judge(outer, inner);
    }
    return ok;
  };
}

// Threads 0: as many as TBB gives; 1: one thread, the budget of our
// component.
TRun Vdb(int threads) {
  return [threads](TMeter& meter, TVerdict* verdict) {
    TSysModel outer;
    MakeBody(outer);
    const double voxel = MeanSide(outer) / 2;
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::unordered_map<const TSysVertex*, uint32_t> index;
    for (const TSysVertex* v : outer.Vertices) {
      index[v] = static_cast<uint32_t>(points.size());
      points.emplace_back(v->X, v->Y, v->Z);
    }
    for (const TSysFacet* f : outer.Facets)
      triangles.emplace_back(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    meter.Start();
    arena.execute([&] {
      const auto transform = openvdb::math::Transform::createLinearTransform(voxel);
      // The band inside must reach past the wall's inner side.
      const float inside = static_cast<float>(kThickness / voxel + 3);
      openvdb::FloatGrid::Ptr grid = openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(
          *transform, points, triangles, std::vector<openvdb::Vec4I>(), 3.0f, inside);
      openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, -kThickness, 0.0);
    });
    meter.Stop();
    if (verdict) {
      std::vector<TVector3f> inner;
      for (const openvdb::Vec3s& p : outPoints) inner.push_back({p.x(), p.y(), p.z()});
      *verdict = Judge(outer, inner);
    }
    return !outPoints.empty();
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 1);
  openvdb::initialize();
  {
    TSysModel m;
    MakeBody(m);
    std::printf("input: %d facets, mean side %.3f mm; wall %.1f mm\n", m.Facets.Count, MeanSide(m), kThickness);
  }
  struct TSide {
    std::string Name;
    TRun Run;
  };
  const std::vector<TSide> sides = {{"shell component (ours)", Ours(true)},
                                    {"shell component, no inner smoothing", Ours(false)},
                                    {"OpenVDB level set, voxel half a side", Vdb(0)},
                                    {"OpenVDB level set, one thread", Vdb(1)}};
  // The fresh processes come first: a child forked after OpenVDB's thread
  // pool has started in this process runs its level set several times
  // slower, which would measure the fork and not the level set.
  std::vector<benchmeter::TCompetitor> cold, warm;
  for (const TSide& s : sides) {
    const TRun run = s.Run;
    cold.push_back(benchmeter::Fresh(s.Name, [run](TMeter& m) { run(m, nullptr); }));
    warm.push_back({s.Name, [run] {
                      TMeter m;
                      return run(m, nullptr) ? m.Seconds : -1.0;
                    }});
  }
  benchmeter::PrintComparison("the shells in fresh processes", benchmeter::Interleave(rounds, cold));
  std::printf("\nin this process, the first run of each\n");
  std::printf("%-38s %9s %10s %10s %10s %9s\n", "", "points", "within10%", "median err", "95% err", "seconds");
  for (const TSide& s : sides) {
    TVerdict v;
    TMeter meter;
    const bool ok = s.Run(meter, &v);
    std::printf("%-38s %9zu %10.3f %10.4f %10.4f %9.2f%s\n", s.Name.c_str(), v.Points, v.Within, v.Median, v.P95,
                meter.Seconds, ok ? "" : " (failed)");
    std::fflush(stdout);
  }
  benchmeter::PrintComparison("the shells in warm loops in this process", benchmeter::Interleave(rounds, warm));
  return 0;
}
