// The standard camera model: projection, distortion and its inverse, the
// plane homography, the fit parameters, the calibration items and the report.

#include "scanner/calibration/zeCameraModelStandardUnit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "model/core/ijUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Maps points between the world, the image plane and pixels for a pinhole camera with one of three
// lens distortion models, and offers its settings to a fit and to calibration documents. Forward,
// ProjectPoint applies pose and perspective, and ImagePlaneToPixel adds the distortion. Backward,
// PixelToImagePlane removes it, through a table for lens model 0 and by iteration for 1 and 2. The
// derived matrices need UpdateRotation first and UpdateProjection second after a change of pose.
// The table of lens model 0 has to follow Kappa1.
WB_REGISTER_CLASS(TzeCameraModelStandard);

namespace {

// The intrinsic parameter counts of the lens models 0, 1, 2.
constexpr int32_t kIntrinsicCounts[3] = {4, 7, 9};
// The distortion never moves a point by more than this many pixels.
constexpr double kMaxDistortionPixels = 40;

}  // namespace

// One evaluation of the distortion with its first and second derivatives, so that
// UndistortIteratively gets all it needs for a step from a single call to Distort.
struct TzeCameraModelStandard::TDistortion {
  double A = 0, B = 0;    // the point distorted (offset included)
  double Dx = 0, Dy = 0;  // its distorted position
  // Jacobian entries; dDx/db equals dDy/da.
  double DxDa = 0, DxDb = 0, DyDb = 0;
  // Second derivatives of Dx and Dy.
  double DxAa = 0, DxAb = 0, DxBb = 0, DyAa = 0, DyAb = 0, DyBb = 0;
};

TzeCameraModelStandard::TzeCameraModelStandard() {
  SetLensModel(1);
  SetDefaults();
  lastParameters_.clear();
  ParameterSet = 2;
}

void TzeCameraModelStandard::SetLensModel(uint8_t value) {
  // Any other model would leave the pixel of ImagePlaneToPixel unwritten.
  if (value > 2)
    throw EInvalidArgument(Format("zeCameraModelStandardUnit: Unknown lens model %d", {static_cast<int>(value)}));
  lensModel_ = value;
  // Sized after lensModel_ is stored, because ParameterCount reads it. Earlier deviations are
  // dropped.
  StdDevs.assign(static_cast<size_t>(std::max(ParameterCount(), 0)), 0.0);
}

int32_t TzeCameraModelStandard::ParameterCount() const {
  if (!Optimize) return 0;
  // Set 1 is the pose alone: three angles and three translations. The counts must match the slots
  // that GetParameters fills.
  if (ParameterSet == 1) return 6;
  if (ParameterSet == 0 || ParameterSet == 2) return kIntrinsicCounts[lensModel_] + ExtrinsicParameterCount();
  return 0;
}

void TzeCameraModelStandard::SetDefaults() {
  FocalLength = 20;
  Kappa1 = Kappa2 = 0;
  Phi1 = Phi2 = 0;
  PrincipalPointOffset = {0, 0};
  Alpha = 1;
  Height = 1024;
  Width = 1280;
  PixelSizeX = PixelSizeY = 0.006;
  // The principal point is kept in the unit of the pixel size, not in pixels: 1280 * 0.006 / 2 =
  // 3.84 is the middle of the image.
  PrincipalPointX = Width * PixelSizeX / 2;
  PrincipalPointY = Height * PixelSizeY / 2;
  SetValid(false);
}

void TzeCameraModelStandard::GetPosition(TVector3d& c) const {
  if (!Valid) throw Exception("Invalid camera parameters. i.e. not calibrated or loaded");
  TMatrix3x3d rt;
  MatrixTransposed3x3d(rotation_, rt);
  // The camera centre c is the world point that maps to the camera origin: R c + t = 0, so c =
  // -R^T t. Without rotation, t = (0, 0, 500) gives (0, 0, -500).
  const TVector3d p = VectorTransform3x3d(Translation, rt);
  c = {-p.X, -p.Y, -p.Z};
}

