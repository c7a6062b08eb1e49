#pragma once
// Small geometric jobs that feature forms and operation components share:
// lengths and angles, sideways offsets of points and polyline corners (the
// offset outlines of sketches), closest points of lines and segments, the
// distance between a segment and a facet, 2-D segment crossings, ray probes
// against a model, facet regions grown by normal direction, plane ranges of
// a model and the check that turns an inside-out model the right way round.
//
// Routines that walk facet fans need the vertex-facet links unless they say
// they build them.

#include <cstdint>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/niGeometryHelpersUnitCore.h"

class TSysFacet;
class TSysModel;
class TSysVertex;

float SqrLength3f(const TVector3f& V);
float SqrDistance3f(const TVector3f& A, const TVector3f& B);
void MidPointOf(const TVector3f& A, const TVector3f& B, TVector3f& M);
// The angle at P between the directions to Q and to R.
float AngleAt(const TVector3f& P, const TVector3f& Q, const TVector3f& R);
// The distance between the lines A-B and C-D, signed by the orientation of
// (B - A) x (D - C); |C - A| for parallel lines.
float LineLineDistance(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D);
// Summed in double; the origin for no points.
TVector3f MeanOfPoints(std::span<const TVector3f> Points);

// The midpoint M of the closest points of the lines P1 + s D1 and P2 + t D2
// and their distance. Parallel lines: M is the midpoint of P1 and its foot on
// line 2, Dist the distance between the lines.
void LinesClosestMidpoint(const TVector3f& P1, const TVector3f& D1, const TVector3f& P2, const TVector3f& D2,
                          float& Dist, TVector3f& M);
// 0 when the segment crosses the facet.
float SegmentFacetDistance(const TVector3f& A, const TVector3f& B, const TSysFacet* Facet);
// The crossing of the segments A-B and C-D in the xy-plane (z carried
// along). Overlapping horizontal segments answer the first end point of C-D
// inside A-B (else the first of A-B inside C-D); other parallel segments
// have none.
bool SegmentIntersection2D(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D,
                           TVector3f& P);

// The first facet of A's list that is also in B's; nil when none.
TSysFacet* CommonFacetOfVertices(const TSysVertex* A, const TSysVertex* B);
// The corner normal of V in the first facet of its list; N unchanged when V
// is no corner of it (or has no facet).
void VertexCornerNormal(const TSysVertex* V, TVector3f& N);
int32_t CountVerticesAbovePlane(const TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& Normal);
// The extreme signed distances Normal . (P - PlanePoint) of the vertices;
// both 0 without vertices.
void PlaneDistanceRange(const TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& Normal, float& MinDist,
                        float& MaxDist);
// The centre of the vertices' bounding box (the origin without vertices).
void ModelBoxCentre(const TSysModel& Model, TVector3f& C);
// True when the ray from V along Dir crosses a facet that V is no corner of,
// ahead of V; the model's facet search cube is built when missing.
bool RayHitsModelAhead(TSysModel& Model, const TSysVertex* V, const TVector3f& Dir);
// RayHitsModelAhead along -z, +x, -x, +y and -y (not +z), in that order.
bool VertexEnclosedOnFiveSides(TSysModel& Model, const TSysVertex* V);
// RayHitsModelAhead along -x, +x, -y, +y, -z and +z, in that order: V lies
// in a cavity closed on all six axis directions.
bool IsVertexEnclosed(TSysModel& Model, const TSysVertex* V);
// Deletes every selected facet (and vertices left without facets); builds
// the links. True when one was deleted.
bool DeleteSelectedFacets(TSysModel& Model);
// Flips every facet when, seen from six points on the axes beyond the
// model's box towards its centre, the nearest facet faces away from the
// viewer for more than three views.
void FixInsideOutModel(TSysModel& Model);
// Splits the model's edges down to about EdgeLength in four rounds, each
// cleaning the slivers its splits made (creases of CreaseAngle degrees
// kept), then to EdgeLength itself, and recomputes the normals. Builds the
// links; uses bit 0 (the selection) of facets and vertices to mark what each
// round made, and leaves it clear.
void RefineModelEdges(TSysModel& Model, float CreaseAngle, float EdgeLength);
