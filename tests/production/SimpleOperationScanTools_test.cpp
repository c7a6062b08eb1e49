// The simple-operation form's scanner service tools without the form: the
// re-mapping by a hand-entered swing axis against the calibration's own
// map, the swing positions from six planes against numpy's plane fits, the
// dot-plate fit against numpy's Kabsch and its image stepping, the lag
// report against CalibrateAxis run directly, and the scan-data tools on a
// scan of our scan-server simulator, counted directly over its vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PointsFarFromModelUnit.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/StringList.h"
#include "production/OSimpleOperationScanToolsUnit.h"
#include "production/SimpleOperationScanFixtures.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/calibration/zeRotationLag.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Degrees in one radian (180 / pi). Dividing by it turns degrees into radians: 30 / 57.2958 is
// 0.5236.
constexpr double kScanToolsDeg = 57.295779513082320877;

// SetCalibData comes first because the cast below treats the vertex's Data as TCalibData, and a
// vertex fresh from AddVertex has not been given any here. The data's other fields get neutral
// values, since the re-mapping test varies only the position and the axis position.
TSysVertex* ScanToolsCalibPoint(TSysModel& m, const TVector3f& p, const TScanAxisPosition& pos) {
  TSysVertex* v = m.AddVertex(p);
  v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
  static_cast<TCalibData&>(*v->Data).SetAxisPosition(pos);
  return v;
}

// The defaults describe a point of quality 30 seen by both cameras: mask 3 is bit 1 for camera 0
// plus bit 2 for camera 1. Only rotation, linear and swing of the position are stored, in that
// order, so the rotation is the X part of the auxiliary vector that a later test shifts.
TSysVertex* ScanToolsScanPoint(TSysModel& m, const TVector3f& p, const TScanAxisPosition& pos, float quality = 30,
                               uint8_t cameras = 3, int16_t subscan = 0, int16_t line = 0) {
  TSysVertex* v = m.AddVertex(p);
  v->SetExtendedScanData({0, 0, 1}, {pos.Rotation, pos.Linear, pos.Swing}, 0, cameras, subscan, line, quality);
  return v;
}

// Runs the tool on 200 random calibration points and compares each with the position that an
// independently set up calibration computes from the same start point and axis position. The fixed
// seed makes each run see the same points.
TEST(SimpleOpChangeCalibration, MovesCalibrationPointsAsTheCalibrationMapsThem) {
  const TVector3f offset{0, 37.3f, 1.5f}, orientation{1, 0.03f, -0.02f};
  TSysModel m;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<TVector3f> before;
  std::vector<TScanAxisPosition> poses;
  for (int i = 0; i < 200; ++i) {
    const TVector3f p{20 * u(rng), 20 * u(rng), 20 * u(rng)};
    // Rotation within 1 radian, linear within 10 and swing within 0.4 radian, all three varied
    // together, so that a mistake in any one axis, or in the order they are applied, shows in the
    // result.
    const TScanAxisPosition pos{u(rng), 10 * u(rng), 0.4f * u(rng), 0};
    ScanToolsCalibPoint(m, p, pos);
    // The tool moves the vertices in place, so the start positions and poses are kept aside here.
    // Their index is the order of insertion, which the comparison loop below relies on.
    before.push_back(p);
    poses.push_back(pos);
  }
  // This vertex has no calibration data, so it must neither move nor be counted: the call returns
  // 200, not 201. It is added last because the comparison loop stops when it reaches it.
  TSysVertex* plain = m.AddVertex({1, 2, 3});
  ASSERT_EQ(SimpleOpChangeCalibration(m, offset, orientation), 200);
  EXPECT_EQ(plain->Position().X, 1.0f);

  // The expected map: a calibration set up through the axes' own setters.
  TkuCalibrationComponentA truth;
  truth.LinearAxis->Reset();
  truth.SwingAxis->SetOffsetFromPoint({0, offset.Y, offset.Z});
  truth.SwingAxis->SetOrientation(Vector3fTo3d(VectorNormalize3f(orientation)));
  truth.SwingAxis->BuildTransforms(0.5);
  int i = 0;
  double moved = 0;
  for (TSysVertex* v : m.Vertices) {
    if (v == plain) break;
    TVector3d q;
    truth.ScannerToObject(Vector3fTo3d(before[size_t(i)]), poses[size_t(i)], q);
    const TVector3f got = v->Position();
    // The tolerance grows with the coordinate because vertex positions are single precision: 2e-5
    // near 0, but 2e-5 * 21 = 4.2e-4 at a coordinate of 20.
    EXPECT_NEAR(got.X, q.X, 2e-5 * (1 + std::fabs(q.X)));
    EXPECT_NEAR(got.Y, q.Y, 2e-5 * (1 + std::fabs(q.Y)));
    EXPECT_NEAR(got.Z, q.Z, 2e-5 * (1 + std::fabs(q.Z)));
    moved += VectorLength3f(VectorSub3f(got, before[size_t(i)]));
    ++i;
  }
  // Guards against an empty success: if tool and calibration both left the points where they were,
  // all comparisons above would pass. The mean displacement over the 200 points must therefore
  // exceed 1.
  EXPECT_GT(moved / i, 1.0) << "the map must move the points";
  // An orientation without x part has no slopes.
  EXPECT_THROW(SimpleOpChangeCalibration(m, offset, {0, 1, 0}), Exception);
}

