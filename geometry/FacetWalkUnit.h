#pragma once
// Steps from facet to facet across a side, for the walks of the mesh
// components and the plane-section tracing.

class TSysFacet;
class TSysVertex;

// The first facet of A's link list with corners A and B but not C: across
// the side A-B from the facet whose third corner is C. Nil when there is
// none, and when A has no links.
TSysFacet* FindFacetAcrossEdge(const TSysVertex* A, const TSysVertex* B, const TSysVertex* C);
