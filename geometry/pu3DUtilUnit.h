#pragma once
// Breadth-first gathering over the facet fans of a mesh (vertices within a
// radius or a number of rings, facets near a point, connected parts) and the
// local measures built on such neighbourhoods.
//
// The gatherings keep their result list as the queue: they append in
// facet-list and corner order and expand entries in list order, so no walk
// recurses however large the mesh. While they run, visited vertices carry
// bit 0x80 and visited facets bit 0x40; an element already carrying the mark
// on entry counts as visited. The marks are cleared on everything listed
// before they return. All need the vertex-facet links unless they say they
// build them.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysFacetPtrList;
class TSysModel;
class TSysModelCoreListOwner;
class TSysVertex;
class TSysVertexCoreList;

using TSysVertexTList = TPointerList<TSysVertex>;
using TSysFacetTList = TPointerList<TSysFacet>;

// Start first, then every vertex reached through facets whose squared
// distance to Start is below Radius squared. A reached vertex carrying one of
// StopBits is listed but not expanded (Start always is).
std::unique_ptr<TSysVertexTList> GetVerticesWithinRadius(TSysVertex* Start, uint8_t StopBits, float Radius);
// Start first, then ring after ring of facet neighbours, up to Rings rings. A
// vertex carrying StopBits is listed but not expanded, unless Start carries
// them too. Meeting a vertex without facets while expanding ends the walk.
std::unique_ptr<TSysVertexTList> GetVertexRings(TSysVertex* Start, int32_t Rings, uint8_t StopBits);
// Start first; a listed facet passes on the facets around each of its
// corners that lies closer than Radius to P.
std::unique_ptr<TSysFacetTList> GetFacetsNearPoint(TSysFacet* Start, const TVector3f& P, float Radius);
// Clears List, then lists every facet reachable from Start through shared
// vertices. Every reached vertex and facet gets Bits, which stay set; what
// already carries one of them is not visited.
void CollectConnectedFacets(TSysVertex* Start, uint32_t Bits, TSysFacetPtrList& List);
// Appends one new model per connected part of Source with more than two
// facets to Owner; models already in Owner are left alone, Source is not
// changed. Each part carries Source's attributes, curves, sketches and
// objects, the vertices of no facet, its own vertices selected, and its
// vertices and facets in Source's order; its links are built.
void SplitIntoConnectedParts(TSysModel* Source, TSysModelCoreListOwner* Owner);
// Moves the vertex halfway to the mean of its distinct facet neighbours.
void SmoothVertexTowardNeighbours(TSysVertex* Vertex);
// The mean of the listed positions, the last entry left out when it repeats
// the first. One entry gives its position, none the origin.
void VertexChainCentroid(const TSysVertexCoreList& List, TVector3f& Ctr);
// The mean of the loop's vertex positions; the origin for a loop without
// nodes.
void LoopCentroid(const TSysEdgeVertexPtrList& Loop, TVector3f& Ctr);
// List holds a vertex first and its neighbours after it: the mean over the
// list of the neighbours' normal offsets divided by their squared distance;
// 1000000 when a neighbour is not joined to the vertex by an interior edge.
float VertexCurvatureMeasure(const TSysVertexTList& List);
// True when either vertex is nil or the two share fewer than two facets.
bool EdgeNotInterior(TSysVertex* V1, TSysVertex* V2);
// The vertex with the largest Dir . position above -1e10 (the first of equal
// ones); nil when none.
TSysVertex* FarthestVertexAlongDirection(TSysModel* Model, const TVector3f& Dir);
// Builds the links. Grows a region from the vertex nearest to P through the
// corners that lie more than Depth above P along N; the region's facets end
// selected and Ctr is the mean of the region's vertices. Answers the corner
// met that lies highest along N; nil (Ctr unchanged) for a model without
// vertices.
TSysVertex* GrowRegionFromPoint(TSysModel* Model, const TVector3f& P, const TVector3f& N, TVector3f& Ctr, float Depth);
// The point of the model's upper surface (along +y) below the centre of the
// region grown from P: Top is the region's top vertex, X the point. X stays
// where the region centre put it, 0.01 above Top, when no facet lies below;
// without a region Top is nil and X is left unchanged.
void DropPointOntoModel(TSysModel* Model, const TVector3f& P, TSysVertex*& Top, float Depth, TVector3f& X);
// Builds the links. Top is the vertex farthest along N; the region of the
// vertices less than Depth below it is selected, and X is the model point
// straight below the region's centre (searched from 0.01 above Top's level
// against N). X is not written when no facet lies below; Top is nil for a
// model without vertices.
void TopRegionPoint(TSysModel* Model, const TVector3f& N, TSysVertex*& Top, float Depth, TVector3f& X);
// TopRegionPoint in the argument order of the registration features: Start
// is the vertex farthest along N, Result the point below the centre of the
// region within Depth of it; the region's facets end selected.
inline void RegionCentroidNearPoint(TSysModel* Model, const TVector3f& N, TSysVertex*& Start, TVector3f& Result,
                                    float Depth) {
  TopRegionPoint(Model, N, Start, Depth, Result);
}
// Builds the links. Q is the model's surface point nearest to P and N the
// normalised sum of the normals of the facets within 2 of Q. Both are left
// unchanged for a model without facets.
void MeanNormalNearPoint(TSysModel* Model, const TVector3f& P, TVector3f& N, TVector3f& Q);
// False when the triangle V0, V1, V2 would overlap a facet that already
// meets one of its corners.
bool CanAddTriangle(TSysVertex* V0, TSysVertex* V1, TSysVertex* V2);
