#pragma once
// The loft operation: the gap between two open rims of the model flowing
// through its place in the tree is bridged in place by a lofted surface,
// either the spline loft or the Hermite surface with its top and bottom
// weights, edge swapping and smoothing; up to two reference models (an ear
// and a faceplate) can steer the loft's offsets.

#include <cstdint>
#include <memory>

class TqeCreateLoftComponentA;
class TqeCreateLoftComponentB;
class TSysModel;

// The loft types of the type combo, by index.
enum TLoftType : int32_t { ltSpline = 0, ltHermite = 1 };

struct TLoftSettings {
  int32_t TypeIndex = ltSpline;
  bool EquidistantBoundary = true;
  float OffSetEquidistant = 0.6f;
  float OffSetMin = 0.4f;
  float OffSetMax = 1.0f;
  float OffsetFactorBoundary = 0.4f;
  float OffsetFactorMiddle = 0.8f;
  int32_t SubDivisions = 4;
  int32_t HermiteSubDivisions = 10;
  bool PostProcess = true;
  bool AutoMinLength = true;
  float MinLoftEdgeLength = 0.3f;
  bool RefineDecimate = true;
  int32_t DecimatePercentage = 25;
  int32_t ExtendSelection = 1;
  bool SwapEdges = false;
  bool Smooth = false;
  int32_t Iterations = 2;
  float Level = 0.625f;
  int32_t Average1 = 3;
  int32_t Average2 = 3;
  bool OptimizeEar = false;
  // The Hermite surface never takes the faceplate.
  bool OptimizeFacePlate = false;
  // The Hermite surface's weights (LoftTrackBarWeight of the track bars).
  float WeightFactorTop = 2.0f;
  float WeightFactorBottom = 2.0f;
};

// The weight a track bar of range Minimum..Maximum stands for at Position:
// 2.0 in the middle, 0.25 to 2.0 below it, 2.0 to 4.0 above it; Current
// where none of these applies (a position between the middle rounded and
// the middle itself).
float LoftTrackBarWeight(int32_t minimum, int32_t maximum, int32_t position, float current);

class TOLoftOperation {
 public:
  TOLoftOperation();
  ~TOLoftOperation();
  TOLoftOperation(const TOLoftOperation&) = delete;
  TOLoftOperation& operator=(const TOLoftOperation&) = delete;

  // Lofts Output in place by the settings' type. References is the number
  // of reference lines the form shows; First and Second their models (nil
  // when not set). Raises "Missing reference object(s)" when an
  // optimisation lacks its reference, and the component's failure as
  // "cannot rebuild" and the component's name. Normals are recomputed.
  void Run(TSysModel& output, int32_t references, TSysModel* first, TSysModel* second);

  // The last result of the loft's Execute (0 before any).
  int32_t LastResult = 0;
  TqeCreateLoftComponentA& SplineLoft() { return *FSpline; }
  TqeCreateLoftComponentB& HermiteLoft() { return *FHermite; }
  const TqeCreateLoftComponentA& SplineLoft() const { return *FSpline; }
  const TqeCreateLoftComponentB& HermiteLoft() const { return *FHermite; }

  TLoftSettings Settings;

 private:
  std::unique_ptr<TqeCreateLoftComponentA> FSpline;
  std::unique_ptr<TqeCreateLoftComponentB> FHermite;
};
