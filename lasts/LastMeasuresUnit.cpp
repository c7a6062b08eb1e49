// The last measures list, its twelve measures and the plane constructions.

#include "lasts/LastMeasuresUnit.h"

#include <cmath>

#include "geometry/PlaneSectionUnit.h"
#include "geometry/SectionCurveUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// ---------------------------------------------------------------------------
// Constructions

TSysSpline* FindLastCurve(const TSysModel* Model, const char* Name) {
  if (!Model || !Model->Splines) return nullptr;
  TSysSpline* s = Model->Splines->FindByName(Name);
  // A curve with fewer than two points counts as missing, so callers can use both end points of a
  // returned curve without further tests.
  return s && s->PointCount >= 2 ? s : nullptr;
}

namespace {

// As a plane normal it selects all points with the same X, which is how the bottom width, shank
// and anatomy sections are cut.
const TVector3f kLastMeasuresAxisX{1, 0, 0};
const TVector3f kAxisY{0, 1, 0};
const TVector3f kAxisZ{0, 0, 1};

float Scale(const TniLastMeasurementDefinitions* d) { return GetLastScalingFactor(d); }

// Dir is the unit vector from the low-X end E0 to the high-X end E1. Shank and toe distances are
// laid off from E0 along it.
bool FeatherFrame(const TSysModel* Model, TVector3f& E1, TVector3f& E0, TVector3f& Dir) {
  if (!GetFeatherEnds(Model, E1, E0)) return false;
  Dir = VectorNormalize3f(VectorSub3f(E1, E0));
  return true;
}

// Passes on the crossing point and its arc length along the spline, and drops the vertex that the
// callers here do not use.
bool FirstCrossing(const TSysSpline& Spline, const TVector3f& Q, const TVector3f& N, TVector3f& P, float& Arc) {
  TSysVertex* v = nullptr;
  return FirstSplinePlaneCrossing(Spline, Q, N, P, Arc, v);
}

// The point of centreCrv at ArcG + Distance (millimetres).
bool CentrePointBeyondJoint(const TSysModel* Model, float Distance, const TniLastMeasurementDefinitions* d,
                            TVector3f& P) {
  TVector3f c;
  float arcG;
  if (!GetJointGirthCentreCrossing(Model, c, arcG, d)) return false;
  // Needs no null test: the crossing above succeeds only when centreCrv exists.
  const TSysSpline* centre = FindLastCurve(Model, "centreCrv");
  // Both terms must be in model units. With a distance of 27 millimetres and a scale of 5, the
  // point lies 5.4 units beyond the joint crossing.
  return SplinePointAtLength(*centre, P, arcG + Distance / Scale(d));
}

// The plane through A and B that holds the Z direction.
void PlaneAlongZ(const TVector3f& From, const TVector3f& Through, TVector3f& Normal) {
  // The cross product is perpendicular to the connecting line and to Z, so the plane contains
  // both. The points must differ in X or Y, or the product is zero and gives no direction.
  Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(Through, From), kAxisZ));
}

}  // namespace

bool GetFeatherEnds(const TSysModel* Model, TVector3f& EndHighX, TVector3f& EndLowX) {
  const TSysSpline* f = FindLastCurve(Model, "inFeathCrv");
  if (!f) return false;
  const TVector3f a = f->FirstPoint->Position(), b = f->LastPoint->Position();
  // The ends are sorted by X, so the result does not depend on the direction in which the curve
  // was drawn.
  if (b.X > a.X) {
    EndHighX = b;
    EndLowX = a;
  } else if (a.X > b.X) {
    EndHighX = a;
    EndLowX = b;
  } else {
    // With equal X there is nothing to sort by, and the curve's last point counts as the high end.
    EndHighX = b;
    EndLowX = a;
  }
  return true;
}

