#pragma once
// The scanner service tools of the simple-operation form, apart from the
// form: the calibration steps on calibration point sets (a hand-entered
// swing axis, the lag and axis calibrations with their plane report, the
// swing positions estimated from planes seen at ten-degree steps), the
// comparison of two dot-plate point sets with a rigid fit of their corners,
// and the inspection and clean-up of raw scans by point quality, camera,
// subscan and scan line. Each works on the model it is given (the form's
// output, restored from its input before). Vertices that carry no scan data,
// or data of another kind, are left alone by every tool here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysVertexList;
class TkuCalibrationComponentA;

// ---------------------------------------------------------------------------
// Calibration tools

// A calibration in its default state with the linear axis along (1, 0, 0)
// and the swing axis through (0, O.y, O.z) along normalise(D) (given as the
// slopes D.y / D.x and D.z / D.x). Raises when D has no x part: the slopes
// would be infinite.
void SimpleOpSetSwingAxis(TkuCalibrationComponentA& Calibration, const TVector3f& Offset, const TVector3f& Orientation);
// Every vertex with calibration data moved to ScannerToObject of its
// position at its stored axis position, through a new default calibration
// with the swing axis above (in double precision). Answers the vertices
// moved.
int32_t SimpleOpChangeCalibration(TSysModel& Model, const TVector3f& Offset, const TVector3f& Orientation);

// One run of the calibration's axis calibration on the model's points (the
// rotation lag 4, the linear lag 5, the swing and linear axes 8), then its
// planes' outlines. The run works on a copy of the calibration: the copy
// replaces Calibration when the run succeeded, or when it failed after
// changing the calibration and Accept (asked with the failure text) says
// so; otherwise Calibration and the model's points stay as they were. The
// planes of the run are Calibration's in every case.
struct TSimpleOpAxisCalibration {
  int32_t Method = 4;
  double MaxDistanceToPlane = 1;
  bool OutputOptimisedPoints = true;
  bool OutputReferencePoints = false;
  int32_t Passes = 1;
  double Accuracy = 0.06;
  bool ColourError = true;
  std::function<bool(const std::string& failure)> Accept;
};
struct TSimpleOpAxisCalibrationResult {
  int32_t Result = 0;       // CalibrateAxis's answer
  bool Taken = false;       // the run's calibration replaced the old one
  std::string FailureText;  // the component's text when Result is -1
  double StdDev = 0;        // the run's standard deviation
  std::vector<std::string> Report;
};
TSimpleOpAxisCalibrationResult SimpleOpCalibrateAxis(std::unique_ptr<TkuCalibrationComponentA>& Calibration,
                                                     TSysModel& Model, const TSimpleOpAxisCalibration& Settings);
// The report lines as one message (joined by line breaks).
std::string SimpleOpJoinLines(const std::vector<std::string>& Lines);

// The lag of the rotation axis (Rotation) or of the linear axis from the
// same flat target scanned twice, in Scan1 at Velocity1 and in Scan2 at
// Velocity2. The measurement runs on a copy of the calibration's lag, which
// takes it over (valid, with the measurement's speeds and face values) only
// when it succeeded; a refused measurement leaves the old lag as it was.
// The report is the lag's own, ending with the refusal's reason.
struct TSimpleOpTwoScanLagResult {
  int32_t Result = 0;       // the lag's Calibrate answer
  std::string FailureText;  // its reason when Result is -1
  double Lag = 0;           // the measured lag when Result is 0
  std::vector<std::string> Report;
};
TSimpleOpTwoScanLagResult SimpleOpCalibrateLagFromTwoScans(TkuCalibrationComponentA& Calibration, bool Rotation,
                                                           TSysVertexList& Scan1, double Velocity1,
                                                           TSysVertexList& Scan2, double Velocity2);

// The swing positions from the planes the model's points lie in (RANSAC
// with seed 1000000 and 0.5 as the distance, the outlines fitted): the
// normals turned to positive z, sorted by z (largest first), projected
// onto the plane across the swing axis; plane k's angle to plane 0 and its
// error against 10 k degrees. The message holds a line per plane (each
// ended by LF CR); a line "10k error" per plane, the first "." turned into
// ",", is appended to LogFile (made when missing; nothing when empty).
struct TSimpleOpSwingPlane {
  TVector3f Normal{};
  double Angle = 0;
  double Error = 0;
};
std::string SimpleOpEstimateSwingPositions(TkuCalibrationComponentA& Calibration, TSysModel& Model,
                                           const std::string& LogFile, std::vector<TSimpleOpSwingPlane>* Planes);
// The stored form of the swing-position log's path (below the data root).
inline constexpr const char* kSimpleOpSwingLogFile = "c:\\temp\\SwingPositions.txt";

// ---------------------------------------------------------------------------
// Dot-plate comparison

struct TSimpleOpArrowPair {
  TVector3f Measured{};
  TVector3f Reference{};
};
struct TSimpleOpDotplateComparison {
  bool Ran = false;          // both sets had a home point and were fitted
  bool AxisTextSet = false;  // AxisText holds the text for the label
  std::string AxisText;
  double Parameters[6] = {};  // the fit: angles x, y, z (radians), translation
};
// Both point sets (extended scan data, point i of one matching point i of
// the other) fitted at the four corners of their home image, the output
// moved onto the reference, and the pairs of image Image listed (its
// measured points blue, every other output point white). Nothing without
// points; nothing but the label's text when either set has no home point.
TSimpleOpDotplateComparison SimpleOpCompareDotplates(TSysModel& Output, TSysModel& Reference, int32_t Image,
                                                     std::vector<TSimpleOpArrowPair>& Pairs);

// ---------------------------------------------------------------------------
// Scan-data tools

// Vertex colours by quality: 30 blue, 20 green, 10 yellow, 5 red, other
// values as they were. Raises "Failed to show points. No extended data
// present or no vertices." when the first vertex has no extended data.
void SimpleOpPointQualityColours(TSysModel& Model);
// Bit 0 set on every vertex with plain scan data (kind 1) of a quality
// other than 30; answers how many.
int32_t SimpleOpSelectNonStereoPoints(TSysModel& Model);
// The quality of every vertex with scan data set to 30; answers how many.
int32_t SimpleOpUpgradeAllPoints(TSysModel& Model);
// Deletes the extended scan points that camera 1 - Camera did not see;
// answers how many.
int32_t SimpleOpRemoveCameraPoints(TSysModel& Model, int32_t Camera);

// The output filled with the points of one subscan (and scan line) of the
// input, walked once round from its second vertex. Raises "Failed to show
// points. No extended data pressent or no vertices." when that vertex is
// missing or has no extended data.
struct TSimpleOpSubscanView {
  int32_t SubscanChanges = 0;
  int32_t ScanLineChanges = 0;
};
TSimpleOpSubscanView SimpleOpExtractSubscanScanLine(TSysModel& Input, TSysModel& Output, int32_t Subscan,
                                                    int32_t ScanLine, bool ColourByCamera, bool Fast);
// The first 250 points on scan line 42, from the input's second vertex
// while the scan lines stay below 43, coloured by their running number in
// the input and copied to the output; answers how many.
int32_t SimpleOpShowScanLine42(TSysModel& Input, TSysModel& Output);
// The facets of subscan Smin + K (by their first corner) with their
// corners; the output is empty when there are none. Answers Smax - Smin + 1
// (0 without a facet on extended scan data).
int32_t SimpleOpExtractTriangulatedSubscan(TSysModel& Model, int32_t K);
