#pragma once
// Small geometry of the interactive plane: which contour or closed spline
// encloses a point (seen along Z), and where a pick ray meets a sphere, a
// line or a control polygon.

#include "foundation/math/wyMath3DUnit.h"

class TSysSpline;
class TSysSplineList;
class TvoSlice;
class TvoSliceLayer;

// The even-odd test of P's X and Y against a closed contour of three or
// more vertices; false for any other contour. An edge counts when it
// straddles P.Y, its lower end inclusive, and lies right of P there; an
// edge flatter than 1e-6 in Y that P's X falls within never counts.
bool PointInSlicePolygon(const TVector3f& P, const TvoSlice& Contour);
// Of the layer's closed contours that enclose P, the longest; nil for none.
TvoSlice* FindEnclosingSlice(const TvoSliceLayer& Layer, const TVector3f& P);
// Of the chain's closed splines that enclose P, the one of the greatest
// curve length; nil for none.
TSysSpline* FindEnclosingSpline(TSysSplineList& Splines, const TVector3f& P);

// The nearer meeting point of the ray with the sphere that lies in front of
// the origin (the farther one when the origin is inside); a tangent ray
// touches. False when the line misses the sphere (Point then stays zero) or
// the meeting lies behind the origin.
bool RaySphereIntersection(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre, float Radius,
                           TVector3f& Point);
// The normal of a plane turned about Axis by a drag on the sphere about
// Centre: the ray's point on the sphere is carried along the line where the
// plane through Centre across Axis meets the plane through that point with
// PreviousNormal, back to the sphere; the new normal is (that point -
// Centre) x Axis. PreviousNormal whenever the ray or the line miss.
TVector3f RotationSpherePoint(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& Centre,
                              float Radius, const TVector3f& Axis, const TVector3f& PreviousNormal);
// The point of the line through LinePoint along LineDirection nearest to
// the ray; LinePoint for a line parallel to it.
TVector3f ClosestPointOnLineToRay(const TVector3f& Origin, const TVector3f& Direction, const TVector3f& LinePoint,
                                  const TVector3f& LineDirection);
// The point of the spline's control polygon nearest to the ray and the
// negated unit direction of the segment it lies on. False (nothing set) for
// a missing curve or one without points; one point answers itself.
bool ClosestPointOnPolylineToRay(const TSysSpline* Curve, const TVector3f& Origin, const TVector3f& Direction,
                                 TVector3f& Point, TVector3f& SegmentDirection);
