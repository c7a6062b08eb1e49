// The initial placement editor's mouse and 3-D mouse in the 3-D view: the
// pick of a component, the free drags with Shift, Alt and Ctrl, the handles
// of the main electronics, the place-by-plane points, the surface
// component's slide, tilt, offset and turn, the initial vent's spline, and
// the overlays drawn for them.

#include <GL/gl.h>

#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"
#include "hearing/placement/qt/PlacementViewParts.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Turns presses, moves and releases in the 3-D view into placements, choosing the action by the
// class of the current component. A press is offered to the section windows first; otherwise it
// becomes a ray, and what the ray grabs is kept in GrabbedHandle, FGrabbedPickedPoint,
// SurfaceHandle or the surface component's Marked. UserMouseMove acts on that state and
// UserMouseUp clears it. Floating components are moved through PlaceCurrentAt with
// EndTransformTimer restarted, while surface components and the vent are changed directly. The
// drawing methods and the picks compute handle positions by the same rules, so what is seen is
// what can be grabbed.
constexpr TColor kInitialInputYellow = 0x00FFFF;
constexpr TColor kInitialInputBlue = 0xFF0000;
constexpr TColor kInitialInputPurple = 0x800080;
constexpr TColor kInitialInputTeal = 0x808000;
constexpr TColor kInitialInputGrey = 0x808080;
constexpr TColor kInitialInputRed = 0x0000FF;
constexpr TColor kInitialInputGreen = 0x00AA00;
// The square root of 20: pixels per unit and per degree of the free drags.
constexpr float kInitialInputPixels = 4.472136f;
// Where the handles change their behaviour: an axis more than 45 degrees off the view direction
// counts as seen from the side.
constexpr float kInitialInputCos45 = 0.7071068f;

TwyOpenGLWindowComponentA* InitialInputView(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->GetView() : nullptr;
}

// Placement matrices hold the X, Y and Z axes in columns 0 to 2 and the position in column 3.
TVector3f InitialInputOrigin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }
// Normalised, so that a distance added along the axis is in model units whatever the column's
// length.
TVector3f InitialInputAxis(const TMatrix4x4f& m, int c) { return VectorNormalize3f({m[0][c], m[1][c], m[2][c]}); }

void InitialInputSetAxis(TMatrix4x4f& m, int c, const TVector3f& v) {
  m[0][c] = v.X;
  m[1][c] = v.Y;
  m[2][c] = v.Z;
}

// The point of the line through A along U nearest to the line through P
// along D; A itself for parallel lines.
TVector3f InitialInputNearestOnLine(const TVector3f& a, const TVector3f& u, const TVector3f& p, const TVector3f& d) {
  // With unit directions the two nearness conditions reduce to one division by 1 - b * b. For A at
  // zero along X and a ray from (3, 0, 5) along -Z, b is 0 and t is 3, which gives (3, 0, 0).
  // Near-parallel lines would divide by almost nothing, hence the limit.
  const TVector3f e = VectorNormalize3f(u), f = VectorNormalize3f(d), w = VectorSub3f(a, p);
  const float b = VectorDot3f(e, f), den = 1 - b * b;
  if (den < 1e-8f) return a;
  const float t = (b * VectorDot3f(f, w) - VectorDot3f(e, w)) / den;
  return VectorAdd3f(a, VectorScale3f(e, t));
}

double InitialInputDegrees(double cosine) {
  // Rounding can bring the dot product of two unit vectors slightly above 1, where acos gives no
  // number; the clamp turns that into 0 degrees.
  return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

}  // namespace

// ---- Press

void TOInitialPlacementFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  // Stored before the section windows can take the press, so the first move afterwards measures
  // from here and not from some older position.
  LastMouseX = x;
  LastMouseY = y;
  if (TwoDMouseDown(button, shift, x, y)) return;
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  TdovComponent* c = f->CurrentComponentItem();
  if (button == mbRight && !TwoDRotating && !TwoDMoving) {
    // For the vent, a surface component and a module placed by points, a right click switches the
    // move mode off; for the rest it toggles it.
    const bool off = (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c) && PlaceByPlaneMode) ||
                     dynamic_cast<THearingInstrumentInitialVentComponent*>(c) ||
                     dynamic_cast<TdovGenericSurfaceComponent*>(c);
    SetMoveMode(off ? false : !MoveMode);
    f->UpdateCurrentComponent();
    if (TwoDOn()) Update2DViews();
  }
  if (!FAssemblyForm) return;
  TVector3f r{}, s{};
  // From here on r is the start of the ray under the mouse and s its direction.
  FAssemblyForm->WindowToWorld(r, s, x, y);
  if (shift.Contains(ssLeft)) {
    auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c);
    if (surface) {
      SurfacePress(*surface, r, s);
    } else if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c) && PlaceByPlaneMode) {
      PlanePointPress(r, s);
    } else {
      PickComponent(r, s);
    }
    // The current component is asked for again, because PickComponent may just have selected the
    // vent; the same press then already works on its spline.
    if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(f->CurrentComponentItem()))
      VentPress(*vent, shift, r, s);
  }
  if (shift.Contains(ssRight)) {
    auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(f->CurrentComponentItem());
    auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel());
    // The menu is for a finished spline, so a right click while points are still being entered
    // opens nothing.
    if (vent && vent->Spline->AllSet && output && SplineMenu) {
      const TPoint at = FAssemblyForm->ViewToScreen({x, y});
      SplineMenu->PopupForSpline(at.X, at.Y, r, s, vent->Spline.get(), output, /*updateLength=*/true);
    }
  }
}

