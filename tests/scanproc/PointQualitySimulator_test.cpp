// The point-quality feature on scans from our scan-server simulator: a gauge
// block with faces 10 mm apart (its plane pair with the three angles, the
// pair's statistics, the lines per sub-scan), the scanner test on that block
// and on one 5 % larger, and a sphere gauge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "features/PModelFeatureUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/PointQualityFixtures.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "support/TempDir.h"

namespace {

using pqtest::Lines;

int PointQualitySimulatorCountLines(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex re(pattern);
  int n = 0;
  for (const std::string& l : lines) n += std::regex_match(l, re) ? 1 : 0;
  return n;
}

// Each scan is taken once per process, and only by the tests that need it
// (CTest runs every test in a process of its own); several side by side.
class PointQualitySimulator : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    taken_.clear();
  }
  static void Scan(const std::vector<std::string>& names) {
    if (!dir_) dir_ = new TTempDir;
    std::vector<std::string> works, extras;
    for (const std::string& name : names) {
      if (std::find(taken_.begin(), taken_.end(), name) != taken_.end()) continue;
      taken_.push_back(name);
      works.push_back(Work(name));
      // The sphere in coarser scan lines: enough points, half the fitting.
      extras.push_back(name == "block" ? "--box 10,24,16" : name == "large" ? "--box 10.5,25.2,16.8" : "--line-step 1");
    }
    if (!works.empty()) output_ += scantest::RunSimulatorScans(works, 12, 0.01, false, extras);
  }
  static std::string Work(const std::string& name) { return dir_->File(name); }
  // The scan's points; meshed scan line by scan line with Mesh.
  static void Load(const std::string& name, TSysModel& model, bool mesh = false) {
    Scan({name});
    ASSERT_TRUE(scantest::LoadScanPoints(Work(name) + "/points.txt", model)) << output_;
    ASSERT_GT(model.Vertices.Count, 5000) << output_;
    if (!mesh) return;
    TkuTriangulateNeighbourComponentA c;
    c.CalibrationFile = Work(name) + "/Calibration.xml";
    c.OModel = &model;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_GT(model.Facets.Count, model.Vertices.Count / 2);
  }

  pqtest::TDataRoot root_;

 private:
  static TTempDir* dir_;
  static std::vector<std::string> taken_;
  static std::string output_;
};

TTempDir* PointQualitySimulator::dir_ = nullptr;
std::vector<std::string> PointQualitySimulator::taken_;
std::string PointQualitySimulator::output_;

TEST_F(PointQualitySimulator, GaugeBlockPairAnglesStatisticsAndSubscans) {
  pqtest::TQualityScene s;
  Load("block", s.Input);
  TPModelFeature* scan = s.AddNode("Scan 1");
  Load("block", *scan->GetModel());
  s.Feature->LinkFeature(scan);
  s.Feature->ReferenceDistance = 10;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  std::vector<std::string> lines = Lines(s.Feature->ResultLines);
  SCOPED_TRACE(testing::PrintToString(lines));
  // Only the faces 10 apart are a pair; opposite within a tenth of a degree
  // in every sense.
  ASSERT_EQ(PointQualitySimulatorCountLines(lines, R"(Angle between plane \d and \d :  )"), 1);
  const std::regex angle(R"((Angle|Angle around rotation axis|Angle around swing axis) +: (-?\d+\.\d{6}) )");
  for (int k = 1; k <= 3; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[size_t(k)], m, angle)) << lines[size_t(k)];
    EXPECT_LT(std::fabs(std::stod(m[2])), 0.1) << lines[size_t(k)];
  }
  EXPECT_EQ(lines[4], "Scan 1");
  const std::regex plane(R"(Plane (\d) \(# (\d+)\):)");
  for (const size_t at : {5u, 7u}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[at], m, plane)) << lines[at];
    EXPECT_GT(std::stoi(m[2]), 3000) << "a face seen from four views";
  }
  const TijPointCloudQualityComponentA& q = *s.Feature->Slot(0).Component;
  EXPECT_NEAR(std::fabs(q.GetMean()), 10, 0.02);
  EXPECT_LT(q.Std, 0.05);
  EXPECT_TRUE(s.Feature->ScannerTestPassed());

  // Sub-scan by sub-scan: the planes come from the first view.
  s.Feature->UseScanlineMarks = true;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  lines = Lines(s.Feature->ResultLines);
  EXPECT_EQ(PointQualitySimulatorCountLines(lines, R"(Subscan [1-8] : )"), 8);
  EXPECT_EQ(PointQualitySimulatorCountLines(lines, R"(All planes \(# \d+\):)"), 8);
  EXPECT_EQ(PointQualitySimulatorCountLines(lines, ""), 8) << "an empty line before each sub-scan";
  // A line for each plane of the first view in each sub-scan.
  ASSERT_NE(s.Feature->PlaneExtraction(), nullptr);
  const auto planes = static_cast<int>(s.Feature->PlaneExtraction()->Planes.size());
  EXPECT_GE(planes, 1);
  EXPECT_EQ(PointQualitySimulatorCountLines(lines, R"(Plane \d (\(# \d+\):|- no points))"), 8 * planes);
  EXPECT_EQ(lines.back(), std::string(28, '-'));
}

