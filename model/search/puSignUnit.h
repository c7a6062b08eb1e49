#pragma once
// A sign that is never zero, and the window point built for drawing.

#include <cstdint>

#include "platform/Point.h"

// 1 for X >= 0 (zero included), else -1.
inline int32_t SignNonZero(float x) { return x >= 0 ? 1 : -1; }

inline TPoint MakeIntPoint(int32_t x, int32_t y) { return {x, y}; }
