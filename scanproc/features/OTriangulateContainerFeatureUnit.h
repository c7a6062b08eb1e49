#pragma once
// The triangulate container: the scan post-processing that turns the point
// cloud of one scan (sub-scans with extended scan data) into a mesh. Up to
// six steps run one after the other, each by an operation component that
// the container sets up from its own published settings:
//   1 neighbourhood triangulation of the scan lines (IsTriangulateNeighbourhood)
//   2 alignment of the sub-scans to each other       (IsAlignSubscans)
//   3 occlusion check                                 (IsCheckOcclusion)
//   4 edge swapping and smoothing                     (IsSwapEdges)
//   5 reduction, projection triangulation, refinement and decimation into a
//     work model                                      (IsTriangulate)
//   6 averaging of the sub-scans into that mesh       (IsAverageSubscans)
// Steps 1 to 4 work on the output model in place; the result of 5 and 6
// replaces it. A component's result code is not examined: only an
// exception ends the rebuild (see TOScanContainerFeature). Step 5 raises
// one itself when a scan with points gives no facet (a scan too coarse for
// the reduction's cells or the triangulation's radius).
//
// The gauge is shared evenly among the steps that are switched on.

#include <cstdint>
#include <string>

#include "scanproc/features/OScanContainerFeatureUnit.h"

class TGauge;
class TkuCalibrationComponentA;
class TSysModel;

class TOTriangulateContainerFeature : public TOScanContainerFeature {
  WB_CLASS(TOTriangulateContainerFeature, TOScanContainerFeature)
 public:
  explicit TOTriangulateContainerFeature(TAssemblyForm* document = nullptr);

  void Rebuild() override;
  std::string FormClass() const override { return "TOTriangulateContainerFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Triangulate Container"; }

  // The next step's gauge range: the steps switched on share 0..100
  // evenly, each range from the floor of the running total to the floor
  // after adding one share.
  void NextProgressRange(int32_t& from, int32_t& to);
  // No step counted; the gauge at 0. At construction and after every run.
  void ResetProgress();
  // The number of step switches that are on.
  int32_t SwitchedOnSteps() const;

  // The scanner calibration the scanning workflow assigns; not owned and
  // not stored.
  TkuCalibrationComponentA* Calibration = nullptr;

  bool IsTriangulateNeighbourhood = true;
  bool IsAlignSubscans = true;
  bool IsCheckOcclusion = false;
  bool IsSwapEdges = true;
  bool IsTriangulate = true;
  bool IsAverageSubscans = true;
  bool IsEnableMaxEdgeLength = true;
  bool IsRemoveLoosePts = false;
  std::string CalibFile;
  double NeighbourhoodFactor = 3.0;
  int32_t NeighbourhoodIterations = -1;
  bool UseDynamicSmoothing = false;
  float DynamicLevelStereo = 0.0f;
  float DynamicLevelSingle = 0.0f;
  int32_t SubscanAlignMaxIterations = 3;
  int32_t PtsPerSubscan = 500;
  bool IsAllPts = false;
  double CutOff = 0.1;
  bool IsOnlyUseStereoPts = true;
  bool IsAxisBasedAlignment = false;
  float LaserHalfWidth = 0.65f;
  int32_t NumOfGoodVeInFa = 2;
  float OcclusionCheckInitStep = 0.02f;
  float OcclusionCheckDotProdThresh = 0.45f;
  bool OcclusionCheckKeepFacets = false;
  int32_t EdgeSwapIterations = 2;
  float EdgeSwapLevel = 0.2f;
  bool IsOnlyEdgeSwap = true;
  // -1: the whole triangulation; otherwise a debug run of that many vertex
  // steps, which skips refinement, decimation and averaging.
  int32_t TriangulateIterations = -1;
  double Mu = 2.0;
  double MaxTriangulateRadius = 0.5;
  double RadiusForFlatness = 0.4;
  int32_t StepsForFlatness = 5;
  bool IsColorSelectedNeighbours = true;
  double BadFlatessVerticesPercent = 0.2;
  double MinNeighbourVeDotProd = 0.2;
  double HoleCloseMaxBoundaryLength = 15.0;
  bool IsCloseSmallHoles = true;
  double SubscanAverMaxDistThresh = 0.4;
  int32_t AverageSubscansIterations = 3;
  double AverageSubscansStepLength1 = 0.5;
  double AverageSubscansStepLength2 = 0.5;
  double AverageSubscansStepLength3 = 1.0;
  // Stored only; no step reads it.
  bool IsUpdateVertices = true;
  bool IsClearSelections = true;
  bool IsUseSubscanBoundWeight = true;
  // 0 cluster reduction by point distance, 1 the optimal reduction by
  // quality; any other value reduces nothing.
  int32_t ReduceType = 0;
  float ReducePointDist = 0.2f;
  int32_t ReduceMinClusterSize = 3;
  int32_t RefineIterations = 2;
  float DecimatePercent = 25.0f;

  static void DeclareProperties(TPropertyTable<TOTriangulateContainerFeature>& p);

 private:
  void RunSteps(TSysModel& output);
  void TriangulateNeighbourhood(TSysModel& output, TGauge* gauge);
  void AlignSubscans(TSysModel& output, TGauge* gauge);
  void CheckOcclusion(TSysModel& output, TGauge* gauge);
  void SwapEdges(TSysModel& output, TGauge* gauge);
  void Triangulate(TSysModel& output, TSysModel& work, TGauge* gauge);
  // Raises, saying why, when the reduction and triangulation of a scan of
  // ScanPoints points left Work without a facet.
  void RefuseEmptyTriangulation(int32_t scanPoints, const TSysModel& work) const;
  void AverageSubscans(TSysModel& output, TSysModel& work, TGauge* gauge);

  double FProgressTotal = -1;
  double FProgressWidth = -1;
};

// The feature factory's class of the triangulate-container kind.
void RegisterTriangulateContainerFeature();
