// The final-placement editor's mouse, 3-D mouse and section-window input and
// its drawing into the 3-D view.

#include <GL/gl.h>

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editing/OTransform2DViewsUnit.h"
#include "editing/OTransformMotionUnit.h"
#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/OPlaceComponentsFeatureBaseFormUnit.h"
#include "hearing/placement/qt/PlacementViewParts.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/ibCamera.h"
#include "view/ni2DWindowUnit.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// These values hold blue in the high byte, then green, then red, so 0x0000FF is red and 0xFF0000
// is blue. Reading them as RGB would swap the two.
constexpr TColor kPlaceInputYellow = 0x00FFFF;
constexpr TColor kPlaceInputBlue = 0xFF0000;
constexpr TColor kPlaceInputPurple = 0x800080;
constexpr TColor kPlaceInputTeal = 0x808000;
constexpr TColor kPlaceInputGrey = 0x808080;
constexpr TColor kPlaceInputRed = 0x0000FF;
constexpr TColor kPlaceInputGreen = 0x00AA00;
constexpr float kPlaceInputSectionWidth = 2;

// Null when the form is not a TAssyForm or has no view. Callers test the result and either give up
// or fall back to plain window coordinates.
TwyOpenGLWindowComponentA* PlaceInputView(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->GetView() : nullptr;
}

bool PlaceInputIsFloating(const TdovComponent* c) { return dynamic_cast<const TdovFloatingComponent*>(c) != nullptr; }

// The matrices are indexed row first with the position in column 3, so m[0][3], m[1][3] and
// m[2][3] make up the origin. Columns 0 to 2 are the component's X, Y and Z axes as the next
// helper reads them, and they are not normalized here.
TVector3f PlaceInputTranslation(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }
TVector3f PlaceInputAxis(const TMatrix4x4f& m, int c) { return {m[0][c], m[1][c], m[2][c]}; }

// The shared ray helpers under this file's names.
float PlaceInputRayDistance2(const TVector3f& q, const TVector3f& p, const TVector3f& d) {
  return PlacementRayDistance2(q, p, d);
}
TVector3f PlaceInputNearestOnRay(const TVector3f& q, const TVector3f& p, const TVector3f& d) {
  return PlacementNearestOnRay(q, p, d);
}
bool PlaceInputMeetPlane(const TVector3f& p, const TVector3f& d, const TVector3f& point, const TVector3f& normal,
                         TVector3f& x) {
  return PlacementMeetPlane(p, d, point, normal, x);
}
bool PlaceInputHit(TSysModel* model, const TVector3f& p, const TVector3f& d, TVector3f& hit) {
  return PlacementRayHit(model, p, d, hit) != nullptr;
}
TVector3f PlaceInputTurn(const TVector3f& v, const TVector3f& a, float degrees) { return PlacementTurn(v, a, degrees); }

}  // namespace

// ---- Move mode

void TOPlaceComponentsFeatureBaseForm::SetMoveMode(bool value) {
  // The highlight on the feature is the inverse of the move flag, so both must change together
  // here. FMoveMode also decides whether SpaceBallMotion moves the component.
  FMoveMode = value;
  if (TOPlaceComponentsFeature* f = Feature()) f->HighlightCurrent = !value;
}

// The main electronics are tested first, so for them the check box alone decides: while they are
// placed by three points they can't be dragged freely. Surface and fixed components can't be moved
// either, and whatever is left can.
bool TOPlaceComponentsFeatureBaseForm::CanMoveCurrent() const {
  TdovComponent* c = Current();
  if (!c) return false;
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) return !ChboxPlaceByPlane->isChecked();
  if (dynamic_cast<TdovSurfaceComponent*>(c)) return false;
  if (dynamic_cast<THearingInstrumentFixedComponent*>(c)) return false;
  return true;
}

// ---- The 3-D view's mouse

void TOPlaceComponentsFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // Stored before any early return, so the first UserMouseMove after this press measures its step
  // from the press point even when a section window took the click.
  FLastX = x;
  FLastY = y;
  // The section windows lie over the 3-D view and are asked first. A press that one of them takes
  // must not also pick or move something behind it.
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).Visible && View2D(w).MouseDown(button, shift, x, y)) {
        Redraw();
        return;
      }
  TOPlaceComponentsFeature* f = Feature();
  if (!f || !FAssemblyForm) return;
  TdovComponent* c = Current();
  // A right press toggles move mode, but not while a section drag is running (F2DWindow is then 0
  // or more). For a component that can't move, the mode is forced off instead of toggled. Surface
  // components aren't placed again here.
  if (button == mbRight && F2DWindow < 0) {
    SetMoveMode(CanMoveCurrent() ? !FMoveMode : false);
    if (!dynamic_cast<TdovSurfaceComponent*>(c)) f->PlaceCurrentComponent();
    if (TwoDOn()) Update2DViews();
  }
  TVector3f p{}, d{};
  FAssemblyForm->WindowToWorld(p, d, x, y);
  auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c);
  auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel());
  // Exactly one handler gets a left press, chosen by the current component: plane points, surface
  // handles, vent spline, or plain picking. The first three call PickAt themselves in some cases,
  // except the vent, so a press that misses their own handles can still select another component.
  if (shift.Contains(ssLeft) && button == mbLeft) {
    if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c) && ChboxPlaceByPlane->isChecked()) {
      PlaneByPointsPress(p, d);
    } else if (dynamic_cast<TdovGenericSurfaceComponent*>(c)) {
      // Surface components work with the ray that ModelPointAt adjusts. UserMouseMove makes the
      // same call before SurfaceMove, and the two must agree or the grabbed handle would be
      // compared with a different ray.
      TVector3f mp = p, md = d;
      FAssemblyForm->ModelPointAt(mp, md, nullptr, x, y);
      SurfacePress(mp, md);
    } else if (vent) {
      VentSplinePress(*vent, output, shift, p, d);
    } else {
      PickAt(p, d);
    }
  }
  // The menu is for a finished spline only. This runs after the right-press block above, so the
  // same click has already toggled move mode.
  if (shift.Contains(ssRight) && button == mbRight && vent && vent->Spline->AllSet && output && FSplineMenu) {
    const TPoint at = FAssemblyForm->ViewToScreen({x, y});
    FSplineMenu->PopupForSpline(at.X, at.Y, p, d, vent->Spline.get(), output, /*updateLength=*/true);
  }
  Redraw();
}

