#pragma once
// The OpenGL rendering contexts of one view. A context draws on a canvas: the
// view's window or an off-screen picture. Window code provides both through
// the two small interfaces below, so this code needs no window toolkit.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"

WB_DECLARE_EXCEPTION(EOpenGLError, Exception);

WB_ENUM(TRenderingContextOption, uint8_t, opDoubleBuffered, opGDI, opStereo);
using TRenderingContextOptions = TSet<TRenderingContextOption>;

// What a context is asked for; the canvas takes the nearest format it has.
struct TGLPixelFormat {
  TRenderingContextOptions Options;
  int32_t ColorBits = 32;
  int32_t DepthBits = 24;
  int32_t StencilBits = 8;
  int32_t AccumBits = 0;
  int32_t AuxBuffers = 0;
  int32_t Layer = 0;
};

// An OpenGL context bound to its canvas.
class TGLContext {
 public:
  virtual ~TGLContext() = default;
  // Makes the context current in this thread with the canvas's framebuffer
  // bound for drawing and reading; false when that is impossible.
  virtual bool MakeCurrent() = 0;
  virtual void DoneCurrent() = 0;
  // Shows the finished frame (the buffer swap of a window).
  virtual void SwapBuffers() = 0;
};

// A surface OpenGL draws on.
class TGLCanvas {
 public:
  virtual ~TGLCanvas() = default;
  // A context for this canvas; raises EOpenGLError when none can be made.
  virtual std::unique_ptr<TGLContext> CreateContext(const TGLPixelFormat& Format) = 0;
};

// Off-screen canvases for code without a window toolkit: a canvas of a
// fixed size whose contexts draw into a framebuffer object of their own and
// share display lists, textures and buffers with the context that is current
// when the canvas is made. The window layer installs the maker; until then
// none can be made.
using TSharedOffscreenCanvasMaker = std::function<std::unique_ptr<TGLCanvas>(int32_t Width, int32_t Height)>;
void SetSharedOffscreenCanvasMaker(TSharedOffscreenCanvasMaker Maker);
// Null without a maker.
std::unique_ptr<TGLCanvas> MakeSharedOffscreenCanvas(int32_t Width, int32_t Height);

class TRenderingContext : public TObject {
 public:
  // Creates the context for Canvas (not owned); raises EOpenGLError.
  TRenderingContext(TGLCanvas* Canvas, const TGLPixelFormat& Format);

  bool Activate();
  void Deactivate();

  TGLCanvas* Canvas;
  std::unique_ptr<TGLContext> RC;
};

class TRenderingContextHandler : public TObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(Contexts.size()); }
  // Null outside 0 .. Count - 1.
  TRenderingContext* GetContext(int32_t Index) const;
  int32_t GetCurrentIndex() const { return CurrentIndex; }
  TRenderingContext* CurrentContext() const { return GetContext(CurrentIndex); }
  // Ignored outside the list.
  void SetCurrentIndex(int32_t Index);

  // Creates a context, appends it and makes it the current one of the list.
  TRenderingContext* Add(TGLCanvas* Canvas, TRenderingContextOptions Options, int32_t ColorBits, int32_t StencilBits,
                         int32_t AccumBits, int32_t AuxBuffers, int32_t Layer);
  // Frees the context; when it was the current one the last remaining
  // becomes current (or none). Ignored outside the list.
  void Delete(int32_t Index);
  // Ignored outside the list; Activate answers false then.
  bool Activate(int32_t Index);
  void Deactivate(int32_t Index);

  std::vector<std::unique_ptr<TRenderingContext>> Contexts;
  int32_t CurrentIndex = -1;
  // Called with a context just before Delete frees it, while it still works:
  // whoever made objects in it deletes them.
  std::function<void(TRenderingContext*)> OnDeleting;
  // Called with a context Add has just made current: whoever keeps objects
  // per context (textures) makes them there.
  std::function<void(TRenderingContext*)> OnAdded;
};
