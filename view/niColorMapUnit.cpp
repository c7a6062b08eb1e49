/*
 * Colours a model by the scalar value of its vertices and gives the window's legend the same
 * range. UpdateColors drives it: it clears the old textures, takes the range from the vertices
 * when AutoRange is on, then either builds a scale texture and points the facet corners into it or
 * writes vertex colours. Both ways read ColorScale_Max and ColorScale_Legal, so the range must be
 * settled before either runs.
 */
#include "view/niColorMapUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/ColorScaleUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr int32_t kGLClamp = 0x2900;
constexpr int32_t kGLNearest = 0x2600;
constexpr uint32_t kFixedAbove = 0x00004F;  // (79, 0, 0)
constexpr uint32_t kFixedBelow = 0x5F003F;  // (63, 0, 95)

}  // namespace

TniColorMap::TniColorMap() {
  SetCaption("Color scale");
  Anchors = TAnchors();
  ScaleTopMargin = 20;
  ScaleBottomMargin = 20;
  ShowColorScale = true;
  MinWidth = 120;
  MaxWidth = 120;
  Width = 120;
  Top = 0;
  Height = 100;
  Visible = true;
}

// With the first two parameter names commented out, ScaleType in the body means the member; naming
// the parameter again would hide it and pass the caller's value on.
TColor TniColorMap::GetScaleColor(uint8_t /*ScaleType*/, float /*Fraction*/, float Max, float Tolerance, float Value) {
  return Tni2DWindow::GetScaleColor(ScaleType, ScaleFraction, Max, Tolerance, Value);
}

void TniColorMap::PlaceRight() {
  if (View == nullptr) return;
  const int32_t vw = ViewWidth(), vh = ViewHeight();
  Anchors = TAnchors();
  // In a view 800 rows high this asks for 800 - 200 - 50 = 550 rows and then sets the top to 800 -
  // 550 - 50 = 200, leaving 50 rows free below. The top is worked out from Height as SetHeight
  // left it, so the height must go first.
  SetHeight(vh - static_cast<int32_t>(std::nearbyint(vh * 0.25)) - 50);
  SetTop(vh - Height - 50);
  SetLeft(vw - Width - 20);
  Anchors = TAnchors{akTop, akRight, akBottom};
}

std::vector<uint8_t> TniColorMap::BuildScaleImage() const {
  std::vector<uint8_t> image(static_cast<size_t>(kTextureWidth) * kTextureHeight * 4);
  const float m = ColorScale_Max;
  for (int32_t i = 0; i < kTextureHeight; ++i) {
    // Dividing by the height less one puts both ends of the range on a texel: i = 0 is +m and i =
    // 2047 is -m.
    const float v = m - (2 * m / static_cast<float>(kTextureHeight - 1)) * static_cast<float>(i);
    const uint32_t k = ColorScale_Bands <= 0 ? ColorScaleContinuous(ScaleType, kFixedAbove, kFixedBelow, v,
                                                                    ColorScale_Legal, m, ScaleFraction)
                                             : ColorScaleStepped(ColorScale_Bands, AboveColor, BelowColor, ScaleType,
                                                                 ToleranceColor, v, ColorScale_Legal, m);
    // The tolerance band lets the model's own look through.
    const uint8_t alpha = (k & 0xFFFFFFu) == (ToleranceColor & 0xFFFFFFu) ? 0 : 255;
    // Filled from the last row back, so that +m lies where SetTextureCoordinates sends it, at V =
    // 1.
    uint8_t* row = &image[static_cast<size_t>(kTextureHeight - 1 - i) * kTextureWidth * 4];
    for (int32_t x = 0; x < kTextureWidth; ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(k & 0xFF);
      row[x * 4 + 1] = static_cast<uint8_t>((k >> 8) & 0xFF);
      row[x * 4 + 2] = static_cast<uint8_t>((k >> 16) & 0xFF);
      row[x * 4 + 3] = alpha;
    }
  }
  return image;
}

void TniColorMap::BuildScaleTexture() {
  const std::vector<uint8_t> image = BuildScaleImage();
  TTextureImage* texture =
      ColoredModel->SetTexture(image.data(), static_cast<int32_t>(image.size()),
                               /*KeepFacetTexCoords=*/false, TextureHandler, kTextureWidth, kTextureHeight);
  texture->InternalFormat = GL_RGBA8_VALUE;
  texture->WrapMode = kGLClamp;
  // Nearest filtering keeps band edges sharp and alpha at 0 or 255; a linear filter would mix
  // neighbouring texels.
  texture->MagFilter = kGLNearest;
  texture->MinFilter = kGLNearest;
}

void TniColorMap::SetTextureCoordinates() {
  const float m = ColorScale_Max;
  for (TSysVertex* v : ColoredModel->Vertices) v->VertexColor = MakeRGB(128, 128, 128);
  // Every facet corner takes its vertex's value, which is what walking each
  // vertex's facets gives without needing the links.
  for (TSysFacet* f : ColoredModel->Facets) {
    if (f->GetTexCoords() == nullptr) f->SetTexCoords(new TSysTexture());
    for (int32_t c = 0; c < 3; ++c) {
      const TSysVertex* v = f->Vertex[c];
      const float value = v != nullptr ? v->Value : 0;
      // V runs from 0 at -m to 1 at +m: with m = 5 a value of 2.5 gives 7.5 / 10 = 0.75. A zero
      // range has no quotient and takes the middle row.
      f->GetTexCoords()->UV[c] = {0, m != 0 ? (value + m) / (2 * m) : 0.5f};
    }
  }
}

void TniColorMap::ColorVertices() {
  for (TSysVertex* v : ColoredModel->Vertices)
    v->VertexColor = ColorScaleContinuous(ScaleType, kFixedAbove, kFixedBelow, v->Value, ColorScale_Legal,
                                          ColorScale_Max, ScaleFraction);
}

void TniColorMap::UpdateColors() {
  if (ColoredModel == nullptr || TextureHandler == nullptr) return;
  ColoredModel->ClearTextures(/*KeepFacetTexCoords=*/false);
  if (AutoRange) {
    float lo = 1000000, hi = -1000000;
    for (const TSysVertex* v : ColoredModel->Vertices) {
      lo = std::min(lo, v->Value);
      hi = std::max(hi, v->Value);
    }
    // The range is symmetric about zero: values from -3 to 2 give a maximum of 3 and a tolerance
    // of 0.3. While AutoRange is on, this replaces whatever maximum was set before the call.
    ColorScale_Max = std::max(std::fabs(lo), std::fabs(hi));
    ColorScale_Legal = ColorScale_Max / 10;
  }
  if (UseTexture) {
    BuildScaleTexture();
    SetTextureCoordinates();
  } else {
    ColorVertices();
  }
  // The renderer caches colours and coordinates: they are built anew.
  ColoredModel->FreeRenderData();
}