// Planes k = 0 .. Count-1 whose normals turn by 10 k degrees about x, each
// a patch of 41 x 41 points with noise 0.01, so far from the others that no
// plane of one reaches another.
std::vector<std::vector<TVector3f>> ScanToolsSwingPlanes(int count) {
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0, 0.01f);
  std::vector<std::vector<TVector3f>> planes;
  for (int k = 0; k < count; ++k) {
    const double a = 10 * k / kScanToolsDeg;
    // The normal n and the direction t are perpendicular unit vectors, as -sin * cos + cos * sin =
    // 0, so t and the x axis span the plane. For k = 0 the normal is (0, 0, 1), and the z part
    // falls with each step.
    const TVector3f n{0, static_cast<float>(-std::sin(a)), static_cast<float>(std::cos(a))};
    const TVector3f t{0, static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
    // The patch centre lies on the plane's own normal at distance 20, 50, 80 and so on up to 170
    // for k = 5. A patch reaches only 10 from its centre along x and along t.
    const TVector3f c = VectorScale3f(n, 20.0f + 30.0f * k);
    std::vector<TVector3f> points;
    for (int i = -20; i <= 20; ++i)
      for (int j = -20; j <= 20; ++j)
        points.push_back(VectorAdd3f(VectorAdd3f(c, VectorAdd3f({0.5f * i, 0, 0}, VectorScale3f(t, 0.5f * j))),
                                     VectorScale3f(n, noise(rng))));
    planes.push_back(points);
  }
  return planes;
}

// Feeds the same points to the tool and to numpy, then checks the found angles against the nominal
// steps of 10 degrees as well as numpy's fits, and last the log file and the state left in the
// extraction.
TEST(SimpleOpEstimateSwingPositions, SixPlanesAtTenDegreeStepsAgreeWithNumpy) {
  TTempDir dir;
  const auto planes = ScanToolsSwingPlanes(6);
  TSysModel m;
  // Braces make this a vector with the single element 6, the number of planes; parentheses would
  // make six zeros. Then follows, for each plane, its point count and its coordinates, which is
  // the order the Python script reads them in.
  std::vector<double> input{6};
  for (const auto& plane : planes) {
    input.push_back(double(plane.size()));
    for (const TVector3f& p : plane) {
      m.AddVertex(p);
      input.insert(input.end(), {p.X, p.Y, p.Z});
    }
  }
  TkuCalibrationComponentA c;
  const std::string log = dir.File("swing.txt");
  // The log starts with a line of its own to show that the tool appends instead of overwriting.
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // tool opens the file.
  std::ofstream(log) << "earlier line\n";
  std::vector<TSimpleOpSwingPlane> found;
  const std::string message = SimpleOpEstimateSwingPositions(c, m, log, &found);
  ASSERT_EQ(found.size(), 6u) << message;
  // The script takes each plane's normal as the right singular vector of the smallest singular
  // value and flips it to z >= 0. Sorting by falling z restores the order 0 to 50 degrees, as the
  // cosine falls with the angle. It then drops the x part and measures each angle from the first
  // normal; the min with 1.0 keeps rounding from pushing arccos out of its domain.
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
k = int(num())
normals = []
for i in range(k):
    n = int(num())
    P = np.array([[num(), num(), num()] for _ in range(n)])
    u, s, vt = np.linalg.svd(P - P.mean(axis=0))
    v = vt[2] if vt[2][2] >= 0 else -vt[2]
    normals.append(v / np.linalg.norm(v))
normals.sort(key=lambda v: -v[2])
axis = np.array([1.0, 0.0, 0.0])
proj = [(v - v.dot(axis) * axis) for v in normals]
proj = [p / np.linalg.norm(p) for p in proj]
for p in proj:
    print(np.degrees(np.arccos(min(p.dot(proj[0]), 1.0))))
)",
                                    input);
  ASSERT_EQ(numpy.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(found[k].Angle, 10.0 * k, 0.1) << message;
    EXPECT_NEAR(found[k].Angle, numpy[k], 0.1) << message;
    // The error is the nominal step minus the angle found: a third plane found at 19.98 degrees
    // has the error 20 - 19.98 = 0.02.
    EXPECT_NEAR(found[k].Error, 10.0 * k - found[k].Angle, 1e-9);
  }
  // Planes are numbered from 0 in the message, so the sixth is Plane 5.
  EXPECT_NE(message.find("Plane 5: n ("), std::string::npos) << message;
  EXPECT_NE(message.find("\n\r"), std::string::npos);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The earlier line plus one line for each of the six planes.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "earlier line");
  for (size_t k = 0; k < 6; ++k) {
    // rfind with start position 0 can match only at the beginning, so this tests the prefix: the
    // line of plane 3 must start with "30 ".
    EXPECT_EQ(lines[k + 1].rfind(std::to_string(10 * k) + " ", 0), 0u) << lines[k + 1];
    // The log writes its numbers with a decimal comma, unlike the message, so a point anywhere in
    // the line is a failure.
    EXPECT_NE(lines[k + 1].find(','), std::string::npos) << lines[k + 1];
    EXPECT_EQ(lines[k + 1].find('.'), std::string::npos) << lines[k + 1];
  }
  // The plane points are gone from the extraction: the model is the rebuild's.
  for (const auto& points : c.PlaneExtraction->PlanePointLists) EXPECT_TRUE(points.empty());
  // The extraction must not keep a pointer to the caller's model, which it does not own and which
  // may be gone before the calibration is.
  EXPECT_EQ(c.PlaneExtraction->OModel, nullptr);
}

// With a single plane the angle is measured from that plane itself, so the results must be exactly
// 0 and not merely close. The same value appears as 0.000 in the message and as 0,000 in the log,
// which the tool has to create here.
TEST(SimpleOpEstimateSwingPositions, OnePlaneHasAngleAndErrorZero) {
  TTempDir dir;
  TSysModel m;
  const auto planes = ScanToolsSwingPlanes(1);
  for (const TVector3f& p : planes[0]) m.AddVertex(p);
  TkuCalibrationComponentA c;
  std::vector<TSimpleOpSwingPlane> found;
  const std::string message = SimpleOpEstimateSwingPositions(c, m, dir.File("one.txt"), &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Angle, 0.0);
  EXPECT_EQ(found[0].Error, 0.0);
  EXPECT_NE(message.find("angle 0.000, error 0.000"), std::string::npos) << message;
  std::ifstream in(dir.File("one.txt"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "0 0,000");
}

// The dot plate: a 6 x 4 grid of dots seen at home, then at rotation 0.3,
// then at linear position 5 (each image its own grid).
void ScanToolsDotPlate(TSysModel& m) {
  // Image k fills the vertices 24 k to 24 k + 23, row by row with six dots a row; the tests below
  // index into this order. The z term 0.1 * i * j bends the plate, and the shift by k keeps the
  // images apart.
  const TScanAxisPosition images[3] = {{0, 0, 0, 0}, {0.3f, 0, 0, 0}, {0.3f, 5, 0, 0}};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 6; ++i)
        ScanToolsScanPoint(m, {5.0f * i - 12 + k, 4.0f * j - 6, 0.1f * float(i * j) + k}, images[k]);
}

