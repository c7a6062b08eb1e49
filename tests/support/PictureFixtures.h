#pragma once
// Small 24-bit test pictures whose pixels follow a rule of their position.

#include <array>
#include <cstdint>

#include "platform/Picture.h"

// Pixel (x, y), y from the top, gets the blue, green and red bytes Rule(x, y) answers.
template <class F>
TPicture PictureOf(int32_t width, int32_t height, F rule) {
  TPicture p(width, height, 24);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const std::array<int32_t, 3> bgr = rule(x, y);
      for (int32_t k = 0; k < 3; ++k) p.ScanLine(y)[3 * x + k] = static_cast<uint8_t>(bgr[k]);
    }
  return p;
}
