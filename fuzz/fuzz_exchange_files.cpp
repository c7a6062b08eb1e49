// Fuzz target of the exchange-format readers that take file names. The first
// byte chooses the reader, the rest is the file (written to the run's
// scratch folder): a PLY file read into a model, a PTA file read into a
// scan-data cloud, which is then thinned, or a raw file of point triples
// (its first two bytes, signed, giving the offset and the tail length). A
// reader may refuse its input with one of the system's
// exceptions; anything else (a crash, an out-of-bounds read, a foreign
// exception, a model whose facets point outside its vertices) is a fault.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/lyFileFormatUnit.h"
#include "fuzz/FuzzModelCheck.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_exchange_files");
  if (size < 1) return 0;
  const unsigned reader = data[0] % 3;
  static const char* const names[] = {"input.ply", "input.pta", "input.raw"};
  const std::string name = scratch.Write(names[reader], std::span<const uint8_t>(data + 1, size - 1));
  if (name.empty()) return 0;
  TSysModel m;
  try {
    if (reader == 0) {
      LoadPLY(name, &m, nullptr);
    } else if (reader == 2) {
      const int32_t offset = size > 1 ? static_cast<int8_t>(data[1]) : 0;
      const int32_t tail = size > 2 ? static_cast<int8_t>(data[2]) : 12;
      ReadRawPointFile(offset, tail, m.Vertices, name);
    } else {
      TSysObjectPointCloudScanData cloud;
      try {
        cloud.LoadPTA(name, nullptr, 0, 100);
      } catch (const Exception&) {
        // What was read before the refusal is thinned like a whole file.
      }
      ReduceScanDataPointCloud(cloud, 2, nullptr, 0.5f, 0, 100);
    }
  } catch (const Exception&) {
    // A refused file.
  }
  // What a refused file left is the model's as much as what a good one made.
  CheckAndExerciseModel(m);
  std::remove(name.c_str());
  return 0;
}
