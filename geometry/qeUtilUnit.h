#pragma once
// Boundary loops: the closed chains of vertices along the holes and open
// rims of a mesh. Building them from the edge list into a boundary list,
// tracing one loop through the facet fans, and the queries that measure,
// choose, number and use loops. None keeps state between calls.
//
// A loop's length is the sum of the distances between consecutive nodes,
// the closing step included for a circular loop.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysBoundaryList;
class TSysEdgeVertexPtrList;
class TSysModel;
class TSysVertex;

// Clears Boundaries and fills it with one circular loop per closed chain of
// boundary edges. Each loop runs in the winding direction of the facets
// along it and, where several boundary sides meet at a vertex, takes the
// sharpest turn. Uses the edge list when there is one; without one the open
// sides are found through the vertex-facet links (built when missing) in the
// order an edge list would hold them, so the loops are the same, and a mesh
// that an edge list refuses (a side twice in one winding) is refused with
// the same message. Raises "Invalid model" for a chain that does not close;
// the loops finished before and the open one stay in Boundaries.
void BuildBoundaryLoops(TSysModel* Model, TSysBoundaryList& Boundaries);
// The same, and the mean side of the model's facets as the facet list's
// GetMeanEdgeLength gives it, taken on the same walk over a large mesh.
void BuildBoundaryLoops(TSysModel* Model, TSysBoundaryList& Boundaries, float& MeanSide);
// Traces the boundary from Start along the sides that belong to one facet
// only, appending the vertices to Loop (created when nil). Needs the links.
// 0: traced with ExpectedCount vertices; 1: fewer than three found; 2: no
// Start; 3: Start has no facet list; 4: another count. On 1 and 4 the loop
// is freed and Loop set to nil. The vertices themselves are not changed.
int32_t TraceBoundaryFromVertex(TSysEdgeVertexPtrList*& Loop, TSysVertex* Start, int32_t ExpectedCount);
// True when one of the vertex's edges has exactly one facet. Needs the edge
// list; a missing vertex edge list is created empty.
bool VertexOnBoundary(TSysVertex* Vertex);
// Writes each loop's list position (0-based) into its Index and into the
// Tag of each of its nodes; with SelectVertices also selects the loop
// vertices. 1 when the model is nil or has no loop, else 0.
int32_t NumberBoundaryLoops(TSysModel* Model, bool SelectVertices);
// Selects every facet around every loop vertex and the facets' corners.
// Needs the links. 1 for a nil or empty loop, else 0.
int32_t SelectFacetsAroundLoop(const TSysEdgeVertexPtrList* Loop);
float BoundaryLength(const TSysEdgeVertexPtrList* Loop);
// The list position of the longest loop (the first of equal ones): result
// 0. Without a model or loops Index is 100000 and the result 1.
int32_t FindLongestBoundary(TSysModel* Model, int32_t& Index);
// The longest loop (the first of equal ones); nil without loops.
void LongestBoundaryLoop(TSysModel* Model, TSysEdgeVertexPtrList*& Loop);
// Neither output is written with a nil model or fewer than two loops.
void FindTwoLongestBoundaries(TSysModel* Model, TSysEdgeVertexPtrList*& Longest, TSysEdgeVertexPtrList*& Second);
// The loop owning the vertex nearest to the line through LinePoint with unit
// Direction; the first loop when none is nearer than 1000000. Result 1 (and
// Loop nil) without a model or loops, else 0.
float FindBoundaryNearestLine(TSysModel* Model, TSysEdgeVertexPtrList*& Loop, const TVector3f& Direction,
                              const TVector3f& LinePoint);
// The same by the squared distance to P (so the first loop when none lies
// within 1000).
float FindBoundaryNearestPoint(TSysModel* Model, TSysEdgeVertexPtrList*& Loop, const TVector3f& P);
// The other loop whose vertices lie nearest, on average, to Loop's
// vertices (the first of equal means); nil when there is none.
TSysEdgeVertexPtrList* FindNearestOtherBoundary(TSysModel* Model, const TSysEdgeVertexPtrList* Loop);
// The smallest distance to a loop vertex; 3.4e38 for a loop without nodes.
// Raise "No boundary present." for a nil loop.
float LoopMinDistance(const TVector3f& P, const TSysEdgeVertexPtrList* Loop);
float LoopMinDistanceToVertex(const TSysVertex* Vertex, const TSysEdgeVertexPtrList* Loop);
// Rebuilds the model's loops (TSysModel::FindBoundaries) and deletes from
// Path each point that lies, with the points before and after it, on one
// loop (within 1e-7); the ends of such a run stay.
void RemovePathPointsOnBoundaries(TSysModel* Model, TSysEdgeVertexPtrList* Path);
// The plane of a scan's open bottom: builds the links and loops, keeps only
// the longest loop in the boundary list and fits a plane to its vertices
// (principal axes). Rim points that stray from the plane (a fold, a stray
// scan line) are dropped and the plane fitted again, up to Iterations
// times: those farther than DistanceFactor times the fit's RMS distance,
// but never so many that fewer than KeepFraction of the rim is left. The
// normal points away from the model's mean vertex, out of the part a cut
// keeps. False without a loop of three vertices or with a degenerate rim.
bool EstimateBottomPlane(TSysModel* Model, TVector3f& Point, TVector3f& Normal, int32_t Iterations,
                         float DistanceFactor, float KeepFraction);
