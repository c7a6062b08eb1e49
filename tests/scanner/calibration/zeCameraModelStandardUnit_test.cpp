// The standard camera model: projection and its inverse for the three lens
// models (against OpenCV's projectPoints and undistortPoints), the lens model
// 0 cubic (against numpy), the fit parameters, the calibration items and
// the report.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/zeCameraModelStandardUnit.h"
#include "support/PythonCheck.h"

namespace {

using calibtest::ParseItems;
using calibtest::WriteItems;

// A camera looking down the world z axis from 100 mm, tilted a little.
TzeCameraModelStandard PosedCamera(uint8_t lensModel) {
  TzeCameraModelStandard c;
  c.SetLensModel(lensModel);
  // The translation comes first, in mm, then the rotations about x, y and z in radians. A world
  // point p becomes R p + t in camera space, so the camera centre is -R^T t, here near z = -100.
  c.SetExtrinsic({1.5, -2, 100}, 0.02, -0.03, 0.1);
  return c;
}

// Distortions of a few pixels at the image border.
void SetSmallDistortion(TzeCameraModelStandard& c) {
  // These are plain assignments, so a camera with lens model 0 needs BuildUndistortTable
  // afterwards, as the round trip test does; lens models 1 and 2 are used without that call.
  c.Kappa1 = 2e-4;
  c.Kappa2 = -3e-6;
  c.Phi1 = 4e-5;
  c.Phi2 = -2e-5;
  // The offset acts in lens model 2; the test comparing models 1 and 2 relies on model 1 ignoring
  // it although it is set there too. At 0.006 mm per pixel it shifts a point by about 8.3 pixels
  // in x and 5 in y.
  c.PrincipalPointOffset = {0.05, -0.03};
}

TEST(CameraModelBase, ExtrinsicCountAndTheOneEntryCache) {
  TzeCameraModelStandard c;
  // A new camera has lens model 1 and fits six extrinsic values plus seven intrinsic ones: focal
  // length, principal point x and y, kappa1, kappa2, phi1 and phi2. Clearing Optimize takes the
  // camera out of the fit, so both counts fall to 0.
  EXPECT_EQ(c.ExtrinsicParameterCount(), 6);
  EXPECT_EQ(c.ParameterCount(), 13);
  c.Optimize = false;
  EXPECT_EQ(c.ExtrinsicParameterCount(), 0);
  EXPECT_EQ(c.ParameterCount(), 0);

  // The cache holds one vector under an integer key. IsCached must be asked before
  // GetCachedVector, and a different key is a miss even while a vector is stored.
  c.SetCachedVector({1, 2, 3}, 3);
  EXPECT_TRUE(c.IsCached(3));
  EXPECT_FALSE(c.IsCached(4));
  TVector3d v;
  c.GetCachedVector(v);
  EXPECT_EQ(v.Y, 2);
  // SetValid drops the entry, so code that wants a valid camera with a filled cache has to call
  // SetValid first and SetCachedVector second.
  c.SetValid(true);
  EXPECT_FALSE(c.IsCached(3));

  // Every changing setter drops the cache as well.
  auto cachedAfter = [](auto change) {
    // A fresh camera per change keeps the checks independent: an entry dropped by one setter
    // cannot hide that the next one leaves it alone.
    TzeCameraModelStandard m;
    m.SetCachedVector({}, 1);
    change(m);
    return m.IsCached(1);
  };
  EXPECT_FALSE(cachedAfter([](TzeCameraModelStandard& m) { m.SetFocalLength(25); }));
  EXPECT_FALSE(cachedAfter([](TzeCameraModelStandard& m) { m.SetExtrinsic({0, 0, 50}, 0, 0, 0); }));
  EXPECT_FALSE(cachedAfter([](TzeCameraModelStandard& m) { m.SetImageFormat(480, 640, 0.01f, 0.01f); }));
  // ResetLensDistortion on a new camera is the counterexample: the entry stored under key 1 is
  // still there afterwards.
  EXPECT_TRUE(cachedAfter([](TzeCameraModelStandard& m) { m.ResetLensDistortion(); }));
}

TEST(CameraModelBase, CamerasAreCreatedByClassName) {
  std::unique_ptr<TObject> made =
      CreateObjectByClassName("TzeCameraModelStandard", TkuCameraModelBase::StaticClassInfo());
  // The factory returns the root type, so the cast checks that the object really is a camera. The
  // pointer is borrowed; made keeps ownership until the end of the test.
  auto* camera = dynamic_cast<TkuCameraModelBase*>(made.get());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->ClassName(), "TzeCameraModelStandard");
  EXPECT_EQ(camera->GetWidth(), 1280);
  // Asking for the base class by its own name, with itself as the required class, raises
  // EInvalidCast instead of returning an object.
  EXPECT_THROW(CreateObjectByClassName("TkuCameraModelBase", TkuCameraModelBase::StaticClassInfo()), EInvalidCast);
}

