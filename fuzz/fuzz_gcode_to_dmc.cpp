// Fuzz target of the G-code reader of the motion-controller conversion: the
// input is the G-code file; the first byte, when there is one, also picks
// the relative-moves and vector-motion switches. A result other than 0 or
// -1, a failure without its message, a program that does not begin with
// its header, or a crash or read outside the input is a fault.

#include <cstdint>
#include <span>
#include <string>

#include "production/voGtoDMCConversionUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGtoDMCSettings settings;
  if (size > 0) {
    settings.RelativeMoves = (data[0] & 1) != 0;
    settings.VectorMotion = (data[0] & 2) == 0;
  }
  const TGtoDMCResult r = ConvertGCodeToDMC(settings, std::span<const uint8_t>(data, size), false);
  const std::string message = GtoDMCMessage(r, "out.dmc");
  if (r.Result != 0 && r.Result != -1) __builtin_trap();
  if ((r.Result == -1) != (message.rfind("error reading g-code file", 0) == 0)) __builtin_trap();
  if (r.Program.rfind("REM Quorin GtoDMC file conversion 1.1\r\nCS\r\n", 0) != 0) __builtin_trap();
  return 0;
}