// Builds diag(f, f, 1) [R | t], which leads to undistorted image-plane coordinates. It also
// refreshes inverseRotation_ and both camera/world matrices, so rotation_ must be current when it
// runs.
void TzeCameraModelStandard::GetProjectionMatrix(TMatrix4x4d& p) {
  const double k[3] = {FocalLength, FocalLength, 1};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) p[r][c] = k[r] * rotation_[r][c];
    p[r][3] = k[r] * Translation[r];
  }
  p[3] = {0, 0, 0, 1};
  MatrixTransposed3x3d(rotation_, inverseRotation_);
  const TVector3d back = VectorTransform3x3d(Translation, inverseRotation_);
  cameraToWorld_ = Matrix3x3dTo4x4d(inverseRotation_);
  worldToCamera_ = Matrix3x3dTo4x4d(rotation_);
  for (int r = 0; r < 3; ++r) {
    cameraToWorld_[r][3] = -back[r];
    worldToCamera_[r][3] = Translation[r];
  }
}

void TzeCameraModelStandard::UpdateRotation() { rotation_ = EulerToMatrix3x3d(RotationX, RotationY, RotationZ); }

void TzeCameraModelStandard::UpdateProjection() {
  TMatrix4x4d p;
  GetProjectionMatrix(p);
  // For points on the plane z = 0 the third column drops out, so columns 0, 1 and 3 map (x, y, 1)
  // to the image plane, and the inverse maps back.
  for (int r = 0; r < 3; ++r) homography_[r] = {p[r][0], p[r][1], p[r][3]};
  inverseHomography_ = homography_;
  MatrixInvert3x3d(inverseHomography_);
}

void TzeCameraModelStandard::SetFocalLength(double f) {
  FocalLength = f;
  CacheValid = false;
}

void TzeCameraModelStandard::SetExtrinsic(const TVector3d& t, double rotX, double rotY, double rotZ) {
  Translation = t;
  RotationX = rotX;
  RotationY = rotY;
  RotationZ = rotZ;
  CacheValid = false;
  UpdateRotation();
  UpdateProjection();
}

void TzeCameraModelStandard::GetExtrinsic(TVector3d& t, double& rotX, double& rotY, double& rotZ) const {
  t = Translation;
  rotX = RotationX;
  rotY = RotationY;
  rotZ = RotationZ;
}

void TzeCameraModelStandard::SetImageFormat(int32_t height, int32_t width, float pixelSizeX, float pixelSizeY) {
  Height = height;
  Width = width;
  PixelSizeX = pixelSizeX;
  PixelSizeY = pixelSizeY;
  Alpha = 1;
  // Puts the principal point at the image centre, replacing a calibrated one. The undistortion
  // table stays usable, as its factors depend only on Kappa1 and the radius, and it keeps its own
  // range.
  PrincipalPointX = Width * PixelSizeX / 2;
  PrincipalPointY = Height * PixelSizeY / 2;
  CacheValid = false;
  UpdateProjection();
}

void TzeCameraModelStandard::ResetLensDistortion() {
  Kappa1 = Kappa2 = 0;
  Phi1 = Phi2 = 0;
  PrincipalPointOffset = {0, 0};
}

// ---------------------------------------------------------------------------
// Projection and distortion

