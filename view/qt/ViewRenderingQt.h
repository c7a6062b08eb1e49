#pragma once
// The 3-D view rendered off-screen into a picture (reports, pictures of
// features): a framebuffer of the picture's size in a context that shares
// display lists and textures with the view's, so that the view's fonts and
// textures serve it.

#include <functional>

class TPicture;
class TRenderer;

// Draw paints the scene of Renderer's view as it paints the screen; the
// camera keeps the view's on-screen field of view. Bitmap becomes a 24-bit
// picture of its size. With SuspendDisplaySwitch the model drawing runs
// without its accelerated path meanwhile. Context, fixed size, camera and
// display switch are the view's own again on every way out; an exception of
// Draw goes on to the caller with Bitmap unchanged. Nothing without a view
// or for an empty Bitmap; EOpenGLError when no context can be made.
void RenderViewToBitmap(TPicture& Bitmap, TRenderer& Renderer, bool SuspendDisplaySwitch,
                        const std::function<void()>& Draw);
