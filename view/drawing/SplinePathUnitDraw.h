#pragma once
// The drawing half of meshops/SplinePathUnit: an RGBA picture drawn over the
// 3-D view.

#include <cstdint>

#include "geometry/RGBAImageUnit.h"

class TwyOpenGLWindowComponentA;

// Draws Width x Height RGBA bytes with the top-left corner at window (X, Y),
// Y from the top, over everything the view shows.
void DrawImageOverlay(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TRGBAPixels& Data,
                      TwyOpenGLWindowComponentA& View);