TEST(CameraModel, NewCameraLooksAtTheImageCentre) {
  TzeCameraModelStandard c;
  // The default principal point is the middle of a 1280 x 1024 image with 0.006 mm pixels: 640 *
  // 0.006 = 3.84 and 512 * 0.006 = 3.072.
  EXPECT_DOUBLE_EQ(c.PrincipalPointX, 3.84);
  EXPECT_DOUBLE_EQ(c.PrincipalPointY, 3.072);
  c.SetExtrinsic({0, 0, 100}, 0, 0, 0);
  TVector2d pixel;
  c.ProjectPoint({0, 0, 0}, pixel);
  // The world origin lies on the optical axis, so its image plane point is (0, 0) and the pixel is
  // the principal point alone: 3.84 / 0.006 = 640.
  EXPECT_NEAR(pixel.X, 640, 1e-9);
  EXPECT_NEAR(pixel.Y, 512, 1e-9);
  TVector3d ray;
  // PixelToRay works before SetValid, unlike GetPosition below; the axis pixel gives the unit
  // direction (0, 0, 1).
  c.PixelToRay({640, 512}, ray);
  EXPECT_NEAR(ray.X, 0, 1e-12);
  EXPECT_NEAR(ray.Y, 0, 1e-12);
  EXPECT_NEAR(ray.Z, 1, 1e-12);

  TVector3d centre;
  EXPECT_EQ(ErrorOf([&] { c.GetPosition(centre); }), "Invalid camera parameters. i.e. not calibrated or loaded");
  c.SetValid(true);
  c.GetPosition(centre);
  // With no rotation the centre is just the negated translation, so z is -100 and the camera looks
  // towards positive z.
  EXPECT_EQ(centre.Z, -100);
  // An unknown lens model is refused before anything is stored, so the camera stays at model 1.
  EXPECT_THROW(c.SetLensModel(3), EInvalidArgument);
  EXPECT_EQ(c.GetLensModel(), 1);
}

TEST(CameraModel, PixelsRoundTripInEveryLensModel) {
  for (uint8_t lens : {0, 1, 2}) {
    TzeCameraModelStandard c = PosedCamera(lens);
    SetSmallDistortion(c);
    // Kappa1 was just assigned directly, and lens model 0 undistorts through a table derived from
    // it. Without this call the table would not match the new coefficient and the round trip would
    // drift.
    c.BuildUndistortTable();
    std::mt19937 random(7 + lens);
    // The upper limits stay just under the width and height because lens models 1 and 2 skip the
    // undistortion for pixels outside the image, which would break the round trip there.
    std::uniform_real_distribution<double> u(0, 1279.9), v(0, 1023.9);
    double worst = 0;
    for (int i = 0; i < 300; ++i) {
      const TVector2d q{u(random), v(random)};
      TVector2d xy, back;
      // The order is pixel to undistorted millimetres and back, so the inverse runs first and the
      // forward distortion has to undo it. The error is measured in pixels.
      c.PixelToImagePlane(q, xy);
      c.ImagePlaneToPixel(xy, back);
      worst = std::max({worst, std::fabs(back.X - q.X), std::fabs(back.Y - q.Y)});
    }
    // Lens model 0 interpolates its table and keeps singles: a table of 101
    // factors up to the diagonal is good to a few thousandths of a pixel.
    EXPECT_LT(worst, lens == 0 ? 5e-3 : 1e-5) << "lens model " << int(lens);

    // Through the world and back: the ray from the camera centre meets the point.
    c.SetValid(true);
    TVector3d centre, ray;
    c.GetPosition(centre);
    const TVector3d p{4, -3, 2};
    TVector2d pixel;
    c.ProjectPoint(p, pixel);
    c.PixelToRay(pixel, ray);
    // Both directions have length 1, so their dot product is 1 when they coincide and falls by
    // about half the squared angle otherwise. A tolerance of 1e-12 allows about 1.4e-6 rad, and
    // 1e-9 about 4.5e-5 rad for the interpolated table of lens model 0.
    const TVector3d toP = DirectionFromTo3d(centre, p);
    EXPECT_NEAR(VectorDot3d(ray, toP), 1, lens == 0 ? 1e-9 : 1e-12) << "lens model " << int(lens);
  }
}

TEST(CameraModel, PlanePointsThroughTheHomographyAndTheRay) {
  TzeCameraModelStandard c = PosedCamera(1);
  SetSmallDistortion(c);
  TVector2d pixel, plane, exact;
  // The plane is z = 0 in world coordinates, so two numbers fix the point. The pixel is then taken
  // back by two routes that must agree: in one call, and below in two steps through the
  // undistorted image plane.
  c.ProjectPlanePoint({7, -4}, pixel);
  c.PixelToPlanePoint(pixel, plane);
  EXPECT_NEAR(plane.X, 7, 1e-7);
  EXPECT_NEAR(plane.Y, -4, 1e-7);
  TVector2d xy;
  c.PixelToImagePlane(pixel, xy);
  c.ImagePlaneToPlanePoint(xy, exact);
  EXPECT_NEAR(exact.X, 7, 1e-7);
  EXPECT_NEAR(exact.Y, -4, 1e-7);
}

