/*
 * Cuts or adds one feature on a hearing shell by mesh booleans: a telephone exit, a logo or ID, an
 * electronics lock, a subtracted model or a sticker pocket. The control point is kept as a ray
 * with its hit; picking and dragging set it, and Run replays it on Output to get a position and
 * normal before it hands over to the builder for the type. The sticker needs no control point and
 * finds its place from a base matrix and a side. Builders read the untouched shell from InputCopy
 * and write the result to Output, so Output must already hold the shell when Run starts. A failed
 * component raises an Exception with the text of its step.
 */
#include "hearing/shell/OShapeBoolOperationUnit.h"

#include <cmath>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "tools/qeCreateCylinderComponentA.h"
#include "tools/qeCreateGeometricFigureB.h"

const char* const OShapeBoolOffsetOuterFailedText = "Cannot offset outer shell (kuOffsetSurfaceComponentA1)";
const char* const OShapeBoolOuterCylinderFailedText = "cannot rebuild qeCreateCylinderComponentA1, outer";
const char* const OShapeBoolOuterAndOffsetFailedText = "cannot rebuild puCavityComponentB1, (Cylinder AND OuterOffset)";
// Shared by the telephone exit, logo, lock and model subtraction booleans, so this text alone does
// not tell which of them failed.
const char* const OShapeBoolCavityFailedText = "cannot rebuild puCavityComponentB1";
const char* const OShapeBoolInnerCylinderFailedText = "cannot rebuild qeCreateCylinderComponentA1, inner";
const char* const OShapeBoolFillTipCavityFailedText = "cannot rebuild puCavityComponentB1, 2";
const char* const OShapeBoolStickerExtrusionFailedText =
    "Cannot rebuild qeCreateGeometricFigureB1: Failed to create 3D extrusion of sticker.";
const char* const OShapeBoolStickerCutFailedText =
    "Cannot rebuild puCavityComponentB1: Failed to cut 3D extrusion of sticker.";
const char* const OShapeBoolStickerLargestFailedText =
    "Cannot rebuild ibSubModelSelectionComponentA1: Failed to select largest sub model of cut 3D extrusion.";
const char* const OShapeBoolStickerCarveFailedText = "Cannot rebuild puCavityComponentB1: Failed to carve sticker.";
const char* const OShapeBoolControlPointFailedText = "cannot rebuild voSelectionComponentA1";

namespace {

// The boolean of A and B into Out by the form's cavity settings; raises
// Failure when the component fails.
void OShapeBoolCavity(TSysModel& a, TSysModel& b, TSysModel& out, TCavityMethod method, const char* failure) {
  // An empty result is no failure here. Callers that pass a result on to another boolean test its
  // facet count first, while OShapeBoolCylinder below treats an empty model as an error.
  TpuCavityComponentB cavity;
  cavity.IModel = &a;
  cavity.ProbeModel = &b;
  cavity.OModel = &out;
  cavity.CavityMethod = method;
  cavity.MinVertexDist = 1e-4;
  cavity.UseCutLimits = false;
  cavity.CreateCutBoundaries = true;
  if (cavity.Execute() != 0) throw Exception(failure);
}

// A cylinder along Axis from Start into Model; raises Failure.
void OShapeBoolCylinder(TSysModel& model, const TVector3f& start, const TVector3f& axis, float height, float diameter,
                        bool fillet, float filletRadius, float precision, const char* failure) {
  TqeCreateCylinderComponentA c;
  c.Model = &model;
  c.Origin = start;
  c.Normal = axis;
  c.CylinderHeight = height;
  c.CylinderDiameterTop = diameter;
  c.CylinderDiameterBottom = diameter;
  c.CylinderSlices = 1;
  c.FilletCylinder = fillet;
  c.FilletRadius = filletRadius;
  c.Precision = precision;
  if (c.Execute() != 0 || model.Facets.Count == 0) throw Exception(failure);
}

// The first crossing of the ray with the model; nil when it misses.
TSysFacet* OShapeBoolCast(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  // The negated comparison also turns away a direction with NaN components. Hit holds a crossing
  // only when a facet is returned, so callers test the facet first.
  if (model.Facets.Count == 0 || !(VectorLength3f(direction) > 0)) return nullptr;
  TSysFacet* facet = nullptr;
  model.Facets.GetSearchCube()->IntersectSegment(origin, direction, facet, hit);
  return facet;
}

// Last step of the builders that changed Output: booleans leave new facets, so the normals are
// recalculated and the model is marked for a new render.
void OShapeBoolFinish(TSysModel& output) {
  output.RecalcNormals(nullptr, true, true);
  output.RenderInvalid = 1;
}

// The squared distance from Q to the line through P along Dir.
float OShapeBoolSqrDistanceToLine(const TVector3f& q, const TVector3f& p, const TVector3f& dir) {
  // Uses |d x dir|² / |dir|², so Dir need not be of unit length. With Q (0, 3, 0), P at the origin
  // and Dir (2, 0, 0) the cross product is (0, 0, -6), and 36 / 4 gives 9. A zero Dir falls back
  // to the squared distance to P, which avoids the division by zero.
  const float l2 = VectorSqrLength3f(dir);
  const TVector3f d = VectorSub3f(q, p);
  if (!(l2 > 0)) return VectorSqrLength3f(d);
  const TVector3f c = VectorCross3f(d, dir);
  return VectorSqrLength3f(c) / l2;
}

}  // namespace

