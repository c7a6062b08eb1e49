// The last combine on two 200,000-facet lasts (the synthetic last and its
// fuller-toed twin, refined), boundaries across the forepart: the matching
// of the band points beside Open3D's RaycastingScene closest points for the
// same points, one thread each, and the whole combine with its stages.
//
//   bench_last_combine [--rounds N]   (release preset; default 3)
//
// Matching: the band points of both lasts (as the combine extracts them
// from its band copies), each matched against the other last's band copy
// (TLastMatchSearch, as the combine matches: the facets within 1.0, their
// corner normals, the closest-point fallback, through its tree of facet
// centroids), its trees and the facet search cubes that its fallbacks need
// built inside the timing; its answers are checked against the single
// FindMatchingPoint. Open3D: scenes of the two band copies built,
// then ComputeClosestPoints for the same points, one thread. Ours does more per point (the orientation tests); the
// queries are the same.
//
// The combine runs once per round on fresh copies; its stages are read off
// its progress: the body's refinement (to 20), the toe's (to 40), the band
// extraction, cuts, blend and reduction (until the triangulation reports),
// the triangulation's set-up and its steps, and the rest (texture, curves,
// clean-up, edge swapping).

#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchMeter.h"
#include "lasts/LastCombineBlendUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Gauge.h"
#include "tests/lasts/LastFixtures.h"

