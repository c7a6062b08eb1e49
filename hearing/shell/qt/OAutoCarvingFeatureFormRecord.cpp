// The auto carving form's tree-file record: the form's component-state
// stream, then its five reference pairs as links (the model node, then the
// transform applied to it; 0 for an empty slot). The header's length takes
// in both.

#include <cstdint>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OAutoCarvingFeatureFormUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// Written into the header and compared on reading; a record with another number leaves the form
// untouched.
constexpr uint16_t kOAutoCarvingRecordVersion = 1;

TOAutoCarvingFeatureForm* OAutoCarvingRecordForm(TFeatureTreeItem& item) {
  return dynamic_cast<TOAutoCarvingFeatureForm*>(item.GetData());
}

TTreeFileKindHandler OAutoCarvingRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOAutoCarving);
    const uint16_t group = code ? code->Group : 0, kindCode = code ? code->KindCode : 0;
    const int64_t start = stream.GetPosition();
    TOAutoCarvingFeatureForm* form = OAutoCarvingRecordForm(item);
    // An item without this form still gets a record, made of the header alone. Its version 0
    // differs from the current one, so Read passes over it.
    if (!form) {
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, kindCode, group);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // This header only holds the place, since the length is not known until the state and the
    // links are written. The position is then set to where the data must begin.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), kOAutoCarvingRecordVersion, kindCode, group);
    stream.SetPosition(start + kTreeFileDataOffset);
    WriteComponentState(*form, stream);
    {
      TByteWriter links(stream);
      for (int32_t i = 0; i < TOAutoCarvingFeatureForm::kMaxReferences; ++i) {
        TFeatureTreeItem* model = form->ReferenceItem(i);
        links.WriteI32(context.ReferenceOf(model));
        // A transform is written only beside a live model, so a pair never carries a transform
        // alone.
        links.WriteI32(model ? context.ReferenceOf(form->TransformItem(i)) : 0);
      }
      // The links must reach the stream before its position is taken, or the length would leave
      // them out.
      links.Flush();
    }
    const int64_t end = stream.GetPosition();
    // The header is written again with the real length, then the stream returns to the end so that
    // the next record follows this one. A record from 1000 to 1600 gets the length 600.
    stream.SetPosition(start);
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), kOAutoCarvingRecordVersion, kindCode, group);
    stream.SetPosition(end);
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOAutoCarvingFeatureForm* form = OAutoCarvingRecordForm(item);
    if (!form || record.GetSize() < context.DataOffset()) return;
    if (FixedRecordVersion(record) != kOAutoCarvingRecordVersion) return;
    ReadWithFormLoading(form, [&] {
      record.SetPosition(context.DataOffset());
      ReadComponentState(*form, record);
      // Cleared before the length check, so a record that ends early throws without leaving older
      // links to be resolved later.
      for (auto& pair : form->ParkedPairs) pair[0] = pair[1] = 0;
      // Each slot takes 8 bytes, two 32-bit links, so five slots need 40 bytes after the component
      // state.
      if (record.GetSize() - record.GetPosition() < 8 * TOAutoCarvingFeatureForm::kMaxReferences)
        throw EReadError("The auto carving record of " + item.GetText() + " ends before its reference models");
      TByteReader links(record);
      for (auto& pair : form->ParkedPairs) {
        pair[0] = links.ReadI32();
        pair[1] = links.ReadI32();
      }
    });
  };
  // Read only parks the numbers, because they refer to other items of the tree; this separate step
  // turns them into links through the context.
  h.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOAutoCarvingFeatureForm* form = OAutoCarvingRecordForm(item)) form->ResolveParkedPairs(context);
  };
  return h;
}

}  // namespace

void RegisterAutoCarvingForm() {
  RegisterFeatureClass("TOAutoCarvingFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOAutoCarvingFeatureForm>(document); });
  RegisterTreeFileKind(afOAutoCarving, OAutoCarvingRecord());
}

namespace {
const bool kOAutoCarvingFeatureFormRegistered = (RegisterAutoCarvingForm(), true);
}  // namespace
