/*
 * Builds a bored fitting into a shell at the point where a stored ray meets it. GetFittingFrame
 * derives a frame from the hit, the tilt-limited direction and a reference axis taken from the
 * outer model. Fit then either cuts the shell flat or joins an outer body to it, and last drills
 * the inner body out. Rebuild runs Fit into a separate result and copies that to the output only
 * on success. The ray is tested against FInputModel, so that pointer must be set before a frame
 * can be had.
 */
#include "hearing/features/OTipFittingsFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/files/SysModelFiles.h"
#include "model/search/SysSearchCubes.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"
#include "tools/qeCreateCylinderComponentA.h"

WB_REGISTER_CLASS(TOTipFittingsFeature);

namespace {

constexpr double kTipFittingDegToRad = 3.14159265358979323846 / 180.0;

// The matrix whose columns are the axes X, Y, Z, with Origin as translation.
TMatrix4x4f TipFittingFrameMatrix(const TVector3f& x, const TVector3f& y, const TVector3f& z, const TVector3f& origin) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    m[r][0] = x[r];
    m[r][1] = y[r];
    m[r][2] = z[r];
    m[r][3] = origin[r];
  }
  return m;
}

// The right-handed turn about the model's Y axis by Degrees.
TMatrix4x4f TipFittingRotationY(float degrees) {
  // At 90 degrees the model's Z axis turns to X and its X axis to -Z, while Y and the origin stay
  // put.
  const double a = double(degrees) * kTipFittingDegToRad;
  const float c = float(std::cos(a));
  const float s = float(std::sin(a));
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0][0] = c;
  m[0][2] = s;
  m[2][0] = -s;
  m[2][2] = c;
  return m;
}

// V turned about the unit axis A by Angle radians, right-handed (Rodrigues).
TVector3f TipFittingTurn(const TVector3f& v, const TVector3f& a, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double d = double(VectorDot3f(a, v)) * (1 - c);
  const TVector3f x = VectorCross3f(a, v);
  return {float(v.X * c + x.X * s + a.X * d), float(v.Y * c + x.Y * s + a.Y * d), float(v.Z * c + x.Z * s + a.Z * d)};
}

// Both vectors must have unit length. Rounding can push their product to something like 1.0000001,
// for which acos gives NaN, hence the clamp.
double TipFittingAngle(const TVector3f& a, const TVector3f& b) {
  return std::acos(std::clamp(double(VectorDot3f(a, b)), -1.0, 1.0));
}

// Turns a component's failure into an exception, which Rebuild reports. The component's own
// message is preferred, and the fixed text fills in when there is none.
void TipFittingCheck(int32_t result, const std::string& message, const char* what) {
  // Positive results are the components' warnings; only -1 is a failure.
  if (result < 0) throw Exception(message.empty() ? std::string(what) : message);
}

// Model cut by the plane (the side Normal points to removed) and the cut
// closed flat.
void TipFittingCutAndClose(TSysModel& model, const TVector3f& point, const TVector3f& normal) {
  TwyPlaneCutComponentA cut;
  cut.OModel = &model;
  cut.PlaneCutType = pct_HAFillTip;
  cut.PlanePoint = point;
  cut.PlaneNormal = normal;
  TipFittingCheck(cut.Execute(), cut.MessageText, "the tip could not be cut");
  // The hole must lie in the plane given here, so point and normal are the same as for the cut.
  TkuClosePlanarHoleComponentA close;
  close.OModel = &model;
  close.PlanePoint = point;
  close.PlaneNormal = normal;
  close.EdgeLengthStatistics = elsCalculatedValues;
  TipFittingCheck(close.Execute(), close.MessageText, "the cut tip could not be closed");
}

