#pragma once
// Mesh edits that components share: a band of facets grown out of an open
// boundary loop, the repair of vertices where the facets form more than one
// fan, a fixed quick clean-up sequence, and cuts along splines that retry
// with the spline nudged a little when a cut fails.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TSysVertex;

// Extrudes the loop by Height along the direction its adjacent facets give
// (pointing out of the opening; reversed with Flip), in rows about six mean
// edge lengths apart, into Model or, with AsNewModel, into a new model the
// caller owns. Direction is set only when a band was built: a loop of fewer
// than three nodes or one whose direction sums to nearly nothing builds none.
TSysModel* CreateBoundaryPatch(TSysModel* Model, const TSysEdgeVertexPtrList& Loop, bool Flip, float Height,
                               bool AsNewModel, TVector3f& Direction);
// The number of facets in the fan around Vertex that holds Facet; Closed
// when the fan goes all round. Mark, when not 0, is ORed into the flags of
// the fan's facets. Needs the vertex-facet links; a walk stops after 1001
// steps.
int32_t VertexFanSize(TSysFacet* Facet, TSysVertex* Vertex, bool& Closed, uint8_t Mark);
// Finds the vertices whose facets form more than one fan (Found) and, unless
// CountOnly, keeps the largest fan of each and deletes the other facets
// (Fixed), pass after pass while a pass finds and deletes something.
void KeepLargestVertexFans(TSysModel* Model, bool CountOnly, int32_t& Found, int32_t& Fixed);
// Repeated vertices, non-manifold sides, orientation, vertex fans, short
// sides (with CollapseEdges), slivers, facets hanging on by a corner and
// (with RepairFans) split vertex fans, in that order; the flags are clear
// and the links freed afterwards.
void QuickCleanMesh(TSysModel* Model, bool RepairFans, bool CollapseEdges);
// Joins the list's splines (as polylines of their curves, converted on
// copies) into one chain, closed when its ends meet, and cuts the model
// along it with retries.
bool CutModelBySplineChain(TSysModel* Model, const TSysSplineList& Splines, int32_t CutMethod);
// Cuts a copy of the model along the spline; when the cut fails, tries again
// with the spline nudged along each axis in turn by 0.0001, doubled every six
// tries, below 0.1. The model is replaced only on success.
bool CutModelBySplineWithRetry(TSysModel* Model, const TSysSpline& Spline, int32_t CutMethod);
