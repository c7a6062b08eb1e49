/*
 * Turns mouse events in a view into edits of the curves in SplineList. A press or move first
 * stores a view ray, which the picking and editing helpers all read, so it must be set before they
 * run. A left press goes to the curve still being entered or, when there is none, selects a
 * control point; moves shift that point and the release clears the selection and the drag state. A
 * right press records the targets for the menu handlers, which run later and check them against
 * the list again.
 */
#include "hearing/features/puSplineEditComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "platform/MessageSink.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr const char* kAddKey = "Mordana_puSplineEditComponent_Add";
constexpr const char* kRemoveKey = "Mordana_puSplineEditComponent_Remove";
constexpr const char* kCannotRemove = "First and last point cannot be removed";
// Model to window coordinates.
constexpr uint8_t kModelToWindow = 0;

// Where the ray first meets the model's surface; a search cube is made for
// the query when the model has none.
bool HitSurface(TSysModel* model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  if (!model || model->Facets.Count == 0) return false;
  // Only a cube made here is freed below; one that the model already had stays for its other
  // users. The cell is three mean edge lengths, so a mean of 0.5 gives 1.5, and the lower bound
  // keeps it above zero for degenerate meshes.
  const bool ownCube = model->Facets.GetSearchCube() == nullptr;
  if (ownCube) {
    float mean = 0;
    model->Facets.GetMeanEdgeLength(mean);
    model->Facets.CreateSearchCube(nullptr, std::max(mean * 3.0f, 1e-3f));
  }
  TSysFacet* facet = nullptr;
  model->Facets.GetSearchCube()->IntersectSegment(origin, VectorNormalize3f(direction), facet, hit);
  if (ownCube) model->Facets.FreeSearchCube();
  return facet != nullptr;
}

// The nearer crossing of the ray's line with the sphere; false for a miss.
bool HitSphere(const TVector3f& origin, const TVector3f& direction, const TVector3f& centre, float radius,
               TVector3f& hit) {
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f oc = VectorSub3f(origin, centre);
  const float b = VectorDot3f(oc, d);
  // With d of unit length the quadratic loses its leading factor. From 10 units away, aimed at the
  // centre of a sphere of radius 2, b is -10 and disc is 100 - 96 = 4, so the hit lies 10 - 2 = 8
  // along the ray.
  const float disc = b * b - (VectorDot3f(oc, oc) - radius * radius);
  if (disc < 0) return false;
  hit = VectorAdd3f(origin, VectorScale3f(d, -b - std::sqrt(disc)));
  return true;
}

// Compares squares to spare a root: a pointSize of 0.5 accepts squared distances below 0.25. A
// null vertex counts as not near, so callers may pass an end point without testing it.
bool NearRay(const TSysVertex* v, const TVector3f& origin, const TVector3f& direction, float pointSize) {
  return v && PointLineSqrDistance3f(v->Position(), origin, VectorNormalize3f(direction)) < pointSize * pointSize;
}

std::vector<TSysVertex*> PointsOf(const TSysSpline& spline) {
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : spline.Points()) points.push_back(v);
  return points;
}

}  // namespace

// The items must be added in the order of kAddItem (0) and kRemoveItem (1), because ShowMenu and
// UpdateLanguage reach them by index.
TpuSplineEditComponentA::TpuSplineEditComponentA() {
  // Through the object, so that a derived editor's overrides answer.
  Menu.Add("Add", [this] { AddPointClick(); });
  Menu.Add("Remove", [this] { RemovePointClick(); });
}

TpuSplineEditComponentA::~TpuSplineEditComponentA() = default;

// At 0 the neighbours stay put and no snapshot is taken; larger values scale how far they follow.
// A value of 1.7 is stored as 1.
void TpuSplineEditComponentA::SetDragParameter(float Value) { FDragParameter = std::clamp(Value, 0.0f, 1.0f); }

bool TpuSplineEditComponentA::SetRay(int32_t X, int32_t Y) {
  if (!AssemblyForm) return false;
  AssemblyForm->WindowToWorld(FRayOrigin, FRayDirection, X, Y);
  const TPoint screen = AssemblyForm->ViewToScreen({X, Y});
  FPopupX = screen.X;
  FPopupY = screen.Y;
  return true;
}

