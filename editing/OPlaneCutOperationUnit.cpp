/*
 * Keeps the balls, plane, section lines and dummy placement of a plane cut in one object and
 * applies them to a model handed in. Rebuild is the way through: it computes the plane from three
 * hits, closes crossed holes if asked, cuts, caps and then tests for collisions. A shown form
 * works with the balls it already has, while a hidden one shoots them again or takes them from an
 * ear's rim or the dummy. The plane must be computed before the cut, and the edge statistics taken
 * before a shown form's cap.
 */
#include "editing/OPlaneCutOperationUnit.h"

#include <algorithm>
#include <cmath>

#include "editing/BallPickingUnit.h"
#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OPlaneCutFeatureUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/PlaneCutEdgesUnit.h"
#include "meshops/ecBottomPlaneUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

constexpr float kThird = 0.33333334f;
constexpr float kEarPlaneTolerance = 0.4f;
constexpr float kEarPlaneOffset = 0.5f;
constexpr float kDummyHeightMargin = 0.6f;
constexpr char kSplineName[] = "planecut";

TVector3f UnitOr(const TVector3f& v, const TVector3f& fallback) {
  const float length = VectorLength3f(v);
  return length < 1e-12f ? fallback : VectorScale3f(v, 1.0f / length);
}

// The three rays in the dummy's base plane, aimed at its y axis from about
// 400 mm outside.
constexpr float kDummyRays[3][6] = {
    {-283, 0, -283, 0.70710677f, 0, 0.70710677f}, {-283, 0, 283, 0.70710677f, 0, -0.70710677f}, {400, 0, 0, -1, 0, 0}};

}  // namespace

int32_t CutModelByPlane(TSysModel& model, const TVector3f& normal, const TVector3f& point, float merge, bool fillTip) {
  TwyPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &model;
  cut.ProgressGauge = nullptr;
  cut.PlaneNormal = normal;
  cut.PlanePoint = point;
  cut.PlaneCutType = fillTip ? pct_HAFillTip : pct_Normal;
  cut.MergeDistance = merge;
  return cut.Execute();
}

// The twin must list its vertices and facets in the part's order, since the two are walked in step
// without comparing anything but the end of the lists. The shorter list ends the walk.
void RewriteTwin(const TSysModel& part, TSysModel& twin, const TMatrix4x4f& m) {
  auto to = twin.Vertices.begin();
  for (TSysVertex* from : part.Vertices) {
    if (!(to != twin.Vertices.end())) break;
    (*to)->SetPosition(PointTransform4x4f(from->Position(), m));
    ++to;
  }
  auto t = twin.Facets.begin();
  for (TSysFacet* f : part.Facets) {
    if (!(t != twin.Facets.end())) break;
    (*t)->Normal = VectorRotate4x4f(f->Normal, m);
    // Normals are directions, so they are turned but not moved: a shift by (10,0,0) changes
    // positions and leaves a normal (0,1,0) as it is.
    for (int k = 0; k < 3; ++k) (*t)->CornerNormals[k] = VectorRotate4x4f(f->CornerNormals[k], m);
    ++t;
  }
  // The searches of the twin follow its new place.
  twin.Facets.FreeSearchCube();
  twin.Vertices.FreeSearchCube();
}

TOPlaneCutOperation::TOPlaneCutOperation()
    : CutLines(std::make_unique<TvoSliceLayer>()),
      DifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()),
      PlanarHole(std::make_unique<TkuClosePlanarHoleComponentA>()),
      LocalCut(std::make_unique<TvoLocalPlaneCutComponentA>()),
      FBalls(std::make_unique<TvoSelectionComponentA>()) {
  for (auto& collision : Collisions) {
    collision = std::make_unique<TpuCollisionDetectionComponentA>();
    collision->CollisionMethod = cmFacetIntersect;
  }
  FBalls->SelectBothVerticesAndFacets = false;
}

TOPlaneCutOperation::~TOPlaneCutOperation() = default;

// ---- Balls

int32_t TOPlaneCutOperation::BallCount() const { return FBalls->Count; }

TSysModel* TOPlaneCutOperation::BoundModel() const { return FBalls->OModel; }

