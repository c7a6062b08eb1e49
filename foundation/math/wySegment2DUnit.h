#pragma once
// Whether two 2-D segments cross, and where a segment meets a line: the
// tests of the hole-closing, profile and sketch tools.

#include "foundation/math/wyMath3DUnit.h"

// (P - Q) . N: the signed distance of P from the line through Q with unit
// normal N.
inline float PointLineSignedDistance2f(const TVector2f& p, const TVector2f& q, const TVector2f& n) {
  return static_cast<float>((double(p.X) - q.X) * n.X + (double(p.Y) - q.Y) * n.Y);
}

// True when X lies strictly between the perpendiculars through S and E.
inline bool PointProjectsInsideSegment2f(const TVector2f& s, const TVector2f& e, const TVector2f& x) {
  const double ex = double(e.X) - s.X, ey = double(e.Y) - s.Y;
  return ex * (double(x.X) - s.X) + ey * (double(x.Y) - s.Y) > 0 &&
         -ex * (double(x.X) - e.X) - ey * (double(x.Y) - e.Y) > 0;
}

// True when an end of either segment projects inside the other.
inline bool SegmentsOverlap2f(const TVector2f& p1, const TVector2f& p2, const TVector2f& p3, const TVector2f& p4) {
  return PointProjectsInsideSegment2f(p1, p2, p3) || PointProjectsInsideSegment2f(p1, p2, p4) ||
         PointProjectsInsideSegment2f(p3, p4, p1) || PointProjectsInsideSegment2f(p3, p4, p2);
}

// True when the segments P1-P2 and P3-P4 cross, their ends widened by 1e-4.
// Segments within half a degree of parallel cross only when they overlap on
// one line (within 1e-5). A segment of length 1e-8 or less crosses nothing.
bool SegmentsIntersect2f(const TVector2f& p1, const TVector2f& p2, const TVector2f& p3, const TVector2f& p4);

// Where the segment A-B meets the line through Q along Dir. Code 0: parallel,
// or a segment or direction of length zero (Point untouched); 1: Point is the
// crossing and lies on the segment (its parameter within Tol of [0, 1]; for
// an axis-parallel pair, in the closed box of A and B); 2: Point is the
// crossing of the lines, beyond the segment.
void SegmentLineIntersect2f(const TVector2f& a, const TVector2f& b, const TVector2f& q, const TVector2f& dir,
                            int32_t& code, float tol, TVector2f& point);

// Where the line through A1 and A2 meets the line P + t D. No success (Point
// untouched) when the lines are parallel within Tolerance: the cross product
// of their unit directions is no larger, or either direction has no length.
void LineIntersection2f(const TVector2f& a1, const TVector2f& a2, const TVector2f& p, const TVector2f& d,
                        float tolerance, TVector2f& point, bool& success);

// Where the segment A-B crosses the segment C-D, as the parameter T along
// A-B (0 at A, 1 at B). T is -1 and the result false when both segments are
// vertical, when either is a point, or when they are parallel (collinear
// ones too); otherwise T is the crossing of the two lines, and the result is
// true when T is not below -1e-12 and the crossing lies within the x and y
// ranges of both segments widened by Tolerance (which bounds T above).
bool SegmentIntersect2d(const TVector2d& a, const TVector2d& b, const TVector2d& c, const TVector2d& d, double& t,
                        double tolerance);
// The same on single-precision points; T narrowed to a single whatever the
// result.
bool SegmentIntersection2dF(const TVector2f& a, const TVector2f& b, const TVector2f& c, const TVector2f& d, float& t,
                            double tolerance);
