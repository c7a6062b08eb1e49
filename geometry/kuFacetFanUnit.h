#pragma once
// Whether a new facet fits the facet fans already at its corners: meshing
// algorithms that add facets one by one use it so that no facet folds over
// or overlaps the surface made so far.

class TSysModel;
class TSysVertex;

// True when the facet V1, V2, V3 (in this order) neither faces against the
// vertex normal of a corner that has facets nor overlaps one of that
// corner's facets in the corner's tangent plane. False for a degenerate
// facet. Needs the vertex-facet links.
bool FacetFitsNeighbourhood(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3, TSysModel& Model);
