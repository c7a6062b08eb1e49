/*
 * Both public renders go through Render, which draws into an off-screen view and reads the pixels
 * back into the caller's picture; they differ in the paint step they hand it. RenderModel knows
 * its model's bounds beforehand, while RenderFile loads and fits a model inside the step, where
 * the view's context and texture handler exist. The global display settings are shared with the
 * rest of the program, so they are saved before the first change and put back on every way out.
 * Cleanup relies on the order of the locals: texture names go before the view, and the settings
 * come back last.
 */
#include "features/qt/niOpenGLBitmapRenderUnit.h"

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "view/ViewRenderingUnit.h"
#include "view/ibCamera.h"
#include "view/niRenderingContext.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The display settings a render sets, given back when it ends: drawing a
// thumbnail must not change the user's lighting preferences (which go into
// the settings file on close).
class TRenderSettings {
 public:
  TRenderSettings() : saved_(GlobalBaseProperty()) {}
  ~TRenderSettings() {
    TGlobalBaseProperty& s = GlobalBaseProperty();
    // Goes back field by field, so a change made elsewhere to another setting during the render
    // survives. A field newly set by SetForRender or Render must be added here too, or it stays in
    // the user's settings.
    s.UseAcceleration = saved_.UseAcceleration;
    s.TwoSidedLighting = saved_.TwoSidedLighting;
    s.LightingType = saved_.LightingType;
    s.LightAmbient = saved_.LightAmbient;
    s.LightDiffuse = saved_.LightDiffuse;
    s.LightSpecular = saved_.LightSpecular;
    s.MaterialAmbient = saved_.MaterialAmbient;
    s.MaterialDiffuse = saved_.MaterialDiffuse;
    s.MaterialSpecular = saved_.MaterialSpecular;
    s.MaterialShininess = saved_.MaterialShininess;
  }
  TRenderSettings(const TRenderSettings&) = delete;
  TRenderSettings& operator=(const TRenderSettings&) = delete;

  // Call it only while a TRenderSettings lives; nothing else gives the old values back.
  static void SetForRender() {
    TGlobalBaseProperty& s = GlobalBaseProperty();
    s.TwoSidedLighting = tsl_SYMMETRIC_LIGHT;
    s.LightingType = lt_DIRECTIONAL;
    s.LightAmbient = 0.2f;
    s.LightDiffuse = 1.0f;
    s.LightSpecular = 0.7f;
    s.MaterialAmbient = 0.3f;
    s.MaterialDiffuse = 0.8f;
    s.MaterialSpecular = 0.6f;
    s.MaterialShininess = 100.0f;
  }

 private:
  TGlobalBaseProperty saved_;
};

// A model whose images live in another handler (a document's) draws them
// in the render's context through that handler for the time of the render;
// the names it makes there go before the context does.
class TBorrowedTextures {
 public:
  // Nothing is borrowed, and the destructor does nothing, when there is no model, when the model
  // has no handler, or when it already uses the render's own.
  TBorrowedTextures(TSysModel* Model, TTextureHandler& Own, TwyOpenGLWindowComponentA& View)
      : handler_(Model != nullptr && Model->TextureHandler != &Own ? Model->TextureHandler : nullptr),
        rc_(View.CurrentRC()) {
    if (handler_ == nullptr) return;
    saved_ = handler_->RCHandler;
    handler_->RCHandler = View.GetRCHandler();
  }
  ~TBorrowedTextures() {
    if (handler_ == nullptr) return;
    // The object is a local of the paint step, so this runs while Render's view and its context
    // still exist, also when painting raised.
    handler_->DeleteNamesOfRC(rc_);
    handler_->RCHandler = saved_;
  }
  TBorrowedTextures(const TBorrowedTextures&) = delete;
  TBorrowedTextures& operator=(const TBorrowedTextures&) = delete;

 private:
  TTextureHandler* handler_;
  // Remembered at construction, so that the names made in this context can be told from those the
  // handler holds for others.
  TRenderingContext* rc_;
  TRenderingContextHandler* saved_ = nullptr;
};

struct TBox {
  TVector3f Min{}, Max{};
};

TBox BoundsOf(const TSysModel& Model) {
  TBox b;
  Model.GetBounds(b.Min.X, b.Max.X, b.Min.Y, b.Max.Y, b.Min.Z, b.Max.Z);
  return b;
}

// Clears to the background and draws the model over it; a null model leaves the plain background.
// Colour bytes 0 to 255 become 0 to 1, so 0xFFFFFF clears to 1, 1, 1.
void PaintModel(TwyOpenGLWindowComponentA& View, TSysModel* Model, TColor Background) {
  View.MakeCurrent();
  View.SetupViewMatrices();
  glClearColor(static_cast<float>(ColorRed(Background)) / 255.0f, static_cast<float>(ColorGreen(Background)) / 255.0f,
               static_cast<float>(ColorBlue(Background)) / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  TVector3f origin, direction;
  // The ray through the middle of the view, (157, 157) in a view of 314 x 314, gives the direction
  // that the model drawing needs.
  View.GetMouseRay(origin, direction, View.GetViewWidth() / 2, View.GetViewHeight() / 2);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_COLOR_MATERIAL);
  if (Model != nullptr) DrawSysModel(Model, direction, 0, false, 1, nullptr, true, 1.0f);
  View.SwapGLBuffers();
}

