#pragma once
// The arrow of a registration vector (model/search/puUtilUnit's TpuVector)
// in the current OpenGL context.

#include <cstdint>

class TpuVector;

// In Color both for shaft and head: head angle 30 degrees, head length
// Scale * 0.05, shaft radius Scale * 0.01.
void DrawVector(const TpuVector& Vector, int32_t Color, float Scale);
