// Evenly spaced surface reduction of synthetic scans: spacing and shape,
// two cameras, points too lonely to make a point, and the failures.

#include "scanproc/ijSurfaceReduceComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ScanLineFixtures.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/MeshEdgeChecks.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

namespace {

using scantest::MakeCalibration;

// A wavy strip: Lines scan lines 0.5 apart, Points points 0.5 apart along
// the fan at distance 200 + Wave(line, point); Quality and Mask decide each
// point's scan data.
struct TScan {
  std::unique_ptr<TkuCalibrationComponentA> Calibration = MakeCalibration();
  TSysModel Model;

  void AddSweep(int32_t lines, int32_t points, double amplitude, float quality = 30, uint8_t mask = 3,
                int32_t every = 1) {
    const scantest::TLaserFrame f = scantest::LaserFrameOf(*Calibration);
    for (int32_t l = 0; l < lines; ++l)
      for (int32_t k = 0; k < points; k += every) {
        const TScanAxisPosition pos{0, float(0.5 * l), 0, 0};
        const double r = 200 + amplitude * std::sin(0.25 * l) * std::cos(0.2 * k);
        scantest::AddScanPoint(Model, *Calibration, scantest::FanPoint(f, 0.2 + 0.0025 * k, r), pos, int16_t(l), 0,
                               quality, mask);
      }
  }
};

struct TReduction {
  TSysModel Output;
  TijSurfaceReduceComponentA Component;
  TReduction(TScan& scan, float r) {
    Component.IModel = &scan.Model;
    Component.OModel = &Output;
    Component.Calibration = scan.Calibration.get();
    Component.PointDistance = r;
    Component.Triangulate = false;
  }
};

// The distance from each output point to the scan's own mesh.
double LargestDistanceToScan(TScan& scan, TSysModel& output) {
  TSysModel mesh;
  TkuTriangulateNeighbourComponentA mesher;
  mesher.Calibration = scan.Calibration.get();
  mesher.IModel = &scan.Model;
  mesher.OModel = &mesh;
  EXPECT_EQ(mesher.Execute(), 0);
  TSearch3D search;
  EXPECT_EQ(search.BuildForFacets(mesh, false, nullptr, 0, 100), 0);
  double worst = 0;
  for (TSysVertex* v : output.Vertices) {
    TSysFacet* f = nullptr;
    const double d = std::fabs(search.FindClosestFacet(v->Position(), 10, f));
    EXPECT_NE(f, nullptr);
    worst = std::max(worst, d);
  }
  return worst;
}

double SmallestSpacing(TSysModel& m) {
  std::vector<TVector3d> p;
  for (TSysVertex* v : m.Vertices) p.push_back(Vector3fTo3d(v->Position()));
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j) best = std::min(best, VectorLength3d(VectorSub3d(p[i], p[j])));
  return best;
}

TEST(SurfaceReduction, StereoScanBecomesAnEvenPointSetOnItsSurface) {
  // The weighted mean over 2 r flattens curvature a little: the tolerance
  // grows with the wave.
  for (auto [amplitude, tolerance] : {std::pair{0.0, 0.005}, std::pair{0.3, 0.1}}) {
    SCOPED_TRACE(amplitude);
    TScan scan;
    scan.AddSweep(60, 60, amplitude);
    const float r = 1.5f;
    TReduction red(scan, r);
    ASSERT_EQ(red.Component.Execute(), 0);
    const int32_t count = red.Output.Vertices.Count;
    // About one point per r^2 of a 30 x 30 strip (less its rim).
    EXPECT_GT(count, 150);
    EXPECT_LT(count, scan.Model.Vertices.Count / 4);
    EXPECT_GE(SmallestSpacing(red.Output), 0.8 * r * 0.98);
    EXPECT_LT(LargestDistanceToScan(scan, red.Output), tolerance);
    for (TSysVertex* v : red.Output.Vertices) {
      const auto* d = dynamic_cast<const TScanData*>(v->Data.Get());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->ScanQuality, 30);
      EXPECT_NEAR(VectorLength3d(Vector3fTo3d(d->ScanDirection)), 1, 1e-4);
      // The normal faces the scanner like the scan directions.
      EXPECT_GT(d->ScanDirection.Z, 0.5);
    }
  }
}

// The scan given as the output too is read before the output is emptied.
TEST(SurfaceReduction, InputAlsoGivenAsTheOutputIsReducedInPlace) {
  TScan scan;
  scan.AddSweep(30, 30, 0.3);
  TSysModel copy;
  copy.Assign(scan.Model);
  TReduction apart(scan, 1.5f);
  ASSERT_EQ(apart.Component.Execute(), 0);
  ASSERT_GT(apart.Output.Vertices.Count, 20);
  TReduction same(scan, 1.5f);
  same.Component.IModel = same.Component.OModel = &copy;
  ASSERT_EQ(same.Component.Execute(), 0);
  ASSERT_EQ(copy.Vertices.Count, apart.Output.Vertices.Count);
  TSysVertex* b = copy.Vertices.First;
  for (TSysVertex* a : apart.Output.Vertices) {
    ASSERT_TRUE(a->X == b->X && a->Y == b->Y && a->Z == b->Z);
    b = copy.Vertices.NextOf(b);
  }
}

