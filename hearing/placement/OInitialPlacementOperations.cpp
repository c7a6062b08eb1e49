// The placement operations of the initial-placement feature: dropping the
// main electronics into the canal, "Move clear", the initial XZ plane, the
// plane of three picked points or of the plane cut, the transducer at the
// fillet's tip or on the canal centre line, surface components on the
// faceplate and the initial vent.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCenterSplineComponentA.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// The matrices act on column vectors, so the translation sits in the fourth column.
TVector3f InitialOrigin(const TMatrix4x4f& m) { return {m[0][3], m[1][3], m[2][3]}; }

// The image of the unit direction under the rotation part of M.
TVector3f InitialColumn(const TMatrix4x4f& m, int32_t c) { return {m[0][c], m[1][c], m[2][c]}; }

// Uses the 3 x 3 part alone: a direction has to turn with the module without picking up its
// translation.
TVector3f InitialRotate(const TMatrix4x4f& m, const TVector3f& v) {
  return {m[0][0] * v.X + m[0][1] * v.Y + m[0][2] * v.Z, m[1][0] * v.X + m[1][1] * v.Y + m[1][2] * v.Z,
          m[2][0] * v.X + m[2][1] * v.Y + m[2][2] * v.Z};
}

// The right-handed turn by Angle about the unit Axis, as a 3 x 3 in the top
// left of a 4 x 4, in double.
TMatrix4x4f InitialAxisTurn(const TVector3f& axis, double angle) {
  const double x = axis.X, y = axis.Y, z = axis.Z;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  TMatrix4x4f m = IdentityMatrix4x4f;
  // The axis must have length 1, or the result scales as well as turns. For the axis Z and 90
  // degrees c is 0 and s is 1, so m[1][0] becomes 1 and m[0][1] becomes -1: X goes to Y.
  m[0][0] = float(t * x * x + c);
  m[0][1] = float(t * x * y - s * z);
  m[0][2] = float(t * x * z + s * y);
  m[1][0] = float(t * x * y + s * z);
  m[1][1] = float(t * y * y + c);
  m[1][2] = float(t * y * z - s * x);
  m[2][0] = float(t * x * z - s * y);
  m[2][1] = float(t * y * z + s * x);
  m[2][2] = float(t * z * z + c);
  return m;
}

// The rotation part of M turned about a world axis, its translation kept.
// The design's "q := q x quaternion of (A, Angle)" turns the module the
// other way round the world axis A: a positive angle tilts it clockwise.
void InitialTurnAbout(TMatrix4x4f& m, const TVector3f& axis, double angle) {
  // With the axis Z and an angle of +90 degrees the matrix built here is the turn by -90, which
  // takes X to -Y.
  const TMatrix4x4f r = InitialAxisTurn(axis, -angle);
  // The copy brings the translation and the bottom row along. It also takes the results, because
  // the product below still reads the old rows of m while it writes new ones.
  TMatrix4x4f out = m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][0] * m[0][j] + r[i][1] * m[1][j] + r[i][2] * m[2][j];
  m = out;
}

// Both vectors must be units. The clamp catches a dot product that rounding has pushed slightly
// past 1, for which acos would give NaN. The result is in radians, from 0 to pi.
double InitialAngle(const TVector3f& a, const TVector3f& b) {
  return std::acos(std::clamp(double(VectorDot3f(a, b)), -1.0, 1.0));
}

// The largest distance from p to a vertex of the slice. Squares are compared and one root is taken
// at the end; a slice without vertices gives 0.
float InitialSliceRadius(const TvoSlice& slice, const TVector3f& p) {
  float best = 0;
  for (TvoSliceVertex* v : slice) best = std::max(best, VectorSqrLength3f(VectorSub3f(v->Position, p)));
  return std::sqrt(best);
}

// Returns false for a model without facets, a zero direction or a ray that meets nothing. The
// callers here that need a hit give up on false, so hit and normal count after true alone.
bool InitialShootRay(TSysModel& model, const TVector3f& p, const TVector3f& d, TVector3f& hit, TVector3f* normal) {
  if (model.Facets.Count == 0 || VectorSqrLength3f(d) == 0) return false;
  TSysFacet* facet = nullptr;
  model.Facets.GetSearchCube()->IntersectSegment(p, d, facet, hit);
  if (!facet) return false;
  if (normal) *normal = facet->Normal;
  return true;
}

// The surface point of a pick: where its ray met the model.
TVector3f InitialPickPoint(TvoSelectionComponentA& picks, int32_t i) {
  // A selection that is absent or holds another kind of data gives the world origin, so a caller
  // cannot tell a failed pick from one at 0, 0, 0.
  TssaSelectionPtr* op = picks.GetSelection(i);
  auto* pick = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  return pick ? pick->HitPoint : TVector3f{0, 0, 0};
}

// The fillet feature's result, else its input.
TSysModel* InitialFilletModel(TOFilletFeature& fillet) {
  // A result without facets counts as no result. The input model may be null too, so callers test
  // the pointer before they copy from it.
  auto* output = dynamic_cast<TSysModel*>(fillet.GetOutputModel());
  if (output && output->Facets.Count > 0) return output;
  return fillet.GetInputModel();
}

// Restores the collision switch however the drop ends.
struct TInitialCollisionSwitchGuard {
  // A reference to the live switch, with Kept beside it as the value to put back. The guard has to
  // be made before the switch is changed, or it would keep the changed value.
  bool& Flag;
  bool Kept;
  ~TInitialCollisionSwitchGuard() { Flag = Kept; }
};

}  // namespace

