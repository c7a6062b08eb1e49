#pragma once
// The complete scanner calibration and every geometric answer about the
// scanner: where each camera sits and looks, how an image point and a laser
// give a 3-D point, and how a point measured in scanner-head coordinates is
// carried into object coordinates (the rotating object table) for a
// position of the scanner's axes, and back. Reads and writes the whole
// calibration as one "Calibrations" document; each model writes its own
// items inside it.
//
// Object coordinates: a scanner point goes through the linear axis, then
// the swing axis, then the turn about the object table's Y axis (the main
// rotation axis has no model). A numbered axis set k uses its own linear,
// swing and rotation axis instead.
//
// The point maps run for every scanned point: they allocate nothing. They
// keep caches (the rotation's sine and cosine, the axes' transforms of the
// last angle), so the component is for one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/ScannerCalibrationService.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/search/ScanAxisPosition.h"
#include "scanner/calibration/ijCalibrationSummaryUnit.h"
#include "scanner/calibration/ijDotPlateTransformUnit.h"
#include "scanner/calibration/ijSwingAxisBaseUnit.h"
#include "scanner/calibration/kuCameraModelBaseUnit.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "scanner/calibration/kuLinearAxisBaseUnit.h"
#include "scanner/calibration/qeGravikTypesUnit.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/calibration/zeRotationAxisBaseUnit.h"
#include "scanner/calibration/zeRotationLag.h"

class TXMLHandler;
class TFixedStructuredLightModel;
class TecPlaneExtractionComponentA;
class TStringList;
class TSysModel;
class TSysVertex;
class TSysVertexList;

// Kinds of camera model; only ccmStandard has a model class.
enum TCameraModels : uint8_t { ccmTsai, ccmStandard, ccmStandardNonCoplanar };

// The mesh operations (the occlusion check, the texture projection) reach it
// through IScannerCalibration.
class TkuCalibrationComponentA : public TOperationComponent, public IScannerCalibration {
  WB_CLASS(TkuCalibrationComponentA, TOperationComponent)
  TkuCalibrationComponentA();
  ~TkuCalibrationComponentA() override;
  // A deep copy of every model (documents are read into one).
  TkuCalibrationComponentA(const TkuCalibrationComponentA& other);
  TkuCalibrationComponentA& operator=(const TkuCalibrationComponentA&) = delete;

  int32_t CameraCount() const { return cameraCount_; }
  int32_t LaserCount() const { return laserCount_; }

  bool WriteLogData = true;  // no effect on the document
  bool ColourError = false;
  double StdDev = 0;  // of the last axis calibration

  TCameraModelArray CameraModels;
  TLaserModelArray LaserModels;
  std::unique_ptr<TFixedStructuredLightModel> FixedStructuredLight;
  std::unique_ptr<TkuLinearAxisBase> LinearAxis;
  // Entry k-1 belongs to axis set k.
  std::vector<std::unique_ptr<TkuLinearAxisBase>> LinearAxes;
  std::vector<std::unique_ptr<TzeRotationAxisBase>> RotationAxes;
  std::vector<std::unique_ptr<TijSwingAxisBase>> SwingAxes;
  std::unique_ptr<TijSwingAxisBase> SwingAxis;
  std::unique_ptr<TzeRotationLag> RotationLag;
  std::unique_ptr<TzeLinearLag> LinearLag;
  TijDotPlateTransformArray DotPlates;
  std::unique_ptr<TijCalibrationSummary> Summary;
  // Finds the calibration object's planes for CalibrateAxis in its own work
  // model; neither is part of the document nor copied with the component.
  std::unique_ptr<TSysModel> PlaneExtractionModel;
  std::unique_ptr<TecPlaneExtractionComponentA> PlaneExtraction;

  // At least one valid camera and laser, and the linear axis, both lags and
  // the swing axis valid.
  bool IsValid() const final;
  TCameraModels GetCameraModel() const { return cameraModel_; }
  // ccmStandard makes six new standard cameras (unless they are there
  // already); any other kind raises "Unknown camera calibration model" and
  // changes nothing.
  void SetCameraModel(TCameraModels value);
  TCalObj GetCalObj() const { return calObj_; }
  // cmEpipolar replaces every laser of another kind by an epipolar laser
  // with its parameters; any other kind raises "Unknown laser calibration
  // model" and changes nothing.
  void SetCalObj(TCalObj value);
  const std::string& GetGravikVersion() const { return gravikVersion_; }
  // Also hands the text to the summary.
  void SetGravikVersion(const std::string& text);
  // Clears the validity of every camera and laser, the linear axis and both lags.
  void Invalidate();

  // By the last three characters of the name: "XML" reads the document;
  // "CAL" (the legacy camera model) raises "Unknown camera calibration
  // model"; others raise "Can not load calibration files of type .<ext>".
  // Raises "No (valid) calibration parameters file found!" when the result
  // is not valid. A failure leaves the calibration as it was.
  void LoadFromFile(const std::string& fileName);
  // Reads a loaded "Calibrations" document. The whole document is read into
  // a copy and taken over only when it was read completely; cameras and
  // lasers missing from it keep their values.
  void ReadFromXML(const TXMLHandler& handler);
  // Writes the document next to FileName: the base name is the file name
  // cut at its first "_" (else at ".cal", else at ".xml"), plus ".xml".
  void SaveToFile(const std::string& fileName, std::string& savedName) const;
  // The document's root element with its children, below the handler's document.
  void WriteToXML(TXMLHandler& handler) const;