// Three kinds of target compete by distance from the ray's start p: the bodies of visible floating
// components, the three handles of the main electronics, and the reference point of a surface
// component. A grabbed handle starts a drag through FHandle; otherwise the winning body becomes
// the current component.
void TOPlaceComponentsFeatureBaseForm::PickAt(const TVector3f& p, const TVector3f& d) {
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  int32_t best = -1;
  float nearest = 1000000;
  for (int32_t i = 0; i < f->Components().Count(); ++i) {
    TdovComponent* c = f->Components().GetComponent(i);
    if (!PlaceInputIsFloating(c) || !c->GetVisible()) continue;
    TVector3f hit{};
    if (PlaceInputHit(f->DisplayModel(i), p, d, hit)) {
      const float distance = VectorLength3f(VectorSub3f(hit, p));
      if (distance < nearest) {
        nearest = distance;
        best = i;
      }
    }
  }
  TdovComponent* current = Current();
  bool grabbed = false;
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(current)) {
    const TMatrix4x4f m = main->GetMatrix();
    const TVector3f o = PlaceInputTranslation(m);
    // The top handle sits 2 beyond the body along Y and the side handles 1 beyond it along X and
    // Z. With unit axes, a GetMaxY of 3 puts the top handle 5 from the origin.
    // DrawMainElectronicsHandles repeats these sums, so a change must be made in both or clicks
    // will miss the drawn spheres.
    FHandlePositions = {VectorAdd3f(o, VectorScale3f(PlaceInputAxis(m, 1), main->GetMaxY() + 2)),
                        VectorAdd3f(o, VectorScale3f(PlaceInputAxis(m, 0), main->GetMaxX() + 1)),
                        VectorAdd3f(o, VectorScale3f(PlaceInputAxis(m, 2), main->GetMaxZ() + 1))};
    TVector3f view{0, 0, -1};
    FAssemblyForm->GetViewDirection(view);
    // k is the handle number that FHandle keeps: 1 for the top, 2 for the X side, 3 for the Z
    // side, with 0 meaning none. A handle counts only if it is nearer than the closest body hit,
    // so one hidden behind another component can't be grabbed.
    for (int32_t k = 1; k <= 3; ++k) {
      const TVector3f& h = FHandlePositions[static_cast<size_t>(k - 1)];
      const float distance = VectorLength3f(VectorSub3f(h, p));
      if (PlaceInputRayDistance2(h, p, d) >= 0.5f || distance >= nearest) continue;
      TVector3f at{};
      // The grab point is taken in the plane through the handle that faces the viewer, so it can
      // be compared with later mouse rays. If the ray doesn't meet that plane the handle is
      // skipped.
      if (!PlaceInputMeetPlane(p, d, h, view, at)) continue;
      FHandle = static_cast<uint8_t>(k);
      grabbed = true;
      // Only the top handle comes nearer: the side handles win over it.
      if (k == 1) nearest = distance;
      FGrabPoint = h;
      FSavedMatrix = m;
      // The gap between the clicked point and the handle's centre. MainElectronicsMove subtracts
      // it, so the component doesn't jump when the handle is caught off centre.
      FHandleGrabOffset = VectorSub3f(at, h);
      // 0.7071068 is the cosine of 45 degrees: the view counts as a side view when the Y axis is
      // more than 45 degrees away from the line of sight. The value is fixed at the grab, because
      // the drawing code only renews it while FHandle is 0.
      if (k > 1) FSideView = std::fabs(VectorDot3f(view, PlaceInputAxis(m, 1))) < 0.7071068f;
    }
  }
  if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(current)) {
    TVector3f reference = s->IntersectionPoint;
    // SurfacePress stores a direction in Normal, so a length near 1 means the component has been
    // placed and its IntersectionPoint is usable. Otherwise the point where the ray meets the
    // current stage stands in for it.
    bool has = VectorLength3f(s->Normal) > 0.9f;
    if (!has) has = PlaceInputHit(f->StageModel(PaletteComponentIndex()), p, d, reference);
    // Naming the current component as the winner keeps the selection where it is, since the switch
    // below is skipped for that index.
    if (has && VectorLength3f(VectorSub3f(reference, p)) < nearest) best = PaletteComponentIndex();
  }
  if (best >= 0 && !grabbed) {
    SetMoveMode(CanMoveCurrent());
    if (best != PaletteComponentIndex()) {
      f->SetCurrentComponent(best);
      SelectPaletteComponent(best);
      SyncPaletteSelection();
    }
  } else if (grabbed) {
    Redraw();
  }
}

// Works in two stages. Until three points are held, each press on the shell adds one, and the
// third puts them in order. After that, a press can only pick one of the held points or fall
// through to PickAt.
void TOPlaceComponentsFeatureBaseForm::PlaneByPointsPress(const TVector3f& p, const TVector3f& d) {
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  TvoSelectionComponentA& points = f->PlanePoints();
  if (points.Count >= 3) {
    // A held point under the mouse, on a facet facing the viewer.
    int32_t best = -1;
    float nearest = 0.25f;
    for (int32_t k = 0; k < points.Count; ++k) {
      auto* point = points.GetSelection(k)->DataAs<TssaClosestSelection>();
      // The ray and the facet normal point the same way (dot product of 0 or more) when the facet
      // is turned away from the viewer. Points on such facets are skipped so that one on the far
      // side isn't picked through the shell.
      if (!point || !point->Found || !point->HitFacet || VectorDot3f(d, point->HitFacet->Normal) >= 0) continue;
      const float distance = PlaceInputRayDistance2(point->HitPoint, p, d);
      if (distance < nearest) {
        nearest = distance;
        best = k;
      }
    }
    // Set to -1 when no point was near enough. DrawMainElectronicsHandles isn't used in this mode;
    // OpenGLDraw paints the point with this index yellow until the button is released.
    FPickedPlanePoint = best;
    if (best < 0) PickAt(p, d);
    Redraw();
    return;
  }
  TssaSelectionPtr* pick = points.StoreClosest(p, d);
  auto* point = pick ? pick->DataAs<TssaClosestSelection>() : nullptr;
  if (!point || !point->Found) {
    // StoreClosest leaves an entry even when it found nothing. It has to be removed, or Count
    // would reach 3 with a point that has no position.
    if (pick) points.DeleteLast();
    PickAt(p, d);
    return;
  }
  if (points.Count == 3) f->OrderPlanePoints();
}

