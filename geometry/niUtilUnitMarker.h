#pragma once
// The draggable marker point: a small sphere the user places on a model's
// surface with a pick ray and then drags over the surface, along a spline,
// in a plane or on a circle. It keeps the ray that placed it so that it can
// be placed again after its model has been rebuilt. Pick rays are given in
// the model's own coordinates with a unit direction.

#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"

class TSysModel;
class TSysSpline;

class TniUserControlledPoint : public TVirtualPersistent {
  WB_CLASS(TniUserControlledPoint, TVirtualPersistent)
  // Where the pick ray first met the sphere minus Position, while dragging;
  // the drag keeps it so that the marker does not jump to the cursor.
  TVector3f GrabOffset{0, 0, 0};
  bool Dragging = false;
  // The ray that last placed or moved the marker (its origin corrected by
  // GrabOffset while dragging).
  TVector3f RayOrigin{0, 0, 0};
  TVector3f RayDirection{0, 0, 0};
  bool HasBeenSet = true;
  TColor Colour = 0xFF0000;
  TColor DragColour = 0xFFFF;
  float Radius = 0.3f;
  TVector3f Position{0, 0, 0};

  // A left press: grabs a set marker that the ray passes within Radius of
  // and that the surface does not hide, or places an unset one where the ray
  // meets the model. True when the press was taken. A nil model is missed.
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& ARayOrigin, const TVector3f& ARayDirection,
                 TSysModel* Model);
  // While dragging: follows the surface (snapped to Spline when given), or
  // Spline's point nearest to the ray when the ray misses the model. False
  // only when not dragging.
  bool MouseMove(const TVector3f& ARayOrigin, const TVector3f& ARayDirection, TSysModel* Model, TSysSpline* Spline);
  bool MouseUp();
  bool DoMouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& ARayOrigin, const TVector3f& ARayDirection,
                   TSysModel* Model) {
    return MouseDown(Button, Shift, ARayOrigin, ARayDirection, Model);
  }
  bool DoMouseMove(const TVector3f& ARayOrigin, const TVector3f& ARayDirection, TSysModel* Model) {
    return MouseMove(ARayOrigin, ARayDirection, Model, nullptr);
  }
  bool DoMouseUp() { return MouseUp(); }

  // A lit sphere of Radius at Position (DragColour while dragging); nothing
  // when unset. The view installs the drawing (view/drawing/
  // niUtilUnitMarkerDraw.h): without a window the marker draws nothing.
  void Draw() const;
  using TDrawHook = void (*)(const TniUserControlledPoint& Marker);
  static inline TDrawHook DrawHook = nullptr;

  // HasBeenSet is published; the rays and the position are the vectors
  // "ptMouse", "vMouse" and "pt". A missing vector keeps its value.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  static void DeclareProperties(TPropertyTable<TniUserControlledPoint>& p) { WB_FIELD(HasBeenSet); }
};

// The point where the line Origin + t Direction meets the sphere, the
// crossing nearer to Origin (either side of it); Centre when it misses.
void RaySphereNearestHit(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre, float Radius,
                         TVector3f& Q);

// Handle use of a marker (moving something in a plane or turning it about a
// centre): grab with a left press within Radius of the ray, drag in a plane
// or on a circle keeping the grab offset, release. Each answers whether it
// acted; a ray parallel to the drag plane answers false and moves nothing.
bool GrabUserControlledPoint(TniUserControlledPoint& Marker, TMouseButton Button, TShiftState Shift,
                             const TVector3f& RayOrigin, const TVector3f& RayDirection);
bool DragUserControlledPointInPlane(TniUserControlledPoint& Marker, const TVector3f& RayOrigin,
                                    const TVector3f& RayDirection, const TVector3f& PlanePoint,
                                    const TVector3f& PlaneNormal);
bool DragUserControlledPointOnCircle(TniUserControlledPoint& Marker, const TVector3f& RayOrigin,
                                     const TVector3f& RayDirection, const TVector3f& Centre,
                                     const TVector3f& PlaneNormal, float CircleRadius);
bool ReleaseUserControlledPoint(TniUserControlledPoint& Marker);

// Places the marker where its stored ray meets the changed model, or makes
// it unset (keeping Position) when the ray misses.
void ReprojectUserControlledPoint(TniUserControlledPoint& Marker, TSysModel* Model);
