// The three decimators on a scan-like mesh of a million facets, reduced to
// 10 %, side by side with meshoptimizer's meshopt_simplify and OpenMesh's
// decimater with its quadric module on the same triangles.
//
//   bench_decimate [--rounds N] [--fresh N] [--skip-guarded]
//
// Each side runs twice in this process (warm: the best of the two is
// printed) and N times (default 1) in a forked child, where every page the
// work writes is new. Only the decimation is timed, never building the
// input or reading the result out. Each result is then judged the same way:
// its facet count, the symmetric Hausdorff distance to the input (sampled
// at the vertices and facet centroids of each side, measured to the other
// side's surface with CGAL's AABB tree), the sides that do not have exactly
// two facets (the input is closed, so every one is a fault) and the facets
// whose normal points against the nearest input facet's.

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <meshoptimizer.h>
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/puFastDecimateComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using benchmeter::FreshRun;
using benchmeter::TMeter;

using benchscan::FromModel;
using benchscan::TTriangles;

constexpr int kAround = 1000, kAcross = 500;  // 1 000 000 triangles
constexpr double kKeep = 0.10;

const TTriangles& Scan() {
  static const TTriangles scan = benchscan::MakeScanTorus(kAround, kAcross);
  return scan;
}

void Fill(TSysModel& m, const TTriangles& t) { benchscan::FillModel(m, t); }

const int32_t kTarget = static_cast<int32_t>(kAround * kAcross * 2 * kKeep);

// Each side: Run(meter, result) builds its input untimed, times the
// decimation with the meter and hands back the triangles.
using TRun = std::function<void(TMeter&, TTriangles*)>;

void RunQuadric(TMeter& meter, TTriangles* out) {
  TSysModel m;
  Fill(m, Scan());
  TkuDecimateComponentB c;
  c.Selection = false;
  c.Percentage = static_cast<float>(kKeep * 100);
  c.OModel = &m;
  meter.Start();
  const int32_t r = c.Execute();
  meter.Stop();
  if (r != 0) std::fprintf(stderr, "quadric: %s\n", c.MessageText.c_str());
  if (out) *out = FromModel(m);
}

void RunFast(TMeter& meter, TTriangles* out) {
  TSysModel m;
  Fill(m, Scan());
  TpuFastDecimateComponentA c;
  c.Percentage = static_cast<float>(kKeep * 100);
  c.OModel = &m;
  meter.Start();
  const int32_t r = c.Execute();
  meter.Stop();
  if (r != 0) std::fprintf(stderr, "fast: %s\n", c.MessageText.c_str());
  if (out) *out = FromModel(m);
}

void RunGuarded(TMeter& meter, TTriangles* out) {
  TSysModel m;
  Fill(m, Scan());
  TwyDecimateComponentA c;
  c.DecimationType = dt_PercentageOfOriginal;
  c.PercentageOfOriginal = static_cast<int32_t>(kKeep * 100);
  c.OModel = &m;
  // The reference surface must not change under the run: a copy.
  TSysModel reference;
  reference.Assign(m);
  meter.Start();
  int32_t r = c.SetOriginalModel(&reference);
  if (r == 0) r = c.Execute();
  meter.Stop();
  if (r != 0) std::fprintf(stderr, "guarded: %s\n", c.MessageText.c_str());
  if (out) *out = FromModel(m);
}

void RunMeshopt(TMeter& meter, TTriangles* out) {
  const TTriangles& s = Scan();
  std::vector<uint32_t> indices;
  for (const auto& f : s.Triangles) indices.insert(indices.end(), f.begin(), f.end());
  std::vector<uint32_t> result(indices.size());
  meter.Start();
  const size_t n = meshopt_simplify(result.data(), indices.data(), indices.size(), &s.Points[0].X, s.Points.size(),
                                    sizeof(TVector3f), static_cast<size_t>(kTarget) * 3, 1.0f, 0, nullptr);
  meter.Stop();
  if (!out) return;
  out->Points = s.Points;
  out->Triangles.clear();
  for (size_t i = 0; i + 2 < n; i += 3) out->Triangles.push_back({result[i], result[i + 1], result[i + 2]});
}

using TOMesh = OpenMesh::TriMesh_ArrayKernelT<>;

void RunOpenMesh(TMeter& meter, TTriangles* out) {
  const TTriangles& s = Scan();
  TOMesh mesh;
  std::vector<TOMesh::VertexHandle> v;
  for (const TVector3f& p : s.Points) v.push_back(mesh.add_vertex(TOMesh::Point(p.X, p.Y, p.Z)));
  for (const auto& f : s.Triangles) mesh.add_face(v[f[0]], v[f[1]], v[f[2]]);
  meter.Start();
  OpenMesh::Decimater::DecimaterT<TOMesh> decimater(mesh);
  OpenMesh::Decimater::ModQuadricT<TOMesh>::Handle quadric;
  decimater.add(quadric);
  decimater.initialize();
  decimater.decimate_to_faces(0, static_cast<size_t>(kTarget));
  mesh.garbage_collection();
  meter.Stop();
  if (!out) return;
  out->Points.clear();
  out->Triangles.clear();
  for (auto vh : mesh.vertices()) {
    const auto& p = mesh.point(vh);
    out->Points.push_back({p[0], p[1], p[2]});
  }
  for (auto fh : mesh.faces()) {
    std::array<uint32_t, 3> t{};
    int k = 0;
    for (auto vh : mesh.fv_range(fh)) t[k++] = static_cast<uint32_t>(vh.idx());
    out->Triangles.push_back(t);
  }
}

