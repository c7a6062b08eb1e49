#pragma once
// Facet helpers of the mesh clean-up passes and the two predicates that guard
// every edge collapse. All need the vertex-facet links.

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysVertex;

// The unit normal of (corner1 - corner0) x (corner2 - corner0) in single
// precision, (1, 0, 0) for a degenerate facet; the facet is not changed.
void CalcFacetNormal(const TSysFacet* Facet, TVector3f& N);
// The first two facets of V1's list that also use V2 (F1, then F2; nil when
// absent). True when F1 was found.
bool GetCommonFacets(TSysVertex* V1, TSysVertex* V2, TSysFacet*& F1, TSysFacet*& F2);
// True when moving V1, or V2, to P would turn the normal of one of its
// facets other than the edge's own to a dot product below CosLimit with its
// stored normal (CosLimit 0: more than 90 degrees).
bool CollapseTurnsNormals(TSysVertex* V1, TSysVertex* V2, const TVector3f& P, float CosLimit);
// True when collapsing the side V1-V2 would pinch the surface: the two share
// a neighbour besides the apexes of their common facets, share a third
// facet, or each has a further facet over both apexes (the pair of facets
// would fall onto the same three vertices).
bool EdgeCollapseBreaksTopology(TSysVertex* V1, TSysVertex* V2);

class TSysModel;

// Facets that use one vertex for two of their corners. With CountOnly only
// counts them (stopping at the first unless ContinueAfterFirst); otherwise
// deletes each with DeleteFacet (isolated vertices go too, when the links are
// built). Found counts the defects, Removed the deletions; True when any.
bool RemoveFacetsWithRepeatedVertex(TSysModel* Model, bool CountOnly, bool ContinueAfterFirst, int32_t& Found,
                                    int32_t& Removed);
