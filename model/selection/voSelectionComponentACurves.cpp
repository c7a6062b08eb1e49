// The curve operations: a closed curve selects the region on its left, or
// cuts the model along itself and selects the left part; an open curve (a
// tube) selects everything within its radius. The curve data keeps its
// control points as picked rays so that a replay finds the curve again on
// a rebuilt model.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/SplineTubeService.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "model/selection/ProbeCutService.h"
#include "model/selection/puBoundaryMarkUnit.h"
#include "model/selection/voSelectionComponentA.h"

WB_REGISTER_CLASS(TssaSplineSelection);

namespace {

// The facet search cube's "no limit".
constexpr float kFarAway = 1e20f;

void SetOrClear(uint32_t& Flags, bool Unselect) {
  if (Unselect)
    Flags &= ~vfSelected;
  else
    Flags |= vfSelected;
}

// The nearest surface point to P and its facet; false on a model without facets.
bool ClosestOnSurface(TSysModel& Model, const TVector3f& P, TSysFacet*& Facet, TVector3f& Q) {
  Facet = nullptr;
  if (Model.Facets.Count == 0) return false;
  Model.Facets.GetSearchCube()->FindClosest(P, Facet, Q, kFarAway);
  return Facet != nullptr;
}

// A corner of the first crossed facet that lies on the left of the path
// there, and off it; nil when the first stretch has no length.
TSysVertex* LeftCornerOfTrace(TList& Path) {
  if (Path.Count() == 0) return nullptr;
  auto* list = static_cast<TpuFacetIntersectList*>(Path.Get(0));
  if (list->Count() == 0) return nullptr;
  const TpuFacetIntersect* r = list->GetItem(0);
  const TSysFacet* f = r->FacetA;
  const TVector3d n = Vector3fTo3d(f->Normal);
  const TVector3d along = VectorSub3d(r->EndPoint, r->StartPoint);
  TSysVertex* best = nullptr;
  double bestSide = 1e-12;
  for (TSysVertex* c : f->Vertex) {
    const double side = VectorDot3d(n, VectorCross3d(along, VectorSub3d(Vector3fTo3d(c->Position()), r->StartPoint)));
    if (side > bestSide) {
      bestSide = side;
      best = c;
    }
  }
  return best;
}

// Where the line through P along D meets the facet's plane, for a facet
// that the line crosses; a point lying on the facet already (a contour
// point) is its own hit.
bool LineMeetsFacet(const TVector3f& P, const TVector3f& D, const TSysFacet* F, TVector3f& Hit) {
  const TVector3f a = F->Vertex[0]->Position();
  if (LineTriangleIntersect3f(P, D, a, F->Vertex[1]->Position(), F->Vertex[2]->Position(), Hit)) return true;
  const double along = VectorDot3f(F->Normal, D);
  if (std::fabs(along) < 1e-12) return false;
  const double t = VectorDot3f(F->Normal, VectorSub3f(a, P)) / along;
  Hit = {static_cast<float>(P.X + t * D.X), static_cast<float>(P.Y + t * D.Y), static_cast<float>(P.Z + t * D.Z)};
  return true;
}

// The facet's normal turned round; 0 - x rather than -x, so that no
// negative zero goes into the rays that files keep.
TVector3f Towards(const TSysFacet* F) { return VectorSub3f({0, 0, 0}, F->Normal); }

// The distance from P to the polyline through the samples.
float PolylineDistance(const TObjectListOf<TSysVertex>& Samples, const TVector3f& P) {
  const int32_t n = Samples.Count();
  if (n == 1) return VectorDistance3f(P, Samples.Get(0)->Position());
  float best = 3.4e38f;
  for (int32_t i = 0; i + 1 < n; ++i)
    best = std::min(best, PointSegmentDistance(P, Samples.Get(i)->Position(), Samples.Get(i + 1)->Position()));
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// The curve data

TssaSplineSelection::TssaSplineSelection() = default;
TssaSplineSelection::~TssaSplineSelection() = default;

std::unique_ptr<TssaSplineSelection> TssaSplineSelection::Create() {
  auto d = std::make_unique<TssaSplineSelection>();
  d->Radius = 0.2f;
  d->PointSize = 0.5f;
  d->Spline = std::make_unique<TSysSpline>();
  d->Spline->SetRadius(0.2f);
  d->Spline->SetSplineParameter(0.5f);
  d->Spline->SetClosed(false);
  d->Spline->SetDragParameter(1);
  d->Spline->DragScaleFactor = 0.1f;
  d->EnsureParts();
  return d;
}

void TssaSplineSelection::EnsureParts() {
  if (!Spline) {
    Spline = std::make_unique<TSysSpline>();
    Spline->SetClosed(Closed);
  }
  if (!Samples) Samples = std::make_unique<TObjectListOf<TSysVertex>>(/*OwnsObjects=*/true);
}

std::unique_ptr<TssaSplineSelection> TssaSplineSelection::CreateWith(
    bool AClosed, bool ASelectSmallest, bool ACutFacets, float ARadius, float ASplineParameter,
    const TvoSelectionComponentA& Points, float APointSize, bool ARoundEnds, float ADragParameter,
    float ADragScaleFactor, float APrecision) {
  auto d = Create();
  d->Closed = AClosed;
  d->SelectSmallest = ASelectSmallest;
  d->CutFacets = ACutFacets;
  d->SplineParameter = ASplineParameter;
  d->Spline->SetClosed(AClosed);
  d->Spline->SetSplineParameter(ASplineParameter);
  d->SetRadius(ARadius);
  d->SetPointSize(APointSize);
  d->SetRoundEnds(ARoundEnds);
  d->SetPrecision(APrecision);
  d->DragParameter = ADragParameter;
  d->DragScaleFactor = ADragScaleFactor;
  d->Spline->SetDragParameter(ADragParameter);
  d->Spline->DragScaleFactor = ADragScaleFactor;
  for (TssaSelectionPtr* op = Points.First; op; op = op->Next) {
    const auto* p = op->DataAs<TssaClosestSelection>();
    auto point = std::make_unique<TssaClosestSelection>();
    if (p) {
      point->Point = p->Point;
      point->Direction = p->Direction;
      point->HitPoint = p->HitPoint;
      point->HitFacet = p->HitFacet;
    }
    d->Spline->AddPoint(point->HitPoint);
    d->Points.push_back(std::move(point));
  }
  d->Valid = !d->Points.empty();
  return d;
}

std::unique_ptr<TssaSplineSelection> TssaSplineSelection::CreateFromSpline(bool ASelectSmallest,
                                                                           const TSysSpline& ASpline, bool ACutFacets) {
  auto d = std::make_unique<TssaSplineSelection>();
  d->Spline.reset(TSysSpline::CreateCopy(ASpline, /*CopyModel=*/false));
  d->EnsureParts();
  d->SelectSmallest = ASelectSmallest;
  d->CutFacets = ACutFacets;
  d->Radius = ASpline.GetRadius();
  d->SplineParameter = ASpline.GetSplineParameter();
  d->DragParameter = ASpline.GetDragParameter();
  d->DragScaleFactor = ASpline.DragScaleFactor;
  d->PointSize = ASpline.PointSize;
  d->RoundEnds = ASpline.GetRoundEnds();
  d->Precision = ASpline.GetPrecision();
  d->Closed = ASpline.GetClosed();
  for (TSysVertex* v : ASpline.Points()) {
    auto point = std::make_unique<TssaClosestSelection>();
    point->HitPoint = v->Position();
    if (const auto* ray = dynamic_cast<const TSplineVertexData*>(v->Data.Get())) {
      point->Point = ray->RayOrigin;
      point->Direction = ray->RayDirection;
    }
    d->Points.push_back(std::move(point));
  }
  return d;
}

std::unique_ptr<TssaSelectionData> TssaSplineSelection::NewCopy() const {
  auto copy = std::make_unique<TssaSplineSelection>();
  copy->Assign(*this);
  return copy;
}

void TssaSplineSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaSplineSelection*>(&Source);
  if (!s || s == this) return;
  EnsureParts();
  SetRadius(s->Radius);
  SetPointSize(s->PointSize);
  SetPrecision(s->Precision);
  SetRoundEnds(s->RoundEnds);
  SetDragParameter(s->DragParameter);
  SetDragScaleFactor(s->DragScaleFactor);
  SelectSmallest = s->SelectSmallest;
  CutFacets = s->CutFacets;
  Closed = s->Closed;
  SplineParameter = s->SplineParameter;
  if (s->Spline)
    Spline->Assign(*s->Spline, /*CopyModel=*/true);
  else
    Spline->Clear();
  Built = s->Built;
  Valid = s->Valid;
  // The copy owns its points and samples: sharing them would leave one of
  // the two pointing at freed objects.
  Points.clear();
  for (const auto& p : s->Points) {
    auto point = std::make_unique<TssaClosestSelection>();
    point->Assign(*p);
    Points.push_back(std::move(point));
  }
  Samples->Clear();
  if (s->Samples)
    for (int32_t i = 0; i < s->Samples->Count(); ++i) {
      const TSysVertex* v = s->Samples->Get(i);
      auto* sample = new TSysVertex();
      sample->SetPosition(v->Position());
      sample->LinkTarget = v->LinkTarget;
      Samples->Add(sample);
    }
}

void TssaSplineSelection::SetRadius(float Value) {
  Radius = Value;
  if (Spline) Spline->SetRadius(Value);
}

void TssaSplineSelection::SetPointSize(float Value) {
  PointSize = Value;
  if (Spline) Spline->PointSize = Value;
}

void TssaSplineSelection::SetPrecision(float Value) {
  Precision = Value;
  if (Spline) Spline->SetPrecision(Value);
}

void TssaSplineSelection::SetRoundEnds(bool Value) {
  RoundEnds = Value;
  if (Spline) Spline->SetRoundEnds(Value);
}

void TssaSplineSelection::SetDragParameter(float Value) {
  if (Spline) Spline->SetDragParameter(Value);
}

void TssaSplineSelection::SetDragScaleFactor(float Value) {
  if (Spline) Spline->DragScaleFactor = Value;
}

void TssaSplineSelection::ProjectPoints(TSysModel* Model) {
  EnsureParts();
  Spline->Clear();
  Spline->SetClosed(Closed);
  if (SplineParameter > 0) Spline->SetSplineParameter(SplineParameter);
  Samples->Clear();
  Built = false;
  if (!Model || Model->Facets.Count == 0) return;
  for (auto& p : Points) {
    // A point on the surface already (a rim's contour point) is its own hit:
    // the line from it meets its own facet at the start, where the pick
    // does not look, and would run on to the far side of the model.
    TSysFacet* f = nullptr;
    TVector3f hit;
    if (ClosestOnSurface(*Model, p->Point, f, hit) && VectorSqrDistance3f(hit, p->Point) <= 1e-10f) {
      p->HitPoint = hit;
    } else if ((f = Model->Facets.PickFacet(p->Point, p->Direction, 0, /*ForwardOnly=*/false)) &&
               LineMeetsFacet(p->Point, p->Direction, f, hit)) {
      p->HitPoint = hit;
    } else {
      // A ray beside the rebuilt model: the point goes to the nearest
      // surface point, looking straight at it.
      TVector3f q;
      if (!ClosestOnSurface(*Model, p->Point, f, q)) continue;
      p->Direction = Towards(f);
      TSysFacet* g = nullptr;
      TVector3f onRay;
      Model->Facets.GetSearchCube()->IntersectSegment(p->Point, p->Direction, g, onRay);
      if (g) {
        f = g;
        p->HitPoint = onRay;
      } else {
        p->HitPoint = q;
      }
    }
    p->HitFacet = f;
    p->Found = true;
    Spline->AddPoint(p->HitPoint);
  }
  if (Points.size() > 1) {
    Spline->BuildOnSurface(Model, *Samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/true);
    Built = true;
  }
}

void TssaSplineSelection::RebuildPointsFromSpline(TSysModel* Model) {
  EnsureParts();
  Points.clear();
  if (!Model || Model->Facets.Count == 0) return;
  for (TSysVertex* v : Spline->Points()) {
    TSysFacet* f;
    TVector3f q;
    if (!ClosestOnSurface(*Model, v->Position(), f, q)) continue;
    if (!Points.empty() && VectorSqrDistance3f(Points.back()->HitPoint, v->Position()) <= 1e-4) continue;
    auto point = std::make_unique<TssaClosestSelection>();
    point->HitPoint = v->Position();
    point->Point = VectorAdd3f(v->Position(), VectorScale3f(f->Normal, 0.1f));
    point->Direction = Towards(f);
    point->HitFacet = f;
    Points.push_back(std::move(point));
  }
}

void TssaSplineSelection::RebuildSpline(TSysModel* Model) {
  EnsureParts();
  Spline->Clear();
  for (const auto& p : Points) Spline->AddPoint(p->HitPoint);
  if (Model) Spline->UpdateLength(Model);
}

void TssaSplineSelection::Reverse() {
  std::reverse(Points.begin(), Points.end());
  RebuildSpline(nullptr);
}

void TssaSplineSelection::UpdateLength(TSysModel* Model) {
  EnsureParts();
  Spline->UpdateLength(Model);
  Built = true;
}

bool TssaSplineSelection::TraceOnModel(TSysModel* Model, TList& Path) {
  EnsureParts();
  TSysVertex* start = nullptr;
  return Spline->TraceOnModel(Model, Path, /*SnapFirst=*/false, /*SnapLast=*/false, start,
                              Samples->Count() > 0 ? Samples.get() : nullptr) != nullptr;
}

void TssaSplineSelection::StorePointsIn(TvoSelectionComponentA& Component) const {
  Component.ClearSelections();
  for (const auto& p : Points) Component.StoreClosest(p->Point, p->Direction);
}

void TssaSplineSelection::SimplifyClosed(float Tolerance) {
  const int32_t n = PointCount();
  if (!Closed || n <= 3) return;
  auto at = [&](int32_t i) { return Points[static_cast<size_t>((i % n + n) % n)]->HitPoint; };
  std::vector<char> keep(static_cast<size_t>(n), 0);
  const int32_t run = n / 3;
  for (int32_t r = 0; r < 3; ++r) {
    int32_t best = -1;
    float bestDot = 1;
    for (int32_t i = r * run; i < (r + 1) * run; ++i) {
      const float dot = VectorDot3f(VectorNormalize3f(VectorSub3f(at(i), at(i - 1))),
                                    VectorNormalize3f(VectorSub3f(at(i + 1), at(i))));
      if (dot < bestDot) {
        bestDot = dot;
        best = i;
      }
    }
    keep[static_cast<size_t>(best >= 0 ? best : r * run)] = 1;
  }
  bool added = true;
  while (added && std::count(keep.begin(), keep.end(), 1) < n) {
    added = false;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < n; ++i)
      if (keep[static_cast<size_t>(i)]) kept.push_back(i);
    for (size_t k = 0; k < kept.size(); ++k) {
      const int32_t a = kept[k];
      const int32_t b = kept[(k + 1) % kept.size()];
      const TVector3f A = at(a);
      const TVector3f u = VectorNormalize3f(VectorSub3f(at(b), A));
      int32_t far = -1;
      float farDistance = Tolerance;
      for (int32_t i = (a + 1) % n; i != b; i = (i + 1) % n) {
        const float d = VectorLength3f(VectorCross3f(u, VectorSub3f(at(i), A)));
        if (d > farDistance) {
          farDistance = d;
          far = i;
        }
      }
      if (far >= 0 && !keep[static_cast<size_t>(far)]) {
        keep[static_cast<size_t>(far)] = 1;
        added = true;
      }
    }
  }
  std::vector<std::unique_ptr<TssaClosestSelection>> kept;
  for (int32_t i = 0; i < n; ++i)
    if (keep[static_cast<size_t>(i)]) kept.push_back(std::move(Points[static_cast<size_t>(i)]));
  Points = std::move(kept);
  Built = false;
}

