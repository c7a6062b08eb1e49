#pragma once
// The offset chain: a closed mesh's offset surface built robustly. The
// vertices are moved along their normals into a separate point set (by one
// distance, or each by its own Value), the points are thinned to an even
// spacing and triangulated anew, and the new surface can have its small
// holes closed, be smoothed towards itself and be decimated to a facet
// budget. Without an input model the output's own content is the input.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TwyOffsetComponentA : public TOperationComponent {
  WB_CLASS(TwyOffsetComponentA, TOperationComponent)
  TwyOffsetComponentA() = default;

  // 0, or -1 with MessageText (the failing step, or the exception's text).
  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float Offset = 1.0f;
  // The facet budget of the result; also sets the points' spacing.
  int32_t TrianglesAfter = 10000;
  bool CloseHoles = false;
  bool Smoothing = true;
  // False: every vertex moves by its own Value instead of Offset.
  bool UniformOffset = true;

  // The point spacing of the last run (0 before one).
  float PointDistance = 0;

  static void DeclareProperties(TPropertyTable<TwyOffsetComponentA>& p) {
    WB_FIELD(Offset);
    WB_FIELD(TrianglesAfter);
    WB_FIELD(CloseHoles);
    WB_FIELD(Smoothing);
    WB_FIELD(UniformOffset);
  }

 private:
  void Run();
};
