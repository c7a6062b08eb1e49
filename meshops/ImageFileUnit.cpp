#include "meshops/ImageFileUnit.h"

#include <GL/gl.h>

void LoadRGBAImage(const std::string& fileName, TColor keyColour, uint8_t alpha, int32_t& height, int32_t& width,
                   TRGBAPixels& pixels) {
  const TPicture bitmap = TPicture::LoadFromFile(fileName);
  BitmapToRGBA(bitmap, pixels, keyColour, -1, -1, alpha);
  height = bitmap.Height();
  width = bitmap.Width();
}

void DrawImageInView(int32_t x, int32_t y, int32_t width, TwyOpenGLWindowComponentA& view, const TRGBAPixels& pixels,
                     int32_t height) {
  glDisable(GL_DEPTH_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GLDrawRGBAImage(pixels, x, y, height, width, view, 0.5f, 0, 0, -1, -1);
  glEnable(GL_DEPTH_TEST);
}
