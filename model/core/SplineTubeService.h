#pragma once
// The tube the core builds about a row of points: a spline's display model
// and the selection's cutting tube, both circular and without subdivision;
// rings about the points, or the surface at the radius from their polyline.
// The mesh operations' spline-cylinder component
// (meshops/qeCreateSplineCylinderComponentA.h) builds it and registers its
// builder at start; without it no tube can be built, and Execute raises.

#include <cstdint>
#include <optional>

#include "foundation/containers/CustomObjectList.h"

class TSysModel;
class TSysVertex;

// The tube's settings, named as the component's fields.
struct TSplineTube {
  TSplineTube();
  ~TSplineTube();
  TSplineTube(const TSplineTube&) = delete;
  TSplineTube& operator=(const TSplineTube&) = delete;

  // Builds the tube into OModel through the registered builder and answers
  // as the component's Execute does.
  int32_t Execute();

  // The tube's centre line in order; the points stay the caller's.
  TObjectListOf<TSysVertex> ControlPoints{false};
  TSysModel* OModel = nullptr;
  float SplineCylinderDiameter = 0;
  bool Closed = false;
  bool CloseSplineEnd = false;
  bool CloseSplineEndSphere = false;
  float Precision = 0.01f;
  // The surface at the radius from the points' polyline (a capsule at open
  // ends) in place of rings about the points.
  bool ImplicitCircular = false;
  // Unset: the component's own.
  std::optional<int32_t> FilletLayer;
  // Rings that cut into each other where the curve bends tighter than the
  // radius are evened out with their neighbours ("average" reduction).
  bool ReduceSelfIntersections = false;
};

class ISplineTubeBuilder {
 public:
  virtual ~ISplineTubeBuilder() = default;
  virtual int32_t BuildTube(const TSplineTube& Tube) = 0;
};

// Nil unregisters.
void RegisterSplineTubeBuilder(ISplineTubeBuilder* Builder);
