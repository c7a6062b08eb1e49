// Fuzz target of VRML reading: the first byte chooses text from memory or a
// file (written to the run's scratch folder, so that zip archives go through
// the zip path too), the rest is the file. The tree goes into a model, which
// is written back as VRML text that must read again with the same counts. A
// reader may refuse its input with one of the system's exceptions; anything
// else (a crash, an out-of-bounds read, a foreign exception, facets pointing
// outside their model, a written file that does not read back) is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/niVRMLFileFormatUnit.h"
#include "fuzz/FuzzModelCheck.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_vrml");
  if (size < 1) return 0;
  const bool fromFile = (data[0] & 1) != 0;
  TniVRMLfile file;
  std::string name;
  try {
    if (fromFile) {
      name = scratch.Write("input.wrl", std::span<const uint8_t>(data + 1, size - 1));
      if (name.empty()) return 0;
      file.LoadFromFile(name, nullptr, 0, 100);
    } else {
      file.LoadFromText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), nullptr, 0, 100);
    }
  } catch (const Exception&) {
    // A refused file leaves no node.
    if (file.Count != 0) std::abort();
  }
  if (!name.empty()) std::remove(name.c_str());
  TSysModel m;
  try {
    file.ToModel(m);
  } catch (const Exception&) {
    // What came before the refusal stays in the model.
  }
  AbortOnForeignCorners(m);
  // What we write of it reads back.
  TniVRMLfile out;
  out.AddModel(m, "facetModel", "", false, false);
  TniVRMLfile again;
  TSysModel back;
  try {
    again.LoadFromText(VRMLText(out, nullptr, 0, 100), nullptr, 0, 100);
    again.ToModel(back);
  } catch (const Exception&) {
    std::abort();
  }
  if (back.Facets.Count != m.Facets.Count || back.Splines->SplineCount != m.Splines->SplineCount) std::abort();
  return 0;
}
