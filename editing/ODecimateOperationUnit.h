#pragma once
// The decimate operation: the mesh that flows through its place in the tree
// loses triangles, to a share of the original, to a count, or (new method
// only) as far as a largest deviation from the original allows. The classic
// method is the quadric edge contraction, the new one the guarded edge
// collapse that measures each change against the original surface. The form
// that is the feature fills the settings from its controls and calls Run on
// every rebuild; the scanning workflow runs it hidden.

#include <cstdint>

#include "meshops/kuDecimateComponentB.h"
#include "meshops/wyDecimateComponentA.h"

class TGauge;
class TSysModel;

struct TDecimateSettings {
  // 0 percentage of the original, 1 triangles after, 2 largest deviation
  // (new method only).
  int32_t Type = 2;
  int32_t PercentageOfOriginal = 25;
  int32_t TrianglesAfterCount = 1000000;
  float SliverThreshold = 0.4f;
  float DistFromOriginalThreshold = 0.01f;
  bool Fast = true;
  bool NewMethod = false;
  // "Midpoint (Curvature)": the merged vertex at the midpoint.
  bool MidPoint = false;
  bool OnlySelected = false;
};

class TODecimateOperation {
 public:
  TODecimateOperation();

  // Decimates Output in place and recomputes its normals. Input is the model
  // the rebuild started from (nil when there is none; a copy of Output then
  // stands in as the original). The classic method runs when the settings
  // ask for it or ReleaseInput is set; type 2 runs nothing there. The new
  // method takes the original again when HandOverOriginal is set or the
  // original is not the model it was last given. Results of the components
  // are not checked, as neither reports a useful failure.
  void Run(TSysModel& Output, TSysModel* Input, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax,
           bool HandOverOriginal, bool ReleaseInput);

  // The count edit's value for a percentage of Facets, and the reverse.
  static int32_t CountForPercentage(double Percentage, int32_t Facets);
  static int32_t PercentageForCount(double Count, int32_t Facets);

  TDecimateSettings Settings;
  TkuDecimateComponentB kuDecimateComponentB1;
  TwyDecimateComponentA wyDecimateComponentA1;

 private:
  // What the new method's reference surface was built over: the search
  // holds that model's facets, so a model that is gone or was rebuilt must
  // not be searched again.
  struct TReference {
    const TSysModel* Model = nullptr;
    int32_t Facets = -1;
    const void* First = nullptr;
    bool Selection = false;
    TSearchMode Mode = sm_Fast;
    bool operator==(const TReference&) const = default;
  };
  TReference ReferenceOf(const TSysModel& Model) const;
  void RunNew(TSysModel& Output, TSysModel* Input, TGauge* Gauge, bool HandOverOriginal);

  TReference FReference;
};
