// Fuzz target of the model's file readers. The first byte chooses the
// reader (and whether the mesh is repaired after loading), the rest is the
// file: binary or ASCII STL (from memory), or a difference map or point file
// (written to the run's scratch folder, since those readers take file
// names). A reader may refuse its input with one of the system's exceptions;
// anything else (a crash, an out-of-bounds read, a foreign exception, a model
// whose facets point outside its vertices) is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzModelCheck.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

void CheckModel(TSysModel& m) {
  AbortOnForeignCorners(m);
  // The loaded mesh goes on through the model's own operations.
  m.FindBoundaries();
  TSysModel copy;
  copy.Assign(m);
  TSysModel welded;
  welded.AssignWelded(m, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_model_files");
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"stl", "dfm", "pta", "pts", "scp", "asc", "tbs"};
  // The low bits choose the reader, the high bit the repair after loading.
  const unsigned reader = (data[0] & 0x7F) % 7;
  const bool repair = (data[0] & 0x80) != 0;
  std::span<const uint8_t> file(data + 1, size - 1);
  std::string name;
  try {
    if (reader == 0) {
      TReadOnlyMemoryStream stream(file);
      TSysModel m;
      m.LoadFromSTLStream(stream, nullptr, 0, 100, repair);
      CheckModel(m);
    } else {
      name = scratch.Write(std::string("input.") + kExtensions[reader], file);
      if (name.empty()) return 0;
      if (reader == 1) {
        TSysModel m;
        m.LoadFromFile(name, nullptr, 0, 100, repair);
        CheckModel(m);
      } else {
        TSysVertexList points;
        points.LoadFromFile(name, nullptr, 0, 100);
      }
    }
  } catch (const Exception&) {
    // A refused file.
  }
  if (!name.empty()) std::remove(name.c_str());
  return 0;
}