// ---- Free helpers

TMatrix4x4f OShapeBoolPlacementMatrix(const TVector3f& P, const TVector3f& Direction) {
  // Direction becomes the frame's y axis and P its origin, with the axes in the matrix columns.
  // Direction (0, 1, 0) gives x (1, 0, 0) and z (0, 0, 1), so the rotation part is the identity.
  // Along (0, 0, 1) the substitute rule gives x (0, -1, 0) and z (-1, 0, 0), still right-handed.
  const TVector3f y = VectorNormalize3f(Direction);
  TVector3f x = VectorCross3f(y, {0, 0, 1});
  // A direction along z gives no X by that rule; the frame would be
  // degenerate, so the x axis of the world stands in for z there.
  if (VectorLength3f(x) < 1e-6f) x = VectorCross3f({1, 0, 0}, y);
  x = VectorNormalize3f(x);
  const TVector3f z = VectorNormalize3f(VectorCross3f(x, y));
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0] = {x.X, y.X, z.X, P.X};
  m[1] = {x.Y, y.Y, z.Y, P.Y};
  m[2] = {x.Z, y.Z, z.Z, P.Z};
  m[3] = {0, 0, 0, 1};
  return m;
}

// Gives, in the sticker base's own coordinates, a point A 40 out from the centre C, and U 10 above
// C along y. OffsetY shifts all three up and OffsetX shifts them sideways: front with offsets 3
// and 2 gives A (40, 2, 3), C (0, 2, 3) and U (0, 12, 3). Front and rear, like left and right, are
// half turns of each other about y, hence the negated offset. An unknown side answers false and
// leaves the points unset.
bool OShapeBoolStickerPoints(int32_t Side, float OffsetX, float OffsetY, TVector3f& A, TVector3f& C, TVector3f& U) {
  const float x = OffsetX, y = OffsetY;
  switch (Side) {
    case sbsFront:
      A = {40, y, x};
      C = {0, y, x};
      U = {0, y + 10, x};
      return true;
    case sbsRear:
      A = {-40, y, -x};
      C = {0, y, -x};
      U = {0, y + 10, -x};
      return true;
    case sbsLeft:
      A = {-x, y, -40};
      C = {-x, y, 0};
      U = {-x, y + 10, 0};
      return true;
    case sbsRight:
      A = {x, y, 40};
      C = {x, y, 0};
      U = {x, y + 10, 0};
      return true;
    default:
      return false;
  }
}

