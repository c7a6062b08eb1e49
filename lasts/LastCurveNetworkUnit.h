#pragma once
// The network of a last's curves: the heel curve (heelCrv, up the back of
// the heel) and the centre curve (centreCrv, over the instep) straightened
// into planes, joined at both ends to the feather and top curves (a closed
// curve they meet is split at the joints), made when missing by casting rays
// onto the last, and refined on its surface. The spline-adjust form of the
// last editions runs them.
//
// The join state of a curve: 2 for a curve other than heelCrv and centreCrv
// that is open, 0 for a closed one, and for heelCrv and centreCrv the number
// of their ends joined (-1 when no plane could be fitted).

#include <cstdint>
#include <map>

class TSysModel;
class TSysSpline;
class TSysSplineList;

using TCurveJoinStates = std::map<const TSysSpline*, int32_t>;

// For every heelCrv and centreCrv of the list (States, when given, set to 0
// for every curve first): the plane least-squares fitted through the curve's
// lower end (its end point with the smaller Y, the last on equal Y) to its
// control points, with centreCrv's lower end added for heelCrv; every
// control point projected onto the plane, moved onto the model's section in
// it and the curve resampled every Spacing (first and last point kept). A
// curve of fewer than two points, or whose plane cannot be fitted, stays as
// it is.
void StraightenHeelAndCentreCurves(TSysSplineList& Splines, TSysModel& Model, float Spacing,
                                   TCurveJoinStates* States = nullptr);

// Straightens (spacing 0.55), then joins each end of an open heelCrv and
// centreCrv to the nearest crossing of another curve with the curve's plane
// when it lies within 15 and the two ends' crossings are more than 0.01
// apart: the curve is trimmed back to the crossing and ends there, and a
// copy of the crossing goes into the other curve; an end meeting an open
// curve at that curve's own end only counts as joined. A heelCrv or
// centreCrv not joined at both ends, or whose ends are less than 0.1 apart,
// is removed and freed; the others are refined on the model (segments over
// 1, gaps over 0.1). When none was removed, each closed curve is split at
// the copies it received. Finally every control point of the list is moved
// onto the model (plus 0.0001 on each axis). The model is expected to have
// facets; curves that cannot be joined are dropped, not reported.
void BuildLastCurveNetwork(TSysSplineList& Splines, TSysModel& Model, TCurveJoinStates* States = nullptr);
inline void ConnectOpenCurveEnds(TSysSplineList& Splines, TSysModel& Model) { BuildLastCurveNetwork(Splines, Model); }

// When the list has no centreCrv: A and B are CurveA's and CurveB's
// crossings with the plane z = 0 nearest to (10000, 0, 0); the segment from
// B to A is sampled at t = 0, 0.01, ... (single-precision steps, while t is
// below 1: 101 samples) and from each sample, moved 400 back along the ray
// direction (0, -1, 0), a ray is cast onto the model; its first hit becomes
// a control point (a missed ray adds none). The curve's length is updated on
// the model, it is named centreCrv and added. The same for a missing heelCrv
// with the crossings nearest to (-10000, 0, 0) and the direction (1, 0, 0).
// Raises Exception "No spline/plane intersections found" when a curve does
// not cross z = 0 (before that curve is made).
void CreateMissingCentreAndHeelCurves(TSysSplineList& Splines, TSysModel& Model, const TSysSpline& CurveA,
                                      const TSysSpline& CurveB);
inline void CreateDefaultCentreHeelCurves(TSysSplineList& Splines, TSysModel& Model, const TSysSpline& CurveA,
                                          const TSysSpline& CurveB) {
  CreateMissingCentreAndHeelCurves(Splines, Model, CurveA, CurveB);
}

// Inserts model points into the segments longer than MinLength: the first
// hit of a ray towards the model's area-weighted facet centre (its Z set to
// 0) through the segment's midpoint, from 50 outside it, goes in after the
// segment's start when it lies more than MinGap from the segment's end.
// Passes repeat while they insert, at most kRefineCurveMaxPasses of them
// (a hit that keeps landing next to the segment's start would not end).
constexpr int32_t kRefineCurveMaxPasses = 100;
void RefineCurveOnModel(TSysModel& Model, TSysSpline& Curve, float MinLength, float MinGap);