void TOInitialPlacementFeatureBaseForm::SurfacePress(TdovGenericSurfaceComponent& c, const TVector3f& r,
                                                     const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  // An empty selection means the component has no place yet, so there are no handles to test.
  if (c.Selection->Count == 0) {
    // The first placement: where the ray meets the faceplate.
    TssaSelectionPtr* pick = c.Selection->StoreClosest(r, s);
    auto* point = pick ? pick->DataAs<TssaClosestSelection>() : nullptr;
    if (!point || !point->Found || !point->HitFacet) {
      // A miss can still leave an entry behind. It is removed, since a count above zero would make
      // the next press look for handles of a component that was not placed.
      if (pick) c.Selection->DeleteLast();
      return;
    }
    SurfaceGrabVector = {0, 0, 0};
    // Marked makes the moves that follow slide the component, so one press can place it and drag
    // it on.
    c.Marked = true;
    // Point and Normal keep the picking ray, not the surface's normal. SurfaceMove casts this ray
    // again to find the facet below the component.
    c.Point = r;
    c.Normal = s;
    c.IntersectionPoint = point->HitPoint;
    // The facet's normal as the first tilt makes the component stand upright on the shell.
    c.TiltDirection = point->HitFacet->Normal;
    c.Offset = 0;
    UpdateSurfaceHandles();
    c.SetVisible(true);
    Redraw();
    return;
  }
  // A former turn leaves a direction in this vector, and SurfaceMove adds it to the start of the
  // ray when sliding; without the reset the component would jump by up to a unit.
  SurfaceGrabVector = {0, 0, 0};
  SurfaceRotationDelta = 0;
  const TVector3f ip = c.IntersectionPoint, t = c.TiltDirection;
  // The point, the tilt handle and the offset handle, each within its own
  // distance of the ray; the nearest to the eye wins, the earlier on a tie.
  const TVector3f handles[3] = {ip, VectorAdd3f(ip, VectorScale3f(t, 4)),
                                VectorAdd3f(ip, VectorScale3f(t, c.Offset + 2))};
  // Squared distances: 0.25 stands for half a unit from the ray.
  const float limits[3] = {0.25f, 0.15f, 0.1f};
  // A component that cannot tilt shows neither the tilt nor the offset handle, so just its point
  // is tested.
  const int32_t count = c.MaxTilt > 1e-5f ? 3 : 1;
  int32_t chosen = -1;
  float nearest = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (PlacementRayDistance2(handles[k], r, s) >= limits[k]) continue;
    const float distance = VectorLength3f(VectorSub3f(handles[k], r));
    if (chosen < 0 || distance < nearest) {
      chosen = k;
      nearest = distance;
    }
  }
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (chosen == 1) {
    SurfaceHandle = 1;
    // Seen from the side, the tilt is held to the plane facing the viewer. The double cross
    // product gives an axis at right angles to the tilt that points to the viewer: looking along
    // (0, 0, -1) at a tilt of (0, 1, 0) it is (0, 0, 1).
    if (std::fabs(VectorDot3f(view, t)) < kInitialInputCos45) {
      SurfaceHandle = 2;
      SurfaceRotationAxis = VectorNormalize3f(VectorCross3f(VectorCross3f(view, t), t));
    }
  } else if (chosen == 2) {
    SurfaceHandle = 3;
  } else if (chosen == 0) {
    c.Marked = true;
  } else {
    TVector3f hit{}, q{};
    // The turn is measured in the plane across the tilt direction, Offset back from the surface
    // point.
    const TVector3f o = VectorSub3f(ip, VectorScale3f(t, c.Offset));
    // A press on the component's body begins a turn about its tilt direction. A press exactly on
    // the centre has no direction to measure from and goes to PickComponent, as does one beside
    // the body.
    if (PlacementRayHit(f->DisplayModel(f->GetCurrentComponent()), r, s, hit) && PlacementMeetPlane(r, s, o, t, q) &&
        VectorSqrLength3f(VectorSub3f(q, o)) > 0) {
      SurfaceGrabVector = VectorNormalize3f(VectorSub3f(q, o));
      SurfaceHandle = 4;
    } else {
      PickComponent(r, s);
    }
  }
  UpdateSurfaceHandles();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::PlanePointPress(const TVector3f& r, const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  if (!f->PickedPoints) return;
  TvoSelectionComponentA& points = *f->PickedPoints;
  // With three points set, no more are added: a press grabs one of them or else selects a
  // component.
  if (points.Count > 2) {
    // A picked point under the mouse on a facet facing the viewer.
    FGrabbedPickedPoint = -1;
    float nearest = 0;
    for (int32_t k = 0; k < points.Count; ++k) {
      auto* point = points.GetSelection(k)->DataAs<TssaClosestSelection>();
      // The ray must run against the facet's normal, so a point on the far side of the shell
      // cannot be grabbed through it.
      if (!point || !point->Found || !point->HitFacet || VectorDot3f(s, point->HitFacet->Normal) >= 0) continue;
      if (PlacementRayDistance2(point->HitPoint, r, s) >= 0.25f) continue;
      const float distance = VectorLength3f(VectorSub3f(point->HitPoint, r));
      if (FGrabbedPickedPoint < 0 || distance < nearest) {
        FGrabbedPickedPoint = k;
        nearest = distance;
      }
    }
    if (FGrabbedPickedPoint >= 0)
      Redraw();
    else
      PickComponent(r, s);
    return;
  }
  TssaSelectionPtr* pick = points.StoreClosest(r, s);
  auto* point = pick ? pick->DataAs<TssaClosestSelection>() : nullptr;
  // A press beside the shell takes back the entry it stored and selects a component instead, so a
  // miss does not count as one of the three points.
  if (!point || !point->Found) {
    if (pick) points.DeleteLast();
    PickComponent(r, s);
    return;
  }
  // The third point completes the plane and places the module at once.
  if (points.Count == 3) f->PlaceByPickedPoints();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::VentPress(THearingInstrumentInitialVentComponent& vent, TShiftState shift,
                                                  const TVector3f& r, const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel());
  TSysSpline& spline = *vent.Spline;
  const bool complete = spline.AllSet;
  // During entry a single click away from the end point sets a point. A finished spline takes each
  // press here, as a grab of its points or curve may follow.
  if (complete || (!shift.Contains(ssDouble) && !vent.HitsEndPoint(r, VectorNormalize3f(s)))) {
    // Brought onto the present output model before the press is handled, since the shell may have
    // changed after the points were set.
    if (complete) spline.SnapToModel(output, 5);
    spline.MouseDown(mbLeft, shift, r, s, output, nullptr, nullptr, 0);
    if (!complete) vent.UpdateSpline(false, output);
  } else if (spline.PointCount > 1) {
    // A double click or a click on the last point ends the entry.
    vent.UpdateSpline(true, output);
    ApplyInitialVent();
  }
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::SetMainHandles(THearingInstrumentMainElectronicsComponent& main) {
  const TMatrix4x4f m = main.GetMatrix();
  const TVector3f o = InitialInputOrigin(m);
  // The margins keep the handles clear of the body. For an unturned module at the origin with a
  // MaxY of 3 and a MaxX of 4, the move handle is at (0, 5, 0) and the X handle at (5, 0, 0).
  MoveHandle = VectorAdd3f(o, VectorScale3f(InitialInputAxis(m, 1), main.GetMaxY() + 2));
  RotateHandleX = VectorAdd3f(o, VectorScale3f(InitialInputAxis(m, 0), main.GetMaxX() + 1));
  RotateHandleZ = VectorAdd3f(o, VectorScale3f(InitialInputAxis(m, 2), main.GetMaxZ() + 1));
}

void TOInitialPlacementFeatureBaseForm::PickComponent(const TVector3f& r, const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  if (!f || !FAssemblyForm) return;
  // The nearest hit so far. It also limits the handles tested later: one lying behind a hit
  // component cannot be grabbed.
  float best = 1e6f;
  int32_t index = -1;
  for (int32_t i = 0; i < f->GetComponents().Count(); ++i) {
    TdovComponent* c = f->GetComponents().GetComponent(i);
    // Floating components and the vent can be picked; other kinds let the ray through.
    if (!dynamic_cast<TdovFloatingComponent*>(c) && !dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) continue;
    TVector3f hit{};
    if (PlacementRayHit(f->DisplayModel(i), r, s, hit)) {
      const float distance = VectorLength3f(VectorSub3f(hit, r));
      if (distance < best) {
        best = distance;
        index = i;
      }
    }
  }
  const int32_t current = f->GetCurrentComponent();
  TdovComponent* c = f->CurrentComponentItem();
  bool grabbed = false;
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
    // Where the last drawing put them, for the module's present matrix.
    SetMainHandles(*main);
    TVector3f view{0, 0, -1};
    FAssemblyForm->GetViewDirection(view);
    const TMatrix4x4f m = main->GetMatrix();
    const TVector3f handles[3] = {MoveHandle, RotateHandleX, RotateHandleZ};
    // The move handle comes first and lowers best, so a rotation handle behind it is refused.
    // Rotation handles do not lower it: with both under the mouse the Z handle, tested last, is
    // the one kept.
    for (int32_t k = 0; k < 3; ++k) {
      const TVector3f& h = handles[k];
      const float distance = VectorLength3f(VectorSub3f(h, r));
      TVector3f at{};
      if (PlacementRayDistance2(h, r, s) >= 0.5f || distance >= best) continue;
      // The drag runs in the plane through the handle that faces the viewer.
      if (!PlacementMeetPlane(r, s, h, view, at)) continue;
      grabbed = true;
      GrabbedHandle = static_cast<uint8_t>(k + 1);
      DragPlanePoint = h;
      HandleGrabMatrix = m;
      // How far from the handle's centre the mouse took hold. HandleMove subtracts it, so the
      // module does not jump to the mouse at the first move.
      HandleGrabOffset = VectorSub3f(at, h);
      // Only the move handle comes nearer: the rotation handles win over it.
      if (k == 0)
        best = distance;
      else
        RotateInVerticalPlanes =
            std::fabs(VectorDot3f(view, InitialInputAxis(m, 1))) < 1 / std::numbers::sqrt2_v<float>;
    }
  }
  auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c);
  // Decides whether the press belongs to the vent that is already current: near one of its points
  // once the spline is finished, or on the input shell before the nearest component while points
  // are being entered.
  if (vent) {
    const TSysSpline& spline = *vent->Spline;
    bool near = false;
    if (spline.AllSet) {
      for (TSysVertex* v : spline.Points())
        if (PlacementRayDistance2(v->Position(), r, s) < spline.PointSize * spline.PointSize) near = true;
    } else {
      TVector3f hit{};
      near = PlacementRayHit(f->GetInputModel(), r, s, hit) && VectorLength3f(VectorSub3f(hit, r)) < best;
    }
    // Naming the vent itself as the hit keeps a component behind it from being selected; the test
    // further down then leaves the press to VentPress.
    if (near) index = current;
  }
  // A grabbed handle outranks a hit component, so the selection stays as it is.
  if (grabbed) {
    Redraw();
  } else if (index >= 0 && !(vent && index == current)) {
    SetMoveMode(true);
    // A click on the current component keeps its undo steps.
    if (index != current) {
      PaletteSelectByComponent(index);
      f->SetCurrentComponent(index);
      SyncPalette();
    }
  }
}