TzeCameraModelStandard::TDistortion TzeCameraModelStandard::Distort(double x, double y) const {
  TDistortion d;
  double a = x, b = y;
  // Only lens model 2 shifts the distortion centre. The arguments x and y stay unshifted, so
  // solving for them in UndistortIteratively takes the offset out again.
  if (lensModel_ == 2) {
    a += PrincipalPointOffset.X;
    b += PrincipalPointOffset.Y;
  }
  const double k1 = Kappa1, k2 = Kappa2, p1 = Phi1, p2 = Phi2;
  const double r2 = a * a + b * b;
  // The radial factor; Phi1 and Phi2 add the tangential part below. With Kappa1 = 0.001 and the
  // rest 0, (3, 4) has r2 = 25 and t = 1.025 and lands at (3.075, 4.1).
  const double t = 1 + k1 * r2 + k2 * r2 * r2;
  d.A = a;
  d.B = b;
  d.Dx = a * t + 2 * p1 * a * b + p2 * (r2 + 2 * a * a);
  d.Dy = b * t + 2 * p2 * a * b + p1 * (r2 + 2 * b * b);
  // Analytic derivatives of the two expressions above. A change to the distortion must be repeated
  // here, or the solver steps in wrong directions. Because the cross derivatives are equal, DyAa
  // and DyAb can be copied.
  d.DxDa = t + 2 * k1 * a * a + 4 * k2 * r2 * a * a + 2 * p1 * b + 6 * p2 * a;
  d.DyDb = t + 2 * k1 * b * b + 4 * k2 * r2 * b * b + 2 * p2 * a + 6 * p1 * b;
  d.DxDb = 2 * k1 * a * b + 4 * k2 * r2 * a * b + 2 * p1 * a + 2 * p2 * b;
  d.DxAa = 6 * k1 * a + 12 * k2 * r2 * a + 8 * k2 * a * a * a + 6 * p2;
  d.DxAb = 2 * k1 * b + 4 * k2 * r2 * b + 8 * k2 * a * a * b + 2 * p1;
  d.DxBb = 2 * k1 * a + 4 * k2 * r2 * a + 8 * k2 * a * b * b + 2 * p2;
  d.DyAa = d.DxAb;
  d.DyAb = d.DxBb;
  d.DyBb = 6 * k1 * b + 12 * k2 * r2 * b + 8 * k2 * b * b * b + 6 * p1;
  return d;
}

void TzeCameraModelStandard::ImagePlaneToPixel(const TVector2d& xy, TVector2d& pixel) const {
  double a, b, xd, yd;
  if (lensModel_ == 0) {
    a = xy.X;
    b = xy.Y;
    const double s = 1 + Kappa1 * (a * a + b * b);
    xd = static_cast<float>(a * s);
    yd = static_cast<float>(b * s);
  } else {
    const TDistortion d = Distort(xy.X, xy.Y);
    a = d.A;
    b = d.B;
    xd = d.Dx;
    yd = d.Dy;
  }
  const double sx = PixelSizeX, sy = PixelSizeY;
  // The limit is measured from the undistorted point, offset included: with a pixel size of 0.006,
  // 40 pixels are 0.24. It bounds the polynomial, which grows quickly with the radius.
  xd = std::clamp(xd, a - kMaxDistortionPixels * sx, a + kMaxDistortionPixels * sx);
  yd = std::clamp(yd, b - kMaxDistortionPixels * sy, b + kMaxDistortionPixels * sy);
  pixel = {(Alpha * xd + PrincipalPointX) / sx, (yd + PrincipalPointY) / sy};
}

// Searches for the point whose distorted position is (xd, yd) by minimizing the squared distance
// between the two. The best point found is returned even when the stop limit was not reached.
void TzeCameraModelStandard::UndistortIteratively(double xd, double yd, TVector2d& xy) const {
  auto error = [&](double px, double py) {
    const TDistortion d = Distort(px, py);
    const double rx = d.Dx - xd, ry = d.Dy - yd;
    return rx * rx + ry * ry;
  };
  double px = xd, py = yd;
  {
    // One gradient step from the distorted position, taken without checking that it helps. The
    // Jacobian is symmetric, so it can stand in for its own transpose.
    const TDistortion d = Distort(px, py);
    const double rx = d.Dx - xd, ry = d.Dy - yd;
    px -= d.DxDa * rx + d.DxDb * ry;
    py -= d.DxDb * rx + d.DyDb * ry;
  }
  double best = error(px, py);
  // The error is a squared distance, so this limit means 0.00001 of a pixel.
  const double stop = 1e-10 * PixelSizeX * PixelSizeX;
  for (int round = 0; round < 11; ++round) {
    const TDistortion d = Distort(px, py);
    const double rx = d.Dx - xd, ry = d.Dy - yd;
    const double gx = d.DxDa * rx + d.DxDb * ry;
    const double gy = d.DxDb * rx + d.DyDb * ry;
    // Hessian of half the squared error: the Jacobian product plus the residual times the second
    // derivatives. The gradient leaves out the same factor 2, so it cancels in the Newton step.
    const double h[2][2] = {{d.DxDa * d.DxDa + d.DxDb * d.DxDb + rx * d.DxAa + ry * d.DyAa,
                             d.DxDa * d.DxDb + d.DxDb * d.DyDb + rx * d.DxAb + ry * d.DyAb},
                            {d.DxDa * d.DxDb + d.DxDb * d.DyDb + rx * d.DxAb + ry * d.DyAb,
                             d.DxDb * d.DxDb + d.DyDb * d.DyDb + rx * d.DxBb + ry * d.DyBb}};
    TVector2d n;
    SolveLinear2x2d(h, {gx, gy}, n);
    double s = 1, last = best;
    for (int trial = 0; trial < 21; ++trial) {
      // The Newton step is tried once. If it does not lower the error, gradient steps of 1/2, 1/4
      // and so on down to 2^-20 follow, and the first that improves is taken. If none does, the
      // point stays.
      const double tx = trial == 0 ? px - n.X : px - s * gx;
      const double ty = trial == 0 ? py - n.Y : py - s * gy;
      last = error(tx, ty);
      if (last < best) {
        best = last;
        px = tx;
        py = ty;
        break;
      }
      s /= 2;
    }
    if (last < stop) break;
  }
  xy = {px, py};
}

