// Mouse editing of splines on a model: entering, closing, picking,
// dragging with distance-weighted neighbours, and inserting on the curve.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"

namespace {

// Where the ray first meets the model's surface; false on a miss.
bool HitModel(TSysModel* Model, const TVector3f& Origin, const TVector3f& Direction, TVector3f& Hit) {
  // A model without facets counts as a miss, so callers need no null check of their own.
  if (Model == nullptr || Model->Facets.Count == 0) return false;
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  if (cube == nullptr) return false;
  TSysFacet* facet = nullptr;
  // The facet stays null on a miss and is what the result is judged by; Hit has a meaning only
  // when true is returned.
  cube->IntersectSegment(Origin, Direction, facet, Hit);
  return facet != nullptr;
}

// Squared distance of P from the line of the ray.
double SqrDistanceToRay(const TVector3f& P, const TVector3f& Origin, const TVector3f& Direction) {
  // The cross product's length is distance times the length of Direction, so dividing by l2 makes
  // a unit direction unnecessary. With Origin 0, Direction (0,0,2) and P (3,0,5), the cross
  // product is (0,-6,0) and 36 / 4 gives 9, a distance of 3. A zero direction falls back to the
  // distance from Origin.
  const TVector3d d = Vector3fTo3d(Direction);
  const double l2 = VectorSqrLength3d(d);
  const TVector3d c = VectorCross3d(VectorSub3d(Vector3fTo3d(P), Vector3fTo3d(Origin)), d);
  return l2 > 0 ? VectorSqrLength3d(c) / l2 : VectorSqrDistance3d(Vector3fTo3d(P), Vector3fTo3d(Origin));
}

double SqrDistance(const TVector3f& A, const TVector3f& B) {
  return VectorSqrDistance3d(Vector3fTo3d(A), Vector3fTo3d(B));
}

// Compared with squared distances, so points closer than 0.01 count as the same.
constexpr double kCoincident = 1e-4;

}  // namespace

// ---------------------------------------------------------------------------
// One spline

bool TSysSpline::MouseDown(TMouseButton /*Button*/, TShiftState Shift, const TVector3f& RayOrigin,
                           const TVector3f& RayDirection, TSysModel* Model, TObject* /*View*/,
                           const TSplineProjectMethod& Project, float DragSampling) {
  if (!Shift.Contains(ssLeft)) return false;
  // Written as a negation so that NaN also becomes 0, which means no change of sampling during the
  // drag.
  if (!(DragSampling > 0)) DragSampling = 0;
  TVector3f hit;
  if (!HitModel(Model, RayOrigin, RayDirection, hit)) return false;

  // Squared once here, because the distances below are squared too.
  const double pick = double(PointSize) * PointSize;
  bool result = false;
  TSysVertex* candidate = nullptr;
  // A finished spline has its points picked; an unfinished one takes the click as a new point or
  // as the closing click.
  if (AllSet) {
    double best = pick;
    for (TSysVertex* v : Points()) {
      // Measured from the surface hit, not from the ray, so a point on the far side of the model
      // is not grabbed through it. Starting from pick means a point must lie within PointSize to
      // be chosen.
      const double d = SqrDistance(v->Position(), hit);
      if (d < best) {
        best = d;
        candidate = v;
      }
    }
  } else {
    if (HandleAsClosedSpline && FirstPoint &&
        SqrDistanceToRay(FirstPoint->Position(), RayOrigin, RayDirection) < pick) {
      SetClosed(/*Value=*/true);
      AllSet = true;
    } else {
      // The ray is stored with the point so that ProjectPoints can shoot it again when asked to
      // use rays.
      AddPoint(hit)->SetSplineVertexData(RayOrigin, RayDirection);
    }
    UpdateLength(Model);
    HighlightFirstControlPoint = false;
    result = true;
  }

  if (candidate != nullptr) {
    TVector3f s;
    LineSphereIntersection(RayOrigin, RayDirection, candidate->Position(), s, PointSize);
    if (s.X != -1000 && Project) {
      // The offset between the grabbed spot and the point's centre, in projected units. MouseMove
      // takes it off the cursor position, so the point does not jump to the cursor when the drag
      // starts.
      GrabOffset = VectorSub3f(Project(s), Project(candidate->Position()));
      GrabDepth = candidate->Z;
      GrabWeight = 1;
    } else {
      GrabOffset = {0, 0, 0};
      GrabWeight = 0;
    }
    if (DragSampling > 0) {
      // MouseUp puts this value back; it must be saved before SetSplineParameter overwrites it.
      SavedSplineParameter = SplineParameter;
      SetSplineParameter(DragSampling);
      UpdateLength(Model);
    }
    result = true;
  }
  // Also clears an earlier selection: a click that places a point or closes the spline leaves none
  // selected.
  SelectedPoint = candidate;
  // The copy has to exist before the first move, since neighbours are placed relative to their
  // positions at the start of the drag.
  if (DragParameter > 0 && candidate != nullptr) RebuildDragCopy(candidate);
  return result;
}

