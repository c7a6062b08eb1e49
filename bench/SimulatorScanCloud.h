#pragma once
// A simulator scan (bench/SimulatorScan.h) read for the benchmarks that mesh
// it beside Open3D: the points as a model with their extended scan data and
// as an Open3D cloud with the scan directions as normals, the point spacing
// and ball-pivoting radii taken from it, and the comparison of the meshers,
// each warm and in fresh processes, and the main of such a benchmark.

#include <open3d/geometry/PointCloud.h>
// Open3D's logging macro would rename the document's LogError method.
#undef LogError

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/SimulatorScan.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

namespace simulatorscan {

struct TScanCloud {
  TSysModel Model;
  std::string Calibration;
  open3d::geometry::PointCloud Cloud;  // with the scan directions as normals
  size_t Subscans = 0;
};

inline bool LoadScanCloud(const std::string& dir, TScanCloud& scan) {
  if (!scantest::LoadScanPoints(dir + "/points.txt", scan.Model) || scan.Model.Vertices.Count == 0) return false;
  scan.Calibration = dir + "/Calibration.xml";
  std::set<int32_t> subscans;
  for (TSysVertex* v : scan.Model.Vertices) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    subscans.insert(SubscanOf(*d));
    scan.Cloud.points_.emplace_back(v->X, v->Y, v->Z);
    const TVector3f n = VectorNormalize3f(d->ScanDirection);
    scan.Cloud.normals_.emplace_back(n.X, n.Y, n.Z);
  }
  scan.Subscans = subscans.size();
  return true;
}

// The median distance of a point to its nearest neighbour.
inline double PointSpacing(const open3d::geometry::PointCloud& cloud) {
  std::vector<double> nearest = cloud.ComputeNearestNeighborDistance();
  if (nearest.empty()) return 0;
  std::nth_element(nearest.begin(), nearest.begin() + long(nearest.size() / 2), nearest.end());
  return nearest[nearest.size() / 2];
}

// Ball pivoting's radii: 1, 2 and 4 point spacings.
inline std::vector<double> BallRadii(double spacing) { return {spacing, 2 * spacing, 4 * spacing}; }

// The meshers named Names, run warm by RunWarm(which, meter) and in fresh
// processes by "--fresh WHICH SCANDIR SPACING", interleaved for Rounds
// rounds; every other mesher's median is set against the first one's.
// AfterWarm runs between the warm and the fresh runs (the meshes of the
// last warm round are still there).
inline void CompareMeshers(const std::string& title, const std::vector<std::string>& names, int rounds,
                           const std::string& scanDir, double spacing,
                           const std::function<void(int, benchmeter::TMeter&)>& runWarm,
                           const std::function<void()>& afterWarm = nullptr) {
  std::vector<benchmeter::TCompetitor> warm, fresh;
  char spacingText[32];
  std::snprintf(spacingText, sizeof spacingText, "%.9g", spacing);
  for (int which = 0; which < int(names.size()); ++which) {
    warm.push_back({names[size_t(which)], [&, which] {
                      benchmeter::TMeter meter;
                      runWarm(which, meter);
                      return meter.Seconds;
                    }});
    // A process started anew that reads the scan itself: nothing of this
    // one's heap is shared with it.
    fresh.push_back(
        {names[size_t(which)], [&, which, spacingText = std::string(spacingText)] {
           const freshprocess::TResult r = freshprocess::RunFresh(std::to_string(which), {scanDir, spacingText});
           return r.Ok ? r.Seconds : -1.0;
         }});
  }
  std::vector<std::pair<std::string, std::string>> ratios;
  for (size_t k = 1; k < names.size(); ++k) ratios.push_back({names[k], names[0]});
  benchmeter::PrintComparison(title + ", warm", benchmeter::Interleave(rounds, warm), ratios);
  std::fflush(stdout);
  if (afterWarm) afterWarm();
  benchmeter::PrintComparison(title + ", in fresh processes", benchmeter::Interleave(rounds, fresh), ratios);
}

// The main of a benchmark that compares meshers through CompareMeshers: a
// fresh process's "--fresh WHICH SCANDIR SPACING" goes to FreshMain;
// otherwise the command line ("--rounds N", default 2, and "--scan DIR") is
// checked and Run(rounds, DIR or "") runs.
inline int MesherBenchMain(int argc, char** argv, int (*freshMain)(int, const std::string&, double),
                           void (*run)(int, std::string)) {
  if (argc == 5 && std::strcmp(argv[1], "--fresh") == 0)
    return freshMain(std::atoi(argv[2]), argv[3], std::atof(argv[4]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 2, {{"--scan", benchmeter::TOption::Word}});
  run(rounds, TakeScanDir(argc, argv));
  return 0;
}

}  // namespace simulatorscan