// Makes a ray from the base's y axis towards one side. Side and Origin share the same y, so their
// difference is a pure sideways vector and OffsetY moves only the start. An unknown side answers
// false before any output is written.
bool OShapeBoolInsideTagRay(const TMatrix4x4f& Base, int32_t Side, float OffsetX, float OffsetY, TVector3f& Origin,
                            TVector3f& Direction, TVector3f& Up) {
  const float y = OffsetY;
  TVector3f side;
  switch (Side) {
    case sbsFront:
      side = {1, y, 0};
      break;
    case sbsRear:
      side = {-1, y, 0};
      break;
    case sbsLeft:
      side = {0, y, 1};
      break;
    case sbsRight:
      side = {0, y, -1};
      break;
    default:
      return false;
  }
  Origin = PointTransform4x4f({0, y, 0}, Base);
  Up = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, y + 1, 0}, Base), Origin));
  const TVector3f d = VectorSub3f(PointTransform4x4f(side, Base), Origin);
  // OffsetX turns the ray about Up instead of shifting its origin: an OffsetX of 20 gives an angle
  // value of 20 * 9 / 180 = 1.
  const float angle = float(double(OffsetX) * 9.0 / 180.0);
  Direction = VectorRotate4x4f(d, AxisAngleMatrix4x4f(Up, angle));
  return true;
}

// For perpendicular unit X and Y the axes -X, X x Y and Y form a right-handed set, so the logo is
// turned and not mirrored: X (1, 0, 0) and Y (0, 1, 0) give (-1, 0, 0), (0, 0, 1) and (0, 1, 0).
// The frame is built at the origin and P is then added to the translation column.
TMatrix4x4f OShapeBoolLogoFrame(const TVector3f& X, const TVector3f& Y, const TVector3f& P) {
  TMatrix4x4f m{}, inverse{};
  MatrixFromAxes(VectorNegate3f(X), VectorCross3f(X, Y), Y, m, inverse, {0, 0, 0});
  m[0].W += P.X;
  m[1].W += P.Y;
  m[2].W += P.Z;
  return m;
}

// ---- The operation

TOShapeBoolOperation::TOShapeBoolOperation() {
  FControlPoints.Selection = false;
  FControlPoints.GridSize = 1.0f;
}

TOShapeBoolOperation::~TOShapeBoolOperation() { FControlPoints.ClearSelections(); }

// Answers nil unless exactly one selection is stored. The methods below keep that count at zero or
// one by clearing before they store.
TssaClosestSelection* TOShapeBoolOperation::ControlPoint() const {
  if (FControlPoints.Count != 1) return nullptr;
  TssaSelectionPtr* s = FControlPoints.GetSelection(0);
  return s ? s->DataAs<TssaClosestSelection>() : nullptr;
}

// The former point is dropped before the new ray is tried, so a miss or an empty model leaves no
// control point at all. True means that both a hit and its facet are known.
bool TOShapeBoolOperation::PickControlPoint(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction) {
  FControlPoints.ClearSelections();
  if (Model.Facets.Count == 0) return false;
  FControlPoints.IModel = nullptr;
  FControlPoints.OModel = &Model;
  // Stored, not marked: a marked facet would stay selected on the shell
  // (and show) wherever the point is dragged to; the hit is found either way.
  FControlPoints.StoreClosest(Origin, Direction);
  TssaClosestSelection* c = ControlPoint();
  if (c && c->Found && c->HitFacet) return true;
  FControlPoints.ClearSelections();
  return false;
}

void TOShapeBoolOperation::SetControlPointRay(const TVector3f& Origin, const TVector3f& Direction) {
  FControlPoints.ClearSelections();
  // Stored on no model: the next rebuild replays it.
  TSysModel* output = FControlPoints.OModel;
  // Taken away for the store alone and put back afterwards, so that the ray is not tried on the
  // model of an earlier pick.
  FControlPoints.OModel = nullptr;
  FControlPoints.StoreClosest(Origin, Direction);
  FControlPoints.OModel = output;
}

void TOShapeBoolOperation::ClearControlPoint() { FControlPoints.ClearSelections(); }

bool TOShapeBoolOperation::GrabsControlPoint(const TVector3f& Origin, const TVector3f& Direction) const {
  const TssaClosestSelection* c = ControlPoint();
  if (!c || !c->Found) return false;
  // Both sides are squared distances, which saves a root. The distance is taken to the whole line,
  // so the length of Direction does not matter.
  return OShapeBoolSqrDistanceToLine(c->HitPoint, Origin, Direction) < kGrabSqrDistance;
}