bool GetFeatherAndTopEnds(const TSysModel* Model, TVector3f& FeatherFar, TVector3f& FeatherNear, TVector3f& TopFar,
                          TVector3f& TopNear) {
  const TSysSpline* f = FindLastCurve(Model, "inFeathCrv");
  const TSysSpline* t = FindLastCurve(Model, "inTopCrv");
  if (!f || !t) return false;
  TVector3f k;
  // The centre of the top curve is the reference for telling the two feather ends apart by
  // distance, without relying on the axes or on curve direction.
  t->GetCenter(k);
  const TVector3f fa = f->FirstPoint->Position(), fb = f->LastPoint->Position();
  // Squared distances are enough for a comparison. On a tie the first point is the near one.
  const bool firstNear = VectorSqrDistance3f(fa, k) <= VectorSqrDistance3f(fb, k);
  FeatherNear = firstNear ? fa : fb;
  FeatherFar = firstNear ? fb : fa;
  const TVector3f ta = t->FirstPoint->Position(), tb = t->LastPoint->Position();
  // The top ends are judged against the near feather end just chosen, not against the centre, so
  // this step must follow that choice.
  const bool topFirstNear = VectorSqrDistance3f(ta, FeatherNear) <= VectorSqrDistance3f(tb, FeatherNear);
  TopNear = topFirstNear ? ta : tb;
  TopFar = topFirstNear ? tb : ta;
  return true;
}

bool GetShankPoint(const TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& S) {
  TVector3f e1, e0, dir;
  if (!FeatherFrame(Model, e1, e0, dir)) return false;
  // For SHOESIZE 38 and the default expression, 148 millimetres at scale 5 put the point 29.6
  // model units from e0.
  S = VectorAdd3f(e0, VectorScale3f(dir, GetShankLength(Definitions) / Scale(Definitions)));
  return true;
}

bool GetJointGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                        const TniLastMeasurementDefinitions* Definitions) {
  // Read before the geometry, so a missing angle raises even when the feather curve is missing
  // too.
  const float girthAngle = GetGirthAngle(Definitions);
  TVector3f e1, e0, dir, s;
  if (!FeatherFrame(Model, e1, e0, dir) || !GetShankPoint(Model, Definitions, s)) return false;
  // Raises the plane's point along Y from the shank point; the default of 5 millimetres at scale 5
  // is one model unit.
  PlanePoint = VectorAdd3f(s, {0, GetJointGirthVerticalOffset(Definitions) / Scale(Definitions), 0});
  // An angle of 90 leaves the normal along the feather direction. The default 62.5 gives -27.5
  // degrees, about -0.48 radians.
  const float alpha = static_cast<float>((double(girthAngle) - 90.0) / 180.0 * M_PI);
  const double c = std::cos(double(alpha)), sn = std::sin(double(alpha));
  // A rotation about the Z axis, so Z stays as it is. With -27.5 degrees the direction (1, 0, 0)
  // becomes about (0.887, -0.462, 0).
  const TVector3f turned{static_cast<float>(c * dir.X - sn * dir.Y), static_cast<float>(sn * dir.X + c * dir.Y), dir.Z};
  PlaneNormal = VectorNormalize3f(turned);
  return true;
}

bool GetJointGirthCentreCrossing(const TSysModel* Model, TVector3f& C, float& ArcG,
                                 const TniLastMeasurementDefinitions* Definitions) {
  TVector3f q, n;
  if (!GetJointGirthPlane(Model, q, n, Definitions)) return false;
  const TSysSpline* centre = FindLastCurve(Model, "centreCrv");
  // ArcG is the position of the crossing as a length along centreCrv. The instep points are found
  // by adding distances to it, so it has to stay in model units.
  return centre && FirstCrossing(*centre, q, n, C, ArcG);
}

bool GetLowerInstepPoint(const TSysModel* Model, TVector3f& I, float& Arc,
                         const TniLastMeasurementDefinitions* Definitions) {
  TVector3f c;
  float arcG;
  if (!GetJointGirthCentreCrossing(Model, c, arcG, Definitions)) return false;
  // The caller gets the arc length of the point as well as the point. For SHOESIZE 37 the default
  // distance is 36*1.5/2 = 27 millimetres, or 5.4 units at scale 5.
  Arc = arcG + GetJointGirthLowerInstepDistance(Definitions) / Scale(Definitions);
  // The lookup cannot yield null here, because the joint crossing was found on this same curve.
  return SplinePointAtLength(*FindLastCurve(Model, "centreCrv"), I, Arc);
}

