/*
 * Limits an atlas's byte size, hands its pixels to the model and settles a layout run's result.
 */
#include "meshops/TextureAtlasColumns.h"

#include <climits>

#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

void CheckAtlasSize(int32_t W, int32_t H) {
  // Multiplied in 64 bits: 32768 x 16384 x 4 is 2^31, one above INT32_MAX.
  if (static_cast<int64_t>(W) * H * 4 > INT32_MAX) throw EInvalidArgument("The texture is too large");
}

void HandOverAtlas(TSysModel& Model, TTextureHandler* Handler, const std::vector<uint8_t>& Rgba, int32_t W, int32_t H) {
  if (Handler == nullptr) return;
  TTextureImage* texture = Model.SetTexture(Rgba.data(), static_cast<int32_t>(Rgba.size()),
                                            /*KeepFacetTexCoords=*/true, Handler, W, H);
  texture->InternalFormat = GL_RGBA8_VALUE;
}

int32_t AtlasRunResult(int32_t Result, bool Fitted, std::string& MessageText) {
  // An earlier failure keeps its code and leaves MessageText untouched, even when Fitted is false.
  if (Result != 0) return Result;
  if (!Fitted) {
    MessageText = "not enough texture memory";
    return -1;
  }
  return 0;
}
