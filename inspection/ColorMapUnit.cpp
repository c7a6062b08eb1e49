#include "inspection/ColorMapUnit.h"

#include <algorithm>
#include <cmath>

#include "model/core/kuSysCoreUnit.h"
#include "view/ColorScaleUnit.h"

namespace {

constexpr uint32_t kToleranceGrey = 8355711;
constexpr float kBlend = 0.3f;
// The scale drawing keeps its own colours beyond the range.
constexpr uint32_t kScaleAbove = 79;
constexpr uint32_t kScaleBelow = 6225983;

}  // namespace

uint32_t ColorMapModelColor(const TColorMapScale& scale, float value) {
  if (scale.Scheme == 0) return ColorScaleRedBlue(value, scale.Tolerance, scale.Range);
  return ColorScaleContinuous(0, scale.ColorAbove, scale.ColorBelow, value, scale.Tolerance, scale.Range, kBlend);
}

uint32_t ColorMapScaleColor(const TColorMapScale& scale, float value) {
  if (scale.Scheme == 0) return ColorScaleRedBlue(value, scale.Tolerance, scale.Range);
  if (scale.Scheme == 3)
    return ColorScaleStepped(8, kScaleAbove, kScaleBelow, 0, kToleranceGrey, value, scale.Tolerance, scale.Range);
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
    scale.Range = std::max(std::fabs(lo), std::fabs(hi));
    scale.Tolerance = scale.Range / 10;
  }
  if (scale.Scheme != 0 && scale.Scheme != 1) return;
  for (TSysVertex* v : model.Vertices) v->VertexColor = ColorMapModelColor(scale, v->Value);
}

float ScaleExtent(const TColorMapScale& scale) { return scale.Scheme == 3 ? 1.1f * scale.Range : scale.Range; }

int32_t ScaleValueToY(const TColorMapScale& scale, int32_t height, float value) {
  const double r = ScaleExtent(scale);
  return static_cast<int32_t>(std::lround((r - value) * (height / (2 * r))));
}

float ScaleYToValue(const TColorMapScale& scale, int32_t height, int32_t y) {
  const double r = ScaleExtent(scale);
  return static_cast<float>(r - y / (height / (2 * r)));
}
