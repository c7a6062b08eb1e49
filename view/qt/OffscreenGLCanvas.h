#pragma once
// Drawing without a window: a canvas of a fixed size whose contexts draw into
// a framebuffer object of an off-screen surface (thumbnails, fixed-size
// renders, tests), and a host that runs a view core on one.

#include <QImage>
#include <memory>

class QOpenGLContext;

#include "view/niRenderingContext.h"
#include "view/wyOpenGLWindowComponentA.h"

class TOffscreenGLCanvas : public TGLCanvas {
 public:
  // With ShareWith the contexts share display lists and textures with that
  // context (it must outlive them).
  TOffscreenGLCanvas(int Width, int Height, QOpenGLContext* ShareWith = nullptr);
  ~TOffscreenGLCanvas() override;

  // Raises EOpenGLError when no context or framebuffer can be made.
  std::unique_ptr<TGLContext> CreateContext(const TGLPixelFormat& Format) override;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The opaque picture of the newest context still alive (null without one).
  QImage ToImage() const;

 private:
  class TContext;
  int FWidth, FHeight;
  QOpenGLContext* FShareWith;
  TContext* FLatest = nullptr;
};

// Lets code without a window toolkit make off-screen canvases
// (MakeSharedOffscreenCanvas) that share with the current context. Installs
// once; later calls do nothing.
void InstallQtSharedOffscreenCanvasMaker();

// A view that draws into an off-screen canvas of its own: Repaint paints at
// once, the control size is the canvas size.
class TOffscreenGLView final : public IOpenGLViewHost {
 public:
  // Raises EOpenGLError when the context cannot be made.
  TOffscreenGLView(int Width, int Height);
  ~TOffscreenGLView();
  TOffscreenGLView(const TOffscreenGLView&) = delete;
  TOffscreenGLView& operator=(const TOffscreenGLView&) = delete;

  TwyOpenGLWindowComponentA& View() { return *FView; }
  TOffscreenGLCanvas& Canvas() { return *FCanvas; }
  QImage ToImage() const { return FCanvas->ToImage(); }
  int Invalidations() const { return FInvalidations; }

  TGLCanvas* WindowCanvas() override { return FCanvas.get(); }
  void RepaintNow() override;
  void Invalidate() override { ++FInvalidations; }
  void ApplySize(int32_t /*Width*/, int32_t /*Height*/) override {}

 private:
  std::unique_ptr<TOffscreenGLCanvas> FCanvas;
  std::unique_ptr<TwyOpenGLWindowComponentA> FView;
  int FInvalidations = 0;
};
