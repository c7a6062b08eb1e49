#pragma once
// Where a model point lands in an off-screen view's window, in pixels with
// y upwards, under the view's own matrices.

#include <GL/gl.h>
#include <GL/glu.h>

#include "foundation/math/wyMath3DTypes.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace inspfix {

inline void ProjectToWindow(TwyOpenGLWindowComponentA& view, const TVector3f& p, double& x, double& y) {
  view.MakeCurrent();
  view.SetupViewMatrices();
  GLdouble mv[16], pr[16], z = 0;
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  gluProject(p.X, p.Y, p.Z, mv, pr, vp, &x, &y, &z);
}

}  // namespace inspfix
