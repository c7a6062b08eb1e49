#pragma once
// The step vent of the intersection cut: its placement relative to the
// electronics placement the skin writes (PlacementTransform: its Y axis is
// up, and the vent sits on the plane PlaneHeight above its origin), the four
// drag handles and the collision check against the form's input copy. The
// placement lives here and is copied into the form's own step-vent feature,
// which builds the transformed model that the preview cuts in.
//
// Handle 1 turns the lateral direction in the plane, handle 2 (on the
// impression) moves the vent, handle 3 tilts its axis and handle 4 sets the
// depth scale. The tilted axis is up turned towards the direction by the
// tilt, as the feature builds its model.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class TOStepVentFeature;
class TStepVent;
class TStepVentHandles;
class TSysModel;
class TpuCollisionDetectionComponentA;

// What a mouse-down did with the step vent.
enum TStepVentPickResult : uint8_t {
  svpNotHandled = 0,  // no step vent, or nothing near: the splines may take it
  svpHandled = 1,     // taken, nothing changed (a Define click that missed)
  svpDefined = 2,     // a Define click placed the vent: Define pops up
  svpHandlePicked = 3
};

class TStepVentPlacement {
 public:
  explicit TStepVentPlacement(TOStepVentFeature& feature);
  ~TStepVentPlacement();
  TStepVentPlacement(const TStepVentPlacement&) = delete;
  TStepVentPlacement& operator=(const TStepVentPlacement&) = delete;

  // Up: the transform's Y axis without translation; the plane origin: its
  // origin plus up x PlaneHeight; the tilted axis: up turned by Tilt towards
  // Direction.
  TVector3f Up() const;
  TVector3f PlaneOrigin() const;
  TVector3f TiltedAxis() const;
  bool IsPlaced() const;

  // The chosen type: ID, plane height, fillet radius and limits copied; a
  // placed vent has its tilt and depth scale clamped and is updated.
  void TakeItem(const TStepVent& item, TSysModel* overlay, TSysModel* inputCopy);
  // Not placed any more; the feature drops its models.
  void Clear();
  // After PlacementTransform changed: the vent goes to where the line from
  // the top point along the down vector meets the new plane.
  void Recompute(TSysModel* overlay, TSysModel* inputCopy);
  // The placement copied into the feature, its model built, the handles
  // found on the overlay and the collision with the input copy run. Raises
  // what the feature raises (a missing CAD file).
  void Update(TSysModel* overlay, TSysModel* inputCopy);
  // The mouse-down: Define places the vent where the ray meets the overlay;
  // else a handle within 4 x HandleRadius of the ray, tried 1 to 4.
  TStepVentPickResult Pick(const TVector3f& origin, const TVector3f& direction, bool defineDown, TSysModel* overlay,
                           TSysModel* inputCopy);
  // The drag of the active handle; false when nothing changed.
  bool Drag(const TVector3f& origin, const TVector3f& direction, TSysModel* overlay, TSysModel* inputCopy);
  void MouseUp() { ActiveHandle = 0; }

  // The transparent pass: the model (when Show) and the collision segments;
  // View is the viewing direction in model coordinates.
  void DrawTransparent(bool showModel, const TVector3f& view) const;
  // The opaque pass: the handles.
  void DrawHandles() const;
  int32_t CollisionCount() const;
  TpuCollisionDetectionComponentA& Collision() const;
  TOStepVentFeature& Feature() const { return FFeature; }

  TMatrix4x4f PlacementTransform = IdentityMatrix4x4f;
  std::string ID;
  float PlaneHeight = 0;
  float FilletRadius = 0;
  float MinTilt = 0;
  float MaxTilt = 0;
  float MinYScale = 1;
  float MaxYScale = 1;
  TVector3f Position{0, 0, 0};
  TVector3f Direction{1, 0, 0};
  TVector3f TopPoint{0, 0, 0};
  TVector3f DownVector{0, 0, 0};
  TVector3f Handles[5] = {};
  uint8_t ActiveHandle = 0;
  float HandleRadius = 0.1f;
  float HandleDistance = 2.0f;
  float Tilt = 0;
  float DepthScale = 1.0f;

 private:
  // Position := where the line through handle 2 along the tilted axis meets
  // the plane through the old position with normal up.
  void KeepOnAxis();
  void Seat(const TVector3f& position);

  TOStepVentFeature& FFeature;
  std::unique_ptr<TStepVentHandles> FDrawer;
};
