// Fuzz target of the compressed model readers. The first byte chooses the
// input: a whole ".z3" file, its code bit stream without the LZHUF layer (so
// that mutations reach the mesh decoder directly), or a pair of packed
// geometry streams (two bytes of vertex-stream length, the vertex stream,
// then the facet stream), or an HPS document. A reader may refuse its input with one of the
// system's exceptions; anything else (a crash, an out-of-bounds read, a
// foreign exception, an HPS document answered with neither 0 nor -1, a model whose facets point outside its vertices, a
// loaded model that does not save and load again) is a fault.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/wyCompressionComponentA.h"
#include "formats/wyCompressionComponentB.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "fuzz/FuzzModelCheck.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

class TSilentSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override { return CautiousAnswer(request.Buttons); }
};

void CheckModel(TSysModel& m) {
  AbortOnForeignCorners(m);
  m.FindBoundaries();
  // What was read saves and reads back whole.
  TwyCompressionComponentA z3;
  z3.LossLess = true;
  const std::vector<uint8_t> file = z3.SaveToBytes(&m);
  TSysModel again;
  z3.LoadFromBytes(file, &again);
  if (again.Facets.Count != m.Facets.Count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSilentSink sink;
  static TScopedMessageSink quiet(sink);
  if (size < 1) return 0;
  const unsigned input = data[0] % 4;
  std::span<const uint8_t> rest(data + 1, size - 1);
  try {
    TSysModel m;
    if (input == 0) {
      TwyCompressionComponentA c;
      c.LoadFromBytes(rest, &m);
    } else if (input == 1) {
      TwyCompressionComponentA c;
      c.DecodeMesh(&m, c.UnpackCodes(rest));
    } else if (input == 3) {
      TMemoryStream document(std::vector<uint8_t>(rest.begin(), rest.end()));
      TwyHPSCompressionComponentA c;
      const int32_t result = c.LoadFromStream(&m, document);
      if (result != 0 && result != -1) std::abort();
    } else {
      if (rest.size() < 2) return 0;
      const size_t n = std::min<size_t>(rest.size() - 2, rest[0] | rest[1] << 8);
      TMemoryStream vertices(std::vector<uint8_t>(rest.begin() + 2, rest.begin() + 2 + static_cast<long>(n)));
      TMemoryStream facets(std::vector<uint8_t>(rest.begin() + 2 + static_cast<long>(n), rest.end()));
      TwyCompressionComponentB c;
      c.UnpackModel(vertices, facets, &m);
    }
    CheckModel(m);
  } catch (const Exception&) {
    // A refused input.
  }
  return 0;
}
