#include "editing/OTavorApplyTextureFeatureUnit.h"

#include "features/AssyFormUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "view/ibRenderer.h"

WB_REGISTER_CLASS(TOTavorApplyTextureFeature);

namespace {

constexpr uint32_t kOTavorApplyTextureFeatureWhite = 0xFFFFFF;

// The picture of the model's only sketch when that holds nothing else.
T2DPrimitiveBitmap* OnlyPicture(const TSysModel& model) {
  if (!model.Sketches || model.Sketches->SketchCount != 1) return nullptr;
  const TSysSketch* sketch = model.Sketches->FirstSketch;
  if (!sketch || !sketch->SketchPrimitives || sketch->SketchPrimitives->Count != 1) return nullptr;
  return dynamic_cast<T2DPrimitiveBitmap*>(sketch->SketchPrimitives->First);
}

}  // namespace

TOTavorApplyTextureFeature::TOTavorApplyTextureFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OTavorApplyTexture_str_Error1", "Unable to apply texture") {}

void TOTavorApplyTextureFeature::ApplyScannerTexture(TSysModel& model) {
  if (!model.TextureHandler)
    if (TAssemblyForm* document = GetAssemblyForm(); document && document->GetRenderer())
      model.TextureHandler = document->GetRenderer()->TextureHandler;
  // Everything is checked before the model's own texture goes, so that a
  // failure leaves the model as it came.
  T2DPrimitiveBitmap* picture = OnlyPicture(model);
  if (!picture) throw Exception("Unable to locate image texture");
  TTextureImage* image = picture->GetImage();
  if (!image || image->Width < 1 || image->Height < 1 || !(MMperPixel > 0.00001f))
    throw Exception("Invalid texture image");
  if (!model.TextureHandler || model.TextureHandler != picture->GetTextureHandler())
    throw Exception("Invalid texture handler");

  model.ClearTextures(/*KeepFacetTexCoords=*/false);
  // The picture fills the first columns and rows of its power-of-two image;
  // the model's origin goes to the picture's centre.
  const double pw = picture->ImageWidth, ph = picture->ImageHeight, iw = image->Width, ih = image->Height;
  ProjectTextureCoordinatesXY(model, {static_cast<float>(pw / iw / 2), static_cast<float>(ph / ih / 2)},
                              static_cast<float>(1 / (iw * MMperPixel)), static_cast<float>(1 / (ih * MMperPixel)));
  // The model's reference keeps the image when the sketch releases its own.
  model.TextureHandler->AddImageRef(image);
  model.Textures.assign(1, image);
  model.TextureFlags = 1;
  // White, so that the texture is not tinted.
  model.Color = kOTavorApplyTextureFeatureWhite;
  model.Sketches->Clear();
}

void TOTavorApplyTextureFeature::Rebuild() {
  RebuildOutput([this](TSysModel& output) {
    ApplyScannerTexture(output);
    output.RenderInvalid = 1;
    if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  });
}

void RegisterTavorApplyTextureFeature() {
  RegisterFeatureClass("TOTavorApplyTextureFeature",
                       [](TAssyForm* d) { return std::make_unique<TOTavorApplyTextureFeature>(d); });
}

namespace {
const bool kOTavorApplyTextureFeatureRegistered = (RegisterTavorApplyTextureFeature(), true);
}  // namespace
