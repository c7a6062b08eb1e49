// Point-cloud reduction, cluster noise removal and curvature marking on
// generated scans: flat grids, a ridge on a plane with noise and far
// clusters, collinear scan lines.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Gauge.h"

namespace {

constexpr uint32_t kWorkingMarks = 0x40 | 0x80;

std::vector<TSysVertex*> Vertices(const TSysVertexList& list) {
  std::vector<TSysVertex*> out;
  for (TSysVertex* v : list) out.push_back(v);
  return out;
}

void ExpectNoMarks(const TSysVertexList& list) {
  for (TSysVertex* v : Vertices(list)) ASSERT_EQ(v->Flags & kWorkingMarks, 0u) << v->X << " " << v->Y;
}

void AddGrid(TSysVertexList& list, int n, float spacing, const TVector3f& origin) {
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) list.Add(VectorAdd3f(origin, {float(i) * spacing, float(j) * spacing, 0}));
}

float Ridge(float x) { return std::exp(-x * x / 2); }

// The main surface: the plane z = 0 over [-20, 20]^2 with a ridge along Y
// (height 1, top curvature 1) at x = 0, sampled every 0.2.
void AddRidgeScan(TSysVertexList& list) {
  for (int i = -100; i <= 100; ++i)
    for (int j = -100; j <= 100; ++j) {
      const float x = 0.2f * float(i);
      list.Add({x, 0.2f * float(j), Ridge(x)});
    }
}

TEST(PointReduction, FlatGridGetsTheLargestRadius) {
  for (int32_t method : {lseSVD, lseNormalEquations, lseMeanPlaneDeviation}) {
    TSysVertexList src, dst;
    src.SetCircular(/*Value=*/true);
    // Away from the origin, where the local frame's coordinates are large.
    AddGrid(src, 100, 0.1f, {100, 50, 20});
    TGauge gauge;
    ReducePointCloud(src, dst, &gauge, /*RemoveNoise=*/false, /*CentroidReduceFirst=*/false, method, 1.0f, 0.5f, 2.0f);
    SCOPED_TRACE(method);
    EXPECT_EQ(gauge.GetProgress(), 100);
    // A 10 x 10 grid in discs of radius 2: between one disc per 4 pi and one
    // per pi (centres at least 2 apart), plus the rim.
    EXPECT_GE(dst.Count, 8);
    EXPECT_LE(dst.Count, 45);
    for (TSysVertex* v : Vertices(dst)) {
      EXPECT_EQ(v->Value, 2.0f);
      EXPECT_NEAR(v->Z, 20, 1e-4);
    }
    // The points that started a neighbourhood carry its radius.
    int started = 0;
    for (TSysVertex* v : Vertices(src))
      if (v->Value != 0) {
        EXPECT_EQ(v->Value, 2.0f);
        ++started;
      }
    EXPECT_EQ(started, dst.Count);
    ExpectNoMarks(src);
  }
}

TEST(PointReduction, ThinAndCollinearNeighbourhoods) {
  // Isolated points: neighbourhoods of five points or fewer take the largest
  // radius and are drawn green.
  TSysVertexList sparse, out;
  for (int i = 0; i < 10; ++i) sparse.Add({10.0f * float(i), 0, 0});
  ReducePointCloud(sparse, out, nullptr, /*RemoveNoise=*/false, /*CentroidReduceFirst=*/false, lseNormalEquations, 1,
                   0.5f, 2);
  ASSERT_EQ(out.Count, 10);
  for (TSysVertex* v : Vertices(out)) {
    EXPECT_EQ(v->VertexColor, 0x008000u);
    EXPECT_EQ(v->Value, 2.0f);
  }
  // A scan line: every fit is singular. Its points take the middle radius
  // and lie on the line; no point is invented at the origin.
  for (int32_t method : {lseSVD, lseNormalEquations, lseMeanPlaneDeviation}) {
    TSysVertexList line, dst;
    for (int i = 0; i < 400; ++i) line.Add({0.05f * float(i), 5, 5});
    ReducePointCloud(line, dst, nullptr, /*RemoveNoise=*/false, /*CentroidReduceFirst=*/false, method, 1, 0.5f, 2);
    SCOPED_TRACE(method);
    ASSERT_GT(dst.Count, 4);
    for (TSysVertex* v : Vertices(dst)) {
      EXPECT_NEAR(v->Y, 5, 1e-4);
      EXPECT_NEAR(v->Z, 5, 1e-4);
      EXPECT_EQ(v->Value, 1.25f);
    }
  }
  TSysVertexList empty, dst;
  dst.Add({1, 1, 1});
  ReducePointCloud(empty, dst, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseSVD, 1, 0.5f, 2);
  EXPECT_EQ(dst.Count, 0);
}

