#pragma once
// An off-screen OpenGL canvas for the sketch drawing tests: 200 x 200 pixels
// showing the square -10 .. 10 of the sketch plane, cleared to white.

#include <GL/gl.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace sketchgl {

constexpr int kSize = 200;  // pixels for the square -10 .. 10

class SketchCanvas {
 public:
  SketchCanvas() : view_(kSize, kSize) {
    PinGLDriverModules();
    view_.View().MakeCurrent();
    glViewport(0, 0, kSize, kSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Clear();
  }
  void Clear() {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  QImage Read() {
    glFinish();
    return view_.ToImage();
  }
  static QColor At(const QImage& image, float x, float y) {
    // The picture's rows run as the framebuffer's, from the bottom up.
    return image.pixelColor(int((x + 10) / 20 * kSize), int((y + 10) / 20 * kSize));
  }
  // Saved upright into the test output folder.
  static void Save(const QImage& image, const char* name) {
    QDir().mkpath(testsupport::TestOutputDir());
    image.mirrored().save(QString(testsupport::TestOutputDir()) + "/" + name);
  }
  TwyOpenGLWindowComponentA& View() { return view_.View(); }

 private:
  struct TAppFirst {
    TAppFirst() { QtTestApp(); }
  } app_;
  TOffscreenGLView view_;
};

}  // namespace sketchgl
