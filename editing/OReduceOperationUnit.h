#pragma once
// The reduce operation: the point cloud that flows through its place in the
// tree is thinned to an average point distance by one of seven methods, each
// a component or routine of its own: cluster means at the distance (types 0
// and 1), local surface fits, plane extraction, the scan-data cloud's own
// resampling, cluster means that prefer good scan quality, and new points
// laid on the surface of a camera mesh. The form that is the feature fills
// the settings from its controls and calls Run on every rebuild; the
// scanning workflow sets the distance and runs it hidden.

#include <cstdint>
#include <string>

#include "meshops/wyReduceComponentA.h"

class TGauge;
class TkuCalibrationComponentA;
class TSysModel;

struct TReduceSettings {
  // 0 point distance, 1 interval (the same run), 2 surface fitting, 3 plane
  // extraction, 4 enhanced point distance, 5 optimal point distance, 6 mesh
  // orthogonal.
  int32_t Type = 0;
  float PointDistance = 0.3f;
  float MinClusterSize = 5;
  float MinPointDistance = 0.1f;
  float NeighbourhoodSize = 0.5f;
  // 0 singular values, 1 normal equations, 2 planar.
  int32_t LSEMethod = 1;
  bool MeanReduceFirst = true;
  bool RemoveNoise = true;
  bool WeightedMean = true;
  bool Triangulate = true;
  float MaxEdgeLength = 5;
  float Iterations = -1;
  // 0 end points, 1 points the cameras disagree on, 2 single-camera points,
  // 3 stereo points: the lowest quality the optimal reduction keeps.
  int32_t PointQuality = 2;
  float PlaneMinDistance = 0.15f;
  float PlaneMaxDistance = 0.3f;
  bool OnlySelected = false;
};

class TOReduceOperation {
 public:
  TOReduceOperation();

  // Thins Input's points into Output (emptied first); without Input a copy
  // of Output's points is the source, and Output's attributes stay. A failure
  // raises: the cluster means with their component's message.
  void Run(TSysModel* Input, TSysModel& Output, TGauge* Gauge);

  // The compact panel's slider position P (0 to 240): the distances it sets
  // and the average distance it shows; and the position that the distances
  // give.
  static double SliderPointDistance(int32_t P);
  static double SliderMinPointDistance(int32_t P);
  static double SliderAverageDistance(int32_t P);
  static int32_t SliderFromDistances(double PointDistance, double MinPointDistance);
  static constexpr int32_t kSliderMax = 240;
  static constexpr int32_t kSliderDefault = 60;

  TReduceSettings Settings;
  TwyReduceComponentA wyReduceComponentA1;
  // The mesh-orthogonal type meshes the scan camera by camera through the
  // scanner's calibration: the one given (not owned), else the file, else
  // the scanner's default calibration file (DefaultCalibrationFileSetting).
  TkuCalibrationComponentA* Calibration = nullptr;
  std::string CalibrationFile;
};