void TzeCameraModelStandard::PixelToImagePlane(const TVector2d& pixel, TVector2d& xy) const {
  const double xd = (pixel.X * PixelSizeX - PrincipalPointX) / Alpha;
  const double yd = pixel.Y * PixelSizeY - PrincipalPointY;
  if (lensModel_ == 0) {
    // UndistortRadiusFactor divides by Kappa1, so a value of 0 has to leave here; the position
    // then needs no correction.
    if ((xd == 0 && yd == 0) || Kappa1 == 0) {
      xy = {xd, yd};
      return;
    }
    const double f = LookupUndistortFactor(std::sqrt(xd * xd + yd * yd));
    xy = {xd * f, yd * f};
    return;
  }
  // Lens models 1 and 2 are undistorted only for pixels inside the image, with Width and Height
  // themselves outside. Other pixels, and NaN through the negated test, get the distorted position
  // back.
  if (!(pixel.X >= 0 && pixel.X < Width && pixel.Y >= 0 && pixel.Y < Height)) {
    xy = {xd, yd};
    return;
  }
  UndistortIteratively(xd, yd, xy);
}

void TzeCameraModelStandard::ProjectPoint(const TVector3d& p, TVector2d& pixel) const {
  // The depth q.Z must not be 0. With f = 20, q = (50, 0, 500) gives an image-plane X of 2;
  // without distortion and with the default format that is pixel (2 + 3.84) / 0.006 = 973.3.
  const TVector3d q = VectorAdd3d(VectorTransform3x3d(p, rotation_), Translation);
  ImagePlaneToPixel({FocalLength * q.X / q.Z, FocalLength * q.Y / q.Z}, pixel);
}

void TzeCameraModelStandard::ProjectPlanePoint(const TVector2d& xy, TVector2d& pixel) const {
  ProjectPoint({xy.X, xy.Y, 0}, pixel);
}

void TzeCameraModelStandard::PixelToPlanePoint(const TVector2d& pixel, TVector2d& xy) const {
  TVector2d u;
  PixelToImagePlane(pixel, u);
  const TMatrix3x3d& hi = inverseHomography_;
  // The denominator reaches 0 when the viewing ray is parallel to the plane. The matrix is the one
  // from the last UpdateProjection.
  const double w = 1 / (hi[2][0] * u.X + hi[2][1] * u.Y + hi[2][2]);
  xy = {(hi[0][0] * u.X + hi[0][1] * u.Y + hi[0][2]) * w, (hi[1][0] * u.X + hi[1][1] * u.Y + hi[1][2]) * w};
}

void TzeCameraModelStandard::PixelToRay(const TVector2d& pixel, TVector3d& d) const {
  TVector2d u;
  PixelToImagePlane(pixel, u);
  TMatrix3x3d rt;
  MatrixTransposed3x3d(rotation_, rt);
  // The camera direction (u, f) is made unit length and turned into world axes by the transposed
  // rotation. The ray starts at the point GetPosition returns.
  d = VectorTransform3x3d(VectorNormalize3d({u.X, u.Y, FocalLength}), rt);
}