// Moves one of two equal plates by a known small transform and checks that the tool brings it
// back. The tool changes the output model in place, so everything numpy needs from it is copied
// before the call.
TEST(SimpleOpCompareDotplates, FitsTheCornersAsKabschDoes) {
  TSysModel reference, output;
  ScanToolsDotPlate(reference);
  ScanToolsDotPlate(output);
  // The measured set is the reference moved by a small rigid transform.
  TMatrix4x4f moved = EulerToMatrix4x4f(0.01L, -0.02L, 0.015L);
  moved[0].W = 0.2f;
  moved[1].W = -0.1f;
  moved[2].W = 0.05f;
  output.TransformBy(moved, false);
  std::vector<double> corners;
  // Holds the coordinates of all 72 measured points, not only the corners, so point k starts at
  // index 3 k. It must be filled before the comparison moves the points.
  for (TSysVertex* v : output.Vertices) corners.insert(corners.end(), {v->X, v->Y, v->Z});
  std::vector<TSimpleOpArrowPair> pairs;
  const TSimpleOpDotplateComparison c = SimpleOpCompareDotplates(output, reference, 0, pairs);
  ASSERT_TRUE(c.Ran);
  // The home image's points (and so its corners) come together.
  TSysVertex* r = reference.Vertices.First;
  int i = 0;
  for (TSysVertex* o : output.Vertices) {
    // Only the 24 points of the home image are compared; both lists are walked in step, as the two
    // plates were built in the same order.
    if (i++ == 24) break;
    EXPECT_LT(VectorLength3f(VectorSub3f(o->Position(), r->Position())), 1e-3f);
    r = reference.Vertices.NextOf(r);
  }
  // numpy's Kabsch on the four corner pairs (home image corners: grid
  // points 0, 5, 18, 23), applied to the measured points before the fit.
  TTempDir dir;
  std::vector<double> input;
  // A row has six dots, so index = 6 j + i: the corners (0,0), (5,0), (0,3) and (5,3) give 0, 5,
  // 18 and 23.
  const int cornerIndex[4] = {0, 5, 18, 23};
  // An untouched third plate supplies the reference positions, so that the check at the end can
  // tell whether the call changed the reference model.
  TSysModel plain;
  ScanToolsDotPlate(plain);
  std::vector<TVector3f> ref;
  for (TSysVertex* v : plain.Vertices) ref.push_back(v->Position());
  for (int k : cornerIndex) input.insert(input.end(), {corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]});
  for (int k : cornerIndex) input.insert(input.end(), {ref[size_t(k)].X, ref[size_t(k)].Y, ref[size_t(k)].Z});
  // Point 30 is dot (0,1) of the second image: 24 + 6. It is neither a corner nor in the home
  // image, so it shows that the transform fitted on four corners is applied to the other images
  // too.
  input.insert(input.end(), {corners[3 * 30], corners[3 * 30 + 1], corners[3 * 30 + 2]});
  // The input is four measured corners, their four reference corners and the point to map. The
  // sign d turns a reflection, which the SVD may yield, into a proper rotation.
  const std::vector<double> kabsch =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
P = np.array([[num(), num(), num()] for _ in range(4)])
Q = np.array([[num(), num(), num()] for _ in range(4)])
x = np.array([num(), num(), num()])
pc, qc = P.mean(axis=0), Q.mean(axis=0)
u, s, vt = np.linalg.svd((P - pc).T @ (Q - qc))
d = np.sign(np.linalg.det(vt.T @ u.T))
R = vt.T @ np.diag([1, 1, d]) @ u.T
y = R @ (x - pc) + qc
print(*y)
)",
                                    input);
  ASSERT_EQ(kabsch.size(), 3u);
  TSysVertex* o30 = output.Vertices.First;
  for (int k = 0; k < 30; ++k) o30 = output.Vertices.NextOf(o30);
  EXPECT_NEAR(o30->X, kabsch[0], 1e-3);
  EXPECT_NEAR(o30->Y, kabsch[1], 1e-3);
  EXPECT_NEAR(o30->Z, kabsch[2], 1e-3);
  // The reference is another feature's model: it has not moved at all.
  i = 0;
  for (TSysVertex* v : reference.Vertices) EXPECT_EQ(v->Position().X, ref[size_t(i++)].X);
}

// Asks for each image by index on fresh plates. An existing index gives 24 pairs and colours just
// that image blue; an index past the last one still counts as run, but gives no pairs and leaves
// all 72 points white. The axis text is in degrees: 0.3 radian reads 17.189.
TEST(SimpleOpCompareDotplates, StepsThroughTheImages) {
  struct TCase {
    int32_t Image;
    size_t Pairs;
    int32_t FirstBlue;  // index of the first blue point, -1 for none
    const char* Axis;
  };
  const TCase cases[] = {
      {0, 24, 0, "Rot 0.000 Lin 0.000 Swing0.000"},
      {1, 24, 24, "Rot 17.189 Lin 0.000 Swing0.000"},
      {2, 24, 48, "Rot 17.189 Lin 5.000 Swing0.000"},
      {3, 0, -1, nullptr},
      {40, 0, -1, nullptr},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Image);
    TSysModel reference, output;
    ScanToolsDotPlate(reference);
    ScanToolsDotPlate(output);
    std::vector<TSimpleOpArrowPair> pairs;
    const TSimpleOpDotplateComparison c = SimpleOpCompareDotplates(output, reference, t.Image, pairs);
    ASSERT_TRUE(c.Ran);
    EXPECT_EQ(pairs.size(), t.Pairs);
    if (t.Axis) {
      EXPECT_EQ(c.AxisText, t.Axis);
    }
    int i = 0, blue = 0, white = 0;
    for (TSysVertex* v : output.Vertices) {
      // A blue point must lie in the 24 vertices from FirstBlue on. For the cases without an image
      // no point may be blue, so the -1 is never used as a bound; the count below ensures that.
      if (v->VertexColor == 0xFF0000) {
        EXPECT_GE(i, t.FirstBlue);
        EXPECT_LT(i, t.FirstBlue + 24);
        ++blue;
      }
      if (v->VertexColor == 0xFFFFFF) ++white;
      ++i;
    }
    EXPECT_EQ(blue, int(t.Pairs));
    EXPECT_EQ(white, 72 - int(t.Pairs));
  }
}

