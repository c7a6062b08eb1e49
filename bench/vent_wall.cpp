// The wall surface around a vent channel, beside OpenVDB, and a whole solid
// standard vent cut into a 200,000-facet impression with the time of each
// of its steps.
//
//   bench_vent_wall [--rounds N]   (release preset; default 3)
//
// The wall: the offset surface at 0.5 of a channel of 20,000 facets, a ring
// tube (major radius 10, tube radius 1) standing in for a lofted channel,
// by the offset triangulation the vent's wall uses (every vertex value 0.5,
// cell size 0.1, holes closed, the largest piece kept), beside OpenVDB's
// mesh-to-level-set and volume-to-mesh at voxel 0.1 and isovalue 0.5, both
// on one thread. Each result is judged against the exact offset, the ring
// tube of radius 1.5: the largest distance of its vertices from it, and the
// largest distance of 20,000 points spread over it from the result (CGAL's
// AABB tree); the larger of the two is the Hausdorff distance.
// The vent: a solid standard vent of diameter 2 along five points over the
// upper side of the impression, Execute timed whole and by the component's
// own progress steps (offsets, sections, loft, wall and smoothing,
// booleans, fillets and the rest).

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <openvdb/openvdb.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ImpressionShape.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qeImplicitFuncTriangulateUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

namespace {

constexpr double kMajor = 10, kMinor = 1, kOffset = 0.5, kCell = 0.1;
constexpr int kAround = 200, kAcross = 50;

struct TMesh {
  std::vector<TVector3f> Points;
  std::vector<std::array<uint32_t, 3>> Triangles;
};

TVector3f TorusPoint(double u, double v, double minor) {
  const double r = kMajor + minor * std::cos(v);
  return {float(r * std::cos(u)), float(r * std::sin(u)), float(minor * std::sin(v))};
}

TMesh Channel() {
  TMesh m;
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kAcross; ++j)
      m.Points.push_back(TorusPoint(2 * std::numbers::pi * i / kAround, 2 * std::numbers::pi * j / kAcross, kMinor));
  auto at = [](int i, int j) { return uint32_t((i % kAround) * kAcross + (j % kAcross)); };
  for (int i = 0; i < kAround; ++i)
    for (int j = 0; j < kAcross; ++j) {
      m.Triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      m.Triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return m;
}

const TMesh& TheChannel() {
  static const TMesh channel = Channel();
  return channel;
}

TMesh FromModel(TSysModel& m) {
  TMesh out;
  uint32_t index = 0;
  for (TSysVertex* v : m.Vertices) {
    v->Tag = int32_t(index++);
    out.Points.push_back(v->Position());
  }
  for (TSysFacet* f : m.Facets)
    out.Triangles.push_back({uint32_t(f->Vertex[0]->Tag), uint32_t(f->Vertex[1]->Tag), uint32_t(f->Vertex[2]->Tag)});
  return out;
}

double Ours(TMesh* out) {
  TSysModel channel, wall;
  std::vector<TSysVertex*> v;
  for (const TVector3f& p : TheChannel().Points) {
    v.push_back(channel.AddVertex(p));
    v.back()->Value = float(kOffset);
  }
  for (const auto& t : TheChannel().Triangles) channel.AddFacet(v[t[0]], v[t[1]], v[t[2]]);
  channel.BuildVertexFacetLinks(true);
  channel.RecalcNormals(nullptr, true, true);
  const auto start = std::chrono::steady_clock::now();
  TriangulateOffsetSurface(&wall, &channel, /*CloseHoles=*/true, /*KeepLargest=*/true, float(kCell));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out) *out = FromModel(wall);
  return seconds;
}

double Vdb(TMesh* out) {
  std::vector<openvdb::Vec3s> points;
  std::vector<openvdb::Vec3I> triangles;
  for (const TVector3f& p : TheChannel().Points) points.emplace_back(p.X, p.Y, p.Z);
  for (const auto& t : TheChannel().Triangles) triangles.emplace_back(t[0], t[1], t[2]);
  std::vector<openvdb::Vec3s> outPoints;
  std::vector<openvdb::Vec3I> outTriangles;
  std::vector<openvdb::Vec4I> outQuads;
  tbb::task_arena arena(1);
  const auto start = std::chrono::steady_clock::now();
  arena.execute([&] {
    const auto transform = openvdb::math::Transform::createLinearTransform(kCell);
    // The band must reach beyond the offset.
    const float halfWidth = float(kOffset / kCell) + 3;
    openvdb::FloatGrid::Ptr grid =
        openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles, halfWidth);
    openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, kOffset, 0.0);
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out) {
    for (const openvdb::Vec3s& p : outPoints) out->Points.push_back({p.x(), p.y(), p.z()});
    for (const openvdb::Vec3I& f : outTriangles) out->Triangles.push_back({f.x(), f.y(), f.z()});
    for (const openvdb::Vec4I& q : outQuads) {
      out->Triangles.push_back({q[0], q[1], q[2]});
      out->Triangles.push_back({q[0], q[2], q[3]});
    }
  }
  return seconds;
}

