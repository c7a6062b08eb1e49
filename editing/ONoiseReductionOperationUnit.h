#pragma once
// The noise-reduction operation: stray points of the point cloud that flows
// through its place in the tree are found by region growing (points in small
// clusters) or by a local least-squares fit (points far off the fitted
// plane), coloured red and counted, and removed when asked. The run leaves
// each point's cluster size in its Tag and its fit rating in its Value, so a
// new threshold recolours without a new run. Qt-free: the form that is the
// feature, and the scanning workflow, call it.

#include <cstdint>

#include "meshops/ecNoiseReductionComponentA.h"

class TGauge;
class TSysModel;

struct TNoiseReductionSettings {
  // 0 region growing, 1 least squares.
  int32_t Method = 0;
  // Region growing: the largest step within a cluster; least squares: the
  // neighbourhood's radius.
  float PointClusterDistance = 0.3f;
  // T, 0 to 100: region growing takes clusters of fewer than T points for
  // noise, least squares ratings above (100 - T) / 10.
  int32_t Threshold = 10;
};

class TONoiseReductionOperation {
 public:
  TONoiseReductionOperation();

  // Runs the component on Output (a copy of Input first when Input is given
  // and another model), removing the noise when Remove, and colours the
  // points that are left (ShowNoise). Raises "model is not a point cloud"
  // for a model with facets or without vertices. MethodOverride, when not
  // -1, runs that method instead of the settings' one.
  void Run(TSysModel* Input, TSysModel& Output, bool Remove, TGauge* Gauge, int32_t MethodOverride = -1);
  // Colours Model's points red ($FF) where the last run's figures make them
  // noise at the settings' threshold, black otherwise; answers (and keeps)
  // their count.
  int32_t ShowNoise(TSysModel& Model);
  int32_t NoiseCount() const { return FNoiseCount; }
  // Tag, Value and colour 0 and the working marks cleared on every vertex:
  // nothing of the figures is left once the noise is gone.
  static void ClearFigures(TSysModel& Model);
  static float LSEThreshold(int32_t Threshold) { return (100.0f - Threshold) / 10.0f; }

  // An experimental resampling of Model's points on local surface patches:
  // the points are merged within 0.15, then in each cell of 4 the merged
  // points get a quadric height fit over the cell's flattest axis, and the
  // fit's samples take their place. Cells of fewer than 7 points are
  // dropped; cells whose fit gives no sample keep their points, black.
  static void ResamplePatches(TSysModel& Model);

  TNoiseReductionSettings Settings;
  TecNoiseReductionComponentA Component;

 private:
  int32_t FNoiseCount = 0;
};