// Two ways to have nothing to fit: points without any at home, which yields an explaining text,
// and an empty model, which yields no text at all. In the first case the output must stay where it
// was.
TEST(SimpleOpCompareDotplates, WithoutAHomePointNothingIsFitted) {
  TSysModel reference, output;
  ScanToolsDotPlate(reference);
  for (TSysVertex* v : reference.Vertices) {
    TSysVertex* c = output.AddVertexCopy(*v);
    // Adding 0.5 to every rotation turns 0 into 0.5 and 0.3 into 0.8, so that no point is left at
    // rotation 0.
    ExtendedScanDataOf(c)->AuxVector.X += 0.5f;  // nothing at home
  }
  const TVector3f first = output.Vertices.First->Position();
  // The list starts with one entry, so finding it empty afterwards proves that the call clears it
  // even when nothing is fitted.
  std::vector<TSimpleOpArrowPair> pairs{{}};
  const TSimpleOpDotplateComparison c = SimpleOpCompareDotplates(output, reference, 0, pairs);
  EXPECT_FALSE(c.Ran);
  EXPECT_TRUE(c.AxisTextSet);
  EXPECT_NE(c.AxisText.find("home"), std::string::npos);
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(output.Vertices.First->Position().X, first.X);
  TSysModel empty;
  EXPECT_FALSE(SimpleOpCompareDotplates(empty, reference, 0, pairs).AxisTextSet);
}

TEST(SimpleOpCalibrateAxis, ShowsTheReportCalibrateAxisGives) {
  // Runs CalibrateAxis directly and through the tool and compares result, failure text and report
  // line by line. Method 0 is not supported and covers the failure path: result -1, the message in
  // the first report line and nothing taken.
  for (int32_t method : {4, 5, 0}) {
    SCOPED_TRACE(method);
    TSysModel direct, viaTool;
    // LagPoints uses a fixed seed, so both models hold identical points. Each run gets its own, as
    // a run may move its points.
    scanopfix::LagPoints(direct);
    scanopfix::LagPoints(viaTool);
    TkuCalibrationComponentA alone;
    alone.ColourError = true;
    std::string summary;
    TStringList expected;
    const int32_t result = alone.CalibrateAxis(direct.Vertices, method, 0.06, 1, false, true, 1.0, summary, expected);
    auto calibration = std::make_unique<TkuCalibrationComponentA>();
    TSimpleOpAxisCalibration s;
    // Only the method is set; the other settings keep their defaults, which must match the
    // arguments of the direct call above for the reports to agree.
    s.Method = method;
    const TSimpleOpAxisCalibrationResult r = SimpleOpCalibrateAxis(calibration, viaTool, s);
    EXPECT_EQ(r.Result, result);
    EXPECT_EQ(r.FailureText, alone.MessageText);
    ASSERT_EQ(int32_t(r.Report.size()), expected.Count());
    for (int32_t i = 0; i < expected.Count(); ++i) EXPECT_EQ(r.Report[size_t(i)], expected[i]);
    if (method == 4) {
      EXPECT_EQ(r.Result, 0) << r.FailureText;
    }
    if (method == 0) {
      EXPECT_EQ(r.Result, -1);
      EXPECT_EQ(r.Report[0], "Calibration failed: Can not perform calibrate axis using this method");
      EXPECT_FALSE(r.Taken);
    }
  }
}

// Takes an exact fit first and then a noisy one, with the user's answer to the second being no and
// then yes. The tool receives the owning pointer by reference, so accepting replaces the object
// and refusing must leave the very same object in place.
TEST(SimpleOpCalibrateAxis, KeepsTheOldCalibrationUntilANotAccurateFitIsAccepted) {
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    // Exact points: the fit succeeds and is taken at once.
    TSysModel exact;
    scanopfix::LagPoints(exact);
    auto calibration = std::make_unique<TkuCalibrationComponentA>();
    TSimpleOpAxisCalibration s;
    s.Method = 4;
    bool asked = false;
    // Stands in for the question to the user. It records that it was called, because an exact fit
    // must be taken without asking.
    s.Accept = [&](const std::string& failure) {
      asked = true;
      EXPECT_NE(failure.find("not accurate enough"), std::string::npos) << failure;
      return accept;
    };
    TSimpleOpAxisCalibrationResult r = SimpleOpCalibrateAxis(calibration, exact, s);
    ASSERT_EQ(r.Result, 0) << r.FailureText;
    EXPECT_TRUE(r.Taken);
    EXPECT_FALSE(asked);
    // 0.01 is the lag per unit of the lag reference that LagPoints builds into the reported
    // rotations.
    EXPECT_NEAR(calibration->RotationLag->Lag, 0.01, 1e-4);
    // Noisy points: not accurate enough, so the user is asked.
    TSysModel noisy;
    scanopfix::LagPoints(noisy, 0.3f);
    TSysModel before;
    scanopfix::LagPoints(before, 0.3f);
    // A lag the fit would not arrive at marks the old calibration, so a kept and a replaced
    // calibration can be told apart by value as well as by address.
    calibration->RotationLag->Lag = 0.5;
    // Used only to compare addresses. It must not be dereferenced after an accepted fit, when the
    // calibration it points to has been replaced.
    const TkuCalibrationComponentA* old = calibration.get();
    r = SimpleOpCalibrateAxis(calibration, noisy, s);
    // The result stays -1 even when the user accepts the fit; Taken, not Result, tells which
    // calibration is now held.
    EXPECT_EQ(r.Result, -1);
    EXPECT_TRUE(asked);
    EXPECT_EQ(r.Taken, accept);
    if (accept) {
      EXPECT_NE(calibration.get(), old);
      EXPECT_NE(calibration->RotationLag->Lag, 0.5);
    } else {
      EXPECT_EQ(calibration.get(), old);
      EXPECT_EQ(calibration->RotationLag->Lag, 0.5);
      // The points the refused fit moved are back.
      TSysVertex* b = before.Vertices.First;
      for (TSysVertex* v : noisy.Vertices) {
        EXPECT_EQ(v->Position().Y, b->Position().Y);
        b = before.Vertices.NextOf(b);
      }
    }
    EXPECT_FALSE(calibration->PlaneExtraction->Planes.empty()) << "the run's planes are shown either way";
  }
}

