// The O-ring form's tree-file record: the form's component-state stream,
// then its reference models as links (five; three in version 1; 0 for an
// empty slot), then the picked points as the selection component's stream.
// The header's length takes in all three.

#include <cstdint>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OHAFittingsFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "skins/qt/SkinFormsQt.h"

namespace {

// Version written now, with five links; Read still takes version 1 with its three.
constexpr uint16_t kOHAFittingsRecordVersion = 2;

// Null when the item holds no form or one of another type; the three handlers below test for it.
TOHAFittingsFeatureForm* OHAFittingsRecordForm(TFeatureTreeItem& item) {
  return dynamic_cast<TOHAFittingsFeatureForm*>(item.GetData());
}

// Lowest byte first, whatever the machine's byte order: 258 is written as 2, 1, 0, 0. The unsigned
// copy keeps the shifts defined for negative values.
void OHAFittingsRecordWriteLink(TStream& stream, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t b[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  stream.WriteBuffer(b, 4);
}

int32_t OHAFittingsRecordReadLink(TStream& stream) {
  uint8_t b[4];
  stream.ReadBuffer(b, 4);
  // Widened to unsigned before shifting, since a top byte of 128 or more shifted by 24 would not
  // fit a signed int.
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

TTreeFileKindHandler OHAFittingsRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOHAFittings);
    const uint16_t group = code ? code->Group : 0, kindCode = code ? code->KindCode : 0;
    const int64_t start = stream.GetPosition();
    TOHAFittingsFeatureForm* form = OHAFittingsRecordForm(item);
    if (!form) {
      // Without a form the record is a bare header of version 0, its length just the data offset.
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, kindCode, group);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // A provisional header: the length is not known until the links and points are written. The
    // position is then set to the data offset, where Read starts too.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), kOHAFittingsRecordVersion, kindCode, group);
    stream.SetPosition(start + kTreeFileDataOffset);
    WriteComponentState(*form, stream);
    for (int32_t i = 0; i < TOHAFittingsFeatureForm::kReferenceCount; ++i)
      OHAFittingsRecordWriteLink(stream, context.ReferenceOf(form->ReferenceItem(i)));
    form->Selection().SaveToStream(stream);
    const int64_t end = stream.GetPosition();
    stream.SetPosition(start);
    // Written again with the true length, so a record from 100 to 400 gets 300. The position then
    // returns to the end; otherwise the next write would land on this record's data.
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), kOHAFittingsRecordVersion, kindCode, group);
    stream.SetPosition(end);
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOHAFittingsFeatureForm* form = OHAFittingsRecordForm(item);
    // An item without the form, a record too short for its header or an unknown version leaves the
    // item as it is, without an error.
    if (!form || record.GetSize() < context.DataOffset()) return;
    const uint16_t version = FixedRecordVersion(record);
    if (version != 1 && version != 2) return;
    ReadWithFormLoading(form, [&] {
      record.SetPosition(context.DataOffset());
      ReadComponentState(*form, record);
      const int32_t links = version == 2 ? 5 : 3;
      // All slots are zeroed first, so after a version 1 record the last two stay 0 and
      // ResolveParkedReferences skips them.
      for (int32_t i = 0; i < TOHAFittingsFeatureForm::kReferenceCount; ++i) form->ParkedReferences[i] = 0;
      for (int32_t i = 0; i < links; ++i) {
        if (record.GetSize() - record.GetPosition() < 4)
          throw EReadError("The O-ring record of " + item.GetText() + " ends before its reference models");
        // Parked as plain numbers; the ResolveReferences handler below turns them into tree items.
        form->ParkedReferences[i] = OHAFittingsRecordReadLink(record);
      }
      TvoSelectionComponentA& selection = form->Selection();
      selection.ClearSelections();
      // Kept as rays: they are shot at the none model again at show and at
      // the rebuild.
      selection.IModel = nullptr;
      selection.OModel = nullptr;
      // Every record has the stream (an empty selection is 4 bytes): one
      // that ends before it was cut.
      if (record.GetSize() - record.GetPosition() < 4)
        throw EReadError("The O-ring record of " + item.GetText() + " ends before its picked points");
      selection.LoadFromStream(record);
      // Has to follow the load, as it sizes the grab marks to the number of points just read.
      form->SelectionRead();
    });
  };
  h.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOHAFittingsFeatureForm* form = OHAFittingsRecordForm(item)) form->ResolveParkedReferences(context);
  };
  return h;
}

}  // namespace

void RegisterHAFittingsForm() {
  RegisterFeatureClass("TOHAFittingsFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOHAFittingsFeatureForm>(document); });
  RegisterTreeFileKind(afOHAFittings, OHAFittingsRecord());
  TSkinFormAccess access;
  access.Operation = [](TObject* form, const std::string& operation) {
    auto* fittings = dynamic_cast<TOHAFittingsFeatureForm*>(form);
    // Just this one operation can be run by name; false tells the caller that nothing was done.
    if (!fittings || operation != "BtnClearRefModelsClick") return false;
    fittings->BtnClearRefModelsClick();
    return true;
  };
  SetSkinFormAccess("TOHAFittingsFeatureForm", std::move(access));
}

namespace {
// Runs the registration during static initialisation, before the form or its record kind is looked
// up.
const bool kOHAFittingsFeatureFormRegistered = (RegisterHAFittingsForm(), true);
}  // namespace
