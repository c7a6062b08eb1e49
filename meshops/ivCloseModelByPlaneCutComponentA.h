#pragma once
// Closing an open mesh (an impression open at its base) just beyond its open
// rim: the mesh is cut with a plane a little inside the rim, so that the cut
// runs through whole surface, and the cut is closed with a flat cap or, with
// a positive Offset, first tried with a rounded fillet. Without a plane the
// plane is fitted to the open rims.
//
// Works in place on OModel; the input model is not used.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TivCloseModelByPlaneCutComponentA : public TOperationComponent {
  WB_CLASS(TivCloseModelByPlaneCutComponentA, TOperationComponent)
  TivCloseModelByPlaneCutComponentA() = default;

  // 0 when closed (or nothing was open); -1 without an output model or when
  // the cut failed; 1, a warning, when the cap could not be made or holes
  // remain (the cut model is kept). The message says which.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  // What the last run ended with: 0 closed, 1 no output model, 2 the cut
  // failed, 3 the cap failed, 4 holes remain.
  int32_t ResultCode() const { return FCode; }

  // The fillet's extension; 0 or less closes with a flat cap only.
  float Offset = 0;
  // Both (nearly) zero: the plane is fitted to the open rims.
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};

  static void DeclareProperties(TPropertyTable<TivCloseModelByPlaneCutComponentA>& p) { WB_FIELD(Offset); }

 private:
  void Close(TSysModel& model);
  void FitPlane(TSysModel& model);
  void MovePlaneBeyondRims(TSysModel& model);
  bool TryFillet(TSysModel& model);
  bool CutAndCap(TSysModel& model);

  int32_t FCode = 0;
};