TEST(CameraModel, DistortionEdgeCases) {
  // Lens model 1 with k1 = 0.01 moves x = 3 mm by 0.27 mm = 45 pixels: the
  // clamp keeps it at 40.
  TzeCameraModelStandard c;
  // Only kappa1 is set and y is 0, which leaves the cubic term as the whole shift: 0.01 * 3^3 =
  // 0.27 mm, or 45 pixels.
  c.Kappa1 = 0.01;
  TVector2d pixel;
  c.ImagePlaneToPixel({3, 0}, pixel);
  // Without distortion x = 3 lands on pixel (3 + 3.84) / 0.006 = 1140, so the clamped result is
  // 1180 and not 1185. The clamp is symmetric: x = -3 goes from 140 to 100.
  EXPECT_NEAR(pixel.X - (3 + c.PrincipalPointX) / c.PixelSizeX, 40, 1e-9);
  c.ImagePlaneToPixel({-3, 0}, pixel);
  EXPECT_NEAR(pixel.X - (-3 + c.PrincipalPointX) / c.PixelSizeX, -40, 1e-9);

  // Outside the image lens models 1 and 2 leave the coordinates distorted.
  for (uint8_t lens : {1, 2}) {
    TzeCameraModelStandard m = PosedCamera(lens);
    SetSmallDistortion(m);
    // Each point leaves the image on one side. The values 1280 and 1024 are the width and height
    // themselves, so the valid range includes 0 but excludes the size.
    for (TVector2d q : {TVector2d{-5, 10}, TVector2d{1280, 10}, TVector2d{100, 1024}}) {
      TVector2d xy;
      m.PixelToImagePlane(q, xy);
      // The expected value is the bare unit conversion, for example -5 * 0.006 - 3.84 = -3.87 mm.
      // Callers therefore get a finite but still distorted point, with no error raised.
      EXPECT_DOUBLE_EQ(xy.X, q.X * 0.006 - m.PrincipalPointX);
      EXPECT_DOUBLE_EQ(xy.Y, q.Y * 0.006 - m.PrincipalPointY);
    }
  }

  // Lens model 0 with k1 = 0 is a plain conversion both ways.
  TzeCameraModelStandard plain = PosedCamera(0);
  // Alpha scales x alone: projecting multiplies by it before the principal point is added, and the
  // inverse divides by it after the principal point is removed. Pixel x = 100 gives (0.6 - 3.84) /
  // 1.25 = -2.592 mm, while y = 200 gives -1.872 mm with no scaling.
  plain.Alpha = 1.25;
  TVector2d xy;
  plain.PixelToImagePlane({100, 200}, xy);
  EXPECT_DOUBLE_EQ(xy.X, (100 * 0.006 - 3.84) / 1.25);
  EXPECT_DOUBLE_EQ(xy.Y, 200 * 0.006 - 3.072);
  plain.ImagePlaneToPixel({1, -1}, pixel);
  EXPECT_NEAR(pixel.X, (1.25 + 3.84) / 0.006, 1e-9);
  EXPECT_NEAR(pixel.Y, (-1 + 3.072) / 0.006, 1e-9);
}

TEST(CameraModel, LensModelTwoIsModelOneOnTheOffsetPoint) {
  TzeCameraModelStandard one = PosedCamera(1), two = PosedCamera(2);
  SetSmallDistortion(one);
  SetSmallDistortion(two);
  // The origin is included because the offset still moves it: model 2 must treat (0, 0) as model 1
  // treats (0.05, -0.03).
  for (TVector2d xy : {TVector2d{1, 2}, TVector2d{-3.5, 0.25}, TVector2d{0, 0}}) {
    TVector2d a, b;
    two.ImagePlaneToPixel(xy, a);
    // The literals repeat the offset from SetSmallDistortion and must change along with it. For
    // (1, 2) model 1 is given (1.05, 1.97).
    one.ImagePlaneToPixel({xy.X + 0.05, xy.Y - 0.03}, b);
    EXPECT_DOUBLE_EQ(a.X, b.X);
    EXPECT_DOUBLE_EQ(a.Y, b.Y);
    // The inverse answers the point without the offset.
    TVector2d back;
    two.PixelToImagePlane(a, back);
    EXPECT_NEAR(back.X, xy.X, 1e-9);
    EXPECT_NEAR(back.Y, xy.Y, 1e-9);
  }
}

