// Corvane clouds: the grid rows and the two refusals, the bilinear surface,
// the mesh of an ellipsoid's sliced cloud checked against the ellipsoid with
// numpy, and the direct triangulation that keeps the cloud's splines.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/CorvanePointCloudUnit.h"
#include "geometry/SectionFixtures.h"
#include "lasts/CorvaneSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Slices at x = 0, 1, ... of N points round a circle of radius 1 + x.
void MakeSlices(TSysModel& m, int slices, int n) {
  for (int i = 0; i < slices; ++i)
    for (int k = 0; k < n; ++k) {
      const double a = 2 * sectionfix::kPi * k / n;
      m.AddVertex({float(i), float((1 + i) * std::cos(a)), float((1 + i) * std::sin(a))});
    }
}

std::string LoadMessage(const TSysModel& m) {
  TniCorvaneSurfaceFunction f;
  try {
    f.LoadFromPointCloud(m);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(TniCorvaneSurfaceFunction, RowsAndRefusals) {
  TSysModel m;
  MakeSlices(m, 3, 40);
  TniCorvaneSurfaceFunction f;
  f.LoadFromPointCloud(m);
  EXPECT_EQ(f.PointsPerSlice, 40);
  EXPECT_EQ(f.SliceCount, 3);
  ASSERT_EQ(f.Rows.size(), 4u);
  for (const auto& row : f.Rows) ASSERT_EQ(row.size(), 42u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f.Rows[i][40].Y, f.Rows[i][0].Y);
    EXPECT_EQ(f.Rows[i][41].Z, f.Rows[i][0].Z);
    EXPECT_EQ(f.Rows[i][7].X, float(i));
  }
  EXPECT_EQ(f.Rows[3][5].Y, f.Rows[2][5].Y);

  m.AddVertex({3, 0, 0});  // 121 points
  EXPECT_EQ(LoadMessage(m), "Invalid Corvane point cloud. Some slices are not complete");
  TSysModel empty;
  EXPECT_EQ(LoadMessage(empty), "Invalid Corvane point cloud.");
  // The first two points differ in X: every point is a slice of its own.
  TSysModel single;
  single.AddVertex({0, 0, 0});
  single.AddVertex({1, 0, 0});
  single.AddVertex({1, 1, 0});
  f.LoadFromPointCloud(single);
  EXPECT_EQ(f.PointsPerSlice, 1);
  EXPECT_EQ(f.SliceCount, 3);
  EXPECT_EQ(f.Rows.size(), 4u);
}

TEST(TniCorvaneSurfaceFunction, BilinearBlendStaysOnTheGrid) {
  TSysModel m;
  MakeSlices(m, 3, 4);  // squares of radius 1, 2, 3 at x = 0, 1, 2
  TniCorvaneSurfaceFunction f;
  f.LoadFromPointCloud(m);
  auto expectAt = [&](float s, float t, TVector3f p) {
    const TVector3f q = f.Evaluate(s, t);
    EXPECT_NEAR(q.X, p.X, 1e-5f) << s << " " << t;
    EXPECT_NEAR(q.Y, p.Y, 1e-5f) << s << " " << t;
    EXPECT_NEAR(q.Z, p.Z, 1e-5f) << s << " " << t;
  };
  expectAt(0, 0, {0, 1, 0});
  expectAt(1, 0, {0, 1, 0});  // round to the seam
  expectAt(0.25f, 1, {2, 0, 3});
  expectAt(1, 1, {2, 3, 0});
  expectAt(0.125f, 0.25f, {0.5f, 0.75f, 0.75f});  // halfway between points 0 and 1 of slices 0 and 1
  expectAt(2, -1, {0, 1, 0});                     // clamped
}

// An ellipsoid along x (semi-axes a, b, c) of fine rings.
void MakeEllipsoid(TSysModel& m, float a, float b, float c) {
  const int rings = 161, segments = 128;
  const TVector3f first{-a, 0, 0}, last{a, 0, 0};
  sectionfix::MakeRingMesh(
      m, rings, segments,
      [&](int i, int j) {
        const double th = sectionfix::kPi * (rings - i) / (rings + 1), ph = 2 * sectionfix::kPi * j / segments;
        return TVector3f{float(a * std::cos(th)), float(b * std::sin(th) * std::cos(ph)),
                         float(c * std::sin(th) * std::sin(ph))};
      },
      &first, &last);
}

TEST(BuildCorvaneSurface, EllipsoidCloudMeshesOntoTheEllipsoid) {
  TSysModel ellipsoid, cloud, out;
  MakeEllipsoid(ellipsoid, 50, 20, 12);
  ConvertToCorvanePointCloud(ellipsoid, cloud, 64, 2, 0, 0, nullptr, 0, 100);
  const float tol = 0.05f;
  out.AddVertex({1, 2, 3});  // replaced
  BuildCorvaneSurface(cloud, out, tol);
  ASSERT_GT(out.Facets.Count, 1000);

  // Open only at the first and the last slice.
  float firstX = 1e9f, lastX = -1e9f;
  for (TSysVertex* v : cloud.Vertices) {
    firstX = std::fmin(firstX, v->X);
    lastX = std::fmax(lastX, v->X);
  }
  out.BuildVertexFacetLinks(/*UsePool=*/true);
  out.FindBoundaries();
  ASSERT_EQ(out.Boundaries.Count, 2);
  std::vector<float> loopX;
  for (TSysEdgeVertexPtrList* loop : out.Boundaries) {
    float lo = 1e9f, hi = -1e9f;
    int count = 0;
    for (TSysVertex* v : *loop) {
      lo = std::fmin(lo, v->X);
      hi = std::fmax(hi, v->X);
      ++count;
    }
    EXPECT_EQ(lo, hi);
    EXPECT_GE(count, 64);
    loopX.push_back(lo);
  }
  EXPECT_EQ(std::fmin(loopX[0], loopX[1]), firstX);
  EXPECT_EQ(std::fmax(loopX[0], loopX[1]), lastX);

  // Distances to the ellipsoid (a first-order estimate |F| / |grad F|) of
  // the mesh's vertices against those of the cloud: the mesh may add the
  // tolerance and the sag of the cloud's grid between its points.
  std::vector<double> input{50, 20, 12, double(cloud.Vertices.Count)};
  for (TSysVertex* v : cloud.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  for (TSysVertex* v : out.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
a, b, c, n = num(), num(), num(), int(num())
p = np.array(data[4:]).reshape(-1, 3)
f = (p[:, 0] / a) ** 2 + (p[:, 1] / b) ** 2 + (p[:, 2] / c) ** 2 - 1
g = 2 * np.sqrt((p[:, 0] / a**2) ** 2 + (p[:, 1] / b**2) ** 2 + (p[:, 2] / c**2) ** 2)
d = np.abs(f) / g
print(d[:n].max(), d[n:].max(), np.median(d[n:]))
)";
  TTempDir dir;
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_LT(r[0], 0.02);       // the cloud lies on the ellipsoid
  EXPECT_LT(r[1], tol + 0.1);  // the mesh within the tolerance and the grid's sag
  EXPECT_LT(r[2], tol);
}

TEST(BuildCorvaneSurface, InvalidCloudLeavesTheOutput) {
  TSysModel cloud, out;
  MakeSlices(cloud, 2, 5);
  cloud.AddVertex({7, 7, 7});
  out.AddVertex({1, 2, 3});
  EXPECT_THROW(BuildCorvaneSurface(cloud, out, 0.1f), Exception);
  EXPECT_EQ(out.Vertices.Count, 1);
}

TEST(TriangulateCorvaneCloud, KeepsTheSplinesAndGivesFacets) {
  TSysModel ellipsoid, cloud;
  MakeEllipsoid(ellipsoid, 20, 8, 6);
  ConvertToCorvanePointCloud(ellipsoid, cloud, 64, 0.5f, 0, 0, nullptr, 0, 100);
  auto* s = new TSysSpline();
  s->Name = "topCrv";
  s->AddPoint({0, 8, 0});
  s->AddPoint({5, 7, 0});
  cloud.Splines->Add(s);
  ASSERT_EQ(TriangulateCorvaneCloud(cloud, nullptr), 0);
  EXPECT_GT(cloud.Facets.Count, 1000);
  ASSERT_EQ(cloud.Splines->SplineCount, 1);
  const TSysSpline* kept = cloud.Splines->FindByName("topCrv");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->PointCount, 2);
  EXPECT_EQ(kept->LastPoint->X, 5);
}

}  // namespace
