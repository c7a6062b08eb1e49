#pragma once
// Per-vertex work objects of the decimation, refinement and hole-filling
// components, and the routines that classify vertices by the edges around
// them, colour them, collect a hole's rim and fill a rim loop.
//
// A work object hangs in its vertex's scratch pointer (LinkTarget) for one
// run of the component that attached it, which frees it before it returns;
// TMeshWorkScratch does both. The routines here read the vertex-facet links,
// which must exist, and expect every vertex they classify to carry a
// TVertexTypeDataVertex (or a descendant).

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TSysFacet;
class TSysFacetPtrList;
class TSysModel;
class TSysVertex;
class TSysVertexPtrList;

// Vertex types.
constexpr uint8_t vtUnset = 0;
constexpr uint8_t vtIsolated = 1;
constexpr uint8_t vtInterior = 2;  // every edge has two facets
constexpr uint8_t vtBoundary = 3;  // some edge has one facet
constexpr uint8_t vtComplex = 4;   // some edge has three or more, or unfit for filling

// Display colours of the types, and of the dead end of a rim walk.
constexpr uint32_t kVertexColourInterior = 0x808080;
constexpr uint32_t kVertexColourBoundary = 0xFF0000;
constexpr uint32_t kVertexColourComplex = 0x0000FF;
constexpr uint32_t kVertexColourDeadEnd = 0x00FFFF;

class TVertexTypeDataVertex : public TObject {
 public:
  uint8_t VertexType = vtUnset;
};

// The work object of the hole filler: the type and the reference direction
// that loop splitting uses in direction mode 0.
class TDecimateDataVertex : public TVertexTypeDataVertex {
 public:
  TVector3f Direction{};
};

// The work object in V's scratch pointer; nil when it holds none.
TVertexTypeDataVertex* VertexTypeData(const TSysVertex* V);

// Clears every vertex's scratch pointer (without freeing), then gives every
// vertex a new TDecimateDataVertex.
void AttachDecimateData(TSysModel* Model);
// Frees every vertex's work object, whatever its class, and clears the
// pointer.
void FreeVertexData(TSysModel* Model);

// Every vertex becomes interior, then each facet side raises its two ends to
// the side's class (boundary over interior, complex over both); a vertex
// whose facets all have both other corners on a rim becomes complex (and
// red). A vertex without facets is isolated.
void ClassifyVertices(TSysModel* Model);
// Raises the corners of the facet by the classes of its three sides.
void ClassifyFacetVertices(TSysFacet* Facet);
// The boundary vertices, after classifying when Reclassify.
int32_t CountBoundaryVertices(TSysModel* Model, bool Reclassify);
void ColourVerticesByType(TSysModel* Model);

// Empties Loop and walks the rim from StartVertex along boundary vertices,
// first against the facets' winding, then, when that walk fails, with it.
// True when the walk came back to StartVertex; a failed walk colours its
// dead end yellow. The loop runs in the direction opposite to the winding of
// the rim's facets.
bool CollectBoundaryLoop(TSysVertex* StartVertex, TSysVertexPtrList& Loop);

// Fills the rim loop with facets of Model, also appended to NewFacets, by
// splitting it along chords (DirectionMode 1: the plane of a chord holds the
// mean normal of its ends' facets; 0: StartVertex's reference direction).
// True when the whole loop was filled; the filling stops at the first part
// that cannot be filled, keeping what it made so far.
bool TriangulateLoop(TSysModel* Model, TSysVertex* StartVertex, TSysVertexPtrList& Loop, int32_t DirectionMode,
                     TSysFacetPtrList& NewFacets);
// The chord that splits Loop best: its end indices I < J, false when no
// chord qualifies. A loop that no chord splits by a plane loses its best
// ear instead.
bool FindLoopSplit(TSysVertex* StartVertex, const std::vector<TSysVertex*>& Loop, int32_t DirectionMode, size_t& I,
                   size_t& J);