TEST(CameraModel, ProjectionAndUndistortionAgreeWithOpenCV) {
  TTempDir dir;
  TzeCameraModelStandard c = PosedCamera(1);
  // The script uses one focal length in pixels for both axes, f / s = 20 / 0.006 = 3333.3, which
  // holds because the default pixels are square.
  const double f = c.FocalLength, s = c.PixelSizeX;
  c.Kappa1 = 1.5e-4;
  c.Kappa2 = -2e-6;
  c.Phi1 = 3e-5;
  c.Phi2 = -4e-5;
  TMatrix3x3d r = EulerToMatrix3x3d(c.RotationX, c.RotationY, c.RotationZ);
  // The order must match the num() calls in the script. The camera applies its coefficients to
  // millimetres, OpenCV to coordinates divided by f, so each coefficient is multiplied by f once
  // for every power of the radius it carries: kappa1 by f^2 (1.5e-4 * 400 = 0.06), kappa2 by f^4
  // (-0.32) and the phi values by f (6e-4 and -8e-4).
  std::vector<double> input = {f / s,
                               c.GetPrincipalPointPixelX(),
                               c.GetPrincipalPointPixelY(),
                               c.Kappa1 * f * f,
                               c.Kappa2 * f * f * f * f,
                               c.Phi1 * f,
                               c.Phi2 * f};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) input.push_back(r[i][j]);
  for (int i = 0; i < 3; ++i) input.push_back(c.Translation[i]);
  // World points seen inside the image at depths of 80 to 120 mm.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> u(40, 1240), v(40, 984), depth(80, 120);
  const int n = 1000;
  input.push_back(n);
  std::vector<TVector3d> points;
  TMatrix3x3d rt;
  MatrixTransposed3x3d(r, rt);
  for (int i = 0; i < n; ++i) {
    const double z = depth(random);
    // A random pixel and depth are taken back through the pinhole without distortion, which gives
    // a point in camera space. Subtracting t and applying the transposed rotation then turns it
    // into a world point. The 40 pixel margin leaves room for the distortion, so the projected
    // pixels stay inside the image.
    const TVector3d q{z * (u(random) * s - c.PrincipalPointX) / f, z * (v(random) * s - c.PrincipalPointY) / f, z};
    const TVector3d p = VectorTransform3x3d(VectorSub3d(q, c.Translation), rt);
    points.push_back(p);
    input.insert(input.end(), {p.X, p.Y, p.Z});
  }
  std::vector<TVector2d> pixels(n);
  // The pixels need a loop of their own because the script reads all n world points first and then
  // all n pixels.
  for (int i = 0; i < n; ++i) {
    c.ProjectPoint(points[static_cast<size_t>(i)], pixels[static_cast<size_t>(i)]);
    input.insert(input.end(), {pixels[static_cast<size_t>(i)].X, pixels[static_cast<size_t>(i)].Y});
  }
  // The prepended reader supplies np and num(). undistortPointsIter is given no new camera matrix
  // and so returns normalised coordinates, which the script turns back into pixels with fx, cx and
  // cy before printing.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import cv2
fx, cx, cy = num(), num(), num()
dist = np.array([num(), num(), num(), num(), 0.0])
R = np.array([num() for i in range(9)]).reshape(3, 3)
t = np.array([num(), num(), num()])
n = int(num())
P = np.array([num() for i in range(3 * n)]).reshape(n, 3)
Q = np.array([num() for i in range(2 * n)]).reshape(n, 1, 2)
K = np.array([[fx, 0, cx], [0, fx, cy], [0, 0, 1.0]])
rvec, _ = cv2.Rodrigues(R)
proj, _ = cv2.projectPoints(P, rvec, t, K, dist)
und = cv2.undistortPointsIter(Q, K, dist, None, None,
                              (cv2.TERM_CRITERIA_COUNT | cv2.TERM_CRITERIA_EPS, 200, 1e-16))
for p in proj.reshape(-1, 2):
    print('%.12f %.12f' % (p[0], p[1]))
for p in und.reshape(-1, 2):
    print('%.12f %.12f' % (p[0] * fx + cx, p[1] * fx + cy))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, input);
  if (out.empty()) GTEST_SKIP() << "Debian's python3-opencv is not installed";
  // The output is 2n numbers for the projections followed by 2n for the undistorted points. The
  // size is checked before the loop because the loop indexes without bounds checks.
  ASSERT_EQ(out.size(), static_cast<size_t>(4 * n));
  double worstProject = 0, worstUndistort = 0;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    worstProject =
        std::max({worstProject, std::fabs(pixels[i].X - out[2 * i]), std::fabs(pixels[i].Y - out[2 * i + 1])});
    TVector2d xy;
    c.PixelToImagePlane(pixels[i], xy);
    // The undistorted half starts at 2n = 2000, so point i has its x at 2000 + 2i and its y right
    // after. The millimetres from PixelToImagePlane are converted to pixels to match.
    const size_t k = 2 * static_cast<size_t>(n) + 2 * i;
    worstUndistort = std::max({worstUndistort, std::fabs((xy.X + c.PrincipalPointX) / s - out[k]),
                               std::fabs((xy.Y + c.PrincipalPointY) / s - out[k + 1])});
  }
  EXPECT_LT(worstProject, 1e-6);
  EXPECT_LT(worstUndistort, 1e-5);
}