// Result := A op B.
void TipFittingBoolean(TSysModel& a, TSysModel& b, TCavityMethod method, TSysModel& result) {
  // The component works on a copy, so A is still whole for the case below. Result must be another
  // object than A, because A is read again after the component has written Result.
  TSysModel copy;
  copy.Assign(a);
  TpuCavityComponentB cavity;
  cavity.IModel = &copy;
  cavity.ProbeModel = &b;
  cavity.OModel = &result;
  cavity.CavityMethod = method;
  TipFittingCheck(cavity.Execute(), cavity.MessageText, "the boolean operation failed");
  // A bore wholly inside the shell crosses nothing, and the boolean then
  // answers the bore alone, turned inside out: the shell is kept around it
  // here, so that the bore becomes the void it is.
  if (method == cmSUB && !cavity.IntersectionsFound && CavityRayInside(b, a)) {
    TSysModel bore;
    bore.Assign(b);
    bore.FlipNormals();
    result.Assign(a);
    result.AppendModel(bore, false);
    result.RecalcNormals(nullptr, true, true);
  }
}

// Base is the centre of one end and the body runs from there along Direction. Both ends get the
// same diameter.
void TipFittingCylinder(TSysModel& model, const TVector3f& base, const TVector3f& direction, float height,
                        float diameter, bool fillet, float filletRadius) {
  TqeCreateCylinderComponentA c;
  c.Model = &model;
  c.Origin = base;
  c.Normal = direction;
  c.CylinderHeight = height;
  c.CylinderDiameterTop = diameter;
  c.CylinderDiameterBottom = diameter;
  c.FilletCylinder = fillet;
  c.FilletRadius = filletRadius;
  c.Precision = 0.02f;
  c.CylinderSlices = 2;
  TipFittingCheck(c.Execute(), c.GetMessageString(), "the fitting cylinder could not be made");
}

// The largest Y of the model's vertices, -1 when that is less or there are
// none.
float TipFittingModelHeight(TSysModel& model) {
  float h = -1.0f;
  for (TSysVertex* v : model.Vertices) h = std::max(h, v->Position().Y);
  return h;
}

}  // namespace

void TOTipFittingsFeature::DeclareProperties(TPropertyTable<TOTipFittingsFeature>& p) {
  WB_PROPERTY(FillTip);
  WB_PROPERTY(InnerTransducerExit);
  WB_PROPERTY(OuterTransducerExit);
  WB_PROPERTY(InnerDiameter);
  WB_PROPERTY(OuterDiameter);
  WB_PROPERTY(FilletRadius);
  WB_PROPERTY(Depth);
  WB_PROPERTY(MaxTilt);
  WB_PROPERTY(Rotation);
  WB_PROPERTY(OffsetHeight);
  WB_PROPERTY_RO(OuterModelName);
}

TOTipFittingsFeature::TOTipFittingsFeature(TAssemblyForm* document) : TOFeature(document) {}

TOTipFittingsFeature::~TOTipFittingsFeature() = default;

// A NaN would spread through the placement matrix into each vertex of the fitting, so it becomes
// no turn at all.
void TOTipFittingsFeature::SetRotation(float value) { Rotation = std::isnan(value) ? 0.0f : value; }

// Squared length against 1e-4: a direction shorter than 0.01 counts as no ray.
bool TOTipFittingsFeature::HasFittingRay() const { return VectorSqrLength3f(FittingRayDirection) > 1e-4f; }

// Leaves both results untouched when it answers false. The normal is passed on as the facet holds
// it, so callers normalise it before measuring angles.
bool TOTipFittingsFeature::IntersectFittingRay(TVector3f& point, TVector3f& facetNormal) const {
  if (!HasFittingRay() || !FInputModel || FInputModel->Facets.Count == 0) return false;
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  FInputModel->Facets.GetSearchCube()->IntersectSegment(FittingRayOrigin, FittingRayDirection, facet, hit);
  if (!facet) return false;
  point = hit;
  facetNormal = facet->Normal;
  return true;
}

void TOTipFittingsFeature::SetFittingDirection(const TVector3f& direction) {
  FittingDirection = VectorNormalize3f(direction);
}

