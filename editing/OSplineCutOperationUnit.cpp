/*
 * Two selection components are kept in step here: one holds the balls, found on a private model,
 * the other the curve operation that cuts the output. Clicks store balls until the loop closes.
 * From then on the curve leads, and the balls are rewritten from its control points. Whether
 * CutSpline() is null is the state that decides between picking and dragging. BindSelectionModels
 * must run before a replay, since both components work on the models it sets.
 */
#include "editing/OSplineCutOperationUnit.h"

#include <utility>
#include <vector>

#include "geometry/niGeometryHelpersUnit.h"
#include "model/core/kuSysCoreUnit.h"

TOSplineCutOperation::TOSplineCutOperation() : FBallModel(std::make_unique<TSysModel>()) {
  for (TvoSelectionComponentA* c : {&FCut, &FBalls}) {
    c->Selection = false;
    c->GridSize = 0.25f;
    c->SelectBothVerticesAndFacets = false;
  }
}

// Members die in reverse order of declaration, so FBallModel goes before the components that point
// at it. Clearing here drops their operations while it still exists.
TOSplineCutOperation::~TOSplineCutOperation() {
  FCut.ClearSelections();
  FBalls.ClearSelections();
}

TssaSplineSelection* TOSplineCutOperation::CutSpline() const {
  return FCut.First ? FCut.First->DataAs<TssaSplineSelection>() : nullptr;
}

