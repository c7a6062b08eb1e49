#pragma once
// Pushing or pulling a patch of a surface around a picked point with a
// smooth bell-shaped profile (a negative Amplitude removes material), or,
// with FictiveOffset, adding up a per-vertex offset towards
// DestinationOffset for a later offset step instead of moving anything.
//
// The patch grows from StartFacet through facets that face Direction
// (normal . Direction > CosMaxAngle), taking the corners nearer than Radius
// to Center. A vertex at distance d moves by Amplitude x exp(-d^2 / s),
// s = 2 Radius^2 / 9, so the bell has fallen to exp(-4.5) at Radius. While
// it runs the component uses flag bits 0 and 6 of the vertices and bits 0
// and 8 of the facets, the vertices' Value (the distance, then the falloff
// weight 1 - d / largest d) and, with FictiveOffset, their Tag (the offset
// in thousandths). The facet selection is left as the run found it.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;

class TivAddRemoveMaterialComponentA : public TOperationComponent {
  WB_CLASS(TivAddRemoveMaterialComponentA, TOperationComponent)
  TivAddRemoveMaterialComponentA() = default;

  // 0, or -1 with "OModel = nil".
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  // Nothing to reset; callers call it before they replay their selections.
  void Reset() {}

  float Radius = 4.0f;
  float Amplitude = 0.1f;
  float CosMaxAngle = 0.7853982f;
  bool SplitTriangles = true;
  bool RemoveSlivers = false;
  bool MoveRelative = false;
  bool Smooth = false;
  bool SelectedFacetsOnly = false;
  bool FictiveOffset = false;
  float DestinationOffset = 1.0f;
  float MaxEdgeLength = 0.0f;

  // Set by the caller before a run.
  TVector3f Center{0, 0, 0};
  // The push direction and the reference of CosMaxAngle.
  TVector3f Direction{0, 0, 1};
  // Where the patch grows from (a facet of the output model); nil grows
  // nothing.
  TSysFacet* StartFacet = nullptr;
  // Kept for the callers; the run does not read them.
  TVector3f Point{0, 0, 0};
  TVector3f Normal{0, 0, 1};
  // 0, or 1 after a run without output model.
  uint8_t ErrorState = 0;

  static void DeclareProperties(TPropertyTable<TivAddRemoveMaterialComponentA>& p) {
    WB_FIELD(Radius);
    WB_FIELD(Amplitude);
    WB_FIELD(CosMaxAngle);
    WB_FIELD(SplitTriangles);
    WB_FIELD(RemoveSlivers);
    WB_FIELD(MoveRelative);
    WB_FIELD(Smooth);
    WB_FIELD(SelectedFacetsOnly);
    WB_FIELD(FictiveOffset);
    WB_FIELD(DestinationOffset);
    WB_FIELD(MaxEdgeLength);
  }

 private:
  void GrowPatch();
  void Displace(TSysModel& M);
};
