#pragma once
// Closing an open mesh (an impression open at its base) along a plane with a
// rounded end: the mesh is cut with the plane, a flat cap shaped like the
// section a little beyond the plane is placed further out along the normal,
// and a Hermite loft joins the cut rim to the cap's rim.
//
// Works in place on OModel (IModel must be nil); PlaneNormal must be a unit
// vector and points out of the part that is cut away.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TwyCloseModelComponentA : public TOperationComponent {
  WB_CLASS(TwyCloseModelComponentA, TOperationComponent)
  TwyCloseModelComponentA() = default;

  // 0, or -1 with the text of what stopped the close.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Least distance between consecutive cap rim vertices.
  float CloseVertexThreshold = 1.0f;
  // The cap's plane lies this far from PlanePoint along the normal.
  float LoftOffset = 6.0f;
  // The section the cap copies lies this far from PlanePoint.
  float BoundaryCutOffset = 2.0f;

  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
  // Handed to the loft's optimisation when set (not owned).
  TSysModel* ReferenceObject = nullptr;

  static void DeclareProperties(TPropertyTable<TwyCloseModelComponentA>& p) {
    WB_FIELD(CloseVertexThreshold);
    WB_FIELD(LoftOffset);
    WB_FIELD(BoundaryCutOffset);
  }

  // The flat cap in the plane through Q, from the largest rim of the model
  // cut (in place) at the boundary-finding offset.
  void BuildCap(TSysModel& model, const TVector3f& q, TSysModel& cap) const;

 private:
  void Run(TSysModel& model);
};
