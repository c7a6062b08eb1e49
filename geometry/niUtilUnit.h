#pragma once
// The routines over the control polygons of splines (with the locale-free
// number conversions of model/files/niUtilUnitNumbers.h and the core's own
// spline routines of model/core/niUtilUnitSplines.h, both included here):
// projections of points, nearest points on a spline or a list, distances to a
// ray and crossings with a plane; measuring and walking along the polygon,
// chaining pieces into one, smoothing, moving control points onto a model's
// surface or plane section; cutting by planes and closed outlines with the xy
// polygon tests; resampling, joining, splitting, sideways offsets, thinning,
// scaling and mirroring.

#include <functional>
#include <string>
#include <string_view>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/files/niUtilUnitNumbers.h"
#include "platform/PointerList.h"

class TSysSpline;
class TSysSplineList;
class TSysModel;
class TSysVertex;

// ---------------------------------------------------------------------------
// Projections (niUtilUnitSplineQueries.cpp)

// The foot of P on the segment A-B, clamped to its ends; A for a segment
// shorter than 1e-8.
void ProjectPointOnSegment(const TVector3f& A, const TVector3f& B, const TVector3f& P, TVector3f& Q);
// The same foot and the squared distances from P to it, to A and to B (all
// three |P - A|^2 for a segment shorter than 1e-8).
void ProjectPointOnSegmentEx(const TVector3f& A, const TVector3f& B, const TVector3f& P, float& SqrDistQ,
                             float& SqrDistA, float& SqrDistB, TVector3f& Q);
// The foot of P on the line through L along D.
void ProjectPointOnLine(const TVector3f& L, const TVector3f& D, const TVector3f& P, TVector3f& Q);
// The foot of P on the plane through Q0 with unit normal N.
void ProjectPointOntoPlane(const TVector3f& P, const TVector3f& N, const TVector3f& Q0, TVector3f& R);
void ProjectPointOntoPlane3d(const TVector3d& P, const TVector3d& N, const TVector3d& Q0, TVector3d& R);
// The same for a normal of any length: R = P - unit(N) (N . (P - Q0)), the
// foot only when N has unit length.
void ProjectPointOntoPlaneN(const TVector3f& P, const TVector3f& Q0, const TVector3f& N, TVector3f& R);

// ---------------------------------------------------------------------------
// Nearest points on splines

// The nearest point Q of the control polygon to P (the closing segment of a
// closed spline tried last; a later segment wins a tie), the control point V
// that starts Q's segment, the distance and the arc length from the first
// point to Q. Without points V is nil, Q the origin and Dist 100000; with
// one, that point. A polygon farther than sqrt(100000) everywhere leaves Q at
// the origin, V at the first point and Length 0.
void ClosestPointOnSplineEx(const TSysSpline& Spline, const TVector3f& P, TSysVertex*& V, float& Dist, float& Length,
                            TVector3f& Q);
void ClosestPointOnSpline(const TSysSpline& Spline, const TVector3f& P, TVector3f& Q);
// The nearest of the list's splines that has a segment start: the spline,
// the segment start, the distance (100000 when none) and the point (the
// origin when none); the first of equal ones. The second form also gives the
// arc length at Q.
void ClosestPointOnSplineList(const TSysSplineList& List, const TVector3f& P, TSysSpline*& Spline, TSysVertex*& V,
                              float& Dist, TVector3f& Q);
void ClosestPointOnSplineList(const TSysSplineList& List, const TVector3f& P, TSysSpline*& Spline, TSysVertex*& V,
                              float& Dist, TVector3f& Q, float& Length);

// The point Q of the segment A-B nearest to the line through RayPoint along
// the unit RayDirection, and its distance from that line; A for a segment
// parallel to the line.
float SegmentRayDistance(const TVector3f& A, const TVector3f& B, const TVector3f& RayPoint,
                         const TVector3f& RayDirection, TVector3f& Q);
// The smallest SegmentRayDistance over the spline's segments (the closing one
// of a closed spline included; the last point of an open one counts as a
// point), starting from 1000000; Q the origin when none is nearer.
float SplineRayDistance(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection,
                        TVector3f& Q);
