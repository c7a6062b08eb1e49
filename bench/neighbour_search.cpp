// Closest-facet and radius queries of the neighbour search and the facet
// cubes on a million-facet scan surface, beside CGAL's AABB tree, Open3D's
// RaycastingScene and nanoflann.
//
// Closest facet: a closed bumpy surface of 1 M facets about 100 mm across;
// 200,000 query points near it (N(0, 0.3 mm) per axis off a second scan) in
// random order. Engines: TSearch3D over its grid and through the native
// mesh library, the facet search cube, the facet cube with records, CGAL's
// AABB tree (distance queries accelerated) and Open3D's RaycastingScene
// (one thread). Every engine's distances are checked against CGAL's.
//
// Radius: the surface's 500,000 vertices, all vertices within 0.5 mm of
// each query; TSearch3D.FindWithinRadius beside nanoflann's radiusSearch
// (leaf size 10), the counts compared.
//
// Warm figures come from Google Benchmark's loops; --cold runs each engine
// once in a fresh process (data made, index built, queries answered) and
// prints build and query times.
//
// Run: build/release/bench/bench_neighbour_search [--rounds N] [--cold]
// (release preset); --cold is one fresh process per engine.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <nanoflann.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "model/search/wySearchUnit.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using TTriangles = std::vector<K::Triangle_3>;
using TPrimitive = CGAL::AABB_triangle_primitive<K, TTriangles::const_iterator>;
using TAABBTree = CGAL::AABB_tree<CGAL::AABB_traits<K, TPrimitive>>;

// Neighbouring rows are joined, so there are 499 bands, not 500: 499 x 1000 x 2 = 998,000 facets
// over 500,000 vertices. Nothing caps the first and last ring.
constexpr int kRows = 500, kCols = 1000;  // 2 rows x cols facets: 1 M

// The noise comes from the caller's generator, so two calls with the same row and column give
// slightly different points. That is how the queries come off another scan than the mesh.
TVector3f SurfacePoint(int r, int c, std::mt19937& rng) {
  std::normal_distribution<float> noise(0, 0.01f);
  // The half step keeps th strictly between 0 and pi: about 0.0031 for row 0 and 3.1385 for row
  // 499. No row shrinks to a single point, which would make degenerate facets.
  const double th = 3.14159265358979 * (r + 0.5) / kRows, ph = 2 * 3.14159265358979 * c / kCols;
  // The factors of ph are whole numbers, so the shape repeats after a full turn and the seam
  // closes without a step. Before noise the radius stays within 45.5 to 54.5.
  const double rad = 50 * (1 + 0.06 * std::sin(5 * th) * std::cos(7 * ph) + 0.03 * std::cos(11 * ph)) + noise(rng);
  return {float(rad * std::sin(th) * std::cos(ph)), float(rad * std::sin(th) * std::sin(ph)),
          float(rad * std::cos(th) * 1.2)};
}

// The same surface twice: as a model for the searches that take one, and as plain arrays for CGAL
// and Open3D. Triangles indexes Points, and vertices enter the model in the order of Points.
struct TData {
  TSysModel Model;
  std::vector<TVector3f> Points;
  std::vector<uint32_t> Triangles;  // three per facet
  std::vector<TVector3f> Queries;
};

// The surface as rows around the axis, closed along phi, and the queries.
std::unique_ptr<TData> MakeData() {
  auto d = std::make_unique<TData>();
  std::mt19937 rng(1);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) d->Points.push_back(SurfacePoint(r, c, rng));
  // v[i] is the model's vertex for Points[i], which lets one index list serve both forms of the
  // surface.
  std::vector<TSysVertex*> v;
  for (const TVector3f& p : d->Points) v.push_back(d->Model.AddVertex(p));
  // The modulo joins the last column to the first: at(r, 1000) is at(r, 0), so the seam shares
  // vertices rather than doubling them.
  auto at = [&](int r, int c) { return uint32_t(r * kCols + (c % kCols)); };
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // Two triangles with the same winding, split along the diagonal from (r, c) to (r + 1, c +
      // 1). Cell (0, 0) gives 0, 1000, 1001 and 0, 1001, 1.
      for (uint32_t i : {at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1), at(r, c + 1)})
        d->Triangles.push_back(i);
    }
  for (size_t t = 0; t < d->Triangles.size(); t += 3)
    d->Model.AddFacet(v[d->Triangles[t]], v[d->Triangles[t + 1]], v[d->Triangles[t + 2]]);
  std::mt19937 qrng(2);
  std::normal_distribution<float> near(0, 0.3f);
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<int> row(0, kRows - 1), col(0, kCols - 1);
  for (int i = 0; i < 200000; ++i) {
    const TVector3f p = SurfacePoint(row(qrng), col(qrng), qrng);
    d->Queries.push_back({p.X + near(qrng), p.Y + near(qrng), p.Z + near(qrng)});
  }
  return d;
}

