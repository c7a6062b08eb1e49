#pragma once
// The plane-intersection sketch without its window: the section of the model
// that flows through its place in the tree with a plane becomes a new sketch
// of polylines on the output model. The plane passes through three points
// placed on the surface (and dragged there), moved along its normal by the
// scroll position, or it is the plane x = constant swept from the model's
// smallest to its largest x.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/ecSketchFromPlaneIntersectionComponentA.h"

class TSysModel;

struct TSketchPlane {
  // False with fewer than three points placed.
  bool Exists = false;
  TVector3f Point{};
  // Zero for three points on one line: no section is made.
  TVector3f Normal{};
  TVector3f XAxis{};
};

// Through (Xmin + (Xmax - Xmin) Scroll / 100, 0, 0), normal (1, 0, 0), first
// axis (0, 0, 1). A model without vertices gives the plane x = 0.
TSketchPlane SweptXPlane(const TSysModel& model, int32_t scroll);
// Normal unit((P1 - P2) x (P1 - P3)), through the centroid moved by
// Scroll - 50 along it, first axis unit(P1 - P2).
TSketchPlane ThreePointPlane(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3, int32_t scroll);

struct TPlaneSketchSettings {
  float MaxDeviation = 0.02f;
  int32_t Scroll = 50;
  bool DrawGrid = false;
  bool XYPlane = false;
};

class TOPlaneSketchOperation {
 public:
  TOPlaneSketchOperation();

  // The plane the settings and the placed points give on Output.
  TSketchPlane Plane(const TSysModel& output, const TPlaneSketchSettings& settings) const;
  // The output becomes a copy of the input (when there is one) with the
  // section as a new sketch; every sketch gets its grid shown or hidden.
  void Run(TSysModel* input, TSysModel& output, const TPlaneSketchSettings& settings);

  int32_t PlacedCount() const { return Selection.Count; }
  // A press with the pick ray (model coordinates, unit direction): with
  // fewer than three points one more is placed where the ray meets the
  // surface; with three the point nearest to the ray within 0.5 of it is
  // taken for dragging. True when something changed.
  bool Press(TSysModel& output, const TVector3f& origin, const TVector3f& direction);
  // A dragged point follows the ray moved by the offset where it meets the
  // surface; off the model it stays. True while a point is dragged.
  bool Drag(TSysModel& output, const TVector3f& origin, const TVector3f& direction);
  void Release() { DraggedPoint = -1; }
  // The placed points are forgotten (their positions stay).
  void ForgetPoints();
  // Grids of all of Output's sketches shown or hidden.
  static void ShowGrids(TSysModel& output, bool show);

  TecSketchFromPlaneIntersectionComponentA Intersection;
  // One Closest operation per placed point, in placing order.
  TvoSelectionComponentA Selection;
  TVector3f ControlPoints[3] = {};
  int32_t DraggedPoint = -1;
  TVector3f DragOffset{};
};
