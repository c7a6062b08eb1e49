#pragma once
// The clean-up passes that repair scanned and imported triangle meshes, the
// clean-up driver that every load with repair runs, and the facet measures,
// local facet edits and selected-area operations built on the same helpers.
//
// Every pass has the same form: Model, CountOnly, ContinueAfterFirst, the
// out-counts Found (defects met) and Removed (repairs made), a Boolean that
// is true when a defect was met. With CountOnly a pass changes no vertex and
// no facet list (it may set facet colours as a diagnostic), and without
// ContinueAfterFirst it returns at the first defect. Passes visit facets in
// list order and delete with TSysModel::DeleteFacet, deleting vertices that
// lose their last facet. All need the vertex-facet links unless they say
// they build them; the working marks (flag bits 0x40 and 0x80) they use are
// clear again when they return, whichever way they return.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TSysFacet;
class TSysModel;
class TSysVertex;
class TpuSearchCube3D;

// ---------------------------------------------------------------------------
// Facet helpers and the collapse predicates

// The unit normal of (corner1 - corner0) x (corner2 - corner0) in single
// precision, (1, 0, 0) for a degenerate facet; the facet is not changed.
void CalcFacetNormal(const TSysFacet* Facet, TVector3f& N);
// The same normal written into the facet's stored normal.
void RecalcFacetNormal(TSysFacet* Facet);
// The longest side (sides 0-1, 1-2, 2-0; a later side only when strictly
// longer): its length, and its ends in winding order.
float LongestEdge(const TSysFacet* Facet, TSysVertex*& A, TSysVertex*& B);
// The first two facets of V1's list that also use V2 (F1, then F2; nil when
// absent). True when F1 was found.
bool GetCommonFacets(TSysVertex* V1, TSysVertex* V2, TSysFacet*& F1, TSysFacet*& F2);
// Clears List, then lists the facets of A's list that have B as a corner, in
// the order of A's list; direction is ignored.
void CollectEdgeFacets(TSysVertex* A, TSysVertex* B, std::vector<TSysFacet*>& List);
// True when moving V1, or V2, to P would turn the normal of one of its
// facets other than the edge's own to a dot product below CosLimit with its
// stored normal (CosLimit 0: more than 90 degrees).
bool CollapseTurnsNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, float CosLimit);
// The same with the side's facets F1, F2 as GetCommonFacets(V1, V2) finds
// them (for a caller that asks more than one question of the side).
bool CollapseTurnsNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, float CosLimit, const TSysFacet* F1,
                          const TSysFacet* F2);
// True when collapsing the side V1-V2 would pinch the surface: the two share
// a neighbour besides the apexes of their common facets, share a third
// facet, or each has a further facet over both apexes (the pair of facets
// would fall onto the same three vertices).
bool EdgeCollapseBreaksTopology(TSysVertex* V1, TSysVertex* V2);
// The same with the side's facets as GetCommonFacets(V1, V2) finds them.
bool EdgeCollapseBreaksTopology(TSysVertex* V1, TSysVertex* V2, TSysFacet* F1, TSysFacet* F2);
// Turns the diagonal of the quad F + G: F holds A followed by B, G the same
// side; each facet keeps its sense of winding, the vertex-facet lists follow
// and both stored normals are recomputed. Edge objects, search cubes and
// corner normals are left to the caller. Always true.
bool FlipEdge(TSysFacet* F, TSysFacet* G, TSysVertex* A, TSysVertex* B);

// Installed as a model's facet-removing event, it keeps a walk's next-facet
// variable off a facet that is leaving the list.
class TFacetDeleteHelper : public TObject {
 public:
  explicit TFacetDeleteHelper(TSysFacet*& NextFacet) : NextFacet(NextFacet) {}
  void FacetRemoving(TSysFacet* Facet);
  TSysFacet*& NextFacet;
};

// ---------------------------------------------------------------------------
// Topological passes

