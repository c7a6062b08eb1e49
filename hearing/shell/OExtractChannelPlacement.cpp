// The ear channel's placement of the electronics and its fill operations.

#include <algorithm>
#include <cmath>

#include "geometry/PlaneSectionUnit.h"
#include "hearing/shell/OExtractChannelGeometry.h"
#include "hearing/shell/OExtractChannelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace extractchannel_detail {

// Rows 0..2 of a transform whose columns are the axes and whose translation
// is O.
TMatrix4x4f FrameMatrix(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, const TVector3f& O) {
  // Starting from the identity keeps row 3 at (0, 0, 0, 1), which the loops below do not write.
  // Component r of axis c goes to row r, column c, so X = (0, 0, 1) puts its 1 at m[2][0].
  TMatrix4x4f m = IdentityMatrix4x4f;
  const TVector3f axes[3] = {X, Y, Z};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[r][c] = axes[c][r];
  SetTranslation(m, O);
  return m;
}

// The tilt of the electronics axis A against the reference R: arccos(A . R)
// less a right angle, in radians.
double PlacementTilt(const TVector3f& A, const TVector3f& R) {
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
  // hence the clamp. Perpendicular axes give 0, an angle of 60 degrees gives -30 degrees and one
  // of 120 degrees gives +30 degrees.
  return std::acos(std::clamp(double(VectorDot3f(VectorNormalize3f(A), VectorNormalize3f(R))), -1.0, 1.0)) - kPi / 2;
}

// What of the tilt W lies beyond the limit Max (both radians); 0 within.
double PlacementTiltExcess(double W, double Max) {
  if (std::fabs(W) <= Max) return 0;
  // The sign is kept so that the caller can turn back by the result: with a limit of 20 degrees,
  // 25 gives 5 and -25 gives -5.
  return W > 0 ? W - Max : W + Max;
}

}  // namespace extractchannel_detail

// Builds the start pose at the filtered centre of EndStep, with the Y axis against the channel
// direction there. M is left untouched when there is no centre. For a direction of (0, -1, 0) and
// an up vector of (-1, 0, 0) the axes come out as plain X, Y and Z.
bool TOExtractChannel::InitialPlacementMatrix(TMatrix4x4f& M) const {
  if (FilteredCentres.empty()) return false;
  const int32_t i = ClampToFiltered(EndStep);
  const TVector3f e = VectorNormalize3f(DirectionAt(i));
  const TVector3f ay = VectorNegate3f(e);
  TVector3f ax = VectorNegate3f(ChannelUpVector);
  const TVector3f az = VectorCross3f(ax, ay);
  // The second cross product removes any part of the up vector that runs along the channel, so
  // that X is perpendicular to both Y and Z.
  ax = VectorCross3f(ay, az);
  M = extractchannel_detail::FrameMatrix(ax, ay, az, FilteredCentres[size_t(i)]);
  return true;
}

// Needs a finished trace. The transform is optional, and without one the call still prepares the
// first detector and returns true. Output is borrowed, so it must outlive the collision checks
// that follow.
bool TOExtractChannel::InitialPlacement(TSysModel* Output) {
  if (!Traced) return false;
  TMatrix4x4f m;
  if (!InitialPlacementMatrix(m)) return false;
  if (ElectronicTransformation) ElectronicTransformation->SetTransformMatrix(m);
  Collisions[0]->IModel = Output;
  Collisions[0]->CollisionMethod = cmFacetIntersect;
  return true;
}

// Sets up the pairs that CollisionPush walks: detector k holds the fixed model, and
// CollisionModels[k] the part that is moved against it. Must run before MoveClear or Drop, and
// FreeCollisionCopies undoes it.
void TOExtractChannel::PrepareCollision() {
  using namespace extractchannel_detail;
  InnerShellCopy.reset();
  if (InnerShellModel) {
    InnerShellCopy = std::make_unique<TSysModel>();
    InnerShellCopy->Assign(*InnerShellModel);
    Collisions[1]->IModel = InnerShellCopy.get();
  } else {
    Collisions[1]->IModel = nullptr;
  }
  Collisions[1]->CollisionMethod = cmFacetIntersect;
  // CollisionPush skips a pair whose test model has no facets, so pair 0 takes no part after this
  // call.
  CollisionModels[0]->Clear();
  // The cut is made in the electronics' own coordinates and removes what lies above y = -0.05;
  // CollisionPush applies the transform later. A failed cut yields an empty model, which counts as
  // no collision.
  if (ElectronicModel)
    CollisionModels[1] = CutByPlane(*ElectronicModel, {0, -0.05f, 0}, {0, 1, 0});
  else
    CollisionModels[1]->Clear();
}