bool GetLowerInstepGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                              const TniLastMeasurementDefinitions* Definitions) {
  TVector3f q, n, i;
  float arc;
  if (!GetJointGirthPlane(Model, q, n, Definitions) || !GetLowerInstepPoint(Model, i, arc, Definitions)) return false;
  // The joint girth's normal is taken over unchanged, so the two planes are parallel.
  PlaneNormal = n;
  ProjectPointOntoPlane(q, n, i, PlanePoint);
  return true;
}

bool GetEntranceVolumePlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                            const TniLastMeasurementDefinitions* Definitions) {
  TVector3f e1, e0, dir, t;
  if (!FeatherFrame(Model, e1, e0, dir)) return false;
  // The two distances are added in millimetres and scaled once in CentrePointBeyondJoint. For
  // SHOESIZE 37 the defaults give 27+27 = 54, or 10.8 units at scale 5.
  const float distance = GetJointGirthLowerInstepDistance(Definitions) + GetLowerInstepInstepDistance(Definitions);
  if (!CentrePointBeyondJoint(Model, distance, Definitions, t)) return false;
  PlanePoint = t;
  // The plane runs from the low-X feather end through the instep point and contains the Z
  // direction, so it is independent of the joint girth's tilt.
  PlaneAlongZ(e0, t, PlaneNormal);
  return true;
}

bool GetInstepGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                         const TniLastMeasurementDefinitions* Definitions) {
  TVector3f q, n, t;
  if (!GetJointGirthPlane(Model, q, n, Definitions)) return false;
  // The same centre curve point as in GetEntranceVolumePlane; the two planes differ only in their
  // normal, which here is the joint girth's.
  const float distance = GetJointGirthLowerInstepDistance(Definitions) + GetLowerInstepInstepDistance(Definitions);
  if (!CentrePointBeyondJoint(Model, distance, Definitions, t)) return false;
  PlanePoint = t;
  PlaneNormal = n;
  return true;
}

bool GetJointVolumePlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                         const TniLastMeasurementDefinitions* Definitions) {
  TVector3f e1, e0, dir, i;
  float arc;
  if (!FeatherFrame(Model, e1, e0, dir) || !GetLowerInstepPoint(Model, i, arc, Definitions)) return false;
  // The midpoint lies on the line from e0 to the lower instep point, so the plane built from it
  // passes through both of them.
  PlanePoint = VectorScale3f(VectorAdd3f(e0, i), 0.5f);
  PlaneAlongZ(e0, PlanePoint, PlaneNormal);
  return true;
}

bool GetBottomLengthCurve(TSysModel* Model, TSysSpline*& Curve) {
  // Cleared first so that an early failure leaves null. On success the curve belongs to the
  // caller, who must add it to a model or free it.
  Curve = nullptr;
  TVector3f e1, e0, dir;
  if (!FeatherFrame(Model, e1, e0, dir)) return false;
  // Perpendicular to the feather line and to Y, so the cutting plane contains the line between the
  // ends and the Y direction.
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(e1, e0), kAxisY));
  return SectionCurveBetweenPoints(Model, e1, e0, n, Curve, /*ByPlaneCut=*/false);
}

bool GetBottomWidthCurve(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TSysSpline*& Curve) {
  Curve = nullptr;
  TVector3f s, a, b;
  float arc;
  if (!GetShankPoint(Model, Definitions, s)) return false;
  const TSysSpline* in = FindLastCurve(Model, "inFeathCrv");
  const TSysSpline* out = FindLastCurve(Model, "outFeathCrv");
  // Only the outer curve needs a null test, since the shank point could not have been found
  // without inFeathCrv. Both curves are cut by the plane of constant X through that point, and the
  // arc lengths are discarded.
  if (!out || !FirstCrossing(*in, s, kLastMeasuresAxisX, a, arc) || !FirstCrossing(*out, s, kLastMeasuresAxisX, b, arc))
    return false;
  return SectionCurveBetweenPoints(Model, a, b, kLastMeasuresAxisX, Curve, /*ByPlaneCut=*/false);
}