// Made at the first call and then shared by every benchmark of the process. RunCold relies on
// this: its parent never calls it, so each child makes its own data.
TData& Data() {
  static std::unique_ptr<TData> data = MakeData();
  return *data;
}

// ---------------------------------------------------------------------------
// Engines: build once, answer a query's unsigned distance.

struct TEngine {
  const char* Name;
  std::function<void(TData&)> Build;
  // Valid only after Build, since the index it reads is a null pointer until then.
  std::function<double(const TVector3f&)> Distance;
};

// Owns whatever the engines build. Tree must stay declared after CgalTriangles: its primitives
// hold iterators into that vector, and members are destroyed in reverse order.
struct TIndexes {
  std::unique_ptr<TSearch3D> Search, Native;
  std::unique_ptr<TFacetSearchCube> Cube;
  std::unique_ptr<TijFacetSearchCube> RecordCube;
  TTriangles CgalTriangles;
  std::unique_ptr<TAABBTree> Tree;
  std::unique_ptr<open3d::t::geometry::RaycastingScene> Scene;
};

// Static, so that separate calls of Engines() work on the same indexes; a tree built through one
// list is found by the next.
TIndexes& Indexes() {
  static TIndexes i;
  return i;
}

// The position in this list is the engine's number elsewhere: BM_Closest takes 4 as the reference
// and 5 as the batch engine, RunCold takes 5 likewise, and main pairs by number. Inserting or
// reordering entries means changing those too. The lambdas refer to the static indexes, so they
// may outlive this call.
std::vector<TEngine> Engines() {
  TIndexes& x = Indexes();
  return {
      {"TSearch3D",
       [&](TData& d) {
         x.Search = std::make_unique<TSearch3D>();
         x.Search->BuildForFacets(d.Model, /*SelectedOnly=*/false, nullptr, 0, 100);
       },
       [&](const TVector3f& p) {
         TSysFacet* f;
         // The absolute value makes the result comparable with CGAL's distance, which has no sign.
         return std::fabs(double(x.Search->FindClosestFacet(p, 1000, f)));
       }},
      {"TSearch3D native",
       [&](TData& d) {
         x.Native = std::make_unique<TSearch3D>();
         x.Native->SetUseNativeLibrary(/*Value=*/true);
         x.Native->BuildForFacets(d.Model, /*SelectedOnly=*/false, nullptr, 0, 100);
       },
       [&](const TVector3f& p) {
         TSysFacet* f;
         return std::fabs(double(x.Native->FindClosestFacet(p, 1000, f)));
       }},
      {"facet cube", [&](TData& d) { x.Cube = std::make_unique<TFacetSearchCube>(d.Model.Facets, 0, nullptr); },
       [&](const TVector3f& p) {
         TSysFacet* f;
         TVector3f q;
         return std::fabs(double(x.Cube->FindClosest(p, f, q, 1e20f)));
       }},
      {"record cube",
       [&](TData& d) { x.RecordCube = std::make_unique<TijFacetSearchCube>(d.Model.Facets, 0, nullptr, false); },
       [&](const TVector3f& p) {
         TSysFacet* f;
         TVector3f q;
         return std::fabs(double(x.RecordCube->FindClosest(p, f, q, 1e20f)));
       }},
      {"CGAL AABB tree",
       [&](TData& d) {
         // Emptied first, or a second Build would put every facet into the tree twice.
         x.CgalTriangles.clear();
         auto pt = [&](uint32_t i) {
           const TVector3f& p = d.Points[i];
           return K::Point_3(p.X, p.Y, p.Z);
         };
         for (size_t t = 0; t < d.Triangles.size(); t += 3)
           x.CgalTriangles.emplace_back(pt(d.Triangles[t]), pt(d.Triangles[t + 1]), pt(d.Triangles[t + 2]));
         // Built only once the vector is complete, because growing it would invalidate the
         // iterators the tree keeps.
         x.Tree = std::make_unique<TAABBTree>(x.CgalTriangles.begin(), x.CgalTriangles.end());
         x.Tree->accelerate_distance_queries();
       },
       [&](const TVector3f& p) { return std::sqrt(x.Tree->squared_distance(K::Point_3(p.X, p.Y, p.Z))); }},
      {"Open3D RaycastingScene",
       [&](TData& d) {
         using open3d::core::Tensor;
         std::vector<float> v;
         for (const TVector3f& p : d.Points) v.insert(v.end(), {p.X, p.Y, p.Z});
         x.Scene = std::make_unique<open3d::t::geometry::RaycastingScene>(1);
         x.Scene->AddTriangles(Tensor(v, {int64_t(d.Points.size()), 3}, open3d::core::Float32),
                               Tensor(d.Triangles, {int64_t(d.Triangles.size() / 3), 3}, open3d::core::UInt32));
         // The scene is committed by its first query.
         x.Scene->ComputeDistance(Tensor(std::vector<float>{0, 0, 0}, {1, 3}, open3d::core::Float32), 1);
       },
       [&](const TVector3f& p) {
         using open3d::core::Tensor;
         Tensor q(std::vector<float>{p.X, p.Y, p.Z}, {1, 3}, open3d::core::Float32);
         return double(x.Scene->ComputeDistance(q, 1)[0].Item<float>());
       }},
  };
}