TEST(CameraModel, UndistortRadiusFactorSolvesTheCubicLikeNumpy) {
  TTempDir dir;
  struct TCase {
    double K1, Rd;
  };
  // Positive k1 always has delta > 0 and one real root; a negative k1 has
  // three real roots (delta < 0) up to the radius 2 / (3 sqrt(-3 k1)) where
  // the distortion turns back.
  const TCase cases[] = {{0.002, 0.5}, {0.002, 6}, {0.5, 3}, {-0.002, 0.5}, {-0.002, 4}, {-0.01, 3.7}, {-0.01, 3.8}};
  std::vector<double> input;
  for (const TCase& t : cases) input.insert(input.end(), {t.K1, t.Rd});
  // The cubic is k1 r^3 + r - rd = 0. For every case the script prints the number of real roots
  // and then three values, padded with nan, so that each case takes exactly four numbers.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
for i in range(len(data) // 2):
    k1, rd = num(), num()
    roots = np.roots([k1, 0.0, 1.0, -rd])
    real = sorted(r.real for r in roots if abs(r.imag) < 1e-9 * max(1.0, abs(r)))
    print(len(real), ' '.join('%.15e' % r for r in real), end=' ')
    print(' '.join('nan' for i in range(3 - len(real))))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(out.size(), 4 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    TzeCameraModelStandard c;
    c.Kappa1 = cases[i].K1;
    // UndistortRadiusFactor returns the ratio of undistorted to distorted radius, hence the
    // multiplication by Rd. For k1 = 0.5 and Rd = 3 the root is about 1.456.
    const double ru = c.UndistortRadiusFactor(cases[i].Rd) * cases[i].Rd;
    // These two values serve the failure message alone and show which branch of the cubic a case
    // falls in: k1 = -0.01 with Rd = 3.7 gives -37037 + 34225, so delta is negative.
    const double a = cases[i].Rd / (2 * cases[i].K1), delta = std::pow(1 / (3 * cases[i].K1), 3) + a * a;
    SCOPED_TRACE("k1 " + std::to_string(cases[i].K1) + " rd " + std::to_string(cases[i].Rd) + " delta " +
                 std::to_string(delta));
    bool isRoot = false;
    // The loop stops at the printed root count, which keeps the nan padding out of the comparison.
    // The tolerance becomes relative for radii above 1.
    for (int k = 0; k < static_cast<int>(out[4 * i]); ++k)
      isRoot = isRoot || std::fabs(ru - out[4 * i + 1 + static_cast<size_t>(k)]) < 1e-9 * std::max(1.0, std::fabs(ru));
    EXPECT_TRUE(isRoot) << "ru " << ru;
    // Putting the radius back into the distortion formula checks it independently of numpy.
    EXPECT_NEAR(cases[i].K1 * ru * ru * ru + ru, cases[i].Rd, 1e-9);
  }
  // Beyond the turning radius the cubic has no positive root: the radius of
  // the turn is taken.
  TzeCameraModelStandard c;
  c.Kappa1 = -0.01;
  // The turn is where the derivative 1 + 3 k1 r^2 is zero, so r = sqrt(1 / 0.03) = 5.7735. Its
  // distorted radius is about 3.849, which 4 exceeds; the factor there is about 1.443.
  EXPECT_DOUBLE_EQ(c.UndistortRadiusFactor(4) * 4, std::sqrt(1 / 0.03));
}

TEST(CameraModel, ParameterVectorScalesAndDetectsChange) {
  TzeCameraModelStandard c = PosedCamera(2);
  SetSmallDistortion(c);
  // The two leading slots stand for the parameters of something else in a shared vector.
  // GetParameters must leave them alone and grow the vector by its own 15 entries from index 2.
  TParameterVector v(2, -1);
  c.GetParameters(v, 2);
  ASSERT_EQ(v.size(), 2u + 15u);
  EXPECT_EQ(v[0], -1);
  // Relative to the start index the rotations are at 0 to 2, the translation at 3 to 5 and the
  // focal length at 6. The small coefficients are stored scaled up: 1000 * 2e-4 = 0.2 and 10000 *
  // -3e-6 = -0.03.
  EXPECT_EQ(v[2 + 2], 0.1);
  EXPECT_EQ(v[2 + 5], 100);
  EXPECT_EQ(v[2 + 6], 20);
  EXPECT_DOUBLE_EQ(v[2 + 9], 0.2);     // 1000 k1
  EXPECT_DOUBLE_EQ(v[2 + 10], -0.03);  // 10000 k2
  EXPECT_DOUBLE_EQ(v[2 + 13], 0.05);   // ox

  TzeCameraModelStandard other = PosedCamera(2);
  other.SetCachedVector({}, 5);
  // The return value says whether anything changed. The pose matches already but the distortion is
  // new, so the result is true and the cached vector is dropped.
  EXPECT_TRUE(other.SetParameters(v, 2));
  EXPECT_FALSE(other.IsCached(5));
  EXPECT_DOUBLE_EQ(other.Kappa2, c.Kappa2);
  EXPECT_DOUBLE_EQ(other.PrincipalPointOffset.Y, c.PrincipalPointOffset.Y);
  other.SetCachedVector({}, 5);
  // The same vector a second time changes nothing, so the result is false and the cache survives.
  // A caller can use this to skip recomputation.
  EXPECT_FALSE(other.SetParameters(v, 2));
  EXPECT_TRUE(other.IsCached(5));
  v[2 + 6] = 21;
  EXPECT_TRUE(other.SetParameters(v, 2));
  EXPECT_EQ(other.GetFocalLength(), 21);
  // Reading 15 parameters from index 2 needs 17 entries; with 16 the call throws.
  EXPECT_THROW(other.SetParameters(TParameterVector(16), 2), EInvalidArgument);

  // Intrinsic only, lens model 0: f, cx, cy, 1000 k1; a new k1 rebuilds the table.
  TzeCameraModelStandard zero;
  zero.SetLensModel(0);
  // Parameter set 0 leaves out the six extrinsic values, so the focal length comes first in the
  // vector and 1000 k1 is at index 3.
  zero.ParameterSet = 0;
  EXPECT_EQ(zero.ParameterCount(), 4);
  TParameterVector w;
  zero.GetParameters(w, 0);
  ASSERT_EQ(w.size(), 4u);
  w[3] = 0.5;
  EXPECT_TRUE(zero.SetParameters(w, 0));
  EXPECT_EQ(zero.Kappa1, 0.0005);
  // No BuildUndistortTable call is made here: a table left over from k1 = 0 would give a factor of
  // 1 and miss the directly solved one.
  EXPECT_NEAR(zero.LookupUndistortFactor(2.5), zero.UndistortRadiusFactor(2.5), 1e-5);
  // With Optimize off the camera has no parameters in the vector, so nothing is read and no change
  // is reported.
  zero.Optimize = false;
  EXPECT_FALSE(zero.SetParameters(w, 0));
}

// A camera with every item set to a value that "%5.12f" keeps exactly enough.
TzeCameraModelStandard ItemCamera() {
  TzeCameraModelStandard c = PosedCamera(2);
  SetSmallDistortion(c);
  // These values differ from the defaults (20 mm, alpha 1, 1280 x 1024, 0.006 mm), so an item lost
  // in writing or reading shows up in ExpectSameItems.
  c.SetFocalLength(16.123456789012);
  c.Alpha = 1.000123;
  c.PrincipalPointX = 3.9;
  c.PrincipalPointY = 3.0;
  c.Height = 960;
  c.Width = 1200;
  c.PixelSizeX = c.PixelSizeY = 0.0055;
  c.LaserUsedForCalibration = 2;
  c.DotPlateCalibData = "plate 7";
  return c;
}

void ExpectSameItems(const TzeCameraModelStandard& a, const TzeCameraModelStandard& b) {
  // Twelve decimals round by at most 5e-13, which fits within this tolerance. The lens model
  // itself is not compared.
  const double tol = 1e-12;
  EXPECT_EQ(a.LaserUsedForCalibration, b.LaserUsedForCalibration);
  EXPECT_EQ(a.DotPlateCalibData, b.DotPlateCalibData);
  EXPECT_EQ(a.Height, b.Height);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_NEAR(a.PixelSizeX, b.PixelSizeX, tol);
  EXPECT_NEAR(a.PixelSizeY, b.PixelSizeY, tol);
  EXPECT_NEAR(a.RotationX, b.RotationX, tol);
  EXPECT_NEAR(a.RotationY, b.RotationY, tol);
  EXPECT_NEAR(a.RotationZ, b.RotationZ, tol);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.Translation[i], b.Translation[i], tol);
  EXPECT_NEAR(a.FocalLength, b.FocalLength, tol);
  EXPECT_NEAR(a.Kappa1, b.Kappa1, tol);
  EXPECT_NEAR(a.Kappa2, b.Kappa2, tol);
  EXPECT_NEAR(a.Phi1, b.Phi1, tol);
  EXPECT_NEAR(a.Phi2, b.Phi2, tol);
  EXPECT_NEAR(a.PrincipalPointOffset.X, b.PrincipalPointOffset.X, tol);
  EXPECT_NEAR(a.PrincipalPointOffset.Y, b.PrincipalPointOffset.Y, tol);
  EXPECT_NEAR(a.Alpha, b.Alpha, tol);
  EXPECT_NEAR(a.PrincipalPointX, b.PrincipalPointX, tol);
  EXPECT_NEAR(a.PrincipalPointY, b.PrincipalPointY, tol);
}