float ComputeBottomShankLength(const TSysModel* Model, const TniLastMeasurementDefinitions* Definitions) {
  TVector3f s, p;
  float arc;
  // This curve must already be in Model. It carries the name that the bottom length measure gives
  // its result, so that measure has to come first when both work on the same model.
  const TSysSpline* bottom = FindLastCurve(Model, "bottomLengthCrv");
  if (!bottom || !GetShankPoint(Model, Definitions, s) || !FirstCrossing(*bottom, s, kLastMeasuresAxisX, p, arc))
    return -1;
  // The arc from the heel end, whichever way the curve runs.
  return bottom->FirstPoint->X >= bottom->LastPoint->X ? SplineLength(*bottom) - arc : arc;
}

// Takes the section between the two feather curves and returns the largest distance of its points
// from the straight line EndA-EndB. The result is in model units; -1 means that a curve, a
// crossing or the section was not found.
float ComputeSectionHeight(TSysModel* Model, const TniLastMeasurementDefinitions* /*Definitions*/,
                           const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TVector3f& EndA,
                           TVector3f& EndB) {
  const TSysSpline* in = FindLastCurve(Model, "inFeathCrv");
  const TSysSpline* out = FindLastCurve(Model, "outFeathCrv");
  float arc;
  if (!in || !out || !FirstCrossing(*in, PlanePoint, PlaneNormal, EndA, arc) ||
      !FirstCrossing(*out, PlanePoint, PlaneNormal, EndB, arc))
    return -1;
  TSysSpline* part = nullptr;
  if (!SectionCurveBetweenPoints(Model, EndA, EndB, PlaneNormal, part, /*ByPlaneCut=*/false) || !part) return -1;
  // The section is needed only for its points and is not added to the model, so it is freed on
  // every return from here on.
  const std::unique_ptr<TSysSpline> owned(part);
  if (part->PointCount == 0) return -1;
  double best = 0;
  const TVector3d a = Vector3fTo3d(EndA);
  const TVector3d ab = VectorSub3d(Vector3fTo3d(EndB), a);
  const double abLength = std::sqrt(VectorSqrLength3d(ab));
  for (const TSysVertex* v : part->Points()) {
    const TVector3d av = VectorSub3d(Vector3fTo3d(v->Position()), a);
    // The length of the cross product divided by the base length is the distance to the line: with
    // ab = (0, 4, 0) and av = (0, 1, 3) it is 12/4 = 3. When both ends coincide there is no line,
    // and the distance from EndA is used instead of dividing by zero.
    const double d = abLength > 0 ? std::sqrt(VectorSqrLength3d(VectorCross3d(ab, av))) / abLength
                                  : std::sqrt(VectorSqrLength3d(av));
    best = std::max(best, d);
  }
  return static_cast<float>(best);
}

float ComputeAnatomyHeel(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                         TVector3f& EndB) {
  TVector3f e1, e0, dir;
  if (!FeatherFrame(Model, e1, e0, dir)) return -1;
  // The offset runs along the X axis, not along the feather direction. For shoe size 38 it is 36
  // millimetres, or 7.2 units at scale 5.
  const TVector3f q = VectorAdd3f(e0, {(GetShoeSize(Definitions) - 2) / Scale(Definitions), 0, 0});
  return ComputeSectionHeight(Model, Definitions, q, kLastMeasuresAxisX, EndA, EndB);
}

float ComputeAnatomyBall(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                         TVector3f& EndB) {
  TVector3f s;
  if (!GetShankPoint(Model, Definitions, s)) return -1;
  // Uses the same constant-X plane through the shank point as the bottom width, so both describe
  // one cross-section.
  return ComputeSectionHeight(Model, Definitions, s, kLastMeasuresAxisX, EndA, EndB);
}