// While the spline is being entered, a single click away from its last point goes to the spline,
// and the vent is updated as still unfinished. Once the entry is complete, presses go straight to
// the spline for editing without that update.
void TOPlaceComponentsFeatureBaseForm::VentSplinePress(THearingInstrumentInitialVentComponent& vent, TSysModel* output,
                                                       TShiftState shift, const TVector3f& p, const TVector3f& d) {
  TSysSpline& spline = *vent.Spline;
  // Read before MouseDown, so the test after the call refers to the state at the time of the
  // press.
  const bool complete = spline.AllSet;
  if (complete || (!shift.Contains(ssDouble) && !vent.HitsEndPoint(p, VectorNormalize3f(d)))) {
    spline.MouseDown(mbLeft, shift, p, d, output, nullptr, nullptr, 0);
    if (!complete) vent.UpdateSpline(false, output);
  } else if (spline.PointCount > 1) {
    // A double click or a click on the last point ends the entry.
    vent.UpdateSpline(true, output);
  }
}

// The first press places the component on the shell. Later presses look for the contact point, the
// tilt handle and the offset handle, and failing those the body itself. The result is left in
// Marked or FSurfaceMode, which SurfaceMove reads: 1 tilts freely, 2 tilts about one axis, 3
// changes the offset, 4 turns the component about its axis.
void TOPlaceComponentsFeatureBaseForm::SurfacePress(const TVector3f& p, const TVector3f& d) {
  TOPlaceComponentsFeature* f = Feature();
  auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(Current());
  if (!f || !s) return;
  // FGrabOffset has two uses: a shift added to the ray's start while sliding, and a unit direction
  // from the axis while turning in mode 4. It must be zeroed here, or a direction left from an
  // earlier turn would shift the next slide.
  FGrabOffset = {0, 0, 0};
  FRotationAccumulator = 0;
  const bool attached = dynamic_cast<TdovAttachedComponent*>(s) != nullptr;
  if (s->Selection->Count == 0 && !attached) {
    // The first placement: where the ray meets the shell.
    TssaSelectionPtr* pick = s->Selection->StoreClosest(p, d);
    auto* point = pick ? pick->DataAs<TssaClosestSelection>() : nullptr;
    if (!point || !point->Found || !point->HitFacet) {
      // Dropping the failed pick keeps Count at 0, so the next press is again treated as a first
      // placement.
      if (pick) s->Selection->DeleteLast();
      return;
    }
    // Marked lets the same press go on as a slide along the shell; UserMouseUp clears it.
    s->Marked = true;
    s->Point = p;
    // Normal receives the direction of the placement ray, not the shell's normal. Together with
    // Point it lets SurfaceMove find the facet again later.
    s->Normal = d;
    s->IntersectionPoint = point->HitPoint;
    s->TiltDirection = point->HitFacet->Normal;
    s->Offset = 0;
    UpdateSurfaceHandles();
    Redraw();
    return;
  }
  const TVector3f ip = s->IntersectionPoint, t = s->TiltDirection;
  // The tilt handle is always 4 from the contact point, while the offset handle moves with the
  // offset. As Offset is held between -1.5 and 1.5 during a drag, that handle stays 0.5 to 3.5
  // out, between the other two.
  const TVector3f th = VectorAdd3f(ip, VectorScale3f(t, 4));
  const TVector3f oh = VectorAdd3f(ip, VectorScale3f(t, s->Offset + 2));
  // The starting value of 1 is above both limits used below (0.15 and 0.1). A component without
  // tilt therefore never offers these two handles, in step with DrawSurfaceHandles, which doesn't
  // draw them.
  float st = 1, so = 1;
  if (s->MaxTilt > 1e-5f) {
    st = PlaceInputRayDistance2(th, p, d);
    so = PlaceInputRayDistance2(oh, p, d);
  }
  enum { chNone, chIP, chTilt, chOffset } choice = chNone;
  float nearest = 1000000;
  if (PlaceInputRayDistance2(ip, p, d) < 0.25f) {
    choice = chIP;
    nearest = VectorLength3f(VectorSub3f(ip, p));
  }
  if (st < 0.15f && VectorLength3f(VectorSub3f(th, p)) < nearest) {
    choice = chTilt;
    nearest = VectorLength3f(VectorSub3f(th, p));
  }
  if (so < 0.1f && VectorLength3f(VectorSub3f(oh, p)) < nearest) choice = chOffset;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  switch (choice) {
    case chTilt:
      FSurfaceMode = 1;
      // Looking more along the axis than across it, the tilt handle follows the mouse freely. Seen
      // from more than 45 degrees off, it turns about one axis square to the tilt direction. With
      // view (0, 0, -1) and t (0, 1, 0), the first product is (1, 0, 0) and the ring axis (0, 0,
      // 1), pointing at the viewer.
      if (std::fabs(VectorDot3f(view, t)) < 0.7071068f) {
        FSurfaceMode = 2;
        FRingAxis = VectorNormalize3f(VectorCross3f(VectorCross3f(view, t), t));
      }
      break;
    case chOffset:
      FSurfaceMode = 3;
      break;
    case chIP:
      // An attached component isn't marked, because its place comes from its attachment point and
      // it must not slide over the shell.
      if (!attached) s->Marked = true;
      break;
    case chNone: {
      TVector3f hit{};
      const TVector3f b = VectorSub3f(ip, VectorScale3f(t, s->Offset));
      // The first call only asks whether the body was hit. The second overwrites hit with the
      // point in the plane through b square to the axis, and the direction from b to that point is
      // where the turn starts.
      if (PlaceInputHit(f->DisplayModel(PaletteComponentIndex()), p, d, hit) && PlaceInputMeetPlane(p, d, b, t, hit)) {
        FGrabOffset = VectorNormalize3f(VectorSub3f(hit, b));
        FSurfaceMode = 4;
      } else {
        PickAt(p, d);
      }
      break;
    }
  }
  UpdateSurfaceHandles();
  Redraw();
}

