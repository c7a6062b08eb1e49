// The inspection's cylinder fit beside PCL's RANSAC cylinder segmentation
// with normals and coefficient optimisation, one thread, on 20 000 points
// of a noisy 120-degree cylinder patch: our fit from the grid of 25 start
// directions and from a reference direction (as a plane or line feature
// gives it), with the axis angle and radius error of each. Targets: the
// grid search within 3 times PCL's time, the fit from a reference within
// PCL's time.

#include <pcl/ModelCoefficients.h>
#include <pcl/PointIndices.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/sample_consensus/method_types.h>
#include <pcl/sample_consensus/model_types.h>
#include <pcl/segmentation/sac_segmentation.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qeObjectUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

constexpr int kPoints = 20000;
constexpr double kRadius = 6.0;
constexpr double kNoise = 0.01;
// Unit length matters here: Patch() builds its frame on this vector and AngleDegrees takes a bare
// dot product with it.
const TVector3d kAxis = VectorNormalize3d({1, 2, 3});
const TVector3d kCentre{2, -1, 1.5};

// One set of points in two forms, filled in step so that index i is the same point in all three
// members. Both forms hold single-precision coordinates.
struct TPatch {
  TSysModel Model;
  pcl::PointCloud<pcl::PointXYZ>::Ptr Points{new pcl::PointCloud<pcl::PointXYZ>};
  pcl::PointCloud<pcl::Normal>::Ptr Normals{new pcl::PointCloud<pcl::Normal>};
};

TPatch& Patch() {
  static TPatch p;
  // The static's initialiser fills p on the first call only, so later calls and all rounds see the
  // same points; the fixed seed repeats them from run to run.
  static const bool made = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> along(-10, 10), around(0, 120 * std::numbers::pi / 180);
    std::normal_distribution<double> noise(0, kNoise);
    // u and v span the plane across the axis. The cross product with X is nonzero because kAxis is
    // not parallel to X, and v needs no normalising since kAxis and u are perpendicular unit
    // vectors.
    const TVector3d u = VectorNormalize3d(VectorCross3d(kAxis, {1, 0, 0}));
    const TVector3d v = VectorCross3d(kAxis, u);
    for (int i = 0; i < kPoints; ++i) {
      const double a = around(random);
      const TVector3d n = VectorAdd3d(VectorScale3d(u, std::cos(a)), VectorScale3d(v, std::sin(a)));
      // The noise acts along the radius only. The normal stored for the point is the exact radial
      // direction, without noise.
      const TVector3d q = VectorAdd3d(VectorAdd3d(kCentre, VectorScale3d(kAxis, along(random))),
                                      VectorScale3d(n, kRadius + noise(random)));
      p.Model.AddVertex(Vector3dTo3f(q));
      p.Points->push_back(pcl::PointXYZ(float(q.X), float(q.Y), float(q.Z)));
      p.Normals->push_back(pcl::Normal(float(n.X), float(n.Y), float(n.Z)));
    }
    return true;
  }();
  (void)made;
  return p;
}

// A cylinder's axis has no sign, hence the absolute value: (-1, -2, -3) counts as 0 degrees off.
// The cap at 1 keeps a dot product rounded slightly above 1 from turning acos into NaN.
double AngleDegrees(const TVector3d& a) {
  const double c = std::fabs(VectorDot3d(VectorNormalize3d(a), kAxis));
  return std::acos(std::min(1.0, c)) * 180 / std::numbers::pi;
}

struct TResult {
  // Stays negative when a fit fails; main tests for that.
  double Seconds = -1;
  double Angle = 0;
  double Radius = 0;
};

// Works from the vertices alone, without the normals PCL is given. The reference direction lies
// about 1.4 degrees from kAxis.
TResult RunOurs(bool fromReference) {
  TRecordingMessageSink messages;
  TScopedMessageSink scope(messages);
  TqeCylinder cylinder;
  cylinder.AddVertexList(Patch().Model.Vertices);
  // A reference a few degrees off, as a plane fitted to the bore's end.
  if (fromReference) cylinder.SetInitialDirection(Vector3dTo3f(VectorNormalize3d({1.05, 2, 2.9})));
  // Only Fit() is timed; collecting the vertices and setting the direction come before the clock
  // starts.
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t result = cylinder.Fit();
  TResult r;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (result != 0) return {};
  r.Angle = AngleDegrees(Vector3fTo3d(cylinder.AxisDirection));
  r.Radius = cylinder.Radius;
  return r;
}

TResult RunPcl() {
  pcl::SACSegmentationFromNormals<pcl::PointXYZ, pcl::Normal> seg;
  seg.setOptimizeCoefficients(true);
  seg.setModelType(pcl::SACMODEL_CYLINDER);
  seg.setMethodType(pcl::SAC_RANSAC);
  seg.setNormalDistanceWeight(0.1);
  seg.setMaxIterations(1000);
  // Five times kNoise, so nearly all points can count as inliers of a good model.
  seg.setDistanceThreshold(0.05);
  seg.setRadiusLimits(0, 20);
  seg.setNumberOfThreads(1);
  seg.setInputCloud(Patch().Points);
  seg.setInputNormals(Patch().Normals);
  pcl::PointIndices inliers;
  pcl::ModelCoefficients k;
  const auto t0 = std::chrono::steady_clock::now();
  seg.segment(inliers, k);
  TResult r;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // A cylinder model has seven coefficients: a point on the axis (0 to 2), the axis direction (3
  // to 5) and the radius (6). Any other count means no cylinder was found.
  if (k.values.size() != 7) return {};
  r.Angle = AngleDegrees({k.values[3], k.values[4], k.values[5]});
  r.Radius = k.values[6];
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  // Builds the patch up front, before any subject runs.
  Patch();
  std::printf("%d points of a 120-degree patch of a radius-%.1f cylinder, noise %.3f, one thread\n", kPoints, kRadius,
              kNoise);
  const struct {
    const char* Name;
    TResult (*Run)();
  } subjects[] = {
      {"PCL RANSAC cylinder with normals", RunPcl},
      {"cylinder fit, grid of starts", [] { return RunOurs(false); }},
      {"cylinder fit, from a reference", [] { return RunOurs(true); }},
  };
  std::vector<benchmeter::TCompetitor> competitors;
  for (const auto& s : subjects) {
    // This extra run supplies the printed accuracy; the times compared come from the rounds below.
    const TResult r = s.Run();
    if (r.Seconds < 0)
      std::printf("  %-34s failed\n", s.Name);
    else
      std::printf("  %-34s axis %.4f degrees off, radius %.4f (error %+.4f)\n", s.Name, r.Angle, r.Radius,
                  r.Radius - kRadius);
    auto run = s.Run;
    competitors.push_back({s.Name, [run] { return run().Seconds; }});
  }
  // The pairs below repeat the Name strings of subjects, so a rename there has to be made here
  // too.
  const std::vector<benchmeter::TSeries> series = benchmeter::Interleave(rounds, competitors);
  benchmeter::PrintComparison("cylinder fit on the same points", series,
                              {{"PCL RANSAC cylinder with normals", "cylinder fit, grid of starts"},
                               {"PCL RANSAC cylinder with normals", "cylinder fit, from a reference"}});
  return 0;
}