TssaClosestSelection* TOPlaneCutOperation::Ball(int32_t index) const {
  TssaSelectionPtr* op = FBalls->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

TssaClosestSelection* TOPlaneCutOperation::AddBall(TSysModel& model, const TVector3f& origin,
                                                   const TVector3f& direction) {
  FBalls->IModel = nullptr;
  FBalls->OModel = &model;
  TssaSelectionPtr* op = FBalls->MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
  auto* ball = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  if (ball && ball->Found) return ball;
  // Unlike the feature's own AddBall, this one keeps no ball that missed; the entry just appended
  // is taken off again.
  if (op) FBalls->DeleteLast();
  return nullptr;
}

void TOPlaneCutOperation::ClearBalls() { FBalls->ClearSelections(); }

bool TOPlaneCutOperation::ApplyBalls(TSysModel& model) {
  FBalls->IModel = nullptr;
  FBalls->OModel = &model;
  FBalls->ProgressGauge = nullptr;
  return FBalls->Execute() == 0;
}

void TOPlaneCutOperation::DropMissedBalls() {
  // From the end, so that a deletion does not shift the indexes still to come.
  for (int32_t i = BallCount() - 1; i >= 0; --i)
    if (TssaClosestSelection* b = Ball(i); !b || !b->Found) FBalls->Delete(i);
}

void TOPlaneCutOperation::ForgetHitFacets() {
  for (int32_t i = 0; i < BallCount(); ++i)
    if (TssaClosestSelection* b = Ball(i)) {
      b->HitFacet = nullptr;
      b->HitVertex = nullptr;
    }
}

// Exchanging two balls reverses the cross product in ComputeFormPlane, so the cut changes sides
// without new shots.
void TOPlaneCutOperation::SwapLastBalls() {
  if (BallCount() != 3) return;
  // The third ball goes in between: 1, 2, 3 becomes 1, 3, 2; the list
  // lines stay as they are.
  ISelectionListBox* list = FBalls->ListBox;
  FBalls->ListBox = nullptr;
  std::unique_ptr<TssaSelectionPtr> last = FBalls->ExtractLast();
  std::unique_ptr<TssaSelectionPtr> second = FBalls->ExtractLast();
  FBalls->AddCopyOf(last.release(), /*Copy=*/false);
  FBalls->AddCopyOf(second.release(), /*Copy=*/false);
  FBalls->Count = 3;
  FBalls->ListBox = list;
}

// ---- Plane

bool TOPlaneCutOperation::ComputeFormPlane(bool visible, TSysModel* linesModel) {
  // Asks only for three balls, not for three hits: callers drop or check missed balls first,
  // otherwise stale hit points would make the plane.
  if (BallCount() != 3) return false;
  const TVector3f &p0 = Ball(0)->HitPoint, &p1 = Ball(1)->HitPoint, &p2 = Ball(2)->HitPoint;
  PlaneNormal = UnitOr(VectorCross3f(VectorSub3f(p2, p0), VectorSub3f(p2, p1)), {1, 0, 0});
  // Either switch turns the normal, and both together turn it once. The offset below follows the
  // turned normal, unlike in TOPlaneCutFeature: with hits at z = 0, Offset 2 and normal (0,0,1)
  // turned to (0,0,-1), the plane lies at z = -2.
  if (Settings.SwapCutDirection || Settings.LastSwapCutDirection) PlaneNormal = VectorScale3f(PlaneNormal, -1);
  DummyShift = VectorProjectOnPlane3f(DummyShift, PlaneNormal);
  PlanePoint = VectorAdd3f(VectorScale3f(VectorAdd3f(VectorAdd3f(p0, p1), p2), kThird),
                           VectorScale3f(PlaneNormal, Settings.Offset));
  if (visible) {
    UpdateHandles();
    if (linesModel) UpdateCutLines(*linesModel, /*closedOnly=*/false);
  }
  return true;
}

void TOPlaneCutOperation::UpdateCutLines(TSysModel& model, bool closedOnly) {
  CutRadius = 0;
  if (BallCount() != 3) {
    CutLines = std::make_unique<TvoSliceLayer>();
    return;
  }
  // Each hit point lies in the plane before the shift, so this gives the same section as
  // PlanePoint would; the first ball also marks the piece that Local is about.
  const TVector3f through = VectorAdd3f(Ball(0)->HitPoint, VectorScale3f(PlaneNormal, Settings.Offset));
  CutLines = TracePlaneSection(model, through, PlaneNormal, Settings.Local, closedOnly);
  CutRadius = SectionRadius(*CutLines, PlanePoint);
}

void TOPlaneCutOperation::RefreshFromInput(TSysModel& input, TSysModel& output, bool visible) {
  if (&input != &output) output.Assign(input);
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  ApplyBalls(output);
  // Has to follow the shots and precede the plane, which takes the hit points unchecked. With
  // fewer than three balls left the old plane stays and the section becomes empty.
  DropMissedBalls();
  ComputeFormPlane(visible, nullptr);
  UpdateCutLines(input, /*closedOnly=*/false);
  output.RenderInvalid = 1;
}

// The values are kept for CloseOutput. A shown form needs them taken beforehand, since only a
// hidden one measures during the rebuild.
void TOPlaneCutOperation::TakeEdgeStatistics(TSysModel& model) {
  model.Facets.GetEdgeLengthStats(EdgeMean, EdgeDeviation);
}

// ---- Rebuild

void TOPlaneCutOperation::Rebuild(TSysModel& output, const TPlaneCutRebuildContext& context) {
  // The output was just made again from the input: the balls point into
  // facets that are gone.
  ForgetHitFacets();
  if (Settings.DoNothing) return;
  if (context.Hidden) {
    // The ear's rim serves only when there are no balls yet. A usable dummy still comes after it
    // and replaces them. Finding no ear plane is not an error here.
    if (context.ShellEdition && BallCount() == 0) AutoEarPlaneCut(context.Input ? *context.Input : output, output);
    // Without a dummy to stand the balls around, the balls the form has
    // are shot again instead of being emptied.
    const bool fromDummy =
        Settings.AutoPlaceBalls && context.Dummy && context.Dummy->Model && context.Dummy->Model->Facets.Count > 0;
    if (fromDummy)
      AutoPlaceBalls(output, *context.Dummy);
    else if (!ApplyBalls(output))
      throw Exception("cannot rebuild voSelectionComponentA1");
    DropMissedBalls();
  }
  // The loop stops at the first miss and does not touch Ball(i) unless there are three. Without
  // three hits the output is not cut, yet the collision tests below can still run.
  bool allHit = BallCount() == 3;
  for (int32_t i = 0; allHit && i < 3; ++i) allHit = Ball(i)->Found;
  if (allHit) {
    ComputeFormPlane(!context.Hidden, context.Hidden ? nullptr : context.Input);
    // Skipped for a shown form without preview or full rebuild, the same condition under which
    // CloseOutput makes no cap.
    if (Settings.CloseIntersectedHoles && (context.Hidden || Settings.ClosePreview || context.FullRebuild)) {
      TOPlaneCutFeature::CloseHolesCrossing(output, PlanePoint, PlaneNormal);
      if (TOPlaneCutFeature::AnyHoleCrosses(output, PlanePoint, PlaneNormal))
        throw Exception("Unable to close all intersected holes");
      UpdateCutLines(output, /*closedOnly=*/true);
    }
    CutOutput(output, context);
    CloseOutput(output, context);
  }
  const TPlaneCutDummy* dummy = context.Dummy && context.Dummy->Linked() ? context.Dummy : nullptr;
  if (!context.Hidden && dummy && dummy->Output && Settings.EnableIntersectTest) {
    TpuCollisionDetectionComponentA& a1 = Collision(0);
    a1.IModel = &output;
    a1.TestModel = dummy->Output;
    a1.CollisionMethod = cmFacetIntersect;
    if (a1.Execute() != 0) throw Exception("cannot rebuild puCollisionDetectionComponentA1");
  }
  if (!context.Hidden && context.Ear && (Settings.ShowEarIntersect || Settings.ShowEar)) {
    EarCopy = std::make_unique<TSysModel>();
    EarCopy->Assign(*context.Ear);
    // The part of the ear on the removed side stays.
    if (CutModelByPlane(*EarCopy, VectorScale3f(PlaneNormal, -1), PlanePoint, Settings.ContractEdgeDist) != 0)
      throw Exception("cannot rebuild wyPlaneCutComponentA2");
    if (Settings.ShowEarIntersect && dummy && dummy->Output) {
      TpuCollisionDetectionComponentA& a2 = Collision(1);
      a2.IModel = EarCopy.get();
      a2.TestModel = dummy->Output;
      a2.CollisionMethod = cmFacetIntersect;
      if (a2.Execute() != 0) throw Exception("cannot rebuild wyCollisionDetectionComponentA2");
    }
  }
  // A ball whose last shot missed goes here, at the end of the rebuild,
  // rather than while the view draws.
  DropMissedBalls();
}

void TOPlaneCutOperation::CutOutput(TSysModel& output, const TPlaneCutRebuildContext& context) {
  // The balls may have been shot again since the first clearing, and the cut is about to delete
  // facets they hit. The ray in Point and Direction survives for the local cut.
  ForgetHitFacets();
  if (Settings.Local) {
    TvoLocalPlaneCutComponentA& cut = *LocalCut;
    cut.IModel = nullptr;
    cut.OModel = &output;
    cut.ProgressGauge = context.Gauge;
    cut.PlaneNormal = PlaneNormal;
    cut.PickPoint = Ball(0)->Point;
    cut.RayDirection = Ball(0)->Direction;
    cut.SetMergeDistance(Settings.ContractEdgeDist);
    cut.Offset = Settings.Offset;
    if (cut.Execute() == -1) throw Exception("cannot rebuild voLocalCutComponentA1");
    output.Boundaries.Clear();
    return;
  }
  TwyPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &output;
  cut.ProgressGauge = context.Gauge;
  cut.PlaneNormal = PlaneNormal;
  cut.PlanePoint = PlanePoint;
  cut.PlaneCutType = Settings.HAFillTipCut ? pct_HAFillTip : pct_Normal;
  cut.MergeDistance = Settings.ContractEdgeDist;
  if (cut.Execute() != 0) throw Exception("cannot rebuild wyPlaneCutComponentA1");
}

void TOPlaneCutOperation::CloseOutput(TSysModel& output, const TPlaneCutRebuildContext& context) {
  if (!Settings.CloseCut || !(context.Hidden || Settings.ClosePreview || context.FullRebuild)) return;
  // A hidden form measures the input, as a shown one did at its show: a
  // saved tree then rebuilds the cap the operator saw, where the cut output
  // with its short rim edges would close differently.
  if (context.Hidden) TakeEdgeStatistics(context.Input ? *context.Input : output);
  // A cut with no merge distance leaves near twins on the rim where the
  // plane passed a hair from a vertex; the cap cannot close between them.
  planecut::ContractTinyRimEdges(output, PlanePoint, PlaneNormal);
  TkuClosePlanarHoleComponentA& close = *PlanarHole;
  close.IModel = nullptr;
  close.OModel = &output;
  close.ProgressGauge = context.Gauge;
  close.PlanePoint = PlanePoint;
  // The tip fill closes towards the side it keeps.
  close.PlaneNormal = Settings.HAFillTipCut ? VectorScale3f(PlaneNormal, -1) : PlaneNormal;
  close.EdgeLengthStatistics = elsConstantValues;
  // A mean of 0.8 and a deviation of 0.15 allow cap edges up to 1.1.
  close.MaxEgdeLength = 2 * EdgeDeviation + EdgeMean;
  // A model read inside out (facets turned to follow stored normals that
  // point in) leaves rims wound against the plane's normal.
  close.CloseReversedLoops = true;
  // The user reads what failed and what to try, not the closer's name.
  if (close.Execute() != 0)
    throw Exception(
        "the opening of the cut could not be closed: place the balls elsewhere, set a contract edge distance above 0 "
        "(rim points a cut through a vertex leaves almost on each other are then merged) or switch \"Close cut\" off");
  // The splines come from the section traced before the cut, in full rebuilds only; lines that
  // yield no spline are left out.
  if (!context.FullRebuild || !Settings.CreateSplines || !CutLines) return;
  for (TvoSlice* line : *CutLines) {
    TSysSpline* spline = line->ToSpline();
    if (!spline) continue;
    spline->Name = kSplineName;
    output.Splines->Add(spline);
  }
}

// ---- Dummy

TMatrix4x4f TOPlaneCutOperation::ComputeDummyTransform(float angle, const TVector3f& shift) const {
  // Read the product from the right: r1 stands the dummy's y axis on the normal, r2 turns its z
  // axis towards the third ball and r3 adds the angle about the normal.
  const TVector3f n = PlaneNormal;
  const TMatrix4x4f r1 = RotationBetweenVectors4x4f(n, {0, 1, 0});
  const TVector3f z = VectorRotate4x4f({0, 0, 1}, r1);
  // Adding the offset puts the third ball in the same shifted plane as PlanePoint, so their
  // difference lies in the plane. Without three balls w equals z and r2 turns nothing.
  TVector3f w = z;
  if (BallCount() == 3)
    w = UnitOr(VectorSub3f(VectorAdd3f(Ball(2)->HitPoint, VectorScale3f(n, Settings.Offset)), PlanePoint), z);
  const TMatrix4x4f r2 = RotationBetweenVectors4x4f(w, z);
  const TMatrix4x4f r3 = AxisAngleMatrix4x4f(n, -angle);
  TMatrix4x4f t = MatrixMultiply4x4f(r3, MatrixMultiply4x4f(r2, r1));
  const TVector3f at = VectorAdd3f(VectorAdd3f(PlanePoint, DummyShift), shift);
  t[0].W = at.X;
  t[1].W = at.Y;
  t[2].W = at.Z;
  return t;
}

void TOPlaneCutOperation::UpdateHandles() {
  DummyAnchor = VectorAdd3f(VectorAdd3f(PlanePoint, VectorScale3f(PlaneNormal, DummyHeight)), DummyShift);
  // The anchor follows the plane in any case, but the handle needs the third ball for its
  // direction. Should that ball lie on PlanePoint, the handle falls on the anchor.
  if (BallCount() != 3) return;
  const TVector3f towards = UnitOr(VectorSub3f(Ball(2)->HitPoint, PlanePoint), {0, 0, 0});
  const TVector3f turned = VectorRotate4x4f(towards, AxisAngleMatrix4x4f(PlaneNormal, -DummyAngle));
  DummyHandle = VectorAdd3f(DummyAnchor, VectorScale3f(turned, DummyHandleLength));
}

void TOPlaneCutOperation::AutoPlaceBalls(TSysModel& bound, const TPlaneCutDummy& dummy) {
  TSysModel d;
  if (dummy.Model) d.Assign(*dummy.Model);
  DummyMatrix = dummy.GetMatrix ? dummy.GetMatrix() : IdentityMatrix4x4f;
  // Returns before the balls are cleared, so an empty dummy leaves them as they are.
  if (d.Facets.Count == 0) return;
  TVector3f top;
  TSysFacet* hit = nullptr;
  d.Facets.GetSearchCube()->IntersectSegment({0, 1000, 0}, {0, -1, 0}, hit, top);
  // The shot runs down the y axis, so the length of the hit point is its height: a top at (0,12,0)
  // gives 12.6, no hit gives 0.6.
  DummyHeight = (hit ? VectorLength3f(top) : 0) + kDummyHeightMargin;
  DummyHandleLength = -1000000;
  for (TSysVertex* v : d.Vertices) DummyHandleLength = std::max(DummyHandleLength, v->X);
  ClearBalls();
  for (const auto& ray : kDummyRays) {
    const TVector3f origin = PointTransform4x4f({ray[0], ray[1], ray[2]}, DummyMatrix);
    const TVector3f direction = VectorRotate4x4f({ray[3], ray[4], ray[5]}, DummyMatrix);
    FBalls->IModel = nullptr;
    FBalls->OModel = &bound;
    FBalls->MarkClosest(/*Unselect=*/true, origin, direction, ssaef_Facets);
  }
  bool allHit = BallCount() == 3;
  for (int32_t i = 0; allHit && i < 3; ++i) allHit = Ball(i)->Found;
  // Height, handle length and matrix are already new here, while shift, angle and plane keep their
  // old values. Rebuild removes the missed balls afterwards.
  if (!allHit) return;
  const TVector3f c =
      VectorScale3f(VectorAdd3f(VectorAdd3f(Ball(0)->HitPoint, Ball(1)->HitPoint), Ball(2)->HitPoint), kThird);
  // Measured from the balls' centre, so that ComputeDummyTransform can build the dummy's place
  // from PlanePoint plus this shift.
  DummyShift = VectorSub3f(PointTransform4x4f({0, 0, 0}, DummyMatrix), c);
  const TVector3f z = VectorRotate4x4f({0, 0, 1}, DummyMatrix);
  const TVector3f u = UnitOr(VectorSub3f(Ball(2)->HitPoint, c), z);
  // Rounding can push the product of two unit vectors just past 1, where acos gives NaN.
  DummyAngle = std::acos(std::clamp(VectorDot3f(u, z), -1.0f, 1.0f));
  PlaneNormal = VectorRotate4x4f({0, 1, 0}, DummyMatrix);
  PlanePoint = c;
  // The result of acos has no sign, so the cross product supplies it: with normal (0,1,0), u
  // (1,0,0) and z (0,0,1) it is (0,-1,0), and the angle pi/2 becomes -pi/2.
  if (VectorDot3f(PlaneNormal, VectorCross3f(u, z)) < 0) DummyAngle = -DummyAngle;
}

bool TOPlaneCutOperation::FindEarPlane(TSysModel* model) {
  if (!model || model->Facets.Count == 0) return false;
  model->BuildVertexFacetLinks(/*UsePool=*/true);
  model->FindBoundaries();
  if (model->Boundaries.Count == 0) return false;
  return FindBottomPlaneWithOffset(*model, EarPlanePoint, EarPlaneNormal, kEarPlaneOffset, kEarPlaneTolerance,
                                   /*ToLowest=*/true, /*MaxShift=*/-1);
}

// Places the balls and computes the plane; the cut itself is left to Rebuild. True means that an
// ear plane was found, not that three balls hit, so the caller still has to count them.
bool TOPlaneCutOperation::AutoEarPlaneCut(TSysModel& input, TSysModel& output) {
  if (!FindEarPlane(&input)) return false;
  ClearBalls();
  RefreshFromInput(input, output, /*visible=*/false);
  const TVector3f n = UnitOr(EarPlaneNormal, {0, 0, 1});
  const TRimRays rays = RimBallRays(EarPlanePoint, n);
  for (int i = 0; i < 3; ++i) {
    FBalls->IModel = nullptr;
    FBalls->OModel = &output;
    FBalls->StoreClosest(rays.Origin[i], rays.Direction[i]);
  }
  if (BallCount() == 3 && Ball(0)->Found && Ball(1)->Found && Ball(2)->Found &&
      RimBallsTurnAgainst(Ball(0)->HitPoint, Ball(1)->HitPoint, Ball(2)->HitPoint, n)) {
    // Copied before the delete, which removes the ball they come from. Shooting it again puts it
    // last, so 1, 2, 3 becomes 1, 3, 2 and the normal turns to agree with the ear's.
    const TVector3f origin = Ball(1)->Point, direction = Ball(1)->Direction;
    FBalls->Delete(1);
    FBalls->StoreClosest(origin, direction);
  }
  RefreshFromInput(input, output, /*visible=*/false);
  return true;
}

float TOPlaneCutOperation::CollisionLength(TpuCollisionDetectionComponentA& collision) {
  // Summed in double, so that many short segments do not lose digits; segments of 1.5 and 2.25
  // give 3.75, none gives 0.
  double length = 0;
  const TpuFacetIntersectList& segments = collision.GetIntersections();
  for (int32_t i = 0; i < segments.Count(); ++i) length += segments.GetItem(i)->GetLength();
  return static_cast<float>(length);
}