// Returns true only when the component was changed. Marked is tested before FSurfaceMode, so a
// slide takes precedence over the handle modes. Every change ends by rebuilding the arrows, which
// are computed from the fields altered here.
bool TOPlaceComponentsFeatureBaseForm::SurfaceMove(const TVector3f& p, const TVector3f& d) {
  TOPlaceComponentsFeature* f = Feature();
  auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(Current());
  if (!f || !s) return false;
  const int32_t i = PaletteComponentIndex();
  auto* attached = dynamic_cast<TdovAttachedComponent*>(s);
  const TVector3f ip = s->IntersectionPoint;
  if (!attached && s->Selection->Count > 0 && s->Marked) {
    // Slides along the shell under the mouse.
    TSysModel* below = i <= 0 ? f->GetInputModel() : f->StageModel(i - 1);
    const TVector3f from = VectorAdd3f(p, FGrabOffset);
    TVector3f hit{};
    // When the mouse leaves the shell, the last good ray and contact point stay as they were.
    if (!PlaceInputHit(below, from, d, hit)) return false;
    s->Point = from;
    s->Normal = d;
    s->IntersectionPoint = hit;
  } else if (FSurfaceMode == 1) {
    const TVector3f th = VectorAdd3f(ip, VectorScale3f(s->TiltDirection, 4));
    // The new tilt direction runs from the contact point to the spot on the mouse ray nearest the
    // handle. If the two coincide there is no direction to take, and the move is ignored.
    const TVector3f nearest = PlaceInputNearestOnRay(th, p, d);
    TVector3f t = VectorSub3f(nearest, ip);
    if (VectorSqrLength3f(t) <= 0) return false;
    t = VectorNormalize3f(t);
    if (s->MaxTilt > 1e-4f) {
      TVector3f nr = s->Normal;
      if (!attached) {
        // The shell's normal where the placement ray meets it.
        nr = {0, 0, 0};
        if (TSysModel* input = f->GetInputModel())
          if (TSysFacet* facet = input->Facets.PickFacet(s->Point, s->Normal, 0, true)) nr = facet->Normal;
      }
      if (VectorSqrLength3f(nr) > 1e-4f) {
        nr = VectorNormalize3f(nr);
        // The dot product is clamped because rounding can push it just past 1, where acos gives
        // NaN. With a MaxTilt of 30 and a new direction 50 degrees from nr, t is replaced by nr
        // turned 30 degrees about their common perpendicular. Parallel vectors have no such
        // perpendicular and are left alone.
        const double angle = std::acos(std::clamp(double(VectorDot3f(nr, t)), -1.0, 1.0)) * 180.0 / std::numbers::pi;
        const TVector3f axis = VectorCross3f(nr, t);
        if (angle > s->MaxTilt && VectorSqrLength3f(axis) > 0)
          t = VectorNormalize3f(PlaceInputTurn(nr, VectorNormalize3f(axis), s->MaxTilt));
      }
    }
    s->TiltDirection = t;
  } else if (FSurfaceMode == 2) {
    const TVector3f th = VectorAdd3f(ip, VectorScale3f(s->TiltDirection, 4));
    const TVector3f w = VectorSub3f(p, th), u = VectorNormalize3f(d);
    // v is the shortest way from the handle to the mouse ray. Taking out its part along FRingAxis
    // leaves only movement within the ring's plane, so the tilt can't drift out of it.
    TVector3f v = VectorSub3f(w, VectorScale3f(u, VectorDot3f(w, u)));
    v = VectorSub3f(v, VectorScale3f(FRingAxis, VectorDot3f(v, FRingAxis)));
    TSysModel* model = i <= 0 ? f->GetInputModel() : f->StageModel(i - 1);
    s->TiltTowards(VectorAdd3f(v, VectorSub3f(th, ip)), FRingAxis, model);
  } else if (FSurfaceMode == 3) {
    const TVector3f t = s->TiltDirection;
    const TVector3f oh = VectorAdd3f(ip, VectorScale3f(t, s->Offset + 2));
    const TVector3f nearest = PlaceInputNearestOnRay(oh, p, d);
    const TVector3f q = VectorAdd3f(oh, VectorScale3f(t, VectorDot3f(VectorSub3f(nearest, oh), t)));
    const TVector3f w = VectorSub3f(q, ip);
    // The handle is drawn 2 beyond the offset, so 2 is taken off again. A point 3 from the contact
    // point gives an offset of 1, and one 5 away is cut to 1.5. Length has no sign, so a point
    // behind the contact point goes straight to -1.5.
    s->Offset = VectorDot3f(w, t) >= 0 ? std::max(std::min(1.5f, VectorLength3f(w) - 2), -1.5f) : -1.5f;
  } else if (FSurfaceMode == 4) {
    const TVector3f t = s->TiltDirection;
    const TVector3f b = VectorSub3f(ip, VectorScale3f(t, s->Offset));
    TVector3f h{};
    if (!PlaceInputMeetPlane(p, d, b, t, h) || VectorSqrLength3f(VectorSub3f(h, b)) <= 0) return false;
    const TVector3f g = VectorNormalize3f(VectorSub3f(h, b));
    // The angle from the last direction to the new one, in degrees. acos gives no sign, so it is
    // taken from whether the cross product points along t or against it. FGrabOffset then becomes
    // the new direction, and each move adds only its own step.
    double a = std::acos(std::clamp(double(VectorDot3f(FGrabOffset, g)), -1.0, 1.0)) * 180.0 / std::numbers::pi;
    const TVector3f cross = VectorCross3f(g, FGrabOffset);
    if (VectorSqrLength3f(cross) > 0 && VectorDot3f(VectorNormalize3f(cross), t) < 0) a = -a;
    FRotationAccumulator -= static_cast<float>(a);
    FGrabOffset = g;
    if (TSysModel* visual = s->GetVisualSysModel())
      if (TSysModel* display = f->DisplayModel(i)) {
        const float r = FRotationAccumulator * static_cast<float>(std::numbers::pi / 180.0);
        const TMatrix4x4f turn = RotationMatrixY4x4f(std::sin(r), std::cos(r));
        // Only the displayed model is turned during the drag. Rotation itself is untouched until
        // UserMouseUp adds the accumulated angle and places the component properly.
        TOPlaceComponentsFeature::PoseDisplayModel(*visual, *display, MatrixMultiply4x4f(s->GetMatrix(), turn));
      }
  } else {
    return false;
  }
  UpdateSurfaceHandles();
  Redraw();
  return true;
}

// The top handle shifts the component in the plane facing the viewer. The side handles turn it
// about its own Y axis and leave its origin where it is.
void TOPlaceComponentsFeatureBaseForm::MainElectronicsMove(const TVector3f& p, const TVector3f& d) {
  TOPlaceComponentsFeature* f = Feature();
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Current());
  if (!f || !main) return;
  main->PlacementChanged = true;
  TMatrix4x4f m = main->GetMatrix();
  if (FHandle == 1) {
    TVector3f view{0, 0, -1};
    FAssemblyForm->GetViewDirection(view);
    TVector3f h{};
    if (!PlaceInputMeetPlane(p, d, FGrabPoint, view, h)) return;
    // The shift is measured from the matrix saved at the grab. If the mouse hasn't moved, h minus
    // FGrabPoint equals FHandleGrabOffset, the two cancel, and the component stays exactly in
    // place.
    const TVector3f t =
        VectorAdd3f(PlaceInputTranslation(FSavedMatrix), VectorSub3f(VectorSub3f(h, FGrabPoint), FHandleGrabOffset));
    m[0][3] = t.X;
    m[1][3] = t.Y;
    m[2][3] = t.Z;
  } else {
    const TVector3f o = PlaceInputTranslation(m), y = VectorNormalize3f(PlaceInputAxis(m, 1));
    TVector3f h{};
    if (!PlaceInputMeetPlane(VectorSub3f(p, FHandleGrabOffset), d, o, y, h)) return;
    // A point on the origin gives no direction to turn to, so the old orientation is kept.
    if (VectorSqrLength3f(VectorSub3f(h, o)) <= 0) return;
    const TVector3f u = VectorNormalize3f(VectorSub3f(h, o));
    TVector3f x{}, z{};
    // The dragged axis follows the mouse and the other is a cross product with Y, in an order that
    // keeps the frame right-handed: X (1, 0, 0) and Y (0, 1, 0) give Z (0, 0, 1). Swapping the
    // operands would mirror the component.
    if (FHandle == 2) {
      x = u;
      z = VectorCross3f(x, y);
    } else {
      z = u;
      x = VectorCross3f(y, z);
    }
    for (int r = 0; r < 3; ++r) {
      m[r][0] = x[r];
      m[r][2] = z[r];
    }
  }
  f->SetCurrentMatrix(m);
  f->PlaceCurrentComponent();
  if (TwoDOn()) Update2DViews();
  Redraw();
}

