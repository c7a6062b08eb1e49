// Fuzz target of the picture reader (bitmaps, JPEG and PNG pictures). The
// input is the file; a picture that loads is saved as a bitmap and must read
// back with the same size, bit count and rows. The reader may refuse its
// input with one of the system's exceptions; anything else (a crash, an
// out-of-bounds read, a foreign exception, a picture that changes on its way
// through a bitmap file) is a fault.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  try {
    const TPicture picture = TPicture::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz input");
    // Pictures far larger than a fuzz input are not written again.
    if (int64_t{picture.Width()} * picture.Height() > 1 << 20) return 0;
    const TPicture back = TPicture::LoadFromMemory(picture.SaveToMemory(), "again");
    if (back.Width() != picture.Width() || back.Height() != picture.Height() || back.BitCount() != picture.BitCount())
      __builtin_trap();
    for (int32_t row = 0; row < picture.Height(); ++row)
      if (std::memcmp(back.ScanLine(row), picture.ScanLine(row), static_cast<size_t>(picture.RowBytes())) != 0)
        __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
