/*
 * Turns a table of fields into the handlers that write and read one kind of tree-file record, or
 * an extension behind such a record. On writing, a field's value comes from its accessor or its
 * form control, travels as a TFixedFieldValue and is put into a zeroed block; header, block, tail
 * and extension then go out in that order. On reading, the version in the header picks the fields
 * and the values take the way back. The field type decides both the size and the member of
 * TFixedFieldValue in use, so the switches over it must agree.
 */
#include "features/qt/TreeFileFixedRecordUnit.h"

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <optional>

#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

namespace {

constexpr int64_t kTreeFileFixedRecordRecordVersionAt = 10;
// TakeField's buffer has this size too, so no field type may be larger.
constexpr size_t kTreeFileFixedRecordShortStringSize = 256;

// Bool and Byte fall to the default of 1, so a wider new type needs its own case here. TakeField
// reads this many bytes, and the extension reader checks them against the data's end.
size_t FieldSize(TFixedFieldType type) {
  switch (type) {
    case TFixedFieldType::Int32:
    case TFixedFieldType::Single:
      return 4;
    case TFixedFieldType::Text:
      return kTreeFileFixedRecordShortStringSize;
    case TFixedFieldType::Int16:
      return 2;
    case TFixedFieldType::Extended:
      return 10;
    default:
      return 1;
  }
}

// Fills just the member that PutField reads for the same type: Float for Single and Extended, Text
// for Text, Int for the others.
TFixedFieldValue ControlValue(QObject* control, TFixedFieldType type) {
  TFixedFieldValue value;
  switch (type) {
    case TFixedFieldType::Bool:
      value.Int = ControlChecked(control) ? 1 : 0;
      break;
    case TFixedFieldType::Single:
    case TFixedFieldType::Extended:
      value.Float = ControlFloat(control);
      break;
    case TFixedFieldType::Text:
      value.Text = ControlText(control);
      break;
    default:
      value.Int = ControlInt(control);
  }
  return value;
}

// Takes the same member per type as ControlValue. The cast in the default case loses nothing for
// values from TakeField, whose integers come from at most 32 bits.
void SetControlValue(QObject* control, TFixedFieldType type, const TFixedFieldValue& value) {
  switch (type) {
    case TFixedFieldType::Bool:
      SetControlChecked(control, value.Int != 0);
      break;
    case TFixedFieldType::Single:
    case TFixedFieldType::Extended:
      SetControlFloat(control, value.Float);
      break;
    case TFixedFieldType::Text:
      SetControlText(control, value.Text);
      break;
    default:
      SetControlInt(control, static_cast<int32_t>(value.Int));
  }
}

// The whole field must lie inside the block: Offset plus FieldSize may not pass its end.
void PutField(std::vector<uint8_t>& block, const TFixedField& field, const TFixedFieldValue& value) {
  uint8_t* at = block.data() + field.Offset;
  switch (field.Type) {
    case TFixedFieldType::Int32: {
      const auto v = static_cast<uint32_t>(static_cast<int32_t>(value.Int));
      // The shifts fix the byte order whatever the machine's: -2 becomes 0xFFFFFFFE and is stored
      // as FE FF FF FF.
      for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
      break;
    }
    case TFixedFieldType::Single: {
      const auto f = static_cast<float>(value.Float);
      uint32_t v = 0;
      // Copies the float's bit pattern into an integer so that shifts can order its bytes; 1.0 is
      // 0x3F800000 and is stored as 00 00 80 3F.
      std::memcpy(&v, &f, 4);
      for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
      break;
    }
    case TFixedFieldType::Text: {
      const std::string bytes = ShortStringFieldText(value.Text);
      // One byte holds the length, so the text may have at most 255 bytes. What it does not fill
      // of the field keeps the block's zeros.
      at[0] = static_cast<uint8_t>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), at + 1);
      break;
    }
    case TFixedFieldType::Bool:
      at[0] = value.Int != 0 ? 1 : 0;
      break;
    case TFixedFieldType::Byte:
      // Keeps the low 8 bits only: 300 is stored as 44.
      at[0] = static_cast<uint8_t>(value.Int);
      break;
    case TFixedFieldType::Int16: {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(value.Int));
      at[0] = static_cast<uint8_t>(v);
      at[1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case TFixedFieldType::Extended:
      EncodeExtended80(static_cast<long double>(value.Float), at);
      break;
  }
}