// ---- Move

bool TOInitialPlacementFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Computed before any return, so moves taken by a section window or made without a button do not
  // add up to one large step later.
  const int32_t dx = x - LastMouseX, dy = y - LastMouseY;
  LastMouseX = x;
  LastMouseY = y;
  if (TwoDMouseMove(shift, x, y)) return true;
  TOInitialPlacementFeature* f = Feature();
  if (!shift.Contains(ssLeft) || !f || !FAssemblyForm) return false;
  TVector3f r{}, s{};
  FAssemblyForm->WindowToWorld(r, s, x, y);
  TdovComponent* c = f->CurrentComponentItem();
  const bool keys = shift.Contains(ssShift) || shift.Contains(ssAlt) || shift.Contains(ssCtrl);
  if (auto* floating = dynamic_cast<TdovFloatingComponent*>(c)) {
    // The modifier keys go before the handles and the picked points, even when the press had
    // grabbed one.
    if (keys) {
      FreeMotion(*floating, shift, dx, dy);
      f->UpdateCurrentComponent();
      return false;
    }
    auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c);
    if (main && PlaceByPlaneMode) {
      // The number is checked again, because the points may have been cleared since the press.
      if (f->PickedPoints && FGrabbedPickedPoint >= 0 && FGrabbedPickedPoint < f->PickedPoints->Count) {
        auto* point = f->PickedPoints->GetSelection(FGrabbedPickedPoint)->DataAs<TssaClosestSelection>();
        TVector3f hit{};
        TSysFacet* facet = PlacementRayHit(dynamic_cast<TSysModel*>(f->GetOutputModel()), r, s, hit);
        // When the mouse leaves the shell the point stays at its last place.
        if (point && facet) {
          // The ray and the hit are replaced together, so the stored selection still describes one
          // pick; the module follows at each move.
          point->Point = r;
          point->Direction = s;
          point->HitFacet = facet;
          point->HitPoint = hit;
          point->Found = true;
          f->PlaceByPickedPoints();
          Redraw();
        }
      }
    } else if (main && GrabbedHandle != 0 && isVisible()) {
      HandleMove(*main, r, s);
    }
    return false;
  }
  if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
    if (auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel())) {
      // The spline gets window coordinates and a function that makes rays of them. True from it
      // marks the vent as needing a rebuild, which is left to the release.
      if (vent->Spline->MouseMove(
              shift, x, y, output, nullptr,
              [this](int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
                FAssemblyForm->WindowToWorld(o, d, px, py);
              },
              /*InvalidateModel=*/true, /*AUpdateLength=*/false))
        vent->VentDirty = true;
      Redraw();
    }
  } else if (auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(c)) {
    SurfaceMove(*surface, r, s);
    UpdateSurfaceHandles();
    Redraw();
  }
  return false;
}