void TOExtractChannel::FreeCollisionCopies() {
  // The detector's pointers go first, so that it does not refer to the copy once that is freed.
  Collisions[1]->IModel = nullptr;
  Collisions[1]->TestModel = nullptr;
  InnerShellCopy.reset();
}

// Tests the moving parts at pose T and sums up all hits into one unit push direction and the mean
// position of the hit facets' corners. Without a hit it returns false and sets both results to
// zero.
bool TOExtractChannel::CollisionPush(const TMatrix4x4f& T, TVector3f& Push, TVector3f& Centre) {
  double px = 0, py = 0, pz = 0, cx = 0, cy = 0, cz = 0;
  int64_t facets = 0;
  for (size_t k = 0; k < 2; ++k) {
    TpuCollisionDetectionComponentA& check = *Collisions[k];
    if (!check.IModel || CollisionModels[k]->Facets.Count == 0) continue;
    // A fresh copy is moved on each call, because transforming the stored model would add pose
    // upon pose.
    TSysModel moved;
    moved.Assign(*CollisionModels[k]);
    moved.TransformBy(T, /*TransformCornerNormals=*/false);
    // The facet normals are summed below, so they must match the moved positions. Vertex normals
    // are not read here and are skipped.
    moved.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
    check.TestModel = &moved;
    check.ClearIntersections();
    check.Execute();
    TpuFacetIntersectList& records = check.GetIntersections();
    for (int32_t r = 0; r < records.Count(); ++r) {
      const TpuFacetIntersect* record = records.GetItem(r);
      // Facet B is the moved test model's facet: its negated normal points
      // away from the wall it runs into.
      const TSysFacet* f = record->FacetB;
      // Normals add up without weighting by facet area, and a facet with two records counts twice.
      // Two hits with normal (0, -1, 0) sum to (0, 2, 0) and give a push of (0, 1, 0).
      px -= f->Normal.X;
      py -= f->Normal.Y;
      pz -= f->Normal.Z;
      for (int c = 0; c < 3; ++c) {
        const TVector3f p = f->Vertex[c]->Position();
        cx += p.X;
        cy += p.Y;
        cz += p.Z;
      }
      ++facets;
    }
    // The records refer to facets of the moved copy, which dies at the end of this pass, so they
    // must be gone before that.
    check.ClearIntersections();
    check.TestModel = nullptr;
  }
  if (facets == 0) {
    Push = {0, 0, 0};
    Centre = {0, 0, 0};
    return false;
  }
  Push = VectorNormalize3f({float(px), float(py), float(pz)});
  // Three corners were added per facet, so 2 facets divide the sums by 6.
  const double n = 3.0 * double(facets);
  Centre = {float(cx / n), float(cy / n), float(cz / n)};
  return true;
}

// Shifts the electronics by 0.03 along the push until a test finds no collision or the iterations
// run out, and returns the number of shifts. 40 iterations can cover a path of at most 1.2. The
// rotation stays as it was.
int32_t TOExtractChannel::MoveClear(int32_t Iterations, float Share) {
  using namespace extractchannel_detail;
  if (!ElectronicTransformation) return 0;
  TMatrix4x4f t = ElectronicTransformation->GetTransformMatrix();
  const float start = GaugeProgress();
  float done = 0;
  const float step = Iterations > 0 ? Share / float(Iterations) : 0.0f;
  int32_t moves = 0;
  for (int32_t i = 0; i < Iterations; ++i) {
    Advance(start, done, step);
    TVector3f push, centre;
    if (!CollisionPush(t, push, centre)) break;
    SetTranslation(t, VectorAdd3f(TranslationOf(t), VectorScale3f(push, 0.03f)));
    // Written back in each pass so that OnRedraw sees the current pose.
    ElectronicTransformation->SetTransformMatrix(t);
    ++moves;
    if (OnRedraw) OnRedraw();
  }
  // Fills the whole share even when the loop stopped early, so the next phase starts from the
  // expected gauge position.
  SetGaugeProgress(start + Share);
  return moves;
}

