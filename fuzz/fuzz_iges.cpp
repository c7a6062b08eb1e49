// Fuzz target of the IGES import: the input is the file (written to the
// run's scratch folder) read into a model; the objects it made are then
// measured, evaluated along their range and written back as IGES. A refusal
// with one of the system's exceptions or an error result is fine; a crash,
// an out-of-bounds read or a foreign exception is a fault.

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/niFileFormatunit.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_iges");
  const std::string name = scratch.Write("input.igs", std::span<const uint8_t>(data, size));
  if (name.empty()) return 0;
  TSysModel m;
  std::string message;
  LoadModelFromIGES(name, &m, nullptr, &message);
  for (TSysObject* o : *m.SysObjects) {
    float b[6];
    o->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    if (auto* c = dynamic_cast<TSysObjectParametricCurve*>(o)) {
      TVector3f p{};
      for (int i = 0; i <= 4; ++i)
        c->Evaluate(p, c->StartParameter() + (c->EndParameter() - c->StartParameter()) * i / 4);
    }
  }
  try {
    SaveModelToIGES(scratch.File("output.igs"), &m);
  } catch (const Exception&) {
    // An object that cannot be written (a value no number) is refused.
  }
  std::remove(name.c_str());
  return 0;
}
