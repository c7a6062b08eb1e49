#include "view/qt/ViewRenderingQt.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <algorithm>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibSysTexture.h"
#include "platform/Picture.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/niRenderingContext.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Gives the view its own context, size, camera and the display switch back.
class TViewRestore {
 public:
  TViewRestore(TwyOpenGLWindowComponentA& View, TRenderer& Renderer)
      : view_(View),
        renderer_(Renderer),
        savedIndex_(View.GetRCHandler()->GetCurrentIndex()),
        fieldOfView_(View.Camera->FieldOfView),
        aspect_(View.Camera->Aspect),
        displaySwitch_(GlobalBaseProperty().UseAcceleration) {}
  ~TViewRestore() {
    TRenderingContextHandler* rcs = view_.GetRCHandler();
    if (bitmapRC_ != nullptr) {
      for (int32_t i = 0; i < rcs->Count(); ++i) {
        if (rcs->GetContext(i) != bitmapRC_) continue;
        if (rcs->Activate(i) && renderer_.TextureHandler != nullptr)
          renderer_.TextureHandler->DeleteNamesOfRC(bitmapRC_);
        rcs->Delete(i);
        break;
      }
    }
    view_.FixedViewHeight = 0;
    view_.FixedViewWidth = 0;
    rcs->SetCurrentIndex(savedIndex_);
    view_.Camera->FieldOfView = fieldOfView_;
    view_.Camera->Aspect = aspect_;
    view_.Resize();
    GlobalBaseProperty().UseAcceleration = displaySwitch_;
  }
  TViewRestore(const TViewRestore&) = delete;
  TViewRestore& operator=(const TViewRestore&) = delete;

  TRenderingContext* bitmapRC_ = nullptr;

 private:
  TwyOpenGLWindowComponentA& view_;
  TRenderer& renderer_;
  int32_t savedIndex_;
  float fieldOfView_;
  float aspect_;
  bool displaySwitch_;
};

}  // namespace

void RenderViewToBitmap(TPicture& Bitmap, TRenderer& Renderer, bool SuspendDisplaySwitch,
                        const std::function<void()>& Draw) {
  TwyOpenGLWindowComponentA* view = Renderer.View;
  if (view == nullptr || Bitmap.Empty()) return;
  const int32_t bw = Bitmap.Width(), bh = Bitmap.Height();
  // The view's context is the one the bitmap's shares with.
  QOpenGLContext* share = view->MakeCurrent() ? QOpenGLContext::currentContext() : nullptr;
  TOffscreenGLCanvas canvas(bw, bh, share);
  std::vector<uint8_t> rgb(static_cast<size_t>(bw) * static_cast<size_t>(bh) * 3);
  {
    TViewRestore restore(*view, Renderer);
    if (SuspendDisplaySwitch) GlobalBaseProperty().UseAcceleration = false;
    view->CreateRenderingContext(&canvas, /*DoubleBuffered=*/false);
    restore.bitmapRC_ = view->CurrentRC();
    view->FixedViewHeight = bh;
    view->FixedViewWidth = bw;
    view->SetupLighting(0, /*DoRepaint=*/false);
    // The renderer's images came into the new context as the view added it
    // (TRenderer::SetView).
    view->MakeCurrent();
    // The camera keeps the field of view of the view's size on the screen.
    const float f = std::min(static_cast<float>(bw) / static_cast<float>(std::max(1, view->GetWidth())),
                             static_cast<float>(bh) / static_cast<float>(std::max(1, view->GetHeight())));
    glViewport(0, 0, bw, bh);
    view->Camera->Aspect = static_cast<float>(bw) / static_cast<float>(bh);
    view->Camera->FieldOfView = static_cast<float>(bh) / f * 25.0f / 1000.0f;
    view->SetupViewMatrices();
    if (Draw) Draw();
    view->MakeCurrent();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, bw, bh, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  }
  // GL's rows run from the bottom, a picture's from the top.
  Bitmap = TPicture::FromRGB(bw, bh, [&](int32_t row) {
    return rgb.data() + static_cast<size_t>(bh - 1 - row) * static_cast<size_t>(bw) * 3;
  });
}