// Open3D answers batches far faster than single points: its figure is
// taken on the whole batch at once.
std::vector<float> Open3DBatch(const std::vector<TVector3f>& queries) {
  using open3d::core::Tensor;
  std::vector<float> q;
  for (const TVector3f& p : queries) q.insert(q.end(), {p.X, p.Y, p.Z});
  Tensor t(q, {int64_t(queries.size()), 3}, open3d::core::Float32);
  // Needs the scene built beforehand. Contiguous() guarantees that the answers lie one after
  // another, so they can be copied out through a plain pointer; answer i belongs to queries[i].
  Tensor d = Indexes().Scene->ComputeDistance(t, 1).Contiguous();
  return std::vector<float>(d.GetDataPtr<float>(), d.GetDataPtr<float>() + queries.size());
}

// kIsRate divides the count by the measured time and kInvert turns the quotient over, leaving time
// per query: 600,000 queries in 0.6 s give one microsecond each.
void PerQuery(benchmark::State& state, size_t queries) {
  state.counters["ns_per_query"] = benchmark::Counter(double(queries) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Closest(benchmark::State& state) {
  TData& d = Data();
  std::vector<TEngine> engines = Engines();
  TEngine& e = engines[size_t(state.range(0))];
  state.SetLabel(e.Name);
  TEngine& reference = engines[4];
  // Built before the clock starts, so the reference never counts towards another engine's
  // build_ms. Later benchmarks in the process find the tree and skip this.
  if (!Indexes().Tree) reference.Build(d);
  const auto t0 = std::chrono::steady_clock::now();
  // Engine 4 is the reference and already stands, so its build_ms covers no build; the cold run is
  // where its build is timed.
  if (state.range(0) != 4) e.Build(d);
  state.counters["build_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const bool batch = state.range(0) == 5;
  double sum = 0;
  for (auto _ : state) {
    if (batch) {
      for (float v : Open3DBatch(d.Queries)) sum += v;
    } else {
      for (const TVector3f& p : d.Queries) sum += e.Distance(p);
    }
  }
  // Keeps the sum observable, so that the compiler cannot drop the queries as unused work.
  benchmark::DoNotOptimize(sum);
  PerQuery(state, d.Queries.size());
  int64_t disagree = 0;
  // The timed loop kept only a sum, so the batch is answered once more here, outside the timing,
  // to have single distances to compare.
  const std::vector<float> batchAnswers = batch ? Open3DBatch(d.Queries) : std::vector<float>();
  // Every tenth query is checked, 20,000 of the 200,000.
  for (size_t i = 0; i < d.Queries.size(); i += 10) {
    const double want = reference.Distance(d.Queries[i]);
    const double got = batch ? batchAnswers[i] : e.Distance(d.Queries[i]);
    // The tolerance is absolute near the surface and relative farther off: 1.5e-4 at a distance of
    // 0.5, 1.1e-3 at 10.
    if (std::fabs(got - want) > 1e-4 * (1 + want)) ++disagree;
  }
  state.counters["disagreements"] = double(disagree);
}
// The range includes both ends and has to match the list in Engines(). Three fixed iterations mean
// 600,000 queries per run.
BENCHMARK(BM_Closest)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------
// Radius queries

struct TCloud {
  // Borrowed, not copied: the points must outlive the cloud and any tree over it.
  const std::vector<TVector3f>* Points;
  size_t kdtree_get_point_count() const { return Points->size(); }
  float kdtree_get_pt(size_t i, size_t d) const { return (*Points)[i][int(d)]; }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    // False tells nanoflann to work out the bounding box from the points itself.
    return false;
  }
};
using TKdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, TCloud>, TCloud, 3>;

constexpr float kRadius = 0.5f;

void BM_Radius(benchmark::State& state) {
  TData& d = Data();
  const bool ours = state.range(0) == 0;
  state.SetLabel(ours ? "TSearch3D.FindWithinRadius" : "nanoflann radiusSearch");
  TSearch3D search;
  TCloud cloud{&d.Points};
  // Constructed for either argument, but indexed only by buildIndex below, which is why that call
  // stands inside the timing.
  TKdTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  const auto t0 = std::chrono::steady_clock::now();
  if (ours)
    search.BuildForVertices(d.Model, /*SelectedOnly=*/false);
  else
    tree.buildIndex();
  state.counters["build_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  TList list;
  std::vector<std::pair<uint32_t, float>> found;
  // An epsilon of 0 asks for exact results, and false leaves the matches unsorted, since only
  // their number is used.
  nanoflann::SearchParams params(32, 0, false);
  int64_t total = 0;
  for (auto _ : state) {
    for (const TVector3f& p : d.Queries) {
      if (ours) {
        search.FindWithinRadius(p, list, kRadius);
        total += list.Count();
      } else {
        const float q[3] = {p.X, p.Y, p.Z};
        // The L2 adaptor works with squared distances, so the radius goes in squared: 0.25 for 0.5
        // mm.
        total += int64_t(tree.radiusSearch(q, kRadius * kRadius, found, params));
      }
    }
  }
  // An average over all passes, which makes the counts of the two searches directly comparable.
  state.counters["found_per_query"] = double(total) / double(state.iterations()) / double(d.Queries.size());
  PerQuery(state, d.Queries.size());
}
BENCHMARK(BM_Radius)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------------------
// Fresh processes

int RunCold() {
  // Engines() only makes the lambdas; no data or index exists in the parent that a child could
  // inherit ready made.
  const size_t count = Engines().size();
  for (size_t k = 0; k < count; ++k) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    // A failed fork returns -1 and takes the parent's path, where the read finds no bytes and the
    // run ends with 1.
    if (pid == 0) {
      close(fds[0]);
      // Made before the first time stamp, so the surface and the queries count in neither figure.
      TData& d = Data();
      std::vector<TEngine> engines = Engines();
      const auto t0 = std::chrono::steady_clock::now();
      engines[k].Build(d);
      const auto t1 = std::chrono::steady_clock::now();
      double sum = 0;
      if (k == 5) {
        for (float v : Open3DBatch(d.Queries)) sum += v;
      } else {
        for (const TVector3f& p : d.Queries) sum += engines[k].Distance(p);
      }
      const auto t2 = std::chrono::steady_clock::now();
      const double out[3] = {std::chrono::duration<double, std::milli>(t1 - t0).count(),
                             std::chrono::duration<double, std::nano>(t2 - t1).count() / double(d.Queries.size()), sum};
      // _exit skips the static destructors and does not flush stdio, so lines still buffered from
      // the parent are not printed again. Sending the sum along also keeps the queries from being
      // optimised away.
      _exit(write(fds[1], out, sizeof(out)) == sizeof(out) ? 0 : 1);
    }
    // Without closing its own write end the parent would wait in read for ever if the child died
    // before writing.
    close(fds[1]);
    double in[3] = {0, 0, 0};
    const ssize_t got = read(fds[0], in, sizeof(in));
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    // Anything but all three doubles means that the child failed, and the remaining engines are
    // not run.
    if (got != sizeof(in)) return 1;
    std::printf("fresh process  %-24s build %8.1f ms   first 200k queries %8.1f ns/query\n", Engines()[k].Name, in[0],
                in[1]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds =
      benchmeter::TakeArguments(argc, argv, 5, {{"--cold", benchmeter::TOption::None}}, /*googleBenchmark=*/true);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--cold") return RunCold();
  // Every closest-point engine over the first (TSearch3D), and the radius
  // search of nanoflann over ours.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int k = 1; k <= 5; ++k) pairs.emplace_back("BM_Closest/" + std::to_string(k), "BM_Closest/0");
  pairs.emplace_back("BM_Radius/1", "BM_Radius/0");
  // An empty result of the comparison becomes a failing exit code.
  return benchmeter::RunRoundsAndCompare(rounds, "closest point and radius search", pairs).empty() ? 1 : 0;
}
