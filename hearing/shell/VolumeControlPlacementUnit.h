#pragma once
// The volume control's placement on the shell: a component and its cavity
// that follow transform items sit on an axis through the control point D.
// The tilting point T (always 4 mm from D) sets the axis, the slide point S
// (always on the axis line) how far along it the component sits: at
// Q = D + a (d - 2), facing into the shell, with d = |S - D|.
//
// No window: the shape boolean form keeps one placement, feeds it its pick
// rays and places its transform items where the placement says.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

class TVolumeControlPlacement {
 public:
  static constexpr float kTiltingDistance = 4.0f;
  static constexpr float kStartDistance = 2.0f;
  // Squared distances from the pick ray that grab the three points.
  static constexpr float kTiltingGrabSqr = 0.09f;
  static constexpr float kSlideGrabSqr = 0.04f;
  static constexpr float kControlGrabSqr = 0.25f;

  enum TGrab : uint8_t { vgNone, vgControl, vgTilting, vgSlide };

  TVector3f D{};  // control point (the hit of its ray)
  TVector3f T{};  // tilting point
  TVector3f S{};  // slide point
  float Distance = kStartDistance;
  // T +/- 0.8 X, T +/- 1.6 X, T +/- 0.8 Z, T +/- 1.6 Z (X, Z: the reference
  // transform's first and third axes).
  TVector3f Handles[8]{};
  TGrab Grab = vgNone;

  // The unit axis normalize(T - D); zero when T is at D.
  TVector3f Axis() const;
  // Whether T and S were ever set (both zero after creation and Clear).
  bool IsSet() const;
  // Q and the direction the transforms face (-a).
  TVector3f ComponentPoint() const;
  TVector3f ComponentDirection() const;
  // T and S at zero, d = 2.
  void Clear();
  void UpdateTiltingHandles(const TMatrix4x4f& reference);
  // A press: d = |S - D|, then the point the ray grabs (only one: the one
  // nearest to the ray origin among those within their radius). With
  // FixedAngle (a fixed axis from the cut transform) T and S cannot be
  // grabbed.
  TGrab Press(const TVector3f& origin, const TVector3f& direction, bool fixedAngle);
  // T and S set from D along the axis (unit or not): S = D + axis d,
  // T = D + axis 4. False (nothing changed) for a zero axis.
  bool SetAxis(const TVector3f& axis);
  // T towards the ray's point nearest it, kept 4 mm from D; S follows.
  void MoveTilting(const TVector3f& origin, const TVector3f& direction);
  // S to the ray's point nearest it, projected onto the axis line.
  void MoveSlide(const TVector3f& origin, const TVector3f& direction);
  // Where a tilting or slide move puts the transforms: D + (S - M) with
  // M = D + (T - D) / 2.
  TVector3f MovedComponentPoint() const;
};

// The model to subtract trimmed by the cut transform's plane: through
// M(0, -0.01, 0) with normal M(0, -1.01, 0) - M(0, -0.01, 0); a cut that
// left a boundary has its planar hole closed (its failures ignored).
// Answers whether the cut left boundaries.
bool VolumeControlTrimModel(TSysModel& model, const TMatrix4x4f& cut);