// Remembers how far the grabbed spot lies from the control point, so that the point does not jump
// to the cursor when the drag begins. Call it before DragControlPoint, which adds this offset to
// each ray.
void TOShapeBoolOperation::StartDrag(const TVector3f& SurfacePoint) {
  const TssaClosestSelection* c = ControlPoint();
  FGrabOffset = c ? VectorSub3f(c->HitPoint, SurfacePoint) : TVector3f{0, 0, 0};
}

bool TOShapeBoolOperation::DragControlPoint(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction) {
  TssaClosestSelection* c = ControlPoint();
  if (!c) return false;
  // The ray is shifted parallel to itself. With the point at (5, 0, 0) grabbed at (4.5, 0, 0) the
  // offset is (0.5, 0, 0), and a ray from (4.5, 0, 20) is cast from (5, 0, 20).
  const TVector3f start = VectorAdd3f(Origin, FGrabOffset);
  TVector3f hit;
  TSysFacet* facet = OShapeBoolCast(Model, start, Direction, hit);
  // Leaving here on a miss keeps the last good point, because nothing has been written yet.
  if (!facet) return false;
  // The shifted ray is stored along with the hit, since Run replays the selection and must arrive
  // at the same spot.
  c->Point = start;
  c->Direction = Direction;
  c->HitPoint = hit;
  c->HitFacet = facet;
  c->Found = true;
  return true;
}

// Turns three unprojected points into the unit directions from P0 to PX and to PY. They are not
// made perpendicular here, while OShapeBoolLogoFrame needs perpendicular axes for an undistorted
// frame.
void TOShapeBoolOperation::AxesFromUnprojection(const TVector3f& P0, const TVector3f& PX, const TVector3f& PY,
                                                TVector3f& X, TVector3f& Y) {
  X = VectorNormalize3f(VectorSub3f(PX, P0));
  Y = VectorNormalize3f(VectorSub3f(PY, P0));
}

// Replays the control point and calls the builder for the type. Without a control point, or when
// the replay finds no facet, Output stays as it was passed in; the sticker type is handled apart
// at the end.
void TOShapeBoolOperation::Run(TSysModel& InputCopy, TSysModel& Output) {
  const TOShapeBoolType type = static_cast<TOShapeBoolType>(Settings.Type);
  if (FControlPoints.Count == 1 && type != TOShapeBoolType::sbtSticker) {
    // The hit facets belong to the model the point is replayed on.
    FControlPoints.IModel = nullptr;
    FControlPoints.OModel = &Output;
    if (FControlPoints.Execute() != 0) throw Exception(OShapeBoolControlPointFailedText);
    TssaClosestSelection* c = ControlPoint();
    if (c && c->Found && c->HitFacet) {
      // Position and normal are copied out before a builder runs, because the builders rewrite
      // Output, which owns the hit facet.
      const TVector3f p = c->HitPoint;
      const TVector3f n = VectorNormalize3f(c->HitFacet->Normal);
      switch (type) {
        case TOShapeBoolType::sbtTelephoneExit:
          BuildTelephoneExit(InputCopy, Output, p, n);
          break;
        case TOShapeBoolType::sbtLogo:
          BuildLogo(InputCopy, Output, p, false);
          break;
        case TOShapeBoolType::sbtUniqueID:
          BuildLogo(InputCopy, Output, p, true);
          break;
        case TOShapeBoolType::sbtElectronicsLock:
          BuildElectronicsLock(InputCopy, Output, n);
          break;
        case TOShapeBoolType::sbtModelSubtract:
          // Set before the callback runs, so that the callback can already read the new position.
          // When it answers nil nothing is subtracted, yet Output is still finished.
          VolumeControl.D = p;
          if (PlaceModelSubtract)
            if (TSysModel* model = PlaceModelSubtract()) BuildModelSubtract(InputCopy, Output, *model);
          OShapeBoolFinish(Output);
          break;
        default:
          break;
      }
    } else if (type == TOShapeBoolType::sbtModelSubtract) {
      // A ray that no longer finds the shell leaves no control point.
      FControlPoints.ClearSelections();
    }
  }
  // Outside the control point branch because the sticker is placed by its side and offsets. This
  // builder also runs when there is nothing to carve, and then copies the input to Output.
  if (type == TOShapeBoolType::sbtSticker) BuildSticker(InputCopy, Output);
}