// Returns true only when a section window took the move. Drags in the 3-D view change the
// component but still return false.
bool TOPlaceComponentsFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  const int32_t dx = x - FLastX, dy = y - FLastY;
  FLastX = x;
  FLastY = y;
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).Visible && View2D(w).MouseMove(shift, x, y)) {
        Redraw();
        return true;
      }
  TOPlaceComponentsFeature* f = Feature();
  if (!shift.Contains(ssLeft) || !f || !FAssemblyForm) return false;
  TdovComponent* c = Current();
  auto* floating = dynamic_cast<TdovFloatingComponent*>(c);
  const bool keys = shift.Contains(ssShift) || shift.Contains(ssAlt) || shift.Contains(ssCtrl);
  TwyOpenGLWindowComponentA* view = PlaceInputView(FAssemblyForm);
  // With a modifier held, a floating component moves by the mouse step itself: Shift pushes it
  // along the line of sight, Alt shifts it across the view, and Ctrl alone turns it. Shift is
  // tested first and wins over the others.
  if (floating && keys) {
    if (shift.Contains(ssShift)) {
      TVector3f p{}, d{0, 0, -1};
      if (view) FAssemblyForm->WindowToWorld(p, d, view->GetViewWidth() / 2, view->GetViewHeight() / 2);
      TFreeMotionView sight;
      sight.SightDirection = d;
      f->SetCurrentMatrix(FreeMotionStep(floating->GetMatrix(), TFreeMotion::fmPush, x, y, dx, dy, 1.0f, sight));
    } else {
      TransformEndTimer->stop();
      const float h = view ? static_cast<float>(view->GetViewHeight()) : 0;
      // Without a view, the window coordinates are returned unchanged, so the steps below still
      // have usable directions.
      const auto model = [view](float wx, float wy) {
        TVector3f r{wx, wy, 0};
        if (view) view->ConvertPoint(2, TVector3f{wx, wy, 0}, r);
        return r;
      };
      const TVector3f base = model(0, h - 1);
      // Model-space directions of the window's two axes, each measured over ten pixels. They are
      // normalized, so zoom doesn't affect them and the step size comes from kDragPixelsPerUnit
      // alone.
      const TVector3f ux = VectorNormalize3f(VectorSub3f(model(10, h - 1), base));
      const TVector3f uy = VectorNormalize3f(VectorSub3f(model(0, h + 9), base));
      TObjectTransform& t = *floating->Transform;
      if (shift.Contains(ssAlt)) {
        t.Translation = VectorAdd3f(t.Translation, VectorSub3f(VectorScale3f(ux, dx / kDragPixelsPerUnit),
                                                               VectorScale3f(uy, dy / kDragPixelsPerUnit)));
      } else {
        // The offset (dy, dx) lies square to the drag on the screen, so the component rolls in the
        // direction of the mouse. A step of 3 by 4 pixels has length 5 and turns it by 5 /
        // kDragPixelsPerUnit degrees.
        const TVector3f axis = VectorSub3f(base, model(static_cast<float>(dy), h - 1 + static_cast<float>(dx)));
        const double degrees = std::sqrt(double(dx) * dx + double(dy) * dy) / kDragPixelsPerUnit;
        if (VectorSqrLength3f(axis) > 0 && degrees != 0)
          t.Rotation = QuaternionMultiply(
              t.Rotation,
              QuaternionFromAxisAngle(VectorNormalize3f(axis), static_cast<float>(degrees * std::numbers::pi / 180)));
      }
    }
    // Starting a running QTimer restarts its interval, so during a steady drag the timeout is put
    // off until the moves pause.
    TransformEndTimer->start();
    f->PlaceCurrentComponent();
    if (TwoDOn()) Update2DViews();
    Redraw();
    return false;
  }
  TVector3f p{}, d{};
  FAssemblyForm->WindowToWorld(p, d, x, y);
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c) && !keys && isVisible() && FHandle != 0) {
    MainElectronicsMove(p, d);
    return false;
  }
  if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
    if (vent->Spline->MouseMove(
            shift, x, y, dynamic_cast<TSysModel*>(f->GetOutputModel()), nullptr,
            [this](int32_t px, int32_t py, TVector3f& o, TVector3f& dir) {
              FAssemblyForm->WindowToWorld(o, dir, px, py);
            },
            /*InvalidateModel=*/true, /*AUpdateLength=*/false))
      Redraw();
  }
  if (dynamic_cast<TdovGenericSurfaceComponent*>(c)) {
    TVector3f mp = p, md = d;
    FAssemblyForm->ModelPointAt(mp, md, nullptr, x, y);
    SurfaceMove(mp, md);
  }
  return false;
}

void TOPlaceComponentsFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (TwoDOn())
    for (int32_t w = 0; w < 3; ++w)
      if (View2D(w).Visible && View2D(w).MouseUp(button, shift, x, y)) {
        Redraw();
        return;
      }
  // Ends a section drag even when no section window took the release. Otherwise F2DWindow would
  // stay set, and Form2DMouseDown would refuse the next drag.
  if (button == mbLeft) {
    F2DWindow = -1;
    F2DRotate = F2DTranslate = false;
  }
  TOPlaceComponentsFeature* f = Feature();
  if (!f) return;
  TdovComponent* c = Current();
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
    FPickedPlanePoint = -1;
    FHandle = 0;
  } else if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c)) {
    vent->Spline->MouseUp(button, shift, x, y, dynamic_cast<TSysModel*>(f->GetOutputModel()));
  } else if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(c)) {
    // The turn shown during the drag is added to Rotation and cleared before placing, so it is
    // counted once. A component without a stored pick keeps its Marked value.
    if (s->Selection->Count > 0) s->Marked = false;
    s->Rotation += FRotationAccumulator;
    FRotationAccumulator = 0;
    FSurfaceMode = 0;
    f->PlaceCurrentComponent();
  }
  Redraw();
}

