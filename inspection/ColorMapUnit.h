#pragma once
// The colour scale of a distance map without its window: how a model is
// coloured by the value each vertex carries (a signed distance) and where a
// value sits on the drawn scale. Scheme 0 runs from grey within the
// tolerance to pure red and blue at the range; scheme 1 is the continuous
// deviation scale with its own colours beyond the range. Schemes 2 and 3
// colour through a scale texture (continuous, or in 8 bands) that each
// facet corner picks a row of by its vertex's value.

#include <cstdint>
#include <vector>

class TSysModel;

struct TColorMapScale {
  // The range (and a tenth of it as tolerance) taken from the model.
  bool AutoRange = false;
  // Values up to it either side are acceptable (the grey band).
  float Tolerance = 0.1f;
  // The largest value either side the scale spans.
  float Range = 0.1f;
  int32_t Scheme = 1;
  // Scheme 1's colours beyond the range (red in the low byte).
  uint32_t ColorAbove = 79;
  uint32_t ColorBelow = 6225983;
};

// A vertex's colour for Value.
uint32_t ColorMapModelColor(const TColorMapScale& scale, float value);
// The scale drawing's colour for Value (scheme 1 always with the fixed
// colours beyond the range).
uint32_t ColorMapScaleColor(const TColorMapScale& scale, float value);
// Colours every vertex of Model by its value, after taking the range from
// the values with AutoRange; the model's textures are removed. Schemes 2
// and 3 then make the scale texture the model's only one (through the
// model's texture handler; none without a handler), turn the vertices white
// and give every facet corner the texture row of its vertex's value.
void ColorModelByValues(TColorMapScale& scale, TSysModel& model);

constexpr int32_t kScaleTextureRows = 2048;
constexpr int32_t kScaleTextureWidth = 8;
// The scale texture's RGBA bytes: row r holds the colour of
// -Range + 2 Range r / 2047, every texel of a row alike, alpha 0.
std::vector<uint8_t> ScaleTextureBytes(const TColorMapScale& scale);
// The texture above as Model's only texture, clamped and sampled nearest
// (so values beyond the range take the end rows); false without a texture
// handler on the model.
bool BuildScaleTexture(const TColorMapScale& scale, TSysModel& model);
// The texture coordinate of Value's row (0 the first row, 1 the last).
float ScaleTextureRow(const TColorMapScale& scale, float value);

// The value at the top of a scale of Height pixels (the bottom shows its
// negative), and the conversions between values and rows.
float ScaleExtent(const TColorMapScale& scale);
int32_t ScaleValueToY(const TColorMapScale& scale, int32_t height, float value);
float ScaleYToValue(const TColorMapScale& scale, int32_t height, int32_t y);
