#pragma once
// What the editors' drawing tests share: an off-screen view with the
// accelerated renderer and a document drawing through it, and the count of
// pixels of one colour in a picture read back from the view.

#include <QColor>
#include <QImage>
#include <memory>

#include "features/gl/DrawingDocument.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/QtTestApp.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace drawfix {

// A Size x Size view whose object transform scales by Scale; the renderer
// setting goes back, and the document goes before the view, however the
// test ends.
class TEditorDrawView {
 public:
  TEditorDrawView(int size, float scale) : saved_(GlobalBaseProperty()) {
    QtTestApp();
    GlobalBaseProperty().UseAcceleration = true;
    std::unique_ptr<TRenderer> renderer;
    off_ = OpenTestView(size, renderer);
    off_->View().ObjectTransform->Scale = {scale, scale, scale};
    doc_ = std::make_unique<TDrawingDocument>(std::move(renderer));
  }
  ~TEditorDrawView() {
    doc_.reset();
    off_.reset();
    GlobalBaseProperty() = saved_;
  }
  TEditorDrawView(const TEditorDrawView&) = delete;
  TEditorDrawView& operator=(const TEditorDrawView&) = delete;

  TDrawingDocument& Document() { return *doc_; }
  TOffscreenGLView& View() { return *off_; }

 private:
  const TGlobalBaseProperty saved_;
  std::unique_ptr<TOffscreenGLView> off_;
  std::unique_ptr<TDrawingDocument> doc_;
};

// Pixels where one channel (0 red, 1 green, 2 blue) stands well above both
// others.
inline int Dominant(const QImage& img, int channel) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      const int v[3] = {c.red(), c.green(), c.blue()};
      n += v[channel] > v[(channel + 1) % 3] + 50 && v[channel] > v[(channel + 2) % 3] + 50;
    }
  return n;
}

}  // namespace drawfix
