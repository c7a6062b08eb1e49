#pragma once
// Cutting a whole mesh with a plane: what lies on the side the plane normal
// points to is removed. The edges that cross the plane are split at the
// crossing, so that the new border lies in the plane, and border edges
// shorter than MergeDistance are contracted afterwards. The variants: a
// plain cut, a rough cut that drops every facet with a corner on the
// removed side (no new vertices), the tip fill of a hollow shell (of the
// two section loops nearest to the plane point, the cap between them
// stays), and a local cut that removes only the piece of the removed side
// farthest from the line through the plane point along the normal.
//
// Works on OModel in place (from IModel when given). Marks during a run:
// vertex bit 0 on the removed side (left on the vertices of pieces that
// stay), facet bit 0 on facets to delete, vertex bit 7 on the vertices the
// splits made (clear again afterwards). Vertices on the removed side get the
// colour 0x00FFFF.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Reflection.h"

WB_ENUM(TwyPlaneCutType, uint8_t, pct_Normal, pct_RoughCut, pct_HAFillTip, pct_Local);

class TwyPlaneCutComponentA : public TOperationComponent {
  WB_CLASS(TwyPlaneCutComponentA, TOperationComponent)
  TwyPlaneCutComponentA() = default;

  // 0 on success; -1 with the exception's text when anything raises, the
  // output model then given back as it was before the cut.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Border edges shorter than this are contracted; 1e-8 or less keeps every
  // split vertex.
  float MergeDistance = 0.001f;
  TwyPlaneCutType PlaneCutType = pct_Normal;
  // Stored only: the cut reads PlaneCutType.
  bool RoughCut = false;
  // The removed side is where (P - PlanePoint) . PlaneNormal > 0.
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f PlanePoint{0, 0, 0};

  static void DeclareProperties(TPropertyTable<TwyPlaneCutComponentA>& p) {
    WB_FIELD(MergeDistance);
    WB_FIELD(PlaneCutType);
    WB_FIELD(RoughCut);
  }
};