TssaClosestSelection* TOSplineCutOperation::Ball(int32_t index) const {
  TssaSelectionPtr* op = FBalls.GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void TOSplineCutOperation::BindSelectionModels(TSysModel* input, TSysModel* output) {
  FCut.IModel = input;
  FCut.OModel = output;
  FBalls.IModel = input;
  FBalls.OModel = FBallModel.get();
  FCut.UpdateGridSize();
  FBalls.UpdateGridSize();
}

int32_t TOSplineCutOperation::ApplySelections(TSysModel* output) {
  const int32_t result = FCut.Execute();
  FBalls.Execute();
  // A curve can arrive without balls. BeginDrag refuses to work with none, so they are made from
  // the control points here.
  if (FBalls.Count == 0 && CutSpline()) BallsFromSpline();
  if (output) output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return result;
}

void TOSplineCutOperation::BallsFromSpline() {
  if (TssaSplineSelection* spline = CutSpline()) spline->StorePointsIn(FBalls);
}

bool TOSplineCutOperation::AddBall(const TVector3f& origin, const TVector3f& direction) {
  // The ball is stored first and judged afterwards, because the hit is read from the stored
  // operation.
  FBalls.StoreClosest(origin, direction);
  TssaClosestSelection* ball = Ball(FBalls.Count - 1);
  if (ball && ball->Found && ball->HitFacet) return true;
  // A click that misses the model leaves no ball.
  if (FBalls.Count > 0) FBalls.DeleteLast();
  return false;
}

bool TOSplineCutOperation::CloseLoop(float dragParameter) {
  if (FBalls.Count < 2 || CutSpline()) return false;
  FHover = false;
  FCut.MarkSpline(/*Unselect=*/false, /*Closed=*/true, /*SelectSmallest=*/false, /*CutFacets=*/true, kRadius,
                  kSplineParameter, FBalls, ssaef_Facets, /*RoundEnds=*/false, /*DragParameter=*/0, kDragScaleFactor,
                  kPointSize, kPrecision);
  BallsFromSpline();
  // This has to follow MarkSpline: SetDragParameter does nothing until a curve exists.
  SetDragParameter(dragParameter);
  return true;
}

bool TOSplineCutOperation::Click(const TVector3f& origin, const TVector3f& direction, bool doubleClick,
                                 float dragParameter) {
  if (CutSpline()) return false;
  // A double click on a second spot with one ball stored adds ball two. With two stored it closes
  // the loop and adds no third.
  if ((doubleClick || FHover) && FBalls.Count >= 2) return CloseLoop(dragParameter);
  return AddBall(origin, direction);
}

// StoreSpline takes no filter or cut arguments, so the settings that CloseLoop hands to MarkSpline
// are put on the stored operation by hand.
void TOSplineCutOperation::MakeCutSpline() {
  TssaSelectionPtr* op = FCut.StoreSpline(/*Closed=*/true, FBalls, kRadius, kSplineParameter, /*RoundEnds=*/false,
                                          /*DragParameter=*/0, kDragScaleFactor, kPointSize, kPrecision);
  if (!op) return;
  op->SelFilter = ssaef_Facets;
  op->SelMarkSelection = true;
  op->SelUnselect = false;
  if (auto* spline = op->DataAs<TssaSplineSelection>()) spline->CutFacets = true;
}

void TOSplineCutOperation::ClearBalls() {
  FCut.ClearSelections();
  FBalls.ClearSelections();
}

bool TOSplineCutOperation::UpdateHover(const TVector3f& origin, const TVector3f& direction) {
  const bool old = FHover;
  TssaClosestSelection* first = Ball(0);
  // The distance is squared, so 0.5 means a reach of about 0.71.
  FHover =
      FBalls.Count >= 2 && !CutSpline() && first && ClosestHitNearRay(*first, origin, direction, kHoverSqrDistance);
  return FHover != old;
}

bool TOSplineCutOperation::BeginDrag(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                     const TVector3f& direction, TSysModel* model) {
  TssaSplineSelection* spline = CutSpline();
  if (!spline || FBalls.Count == 0) return false;
  return spline->CurveMouseDown(button, shift, origin, direction, model, nullptr, nullptr);
}

bool TOSplineCutOperation::Drag(TShiftState shift, int32_t x, int32_t y, TSysModel* model,
                                const TSplineUnprojectMethod& unproject) {
  TssaSplineSelection* spline = CutSpline();
  if (!spline) return false;
  const bool moved = spline->CurveMouseMove(shift, x, y, model, nullptr, unproject);
  // The mesh is not cut again during a drag, so the copy is renewed on each move, even one that
  // reports no change.
  TakeDisplayCopy();
  return moved;
}

void TOSplineCutOperation::EndDrag(TMouseButton button, TShiftState shift, int32_t x, int32_t y, TSysModel* model) {
  TssaSplineSelection* spline = CutSpline();
  if (!spline) return;
  spline->CurveMouseUp(button, shift, x, y, model);
  // The balls keep their old places during the drag and catch up only here.
  BallsFromSpline();
  TakeDisplayCopy();
}

void TOSplineCutOperation::TakeDisplayCopy() {
  TssaSplineSelection* spline = CutSpline();
  if (!spline || !spline->Spline) return;
  if (!FDisplaySpline) FDisplaySpline = std::make_unique<TSysSpline>();
  FDisplaySpline->Assign(*spline->Spline, /*CopyModel=*/false);
}

void TOSplineCutOperation::Swap(TSysModel& input, TSysModel& output) {
  output.Assign(input);
  std::vector<std::pair<TVector3f, TVector3f>> rays;
  // The rays are saved before the clearing below deletes them, last ball first: A, B, C is stored
  // again as C, B, A, which turns the curve's direction round.
  for (int32_t i = FBalls.Count - 1; i >= 0; --i)
    if (TssaClosestSelection* ball = Ball(i)) rays.emplace_back(ball->Point, ball->Direction);
  // The old curve must go too, or CloseLoop would refuse to make a new one.
  FCut.ClearSelections();
  FBalls.ClearSelections();
  for (const auto& [point, direction] : rays) FBalls.StoreClosest(point, direction);
  BindSelectionModels(&input, &output);
  ApplySelections(&output);
  CloseLoop(/*dragParameter=*/0);
}

void TOSplineCutOperation::Clear(TSysModel& input, TSysModel& output) {
  FHover = false;
  ClearBalls();
  output.Assign(input);
  BindSelectionModels(&input, &output);
  ApplySelections(&output);
}

void TOSplineCutOperation::DeleteMarkedFacets(TSysModel& output) {
  DeleteSelectedFacets(output);
  // 254 clears bit 0 and keeps bits 1 to 7, so a flag value of 3 becomes 2.
  output.Vertices.AndFlags(254);
}

void TOSplineCutOperation::SetDragParameter(float value) {
  if (TssaSplineSelection* spline = CutSpline()) spline->SetDragParameter(value);
}

// Without a curve the value is dropped, not remembered: a new curve starts from kDragScaleFactor.
void TOSplineCutOperation::SetDragScaleFactor(float value) {
  if (TssaSplineSelection* spline = CutSpline()) spline->SetDragScaleFactor(value);
}
