#pragma once
// Joining curves where one meets the plane of another: the plane fitted
// through a curve's anchor point, the crossing of a curve's control polygon
// with a plane nearest to a point, cutting a curve back to a point and
// putting a new control point in the segment it falls in. The last-curve
// network joins the heel and centre curves to their neighbours with them.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysSpline;
class TSysVertex;

// The least-squares plane z = a x + b y through Anchor (the points taken
// relative to it): Normal = normalise(a, b, -1); 0 on success, -1 (Normal
// left as it was) for fewer than two points off the anchor or points that
// leave a and b undetermined (all on one line through the anchor seen in
// xy, or a plane that stands upright).
int32_t FitPlaneThroughPoint(const std::vector<TVector3f>& Points, const TVector3f& Anchor, TVector3f& Normal);

// Of the crossings of the spline's segments (with the closing one of a
// closed spline) with the plane through P with the normal, the one nearest
// to P: CrossingVertex a new vertex there (the caller's), SegmentEnd the
// end of its segment nearer to it; the distance from P. 999999 with both nil
// when no segment crosses.
float NearestCrossingOnSpline(const TVector3f& P, const TVector3f& Normal, const TSysSpline& Spline,
                              TSysVertex*& CrossingVertex, TSysVertex*& SegmentEnd);

// Removes (and frees) the control points from the one nearest P through the
// end (first or last point) nearer P; nothing for a spline without points.
void TrimSplineAtPoint(TSysSpline& Spline, const TVector3f& P);

// Links Vertex (the spline takes it) next to NearVertex, on the side of the
// segment it lies nearer to: before NearVertex when the segment from its
// predecessor is nearer, else after it. A closed spline's closing segment
// counts; at an open spline's end the only segment there decides.
void InsertPointIntoSpline(TSysVertex* Vertex, TSysVertex* NearVertex, TSysSpline& Spline);