void TssaSplineSelection::DrawCurve(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                                    uint8_t Transparency, TCoreRenderer* Renderer) {
  EnsureParts();
  if (TSysModel* tube = Spline->GetModel()) tube->RenderInvalid = 1;
  Spline->PointSize = PointSize;
  Spline->DrawPoints();
  Spline->BuildModel();
  Spline->Draw(V, Pass, Wireframe, LineWidth, Transparency, Renderer);
}

bool TssaSplineSelection::CurveMouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& RayOrigin,
                                         const TVector3f& RayDirection, TSysModel* Model, TObject* View,
                                         const TSplineProjectMethod& Project) {
  EnsureParts();
  return Spline->MouseDown(Button, Shift, RayOrigin, RayDirection, Model, View, Project, SplineParameter);
}

bool TssaSplineSelection::CurveMouseMove(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                                         const TSplineUnprojectMethod& Unproject) {
  EnsureParts();
  return Spline->MouseMove(Shift, X, Y, Model, View, Unproject, /*InvalidateModel=*/true, /*AUpdateLength=*/true);
}

bool TssaSplineSelection::CurveMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model) {
  EnsureParts();
  RebuildPointsFromSpline(Model);
  return Spline->MouseUp(Button, Shift, X, Y, Model);
}

// ---------------------------------------------------------------------------
// Adding and applying curve operations

