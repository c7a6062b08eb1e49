// The 2-D slice view's sections, default profile, measuring and DXF output,
// checked against numpy's circle and ray-sphere geometry and ezdxf's reader.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionFixtures.h"
#include "inspection/P2DSliceSectionUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using testsupport::kPythonNumberReader;
using testsupport::RunCommand;
using testsupport::RunPythonNumbers;

// The numpy scripts below hold this radius as the literals 5 and 25.0 (its square), so a change
// here must be made there too.
constexpr float kP2DSliceSectionRadius = 5;

// A radius-5 cylinder about the z axis, 20 high, fine enough that its
// facets stay within 4e-4 of the true circle.
void MakeFineCylinder(TSysModel& m) {
  // With 256 sides the middle of a side lies 5 * (1 - cos(pi / 256)), about 3.8e-4, inside the
  // circle; the 1e-3 limits below rest on that.
  sectionfix::MakeCylinder(m, kP2DSliceSectionRadius, 20, 4, 256, /*capped=*/true);
}

// Clicks on the cylinder at height 10 from three sides.
void PlaceAroundCylinder(TP2DSliceSection& s) {
  // The ray starts 100 out from the axis at height 10 and runs inwards, so the three hits share z
  // = 10 and fix a level plane. The angles are in radians, about 2 apart, which keeps the hits
  // well off a common line.
  for (double a : {0.3, 2.4, 4.4}) {
    const TVector3f dir{float(-std::cos(a)), float(-std::sin(a)), 0};
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(
        s.ProfileMouseDown(mbLeft, TShiftState{ssLeft}, VectorAdd3f(VectorScale3f(dir, -100), {0, 0, 10}), dir));
  }
}

// Flattens the splines in list order, in plane coordinates; the DXF test compares the file's
// vertices with this same order.
std::vector<TVector3f> SectionPoints(const TP2DSliceSection& s) {
  std::vector<TVector3f> points;
  for (TSysSpline* spline : s.Sections)
    for (TSysVertex* v : spline->Points()) points.push_back(v->Position());
  return points;
}

class P2DSlice : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFineCylinder(cylinder);
    models = {&cylinder};
    // ProfileMouseDown is given no models, so they must be gathered before the first click.
    s.GatherModels(models);
  }
  TSysModel cylinder;
  std::vector<TSysModel*> models;
  TP2DSliceSection s;
};

}  // namespace

TEST_F(P2DSlice, ThreePointsAroundACylinderGiveOneClosedCircleOfItsRadiusInPlaneCoordinates) {
  PlaceAroundCylinder(s);
  ASSERT_EQ(s.ProfilePointCount(), 3);
  EXPECT_TRUE(s.ProfileSpline.AllSet);
  s.ComputeSection(models, 0);
  ASSERT_EQ(s.Sections.SplineCount, 1);
  EXPECT_TRUE(s.Sections.FirstSpline->GetClosed());
  // The normal may point up or down, so only its size along z is checked.
  EXPECT_NEAR(std::fabs(s.PlaneNormal.Z), 1, 1e-6);
  // The radius is measured from the plane's origin, not the circle's centre: the farthest point of
  // a circle lies its radius plus its centre's distance away. A centre at (3, 4) would give 5 + 5
  // = 10.
  EXPECT_NEAR(s.SectionRadius, kP2DSliceSectionRadius + VectorLength3f(PointTransform4x4f({0, 0, 10}, s.WorldToPlane)),
              1e-2);
  const TVector3f c = PointTransform4x4f({0, 0, 10}, s.WorldToPlane);
  std::vector<double> input{c.X, c.Y};
  for (const TVector3f& p : SectionPoints(s)) input.insert(input.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  // Prints the point count, the worst departure from radius 5 about the centre, and the worst
  // height off the plane.
  const std::vector<double> out = RunPythonNumbers(dir, std::string(kPythonNumberReader) + R"(
c = np.array(data[:2]); p = np.array(data[2:]).reshape(-1, 3)
print(len(p), np.max(np.abs(np.hypot(p[:, 0] - c[0], p[:, 1] - c[1]) - 5)), np.max(np.abs(p[:, 2])))
)",
                                                   input);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_GT(out[0], 100);
  EXPECT_LT(out[1], 1e-3);
  EXPECT_LT(out[2], 1e-4);
  // The sketch holds the profile as one polyline.
  EXPECT_EQ(s.Sketch.SketchPrimitives->Count, 1);
}

