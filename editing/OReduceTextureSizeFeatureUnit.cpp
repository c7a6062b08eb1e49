/*
 * Measures how much of the first texture image the facets cover, derives a new size from that if
 * asked to, and has the output's texture reduced to it. The chain runs from CurrentTextureSize
 * through UsedTextureSize to AutomaticTextureSize, and a missing model or image travels along it
 * as 0 x 0.
 */
#include "editing/OReduceTextureSizeFeatureUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "features/AssyFormUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOReduceTextureSizeFeature);

namespace {

// The covered cells [Trunc(n lo), Trunc(n hi) + 1) within 0 .. n.
int32_t CoveredCells(int32_t n, float lo, float hi) {
  if (hi < lo) return 0;
  const double first = std::max(0.0, std::trunc(static_cast<double>(n) * lo));
  // The cell that holds the upper bound counts too: n = 256 with 0.25 to 0.5 gives 64 up to 129,
  // so 65 cells. At 1.0 the limit n drops the extra one.
  const double last = std::min(static_cast<double>(n), std::trunc(static_cast<double>(n) * hi) + 1);
  return last > first ? static_cast<int32_t>(last - first) : 0;
}

}  // namespace

TOReduceTextureSizeFeature::TOReduceTextureSizeFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OReduceTextureSize_str_Error1", "Unable to reduce texture size") {}

TSysModel* TOReduceTextureSizeFeature::SizeModel() const {
  // In place the output holds what the input would; a used size of 0 x 0
  // would shrink its texture to a single texel.
  return FInputModel ? FInputModel : OutputMesh();
}

void TOReduceTextureSizeFeature::CurrentTextureSize(int32_t& width, int32_t& height) const {
  width = height = 0;
  const TSysModel* m = SizeModel();
  if (!m || m->Textures.empty() || !m->Textures[0]) return;
  width = m->Textures[0]->Width;
  height = m->Textures[0]->Height;
}

void TOReduceTextureSizeFeature::UsedTextureSize(int32_t& width, int32_t& height) const {
  int32_t w = 0, h = 0;
  CurrentTextureSize(w, h);
  width = height = 0;
  if (w <= 0 || h <= 0) return;
  float minU = 0, maxU = 0, minV = 0, maxV = 0;
  // SizeModel cannot be null here, since the size just read was positive.
  TextureCoordBounds(SizeModel()->Facets, minU, maxU, minV, maxV);
  width = CoveredCells(w, minU, maxU);
  height = CoveredCells(h, minV, maxV);
}

int32_t TOReduceTextureSizeFeature::AutomaticSide(int32_t used) {
  int64_t p = 2;
  while (p < used) p *= 2;
  const int64_t half = p / 2;
  // On a tie the used size stays: 6 is 2 away from both 4 and 8. A used size of 0 compares 1 with
  // 2 and gives 1. The 64-bit power keeps the doubling from overflowing for sizes above 2^30.
  return std::llabs(used - half) < std::llabs(used - p) ? static_cast<int32_t>(half) : used;
}

void TOReduceTextureSizeFeature::AutomaticTextureSize() {
  int32_t w = 0, h = 0;
  UsedTextureSize(w, h);
  NewTextureWidth = AutomaticSide(w);
  NewTextureHeight = AutomaticSide(h);
}

void TOReduceTextureSizeFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    // The derived size overwrites the stored width and height, so values set by hand do not
    // survive a rebuild in automatic mode.
    if (AutomaticSize) AutomaticTextureSize();
    ReduceTextureSize(output, NewTextureWidth, NewTextureHeight, GetProgressMin(), GetGauge(), GetProgressMax());
    output.RenderInvalid = 1;
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  });
}

void RegisterReduceTextureSizeFeature() {
  RegisterFeatureClass("TOReduceTextureSizeFeature",
                       [](TAssyForm* d) { return std::make_unique<TOReduceTextureSizeFeature>(d); });
}

namespace {
const bool kOReduceTextureSizeFeatureRegistered = (RegisterReduceTextureSizeFeature(), true);
}  // namespace
