/*
 * Turns the signed value on each vertex into colour, either directly as a vertex colour or through
 * a texture whose rows span -Range to +Range. ColorModelByValues drives this: it settles the range
 * first, since the colours, the texture and the texture coordinates all divide by or scale with
 * it, and writes the result back into the caller's scale. The drawing functions at the end map the
 * same values to pixel rows and back.
 */
#include "inspection/ColorMapUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/ColorScaleUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr uint32_t kToleranceGrey = 8355711;
constexpr float kBlend = 0.3f;
// The scale drawing keeps its own colours beyond the range.
constexpr uint32_t kScaleAbove = 79;
constexpr uint32_t kScaleBelow = 6225983;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kBands = 8;
// Sampling state of the scale texture.
constexpr int32_t kClamp = 0x2900;
constexpr int32_t kNearest = 0x2600;
// Schemes 1 to 3 divide by the range (the texture row); a smaller one is
// raised to this, as the scale's drawing does.
constexpr float kLeastColourRange = 0.00001f;

// The texture's colour for Value: scheme 2 continuous, scheme 3 banded.
uint32_t TextureColor(const TColorMapScale& scale, float value) {
  if (scale.Scheme == 3)
    return ColorScaleStepped(kBands, kScaleAbove, kScaleBelow, 0, kToleranceGrey, value, scale.Tolerance, scale.Range);
  return ColorScaleContinuous(0, kScaleAbove, kScaleBelow, value, scale.Tolerance, scale.Range, kBlend);
}

}  // namespace

// Every scheme but 0 takes the continuous scale here; ColorModelByValues calls it for schemes 0
// and 1 only.
uint32_t ColorMapModelColor(const TColorMapScale& scale, float value) {
  if (scale.Scheme == 0) return ColorScaleRedBlue(value, scale.Tolerance, scale.Range);
  return ColorScaleContinuous(0, scale.ColorAbove, scale.ColorBelow, value, scale.Tolerance, scale.Range, kBlend);
}

// For schemes 2 and 3 the calls are the same as in TextureColor, so the drawn scale matches the
// model; change both together.
uint32_t ColorMapScaleColor(const TColorMapScale& scale, float value) {
  if (scale.Scheme == 0) return ColorScaleRedBlue(value, scale.Tolerance, scale.Range);
  if (scale.Scheme == 3)
    return ColorScaleStepped(kBands, kScaleAbove, kScaleBelow, 0, kToleranceGrey, value, scale.Tolerance, scale.Range);
  return ColorScaleContinuous(0, kScaleAbove, kScaleBelow, value, scale.Tolerance, scale.Range, kBlend);
}

void ColorModelByValues(TColorMapScale& scale, TSysModel& model) {
  model.ClearTextures(/*KeepFacetTexCoords=*/false);
  if (scale.AutoRange) {
    float lo = 1000000.0f;
    float hi = -1000000.0f;
    for (TSysVertex* v : model.Vertices) {
      lo = std::min(lo, v->Value);
      hi = std::max(hi, v->Value);
    }
    // The larger magnitude is used on both sides so that zero stays in the middle: values from
    // -0.4 to 0.25 give Range 0.4 and Tolerance 0.04.
    scale.Range = std::max(std::fabs(lo), std::fabs(hi));
    scale.Tolerance = scale.Range / 10;
  }
  // The negated comparison also catches a NaN range, which a plain "less than" would let through.
  if (scale.Scheme >= 1 && scale.Scheme <= 3 && !(scale.Range >= kLeastColourRange)) scale.Range = kLeastColourRange;
  if (scale.Scheme == 0 || scale.Scheme == 1) {
    for (TSysVertex* v : model.Vertices) v->VertexColor = ColorMapModelColor(scale, v->Value);
    return;
  }
  // With an unknown scheme the old textures are already gone, but the vertex colours stay as they
  // were.
  if (scale.Scheme != 2 && scale.Scheme != 3) return;
  BuildScaleTexture(scale, model);
  for (TSysVertex* v : model.Vertices) v->VertexColor = kWhite;
  for (TSysFacet* f : model.Facets) {
    TSysTexture* t = f->GetTexCoords();
    if (!t) {
      t = new TSysTexture();
      f->SetTexCoords(t);
    }
    // The scale texture is the model's only one, so its index is 0.
    t->TextureIndex = 0;
    // The second coordinate runs along the texture's rows, so it carries
    // the value; the scale is 8 texels wide and alike across.
    for (int corner = 0; corner < 3; ++corner) t->UV[corner] = {0, ScaleTextureRow(scale, f->Vertex[corner]->Value)};
  }
}

// With Range 0.4, a value of 0.2 gives 0.6 / 0.8 = 0.75. Nothing is clamped here, so values beyond
// the range fall outside 0 to 1, and Range must not be zero.
float ScaleTextureRow(const TColorMapScale& scale, float value) { return (value + scale.Range) / (2 * scale.Range); }

std::vector<uint8_t> ScaleTextureBytes(const TColorMapScale& scale) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kScaleTextureRows) * kScaleTextureWidth * 4);
  for (int32_t r = 0; r < kScaleTextureRows; ++r) {
    // Dividing by the row count less one puts exactly -Range in row 0 and +Range in row 2047.
    const float value = -scale.Range + 2 * scale.Range * static_cast<float>(r) / (kScaleTextureRows - 1);
    const uint32_t c = TextureColor(scale, value);
    for (int32_t x = 0; x < kScaleTextureWidth; ++x) {
      uint8_t* texel = &bytes[(static_cast<size_t>(r) * kScaleTextureWidth + x) * 4];
      texel[0] = static_cast<uint8_t>(c & 0xFF);
      texel[1] = static_cast<uint8_t>((c >> 8) & 0xFF);
      texel[2] = static_cast<uint8_t>((c >> 16) & 0xFF);
      texel[3] = 0;
    }
  }
  return bytes;
}

bool BuildScaleTexture(const TColorMapScale& scale, TSysModel& model) {
  if (!model.TextureHandler) return false;
  const std::vector<uint8_t> bytes = ScaleTextureBytes(scale);
  TTextureImage* image =
      model.SetTexture(bytes.data(), static_cast<int32_t>(bytes.size()),
                       /*KeepFacetTexCoords=*/true, model.TextureHandler, kScaleTextureWidth, kScaleTextureRows);
  image->InternalFormat = GL_RGBA8_VALUE;
  image->WrapMode = kClamp;
  image->MinFilter = kNearest;
  image->MagFilter = kNearest;
  return true;
}

// The banded scale is drawn a tenth beyond the range at each end, which leaves room for the
// colours past it.
float ScaleExtent(const TColorMapScale& scale) { return scale.Scheme == 3 ? 1.1f * scale.Range : scale.Range; }

// Rows count downwards from the top: with an extent of 0.5 and a height of 200, the value 0.5 is
// at 0, 0.25 at 50 and -0.5 at 200, one past the last pixel row.
int32_t ScaleValueToY(const TColorMapScale& scale, int32_t height, float value) {
  const double r = ScaleExtent(scale);
  return static_cast<int32_t>(std::lround((r - value) * (height / (2 * r))));
}

// Inverse of ScaleValueToY up to its rounding: in the same example y = 50 gives 0.5 - 50 / 200 =
// 0.25. A height of zero would divide by zero.
float ScaleYToValue(const TColorMapScale& scale, int32_t height, int32_t y) {
  const double r = ScaleExtent(scale);
  return static_cast<float>(r - y / (height / (2 * r)));
}
