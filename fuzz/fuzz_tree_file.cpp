// Fuzz target of the feature-tree file reader: the input is read as a tree
// file into a fresh document that knows a feature object with a parameter of
// each stored kind and a link, and a form kind with a fixed data block.
// Reading must add exactly the items it counts and leave a tree that can be
// written and read again. Sources are not reloaded, so no path in the input
// is ever opened.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "tests/features/TreeFileFixtures.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Setup() {
  QuietMessages();
  tree_file_test::RegisterStandIns(nullptr);
  // The legacy point-quality record's reader, which nothing else here
  // would link in.
  RegisterPointQualityFeature();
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