bool TOInitialPlacementFeatureBaseForm::FreeMotion(TdovFloatingComponent& c, TShiftState shift, int32_t dx,
                                                   int32_t dy) {
  TwyOpenGLWindowComponentA* view = InitialInputView(FAssemblyForm);
  if (!view) return false;
  EndTransformTimer->stop();
  TObjectTransform t;
  // Works on a copy; the component changes when PlaceCurrentAt gets the finished matrix.
  t.Assign(*c.Transform);
  if (shift.Contains(ssShift)) {
    // Along the ray through the view's centre.
    TVector3f p{}, d{0, 0, -1};
    FAssemblyForm->WindowToWorld(p, d, view->GetViewWidth() / 2, view->GetViewHeight() / 2);
    // Vertical motion alone counts: 10 pixels down move the component 2 units along the ray.
    t.Translation = VectorAdd3f(t.Translation, VectorScale3f(VectorNormalize3f(d), static_cast<float>(dy) * 0.2f));
  } else {
    // The screen's axes in the world from three window points (y up).
    const float h = static_cast<float>(view->GetViewHeight());
    const auto model = [view](float wx, float wy) {
      TVector3f w{wx, wy, 0};
      view->ConvertPoint(2, TVector3f{wx, wy, 0}, w);
      return w;
    };
    const TVector3f base = model(0, h - 1);
    // Just the directions are kept, so the speed of the drag does not depend on the zoom.
    const TVector3f ux = VectorNormalize3f(VectorSub3f(model(10, h - 1), base));
    const TVector3f uy = VectorNormalize3f(VectorSub3f(model(0, h + 9), base));
    if (shift.Contains(ssAlt)) {
      // Ten pixels to the right give 10 / 4.472 = 2.24 units. The vertical part is subtracted
      // because the mouse's y grows downwards while uy points up.
      t.Translation = VectorAdd3f(t.Translation, VectorSub3f(VectorScale3f(ux, dx / kInitialInputPixels),
                                                             VectorScale3f(uy, dy / kInitialInputPixels)));
    } else {
      // About the screen axis across the motion, turned the way the
      // transform form turns a model.
      const TVector3f axis = VectorScale3f(
          VectorAdd3f(VectorScale3f(ux, static_cast<float>(dy)), VectorScale3f(uy, static_cast<float>(dx))), -1);
      // The angle grows with the length of the motion: 3 pixels across and 4 down are 5 pixels, or
      // 1.12 degrees.
      const double degrees = std::sqrt(double(dx) * dx + double(dy) * dy) / kInitialInputPixels;
      // A move event without motion gives a zero axis, which cannot be normalised.
      if (VectorSqrLength3f(axis) > 0 && degrees != 0)
        t.Rotation = QuaternionMultiply(
            t.Rotation,
            QuaternionFromAxisAngle(VectorNormalize3f(axis), static_cast<float>(degrees * std::numbers::pi / 180)));
    }
  }
  TMatrix4x4f m{};
  t.GetMatrix(false, true, m);
  PlaceCurrentAt(m);
  EndTransformTimer->start();
  return true;
}