// Two hand-made scans of a flat face whose turn or shift between them is
// known; the lag is that over the difference of the speeds. A refused
// measurement leaves the calibration's lag as it was.
TEST(SimpleOpCalibrateLagFromTwoScans, MeasuresTheLagOrKeepsTheOldOne) {
  const std::string samespeed = "Both scans were made at the same speed (2.00); the lag needs two different speeds.";
  const std::string noPair = "No vertical face of scan 1 has a matching face in scan 2.";
  struct TCase {
    bool Rotation;
    double Angle1, X2, Angle2, Velocity1, Velocity2;
    bool Vertical;
    // For rotation the lag is turn over speed difference: (0.02 - 0) / (3 - 1) = 0.01. The linear
    // lag has the opposite sign: -(23 - 20) / (4 - 1) = -1. Moving the face to 17 with speeds 4
    // and 1 gives -(17 - 20) / (1 - 4) = -1 again.
    double Lag;  // expected; NaN: refused
    std::string Text;
  };
  const double refused = std::nan("");
  // Scan 1's face lies at x 20.
  const TCase cases[] = {
      {true, 0, 20, 0.02, 1, 3, true, 0.01, ""},   // the face turned 0.02 between speeds 1 and 3
      {true, 0.02, 20, 0, 1, 3, true, -0.01, ""},  // and back
      {false, 0, 23, 0, 1, 4, true, -1, ""},       // shifted 3 mm between speeds 1 and 4
      {false, 0, 17, 0, 4, 1, true, -1, ""},       // the slower scan second
      {true, 0, 20, 0.02, 2, 2, true, refused, samespeed},
      {false, 0, 23, 0, 2, 2, true, refused, samespeed},
      {true, 0, 20, 0.02, 1, 3, false, refused, noPair},  // the second scan has no vertical face
      {false, 0, 23, 0, 1, 4, false, refused, noPair},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.Rotation << " " << t.Angle1 << " " << t.X2 << " " << t.Angle2 << " "
                                    << t.Velocity2);
    TSysModel scan1, scan2;
    scanopfix::LagTargetScan(scan1, 20, t.Angle1);
    scanopfix::LagTargetScan(scan2, t.X2, t.Angle2, t.Vertical);
    TkuCalibrationComponentA calibration;
    // Two different start values, both marked not valid, show which of the two lags a call changed
    // and whether a refusal left them alone.
    calibration.RotationLag->Lag = 0.5;
    calibration.LinearLag->Lag = -0.25;
    calibration.RotationLag->Valid = calibration.LinearLag->Valid = false;
    // The lag's own measurement and report on the same scans.
    TzeRotationLag rotation;
    TzeLinearLag linear;
    // Both lag types are handled through their common base, so one set of statements drives either
    // measurement. It starts from the same lag that the calibration holds.
    TzeLagBaseUnit& direct = t.Rotation ? static_cast<TzeLagBaseUnit&>(rotation) : linear;
    direct.Lag = t.Rotation ? 0.5 : -0.25;
    direct.Points1 = &scan1.Vertices;
    direct.Points2 = &scan2.Vertices;
    direct.Velocity1 = t.Velocity1;
    direct.Velocity2 = t.Velocity2;
    const int32_t expected = direct.Calibrate();
    TStringList report;
    // The report is written after Calibrate because it tells the outcome of that run.
    direct.WriteReport(report);

    const TSimpleOpTwoScanLagResult r = SimpleOpCalibrateLagFromTwoScans(calibration, t.Rotation, scan1.Vertices,
                                                                         t.Velocity1, scan2.Vertices, t.Velocity2);
    EXPECT_EQ(r.Result, expected);
    ASSERT_EQ(int32_t(r.Report.size()), report.Count());
    for (int32_t i = 0; i < report.Count(); ++i) EXPECT_EQ(r.Report[size_t(i)], report[i]);
    EXPECT_EQ(r.Report[0], t.Rotation ? "#### Rotation lag calibration" : "#### Linear lag calibration");
    // The lag under test and the one that must stay untouched, whichever of the two kinds this
    // case measures.
    const TzeLagBaseUnit& held = t.Rotation ? static_cast<TzeLagBaseUnit&>(*calibration.RotationLag)
                                            : static_cast<TzeLagBaseUnit&>(*calibration.LinearLag);
    const TzeLagBaseUnit& other = t.Rotation ? static_cast<TzeLagBaseUnit&>(*calibration.LinearLag)
                                             : static_cast<TzeLagBaseUnit&>(*calibration.RotationLag);
    EXPECT_EQ(other.Lag, t.Rotation ? -0.25 : 0.5);
    EXPECT_FALSE(other.Valid);
    // NaN marks a refused case and is unequal even to itself, so it has to be recognised with
    // isnan and not by comparison.
    if (std::isnan(t.Lag)) {
      EXPECT_EQ(r.Result, -1);
      EXPECT_EQ(r.FailureText, t.Text);
      EXPECT_EQ(r.Report[r.Report.size() - 2], "Calibration failed: " + t.Text);
      EXPECT_EQ(held.Lag, t.Rotation ? 0.5 : -0.25);
      EXPECT_FALSE(held.Valid);
      // The speeds of a refused measurement are not stored in the calibration either.
      EXPECT_EQ(held.Velocity1, 0);
      continue;
    }
    ASSERT_EQ(r.Result, 0) << r.FailureText;
    EXPECT_TRUE(r.FailureText.empty());
    // The extraction's planes are singles.
    EXPECT_NEAR(r.Lag, t.Lag, t.Rotation ? 2e-4 : 2e-3);
    EXPECT_EQ(held.Lag, r.Lag);
    EXPECT_TRUE(held.Valid);
    EXPECT_EQ(held.Velocity2, t.Velocity2);
    // The scans live only for this pass of the loop, so the calibration must not keep pointers to
    // their vertex lists.
    EXPECT_EQ(held.Points1, nullptr);
    EXPECT_EQ(held.Points2, nullptr);
    // 30 x 30 points of the horizontal face plus 30 x 30 of the vertical one.
    EXPECT_EQ(r.Report[1], "Pts in scan 1: 1800");
    EXPECT_EQ(r.Report[5], Format("Lag : %7.5f min. +/- %7.5f min.", {r.Lag, 0.0}));
  }
}

