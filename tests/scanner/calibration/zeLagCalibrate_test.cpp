// The lags measured from two scans of a flat target at two axis speeds.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/calibration/zeRotationLag.h"

namespace {

// A horizontal face first, then a vertical face through (X, 0, 0) turned by
// Angle about the Y axis (normal (cos, 0, sin)).
void ScanTarget(TSysVertexList& list, double x, double angle, bool vertical = true) {
  for (int32_t i = 0; i < 30; ++i)
    for (int32_t k = 0; k < 30; ++k) list.Add({-60.0f + i, -30, static_cast<float>(k)});
  if (!vertical) return;
  const TVector3d n{std::cos(angle), 0, std::sin(angle)};
  const TVector3d along{-n.Z, 0, n.X};
  for (int32_t i = 0; i < 30; ++i)
    for (int32_t k = 0; k < 30; ++k) {
      const TVector3d p = VectorAdd3d(VectorAdd3d(VectorScale3d(n, x), VectorScale3d(along, k - 15.0)),
                                      TVector3d{0, static_cast<double>(i), 0});
      list.Add(Vector3dTo3f(p));
    }
}

TEST(LagCalibrate, RotationAndLinearLagsFromTwoScans) {
  struct TCase {
    bool Rotation;
    double X1, Angle1, X2, Angle2, Velocity2, Lag;
  };
  for (const TCase& t : {TCase{true, 20, 0, 20, 0.01, 2, 0.01}, TCase{true, 20, 0.01, 20, 0, 2, -0.01},
                         TCase{false, 20, 0, 22, 0, 3, -1}, TCase{false, 22, 0, 20, 0, 3, 1}}) {
    SCOPED_TRACE(t.Lag);
    TSysVertexList scan1, scan2;
    ScanTarget(scan1, t.X1, t.Angle1);
    ScanTarget(scan2, t.X2, t.Angle2);
    TzeRotationLag rotation;
    TzeLinearLag linear;
    TzeLagBaseUnit& lag = t.Rotation ? static_cast<TzeLagBaseUnit&>(rotation) : linear;
    lag.Points1 = &scan1;
    lag.Points2 = &scan2;
    lag.Velocity1 = 1;
    lag.Velocity2 = t.Velocity2;
    lag.LagStdDev = 5;
    ASSERT_EQ(lag.Calibrate(), 0);
    // The extraction's planes are singles.
    EXPECT_NEAR(lag.Lag, t.Lag, t.Rotation ? 2e-4 : 1e-3);
    EXPECT_EQ(lag.LagStdDev, 0);
    // The faces measured: their turn about the vertical axis and their
    // place along the first face's normal.
    EXPECT_NEAR(lag.A1, t.Angle1, 2e-4);
    EXPECT_NEAR(lag.A2, t.Angle2, 2e-4);
    EXPECT_NEAR(lag.B1, t.X1, 0.02);
    EXPECT_NEAR(lag.B2, t.X2, 0.02);
  }
}

TEST(LagCalibrate, RefusedMeasurements) {
  TSysVertexList flat1, flat2, face1, face2;
  ScanTarget(flat1, 20, 0, /*vertical=*/false);
  ScanTarget(flat2, 20, 0, false);
  ScanTarget(face1, 20, 0);
  ScanTarget(face2, 20, 0.01);
  TzeRotationLag lag;
  lag.Lag = 0.5;
  lag.Velocity1 = 1;
  lag.Velocity2 = 2;
  const std::string noPair = "No vertical face of scan 1 has a matching face in scan 2.";
  // A horizontal face is never taken for the target.
  lag.Points1 = &flat1;
  lag.Points2 = &flat2;
  EXPECT_EQ(lag.Calibrate(), -1);
  EXPECT_EQ(lag.MessageText, noPair);
  // Equal speeds would give an infinite lag; the caller is told so, not
  // that the faces were missing.
  lag.Points1 = &face1;
  lag.Points2 = &face2;
  lag.Velocity2 = 1;
  EXPECT_EQ(lag.Calibrate(), -1);
  EXPECT_EQ(lag.Lag, 0.5);
  EXPECT_EQ(lag.MessageText, "Both scans were made at the same speed (1.00); the lag needs two different speeds.");
  // A success leaves no stale reason behind.
  lag.Velocity2 = 2;
  EXPECT_EQ(lag.Calibrate(), 0);
  EXPECT_EQ(lag.MessageText, "");
  // The linear lag refuses with the same reasons.
  TzeLinearLag linear;
  linear.Points1 = &face1;
  linear.Points2 = &face1;
  linear.Velocity1 = linear.Velocity2 = 3;
  EXPECT_EQ(linear.Calibrate(), -1);
  EXPECT_NE(linear.MessageText.find("same speed"), std::string::npos);
  linear.Points2 = &flat2;
  linear.Velocity2 = 4;
  EXPECT_EQ(linear.Calibrate(), -1);
  EXPECT_EQ(linear.MessageText, noPair);
  TzeLagBaseUnit base;
  EXPECT_EQ(base.Calibrate(), -1);
  EXPECT_FALSE(base.MessageText.empty());
}

TEST(LagCalibrate, Report) {
  TSysVertexList scan1, scan2;
  ScanTarget(scan1, 20, 0);
  ScanTarget(scan2, 20, 0.01);
  TzeRotationLag lag;
  lag.Points1 = &scan1;
  lag.Velocity1 = 1.5;
  lag.A1 = 0.25;
  lag.B1 = -2;
  TStringList lines;
  lag.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[0], "#### Rotation lag calibration");
  EXPECT_EQ(lines[1], "Pts in scan 1: 1800");
  EXPECT_EQ(lines[2], "Vel1: 1.50, a1: 0.25000, b1: -2.00000");
  EXPECT_EQ(lines[3], "");
  lag.Points2 = &scan2;
  lag.Velocity2 = 2;
  lag.Lag = 0.01;
  lines.Clear();
  lag.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 7);
  EXPECT_EQ(lines[2], "Pts in scan 2: 1800");
  EXPECT_EQ(lines[4], "Vel2: 2.00, a2: 0.00000, b2: 0.00000");
  EXPECT_EQ(lines[5], "Lag : 0.01000 min. +/- 0.00000 min.");
  // A measurement's face values, and a refusal's reason at the end.
  ASSERT_EQ(lag.Calibrate(), 0);
  lines.Clear();
  lag.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 7);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Vel1: 1\.50, a1: -?0\.000\d\d, b1: (19\.99|20\.00)\d+)")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(Vel2: 2\.00, a2: 0\.0(09|10)\d\d, b2: (19\.99|20\.00)\d+)")))
      << lines[4];
  lag.Velocity2 = lag.Velocity1;
  ASSERT_EQ(lag.Calibrate(), -1);
  lines.Clear();
  lag.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 8);
  EXPECT_EQ(lines[6], "Calibration failed: " + lag.MessageText);
  EXPECT_EQ(lines[7], "");
  TzeLinearLag linear;
  lines.Clear();
  linear.WriteReport(lines);
  EXPECT_EQ(lines[0], "#### Linear lag calibration");
}

}  // namespace