// --- judging the results

using K = CGAL::Simple_cartesian<double>;
using TTri = K::Triangle_3;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<K, CGAL::AABB_triangle_primitive<K, std::vector<TTri>::iterator>>>;

std::vector<TTri> CgalTriangles(const TTriangles& t) {
  std::vector<TTri> tris;
  auto pt = [&](uint32_t i) { return K::Point_3(t.Points[i].X, t.Points[i].Y, t.Points[i].Z); };
  for (const auto& f : t.Triangles) tris.emplace_back(pt(f[0]), pt(f[1]), pt(f[2]));
  return tris;
}

// The largest distance from the used vertices and facet centroids of From to
// the surface of Tree.
double OneSidedDistance(const TTriangles& from, const TTree& tree) {
  std::vector<char> used(from.Points.size(), 0);
  double worst = 0;
  for (const auto& f : from.Triangles) {
    K::Vector_3 c(0, 0, 0);
    for (uint32_t i : f) {
      const K::Point_3 p(from.Points[i].X, from.Points[i].Y, from.Points[i].Z);
      c = c + (p - CGAL::ORIGIN) / 3;
      if (!used[i]) {
        used[i] = 1;
        worst = std::max(worst, std::sqrt(tree.squared_distance(p)));
      }
    }
    worst = std::max(worst, std::sqrt(tree.squared_distance(CGAL::ORIGIN + c)));
  }
  return worst;
}

struct TVerdict {
  size_t Facets = 0;
  double Hausdorff = 0;
  size_t BadSides = 0;
  size_t Turned = 0;
};

TVerdict Judge(const TTriangles& r) {
  static std::vector<TTri> inputTris = CgalTriangles(Scan());
  static TTree inputTree(inputTris.begin(), inputTris.end());
  std::vector<TTri> tris = CgalTriangles(r);
  TTree tree(tris.begin(), tris.end());
  TVerdict v;
  v.Facets = r.Triangles.size();
  v.Hausdorff = std::max(OneSidedDistance(r, inputTree), OneSidedDistance(Scan(), tree));
  std::map<std::pair<uint32_t, uint32_t>, int> sides;
  for (const auto& f : r.Triangles)
    for (int k = 0; k < 3; ++k) ++sides[std::minmax(f[k], f[(k + 1) % 3])];
  for (auto& [side, n] : sides) v.BadSides += n != 2;
  for (const TTri& t : tris) {
    const K::Vector_3 n = CGAL::cross_product(t[1] - t[0], t[2] - t[0]);
    const K::Point_3 c = CGAL::centroid(t[0], t[1], t[2]);
    const auto hit = inputTree.closest_point_and_primitive(c);
    const TTri& near = *hit.second;
    const K::Vector_3 m = CGAL::cross_product(near[1] - near[0], near[2] - near[0]);
    v.Turned += n * m <= 0;
  }
  return v;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 3, {{"--fresh", benchmeter::TOption::Count}, {"--skip-guarded", benchmeter::TOption::None}});
  int fresh = 1;
  bool guarded = true;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--fresh") && i + 1 < argc) fresh = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--skip-guarded")) guarded = false;
  }
  struct TSide {
    const char* Name;
    TRun Run;
  };
  std::vector<TSide> sides = {{"quadric contraction (ours)", RunQuadric},
                              {"meshopt_simplify", RunMeshopt},
                              {"OpenMesh quadric decimater", RunOpenMesh},
                              {"smallest facets (ours)", RunFast}};
  if (guarded) sides.push_back({"guarded collapse (ours)", RunGuarded});
  std::printf("input: %zu facets, %zu vertices; target %d facets\n", Scan().Triangles.size(), Scan().Points.size(),
              kTarget);
  std::printf("not like with like: OpenMesh's decimater runs without its normal-flip module\n");
  std::printf("not like with like: meshopt_simplify's target error is unbounded (1.0), it stops at the count only\n");
  // The results are judged once (a run that also keeps its result, which
  // warms every side up); the times come from the rounds that follow.
  std::printf("%-28s %9s %10s %9s %7s\n", "", "facets", "Hausdorff", "bad sides", "turned");
  std::vector<benchmeter::TCompetitor> warm, cold;
  for (TSide& s : sides) {
    TTriangles result;
    TMeter meter;
    s.Run(meter, &result);
    const TVerdict v = Judge(result);
    std::printf("%-28s %9zu %10.4f %9zu %7zu\n", s.Name, v.Facets, v.Hausdorff, v.BadSides, v.Turned);
    std::fflush(stdout);
    const TRun run = s.Run;
    warm.push_back({s.Name, [run] {
                      TMeter m;
                      run(m, nullptr);
                      return m.Seconds;
                    }});
    cold.push_back(benchmeter::Fresh(s.Name, [run](TMeter& m) { run(m, nullptr); }));
  }
  benchmeter::PrintComparison("decimation to the target, warm", benchmeter::Interleave(rounds, warm));
  if (fresh > 0) benchmeter::PrintComparison("the same in fresh processes", benchmeter::Interleave(fresh, cold));
  return 0;
}