// Runs all its iterations and does not stop at a contact: a free pass advances by 0.05, a
// colliding one backs off by 0.05 and turns a little. The tilt limits are then enforced in either
// case.
void TOExtractChannel::Drop(int32_t Iterations, bool LockToChannel, float Share) {
  using namespace extractchannel_detail;
  if (!ElectronicTransformation) return;
  TMatrix4x4f t = ElectronicTransformation->GetTransformMatrix();
  const TVector3f yLock = VectorNormalize3f(RotationOf(LockTransform, {0, 1, 0}));
  const float start = GaugeProgress();
  float done = 0;
  const float gaugeStep = Iterations > 0 ? Share / float(Iterations) : 0.0f;
  const double maxUD = double(Settings.ElectronicMaxUDTilt) * kPi / 180.0;
  const double maxLR = double(Settings.ElectronicMaxLRTilt) * kPi / 180.0;
  for (int32_t it = 0; it < Iterations; ++it) {
    Advance(start, done, gaugeStep);
    TVector3f push, centre;
    const TVector3f origin = TranslationOf(t);
    const TVector3f channelDir = VectorNormalize3f(DirectionAt(NearestChannelStep(origin)));
    TVector3f step;
    if (CollisionPush(t, push, centre)) {
      step = VectorScale3f(push, 0.05f);
      const TVector3f arm = VectorSub3f(centre, origin);
      // A right-handed turn about arm x step swings the contact centre towards the push. When the
      // two are parallel there is no such axis, and the turn is skipped below.
      const TVector3f axis = VectorCross3f(arm, step);
      if (VectorLength3f(axis) > 1e-12f) {
        // The angle grows with the arm's length: for an arm of 4 and a dot product of 0.1, 0.1 *
        // 0.05 * 5 = 0.025 degrees, times 4 gives 0.1 degrees, or about 0.0017 radians.
        const double angle =
            std::fabs(double(VectorDot3f(arm, step))) * 0.05 * 5 * 2 * kPi / 360.0 * double(VectorLength3f(arm));
        TurnTransform(t, VectorNormalize3f(axis), angle);
      }
    } else {
      step = LockToChannel ? VectorScale3f(channelDir, 0.05f) : VectorScale3f(yLock, -0.05f);
    }
    // Adding to the origin read at the start of the pass is sound because TurnTransform leaves the
    // translation alone.
    SetTranslation(t, VectorAdd3f(origin, step));
    // The reference is the electronics' own up direction: the drop moves
    // along -r. The channel's filtered directions point back to its start,
    // which is the electronics' -Y after the initial placement, so they are
    // negated here, as the lock's +Y is taken.
    const TVector3f r =
        LockToChannel ? VectorNegate3f(VectorNormalize3f(DirectionAt(NearestChannelStep(TranslationOf(t))))) : yLock;
    TVector3f a = RotationOf(t, {-1, 0, 0}), b = RotationOf(t, {0, 0, 1});
    const double eUD = PlacementTiltExcess(PlacementTilt(a, r), maxUD);
    // Turns back by the excess alone: a tilt of 12 degrees with a limit of 10 is turned by 2. The
    // sign differs from the second correction because a turning about b and b turning about a move
    // opposite ways against Y.
    if (eUD != 0) TurnTransform(t, VectorNormalize3f(b), -eUD);
    // The first correction has turned the whole frame, so both axes are read again before the
    // second tilt is measured.
    a = RotationOf(t, {-1, 0, 0});
    b = RotationOf(t, {0, 0, 1});
    const double eLR = PlacementTiltExcess(PlacementTilt(b, r), maxLR);
    if (eLR != 0) TurnTransform(t, VectorNormalize3f(a), eLR);
    ElectronicTransformation->SetTransformMatrix(t);
    if (OnRedraw) OnRedraw();
  }
  SetGaugeProgress(start + Share);
}

