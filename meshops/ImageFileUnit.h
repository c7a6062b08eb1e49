#pragma once
// Bitmap files as RGBA pixel arrays, and drawing such an array into the 3-D
// view at a window position.

#include <cstdint>
#include <string>

#include "geometry/RGBAImageUnit.h"

class TwyOpenGLWindowComponentA;

// Loads a bitmap file and converts it with BitmapToRGBA (KeyColour
// transparent, the other pixels Alpha). Raises EPictureError for a file that
// cannot be read and "Bitmap not 24 bit" for other bit counts.
void LoadRGBAImage(const std::string& fileName, TColor keyColour, uint8_t alpha, int32_t& height, int32_t& width,
                   TRGBAPixels& pixels);

// Draws Width x Height RGBA pixels with their top-left corner at window
// (X, Y), Y from the top, depth test off and blending on; the depth test is
// on again afterwards. Nothing for an array of another size. The context is
// current.
void DrawImageInView(int32_t x, int32_t y, int32_t width, TwyOpenGLWindowComponentA& view, const TRGBAPixels& pixels,
                     int32_t height);
