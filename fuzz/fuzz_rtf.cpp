// Fuzz target of stored report texts: the input is RTF as a tree file's text
// item holds it. Reading may refuse it with a message; anything else (a
// crash, an out-of-bounds read, a hang) is a fault. What was read is written
// and must read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inspection/qeRichTextRTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRichText text;
  std::string error;
  if (!ReadRichTextRTF(std::string_view(reinterpret_cast<const char*>(data), size), text, error)) return 0;
  TRichText again;
  if (!ReadRichTextRTF(WriteRichTextRTF(text), again, error)) std::abort();
  return 0;
}