std::string CameraItems(const TzeCameraModelStandard& c) {
  return WriteItems("Camera_0", [&](TXMLHandler& h, pugi::xml_node node) { c.WriteToXML(h, node); });
}

TEST(CameraModelItems, WrittenItemsReadBackWithEitherSeparator) {
  TTempDir dir;
  const TzeCameraModelStandard written = ItemCamera();
  const std::string text = CameraItems(written);
  EXPECT_NE(text.find("<Focal_length>16.123456789012</Focal_length>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Version>200</Version>"), std::string::npos);
  // The lens model number is not stored. The Lens_model element only groups the coefficients, so a
  // reader has to set the model itself.
  EXPECT_EQ(text.find("LensModel"), std::string::npos);
  EXPECT_EQ(calibtest::XmllintErrors(dir, text), "");

  // The element order of the stored items.
  const char* order[] = {"Version",
                         "Laser_used_for_calibration",
                         "DotPlateCalibData",
                         "Extrinsic_parameters",
                         "Rotation_X",
                         "Translation_Z",
                         "Focal_length",
                         "Height",
                         "Width",
                         "PixelDimension",
                         "Lens_model",
                         "Kappa_1",
                         "Kappa_2",
                         "Phi_1",
                         "Phi_2",
                         "Principal_point_Offset_X",
                         "Principal_point_Offset_Y",
                         "Alpha",
                         "Principal_point_X",
                         "Principal_point_Y"};
  // Each search starts at the previous hit, so a name is found only if it follows its predecessor.
  // The angle brackets keep a name from matching inside a longer one.
  size_t at = 0;
  for (const char* name : order) {
    const size_t next = text.find(std::string("<") + name + ">", at);
    ASSERT_NE(next, std::string::npos) << name << " missing or out of order";
    at = next;
  }

  for (const std::string& variant : {text, calibtest::WithCommaDecimals(text)}) {
    auto doc = ParseItems(variant, "Camera_0");
    TzeCameraModelStandard read;
    // Set before reading because the items do not carry it. Under the default model 1 the
    // principal point offset would be ignored and the projections below would differ.
    read.SetLensModel(2);
    read.ReadFromXML(*doc.Handler, doc.Node);
    EXPECT_TRUE(read.Valid);
    ExpectSameItems(read, written);
    TVector2d a, b;
    read.ProjectPoint({3, 4, 5}, a);
    written.ProjectPoint({3, 4, 5}, b);
    EXPECT_NEAR(a.X, b.X, 1e-8);
    EXPECT_NEAR(a.Y, b.Y, 1e-8);
  }
}

