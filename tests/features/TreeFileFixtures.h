#pragma once
// Stand-ins for the feature-tree file's tests and fuzz target: an operation
// object with a parameter of each stored kind and one link, and a form kind's
// record pair with a fixed data block. Include it in one source per program:
// it registers the operation's class.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/OFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

namespace tree_file_test {

// The link is parked as a tree-item reference while the tree is read.
class TTreeTestOperation : public TOFeature {
  WB_CLASS(TTreeTestOperation, TOFeature)
 public:
  using TOFeature::TOFeature;
  void SaveToStream(TStream& stream) override {
    LinkedItem = TreeItemReference(Linked ? Linked->GetTreeItem() : nullptr);
    SaveProperties(stream);
  }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  void ResolveReferences() override {
    Linked = dynamic_cast<TFeature*>(GetAssemblyForm()->GetFeatureByIndex(LinkedItem));
    if (Linked && Linked != this) Linked->AddDependantFeature(this);
  }

  int32_t Strength = 0;
  double Depth = 0;
  std::string Label;
  int32_t LinkedItem = 0;
  TFeature* Linked = nullptr;

  static void DeclareProperties(TPropertyTable<TTreeTestOperation>& p) {
    WB_FIELD(Strength);
    WB_FIELD(Depth);
    WB_FIELD(Label);
    WB_FIELD(LinkedItem);
  }
};
WB_REGISTER_CLASS(TTreeTestOperation);

// The operation's kind; its class name is registered by RegisterStandIns.
constexpr TAssyFeature kTestKind = afOMorph;

// The reduce form's stand-in block: a strength and a single, 8 bytes.
inline std::vector<uint8_t> ReduceBlock(int32_t strength) {
  std::vector<uint8_t> block;
  TByteWriter out(block);
  out.WriteI32(strength);
  out.WriteF32(0.5f);
  out.Flush();
  return block;
}

// Registers the reduce form's record pair, which writes strength 42 and
// hands every strength it reads to OnRead.
inline void RegisterReduceStandIn(std::function<void(int32_t strength)> onRead) {
  TTreeFileKindHandler reduce;
  reduce.Write = [](TStream& stream, TFeatureTreeItem&, const TTreeFileWriteContext&) {
    const int64_t start = stream.GetPosition();
    WriteRecordHeader(stream, kTreeFileDataOffset + 8, 2, 1, tgOperationForm);
    stream.SetPosition(start + kTreeFileDataOffset);
    const std::vector<uint8_t> block = ReduceBlock(42);
    stream.WriteBuffer(block.data(), block.size());
  };
  reduce.Read = [onRead](TStream& record, TFeatureTreeItem&, const TTreeFileReadContext& context) {
    TByteReader in(record);
    in.Skip(10);
    if (in.ReadU16() != 2) return;
    in.Skip(static_cast<size_t>(context.DataOffset() - 12));
    const int32_t strength = in.ReadI32();
    in.ReadF32();
    if (onRead) onRead(strength);
  };
  RegisterTreeFileKind(afOReduce, reduce);
}

// Registers the operation's class and the reduce form's record pair.
inline void RegisterStandIns(std::function<void(int32_t strength)> onRead) {
  RegisterFeatureClass(FeatureClassName(kTestKind),
                       [](TAssyForm* d) { return std::make_unique<TTreeTestOperation>(d); });
  RegisterReduceStandIn(std::move(onRead));
}

inline void UnregisterStandIns() {
  UnregisterFeatureClass(FeatureClassName(kTestKind));
  UnregisterTreeFileKind(afOReduce);
}

}  // namespace tree_file_test
