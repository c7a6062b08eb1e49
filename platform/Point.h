#pragma once
// An integer point of the window system (pixel positions for drawing).

#include <cstdint>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};
