// Fuzz target of the two stored forms of a selection. The first byte picks
// the form: even, the rest is a binary block run; odd, an XML property file
// holding a selection component. What was read is applied to a small model,
// replayed and written again; reading must stay within the input, and a
// refused run must leave the operations already there alone.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void AddGrid(TSysModel& m) {
  constexpr int n = 6;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({float(i), float(j), float((i * j) % 3) * 0.5f}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TSysModel input, output;
  AddGrid(input);
  TvoSelectionComponentA sel;
  sel.IModel = &input;
  sel.OModel = &output;
  Check(sel.Execute() == 0);
  sel.AddAll(false, ssaef_Facets);
  const std::vector<uint8_t> rest(data + 1, data + size);
  try {
    if (data[0] % 2 == 0) {
      TMemoryStream stream(rest);
      try {
        const int32_t read = sel.LoadFromStream(stream);
        Check(read >= 0 && read <= static_cast<int64_t>(rest.size()));
      } catch (const EReadError&) {
        Check(sel.Count == 1);
      }
      Check(stream.GetPosition() <= static_cast<int64_t>(rest.size()));
    } else {
      LoadObjectFromXMLText(std::string(rest.begin(), rest.end()), &sel, nullptr, "Selection", "1", true);
    }
  } catch (const Exception&) {
    // Refused input, as it should be.
  }
  sel.IModel = &input;
  sel.OModel = &output;
  sel.Execute();
  TMemoryStream out;
  try {
    sel.SaveToStream(out);
    out.SetPosition(0);
    TvoSelectionComponentA back;
    back.LoadFromStream(out);
  } catch (const Exception&) {
    // A selection too large to be written is refused.
  }
  return 0;
}
