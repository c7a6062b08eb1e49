// Fuzz target of the dense matrix files, text and binary. The input is the
// file; a matrix that loads is saved in the binary form and must read back
// bit for bit, and saved in the text form and read back. A reader may refuse
// its input with one of the system's exceptions or a false answer; anything
// else (a crash, an out-of-bounds read, a foreign exception, a matrix that
// changes on its way through the binary form) is a fault.

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/math/lyMatrixUnit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_matrix_files");
  const std::string file = scratch.Write("input.mat", std::span(data, size));
  if (file.empty()) return 0;
  try {
    TMatrix m;
    if (!m.LoadFromFile(file)) return 0;
    // Matrices of more elements than a fuzz input holds are not saved again.
    if (int64_t{m.Rows()} * m.Cols() > 1 << 16) return 0;
    const std::string binary = scratch.File("again.bin"), text = scratch.File("again.txt");
    m.SaveToFile(binary, false);
    TMatrix back;
    if (!back.LoadFromFile(binary) || back.Rows() != m.Rows() || back.Cols() != m.Cols()) __builtin_trap();
    for (int32_t r = 0; r < m.Rows(); ++r)
      for (int32_t c = 0; c < m.Cols(); ++c) {
        double a = m.GetValue(r, c), b = back.GetValue(r, c);
        if (std::memcmp(&a, &b, sizeof a) != 0) __builtin_trap();
      }
    m.SaveToFile(text, true);
    TMatrix fromText;
    fromText.LoadFromFile(text);
  } catch (const Exception&) {
    // A refused file.
  }
  return 0;
}