namespace {

using open3d::core::Tensor;

constexpr int32_t kLastCombineFacets = 200000;

// A last refined to at least kLastCombineFacets facets.
void MakeLastCombineLast(TSysModel& m, int ToeShape) {
  lastfix::TLastOptions o;
  o.ToeShape = ToeShape;
  lastfix::MakeLast(m, o);
  float length = 0.3f;
  for (;;) {
    TSysModel trial;
    trial.Assign(m);
    RefineLastMesh(trial, nullptr, length, 100, 0);
    if (trial.Facets.Count >= kLastCombineFacets) {
      m.Assign(trial);
      return;
    }
    length *= std::sqrt(float(trial.Facets.Count) / float(kLastCombineFacets)) * 0.97f;
  }
}

std::unique_ptr<T2DPrimitivePolyLine> LastCombineLine(float X0, float X1) {
  auto l = std::make_unique<T2DPrimitivePolyLine>();
  l->SetAreaWidth(1000);
  l->SetAreaHeight(1000);
  l->AddPoint2D({X0, -10});
  l->AddPoint2D({X1, 30});
  return l;
}

// The model's triangles, three corners each, for a scene.
struct TLastCombineScene {
  std::vector<float> Corners;
  std::vector<uint32_t> Faces;
  explicit TLastCombineScene(const TSysModel& m) {
    for (const TSysFacet* f : m.Facets)
      for (const TSysVertex* c : f->Vertex) {
        Faces.push_back(uint32_t(Faces.size()));
        Corners.insert(Corners.end(), {c->X, c->Y, c->Z});
      }
  }
};

// The band copy of a last and its band points, as the combine makes them.
struct TLastCombineBand {
  TSysModel Copy, Cloud;
  std::vector<TVector3f> Points, Normals;
  TLastCombineBand(TSysModel& Last, const TLastBlendArea& Area) {
    Copy.Assign(Last);
    Copy.BuildVertexFacetLinks(true);
    ExtractBandVertices(Copy, Cloud, Area);
    for (TSysVertex* v : Cloud.Vertices) {
      Points.push_back(v->Position());
      const auto* scan = dynamic_cast<const TScanData*>(v->Data.Get());
      Normals.push_back(scan ? scan->ScanDirection : TVector3f{0, 0, 0});
    }
  }
};

// Progress positions with their times.
class TLastCombineClock : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    Marks.emplace_back(value, std::chrono::steady_clock::now());
    TGauge::SetProgress(value);
  }
  std::vector<std::pair<int32_t, std::chrono::steady_clock::time_point>> Marks;
};

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  TSysModel body, toe;
  MakeLastCombineLast(body, 0);
  MakeLastCombineLast(toe, 1);
  const auto first = LastCombineLine(31, 31), second = LastCombineLine(36, 38);
  const TLastBlendArea area = GetBlendFrame(*first, *second);
  TLastCombineBand bodyBand(body, area), toeBand(toe, area);
  std::printf("lasts: %d and %d facets; band points %zu and %zu\n", body.Facets.Count, toe.Facets.Count,
              bodyBand.Points.size(), toeBand.Points.size());
  const TLastCombineScene bodyScene(bodyBand.Copy), toeScene(toeBand.Copy);

  double ourSum = 0, theirSum = 0;
  const auto series = benchmeter::Interleave(
      rounds,
      {{"TLastMatchSearch, band points of both lasts",
        [&] {
          bodyBand.Copy.Facets.FreeSearchCube();
          toeBand.Copy.Facets.FreeSearchCube();
          benchmeter::TMeter m;
          m.Start();
          double sum = 0;
          TVector3f p;
          TVector2f uv;
          TLastMatchSearch againstToe(toeBand.Copy), againstBody(bodyBand.Copy);
          for (size_t i = 0; i < bodyBand.Points.size(); ++i) {
            againstToe.Find(bodyBand.Points[i], bodyBand.Normals[i], p, uv);
            sum += VectorDistance3f(p, bodyBand.Points[i]);
          }
          for (size_t i = 0; i < toeBand.Points.size(); ++i) {
            againstBody.Find(toeBand.Points[i], toeBand.Normals[i], p, uv);
            sum += VectorDistance3f(p, toeBand.Points[i]);
          }
          m.Stop();
          ourSum = sum;
          return m.Seconds;
        }},
       {"Open3D ComputeClosestPoints (scenes built, 1 thread)", [&] {
          benchmeter::TMeter m;
          m.Start();
          double sum = 0;
          auto run = [&](const TLastCombineScene& mesh, const std::vector<TVector3f>& points) {
            open3d::t::geometry::RaycastingScene scene(1);
            scene.AddTriangles(Tensor(mesh.Corners, {int64_t(mesh.Corners.size() / 3), 3}, open3d::core::Float32),
                               Tensor(mesh.Faces, {int64_t(mesh.Faces.size() / 3), 3}, open3d::core::UInt32));
            std::vector<float> q;
            for (const TVector3f& x : points) q.insert(q.end(), {x.X, x.Y, x.Z});
            auto answer = scene.ComputeClosestPoints(Tensor(q, {int64_t(points.size()), 3}, open3d::core::Float32), 1);
            const Tensor closest = answer["points"].Contiguous();
            const float* c = closest.GetDataPtr<float>();
            for (size_t i = 0; i < points.size(); ++i)
              sum += std::sqrt(double(c[3 * i] - q[3 * i]) * (c[3 * i] - q[3 * i]) +
                               double(c[3 * i + 1] - q[3 * i + 1]) * (c[3 * i + 1] - q[3 * i + 1]) +
                               double(c[3 * i + 2] - q[3 * i + 2]) * (c[3 * i + 2] - q[3 * i + 2]));
          };
          run(toeScene, bodyBand.Points);
          run(bodyScene, toeBand.Points);
          m.Stop();
          theirSum = sum;
          return m.Seconds;
        }}});
  benchmeter::PrintComparison(
      "matching of the band points", series,
      {{"Open3D ComputeClosestPoints (scenes built, 1 thread)", "TLastMatchSearch, band points of both lasts"}});
  const double n = double(bodyBand.Points.size() + toeBand.Points.size());
  std::printf("  mean distance to the match: ours %.4f (centroids of agreeing facets), Open3D %.4f (closest)\n",
              ourSum / n, theirSum / n);
  {
    int differing = 0;
    auto check = [&](const std::vector<TVector3f>& points, const std::vector<TVector3f>& normals, TSysModel& other) {
      TLastMatchSearch search(other);
      for (size_t i = 0; i < points.size(); ++i) {
        TVector3f single, many;
        TVector2f singleUv, manyUv;
        FindMatchingPoint(points[i], normals[i], single, singleUv, other);
        search.Find(points[i], normals[i], many, manyUv);
        if (single.X != many.X || single.Y != many.Y || single.Z != many.Z || singleUv.X != manyUv.X ||
            singleUv.Y != manyUv.Y)
          ++differing;
      }
    };
    check(bodyBand.Points, bodyBand.Normals, toeBand.Copy);
    check(toeBand.Points, toeBand.Normals, bodyBand.Copy);
    std::printf("  answers differing from the single search (FindMatchingPoint): %d of %.0f\n", differing, n);
  }

  // The whole combine, its stages from the progress marks.
  const char* stageNames[] = {"refine body",          "refine toe",          "band, cuts, blend, reduce",
                              "triangulation set-up", "triangulation steps", "texture, curves, clean-up, edge swap"};
  std::vector<std::vector<double>> stages(6);
  std::vector<double> totals;
  int32_t facets = 0;
  for (int r = 0; r < rounds; ++r) {
    TSysModel b;
    b.Assign(body);
    TLastCombineClock clock;
    const auto t0 = std::chrono::steady_clock::now();
    CombineLasts(b, &toe, *first, *second, &clock, 0, 100);
    const auto t1 = std::chrono::steady_clock::now();
    facets = b.Facets.Count;
    totals.push_back(std::chrono::duration<double>(t1 - t0).count());
    // The marks: 0..20 body, 20..40 toe, then the triangulation from 40
    // (its set-up to 88, its steps to 100), the end at 100.
    auto at = [&](auto pred, bool last) {
      std::chrono::steady_clock::time_point t = t0;
      for (const auto& [v, time] : clock.Marks)
        if (pred(v)) {
          t = time;
          if (!last) break;
        }
      return t;
    };
    size_t toeEnd = 0, triStart = 0;
    for (size_t i = 0; i < clock.Marks.size(); ++i)
      if (clock.Marks[i].first == 40 && toeEnd == 0) toeEnd = i;
    for (size_t i = toeEnd + 1; i < clock.Marks.size(); ++i)
      if (clock.Marks[i].first == 40) {
        triStart = i;
        break;
      }
    const auto bodyEnd = at([](int32_t v) { return v == 20; }, false);
    const auto tToe = toeEnd ? clock.Marks[toeEnd].second : bodyEnd;
    const auto tTri = triStart ? clock.Marks[triStart].second : tToe;
    const auto tSteps = at([](int32_t v) { return v == 88; }, false);
    const auto tLastStep = at([](int32_t v) { return v < 100; }, true);
    const double s[6] = {std::chrono::duration<double>(bodyEnd - t0).count(),
                         std::chrono::duration<double>(tToe - bodyEnd).count(),
                         std::chrono::duration<double>(tTri - tToe).count(),
                         std::chrono::duration<double>(tSteps - tTri).count(),
                         std::chrono::duration<double>(tLastStep - tSteps).count(),
                         std::chrono::duration<double>(t1 - tLastStep).count()};
    for (int k = 0; k < 6; ++k) stages[size_t(k)].push_back(s[k]);
  }
  std::printf("\nthe whole combine (%d facets after), median of %d rounds: %.2f s\n", facets, rounds,
              benchmeter::Median(totals));
  for (int k = 0; k < 6; ++k) std::printf("  %-40s %9.2f s\n", stageNames[k], benchmeter::Median(stages[size_t(k)]));
  return 0;
}
