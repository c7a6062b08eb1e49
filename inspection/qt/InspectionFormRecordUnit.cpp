/*
 * Builds the handlers that write inspection forms to the tree file, read them back and restore
 * their links. InspectionFormRecord leaves the stream to ComponentStateRecord and adds only the
 * link step, while InspectionAlignmentRecord supplies all three handlers itself because a fixed
 * block follows its stream. Links are resolved in a separate later step, since an item may refer
 * to one that has not been read yet. For the alignment records, Read parks the links by tree item
 * and ResolveReferences takes them out again.
 */
#include "inspection/qt/InspectionFormRecordUnit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "inspection/qt/IFeatureFormUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

constexpr const char* kModelLink = "IFacetModelFeatureForm_SAVELINK";
constexpr uint16_t kInspectionRecordVersion = 1;

}  // namespace

TTreeFileKindHandler InspectionFormRecord(TAssyFeature kind, std::vector<TInspectionRecordLink> ownLinks) {
  // The list is moved into the handler, which outlives this call.
  auto resolve = [ownLinks = std::move(ownLinks)](TFeatureTreeItem& item, const TTreeFileReadContext& context,
                                                  const TParkedLinks& links) {
    auto* form = dynamic_cast<TIFeatureForm*>(item.GetData());
    if (!form) return;
    // The model node: what the file says, nothing else.
    form->LinkModelNode(nullptr);
    for (const auto& [name, reference] : links)
      if (name == kModelLink) form->LinkModelNode(context.ItemAt(reference));
    for (const auto& [name, reference] : links) {
      auto own = std::find_if(ownLinks.begin(), ownLinks.end(),
                              [&name = name](const TInspectionRecordLink& link) { return link.Name == name; });
      if (own == ownLinks.end()) continue;
      // Clearing comes before the lookup, so a reference that finds no item leaves the property
      // empty.
      if (own->Clear) own->Clear(*form);
      if (TFeatureTreeItem* target = context.ItemAt(reference)) form->AddFeatureLink(target);
    }
  };
  return ComponentStateRecord(kind, kInspectionRecordVersion, std::move(resolve));
}

namespace {

constexpr int64_t kAlignmentRecordVersionAt = 10;

// The form's loading flag for the guard's lifetime.
class TAlignmentRecordLoading {
 public:
  // Being a guard, it also drops the flag when reading the stream throws. It sets false rather
  // than the earlier value, so guards on one form must not be nested.
  explicit TAlignmentRecordLoading(TIFeatureForm& form) : form_(form) { form_.SetStreamLoading(/*loading=*/true); }
  ~TAlignmentRecordLoading() { form_.SetStreamLoading(/*loading=*/false); }
  // A copy's destructor would end the loading state too early.
  TAlignmentRecordLoading(const TAlignmentRecordLoading&) = delete;
  TAlignmentRecordLoading& operator=(const TAlignmentRecordLoading&) = delete;

 private:
  TIFeatureForm& form_;
};

}  // namespace

TTreeFileKindHandler InspectionAlignmentRecord(TAssyFeature kind, TInspectionRecordBlock block) {
  // Read and ResolveReferences are separate function objects, and copying the handler copies both;
  // the shared pointer keeps them on one map.
  auto parked = std::make_shared<std::map<TFeatureTreeItem*, TParkedLinks>>();
  auto shared = std::make_shared<TInspectionRecordBlock>(std::move(block));
  TTreeFileKindHandler h;
  h.Write = [kind, shared](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    // The kind must have a tree-file code, as the result is dereferenced unchecked.
    const TTreeFileCode code = *GetTreeFileCode(kind);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TIFeatureForm*>(item.GetData());
    if (!form) {
      // An item without an inspection form gets a bare header with version 0, which Read skips.
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code.KindCode, code.Group);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // Stream and block go to memory first, so that a refused entry leaves
    // nothing half written.
    TMemoryStream data;
    try {
      WriteComponentState(*form, data);
    } catch (const EWriteError& e) {
      // Raised again with the item's text, so that the message tells which entry was refused.
      throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
    }
    // Starts as zeros, so a block of 40 bytes is followed by 184 zeros and the room always takes
    // its full 224.
    std::vector<uint8_t> room(kAlignmentBlockRoom, 0);
    if (shared->Write) {
      const std::vector<uint8_t> bytes = shared->Write(*form, context);
      std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), room.size()), room.begin());
    }
    data.WriteBuffer(room.data(), room.size());
    const std::vector<uint8_t>& bytes = data.Bytes();
    // The recorded size counts from the start of the record: a stream of 1000 bytes gives the data
    // offset plus 1224.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + bytes.size()), kInspectionRecordVersion,
                      code.KindCode, code.Group);
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(bytes.data(), bytes.size());
  };
  h.Read = [parked, shared](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TIFeatureForm*>(item.GetData());
    if (!form || record.GetSize() < context.DataOffset()) return;
    uint8_t v[2];
    record.SetPosition(kAlignmentRecordVersionAt);
    record.ReadBuffer(v, 2);
    // The version is stored low byte first: bytes 1, 0 give 1. On any other value nothing is
    // parked and the form keeps its state.
    if (static_cast<uint16_t>(v[0] | (v[1] << 8)) != kInspectionRecordVersion) return;
    record.SetPosition(context.DataOffset());
    TParkedLinks links;
    {
      // The inner scope ends the loading state before the block's own Read runs.
      TAlignmentRecordLoading loading(*form);
      ReadComponentState(*form, record, &links);
    }
    (*parked)[&item] = std::move(links);
    const int64_t at = record.GetPosition();
    // More than the block's room behind the stream is a damaged size that
    // took in the records behind this one.
    if (record.GetSize() - at > kAlignmentBlockRoom) throw EReadError("The alignment record is longer than its block");
    // A stream position at or past the record's end gives an empty vector, not a negative size. A
    // short rest is passed on as it is, and the block's Read judges whether it suffices.
    std::vector<uint8_t> rest(static_cast<size_t>(std::max<int64_t>(record.GetSize() - at, 0)));
    if (!rest.empty()) record.ReadBuffer(rest.data(), static_cast<int64_t>(rest.size()));
    if (shared->Read) shared->Read(*form, rest);
  };
  h.ResolveReferences = [parked, shared](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto it = parked->find(&item);
    // An item whose record was skipped has no entry and goes on with no links.
    TParkedLinks links = it == parked->end() ? TParkedLinks() : std::move(it->second);
    // Entries are keyed by address, so a leftover one could hand its links to a later item at the
    // same address.
    if (it != parked->end()) parked->erase(it);
    auto* form = dynamic_cast<TIFeatureForm*>(item.GetData());
    if (!form) return;
    form->LinkModelNode(nullptr);
    for (const auto& [name, reference] : links) {
      if (name != kModelLink) continue;
      TFeatureTreeItem* node = context.ItemAt(reference);
      if (shared->ModelNodeDependant)
        form->LinkModelNode(node);
      else
        form->IFacetModelFeatureForm_SAVELINK = node ? node->GetData() : nullptr;
    }
    // Runs even when Read skipped the record, so it must cope with a form for which no block was
    // read.
    if (shared->Resolve) shared->Resolve(*form, context);
  };
  return h;
}