void TOTipFittingsFeature::GetFittingDirection(TVector3f& direction) {
  TVector3f hit{};
  TVector3f n{};
  if (!IntersectFittingRay(hit, n)) {
    direction = FittingDirection;
    return;
  }
  n = VectorNormalize3f(n);
  // On the first use the surface normal becomes the stored direction, so this getter can change
  // the feature.
  if (VectorSqrLength3f(FittingDirection) == 0.0f) FittingDirection = n;
  direction = FittingDirection;
  if (MaxTilt < 1e-4f) {
    // With no tilt allowed the answer follows the surface, but the stored direction stays and
    // counts again once MaxTilt is raised.
    direction = n;
    return;
  }
  const TVector3f stored = VectorNormalize3f(FittingDirection);
  const double limit = double(MaxTilt) * 3.14159265358979323846 / 180.0;
  const double angle = std::acos(std::clamp(double(VectorDot3f(n, stored)), -1.0, 1.0));
  if (angle <= limit) return;
  // The unit vector across n in the plane of n and the stored direction.
  TVector3f across = VectorSub3f(stored, VectorScale3f(n, VectorDot3f(n, stored)));
  // The stored direction lies along the normal or straight against it, so there is no side to lean
  // towards and the normal is taken.
  if (VectorSqrLength3f(across) < 1e-12f) {
    direction = n;
    return;
  }
  across = VectorNormalize3f(across);
  // Leans from the normal towards the stored direction by exactly the limit. With MaxTilt 20 and a
  // stored direction 50 degrees off, this gives 0.940 of the normal plus 0.342 of across. The
  // stored direction is not shortened, so a larger MaxTilt later lets more of it through.
  direction = VectorNormalize3f(
      VectorAdd3f(VectorScale3f(n, float(std::cos(limit))), VectorScale3f(across, float(std::sin(limit)))));
}

// Stores a direction and, where it leans too far, replaces it by one at right angles to the guide
// axis that keeps to the limit if such a one exists. Without a hit there is no normal to measure
// from, and the direction is stored as given.
void TOTipFittingsFeature::SetFittingDirectionLimited(const TVector3f& direction, const TVector3f& guideAxis) {
  SetFittingDirection(direction);
  TVector3f hit{};
  TVector3f n{};
  if (!IntersectFittingRay(hit, n)) return;
  n = VectorNormalize3f(n);
  if (MaxTilt < 1e-4f) {
    FittingDirection = n;
    return;
  }
  const double m = double(MaxTilt) * kTipFittingDegToRad;
  if (TipFittingAngle(n, FittingDirection) <= m) return;
  const TVector3f g = VectorNormalize3f(guideAxis);
  // The normal with its part along the guide axis removed: of all directions at right angles to
  // that axis, the one nearest to the normal.
  TVector3f across = VectorSub3f(n, VectorScale3f(g, VectorDot3f(n, g)));
  // A normal along the guide axis leaves no direction across it to prefer.
  if (VectorSqrLength3f(g) < 1e-12f || VectorSqrLength3f(across) < 1e-12f) return;
  across = VectorNormalize3f(across);
  // Turning across by p about the guide axis gives an angle to the normal whose cosine is cos(f) *
  // cos(p). Setting that equal to cos(m) leads to sin(p)^2 = sin(m)^2 - tan(f)^2 * cos(m)^2, the
  // value q below. For f = 10 and m = 20 degrees p is about 17.4; for f = 0 it equals m.
  const double f = TipFittingAngle(n, across);
  const double sm = std::sin(m);
  const double cm = std::cos(m);
  const double tf = std::tan(f);
  // When the plane across the guide axis lies farther than MaxTilt from the
  // normal everywhere, its nearest direction (p = 0) is the best there is.
  const double q = std::max(0.0, sm * sm - tf * tf * cm * cm);
  const double p = std::asin(std::min(1.0, std::sqrt(q)));
  const TVector3f plus = VectorNormalize3f(TipFittingTurn(across, g, p));
  const TVector3f minus = VectorNormalize3f(TipFittingTurn(across, g, -p));
  // Both turns are equally far from the normal, so the one nearer to the requested direction wins
  // and the fitting stays on the side that was asked for.
  const TVector3f stored = FittingDirection;
  const float dPlus = VectorLength3f(VectorSub3f(plus, stored));
  const float dMinus = VectorLength3f(VectorSub3f(minus, stored));
  FittingDirection = dPlus < dMinus ? plus : minus;
}

// A missing or empty inner model counts as not hit.
bool TOTipFittingsFeature::HitsInnerModel(const TVector3f& origin, const TVector3f& direction) {
  if (!InnerModelFeature) return false;
  TSysModel* model = InnerModelFeature->GetModel();
  if (!model || model->Facets.Count == 0) return false;
  return RayHitsModel(origin, direction, model);
}