void TzeCameraModelStandard::ImagePlaneToPlanePoint(const TVector2d& xy, TVector2d& planeXY) const {
  const TMatrix3x3d& r = rotation_;
  // Solves R (X, Y, 0) + t = depth * (x / f, y / f, 1) for X, Y and the depth. The depth moves to
  // the left side, hence the negative third column, and t to the right, hence the negated result.
  // The cached homography is not used.
  TMatrix3x3d m{
      {{r[0][0], r[0][1], -xy.X / FocalLength}, {r[1][0], r[1][1], -xy.Y / FocalLength}, {r[2][0], r[2][1], -1}}};
  MatrixInvert3x3d(m);
  const TVector3d s = VectorTransform3x3d(Translation, m);
  planeXY = {-s.X, -s.Y};
}

// ---------------------------------------------------------------------------
// Lens model 0

double TzeCameraModelStandard::UndistortRadiusFactor(double rd) const {
  // Inverts rd = ru (1 + k1 ru^2), a cubic in ru, in closed form; k1 and rd must not be 0. For k1
  // = 0.001, ru = 10 distorts to 11, so rd = 11 returns 10 / 11, about 0.909.
  const double k1 = Kappa1;
  const double a = rd / (2 * k1);
  const double delta = std::pow(1 / (3 * k1), 3) + a * a;
  double ru;
  if (delta >= 0) {
    const double q = std::sqrt(delta);
    ru = std::cbrt(a + q) + std::cbrt(a - q);
    // With negative k1 the distorted radius has a maximum. Beyond it the only real root is
    // negative, so the radius of the maximum, where 1 + 3 k1 ru^2 = 0, is used instead.
    if (ru < 0) ru = std::sqrt(-1 / (3 * k1));
  } else {
    const double w = std::sqrt(-delta);
    const double m = std::cbrt(std::sqrt(a * a + w * w));
    const double theta = std::atan2(w, a) / 3;
    // Three real roots, possible only for negative k1. This one goes to 0 together with rd and
    // grows up to the radius of the maximum.
    ru = m * (std::sqrt(3.0) * std::sin(theta) - std::cos(theta));
  }
  return ru / rd;
}

void TzeCameraModelStandard::BuildUndistortTable() {
  const double h = Height * PixelSizeY, w = Width * PixelSizeX;
  // With Alpha 1, the diagonal covers the distance from a principal point inside the image to each
  // of its pixels. The default format gives about 9.84 and a step of about 0.098.
  undistortMaxRadius_ = std::sqrt(h * h + w * w);
  undistortStep_ = undistortMaxRadius_ / 100;
  // Set by hand, since the formula would divide by a radius of 0.
  undistortTable_[0] = 1;
  for (int i = 1; i <= 100; ++i) undistortTable_[static_cast<size_t>(i)] = UndistortRadiusFactor(i * undistortStep_);
}

double TzeCameraModelStandard::LookupUndistortFactor(double r) const {
  // From the table's end on, and for NaN, the factor is computed. Inside, a radius of 2.5 steps
  // averages entries 2 and 3.
  if (!(r < undistortMaxRadius_)) return UndistortRadiusFactor(r);
  const double q = r / undistortStep_;
  const double i = std::trunc(q), t = q - i;
  const size_t k = static_cast<size_t>(i);
  return (1 - t) * undistortTable_[k] + t * undistortTable_[k + 1];
}

// ---------------------------------------------------------------------------
// Fit parameters

void TzeCameraModelStandard::GetParameters(TParameterVector& v, int32_t index) const {
  if (!Optimize) return;
  if (index < 0) throw EInvalidArgument("zeCameraModelStandardUnit: negative parameter index");
  const size_t need = static_cast<size_t>(index) + static_cast<size_t>(ParameterCount());
  if (v.size() < need) v.resize(need);
  size_t at = static_cast<size_t>(index);
  // Pose first, lens second. SetParameters reads the slots in this order, so the two methods must
  // change together.
  if (ParameterSet == 1 || ParameterSet == 2) {
    for (double value : {RotationX, RotationY, RotationZ, Translation.X, Translation.Y, Translation.Z}) v[at++] = value;
  }
  if (ParameterSet == 0 || ParameterSet == 2) {
    v[at++] = FocalLength;
    v[at++] = PrincipalPointX;
    v[at++] = PrincipalPointY;
    // A Kappa1 of 0.002 is stored as 2, and SetParameters divides by the same factors. Alpha has
    // no slot and is not fitted.
    v[at++] = 1000 * Kappa1;
    if (lensModel_ >= 1) {
      v[at++] = 10000 * Kappa2;
      v[at++] = 10000 * Phi1;
      v[at++] = 10000 * Phi2;
    }
    if (lensModel_ == 2) {
      v[at++] = PrincipalPointOffset.X;
      v[at++] = PrincipalPointOffset.Y;
    }
  }
}

