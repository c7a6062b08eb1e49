/*
 * Draws a picture primitive as one rectangle, textured when an image and a rendering context are
 * at hand and in its plain colour otherwise. Transparent names the pass, and a primitive draws in
 * just one of the two, so both passes can run over the same list.
 */
#include "view/drawing/ni2DPrimitiveUnitDraw.h"

#include <GL/gl.h>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "view/ibSysTextureGL.h"
#include "view/niRenderingContext.h"

void Draw(const T2DPrimitiveBitmap& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) {
  // An image with its own alpha counts as blended even when Alpha is 0.
  const bool blended = Alpha > 0 || Self.HasAlpha;
  if (Transparent != blended) return;
  if (Transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  glDisable(GL_LIGHTING);
  // Alpha counts transparency, the reverse of OpenGL: 55 becomes 255 - 55 = 200, and 0 stays
  // opaque.
  const uint8_t alpha = Alpha > 0 ? static_cast<uint8_t>(255 - Alpha) : 255;
  TTextureHandler* const TextureHandler = Self.GetTextureHandler();
  TTextureImage* const Image = Self.GetImage();
  const bool textured = Image && TextureHandler && TextureHandler->RCHandler;
  if (textured) {
    TRenderingContext* rc = TextureHandler->RCHandler->CurrentContext();
    // Name 0 means this context has no texture for the image yet, so the upload precedes the bind.
    if (TextureHandler->GetName(rc, Image) == 0) UploadTextureImage(*TextureHandler, rc, Image);
    BindTextureImage(*TextureHandler, rc, Image);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4ub(255, 255, 255, alpha);
  } else {
    glColor4ub(static_cast<GLubyte>(ColorRed(Self.Colour)), static_cast<GLubyte>(ColorGreen(Self.Colour)),
               static_cast<GLubyte>(ColorBlue(Self.Colour)), alpha);
  }
  const TVector3f n = VectorRotate4x4f({0, 0, 1}, M);
  // The fan makes triangles 0-1-2 and 0-2-3, so Corner has to go round the rectangle in order.
  glBegin(GL_TRIANGLE_FAN);
  for (int32_t k = 0; k < 4; ++k) {
    const TVector2f t = Self.CornerTexCoord(k);
    const TVector3f p = PointTransform4x4f(Self.Corner(k), M);
    glNormal3f(n.X, n.Y, n.Z);
    glTexCoord2f(t.X, t.Y);
    glVertex3f(p.X, p.Y, p.Z);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
