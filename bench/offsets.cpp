// Offsetting a scan-like torus of a million facets outward by 0.5 with the
// three offset components (surface offset with the same connectivity,
// relaxed offset surface, offset re-meshing), side by side with OpenVDB's
// mesh-to-level-set and volume-to-mesh at several voxel sizes, on all
// threads and on one (the thread budget of our components), and with
// CGAL's alpha wrap with an offset of 0.5.
//
//   bench_offsets [--rounds N] [--skip-wrap] [--only NAME,...]
//
// --only keeps the sides whose names hold one of the comma-separated parts
// (say "surface offset,voxel 0.4").
// The times come from N interleaved rounds (default 1) in fresh processes,
// then each side runs once and is judged: its facet count and the mean and
// largest deviation of its vertices' distances (CGAL's AABB tree over the
// input) from 0.5; then N rounds warm in this process. Only the offset is
// timed, never building the input or reading the result out.
// The surface offset runs twice: with its default collapse factor, which
// on sides of 0.2 to 0.35 collapses nearly every edge before the offset,
// and with a factor of 0.3 that keeps the input's connectivity; the ratios
// (peer time / our time) are taken against the latter, OpenVDB at voxel 0.4
// first, the like-for-like headline.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/alpha_wrap_3.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "meshops/dovPostProcessingComponentA.h"
#include "meshops/ijOffsetSurfaceComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::TMeter;
using benchscan::FromModel;
using benchscan::TTriangles;

constexpr int kAround = 1000, kAcross = 500;  // 1 000 000 triangles
constexpr double kOffset = 0.5;

const TTriangles& Scan() {
  static const TTriangles scan = benchscan::MakeScanTorus(kAround, kAcross);
  return scan;
}

using TRun = std::function<void(TMeter&, TTriangles*)>;

template <class Component>
TRun Ours(std::function<void(Component&)> setUp) {
  return [setUp](TMeter& meter, TTriangles* out) {
    TSysModel input, result;
    benchscan::FillModel(input, Scan());
    Component c;
    c.IModel = &input;
    c.OModel = &result;
    setUp(c);
    meter.Start();
    const int32_t r = c.Execute();
    meter.Stop();
    if (r != 0) std::fprintf(stderr, "%s\n", c.MessageText.c_str());
    if (out) *out = FromModel(result);
  };
}

// Threads 0: as many as TBB gives; 1: one thread, the budget of our
// components.
TRun Vdb(double voxel, int threads) {
  return [voxel, threads](TMeter& meter, TTriangles* out) {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    for (const TVector3f& p : Scan().Points) points.emplace_back(p.X, p.Y, p.Z);
    for (const auto& f : Scan().Triangles) triangles.emplace_back(f[0], f[1], f[2]);
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    meter.Start();
    arena.execute([&] {
      const auto transform = openvdb::math::Transform::createLinearTransform(voxel);
      // The band must reach beyond the offset.
      const float halfWidth = static_cast<float>(kOffset / voxel) + 3;
      openvdb::FloatGrid::Ptr grid =
          openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles, halfWidth);
      openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, kOffset, 0.0);
    });
    meter.Stop();
    if (!out) return;
    out->Points.clear();
    out->Triangles.clear();
    for (const openvdb::Vec3s& p : outPoints) out->Points.push_back({p.x(), p.y(), p.z()});
    for (const openvdb::Vec3I& f : outTriangles) out->Triangles.push_back({f.x(), f.y(), f.z()});
    for (const openvdb::Vec4I& q : outQuads) {
      out->Triangles.push_back({q[0], q[1], q[2]});
      out->Triangles.push_back({q[0], q[2], q[3]});
    }
  };
}

TRun AlphaWrap(double alpha) {
  return [alpha](TMeter& meter, TTriangles* out) {
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<K::Point_3> points;
    std::vector<std::array<size_t, 3>> faces;
    for (const TVector3f& p : Scan().Points) points.emplace_back(p.X, p.Y, p.Z);
    for (const auto& f : Scan().Triangles) faces.push_back({f[0], f[1], f[2]});
    CGAL::Surface_mesh<K::Point_3> wrap;
    meter.Start();
    CGAL::alpha_wrap_3(points, faces, alpha, kOffset, wrap);
    meter.Stop();
    if (!out) return;
    out->Points.clear();
    out->Triangles.clear();
    for (auto v : wrap.vertices()) {
      const K::Point_3& p = wrap.point(v);
      out->Points.push_back({static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())});
    }
    for (auto f : wrap.faces()) {
      std::array<uint32_t, 3> t{};
      int k = 0;
      for (auto v : CGAL::vertices_around_face(wrap.halfedge(f), wrap)) t[static_cast<size_t>(k++ % 3)] = v.idx();
      out->Triangles.push_back(t);
    }
  };
}

struct TVerdict {
  size_t Facets = 0;
  double Mean = 0, Largest = 0;
};

