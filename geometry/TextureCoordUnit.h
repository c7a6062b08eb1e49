#pragma once
// Texture coordinates of a model's facets: assigned by projection onto the
// xy plane, per vertex or by transfer from another model, and queried at
// vertices and points; and the adjustments of a model's texture image
// (shading compensation, cropping and shrinking, power-of-two rebuild).
// Coordinates are fractions of the image, (0, 0) at its first stored row.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/TextureCoordUnitPoints.h"

class TGauge;
class TSysFacet;
class TSysFacetList;
class TSysModel;
class TSysVertex;

// Every facet (a record made where missing) gets, per corner,
// (Offset.X + ScaleU x, Offset.Y + ScaleV y).
void ProjectTextureCoordinatesXY(TSysModel& Model, const TVector2f& Offset, float ScaleU, float ScaleV);

// The range of the texture coordinates over the facets that carry them;
// 10000, -10000, 10000, -10000 when none does.
void TextureCoordBounds(const TSysFacetList& Facets, float& MinU, float& MaxU, float& MinV, float& MaxV);

// The vertex's coordinate in the first facet of its list that has a record;
// false when none does or the vertex-facet links are missing.
bool VertexTextureCoord(const TSysVertex* Vertex, TVector2f& UV);
// The same with (0, 0) for none.
TVector2f VertexTextureCoordOrZero(const TSysVertex* Vertex);
// The vertex's corner gets UV in every facet of its list; a facet without a
// record gets one with all pairs (0, 0) first. Needs the vertex-facet links.
void SetVertexTextureCoord(TSysVertex* Vertex, const TVector2f& UV);
// Target's vertices (with OnlyMissing only the corners of facets without
// coordinates) take the coordinate of the nearest point of Source.
void TransferTextureCoordinates(TSysModel& Source, TSysModel& Target, bool OnlyMissing);

// Undoes the shading of a photograph lit from LightDirection in the model's
// first (RGBA) texture: each covered texel is divided by the cosine between
// its surface normal and the light, blended with Strength (0 keeps the
// colours, 1 divides fully); uncovered texels become (1 - Strength) times
// their value. Alpha becomes 255. Nothing without handler or RGBA image.
void CompensateTextureShading(TSysModel& Model, const TVector3f& LightDirection, float Strength);
// Crops the first texture to the texels the facets use and shrinks that
// region to RequestedWidth x RequestedHeight, stored as the model's only
// texture in power-of-two size with the coordinates remapped. Raises
// "Requested texture width is too large" (or height) when the region is
// smaller than requested, before anything changes.
void ReduceTextureSize(TSysModel& Model, int32_t RequestedWidth, int32_t RequestedHeight, int32_t ProgressFrom,
                       TGauge* Gauge, int32_t ProgressTo);
// The first texture image again as the model's only texture, padded to
// power-of-two sides, clamped and sampled nearest; coordinates unchanged.
void RebuildModelTexture(TSysModel& Model);