TssaSelectionPtr* TvoSelectionComponentA::MarkSpline(bool Unselect, bool Closed, bool SelectSmallest, bool CutFacets,
                                                     float Radius, float SplineParameter,
                                                     const TvoSelectionComponentA& Points, TssaElementFilter Filter,
                                                     bool RoundEnds, float DragParameter, float DragScaleFactor,
                                                     float PointSize, float Precision) {
  auto data = TssaSplineSelection::CreateWith(Closed, SelectSmallest, CutFacets, Radius, SplineParameter, Points,
                                              PointSize, RoundEnds, DragParameter, DragScaleFactor, Precision);
  if (OModel) data->RebuildPointsFromSpline(OModel);
  TssaSelectionPtr* op =
      Append(ssast_Spline, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data), /*Apply=*/true);
  if (CutFacets && OModel) OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return op;
}

TssaSelectionPtr* TvoSelectionComponentA::StoreSpline(bool Closed, const TvoSelectionComponentA& Points, float Radius,
                                                      float SplineParameter, bool RoundEnds, float DragParameter,
                                                      float DragScaleFactor, float PointSize, float Precision) {
  auto data =
      TssaSplineSelection::CreateWith(Closed, /*ASelectSmallest=*/false, /*ACutFacets=*/false, Radius, SplineParameter,
                                      Points, PointSize, RoundEnds, DragParameter, DragScaleFactor, Precision);
  return Append(ssast_Spline, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                std::move(data), /*Apply=*/true);
}