TEST(SurfaceReduction, SurfaceOverTheNewPointsIsAnOrientedManifold) {
  TScan scan;
  scan.AddSweep(60, 60, 0.3);
  TReduction red(scan, 1.5f);
  red.Component.Triangulate = true;
  ASSERT_EQ(red.Component.Execute(), 0);
  TSysModel& m = red.Output;
  const int32_t points = m.Vertices.Count;
  ASSERT_GT(points, 150);
  EXPECT_EQ(scantest::CheckEdges(m).NonManifold, 0);
  // A nearly closed sheet: about two facets per point, one boundary round
  // the rim.
  EXPECT_GT(m.Facets.Count, points * 17 / 10);
  EXPECT_LT(scantest::CheckEdges(m).Boundary, points / 4);
  for (TSysFacet* f : m.Facets) {
    const TVector3d n =
        VectorCross3d(VectorSub3d(Vector3fTo3d(f->Vertex[1]->Position()), Vector3fTo3d(f->Vertex[0]->Position())),
                      VectorSub3d(Vector3fTo3d(f->Vertex[2]->Position()), Vector3fTo3d(f->Vertex[0]->Position())));
    for (TSysVertex* c : f->Vertex) {
      const auto* d = dynamic_cast<const TScanData*>(c->Data.Get());
      ASSERT_NE(d, nullptr);
      EXPECT_GT(VectorDot3d(n, Vector3fTo3d(d->ScanDirection)), 0);
    }
    EXPECT_EQ(f->Flags & 1u, 0u);
  }
  EXPECT_EQ(m.EdgeList, nullptr);
}

// Closing the front after each fan tests only the open edges near the
// facets added since, so its work grows with the points, not with their
// square.
TEST(SurfaceReduction, FrontClosingWorkGrowsWithThePoints) {
  double perPoint[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    TScan scan;
    scan.AddSweep(40 * (k + 1), 40 * (k + 1), 0.3);
    TReduction red(scan, 1.5f);
    red.Component.Triangulate = true;
    ASSERT_EQ(red.Component.Execute(), 0);
    ASSERT_GT(red.Output.Facets.Count, 0);
    perPoint[k] = double(red.Component.FrontTests) / red.Output.Vertices.Count;
  }
  EXPECT_GT(perPoint[0], 0);
  EXPECT_LT(perPoint[1], 1.5 * perPoint[0]);
}

TEST(SurfaceReduction, TwoCamerasAndStereoPointsAreReducedTogether) {
  TScan scan;
  scan.AddSweep(40, 40, 0.3, 30, 3, 2);  // stereo points on every other place
  scan.AddSweep(40, 40, 0.3, 20, 1, 3);  // camera 0 alone
  scan.AddSweep(40, 40, 0.3, 20, 2, 5);  // camera 1 alone
  TReduction red(scan, 1.5f);
  ASSERT_EQ(red.Component.Execute(), 0);
  EXPECT_GT(red.Output.Vertices.Count, 50);
  EXPECT_LT(red.Output.Vertices.Count, scan.Model.Vertices.Count / 4);
  EXPECT_GE(SmallestSpacing(red.Output), 0.8 * 1.5 * 0.98);
  EXPECT_LT(LargestDistanceToScan(scan, red.Output), 0.1);
}

TEST(SurfaceReduction, LonelyWorkPointsMakeNoPoint) {
  TScan scan;
  scan.AddSweep(30, 30, 0);
  TReduction few(scan, 1.0f);
  ASSERT_EQ(few.Component.Execute(), 0);
  const int32_t normal = few.Output.Vertices.Count;
  EXPECT_GT(normal, 0);
  // A weight floor no neighbourhood reaches: every work point consumes
  // itself without a point, and the run still ends.
  TReduction none(scan, 1.0f);
  none.Component.MinClusterWeight = 1000;
  ASSERT_EQ(none.Component.Execute(), 0);
  EXPECT_EQ(none.Output.Vertices.Count, 0);
}

TEST(SurfaceReduction, Failures) {
  {  // no extended scan data
    TScan scan;
    scan.AddSweep(5, 5, 0);
    scan.Model.AddVertex({0, 0, 0})->SetScanData({0, 0, 1}, 30);
    TReduction red(scan, 1);
    EXPECT_THROW(
        {
          try {
            red.Component.Execute();
          } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "No extended scandata.");
            throw;
          }
        },
        Exception);
  }
  {  // a single-camera point without camera
    TScan scan;
    scan.AddSweep(5, 5, 0);
    scan.AddSweep(2, 2, 0, 20, 0);
    TReduction red(scan, 1);
    try {
      red.Component.Execute();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "No camera number associated to vertex.");
    }
  }
  {  // empty scan, no output model
    TScan scan;
    TReduction red(scan, 1);
    EXPECT_EQ(red.Component.Execute(), 0);
    EXPECT_EQ(red.Output.Vertices.Count, 0);
    red.Component.OModel = nullptr;
    EXPECT_EQ(red.Component.Execute(), 0);
  }
  {  // every point twice: the copies merge into the same even point set
    TScan scan;
    scan.AddSweep(30, 30, 0.3);
    scan.AddSweep(30, 30, 0.3);
    TReduction red(scan, 1.5f);
    red.Component.Triangulate = true;
    ASSERT_EQ(red.Component.Execute(), 0);
    EXPECT_GT(red.Output.Vertices.Count, 30);
    for (TSysVertex* v : red.Output.Vertices)
      EXPECT_TRUE(std::isfinite(v->X) && std::isfinite(v->Y) && std::isfinite(v->Z));
    EXPECT_GE(SmallestSpacing(red.Output), 0.8 * 1.5 * 0.98);
    EXPECT_EQ(scantest::CheckEdges(red.Output).NonManifold, 0);
  }
  {  // NaN point and a bad spacing give clear errors
    TScan scan;
    scan.AddSweep(5, 5, 0);
    TReduction red(scan, 1);
    red.Component.PointDistance = 0;
    EXPECT_THROW(red.Component.Execute(), Exception);
    red.Component.PointDistance = 1;
    scan.Model.Vertices.First->X = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(red.Component.Execute(), Exception);
  }
}

}  // namespace