TEST_F(P2DSlice, TheOffsetMovesThePlaneAFifthOfTheScrollPositionAlongTheNormal) {
  PlaceAroundCylinder(s);
  s.ComputeSection(models, 0);
  // Copied now, because the next ComputeSection moves PlanePoint.
  const TVector3f at0 = s.PlanePoint, n = s.PlaneNormal;
  s.ComputeSection(models, 25);
  // 25 / 5 = 5 takes the plane from z = 10 to 15 or 5, depending on the normal's sign; both still
  // cut the cylinder.
  EXPECT_NEAR(VectorDistance3f(s.PlanePoint, VectorAdd3f(at0, VectorScale3f(n, 5))), 0, 1e-4);
  EXPECT_EQ(s.Sections.SplineCount, 1);
  // Far past the cylinder's ends nothing is cut.
  s.ComputeSection(models, 100);
  // Offsets count from the profile's own plane. If they added up, -100 after 100 would bring the
  // plane back into the cylinder and leave a section.
  s.ComputeSection(models, -100);
  EXPECT_EQ(s.Sections.SplineCount, 0);
  EXPECT_EQ(s.SectionRadius, 0);
}

TEST_F(P2DSlice, FewerThanThreePointsGiveNoSection) {
  // The checks run with 0, 1 and 2 points present, since the click comes at the end of the pass.
  for (int placed = 0; placed < 3; ++placed) {
    s.ComputeSection(models, 0);
    EXPECT_EQ(s.Sections.SplineCount, 0) << placed;
    EXPECT_EQ(s.SectionRadius, 0) << placed;
    EXPECT_FALSE(s.ProfileSpline.AllSet) << placed;
    const TVector3f dir{-1, 0, 0};
    ASSERT_TRUE(s.ProfileMouseDown(mbLeft, TShiftState{ssLeft}, {100, float(placed) - 1, 10}, dir));
  }
}

TEST(P2DSliceDefault, DefaultOnASpherePlacesThePointsWhereTheThreeRaysFirstMeetIt) {
  TSysModel sphere;
  // Rings and segments are both about 0.0157 rad apart, so the facets stay within about 3.1e-4 of
  // the true sphere, under the 1e-3 allowed below.
  sectionfix::MakeSphere(sphere, kP2DSliceSectionRadius, 200, 401);
  // Turned off its axes, so that no ray runs along a ring or a meridian.
  const TMatrix4x4f turn = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 3}), 0.37f);
  for (TSysVertex* v : sphere.Vertices) v->SetPosition(PointTransform4x4f(v->Position(), turn));
  TP2DSliceSection s;
  s.GatherModels({&sphere});
  s.DefaultProfile();
  ASSERT_EQ(s.ProfilePointCount(), 3);
  EXPECT_TRUE(s.ProfileSpline.AllSet);
  const TVector3f k = sphere.Vertices.GetCenter();
  std::vector<double> input{k.X, k.Y, k.Z};
  for (const TVector3f& p : s.ProfilePoints()) input.insert(input.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  // The rays run through k along -x, +x and +y, and the smaller root is the first hit. With k at
  // the origin, b = -1e4 and t = 1e4 - 5, giving (5, 0, 0), (-5, 0, 0) and (0, -5, 0). The
  // profile's points must come in this order.
  const std::vector<double> out = RunPythonNumbers(dir, std::string(kPythonNumberReader) + R"(
k = np.array(data[:3]); got = np.array(data[3:]).reshape(3, 3)
for start, d, p in zip([k + [1e4, 0, 0], k - [1e4, 0, 0], k - [0, 1e4, 0]], np.eye(3)[[0, 0, 1]] * [[-1], [1], [1]], got):
    b = np.dot(start, d); c = np.dot(start, start) - 25.0
    t = -b - np.sqrt(b * b - c)
    print(np.linalg.norm(start + t * d - p))
)",
                                                   input);
  ASSERT_EQ(out.size(), 3u);
  for (double d : out) EXPECT_LT(d, 1e-3);
}

TEST(P2DSliceDefault, DefaultWithoutModelsLeavesTheProfileEmpty) {
  TP2DSliceSection s;
  s.GatherModels({});
  s.DefaultProfile();
  EXPECT_EQ(s.ProfilePointCount(), 0);
  s.ComputeSection({}, 0);
  EXPECT_FALSE(s.HasSection());
}

