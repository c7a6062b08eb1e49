#pragma once
// Painting into a model's texture with the mouse: the ray through the mouse
// hits a facet, the hit's place in that facet's frame, scaled by the
// texture's resolution, gives a texel position from the facet's first
// texture coordinates, and the colour is blended into the four texels
// around it. Texels outside the image are left out. The texture on the
// graphics card is not touched (the caller uploads when painting stops).

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TTextureImage;

// Blends Color ($00BBGGRR) into the four texels around T (texel units):
// texel (a, b) = floor(T) with weight (1 - fx)(1 - fy), its right, lower and
// diagonal neighbours with the rest of the bilinear weights; red, green and
// blue become round((1 - w) old + w colour), alpha stays.
void BlendPaintTexel(TTextureImage& Image, double Tx, double Ty, uint32_t Color);

// The texel position a hit at Point of Facet's model takes: corner 0's
// coordinates (u, v) times the image size plus Resolution times Point in
// the facet's frame (x along corner 0 to 1, z the normal, origin corner 0).
// False for a facet without texture coordinates or a frame.
bool PaintTexelPosition(const TSysModel& Model, const class TSysFacet& Facet, const TVector3f& Point, float Resolution,
                        double& Tx, double& Ty);

// Paints at the ray (Origin, Direction) into Model's first texture image;
// false when the ray misses or the model has no texture image.
bool PaintTextureAtRay(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction, float Resolution,
                       uint32_t Color);
