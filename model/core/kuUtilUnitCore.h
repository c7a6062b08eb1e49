#pragma once
// The free routines over the mesh model that the core itself runs and that
// operations call again and again: element queries around vertices and
// edges, vertex and facet normals, facet measures, flag and scratch-pointer
// chores, the facet copy from one model into another and the lookup of a
// model's scan-data cloud. geometry/kuUtilUnit.h includes this header and
// adds the whole-model measures, the planar point sets and the rest.
//
// Unless a routine says it builds them, the vertex-facet links must exist
// (TSysModel::BuildVertexFacetLinks). A vertex or facet handed in as a corner
// of another facet must be one: the routines rely on a vertex's facet list
// holding only facets that have it as a corner.

#include <cstdint>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

class TSysFacet;
class TSysModel;
class TSysObjectList;
class TSysObjectPointCloudScanData;
class TSysVertex;
class TSysVertexPtrList;

// ---------------------------------------------------------------------------
// Operation models

// Readies the models of an operation: without an input model the operation
// works in place (the input becomes the output); with two different models
// the output becomes a copy of the input. Raises Exception when the output
// model is nil.
void PrepareOperationModels(TSysModel*& InputModel, TSysModel*& OutputModel);
// Without an input model, stores a new copy of the output model as the input
// and answers true; the caller then owns and frees that copy. Raises like
// PrepareOperationModels.
bool PrepareInputModelCopy(TSysModel*& InputModel, TSysModel*& OutputModel);

// ---------------------------------------------------------------------------
// Edge and vertex queries

// Edge classes by the number of facets two vertices share. Note the order:
// the boundary class is 3, the interior class 2.
constexpr uint8_t ecNoFacet = 1;
constexpr uint8_t ecInterior = 2;
constexpr uint8_t ecBoundary = 3;
constexpr uint8_t ecNonManifold = 4;

uint8_t ClassifyEdge(TSysVertex* A, TSysVertex* B);
// Looks only at the side leaving V in each of its facets' corner order.
bool VertexHasBoundaryEdge(TSysVertex* V);
// True when B is a corner of one of A's facets.
bool VerticesShareFacet(TSysVertex* B, TSysVertex* A);
// A facet found through B's links, as TSysFacetList::FindNeighbour answers
// it: only its Facet member is for callers (it is the core's link record,
// not a list node to walk on from).
using TNeighbourFacetRef = decltype(TSysFacetList::FindNeighbour(nullptr, nullptr, nullptr));
// B's link whose facet is the first of A's list that B shares; nil when
// none.
TNeighbourFacetRef FindCommonFacet(TSysVertex* A, TSysVertex* B);
// B's link for the first facet of A's list other than F that A and B share:
// with F on the side A-B, the facet across it.
TNeighbourFacetRef FindNeighbourFacet(const TSysFacet* F, TSysVertex* A, TSysVertex* B);
void FindEdgeFacets(TSysVertex* A, TSysVertex* B, TNeighbourFacetRef& First, TNeighbourFacetRef& Second);
// The dot product of the normals of the two facets of the side; 1 when the
// side has fewer than two.
float EdgeFacetNormalDot(TSysVertex* A, TSysVertex* B);
// Clears List, then lists the other corners of V's facets once each, in
// facet-list and corner order.
void GetNeighbourVertices(TSysVertex* V, TSysVertexPtrList& List);
// Appends (without clearing) the other corners of every facet around each
// corner of F, once each.
void GetFacetNeighbourhoodVertices(const TSysFacet* F, TSysVertexPtrList& List);

// ---------------------------------------------------------------------------
// Vertex normals and facet measures

// Vertex-normal weightings.
constexpr uint8_t vnwPlain = 0;
constexpr uint8_t vnwArea = 1;
constexpr uint8_t vnwAngle = 2;

// The normalised sum of V's facet normals times their weight; (1, 0, 0) for
// an empty sum (no facets, unknown weighting). Raises Exception when V has
// no facet list.
void EstimateVertexNormalWeighted(TSysVertex* V, uint8_t Weighting, TVector3f& N);
void EstimateVertexNormal(TSysVertex* V, bool AreaWeighted, TVector3f& N);
float FacetArea(const TSysFacet* F);
// The interior angle at corner V in radians; 0 when V is not a corner.
float FacetCornerAngle(const TSysFacet* F, const TSysVertex* V);
float VertexDistance(const TSysVertex* A, const TSysVertex* B);
void VertexMidPoint(const TSysVertex* A, const TSysVertex* B, TVector3f& P);
// V moved along its angle-weighted normal far enough that each facet plane
// around it moves by about Distance, but never by more than MaxFactor times
// Distance.
void OffsetVertexPosition(TSysVertex* V, TVector3f& P, float MaxFactor, float Distance);
// New normals for the facets with a bit of Mask, then corner normals with
// the model's crease angle at every selected vertex.
void RecalcNormalsOfFlaggedFacets(TSysModel* Model, uint32_t Mask);