// The camera element of a written camera with elements removed and texts replaced.
std::string EditedItems(const std::vector<std::string>& removed,
                        const std::vector<std::pair<std::string, std::string>>& replaced = {}) {
  std::string text = CameraItems(ItemCamera());
  // A null text removes the element, any other text replaces its content. Removals come first, so
  // a name must not appear in both lists.
  for (const std::string& name : removed) text = calibtest::EditItems(text, "Camera_0", name, nullptr);
  for (const auto& [name, value] : replaced) text = calibtest::EditItems(text, "Camera_0", name, value.c_str());
  return text;
}

TEST(CameraModelItems, OptionalElements) {
  struct TCase {
    std::vector<std::string> Removed;
    double Kappa2, Phi1, Phi2, OffsetX, OffsetY;
    int32_t Height;
  };
  const TCase cases[] = {
      {{"Kappa_2", "Phi_1", "Phi_2"}, 0, 0, 0, 0.05, -0.03, 960},
      {{"Principal_point_Offset_Y"}, -3e-6, 4e-5, -2e-5, 0, 0, 960},
      {{"Principal_point_Offset_X", "Principal_point_Offset_Y", "Height", "DotPlateCalibData"},
       -3e-6,
       4e-5,
       -2e-5,
       0,
       0,
       1024},
  };
  for (const TCase& t : cases) {
    auto doc = ParseItems(EditedItems(t.Removed), "Camera_0");
    TzeCameraModelStandard read;
    // The nonzero start values show that a missing coefficient is reset to 0 and does not keep its
    // old value. A missing Height, in contrast, leaves a new camera at 1024 instead of the stored
    // 960.
    read.Kappa2 = read.Phi1 = 9;
    read.ReadFromXML(*doc.Handler, doc.Node);
    EXPECT_NEAR(read.Kappa2, t.Kappa2, 1e-15);
    EXPECT_NEAR(read.Phi1, t.Phi1, 1e-15);
    EXPECT_NEAR(read.Phi2, t.Phi2, 1e-15);
    EXPECT_NEAR(read.PrincipalPointOffset.X, t.OffsetX, 1e-15);
    EXPECT_NEAR(read.PrincipalPointOffset.Y, t.OffsetY, 1e-15);
    EXPECT_EQ(read.Height, t.Height);
    EXPECT_EQ(read.Width, 1200);
  }
}

