// Fuzz target of the DXF reader and the small point, grid and slice readers
// (MBF, FEM, MPV, MOD, SEC, ASL). The first byte chooses the reader, the rest
// is the file (a FEM pair is cut in two where the second byte says). A
// drawing that was read is written and read again; the grid computation
// also runs on the input's values as one turn of the helix, since a whole
// grid file is larger than a fuzz input. A reader may refuse its input with
// one of the system's exceptions; anything else (a crash, an out-of-bounds
// read, a foreign exception, a model whose facets point outside its
// vertices) is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "fuzz/FuzzModelCheck.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

void ReadDXF(const TFuzzScratch& scratch, const std::string& name) {
  TSysSplineList splines;
  if (!LoadDXF(name, &splines, nullptr, 0, 100)) {
    if (splines.SplineCount != 0) std::abort();
    return;
  }
  // What was read is written back and must read again, as many splines.
  const std::string again = scratch.File("again.dxf");
  SaveSplineListToDXF(again, &splines);
  TSysSplineList back;
  if (!LoadDXF(again, &back, nullptr, 0, 100) || back.SplineCount != splines.SplineCount) std::abort();
  std::remove(again.c_str());
}

void RunGrid(const uint8_t* data, size_t size) {
  std::vector<float> values(720, 5.0f);
  for (size_t k = 0; k < values.size() && 4 * k + 4 <= size; ++k) std::memcpy(&values[k], data + 4 * k, 4);
  CylindricalGridRadii(values, 1, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_small_formats");
  if (size < 2) return 0;
  static const char* const kNames[] = {"in.dxf", "in.mbf", "in_elem.dat", "in.mpv", "in.mod", "in.sec", "in.asl"};
  const unsigned reader = data[0] % 7;
  std::span<const uint8_t> body(data + 1, size - 1);
  std::string node;
  if (reader == 2) {
    // The node file first, then the element file.
    const size_t cut = (body.size() - 1) * body[0] / 255;
    body = body.subspan(1);
    node = scratch.Write("IN_NODE.DAT", body.first(std::min(cut, body.size())));
    body = body.subspan(std::min(cut, body.size()));
    if (node.empty()) return 0;
  }
  const std::string name = scratch.Write(kNames[reader], body);
  if (name.empty()) return 0;
  TSysModel m;
  try {
    switch (reader) {
      case 0:
        ReadDXF(scratch, name);
        break;
      case 1:
        LoadMBFPoints(name, &m, nullptr);
        break;
      case 2:
        ImportFEMFiles(name, &m, nullptr);
        break;
      case 3:
        RunGrid(body.data(), body.size());
        LoadMPV(name, &m);
        break;
      case 4:
        LoadMOD(name, &m);
        break;
      case 5:
        LoadSEC(name, &m);
        break;
      default:
        LoadASL(name, &m);
        break;
    }
  } catch (const Exception&) {
    // A refused file.
  }
  CheckAndExerciseModel(m);
  std::remove(name.c_str());
  if (!node.empty()) std::remove(node.c_str());
  return 0;
}