void TOInitialPlacementFeatureBaseForm::HandleMove(THearingInstrumentMainElectronicsComponent& main, const TVector3f& r,
                                                   const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  TMatrix4x4f m = main.GetMatrix();
  if (GrabbedHandle == 1) {
    TVector3f q{};
    // A ray that does not meet the drag plane leaves the module where it is.
    if (!PlacementMeetPlane(r, s, DragPlanePoint, view, q)) return;
    // Measured from the matrix at the press. When the mouse is back where it took hold, the
    // difference equals the grab offset and the module is at its old place.
    const TVector3f t = VectorAdd3f(InitialInputOrigin(HandleGrabMatrix),
                                    VectorSub3f(VectorSub3f(q, DragPlanePoint), HandleGrabOffset));
    m[0][3] = t.X;
    m[1][3] = t.Y;
    m[2][3] = t.Z;
  } else {
    const TVector3f o = InitialInputOrigin(m);
    const TVector3f x = InitialInputAxis(m, 0), y = InitialInputAxis(m, 1), z = InitialInputAxis(m, 2);
    const bool aboutX = GrabbedHandle == 2;
    // In the vertical case the X handle swings in the plane of the X and Y axes, the Z handle in
    // that of Z and Y; otherwise both turn about Y. The third axis is not touched.
    const TVector3f normal = RotateInVerticalPlanes ? VectorCross3f(y, aboutX ? x : z) : y;
    TVector3f q{};
    // Shifting the ray by the grab offset makes the handle's centre, not the point gripped, give
    // the direction.
    if (!PlacementMeetPlane(VectorSub3f(r, HandleGrabOffset), s, o, normal, q)) return;
    // On the module's origin there is no direction to turn to.
    if (VectorSqrLength3f(VectorSub3f(q, o)) <= 0) return;
    const TVector3f d = VectorNormalize3f(VectorSub3f(q, o));
    // The grabbed axis takes the new direction and a second one is rebuilt as a cross product, in
    // the order that keeps the frame right-handed. With Y up and the X handle pulled to -Z, the
    // new Z is (0, 0, -1) cross (0, 1, 0) = (1, 0, 0), a quarter turn about Y.
    if (RotateInVerticalPlanes) {
      if (aboutX) {
        InitialInputSetAxis(m, 0, d);
        InitialInputSetAxis(m, 1, VectorCross3f(z, d));
      } else {
        InitialInputSetAxis(m, 2, d);
        InitialInputSetAxis(m, 1, VectorCross3f(d, x));
      }
    } else if (aboutX) {
      InitialInputSetAxis(m, 0, d);
      InitialInputSetAxis(m, 2, VectorCross3f(d, y));
    } else {
      InitialInputSetAxis(m, 2, d);
      InitialInputSetAxis(m, 0, VectorCross3f(y, d));
    }
  }
  // Each move restarts the wait for the end of the drag.
  EndTransformTimer->stop();
  PlaceCurrentAt(m);
  f->UpdateCurrentComponent();
  if (TwoDOn()) Update2DViews();
  EndTransformTimer->start();
  Redraw();
}

void TOInitialPlacementFeatureBaseForm::SurfaceMove(TdovGenericSurfaceComponent& c, const TVector3f& r,
                                                    const TVector3f& s) {
  TOInitialPlacementFeature* f = Feature();
  const TVector3f ip = c.IntersectionPoint;
  // Sliding comes first, whatever SurfaceHandle holds.
  if (c.Marked && c.Selection->Count > 0) {
    const TVector3f from = VectorAdd3f(r, SurfaceGrabVector);
    TVector3f q{};
    // Off the faceplate the component stays at the last point found.
    if (!PlacementRayHit(f->FaceplateDisplayModel.get(), from, s, q)) return;
    c.Point = from;
    c.Normal = s;
    c.IntersectionPoint = q;
    // The stored selection gets the same ray as the component, so the two do not drift apart.
    if (auto* last = c.Selection->GetSelection(c.Selection->Count - 1)->DataAs<TssaClosestSelection>()) {
      last->Point = from;
      last->Direction = s;
    }
  } else if (SurfaceHandle == 1) {
    // The tilt handle stands 4 units out from the surface point; its new direction runs from that
    // point to the spot on the ray nearest the handle.
    const TVector3f h = VectorAdd3f(ip, VectorScale3f(c.TiltDirection, 4));
    const TVector3f w = VectorSub3f(PlacementNearestOnRay(h, r, s), ip);
    if (VectorSqrLength3f(w) <= 0) return;
    TVector3f t = VectorNormalize3f(w);
    if (c.MaxTilt > 1e-4f) {
      // The limit counts from the direction without tilt: Normal for an attached component, the
      // faceplate's facet under the stored ray for others. If none is found the tilt is not
      // limited.
      TVector3f reference{0, 0, 0};
      if (dynamic_cast<TdovAttachedComponent*>(&c)) {
        reference = c.Normal;
      } else if (f->FaceplateDisplayModel && c.Selection->Count > 0) {
        TVector3f hit{};
        if (TSysFacet* facet = PlacementRayHit(f->FaceplateDisplayModel.get(), c.Point, c.Normal, hit))
          reference = facet->Normal;
      }
      if (VectorSqrLength3f(reference) > 1e-8f) {
        reference = VectorNormalize3f(reference);
        const TVector3f axis = VectorCross3f(reference, t);
        // Past the limit the tilt keeps its side but is set back to the edge. With a MaxTilt of
        // 20, a pull to 35 degrees gives 20 degrees from the reference. Parallel directions have
        // no axis and need no limiting.
        if (InitialInputDegrees(VectorDot3f(reference, t)) > c.MaxTilt && VectorSqrLength3f(axis) > 0)
          t = VectorNormalize3f(PlacementTurn(reference, VectorNormalize3f(axis), c.MaxTilt));
      }
    }
    c.TiltDirection = t;
  } else if (SurfaceHandle == 2) {
    const TVector3f h = VectorAdd3f(ip, VectorScale3f(c.TiltDirection, 4));
    TVector3f w = VectorSub3f(PlacementNearestOnRay(h, r, s), ip);
    // Taking out the part along the axis keeps the tilt in the plane chosen at the press.
    w = VectorSub3f(w, VectorScale3f(SurfaceRotationAxis, VectorDot3f(w, SurfaceRotationAxis)));
    c.TiltTowards(w, SurfaceRotationAxis, f->FaceplateDisplayModel.get());
  } else if (SurfaceHandle == 3) {
    const TVector3f t = VectorNormalize3f(c.TiltDirection);
    const TVector3f k = InitialInputNearestOnLine(VectorAdd3f(ip, VectorScale3f(t, c.Offset + 2)), t, r, s);
    const TVector3f v = VectorSub3f(k, ip);
    // The handle stands 2 beyond the offset, so that is taken off again: a nearest point 3 above
    // the surface gives an offset of 1. Below the surface the length would grow again as the mouse
    // goes down, so the lowest offset is set outright.
    c.Offset = VectorDot3f(v, t) >= 0 ? std::clamp(VectorLength3f(v) - 2, -1.5f, 1.5f) : -1.5f;
  } else if (SurfaceHandle == 4) {
    const TVector3f t = c.TiltDirection;
    const TVector3f o = VectorSub3f(ip, VectorScale3f(t, c.Offset));
    TVector3f q{};
    if (!PlacementMeetPlane(r, s, o, t, q) || VectorSqrLength3f(VectorSub3f(q, o)) <= 0) return;
    const TVector3f d = VectorNormalize3f(VectorSub3f(q, o)), g = SurfaceGrabVector;
    const TVector3f cross = VectorCross3f(d, g);
    // acos gives an angle without a sense, so the sign comes from the cross product against the
    // tilt. With the tilt along Y, going from X to -Z gives -1, and the subtraction below adds 90
    // degrees.
    const float sign = VectorSqrLength3f(cross) > 0 && VectorDot3f(VectorNormalize3f(cross), t) < 0 ? -1.0f : 1.0f;
    SurfaceRotationDelta -= static_cast<float>(InitialInputDegrees(VectorDot3f(g, d))) * sign;
    // The next move measures from here. Summing small steps lets a turn go past 180 degrees, which
    // one angle from the press could not tell.
    SurfaceGrabVector = d;
    // During the drag just the displayed model turns; Rotation is changed at the release. The copy
    // is made from the visual model each time, so the whole turn so far is applied once.
    if (!c.GetVisualModel().empty())
      if (TSysModel* visual = c.GetVisualSysModel())
        if (TSysModel* display = f->DisplayModel(f->GetCurrentComponent())) {
          const float a = SurfaceRotationDelta * static_cast<float>(std::numbers::pi / 180.0);
          TOInitialPlacementFeature::CopyTransformedGeometry(
              *visual, *display, MatrixMultiply4x4f(c.GetMatrix(), RotationMatrixY4x4f(std::sin(a), std::cos(a))));
        }
  }
}