// Moves the component by one 3-D mouse event, and only in move mode. The motion arrives in the
// viewer's axes and is rotated into model space first, so pushing right moves the component right
// on the screen however the model is turned.
bool TOPlaceComponentsFeatureBaseForm::SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz,
                                                       float /*period*/) {
  TOPlaceComponentsFeature* f = Feature();
  TwyOpenGLWindowComponentA* view = PlaceInputView(FAssemblyForm);
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!FMoveMode || !f || !view || !floating) return false;
  const bool current = view->MakeCurrent();
  TransformEndTimer->stop();
  // EyeToModelRotation is asked only when the GL context could be made current. Failing that, the
  // identity treats the device's axes as the model's axes.
  TMatrix3x3f w{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  if (current) w = view->EyeToModelRotation();
  // The step is worked out on a copy and passed on as a matrix, so the change goes through
  // SetCurrentMatrix as the mouse drags' matrices do.
  TObjectTransform copy;
  copy.Assign(*floating->Transform);
  // With the later factor of 0.2, a tx of 100 moves the component by 0.6 and a ty of 100 by 0.4. A
  // tz of 100 gives only 0.06, because it is also divided by ten.
  const TVector3f t = VectorTransform3x3f({0.03f * tx, 0.02f * ty, -0.03f * (tz / 10)}, w);
  copy.Translation = VectorAdd3f(copy.Translation, VectorScale3f(t, 0.2f));
  const TVector3f r = VectorTransform3x3f({-rx, -ry, rz}, w);
  // A zero vector can't be normalized into an axis, so the rotation is left alone. Otherwise the
  // angle is in radians: a length of 100 turns by 0.1, nearly 6 degrees.
  if (VectorLength3f(r) > 0)
    copy.Rotation =
        QuaternionMultiply(QuaternionFromAxisAngle(VectorNormalize3f(r), -0.001f * VectorLength3f(r)), copy.Rotation);
  TMatrix4x4f m{};
  copy.GetMatrix(false, true, m);
  f->SetCurrentMatrix(m);
  // Released only if MakeCurrent succeeded, to keep the pair balanced, and before the component is
  // placed.
  if (current) view->ReleaseCurrent();
  f->PlaceCurrentComponent();
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(floating)) main->PlacementChanged = true;
  if (auto* receiver = dynamic_cast<THearingInstrumentTransducerComponent*>(floating)) ShowTubeLength(*receiver);
  TransformEndTimer->start();
  if (TwoDOn()) Update2DViews();
  Redraw();
  return true;
}

// ---- The section windows

void TOPlaceComponentsFeatureBaseForm::WindowFrame(int32_t window, const TMatrix4x4f& m, TVector3f& o, TVector3f& p,
                                                   TVector3f& q, TVector3f& n) const {
  const T2DViewFrame frame = PoseViewFrame(static_cast<T2DView>(window), m);
  o = frame.Origin;
  p = frame.U;
  q = frame.V;
  n = frame.W;
}

// A press is refused while another section drag is running or when the point can't be mapped to
// the model. Shift or Ctrl turns the component; without them the drag shifts it.
bool TOPlaceComponentsFeatureBaseForm::Form2DMouseDown(int32_t window, TMouseButton button, TShiftState shift,
                                                       int32_t x, int32_t y) {
  if (button != mbLeft || F2DWindow >= 0) return false;
  TVector3f start{};
  if (!View2D(window).ScreenToModel(x, y, start)) return false;
  if (CanMoveCurrent()) SetMoveMode(true);
  Start2DDrag(window, start, shift.Contains(ssShift) || shift.Contains(ssCtrl));
  return true;
}

bool TOPlaceComponentsFeatureBaseForm::Form2DMouseUpFront(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/,
                                                          int32_t /*y*/) {
  if (button != mbLeft || F2DWindow < 0) return false;
  F2DWindow = -1;
  F2DRotate = F2DTranslate = false;
  return true;
}

// Only the window in which the drag began may continue it. A point that can't be mapped skips this
// step but leaves the drag running.
bool TOPlaceComponentsFeatureBaseForm::Form2DMouseMove(int32_t window, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (F2DWindow != window) return false;
  TVector3f point{};
  if (!View2D(window).ScreenToModel(x, y, point)) return false;
  Move2DDrag(window, point);
  return true;
}

// Keeps the starting point and matrix for the whole drag. Move2DDrag works out each pose from
// these and not from the previous step, so rounding errors don't build up and returning to the
// start restores the first pose.
void TOPlaceComponentsFeatureBaseForm::Start2DDrag(int32_t window, const TVector3f& start, bool rotate) {
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!floating) return;
  F2DWindow = window;
  F2DRotate = rotate;
  F2DTranslate = !rotate;
  FDragStart = start;
  FSavedMatrix = floating->GetMatrix();
}

void TOPlaceComponentsFeatureBaseForm::Move2DDrag(int32_t window, const TVector3f& point) {
  TOPlaceComponentsFeature* f = Feature();
  if (!f || F2DWindow != window) return;
  f->SetCurrentMatrix(DragIn2DView(static_cast<T2DView>(window), FSavedMatrix, FDragStart, point, F2DRotate));
  f->PlaceCurrentComponent();
  if (TwoDOn()) Update2DViews();
}

// Cuts the current component once in its own axes and keeps the three outlines. Update2DViews then
// only clones them on each move instead of cutting the model again, which works because its frames
// move along with the component.
void TOPlaceComponentsFeatureBaseForm::UpdateComponentSections() {
  // Cleared before any early return, so outlines of a previous component can't remain when the
  // views are off or the current one isn't floating.
  for (auto& s : FSketches) s.reset();
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!TwoDOn() || !floating) return;
  TSysModel* model = nullptr;
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(floating))
    model = main->GetUncutCollisionSysModel();
  if (!model) model = floating->GetCollisionSysModel();
  if (!model) return;
  for (int32_t w = 0; w < 3; ++w) {
    FSketches[static_cast<size_t>(w)] = NewViewSketch();
    FSketches[static_cast<size_t>(w)]->BorderColor = kPlaceInputBlue;
    AddSectionPolylines(*FSketches[static_cast<size_t>(w)], *model, ModelViewFrame(static_cast<T2DView>(w)),
                        model->Color, kPlaceInputSectionWidth);
  }
}

