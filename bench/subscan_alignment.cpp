// Sub-scan alignment of a simulator scan whose views carry small pose
// errors: TewSubscanAlignmentComponentA (free alignment: meshing of each
// sub-scan, pairs and the least-squares fit) beside Open3D's multiway
// registration from the same start (point-to-plane ICP of every pair of
// views, then its pose-graph optimisation with view 1 fixed).
//
//   bench_subscan_alignment [--rounds N] [--fine]
//                                        (release preset; default 3 rounds)
//
// The scans come from our scan-server simulator through the test client
// tests/scanproc/scan_dump.py (Debian's python3 with python3-open3d): a
// bumpy sphere of radius 12, noise 0.01, every view but the first moved by
// up to 0.06 degrees and 0.02 mm; the prescan's 8 views 45 degrees apart,
// then 12 views 30 degrees apart, with --fine sampled finely (about a
// million points; the simulator alone needs half an hour of processor time
// for them). Both sides are judged by one measure: the RMS of the
// point-to-plane distances of every point to its nearest point of another
// view within 0.1 mm (Open3D's normals of that view, radius 1 mm). Open3D
// runs on one thread, as ours.

#include <open3d/geometry/KDTreeFlann.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/GlobalOptimization.h>
#include <open3d/pipelines/registration/PoseGraph.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

namespace {

namespace reg = open3d::pipelines::registration;
using TCloud = open3d::geometry::PointCloud;

// Small pose errors of views 2 to 12 (degrees, then mm); a scan of fewer
// views takes the first ones.
const char* const kErrors[] = {
    "0.05,-0.04,0.06,0.02,-0.015,0.01",    "-0.06,0.03,0.02,-0.01,0.02,0.015",  "0.02,0.06,-0.05,0.015,0.01,-0.02",
    "-0.03,-0.05,0.04,-0.02,-0.01,0.01",   "0.04,0.02,-0.03,0.01,0.02,0.02",    "-0.02,-0.03,-0.06,0.02,-0.02,-0.01",
    "0.06,-0.02,0.03,-0.015,0.015,-0.015", "-0.04,0.05,0.02,0.01,-0.02,0.015",  "0.03,-0.06,-0.02,-0.02,0.01,0.02",
    "-0.05,0.02,0.05,0.015,0.02,-0.01",    "0.02,0.04,-0.04,-0.01,-0.015,0.02",
};

std::string ErrorOptions(int views) {
  std::string options;
  for (int v = 2; v <= views; ++v) options += " --view-error " + std::to_string(v) + ":" + kErrors[v - 2];
  return options;
}

// The views' clouds, in the order of their numbers.
std::vector<TCloud> Views(const TSysModel& m) {
  std::map<int, TCloud> byView;
  for (TSysVertex* v : m.Vertices) byView[SubscanOf(*ExtendedScanDataOf(v))].points_.emplace_back(v->X, v->Y, v->Z);
  std::vector<TCloud> views;
  for (auto& [view, cloud] : byView) views.push_back(std::move(cloud));
  return views;
}

double OverlapRMS(std::vector<TCloud> views) {
  std::vector<std::unique_ptr<open3d::geometry::KDTreeFlann>> trees;
  for (TCloud& c : views) {
    c.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(1.0));
    trees.push_back(std::make_unique<open3d::geometry::KDTreeFlann>(c));
  }
  double sum = 0;
  size_t count = 0;
  std::vector<int> index(1);
  std::vector<double> d2(1);
  for (size_t i = 0; i < views.size(); ++i)
    for (const Eigen::Vector3d& p : views[i].points_)
      for (size_t j = 0; j < views.size(); ++j) {
        if (j == i || trees[j]->SearchKNN(p, 1, index, d2) < 1 || d2[0] > 0.01) continue;
        const double d = (p - views[j].points_[size_t(index[0])]).dot(views[j].normals_[size_t(index[0])]);
        sum += d * d;
        ++count;
      }
  return count ? std::sqrt(sum / double(count)) : 0;
}