  // Coordinate maps. A numbered axis set that the calibration lacks gives
  // the zero vector.
  // The main axes' map is inline: every scanned point goes through it.
  void ScannerToObject(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& q) final {
    if (pos.AxisSet != 0) {
      NumberedScannerToObject(p, pos, q);
      return;
    }
    TVector3d a, b;
    LinearAxis->TransformPoint(p, pos.Linear, a);
    SwingAxis->TransformPoint(a, b, pos.Swing);
    SetTurn(pos.Rotation);
    q = Turn(b);
  }
  void ObjectToScanner(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& q) final;
  // The main axes' maps as matrices (AxisSet is ignored); built in doubles.
  void ObjectToScannerMatrix(const TScanAxisPosition& pos, TMatrix4x4f& m);
  void ScannerToObjectMatrix(const TScanAxisPosition& pos, TMatrix4x4f& m);
  void ObjectToScannerMatrix4x4d(const TScanAxisPosition& pos, TMatrix4x4d& m);
  void ScannerToObjectMatrix4x4d(const TScanAxisPosition& pos, TMatrix4x4d& m);
  // Derivatives of ScannerToObject (main axes) by the rotation and by the
  // swing angle.
  void RotationDerivative(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& d);
  void SwingDerivative(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& d);
  // k = 0: the main axis (0, 1, 0) through the origin; k >= 1 numbered axis
  // k; beyond them "Wrong rotation axis number.".
  void GetRotationAxis(int32_t k, TVector3d& direction, TVector3d& point);

  // Cameras and lasers. A camera number outside 0..5 or a laser outside
  // 0..2 raises EInvalidArgument.
  void GetCameraPosition(int32_t i, TVector3d& p) final;
  void GetCameraViewDirection(int32_t i, TVector3f& d) const final;
  void GetCameraXAxis(int32_t i, TVector3f& d) const;
  void GetCameraYAxis(int32_t i, TVector3f& d) const;
  void ScannerPointToImage(const TVector3d& p, int32_t i, TVector2d& q);
  void ScannerPointToImage(const TVector3f& p, int32_t i, TVector2f& q) final;
  // Whether camera I, or laser I, is there and valid; false for a number
  // the calibration does not hold.
  bool CameraIsValid(int32_t i) const final;
  bool LaserIsValid(int32_t i) const final;
  TVector3d LaserNormal(int32_t i) const final;
  TVector3d LaserPositionWorld(int32_t i) const final;
  // False, with Orientation unchanged, without a valid linear axis.
  bool GetLinearAxisOrientation(TVector3d& orientation) const final;
  // Laser is the laser (or, with a structured-light model, the light line)
  // that lit the point.
  void ImageToScanner(const TVector2d& q, int32_t i, TVector3d& p, int32_t laser);
  void ImageToObject(const TVector2d& q, int32_t i, TVector3d& p, const TScanAxisPosition& pos, int32_t laser);
  // The linear-axis position at which object point P lies in the plane of
  // Laser, for the rotation and swing of Pos. Raises "Failed to find linear
  // motion to scan point" when the axis runs parallel to the plane.
  double LinearPositionForPoint(const TVector3d& p, int32_t laser, const TScanAxisPosition& pos);
  double LinearPositionForPoint(const TVector3f& p, int32_t laser, const TScanAxisPosition& pos);

  // Scan data. Every vertex carrying calibration data gets its stored
  // scanner point mapped at its stored axis position, corrected by the lag
  // of LagAxis (0 rotation, 1 linear, other values none); vertices without
  // calibration data are left alone.
  void MapCalibrationPoints(TSysVertexList& list, int32_t lagAxis, double reference);
  // The vertex's position from its image point, camera, laser and axis position.
  void RecomputeCalibrationVertex(TSysVertex& vertex);

  // Refines one part of the calibration from points measured on a
  // calibration object made of planes (each vertex with calibration data):
  // Method 4 the rotation lag, 5 the linear lag, 8 the swing and linear
  // axes, 10 laser 0's plane, 11 the scan-head position, 12 the scan head by
  // a gauge block. StdDev gets the last cycle's standard deviation. Report
  // receives the report, also after a failure; Summary the short summary.
  // Answers 0, or -1 with the reason in MessageText.
  int32_t CalibrateAxis(TSysVertexList& list, int32_t method, double maxStdDev, int32_t iterations,
                        bool useReferencePoints, bool applyToPoints, double planeDistance, std::string& summary,
                        TStringList& report);

  static void DeclareProperties(TPropertyTable<TkuCalibrationComponentA>& p);

 private:
  void ReadDocument(const TXMLHandler& handler);
  void TakeOver(TkuCalibrationComponentA& other);
  TkuCameraModelBase& Camera(int32_t i) const;
  TkuLaserCalObjBase& Laser(int32_t i) const;
  // The laser in whose frame camera I is expressed.
  TkuLaserCalObjBase& CameraLaser(int32_t i) const;
  void NumberedScannerToObject(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& q);
  void SetTurn(double angle) {
    if (angle != turnAngle_) TakeTurn(angle);
  }
  void TakeTurn(double angle);
  // The turn about the object table's Y axis by the cached angle, and back.
  TVector3d Turn(const TVector3d& p) const {
    return {turnCos_ * p.X - turnSin_ * p.Z, p.Y, turnSin_ * p.X + turnCos_ * p.Z};
  }
  TVector3d TurnBack(const TVector3d& p) const {
    return {turnCos_ * p.X + turnSin_ * p.Z, p.Y, -turnSin_ * p.X + turnCos_ * p.Z};
  }

  int32_t cameraCount_ = 6;
  int32_t laserCount_ = 3;
  TCalObj calObj_ = cmEpipolar;
  TCameraModels cameraModel_ = ccmStandard;
  std::string gravikVersion_;
  // The main rotation's sine and cosine of the last angle.
  double turnAngle_ = 0, turnSin_ = 0, turnCos_ = 1;
};
