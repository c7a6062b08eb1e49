#pragma once
// Texture coordinates of points on a model's facets. A vertex's own
// coordinate (that of its corner in the first textured facet around it) is
// the core's GetVertexTexCoord.

#include "foundation/math/wyMath3DTypes.h"

class TSysFacet;
class TSysFacetList;

// The range of the texture coordinates over the facets that carry them;
// 10000, -10000, 10000, -10000 when none does.
void TextureCoordBounds(const TSysFacetList& Facets, float& MinU, float& MaxU, float& MinV, float& MaxV);

// The coordinate at P, a point on or near the facet: the facet is turned
// flat into the xy plane and the corners' coordinates are interpolated at
// P's place there. (0, 0) for a facet without texture coordinates.
void TextureCoordAtPoint(const TSysFacet* Facet, const TVector3f& P, TVector2f& UV);
// Barycentric interpolation of T0..T2 at Q in the triangle K0 K1 K2; for a
// triangle without area, along K0-K1 (T0 when that is a point too).
TVector2f InterpolateInTriangle2D(const TVector2f& K0, const TVector2f& K1, const TVector2f& K2, const TVector2f& T0,
                                  const TVector2f& T1, const TVector2f& T2, const TVector2f& Q);
