/*
 * Cuts the requested part of an image to the image and to the view's left and bottom edges, then
 * draws what is left with glDrawPixels. Positions arrive counted from the top and are turned into
 * GL's bottom-up rows.
 */
#include "view/drawing/RGBAImageUnitDraw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "view/wyOpenGLWindowComponentA.h"

void GLDrawRGBAImage(const TRGBAPixels& image, int32_t x, int32_t y, int32_t imageHeight, int32_t imageWidth,
                     TwyOpenGLWindowComponentA& view, float depth, int32_t srcX, int32_t srcY, int32_t subWidth,
                     int32_t subHeight) {
  if (imageWidth <= 0 || imageHeight <= 0 ||
      image.size() != static_cast<size_t>(imageWidth) * static_cast<size_t>(imageHeight) * 4)
    return;
  if (subWidth < 0) subWidth = imageWidth;
  if (subHeight < 0) subHeight = imageHeight;
  if (srcX < 0) {
    subWidth += srcX;
    srcX = 0;
  }
  if (srcY < 0) {
    subHeight += srcY;
    srcY = 0;
  }
  subWidth = std::min(subWidth, imageWidth - srcX);
  subHeight = std::min(subHeight, imageHeight - srcY);
  int32_t gy = view.GetViewHeight() - y - imageHeight;
  int32_t firstCol = srcX;
  // Image rows are stored bottom row first: for height 50, srcY 10 and subHeight 20 the part
  // starts at stored row 20.
  int32_t firstRow = imageHeight - srcY - subHeight;
  if (gy < 0) {
    // With gy = -30 the lowest 30 rows are dropped and reading starts 30 rows later.
    subHeight += gy;
    firstRow -= gy;
    gy = 0;
  }
  int32_t gx = x;
  if (gx < 0) {
    subWidth += gx;
    firstCol -= gx;
    gx = 0;
  }
  if (subWidth <= 0 || subHeight <= 0 || firstRow >= imageHeight || firstCol >= imageWidth) return;
  glDepthRange(depth - 0.0001, depth);
  // A window position is always valid, so a picture reaching past the top
  // or right edge is still drawn (and cut by GL).
  glWindowPos3f(static_cast<float>(gx) + 0.1f, static_cast<float>(gy) + 0.1f, 0.5f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Lets GL step over the rest of each full image row when a narrower part is drawn; it must go
  // back to 0 for later pixel transfers.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, imageWidth);
  // The blend function is the one already set in the context.
  glEnable(GL_BLEND);
  glDrawPixels(subWidth, subHeight, GL_RGBA, GL_UNSIGNED_BYTE,
               image.data() + (static_cast<size_t>(firstRow) * imageWidth + firstCol) * 4);
  glDisable(GL_BLEND);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glDepthRange(0.0001, 1);
}