void TSysSpline::RebuildDragCopy(TSysVertex* Candidate) {
  DragCopy = std::make_unique<TSysVertexList>();
  // DragCopyPoint points into the list in DragCopy, so the two must be replaced together.
  DragCopyPoint = BuildDragSnapshot(Candidate, *DragCopy);
}

// Copies the control points and stores in each copy's Value its distance along the chain from the
// grabbed point, which DragWeight later turns into a share of the movement. For points at x = 0, 1
// and 3 with the middle one grabbed, the values are 1, 0 and 2. A Grabbed that is not in the chain
// leaves the first point as the zero.
TSysVertex* TSysSpline::BuildDragSnapshot(const TSysVertex* Grabbed, TSysVertexList& Snapshot) const {
  Snapshot.Clear();
  std::vector<TSysVertex*> copies;
  size_t at = 0;
  for (TSysVertex* v : Points()) {
    if (v == Grabbed) at = copies.size();
    copies.push_back(Snapshot.Add(v->Position()));
  }
  if (copies.empty()) return nullptr;
  auto seg = [&](size_t i, size_t j) { return VectorDistance3f(copies[i]->Position(), copies[j]->Position()); };
  copies[at]->Value = 0;
  // The test decrements i as well, so the walk starts at at - 1 and does nothing when the first
  // point is grabbed.
  for (size_t i = at; i-- > 0;) copies[i]->Value = copies[i + 1]->Value + seg(i, i + 1);
  for (size_t i = at + 1; i < copies.size(); ++i) copies[i]->Value = copies[i - 1]->Value + seg(i - 1, i);
  if (!Closed || copies.size() < 2) return copies[at];
  // The other way round over the closing segment, where that is shorter.
  const size_t last = copies.size() - 1;
  const float closing = seg(0, last);
  // The end farther from the grabbed point is the one that can gain from the closing segment. On a
  // unit square with the last of four points grabbed, the values 3, 2, 1, 0 become 1, 2, 1, 0: the
  // first point is one side away, and the walk stops at the second, where 2 is no improvement.
  if (copies[0]->Value > copies[last]->Value) {
    float sum = closing + copies[last]->Value;
    for (size_t i = 0; i < copies.size() && sum < copies[i]->Value; ++i) {
      copies[i]->Value = sum;
      if (i < last) sum += seg(i, i + 1);
    }
  } else {
    float sum = closing + copies[0]->Value;
    // The same walk from the last point backwards; it can stop at the first point that gains
    // nothing, as those beyond it are nearer by the direct way.
    for (size_t i = last + 1; i-- > 0 && sum < copies[i]->Value;) {
      copies[i]->Value = sum;
      if (i > 0) sum += seg(i - 1, i);
    }
  }
  return copies[at];
}

bool TSysSpline::DragSelectedAlong(const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model,
                                   bool InvalidateModel, bool AUpdateLength) {
  TVector3f hit;
  if (SelectedPoint == nullptr || !HitModel(Model, RayOrigin, RayDirection, hit)) return false;
  // The weight falls as the hit rises above the grabbed point's starting Z: a start at 5 and a hit
  // at 5.25 give 0.75. It multiplies the stored offset on each move, so 8 becomes 6 and then 4.5,
  // and an offset once lost does not return.
  GrabWeight = std::clamp(1 - hit.Z + GrabDepth, 0.0f, 1.0f);
  GrabOffset = VectorScale3f(GrabOffset, GrabWeight);
  // The movement is measured from the snapshot, not from the last position, so repeated moves do
  // not add up.
  if (DragParameter > 0 && DragCopyPoint != nullptr) DragNeighbours(VectorSub3f(hit, DragCopyPoint->Position()));
  SelectedPoint->SetPosition(hit);
  // Keeps the stored ray in step with the new position.
  SelectedPoint->SetSplineVertexData(RayOrigin, RayDirection);
  // Neighbours were shifted through space and may have left the surface. Their stored rays still
  // aim at where they were before the drag, so using rays here would throw them back.
  if (DragParameter > 0) ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
  if (InvalidateModel) Invalidate();
  if (AUpdateLength) UpdateLength(Model);
  return true;
}

