#pragma once
// Making hole rims regular before a hole is extended, lofted or filled:
// spikes (rim vertices hanging on one facet) are cut off, rim edges much
// shorter than a target length are collapsed and rim edges longer than a
// split length are halved until none is left. Beside them the small helpers
// that the hole-closing components and tools share: closing every hole of a
// model, appending a vertex object once and deleting the selected facets.
//
// Quality, FoldA and FoldB are the facet-quality and fold limits of the
// facet improvement along a loop (fractions in [0, 1], -1 for the default);
// this build has no such improvement, so asking for smoothing raises "not
// supported in this build" before anything has changed.

#include <cstdint>

class TSysEdgeVertexPtrList;
class TSysModel;
class TSysVertex;

// Result 1 when the model has no boundary loop (nothing done), else 0. The
// vertex-facet links are left as they were found. The facet normals end
// current, and the corner normals too unless CornerNormals is false (for a
// caller that works them out itself).
int32_t RegularizeBoundary(TSysModel& Model, TSysEdgeVertexPtrList& Loop, bool SmoothBefore, float CleanLength,
                           float SplitLength, bool SmoothAfter, float Quality, float FoldA, float FoldB,
                           bool CornerNormals = true);
int32_t RegularizeAllBoundaries(TSysModel& Model, bool SmoothBefore, bool SmoothAfter, float CleanLength,
                                float SplitLength, float Quality, float FoldA, float FoldB);

// One pass of spike removal and short-edge collapse in Steps rising stages
// up to Length; Changed is set when an edge was collapsed. The loop's first
// vertex is never collapsed away; nodes whose vertices a spike took with it
// leave the loop, and a loop left with fewer than three nodes is not worked
// on further. Needs the links. Result 1 without boundary loops, else 0.
int32_t CleanBoundaryLoop(TSysModel& Model, TSysEdgeVertexPtrList& Loop, int32_t Steps, bool& Changed, float Length);
// Halves every rim edge longer than Length until none is (an edge of L ends
// as 2^m pieces of L / 2^m); a Length that is not positive splits nothing.
// Builds the links. Result 1 without boundary loops, else 0; raises "Can not
// split edges if no triangles exists" when loops exist but no facet.
int32_t SplitLongBoundaryEdges(TSysModel& Model, TSysEdgeVertexPtrList& Loop, bool& Changed, float Length);
void SplitAllLongBoundaryEdges(TSysModel& Model, bool& Changed, float Length);

// Closes every hole (all but the longest with KeepLongest) by cutting ears,
// and what that leaves by widening those holes and closing them with the
// surface-following grid closer; clears the selection bit of every facet;
// splines (with PreserveSplines) and the model's objects are kept as they
// were. True when no hole that should close is left; a nil model or one
// without facets gives true at once. Builds the links and the boundary
// loops.
bool CloseModelHoles(TSysModel* Model, bool KeepLongest, bool PreserveSplines);
// The general hole closing: CloseModelHoles, answering whether the model
// ends closed (every facet side shared by exactly two facets); false for a
// nil model.
bool CloseHoles(TSysModel* Model, bool KeepLongest, bool KeepSplines);

// The hole closers that CloseModelHoles runs are components of the mesh
// operations, which register their one-call forms here at start.
// CloseModelHoles raises "Closing holes needs the hole closers of the mesh
// operations, and none are registered." when it needs one and none is.
struct THoleClosers {
  // Closes Loop by cutting ears; true when the loop holds no vertices
  // afterwards.
  bool (*CloseHoleLoop)(TSysModel* Model, TSysEdgeVertexPtrList* Loop) = nullptr;
  // Widens the holes of at most MinBoundaryFacets vertices by NumExtension
  // rings of facets.
  void (*ExtendHolesModel)(TSysModel* Model, int32_t MinBoundaryFacets, int32_t NumExtension,
                           int32_t ContractSplit) = nullptr;
  // Closes every hole (all but the longest with SkipLargest) with the
  // surface-following grid closer.
  void (*CloseHolesModelC)(TSysModel* Model, bool SkipLargest) = nullptr;
};
void RegisterHoleClosers(const THoleClosers& Closers);

// Links the vertex object itself into the model's vertex list and sets its
// Tag to 11: 0. A vertex whose Tag is not 0 is left alone: -1.
int32_t AppendVertexOnce(TSysModel& Model, TSysVertex* Vertex);
// Deletes every selected facet with the vertices left without facets
// (building the links for it).
void RemoveSelectedFacets(TSysModel& Model);
void RemoveSelectedFacetsLinked(TSysModel& Model, bool DeleteIsolated);