// Reads at the stream's current position, so callers must move it to the field first.
TFixedFieldValue TakeField(TStream& record, const TFixedField& field) {
  uint8_t bytes[kTreeFileFixedRecordShortStringSize];
  const size_t size = FieldSize(field.Type);
  record.ReadBuffer(bytes, size);
  TFixedFieldValue value;
  // Only the four-byte types use v. The upper bytes are joined just for them, because a shorter
  // read leaves those bytes unset.
  uint32_t v = static_cast<uint32_t>(bytes[0]);
  if (size == 4)
    v |= static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
  switch (field.Type) {
    case TFixedFieldType::Int32:
      value.Int = static_cast<int32_t>(v);
      break;
    case TFixedFieldType::Single: {
      float f = 0;
      std::memcpy(&f, &v, 4);
      value.Float = f;
      break;
    }
    case TFixedFieldType::Text:
      // The length byte is at most 255, so the view ends inside the 256-byte buffer whatever the
      // file holds.
      value.Text = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes + 1), bytes[0]));
      break;
    case TFixedFieldType::Int16:
      // The step through int16_t restores the sign: FE FF gives 0xFFFE and thus -2.
      value.Int = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
      break;
    case TFixedFieldType::Extended:
      value.Float = static_cast<double>(DecodeExtended80(bytes));
      break;
    default:
      value.Int = bytes[0];
  }
  return value;
}

// Null when the item's data is no widget, the field names no control or the form lacks it. Callers
// then pass over the field: a writer leaves its bytes 0, a reader drops the value.
QObject* ControlOf(TFeatureTreeItem& item, const TFixedField& field) {
  auto* form = dynamic_cast<QWidget*>(item.GetData());
  return form && !field.Control.empty() ? FindFormComponent(*form, field.Control) : nullptr;
}

}  // namespace

// LastVersion stays at 0xFFFF, so the field has no upper version limit unless the caller sets one.
TFixedField ControlField(int32_t offset, TFixedFieldType type, const char* control, uint16_t firstVersion) {
  TFixedField field;
  field.Offset = offset;
  field.Type = type;
  field.Control = control;
  field.FirstVersion = firstVersion;
  return field;
}

// Needs 12 bytes, as the version sits in bytes 10 and 11, low byte first. It moves the stream, so
// callers must set the position again before taking fields.
uint16_t FixedRecordVersion(TStream& record) {
  if (record.GetSize() < kTreeFileFixedRecordRecordVersionAt + 2) return 0;
  uint8_t v[2];
  record.SetPosition(kTreeFileFixedRecordRecordVersionAt);
  record.ReadBuffer(v, 2);
  return static_cast<uint16_t>(v[0] | (v[1] << 8));
}

// Both hooks hold their own copy of the table, since they are called after this function has
// returned. An accessor wins over a control when a field has both.
TTreeFileExtensionHooks FieldsExtension(uint16_t version, int32_t size, std::vector<TFixedField> fields) {
  TTreeFileExtensionHooks hooks;
  hooks.Write = [version, size, fields](
                    TFeatureTreeItem& item,
                    const TTreeFileWriteContext& context) -> std::optional<TTreeFileRecordExtension> {
    // An item without a form gets no extension at all, even if the fields have accessors.
    if (!dynamic_cast<QWidget*>(item.GetData())) return std::nullopt;
    TTreeFileRecordExtension extension;
    extension.Version = version;
    extension.Data.assign(static_cast<size_t>(size), 0);
    for (const TFixedField& field : fields) {
      if (version < field.FirstVersion || version > field.LastVersion) continue;
      if (field.Get) {
        PutField(extension.Data, field, field.Get(item, context));
      } else if (QObject* control = ControlOf(item, field)) {
        PutField(extension.Data, field, ControlValue(control, field.Type));
      }
    }
    return extension;
  };
  hooks.Read = [fields](TFeatureTreeItem& item, const TTreeFileRecordExtension& extension) {
    TReadOnlyMemoryStream data(extension.Data);
    for (const TFixedField& field : fields) {
      if (extension.Version < field.FirstVersion || extension.Version > field.LastVersion) continue;
      // Passes over a field that the data does not hold in full: an Int32 at offset 8 needs 12
      // bytes and is left out when the data has 10.
      if (static_cast<size_t>(field.Offset) + FieldSize(field.Type) > extension.Data.size()) continue;
      data.SetPosition(field.Offset);
      const TFixedFieldValue value = TakeField(data, field);
      if (field.Set) {
        field.Set(item, value);
      } else if (QObject* control = ControlOf(item, field)) {
        SetControlValue(control, field.Type, value);
      }
    }
  };
  return hooks;
}