// Facets that use one vertex for two corners. Needs no links (but deletes
// isolated vertices only when they are built).
bool RemoveFacetsWithRepeatedVertex(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                    int32_t& Removed);
// Per facet side: duplicates of a facet over the same three vertices go;
// where more than two facets remain on the side, fins whose two other sides
// are open go, then all but the pair whose normals agree best.
bool RemoveNonManifoldEdgeFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed);
// Makes the winding agree across every two-facet side: each connected piece
// is flooded from its first facet and the facets against the winding most
// of its facets have are turned over, with their facet and corner normals
// recomputed. Nothing is deleted. Found counts the facets wound against
// their piece plus the sides that still disagree where a piece cannot be
// oriented (a one-sided strip); Removed the facets turned. Facets that
// disagreed with a neighbour get colour 0x000081 in either mode. The facets
// are numbered in their Index fields. Turning instead of deleting the smaller
// facet of each disagreeing pair is deliberate: a patch wound the wrong way
// is still good surface, and deleting it would punch holes into the scan.
bool FixFacetOrientation(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found, int32_t& Removed);
// At a vertex where a fan of facets closes around it, the facets outside the
// first closed fan (in the vertex's facet order) go. Open fans are left.
bool RemoveNonManifoldVertexFans(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                 int32_t& Removed);

// ---------------------------------------------------------------------------
// Geometric passes and the driver. Angles are in degrees; MaxAngle limits
// the normal turn a collapse may cause (cos MaxAngle below 90, 0 from 90
// on, no test above 90); SelectedOnly restricts a pass to facets with bit 0.

// Sides shorter than MinLength are collapsed (to the midpoint, else to
// either end). Colour 0xFFFF00 marks facets with a short side. Removed
// counts the facets the collapses removed.
bool CollapseShortEdges(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float MinLength, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly, float MaxAngle);
// Facets whose apex lies nearer than MaxHeight to the line of their longest
// side: deleted on an open side, else the diagonal is flipped where that
// gives a fair quad, else a short side is collapsed; repeated until a sweep
// deletes or collapses nothing. Builds the links. Found counts each sliver
// facet once, Removed the flips, deletions and collapses made. Colours:
// 0x000080 sliver, 0x808080 flipped.
bool RemoveSliverFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float MaxHeight, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly, float MaxAngle);
// Neighbouring facets (both larger than 1e-4) whose normals are more than
// 180 - FoldAngle degrees apart are resolved by a forced collapse; at most
// 10 sweeps. Found counts each folded facet once, Removed the collapses
// made. Colour 0x000083 marks folded facets.
bool RemoveFoldedFacets(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, float FoldAngle, int32_t& Found,
                        int32_t& Removed, bool SelectedOnly);
// Vertices where the facets fold flat onto each other like a blade: against
// the normal of the vertex's first facet every facet normal is nearly the
// same (dot > 1 - Tolerance) or nearly opposite (dot < Tolerance - 1), and
// at least one is opposite. Each gets vertex bit 0 and is counted; with
// Repair it moves to the mean of its distinct neighbours and its facets'
// normals are recomputed. Degenerate facets do not decide. Builds the
// links. Answers the count.
int32_t SmoothRazorBladeVertices(TSysModel* Model, bool Repair, float Tolerance);
// Splits the longest side of every facet longer than MaxLength at its
// midpoint until none is; new vertices and facets touching a selected
// vertex get bit 0. Nothing below MaxLength 0.1.
void SplitLongEdges(TSysModel* Model, float MaxLength);
// One sweep over the facets sharing a bit with Flags: the longest side above
// MaxLength is split; the new vertex takes colour, mean value, rounded mean
// tag and Flags, and its facets and their corners take Flags. Nothing below
// MaxLength 0.01.
void SplitLongFlaggedEdges(TSysModel* Model, uint8_t Flags, float MaxLength);
// Whether any pass of CleanMesh would find something.
bool MeshNeedsCleaning(TSysModel* Model);
// Builds the links and, when MeshNeedsCleaning, runs the repeated-vertex,
// non-manifold edge, orientation, vertex-fan, short-edge (0.0015) and sliver
// (0.001) passes on all facets; then frees the vertex and facet search
// cubes. A clean mesh is left unchanged. Numbers the facets in their Index
// fields.
void CleanMesh(TSysModel* Model);
// The passes of CleanMesh on all facets without asking MeshNeedsCleaning
// first, for callers that know the mesh has just been changed; then the
// search cubes are freed and the facet and vertex normals recomputed.
// Builds the links.
void ForceCleanMesh(TSysModel* Model);

// ---------------------------------------------------------------------------
// Facet measures (single precision, angles in degrees)