// ---- Following the main electronics

void TOInitialPlacementFeature::FaceplateFollows(const TMatrix4x4f& oldM, const TMatrix4x4f& newM) {
  // Inverted in place, hence the copy. If the old matrix has no inverse there is no defined
  // movement, and the plates stay where they are.
  TMatrix4x4f inverse = oldM;
  if (!MatrixInvert4x4f(inverse)) return;
  // The movement in world space that takes the old pose to the new one. If the module goes from x
  // = 2 to x = 5 without turning, d is a shift by 3, and whatever it is applied to keeps its
  // position relative to the module.
  const TMatrix4x4f d = MatrixMultiply4x4f(newM, inverse);
  if (FaceplateDisplayModel) {
    FaceplateDisplayModel->TransformBy(d, true);
    FaceplateDisplayModel->RenderInvalid = 1;
  }
  for (int32_t i = 0; i < Components->Count(); ++i)
    if (auto* plate = dynamic_cast<THearingInstrumentFaceplateComponent*>(Components->GetComponent(i)))
      TransformSurfaceComponent(plate, d);
}

void TOInitialPlacementFeature::PlaceAllFaceplates() {
  // Unlike FaceplateFollows, which carries the plates along rigidly, this seats them anew through
  // PlaceSurfaceComponent, with a new pick and a new frame.
  for (int32_t i = 0; i < Components->Count(); ++i)
    if (dynamic_cast<THearingInstrumentFaceplateComponent*>(Components->GetComponent(i))) PlaceSurfaceComponent(i);
}

// ---- Drop down and move clear

void TOInitialPlacementFeature::DropDown() {
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(CurrentComponentItem());
  if (!main) return;
  const int32_t index = FCurrentComponent;
  if (!ObstacleModel) BuildObstacleModel();
  TMatrix4x4f t = main->GetMatrix();
  // The cross product of the module's -X and Z is its own Y axis. It is taken once from the
  // starting pose and stays fixed, so it serves both as the line of the drop and as the reference
  // for the tilt limits.
  const TVector3f n0 = VectorNormalize3f(VectorCross3f(InitialRotate(t, {-1, 0, 0}), InitialRotate(t, {0, 0, 1})));
  TInitialCollisionSwitchGuard guard{CollisionDetection, CollisionDetection};
  CollisionDetection = true;
  // Outside the editor the update runs no collision test; the drop needs one.
  auto update = [&]() {
    UpdateCurrentComponent();
    if (!IsFormVisible()) RunCollisionTest(index, main->GetMatrix());
  };
  update();
  // The limits are stored in degrees. The comparisons below are made in degrees, the corrections
  // in radians.
  const double tiltZ = main->GetTiltLimitZ() * std::numbers::pi / 180.0;
  const double tiltX = main->GetTiltLimitX() * std::numbers::pi / 180.0;
  // The loop does not end at the first contact. A step without collision sinks the module by
  // kDropStep, a step with one pushes it back and tilts it, so it works its way down along the
  // wall for the full number of steps.
  for (int32_t step = 0; step < kDropSteps; ++step) {
    TVector3f push{};
    if (Collision->GetCollisionFound()) {
      // A facet can occur in several intersection records. The set makes it count once, so that
      // the number of records does not weight the mean normal or the mean point.
      std::set<TSysFacet*> hit;
      TpuFacetIntersectList& records = Collision->GetIntersections();
      for (int32_t h = 0; h < records.Count(); ++h)
        if (const TpuFacetIntersect* r = records.Get(h); r && r->FacetA) hit.insert(r->FacetA);
      TVector3f sum{}, corners{};
      for (TSysFacet* f : hit) {
        sum = VectorAdd3f(sum, f->Normal);
        for (int k = 0; k < 3; ++k) corners = VectorAdd3f(corners, f->Vertex[k]->Position());
      }
      const TVector3f pushDirection = VectorNormalize3f(sum);
      // The mean of the corners of the hit facets, three per facet, stands for the contact point.
      // The test for an empty set avoids a division by zero.
      const TVector3f p = hit.empty() ? TVector3f{0, 0, 0} : VectorScale3f(corners, 1.0f / (3.0f * hit.size()));
      push = VectorScale3f(pushDirection, kDropStep);
      const TVector3f v = VectorSub3f(p, InitialOrigin(t));
      // The contact point's arm from the module's origin crossed with the push gives the axis
      // about which the push would turn the module. It is zero when the push runs through the
      // origin, and then there is no turn.
      const TVector3f axis = VectorCross3f(v, push);
      if (VectorSqrLength3f(axis) > 0) {
        // A quarter of a degree, scaled by the arm's share along the push and by its length: with
        // a dot product of 1 and an arm of 2 it is half a degree. The minus cancels the one in
        // InitialTurnAbout, so the contact point turns towards the push.
        const double angle =
            -(0.25 * std::numbers::pi / 180.0) * std::fabs(double(VectorDot3f(v, push))) * double(VectorLength3f(v));
        InitialTurnAbout(t, VectorNormalize3f(axis), angle);
      }
    } else {
      // Nothing touches, so the module goes on down, against its starting Y axis.
      push = VectorScale3f(n0, -kDropStep);
    }
    t[0][3] += push.X;
    t[1][3] += push.Y;
    t[2][3] += push.Z;

    TVector3f d1 = VectorNormalize3f(InitialRotate(t, {-1, 0, 0}));
    TVector3f d2 = VectorNormalize3f(InitialRotate(t, {0, 0, 1}));
    // The tilt of the module's -X axis out of the plane across n0: 0 when upright, positive when
    // the axis leans away from n0.
    const double u = InitialAngle(d1, n0) - std::numbers::pi / 2;
    if (std::fabs(u) * 180.0 / std::numbers::pi > main->GetTiltLimitZ()) {
      // Turns back just the excess. With a limit of 10 degrees and u at 12 the turn is 2 degrees
      // and leaves the module at the limit; at -12 it is -2.
      InitialTurnAbout(t, d2, u > 0 ? u - tiltZ : u + tiltZ);
      // The correction has moved both axes, and the second test has to measure the new pose.
      d1 = VectorNormalize3f(InitialRotate(t, {-1, 0, 0}));
      d2 = VectorNormalize3f(InitialRotate(t, {0, 0, 1}));
    }
    // The same limit for the Z axis, corrected about d1. Seen along that axis the tilt runs the
    // other way round, hence the opposite signs in the turn.
    const double w = InitialAngle(d2, n0) - std::numbers::pi / 2;
    if (std::fabs(w) * 180.0 / std::numbers::pi > main->GetTiltLimitX())
      InitialTurnAbout(t, d1, w > 0 ? -(w - tiltX) : -(w + tiltX));

    // Has to come before SetMatrix, because the component's own matrix still serves as the old
    // pose here.
    FaceplateFollows(main->GetMatrix(), t);
    main->SetMatrix(t);
    // The stored rotation is what the next step turns further.
    t = main->GetMatrix();
    // The next step decides between sinking and pushing by the collision found here, so the test
    // must run on the pose just stored.
    update();
    if (step % 5 == 0) RedrawNow();
  }
  RequestRedraw();
}

