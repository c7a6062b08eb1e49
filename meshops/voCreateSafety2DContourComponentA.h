#pragma once
// A safety contour around a centre: the first 2-D polyline of a model's
// sketches (with Selection, the first selected one) copied into a new
// sketch of the output model with every point pushed radially away from the
// origin by one amount, so that the nearest point ends at MinRadius.
//
// Execute answers 0, 1 with "no 2D polylines found", or -1 with "OModel =
// nil".

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TvoCreateSafety2DContourComponentA : public TOperationComponent {
  WB_CLASS(TvoCreateSafety2DContourComponentA, TOperationComponent)
  TvoCreateSafety2DContourComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float GetMinRadius() const { return minRadius_; }
  // A negative value stores 8.
  void SetMinRadius(float Value) { minRadius_ = Value < 0 ? 8.0f : Value; }

  static void DeclareProperties(TPropertyTable<TvoCreateSafety2DContourComponentA>& p) { WB_PROPERTY(MinRadius); }

 private:
  float minRadius_ = 8.0f;
};
