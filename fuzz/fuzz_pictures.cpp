// Fuzz target of picture reading (bitmaps, PNG and JPEG images), of the
// texture buffer and bitmap made from what was read, and of the sketch's
// picture primitive showing and mirroring it. A reader may refuse its
// input with EPictureError and the texture buffer may refuse the picture's
// kind with its message; anything else (a crash, an out-of-bounds read, a
// foreign exception, a buffer of another size than it reports) is a fault.

#include <cstdint>
#include <vector>

#include "geometry/RGBAImageUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPicture picture;
  try {
    picture = TPicture::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  } catch (const EPictureError&) {
    return 0;
  }
  if (picture.Width() < 0 || picture.Height() < 0) __builtin_trap();
  // Pictures far larger than any input here are read but not converted, to keep each run short.
  if (static_cast<int64_t>(picture.Width()) * picture.Height() > (int64_t{1} << 22)) return 0;
  TRGBAPixels buffer;
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  try {
    GraphicToTextureRGBA(picture, buffer, width, height, hasAlpha);
  } catch (const Exception&) {
    return 0;
  }
  if (width < picture.Width() || height < picture.Height() ||
      buffer.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    __builtin_trap();
  const TPicture back = RGBAToBitmap(buffer.data(), width, height, 0, picture.Width(), 0, picture.Height());
  if (back.Width() != picture.Width() || back.Height() != picture.Height()) __builtin_trap();
  TTextureHandler handler;
  T2DPrimitiveBitmap primitive;
  primitive.SetPicture(picture, &handler);
  primitive.MirrorImage();
  primitive.SetWidth(100);
  if (!primitive.GetImage() || handler.Images.size() != 1) __builtin_trap();
  primitive.ReleaseImage();
  return 0;
}
