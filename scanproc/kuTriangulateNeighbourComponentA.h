#pragma once
// Meshing of raw scan points by the order in which the scanner measured
// them: the points of one laser stripe (scan line) arrive together, and
// neighbouring scan lines of one sub-scan are neighbours on the object. Each
// pair of adjacent lines, ordered by the angle inside the laser fan, is
// zipped into a strip of triangles; no spatial search is needed.
//
// Every point must carry extended scan data (quality, scan direction, axis
// position, scan line, sub-scan, camera mask). Points on which the two
// cameras disagree (quality 10) are settled camera by camera.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/search/ScanAxisPosition.h"

class TkuCalibrationComponentA;
class TSysVertex;
class TSysFacet;
class TymLookupTable;

// The fields of the extended scan data by their meaning.
TScanAxisPosition ScanAxisPositionOf(const TExtendedScanData& Data);
int16_t ScanLineOf(const TExtendedScanData& Data);
int16_t SubscanOf(const TExtendedScanData& Data);
uint8_t CameraMaskOf(const TExtendedScanData& Data);

// One point inside a scan line.
struct TocVertex {
  TSysVertex* Vertex = nullptr;
  float AxisDistance2 = 0;  // squared distance from the rotation axis (rotary sub-scans)
  float Angle = 0;          // fan angle, radians
};

// The scan-line iterator of one sub-scan.
class TNeighbourCounter {
 public:
  // Raises "No calibration file is assigned." without a calibration.
  TNeighbourCounter(TkuCalibrationComponentA* Calibration, const TymLookupTable& ArcCos, TSysVertex* Start,
                    TSysVertex* ModelFirst, bool Rotary);
  TNeighbourCounter(const TNeighbourCounter&) = delete;
  TNeighbourCounter& operator=(const TNeighbourCounter&) = delete;

  // Makes the current line the previous one and reads the next line;
  // false when the sub-scan has no further line.
  bool NextLine();

  std::vector<TocVertex*> PreviousLine, CurrentLine;
  std::vector<TocVertex*> PreviousFront, CurrentFront, PreviousBack, CurrentBack;

 private:
  TocVertex* Wrap(TSysVertex* Vertex);

  TkuCalibrationComponentA* calibration_;
  const TymLookupTable& arcCos_;
  bool rotary_;
  TVector3d laserNormal_{};
  TVector3d laserOrigin_{};
  TVector3d reference_{};
  TVector3d axisDirection_{};
  TVector3d axisPoint_{};
  TSysVertex* current_;
  TSysVertex* start_;
  TSysVertex* modelFirst_;
  std::vector<std::unique_ptr<TocVertex>> wrappers_;
};

class TkuTriangulateNeighbourComponentA : public TOperationComponent {
  WB_CLASS(TkuTriangulateNeighbourComponentA, TOperationComponent)
  TkuTriangulateNeighbourComponentA();
  ~TkuTriangulateNeighbourComponentA() override;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TkuCalibrationComponentA* Calibration = nullptr;
  std::string CalibrationFile;
  bool DeleteIsolatedPoints = true;
  bool AdaptiveThresholds = true;
  double DistanceFactor = 4.0;
  // Squared; an adaptive run replaces it by its estimate for a linear
  // sub-scan.
  static constexpr double kDefaultMaxRungLength2 = 0.5;
  double MaxRungLength2 = kDefaultMaxRungLength2;
  bool UseStereoPairs = true;
  bool MarkStereoBorder = false;
  bool Smooth = false;
  float SmoothWeight = 0;
  float StereoSmoothWeight = 0;
  int32_t MaxZipSteps = -1;

 private:
  struct TRun;
  void TriangulateSubscan(TRun& Run, TSysVertex* Start, TSysModel& Target);
  void EstimateThresholds(TRun& Run, TSysVertex* Start, TSysVertex* ModelFirst);
  void Zip(TRun& Run, const std::vector<TocVertex*>& A, const std::vector<TocVertex*>& B, TSysModel& Target,
           std::vector<TSysFacet*>& Made);
  void ProcessCameraPairs(TRun& Run, TSysVertex*& Start, TSysModel& Model);

  std::unique_ptr<TkuCalibrationComponentA> ownedCalibration_;
};

// The post-processing steps of the triangulation, on a model with its
// vertex-facet links built.
void MarkStereoBorderPoints(TSysModel& Model);
void SmoothScanPoints(TSysModel& Model, float SmoothWeight, float StereoSmoothWeight);
