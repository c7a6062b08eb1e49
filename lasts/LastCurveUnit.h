#pragma once
// Operations on a last's named curves (feathCrv, inFeathCrv, outFeathCrv,
// topCrv, inTopCrv, outTopCrv, planecut, centreCrv, heelCrv): joining the
// half curves, orienting them, finding, removing or extracting the top part
// of the last, trimming curves at the surface, the profiles and cut lines
// for combining two lasts and offsetting a curve over the surface. Positions
// are model units in the last frame (X along, Y up, Z across).
//
// Facet flag $40 marks the top part (set by DetectTopPart, read by the
// removal and the extraction); $80 is scratch of the ray detection.
//
// The information node of a saved last (CreateLastInfoNode) lives in
// formats/LastCurveUnit.h: the save operation below this folder writes it.

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysSpline;
class TSysSplineList;

// Curve assembly (LastCurveUnit.cpp) -----------------------------------------

// topCrv, else inTopCrv, else outTopCrv, else planecut; nil when none.
TSysSpline* FindTopCurve(TSysModel* Model);
// True when topCrv exists or could be made: a planecut is renamed topCrv,
// else inTopCrv and outTopCrv are joined into one closed topCrv (outTopCrv
// reversed first when its last point is nearer inTopCrv's last point than
// its first point is; outTopCrv is removed and freed). False when neither.
bool EnsureTopCurve(TSysModel* Model);
// A new closed spline named feathCrv (the caller's): InCurve's points
// (reversed when its last point is farther from OutCurve's first point than
// its first point is) followed by OutCurve's.
TSysSpline* JoinFeatherCurves(const TSysSpline& InCurve, const TSysSpline& OutCurve);
// True when feathCrv exists; else inFeathCrv and outFeathCrv are replaced
// by their join. False when either half is missing.
bool EnsureFeatherCurve(TSysModel* Model);
// With all six of inFeathCrv, outFeathCrv, inTopCrv, outTopCrv, centreCrv
// and heelCrv present, reverses each so that its first point lies not
// farther from its first reference curve than from its second.
void OrientLastCurves(TSysModel* Model);
void RemoveCentreAndHeelCurves(TSysModel* Model);

// Top part (LastCurveUnitTopPart.cpp) ---------------------------------------

// Marks the top part's facets $40. Mode 0 by two rays down onto the top
// near the ends of the top curve, any other mode by selecting what the
// closed topCrv encloses. False when nothing was found.
bool DetectTopPart(TSysModel* Model, int32_t Mode);
// Mode 2 cuts along the top curve; otherwise deletes the detected top part
// with the vertices left unused. False when the top part was not found or
// the cut failed (the model is then as it was).
bool RemoveTopPart(TSysModel* Model, int32_t Mode);
// A new model holding only the top part (the caller's), without splines;
// nil when it was not found. When the copy has exactly one boundary loop
// and Model a top curve, that curve is replaced by the loop as topCrv.
TSysModel* ExtractTopPart(TSysModel* Model, int32_t Mode);
// Cuts the model along the top curve projected onto it, keeping the part
// below (KeepFlag) or the top. Up to six attempts, the curve nudged by
// 0.0001 between them; true only when an attempt left exactly one boundary
// loop, else the model is restored and false answered.
bool CutTopPartBySpline(TSysModel* Model, bool KeepFlag);
// Shortens each open spline of at least two points at the end nearer the
// surface so that it ends at Distance from it (within Tolerance).
void TrimCurvesToSurface(TSysSplineList& Splines, TSysModel* Model, float Distance, float Tolerance);

// Combination and offset (LastCurveUnitCombine.cpp) --------------------------

// The two profile curves above the heel part for combining the lasts A and
// B (the caller's); ScaledUnits: the models are in scaled model units, so
// millimetre distances are divided by 5. False when a feather half is
// missing.
bool BuildCombineProfiles(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Profile1, TSysSpline*& Profile2,
                          bool ScaledUnits);
// The two cut lines across the forepart (the caller's); false when a
// feather curve is missing or a line misses a model.
bool BuildCombineCutLines(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Line2, TSysSpline*& Line1,
                          bool ScaledUnits);
// Moves every control point of Curve along the model's section through it
// (the plane holding the surface normal and the direction to RefPoint) by
// MiddleOffset at the middle of the last, blending by a sine ramp to
// EndOffsetLow at the low-X end and EndOffsetHigh at the high-X end; towards
// RefPoint when Inward. Raises "Unable to offset spline in the specified
// direction" or "Unable to offset spline. Plane intersection not found".
void OffsetCurveAlongSurface(TSysSpline& Curve, TSysModel* Model, const TVector3f& RefPoint, bool Inward,
                             float EndOffsetHigh, float MiddleOffset, float EndOffsetLow);

// The names the last editions call these by.
inline bool CombineLastTopCurves(TSysModel* Model) { return EnsureTopCurve(Model); }
inline bool CombineLastFeatherCurves(TSysModel* Model) { return EnsureFeatherCurve(Model); }
inline TSysModel* ExtractLastTopPart(TSysModel* Model, int32_t Mode) { return ExtractTopPart(Model, Mode); }
inline bool CutLastTopPart(TSysModel* Model, int32_t Mode) { return RemoveTopPart(Model, Mode); }
inline void TrimCurvesAtTopPart(TSysSplineList& Splines, TSysModel* Model, float Distance, float Tolerance) {
  TrimCurvesToSurface(Splines, Model, Distance, Tolerance);
}
inline bool GetToeBodyBlendCurves(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Line2, TSysSpline*& Line1,
                                  bool ScaledUnits) {
  return BuildCombineCutLines(ModelA, ModelB, Line2, Line1, ScaledUnits);
}
inline bool GetShankBodyBlendCurves(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Profile1, TSysSpline*& Profile2,
                                    bool ScaledUnits) {
  return BuildCombineProfiles(ModelA, ModelB, Profile1, Profile2, ScaledUnits);
}
inline void OffsetSplineOnLast(TSysSpline& Curve, TSysModel* Model, const TVector3f& RefPoint, bool Inward,
                               float EndOffsetHigh, float MiddleOffset, float EndOffsetLow) {
  OffsetCurveAlongSurface(Curve, Model, RefPoint, Inward, EndOffsetHigh, MiddleOffset, EndOffsetLow);
}
