// The centre line of tubes: a straight one, one bent on a circle (beside
// CGAL's mean-curvature-flow skeleton of the same mesh), one widening into a
// bowl; the cut at a gap, the curve's point queries and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/TubeFixtures.h"
#include "tools/puCenterSplineComponentA.h"

namespace {

// Gives the tests the steps of the trace.
class TOpenCentreLine : public TpuCenterSplineComponentA {
 public:
  using TpuExtractCenterLineComponentB::SmoothAndCut;
};

}  // namespace

TEST(CentreLine, AStraightTubeGivesParallelDirectionsAndItsRadius) {
  TSysModel tube;
  tubefix::MakeTube(tube, tubefix::Straight(40, 3));
  TpuCenterSplineComponentA c;
  c.OModel = &tube;
  c.SetStartPoint({0, -4, 0});
  c.SetStartDirection({0, 1, 0});
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(c.MessageText, "");
  // About 40 mm of tube in 2 mm steps, less the trimmed start.
  ASSERT_GE(c.CentreCount, 15);
  EXPECT_LE(c.CentreCount, 23);
  // The start is the hit on the tip.
  EXPECT_NEAR(c.CentrePoints[0].Y, 3, 0.05);
  for (int i = 0; i < c.CentreCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(-c.Directions[i].Y, 0.9999f);
    const TVector3f p = c.CentrePoints[i];
    EXPECT_LT(std::hypot(p.X, p.Z), 0.02);
    // Where the section is the cylinder's.
    if (i > 0 && p.Y < -0.5 && p.Y > -39.5) {
      EXPECT_NEAR(c.Radii[i], 3, 0.03);
    }
  }
  EXPECT_NEAR(std::hypot(c.AxisEnd1.X, c.AxisEnd1.Z), 0, 0.02);
  const float span = c.CentrePoints[0].Y - c.CentrePoints[c.CentreCount - 1].Y;
  EXPECT_NEAR(std::fabs(c.AxisEnd1.Y - c.AxisEnd2.Y), span, 0.1);
  // The curve runs through the points from the first to the last; the
  // curve's length is its spans' estimates, which leave out each span's end.
  EXPECT_FLOAT_EQ(c.Samples.Get(0)->Position().Y, c.CentrePoints[0].Y);
  EXPECT_NEAR(c.Samples.Get(c.Samples.Count() - 1)->Position().Y, c.CentrePoints[c.CentreCount - 1].Y, 0.02);
  EXPECT_NEAR(c.CurveLength, span, 0.06 * span);
  TVector3f p, d;
  c.GetPointAndDirection(10, p, d);
  EXPECT_LT(std::hypot(p.X, p.Z), 0.02);
  EXPECT_LT(p.Y, c.CentrePoints[0].Y - 9.9);
  EXPECT_GT(p.Y, c.CentrePoints[0].Y - 10.7);
  EXPECT_GT(-d.Y, 0.999f);
}

TEST(CentreLine, ABentTubeFollowsItsCircleAndTheSkeleton) {
  const double bend = 50, angle = std::numbers::pi / 2, r = 3;
  TSysModel tube;
  tubefix::MakeTube(tube, tubefix::Bent(bend, angle, r));
  TpuCenterSplineComponentA c;
  c.OModel = &tube;
  // The tip is the start cap's pole at (50, -3, 0).
  c.SetStartPoint({50, 1, 0});
  c.SetStartDirection({0, -1, 0});
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_GE(c.CentreCount, 30);
  std::vector<TVector3f> body;
  for (int i = 0; i < c.CentreCount; ++i) {
    const TVector3f p = c.CentrePoints[i];
    const double a = std::atan2(p.Y, p.X);
    if (a < 0.05 || a > angle - 0.05) continue;  // the caps
    body.push_back(p);
    EXPECT_LT(std::fabs(std::hypot(p.X, p.Y) - bend), 0.05) << i;
    EXPECT_LT(std::fabs(p.Z), 0.05) << i;
  }
  ASSERT_GE(body.size(), 25u);
  const char* tool = testsupport::ToolPath("cgal_skeleton");
  if (!tool || !*tool) GTEST_SKIP() << "no CGAL skeleton program";
  TTempDir dir;
  const std::string off = dir.File("tube.off");
  holefix::WriteOff(tube, off);
  // One skeleton edge a line: "x1 y1 z1 x2 y2 z2".
  std::istringstream edges(testsupport::RunCommand(std::string(tool) + " '" + off + "'"));
  std::vector<std::pair<TVector3f, TVector3f>> skeleton;
  TVector3f a, b;
  while (edges >> a.X >> a.Y >> a.Z >> b.X >> b.Y >> b.Z) skeleton.push_back({a, b});
  ASSERT_GT(skeleton.size(), 10u);
  // The skeleton's edges are chords of the bend: its nodes along the body
  // are measured, against our line and against the true axis, the circle
  // in z = 0. On this mesh the skeleton sits 0.42 to 0.59 out of that plane
  // (mirroring the mesh in z mirrors the offset: it follows the facets'
  // diagonals, the vertices are symmetric), where our line stays within
  // 0.05 of it; so both comparisons are made in the plane, and out of it
  // the skeleton is only held near the axis.
  const auto offAxis = [bend](const TVector3f& p) { return std::hypot(std::hypot(p.X, p.Y) - bend, p.Z); };
  int measured = 0;
  for (const auto& edge : skeleton)
    for (TVector3f s : {edge.first, edge.second}) {
      const double a = std::atan2(s.Y, s.X);
      if (a < 0.2 || a > angle - 0.2) continue;
      ++measured;
      EXPECT_LT(offAxis(s), 0.7) << s.X << ' ' << s.Y << ' ' << s.Z;
      s.Z = 0;
      EXPECT_LT(offAxis(s), 0.2) << s.X << ' ' << s.Y;
      double nearest = 1e9;
      for (size_t i = 0; i + 1 < body.size(); ++i)
        nearest = std::min(nearest, tubefix::DistanceToSegment(s, body[i], body[i + 1]));
      EXPECT_LT(nearest, 0.2) << s.X << ' ' << s.Y;
    }
  EXPECT_GT(measured, 4);
}