void TOInitialPlacementFeature::MoveClear() {
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentItem());
  if (!f) return;
  // The index is fixed for the explicit collision runs, while UpdateCurrentComponent works on the
  // current component.
  const int32_t index = FCurrentComponent;
  const bool isMain = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(f) != nullptr;
  if (!ObstacleModel) BuildObstacleModel();
  // Outside the editor (or with the test off) the update runs no collision
  // test; the push needs a fresh one, not a stale answer.
  auto update = [&]() {
    UpdateCurrentComponent();
    if (!(CollisionDetection && IsFormVisible())) RunCollisionTest(index, f->GetMatrix());
  };
  update();
  TMatrix4x4f m0 = f->GetMatrix();
  // Ends as soon as a test finds no collision, and after kMoveClearSteps passes at the latest,
  // since a module in a tight canal may never come free.
  for (int32_t i = 1; i <= kMoveClearSteps; ++i) {
    if (!Collision->GetCollisionFound()) break;
    MoveClearStep();
    update();
    if (i % 5 == 0) {
      if (isMain) {
        const TMatrix4x4f now = f->GetMatrix();
        // The plates first take the whole movement since m0, and then they are seated anew. The
        // order matters: PlaceSurfaceComponent picks on the faceplate display model, which
        // FaceplateFollows moves.
        FaceplateFollows(m0, now);
        PlaceAllFaceplates();
        // The next movement is measured from here, or the plates would get the part already
        // applied a second time.
        m0 = now;
      }
      RedrawNow();
    }
  }
}

void TOInitialPlacementFeature::MoveClearStep() { MoveClearStep(Collision->GetSmallCollisionItems()); }