// ---- Release

void TOInitialPlacementFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  // A release taken by a section window ends here, so none of the grabs below is touched.
  if (TwoDMouseUp(button, shift, x, y)) return;
  TOInitialPlacementFeature* f = Feature();
  if (!f) return;
  TdovComponent* c = f->CurrentComponentItem();
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
    if (PlaceByPlaneMode) FGrabbedPickedPoint = -1;
    GrabbedHandle = 0;
    Redraw();
  } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
    vent->Spline->MouseUp(button, shift, x, y, dynamic_cast<TSysModel*>(f->GetOutputModel()));
    // With the automatic preview off, or while points are still missing, the vent is not rebuilt
    // at the release.
    if (ChBoxAutoPreview->isChecked() && vent->Spline->AllSet) ApplyInitialVent();
    Redraw();
  } else if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(c)) {
    // Ends the slide, so later moves no longer carry the component along.
    if (s->Selection->Count > 0) s->Marked = false;
    s->Rotation += SurfaceRotationDelta;
    // Counted once, whatever releases follow.
    SurfaceRotationDelta = 0;
    SurfaceHandle = 0;
    f->UpdateCurrentComponent();
  }
}

// ---- The 3-D mouse

bool TOInitialPlacementFeatureBaseForm::SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz,
                                                        float /*period*/) {
  TOInitialPlacementFeature* f = Feature();
  TwyOpenGLWindowComponentA* view = InitialInputView(FAssemblyForm);
  auto* floating = f ? dynamic_cast<TdovFloatingComponent*>(f->CurrentComponentItem()) : nullptr;
  // Refused unless a floating component is current, the move mode is on and no placing by points
  // is under way.
  if (!MoveMode || PlaceByPlaneMode || !view || !floating) return false;
  // The view paints only after this returns: no picture shows a half-made
  // move.
  EndTransformTimer->stop();
  TObjectTransform t;
  t.Assign(*floating->Transform);
  // The device reports in the viewer's axes; turning them into the model's makes a push to the
  // right go right on the screen from any side.
  const TMatrix3x3f k = view->EyeToModelRotation();
  // A tx of 100 moves 0.03 * 100 * 0.2 = 0.6 units. The tz value is divided by 10 more, so depth
  // reacts far less.
  const TVector3f move = VectorScale3f(VectorTransform3x3f({0.03f * tx, 0.02f * ty, -0.03f * (tz / 10)}, k), 0.2f);
  const TVector3f w = VectorTransform3x3f({-rx, -ry, rz}, k);
  // The length of the vector is the angle, in thousandths of a radian: 100 turns by 0.1, nearly 6
  // degrees. A zero vector has no axis and is skipped.
  if (VectorLength3f(w) > 0)
    t.Rotation =
        QuaternionMultiply(QuaternionFromAxisAngle(VectorNormalize3f(w), -0.001f * VectorLength3f(w)), t.Rotation);
  t.Translation = VectorAdd3f(t.Translation, move);
  TMatrix4x4f m{};
  t.GetMatrix(false, true, m);
  // A report too small to change the matrix causes no placement and no rebuild.
  if (!MatrixEquals4x4f(m, floating->GetMatrix())) {
    PlaceCurrentAt(m);
    f->UpdateCurrentComponent();
    if (TwoDOn()) Update2DViews();
  }
  EndTransformTimer->start();
  Redraw();
  return true;
}

