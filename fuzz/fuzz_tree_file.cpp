// Fuzz target of the feature-tree file reader: the input is read as a tree
// file into a fresh document that knows every feature object kind of the
// program (the whole library is linked in, so each kind registers itself as
// it does in the program), with a stand-in for a form kind's record pair,
// since the forms themselves are window code. Reading must add exactly the
// items it counts and leave a tree that can be written and read again.
// Sources are not reloaded, so no path in the input is ever opened.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Exceptions.h"
#include "tests/features/TreeFileFixtures.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The feature object kinds of the non-window folders; fewer means that the
// link dropped their self-registration.
constexpr int32_t kLeastObjectKinds = 40;

bool Setup() {
  QuietMessages();
  RegisterDocumentFeatureClasses();
  tree_file_test::RegisterReduceStandIn(nullptr);
  // A link that left the kinds out would fuzz a reader that knows none.
  int32_t kinds = 0;
  for (int32_t k = 1; k < kAssyFeatureCount; ++k) {
    const auto kind = static_cast<TAssyFeature>(k);
    if (IsFeatureObjectKind(kind) && IsFeatureClassRegistered(FeatureClassName(kind))) ++kinds;
  }
  std::fprintf(stderr, "fuzz_tree_file: %d feature object kinds\n", kinds);
  Check(kinds >= kLeastObjectKinds);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  TGlobalMordanaProperty settings;
  settings.AllowFileReset = false;
  settings.AutoLoad = false;
  TAssyForm document;
  document.InitFeatureTree();
  const TTreeFileReadResult result = ReadTreeFileBytes(document, std::span<const uint8_t>(data, size), settings);
  Check(document.FeatureTree.Count() == 1 + result.ItemsAdded);
  std::vector<uint8_t> again;
  try {
    again = BuildTreeFile(document, settings);
  } catch (const Exception&) {
    // Parameters too long for a property block are refused, as they should be.
    return 0;
  }
  TAssyForm second;
  second.InitFeatureTree();
  const TTreeFileReadResult reread = ReadTreeFileBytes(second, again, settings);
  Check(reread.Accepted && reread.Complete);
  // Items of kinds that cannot be stored are left out; nothing else is.
  Check(second.FeatureTree.Count() <= document.FeatureTree.Count());
  return 0;
}
