#pragma once
// Checks that find, count, colour or remove the defects of scanned meshes:
// duplicate facets, facets on non-manifold edges, facets hanging on by a
// corner, slivers, tiny facets, long planar slivers, superfluous vertices on
// straight lines, and dents.
//
// Every check runs in one of two modes. Counting (Remove false) answers how
// many defects it found and, with Colour, paints them; removing repairs them
// by deleting facets or contracting edges and answers 0 unless it says
// otherwise. The facet checks first delete every facet with two corners at
// one position, in both modes. Each call keeps its state to itself, so that
// two threads may check two models at once. The checks build the model's
// vertex-facet links when they are missing; their working marks (flag bits
// 0x40 and 0x80) are clear again however they return.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/MeshCheckService.h"

class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysVertex;

// Colours given to what a counting run finds (Windows colour values).
constexpr uint32_t kCheckColourComplex = 0x0000FF;
constexpr uint32_t kCheckColourHanging = 0x008000;
constexpr uint32_t kCheckColourSliver = 0xFF0000;
constexpr uint32_t kCheckColourSmall = 0xFFFFFF;
constexpr uint32_t kCheckColourPlanarSliver = 0x00FFFF;
constexpr uint32_t kCheckColourDuplicate = 0x808000;
constexpr uint32_t kCheckColourSuperfluous = 0x800080;

// A parameter given in the range 0 to 1: -1 stands for Default, anything
// else is clamped to [0, 1].
float ClampUnitParam(float Value, float Default);

// The thresholds of the sliver check (TSliverParams) are declared with the
// checks the core asks for (model/operations/MeshCheckService.h).

// Pairs of facets over the same three vertices. Removing keeps one facet of
// a pair that is wound alike and deletes both of a pair wound oppositely (a
// fin); a counted pair is painted on both facets.
int32_t CheckDuplicateFacets(TSysModel* Model, bool Remove, bool Colour);
// A side shared by three or more facets where the facet's patch (reached
// across two-facet sides) is small; removing deletes the patch. Counting
// counts such sides.
int32_t CheckComplexFacets(TSysModel* Model, bool Remove, bool Colour);
// An open side of a facet that hangs on by a corner (neither of its other
// sides is shared, and it is not a lone triangle); removing deletes the
// facet and its patch. Counting counts such sides.
int32_t CheckInvalidBoundaryEdges(TSysModel* Model, bool Remove, bool Colour);
// Facets of triangle quality at most the ratio; removing contracts their
// shortest side where neither a rim corner nor a crease forbids it.
int32_t CleanSliverFacets(TSysModel* Model, bool Remove, bool Colour, const TSliverParams& Params);
// Removes the slivers among the facets around the chain's vertices. Nodes
// whose vertex a contraction removes are moved to the vertex that stays (or
// dropped when none does), so the chain remains valid. Answers 0.
int32_t CleanSliverFacetsAlongChain(TSysModel* Model, TSysEdgeVertexPtrList* Chain, float Ratio, float CreaseParam,
                                    float LineParam);
// Facets smaller than 0.5 (mean - deviation)^2 / (1000 (1 - SizeParam)) of
// the side lengths; SizeParam (default 0.5) is capped at 0.99. Removing
// contracts them away.
int32_t CheckSmallFacets(TSysModel* Model, bool Remove, bool Colour, float SizeParam);
// Facets whose longest side exceeds twice the mean side length around a
// corner whose surroundings lie within AngleParam radians (default 0.1) of
// the facet's plane; removing contracts that corner onto its farthest
// neighbour.
int32_t CheckPlanarSlivers(TSysModel* Model, bool Remove, bool Colour, float AngleParam);
// Vertices that lie on a nearly straight line (cosine below -StraightCos)
// between two neighbours in a smooth or straight-creased fan (facet normals
// closer than NormalCos). Removing contracts each into a neighbour and
// answers the contractions of its last pass.
int32_t CheckSuperfluousVertices(TSysModel* Model, bool Remove, bool Colour, float NormalCos, float StraightCos);
// Stores |VertexFlatness| in every vertex's Value. Removing also makes one
// sweep over the vertices whose flatness exceeds 0.01: a side from such a
// vertex is flipped where the midpoint of the two opposite corners lies over
// the side, and the number of flips is answered.
int32_t CheckDents(TSysModel* Model, bool Remove);

// Whether V may move onto Target without breaking a rim corner (rim turn
// below LineCos), leaving its rim, or moving across a crease (facet normals
// below CreaseCos) other than along it.
bool CanMoveVertexAlongFeatures(TSysVertex* V, TSysVertex* Target, float LineCos, float CreaseCos);
// Contracts the edge Keep-Remove onto Keep, or onto Remove's position when
// Keep may move there and the first try was refused; Keep's corner normals
// follow with the model's crease angle. True when it contracted.
bool ContractVertexPair(TSysModel* Model, TSysVertex* Keep, TSysVertex* Remove, float LineCos, float CreaseCos);
// Removes a small facet by contracting V1 into V0 at their midpoint and
// then the vertex there into V2. With V0 and V1 at one position it shows the
// warning "Check ContractFacet" and changes nothing. True when it contracted.
bool ContractFacet(TSysModel* Model, TSysVertex* V0, TSysVertex* V1, TSysVertex* V2);
// 1 - |sum of area-weighted facet normals| / (sum of facet areas) over V's
// facets: 0 on a flat fan, towards 1 at a spike; 0 without area.
float VertexFlatness(const TSysVertex* V);
// Exactly equal coordinates.
bool SamePosition(const TVector3f& A, const TVector3f& B);
// The first facet of V that has P but not Q as a corner: across the edge V-P
// from the facet holding Q. Nil when none.
TSysFacet* FindOtherEdgeFacet(const TSysVertex* V, const TSysVertex* P, const TSysVertex* Q);