// ---- The surface handles

void TOInitialPlacementFeatureBaseForm::UpdateSurfaceHandles() {
  TOInitialPlacementFeature* f = Feature();
  auto* s = f ? dynamic_cast<TdovGenericSurfaceComponent*>(f->CurrentComponentItem()) : nullptr;
  // A component without a place or a tilt direction keeps the old arcs.
  if (!s || s->Selection->Count == 0 || VectorSqrLength3f(s->TiltDirection) <= 0) return;
  const TVector3f t = VectorNormalize3f(s->TiltDirection), ip = s->IntersectionPoint;
  const TVector3f h = VectorAdd3f(ip, VectorScale3f(t, 4));
  TVector3f axis{1, 0, 0};
  f->GetSurfaceMainAxis(f->GetCurrentComponent(), axis);
  // A direction across the tilt, taken from the component's main axis; turned by Rotation below,
  // it makes the arrows go round with the component.
  TVector3f a = VectorCross3f(axis, t);
  // A main axis along the tilt gives no direction of its own.
  if (VectorSqrLength3f(a) <= 1e-8f)
    a = VectorCross3f(std::fabs(t.X) < 0.9f ? TVector3f{1, 0, 0} : TVector3f{0, 1, 0}, t);
  const TVector3f p = PlacementTurn(VectorNormalize3f(a), t, s->Rotation);
  const TVector3f q = VectorCross3f(t, p);
  // Each arc has a start 0.8 beside the tilt handle, the surface point as centre and an axis. The
  // axis is chosen so that the arrow runs away from the handle: turning the tilt about q, which is
  // t cross p, carries it towards p.
  SurfaceArcs[0] = {VectorAdd3f(h, VectorScale3f(p, 0.8f)), ip, q};
  SurfaceArcs[1] = {VectorSub3f(h, VectorScale3f(p, 0.8f)), ip, VectorScale3f(q, -1)};
  SurfaceArcs[2] = {VectorAdd3f(h, VectorScale3f(q, 0.8f)), ip, VectorScale3f(p, -1)};
  SurfaceArcs[3] = {VectorSub3f(h, VectorScale3f(q, 0.8f)), ip, p};
}

// ---- Drawing

void TOInitialPlacementFeatureBaseForm::DrawMainHandles(THearingInstrumentMainElectronicsComponent& main,
                                                        int32_t mode) {
  // Done in both passes, so the positions follow the module even where nothing is drawn.
  SetMainHandles(main);
  if (mode != 0) return;
  const TMatrix4x4f m = main.GetMatrix();
  const TVector3f x = InitialInputAxis(m, 0), y = InitialInputAxis(m, 1);
  // The view chooses between vertical and level turning while no handle is held. During a drag the
  // choice stays, since a change at 45 degrees would switch the plane under the mouse.
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // Held in its XZ plane the module turns about its Y axis only.
  if (GrabbedHandle == 0)
    RotateInVerticalPlanes = std::fabs(VectorDot3f(view, y)) < kInitialInputCos45 && !ChBoxLockToXZPlane->isChecked();
  glEnable(GL_LIGHTING);
  const TVector3f handles[3] = {MoveHandle, RotateHandleX, RotateHandleZ};
  const TColor colours[3] = {kInitialInputBlue, kInitialInputPurple, kInitialInputTeal};
  for (int32_t k = 0; k < 3; ++k)
    DrawSphere3D(handles[k], GrabbedHandle == k + 1 ? kInitialInputYellow : colours[k], 10, 0.5f);
  // A pair of opposed arrows, from 0.8 to 1.6 units either side of a handle, showing the ways it
  // can be pulled.
  const auto arrows = [](const TVector3f& at, const TVector3f& along) {
    if (VectorSqrLength3f(along) <= 0) return;
    const TVector3f u = VectorNormalize3f(along);
    for (float sign : {1.0f, -1.0f})
      DrawArrow3D(VectorAdd3f(at, VectorScale3f(u, 0.8f * sign)), VectorAdd3f(at, VectorScale3f(u, 1.6f * sign)),
                  kInitialInputGrey, kInitialInputGrey, 40, 0.4f, 0.08f);
  };
  if (RotateInVerticalPlanes) {
    arrows(RotateHandleX, y);
    arrows(RotateHandleZ, y);
  } else {
    // For a turn about Y the arrows follow the circle: the X handle can go along Z and the Z
    // handle along X.
    arrows(RotateHandleX, VectorCross3f(y, x));
    arrows(RotateHandleZ, x);
  }
  if (TwyOpenGLWindowComponentA* v = InitialInputView(FAssemblyForm)) {
    // The screen's upward direction in the world, from the rays of two window points 10 pixels
    // apart. If both start at the same place there is no direction, and the move handle gets no
    // arrows.
    TVector3f p0{}, d0{}, p1{}, d1{};
    FAssemblyForm->WindowToWorld(p0, d0, v->GetViewWidth() / 2, v->GetViewHeight() / 2);
    FAssemblyForm->WindowToWorld(p1, d1, v->GetViewWidth() / 2, v->GetViewHeight() / 2 - 10);
    const TVector3f up = VectorSub3f(p1, p0);
    if (VectorSqrLength3f(up) > 0) {
      arrows(MoveHandle, up);
      arrows(MoveHandle, VectorCross3f(VectorNormalize3f(up), view));
    }
  }
}

