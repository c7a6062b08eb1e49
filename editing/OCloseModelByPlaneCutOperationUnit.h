#pragma once
// The close-model-by-plane-cut operation: the open model that flows through
// its place in the tree is closed along a plane, by a flat cap just beyond
// its rim or by a loft out to a cap beyond the plane. The plane comes from a
// linked plane-cut-and-offset feature (its last cut), from a linked
// transform (its y axis through its origin), or from plane fields its owner
// wrote.

#include "foundation/math/wyMath3DUnit.h"

class IFeatureMatrix;
class TOPlaneCutAndOffsetFeature;
class TSysModel;

struct TCloseModelByPlaneCutSettings {
  // Flat cap: the fillet's extension; loft: the shift of the plane point
  // along the normal (millimetres).
  float Offset = 10.0f;
  float LoftOffset = 6.0f;
  float BoundaryOffset = 1.0f;
  // The loft with the transform's plane; otherwise the flat cap with the
  // plane-cut feature's.
  bool UseTransform = false;
  // The loft's optimisation keeps to the input model.
  bool Penalty = false;
  // The output stays the input.
  bool DoNothing = false;
};

class TOCloseModelByPlaneCutOperation {
 public:
  // Closes Output in place; Input (nil when the operation works in place)
  // is the loft's reference with Penalty. Raises the component's text when
  // a close fails; a flat cap that leaves holes is no failure. Answers
  // whether anything was closed.
  bool Run(TSysModel& output, TSysModel* input);

  // Sets PlanePoint and PlaneNormal from the links as the settings choose;
  // false when no plane is to be used.
  bool TakePlane();

  TCloseModelByPlaneCutSettings Settings;
  // Not owned; nil for no link.
  const TOPlaneCutAndOffsetFeature* PlaneCut = nullptr;
  const IFeatureMatrix* Transform = nullptr;
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
};
