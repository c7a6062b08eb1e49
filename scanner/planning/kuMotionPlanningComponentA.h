#pragma once
// The motion planner of adaptive scanning: it owns the scanner calibration
// that the scan form fills from the scan server, and the settings that the
// scan form and the motion-planning form give it (the scanner's axes, limits
// and speeds, its cameras and lasers, how the bottom of a scan and its
// largest hole are treated). Iterations counts the planning passes of a
// scan; a scan starts by setting it to 0.

#include <array>
#include <cstdint>
#include <memory>

#include "model/operations/OperationComponentUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/planning/ibVisibilityCalculator.h"

class TkuMotionPlanningComponentA : public TOperationComponent {
  WB_CLASS(TkuMotionPlanningComponentA, TOperationComponent)
  TkuMotionPlanningComponentA();

  TkuCalibrationComponentA& Calibration() { return FCalibration; }
  const TkuCalibrationComponentA& Calibration() const { return FCalibration; }
  bool GetValidCalibration() const { return FCalibration.IsValid(); }
  // Judges how well a planned view sees its hole; it works with the
  // planner's calibration, and the scan form points it at the 3-D view and
  // the renderer of its document.
  TibVisibilityCaculator& VisibilityCalculator() { return *FVisibility; }

  int32_t GetIterations() const { return FIterations; }
  // Only 0 is accepted: "The number of iterations must only be set to zero!"
  // otherwise.
  void SetIterations(int32_t value);

  // A scanner information axis speed: rotation (0) and swing (2) axes in
  // revolutions per minute become degrees per second, the linear axis (1)
  // per minute becomes per second; any other axis raises "Try to set max
  // speed for undefined axes!".
  void SetMaxSpeed(int32_t axis, double value);

  bool SplitBadHoles = false;
  bool UseSubscanAlignment = false;
  bool ReduceWithQuality = false;
  // 0 every hole, 1 skip the largest hole, 2 cut the bottom off first.
  uint8_t HandleLargestHole = 2;
  // 0 the plane of the largest boundary loop, 1 that of the lowest one.
  uint8_t BottomEstimation = 0;
  float BottomClearance = 2.0f;
  float BottomHoleMaxAngle = 0.3490658f;  // 20 degrees
  float MinBoundaryLength = 5.0f;
  float MinPlaneBoundaryLength = 5.0f;
  float LinearMargin = 0.5f;
  bool SkipBottomHoles = false;
  double BottomHoleNormalThreshold = 0.7;
  bool CheckVisibilityForRotationCentre = false;
  int32_t AxisCount = 3;
  // Rotation, linear, swing.
  std::array<bool, 3> AxisEnabled{true, false, false};
  std::array<double, 3> AxisMin{-1e12, -32.5, 0.0};
  std::array<double, 3> AxisMax{1e12, 32.5, 1.0471976};
  // Degrees per second, length per second, degrees per second.
  std::array<double, 3> MaxSpeed{120.0, 6.1666667, 120.0};
  std::array<bool, 6> CameraEnabled{true, true, false, true, true, false};
  std::array<bool, 3> LaserEnabled{true, true, false};
  // Rotation (725 degrees), linear, swing.
  std::array<double, 3> StartPosition{12.653637076958889, 0.0, 0.0};
  double RotationReference = 12.653637076958889;
  float ScanSpeed = 100.0f;  // per minute
  bool BoundingBoxes = true;
  bool BacklashApproach = true;
  bool Stereo = false;
  uint8_t GrabMode = 3;
  // 0 sorted by angle, 1 minimum spanning tree, 2 nearest neighbour.
  uint8_t PathPlanning = 0;

  static void DeclareProperties(TPropertyTable<TkuMotionPlanningComponentA>& p) {
    WB_PROPERTY_RO(ValidCalibration);
    WB_FIELD(SplitBadHoles);
    WB_PROPERTY(Iterations);
  }

 private:
  TkuCalibrationComponentA FCalibration;
  std::unique_ptr<TibVisibilityCaculator> FVisibility = std::make_unique<TibVisibilityCaculator>();
  int32_t FIterations = 0;
};