void TOTipFittingsFeature::GetRotationReference(TVector3f& axis) {
  // X stands as the answer for each early return below, so callers always get a usable axis.
  axis = {1, 0, 0};
  if (!OuterModelFeature) return;
  TSysModel* outer = OuterModelFeature->GetModel();
  TVector3f hit{};
  TVector3f n{};
  if (!outer || outer->Facets.Count == 0 || !IntersectFittingRay(hit, n)) return;
  n = VectorNormalize3f(n);
  // The section plane lies one unit back along the normal from the hit, so that it passes through
  // the outer model instead of just touching it at the surface.
  const TVector3f q = VectorSub3f(hit, n);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(outer, q, n));
  if (!layer) return;
  // The plane may cut the model in several places; the contour with the vertex closest to the
  // fitting is the one that counts.
  const TvoSlice* nearest = nullptr;
  float best = 0;
  for (const TvoSlice* slice : *layer)
    for (const TvoSliceVertex* v : *slice) {
      const float d = VectorSqrLength3f(VectorSub3f(v->Position, q));
      if (!nearest || d < best) {
        nearest = slice;
        best = d;
      }
    }
  if (!nearest || nearest->Count < 2) return;
  // Holds the vertices that the list points to, so it has to live until the analysis is done.
  TSysModel points;
  TList list;
  for (const TvoSliceVertex* v : *nearest) list.Add(points.AddVertex(v->Position));
  TVector3f centre{}, a1{}, a2{}, a3{};
  float e1 = 0, e2 = 0, e3 = 0;
  a1 = axis;
  CalcPCAOfPoints(list, centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/true);
  // Contours without a clear main axis may give NaN or a vector that is too short; X is then kept.
  if (std::isfinite(a1.X) && std::isfinite(a1.Y) && std::isfinite(a1.Z) && VectorSqrLength3f(a1) > 0.5f) axis = a1;
}

// Y points into the shell, against the fitting direction, and the origin lies OffsetHeight along
// that direction from the hit. X is the reference axis with its part along Y removed. For a
// fitting direction (0,0,1) and the reference (1,0,0) the columns are X = (1,0,0), Y = (0,0,-1)
// and Z = (0,1,0). The frame is left untouched when there is no hit.
bool TOTipFittingsFeature::GetFittingFrame(TMatrix4x4f& frame) {
  TVector3f hit{};
  TVector3f n{};
  if (!IntersectFittingRay(hit, n)) return false;
  TVector3f d{};
  GetFittingDirection(d);
  if (VectorSqrLength3f(d) < 1e-12f) d = VectorNormalize3f(n);
  const TVector3f o = VectorAdd3f(hit, VectorScale3f(d, OffsetHeight));
  TVector3f a{};
  GetRotationReference(a);
  const TVector3f y = VectorScale3f(d, -1.0f);
  TVector3f z = VectorCross3f(a, y);
  // A reference along the axis gives no turn: take another one across it.
  if (VectorSqrLength3f(z) < 1e-10f)
    z = VectorCross3f(std::fabs(y.X) < 0.9f ? TVector3f{1, 0, 0} : TVector3f{0, 0, 1}, y);
  z = VectorNormalize3f(z);
  const TVector3f x = VectorCross3f(y, z);
  frame = TipFittingFrameMatrix(x, y, z, o);
  return true;
}

bool TOTipFittingsFeature::GetPlacementMatrix(TMatrix4x4f& placement) {
  TMatrix4x4f frame{};
  if (!GetFittingFrame(frame)) return false;
  // The turn stands on the right, so it acts first, about the model's own Y axis, and the origin
  // stays where it is. In the other order the fitting would swing around the world's Y axis. Fit
  // forms the same product, and the two must agree.
  placement = MatrixMultiply4x4f(frame, TipFittingRotationY(Rotation));
  return true;
}

// ---- Links

std::string TOTipFittingsFeature::GetOuterModelName() const {
  return OuterModelFeature ? OuterModelFeature->DisplayName() : std::string();
}