bool TzeCameraModelStandard::SetParameters(const TParameterVector& v, int32_t index) {
  if (!Optimize) return false;
  const size_t count = static_cast<size_t>(ParameterCount());
  if (index < 0 || v.size() < static_cast<size_t>(index) + count)
    throw EInvalidArgument("zeCameraModelStandardUnit: parameter vector too short");
  bool changed = false;
  // A different count, as after a switch of lens model, is reported as a change even if the values
  // happen to match.
  if (lastParameters_.size() != count) {
    lastParameters_.resize(count);
    changed = true;
  }
  size_t at = static_cast<size_t>(index);
  for (size_t i = 0; i < count; ++i) {
    if (lastParameters_[i] != v[at + i]) {
      lastParameters_[i] = v[at + i];
      changed = true;
    }
  }
  if (ParameterSet == 1 || ParameterSet == 2) {
    RotationX = v[at++];
    RotationY = v[at++];
    RotationZ = v[at++];
    Translation.X = v[at++];
    Translation.Y = v[at++];
    Translation.Z = v[at++];
  }
  if (ParameterSet == 0 || ParameterSet == 2) {
    FocalLength = v[at++];
    PrincipalPointX = v[at++];
    PrincipalPointY = v[at++];
    const double k1 = v[at++] / 1000;
    if (lensModel_ == 0) {
      // The table follows k1; rebuilding it for an unchanged k1 would only
      // cost time inside a fit.
      if (k1 != Kappa1) {
        Kappa1 = k1;
        BuildUndistortTable();
      }
    } else {
      Kappa1 = k1;
      Kappa2 = v[at++] / 10000;
      Phi1 = v[at++] / 10000;
      Phi2 = v[at++] / 10000;
    }
    if (lensModel_ == 2) {
      PrincipalPointOffset.X = v[at++];
      PrincipalPointOffset.Y = v[at++];
    }
  }
  // Done for an unchanged vector too, so the matrices also pick up fields that were set directly
  // in between.
  UpdateRotation();
  UpdateProjection();
  if (changed) CacheValid = false;
  return changed;
}

// ---------------------------------------------------------------------------
// Calibration items

void TzeCameraModelStandard::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Read into a copy, so that a file failing halfway leaves this camera as it
  // was instead of half old and half new.
  TzeCameraModelStandard staged(*this);
  staged.ReadItems(handler, node);
  *this = staged;
}

