/*
 * Projects each facet corner with the view's matrices and turns its window position into a texture
 * coordinate relative to the placed picture. The view's matrices are set up between pushes and
 * pops, so the caller's GL state survives.
 */
#include "view/ViewTextureProjection.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

void ProjectViewTextureCoordinates(TSysModel& Model, int32_t OffsetX, int32_t OffsetY,
                                   TwyOpenGLWindowComponentA& View) {
  if (Model.Textures.empty() || Model.Textures.front() == nullptr) return;
  const TTextureImage& image = *Model.Textures.front();
  if (image.Width <= 0 || image.Height <= 0 || !View.MakeCurrent()) return;
  // Pushes and pops act on the stack of the current mode, so the mode is saved first and restored
  // last.
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  View.SetupViewMatrices();
  GLdouble model[16], projection[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double w = image.Width, h = image.Height;
  for (TSysFacet* f : Model.Facets) {
    if (!f->GetTexCoords()) f->SetTexCoords(new TSysTexture());
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* v = f->Vertex[k];
      GLdouble wx = 0, wy = 0, wz = 0;
      gluProject(v->X, v->Y, v->Z, model, projection, viewport, &wx, &wy, &wz);
      // Not clamped, so corners outside the picture fall outside 0 .. 1. With wx = 300, OffsetX =
      // 100 and a width of 400, U is 0.5.
      f->GetTexCoords()->UV[k] = {static_cast<float>((wx - OffsetX) / w), static_cast<float>((wy - OffsetY) / h)};
    }
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
}