void TOInitialPlacementFeatureBaseForm::DrawSurfaceHandles(TdovGenericSurfaceComponent& s) {
  // A Normal of almost no length is taken as a component that has not been placed.
  if (VectorLength3f(s.Normal) <= 0.01f) return;
  const TVector3f ip = s.IntersectionPoint, t = s.TiltDirection;
  glEnable(GL_LIGHTING);
  DrawSphere3D(ip, s.Marked ? kInitialInputYellow : kInitialInputBlue, 10, 0.5f);
  // The same limit as in SurfacePress, so handles that cannot be grabbed are not shown.
  if (s.MaxTilt <= 1e-5f) return;
  const TVector3f h = VectorAdd3f(ip, VectorScale3f(t, 4));
  DrawSphere3D(h, SurfaceHandle == 1 ? kInitialInputYellow : kInitialInputPurple, 10, 0.3f);
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // The test of SurfacePress again. While handle 2 is held the picture keeps its two arrows even
  // if the tilt comes closer to the view direction.
  if (SurfaceHandle == 2 || std::fabs(VectorDot3f(view, VectorNormalize3f(t))) < kInitialInputCos45) {
    // Seen across the axis: two arrows about the tilt handle in the plane
    // facing the viewer.
    const TVector3f across = VectorCross3f(view, t);
    if (VectorSqrLength3f(across) > 0) {
      // The same double cross product as the rotation axis in SurfacePress, so the arrows show the
      // turn that a drag makes.
      const TVector3f ring = VectorNormalize3f(VectorCross3f(across, t));
      const TVector3f side = VectorNormalize3f(across);
      for (float sign : {1.0f, -1.0f})
        DrawArcArrow3D(VectorAdd3f(h, VectorScale3f(side, 0.8f * sign)), h, ring, kInitialInputGrey, kInitialInputGrey,
                       4, 40, 0.4f, 0.08f, 0.8f);
    }
  } else {
    // Seen along the axis: the handle swings about the point four ways.
    for (const auto& a : SurfaceArcs)
      DrawArcArrow3D(a[0], a[1], a[2], kInitialInputGrey, kInitialInputGrey, 4, 40, 0.4f, 0.08f, 0.8f);
  }
  // The thin black line down to the point.
  DrawArrow3D(h, ip, 0, 0, 1, 0.05f, 0.05f);
  // SurfaceMove keeps the offset within 1.5 either way, which puts this handle 0.5 to 3.5 from the
  // point, below the tilt handle at 4.
  const TVector3f o = VectorAdd3f(ip, VectorScale3f(t, s.Offset + 2));
  DrawSphere3D(o, SurfaceHandle == 3 ? kInitialInputYellow : kInitialInputRed, 10, 0.2f);
  const TVector3f towards = VectorSub3f(h, o);
  if (VectorSqrLength3f(towards) > 0) {
    const TVector3f u = VectorNormalize3f(towards);
    for (float sign : {1.0f, -1.0f})
      DrawArrow3D(VectorAdd3f(o, VectorScale3f(u, 0.2f * sign)), VectorAdd3f(o, VectorScale3f(u, 1.4f * sign)),
                  kInitialInputGreen, kInitialInputGreen, 30, 0.6f, 0.1f);
  }
}

void TOInitialPlacementFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOInitialPlacementFeature* f = Feature();
  TdovComponent* c = SelectedItem();
  // Without a selected component nothing further is drawn, the section windows included.
  if (!f || !FAssemblyForm || !c) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
    if (mode == 0 && ChBoxLockToXZPlane->isChecked()) {
      // The plane it is locked to: a grid in its XZ plane.
      const TMatrix4x4f m = main->GetMatrix();
      // A sketch made for this one drawing and dropped after it, 20 by 20 with a line at each unit
      // and centred by its origin on the module's matrix.
      TSysSketch grid;
      grid.PlaneOrigin = InitialInputOrigin(m);
      grid.AxisU = InitialInputAxis(m, 0);
      grid.AxisV = InitialInputAxis(m, 2);
      grid.SetWidth(20);
      grid.SetHeight(20);
      grid.SetGridSpacing(1);
      grid.Draw(view, false, true, 0);
    }
    if (PlaceByPlaneMode) {
      // Mode 0 is the pass in which the points, splines, surface handles and collisions are drawn;
      // the section windows and the ear take part in both kinds of pass.
      if (mode == 0 && f->PickedPoints) {
        glEnable(GL_LIGHTING);
        for (int32_t k = 0; k < f->PickedPoints->Count; ++k)
          if (auto* point = f->PickedPoints->GetSelection(k)->DataAs<TssaClosestSelection>(); point && point->Found)
            DrawSphere3D(point->HitPoint, k == FGrabbedPickedPoint ? kInitialInputYellow : kInitialInputBlue, 10, 0.5f);
      }
    } else {
      DrawMainHandles(*main, mode);
    }
  }
  if (auto* receiver = dynamic_cast<THearingInstrumentTransducerComponent*>(c)) DrawPlacementAlignment(*receiver, mode);
  if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c); vent && mode == 0) {
    vent->Spline->Draw(view, 0, false, 1, 0, nullptr);
    vent->Spline->DrawPoints();
  }
  if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(c); s && mode == 0) {
    // Culling is switched on for these shapes alone and off again, so what is drawn later does not
    // inherit it.
    glEnable(GL_CULL_FACE);
    DrawSurfaceHandles(*s);
    glDisable(GL_CULL_FACE);
  }
  Draw2DWindows(mode);
  if (mode == 0 && f->Collision) {
    DrawCollisions(*f->Collision, kInitialInputYellow, /*AsLines=*/false, 0.1f);
    DrawSmallCollisionArrow(*f->Collision, kInitialInputYellow);
  }
  if (f->ShowEar && EarCutModel && EarCutModel->Facets.Count > 0) {
    EarCutModel->TransparencyLevel = 120;
    // See-through facets blend correctly only in order of depth, and that order changes with the
    // view, so they are sorted at each such pass.
    if (mode != 0) EarCutModel->SortFacetsByDepth(view);
    glEnable(GL_CULL_FACE);
    DrawSysModel(EarCutModel.get(), view, static_cast<uint8_t>(mode), false, 1, nullptr, true, 1.0f);
    glDisable(GL_CULL_FACE);
  }
}