float ComputeToeHeight(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                       TVector3f& EndB) {
  TVector3f e1, e0, dir;
  if (!FeatherFrame(Model, e1, e0, dir)) return -1;
  // For SHOESIZE 38 the default distance is 246 millimetres, or 49.2 units from e0 at scale 5.
  const TVector3f p = VectorAdd3f(e0, VectorScale3f(dir, GetToeHeightDistance(Definitions) / Scale(Definitions)));
  // Remembered so that vertex-facet links which existed before the call are left in place
  // afterwards.
  const bool hadLinks = Model->LinksBuilt;
  float maxZ = -1e30f;
  int32_t points = 0;
  {
    // The slices live in their own block, so they are gone before the links are freed below.
    const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(Model, p, kLastMeasuresAxisX));
    if (layer)
      for (const TvoSlice* slice : *layer)
        for (const TvoSliceVertex* v : *slice) {
          maxZ = std::max(maxZ, v->Position.Z);
          ++points;
        }
  }
  if (!hadLinks) Model->FreeVertexFacetLinks();
  // The count, not maxZ, tells whether the plane met the model; without points maxZ still holds
  // its starting value.
  if (points == 0) return -1;
  // Halfway between the feather line and the highest section point: p.Z = 2 and maxZ = 10 give 6.
  const float zMid = (maxZ + p.Z) / 2;
  // Two opposite rays along Y at this X and Z, one from each side. They start at Y = -1000 and
  // 1000, so the model must lie between those values.
  if (!IntersectRayWithModel(*Model, {p.X, -1000, zMid}, {0, 1, 0}, EndB) ||
      !IntersectRayWithModel(*Model, {p.X, 1000, zMid}, {0, -1, 0}, EndA))
    return -1;
  // The rays share X and Z, so this is the extent across Y at mid height, in model units.
  return VectorDistance3f(EndA, EndB);
}

// ---------------------------------------------------------------------------
// The measures

namespace {

// Adds the curve to the target under the name, or frees it without one.
void HandOver(TSysSpline* Curve, const char* Name, TSysModel* Target) {
  // Ownership ends here for the caller: the curve goes to the target's splines or is deleted, so
  // its length must be taken before this call.
  Curve->Name = Name;
  if (Target)
    Target->Splines->Add(Curve);
  else
    delete Curve;
}

}  // namespace

float TniLastSectionMeasure::ComputeGirth(TPlaneConstruction Plane, const char* CurveName) {
  // Set first, so every early return reports -1 and no value survives from a previous run.
  Value = -1;
  // The construction writes the plane into the measure's own fields, where it stays available
  // after the section is computed. Model is tested before the plane function is called, so without
  // a model no definition is read.
  if (!Model || !Plane(Model, PlanePoint, PlaneNormal, Definitions)) return Value;
  TSysSpline* section = nullptr;
  if (!PlaneSectionSpline(*Model, PlanePoint, PlaneNormal, section, /*UseCut=*/false) || !section) return Value;
  // Measured before HandOver, which may delete the section.
  Value = SplineLength(*section) * kLastLengthFactor;
  HandOver(section, CurveName, CurveTarget);
  return Value;
}

TniLastMeasure_BottomLength::TniLastMeasure_BottomLength() : TniLastMeasure(3, "Bottom length (A)") {}
float TniLastMeasure_BottomLength::Compute() {
  Value = -1;
  TSysSpline* curve = nullptr;
  // A null Model needs no test of its own: the feather curve lookup fails on it and the value
  // stays -1.
  if (!GetBottomLengthCurve(Model, curve) || !curve) return Value;
  Value = SplineLength(*curve) * kLastLengthFactor;
  HandOver(curve, "bottomLengthCrv", CurveTarget);
  return Value;
}

TniLastMeasure_ShankLength::TniLastMeasure_ShankLength() : TniLastMeasure(1000, "Shank length (B)") {}
// Read straight from the definitions, already in millimetres, so it needs neither a model nor
// kLastLengthFactor and produces no curve.
float TniLastMeasure_ShankLength::Compute() { return Value = GetShankLength(Definitions); }

