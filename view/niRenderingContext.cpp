/*
 * Keeps a view's list of OpenGL contexts with one index marking the current entry, and holds the
 * installed maker of off-screen canvases. The list owns its contexts, while canvases stay with the
 * caller. The index is bookkeeping of its own: Activate and Deactivate act on the context they are
 * given and leave CurrentIndex alone.
 */
#include "view/niRenderingContext.h"

#include <utility>

namespace {
TSharedOffscreenCanvasMaker& CanvasMaker() {
  // A local static is built on first use, so a maker can be installed even while other globals are
  // still being initialised.
  static TSharedOffscreenCanvasMaker maker;
  return maker;
}
}  // namespace

void SetSharedOffscreenCanvasMaker(TSharedOffscreenCanvasMaker Maker) { CanvasMaker() = std::move(Maker); }

std::unique_ptr<TGLCanvas> MakeSharedOffscreenCanvas(int32_t Width, int32_t Height) {
  return CanvasMaker() ? CanvasMaker()(Width, Height) : nullptr;
}

TRenderingContext::TRenderingContext(TGLCanvas* Canvas, const TGLPixelFormat& Format) : Canvas(Canvas) {
  if (Canvas == nullptr) throw EOpenGLError("No surface to create an OpenGL context on");
  RC = Canvas->CreateContext(Format);
  if (!RC) throw EOpenGLError("Unable to create an OpenGL context");
}

bool TRenderingContext::Activate() { return RC && RC->MakeCurrent(); }

void TRenderingContext::Deactivate() {
  if (RC) RC->DoneCurrent();
}

TRenderingContext* TRenderingContextHandler::GetContext(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return Contexts[static_cast<size_t>(Index)].get();
}

void TRenderingContextHandler::SetCurrentIndex(int32_t Index) {
  if (Index >= 0 && Index < Count()) CurrentIndex = Index;
}

TRenderingContext* TRenderingContextHandler::Add(TGLCanvas* Canvas, TRenderingContextOptions Options, int32_t ColorBits,
                                                 int32_t StencilBits, int32_t AccumBits, int32_t AuxBuffers,
                                                 int32_t Layer) {
  TGLPixelFormat format;
  format.Options = Options;
  format.ColorBits = ColorBits;
  format.StencilBits = StencilBits;
  format.AccumBits = AccumBits;
  format.AuxBuffers = AuxBuffers;
  format.Layer = Layer;
  // A constructor that throws does so before the list grows, so the list and CurrentIndex stay as
  // they were. The list holds pointers, so contexts handed out earlier stay valid when it
  // reallocates.
  Contexts.push_back(std::make_unique<TRenderingContext>(Canvas, format));
  CurrentIndex = Count() - 1;
  TRenderingContext* added = Contexts.back().get();
  if (OnAdded) OnAdded(added);
  return added;
}

void TRenderingContextHandler::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  if (OnDeleting) OnDeleting(Contexts[static_cast<size_t>(Index)].get());
  Contexts.erase(Contexts.begin() + Index);
  if (Index == CurrentIndex) {
    // The erase has already happened: deleting current entry 2 of three leaves Count() 2 and index
    // 1, and deleting the only entry gives -1, for which CurrentContext returns null.
    CurrentIndex = Count() - 1;
  } else if (Index < CurrentIndex) {
    // The current context moved down one place; keep pointing at it.
    --CurrentIndex;
  }
}

bool TRenderingContextHandler::Activate(int32_t Index) {
  TRenderingContext* c = GetContext(Index);
  return c != nullptr && c->Activate();
}

void TRenderingContextHandler::Deactivate(int32_t Index) {
  if (TRenderingContext* c = GetContext(Index)) c->Deactivate();
}