// Rebuilds the three section models from scratch: the other visible floating components, then the
// stage, then the stored outlines of the current component on top. Must be called after the
// component is placed, since it reads the matrix and the stage model.
void TOPlaceComponentsFeatureBaseForm::Update2DViews() {
  TOPlaceComponentsFeature* f = Feature();
  auto* floating = dynamic_cast<TdovFloatingComponent*>(Current());
  if (!f || !floating || !TwoDOn()) return;
  const int32_t current = PaletteComponentIndex();
  const TMatrix4x4f m = floating->GetMatrix();
  TSysModel* stage = f->StageModel(current);
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(floating);
  // Main electronics handled as integrated show the cut model instead of the stage, when there is
  // one.
  if (main && f->HandleAsIntegrated && f->MainElectronicsCutModel()) stage = f->MainElectronicsCutModel();
  TSysModel* display = f->DisplayModel(current);
  for (int32_t w = 0; w < 3; ++w) {
    TSysModel& model = *F2DModels[static_cast<size_t>(w)];
    model.Clear();
    std::unique_ptr<TSysSketch> sketch = NewViewSketch();
    sketch->BorderColor = kPlaceInputRed;
    T2DViewFrame frame = PoseViewFrame(static_cast<T2DView>(w), m);
    // The third view is cut 0.1 further back against its normal than the pose frame says.
    if (w == 2) frame.Origin = VectorSub3f(frame.Origin, VectorScale3f(VectorNormalize3f(frame.W), 0.1f));
    for (int32_t i = 0; i < f->Components().Count(); ++i) {
      // The current component is left out here because its outline comes from FSketches below;
      // cutting it as well would draw it twice.
      if (i == current || !PlaceInputIsFloating(f->Components().GetComponent(i))) continue;
      if (TSysModel* other = f->DisplayModel(i); other && f->Components().GetComponent(i)->GetVisible())
        AddSectionPolylines(*sketch, *other, frame, other->Color, kPlaceInputSectionWidth);
    }
    if (stage) AddSectionPolylines(*sketch, *stage, frame, stage->Color, kPlaceInputSectionWidth);
    if (const TSysSketch* own = FSketches[static_cast<size_t>(w)].get())
      for (const T2DPrimitive* primitive : *own->SketchPrimitives) {
        std::unique_ptr<T2DPrimitive> copy = primitive->Clone();
        // The clone takes the display model's present colour, which may differ from that of the
        // collision model the outline was cut from.
        if (display) copy->Colour = display->Color;
        sketch->SketchPrimitives->Add(std::move(copy));
      }
    model.Sketches->Add(sketch.release());
    model.RenderInvalid = 1;
  }
}

// Computes the four arrows that stand in a ring of radius 0.8 around the tilt handle, 4 out from
// the contact point. Does nothing until the component has been placed, which a non-zero Normal
// shows.
void TOPlaceComponentsFeatureBaseForm::UpdateSurfaceHandles() {
  auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(Current());
  if (!s || VectorSqrLength3f(s->Normal) <= 1e-4f) return;
  TVector3f r{1, 0, 0};
  if (auto* attached = dynamic_cast<THearingInstrumentAttachedComponent*>(s))
    if (TOPlaceComponentsFeature* f = Feature()) {
      TVector3f position{}, z{}, x{};
      f->GetAttachmentFrame(attached->AttachmentPoint, position, z, x);
      if (VectorSqrLength3f(x) > 0) r = x;
    }
  const TVector3f t = VectorNormalize3f(s->TiltDirection);
  const TVector3f k0 = VectorAdd3f(s->IntersectionPoint, VectorScale3f(t, 4));
  TVector3f n = VectorCross3f(r, t);
  // When the reference direction runs along the tilt axis, their cross product vanishes. The Z
  // axis then replaces it so that n can be normalized.
  if (VectorSqrLength3f(n) <= 0) n = VectorCross3f(TVector3f{0, 0, 1}, t);
  n = VectorNormalize3f(n);
  const TVector3f k = PlaceInputTurn(n, t, s->Rotation);
  const TVector3f m = VectorCross3f(t, k);
  const TVector3f ip = s->IntersectionPoint;
  // Each entry holds a position, a direction and the contact point. The directions follow the ring
  // one way round the axis: m at +k, -k at +m, -m at -k and k at -m.
  FArrows[0] = {VectorAdd3f(k0, VectorScale3f(k, 0.8f)), m, ip};
  FArrows[1] = {VectorSub3f(k0, VectorScale3f(k, 0.8f)), VectorScale3f(m, -1), ip};
  FArrows[2] = {VectorAdd3f(k0, VectorScale3f(m, 0.8f)), VectorScale3f(k, -1), ip};
  FArrows[3] = {VectorSub3f(k0, VectorScale3f(m, 0.8f)), k, ip};
}

// ---- Drawing

void TOPlaceComponentsFeatureBaseForm::DrawMainElectronicsHandles(int32_t mode) {
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Current());
  if (!main) return;
  const TMatrix4x4f m = main->GetMatrix();
  const TVector3f o = PlaceInputTranslation(m);
  const TVector3f x = PlaceInputAxis(m, 0), y = PlaceInputAxis(m, 1), z = PlaceInputAxis(m, 2);
  FHandlePositions = {VectorAdd3f(o, VectorScale3f(y, main->GetMaxY() + 2)),
                      VectorAdd3f(o, VectorScale3f(x, main->GetMaxX() + 1)),
                      VectorAdd3f(o, VectorScale3f(z, main->GetMaxZ() + 1))};
  if (mode != 0) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // Renewed only while no handle is held. If it followed the view during a drag, the arrows could
  // change under the user's hand.
  if (FHandle == 0) FSideView = std::fabs(VectorDot3f(view, VectorNormalize3f(y))) < 0.7071068f;
  const TColor colours[3] = {kPlaceInputBlue, kPlaceInputPurple, kPlaceInputTeal};
  for (int32_t k = 0; k < 3; ++k)
    DrawSphere3D(FHandlePositions[static_cast<size_t>(k)], FHandle == k + 1 ? kPlaceInputYellow : colours[k], 10, 0.5f);
  const auto arrows = [&](const TVector3f& at, const TVector3f& along) {
    const TVector3f u = VectorNormalize3f(along);
    for (float sign : {1.0f, -1.0f})
      DrawArrow3D(VectorAdd3f(at, VectorScale3f(u, 0.8f * sign)), VectorAdd3f(at, VectorScale3f(u, 1.6f * sign)),
                  kPlaceInputGrey, kPlaceInputGrey, 40, 0.4f, 0.08f);
  };
  // Seen from the side, the turning circle of the X and Z handles lies nearly edge-on, so their
  // arrows are left out.
  if (!FSideView) {
    arrows(FHandlePositions[1], VectorCross3f(y, x));
    arrows(FHandlePositions[2], x);
  }
  TwyOpenGLWindowComponentA* v = PlaceInputView(FAssemblyForm);
  if (v) {
    TVector3f p0{}, d0{}, p1{}, d1{};
    FAssemblyForm->WindowToWorld(p0, d0, v->GetViewWidth() / 2, v->GetViewHeight() / 2);
    // A second ray ten pixels higher on the screen shows which way is up in the model. Crossed
    // with the view direction, it gives the sideways arrows. In a side view the top handle keeps
    // only those.
    FAssemblyForm->WindowToWorld(p1, d1, v->GetViewWidth() / 2, v->GetViewHeight() / 2 - 10);
    const TVector3f vertical = VectorNormalize3f(VectorSub3f(p1, p0));
    arrows(FHandlePositions[0], VectorCross3f(vertical, view));
    if (!FSideView) arrows(FHandlePositions[0], vertical);
  }
}

