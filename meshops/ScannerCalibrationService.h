#pragma once
// What the occlusion check and the texture projection ask of a scanner
// calibration: which cameras and lasers it has, where they are, and how
// scanner, object and image coordinates map. The calibration is the
// scanner's: its calibration class implements this, and the scanner
// registers the loader of calibration files at start. Asking for a file
// with no loader registered raises an exception that says so.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

struct TScanAxisPosition;

class IScannerCalibration {
 public:
  virtual ~IScannerCalibration() = default;

  // At least one valid camera and laser, and the linear axis, both lags and
  // the swing axis valid.
  virtual bool IsValid() const = 0;
  // Whether camera I, or laser I, is there and valid; false for a number
  // the calibration does not hold.
  virtual bool CameraIsValid(int32_t I) const = 0;
  virtual bool LaserIsValid(int32_t I) const = 0;
  // Laser I's plane normal and its position in world coordinates; a laser
  // number outside the calibration's raises EInvalidArgument.
  virtual TVector3d LaserNormal(int32_t I) const = 0;
  virtual TVector3d LaserPositionWorld(int32_t I) const = 0;
  // The linear axis's direction; false, with Orientation unchanged, when
  // the calibration has no valid linear axis.
  virtual bool GetLinearAxisOrientation(TVector3d& Orientation) const = 0;

  // A camera number outside the calibration's raises EInvalidArgument.
  virtual void GetCameraPosition(int32_t I, TVector3d& P) = 0;
  virtual void GetCameraViewDirection(int32_t I, TVector3f& D) const = 0;
  virtual void ScannerPointToImage(const TVector3f& P, int32_t I, TVector2f& Q) = 0;
  // Coordinate maps at the axis position Pos.
  virtual void ScannerToObject(const TVector3d& P, const TScanAxisPosition& Pos, TVector3d& Q) = 0;
  virtual void ObjectToScanner(const TVector3d& P, const TScanAxisPosition& Pos, TVector3d& Q) = 0;

 protected:
  IScannerCalibration() = default;
  IScannerCalibration(const IScannerCalibration&) = default;
  IScannerCalibration& operator=(const IScannerCalibration&) = default;
};

// Reads a calibration file into a new calibration; raises the reader's
// error for a file that cannot be read or holds no valid calibration.
using TScannerCalibrationLoader = std::unique_ptr<IScannerCalibration> (*)(const std::string& FileName);
void RegisterScannerCalibrationLoader(TScannerCalibrationLoader Loader);
// The registered loader; raises when there is none.
TScannerCalibrationLoader ScannerCalibrationLoader();
