#pragma once
// Point and segment tests against single facets, used by the facet search
// cubes and the operations above them. A facet supplies its corners in
// winding order and its stored unit normal, which is used as it stands.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;

// The crossing of the segment A-B with the facet: 1 when it crosses the
// facet's plane strictly between its ends (parameter in (0, 1)) at a point X
// inside the triangle widened by Tolerance in barycentric units; 0 when not;
// -1 when the segment runs parallel to the plane (|N . (B - A)| <= 1e-6) with
// its ends strictly on opposite sides of it. X is written once the crossing
// parameter lies in (0, 1), even when the answer is then 0.
int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, double Tolerance,
                                 TVector3d& X);

// The point Q of the facet nearest to P and the distance |P - Q|, negative
// when P lies behind the facet ((Q - P) . N > 0). Q is P's foot on the plane
// when P lies inside all three side planes (sides 0-1, 1-2, 2-0 in this
// order), else the nearest point of the first side that P lies outside of.
float PointFacetDistance(const TVector3f& P, const TSysFacet* Facet, TVector3f& Q);