// Takes the collision items one after another and adds up a small turn and a small shift for each
// in m, storing the pose after every item. Without items, or with a current component that is not
// floating, nothing changes.
void TOInitialPlacementFeature::MoveClearStep(const TpuSmallCollisionItemList* items) {
  auto* f = dynamic_cast<TdovFloatingComponent*>(CurrentComponentItem());
  if (!f || !items || items->Count() == 0) return;
  const TMatrix4x4f mOld = f->GetMatrix();
  TMatrix4x4f m = mOld;
  TSysModel* visual = f->GetVisualSysModel();
  const TVector3f c0 = visual && visual->Facets.Count > 0 ? visual->Facets.GetCenter() : TVector3f{0, 0, 0};
  // The centre of the visual mesh in world space at the start of the step. It stays the pivot for
  // all items, even though m moves on between them.
  const TVector3f q = PointTransform4x4f(c0, m);
  const TMatrix4x4f toOrigin = TranslationMatrix4x4f(-q.X, -q.Y, -q.Z);
  const TMatrix4x4f back = TranslationMatrix4x4f(q.X, q.Y, q.Z);
  // The cosine falls as the angle grows, so a dot product above this value means a turn of less
  // than 20 degrees.
  const float cosLargestTurn = static_cast<float>(std::cos(20.0 * std::numbers::pi / 180.0));
  const TVector3f probe = VectorNormalize3f({0.5f, 0.6f, 0.7f});
  for (int32_t c = 0; c < items->Count(); ++c) {
    const TpuSmallCollisionItem* item = items->Get(c);
    const TVector3f p = item->MeanPoint;
    // Keeps the direction but takes the root of its length, which evens out strong and weak items:
    // a length of 0.25 becomes 0.5, a length of 4 becomes 2.
    TVector3f g = VectorScale3f(VectorNormalize3f(item->Direction), std::sqrt(VectorLength3f(item->Direction)));
    if (VectorLength3f(g) > 0.04f) {
      const float e = PointLineDistance3f(c0, p, VectorNormalize3f(g));
      if (e > 0.2f) {
        TVector3f a = VectorSub3f(p, q);
        // The contact point moved a little along g, as seen from the pivot. The angle between a
        // and b sets the size of the turn, so it grows with e and with the length of g.
        TVector3f b = VectorSub3f(VectorAdd3f(p, VectorScale3f(g, e * 0.01f)), q);
        // A contact point practically at the pivot gives no usable direction, and normalizing it
        // would yield noise. Such an item still gets its shift.
        if (VectorSqrLength3f(a) > 1e-6f && VectorSqrLength3f(b) > 1e-6f) {
          a = VectorNormalize3f(a);
          b = VectorNormalize3f(b);
          // Read from right to left, the product moves the pivot to the origin, turns, and moves
          // it back, so the turn runs about q and not about the world origin.
          if (VectorDot3f(a, b) > cosLargestTurn)
            m = MatrixMultiply4x4f(
                back, MatrixMultiply4x4f(RotationBetweenVectors4x4f(b, a), MatrixMultiply4x4f(toOrigin, m)));
        }
      }
    }
    // The shift is a twentieth of g, but at least 0.02. A direction of length 0.25 gives 0.5 and
    // then 0.025; one of length 0.04 gives 0.2 and then 0.01, which is raised to 0.02 so that weak
    // contacts still make progress.
    g = VectorScale3f(g, 0.05f);
    if (VectorLength3f(g) < 0.02f) g = VectorScale3f(VectorNormalize3f(g), 0.02f);
    m[0][3] += g.X;
    m[1][3] += g.Y;
    m[2][3] += g.Z;
    SetCurrentMatrix(m);
    // The distance from the pose at the start of the step, so it sums the shifts of the items so
    // far and not just the last one.
    const float shift = VectorLength3f(VectorSub3f(InitialOrigin(m), InitialOrigin(mOld)));
    // A rotation keeps the length of the unit probe. A result off by more than one percent shows
    // that scale has crept into the matrix, and the component then gets its starting matrix back.
    // The probe lies off the axes so that all three columns count.
    const float length = VectorLength3f(InitialRotate(m, probe));
    if (shift > 5.0f || length > 1.01f || length < 0.99f) f->SetMatrix(mOld);
  }
}

// ---- Planes of the main electronics

void TOInitialPlacementFeature::StoreXZPlane() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!main) return;
  const TMatrix4x4f m = main->GetMatrix();
  // The plane is kept as a point and a normal: the module's origin and its Y axis.
  // ApplyXZPlaneLock later holds the module to it.
  main->InitialPlanePoint = InitialOrigin(m);
  main->InitialPlaneNormal = InitialColumn(m, 1);
}

void TOInitialPlacementFeature::ApplyXZPlaneLock(int32_t index) {
  if (index < 0 || index >= Components->Count()) return;
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(Components->GetComponent(index));
  if (!main) return;
  const TMatrix4x4f old = main->GetMatrix();
  const TVector3f n = main->InitialPlaneNormal;
  const TVector3f p0 = main->InitialPlanePoint;
  const TVector3f o = InitialOrigin(old);
  const TVector3f a = InitialColumn(old, 0);
  // The part of the module's X axis that lies in the plane. With the normal Y and an X axis of
  // 0.8, 0.6, 0 it is 0.8, 0, 0, so the module keeps its heading and loses its tilt.
  const TVector3f x = VectorCross3f(VectorCross3f(n, a), n);
  const TVector3f z = VectorCross3f(x, n);
  // Drops the origin onto the plane along the normal. With the plane at y = 1 and the origin at y
  // = 3 the difference of 2 is taken off, and the position within the plane stays.
  const TVector3f origin = VectorSub3f(o, VectorScale3f(n, VectorDot3f(n, VectorSub3f(o, p0))));
  TMatrix4x4f m = old;
  const TVector3f columns[3] = {x, n, z};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = columns[c].X;
    m[1][c] = columns[c].Y;
    m[2][c] = columns[c].Z;
  }
  m[0][3] = origin.X;
  m[1][3] = origin.Y;
  m[2][3] = origin.Z;
  // x and z are shorter than 1 when the old X axis was tilted, 0.8 in the case above. Without this
  // step the matrix would shrink the module.
  OrthonormalizeMatrix(m, 1);
  FaceplateFollows(old, m);
  main->SetMatrix(m);
}

