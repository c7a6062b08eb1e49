#pragma once
// The scanner's camera model: a pinhole camera with a rigid pose, a focal
// length, a principal point, a stretch of the image x direction and one of
// three lens-distortion models. Maps world points to pixels, pixels back to
// rays and to points of the world plane Z = 0, offers its parameters to a
// Levenberg-Marquardt fit with fixed scale factors, reads and writes its
// calibration items and prints its report. Millimetres, radians, pixels.
//
// Lens models: 0 one radial coefficient k1; 1 radial k1, k2 and tangential
// p1 = Phi1, p2 = Phi2; 2 model 1 applied to the image-plane point shifted by
// PrincipalPointOffset.

#include <array>

#include "scanner/calibration/kuCameraModelBaseUnit.h"

class TzeCameraModelStandard : public TkuCameraModelBase {
  WB_CLASS(TzeCameraModelStandard, TkuCameraModelBase)
 public:
  TzeCameraModelStandard();

  double FocalLength = 20;  // f, mm
  double Kappa1 = 0, Kappa2 = 0;
  double Phi1 = 0, Phi2 = 0;
  TVector2d PrincipalPointOffset{};  // mm, lens model 2
  double Alpha = 1;
  double PrincipalPointX = 0, PrincipalPointY = 0;  // mm from the image corner
  double RotationX = 0, RotationY = 0, RotationZ = 0;
  // A world point P lies at R P + Translation in camera coordinates.
  TVector3d Translation{};
  // Lines printed at the top of the report; not owned.
  const TStringList* LogLines = nullptr;

  uint8_t GetLensModel() const { return lensModel_; }
  // Sets the lens model and gives StdDevs ParameterCount zeros. Raises
  // EInvalidArgument for a model other than 0, 1 and 2.
  void SetLensModel(uint8_t value);

  int32_t ParameterCount() const override;
  void GetCameraToWorld(TMatrix4x4d& m) const override { m = cameraToWorld_; }
  void GetWorldToCamera(TMatrix4x4d& m) const override { m = worldToCamera_; }
  void WriteReport(TStringList& lines) const override;
  void AppendParameterText(std::string& s) const override;
  // A Version other than 200 raises "zeCameraModelStandardUnit: Version of
  // calibration file is <text>, it should be 200"; a missing required element
  // the handler's missing-field error; a malformed number EConvertError. A
  // failed read changes nothing; a good one makes the camera valid.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) override;
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const override;
  double GetFocalLength() const override { return FocalLength; }
  // The optical centre -R^T T; raises "Invalid camera parameters. i.e. not
  // calibrated or loaded" for a camera that is not valid.
  void GetPosition(TVector3d& c) const override;
  // Rows 2, 0 and 1 of R: the optical axis and the image axes in the world.
  void GetViewDirection(TVector3d& v) const override { v = rotation_[2]; }
  void GetXAxis(TVector3d& v) const override { v = rotation_[0]; }
  void GetYAxis(TVector3d& v) const override { v = rotation_[1]; }
  // Rows 0 to 2 are (K R, K T) with K = diag(f, f, 1), row 3 is (0, 0, 0, 1).
  // Rebuilds the inverse rotation and the two pose matrices on the way.
  void GetProjectionMatrix(TMatrix4x4d& p) override;
  double GetPrincipalPointPixelX() const override { return PrincipalPointX / PixelSizeX; }
  double GetPrincipalPointPixelY() const override { return PrincipalPointY / PixelSizeY; }
  // 1280 x 1024 pixels of 0.006 mm, f = 20, no distortion, the principal
  // point in the image centre, not valid; the pose is kept.
  void SetDefaults() override;
  void GetParameters(TParameterVector& v, int32_t index) const override;
  // Raises EInvalidArgument when V holds fewer than Index + ParameterCount values.
  bool SetParameters(const TParameterVector& v, int32_t index) override;
  // Does not rebuild the derived matrices; the next pose, format, parameter
  // or reading update does.
  void SetFocalLength(double f) override;
  void SetExtrinsic(const TVector3d& t, double rotX, double rotY, double rotZ) override;
  void GetExtrinsic(TVector3d& t, double& rotX, double& rotY, double& rotZ) const override;
  void SetImageFormat(int32_t height, int32_t width, float pixelSizeX, float pixelSizeY) override;
  void ResetLensDistortion() override;
  // Lens models 1 and 2 undistort only pixels inside the image; outside it
  // the distorted image-plane point is returned.
  void PixelToImagePlane(const TVector2d& pixel, TVector2d& xy) const override;
  // The distortion moves a point by at most 40 pixels in each direction.
  void ImagePlaneToPixel(const TVector2d& xy, TVector2d& pixel) const override;
  // No test for a point at camera depth 0 (the pixel is then not finite).
  void ProjectPoint(const TVector3d& p, TVector2d& pixel) const override;
  void ProjectPlanePoint(const TVector2d& xy, TVector2d& pixel) const override;
  void PixelToPlanePoint(const TVector2d& pixel, TVector2d& xy) const override;
  void PixelToRay(const TVector2d& pixel, TVector3d& d) const override;
  void ImagePlaneToPlanePoint(const TVector2d& xy, TVector2d& planeXY) const override;

  // R from the three angles (Rz Ry Rx).
  void UpdateRotation();
  // The projection, the plane homography and its inverse, the pose matrices.
  void UpdateProjection();
  // The lens model 0 table of 101 undistortion factors up to the image
  // diagonal.
  void BuildUndistortTable();
  // ru / rd for the undistorted radius ru with k1 ru^3 + ru = rd.
  double UndistortRadiusFactor(double rd) const;
  // The factor interpolated in the table; the exact one beyond its range.
  double LookupUndistortFactor(double r) const;

 private:
  // The distorted image-plane point of lens models 1 and 2 (the offset
  // included in model 2) and its derivatives.
  struct TDistortion;
  TDistortion Distort(double x, double y) const;
  void UndistortIteratively(double xd, double yd, TVector2d& xy) const;
  void ReadItems(const TXMLHandler& handler, pugi::xml_node node);

  TParameterVector lastParameters_;
  TMatrix3x3d rotation_{};
  TMatrix3x3d inverseRotation_{};
  TMatrix3x3d homography_{};
  TMatrix3x3d inverseHomography_{};
  std::array<double, 101> undistortTable_{};
  double undistortMaxRadius_ = 0;  // 0: no table, every factor exact
  double undistortStep_ = 0;
  uint8_t lensModel_ = 1;
  TMatrix4x4d cameraToWorld_{};
  TMatrix4x4d worldToCamera_{};
};
