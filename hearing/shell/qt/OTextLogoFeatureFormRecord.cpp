// The text/logo form's feature-tree record (version 1): from the data
// offset the form's component-state stream, the selection stream of its
// pick, then four vectors of three singles: the view frame's right and up
// and the surface frame's A and B.

#include <vector>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/qt/OTextLogoFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

constexpr uint16_t kOTextLogoRecordVersion = 1;
// Four vectors of three 4-byte singles: 4 * 3 * 4 = 48.
constexpr size_t kOTextLogoVectorsSize = 48;

// Gives null when the item's data is not this form. Write then stores a bare header, and Read
// leaves the item alone.
TOTextLogoFeatureForm* OTextLogoRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOTextLogoFeatureForm*>(item.GetData());
}

}  // namespace

void RegisterTextLogoRecord() {
  TTreeFileKindHandler record;
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOTextLogo);
    const int64_t start = stream.GetPosition();
    TOTextLogoFeatureForm* form = OTextLogoRecordFormOf(item);
    // The whole body is gathered here before anything goes to the stream, because the header
    // written first needs the final length, and a failed component state then leaves the stream
    // untouched.
    TMemoryStream block;
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      form->Selection().SaveToStream(block);
      std::vector<uint8_t> vectors;
      TByteWriter w(vectors);
      for (const TVector3f* v : {&form->ViewRight, &form->ViewUp, &form->A, &form->B})
        for (int k = 0; k < 3; ++k) w.WriteF32((*v)[k]);
      block.WriteBuffer(vectors.data(), vectors.size());
    }
    // The length counts from the record's start, so the data offset is included: a 100-byte block
    // gives the offset plus 100. Without a form the block is empty and the version is 0, which
    // Read does not accept.
    const auto length = static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize());
    WriteRecordHeader(stream, length, form ? kOTextLogoRecordVersion : 0, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    // Data starts at the fixed offset from the record's own start, wherever the header writer left
    // the position.
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOTextLogoFeatureForm* form = OTextLogoRecordFormOf(item);
    // Everything is checked before the form is touched, so a record of another version, or one too
    // short to reach its data, changes nothing.
    if (!form || FixedRecordVersion(record) != kOTextLogoRecordVersion || record.GetSize() < context.DataOffset())
      return;
    ReadWithFormLoading(form, [&] {
      record.SetPosition(context.DataOffset());
      ReadComponentState(*form, record);
      // The old pick and both model pointers go first, so that what is loaded does not mix with a
      // selection made on another model.
      form->Selection().ClearSelections();
      form->Selection().IModel = nullptr;
      form->Selection().OModel = nullptr;
      form->Selection().LoadFromStream(record);
      if (record.GetSize() - record.GetPosition() < static_cast<int64_t>(kOTextLogoVectorsSize))
        throw EReadError("the text/logo record ends before its placement vectors");
      std::vector<uint8_t> vectors(kOTextLogoVectorsSize);
      record.ReadBuffer(vectors.data(), vectors.size());
      TByteReader r(vectors);
      // The order must match the one in Write, since the values carry no tags.
      for (TVector3f* v : {&form->ViewRight, &form->ViewUp, &form->A, &form->B})
        for (int k = 0; k < 3; ++k) (*v)[k] = r.ReadF32();
    });
  };
  RegisterTreeFileKind(afOTextLogo, record);
}

void RegisterTextLogoForm() {
  RegisterFeatureClass("TOTextLogoFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOTextLogoFeatureForm>(document); });
  RegisterTextLogoRecord();
}

namespace {
// The comma expression runs the registration during static initialisation and then yields true;
// the constant exists only for that side effect.
const bool kOTextLogoFeatureFormRegistered = (RegisterTextLogoForm(), true);
}  // namespace
