/*
 * Draws the whole picture (-1, -1 selects its full size) with the depth test off, so the model
 * cannot hide it.
 */
#include "view/drawing/ImageFileUnitDraw.h"

#include <GL/gl.h>

#include "view/drawing/RGBAImageUnitDraw.h"

void DrawImageInView(int32_t x, int32_t y, int32_t width, TwyOpenGLWindowComponentA& view, const TRGBAPixels& pixels,
                     int32_t height) {
  glDisable(GL_DEPTH_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GLDrawRGBAImage(pixels, x, y, height, width, view, 0.5f, 0, 0, -1, -1);
  glEnable(GL_DEPTH_TEST);
}
