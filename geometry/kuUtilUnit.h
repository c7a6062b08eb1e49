#pragma once
// Facet normals in double precision and corner normals by crease angle.

#include "foundation/math/wyMath3DUnit.h"

class TSysFacet;
class TSysVertex;

// The unit normal of (V1 - V0) x (V2 - V0) in double precision; (0, 0, 1)
// when the cross product is not longer than 1e-8. The facet is not changed.
void CalcFacetNormalPrecise(const TSysFacet* Facet, TVector3f& N);
// Stores CalcFacetNormalPrecise in every facet of the vertex's facet list.
void UpdateVertexFacetNormals(TSysVertex* Vertex);
// For each facet F around the vertex: F's normal plus the normals of the
// other facets whose dot product with it exceeds CosLimit, normalised, goes
// to F's corner normal at the vertex. Nothing without a facet list.
void CalcVertexCornerNormalsByAngle(TSysVertex* Vertex, float CosLimit);
