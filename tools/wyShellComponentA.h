#pragma once
// The wall of the older shell form: IModel (required) is offset by the
// signed Offset, the offset points are re-triangulated into a new surface
// with optional hole closing, decimation, smoothing and a tip cut, and the
// two surfaces are joined in OModel so that whichever lies inside faces
// inward (OffsetOnly keeps the new surface alone).
//
// Execute answers 0 with "Shelling successfully completed"; a failure of
// the project's exception class answers -1 with its text, and OModel then
// holds a copy of IModel.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TwyShellComponentA : public TOperationComponent {
  WB_CLASS(TwyShellComponentA, TOperationComponent)
  TwyShellComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float Offset = 1.0f;
  float ReduceFactor = 1.0f;
  bool PostDecimate = false;
  float PostDecimateAccuracy = 0.01f;
  bool PostSmooth = false;
  int32_t PostSmoothIterations = 1;
  float PostSmoothLevel = 0.4f;
  bool PostCloseHoles = false;
  // A failed closing of the tip cut is an error, and the closed tip is
  // cleaned and smoothed.
  bool HAEarMould = false;
  bool OffsetOnly = false;
  // A normal longer than 0.9 cuts the new surface's tip.
  TVector3f CutPlanePoint{0, 0, 0};
  TVector3f CutPlaneNormal{0, 0, 0};
  // How many triangulation runs the last Execute made (1 to 3).
  int32_t TriangulationAttempts = 0;

  static void DeclareProperties(TPropertyTable<TwyShellComponentA>& p) {
    WB_FIELD(Offset);
    WB_FIELD(ReduceFactor);
    WB_FIELD(PostDecimate);
    WB_FIELD(PostDecimateAccuracy);
    WB_FIELD(PostSmooth);
    WB_FIELD(PostSmoothIterations);
    WB_FIELD(PostSmoothLevel);
    WB_FIELD(PostCloseHoles);
    WB_FIELD(HAEarMould);
    WB_FIELD(OffsetOnly);
  }

 private:
  void Run(TSysModel& input, TSysModel& output);
};
