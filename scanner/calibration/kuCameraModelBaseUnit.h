#pragma once
// The abstract camera of the scanner: what the calibration component and the
// motion planner ask of a camera (projection of scanner points into the
// image, pixels back to rays and plane points, the calibration items of the
// "Calibrations" document, the pose, the parameters of a fit) and what every
// camera model holds (image format, pixel size, validity, the fit switches,
// a one-entry cache for the calibration component, the fit statistics).
//
// Cameras are created by their registered class name
// (CreateObjectByClassName with TkuCameraModelBase's class information).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"

class TXMLHandler;
class TStringList;

using TParameterVector = std::vector<double>;

class TkuCameraModelBase : public TObject {
  WB_CLASS(TkuCameraModelBase, TObject)
 public:
  TkuCameraModelBase() = default;
  ~TkuCameraModelBase() override = default;

  // Which parameters a fit sees: 0 intrinsic only, 1 extrinsic only, 2 both.
  uint8_t ParameterSet = 2;
  // Takes part in a fit; when false the camera has no parameters.
  bool Optimize = true;
  // Calibrated or loaded; operations that need a calibration refuse otherwise.
  bool Valid = false;
  // One vector the calibration component caches here, under a tag (the
  // change counter of the camera's laser).
  TVector3d CachedVector{};
  bool CacheValid = false;
  int32_t CacheTag = 0;
  int32_t Height = 0;
  int32_t Width = 0;
  double PixelSizeX = 0;  // mm
  double PixelSizeY = 0;  // mm
  // Back-projection standard deviation in pixels, printed by the report.
  double BackProjectionStdDev = 0;
  // Index of the laser model in whose frame the camera was calibrated.
  int32_t LaserUsedForCalibration = -1;
  std::string DotPlateCalibData;
  // Standard deviations of the fitted parameters; ParameterCount zeros
  // whenever the lens model is set.
  std::vector<double> StdDevs;

  virtual int32_t ParameterCount() const;
  // 6 when Optimize is set and ParameterSet is 1 or 2.
  virtual int32_t ExtrinsicParameterCount() const;
  virtual void GetCameraToWorld(TMatrix4x4d& m) const = 0;
  virtual void GetWorldToCamera(TMatrix4x4d& m) const = 0;
  virtual int32_t GetHeight() const;
  virtual int32_t GetWidth() const;
  virtual void SetHeight(int32_t value);
  virtual void SetWidth(int32_t value);
  virtual double GetPixelSizeX() const;
  virtual double GetPixelSizeY() const;
  virtual void SetPixelSizeX(double value);
  virtual void SetPixelSizeY(double value);
  // Appends the calibration report.
  virtual void WriteReport(TStringList& lines) const = 0;
  // Appends the parameters as one line of numbers.
  virtual void AppendParameterText(std::string& s) const = 0;
  // The camera's items below its node of the "Calibrations" document. The
  // base raises "Calibration files of type .xml are not supported for this
  // calibration method." in both.
  virtual void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  virtual void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;
  virtual double GetFocalLength() const = 0;
  virtual void GetPosition(TVector3d& c) const = 0;
  virtual void GetViewDirection(TVector3d& v) const = 0;
  virtual void GetXAxis(TVector3d& v) const = 0;
  virtual void GetYAxis(TVector3d& v) const = 0;
  virtual void GetProjectionMatrix(TMatrix4x4d& p) = 0;
  virtual double GetPrincipalPointPixelX() const = 0;
  virtual double GetPrincipalPointPixelY() const = 0;
  virtual void SetDefaults() = 0;
  // The fit parameters from position Index of V on.
  virtual void GetParameters(TParameterVector& v, int32_t index) const;
  // True when anything changed; the base has no parameters.
  virtual bool SetParameters(const TParameterVector& v, int32_t index);
  virtual void SetFocalLength(double f);
  virtual void SetExtrinsic(const TVector3d& t, double rotX, double rotY, double rotZ);
  virtual void GetExtrinsic(TVector3d& t, double& rotX, double& rotY, double& rotZ) const;
  virtual void SetImageFormat(int32_t height, int32_t width, float pixelSizeX, float pixelSizeY);
  virtual void ResetLensDistortion();
  // Pixel to undistorted image-plane point (mm) and back.
  virtual void PixelToImagePlane(const TVector2d& pixel, TVector2d& xy) const = 0;
  virtual void ImagePlaneToPixel(const TVector2d& xy, TVector2d& pixel) const = 0;
  virtual void ProjectPoint(const TVector3d& p, TVector2d& pixel) const = 0;
  virtual void ProjectPlanePoint(const TVector2d& xy, TVector2d& pixel) const = 0;
  // The point of the world plane Z = 0 seen at a pixel.
  virtual void PixelToPlanePoint(const TVector2d& pixel, TVector2d& xy) const = 0;
  // The unit viewing direction at a pixel; the ray starts at GetPosition.
  virtual void PixelToRay(const TVector2d& pixel, TVector3d& d) const = 0;
  virtual void ImagePlaneToPlanePoint(const TVector2d& xy, TVector2d& planeXY) const = 0;

  // The calibration component's one-entry cache.
  void SetCachedVector(const TVector3d& v, int32_t tag);
  bool IsCached(int32_t tag) const { return CacheValid && tag == CacheTag; }
  void GetCachedVector(TVector3d& v) const { v = CachedVector; }
  // Sets Valid and drops the cached vector.
  void SetValid(bool value);
};

// The cameras of a calibration; the array owns them.
using TCameraModelArray = std::vector<std::unique_ptr<TkuCameraModelBase>>;