void TOInitialPlacementFeature::AlignToPickedPlane() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!main || PickedPoints->Count < 3) return;
  const TVector3f p1 = InitialPickPoint(*PickedPoints, 0);
  const TVector3f p2 = InitialPickPoint(*PickedPoints, 1);
  const TVector3f p3 = InitialPickPoint(*PickedPoints, 2);
  TVector3f q = VectorScale3f(VectorAdd3f(VectorAdd3f(p1, p2), p3), 0.33333334f);
  TVector3f x = VectorNormalize3f(VectorSub3f(p1, p2));
  // The order of the picks sets the side of the normal. Picks at 0, 0, 0, then 1, 0, 0, then 0, 1,
  // 0 give +Z; with the last two exchanged they give -Z. SwapLastPickedPoints relies on this.
  TVector3f n = VectorNormalize3f(VectorCross3f(x, VectorNormalize3f(VectorSub3f(p2, q))));
  if (FPlaneCut) {
    // The offset runs along the normal as the picks give it, so it has to be added before the
    // normal may be reversed below.
    q = VectorAdd3f(q, VectorScale3f(n, FPlaneCut->PlaneOffset));
    if (VectorDot3f(FPlaneCut->PlaneNormal, n) < 0) {
      n = VectorScale3f(n, -1);
      // x is reversed together with n, which leaves z as it was and makes the change a half turn
      // about z instead of a mirroring.
      x = VectorScale3f(x, -1);
    }
  }
  if (FInputModel && FInputModel->Facets.Count > 0) {
    // The cut lies 0.5 behind q, against the normal. Of the outlines it yields, the one nearest to
    // q is taken.
    std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(FInputModel, VectorSub3f(q, VectorScale3f(n, 0.5f)), n));
    TvoSlice* section = layer ? NearestSliceInLayer(*layer, q) : nullptr;
    if (section && section->Count > 0) {
      section->MainAxis(x);
      if (VectorDot3f(PointTransform4x4f({1, 0, 0}, main->OriginalPosition), x) < 0) x = VectorScale3f(x, -1);
      // The outline's centroid replaces the mean of the picks, so the origin ends up on the cut.
      // Without a model or an outline the mean of the picks and the direction from the second pick
      // to the first remain in force.
      q = section->Centroid();
    }
  }
  // The negated product equals x cross n, which completes a right-handed frame with n as Y.
  const TVector3f z = VectorScale3f(VectorNormalize3f(VectorCross3f(n, x)), -1);
  TMatrix4x4f m{}, inverse{};
  MatrixFromAxes(x, n, z, m, inverse, q);
  main->SetMatrix(m);
}

void TOInitialPlacementFeature::CheckPlacementOrientation(int32_t index) {
  if (index < 0 || index >= Components->Count()) return;
  TdovComponent* c = Components->GetComponent(index);
  auto* f = dynamic_cast<TdovFloatingComponent*>(c);
  // Floating components are compared with their original position, others with the world axes.
  const TMatrix4x4f reference = f ? f->OriginalPosition : IdentityMatrix4x4f;
  const TMatrix4x4f current = c->GetMatrix();
  // Changes the order of the picks and not the matrix, so the caller has to align again.
  // Exchanging the last two picks reverses the normal, and with it the module's Y axis.
  if (VectorDot3f(InitialColumn(current, 1), InitialColumn(reference, 1)) < 0) SwapLastPickedPoints();
  // Moving the picks round by one keeps the normal but takes x from another pair: first minus
  // second becomes third minus first.
  if (VectorDot3f(InitialColumn(current, 0), InitialColumn(reference, 0)) < 0) RotatePickedPoints();
}

void TOInitialPlacementFeature::SwapLastPickedPoints() {
  if (PickedPoints->Count != 3) return;
  // 1, 2, 3 becomes 1, 3, 2.
  std::unique_ptr<TssaSelectionPtr> third = PickedPoints->Extract(2);
  // Extracted from the back, so that the indices of the operations still in the list do not shift.
  std::unique_ptr<TssaSelectionPtr> second = PickedPoints->Extract(1);
  PickedPoints->AddCopyOf(third.release(), false);
  PickedPoints->AddCopyOf(second.release(), false);
}

void TOInitialPlacementFeature::RotatePickedPoints() {
  if (PickedPoints->Count != 3) return;
  // 1, 2, 3 becomes 3, 1, 2.
  std::unique_ptr<TssaSelectionPtr> third = PickedPoints->Extract(2);
  std::unique_ptr<TssaSelectionPtr> second = PickedPoints->Extract(1);
  std::unique_ptr<TssaSelectionPtr> first = PickedPoints->Extract(0);
  // release() gives up the pointer, so from here on the list has to own the operation.
  PickedPoints->AddCopyOf(third.release(), false);
  PickedPoints->AddCopyOf(first.release(), false);
  PickedPoints->AddCopyOf(second.release(), false);
}

void TOInitialPlacementFeature::PlaceByPickedPoints() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!main) return;
  // Taken before the first alignment, so that the plates get the movement of both alignments in
  // one go.
  const TMatrix4x4f old = main->GetMatrix();
  AlignToPickedPlane();
  // The first alignment supplies the matrix that is judged here; the second one applies the order
  // of picks that comes out of it.
  CheckPlacementOrientation(MainElectronicsIndex());
  AlignToPickedPlane();
  FaceplateFollows(old, main->GetMatrix());
  UpdateCurrentComponent();
}

void TOInitialPlacementFeature::LockToInitialPlaneCut() {
  THearingInstrumentMainElectronicsComponent* main = MainElectronics();
  if (!main || !FPlaneCut) return;
  const TMatrix4x4f old = main->GetMatrix();
  // The plane cut's points replace the picks made so far. They are added as copies, because
  // reordering the picks must not touch the control points of the plane cut itself.
  PickedPoints->ClearSelections();
  if (TvoSelectionComponentA* source = FPlaneCut->GetControlPoints())
    for (int32_t i = 0; i < source->Count; ++i)
      if (TssaSelectionPtr* op = source->GetSelection(i)) PickedPoints->AddCopyOf(op, true);
  main->CenterInPlane = true;
  AlignToPickedPlane();
  CheckPlacementOrientation(MainElectronicsIndex());
  AlignToPickedPlane();
  FaceplateFollows(old, main->GetMatrix());
  main->AlreadyAligned = true;
}

// ---- The transducer

