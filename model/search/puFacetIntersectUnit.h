#pragma once
// Point and segment tests against single facets, used by the facet search
// cubes and the operations above them. A facet supplies its corners in
// winding order and its stored unit normal, which is used as it stands.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysVertex;
class TSysModel;

// What the facet searches' ray casts share, so that every index of facets
// answers a ray alike: the triangles are widened by this tolerance, and a
// ray is the segment of this length from its start.
constexpr double kFacetSegmentTolerance = 1e-5;
constexpr float kFacetRayLength = 1000000.0f;

// The crossing of the segment A-B with the facet: 1 when it crosses the
// facet's plane strictly between its ends (parameter in (0, 1)) at a point X
// inside the triangle widened by Tolerance in barycentric units; 0 when not;
// -1 when the segment runs parallel to the plane (|N . (B - A)| <= 1e-6) with
// its ends strictly on opposite sides of it. X is written once the crossing
// parameter lies in (0, 1), even when the answer is then 0.
int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, double Tolerance,
                                 TVector3d& X);

// A facet read once for many segment tests against it (the same answers as
// passing the facet): its first corner and normal at once, its side frame on
// the first crossing of its plane.
struct TFacetTestData {
  explicit TFacetTestData(const TSysFacet* F);
  // From copies of the facet's three corners and its normal, where the
  // caller holds them (or tests the facet where a placement puts it).
  TFacetTestData(const TSysFacet* F, const TVector3f* Corners, const TVector3f& Normal)
      : Facet(F), V0(Corners[0]), N(Normal), V1(Corners[1]), V2(Corners[2]), OwnCorners(true) {}
  void BuildFrame();

  const TSysFacet* Facet;
  TVector3f V0;
  TVector3f N;
  bool HasFrame = false;
  TVector3d E1{}, E2{}, K{};
  double Det = 0;
  // Corners 1 and 2 when the caller gave copies; else the frame reads them
  // from the facet.
  TVector3f V1{}, V2{};
  bool OwnCorners = false;
};
int32_t SegmentFacetIntersection(const TVector3f& A, const TVector3f& B, TFacetTestData& Facet, double Tolerance,
                                 TVector3d& X);
// Whether SegmentFacetIntersection answers -1 for the segment (parallel to
// the plane, ends on opposite sides), without the rest of its work.
bool SegmentParallelAcrossFacetPlane(const TVector3f& A, const TVector3f& B, const TFacetTestData& Facet);

// The point Q of the facet nearest to P and the distance |P - Q|, negative
// when P lies behind the facet ((Q - P) . N > 0). Q is P's foot on the plane
// when P lies inside all three side planes (sides 0-1, 1-2, 2-0), else the
// nearest point of the sides that P lies outside of (the first on a tie).
float PointFacetDistance(const TVector3f& P, const TSysFacet* Facet, TVector3f& Q);
// The same for a facet given by its three corners, in winding order, and its
// normal, where a caller holds copies of them.
float PointFacetDistance(const TVector3f& P, const TVector3f* Corners, const TVector3f& Normal, TVector3f& Q);

// For a segment lying in the facet's plane: true with the ends P1, P2 of its
// part inside the facet, in this order: its crossings with the sides 0-1,
// 1-2, 2-0, then A and B where they lie inside (boundary included). False
// (P1, P2 untouched) unless exactly two such points are found.
bool ClipCoplanarSegmentToFacet(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet, TVector3d& P1,
                                TVector3d& P2);
// The same for a facet given by its three corners in winding order.
bool ClipCoplanarSegmentToFacet(const TVector3f& A, const TVector3f& B, const TVector3f* Corners, TVector3d& P1,
                                TVector3d& P2);

// The facet's nearest point Q to P and the signed distance, in double
// precision throughout; the same rules as PointFacetDistance.
double PointFacetDistanceD(const TVector3d& P, const TSysFacet* Facet, TVector3d& Q);
// The nearest point Q of the triangle A B C to P and the unsigned distance;
// the normal comes from the corners. Sides and feet as for
// PointFacetDistance.
float PointTriangleDistance(const TVector3f& P, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                            TVector3f& Q);

// X = LinePoint + T LineDir on the plane. Raises "Division by zero in
// LinePlaneIntersection" (T set to 0 first) when the line runs exactly
// parallel to the plane.
void LinePlaneIntersection(const TVector3f& LinePoint, const TVector3f& LineDir, const TVector3f& PlanePoint,
                           const TVector3f& PlaneNormal, float& T, TVector3f& X);

// The distance from the vertex to the nearest side of the facet (0: corner 0
// to 1, 1: corner 1 to 2, 2: corner 2 to 0) and that side; on a tie the
// higher side number wins.
float NearestFacetSide(const TSysVertex* Vertex, const TSysFacet* Facet, int32_t& Side);
inline float NearestFacetEdgeDistance(const TSysVertex* Vertex, const TSysFacet* Facet, int32_t& Edge) {
  return NearestFacetSide(Vertex, Facet, Edge);
}

// Barycentric weights of P (W[i] for corner i), from the triangle turned
// into the xy-plane by its normal. A triangle without area (in that plane)
// takes the weights of the side corner 0 to corner 1 from the distances to
// its ends; when that side has no length either, W = (1, 0, 0).
// FacetBarycentric uses the facet's stored normal; TriangleBarycentric the
// corners' and answers (0, 0, 0) when their cross product is shorter than
// 1e-8.
void FacetBarycentric(const TSysFacet* Facet, const TVector3f& P, float W[3]);
void TriangleBarycentric(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& P, float W[3]);

// The first surface crossing along the line through P: the nearest facet
// facing along Dir forward (the next one behind a facet turned the other
// way), and the same backward along -Dir; the nearer of the two by squared
// distance, a candidate found behind a turned facet counting twice, the
// backward one on a tie. False with Facet nil and X = P when neither exists.
bool NearestModelHitAlongLine(const TVector3f& P, const TVector3f& Dir, TSysModel& Model, TSysFacet*& Facet,
                              TVector3f& X);

// Solves m00 x0 + m01 x1 = r0, m10 x0 + m11 x1 = r1 (M row by row), pivoting
// on the larger entry of a column. A singular system gives infinities or
// NaN; the caller tests for them.
void Solve2x2(const double M[4], const double R[2], double X[2]);
