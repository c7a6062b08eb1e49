/*
 * Turns a picture file into RGBA pixels; a load or conversion that raises leaves height and width
 * unchanged.
 */
#include "meshops/ImageFileUnit.h"

void LoadRGBAImage(const std::string& fileName, TColor keyColour, uint8_t alpha, int32_t& height, int32_t& width,
                   TRGBAPixels& pixels) {
  const TPicture bitmap = TPicture::LoadFromFile(fileName);
  BitmapToRGBA(bitmap, pixels, keyColour, -1, -1, alpha);
  height = bitmap.Height();
  width = bitmap.Width();
}
