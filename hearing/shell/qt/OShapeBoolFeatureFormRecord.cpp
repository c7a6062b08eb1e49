// The shape boolean form's feature-tree record. Version 3 (written): from
// the data offset the form's component-state stream, then at once the
// selection stream of its control point. Version 2 (read only): the legacy
// component stream, then the selection stream. Version 1 (read only): a
// 60-byte block of the transducer exit's settings, the selection stream 480
// bytes into the data.

#include <cstdint>
#include <vector>

#include <QComboBox>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "skins/qt/SkinFormsQt.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr uint16_t kOShapeBoolRecordVersion = 3;
// The 60 bytes are four single bytes, one 32-bit integer and thirteen 32-bit floats: 4 + 4 + 52. A
// change to the reads in OShapeBoolReadVersion1 has to keep that sum.
constexpr int64_t kOShapeBoolV1BlockSize = 60;
// Counted from the data offset, like the block, and not from the block's end; the 420 bytes
// between 60 and 480 are skipped by seeking.
constexpr int64_t kOShapeBoolV1SelectionAt = 480;

// Gives null when the item's data is some other kind of feature, so each caller tests the result
// before using it.
TOShapeBoolFeatureForm* OShapeBoolRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOShapeBoolFeatureForm*>(item.GetData());
}

// Reads from the stream's current position, so the caller has to seek first. The old selections
// and both model pointers go before the load, so that nothing read here is tied to a model of an
// earlier rebuild.
void OShapeBoolReadSelection(TOShapeBoolFeatureForm& form, TStream& record) {
  TvoSelectionComponentA& s = form.Selection();
  s.ClearSelections();
  s.IModel = nullptr;
  s.OModel = nullptr;
  s.LoadFromStream(record);
}

void OShapeBoolReadVersion1(TOShapeBoolFeatureForm& form, TStream& record, int64_t data) {
  // Tested before the read, so that a short record ends in an error that names the cause and no
  // control has been changed yet.
  if (record.GetSize() - data < kOShapeBoolV1BlockSize)
    throw EReadError("the shape boolean record ends before its settings");
  std::vector<uint8_t> block(static_cast<size_t>(kOShapeBoolV1BlockSize));
  record.SetPosition(data);
  record.ReadBuffer(block.data(), block.size());
  TByteReader r(block);
  form.SetKeyFeature(r.ReadU8() != 0);
  form.SetShowGauge(r.ReadU8() != 0);
  // Two bytes are read and dropped to bring the reader to byte 4, where the type number starts.
  r.ReadU8();
  r.ReadU8();
  const int32_t type = r.ReadI32();
  // A type outside the combo box's items, which the constructor numbers 0 to 5, leaves the current
  // choice as it is.
  if (type >= 0 && type < form.ComboBoxType->count()) form.ComboBoxType->setCurrentIndex(type);
  // The list is in file order, which differs from the order on the panels: the trap diameter comes
  // before the height. The first float is at byte 8, the thirteenth at byte 56. Reordering the
  // list would load values into the wrong edits without any error.
  for (TPBNumEdit* e :
       {form.EditExitInnerDiameter, form.EditExitOuterDiameter, form.EditExitTrapDiameter, form.EditExitHeight,
        form.EditExitTrapDepth, form.EditExitInnerHeightFactor, form.EditExitFilletRadius, form.EditExitInnerAccuracy,
        form.EditExitOuterAccuracy, form.EditExitTrapAccuracy, form.EditExitInnerStartOffset,
        form.EditExitOuterStartOffset, form.EditExitTrapStartOffset})
    e->SetValue(static_cast<double>(r.ReadF32()));
  // A record that stops before byte 480 holds settings but no selection. That is accepted, and the
  // form is left without a control point.
  if (record.GetSize() - data < kOShapeBoolV1SelectionAt) {
    form.Selection().ClearSelections();
    return;
  }
  record.SetPosition(data + kOShapeBoolV1SelectionAt);
  OShapeBoolReadSelection(form, record);
}

}  // namespace

void RegisterShapeBoolRecord() {
  TTreeFileKindHandler record;
  // The data is built in memory first, because the header in front of it needs the total length.
  // An item without this form still gets a record, with version 0 and no data, which the reader
  // passes over.
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOShapeBool);
    const int64_t start = stream.GetPosition();
    TOShapeBoolFeatureForm* form = OShapeBoolRecordFormOf(item);
    TMemoryStream block;
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        // The item's text is put in front of the reason, so that the message tells which step of
        // the tree stopped the save.
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      form->Selection().SaveToStream(block);
    }
    // The length counts the header area too: a block of 100 bytes gives kTreeFileDataOffset + 100.
    const auto length = static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize());
    WriteRecordHeader(stream, length, form ? kOShapeBoolRecordVersion : 0, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    // The seek is relative to where this record began, not to the stream's start, since the stream
    // may already hold data.
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOShapeBoolFeatureForm* form = OShapeBoolRecordFormOf(item);
    const uint16_t version = FixedRecordVersion(record);
    // A record that fails one of these tests is skipped without an error, and the form keeps the
    // values it had.
    if (!form || version < 1 || version > kOShapeBoolRecordVersion || record.GetSize() < context.DataOffset()) return;
    ReadWithFormLoading(form, [&] {
      const int64_t data = context.DataOffset();
      if (version == 1) {
        OShapeBoolReadVersion1(*form, record, data);
        return;
      }
      record.SetPosition(data);
      // Version 1 has returned above and the range was tested on entry, so the other branch can
      // only be version 2.
      if (version == 3)
        ReadComponentState(*form, record);
      else
        ReadLegacyComponentState(*form, record);
      OShapeBoolReadSelection(*form, record);
    });
    // Called directly because the combo box sends no change signal when the type read equals the
    // one already set; the page shown must match the type in either case.
    form->ComboBoxTypeChange();
  };
  record.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOShapeBoolFeatureForm* form = OShapeBoolRecordFormOf(item);
    if (!form) return;
    // The cast to 32 bits loses nothing: ResolveStoredReferences passes on references from 1 to
    // INT32_MAX and drops the rest.
    form->ResolveStoredReferences(
        [&context](int64_t reference) { return context.ItemAt(static_cast<int32_t>(reference)); });
  };
  RegisterTreeFileKind(afOShapeBool, record);
}

void RegisterShapeBoolForm() {
  RegisterFeatureClass("TOShapeBoolFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOShapeBoolFeatureForm>(document); });
  RegisterShapeBoolRecord();
  TSkinFormAccess access;
  // Gives null for a form of another type, so the skin can ask without knowing the type
  // beforehand.
  access.Selection = [](TObject* form) -> TvoSelectionComponentA* {
    auto* shapeBool = dynamic_cast<TOShapeBoolFeatureForm*>(form);
    return shapeBool ? &shapeBool->Selection() : nullptr;
  };
  SetSkinFormAccess("TOShapeBoolFeatureForm", std::move(access));
}

namespace {
// The comma expression runs the registration while static objects are initialised and then yields
// true; the constant exists for that side effect.
const bool kOShapeBoolFeatureFormRegistered = (RegisterShapeBoolForm(), true);
}  // namespace