// Takes the present pose as the lock whose Y axis Drop follows when it is not locked to the
// channel. The bottom row is reset to (0, 0, 0, 1).
void TOExtractChannel::ResetLock() {
  if (!ElectronicTransformation) return;
  LockTransform = ElectronicTransformation->GetTransformMatrix();
  for (int r = 0; r < 3; ++r) LockTransform[3][r] = 0;
  LockTransform[3].W = 1;
}

// The order matters: the start pose and first detector come first, then the collision models, and
// only then the moves that test them. Drop may end in a contact, so a second MoveClear follows.
// Together the moves use 50 units of the gauge.
void TOExtractChannel::AutoPlace(TSysModel* Output, int32_t Iterations) {
  InitialPlacement(Output);
  PrepareCollision();
  MoveClear(Iterations, 20);
  Drop(Iterations, /*LockToChannel=*/true, 20);
  MoveClear(Iterations, 10);
  FreeCollisionCopies();
}

// ---------------------------------------------------------------------------
// Fill operations

bool TOExtractChannel::AutoFillSplineCut() {
  using namespace extractchannel_detail;
  if (!Traced || FilteredCentres.empty() || !SplineCut || !ElectronicTransformation) return false;
  const TMatrix4x4f m = ElectronicTransformation->GetTransformMatrix();
  const TVector3f o = TranslationOf(m);
  // Normalised this is about (0, -0.316, 0.949). Turning about Y keeps the -0.316, so the rays
  // form a cone that leans to the electronics' -Y side.
  TVector3f v = VectorNormalize3f({0, -1, 3});
  SplineCut->ClearPoints();
  for (int32_t i = 0; i < 11; ++i) {
    // The turn comes before the first point, so the 11 rays stand at 30 to 330 degrees and the
    // start direction itself gets none.
    v = TurnAbout(v, {0, 1, 0}, 30.0 * kPi / 180.0);
    SplineCut->AddRayPoint(o, RotationOf(m, v));
  }
  SplineCut->FinishPoints();
  return true;
}

bool TOExtractChannel::AutoFillFillet() {
  using namespace extractchannel_detail;
  if (!Traced || FilteredCentres.empty() || !Fillet) return false;
  const int32_t i = ClampToFiltered(StartStep);
  const TVector3f s = FilteredCentres[size_t(i)];
  const TVector3f d = VectorNormalize3f(DirectionAt(i));
  TVector3f p = VectorNormalize3f(VectorCross3f(d, {1, 0, 0}));
  Fillet->ClearSelection();
  for (int32_t k = 0; k < 3; ++k) {
    // The ray starts 10 away from the channel centre and looks back at it. The turns by 120
    // degrees spread the three points evenly around the channel.
    Fillet->AddClosestPoint(VectorAdd3f(s, VectorScale3f(p, 10)), VectorNegate3f(p));
    p = TurnAbout(p, d, 120.0 * kPi / 180.0);
  }
  return true;
}

bool TOExtractChannel::AutoFillShapeBool() {
  if (!Traced || FilteredCentres.empty() || !ShapeBool) return false;
  const int32_t i = ClampToFiltered(StartStep);
  const TVector3f d = VectorNormalize3f(DirectionAt(i));
  // The direction points out of the channel towards its start, so the ray begins 50 outside and
  // looks inwards. For a centre at the origin and d = (0, 1, 0) it runs from (0, 50, 0) along (0,
  // -1, 0).
  ShapeBool->SetControlPointRay(VectorAdd3f(FilteredCentres[size_t(i)], VectorScale3f(d, 50)), VectorNegate3f(d));
  return true;
}

