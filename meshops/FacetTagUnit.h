#pragma once
// Facet tags as marks of where a facet came from (a hole closer tags the
// facets of each loop it stitches), and the products of a 4-vector with a
// 4 x 4 matrix that the loft code uses.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;

// The tag is the facet's Index field; these walk the facet list once.
void SetFacetTags(TSysModel* Model, int32_t Value);
void ClearFacetTags(TSysModel* Model);
// Sets the selection bit on every facet whose tag differs from Value; the
// other facets keep their flags.
void SelectFacetsWithOtherTag(TSysModel* Model, int32_t Value);

// r_i = sum over j of M[i][j] V_j (M row-major).
TVector4f MatrixVectorProduct4(const TMatrix4x4f& M, const TVector4f& V);
// r_j = sum over i of V_i M[i][j].
TVector4f VectorMatrixProduct4(const TVector4f& V, const TMatrix4x4f& M);