void TpuSplineEditComponentA::Redraw() {
  if (AssemblyForm) AssemblyForm->InvalidateView();
}

bool TpuSplineEditComponentA::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (!SetRay(X, Y) || !SplineList) return false;
  if (Button == mbLeft || Shift.Contains(ssLeft)) {
    // EnterPoint answers true whenever a curve is still being entered, even if the click missed
    // the surface, so no drag can start until that curve is finished.
    if (!EnterPoint()) BeginDrag();
  } else if (Button == mbRight) {
    ShowMenu();
  }
  Redraw();
  for (TSysSpline* s : *SplineList)
    if (s->SelectedPoint) return true;
  return false;
}

bool TpuSplineEditComponentA::MouseMove(TShiftState /*Shift*/, int32_t X, int32_t Y) {
  if (!AssemblyForm || !SplineList) return false;
  const TPoint screen = AssemblyForm->ViewToScreen({X, Y});
  FPopupX = screen.X;
  FPopupY = screen.Y;
  // The grab offset keeps the point under the place it was taken by.
  AssemblyForm->WindowToWorld(FRayOrigin, FRayDirection, X - static_cast<int32_t>(std::lround(FDragOffset.X)),
                              Y + static_cast<int32_t>(std::lround(FDragOffset.Y)));
  for (TSysSpline* s : *SplineList) {
    if (!MoveSelectedPoint(*s)) continue;
    Redraw();
    return true;
  }
  return false;
}

bool TpuSplineEditComponentA::MouseUp() {
  bool had = false;
  if (SplineList) {
    for (TSysSpline* s : *SplineList) {
      if (!s->SelectedPoint) continue;
      had = true;
      s->Invalidate();
      if (Model) s->UpdateLength(Model);
      s->SetSelectedPoint(nullptr);
    }
  }
  // Undoes the coarser or finer setting that BeginDrag applied for the drag. The list is asked
  // first, so a curve that has left it meanwhile is not touched.
  if (FSavedSpline && FSavedSplineParameter > 0 && SplineList && SplineList->Contains(FSavedSpline))
    FSavedSpline->SetSplineParameter(FSavedSplineParameter);
  FSavedSplineParameter = 0;
  FSavedSpline = nullptr;
  FDragOffset = {};
  FDragFade = 0;
  Redraw();
  return had;
}

bool TpuSplineEditComponentA::PickControlPoint(TSysVertex*& Vertex, TSysSpline*& Spline) {
  Vertex = nullptr;
  Spline = nullptr;
  if (!SplineList) return false;
  float best = 1000000.0f;
  TVector3f surface{};
  // One surface query serves all points, since the ray is the same for each of them.
  const bool hitsSurface = HitSurface(Model, FRayOrigin, FRayDirection, surface);
  const float surfaceDistance = hitsSurface ? VectorDistance3f(surface, FRayOrigin) : 0.0f;
  for (TSysSpline* s : *SplineList) {
    if (!s->PointsVisible) continue;
    for (TSysVertex* v : s->Points()) {
      if (!NearRay(v, FRayOrigin, FRayDirection, s->PointSize)) continue;
      // Measured to the near side of the point's sphere, so that a point lying on the surface
      // still counts as in front. With the surface at 50 and a size of 0.5, a centre at 50 gives
      // 49.5 and is taken; one at 60 on the far side gives 59.5 and is refused.
      const float front = VectorDistance3f(v->Position(), FRayOrigin) - s->PointSize;
      if (front >= best) continue;
      // A point behind the surface cannot be taken.
      if (hitsSurface && surfaceDistance <= front) continue;
      best = front;
      Vertex = v;
      Spline = s;
    }
  }
  return Vertex != nullptr;
}

