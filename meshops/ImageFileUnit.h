#pragma once
// Bitmap files as RGBA pixel arrays (view/drawing/ImageFileUnitDraw.h draws
// such an array into the 3-D view at a window position).

#include <cstdint>
#include <string>

#include "geometry/RGBAImageUnit.h"

// Loads a bitmap file and converts it with BitmapToRGBA (KeyColour
// transparent, the other pixels Alpha). Raises EPictureError for a file that
// cannot be read and "Bitmap not 24 bit" for other bit counts.
void LoadRGBAImage(const std::string& fileName, TColor keyColour, uint8_t alpha, int32_t& height, int32_t& width,
                   TRGBAPixels& pixels);
