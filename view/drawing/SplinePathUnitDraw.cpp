/*
 * Draws a picture over the view at a raster position reached in two steps, with the depth test off
 * meanwhile.
 */
#include "view/drawing/SplinePathUnitDraw.h"

#include <GL/gl.h>

#include "view/wyOpenGLWindowComponentA.h"

void DrawImageOverlay(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TRGBAPixels& Data,
                      TwyOpenGLWindowComponentA& View) {
  if (Width <= 0 || Height <= 0 || Data.size() < size_t(Width) * size_t(Height) * 4) return;
  glDisable(GL_DEPTH_TEST);
  TVector3f origin;
  View.ConvertPoint(2, {0.1f, 0.1f, 0.5f}, origin);
  glRasterPos3f(origin.X, origin.Y, origin.Z);
  // An empty bitmap only moves the raster position. Setting it directly outside the view would
  // make it invalid and draw nothing, so it starts just inside the corner.
  glBitmap(0, 0, 0, 0, float(X), float(View.GetViewHeight() - Y - Height), nullptr);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glEnable(GL_BLEND);
  glDrawPixels(Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Data.data());
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}