// The swing-and-linear fit on points scanned at many linear positions and
// swing angles finds the linear axis they were scanned with.
TEST(SimpleOpCalibrateAxis, SwingAndLinearAxesFromVariedSwingAngles) {
  TSysModel points;
  scanopfix::SwingPoints(points, 0.01f);
  auto calibration = std::make_unique<TkuCalibrationComponentA>();
  TSimpleOpAxisCalibration s;
  s.Method = 8;
  s.Passes = 2;
  const TSimpleOpAxisCalibrationResult r = SimpleOpCalibrateAxis(calibration, points, s);
  ASSERT_EQ(r.Result, 0) << r.FailureText << "\n" << SimpleOpJoinLines(r.Report);
  EXPECT_TRUE(r.Taken);
  // The direction is compared through its slopes Y/X and Z/X, which depend neither on the vector's
  // length nor on its sign.
  const TVector3d o = calibration->LinearAxis->Orientation;
  EXPECT_NEAR(o.Y / o.X, 0.003, 1e-4);
  EXPECT_NEAR(o.Z / o.X, -0.002, 1e-4);
  // The points carry noise of 0.01 in each direction, so the spread must come out between half and
  // twice that. A smaller value would be as wrong as a larger one.
  EXPECT_GT(r.StdDev, 0.005);
  EXPECT_LT(r.StdDev, 0.02);
}

// A turntable scan of a sphere from our scan-server simulator, and a
// sphere of facets as the reference of the point cloud edit.
class SimulatorScanTools : public ::testing::Test {
 protected:
  // The simulator runs once for the whole suite and its scan is shared, with the simulator's
  // output added to the messages if loading fails. The tests also use the work folder later, for
  // the calibration file in it.
  static void SetUpTestSuite() {
    dir_ = new TTempDir;
    work_ = dir_->Path().string();
    const std::string out = scantest::RunSimulatorScan(work_, 12, 0.01);
    scan_ = new TSysModel;
    ASSERT_TRUE(scantest::LoadScanPoints(work_ + "/points.txt", *scan_)) << out;
    ASSERT_GT(scan_->Vertices.Count, 5000) << out;
  }
  static void TearDownTestSuite() {
    delete scan_;
    delete dir_;
  }
  // Each test works on its own copy, because the tools edit their model and the shared scan must
  // stay as loaded for the next test.
  static void Scan(TSysModel& m) { m.Assign(*scan_); }
  static inline TTempDir* dir_ = nullptr;
  static inline std::string work_;
  static inline TSysModel* scan_ = nullptr;
};

// Vertices without extended scan data are skipped, so the test function always gets valid data.
int32_t ScanToolsCount(const TSysModel& m, const std::function<bool(const TExtendedScanData&)>& test) {
  int32_t n = 0;
  for (TSysVertex* v : m.Vertices)
    if (const TExtendedScanData* d = ExtendedScanDataOf(v); d && test(*d)) ++n;
  return n;
}