bool TpuSplineEditComponentA::FindSplineUnderRay(TSysSpline*& Spline) {
  Spline = nullptr;
  if (!SplineList) return false;
  // The first curve in list order that the ray meets in front of the surface wins, not the nearest
  // one. Without a surface hit nothing hides a curve.
  for (TSysSpline* s : *SplineList) {
    TSysModel* curve = s->GetModel();
    if (!curve || curve->Facets.Count == 0) continue;
    TVector3f curveHit{};
    if (!HitSurface(curve, FRayOrigin, FRayDirection, curveHit)) continue;
    TVector3f surface{};
    if (HitSurface(Model, FRayOrigin, FRayDirection, surface) &&
        VectorDistance3f(surface, FRayOrigin) <= VectorDistance3f(curveHit, FRayOrigin))
      continue;
    Spline = s;
    return true;
  }
  return false;
}

bool TpuSplineEditComponentA::MayRemove(const TSysSpline& Spline, const TSysVertex* Point) {
  if (!Point) return false;
  // Inner points may always go. An end point of a closed curve of four may go, leaving three; with
  // three points, or on an open curve, it stays.
  if (Point != Spline.FirstPoint && Point != Spline.LastPoint) return true;
  return Spline.GetClosed() && Spline.PointCount > 3;
}

void TpuSplineEditComponentA::ShowMenu() {
  if (!SplineList || Menu.Items.size() < 2) return;
  // Both searches reset their targets to null before looking, so nothing from an earlier menu
  // survives. The targets are kept in members because the item handlers run only once the user has
  // chosen.
  const bool onCurve = FindSplineUnderRay(FAddSpline);
  const bool found = PickControlPoint(FRemovePoint, FRemoveSpline);
  // The tube covers its control points too: a click on a point is about that
  // point, so it offers no insertion there.
  Menu.Items[kAddItem].Enabled = onCurve && !found;
  Menu.Items[kRemoveItem].Enabled = found && MayRemove(*FRemoveSpline, FRemovePoint);
  if (FAddSpline || FRemoveSpline) Menu.Popup(FPopupX, FPopupY);
}

void TpuSplineEditComponentA::AddPointClick() {
  // The curve may have left the list while the menu was open, so membership is checked before the
  // stored pointer is used.
  if (!FAddSpline || !SplineList || !SplineList->Contains(FAddSpline)) return;
  FAddSpline->InsertPointAtRay(FRayOrigin, FRayDirection, Model);
  if (Model) FAddSpline->UpdateLength(Model);
  Redraw();
}

void TpuSplineEditComponentA::RemovePointClick() {
  if (!FRemoveSpline || !SplineList || !SplineList->Contains(FRemoveSpline) || !FRemoveSpline->Contains(FRemovePoint))
    return;
  // Asked again although the menu greys the item out, since this handler can also be called
  // directly.
  if (MayRemove(*FRemoveSpline, FRemovePoint)) {
    FRemoveSpline->DeleteVertex(FRemovePoint);
    FRemoveSpline->Invalidate();
  } else {
    ShowMessageWide(kCannotRemove);
  }
  // Dropped after a deletion and after a refusal alike, so that no later call works on a vertex
  // that has gone.
  FRemovePoint = nullptr;
  if (Model) FRemoveSpline->UpdateLength(Model);
  Redraw();
}

bool TpuSplineEditComponentA::PickAt(int32_t X, int32_t Y, TSysVertex*& Vertex) {
  Vertex = nullptr;
  if (!AssemblyForm) return false;
  // Replaces the stored ray but, unlike SetRay, leaves the popup position alone.
  AssemblyForm->WindowToWorld(FRayOrigin, FRayDirection, X, Y);
  TSysSpline* spline = nullptr;
  return PickControlPoint(Vertex, spline);
}

void TpuSplineEditComponentA::NewSpline(const std::string& Name) {
  if (!SplineList) return;
  // EnterPoint takes the first curve whose AllSet is false, so the older ones must be finished for
  // clicks to reach the new one.
  for (TSysSpline* s : *SplineList) {
    if (s->AllSet) continue;
    s->AllSet = true;
    s->HighlightLastControlPoint = false;
  }
  auto* spline = new TSysSpline();
  spline->PointsVisible = true;
  spline->AllSet = false;
  spline->Name = Name;
  SplineList->Add(spline);
}