float SplineListRayDistance(const TSysSplineList& List, const TVector3f& RayPoint, const TVector3f& RayDirection,
                            TVector3f& Q);
// The smallest distance of a control point from the line through RayPoint
// and RayPoint + RayDirection, starting from 1000000.
float SplineVerticesRayDistance(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection);
// The spline of the list whose control points come nearest to the line
// (below 100000, the first of equal ones); nil when none. Dist is that
// distance (100000 when none).
TSysSpline* NearestSplineToRay(const TSysSplineList& List, const TVector3f& RayPoint, const TVector3f& RayDirection,
                               float& Dist);
// The largest distance of a control point from the line, -1 without points.
float FarthestSplineVertexFromRay(const TSysSpline& Spline, const TVector3f& RayPoint, const TVector3f& RayDirection);
// The smallest positive t at which P + t D meets one of the axis planes
// through Corner1 or Corner2 (whether the hit lies on the box is not
// tested); true when there is one below 99999.
bool NearestAxisPlaneHit(const TVector3f& P, const TVector3f& D, const TVector3f& Corner1, const TVector3f& Corner2,
                         float& T);

// ---------------------------------------------------------------------------
// Plane crossings

// Walking the open chain from the first point, the first segment S-T at whose
// end the chain has been on both sides of the plane (beyond 1e-6): the
// crossing P there, the arc length to P and V = T. False when the chain never
// reaches both sides.
bool FirstSplinePlaneCrossing(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                              TVector3f& P, float& Length, TSysVertex*& V);
// Every crossing of the control polygon (the closing segment of a closed
// spline included) in order along it, repeats within 1e-3 dropped; a new
// list of new points that the caller frees with FreePointList.
TList* SplinePlaneIntersections(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
void PointListItem(const TList& List, int32_t Index, TVector3f& P);
// Frees every point record and the list; nothing for nil.
void FreePointList(TList* List);

// ---------------------------------------------------------------------------
// Measuring and walking (niUtilUnitSplineWalk.cpp)

// The open chain's length from the first point up to V; the whole open
// chain's when V is not a control point.
float SplineLengthToVertex(const TSysSpline& Spline, const TSysVertex* V);
// The point at arc length Length along the polygon and the control point V
// that starts its segment. A closed spline wraps round both ways (a spline of
// no length gives its first point); an open one answers false with its last
// point beyond its end and its first point below 0. False with the origin
// and nil for a spline without points.
bool SplinePointAtLength(const TSysSpline& Spline, TVector3f& P, float Length);
bool SplinePointAtLengthEx(const TSysSpline& Spline, TVector3f& P, TSysVertex*& V, float Length);
// Moves P, on the segment starting at V, by Distance along the chain (round
// a closed spline's end), V following to the segment start and Next to its
// end. True when P stopped inside or at the end of a segment; false when the
// walk ran out of spline (P at the last point), when it passed the first
// point of a closed spline last, or when a whole round of a closed spline
// made no progress (one of no length).
bool AdvanceAlongSpline(const TSysSpline& Spline, TVector3f& P, TSysVertex*& V, float Distance, TSysVertex*& Next);

// Nearest and farthest control points. The squared distance starts from
// 1000000 (so is never above it); NearestSplineVertex answers the first
// point when none lies nearer than 1000000 and nil for an empty spline;
// FarthestSplineVertex the largest squared distance and its point (the first
// of equal ones), 0 and nil for an empty spline.
float NearestSplineVertexSqrDistance(const TSysSpline& Spline, const TVector3f& P);
TSysVertex* NearestSplineVertex(const TVector3f& P, const TSysSpline& Spline);
float FarthestSplineVertex(const TSysSpline& Spline, const TVector3f& P, TSysVertex*& V);
// The axis bounds of the control points, the minima starting from 10000 and
// the maxima from -10000 (what an empty spline reports).
void SplineBounds(const TSysSpline& Spline, float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                  float& MaxZ);
void SplineListBounds(const TSysSplineList& List, float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                      float& MaxZ);
// The spline with the smallest curve length below 10000 (the first of equal
// ones), nil when none; Length is that length (10000 when none). Builds the
// curve models it needs.
TSysSpline* ShortestSpline(TSysSplineList& List, float& Length);
// The number of splines whose first or last control point lies at a squared
// distance below Tolerance from P.
int32_t CountSplinesWithEndNear(const TSysSplineList& List, const TVector3f& P, float Tolerance);

// ---------------------------------------------------------------------------
// Editing

// With Move, Source's splines go over to Target (Source ends empty);
// otherwise Target gets copies without their curve models.
void AppendSplineList(TSysSplineList& Target, TSysSplineList& Source, bool Move);
// Orders and orients the pieces of the list into one chain, ends meeting
// within a squared distance of 0.01: true with the list in chain order
// (pieces reversed where needed) and Closed when the chain's ends meet. False
// when the pieces do not make one chain (or the list is empty); every piece
// stays in the list then, the chained ones first.
bool ChainSplines(TSysSplineList& List, bool& Closed);
// Laplacian smoothing of splines of three or more points, in place along the
// chain (an open spline's ends stay), each round projected onto Model when
// one is given.
void SmoothSpline(TSysSpline& Spline, int32_t Iterations, TSysModel* Model, float Factor);
void SmoothSplineList(TSysSplineList& List, int32_t Iterations, TSysModel* Model, float Factor);
// The nearest point of the model's surface; P when the model has no facet.
void ClosestPointOnModel(const TVector3f& P, TSysModel& Model, TVector3f& Q);
// The nearest surface point and the texture coordinate there, the corners'
// coordinates weighed by inverse distance (a corner's own within 1e-7 of
// it); (0, 0) without a facet or without coordinates on it.
void ClosestTextureCoordinate(const TVector3f& P, TSysModel& Model, TVector2f& UV, TVector3f& Q);
// Every control point onto the nearest surface point, lifted by 0.0001 on
// each axis.
void ProjectSplineOntoModel(TSysSpline& Spline, TSysModel& Model);
void ProjectSplinesOntoModel(TSysSplineList& List, TSysModel& Model);
// Every control point onto the nearest point of the model's section with
// the plane (a point stays when no facet straddles the plane). Leaves the
// model's flags as they are.
void SnapSplineToPlaneSection(TSysSpline& Spline, TSysModel& Model, const TVector3f& PlanePoint,
                              const TVector3f& PlaneNormal);

// ---------------------------------------------------------------------------
// Cutting by planes and outlines, polygon tests in xy (niUtilUnitSplineCut.cpp)
//
// All of these work on the straight control polygon, never on the drawn
// curve. A closed spline's polygon includes its closing segment.

// The pieces of the spline on the positive side of the plane (distance
// beyond 1e-6; N of unit length), as a new list the caller owns; the spline
// is not changed. A control point on the plane ends one piece and starts the
// next without a computed crossing. A closed spline's pieces are joined
// across its start; one wholly on the positive side comes back closed.
TSysSplineList* CutSplineByPlane(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
// Every spline of the list replaced by its pieces, in the list's order.
void CutSplineListByPlane(TSysSplineList& List, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
// The pieces of the spline inside the closed outline Cutter, decided in xy
// (the cutter's closing segment is always taken). The pieces are new open
// splines with default properties; none for an open cutter or one of fewer
// than three points.
TSysSplineList* CutSplineBySpline(const TSysSpline& Spline, const TSysSpline& Cutter);
void CutSplineListBySpline(TSysSplineList& List, const TSysSpline& Cutter);
// Inserts the xy crossings of the control polygon with the segment A-B as
// new control points, except within 1e-7 of an existing one. A crossing's z
// follows the spline's segment, so a curve in the xy-plane stays there.
void InsertSplineCrossings(TSysSpline& Spline, const TVector3f& A, const TVector3f& B);
// The same for a segment of the parameter plane.
void SplitSplineAtSegment(TSysSpline& Spline, const TVector2f& A, const TVector2f& B);

// Even-odd test of (P.x, P.y) against a closed spline of three or more
// points (false for any other). Edges take part half-open in y, so a
// horizontal edge never counts and a vertex at P's height counts once.
bool PointInSplinePolygon(const TVector3f& P, const TSysSpline& Spline);
// Exclusive-or over the list: a point in an island inside an outline is out.
bool PointInSplineRegion(const TVector3f& P, const TSysSplineList& List);
// The same under the name the vent code uses: inside an odd number of the
// list's splines.
inline bool PointInSplineList(const TVector3f& P, const TSysSplineList& List) { return PointInSplineRegion(P, List); }
// The crossing X of segments A-B and C-D in xy; touching bounding boxes and
// parallel segments (collinear overlapping ones too) do not cross.
bool SegmentIntersectionXY(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D,
                           TVector2f& X);
bool SegmentsCrossXY(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D);
// True when a segment of S1's polygon crosses one of S2's.
bool SplinesCrossXY(const TSysSpline& S1, const TSysSpline& S2);
// True when L1's first control point lies in L2's region or a spline of L1
// crosses one of L2.
bool SplineListsOverlapXY(const TSysSplineList& L1, const TSysSplineList& L2);
// The signed area in xy of the polygon, always taken closed; positive for a
// counter-clockwise one.
float SplineSignedAreaXY(const TSysSpline& Spline);
bool IsSplineCounterClockwiseXY(const TSysSpline& Spline);

// ---------------------------------------------------------------------------
// Measuring, resampling and editing helpers (niUtilUnitSplineEdit.cpp)

class TSysBoundaryList;
class TSysEdgeVertexPtrList;

// One end of an open spline, as ConnectOpenSplines matches them.
struct TConnectOpenSplines {
  TSysSpline* Spline = nullptr;
  bool IsStart = false;
  TVector3f EndPosition{};
  float Distance = 0;
};

// The control point nearest to the plane (the first of equal ones) and its
// absolute distance; 100000 and nil without points.
float NearestControlPointToPlane(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                 TSysVertex*& Vertex);
// The crossing of the polygon with the plane nearest to RefPoint; Exception
// "No spline/plane intersections found" when there is none.
void NearestSplinePlaneCrossing(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                const TVector3f& RefPoint, TVector3f& X);
// The two control points farthest apart (the first such pair); a single
// point twice; nil and nil without points.
void SplineFarthestPointPair(const TSysSpline& Spline, TSysVertex*& A, TSysVertex*& B);
// The sum over the control points (those with flag bit 0 when SelectedOnly)
// of the squared distance to the nearest point of Target (100000 squared
// each for an empty Target).
float SplineSquaredDeviation(const TSysSpline& Spline, const TSysSplineList& Target, bool SelectedOnly);
float SplineListSquaredDeviation(const TSysSplineList& List, const TSysSplineList& Target, bool SelectedOnly);
// The largest distance of a control point of Spline from Curve's polygon; 0
// without points.
float MaxDistanceToSpline(const TSysSpline& Curve, const TSysSpline& Spline);
// The loop whose MaxDistanceToSpline is smallest (the first of equal ones);
// nil with Distance 1000000 when there is none.
TSysEdgeVertexPtrList* NearestBoundaryToSpline(const TSysBoundaryList& Boundaries, const TSysSpline& Spline,
                                               float& Distance);
int32_t CountSelectedControlPoints(const TSysSpline& Spline);
int32_t CountSelectedSplinePoints(const TSysSplineList& List);
void ToggleSplinePointSelection(TSysSplineList& List);

// The control points replaced by points Step apart along the polygon (the
// closing segment not walked), the last control point kept; nothing for
// fewer than two points or a Step below 1e-6.
void ResampleSplineByStep(TSysSpline& Spline, float Step);
// Joins open splines whose ends lie within MaxGap, nearest ends first, and
// closes an open spline whose own ends do; joined splines are freed.
void ConnectOpenSplines(TSysSplineList& List, float MaxGap);
// Splits at the point of the polygon nearest to P (a control point there is
// reused, else one is inserted). A closed spline opens there and starts and
// ends at it (Rest nil); an open one keeps its points up to it and Rest gets
// a new spline from it on. Nothing, and Rest nil, without points.
void SplitSplineAtPoint(TSysSpline& Spline, const TVector3f& P, TSysSpline*& Rest);
// A new spline with each control point moved Distance sideways in xy,
// toward RefPoint's side or away from it; points whose neighbours coincide
// in xy are left out.
TSysSpline* OffsetSplineSideways(const TSysSpline& Spline, const TVector3f& RefPoint, bool TowardRef, float Distance);
// Deletes the control points that deviate least from the line through
// their neighbours until Count remain; nothing when Count < 2.
void ReduceSplinePoints(TSysSpline& Spline, int32_t Count);
void ScaleSplineXYZ(TSysSpline& Spline, float SX, float SY, float SZ);
void ScaleSplinesXYZ(TSysSplineList& List, float SX, float SY, float SZ);
// x := -x for every control point; the order of the points stays.
void MirrorSplinesX(TSysSplineList& List);
// Moves every control point of the list by one random vector of length
// Length.
void TranslateSplinesRandomly(TSysSplineList& List, float Length);

// ---------------------------------------------------------------------------
// Model geometry helpers (niUtilUnitModels.cpp)

class TSysVertexList;

// Mirrors the model in the yz-plane: vertices, facet orientation (so the
// outside stays outside), normals, and the splines, whose point order is
// reversed too so that they keep their turn on the mirrored surface.
void MirrorModelX(TSysModel& Model);
void ScaleVertexList(TSysVertexList& List, float F);
void ScaleVertexListXYZ(TSysVertexList& List, float SX, float SY, float SZ);
// Per-axis scaling of vertices and spline control points; normals untouched.
void ScaleModelAndSplinesXYZ(TSysModel& Model, float SX, float SY, float SZ);
// Point size, tube radius, sampling and precision of the spline sized to the
// model (a hundredth of its largest extent).
void FitSplineDisplayToModel(TSysSpline& Spline, const TSysModel& Model);
// Where the line through P along Dir (either way from P) first meets the
// surface, nearest to P; false when it misses.
bool IntersectLineWithModel(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit);
// The same for the ray from P along Dir: only hits ahead of P count, so a
// surface behind the eye is never picked.
bool IntersectRayWithModel(TSysModel& Model, const TVector3f& P, const TVector3f& Dir, TVector3f& Hit);
// V := A - that hit; the zero vector when the line misses.
void OffsetToRayHit(TSysModel& Model, const TVector3f& A, const TVector3f& P, const TVector3f& Dir, TVector3f& V);
// ORs Mask into the flags of every selected facet (bit 0).
void OrSelectedFacetFlags(TSysModel& Model, uint8_t Mask);

using TTriangleEvent = std::function<void(const TVector3f& A, const TVector3f& B, const TVector3f& C)>;
using TSegmentEvent = std::function<void(const TVector3f& A, const TVector3f& B)>;
// The surface inside the sphere as triangles (each facet clipped, the
// sphere's crossings on its edges found by linear interpolation of the
// corners' distances) and the sphere's trace on the surface as segments.
// Either event may be empty.
void ForEachFacetInSphere(const TVector3f& Centre, const TSysModel& Model, float Radius,
                          const TTriangleEvent& OnTriangle, const TSegmentEvent& OnSegment);

class TGauge;
// The section of the model with the plane as one new spline, only when it
// has exactly one contour (Spline nil and false otherwise); UseCut takes the
// plane-cut route instead of the facet walk.
bool PlaneSectionSpline(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                        TSysSpline*& Spline, bool UseCut);
// Cuts the model along a copy of the spline projected on it by the
// spline-list cut with the cut method Mode; a failed cut is tried again with
// the copy shifted by 0.0001 along +z, +y, +x, -z, -y, -x in turn, the shift
// doubling after each round, until one succeeds or the shift reaches 0.1.
// On success the model's normals are recomputed. False for splines of fewer
// than three points, and when every try failed (the model unchanged).
bool ImprintSplineOnModel(TSysModel& Model, const TSysSpline& Spline, int32_t Mode);
// Every contour of the facet-walk section as a spline of a new list.
TSysSplineList* PlaneSectionSplines(TSysModel& Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal);
// Of the contours of the model's section with the plane, the one holding the
// vertex nearest to Point: Centre the mean of its points, NearestVertex that
// vertex. False (both untouched) without a model or when the plane meets it
// nowhere.
bool PlaneSectionNearestContour(const TVector3f& Point, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                TSysModel* Model, TVector3f& Centre, TVector3f& NearestVertex);
// The edges between facets facing along Direction (normal . Direction >= 0)
// and facets facing away, each once, and with IncludeOpenEdges the open
// sides of facets facing away: to OnEdge when it is set (the result is then
// nil), else as two-point splines of a new list. Builds the vertex-facet
// links; the gauge runs from a tenth of ProgressTo to ProgressTo.
TSysSplineList* SilhouetteEdges(TSysModel& Model, const TVector3f& Direction, bool IncludeOpenEdges,
                                const TSegmentEvent& OnEdge, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);

// ---------------------------------------------------------------------------
// Spline and contour helpers (niUtilUnitContours.cpp). None raises: nil or
// too short input gives nil, false, -1 or no change.

class T2DPrimitivePolyLine;
enum TCutMethod : uint8_t;

// The point of the splines' polylines (segments between consecutive control
// points, a lone point by itself) nearest to the line through RayPoint along
// RayDir, and its distance from that line; 1e6 and the origin for a list
// without points.
float NearestSplinePointToRay(const TSysSplineList& Splines, const TVector3f& RayPoint, const TVector3f& RayDir,
                              TVector3f& Point);
// Every control point becomes the mean of itself and its K neighbours on
// each side, taken cyclically, all from the positions before smoothing.
void SmoothSplineMovingAverage(TSysSpline& Spline, int32_t K);
// Nil for nil or Index >= count; the first point for a negative Index.
TSysVertex* SplineVertexAt(const TSysSpline* Spline, int32_t Index);
// Steps from the first point to Vertex; the steps of the whole walk when it
// is not in the spline.
int32_t SplineVertexIndex(const TSysSpline& Spline, const TSysVertex* Vertex);
// A new open spline with copies of the positions from From up to and
// including To (to the last point when To does not follow From); nil when
// From is not in the spline.
TSysSpline* SubSpline(const TSysSpline& Spline, const TSysVertex* From, const TSysVertex* To);
// Removes and frees the same range; nothing when From is not in the spline.
void DeleteSplineRange(TSysSpline& Spline, TSysVertex* From, TSysVertex* To);
void CopySplinePointsInto(TSysSpline* Dest, const TSysSpline* Source);
// The crossing with the smallest strictly positive Dir . (X - PlanePoint).
bool NextSplinePlaneIntersection(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                 const TVector3f& Dir, TVector3f& X);
// The crossing nearest to P, one exactly at P not counted.
bool NearestSplinePlaneIntersection(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                    const TVector3f& P, TVector3f& X);
// Reverses the spline when its last point is strictly nearer to P than its
// first; true when reversed.
bool OrientSplineFromPoint(const TVector3f& P, TSysSpline* Spline);
// The sum over S1's points of their distances to S2's polygon.
float SplineDeviationSum(const TSysSpline* S1, const TSysSpline* S2);
// The smallest distance of S1's points to S2's polygon and the segment start
// of S2 it was found on.
float MinSplineDistance(const TSysSpline* S1, const TSysSpline* S2, TSysVertex*& SegmentVertex);
// Cuts the model along a projected (and optionally jittered) copy of the
// spline. With CheckBoundaries a cut that leaves more than eleven new
// boundary loops answers false.
bool CutModelAlongSpline(const TSysSpline* Spline, bool Reverse, TCutMethod CutMethod, TSysModel* Model, float Jitter,
                         bool CheckBoundaries, bool UpdateLength);
// Moves every control point that has a closest facet to that closest point
// plus a vector with components Random() x 2 - 1 (Random answering values in
// [0, 1), so the components lie in [-1, 1)) times Amount, then projects the
// points onto the model again. The caller owns the generator, so that runs
// that seed it alike repeat.
void JitterSplineOnModel(TSysSpline& Spline, TSysModel& Model, const std::function<float()>& Random, float Amount);
// The spline's point size (a hundredth of the model's largest extent), tube
// radius, sampling step and precision sized to the model.
void SetSplineSizesFromModel(TSysSpline& Spline, const TSysModel& Model);
// Moves every control point off the mesh edges it may lie on (by Amount
// along its facet, or randomly), then projects the points again; always
// false.
bool JitterSplineOntoSurface(TSysSpline& Spline, TSysModel& Model, bool Random, float Amount);
// A copy of the section contour nearest to PlanePoint, turned so that it
// runs round the plane normal with the surface on its right; nil when none.
void SectionSplineNearPoint(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                            TSysSpline*& Spline);
// The section point nearest to P and the centre of its contour.
bool NearestSectionPoint(const TVector3f& P, const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TVector3f& X,
                         TVector3f& Centre, TSysModel* Model);
// True when every point lies within Tolerance of the circle about the mean
// through the first point; Radius is then that circle's.
bool IsCircleLike(const TSysSpline* Spline, float& Radius, float Tolerance);
// The one contour of the list offset in the xy-plane by Offset, growing
// linearly to Offset x ScaleAtMaxX at its largest x; nil unless the list
// holds exactly one spline with points.
TSysSplineList* OffsetContour(const TSysSplineList& Splines, float Offset, float ScaleAtMaxX);
// The same under the name the vent code uses: XFactor is the growth at the
// largest x.
inline TSysSplineList* OffsetProfileSpline(const TSysSplineList& Profiles, float Distance, float XFactor) {
  return OffsetContour(Profiles, Distance, XFactor);
}
inline bool IsCircularSpline(const TSysSpline* Spline, float& Radius, float Tolerance) {
  return IsCircleLike(Spline, Radius, Tolerance);
}
// Of the closed splines that hold the point (on x and y), the longest; nil
// when none does. The spline stays the list's.
TSysSpline* LargestContourAround(const TSysSplineList& Contours, const TVector3f& Point);
// The largest and smallest projection of the list's control points on Axis
// through Origin (Flag is not used; both 0 for an empty list).
void SplineListExtent(const TSysSplineList& List, const TVector3f& Origin, const TVector3f& Axis, int32_t Flag,
                      float& MaxValue, float& MinValue);
void MakeEllipseSpline(TSysSpline* Spline, int32_t N, float RadiusY, float RadiusX);
// A half circle joined to a half ellipse of x radius Radius x Ratio; Flat
// puts the circle on the negative-x side.
TSysSpline* MakeDShapeSpline(int32_t N, bool Flat, float Radius, float Ratio);
// The same into a sketch polyline, with as many points as keep the chord
// height near Tolerance; a Tolerance outside (0, 2 Radius) leaves it empty.
void MakeDShapePolyline(T2DPrimitivePolyLine& Polyline, bool Flat, float Tolerance, float Radius, float Ratio);
inline void ScaleSplineList(TSysSplineList& List, float Factor) { ScaleSplines(List, Factor); }
// Moves every point onto the plane; MinDist and MaxDist span the signed
// distances before the move (from 0).
void ProjectSplineOntoPlane(TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                            float& MinDist, float& MaxDist, bool RemoveLoops);
void ProjectSplineListOntoPlane(TSysSplineList& List, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                float& MinDist, float& MaxDist, bool RemoveLoops);
// The mean of the points and the unit normal of the polygon about it.
void SplineCentreAndNormal(const TSysSpline* Spline, TVector3f& Centre, TVector3f& Normal);
// A copy of the spline whose points are its curve sampled every Step on the
// surface; the list form gathers every result into a new list (nil when
// there is none).
TSysSpline* ResampleSplineOnSurface(const TSysSpline* Spline, TSysModel* Model, bool CopyModel, float Step);
TSysSplineList* ResampleSplineListOnSurface(const TSysSplineList& List, TSysModel* Model, bool CopyModel, float Step);
