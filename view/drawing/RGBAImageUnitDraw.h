#pragma once
// The drawing half of geometry/RGBAImageUnit: an RGBA pixel array drawn into
// the 3-D view at a window position.

#include <cstdint>

#include "geometry/RGBAImageUnit.h"

class TwyOpenGLWindowComponentA;

// Draws the sub-rectangle (SrcX, SrcY from the image's top, SubWidth x
// SubHeight, negative: all) of an RGBA image with its top-left corner at
// window pixel (X, Y) counted from the view's top-left, at window Depth,
// blended and cut at the view's left and bottom edges. Nothing is drawn when
// the array does not hold ImageWidth x ImageHeight pixels. The context is
// current.
void GLDrawRGBAImage(const TRGBAPixels& image, int32_t x, int32_t y, int32_t imageHeight, int32_t imageWidth,
                     TwyOpenGLWindowComponentA& view, float depth, int32_t srcX, int32_t srcY, int32_t subWidth,
                     int32_t subHeight);
