#pragma once
// Colour values as controls and drawing code pass them: the low three bytes
// are red, green and blue (red in the lowest byte).

#include <cstdint>

using TColor = int32_t;

constexpr TColor RGBColor(int32_t r, int32_t g, int32_t b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int32_t ColorRed(TColor c) { return c & 0xFF; }
constexpr int32_t ColorGreen(TColor c) { return (c >> 8) & 0xFF; }
constexpr int32_t ColorBlue(TColor c) { return (c >> 16) & 0xFF; }