TEST_F(P2DSlice, GatheringAnEmptyDocumentClearsTheProfileAndAGatherKeepsItOnTheSurface) {
  PlaceAroundCylinder(s);
  // A copy, so the second gather cannot change what it is compared with.
  const std::vector<TVector3f> before = s.ProfilePoints();
  s.GatherModels(models);
  const std::vector<TVector3f> after = s.ProfilePoints();
  ASSERT_EQ(after.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(VectorDistance3f(before[i], after[i]), 0, 1e-4);
  s.GatherModels({});
  EXPECT_EQ(s.ProfilePointCount(), 0);
  EXPECT_FALSE(s.ProfileSpline.AllSet);
}

TEST_F(P2DSlice, MeasuringAddsTwoPointsOnTheSectionsDragsThemAlongAndIgnoresAThirdClick) {
  PlaceAroundCylinder(s);
  s.ComputeSection(models, 0);
  const TVector3f c = PointTransform4x4f({0, 0, 10}, s.WorldToPlane);
  auto onCircle = [&](const TVector3f& p) { return std::hypot(p.X - c.X, p.Y - c.Y); };
  const float grab = 0.2f;
  // A click need not be on the section: 7 to the right of the centre snaps to 5, and the next, 2
  // to the left, to -5, which makes the distance 10.
  ASSERT_TRUE(s.MeasureDown(VectorAdd3f(c, {7, 0, 0}), grab));
  EXPECT_FALSE(s.Dragging());
  ASSERT_TRUE(s.MeasureDown(VectorAdd3f(c, {-2, 0, 0}), grab));
  ASSERT_EQ(s.MeasureSpline.PointCount, 2);
  EXPECT_NEAR(s.MeasureDistance(), 10, 1e-2);
  // Away from both points with two present: nothing.
  EXPECT_FALSE(s.MeasureDown(VectorAdd3f(c, {0, 3, 0}), grab));
  EXPECT_EQ(s.MeasureSpline.PointCount, 2);
  // A drag of the first point keeps it on the circle.
  const TVector3f first = s.MeasureSpline.FirstPoint->Position();
  // 0.05 from the point is within the grab distance of 0.2, so this press starts a drag instead of
  // being refused as a third point.
  ASSERT_TRUE(s.MeasureDown(VectorAdd3f(first, {0.05f, 0, 0}), grab));
  EXPECT_TRUE(s.Dragging());
  ASSERT_TRUE(s.MeasureMove(VectorAdd3f(c, {0.05f, 9, 0})));
  EXPECT_NEAR(onCircle(s.MeasureSpline.FirstPoint->Position()), kP2DSliceSectionRadius, 1e-3);
  EXPECT_NEAR(s.MeasureSpline.FirstPoint->Position().Y - c.Y, kP2DSliceSectionRadius, 1e-2);
  EXPECT_TRUE(s.MeasureUp());
  EXPECT_FALSE(s.Dragging());
  // A new section carries the points onto itself.
  s.ComputeSection(models, 10);
  // The offset shifts the plane by 10 / 5 = 2 along the cylinder's axis, so the circle's centre
  // keeps its X and Y and c still serves.
  for (TSysVertex* v : s.MeasureSpline.Points()) EXPECT_NEAR(onCircle(v->Position()), kP2DSliceSectionRadius, 1e-3);
  s.ClearMeasure();
  EXPECT_EQ(s.MeasureDistance(), 0);
}

TEST_F(P2DSlice, SavedProfilesAreThePlaneCoordinatesScaledAndEzdxfAuditsThem) {
  TTempDir dir;
  const std::string file = dir.File("p.dxf");
  s.SaveSections(file, 2);
  EXPECT_FALSE(std::ifstream(file).good()) << "nothing is written without a section";
  PlaceAroundCylinder(s);
  s.ComputeSection(models, 0);
  s.SaveSections(file, 2);
  // The skip ends the test here, so without ezdxf the missing-folder check at the end does not run
  // either.
  if (RunCommand("/usr/bin/python3 -c 'import ezdxf; print(1)'") != "1\n") GTEST_SKIP() << "no python3-ezdxf";
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
      "print(len(a.errors), len([e for e in d.modelspace() if e.dxftype() == 'POLYLINE'])); "
      "[print(v.dxf.location[0], v.dxf.location[1], v.dxf.location[2]) for e in d.modelspace() for v in "
      "e.vertices]\" '" +
      file + "'");
  std::istringstream text(out);
  // If the reader prints nothing, both stay -1 and the checks fail.
  int errors = -1, polylines = -1;
  text >> errors >> polylines;
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(polylines, 1);
  const std::vector<TVector3f> points = SectionPoints(s);
  size_t i = 0;
  // The loop catches surplus or misplaced vertices; the count after it catches a file that ends
  // early.
  for (double x, y, z; text >> x >> y >> z; ++i) {
    ASSERT_LT(i, points.size());
    EXPECT_NEAR(x, 2 * points[i].X, 1e-4);
    EXPECT_NEAR(y, 2 * points[i].Y, 1e-4);
    EXPECT_EQ(z, 0);
  }
  EXPECT_EQ(i, points.size());
  // A folder that does not exist: the file error, nothing else written.
  EXPECT_THROW(s.SaveSections(dir.File("missing/p.dxf"), 2), Exception);
}