// Bores a hole along the inward normal at P, either through an added tube or through a filled tip.
// In both ways the bore is subtracted last, so that it also passes through the material just
// added; uniting afterwards would close it again.
void TOShapeBoolOperation::BuildTelephoneExit(TSysModel& InputCopy, TSysModel& Output, const TVector3f& P,
                                              const TVector3f& N) {
  const TOShapeBoolSettings& s = Settings;
  const TVector3f axis = VectorNegate3f(N);
  if (PlacePhoneExit) PlacePhoneExit(P, axis);
  TSysModel bore;
  // The bore starts outside the surface, and that lead is added to its length so that the depth
  // below P does not depend on it. A start offset of 2, a factor of 1.5 and a height of 10 give a
  // length of 17, which ends 15 below P.
  OShapeBoolCylinder(bore, VectorAdd3f(P, VectorScale3f(N, s.ExitInnerStartOffset)), axis,
                     s.ExitInnerStartOffset + s.ExitInnerHeightFactor * s.ExitHeight, s.ExitInnerDiameter, false, 1.0f,
                     s.ExitInnerAccuracy, OShapeBoolInnerCylinderFailedText);
  if (!s.FilledTip) {
    // The offset of the outer shell is made once and reused by later rebuilds. The cache does not
    // notice a changed OuterModel, so FreeOuterOffset has to be called then.
    if (OuterModel && OuterModel->Facets.Count > 0 && !FOuterOffset) {
      auto offset = std::make_unique<TSysModel>();
      TkuOffsetSurfaceComponentA o;
      o.IModel = OuterModel;
      o.OModel = offset.get();
      o.Offset = kOuterOffset;
      if (o.Execute() != 0 || offset->Facets.Count == 0) throw Exception(OShapeBoolOffsetOuterFailedText);
      // The winding is reversed first and the normals are recalculated after it, so that they
      // agree with the flipped facets.
      offset->Facets.FlipFacets();
      offset->RecalcNormals(nullptr, true, true);
      // Stored only after every step succeeded: a failure leaves the cache empty and the next
      // rebuild tries again.
      FOuterOffset = std::move(offset);
    }
    TSysModel tube;
    OShapeBoolCylinder(tube, VectorAdd3f(P, VectorScale3f(N, s.ExitOuterStartOffset)), axis,
                       s.ExitOuterStartOffset + s.ExitHeight, s.ExitOuterDiameter, s.ExitFilletRadius > 0,
                       s.ExitFilletRadius, s.ExitOuterAccuracy, OShapeBoolOuterCylinderFailedText);
    TSysModel clipped;
    // Points at the whole tube, or at its part common with the offset outer shell when there is
    // one. Both models are locals of this block, so the pointer must not outlive it.
    TSysModel* addition = &tube;
    if (FOuterOffset && OuterModel) {
      OShapeBoolCavity(tube, *FOuterOffset, clipped, cmAND, OShapeBoolOuterAndOffsetFailedText);
      addition = &clipped;
    }
    TSysModel united;
    // The common part can be empty. The union is then skipped and the plain shell goes on to the
    // bore.
    if (addition->Facets.Count > 0)
      OShapeBoolCavity(InputCopy, *addition, united, cmOR, OShapeBoolCavityFailedText);
    else
      united.Assign(InputCopy);
    OShapeBoolCavity(united, bore, Output, cmSUB, OShapeBoolCavityFailedText);
  } else {
    TSysModel filled;
    filled.Assign(InputCopy);
    // The plane lies ExitHeight below the surface: P (0, 0, 10), N (0, 0, 1) and a height of 4 put
    // it through (0, 0, 6). The cut and the closing share this point and normal, so that the cap
    // fits the rim. Both work in place on the copy and leave InputCopy whole.
    const TVector3f planePoint = VectorSub3f(P, VectorScale3f(N, s.ExitHeight));
    TwyPlaneCutComponentA cut;
    cut.OModel = &filled;
    cut.PlaneCutType = pct_HAFillTip;
    cut.PlaneNormal = N;
    cut.PlanePoint = planePoint;
    if (cut.Execute() != 0)
      throw Exception(cut.MessageText.empty() ? OShapeBoolFillTipCavityFailedText : cut.MessageText);
    TkuClosePlanarHoleComponentA close;
    close.OModel = &filled;
    close.EdgeLengthStatistics = elsCalculatedValues;
    // The closing takes the cut's own normal: it walks the rim the cut
    // left in the winding of the remaining facets.
    close.PlaneNormal = N;
    close.PlanePoint = planePoint;
    if (close.Execute() != 0)
      throw Exception(close.MessageText.empty() ? OShapeBoolFillTipCavityFailedText : close.MessageText);
    filled.RecalcNormals(nullptr, true, true);
    OShapeBoolCavity(filled, bore, Output, cmSUB, OShapeBoolFillTipCavityFailedText);
  }
  OShapeBoolFinish(Output);
}

