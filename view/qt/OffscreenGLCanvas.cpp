/*
 * Gives code that draws through the canvas interface a framebuffer object instead of a window. The
 * canvas holds the size and the context to share with; each context it creates owns its surface,
 * Qt context and framebuffer, and enters itself in the canvas as the latest one. Reading the
 * picture goes through that pointer, so the canvas must outlive its contexts. The off-screen view
 * joins such a canvas to a view core and acts as its host.
 */
#include "view/qt/OffscreenGLCanvas.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include "view/qt/GLResolverQt.h"
#include "view/qt/wyOpenGLWidget.h"

class TOffscreenGLCanvas::TContext : public TGLContext {
 public:
  // The order matters: the context needs a valid surface, and the framebuffer can only be made
  // while the context is current.
  TContext(TOffscreenGLCanvas* canvas, const TGLPixelFormat& format) : FCanvas(canvas) {
    QSurfaceFormat f = TwyOpenGLWidget::ViewFormat();
    f.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    f.setStencilBufferSize(format.StencilBits);
    FSurface.setFormat(f);
    FSurface.create();
    FContext.setFormat(f);
    if (canvas->FShareWith != nullptr) FContext.setShareContext(canvas->FShareWith);
    if (!FSurface.isValid() || !FContext.create() || !FContext.makeCurrent(&FSurface))
      throw EOpenGLError("Unable to create an off-screen OpenGL context");
    InstallQtGLProcResolver();
    InstallQtSharedOffscreenCanvasMaker();
    QOpenGLFramebufferObjectFormat fbo;
    fbo.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    FFramebuffer = std::make_unique<QOpenGLFramebufferObject>(canvas->Width(), canvas->Height(), fbo);
    if (!FFramebuffer->isValid()) {
      FContext.doneCurrent();
      throw EOpenGLError("Unable to create an off-screen framebuffer of " + std::to_string(canvas->Width()) + " x " +
                         std::to_string(canvas->Height()) + " pixels");
    }
    FFramebuffer->bind();
    FCanvas->FLatest = this;
  }
  ~TContext() override {
    // Cleared only by the context that is entered, so that destroying an older one leaves the
    // newer picture readable.
    if (FCanvas->FLatest == this) FCanvas->FLatest = nullptr;
    // The framebuffer's GL objects can only be released with their context current.
    if (FContext.makeCurrent(&FSurface)) {
      FFramebuffer.reset();
      FContext.doneCurrent();
    }
  }
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;

  bool MakeCurrent() override {
    // The framebuffer is bound even when the context is already current, as drawing code may have
    // bound another one since.
    if (QOpenGLContext::currentContext() != &FContext && !FContext.makeCurrent(&FSurface)) return false;
    return FFramebuffer->bind();
  }
  void DoneCurrent() override { FContext.doneCurrent(); }
  // There is no second buffer to show; flushing just sends the pending commands on their way.
  void SwapBuffers() override {
    if (QOpenGLContext::currentContext() == &FContext) FContext.functions()->glFlush();
  }
  QImage ToImage() {
    if (!MakeCurrent()) return {};
    // Pictures are opaque: the alpha bytes are not an image's transparency
    // here (colours are often drawn with alpha 0), so they are ignored
    // rather than applied.
    QImage image = FFramebuffer->toImage(false);
    // Only the format label changes, the pixel bytes stay: a red pixel with alpha 0 comes out as
    // plain red.
    if (image.format() == QImage::Format_RGBA8888_Premultiplied || image.format() == QImage::Format_RGBA8888)
      image.reinterpretAsFormat(QImage::Format_RGBX8888);
    else if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32)
      image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
  }

 private:
  TOffscreenGLCanvas* FCanvas;
  QOffscreenSurface FSurface;
  QOpenGLContext FContext;
  std::unique_ptr<QOpenGLFramebufferObject> FFramebuffer;
};

TOffscreenGLCanvas::TOffscreenGLCanvas(int Width, int Height, QOpenGLContext* ShareWith)
    : FWidth(Width), FHeight(Height), FShareWith(ShareWith) {}

TOffscreenGLCanvas::~TOffscreenGLCanvas() = default;

std::unique_ptr<TGLContext> TOffscreenGLCanvas::CreateContext(const TGLPixelFormat& Format) {
  if (FWidth <= 0 || FHeight <= 0) throw EOpenGLError("An off-screen picture needs a size");
  return std::make_unique<TContext>(this, Format);
}

QImage TOffscreenGLCanvas::ToImage() const { return FLatest != nullptr ? FLatest->ToImage() : QImage(); }

void InstallQtSharedOffscreenCanvasMaker() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetSharedOffscreenCanvasMaker([](int32_t width, int32_t height) -> std::unique_ptr<TGLCanvas> {
    // The sharing partner is the context current when the canvas is made, not the one current at
    // installation.
    return std::make_unique<TOffscreenGLCanvas>(width, height, QOpenGLContext::currentContext());
  });
}

TOffscreenGLView::TOffscreenGLView(int Width, int Height)
    : FCanvas(std::make_unique<TOffscreenGLCanvas>(Width, Height)),
      FView(std::make_unique<TwyOpenGLWindowComponentA>()) {
  // The core gets its host and size before the context is created, and GL state is set up only
  // once that context exists.
  FView->SetHost(this);
  FView->SetBounds(Width, Height);
  FView->CreateRenderingContext(nullptr, /*DoubleBuffered=*/false);
  FView->InitGLState();
  FView->Resize();
}

TOffscreenGLView::~TOffscreenGLView() {
  while (FView->RCHandler->Count() > 0) FView->DestroyRenderingContext();
  // Contexts are taken down first, while the canvas they point back to still exists; then the core
  // lets go of this host before its members are destroyed.
  FView->SetHost(nullptr);
}

void TOffscreenGLView::RepaintNow() { FView->Paint(); }
