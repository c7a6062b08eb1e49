#pragma once
// The four handles with which a step vent is moved, turned, tilted and
// scaled in the 3-D view, and their drawing: shared by the step-vent editor
// and the intersection-cut form, which edits the same feature. Everything
// here works on the shell display model the editor keeps (ray casts, the
// surface point, the collision lines); no window is needed.
//
// Handle 1 turns the step vent about the fillet normal N, handle 2 (the
// surface point S) moves it over the shell, handle 3 tilts its axis T and
// handle 4 scales its height; handle numbers 1 to 4 index Handles.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"

class TOStepVentFeature;
class TStepVent;
class TSysModel;
class TpuCollisionDetectionComponentA;

class TStepVentHandles {
 public:
  TStepVentHandles();
  ~TStepVentHandles();
  TStepVentHandles(const TStepVentHandles&) = delete;
  TStepVentHandles& operator=(const TStepVentHandles&) = delete;

  // The limits, plane height and fillet radius of the chosen step vent.
  void TakeStepVent(const TStepVent& vent);

  // Places the step-vent model, finds S on the display model along -T or T
  // from Position (the nearer hit; Position when neither hits), sets the
  // handle points and runs the collision test of the placed model against
  // the display model.
  void UpdateHandles(TOStepVentFeature& feature, TSysModel* display);

  // The Define click: the ray into the display model; on a hit H the step
  // vent stands PlaneHeight above H, its Direction from the fillet centre
  // towards H across N, YScale 1 and Tilt 0. False (nothing changed) for a
  // miss.
  bool Define(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin, const TVector3f& direction);
  // Puts Position back on the axis through the surface point nearest to
  // handle 2, PlaneHeight above it, when it moved more than 0.001.
  void Reseat(TOStepVentFeature& feature, TSysModel* display);
  // The first handle 1 .. 4 closer than 4 x HandleSize to the view ray; 0
  // for none. Also the active handle.
  uint8_t PickHandle(const TVector3f& origin, const TVector3f& direction);
  // The drag of the active handle with the view ray; false without one (or
  // for a move whose ray misses the shell).
  bool Drag(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin, const TVector3f& direction);

  // The first pass's handles (nothing when the step vent is not placed).
  void DrawHandles(const TOStepVentFeature& feature) const;
  // The collision segments of the last update in colour 128, width 0.1.
  void DrawCollisionLines() const;

  TpuCollisionDetectionComponentA& Collision() const { return *FCollision; }
  // The collision segments of the last update.
  int32_t CollisionCount() const;

  const TVector3f& Handle(int32_t index) const { return Handles[index]; }
  const TVector3f& SurfacePoint() const { return Handles[2]; }

  float HandleSize = 0.1f;
  float ArmLength = 2.0f;
  uint8_t ActiveHandle = 0;
  TVector3f Handles[5] = {};
  float MinTilt = -40.0f;
  float MaxTilt = 20.0f;
  float MinYScale = 0.5f;
  float MaxYScale = 1.5f;
  float PlaneHeight = 0;
  float FilletRadius = 0;

 private:
  void DragTurn(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction);
  bool DragMove(TOStepVentFeature& feature, TSysModel* display, const TVector3f& origin, const TVector3f& direction);
  void DragTilt(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction);
  void DragScale(TOStepVentFeature& feature, const TVector3f& origin, const TVector3f& direction);
  // Position := the point of the line through S along the current T on the
  // plane through the old Position with normal N.
  void KeepPositionOnAxis(TOStepVentFeature& feature) const;

  std::unique_ptr<TpuCollisionDetectionComponentA> FCollision;
};