// A null model just removes the link. The slot is emptied before the new dependency is tried, so a
// refused one leaves no link rather than the old one.
void TOTipFittingsFeature::SetModelLink(TPModelFeature*& slot, TPModelFeature* model) {
  if (slot == model) return;
  if (slot) slot->RemoveDependantFeature(this);
  slot = nullptr;
  if (model && model->AddDependantFeature(this) != 0) slot = model;
}

void TOTipFittingsFeature::LinkFeature(TFeature* feature) {
  TOFeature::LinkFeature(feature);
  auto* model = dynamic_cast<TPModelFeature*>(feature);
  if (!model) return;
  // The first model linked becomes the outer one; a further one becomes the inner one and replaces
  // any inner model already there.
  if (!OuterModelFeature)
    SetModelLink(OuterModelFeature, model);
  else
    SetModelLink(InnerModelFeature, model);
  if (IFeatureEditor* form = GetForm(); form && form->GetVisible()) form->FeatureFormShown();
}

void TOTipFittingsFeature::UnlinkFeature(TFeature* feature) {
  TOFeature::UnlinkFeature(feature);
  if (!feature) return;
  // Both slots are tested because the same model may stand in each of them.
  if (feature == OuterModelFeature) OuterModelFeature = nullptr;
  if (feature == InnerModelFeature) InnerModelFeature = nullptr;
}

void TOTipFittingsFeature::ResolveReferences() {
  TOFeature::ResolveReferences();
  TAssemblyForm* document = GetAssemblyForm();
  // An index of 0 leaves the slot as it is. An index naming something other than a model gives a
  // null cast, and SetModelLink then clears the slot.
  const auto resolve = [&](uint16_t& pending, TPModelFeature*& slot) {
    const uint16_t index = pending;
    pending = 0;
    if (!document || index == 0) return;
    SetModelLink(slot, dynamic_cast<TPModelFeature*>(document->GetFeatureByIndex(index)));
  };
  resolve(FPendingOuter, OuterModelFeature);
  resolve(FPendingInner, InnerModelFeature);
}

// ---- Files

void TOTipFittingsFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  TAssemblyForm* document = GetAssemblyForm();
  const auto indexOf = [document](TPModelFeature* model) -> uint16_t {
    if (!model || !document) return 0;
    const int32_t index = document->GetFeatureIndex(model);
    // An index beyond 16 bits would name another item.
    return index > 0 && index <= 0xFFFF ? static_cast<uint16_t>(index) : 0;
  };
  const uint16_t outer = indexOf(OuterModelFeature);
  const uint16_t inner = indexOf(InnerModelFeature);
  // Order and sizes are 12 + 12 + 2 bytes, then 12, then 2. New data can only be added at the end,
  // since LoadFromStream reads by position.
  SavePropertyBlock(stream, kRecordVersion, [&](TStream& data) {
    TByteWriter w(data);
    WriteVector3f(w, FittingRayOrigin);
    WriteVector3f(w, FittingRayDirection);
    w.WriteU16(outer);
    WriteVector3f(w, FittingDirection);
    w.WriteU16(inner);
    w.Flush();
  });
}

void TOTipFittingsFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  // Cleared first, so a block too short to name the links cannot leave indexes from an earlier
  // load waiting.
  FPendingOuter = 0;
  FPendingInner = 0;
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) {
    // A short block keeps what it cannot hold whole.
    int64_t left = data.GetSize() - data.GetPosition();
    if (left < 26) return;
    left -= 26;
    TByteReader r(data);
    FittingRayOrigin = ReadVector3f(r);
    FittingRayDirection = ReadVector3f(r);
    FPendingOuter = r.ReadU16();
    // Version 2 added the direction and version 3 the inner model. A version 3 block with 37 bytes
    // left gives the first 26; the remaining 11 cannot hold a vector, so the direction stays and
    // no inner model is linked.
    if (version < 2 || left < 12) return;
    left -= 12;
    FittingDirection = ReadVector3f(r);
    if (version >= 3 && left >= 2) FPendingInner = r.ReadU16();
  });
}