// Views: the table's views (8 is the prescan); Sampling: the simulator's
// options for finer scans.
void Run(int rounds, int views, const std::string& sampling) {
  const std::string work = std::filesystem::temp_directory_path() /
                           ("bench_subscan_" + std::to_string(getpid()) + "_" + std::to_string(views));
  std::filesystem::create_directories(work);
  const std::string viewOption = views == 8 ? "" : " --views " + std::to_string(views);
  const std::string out = testsupport::RunCommand(
      "(/usr/bin/python3 '" + std::string(WB_SOURCE_DIR) + "/tests/scanproc/scan_dump.py' '" + WB_SIMULATOR + "' '" +
      work + "' 12 0.01 --bumpy" + viewOption + " " + sampling + ErrorOptions(views) + ") 2>&1");
  TSysModel scan;
  if (!scantest::LoadScanPoints(work + "/points.txt", scan) || scan.Vertices.Count == 0) {
    std::fprintf(stderr, "no scan: %s\n", out.c_str());
    return;
  }
  const std::vector<TCloud> start = Views(scan);
  std::printf("\nscan: %d points in %zu views; overlap RMS before %.4f mm\n", scan.Vertices.Count, start.size(),
              OverlapRMS(start));
  std::vector<TCloud> oursResult, open3dResult;
  // A digest of our aligned positions in vertex order, to tell whether two
  // programs moved every point to the same place to the last bit.
  uint64_t digest = 0;
  auto ours = [&] {
    TSysModel model;
    model.Assign(scan);
    TewSubscanAlignmentComponentA c;
    c.CalibrationFile = work + "/Calibration.xml";
    c.OModel = &model;
    benchmeter::TMeter meter;
    meter.Start();
    const int32_t result = c.Execute();
    meter.Stop();
    oursResult = Views(model);
    digest = 1469598103934665603ull;
    for (const TSysVertex* v : model.Vertices)
      for (const float x : {v->X, v->Y, v->Z}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        digest = (digest ^ bits) * 1099511628211ull;
      }
    return result == 0 ? meter.Seconds : -1.0;
  };
  auto open3d = [&] {
    std::vector<TCloud> views = start;
    benchmeter::TMeter meter;
    meter.Start();
    for (TCloud& v : views) v.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(1.0));
    reg::PoseGraph graph;
    Eigen::Matrix4d odometry = Eigen::Matrix4d::Identity();
    graph.nodes_.emplace_back(odometry);
    for (size_t s = 0; s < views.size(); ++s)
      for (size_t t = s + 1; t < views.size(); ++t) {
        const reg::RegistrationResult icp = reg::RegistrationICP(views[s], views[t], 0.1, Eigen::Matrix4d::Identity(),
                                                                 reg::TransformationEstimationPointToPlane());
        if (t != s + 1 && icp.fitness_ < 0.1) continue;
        const Eigen::Matrix6d information =
            reg::GetInformationMatrixFromPointClouds(views[s], views[t], 0.1, icp.transformation_);
        if (t == s + 1) {
          odometry = icp.transformation_ * odometry;
          graph.nodes_.emplace_back(odometry.inverse());
        }
        graph.edges_.emplace_back(int(s), int(t), icp.transformation_, information, t != s + 1);
      }
    reg::GlobalOptimization(graph, reg::GlobalOptimizationLevenbergMarquardt(),
                            reg::GlobalOptimizationConvergenceCriteria(),
                            reg::GlobalOptimizationOption(0.1, 0.25, 1.0, 0));
    for (size_t i = 0; i < views.size(); ++i) views[i].Transform(graph.nodes_[i].pose_);
    meter.Stop();
    open3dResult = views;
    return meter.Seconds;
  };
  benchmeter::PrintComparison("alignment of the views",
                              benchmeter::Interleave(rounds, {{"TewSubscanAlignmentComponentA", ours},
                                                              {"Open3D multiway registration", open3d}}));
  std::printf("  overlap RMS after: ours %.4f mm, Open3D %.4f mm; our positions' digest %016llx\n",
              OverlapRMS(oursResult), OverlapRMS(open3dResult), static_cast<unsigned long long>(digest));
  std::filesystem::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunOpenMPOnThreads(argv, "1");
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {{"--fine", benchmeter::TOption::None}});
  bool fine = false;
  for (int i = 1; i < argc; ++i) fine = fine || std::string(argv[i]) == "--fine";
  Run(rounds, 8, "");
  Run(rounds, 12, fine ? "--fan-rays 1100 --line-step 0.1" : "");
  return 0;
}