TEST(PointReduction, GeneratedScanKeepsTheSurfaceAndDropsNoise) {
  TSysVertexList src, dst;
  src.SetCircular(/*Value=*/true);
  AddRidgeScan(src);
  const int32_t surface = src.Count;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-18, 18), h(3, 5), s(-0.5f, 0.5f);
  for (int i = 0; i < 40; ++i) src.Add({u(rng), u(rng), h(rng)});  // stray points above the scan
  const TVector3f clusters[3] = {{40, 40, 10}, {-35, 30, -6}, {30, -38, 2}};
  for (const TVector3f& c : clusters)
    for (int i = 0; i < 100; ++i) src.Add(VectorAdd3f(c, {s(rng), s(rng), s(rng)}));

  TGauge gauge;
  ReducePointCloud(src, dst, &gauge, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseNormalEquations, 0.6f, 0.2f,
                   1.0f);
  EXPECT_EQ(gauge.GetProgress(), 100);
  ExpectNoMarks(src);
  ExpectNoMarks(dst);
  ASSERT_GE(dst.Count, 500);

  // Only the surface is left, and all of it: every output point lies on it,
  // and every part of it keeps an output point within the largest radius.
  int ridgeTop = 0, flat = 0;
  TVertexSearchCube cube(dst, 1, nullptr);
  for (TSysVertex* v : Vertices(dst)) {
    ASSERT_NEAR(v->Z, Ridge(v->X), 0.2f) << v->X << " " << v->Y << " " << v->Z;
    ASSERT_LE(std::max(std::fabs(v->X), std::fabs(v->Y)), 20.1f);
    if (std::fabs(v->Y) < 18) {
      if (std::fabs(v->X) < 0.5f) ++ridgeTop;
      if (std::fabs(v->X) > 6 && std::fabs(v->X) < 6.5f) ++flat;
    }
  }
  std::vector<TSysVertex*> all = Vertices(src);
  for (int32_t i = 0; i < surface; i += 37) {
    TSysVertex* nearest;
    EXPECT_LE(cube.FindClosest(all[size_t(i)]->Position(), nearest, 10), 1.5f) << all[size_t(i)]->X;
  }
  // The bent top is sampled more densely than flat ground of the same area.
  EXPECT_GT(ridgeTop, 2 * flat) << ridgeTop << " on the ridge, " << flat << " on the flat";

  // The source keeps no marks, so a second run gives the same cloud.
  TSysVertexList again;
  ReducePointCloud(src, again, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseNormalEquations, 0.6f,
                   0.2f, 1.0f);
  EXPECT_EQ(again.Count, dst.Count);
}

