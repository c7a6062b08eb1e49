#pragma once
// The wall of the shell feature: the closed outer surface IModel is offset
// inward by Offset, the offset points are re-triangulated into an inner
// surface (optionally cut at the tip and smoothed), and OModel receives the
// inner surface, facing inward, followed by the outer one. When IModel's
// vertices carry offset records (kuOffsetComponentA::TOffsetVertexData in
// their LinkTarget, a signed distance along the normal, negative inward),
// each vertex moves by its own record; the run takes the records over and
// frees them.
//
// Without IModel a private copy of what OModel holds is the outer surface.
// Execute answers 0 with "Shelling successfully completed"; a failure of
// the project's exception class answers -1 with its text, and OModel then
// holds the outer surface again.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TvoShellComponentA : public TOperationComponent {
  WB_CLASS(TvoShellComponentA, TOperationComponent)
  TvoShellComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float GetOffset() const { return Offset; }
  // Both store at least 0.005.
  void SetOffset(float value);
  float GetReduceFactor() const { return ReduceFactor; }
  void SetReduceFactor(float value);

  bool SmoothInside = true;
  // A normal longer than 0.9 cuts the inner surface's tip.
  TVector3f CutPlaneNormal{0, 0, 0};
  TVector3f CutPlanePoint{0, 0, 0};
  // How many triangulation runs the last Execute made (1 to 3).
  int32_t TriangulationAttempts = 0;

  static void DeclareProperties(TPropertyTable<TvoShellComponentA>& p) {
    WB_PROPERTY(Offset);
    WB_PROPERTY(ReduceFactor);
    WB_FIELD(SmoothInside);
  }

 private:
  void Run(TSysModel& outer, TSysModel& output);

  float Offset = 1.0f;
  float ReduceFactor = 1.0f;
};
