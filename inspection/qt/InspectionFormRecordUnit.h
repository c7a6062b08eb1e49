#pragma once
// The tree-file record of an inspection form: the form's component-state
// stream at the data offset, version 1 (another version is skipped and the
// form keeps its defaults). After the whole tree is read the parked links
// are resolved: first the model node the form inspects (which takes the
// form's item as a dependant), then the kind's own links in the order the
// record stored them, each offered to the form's AddFeatureLink. A link
// property is emptied before its item is offered, since offering an item
// the form already links removes the link.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"

class TIFeatureForm;
class TObject;

struct TInspectionRecordLink {
  // The "_SAVELINK" property.
  std::string Name;
  // Empties it.
  std::function<void(TIFeatureForm& form)> Clear;
};

// A link held in a field of form class F.
template <class F>
TInspectionRecordLink InspectionRecordLink(const char* name, TObject* F::*field) {
  return {name, [field](TIFeatureForm& form) {
            if (auto* f = dynamic_cast<F*>(&form)) f->*field = nullptr;
          }};
}

TTreeFileKindHandler InspectionFormRecord(TAssyFeature kind, std::vector<TInspectionRecordLink> ownLinks = {});

// The fixed block three alignment kinds keep right behind the stream; the
// record has room for kAlignmentBlockRoom bytes there (record length H +
// stream + room), the room the block does not use written as zeros.
constexpr int32_t kAlignmentBlockRoom = 224;
struct TInspectionRecordBlock {
  // The block's bytes (at most the room).
  std::function<std::vector<uint8_t>(TIFeatureForm& form, const TTreeFileWriteContext& context)> Write;
  // Given the bytes from where the stream ended to the record's end, after
  // the stream set the form's properties; raises EReadError when they are
  // too few.
  std::function<void(TIFeatureForm& form, std::span<const uint8_t> bytes)> Read;
  // After the model node is linked.
  std::function<void(TIFeatureForm& form, const TTreeFileReadContext& context)> Resolve;
  // Whether the linked model node takes the form as its dependant.
  bool ModelNodeDependant = true;
};

TTreeFileKindHandler InspectionAlignmentRecord(TAssyFeature kind, TInspectionRecordBlock block);