// ---------------------------------------------------------------------------
// Flags and scratch pointers

void SelectVerticesOfSelectedFacets(TSysModel* Model, bool ClearFirst);
int32_t CountVerticesWithFlags(TSysModel* Model, uint32_t Mask);
// Builds the links; ORs Bits into every vertex with an unselected facet.
void MarkVerticesOfUnselectedFacets(TSysModel* Model, uint32_t Bits);
void DeleteFacetsWithFlags(TSysModel* Model, uint32_t Mask, bool DeleteIsolatedVertices);
void DeleteSelectedModelFacets(TSysModel* Model, bool DeleteIsolatedVertices);
// Builds the links when the model has facets; deletes every selected vertex
// with its facets.
void DeleteSelectedVertices(TSysModel* Model);
// Deletes the selected facets (when the model has facets), then every
// vertex with flag bit 0.
void RemoveSelectedVertices(TSysModel& Model);
void SetColourOfSelectedFacets(TSysModel* Model, uint32_t Colour);
// Set the scratch pointers to nil without freeing what they pointed to.
void ClearFacetTempPointers(TSysModel* Model);
void ClearVertexTempPointers(TSysModel* Model);

// ---------------------------------------------------------------------------
// Facet normals

// The unit normal of (V1 - V0) x (V2 - V0) in double precision; (0, 0, 1)
// when the cross product is not longer than 1e-8. The facet is not changed.
void CalcFacetNormalPrecise(const TSysFacet* Facet, TVector3f& N);
// The same for the corners' positions A, B, C.
TVector3f FacetNormalPrecise(const TVector3f& A, const TVector3f& B, const TVector3f& C);
// Stores CalcFacetNormalPrecise in every facet of the vertex's facet list.
void UpdateVertexFacetNormals(TSysVertex* Vertex);
void RecalcFacetNormalsPrecise(TSysModel* Model);
// For each facet F around the vertex: F's normal plus the normals of the
// other facets whose dot product with it exceeds CosLimit, normalised, goes
// to F's corner normal at the vertex. Nothing without a facet list. The sum
// runs in list order in single precision, except round a vertex of more than
// 128 facets with many different normals, where it is taken in double in
// another order (its last bits may differ). Large fans take work in
// proportion to their facets times the log of their number, times how often
// the fan's normals cross the crease limit, not the square of the facets.
void CalcVertexCornerNormalsByAngle(TSysVertex* Vertex, float CosLimit);
// The pair tests and additions CalcVertexCornerNormalsByAngle has made on
// this thread: lets a test check that the work grows with the facets.
uint64_t CornerNormalWorkCount();
void FacetCentroid(const TSysFacet* Facet, TVector3f& C);

// ---------------------------------------------------------------------------
// Scratch pointers and facet copies

// True when no scratch pointer was set (also for a model without facets,
// whose vertices are then left alone).
bool ResetVertexTempPointers(TSysModel* Model);
bool ResetFacetTempPointers(TSysModel* Model);
// Copies Source's facets into Dest, skipping (and clearing the bits on) the
// facets with a bit of SkipBits; with Reverse each copy has its first two
// corners exchanged. The vertex copies are recorded in the Source vertices'
// scratch pointers, which the caller clears first. Returns the facets added.
int32_t CopyFacetsIntoModel(TSysModel* Dest, TSysModel* Source, uint8_t SkipBits, bool Reverse);

// ---------------------------------------------------------------------------
// Planar polygons. A polygon is Count points of an array, the last joined to
// the first; a Count beyond the array is cut to it.

// Positive for a counter-clockwise polygon.
float PolygonSignedArea2D(std::span<const TVector2f> Points, int32_t Count);

// ---------------------------------------------------------------------------
// Objects

// The first scan-data point cloud of the list; nil when none.
TSysObjectPointCloudScanData* FindScanDataPointCloud(const TSysObjectList& List);