void TzeCameraModelStandard::ReadItems(const TXMLHandler& handler, pugi::xml_node node) {
  const std::string version = handler.ReadRequiredText(node, "Version", 0);
  std::optional<int64_t> number = ParseInt(version);
  if (!number || *number != 200)
    throw Exception("zeCameraModelStandardUnit: Version of calibration file is " + TextExcerpt(version) +
                    ", it should be 200");
  LaserUsedForCalibration = XMLReadInt("Laser_used_for_calibration", handler, node);
  DotPlateCalibData = handler.ReadText(node, "DotPlateCalibData", 0);

  const pugi::xml_node extrinsic = handler.FindChild(node, "Extrinsic_parameters", 0);
  RotationX = XMLReadFloat("Rotation_X", handler, extrinsic);
  RotationY = XMLReadFloat("Rotation_Y", handler, extrinsic);
  RotationZ = XMLReadFloat("Rotation_Z", handler, extrinsic);
  Translation.X = XMLReadFloat("Translation_X", handler, extrinsic);
  Translation.Y = XMLReadFloat("Translation_Y", handler, extrinsic);
  Translation.Z = XMLReadFloat("Translation_Z", handler, extrinsic);

  FocalLength = XMLReadFloat("Focal_length", handler, node);
  CalibrationReadOptionalInt(handler, node, "Height", Height);
  CalibrationReadOptionalInt(handler, node, "Width", Width);
  double pixelSize;
  if (CalibrationReadOptionalReal(handler, node, "PixelDimension", pixelSize)) PixelSizeX = PixelSizeY = pixelSize;

  // The items do not say which lens model they belong to. lensModel_ stays as it is and is chosen
  // through SetLensModel.
  const pugi::xml_node lens = handler.FindChild(node, "Lens_model", 0);
  Kappa1 = XMLReadFloat("Kappa_1", handler, lens);
  // Cleared before the optional reads, so that a document without these items does not inherit the
  // previous lens.
  Kappa2 = Phi1 = Phi2 = 0;
  CalibrationReadOptionalReal(handler, lens, "Kappa_2", Kappa2);
  CalibrationReadOptionalReal(handler, lens, "Phi_1", Phi1);
  CalibrationReadOptionalReal(handler, lens, "Phi_2", Phi2);
  TVector2d offset{};
  // Both coordinates are needed; one alone counts as no offset.
  if (CalibrationReadOptionalReal(handler, lens, "Principal_point_Offset_X", offset.X) &&
      CalibrationReadOptionalReal(handler, lens, "Principal_point_Offset_Y", offset.Y))
    PrincipalPointOffset = offset;
  else
    PrincipalPointOffset = {0, 0};
  Alpha = XMLReadFloat("Alpha", handler, lens);
  PrincipalPointX = XMLReadFloat("Principal_point_X", handler, lens);
  PrincipalPointY = XMLReadFloat("Principal_point_Y", handler, lens);

  UpdateRotation();
  UpdateProjection();
  // Needs the Kappa1, image size and pixel size read above, so it cannot move further up.
  BuildUndistortTable();
  SetValid(true);
}

void TzeCameraModelStandard::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteText(handler, node, "Version", "200");
  CalibrationWriteInt(handler, node, "Laser_used_for_calibration", LaserUsedForCalibration);
  CalibrationWriteText(handler, node, "DotPlateCalibData", DotPlateCalibData);
  const pugi::xml_node extrinsic = CalibrationWriteGroup(handler, node, "Extrinsic_parameters");
  CalibrationWriteReal(handler, extrinsic, "Rotation_X", RotationX);
  CalibrationWriteReal(handler, extrinsic, "Rotation_Y", RotationY);
  CalibrationWriteReal(handler, extrinsic, "Rotation_Z", RotationZ);
  CalibrationWriteReal(handler, extrinsic, "Translation_X", Translation.X);
  CalibrationWriteReal(handler, extrinsic, "Translation_Y", Translation.Y);
  CalibrationWriteReal(handler, extrinsic, "Translation_Z", Translation.Z);
  CalibrationWriteReal(handler, node, "Focal_length", FocalLength);
  CalibrationWriteInt(handler, node, "Height", Height);
  CalibrationWriteInt(handler, node, "Width", Width);
  // One dimension stands for both axes: X is written, and reading assigns it to X and Y.
  CalibrationWriteReal(handler, node, "PixelDimension", PixelSizeX);
  const pugi::xml_node lens = CalibrationWriteGroup(handler, node, "Lens_model");
  CalibrationWriteReal(handler, lens, "Kappa_1", Kappa1);
  CalibrationWriteReal(handler, lens, "Kappa_2", Kappa2);
  CalibrationWriteReal(handler, lens, "Phi_1", Phi1);
  CalibrationWriteReal(handler, lens, "Phi_2", Phi2);
  CalibrationWriteReal(handler, lens, "Principal_point_Offset_X", PrincipalPointOffset.X);
  CalibrationWriteReal(handler, lens, "Principal_point_Offset_Y", PrincipalPointOffset.Y);
  CalibrationWriteReal(handler, lens, "Alpha", Alpha);
  CalibrationWriteReal(handler, lens, "Principal_point_X", PrincipalPointX);
  CalibrationWriteReal(handler, lens, "Principal_point_Y", PrincipalPointY);
}

// ---------------------------------------------------------------------------
// Report