void TOInitialPlacementFeature::ComputeTransducerTip() {
  auto* r = dynamic_cast<THearingInstrumentTransducerComponent*>(CurrentComponentItem());
  if (!r || !FFillet || !FFillet->TipFittingAlignsToTransducer()) return;
  // Cleared first, so that a return before the direction is known leaves no plane from an earlier
  // run in force. ClassifyTransducerTip tests this flag.
  r->AlignmentPlaneDefined = false;
  TSysModel* source = InitialFilletModel(*FFillet);
  if (!source) return;
  TSysModel copy;
  copy.Assign(*source);
  const TVector3f direction = FFillet->PlaneNormal;
  // The squared length is compared, so a direction shorter than about 0.32 counts as not set.
  if (VectorSqrLength3f(direction) <= 0.1f) return;
  r->AlignmentPlaneDefined = true;
  r->AlignmentPlaneNormal = direction;
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&copy, FFillet->TipPoint, direction));
  TvoSlice* section = layer ? NearestSliceInLayer(*layer, FFillet->TipPoint) : nullptr;
  if (!section || section->Count == 0) return;
  r->AlignmentPlanePoint = section->Centroid();
  // The distance from the centroid to the farthest vertex, which is the radius of the circle about
  // the section and not its mean radius.
  r->PlaneSectionRadius = InitialSliceRadius(*section, r->AlignmentPlanePoint);
}

void TOInitialPlacementFeature::ClassifyTransducerTip() {
  auto* r = dynamic_cast<THearingInstrumentTransducerComponent*>(CurrentComponentItem());
  // 0 stands for no answer and remains whenever a later step gives up. 1 means aligned, 2 a tilt
  // in between, with a section to go with it, and 3 too large a tilt.
  if (r) r->AlignmentState = 0;
  if (!r || !r->AlignmentPlaneDefined || !FFillet || !FFillet->TipFittingAlignsToTransducer()) return;
  r->ReceiverAxis = InitialColumn(r->GetMatrix(), 1);
  // Twice the angle in degrees; the directions as units, so that a longer
  // stored tip direction cannot take the cosine out of range.
  const double t = InitialAngle(VectorNormalize3f(r->AlignmentPlaneNormal), VectorNormalize3f(r->ReceiverAxis)) *
                   360.0 / std::numbers::pi;
  // The value is doubled, so the limit of 3 is an angle of 1.5 degrees and the 35 below is one of
  // 17.5. An angle of 5 degrees gives 10 and falls in between.
  if (t <= 3) {
    r->AlignmentState = 1;
    return;
  }
  if (t >= 35) {
    r->AlignmentState = 3;
    return;
  }
  TSysModel* source = InitialFilletModel(*FFillet);
  if (!source) return;
  TSysModel copy;
  copy.Assign(*source);
  copy.BuildVertexFacetLinks(true);
  TVector3f hit{};
  // The ray serves as a test alone: if it meets nothing the state stays 0, and the hit point is
  // not used.
  if (!InitialShootRay(copy, FFillet->TipPoint, FFillet->PlaneNormal, hit, nullptr)) return;
  r->AlignmentState = 2;
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlaneCut(&copy, r->AlignmentPlanePoint, r->ReceiverAxis));
  TvoSlice* section = layer ? NearestSliceInLayer(*layer, r->AlignmentPlanePoint) : nullptr;
  if (!section) {
    // An empty slice instead of a null pointer, so that state 2 comes with a section object in
    // either case.
    r->AlignmentSection = std::make_unique<TvoSlice>();
    r->AlignmentSectionRadius = 0;
    return;
  }
  // The layer would otherwise still hold the slice when it is destroyed at the end of the method,
  // while AlignmentSection owns it too.
  layer->Remove(section);
  r->AlignmentSection.reset(section);
  r->AlignmentSectionRadius = InitialSliceRadius(*section, r->AlignmentPlanePoint);
}

void TOInitialPlacementFeature::BuildCenterLine() {
  if (!CenterLine) CenterLine = std::make_unique<TpuCenterSplineComponentA>();
  TSysSpline* start = nullptr;
  if (FInputModel && FInputModel->Splines) {
    // The first name takes precedence; the second is tried when no spline bears it.
    start = FInputModel->Splines->FindByName("CenterLineDot");
    if (!start) start = FInputModel->Splines->FindByName("Canaltip");
  }
  // Without a start there is no centre line; an unbuilt one would raise on
  // the first query.
  if (!start || !start->FirstPoint) {
    CenterLine.reset();
    return;
  }
  // The trace clears flag bits of the model it runs on: a copy keeps the
  // input's marks.
  TSysModel work;
  work.Assign(*FInputModel);
  CenterLine->StartPoint = start->FirstPoint->Position();
  CenterLine->StepLength = 2.0f;
  CenterLine->StopRadiusFactor = 10.0f;
  CenterLine->StopLength = 30.0f;
  CenterLine->IModel = nullptr;
  // Points to a local model, so it must not outlive this call. The failing exits drop the whole
  // centre line, and the successful one clears the pointer.
  CenterLine->OModel = &work;
  int32_t result = -1;
  // An EAbort drops the centre line and goes on to the caller. Other standard exceptions are
  // treated like a failed trace and end in having no centre line.
  try {
    result = CenterLine->Execute();
  } catch (const EAbort&) {
    CenterLine.reset();
    throw;
  } catch (const std::exception&) {
    result = -1;
  }
  if (result != 0 || CenterLine->Samples.Count() < 2) {
    CenterLine.reset();
    return;
  }
  CenterLine->OModel = nullptr;
}

