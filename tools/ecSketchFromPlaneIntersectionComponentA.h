#pragma once
// The section of a mesh with a plane as a sketch: the contours where the
// plane cuts the facets are traced facet by facet, simplified, and stored as
// polylines of one new sketch on that plane, which the model keeps.
//
// Set OModel (and IModel to work on a copy of it), the plane, the direction
// in it that becomes the sketch's first axis, then Execute.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class T3DCountour;
class TSysFacet;
class TSysModel;

class TecSketchFromPlaneIntersectionComponentA : public TOperationComponent {
  WB_CLASS(TecSketchFromPlaneIntersectionComponentA, TOperationComponent)
  TecSketchFromPlaneIntersectionComponentA() = default;

  // 0 (at most one sketch added), or -1 with the reason.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  void SetPlanePoint(const TVector3f& P) { PlanePoint = P; }
  void SetPlaneNormal(const TVector3f& N) { PlaneNormal = N; }
  // Taken into the plane; one without a direction there (none set, or
  // along the normal) is replaced by one that has.
  void SetXAxis(const TVector3f& X) { XAxis = X; }

  // How far the simplified polylines may leave the traced ones.
  float MaxDeviation = 0.0f;
  // The band width the polylines get.
  float LineWidth = 0.3f;

  static void DeclareProperties(TPropertyTable<TecSketchFromPlaneIntersectionComponentA>& p) {
    WB_FIELD(MaxDeviation);
    WB_FIELD(LineWidth);
  }

 private:
  void Run(TSysModel& model);
  // The contour through the start facet; nil when it has no points.
  T3DCountour* TraceContour(TSysFacet* start) const;

  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f XAxis{0, 0, 0};
};
