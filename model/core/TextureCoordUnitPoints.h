#pragma once
// Texture coordinates queried at a point of a facet, as the core's facet cut
// gives them to the pieces it makes: the facet laid flat and its corners'
// coordinates interpolated. geometry/TextureCoordUnit.h includes this header
// with the rest of the texture-coordinate routines. Coordinates are
// fractions of the image, (0, 0) at its first stored row.

#include "foundation/math/wyMath3DTypes.h"

class TSysFacet;

// The coordinate at P, a point on or near the facet: the facet is turned
// flat into the xy plane and the corners' coordinates are interpolated at
// P's place there. (0, 0) for a facet without texture coordinates.
void TextureCoordAtPoint(const TSysFacet* Facet, const TVector3f& P, TVector2f& UV);
// Barycentric interpolation of T0..T2 at Q in the triangle K0 K1 K2; for a
// triangle without area, along K0-K1 (T0 when that is a point too).
TVector2f InterpolateInTriangle2D(const TVector2f& K0, const TVector2f& K1, const TVector2f& K2, const TVector2f& T0,
                                  const TVector2f& T1, const TVector2f& T2, const TVector2f& Q);