// Each table entry runs one tool on a fresh copy of the scan and checks the result against counts
// taken from the untouched original. Small hand-made models then cover points the scan need not
// contain.
TEST_F(SimulatorScanTools, QualityAndCameraToolsAgreeWithCountsOverTheVertices) {
  TSysModel original;
  Scan(original);
  auto quality = [&](float q) {
    return ScanToolsCount(original, [q](const TExtendedScanData& d) { return d.ScanQuality == q; });
  };
  // These two checks keep the cases below from passing on nothing: the scan needs points of
  // quality 30 and points of another quality.
  ASSERT_GT(quality(30), 0);
  ASSERT_GT(original.Vertices.Count - quality(30), 0) << "the scan should hold points of another quality";
  struct TCase {
    const char* Name;
    std::function<void(TSysModel&)> Run;
    std::function<void(const TSysModel&)> Check;
  };
  const std::vector<TCase> cases = {
      {"57 quality colours", [](TSysModel& m) { SimpleOpPointQualityColours(m); },
       [&](const TSysModel& m) {
         // Colours are $00BBGGRR: quality 30 is blue, 20 green, 10 yellow and 5 red. The number of
         // points in each colour must equal the number of that quality, so points of other
         // qualities may not carry these colours.
         const std::pair<uint32_t, float> colours[] = {{0xFF0000, 30}, {0x8000, 20}, {0xFFFF, 10}, {0xFF, 5}};
         for (const auto& [colour, q] : colours) {
           int32_t n = 0;
           for (TSysVertex* v : m.Vertices) n += v->VertexColor == colour;
           EXPECT_EQ(n, quality(q)) << q;
         }
         EXPECT_EQ(m.ColorFlags, 4);
       }},
      {"41 select non-stereo", [](TSysModel& m) { EXPECT_EQ(SimpleOpSelectNonStereoPoints(m), 0); },
       [](const TSysModel& m) {
         // Only plain scan data is selected: extended scan points stay.
         for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 1u, 0u);
       }},
      {"49 remove non-stereo", [](TSysModel& m) { RemoveLowQualityPoints(m, PointQualityIndexToValue(4)); },
       [&](const TSysModel& m) { EXPECT_EQ(m.Vertices.Count, quality(30) + quality(31)); }},
      {"60 upgrade all", [](TSysModel& m) { EXPECT_EQ(SimpleOpUpgradeAllPoints(m), m.Vertices.Count); },
       [&](const TSysModel& m) {
         EXPECT_EQ(ScanToolsCount(m, [](const TExtendedScanData& d) { return d.ScanQuality == 30; }),
                   original.Vertices.Count);
       }},
      {"58 remove camera 0", [](TSysModel& m) { SimpleOpRemoveCameraPoints(m, 0); },
       [&](const TSysModel& m) {
         // Removing camera 0 keeps each point that camera 1 (bit 2) also saw: masks 2 and 3 stay,
         // mask 1 goes.
         EXPECT_EQ(m.Vertices.Count,
                   ScanToolsCount(original, [](const TExtendedScanData& d) { return (d.GetCameraMask() & 2) != 0; }));
       }},
      {"58 remove camera 1", [](TSysModel& m) { SimpleOpRemoveCameraPoints(m, 1); },
       [&](const TSysModel& m) {
         EXPECT_EQ(m.Vertices.Count,
                   ScanToolsCount(original, [](const TExtendedScanData& d) { return (d.GetCameraMask() & 1) != 0; }));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    Scan(m);
    c.Run(m);
    c.Check(m);
  }
  // Plain scan data of a lower quality is selected; other points are not.
  TSysModel plain;
  plain.AddVertex({0, 0, 0})->SetScanData({0, 0, 1}, 20);
  plain.AddVertex({1, 0, 0})->SetScanData({0, 0, 1}, 30);
  plain.AddVertex({2, 0, 0});
  // Of the qualities 20, 30 and none, only the 20 is selected, and bit 0 of its Flags is the
  // selection mark.
  EXPECT_EQ(SimpleOpSelectNonStereoPoints(plain), 1);
  EXPECT_EQ(plain.Vertices.First->Flags & 1u, 1u);
  // Removing camera 0's points from a stereo-only set deletes nothing; a
  // point without scan data stays.
  TSysModel stereo;
  ScanToolsScanPoint(stereo, {0, 0, 0}, {}, 30, 3);
  stereo.AddVertex({1, 1, 1});
  EXPECT_EQ(SimpleOpRemoveCameraPoints(stereo, 0), 0);
  EXPECT_EQ(stereo.Vertices.Count, 2);
  // Quality 31 keeps its colour; no extended data on the first vertex is an error.
  TSysModel none;
  ScanToolsScanPoint(none, {0, 0, 0}, {}, 31)->VertexColor = 0x123456;
  SimpleOpPointQualityColours(none);
  EXPECT_EQ(none.Vertices.First->VertexColor, 0x123456u);
  TSysModel bare;
  bare.AddVertex({0, 0, 0});
  try {
    SimpleOpPointQualityColours(bare);
    // Reached only when the call above did not throw.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to show points. No extended data present or no vertices.");
  }
}

TEST_F(SimulatorScanTools, SubscanDisplayCountsAndShowsOneSubscan) {
  TSysModel input, output;
  Scan(input);
  // The count starts at the second vertex, and that vertex's subscan and scan line are the origin
  // from which the display's indexes are measured.
  const TSysVertex* start = input.Vertices.First->Next.Get();
  const TExtendedScanData* s = ExtendedScanDataOf(start);
  const int32_t s0 = s->GetSubscan(), l0 = s->GetScanLine();
  int32_t changes = 0, previous = s0;
  // Walks the list as a ring, from the second vertex over the end back to the first, so a change
  // between last and first counts too. The subscans 0, 0, 1, 1 give two changes: 0 to 1, and 1
  // back to 0 at the wrap.
  for (const TSysVertex* v = start;;) {
    const int32_t sub = ExtendedScanDataOf(v)->GetSubscan();
    if (v != start && sub != previous) ++changes;
    previous = sub;
    v = v->Next ? v->Next.Get() : input.Vertices.First;
    if (v == start) break;
  }
  // Counts the points whose subscan lies k away from the start's, in either direction; a line of
  // -1 takes every scan line, otherwise the line's distance must match as well.
  auto inSubscan = [&](int32_t k, int32_t line) {
    return ScanToolsCount(input, [&](const TExtendedScanData& d) {
      return std::abs(d.GetSubscan() - s0) == k && (line == -1 || std::abs(int32_t(d.GetScanLine()) - l0) == line);
    });
  };
  for (int32_t line : {-1, 0}) {
    SCOPED_TRACE(line);
    const TSimpleOpSubscanView view = SimpleOpExtractSubscanScanLine(input, output, 0, line, true, false);
    EXPECT_EQ(view.SubscanChanges, changes);
    EXPECT_EQ(output.Vertices.Count, inSubscan(0, line));
    EXPECT_GT(output.Vertices.Count, 0);
    for (TSysVertex* v : output.Vertices) {
      const TExtendedScanData* d = ExtendedScanDataOf(v);
      // The order matters: quality 30 is blue whatever the cameras, and only the remaining points
      // are green when camera 0 saw them and red otherwise.
      const uint32_t colour = d->ScanQuality == 30 ? 0xFF0000 : (d->GetCameraMask() & 1) ? 0x8000 : 0xFF;
      EXPECT_EQ(v->VertexColor, colour);
    }
    if (line == 0) {
      // A single scan line gives no change if its number is 0 and one change otherwise, as if the
      // line before the first point were 0.
      EXPECT_EQ(view.ScanLineChanges, l0 == 0 ? 0 : 1);
    } else {
      EXPECT_GT(view.ScanLineChanges, 1);
    }
  }
  // Fast visualisation stops after the subscan's first run of points.
  const int32_t all = SimpleOpExtractSubscanScanLine(input, output, 1, -1, false, false).SubscanChanges;
  // Taken before the next call, which fills the same output model again.
  const int32_t whole = output.Vertices.Count;
  SimpleOpExtractSubscanScanLine(input, output, 1, -1, false, true);
  EXPECT_GT(output.Vertices.Count, 0);
  EXPECT_LE(output.Vertices.Count, whole);
  EXPECT_EQ(all, changes);
  // Without the second vertex's extended data the display refuses.
  TSysModel one;
  ScanToolsScanPoint(one, {0, 0, 0}, {});
  try {
    SimpleOpExtractSubscanScanLine(one, output, 0, -1, true, false);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to show points. No extended data pressent or no vertices.");
  }
}

// Meshes the scan, extracts single subscans from it and compares them with counts over the full
// mesh, then marks and deletes points by their distance from a sphere. A facet belongs to the
// subscan of its first vertex.
TEST_F(SimulatorScanTools, ExtractTriangulatedSubscanAndEditPointCloud) {
  TSysModel meshed;
  Scan(meshed);
  TkuTriangulateNeighbourComponentA t;
  t.CalibrationFile = work_ + "/Calibration.xml";
  t.OModel = &meshed;
  ASSERT_EQ(t.Execute(), 0) << t.MessageText;
  // Start values outside the range of the 16-bit subscan numbers, so the first facet replaces
  // both.
  int32_t smin = 1 << 30, smax = -1;
  for (TSysFacet* f : meshed.Facets) {
    const int32_t s = ExtendedScanDataOf(f->Vertex[0])->GetSubscan();
    smin = std::min(smin, s);
    smax = std::max(smax, s);
  }
  TSysModel first;
  first.Assign(meshed);
  // The index counts from the lowest subscan present, so 1 means smin + 1. The return value is the
  // whole span and not the number extracted: subscans 0 to 3 give 4.
  EXPECT_EQ(SimpleOpExtractTriangulatedSubscan(first, 1), smax - smin + 1);
  int32_t expected = 0;
  for (TSysFacet* f : meshed.Facets) expected += ExtendedScanDataOf(f->Vertex[0])->GetSubscan() == smin + 1;
  EXPECT_EQ(first.Facets.Count, expected);
  EXPECT_GT(expected, 0);
  for (TSysFacet* f : first.Facets) {
    EXPECT_EQ(ExtendedScanDataOf(f->Vertex[0])->GetSubscan(), smin + 1);
    EXPECT_EQ(f->Flags & 1u, 0u);
  }
  TSysModel beyond;
  beyond.Assign(meshed);
  // The span is one past the last valid index. The model ends up empty, yet the span returned is
  // the same.
  EXPECT_EQ(SimpleOpExtractTriangulatedSubscan(beyond, smax - smin + 1), smax - smin + 1);
  EXPECT_EQ(beyond.Vertices.Count, 0);
  EXPECT_EQ(beyond.Facets.Count, 0);

  // Points farther from a sphere of radius 11.9 than 0.08 marked, or
  // deleted, exactly as numpy's distance to the sphere says (the facets'
  // chords lie within 0.01 of the sphere at this resolution).
  TSysModel sphere;
  const int n = 160;
  std::vector<std::vector<TSysVertex*>> grid(n + 1);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      // i runs from pole to pole in n steps and j once round in 2 n steps, so both angles advance
      // by pi / 160.
      const double th = M_PI * i / n, ph = M_PI * j / n;
      grid[size_t(i)].push_back(
          sphere.AddVertex({float(11.9 * std::sin(th) * std::cos(ph)), float(11.9 * std::sin(th) * std::sin(ph)),
                            float(11.9 * std::cos(th))}));
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 2 * n; ++j) {
      TSysVertex* a = grid[size_t(i)][size_t(j)];
      TSysVertex* b = grid[size_t(i + 1)][size_t(j)];
      // The remainder joins the last column to the first and closes the sphere: with j = 319 the
      // neighbour is column 0.
      TSysVertex* c = grid[size_t(i + 1)][size_t((j + 1) % (2 * n))];
      TSysVertex* d = grid[size_t(i)][size_t((j + 1) % (2 * n))];
      // All points of the first ring coincide at one pole and those of the last ring at the other.
      // Leaving out one triangle in each of these rows avoids facets without area.
      if (i > 0) sphere.AddFacet(a, c, d);
      if (i < n - 1) sphere.AddFacet(a, b, c);
    }
  TSysModel cloud;
  Scan(cloud);
  std::vector<double> input;
  for (TSysVertex* v : cloud.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  // Returns two counts: the points farther than 0.08 from the sphere, and those within 0.002 of
  // that limit, whose side may differ between numpy and the faceted model.
  const std::vector<double> far = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
P = np.array(data).reshape(-1, 3)
d = np.abs(np.linalg.norm(P, axis=1) - 11.9)
print(int(np.sum(d > 0.08)), int(np.sum(np.abs(d - 0.08) < 0.002)))
)",
                                                                input);
  ASSERT_EQ(far.size(), 2u);
  TSysModel marked;
  Scan(marked);
  MarkOrRemovePointsFarFromModel(sphere, marked, true, false, false, 0.08f);
  int32_t nMarked = 0;
  for (TSysVertex* v : marked.Vertices) nMarked += v->Flags & 1u;
  // The borderline points set the tolerance, plus 2 to spare, since the facets lie slightly inside
  // the true sphere.
  EXPECT_NEAR(nMarked, far[0], far[1] + 2);
  EXPECT_GT(nMarked, 0);
  TSysModel removed;
  Scan(removed);
  MarkOrRemovePointsFarFromModel(sphere, removed, false, false, true, 0.08f);
  // Deleting must hit exactly the points that marking found, so this count has no tolerance.
  EXPECT_EQ(removed.Vertices.Count, cloud.Vertices.Count - nMarked);
  // Only previously marked points: the unmarked ones are not looked at.
  MarkOrRemovePointsFarFromModel(sphere, marked, false, true, true, 0.08f);
  EXPECT_EQ(marked.Vertices.Count, cloud.Vertices.Count - nMarked);
}

}  // namespace