TssaSelectionPtr* TvoSelectionComponentA::MarkSplineFrom(bool Unselect, bool SelectSmallest, bool CutFacets,
                                                         const TSysSpline& Spline, TssaElementFilter Filter) {
  auto data = TssaSplineSelection::CreateFromSpline(SelectSmallest, Spline, CutFacets);
  if (OModel) data->RebuildPointsFromSpline(OModel);
  TssaSelectionPtr* op =
      Append(ssast_Spline, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data), /*Apply=*/true);
  if (CutFacets && OModel) OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return op;
}

bool TvoSelectionComponentA::CutAlongTrace(bool Unselect) {
  PrepareFacetCurveSegments(OModel);
  auto work = std::make_unique<TSysModel>();
  TpuFacetCutComponentA cut;
  cut.IModel = OModel;
  cut.OModel = work.get();
  cut.CreateCutBoundaries = false;
  cut.CutMethod = cmLsideUp;
  cut.DeallocIModelDataPtr = dpdNone;
  ErrorStage = 1;
  // A run clears the model's vertex selection for its copies, and gives it
  // back only when it fails itself: a failed second run follows a first one
  // that succeeded.
  std::vector<TSysVertex*> selected;
  for (TSysVertex* v : OModel->Vertices)
    if (v->Flags & vfSelected) selected.push_back(v);
  if (cut.Execute() < 0) return false;
  for (TSysFacet* f : work->Facets) SetOrClear(f->Flags, Unselect);
  for (TSysVertex* v : work->Vertices) SetOrClear(v->Flags, Unselect);
  cut.CutMethod = cmRsideUp;
  cut.DeallocIModelDataPtr = dpdAll;
  if (cut.Execute() < 0) {
    for (TSysVertex* v : selected) v->Flags |= vfSelected;
    return false;
  }
  ErrorStage = 0;
  OModel->ClearMesh();
  OModel->AppendModel(*work, /*SelectedOnly=*/false);
  return true;
}