void TpuSplineEditComponentA::CopySpline(const TSysSpline& Source) {
  if (!SplineList) return;
  auto* copy = new TSysSpline();
  copy->Assign(Source, /*CopyModel=*/false);
  copy->PointsVisible = true;
  copy->Name = "Copy of " + Source.Name;
  SplineList->Add(copy);
}

void TpuSplineEditComponentA::FinishLastSpline() {
  if (SplineList && SplineList->LastSpline) SplineList->LastSpline->AllSet = true;
}

void TpuSplineEditComponentA::ShowAllPoints() {
  if (!SplineList) return;
  for (TSysSpline* s : *SplineList) s->PointsVisible = true;
}

bool TpuSplineEditComponentA::EnterPoint() {
  if (!SplineList) return false;
  TSysSpline* spline = nullptr;
  for (TSysSpline* s : *SplineList)
    if (!s->AllSet) {
      spline = s;
      break;
    }
  if (!spline) return false;
  // The first point is tested before the last, so where both lie under the ray the curve is closed
  // rather than finished open.
  if (HandleAsCyclicSpline && NearRay(spline->FirstPoint, FRayOrigin, FRayDirection, spline->PointSize)) {
    spline->SetClosed(true);
    spline->HighlightFirstControlPoint = false;
    spline->AllSet = true;
  } else if (HandleAsNonCyclicSpline && NearRay(spline->LastPoint, FRayOrigin, FRayDirection, spline->PointSize)) {
    spline->SetClosed(false);
    spline->HighlightLastControlPoint = false;
    spline->AllSet = true;
  } else {
    TVector3f hit{};
    if (!HitSurface(Model, FRayOrigin, FRayDirection, hit)) return true;
    spline->AddPoint(hit)->SetSplineVertexData(FRayOrigin, FRayDirection);
  }
  if (Model) spline->UpdateLength(Model);
  return true;
}