void TOPlaceComponentsFeatureBaseForm::DrawSurfaceHandles() {
  auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(Current());
  if (!s || VectorLength3f(s->Normal) <= 0.01f) return;
  const TVector3f ip = s->IntersectionPoint, t = s->TiltDirection;
  DrawSphere3D(ip, s->Marked ? kPlaceInputYellow : kPlaceInputBlue, 10, 0.5f);
  // Without tilt only the contact sphere is shown, matching SurfacePress, which then accepts
  // neither the tilt nor the offset handle.
  if (s->MaxTilt <= 1e-5f) return;
  const TVector3f th = VectorAdd3f(ip, VectorScale3f(t, 4));
  DrawSphere3D(th, FSurfaceMode == 1 ? kPlaceInputYellow : kPlaceInputPurple, 10, 0.3f);
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // Mode 2 keeps the side-on arrows for the whole drag, even if the tilt passes the 45-degree
  // limit on the way.
  if (FSurfaceMode != 2 && std::fabs(VectorDot3f(view, VectorNormalize3f(t))) > 0.7071068f) {
    for (const auto& a : FArrows)
      DrawArcArrow3D(a[0], th, t, kPlaceInputGrey, kPlaceInputGrey, 4, 40, 0.4f, 0.08f, 0.8f);
  } else {
    // Seen across the axis: two arrows about the tilt handle, in the plane
    // facing the viewer.
    const TVector3f across = VectorCross3f(view, t);
    if (VectorSqrLength3f(across) > 0) {
      // The same double cross product as FRingAxis in SurfacePress, so the arrows show the axis
      // about which a drag will turn.
      const TVector3f ring = VectorNormalize3f(VectorCross3f(across, t));
      const TVector3f side = VectorNormalize3f(across);
      for (float sign : {1.0f, -1.0f})
        DrawArcArrow3D(VectorAdd3f(th, VectorScale3f(side, 0.8f * sign)), th, ring, kPlaceInputGrey, kPlaceInputGrey, 4,
                       40, 0.4f, 0.08f, 0.8f);
    }
  }
  DrawArrow3D(th, ip, 0, 0, 1, 0.05f, 0.05f);
  const TVector3f oh = VectorAdd3f(ip, VectorScale3f(t, s->Offset + 2));
  DrawSphere3D(oh, FSurfaceMode == 3 ? kPlaceInputYellow : kPlaceInputRed, 10, 0.2f);
  // Culling is switched off for the arrows that follow and stays off; OpenGLDraw enables it before
  // this call and disables it again afterwards.
  glDisable(GL_CULL_FACE);
  const TVector3f u = VectorNormalize3f(t);
  for (float sign : {1.0f, -1.0f})
    GLWindowDrawArrow(VectorAdd3f(oh, VectorScale3f(u, 0.2f * sign)), VectorAdd3f(oh, VectorScale3f(u, 1.4f * sign)),
                      kPlaceInputGreen, kPlaceInputGreen, 30, 0.6f, 0.1f);
}

void TOPlaceComponentsFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOPlaceComponentsFeature* f = Feature();
  if (!f || !isVisible() || !FAssemblyForm) return;
  TdovComponent* c = Current();
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(c)) {
    // Handles, points, grid, spline and collisions are drawn only when mode is 0. The tube and the
    // section windows are drawn in every mode, the windows being told which kind it is.
    if (mode == 0 && ChBoxLockToXZPlane->isChecked()) {
      // The plane it is locked to: a grid in its XZ plane.
      const TMatrix4x4f m = main->GetMatrix();
      TSysSketch grid;
      grid.PlaneOrigin = PlaceInputTranslation(m);
      grid.AxisU = VectorNormalize3f(PlaceInputAxis(m, 0));
      grid.AxisV = VectorNormalize3f(PlaceInputAxis(m, 2));
      grid.SetWidth(20);
      grid.SetHeight(20);
      grid.SetGridSpacing(1);
      grid.Draw(view, false, true, 0);
    }
    // The plane points and the three handles exclude each other, just as the press handler offers
    // only one of them at a time.
    if (ChboxPlaceByPlane->isChecked()) {
      TvoSelectionComponentA& points = f->PlanePoints();
      if (mode == 0)
        for (int32_t k = 0; k < points.Count; ++k)
          if (auto* point = points.GetSelection(k)->DataAs<TssaClosestSelection>(); point && point->Found)
            DrawSphere3D(point->HitPoint, k == FPickedPlanePoint ? kPlaceInputYellow : kPlaceInputBlue, 10, 0.5f);
    } else {
      DrawMainElectronicsHandles(mode);
    }
  }
  if (auto* receiver = dynamic_cast<THearingInstrumentTransducerComponent*>(c)) DrawPlacementAlignment(*receiver, mode);
  if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(c); vent && mode == 0) {
    vent->Spline->Draw(view, 0, false, 1, 0, nullptr);
    vent->Spline->DrawPoints();
  }
  if (f->TubeModel().Facets.Count > 0) DrawSysModel(&f->TubeModel(), view, 1, false, 1, nullptr, true, 1.0f);
  if (TwoDOn())
    for (auto& w : F2DWindows)
      if (w->Visible && w->View) w->Draw(mode != 0);
  if (mode == 0) {
    DrawCollisions(f->CollisionComponent(), kPlaceInputYellow, /*AsLines=*/false, 0.1f);
    DrawSmallCollisionArrow(f->CollisionComponent(), kPlaceInputYellow);
    // The collision drawing comes first, so lighting and culling are set again for the handle
    // spheres and arrows.
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    DrawSurfaceHandles();
    glDisable(GL_CULL_FACE);
  }
}