// Stray points just beside the scan, within the noise removal's link
// radius of it (two largest radii), and a scan so sparse that every
// neighbourhood is too thin to fit: the strays go, the sparse scan stays.
TEST(PointReduction, StraysBesideTheScanGoSparseScanStays) {
  TSysVertexList src, dst;
  src.SetCircular(/*Value=*/true);
  AddRidgeScan(src);
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> u(-18, 18), h(1.2f, 1.9f);
  for (int i = 0; i < 200; ++i) {
    const float x = u(rng), y = u(rng);
    src.Add({x, y, Ridge(x) + (i % 2 ? h(rng) : -h(rng))});
  }
  ReducePointCloud(src, dst, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseNormalEquations, 0.6f,
                   0.2f, 1.0f);
  ExpectNoMarks(dst);
  ASSERT_GE(dst.Count, 500);
  int off = 0;
  for (TSysVertex* v : Vertices(dst)) off += std::fabs(v->Z - Ridge(v->X)) > 0.5f;
  EXPECT_EQ(off, 0) << "of " << dst.Count << " points kept";
  // Every part of the scan keeps an output point near it.
  TVertexSearchCube cube(dst, 1, nullptr);
  std::vector<TSysVertex*> all = Vertices(src);
  for (int32_t i = 0; i < 201 * 201; i += 37) {
    TSysVertex* nearest;
    EXPECT_LE(cube.FindClosest(all[size_t(i)]->Position(), nearest, 10), 1.5f) << all[size_t(i)]->X;
  }

  TSysVertexList sparse, thinned, kept;
  AddGrid(sparse, 80, 0.7f, {0, 0, 0});
  ReducePointCloud(sparse, thinned, nullptr, /*RemoveNoise=*/false, /*CentroidReduceFirst=*/false, lseNormalEquations,
                   0.6f, 0.2f, 1.0f);
  ReducePointCloud(sparse, kept, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/false, lseNormalEquations, 0.6f,
                   0.2f, 1.0f);
  ASSERT_GT(thinned.Count, 500);
  for (TSysVertex* v : Vertices(thinned)) ASSERT_EQ(v->VertexColor, 0x008000u);
  EXPECT_EQ(kept.Count, thinned.Count);
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Two patches at opposite corners of a 300 mm box: the fixed cells of the
// reduction over that box number 10^8 and more, which the search grids hold
// in bricks instead of a pointer per cell.
TEST(PointReduction, LargeBoxKeepsMemoryBounded) {
  TSysVertexList src, dst;
  src.SetCircular(/*Value=*/true);
  AddGrid(src, 60, 0.1f, {-150, -150, -150});
  AddGrid(src, 60, 0.1f, {144, 144, 150});
  const long before = PeakKilobytes();
  ReducePointCloud(src, dst, nullptr, /*RemoveNoise=*/false, /*CentroidReduceFirst=*/true, lseNormalEquations, 1, 0.5f,
                   2);
  EXPECT_LT(PeakKilobytes() - before, 400 * 1024L) << "kilobytes at the peak";
  EXPECT_GT(dst.Count, 4);
  for (TSysVertex* v : Vertices(dst)) EXPECT_NEAR(std::fabs(v->Z), 150, 1e-3);

  // A stray point kilometres away: no grid can cover the box, and the error
  // says so.
  src.Add({3e6f, 0, 0});
  try {
    ReducePointCloud(src, dst, nullptr, /*RemoveNoise=*/true, /*CentroidReduceFirst=*/true, lseNormalEquations, 1, 0.5f,
                     2);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The point cloud spans too large a box for the reduction's search grid");
  }
}

TEST(PointReduction, CentroidPassCanRunTwice) {
  TSysVertexList src;
  src.SetCircular(/*Value=*/true);
  AddGrid(src, 30, 0.1f, {0, 0, 0});
  TVertexSearchCube cube(src, 0.4f, nullptr);
  TGauge gauge;
  TSysVertexList first, second;
  CentroidReduce(src, first, cube, 0.25f, &gauge, 50);
  CentroidReduce(src, second, cube, 0.25f, &gauge, 50);
  EXPECT_GT(first.Count, 20);
  EXPECT_LT(first.Count, src.Count / 4);
  EXPECT_EQ(second.Count, first.Count);
  ExpectNoMarks(src);
}

TEST(NoiseRemoval, SmallClustersGoLargeCloudStays) {
  TSysVertexList list;
  list.SetCircular(/*Value=*/true);
  // A small cluster listed first and touching the large cloud survives with
  // it; one far away goes.
  std::mt19937 rng(6);
  std::uniform_real_distribution<float> s(0, 0.5f);
  for (int i = 0; i < 50; ++i) list.Add({-0.2f - s(rng), s(rng), 0});
  AddGrid(list, 99, 0.1f, {0, 0, 0});
  std::vector<TSysVertex*> far;
  for (int i = 0; i < 100; ++i) far.push_back(list.Add({30 + s(rng), 30 + s(rng), s(rng)}));
  for (TSysVertex* v : Vertices(list)) v->Tag = 9;
  TVertexSearchCube cube(list, 0.5f, nullptr);
  TGauge gauge;
  gauge.SetProgress(80);
  RemoveSmallClusters(list, &gauge, cube, 100, 0.3f);
  EXPECT_EQ(list.Count, 10000 + 50);
  EXPECT_EQ(gauge.GetProgress(), 100);
  for (TSysVertex* v : Vertices(list)) {
    EXPECT_LT(v->X, 20);
    EXPECT_EQ(v->Tag, 0);
  }
  ExpectNoMarks(list);
}

TEST(CurvatureMarks, RidgeMarkedAboveFlat) {
  TSysVertexList list;
  list.SetCircular(/*Value=*/true);
  for (int i = -30; i <= 30; ++i)
    for (int j = -15; j <= 15; ++j) {
      const float x = 0.2f * float(i);
      list.Add({x, 0.2f * float(j), Ridge(x)});
    }
  list.Add({0, 0, 30});  // alone: no fit
  TVertexSearchCube cube(list, 1, nullptr);
  for (int32_t method : {lseSVD, lseNormalEquations, lseMeanPlaneDeviation}) {
    TGauge gauge;
    MarkCurvature(list, &gauge, cube, method, 0.3f, 0.6f);
    ExpectNoMarks(list);
    double top = 0, flat = 0;
    int nTop = 0, nFlat = 0;
    for (TSysVertex* v : Vertices(list)) {
      if (v->Z > 10) {
        EXPECT_EQ(v->Value, -1);
        continue;
      }
      ASSERT_GE(v->Value, 0) << v->X << " " << v->Y;
      if (std::fabs(v->Y) > 2) continue;
      if (std::fabs(v->X) < 0.3f) top += v->Value, ++nTop;
      if (std::fabs(v->X) > 5) flat += v->Value, ++nFlat;
    }
    ASSERT_GT(nTop, 0);
    ASSERT_GT(nFlat, 0);
    EXPECT_GT(top / nTop, 5 * (flat / nFlat + 1e-3)) << method;
    if (method != lseMeanPlaneDeviation) {
      EXPECT_NEAR(top / nTop, 0.5, 0.1);
    }
  }
}

}  // namespace