TEST_F(PointQualitySimulator, ScannerTestPassesOnTheGaugeAndFailsFivePercentLarger) {
  Scan({"block", "large"});
  for (const char* name : {"block", "large"}) {
    pqtest::TQualityScene s;
    Load(name, s.Input, /*mesh=*/true);
    const int32_t facets = s.Input.Facets.Count;
    s.Feature->ReferenceDistance = 10;
    s.Feature->PostRebuildPtQc();
    ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
    // The block is 24 (or 25.2) high: the top 25 mm is nearly all of it,
    // cut from a copy.
    EXPECT_EQ(s.Input.Facets.Count, facets);
    EXPECT_GT(s.Output.Facets.Count, facets * 9 / 10);
    EXPECT_LE(s.Output.Facets.Count, facets);
    ASSERT_EQ(s.Feature->GetLinks().size(), 1u);
    EXPECT_EQ(s.Feature->GetLinks()[0], nullptr);
    const double c = s.Feature->ScannerTestDeviation();
    if (std::string(name) == "block") {
      EXPECT_LT(c, 0.05);
      EXPECT_TRUE(s.Feature->ScannerTestPassed());
    } else {
      EXPECT_NEAR(c, 0.5, 0.05);
      EXPECT_FALSE(s.Feature->ScannerTestPassed());
    }
  }
}

TEST_F(PointQualitySimulator, SphereGaugeGivesItsSphereLines) {
  pqtest::TQualityScene s;
  Load("sphere", s.Input);
  TPModelFeature* scan = s.AddNode("Sphere scan");
  Load("sphere", *scan->GetModel());
  s.Feature->LinkFeature(scan);
  s.Feature->ReferenceType = qrSphere;
  s.Feature->BoxFitting = false;
  s.Feature->Rebuild();
  ASSERT_TRUE(s.Feature->GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  const std::vector<std::string> lines = Lines(s.Feature->ResultLines);
  SCOPED_TRACE(testing::PrintToString(lines));
  ASSERT_EQ(lines.size(), 4u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m,
                               std::regex(R"(Sphere  0 \(# (\d+)\): std : +(\d+\.\d{3})  radius : +(\d+\.\d{3})  )"
                                          R"(center : \[ *(-?\d+\.\d{3}), *(-?\d+\.\d{3}), *(-?\d+\.\d{3})\])")));
  EXPECT_GT(std::stoi(m[1]), 5000);
  EXPECT_LT(std::stod(m[2]), 0.01);
  // The scanned mesh is a polyhedron inside the sphere.
  EXPECT_NEAR(std::stod(m[3]), 12, 0.05);
  for (int k = 4; k <= 6; ++k) EXPECT_LT(std::fabs(std::stod(m[size_t(k)])), 0.05);
  EXPECT_EQ(lines[1], "Sphere scan");
  EXPECT_EQ(lines[3], std::string(28, '-'));
  EXPECT_LT(std::fabs(s.Feature->Slot(0).Component->GetMean()), 0.02);
}

}  // namespace
