#pragma once
// The circular hole inside the selected vertices of a mesh: the rim of the
// hole is found among the selected vertices projected into their plane, and
// its centre, axis and radius are fitted to the rim points.
//
// The component works on OModel in place (a copy of IModel first when both
// are given). The rim vertices take the colour dark green. Failures that
// leave no hole to report raise EHoleExtraction to the caller.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"

WB_ENUM(THoleExtractionMethod, uint8_t, heFromSelected);

WB_DECLARE_EXCEPTION(EHoleExtraction, Exception);

// The colour of the rim points (0, 128, 0).
constexpr uint32_t kHoleRimColour = 0x008000;

class TecHoleExtractionComponentA : public TOperationComponent {
  WB_CLASS(TecHoleExtractionComponentA, TOperationComponent)
  TecHoleExtractionComponentA() = default;

  // 0 after a run, -1 with "OModel = nil". Raises EHoleExtraction with "No
  // marked points" without a selected vertex and "Too few rim points found"
  // when fewer than three rim points are found.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  THoleExtractionMethod ExtractionMethod = heFromSelected;

  // Results in model coordinates; the axis is the unit normal of the rim's
  // best-fit plane.
  TVector3f HoleCenter{};
  TVector3f HoleAxis{0, 0, 1};
  float HoleRadius = 0;

  static void DeclareProperties(TPropertyTable<TecHoleExtractionComponentA>& p) { WB_FIELD(ExtractionMethod); }
};