TVerdict Judge(const TTriangles& result) {
  using K = CGAL::Simple_cartesian<double>;
  using TTriangle = K::Triangle_3;
  using TTree =
      CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<TTriangle>::iterator>>>;
  static std::vector<TTriangle> input = [] {
    std::vector<TTriangle> t;
    auto p = [](const TVector3f& q) { return K::Point_3(q.X, q.Y, q.Z); };
    for (const auto& f : Scan().Triangles)
      t.emplace_back(p(Scan().Points[f[0]]), p(Scan().Points[f[1]]), p(Scan().Points[f[2]]));
    return t;
  }();
  static TTree tree = [] {
    TTree t(input.begin(), input.end());
    t.accelerate_distance_queries();
    return t;
  }();
  TVerdict v;
  v.Facets = result.Triangles.size();
  double sum = 0;
  for (const TVector3f& q : result.Points) {
    const double d = std::fabs(std::sqrt(tree.squared_distance(K::Point_3(q.X, q.Y, q.Z))) - kOffset);
    sum += d;
    v.Largest = std::max(v.Largest, d);
  }
  v.Mean = result.Points.empty() ? 0 : sum / static_cast<double>(result.Points.size());
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 1, {{"--skip-wrap", benchmeter::TOption::None}, {"--only", benchmeter::TOption::Word}});
  bool wrap = true;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--skip-wrap")) {
      wrap = false;
    } else if (!std::strcmp(argv[i], "--only")) {
      std::string parts = argv[++i];
      for (size_t at = 0; at <= parts.size();) {
        const size_t end = std::min(parts.find(',', at), parts.size());
        if (end > at) only.push_back(parts.substr(at, end - at));
        at = end + 1;
      }
    }
  openvdb::initialize();
  struct TSide {
    std::string Name;
    TRun Run;
  };
  std::vector<TSide> sides = {
      {"surface offset (ours)",
       Ours<TkuOffsetSurfaceComponentA>([](TkuOffsetSurfaceComponentA& c) { c.Offset = static_cast<float>(kOffset); })},
      {"surface offset, 0.3 (ours)", Ours<TkuOffsetSurfaceComponentA>([](TkuOffsetSurfaceComponentA& c) {
         c.Offset = static_cast<float>(kOffset);
         c.EqualCoordinatesFactor = 0.3f;
       })},
      {"relaxed offset (ours)",
       Ours<TijOffsetSurfaceComponentA>([](TijOffsetSurfaceComponentA& c) { c.Offset = static_cast<float>(kOffset); })},
      {"offset re-meshing (ours)", Ours<TdovPostProcessingComponentA>([](TdovPostProcessingComponentA& c) {
         c.OffsetValue = static_cast<float>(kOffset);
         c.ReduceVaule = kAround * kAcross * 2;
       })},
  };
  for (double voxel : {0.4, 0.2, 0.1}) {
    char name[40];
    std::snprintf(name, sizeof(name), "OpenVDB voxel %.1f", voxel);
    sides.push_back({name, Vdb(voxel, 0)});
    sides.push_back({std::string(name) + ", 1 thread", Vdb(voxel, 1)});
  }
  if (wrap) sides.push_back({"CGAL alpha wrap, alpha 1", AlphaWrap(1.0)});
  if (!only.empty())
    std::erase_if(sides, [&only](const TSide& s) {
      return std::none_of(only.begin(), only.end(),
                          [&s](const std::string& part) { return s.Name.find(part) != std::string::npos; });
    });
  std::printf("input: %zu facets, %zu vertices; offset %.2f outward\n", Scan().Triangles.size(), Scan().Points.size(),
              kOffset);
  std::vector<benchmeter::TCompetitor> warm, cold;
  for (const TSide& s : sides) {
    const TRun run = s.Run;
    warm.push_back({s.Name, [run] {
                      TMeter m;
                      run(m, nullptr);
                      return m.Seconds;
                    }});
    cold.push_back(benchmeter::Fresh(s.Name, [run](TMeter& m) { run(m, nullptr); }));
  }
  // The headline pairs like with like: the surface offset that keeps the
  // input's connectivity (factor 0.3) against OpenVDB at voxel 0.4, all
  // threads and one; the default factor collapses the mesh to a few hundred
  // facets first, so ratios against it say nothing of the offset. Then every
  // other peer against the same side.
  const std::string base = "surface offset, 0.3 (ours)";
  std::vector<std::pair<std::string, std::string>> pairs = {{"OpenVDB voxel 0.4", base},
                                                            {"OpenVDB voxel 0.4, 1 thread", base}};
  for (const TSide& s : sides)
    if (s.Name.find("(ours)") == std::string::npos && s.Name.rfind("OpenVDB voxel 0.4", 0) != 0)
      pairs.push_back({s.Name, base});
  // The fresh processes come first: a child forked after OpenVDB's thread
  // pool has started in this process runs its level set several times
  // slower, which would measure the fork and not the level set.
  benchmeter::PrintComparison("the offsets in fresh processes (like for like: the first two ratios)",
                              benchmeter::Interleave(rounds, cold), pairs);
  std::printf("\nin this process, the first run of each\n");
  std::printf("%-30s %9s %12s %12s %9s\n", "", "facets", "mean dev", "largest dev", "seconds");
  for (const TSide& s : sides) {
    TTriangles result;
    TMeter meter;
    s.Run(meter, &result);
    const TVerdict v = Judge(result);
    std::printf("%-30s %9zu %12.5f %12.5f %9.2f\n", s.Name.c_str(), v.Facets, v.Mean, v.Largest, meter.Seconds);
    std::fflush(stdout);
  }
  benchmeter::PrintComparison("the offsets, warm (like for like: the first two ratios)",
                              benchmeter::Interleave(rounds, warm), pairs);
  return 0;
}
