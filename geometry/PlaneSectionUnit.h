#pragma once
// Plane sections of meshes: the section contours of a model with a plane,
// traced facet by facet into a slice layer, and the side and crossing tests
// they rest on. Beside them the helpers of the spline extractor and of the
// spline, ray and plane tools: edge points of scanned point clouds, rays
// against models, and small spline edits.
//
// A vertex on the plane counts on its positive side, so a plane through
// vertices still gives contours that close. The section routines leave
// every flag of the model as they found it.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TGauge;
class TSysFacet;
class TSysFacetList;
class TSysModel;
class TSysSpline;
class TSysVertex;
class TSysVertexList;
class TvoSlice;
class TvoSliceLayer;

// 1 when P . N - Q . N >= 0 (in single precision), else -1.
int32_t PlaneSide(const TVector3f& P, const TVector3f& Q, const TVector3f& N);

// The section contours of the model with the plane through Q with normal N,
// as a new layer the caller owns: one slice per contour, closed where the
// contour closes, open between two boundaries; each slice vertex carries
// the normal of the facet it was found on. A plane that meets no facet
// gives an empty layer. Builds the vertex-facet links when missing.
TvoSliceLayer* SliceModelByPlane(TSysModel* Model, const TVector3f& Q, const TVector3f& N);
// SliceModelByPlane for many planes through one model whose facets and
// corners do not change meanwhile: the facets' boxes are kept in a tree, so
// that each plane visits only the facets near it. The same layers, slice for
// slice.
class TPlaneSlicer {
 public:
  explicit TPlaneSlicer(TSysModel& Model);
  TvoSliceLayer* Slice(const TVector3f& Q, const TVector3f& N);

 private:
  struct TNode {
    float Lo[3], Hi[3];
    // Leaves: Count facets of Order_ from First; inner nodes: Count == 0,
    // children at First and First + 1.
    int32_t First = 0, Count = 0;
  };
  void Build(int32_t At, int32_t Begin, int32_t End);
  TSysModel& Model_;
  // The facets with corners, in list order.
  std::vector<TSysFacet*> Facets_;
  // Their places in Facets_, grouped by the tree's leaves.
  std::vector<int32_t> Order_;
  std::vector<TNode> Nodes_;
  std::vector<std::array<float, 6>> Boxes_;
  // Facets with a corner that is not a finite number: tested by every plane.
  std::vector<int32_t> Always_;
  double Reach_ = 0;
  std::vector<int32_t> Found_, Stack_;
};

// The one contour through F, which must straddle the plane; needs the links.
// The walk stops at a facet it has passed already, so a non-manifold or
// inconsistently wound mesh ends it as a boundary would.
TvoSlice* TraceSliceFromFacet(TSysFacet* F, const TVector3f& Q, const TVector3f& N);
// The crossings of the plane with F's sides, tried in the order 0-1, 0-2,
// 1-2 (SegmentPlaneIntersect3f): the first found goes to A, the second to
// B; true when two were found.
bool FacetPlaneCrossing(const TSysFacet* F, const TVector3f& Q, const TVector3f& N, TVector3f& B, TVector3f& A);

// Edge points of point clouds: bit 0x80 of a vertex's flags marks an edge
// point, a point with no neighbour within Radius in some direction of its
// surface; the scratch bit 0x40 is clear again on return.

// Every vertex's flags, colour and scratch reference are cleared first. With
// UseEye a point seen from Eye along a direction within 90 degrees of Facing
// is left out. Directions are judged within the plane fitted to each
// neighbourhood. Raises when the cloud spans too large a box for its search
// grid.
void MarkEdgePointsLocalPlane(TSysModel* Cloud, TGauge* Gauge, const TVector3f& Eye, bool UseEye,
                              const TVector3f& Facing, float Radius);
// The same with the directions judged across the view direction; the edge
// points also take colour 0x008000. The gauge runs from ProgressStart to
// ProgressEnd.
void MarkEdgePointsView(TSysVertexList& List, const TVector3f& ViewDir, TGauge* Gauge, int32_t ProgressEnd,
                        int32_t ProgressStart, float Radius);

// Keeps the vertices of List that are edge points (0x80) and seen: at least
// one of four rays along ViewDir, from points 0.01 beside the vertex across
// the view, misses the model; frees every other vertex.
void RemoveOccludedEdgePoints(TSysVertexList& List, TSysModel* Model, const TVector3f& ViewDir);

// Shooting rays.

// True when the segment from P - 1000 D to P + 1000 D crosses a facet of
// the model (found through its facet search cube).
bool RayHitsModel(const TVector3f& P, const TVector3f& D, TSysModel* Model);
// Of the facets the segment from P to P + 1000 D crosses, the one crossed
// nearest to P (the first of equal ones), with Flags ORed into its flags;
// nil when none.
TSysFacet* NearestFacetAlongRay(TSysFacetList& Facets, const TVector3f& P, const TVector3f& D, uint8_t Flags);

// Spline helpers.

// The crossing of the plane with the closed spline's segments (the last
// point joined to the first) nearest to From: NewVertex a new vertex there
// that the caller owns, NearEnd the segment end nearer to it; the distance,
// 999999 and NewVertex nil when no segment crosses.
float NearestClosedSplinePlaneCrossing(const TVector3f& From, const TVector3f& Q, const TVector3f& N,
                                       TSysVertex*& NewVertex, TSysVertex*& NearEnd, const TSysSpline& Spline);
// The foot of P on the line from the control point V towards its next point,
// or its previous one where that is nearer to P.
void ProjectOntoSplineNeighbourhood(const TVector3f& P, const TSysVertex* V, TVector3f& X);
// Puts NewVertex into the spline beside Near, on the side where it fits.
void InsertIntoSplineNear(TSysVertex* NewVertex, TSysVertex* Near, TSysSpline& Spline);
// The control point with the largest (Max) or smallest X; nil without points.
TSysVertex* SplineExtremeX(const TSysSpline& Spline, bool Max);
// From the end nearer to V, the control point nearest to V and every point
// beyond it are removed from the spline and freed.
void TrimSplineAtNearest(TSysSpline& Spline, const TSysVertex* V);
// The list vertex farthest from P; V unchanged for an empty list.
void FarthestPoint(const TList& List, const TVector3f& P, TSysVertex*& V);
// Of the vertices at least MinDist from P, the one whose squared distance is
// closest to Target; V unchanged when none.
void NearestToSquaredDistance(const TList& List, const TVector3f& P, TSysVertex*& V, float MinDist, float Target);
// The position of the ring's vertex nearest to P; the origin when none.
void NearestRingVertex(const TVector3f& P, const TSysVertexList& Ring, TVector3f& Position);