// Puts the logo or ID shape at P in the stored axes and joins it with the shell. The ID is united
// whatever the logo mode is. A missing or empty source, or logo mode lmNone, returns with Output
// unchanged.
void TOShapeBoolOperation::BuildLogo(TSysModel& InputCopy, TSysModel& Output, const TVector3f& P, bool UniqueID) {
  TSysModel* source = UniqueID ? IDSource.get() : LogoSource.get();
  if (!source || source->Facets.Count == 0) return;
  if (!UniqueID && Settings.LogoMode == TOShapeBoolLogoMode::lmNone) return;
  const TVector3f x = UniqueID ? IDAxisX : LogoAxisX;
  const TVector3f y = UniqueID ? IDAxisY : LogoAxisY;
  TSysModel shape;
  shape.Assign(*source);
  shape.TransformBy(OShapeBoolLogoFrame(x, y, P), true);
  shape.RecalcNormals(nullptr, true, true);
  // The same vector as the second axis of the logo frame, so the stamp shifts below run along the
  // shape's own axis and not along the facet normal.
  const TVector3f up = VectorCross3f(x, y);
  if (UniqueID) {
    OShapeBoolCavity(InputCopy, shape, Output, cmOR, OShapeBoolCavityFailedText);
  } else {
    switch (Settings.LogoMode) {
      case TOShapeBoolLogoMode::lmTrough:
        OShapeBoolCavity(InputCopy, shape, Output, cmSUB, OShapeBoolCavityFailedText);
        break;
      case TOShapeBoolLogoMode::lmPositiveStamp: {
        TSysModel inside;
        // The part of the shape inside the shell has the shell's surface as its top. Lifted by the
        // shift and united, it stands out by an even height that follows the curve: with a surface
        // at z = 0, a shape from -1 to 1 and a shift of 0.5, the piece from -1 to 0 moves to -0.5
        // to 0.5.
        OShapeBoolCavity(shape, InputCopy, inside, cmAND, OShapeBoolCavityFailedText);
        inside.Vertices.Translate(VectorScale3f(up, kStampShift));
        inside.RecalcNormals(nullptr, true, true);
        OShapeBoolCavity(InputCopy, inside, Output, cmOR, OShapeBoolCavityFailedText);
        break;
      }
      case TOShapeBoolLogoMode::lmNegativeStamp: {
        TSysModel outside;
        // The reverse of the positive stamp: the part outside the shell has the surface as its
        // bottom. Sunk by the shift and subtracted, it leaves a recess whose floor follows the
        // surface.
        OShapeBoolCavity(shape, InputCopy, outside, cmSUB, OShapeBoolCavityFailedText);
        outside.Vertices.Translate(VectorScale3f(up, -kStampShift));
        outside.RecalcNormals(nullptr, true, true);
        OShapeBoolCavity(InputCopy, outside, Output, cmSUB, OShapeBoolCavityFailedText);
        break;
      }
      default:
        return;
    }
  }
  OShapeBoolFinish(Output);
}