TTreeFileKindHandler FixedRecord(TFixedRecordLayout layout) {
  TTreeFileKindHandler h;
  // With WriteVersion 0 the Write handler stays empty.
  if (layout.WriteVersion != 0) {
    h.Write = [layout](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
      std::optional<TTreeFileCode> code = GetTreeFileCode(layout.Kind);
      // The record may begin anywhere in the stream, so the block's position is counted from here.
      const int64_t start = stream.GetPosition();
      if (layout.BeforeWrite) layout.BeforeWrite(item);
      // With a tail the block ends where the tail must begin, and BlockSize plays no part. If the
      // data offset were 16 and TailOffset 100, the block would have 84 bytes.
      const int64_t size = layout.WriteTail ? layout.TailOffset - kTreeFileDataOffset : layout.BlockSize;
      std::vector<uint8_t> block(static_cast<size_t>(size), 0);
      for (const TFixedField& field : layout.Fields) {
        if (layout.WriteVersion < field.FirstVersion || layout.WriteVersion > field.LastVersion) continue;
        if (field.Get) {
          PutField(block, field, field.Get(item, context));
        } else if (QObject* control = ControlOf(item, field)) {
          PutField(block, field, ControlValue(control, field.Type));
        }
      }
      std::vector<uint8_t> tail = layout.WriteTail ? layout.WriteTail(item) : std::vector<uint8_t>();
      // Tail and extension are built before anything is written, because the header carries the
      // size of the whole record.
      if (layout.Extension.Write)
        if (std::optional<TTreeFileRecordExtension> extension = layout.Extension.Write(item, context)) {
          TMemoryStream more;
          WriteRecordExtension(more, *extension);
          const std::vector<uint8_t> bytes = more.TakeBytes();
          tail.insert(tail.end(), bytes.begin(), bytes.end());
        }
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + block.size() + tail.size()),
                        layout.WriteVersion, code ? code->KindCode : 0, code ? code->Group : 0);
      stream.SetPosition(start + kTreeFileDataOffset);
      stream.WriteBuffer(block.data(), block.size());
      if (!tail.empty()) stream.WriteBuffer(tail.data(), tail.size());
    };
  }
  h.Read = [layout](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    const uint16_t version = FixedRecordVersion(record);
    // Both returns leave the item as it was: no field is set, and neither the tail, the extension
    // nor AfterRead runs.
    if (version == 0) return;
    if (version < layout.FirstReadVersion || version > layout.LastReadVersion) return;
    for (const TFixedField& field : layout.Fields) {
      if (version < field.FirstVersion || version > field.LastVersion) continue;
      // The data offset is that of the file being read, not the constant used for writing.
      record.SetPosition(context.DataOffset() + field.Offset);
      const TFixedFieldValue value = TakeField(record, field);
      if (field.Set) {
        field.Set(item, value);
      } else if (QObject* control = ControlOf(item, field)) {
        SetControlValue(control, field.Type, value);
      }
    }
    if (layout.ReadTail) {
      record.SetPosition(layout.TailOffset);
      layout.ReadTail(record, item);
    } else {
      // A record that ends inside the block leaves the stream at its end: with 90 bytes, a data
      // offset of 16 and a block of 100, the position is 90 and not 116.
      record.SetPosition(std::min<int64_t>(record.GetSize(), context.DataOffset() + layout.BlockSize));
    }
    // Goes on from the position reached above, so a ReadTail must stop right behind its own bytes
    // for the extension to be found.
    if (layout.Extension.Read)
      if (std::optional<TTreeFileRecordExtension> extension = ReadRecordExtension(record))
        layout.Extension.Read(item, *extension);
    if (layout.AfterRead) layout.AfterRead(item);
  };
  h.ResolveReferences = layout.ResolveReferences;
  return h;
}