bool TSysSpline::MouseMove(TShiftState /*Shift*/, int32_t X, int32_t Y, TSysModel* Model, TObject* /*View*/,
                           const TSplineUnprojectMethod& Unproject, bool InvalidateModel, bool AUpdateLength) {
  TVector3f origin{}, direction{0, 0, -1};
  const int32_t gx = static_cast<int32_t>(std::nearbyint(GrabOffset.X));
  const int32_t gy = static_cast<int32_t>(std::nearbyint(GrabOffset.Y));
  // The offset is subtracted in X but added in Y, because projected Y runs against the cursor's Y.
  if (Unproject) Unproject(X - gx, Y + gy, origin, direction);
  if (SelectedPoint != nullptr) return DragSelectedAlong(origin, direction, Model, InvalidateModel, AUpdateLength);
  // Without a held point, a move matters only while a spline that can be closed is still being
  // placed.
  if (AllSet || !HandleAsClosedSpline) return false;
  const bool near = FirstPoint != nullptr &&
                    SqrDistanceToRay(FirstPoint->Position(), origin, direction) < double(PointSize) * PointSize;
  // True is returned just when the highlight flips, not for each move near the first point.
  const bool changed = near != HighlightFirstControlPoint;
  HighlightFirstControlPoint = near;
  return changed;
}

bool TSysSpline::MouseMoveInDocument(TShiftState /*Shift*/, int32_t X, int32_t Y, TSysModel* Model, TObject* /*View*/,
                                     const TDocumentUnprojectMethod& Unproject, bool InvalidateModel,
                                     bool AUpdateLength) {
  TVector3f origin{}, direction{0, 0, -1};
  const int32_t gx = static_cast<int32_t>(std::nearbyint(GrabOffset.X));
  const int32_t gy = static_cast<int32_t>(std::nearbyint(GrabOffset.Y));
  if (Unproject) Unproject(Model, X - gx, Y + gy, origin, direction);
  // There is no highlighting here; without a selected point the call returns false.
  return DragSelectedAlong(origin, direction, Model, InvalidateModel, AUpdateLength);
}

bool TSysSpline::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/,
                         TSysModel* Model) {
  bool result = false;
  if (SelectedPoint != nullptr) {
    Invalidate();
    SelectedPoint = nullptr;
    result = true;
  }
  // Clearing the saved value afterwards keeps a second MouseUp from overwriting a parameter set in
  // between.
  if (SavedSplineParameter > 0) {
    SetSplineParameter(SavedSplineParameter);
    SavedSplineParameter = 0;
  }
  // Comes after the restore, so that the curve is measured with its normal sampling again.
  UpdateLength(Model);
  return result;
}

float TSysSpline::DragWeight(float Distance) const {
  // The grabbed point's distance of 0 gives DragParameter itself, and the weight falls with the
  // square of the distance. With DragParameter 1 and DragScaleFactor 0.5, a distance of 2 gives 1
  // / 3.
  return DragParameter / (Distance * Distance * DragScaleFactor + 1);
}

void TSysSpline::DragNeighbours(const TVector3f& Delta) {
  if (SelectedPoint == nullptr || DragCopyPoint == nullptr) return;
  auto follow = [&](TSysVertex* v, const TSysVertex* copy) {
    v->SetPosition(VectorAdd3f(copy->Position(), VectorScale3f(Delta, DragWeight(copy->Value))));
  };
  // The spline and its snapshot are walked in step, so both need the same points in the same
  // order. The plain links end at the chain's ends even on a closed spline; the way round is
  // already in the copied distances. A fixed end point is passed over.
  for (TSysVertex *v = SelectedPoint->Prev, *c = DragCopyPoint->Prev; v && c; v = v->Prev, c = c->Prev)
    if (!(DragStartPointFixed && v == FirstPoint)) follow(v, c);
  for (TSysVertex *v = SelectedPoint->Next, *c = DragCopyPoint->Next; v && c; v = v->Next, c = c->Next)
    if (!(DragEndPointFixed && v == LastPoint)) follow(v, c);
}