void TOTipFittingsFeature::RegisterLanguageKeys(const std::string& filter) {
  TOFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  document->RegisterText(kErrorKey, kErrorText, filter);
  document->RegisterText(kFillHeightKey, kFillHeightText, filter);
}

// ---- The fitting

void TOTipFittingsFeature::Fit(TSysModel& input, TSysModel& output) {
  TMatrix4x4f frame{};
  TVector3f hit{};
  TVector3f n{};
  if (!IntersectFittingRay(hit, n) || !GetFittingFrame(frame)) {
    // Without a hit there is no place for a fitting, and the shell passes through unchanged.
    if (&output != &input) output.Assign(input);
    return;
  }
  // The model the input carries along, worked like the shell.
  TSysObjectSysModel* attachedObject = nullptr;
  if (input.SysObjects)
    for (TSysObject* o : *input.SysObjects)
      if (auto* m = dynamic_cast<TSysObjectSysModel*>(o); m && m->SysModel) {
        attachedObject = m;
        break;
      }
  // Work goes on in a copy, so the input's attached model is not altered and a failure part way
  // leaves it intact.
  std::unique_ptr<TSysModel> attached;
  if (attachedObject) {
    attached = std::make_unique<TSysModel>();
    attached->Assign(*attachedObject->SysModel);
  }
  // Read back from the frame: the second column is minus the fitting direction, the fourth the
  // origin.
  const TVector3f d = {-frame[0][1], -frame[1][1], -frame[2][1]};
  const TVector3f o = {frame[0][3], frame[1][3], frame[2][3]};
  const TMatrix4x4f placement = MatrixMultiply4x4f(frame, TipFittingRotationY(Rotation));
  const auto loadPlaced = [&placement](const std::string& fileName, TSysModel& model) {
    model.LoadFromFile(fileName, nullptr, 0, 100, /*Repair=*/false);
    // Measured before the move, while Y is still the model's own depth axis; afterwards Y would be
    // a world coordinate.
    const float h = TipFittingModelHeight(model);
    model.TransformBy(placement, true);
    return h;
  };

  TSysModel inner;
  float h = 0;
  // h is how far the bore reaches below the origin. An empty name or a missing file is not an
  // error here and leads to the plain cylinder.
  if (!InnerTransducerExit.empty() && FileExists(InnerTransducerExit)) {
    h = loadPlaced(InnerTransducerExit, inner);
  } else {
    h = Depth + 0.2f;
    // Starts half a diameter outside the origin and ends 0.2 below Depth. With InnerDiameter 2 and
    // Depth 3 it starts 1 outside, is 4.2 long and ends 3.2 deep, so it passes through a cut made
    // at Depth instead of ending level with it.
    TipFittingCylinder(inner, VectorAdd3f(o, VectorScale3f(d, InnerDiameter / 2)), VectorScale3f(d, -1.0f),
                       InnerDiameter / 2 + Depth + 0.2f, InnerDiameter, false, 0);
  }

  TSysModel joined;
  // An outer diameter above 50 is treated like FillTip: no outer body is added, and the tip is cut
  // flat at Depth.
  if (OuterDiameter > 50 || FillTip) {
    // A bore that ends above the cut would lie wholly in the part removed: with Depth 3 and h 2.5
    // it stops 0.5 short. The cylinder made above reaches Depth + 0.2, so only a loaded model can
    // fail here.
    if (Depth > h) {
      TAssemblyForm* document = GetAssemblyForm();
      throw Exception(document ? document->Text(kFillHeightKey, kFillHeightText) : std::string(kFillHeightText));
    }
    const TVector3f point = VectorSub3f(o, VectorScale3f(d, Depth));
    if (attached) TipFittingCutAndClose(*attached, point, d);
    joined.Assign(input);
    TipFittingCutAndClose(joined, point, d);
  } else {
    TSysModel outer;
    if (!OuterTransducerExit.empty() && FileExists(OuterTransducerExit)) {
      loadPlaced(OuterTransducerExit, outer);
    } else {
      // Reaches from half a diameter outside the origin down to exactly Depth: diameter 4 and
      // Depth 3 give a length of 5. The bore goes 0.2 deeper, so the two end faces do not
      // coincide.
      TipFittingCylinder(outer, VectorAdd3f(o, VectorScale3f(d, OuterDiameter / 2)), VectorScale3f(d, -1.0f),
                         OuterDiameter / 2 + Depth, OuterDiameter, true, FilletRadius);
    }
    TSysModel* surface = OuterModelFeature ? OuterModelFeature->GetModel() : nullptr;
    if (surface && surface->Facets.Count > 0) {
      // Worked on its own copy: the component then offsets in place.
      TSysModel offset;
      offset.Assign(*surface);
      TkuOffsetSurfaceComponentA off;
      off.OModel = &offset;
      off.Offset = -0.1f;
      TipFittingCheck(off.Execute(), off.MessageText, "the outer surface could not be offset");
      // Flipping the normals swaps the surface's inner and outer side, which decides the part of
      // the outer body that the intersection keeps.
      offset.FlipNormals();
      TSysModel cropped;
      TipFittingBoolean(outer, offset, cmAND, cropped);
      outer.Assign(cropped);
    }
    // The attached model gets the same join just below, so that it stays in step with the shell.
    TipFittingBoolean(input, outer, cmOR, joined);
    if (attached) {
      TSysModel merged;
      TipFittingBoolean(*attached, outer, cmOR, merged);
      attached->Assign(merged);
    }
  }

  TSysModel drilled;
  // Drilling comes after the join, so the bore also runs through the outer body; joined later,
  // that body would fill the bore again.
  TipFittingBoolean(joined, inner, cmSUB, drilled);
  if (attached) {
    TSysModel merged;
    TipFittingBoolean(*attached, inner, cmSUB, merged);
    attached->Assign(merged);
  }
  output.Assign(drilled);
  output.RecalcNormals(nullptr, true, true);
  if (!output.SysObjects) output.SysObjects = std::make_unique<TSysObjectList>();
  // The output's objects are rebuilt from the input's, in the same order, so nothing from an
  // earlier run remains.
  output.SysObjects->Clear();
  if (input.SysObjects) {
    for (TSysObject* object : *input.SysObjects) {
      TSysObject* copy = output.SysObjects->Add(object->Clone());
      // Just one object matches, so the worked model is moved out once; it takes the place of the
      // clone's unworked one.
      if (object == attachedObject && attached)
        if (auto* m = dynamic_cast<TSysObjectSysModel*>(copy)) m->SysModel = std::move(attached);
    }
  }
  output.RenderInvalid = 1;
}

