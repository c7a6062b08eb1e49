#pragma once
// The pieces that the stepwise mesh repair components (edge swap, sliver
// removal, mesh optimisation) share: walking on through a vertex's facets
// from one step to the next, the guarded diagonal flip and the flip pass
// around a vertex (view/drawing/MeshStepUnitDraw.h draws a facet's edges
// for the components' step displays).

#include <cstdint>

class TSysFacet;
class TSysVertex;

// The facet at position Pos of V's link list (0 the first); nil past its
// end. Walks that go on from one step to the next keep positions, not
// facets: a facet over a repeated corner stands twice in the list.
TSysFacet* FacetAtPosition(const TSysVertex* V, int32_t Pos);

// The vertex after V in F's corner order (V must be a corner of F).
TSysVertex* VertexAfter(const TSysFacet* F, const TSysVertex* V);

// CanFlipLongestEdge (MaxNormalChange in degrees, MaxDistance), and then
// the flip, unless the new diagonal's ends are already joined (such a flip
// would put a second pair of facets on one side and break the manifold) or
// the diagonals lie MaxDistance or more apart on either side. True when it
// flipped.
bool TryFlipLongestEdge(TSysFacet* F, float MaxNormalChange, float MaxDistance);

// Walks V's facets; where a facet's longest edge may be flipped (distance
// limit 0.01) it is, and the walk starts again at V's first facet. Each
// flip raises the smallest angle of the pair, so the walk ends; a bound on
// the flips keeps rounding from making it run on.
void FlipPassAroundVertex(TSysVertex* V, float MaxNormalChange);