void TpuSplineEditComponentA::BeginDrag() {
  TSysVertex* point = nullptr;
  TSysSpline* spline = nullptr;
  if (!PickControlPoint(point, spline)) return;
  spline->SetSelectedPoint(point);

  FDragOffset = {};
  FDragFade = 0;
  TVector3f grab{};
  auto* document = dynamic_cast<TAssyForm*>(AssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  // The offset runs from the point's centre to the spot grabbed on its sphere, in window
  // coordinates. MouseMove subtracts it in X but adds it in Y, as the two Y axes run in opposite
  // directions. Without a view or a sphere hit it stays zero and the centre follows the cursor
  // itself.
  if (view && HitSphere(FRayOrigin, FRayDirection, point->Position(), spline->PointSize, grab)) {
    TVector3f grabWindow{};
    TVector3f centreWindow{};
    view->ConvertPoint(kModelToWindow, grab, grabWindow);
    view->ConvertPoint(kModelToWindow, point->Position(), centreWindow);
    FDragOffset = VectorSub3f(grabWindow, centreWindow);
    FDragFade = 1;
  }
  FGrabDepth = point->Z;

  // A separate curve parameter may apply during the drag; the curve's own is saved here for
  // MouseUp to restore.
  if (MovingSplineParameter > 0) {
    FSavedSpline = spline;
    FSavedSplineParameter = spline->GetSplineParameter();
    spline->SetSplineParameter(MovingSplineParameter);
    if (Model) spline->UpdateLength(Model);
  }

  if (FDragParameter <= 0) return;
  FSnapshot = std::make_unique<TSysVertexList>();
  FSnapshotPoint = spline->BuildDragSnapshot(point, *FSnapshot);
}

void TpuSplineEditComponentA::DragNeighbours(TSysSpline& Spline, const TVector3f& Delta) {
  if (!FSnapshot) return;
  const std::vector<TSysVertex*> points = PointsOf(Spline);
  std::vector<TSysVertex*> copies;
  for (TSysVertex* c : *FSnapshot) copies.push_back(c);
  // Copies and points are matched by index, so a differing count means the snapshot no longer fits
  // the curve and the neighbours stay where they are.
  if (copies.size() != points.size()) return;
  const auto at = static_cast<size_t>(std::find(points.begin(), points.end(), Spline.SelectedPoint) - points.begin());
  if (at >= points.size()) return;
  auto move = [&](size_t i) {
    const float d = copies[i]->Value;
    // The pull fades with the distance d along the control polygon. With FDragParameter 0.5 and
    // DragScaleFactor 0.1, a neighbour at d = 3 follows by 0.5 / 1.9, about 0.26 of Delta, and one
    // at d = 10 by 0.5 / 11, about 0.05. Positions start from the snapshot, so repeated moves do
    // not add up.
    const float weight = FDragParameter / (d * d * DragScaleFactor + 1);
    points[i]->SetPosition(VectorAdd3f(copies[i]->Position(), VectorScale3f(Delta, weight)));
  };
  // Walks outwards from the grabbed point to both ends of the list; the grabbed point itself is
  // placed by the caller.
  for (size_t i = at; i-- > 0;)
    if (!(i == 0 && DragStartPointFixed)) move(i);
  for (size_t i = at + 1; i < points.size(); ++i)
    if (!(i + 1 == points.size() && DragEndPointFixed)) move(i);
}

bool TpuSplineEditComponentA::MoveSelectedPoint(TSysSpline& Spline) {
  if (TSysVertex* selected = Spline.SelectedPoint) {
    TVector3f hit{};
    if (!HitSurface(Model, FRayOrigin, FRayDirection, hit)) return false;
    // The grab offset shrinks as the hit rises above the depth at the grab: 0.4 higher gives a
    // factor of 0.6, 1 or more gives 0, level or lower gives 1. The factor multiplies the offset
    // already reduced, so a lost offset does not come back during the drag.
    FDragFade = std::clamp(1 - hit.Z + FGrabDepth, 0.0f, 1.0f);
    FDragOffset = VectorScale3f(FDragOffset, FDragFade);
    if (FDragParameter > 0 && FSnapshotPoint) DragNeighbours(Spline, VectorSub3f(hit, FSnapshotPoint->Position()));
    selected->SetPosition(hit);
    selected->SetSplineVertexData(FRayOrigin, FRayDirection);
    // Blending shifts the neighbours along straight lines, which can take them off the surface, so
    // the points are projected back onto it.
    if (FDragParameter > 0) Spline.ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
    Spline.Invalidate();
    // With the flag off, the length is brought up to date only when MouseUp ends the drag.
    if (SubdivideOnSurfaceWhileMoving && Model) Spline.UpdateLength(Model);
    return true;
  }
  if (Spline.AllSet) return false;
  bool changed = false;
  if (HandleAsCyclicSpline) {
    const bool near = NearRay(Spline.FirstPoint, FRayOrigin, FRayDirection, Spline.PointSize);
    // Compared before the flag is overwritten, so that a redraw follows only when a highlight
    // really switches and not on every mouse move.
    changed = changed || near != Spline.HighlightFirstControlPoint;
    Spline.HighlightFirstControlPoint = near;
  }
  if (HandleAsNonCyclicSpline) {
    const bool near = NearRay(Spline.LastPoint, FRayOrigin, FRayDirection, Spline.PointSize);
    changed = changed || near != Spline.HighlightLastControlPoint;
    Spline.HighlightLastControlPoint = near;
  }
  return changed;
}

void TpuSplineEditComponentA::RegisterLanguageKeys(TvoMultiLanguageSupport& Store, const std::string& Filter) {
  Store.RegisterText(kAddKey, "Add", Filter, /*overwrite=*/false);
  Store.RegisterText(kRemoveKey, "Remove", Filter, /*overwrite=*/false);
}

// Uses the same keys as RegisterLanguageKeys, so a key changed in one place only would lose its
// translation.
void TpuSplineEditComponentA::UpdateLanguage(const TvoMultiLanguageSupport& Store) {
  if (Menu.Items.size() < 2) return;
  Menu.Items[kAddItem].Caption = Store.Translate(kAddKey, "Add");
  Menu.Items[kRemoveItem].Caption = Store.Translate(kRemoveKey, "Remove");
}