TEST(CameraModelItems, BadItemsRaiseAndChangeNothing) {
  struct TCase {
    std::string Text;
    std::string Error;
  };
  // The messages name at most two parents of the missing field, so direct children show
  // Calibrations/Camera_0 and nested ones start at Camera_0. If the whole extrinsic group is gone,
  // the first field in it is reported without a path. Principal_point_Y is last in the stored
  // order, so its failure proves that earlier items are not applied as they are read.
  const TCase cases[] = {
      {EditedItems({}, {{"Version", "201"}}),
       "zeCameraModelStandardUnit: Version of calibration file is 201, it should be 200"},
      {EditedItems({}, {{"Version", "two hundred"}}),
       "zeCameraModelStandardUnit: Version of calibration file is two hundred, it should be 200"},
      {EditedItems({"Version"}), "The XML-field Calibrations/Camera_0/Version does not exist."},
      {EditedItems({"Focal_length"}), "The XML-field Calibrations/Camera_0/Focal_length does not exist."},
      {EditedItems({"Alpha"}), "The XML-field Camera_0/Lens_model/Alpha does not exist."},
      {EditedItems({"Translation_Z"}), "The XML-field Camera_0/Extrinsic_parameters/Translation_Z does not exist."},
      {EditedItems({"Extrinsic_parameters"}), "The XML-field Rotation_X does not exist."},
      {EditedItems({}, {{"Principal_point_Y", "3.0.1"}}), "'3.0.1' is not a valid floating point value"},
      {EditedItems({}, {{"Width", "wide"}}), "'wide' is not a valid integer value"},
  };
  for (const TCase& t : cases) {
    // A valid camera that fails to read keeps every value it had.
    TzeCameraModelStandard c = PosedCamera(1);
    c.SetValid(true);
    // The entry comes after SetValid, which would clear it. That it is still there after the
    // failed read shows that no changing setter ran.
    c.SetCachedVector({1, 1, 1}, 4);
    const TzeCameraModelStandard before = c;
    auto doc = ParseItems(t.Text, "Camera_0");
    EXPECT_EQ(ErrorOf([&] { c.ReadFromXML(*doc.Handler, doc.Node); }), t.Error);
    EXPECT_TRUE(c.Valid);
    EXPECT_TRUE(c.IsCached(4));
    ExpectSameItems(c, before);
  }
}

TEST(CameraModelReport, LinesAndParameterText) {
  TzeCameraModelStandard c;
  // The translation (0, 3, 4) has length 5, which is the distance to the origin expected in the
  // report and in the parameter text.
  c.SetExtrinsic({0, 3, 4}, 0.5, 0, 0);
  c.ParameterSet = 1;
  c.SetLensModel(0);  // six standard deviations only
  ASSERT_EQ(c.StdDevs.size(), 6u);
  // In this setup entry 4 belongs to the focal length, as the report line with +/- 0.25000
  // confirms; the other deviations stay 0.
  c.StdDevs[4] = 0.25;
  TStringList log;
  log.Add("fit log");
  // The camera borrows the pointer, so log must outlive the WriteReport call. Its lines come
  // before the report's own, which makes 1 + 14 = 15 lines.
  c.LogLines = &log;
  TStringList lines;
  c.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 15);
  EXPECT_EQ(lines[0], "fit log");
  EXPECT_EQ(lines[1], std::string(61, '-'));
  EXPECT_EQ(lines[3], "Camera rotation around X axis: 0.50000 +/- 0.00000 rad.");
  EXPECT_EQ(lines[9], "Camera distance to origo: 5.00000 mm");
  EXPECT_EQ(lines[10], "Focal length: 20.00000 +/- 0.25000 mm");
  EXPECT_EQ(lines[11], "Lens distortion kappa1: 0.0000E+000 +/- 0.0000E+000 ");
  EXPECT_EQ(lines[13], "Principal point X: 3.84000  +/- 0.00000 mm (640.00 pixels)");

  std::string s;
  c.AppendParameterText(s);
  // The fields are the three rotations, the translation, the distance, the focal length, kappa1,
  // alpha and the principal point. Each is followed by a blank, including the last.
  EXPECT_EQ(s,
            "5.00000E-001 0.00000E+000 0.00000E+000 0.00000E+000 3.00000E+000 4.00000E+000 5.00000E+000 "
            "2.00000E+001 0.00000E+000 1.00000E+000 3.84000E+000 3.07200E+000 ");
  TzeCameraModelStandard two = PosedCamera(2);
  TStringList twoLines;
  two.WriteReport(twoLines);
  // There is no log here, so the 14 lines of model 0 plus five for kappa2, phi1, phi2 and the two
  // offsets give 19.
  EXPECT_EQ(twoLines.Count(), 19);
  EXPECT_EQ(twoLines[15], "PrincipalPointOffset Y: 0.0000E+000 ");
}

}  // namespace
