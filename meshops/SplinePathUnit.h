#pragma once
// A spline related to a triangle mesh: laid onto the surface so that it runs
// from facet to facet through the edges it crosses, the band of facets
// within a distance of it selected, flagged facets deleted; the closest
// approaches between points, segments, lines and a spline's control polygon
// that these and the vent forms use.
//
// While a spline is draped its control points keep in Tag where they lie (1
// on a mesh vertex, 2 on a mesh edge, 0 inside a facet) and in LinkTarget
// the mesh vertex (tag 1) or the facet (tags 0 and 2: for 2 the facet the
// point enters). While a band is selected, the mesh vertices keep their
// distance to the spline in Value (-1 not yet known) and their band side in
// Tag (-1 undecided, 1 inside, 0 outside).

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/RGBAImageUnit.h"

class TSysFacet;
class TSysModel;
class TSysSpline;
class TSysVertex;

// Builds the vertex-facet links and deletes every facet whose flags share a
// bit with Mask, with the vertices it leaves isolated.
void DeleteFlaggedFacets(TSysModel& Model, uint32_t Mask);
// Frees and clears every facet's owned work object.
void FreeFacetTempObjects(TSysModel& Model);

// F := the foot of P on the segment A-B, clamped to its ends; |P - F|.
float PointSegmentFoot(const TVector3f& P, const TVector3f& A, const TVector3f& B, TVector3f& F);
// The parameters of the closest points of the lines P + s U and Q + t V;
// for parallel or degenerate lines one parameter is 0 and the other the
// projection on its line.
void LineLineClosestParameters(const TVector3f& P, const TVector3f& U, const TVector3f& Q, const TVector3f& V, float& S,
                               float& T);
// The closest points of the segments A0-A1 and B0-B1 and their distance.
float SegmentSegmentClosestPoints(const TVector3f& A0, const TVector3f& A1, const TVector3f& B0, const TVector3f& B1,
                                  TVector3f& OnA, TVector3f& OnB);
// The smallest distance between the segment P-Q and the spline's control
// polygon (closed: the last point to the first too; open: the last point
// alone), the closest points and the control point that starts the winning
// segment; the first strictly smaller distance wins.
float SplineSegmentDistance(const TSysSpline& Spline, const TVector3f& P, const TVector3f& Q, TVector3f& OnSpline,
                            TVector3f& OnPQ, TSysVertex*& Node);
// The side of F (corners U, V) that G lies across, tried 0-1, 1-2, 0-2;
// false with nil corners when G is no neighbour of F.
bool FacetEdgeTowards(const TSysFacet* F, const TSysFacet* G, TSysVertex*& U, TSysVertex*& V);
// The two corners of F other than V, in corner order.
void OtherTwoCorners(const TSysFacet* F, const TSysVertex* V, TSysVertex*& A, TSysVertex*& B);
// The corner of F that is neither A nor B; nil when there is none.
TSysVertex* ThirdCorner(const TSysFacet* F, const TSysVertex* A, const TSysVertex* B);
// The facet closest to the mean of the control points; nil without facets.
TSysFacet* FindFacetNearSplineCentre(TSysModel& Model, const TSysSpline& Spline);
// The diagonal of the vertex bounds; 0 without vertices.
float ModelVertexDiagonal(const TSysModel& Model);

// Makes the spline a polyline of its samples (Step / 2 apart) lying on the
// surface, with a control point wherever it crosses a mesh edge or passes a
// mesh vertex (within Step), and none left inside a facet but the last.
void DrapeSplineOnModel(TSysSpline& Spline, TSysModel& Model, float Step);
// Inserts the crossings from From towards To, an element reached twice
// stopping it as a loop (then traced once from To back, unless Reverse).
// TolSqr is the square of the snapping distance to mesh vertices.
void TraceSplinePath(TSysSpline& Spline, TSysVertex* From, TSysVertex* To, bool Reverse, float TolSqr);

// Marks with facet bit 0 the band of facets within Width of the spline,
// grown from StartFacet (nil: the facet nearest the spline's centre);
// SplitEdges first splits long edges of near facets and afterwards the edges
// the band's border crosses, so that the border follows the band. Colours
// the vertices it decides (blue near, green inside, red outside). Always 1.
int32_t SelectSplineBand(TSysModel& Model, TSysSpline& Spline, bool SplitEdges, TSysFacet* StartFacet, float Width);

// Sets facet bit 0 on the facet closest to each point of the spline's
// control polygon sampled every Step (the closing side too when closed);
// nothing for a Step not above 0 or a model without facets.
void SelectFacetsAlongSpline(const TSysSpline& Spline, TSysModel& Model, float Step);
// Grows a region of facets carrying Flag from Seed (nil: the facet nearest
// the spline's centre) through shared sides: a facet with Flag already (the
// selection along the spline) bounds it, and a facet is entered only while
// its centroid, seen along the normal of the spline's mean plane, lies
// inside the closed control polygon or within Tolerance of it. Builds the
// vertex-facet links; answers the facets it flagged.
int32_t SelectRegionBySpline(TSysModel& Model, const TSysSpline& Spline, uint32_t Flag, TSysFacet* Seed,
                             float Tolerance);

// Loads a bitmap file as bottom-up RGBA bytes: pixels of ColourA
// transparent, the others with alpha ColourB.
void LoadBitmapRGBA(const std::string& FileName, int32_t ColourA, int32_t ColourB, TRGBAPixels& Data, int32_t& Width,
                    int32_t& Height);