// The largest distance of the result's vertices from the exact offset, and
// of points over the exact offset from the result.
std::pair<double, double> Hausdorff(const TMesh& result) {
  double toExact = 0;
  for (const TVector3f& p : result.Points) {
    const double rho = std::hypot(double(p.X), double(p.Y)) - kMajor;
    toExact = std::max(toExact, std::fabs(std::hypot(rho, double(p.Z)) - (kMinor + kOffset)));
  }
  using K = CGAL::Simple_cartesian<double>;
  using TTriangle = K::Triangle_3;
  using TTree =
      CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<TTriangle>::iterator>>>;
  std::vector<TTriangle> triangles;
  auto point = [](const TVector3f& q) { return K::Point_3(q.X, q.Y, q.Z); };
  for (const auto& t : result.Triangles)
    triangles.emplace_back(point(result.Points[t[0]]), point(result.Points[t[1]]), point(result.Points[t[2]]));
  if (triangles.empty()) return {toExact, 1e9};
  TTree tree(triangles.begin(), triangles.end());
  tree.accelerate_distance_queries();
  double fromExact = 0;
  for (int i = 0; i < 200; ++i)
    for (int j = 0; j < 100; ++j) {
      const TVector3f p =
          TorusPoint(2 * std::numbers::pi * (i + 0.5) / 200, 2 * std::numbers::pi * (j + 0.25) / 100, kMinor + kOffset);
      fromExact = std::max(fromExact, std::sqrt(tree.squared_distance(point(p))));
    }
  return {toExact, fromExact};
}

// A gauge that notes when each progress value was reached.
class TStepClock : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    Steps.emplace_back(value, std::chrono::steady_clock::now());
  }
  std::vector<std::pair<int32_t, std::chrono::steady_clock::time_point>> Steps;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  openvdb::initialize();

  std::printf("channel: %zu facets; offset %.1f, cell %.1f\n", TheChannel().Triangles.size(), kOffset, kCell);
  std::vector<benchmeter::TSeries> series = benchmeter::Interleave(
      rounds, {{"wall (ours)", [] { return Ours(nullptr); }}, {"OpenVDB (1 thread)", [] { return Vdb(nullptr); }}});
  benchmeter::PrintComparison("vent wall surface", series, {{"OpenVDB (1 thread)", "wall (ours)"}});
  TMesh ours, vdb;
  Ours(&ours);
  Vdb(&vdb);
  for (const auto& [name, mesh] : {std::pair<const char*, const TMesh*>{"ours", &ours}, {"OpenVDB", &vdb}}) {
    const auto [toExact, fromExact] = Hausdorff(*mesh);
    std::printf("  %-8s %8zu facets, to the exact offset %.4f, from it %.4f, Hausdorff %.4f\n", name,
                mesh->Triangles.size(), toExact, fromExact, std::max(toExact, fromExact));
  }

  // The whole vent, one run per round.
  std::printf("\nsolid standard vent on the impression:\n");
  for (int round = 0; round < rounds; ++round) {
    auto shell = std::make_unique<TSysModel>();
    benchscan::MakeImpression(*shell, 320, 312);
    shell->BuildVertexFacetLinks(true);
    shell->RecalcNormals(nullptr, true, true);
    const int32_t facets = shell->Facets.Count;
    ventfix::TVentRun run(ventfix::Item<TStandardVentData>(), /*Solid=*/true, std::move(shell));
    run.Vent->FollowSurface = true;
    TStepClock clock;
    run.Component.ProgressGauge = &clock;
    run.Component.ProgressStart = 0;
    run.Component.ProgressEnd = 100;
    const auto start = std::chrono::steady_clock::now();
    const int32_t result = run.Component.Execute();
    const auto end = std::chrono::steady_clock::now();
    std::printf("  round %d: %d facets, result %d%s%s, %d facets out, %.3f s\n", round + 1, facets, result,
                result ? ": " : "", result ? run.Component.MessageText.c_str() : "", run.Output->Facets.Count,
                std::chrono::duration<double>(end - start).count());
    // The component's steps: offsets up to 5, sections to 20, the loft to
    // 30, the wall and its smoothing to 45, the booleans to 70, the rest.
    const std::pair<int32_t, const char*> stages[] = {{5, "offsets"}, {20, "sections"}, {30, "loft"},
                                                      {45, "wall"},   {70, "booleans"}, {101, "fillets, rest"}};
    double share[6] = {0, 0, 0, 0, 0, 0};
    auto previous = start;
    int32_t reached = 0;
    for (const auto& [value, at] : clock.Steps) {
      size_t s = 0;
      while (s + 1 < std::size(stages) && reached >= stages[s].first) ++s;
      share[s] += std::chrono::duration<double>(at - previous).count();
      previous = at;
      reached = std::max(reached, value);
    }
    share[5] += std::chrono::duration<double>(end - previous).count();
    std::printf("   ");
    for (size_t s = 0; s < std::size(stages); ++s) std::printf(" %s %.3f s;", stages[s].second, share[s]);
    std::printf("\n");
  }
  return 0;
}