TSysVertex* TSysSpline::FindPointNearRay(const TVector3f& RayOrigin, const TVector3f& RayDirection,
                                         TSysModel* /*Model*/) const {
  // The cap is on the squared distance, so a PointSize above 1000 widens the search no further.
  double best = std::min(double(PointSize) * PointSize, 1e6);
  TSysVertex* found = nullptr;
  for (TSysVertex* v : Points()) {
    const double d = SqrDistanceToRay(v->Position(), RayOrigin, RayDirection);
    if (d < best) {
      best = d;
      found = v;
    }
  }
  return found;
}

void TSysSpline::InsertPointAtRay(const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model) {
  TVector3f hit;
  if (!HitModel(Model, RayOrigin, RayDirection, hit)) return;
  std::unique_ptr<TSysSpline> path;
  {
    TRestoreOnExit<float> keep(SplineParameter);
    // Samples spaced by PointSize let the search below recognise the control points the path
    // passes.
    SetSplineParameter(PointSize);
    path.reset(CreateSurfacePathCopy(Model, /*ProjectSamples=*/true));
  }
  Invalidate();
  if (path == nullptr) return;
  // A closed path may repeat a point; the repeat goes (and is freed).
  if (path->GetClosed())
    for (TSysVertex* p = path->FirstPoint; p;) {
      TSysVertex* next = p->Next;
      TSysVertex* prev = path->PrevPoint(p);
      if (prev != nullptr && prev != p && SqrDistance(p->Position(), prev->Position()) < kCoincident) {
        // On a path of two points the previous point is also the next one, and it is about to be
        // freed.
        if (prev == next) next = nullptr;
        path->DeleteVertex(prev);
      }
      p = next;
    }
  TSysVertex* q = nullptr;
  double best = 1e6;
  for (TSysVertex* p : path->Points()) {
    const double d = SqrDistance(p->Position(), hit);
    if (d < best) {
      best = d;
      q = p;
    }
  }
  if (q == nullptr) return;
  const double near = double(PointSize) * PointSize;
  TSysVertex* k = nullptr;
  for (TSysVertex* p : path->Points()) {
    for (TSysVertex* c : Points())
      if (SqrDistance(c->Position(), p->Position()) < near) {
        // While the path is walked from its start, k holds the control point passed last. For
        // controls A, B, C and a hit between B and C, k is still B when the walk reaches q, so the
        // new point goes between B and C.
        k = c;
        break;
      }
    if (SqrDistance(p->Position(), q->Position()) < kCoincident) {
      if (k != nullptr) InsertPointAfter(k, q->Position());
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// All splines of a list

bool TSysSplineList::MouseDown(TMouseButton Button, TShiftState Shift, int32_t /*X*/, int32_t /*Y*/,
                               const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model,
                               TObject* View, const TSplineProjectMethod& Project) {
  TVector3f hit;
  if (!Shift.Contains(ssLeft) || !HitModel(Model, RayOrigin, RayDirection, hit)) return false;
  bool any = false;
  for (TSysSpline* s : *this) {
    TSysVertex* v = s->FindPointNearRay(RayOrigin, RayDirection, Model);
    if (v == nullptr) continue;
    s->SelectedPoint = v;
    // The sampling of 0 leaves the spline parameter alone, which suits the list's MouseUp, as that
    // restores none.
    s->MouseDown(Button, Shift, RayOrigin, RayDirection, Model, View, Project, 0);
    any = true;
  }
  return any;
}

bool TSysSplineList::MouseMove(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                               const TSplineUnprojectMethod& Unproject, bool InvalidateModel, bool AUpdateLength) {
  bool result = false;
  for (TSysSpline* s : *this)
    if (s->SelectedPoint != nullptr)
      result = s->MouseMove(Shift, X, Y, Model, View, Unproject, InvalidateModel, AUpdateLength);
  return result;
}

bool TSysSplineList::MouseUp(TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {
  bool any = false;
  for (TSysSpline* s : *this)
    if (s->SelectedPoint != nullptr) {
      s->Invalidate();
      s->SelectedPoint = nullptr;
      any = true;
    }
  return any;
}

TSysVertex* TSysSplineList::GetSelectedPoint() const {
  TSysSpline* s = GetSelectedSpline();
  return s ? s->SelectedPoint : nullptr;
}

TSysSpline* TSysSplineList::GetSelectedSpline() const {
  // Several splines can hold a selected point after one click; the first in list order is
  // answered.
  for (TSysSpline* s : *this)
    if (s->SelectedPoint != nullptr) return s;
  return nullptr;
}
