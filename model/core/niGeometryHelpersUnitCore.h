#pragma once
// The small geometric jobs of the helpers that the core itself runs: angles
// between directions, the sideways offsets of points and polyline corners
// (the offset outlines of sketch polylines), the foot of a point on a
// segment and its distance, and a facet region grown from a start facet by
// normal direction. geometry/niGeometryHelpersUnit.h includes this header
// with the rest of the helpers.
//
// The region needs the vertex-facet links, which it builds when missing.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysModel;

// Radians; 0 when |U| |W| <= 1e-6.
float AngleBetween(const TVector3f& U, const TVector3f& W);
// In the plane with normal N (pointing at the viewer), P moved Dist to the
// left (right) of the direction D; P itself when D is parallel to N.
void OffsetPointLeft(const TVector3f& P, const TVector3f& D, const TVector3f& N, float Dist, TVector3f& Q);
void OffsetPointRight(const TVector3f& P, const TVector3f& D, const TVector3f& N, float Dist, TVector3f& Q);
// The corner B of the polyline A, B, C offset by Dist: the mitre point of the
// two offset sides, the plain sideways offset where the path runs straight
// on or folds back, or where one side has no length.
void OffsetCornerLeft(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& N, float Dist,
                      TVector3f& Q);
void OffsetCornerRight(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& N, float Dist,
                       TVector3f& Q);

// The foot of P on the segment A-B, or its nearer end (A on a tie) when the
// foot falls outside or the segment has no length.
void FootPointOnSegment(const TVector3f& A, const TVector3f& B, const TVector3f& P, TVector3f& Q);
float SegmentToPointDistance(const TVector3f& A, const TVector3f& B, const TVector3f& C);
// Clears Bit on every facet and vertex, then sets it on StartFacet and on
// every facet reached across sides whose normal's dot product with
// StartFacet's (CompareWithStart) or with the facet it was reached from
// exceeds MinCos. Builds the links.
void MarkRegionFromFacet(TSysModel& Model, TSysFacet* StartFacet, uint8_t Bit, float MinCos, bool CompareWithStart);
