#pragma once
// Cutting a mesh with a plane only around a picked point: a ray from the
// pick point finds the surface, the plane goes through the hit (shifted by
// Offset along the normal), and of what lies on the side the normal points
// to only the area connected to the hit facet (through facets that touch
// that side) is removed; the border is split into the plane and its short
// edges contracted, as the whole-model cut does. Other parts of the model on
// that side stay as they are.
//
// Works on OModel in place (from IModel when both are given). The facets of
// the local area get the colour 0xFF0000. The working marks 0x40 and 0x80 of
// vertices and facets are clear again afterwards; the vertex-facet links stay
// built.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TvoLocalPlaneCutComponentA : public TOperationComponent {
  WB_CLASS(TvoLocalPlaneCutComponentA, TOperationComponent)
  TvoLocalPlaneCutComponentA() = default;

  // 0 on success (the message cleared); -1 with "OModel = nil" without an
  // output model, 1 with "cannot operate on point clouds" for a model with
  // vertices and no facets, -1 with "cannot locate local area" when the ray
  // hits no facet, -1 with the text of anything else that raises.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Values of 0 or less (and NaN) become 0.001.
  void SetMergeDistance(float Value);
  float GetMergeDistance() const { return MergeDistance; }

  // Shift of the plane along its normal from the located surface point.
  float Offset = 0;
  TVector3f PlaneNormal{0, 0, 1};
  // The locating ray: from PickPoint along RayDirection.
  TVector3f PickPoint{0, 0, 0};
  TVector3f RayDirection{1, 0, 0};

  static void DeclareProperties(TPropertyTable<TvoLocalPlaneCutComponentA>& p) {
    WB_PROPERTY(MergeDistance);
    WB_FIELD(Offset);
  }

 private:
  float MergeDistance = 0.001f;
};
