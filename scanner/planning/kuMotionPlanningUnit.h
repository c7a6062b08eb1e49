#pragma once
// The records of a planned scan: one motion per hole of the scanned model
// (where it is, which way it faces, the axis position it is scanned from)
// and the candidate configurations of a motion, each a camera set and a
// laser set with the axis position, linear range and judgement it reached.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TpuStopWatch;
class TSysEdgeVertexPtrList;

// Positions in a configuration's flags.
constexpr int32_t kMotionCameraCount = 6;
constexpr int32_t kMotionLaserCount = 3;
constexpr int32_t kMotionFirstLaserFlag = kMotionCameraCount;
constexpr int32_t kMotionFlagCount = kMotionCameraCount + kMotionLaserCount;

// How a motion's configurations are judged.
constexpr uint8_t emRayCasting = 0;
constexpr uint8_t emRendering = 1;

class TkuEvalOcclusion : public TObject {
 public:
  // Everything zero but the flags of Camera (0 .. 5) and of Laser (0 .. 2);
  // EInvalidArgument outside those ranges.
  TkuEvalOcclusion(int32_t camera, int32_t laser);
  ~TkuEvalOcclusion() override;
  TkuEvalOcclusion(const TkuEvalOcclusion&) = delete;
  TkuEvalOcclusion& operator=(const TkuEvalOcclusion&) = delete;

  // Set flags among positions First to Last (cameras 0 to 5, lasers 6 to 8).
  int32_t CountFlags(int32_t first, int32_t last) const;
  bool UsesCamera(int32_t i) const { return Flags[static_cast<size_t>(i)] != 0; }
  bool UsesLaser(int32_t i) const { return Flags[static_cast<size_t>(kMotionFirstLaserFlag + i)] != 0; }
  // The lowest camera or laser used; -1 when none.
  int32_t FirstCamera() const;
  int32_t FirstLaser() const;
  // The current axis position, linear range, criterion, visibility and
  // areas become the best ones.
  void StoreBest();

  // Rotation, linear, swing.
  std::array<double, 3> AxisPosition{};
  // Occlusion tests take the linear position from the laser plane rather
  // than from the axis position.
  bool LaserPlaneLinear = true;
  double LinearStart = 0;
  double LinearEnd = 0;
  double Criterion = 0;
  float Visibility = 0;
  float CameraArea = 0;
  float LaserArea = 0;
  float MeanArea = 0;
  double InitialVisibility = 0;
  int32_t Rank = 0;
  std::array<double, 3> BestAxisPosition{};
  double BestLinearStart = 0;
  double BestLinearEnd = 0;
  double BestCriterion = 0;
  double BestVisibility = 0;
  double BestCameraArea = 0;
  double BestLaserArea = 0;
  double BestMeanArea = 0;
  // Cameras 0 to 5, then lasers 0 to 2.
  std::array<uint8_t, kMotionFlagCount> Flags{};
  // Runs only during the configuration's evaluations.
  std::unique_ptr<TpuStopWatch> StopWatch;
  int32_t EvaluationCount = 0;
};

class TkuMotion : public TObject {
 public:
  TkuMotion() = default;
  // Frees the configurations, last first.
  ~TkuMotion() override;
  TkuMotion(const TkuMotion&) = delete;
  TkuMotion& operator=(const TkuMotion&) = delete;

  // The smallest and largest Y of the loop's vertices.
  double MinHeight = 0;
  double MaxHeight = 0;
  // Mean X, middle of the height range, mean Z of the loop's vertices.
  TVector3f Centre{};
  TVector3f Normal{};
  // Radians; set by path planning.
  double PathRotation = 0;
  int32_t SplitCount = 0;
  // Rotation, linear, swing.
  std::array<double, 3> AxisPosition{};
  // Written by the scan form while the view is scanned (the scan server's
  // sign); 0 until then.
  double ActualRotation = 0;
  double ActualLinearStart = 0;
  double ActualLinearEnd = 0;
  // A loop of the model's boundary list; not owned.
  TSysEdgeVertexPtrList* Loop = nullptr;
  // Rounded to 1e-4.
  float Length = 0;
  // Sorted best first once planned.
  std::vector<std::unique_ptr<TkuEvalOcclusion>> Configurations;
  // Only ever changes from rendering to ray casting.
  uint8_t EvaluationMethod = emRendering;
};
