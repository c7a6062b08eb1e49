#pragma once
// One frame of an off-screen view: cleared to white, the view's matrices
// set, depth test on, Draw run, and the picture read back (rows from the
// bottom, as OpenGL reads them). With a name the picture is also saved,
// upright, into the test output folder.

#include <GL/gl.h>

#include <QDir>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

// A square off-screen view of Size pixels at scale 8, lit by one light and
// current, with a renderer bound to it (the caller frees the renderer
// before the view).
inline std::unique_ptr<TOffscreenGLView> OpenTestView(int size, std::unique_ptr<TRenderer>& renderer) {
  auto off = std::make_unique<TOffscreenGLView>(size, size);
  PinGLDriverModules();
  off->View().ObjectTransform->Scale = {8, 8, 8};
  off->View().SetupLighting(1, /*DoRepaint=*/false);
  off->View().MakeCurrent();
  renderer = std::make_unique<TRenderer>();
  renderer->SetView(&off->View());
  return off;
}

inline QImage RenderOffscreen(TOffscreenGLView& off, const std::function<void()>& draw, const char* name = nullptr) {
  TwyOpenGLWindowComponentA& view = off.View();
  view.MakeCurrent();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  view.SetupViewMatrices();
  glEnable(GL_DEPTH_TEST);
  glMatrixMode(GL_MODELVIEW);
  draw();
  view.SwapGLBuffers();
  QImage img = off.ToImage();
  if (name != nullptr) {
    QDir().mkpath(testsupport::TestOutputDir());
    img.mirrored().save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
  }
  return img;
}