// Adds the outer lock body and then subtracts the inner one. The control point lends only its
// normal here; the position comes from ELockTemplate. Without the template or either source model
// Output is left as it is.
void TOShapeBoolOperation::BuildElectronicsLock(TSysModel& InputCopy, TSysModel& Output, const TVector3f& N) {
  if (!HasELockTemplate || !ELockOuterSource || !ELockInnerSource || ELockOuterSource->Facets.Count == 0 ||
      ELockInnerSource->Facets.Count == 0)
    return;
  TSysModel outer, inner;
  outer.Assign(*ELockOuterSource);
  inner.Assign(*ELockInnerSource);
  outer.TransformBy(ELockTemplate, true);
  inner.TransformBy(ELockTemplate, true);
  outer.RecalcNormals(nullptr, true, true);
  inner.RecalcNormals(nullptr, true, true);
  TSysModel bounded;
  TSysModel* addition = &outer;
  if (ELockBoundingModel && ELockBoundingModel->Facets.Count > 0) {
    // Bounding comes before the shift below, so the bounded body ends up displaced from the
    // bounding surface by that shift.
    OShapeBoolCavity(outer, *ELockBoundingModel, bounded, cmAND, OShapeBoolCavityFailedText);
    addition = &bounded;
  }
  // Pushes the added body into the shell against the normal. The inner body is not moved and stays
  // where the template puts it.
  addition->Vertices.Translate(VectorScale3f(N, -kStampShift));
  addition->RecalcNormals(nullptr, true, true);
  TSysModel united;
  if (addition->Facets.Count > 0)
    OShapeBoolCavity(InputCopy, *addition, united, cmOR, OShapeBoolCavityFailedText);
  else
    united.Assign(InputCopy);
  // Subtracted after the union, so that the inner space is cut out of the shell and the added body
  // alike.
  OShapeBoolCavity(united, inner, Output, cmSUB, OShapeBoolCavityFailedText);
  OShapeBoolFinish(Output);
}

