#pragma once
// An off-screen view with a renderer and a document drawing through it, for
// the tests that draw a document's models, editors and forms: the renderer
// setting goes back, and the document goes before the view, however the
// test ends.

#include <cmath>
#include <memory>

#include "features/gl/DrawingDocument.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace drawfix {

// A Size x Size view whose object transform scales by Scale, drawn through
// the accelerated renderer or, with Accelerated false, directly.
class TEditorDrawView {
 public:
  TEditorDrawView(int size, float scale, bool accelerated = true) : saved_(GlobalBaseProperty()) {
    QtTestApp();
    GlobalBaseProperty().UseAcceleration = accelerated;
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

// What a form's drawing test holds for its whole run: the expression symbol
// table that the value edits read, freed however the test ends, and a
// recorder in place of the message boxes.
class TFormTestScope {
 public:
  TFormTestScope() { InitGlobalSymbolTable(); }
  ~TFormTestScope() { FreeGlobalSymbolTable(); }
  TFormTestScope(const TFormTestScope&) = delete;
  TFormTestScope& operator=(const TFormTestScope&) = delete;

  TRecordingMessageSink Sink;

 private:
  TScopedMessageSink scoped_{Sink};
};

// The view pixel (X right, Y down) of a model point.
inline void ModelPointPixel(TwyOpenGLWindowComponentA& view, const TVector3f& p, int& x, int& y) {
  TVector3f w;
  view.ConvertPoint(0, p, w);
  x = static_cast<int>(std::lround(w.X));
  y = view.GetViewHeight() - static_cast<int>(std::lround(w.Y));
}

// An orthographic camera 250 units up the Z axis looking at the origin with
// Y up, so that a model point's pixel follows from the object transform.
inline void LookDownZ(TwyOpenGLWindowComponentA& view) {
  TCamera& camera = *view.Camera;
  camera.Eye = {0, 0, 250};
  camera.Target = {0, 0, 0};
  camera.Up = {0, 1, 0};
  camera.FieldOfView = 25;
  camera.Aspect = 1;
  camera.Perspective = false;
}

}  // namespace drawfix