// Lays vent markers from the electronics to the channel start. At stations along a bending path it
// takes a thin slab of the vent's reference model and picks the slab vertex farthest in a
// direction that changes with the path. A last marker outside the start ends the row.
bool TOExtractChannel::AutoFillVent(TSysModel& Model) {
  using namespace extractchannel_detail;
  if (!Traced || FilteredCentres.empty() || !Vent || !ElectronicTransformation) return false;
  TSysModel* reference = Vent->ReferenceModel();
  if (!reference) return false;
  const int32_t si = ClampToFiltered(StartStep);
  const TVector3f s = FilteredCentres[size_t(si)];
  const TVector3f d = VectorNormalize3f(DirectionAt(si));
  const TMatrix4x4f m = ElectronicTransformation->GetTransformMatrix();
  const TVector3f o = TranslationOf(m);
  const TVector3f dn = VectorNormalize3f(RotationOf(m, {0, -1, 0}));
  const TVector3f zb = RotationOf(m, {-1, 0, 0});
  // Stays in use when the slice gives no contour.
  TVector3f a{1, 0, 0};
  {
    Model.BuildVertexFacetLinks(/*UsePool=*/true);
    const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&Model, s, d));
    if (layer) NearestContourAxis(*layer, s, a);
  }
  if (VectorDot3f(a, ChannelUpVector) > 0) a = VectorNegate3f(a);
  a = VectorNormalize3f(a);
  // Comes last and so has the final say: a ends up pointing away from zb, even if that turns it
  // back towards the up vector.
  if (VectorDot3f(a, zb) > 0) a = VectorNegate3f(a);
  Vent->ClearMarkers();
  TVector3f p = dn;
  const int32_t modelVertices = reference->Vertices.Count;
  for (int32_t i = 0; i <= 30; ++i) {
    // Stations are measured from the electronics' origin, not from the previous one: i = 0 gives
    // the origin itself and i = 3 a point 12 away along the latest direction.
    const TVector3f q = VectorAdd3f(o, VectorScale3f(p, 4.0f * float(i)));
    const float h = std::fabs(VectorDot3f(VectorSub3f(q, o), dn));
    const float l = std::fabs(VectorDot3f(VectorSub3f(q, s), d));
    // h is the way covered along dn and l the distance left to the start plane. At the origin h is
    // 0, so the path leaves along dn; as l shrinks it bends towards d. With h = 4 and l = 12, dn
    // still weighs three times as much as d.
    p = VectorNormalize3f(VectorAdd3f(VectorScale3f(d, h), VectorScale3f(dn, l)));
    // The 0.1 mm slab: what lies behind the plane through Q (normal -p) and
    // in front of the one 0.1 further on (normal p) is cut away.
    const std::unique_ptr<TSysModel> behind = CutByPlane(*reference, q, VectorNegate3f(p));
    const std::unique_ptr<TSysModel> slab = CutByPlane(*behind, VectorAdd3f(q, VectorScale3f(p, 0.1f)), p);
    // An empty slab means that the path has left the reference model; a slab with the full vertex
    // count means that nothing was cut off. Both end the row.
    if (slab->Vertices.Count == 0 || slab->Vertices.Count == modelVertices) break;
    const TVector3f toward = VectorNormalize3f(VectorSub3f(VectorScale3f(a, h), VectorScale3f(zb, l)));
    const TSysVertex* chosen = nullptr;
    float best = 0;
    for (const TSysVertex* v : slab->Vertices) {
      const float dot = VectorDot3f(v->Position(), toward);
      // The first vertex is taken whatever its value, since all dot products may be negative.
      // Measuring from the world origin shifts them equally and does not change the choice.
      if (!chosen || dot > best) {
        chosen = v;
        best = dot;
      }
    }
    if (!chosen) break;
    const TVector3f marker = VectorSub3f(chosen->Position(), VectorScale3f(zb, 10));
    // Within 2 of the start plane the row ends, and the marker outside takes over.
    if (std::fabs(VectorDot3f(VectorSub3f(marker, s), d)) < 2) break;
    Vent->AddMarker(marker, zb);
    ChannelSamples.push_back(marker);
  }
  Vent->AddMarker(VectorAdd3f(VectorAdd3f(s, VectorScale3f(a, 3.5f)), VectorScale3f(d, 50)), VectorNegate3f(d));
  return true;
}