// Carves a pocket of even depth: a prism is raised at the surface, its part outside the shell is
// kept, sunk by the sticker depth and subtracted.
void TOShapeBoolOperation::BuildSticker(TSysModel& InputCopy, TSysModel& Output) {
  // Dropped first, so that a rebuild that ends without a sticker does not keep the prism of an
  // earlier one.
  FStickerPrism.reset();
  const TOShapeBoolSettings& s = Settings;
  TVector3f a, c, u;
  if (SuppressSticker || !HasStickerBase || InputCopy.Facets.Count == 0 ||
      !OShapeBoolStickerPoints(s.StickerPlacement, s.StickerOffsetX, s.StickerOffsetY, a, c, u)) {
    Output.Assign(InputCopy);
    return;
  }
  a = PointTransform4x4f(a, StickerBase);
  c = PointTransform4x4f(c, StickerBase);
  u = PointTransform4x4f(u, StickerBase);
  const TVector3f d = VectorSub3f(a, c);
  // The ray starts 40 mm out from the centre and looks back at it: the
  // first surface it meets is the side's outside.
  TVector3f h0;
  TSysFacet* facet = OShapeBoolCast(InputCopy, a, VectorNegate3f(d), h0);
  if (!facet) {
    Output.Assign(InputCopy);
    return;
  }
  const TVector3f f = VectorNormalize3f(facet->Normal);
  // Width, height and normal are built to be mutually perpendicular. For the front side with an
  // identity base, d is (40, 0, 0); a facet normal of (0.8, 0, 0.6) gives w (0.6, 0, -0.8), hDir
  // (0, -1, 0) and n (0.8, 0, 0.6). A facet tilted upwards, (0.8, 0.6, 0), gives n (1, 0, 0): the
  // prism follows a turn about the up axis but not that tilt.
  const TVector3f w = VectorNormalize3f(VectorCross3f(VectorSub3f(u, c), f));
  const TVector3f hDir = VectorNormalize3f(VectorCross3f(w, d));
  const TVector3f n = VectorNormalize3f(VectorCross3f(hDir, w));
  FStickerSurfacePoint = h0;
  FStickerNormal = n;
  const TVector3f hh = VectorScale3f(hDir, s.StickerHeight / 2);
  const TVector3f ww = VectorScale3f(w, s.StickerWidth / 2);
  auto prism = std::make_unique<TSysModel>();
  {
    TqeCreateGeometricFigureB figure;
    figure.Reset();
    figure.OModel = prism.get();
    // The corners go round the rectangle in order, half a height and half a width from the hit
    // point, as the closed outline needs. A height of 10 and a width of 20 reach 5 and 10 to each
    // side.
    figure.AddPoint(VectorSub3f(VectorSub3f(h0, hh), ww));
    figure.AddPoint(VectorSub3f(VectorAdd3f(h0, hh), ww));
    figure.AddPoint(VectorAdd3f(VectorAdd3f(h0, hh), ww));
    figure.AddPoint(VectorAdd3f(VectorSub3f(h0, hh), ww));
    figure.Direction = n;
    figure.Height = s.StickerDepth * kStickerHeightFactor;
    figure.HeightLayers = kStickerLayers;
    figure.RefineInput = true;
    figure.RefineNumber = 3;
    figure.CyclicList = true;
    figure.CloseTop = true;
    figure.CloseBottom = true;
    if (figure.Execute() != 0 || prism->Facets.Count == 0) throw Exception(OShapeBoolStickerExtrusionFailedText);
  }
  prism->Vertices.Translate(VectorScale3f(n, kStickerShiftFactor * s.StickerDepth));
  prism->RecalcNormals(nullptr, true, true);
  // A copy of the full prism, taken after its shift and before the shell is cut from it.
  FStickerPrism = std::make_unique<TSysModel>();
  FStickerPrism->Assign(*prism);
  TSysModel outside;
  // What remains outside has the shell's surface as its lower face, which later becomes the floor
  // of the pocket.
  OShapeBoolCavity(*prism, InputCopy, outside, cmSUB, OShapeBoolStickerCutFailedText);
  {
    TibSubModelSelectionComponentA largest;
    largest.OModel = &outside;
    largest.Mode = 0;
    // Emptiness is tested before and after the selection: the cut may leave nothing, and so may
    // the choice of a sub model. Keeping one piece prevents stray fragments from carving marks
    // elsewhere.
    if (outside.Facets.Count == 0 || largest.Execute() != 0 || outside.Facets.Count == 0)
      throw Exception(OShapeBoolStickerLargestFailedText);
  }
  // Sunk along the hit facet's normal f, not the prism's n. With the surface at x = 20, f (1, 0,
  // 0) and a depth of 1, the piece starts at 19 and the pocket is 1 deep.
  outside.Vertices.Translate(VectorScale3f(f, -s.StickerDepth));
  outside.RecalcNormals(nullptr, true, true);
  OShapeBoolCavity(InputCopy, outside, Output, cmSUB, OShapeBoolStickerCarveFailedText);
  OShapeBoolFinish(Output);
}

bool TOShapeBoolOperation::BuildVisualCut(TSysModel& Output, const TMatrix4x4f& Matrix, TSysModel& Cut) {
  // The same cut as the vent's top-cut preview.
  Cut.Clear();
  if (!MakeVentTopCutPreview(Output, Matrix, Cut)) return false;
  Cut.RenderInvalid = 1;
  return true;
}

void TOShapeBoolOperation::FreeOuterOffset() { FOuterOffset.reset(); }

// Trims a copy, so the caller's model keeps its shape. When trimming leaves no facets Output is
// not touched; Run finishes Output after this call in either case.
void TOShapeBoolOperation::BuildModelSubtract(TSysModel& InputCopy, TSysModel& Output, TSysModel& Model) {
  TSysModel subtract;
  subtract.Assign(Model);
  if (HasCutTransform) VolumeControlTrimModel(subtract, CutTransform);
  if (subtract.Facets.Count == 0) return;
  OShapeBoolCavity(InputCopy, subtract, Output, cmSUB, OShapeBoolCavityFailedText);
}
