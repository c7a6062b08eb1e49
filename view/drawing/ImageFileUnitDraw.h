#pragma once
// The drawing half of meshops/ImageFileUnit: an RGBA pixel array drawn into
// the 3-D view at a window position.

#include <cstdint>

#include "geometry/RGBAImageUnit.h"

class TwyOpenGLWindowComponentA;

// Draws Width x Height RGBA pixels with their top-left corner at window
// (X, Y), Y from the top, depth test off and blending on; the depth test is
// on again afterwards. Nothing for an array of another size. The context is
// current.
void DrawImageInView(int32_t x, int32_t y, int32_t width, TwyOpenGLWindowComponentA& view, const TRGBAPixels& pixels,
                     int32_t height);