// The unit normal of (P1 - P0) x (P2 - P0), (1, 0, 0) when degenerate.
void TriangleNormal(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2, TVector3f& N);
// 4 sqrt(3) area / sum of squared sides: 1 equilateral, 0 degenerate.
float TriangleQuality(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2);
float FacetQuality(const TSysFacet* Facet);
// The cosine of the smallest corner angle.
float MaxCornerCosine(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2);
// The normalised sum of the stored normals of V's facets.
void VertexMeanNormal(TSysVertex* V, TVector3f& N);
// The largest angle between the mean normal and a facet normal of V.
float VertexNormalSpread(TSysVertex* V);
// The largest turn of a facet normal of V were V moved to P.
float VertexMoveNormalTurn(TSysVertex* V, const TVector3f& P);
// Whether segments P0-P1 and P2-P3 cross with a gap below MaxGap, within Tol
// of their ends; never for nearly parallel segments.
bool SegmentsNearlyCross(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2, const TVector3f& P3,
                         float MaxGap, float Tol);
// Scales every vertex position per axis; nothing else is touched.
void ScaleModelXYZ(TSysModel* Model, float SX, float SY, float SZ);

// Statistics over facet areas, side lengths (three per facet) and corner
// angles. Nothing is written for a model without facets; the spread of a
// single sample is 0.
void FacetAreaStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev);
void EdgeLengthStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev);
void FacetAngleStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev);

// The vertex nearest to L among those closer than Radius to the line
// through L along the unit D; nil when none.
TSysVertex* NearestVertexNearLine(TSysModel* Model, const TVector3f& L, const TVector3f& D, float Radius);
// The nearest of the vertices filed in Cube within Radius of P, and its
// distance; Radius and nil when there is none.
float NearestVertexInRadius(const TVector3f& P, TpuSearchCube3D* Cube, TSysVertex*& V, float Radius);

// ---------------------------------------------------------------------------
// Local facet edits

// Whether flipping F's longest side (A followed by B in F) across to the
// neighbour G enlarges the smallest angle, keeps both normals within
// MaxAngle and moves the diagonal by less than MaxDist.
bool CanFlipLongestEdge(TSysFacet* F, TSysFacet*& G, TSysVertex*& A, TSysVertex*& B, float MaxDist, float MaxAngle);
// A new vertex at P splits F into three facets of F's winding; F keeps its
// first two corners. Returns the vertex.
TSysVertex* SplitFacetAtPoint(TSysModel* Model, TSysFacet* F, const TVector3f& P);
// A new vertex at P splits the side F and G share (F holding it as A then
// B) into four facets. Nil, with nothing added, when they share no side.
TSysVertex* SplitSharedEdge(TSysModel* Model, TSysFacet* F, TSysFacet* G, const TVector3f& P);

// ---------------------------------------------------------------------------
// Selected areas, patches, flagged normals, opposite walls

// One connected area of selected facets.
class TwySelectedArea : public TObject {
 public:
  TSysFacet* FirstFacet = nullptr;
  int32_t FacetCount = 0;
  float Area = 0;
  // Area-weighted mean of the facet centroids.
  TVector3f Centre{};
};

// Dest becomes a copy of Source's selected facets and their corners; then
// those facets leave Source, with the vertices left without facets. Builds
// Source's links.
void ExtractSelectedFacets(TSysModel* Source, TSysModel* Dest);
// Appends Source to Dest and merges every open-border vertex with an earlier
// border vertex within 1e-5 on each axis (the first one met wins). Builds the
// links; leaves Dest's boundary list empty.
void WeldBoundaryVertices(TSysModel* Dest, TSysModel* Source);
// Appends one area per connected area of selected facets (connected through
// shared corners), grown depth first; the caller owns the objects. Vertex
// bit 0 ends set on the corners reached.
void CollectSelectedAreas(TSysModel* Model, std::vector<TwySelectedArea*>& List);
// Clears bit 0 of the facet and its corners and of every selected facet
// connected to it through shared corners, and of their corners.
void UnselectConnected(TSysFacet* Facet);
// New stored normals for the facets that share a bit with Flags, and new
// corner normals (model crease angle) around the vertices that do.
void RecalcFlaggedNormals(TSysModel* Model, uint8_t Flags, bool FacetNormals, bool CornerNormals);
// Every vertex's Value becomes the distance to the nearest facet centroid
// whose normal lies more than Angle degrees from the vertex's mean normal
// (1000000 when none is nearer). Each facet's Centroid is stored.
void ComputeOppositeWallDistances(TSysModel* Model, float Angle);
