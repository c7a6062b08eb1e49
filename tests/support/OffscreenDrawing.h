#pragma once
// A view drawing into an off-screen framebuffer for the GL tests: white
// background, depth test on, the object transform scaled by 2; Finish reads
// the picture back (and saves it under the test output folder), At gives the
// pixel a world point lands on.

#include <GL/gl.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>

#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/voOpenGLUtilUnit.h"

class TOffscreenDrawing {
 public:
  static constexpr int kSize = 300;

  TOffscreenDrawing() : off_(kSize, kSize), v_(off_.View()) {
    PinGLDriverModules();
    v_.ObjectTransform->Scale = {2, 2, 2};
    v_.SetupLighting(1, /*DoRepaint=*/false);
    v_.MakeCurrent();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    v_.SetupViewMatrices();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
  }
  QImage Finish(const char* name) {
    v_.SwapGLBuffers();
    image_ = off_.ToImage();
    QDir().mkpath(testsupport::TestOutputDir());
    image_.save(QString(testsupport::TestOutputDir()) + "/" + name);
    return image_;
  }
  QColor At(float x, float y, float z = 0) {
    TVector3f w;
    v_.ConvertPoint(0, {x, y, z}, w);
    // The picture's rows run as the framebuffer's, from the bottom up.
    return image_.pixelColor(int(w.X), int(w.Y));
  }
  TwyOpenGLWindowComponentA& View() { return v_; }

 private:
  struct TAppFirst {
    TAppFirst() { QtTestApp(); }
  } app_;
  TOffscreenGLView off_;
  TwyOpenGLWindowComponentA& v_;
  QImage image_;
};

inline bool NearColor(const QColor& c, int r, int g, int b, int tolerance = 60) {
  return std::abs(c.red() - r) < tolerance && std::abs(c.green() - g) < tolerance && std::abs(c.blue() - b) < tolerance;
}