void TOInitialPlacementFeature::PlaceTransducerOnCenterLine(float fraction) {
  if (!CenterLine) BuildCenterLine();
  const int32_t index = TransducerIndex();
  // A centre line with fewer than two samples counts as none.
  if (CenterLine && CenterLine->Samples.Count() < 2) CenterLine.reset();
  if (index < 0 || !CenterLine) return;
  TVector3f p{}, t{};
  // The fraction is a share of the curve's length: 0.25 of a curve of length 20 asks for the point
  // at 5.
  CenterLine->GetPointAndDirection(fraction * CenterLine->CurveLength, p, t);
  // The transducer's Y axis runs against the curve's direction.
  const TVector3f y = VectorNormalize3f(VectorScale3f(t, -1));
  TVector3f x{};
  // The curve fixes one axis alone. The turn about it is free, so whichever perpendicular comes
  // back is taken.
  AnyPerpendicular(y, x);
  x = VectorNormalize3f(x);
  // X x Y, so that the frame stays a rotation.
  const TVector3f z = VectorNormalize3f(VectorCross3f(x, y));
  TMatrix4x4f m = IdentityMatrix4x4f;
  const TVector3f columns[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    m[0][c] = columns[c].X;
    m[1][c] = columns[c].Y;
    m[2][c] = columns[c].Z;
  }
  m[0][3] = p.X;
  m[1][3] = p.Y;
  m[2][3] = p.Z;
  Components->GetComponent(index)->SetMatrix(m);
  // UpdateCurrentComponent works on the current component, so the transducer is made current for
  // the call and the former choice is restored afterwards.
  const int32_t kept = FCurrentComponent;
  if (kept != index) SetCurrentComponent(index);
  UpdateCurrentComponent();
  if (kept != index) SetCurrentComponent(kept);
}

// ---- Surface components

void TOInitialPlacementFeature::GetSurfaceMainAxis(int32_t index, TVector3f& axis) {
  // The early returns leave this default in place, so the caller gets a usable axis even without a
  // faceplate or a hit.
  axis = {1, 0, 0};
  if (index < 0 || index >= Components->Count()) return;
  auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(Components->GetComponent(index));
  TSysModel* faceplate = FFaceplate ? FFaceplate->GetModel() : nullptr;
  if (!surface || VectorSqrLength3f(surface->Normal) <= 1e-4f || !faceplate || faceplate->Facets.Count == 0) return;
  TVector3f hit{}, n{};
  if (!InitialShootRay(*faceplate, surface->Point, surface->Normal, hit, &n)) return;
  faceplate->BuildVertexFacetLinks(true);
  // One unit below the surface along the facet's normal, so that the parallel plane cuts through
  // the plate instead of just touching its face.
  const TVector3f q = VectorSub3f(hit, n);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(faceplate, q, n));
  TvoSlice* nearest = layer && layer->Count > 0 ? NearestSliceInLayer(*layer, q) : nullptr;
  if (!nearest) return;
  std::unique_ptr<TvoSlice> copy(TvoSlice::CreateCopy(nearest));
  if (copy && copy->Count > 0) copy->MainAxis(axis);
}

void TOInitialPlacementFeature::PlaceSurfaceComponent(int32_t index) {
  if (index < 0 || index >= Components->Count()) return;
  auto* surface = dynamic_cast<TdovGenericSurfaceComponent*>(Components->GetComponent(index));
  TSysModel* faceplate = FFaceplate ? FFaceplate->GetModel() : nullptr;
  if (!surface || surface->Selection->Count == 0 || !faceplate || !HasVisual(surface)) return;
  // The pick is repeated on the displayed plate, which may have moved since, and point, normal and
  // hit point are refreshed from it. Without a displayed plate the stored values are used.
  if (FaceplateDisplayModel && FaceplateDisplayModel->Facets.Count > 0) {
    surface->Selection->IModel = nullptr;
    surface->Selection->OModel = FaceplateDisplayModel.get();
    surface->Selection->Execute();
    TssaSelectionPtr* last = surface->Selection->GetSelection(surface->Selection->Count - 1);
    if (auto* pick = last ? last->DataAs<TssaClosestSelection>() : nullptr) {
      surface->Point = pick->Point;
      surface->Normal = pick->Direction;
      surface->IntersectionPoint = pick->HitPoint;
    }
  }
  TVector3f hit{};
  // The hit decides just whether placing goes on; the origin of the frame comes from
  // IntersectionPoint.
  if (VectorSqrLength3f(surface->Normal) <= 1e-4f ||
      !InitialShootRay(*faceplate, surface->Point, surface->Normal, hit, nullptr))
    return;
  TVector3f a{};
  GetSurfaceMainAxis(index, a);
  const TVector3f y = surface->TiltDirection;
  // The tilt direction is kept exactly as Y, and the main axis is bent to fit: x becomes its part
  // across y. With a = X and y = Y the frame is X, Y, Z.
  const TVector3f z = VectorNormalize3f(VectorCross3f(a, y));
  const TVector3f x = VectorCross3f(y, z);
  const TVector3f o = VectorAdd3f(surface->IntersectionPoint, VectorScale3f(y, surface->Offset));
  TMatrix4x4f frame{}, inverse{};
  MatrixFromAxes(x, y, z, frame, inverse, o);
  const double angle = double(surface->Rotation) * std::numbers::pi / 180.0;
  // Multiplied on the right, so the rotation runs about the component's own Y axis and not about
  // the world's. At 90 degrees the sine is 1 and the cosine 0.
  surface->SetMatrix(MatrixMultiply4x4f(frame, RotationMatrixY4x4f(float(std::sin(angle)), float(std::cos(angle)))));
  // Brings the display models in line with the components before one is fetched by index below.
  SyncDisplayModels();
  TSysModel* visual = surface->GetVisualSysModel();
  TSysModel* display = DisplayModels[index].get();
  // A differing facet count shows that the display holds another mesh, and it is then copied
  // whole. Otherwise new positions are enough.
  if (display->Facets.Count != visual->Facets.Count) {
    const bool current = index == FCurrentComponent;
    const uint32_t colour = DisplayColour(FCurrentComponent);
    display->Assign(*visual);
    if (current) display->Color = colour;
  }
  // The positions come from the untransformed visual through the full matrix, so repeated placing
  // does not add one movement to another.
  CopyTransformedGeometry(*visual, *display, surface->GetMatrix());
}