void TOTipFittingsFeature::Rebuild() {
  TOFeature::Rebuild();
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuildSync(3)) return;
    if (auto* output = dynamic_cast<TSysModel*>(FOutputModel)) {
      // Without an input the output's own copy is worked on for this run.
      std::unique_ptr<TSysModel> own;
      TSysModel* input = FInputModel;
      if (!input) {
        own = std::make_unique<TSysModel>();
        own->Assign(*output);
        input = own.get();
      }
      TSysModel* saved = FInputModel;
      // Fit finds the fitting through IntersectFittingRay, which reads FInputModel and not Fit's
      // parameter, so the member has to point to the same mesh during the run.
      FInputModel = input;
      try {
        TSysModel result;
        Fit(*input, result);
        // Reached only when Fit has finished; after a failure the output keeps what it held
        // before.
        output->Assign(result);
        if (result.SysObjects) {
          if (!output->SysObjects) output->SysObjects = std::make_unique<TSysObjectList>();
          output->SysObjects->Assign(*result.SysObjects);
        }
      } catch (...) {
        // Put back on failure too: the member may point to the local copy, which is destroyed when
        // this block is left.
        FInputModel = saved;
        throw;
      }
      FInputModel = saved;
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    // An abort goes on to the caller and is not reported as an error.
    throw;
  } catch (const std::exception& e) {
    ReportError(kErrorKey, kErrorText, e.what());
    SetRebuildSucceeded(false);
  }
}

void RegisterTipFittingsFeature() {
  RegisterFeatureClass("TOTipFittingsFeature", [](TAssyForm* d) { return std::make_unique<TOTipFittingsFeature>(d); });
}

WB_LINKED_REGISTRAR(OTipFittingsFeatureUnit, RegisterTipFittingsFeature());