void TzeCameraModelStandard::WriteReport(TStringList& lines) const {
  // Entries beyond the vector (a shorter parameter set) print as 0.
  auto sd = [this](size_t i) { return i < StdDevs.size() ? StdDevs[i] : 0.0; };
  if (LogLines != nullptr) lines.AddStrings(*LogLines);
  lines.Add(std::string(61, '-'));
  lines.Add(
      Format("Standard deviation on the back projection to the image plane: %3.5f pixels", {BackProjectionStdDev}));
  // The report expects StdDevs in this order: 0 to 2 the rotations, 3 Translation.Z, 4 the focal
  // length, 5 kappa1, 6 and 7 the principal point.
  lines.Add(Format("Camera rotation around X axis: %3.5f +/- %3.5f rad.", {RotationX, sd(0)}));
  lines.Add(Format("Camera rotation around Y axis: %3.5f +/- %3.5f  rad.", {RotationY, sd(1)}));
  lines.Add(Format("Camera rotation around Z axis: %3.5f +/- %3.5f  rad.", {RotationZ, sd(2)}));
  lines.Add(Format("Camera translation of X axis: %3.5f mm", {Translation.X}));
  lines.Add(Format("Camera translation of Y axis: %3.5f mm", {Translation.Y}));
  lines.Add(Format("Camera translation of Z axis: %3.5f +/- %3.5f  mm", {Translation.Z, sd(3)}));
  // A rotation keeps lengths, so the length of the translation equals the distance from the camera
  // centre to the world origin.
  lines.Add(Format("Camera distance to origo: %3.5f mm", {VectorLength3d(Translation)}));
  lines.Add(Format("Focal length: %3.5f +/- %3.5f mm", {FocalLength, sd(4)}));
  if (lensModel_ == 0) {
    lines.Add(Format("Lens distortion kappa1: %3.5e +/- %3.5e ", {Kappa1, sd(5)}));
  } else {
    lines.Add(Format("Lens distortion kappa1: %3.5e ", {Kappa1}));
    lines.Add(Format("Lens distortion kappa2: %3.5e ", {Kappa2}));
    lines.Add(Format("Lens distortion Phi1: %3.5e ", {Phi1}));
    lines.Add(Format("Lens distortion Phi2: %3.5e ", {Phi2}));
    if (lensModel_ == 2) {
      lines.Add(Format("PrincipalPointOffset X: %3.5e ", {PrincipalPointOffset.X}));
      lines.Add(Format("PrincipalPointOffset Y: %3.5e ", {PrincipalPointOffset.Y}));
    }
  }
  // The deviation is a fixed 0 because Alpha is not a fit parameter.
  lines.Add(Format("Stretching in the x-direction (alpha): %3.5f +/- %3.5f ", {Alpha, 0.0}));
  lines.Add(Format("Principal point X: %3.5f  +/- %3.5f mm (%4.2f pixels)",
                   {PrincipalPointX, sd(6), PrincipalPointX / PixelSizeX}));
  lines.Add(Format("Principal point Y: %3.5f  +/- %3.5f mm (%4.2f pixels)",
                   {PrincipalPointY, sd(7), PrincipalPointY / PixelSizeY}));
}

void TzeCameraModelStandard::AppendParameterText(std::string& s) const {
  // The number of columns depends on the lens model: 8 here, then 1, 4 or 6 for the lens and 3 at
  // the end, so 12, 15 or 17.
  s += Format("%10.6e %10.6e %10.6e %10.6e %10.6e %10.6e %10.6e %10.6e ",
              {RotationX, RotationY, RotationZ, Translation.X, Translation.Y, Translation.Z,
               VectorLength3d(Translation), FocalLength});
  if (lensModel_ == 0)
    s += Format("%10.6e ", {Kappa1});
  else if (lensModel_ == 1)
    s += Format("%10.6e %10.6e %10.6e %10.6e ", {Kappa1, Kappa2, Phi1, Phi2});
  else
    s += Format("%10.6e %10.6e %10.6e %10.6e %10.6e %10.6e ",
                {Kappa1, Kappa2, Phi1, Phi2, PrincipalPointOffset.X, PrincipalPointOffset.Y});
  s += Format("%10.6e %10.6e %10.6e ", {Alpha, PrincipalPointX, PrincipalPointY});
}