// ---- The initial vent

void TOInitialPlacementFeature::BuildInitialVent() {
  auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(CurrentComponentItem());
  TSysModel* inner = FInnerShell ? FInnerShell->GetModel() : nullptr;
  if (!vent || !inner) return;
  SyncDisplayModels();
  TSysModel* display = DisplayModels[FCurrentComponent].get();
  display->Clear();
  inner->BuildVertexFacetLinks(true);
  inner->FindBoundaries();
  TSysModel* output = OutputMesh();
  if (output) {
    output->BuildVertexFacetLinks(true);
    output->FindBoundaries();
  }
  auto component = std::make_unique<TqeVentComponentB>();
  component->IModel = output;
  component->OModel = display;
  component->SolidModel = false;
  component->ApplyStartFillet = false;
  component->ApplyEndFillet = false;
  // Borrowed from the vent component, which goes on owning the spline.
  component->VentSpline = vent->Spline.get();
  const TVentList* vents = vent->VentSource ? vent->VentSource->GetVents() : nullptr;
  component->Vent = vents ? vents->Find(vent->VentID) : nullptr;
  if (component->Vent && output) {
    component->ReferenceModel = output;
    TSysModel* built = nullptr;
    component->BuildVentModelPlain(built, output);
    std::unique_ptr<TSysModel> solid(built);
    // An empty result gets one more try after the spline has been snapped to the mesh. The former
    // model is released into built for the call and taken back into ownership afterwards.
    if (!solid || solid->Facets.Count == 0) {
      vent->Spline->SnapToModel(output, 5);
      built = solid.release();
      component->BuildVentModelPlain(built, output);
      solid.reset(built);
    }
    display->Clear();
    if (solid) display->Assign(*solid);
    display->Color = kInitialVentColour;
    display->RenderInvalid = 1;
  } else {
    display->Clear();
  }
  vent->VentChanged = true;
  vent->VentDirty = false;
  // The path from its point 0 to point count - 4, three samples a span.
  VentLength = 0;
  if (TqeSplineModelList* sections = component->Sections.get()) {
    TqeCatmullRomSpline* path = sections->PathCurve.get();
    // With 10 control points last is 6, and 19 samples run from 0 to 6 in thirds. Four points or
    // fewer give no span, and the length stays 0.
    const int32_t last = path ? path->ControlPointCount() - 4 : -1;
    if (last > 0) {
      double length = 0;
      TVector3f previous{};
      bool first = true;
      for (int32_t i = 0; i <= last * 3; ++i) {
        TVector3f point{};
        // A parameter without a point is skipped, and the next chord then bridges the gap. The
        // length is a sum of chords, so it comes out slightly short on a curved path.
        if (!path->PointAt(point, float(i) / 3.0f)) continue;
        if (!first) length += VectorLength3f(VectorSub3f(point, previous));
        previous = point;
        first = false;
      }
      VentLength = float(length);
    }
  }
}

void TOInitialPlacementFeature::ClearInitialVent() {
  auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(CurrentComponentItem());
  if (!vent) return;
  vent->Spline->Clear();
  // AutoGenerateVentPoints does nothing while this is false, so a cleared vent gets no generated
  // points.
  vent->Spline->AllSet = false;
  SyncDisplayModels();
  DisplayModels[FCurrentComponent]->Clear();
  RequestRedraw();
}

void TOInitialPlacementFeature::AutoGenerateVentPoints(float step) {
  TSysModel* output = OutputMesh();
  THearingInstrumentInitialVentComponent* vent = nullptr;
  for (int32_t i = 0; i < Components->Count() && !vent; ++i)
    vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(Components->GetComponent(i));
  if (!vent || !vent->Spline->AllSet || vent->Spline->PointCount == 0 || !output) return;
  TSysSpline& spline = *vent->Spline;
  // The step replaces the spline's own parameter for the sampling alone and is undone at the end.
  const float kept = spline.GetSplineParameter();
  spline.SetSplineParameter(step);
  // The length is brought up to date with the new parameter before the samples are taken, and once
  // more after the old one is back.
  spline.UpdateLength(output);
  std::unique_ptr<TSysSpline> samples(spline.SampledOnSurface(output, true));
  // The old points are cleared only once there are samples to replace them, so a failed sampling
  // leaves the path as it was.
  if (samples && samples->PointCount > 0) {
    spline.Clear();
    for (TSysVertex* v : samples->Points()) spline.AddPoint(v->Position())->VertexColor = kInitialVentColour;
  }
  spline.SetSplineParameter(kept);
  spline.UpdateLength(output);
}