TniLastMeasure_BottomWidth::TniLastMeasure_BottomWidth() : TniLastMeasure(6, "Bottom width (C)") {}
float TniLastMeasure_BottomWidth::Compute() {
  Value = -1;
  TSysSpline* curve = nullptr;
  if (!GetBottomWidthCurve(Model, Definitions, curve) || !curve) return Value;
  // The length has to be read while the curve is still owned here.
  Value = SplineLength(*curve) * kLastLengthFactor;
  HandOver(curve, "bottomWidthCrv", CurveTarget);
  return Value;
}

TniLastMeasure_EntranceVolume::TniLastMeasure_EntranceVolume() : TniLastSectionMeasure(4, "Entrance volume (D)") {}
// The value is the length of the section curve, as for the girths; only the plane differs.
float TniLastMeasure_EntranceVolume::Compute() { return ComputeGirth(GetEntranceVolumePlane, "entrancevolumeCrv"); }

TniLastMeasure_JointGirth::TniLastMeasure_JointGirth() : TniLastSectionMeasure(1, "Joint girth (G)") {}
float TniLastMeasure_JointGirth::Compute() { return ComputeGirth(GetJointGirthPlane, "jointgirthCrv"); }

TniLastMeasure_JointVolume::TniLastMeasure_JointVolume() : TniLastSectionMeasure(5, "Joint volume (H)") {}
float TniLastMeasure_JointVolume::Compute() { return ComputeGirth(GetJointVolumePlane, "jointvolumeCrv"); }

TniLastMeasure_LowerInstepGirth::TniLastMeasure_LowerInstepGirth()
    : TniLastSectionMeasure(2, "Lower instep girth (I)") {}
float TniLastMeasure_LowerInstepGirth::Compute() {
  return ComputeGirth(GetLowerInstepGirthPlane, "lowerinstepgirthCrv");
}

TniLastMeasure_BottomShankLength::TniLastMeasure_BottomShankLength() : TniLastMeasure(7, "Bottom shank length (Q)") {}
float TniLastMeasure_BottomShankLength::Compute() {
  const float l = ComputeBottomShankLength(Model, Definitions);
  // The failure mark is kept apart from the conversion, so callers see exactly -1 and not -1 times
  // the factor.
  return Value = l < 0 ? -1 : l * kLastLengthFactor;
}

namespace {

template <class F>
float HeightValue(TniLastHeightMeasure& m, F&& compute) {
  // The three height functions share this signature and write their end points into the measure's
  // fields. After a failure those fields may hold only partly updated points, so the value has to
  // be checked first.
  const float h = compute(m.Model, m.Definitions, m.EndA, m.EndB);
  return m.Value = h < 0 ? -1 : h * kLastLengthFactor;
}

}  // namespace

TniLastMeasure_AnatomyHeel::TniLastMeasure_AnatomyHeel() : TniLastHeightMeasure(8, "Anatomy heel (R)") {}
float TniLastMeasure_AnatomyHeel::Compute() { return HeightValue(*this, ComputeAnatomyHeel); }

TniLastMeasure_AnatomyBall::TniLastMeasure_AnatomyBall() : TniLastHeightMeasure(9, "Anatomy ball (S)") {}
float TniLastMeasure_AnatomyBall::Compute() { return HeightValue(*this, ComputeAnatomyBall); }

TniLastMeasure_ToeHeight::TniLastMeasure_ToeHeight() : TniLastHeightMeasure(10, "Toe height (T)") {}
float TniLastMeasure_ToeHeight::Compute() { return HeightValue(*this, ComputeToeHeight); }

TniLastMeasure_InstepGirth::TniLastMeasure_InstepGirth() : TniLastSectionMeasure(11, "Instep girth (U)") {}
float TniLastMeasure_InstepGirth::Compute() { return ComputeGirth(GetInstepGirthPlane, "instepgirthCrv"); }

// ---------------------------------------------------------------------------
// The list

TniLastMeasures::TniLastMeasures(const TniLastMeasurementDefinitions* ADefinitions) { SetDefinitions(ADefinitions); }

TniLastMeasures::~TniLastMeasures() { Clear(); }