using TPaintStep = std::function<void(TwyOpenGLWindowComponentA& View, TTextureHandler& Textures)>;

// An empty bitmap returns before a context is made or a counter changes. If no view can be made,
// Bitmap stays as it was, since it is replaced only in keepPicture.
void Render(TniOpenGLBitmapRender& R, TPicture& Bitmap, const TBox& Box, const TPaintStep& Paint) {
  if (Bitmap.Empty()) return;
  TRenderSettings settings;
  GlobalBaseProperty().UseAcceleration = false;
  // Values below 2, also zero and negative ones, count as 1.
  const int32_t over = R.Oversampling >= 2 ? R.Oversampling : 1;
  const int32_t w = Bitmap.Width() * over, h = Bitmap.Height() * over;
  // Declared before the texture handler, so the view outlives it.
  std::unique_ptr<TOffscreenGLView> off;
  try {
    off = std::make_unique<TOffscreenGLView>(w, h);
  } catch (const EOpenGLError&) {
    // Once more; a second failure reaches the caller.
    off = std::make_unique<TOffscreenGLView>(w, h);
  }
  ++R.ContextsMade;
  R.RenderedWidth = w;
  R.RenderedHeight = h;
  TwyOpenGLWindowComponentA& view = off->View();
  TTextureHandler textures;
  textures.RCHandler = view.GetRCHandler();

  TObjectTransform& t = *view.ObjectTransform;
  // Only the direction of ViewDirection counts, not its length. With the default (1, 0, 0) both
  // vectors are equal and the model is not turned.
  t.SetFromMatrix(RotationBetweenVectors4x4f(MakeVector3f(1, 0, 0), VectorNormalize3f(R.ViewDirection)),
                  /*Transpose=*/true);
  // The zoom grows with the oversampling, as the picture does: Zoom 0.5 at 2 times gives 1.0.
  const float scale = static_cast<float>(over) * R.Zoom;
  t.Scale = {scale, scale, scale};
  view.Camera->Perspective = !R.AutoFit && R.Perspective != 0;
  if (view.MakeCurrent()) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  TRenderSettings::SetForRender();
  view.SetupLighting(0, /*DoRepaint=*/false);
  if (view.MakeCurrent()) glViewport(0, 0, w, h);
  view.Camera->Aspect = static_cast<float>(w) / static_cast<float>(h);
  // Proportional to the rendered height: 400 rows give 10.
  view.Camera->FieldOfView = static_cast<float>(h) * 25.0f / 1000.0f;
  view.SetupViewMatrices();

  // The picture is kept also when fitting or painting raised.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  auto keepPicture = [&] {
    if (view.MakeCurrent()) {
      glFinish();
      // Rows must be packed without padding. With GL's default alignment of 4, a row of 157 pixels
      // would take 472 bytes instead of 471 and the read would run past the buffer.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    // GL's rows run from the bottom, a picture's from the top.
    TPicture target = TPicture::FromRGB(
        w, h, [&](int32_t row) { return rgb.data() + static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w) * 3; });
    // Brings the picture back to the caller's size: 314 pixels at 2 times shrink by 0.5 to 157.
    if (over > 1) ShrinkGraphicUniform(&target, 0, nullptr, 1.0 / over, 100);
    Bitmap = std::move(target);
  };
  // On an error the caller gets both the picture and the exception; the picture then holds
  // whatever was drawn so far.
  try {
    if (R.AutoFit) ZoomViewToBox(view, Box.Min, Box.Max, 0, nullptr);
    Paint(view, textures);
    if (view.MakeCurrent()) glFinish();
  } catch (...) {
    keepPicture();
    throw;
  }
  keepPicture();
}

}  // namespace

// Resets CenterModel, so a value set by the caller does not last; the model is drawn where it lies
// and is not moved.
void TniOpenGLBitmapRender::RenderModel(TPicture& Bitmap, TSysModel* Model) {
  CenterModel = false;
  const TBox box = Model != nullptr ? BoundsOf(*Model) : TBox{};
  Render(*this, Bitmap, box, [&](TwyOpenGLWindowComponentA& View, TTextureHandler& Textures) {
    TBorrowedTextures borrowed(Model, Textures, View);
    PaintModel(View, Model, BackgroundColor);
  });
}

void TniOpenGLBitmapRender::RenderFile(TPicture& Bitmap, const std::string& FileName, bool ACenterModel,
                                       TGauge* Gauge) {
  CenterModel = ACenterModel;
  Render(*this, Bitmap, TBox{}, [&](TwyOpenGLWindowComponentA& View, TTextureHandler& Textures) {
    // Lives only within the step, so it is gone before the texture handler and the view it draws
    // with.
    TSysModel model;
    model.TextureHandler = &Textures;
    if (!LoadModelFromFile(&model, FileName, /*LookForZ3=*/false, /*SwapNormals=*/false, /*BringToCenter=*/true, Gauge))
      throw Exception("Unable to load file " + FileName);
    // Render was given an empty box because the size is known only after loading; the fit to the
    // real bounds happens here.
    if (AutoFit) {
      const TBox box = BoundsOf(model);
      ZoomViewToBox(View, box.Min, box.Max, 0, nullptr);
    }
    if (CenterModel) model.Facets.MoveCenterToOrigin();
    PaintModel(View, &model, BackgroundColor);
  });
}
