// Fuzz target of the registration read from a picture's file name: the
// input is taken as the name. A camera outside 0..32 or a rotation or
// position that is not finite is a fault, as is a crash or a read outside
// the name.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "production/RegisteredPictureNameUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const TRegisteredPictureName r = ReadRegisteredPictureName(name);
  if (r.Camera < 0 || r.Camera > 32 || !std::isfinite(r.Rotation) || !std::isfinite(r.Position)) __builtin_trap();
  const std::string_view base = PictureBaseName(name);
  if (!base.empty() && (base.data() < name.data() || base.data() + base.size() > name.data() + name.size()))
    __builtin_trap();
  return 0;
}