int32_t BuildCurveTube(const TssaSplineSelection& Curve, bool Closed, TSysModel& Tube) {
  TSplineTube maker;
  maker.OModel = &Tube;
  if (Curve.Samples)
    for (int32_t i = 0; i < Curve.Samples->Count(); ++i) maker.ControlPoints.Add(Curve.Samples->Get(i));
  maker.SplineCylinderDiameter = 2 * Curve.Radius;
  maker.Closed = Closed;
  maker.CloseSplineEnd = false;
  maker.CloseSplineEndSphere = !Closed;
  maker.FilletLayer = 10;
  // An open curve that bends tighter than the tube's radius would cut a tube
  // that folds into itself.
  maker.ReduceSelfIntersections = !Closed;
  maker.Precision = Curve.Spline ? Curve.Spline->GetPrecision() : 0.01f;
  const int32_t made = maker.Execute();
  maker.ControlPoints.Clear();
  return made;
}

namespace {

// The mean normal of the facets with a corner near the curve (flag $80),
// the way off the surface there; zero when no corner is marked.
TVector3f MarkedSurfaceNormal(const TSysModel& Model) {
  TVector3f sum{0, 0, 0};
  for (const TSysFacet* f : Model.Facets)
    if ((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & wfMark80) sum = VectorAdd3f(sum, f->Normal);
  const float length = VectorLength3f(sum);
  return length > 0 ? VectorScale3f(sum, 1 / length) : TVector3f{0, 0, 0};
}

}  // namespace

int32_t TvoSelectionComponentA::CutAlongTube(const TssaSplineSelection& Curve, bool Unselect) {
  TSysModel tube;
  ErrorStage = 2;
  if (BuildCurveTube(Curve, /*Closed=*/false, tube) < 0) return -1;
  ErrorStage = 0;
  // A single sample or a zero radius makes no tube: nothing to cut.
  if (tube.Facets.Count == 0) return 0;

  TSysModel input;
  auto result = std::make_unique<TSysModel>();
  std::unique_ptr<TProbeModelCut> cavity;
  // The inside pass. A tube whose curve lies on a flat stretch of surface has
  // ring corners exactly in the surface's plane, where the cavity cut meets
  // coincident facets it cannot order; the tube then goes a hair (a
  // thousandth of its radius) off the surface and is cut once more.
  const TVector3f away = MarkedSurfaceNormal(*OModel);
  bool cut = false;
  // The same tube can also come back from its first cut with nothing inside
  // it, no crossing found or an inside part without a facet, where its ring
  // corners touch the surface only in its plane; it then goes off the
  // surface once too, and when that cut fails the first answer, nothing to
  // cut, stands.
  bool firstFoundNothing = false;
  for (int attempt = 0; attempt < 2 && !cut; ++attempt) {
    if (attempt == 1) {
      if (VectorLength3f(away) == 0) break;
      const TVector3f step = VectorScale3f(away, 1e-3f * Curve.Radius);
      tube.Vertices.TranslateXYZ(step.X, step.Y, step.Z);
    }
    input.Assign(*OModel);
    // The distance marks are this operation's scratch; the facet cutter
    // uses the same bit for the regions it copies.
    input.Vertices.AndFlags(~(wfMark40 | wfMark80));
    input.Facets.AndFlags(~(wfMark40 | wfMark80));
    result = std::make_unique<TSysModel>();
    // A cut keeps what its first run found of the two models: a new tube
    // needs a new cut.
    cavity = MakeProbeModelCut();
    cavity->IModel = &input;
    cavity->ProbeModel = &tube;
    cavity->OModel = result.get();
    cavity->Inside = true;
    ErrorStage = 2;
    cut = cavity->Execute() >= 0;
    if (cut && attempt == 0 && (!cavity->IntersectionsFound || result->Facets.Count == 0) && VectorLength3f(away) > 0) {
      firstFoundNothing = true;
      cut = false;
    }
  }
  if (!cut && firstFoundNothing) {
    ErrorStage = 0;
    return 0;
  }
  // A failed pass leaves the mesh as it was; the user is told why nothing
  // along the tube was selected.
  const auto failed = [this, &cavity] {
    MessageText = Texts[TextFail2] +
                  " TpuCavityComponentB. The tube could not be cut out of the surface, so nothing along it was "
                  "selected.";
    if (!cavity->MessageText.empty()) MessageText += " " + cavity->MessageText;
    return -1;
  };
  if (!cut) return failed();
  // Without a crossing the inside and outside passes both leave their
  // output empty: the model lies wholly inside or beyond the tube, and is
  // kept whole rather than replaced by nothing.
  if (!cavity->IntersectionsFound) {
    ErrorStage = 0;
    return 0;
  }
  for (TSysFacet* f : result->Facets) SetOrClear(f->Flags, Unselect);
  // The outside part goes to a model of its own: the clean-up that ends a
  // pass would otherwise run over the inside part's rim as well, collapsing
  // some of its cut edges onto the outside part's and leaving a seam that is
  // neither joined nor open.
  auto outside = std::make_unique<TSysModel>();
  cavity->OModel = outside.get();
  cavity->Inside = false;
  if (cavity->Execute() < 0) return failed();
  ErrorStage = 0;
  OModel->ClearMesh();
  OModel->AppendModel(*result, /*SelectedOnly=*/false);
  OModel->AppendModel(*outside, /*SelectedOnly=*/false);
  return 1;
}

void TvoSelectionComponentA::ApplySpline(TssaSelectionPtr& Operation) {
  auto* d = Operation.DataAs<TssaSplineSelection>();
  if (!d || OModel->Facets.Count == 0) return;
  d->ProjectPoints(OModel);
  bool traced = false;
  if (d->Closed && d->PointCount() < 3) {
    // Two points enclose nothing: traced there and back, the flood from
    // the curve's left would take the whole model.
  } else if (d->Closed) {
    // Records of an earlier trace would join this one's.
    FreeFacetIntersectLists(*OModel);
    TList path;
    traced = d->TraceOnModel(OModel, path);
    if (traced && !d->CutFacets) {
      // The trace marked the facets it crossed; the flood from a corner on
      // the curve's left stops at them.
      if (TSysVertex* left = LeftCornerOfTrace(path)) TpuBoundaryMark().MarkFromVertex(left, wfMark80);
      if (d->SelectSmallest) {
        int32_t marked = 0;
        for (TSysFacet* f : OModel->Facets) marked += (f->Flags & wfMark80) ? 1 : 0;
        if (2 * marked > OModel->Facets.Count) {
          // The other side wins: its facets and corners take the mark, the
          // crossed facets (still carrying their records) keep theirs.
          for (TSysFacet* f : OModel->Facets)
            if (!f->GetTraceData()) f->Flags ^= wfMark80;
          OModel->Vertices.XorFlags(wfMark80);
        }
      }
      ApplyMarks();
    } else if (traced) {
      traced = CutAlongTrace(Operation.SelUnselect);
    }
    FreeFacetIntersectLists(*OModel);
  } else if (d->Samples->Count() > 0) {
    // Only vertices inside the samples' box widened by the radius can be near.
    TVector3f lo = d->Samples->Get(0)->Position(), hi = lo;
    for (int32_t i = 1; i < d->Samples->Count(); ++i) {
      const TVector3f q = d->Samples->Get(i)->Position();
      lo = {std::min(lo.X, q.X), std::min(lo.Y, q.Y), std::min(lo.Z, q.Z)};
      hi = {std::max(hi.X, q.X), std::max(hi.Y, q.Y), std::max(hi.Z, q.Z)};
    }
    const float r = d->Radius;
    for (TSysVertex* v : OModel->Vertices) {
      const TVector3f q = v->Position();
      if (q.X < lo.X - r || q.Y < lo.Y - r || q.Z < lo.Z - r || q.X > hi.X + r || q.Y > hi.Y + r || q.Z > hi.Z + r)
        continue;
      if (PolylineDistance(*d->Samples, q) < r) v->Flags |= wfMark80;
    }
    // A tube that found nothing to cut selects by the marks, as without
    // cutting; a failed pass leaves the model as it was.
    if (!d->CutFacets || CutAlongTube(*d, Operation.SelUnselect) == 0) ApplyMarks();
  }
  if (d->CutFacets) UpdateGridSize();
  d->Valid = traced;
  OModel->Facets.AndFlags(~(wfMark40 | wfMark80));
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

TssaSplineSelection* TvoSelectionComponentA::FindSplineSelectionAt(const TVector3f& P, const TVector3f& Dir) const {
  if (!OModel || OModel->Facets.Count == 0) return nullptr;
  for (TssaSelectionPtr* op = First; op; op = op->Next)
    if (!op->DataAs<TssaSplineSelection>()) return nullptr;
  TSysFacet* f = OModel->Facets.PickFacet(P, Dir, 0, /*ForwardOnly=*/false);
  TVector3f hit;
  if (!f || !LineMeetsFacet(P, Dir, f, hit)) return nullptr;
  TssaSplineSelection* best = nullptr;
  double bestDistance = 1e6;
  for (TssaSelectionPtr* op = First; op; op = op->Next) {
    auto* d = op->DataAs<TssaSplineSelection>();
    for (const auto& p : d->Points) {
      const double dist = VectorSqrDistance3f(p->HitPoint, hit);
      if (dist < bestDistance) {
        bestDistance = dist;
        best = d;
      }
    }
  }
  return best;
}

void DrawSelectionCurves(const TvoSelectionComponentA& Component, const TVector3f& V, uint8_t Pass, bool Wireframe,
                         int32_t LineWidth, uint8_t Transparency, TCoreRenderer* Renderer) {
  for (TssaSelectionPtr* op = Component.First; op; op = op->Next) {
    if (auto* curve = op->DataAs<TssaSplineSelection>())
      curve->DrawCurve(V, Pass, Wireframe, LineWidth, Transparency, Renderer);
    else if (auto* rim = op->DataAs<TssaRimSelection>(); rim && rim->CurvesFixed)
      for (auto* c : {rim->InnerCurve.get(), rim->OuterCurve.get()})
        if (c) c->DrawCurve(V, Pass, Wireframe, LineWidth, Transparency, Renderer);
  }
}