void TniLastMeasures::SetDefinitions(const TniLastMeasurementDefinitions* ADefinitions) {
  // The old measures belong to the old table and are dropped before a new one is built.
  Clear();
  auto table = std::make_unique<TniLastMeasurementDefinitions>();
  // The list works on its own table, because Compute writes SHOESIZE into it and the caller's
  // table is const. Later edits to the caller's table take effect only through another call.
  if (ADefinitions)
    table->Assign(*ADefinitions);
  else
    table->SetDefaults();
  // Compute gives each measure a raw pointer to this table, so no measure may be used after the
  // table is replaced.
  Definitions = std::move(table);
  auto add = [&](const char* key, auto make) {
    // Any non-empty value switches a measure on, even "N"; to switch one off, its key must be
    // absent or empty.
    if (Definitions->IsPresent(key)) Items.push_back(make());
  };
  // The order of these calls is the order of the list and of the computation. Bottom length stands
  // before bottom shank length, which looks for the curve the former creates.
  add("LAST_MEASURE_BOTTOMLENGTH", [] { return std::make_unique<TniLastMeasure_BottomLength>(); });
  add("LAST_MEASURE_SHANKLENGTH", [] { return std::make_unique<TniLastMeasure_ShankLength>(); });
  add("LAST_MEASURE_BOTTOMWIDTH", [] { return std::make_unique<TniLastMeasure_BottomWidth>(); });
  add("LAST_MEASURE_ENTRANCEVOLUME", [] { return std::make_unique<TniLastMeasure_EntranceVolume>(); });
  add("LAST_MEASURE_JOINTGIRTH", [] { return std::make_unique<TniLastMeasure_JointGirth>(); });
  add("LAST_MEASURE_JOINTVOLUME", [] { return std::make_unique<TniLastMeasure_JointVolume>(); });
  add("LAST_MEASURE_LOWERINSTEPGIRTH", [] { return std::make_unique<TniLastMeasure_LowerInstepGirth>(); });
  add("LAST_MEASURE_BOTTOMSHANKLENGTH", [] { return std::make_unique<TniLastMeasure_BottomShankLength>(); });
  add("LAST_MEASURE_ANATOMYHEEL", [] { return std::make_unique<TniLastMeasure_AnatomyHeel>(); });
  add("LAST_MEASURE_ANATOMYBALL", [] { return std::make_unique<TniLastMeasure_AnatomyBall>(); });
  add("LAST_MEASURE_TOEHEIGHT", [] { return std::make_unique<TniLastMeasure_ToeHeight>(); });
  add("LAST_MEASURE_INSTEPGIRTH", [] { return std::make_unique<TniLastMeasure_InstepGirth>(); });
}

void TniLastMeasures::Compute() {
  // Must precede the loop, since the distance expressions refer to SHOESIZE and raise an exception
  // without it.
  Definitions->SetValue("SHOESIZE", DefinitionNumberText(ShoeSize));
  // The target takes over the source's content before any result curves are added to it. With one
  // shared model there is nothing to copy.
  if (SourceModel && TargetModel && SourceModel != TargetModel) TargetModel->Assign(*SourceModel);
  for (const auto& m : Items) {
    // Geometry is read from the source when there is one, while curves go to the target. Without
    // either model the geometric measures come out as -1 and the shank length is still computed.
    m->Model = SourceModel ? SourceModel : TargetModel;
    m->CurveTarget = TargetModel;
    // Set again on every run, so a change of model between runs reaches the existing measures.
    m->Definitions = Definitions.get();
    m->Compute();
  }
}

TniLastMeasure* TniLastMeasures::GetItem(int32_t Index) const {
  // An index out of range, including a negative one, gives null instead of an exception.
  return Index >= 0 && Index < Count() ? Items[size_t(Index)].get() : nullptr;
}

TniLastMeasure* TniLastMeasures::FindByKind(int32_t Kind, int32_t& Index) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items[size_t(i)]->Kind == Kind) {
      // The first match wins. When nothing matches, Index becomes -1 along with the null result,
      // so it never keeps the caller's old value.
      Index = i;
      return Items[size_t(i)].get();
    }
  Index = -1;
  return nullptr;
}
