// Fuzz target of the model's file readers. The first byte chooses the
// reader, the rest is the file: binary or ASCII STL (from memory), or a
// difference map or point file (written to a scratch file, since those
// readers take file names). A reader may refuse its input with one of the
// system's exceptions; anything else (a crash, an out-of-bounds read, a
// foreign exception, a model whose facets point outside its vertices) is a
// fault.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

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
  std::unordered_set<const TSysVertex*> ring;
  for (TSysVertex* v : m.Vertices) ring.insert(v);
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex)
      if (!ring.count(c)) std::abort();
  // The loaded mesh goes on through the model's own operations.
  m.FindBoundaries();
  TSysModel copy;
  copy.Assign(m);
  TSysModel welded;
  welded.AssignWelded(m, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSilentSink sink;
  static TScopedMessageSink quiet(sink);
  static const std::string scratch = "/tmp/fuzz_model_files_" + std::to_string(::getpid());
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"stl", "dfm", "pta", "pts", "scp", "asc", "tbs"};
  const unsigned reader = data[0] % 7;
  std::span<const uint8_t> file(data + 1, size - 1);
  const std::string name = scratch + "." + kExtensions[reader];
  try {
    if (reader == 0) {
      TReadOnlyMemoryStream stream(file);
      TSysModel m;
      m.LoadFromSTLStream(stream, nullptr, 0, 100, false);
      CheckModel(m);
    } else {
      std::FILE* out = std::fopen(name.c_str(), "wb");
      if (!out) return 0;
      std::fwrite(file.data(), 1, file.size(), out);
      std::fclose(out);
      if (reader == 1) {
        TSysModel m;
        m.LoadFromFile(name, nullptr, 0, 100, false);
        CheckModel(m);
      } else {
        TSysVertexList points;
        points.LoadFromFile(name, nullptr, 0, 100);
      }
    }
  } catch (const Exception&) {
    // A refused file.
  }
  if (reader != 0) std::remove(name.c_str());
  return 0;
}