TEST(CentreLine, ATubeWideningIntoABowlStopsBeforeTheWidePoint) {
  tubefix::TTube t = tubefix::Straight(40, 3);
  // 3 for 20 mm, then opening to 12 over 10 mm.
  t.RadiusA = t.RadiusB = [](double s) { return s < 20 ? 3.0 : 3.0 + 9 * std::min(1.0, (s - 20) / 10); };
  TSysModel tube;
  tubefix::MakeTube(tube, t);
  TOpenCentreLine c;
  c.OModel = &tube;
  c.Auto = false;  // no trimming: the indices stay those of the trace
  c.SetStartPoint({0, 3, 0});
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  const int n = c.CentreCount;
  ASSERT_GE(n, 8);
  ASSERT_LT(n, 99);
  double sum = 0;
  for (int k = 1; k < n; ++k) {
    sum += c.Radii[k];
    EXPECT_LE(c.Radii[k], sum / k * c.StopRadiusFactor) << k;
  }
  // The point that ended the trace is left out of the count.
  sum += c.Radii[n];
  EXPECT_GT(c.Radii[n], sum / n * c.StopRadiusFactor);
  EXPECT_LT(c.CentrePoints[n - 1].Y, -18);
}

TEST(CentreLine, AGapOfTwoStepsCutsTheLine) {
  TOpenCentreLine c;
  c.StepLength = 1;
  c.CentrePoints = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 4.5f, 0}, {0, 5.5f, 0}, {0, 6.5f, 0}};
  c.Directions.assign(6, {0, 1, 0});
  c.Radii.assign(6, 1);
  c.CentreCount = 6;
  c.SmoothAndCut();
  // Point 2 is followed by a gap of 2.5: the line ends there, the point
  // after it is put one step on and no longer counted.
  EXPECT_EQ(c.CentreCount, 3);
  EXPECT_FLOAT_EQ(c.CentrePoints[3].Y, 3);
  EXPECT_EQ(c.Radii[3], 0);
  EXPECT_EQ(c.Radii[2], 1);
  EXPECT_FLOAT_EQ(c.CentrePoints[1].Y, 1);  // smoothed on a straight line
}

TEST(CentreLine, PointQueriesStayWithinTheSamples) {
  TpuCenterSplineComponentA c;
  TVector3f p, d;
  EXPECT_THROW(c.GetPointAndDirection(0, p, d), Exception);
  for (float x : {0.0f, 0.01f, 0.02f}) c.Samples.Add(new TSysVertex(TVector3f{x, 0, 0}));
  c.Samples.Get(2)->SetPosition({0.01f, 0.01f, 0});
  // The curve runs on a little beyond the last sample.
  c.CurveLength = 0.028f;
  struct TCase {
    float at;
    int sample;
  };
  for (const TCase k : {TCase{-1, 0}, TCase{0.028f, 0}, TCase{0.005f, 0}, TCase{0.017f, 1}}) {
    SCOPED_TRACE(k.at);
    c.GetPointAndDirection(k.at, p, d);
    EXPECT_FLOAT_EQ(p.X, 0.01f * k.sample);
    // Sample 1 is followed by the one above it, which it may not step past.
    if (k.sample == 1) {
      EXPECT_FLOAT_EQ(d.Y, 1);
    }
  }
}

TEST(CentreLine, Refusals) {
  TpuCenterSplineComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  c.OModel = &cloud;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "cannot operate on point clouds");
  TSysModel tube;
  tubefix::MakeTube(tube, tubefix::Straight(20, 3));
  c.OModel = &tube;
  // Nothing lies beyond a plane above the tip.
  c.SetStartPoint({0, 10, 0});
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Failed to create center line");
  for (TSysVertex* v : tube.Vertices) EXPECT_EQ(v->Flags & 1u, 0u);
}
